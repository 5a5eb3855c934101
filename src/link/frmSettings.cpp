#include "link/frmSettings.h"

#include "core/AppContext.h"
#include "core/AppHooks.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/FuelTable.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/SmallHelpers.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LanDiscovery.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkWindows.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"
#include "link/Scan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

#include <exception>
#include <optional>

namespace tervo {

namespace {

// Positions and sizes are those of the window's design, in twips (15 to a pixel).
constexpr int Tw(int twips) {
    return twips / 15;
}

// The protocol part at the bottom of the communication page, shown at the service and factory levels.
constexpr int ProtocolPartHeight = 2880;
constexpr int ModbusPartOffset = 4000; // the MODBUS part waits this far right of the own-protocol part

const QString SettingsSection = QStringLiteral("Settings");
const QString OwnPortSettings = QStringLiteral("115200,n,8,1");
const QString AskForAddress = QStringLiteral("Podaj adres Modbus sensora");
const QString OnlyOneSensor = QStringLiteral("Upewnij się, że podłączono tylko jeden sensor!!!");
const QString NothingToSwitch =
    QStringLiteral("Brak jakiegokolwiek urzadzenia, które możnaby przestwic w tryb Modbus");
const QString NoPortFound = QStringLiteral("No physical COM port was found in the PC.");
const QString NoPortHint =
    QStringLiteral("Please check the serial ports of the system, or type the port's path.");

template <class W> W* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(Tw(left), Tw(top), Tw(width), Tw(height));
    return w;
}

void EnableMainWindow(AppContext& ctx, bool on) {
    if (const auto& hook = ctx.get<AppHooks>().EnableMainWindow)
        hook(on);
}

// The MODBUS address a text box holds: a number from 0 to 247, nothing for another text; outOfRange
// tells a number outside that range from a text that is no number.
std::optional<uint8_t> ModbusAddressOfText(const QString& text, bool* outOfRange = nullptr) {
    bool ok = false;
    const double v = LocaleNumber(text.trimmed(), &ok);
    if (outOfRange)
        *outOfRange = ok;
    if (!ok || v < 0 || v > 247)
        return std::nullopt;
    return static_cast<uint8_t>(RoundHalfEven(v));
}

// The language code of a language file name: the lower-case text between the first "_" and the
// first "." ("slang_pl.lng" gives "pl"); empty when the name has no such part.
QString LanguageCodeOfFile(const QString& fileName) {
    const qsizetype underscore = fileName.indexOf(QLatin1Char('_'));
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    if (underscore < 0 || dot <= underscore)
        return {};
    return fileName.mid(underscore + 1, dot - underscore - 1).toLower();
}

// The language code of a language list item: the lower-case text between "(" and ")", or the whole
// item when it has no such part.
QString LanguageCodeOfItem(const QString& item) {
    const qsizetype open = item.lastIndexOf(QLatin1Char('('));
    const qsizetype close = item.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return item;
    return item.mid(open + 1, close - open - 1).toLower();
}

constexpr int DiscoveredAddressRole = Qt::UserRole;
constexpr int DiscoveredSerialRole = Qt::UserRole + 1;

} // namespace

frmSettings::frmSettings(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmSettings"));
    buildControls();
    Form_Load();
}

frmSettings::~frmSettings() {
    Form_Unload();
}

void frmSettings::buildControls() {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(Tw(4680), Tw(7500));

    TabStrip1 = Make<QTabBar>(this, "TabStrip1", 60, 60, 4560, 6780);
    TabStrip1->setDrawBase(true);
    TabStrip1->setExpanding(false);
    TabStrip1->addTab(QString());
    TabStrip1->addTab(QString());
    for (int i = 1; i <= 2; ++i) {
        PicOptions[i] = Make<QWidget>(this, "", 180, 480, 4320, 6300);
        PicOptions[i]->setObjectName(QStringLiteral("PicOptions(%1)").arg(i));
    }
    QWidget* page = PicOptions[1];

    // The link: serial port or LAN.
    Frame9 = Make<QGroupBox>(page, "Frame9", 0, 0, 4320, 2760);
    Option1[0] = Make<QRadioButton>(Frame9, "Option1(0)", 120, 240, 2040, 300);
    Option1[1] = Make<QRadioButton>(Frame9, "Option1(1)", 2160, 240, 2040, 300);
    Frame8 = Make<QGroupBox>(Frame9, "Frame8", 120, 600, 4080, 2040);
    Label4 = Make<QLabel>(Frame8, "Label4", 120, 300, 1000, 285);
    cboCOMM = Make<QComboBox>(Frame8, "cboCOMM", 1140, 260, 1500, 315);
    cboCOMM->setEditable(true); // a port the system does not list can be typed as its path
    Command4 = Make<QPushButton>(Frame8, "Command4", 2760, 240, 1200, 375);
    Command6 = Make<QPushButton>(Frame8, "Command6", 2760, 660, 1200, 375);
    chkFirst = Make<QCheckBox>(Frame8, "chkFirst", 120, 1140, 255, 285);
    Label5 = Make<QLabel>(Frame8, "Label5", 420, 1140, 3540, 285);
    Frame2 = Make<QGroupBox>(Frame9, "Frame2", 0, 600, 4320, 2160);
    btnDiscover = Make<QPushButton>(Frame2, "btnDiscover", 120, 240, 1500, 375);
    ProgressBar1 = Make<QProgressBar>(Frame2, "ProgressBar1", 1740, 300, 2400, 255);
    ProgressBar1->setTextVisible(false);
    lstKolva = Make<QListWidget>(Frame2, "lstKolva", 120, 720, 4080, 1320);
    chkSiec = Make<QCheckBox>(page, "chkSiec", 120, 2880, 2700, 300);
    Command1 = Make<QPushButton>(page, "Command1", 2940, 2820, 1260, 375);

    // The protocol part.
    Frame6 = Make<QGroupBox>(page, "Frame6", 0, 3480, 4320, 720);
    optProtocol[0] = Make<QRadioButton>(Frame6, "optProtocol(0)", 120, 300, 300, 285);
    Label2 = Make<QLabel>(Frame6, "Label2", 420, 300, 1000, 285);
    optProtocol[1] = Make<QRadioButton>(Frame6, "optProtocol(1)", 1500, 300, 1400, 285);
    Command5 = Make<QPushButton>(Frame6, "Command5", 3000, 240, 1200, 375);
    for (QWidget* w : {static_cast<QWidget*>(optProtocol[0]), static_cast<QWidget*>(optProtocol[1]),
                       static_cast<QWidget*>(Command5), static_cast<QWidget*>(Label2)})
        w->setVisible(false);
    Frame4 = Make<QGroupBox>(page, "Frame4", 0, 4260, 4320, 1140);
    Label1 = Make<QLabel>(Frame4, "Label1", 120, 300, 2800, 255);
    Combo1 = Make<QComboBox>(Frame4, "Combo1", 120, 600, 2800, 315);
    Command3 = Make<QPushButton>(Frame4, "Command3", 3000, 560, 1200, 375);
    Frame5 = Make<QGroupBox>(page, "Frame5", 4320 + ModbusPartOffset, 4260, 4320, 1140);
    Label3 = Make<QLabel>(Frame5, "Label3", 120, 300, 1800, 255);
    lblMODBUSAddress = Make<QLabel>(Frame5, "lblMODBUSAddress", 2000, 300, 900, 255);
    cmbMODBUSAddress = Make<QComboBox>(Frame5, "cmbMODBUSAddress", 120, 600, 1500, 315);
    cmdUstawAddr = Make<QPushButton>(Frame5, "cmdUstawAddr", 3000, 560, 1200, 375);
    Label7 = Make<QLabel>(page, "Label7", 120, 5580, 1300, 285);
    txtModbusAdres = Make<QLineEdit>(page, "txtModbusAdres", 1500, 5540, 900, 315);
    Command7 = Make<QPushButton>(page, "Command7", 3000, 5520, 1200, 375);

    // The language page.
    Frame1[1] = Make<QGroupBox>(PicOptions[2], "", 0, 0, 4320, 1200);
    Frame1[1]->setObjectName(QStringLiteral("Frame1(1)"));
    Label6 = Make<QLabel>(Frame1[1], "Label6", 120, 300, 4080, 255);
    cboLang = Make<QComboBox>(Frame1[1], "cboLang", 120, 600, 4080, 315);

    Command2 = Make<QPushButton>(this, "Command2", 3360, 6960, 1200, 375);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // User actions; a selection made from code calls the handlers itself.
    for (int i = 0; i < 2; ++i) {
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
        connect(optProtocol[i], &QRadioButton::clicked, this, [this, i] { optProtocol_Click(i); });
    }
    connect(btnDiscover, &QPushButton::clicked, this, &frmSettings::btnDiscover_Click);
    connect(Timer1, &QTimer::timeout, this, &frmSettings::Timer1_Timer);
    connect(Command1, &QPushButton::clicked, this, &frmSettings::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSettings::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmSettings::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmSettings::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmSettings::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &frmSettings::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &frmSettings::Command7_Click);
    connect(cmdUstawAddr, &QPushButton::clicked, this, &frmSettings::cmdUstawAddr_Click);
    connect(chkSiec, &QCheckBox::clicked, this, &frmSettings::chkSiec_MouseUp);
    connect(chkFirst, &QCheckBox::toggled, this, &frmSettings::chkFirst_Click);
    connect(Combo1, &QComboBox::activated, this, &frmSettings::Combo1_Click);
    connect(cboLang, &QComboBox::activated, this, &frmSettings::cboLang_Click);
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        TabStrip1->setCurrentIndex(index);
        TabStrip1_Click();
    });
    TabStrip1_Click();
}

// ---- Load and Unload ----

void frmSettings::Form_Load() {
    LinkState& ls = ctx_.get<LinkState>();
    const CoreState& cs = ctx_.get<CoreState>();
    txtModbusAdres->setText(QString::number(ls.ModbusAddress));

    QString pendingError;
    try {
        ListSerialPorts(ctx_);
        if (ls.ComPortNames.isEmpty()) {
            ctx_.ui().message(NoPortFound + QStringLiteral("\n\n") + NoPortHint, MsgButtons::Ok,
                              MsgIcon::Information);
            clsLang& lang = ctx_.get<clsLang>();
            if (lang.strMarker.isEmpty())
                lang.strMarker = QStringLiteral("gb");
        }
        cboCOMM->clear();
        cboCOMM->addItems(ls.ComPortNames);
        // Without a port chosen the first port is offered.
        if (ls.ComPortName.isEmpty() && !ls.ComPortNames.isEmpty())
            ls.ComPortName = ls.ComPortNames.first();
        const int index = cboCOMM->findText(ls.ComPortName);
        if (index >= 0)
            cboCOMM->setCurrentIndex(index);
        else
            cboCOMM->setEditText(ls.ComPortName);
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
    }
    HandleProcError(QStringLiteral("LiczComy"), pendingError);

    SelectOption(Option1[0], 0, &frmSettings::Option1_Click);
    if (ls.NetworkMode) {
        chkSiec->setChecked(true);
        RefillDeviceList();
    } else {
        chkSiec->setChecked(false);
    }

    ctx_.get<CoreState>().CallerForm = this;
    WypelnijComboJezyk();
    WypelnijComboMBUSAddress();
    txtModbusAdres->setText(QString::number(ls.ModbusAddress));
    SelectListItem(cboLang, ls.LanguageListIndex, [this] { cboLang_Click(); });
    chkFirst->setChecked(ls.BreakFirst);
    Localise();
    SetProtocolOptions();
    ls.SettingsWindowOpen = true;

    // At the user level the protocol part stays out of sight.
    if (!cs.ServiceMode && !cs.FactoryMode) {
        const int cut = Tw(ProtocolPartHeight);
        setFixedSize(width(), height() - cut);
        TabStrip1->resize(TabStrip1->width(), TabStrip1->height() - cut);
        PicOptions[1]->resize(PicOptions[1]->width(), PicOptions[1]->height() - cut);
        Command2->move(Command2->x(), Command2->y() - cut);
    }
}

void frmSettings::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    if (discoveryHourglass_) {
        QGuiApplication::restoreOverrideCursor();
        discoveryHourglass_ = false;
    }
    LinkState& ls = ctx_.get<LinkState>();
    SaveIni(ctx_, SettingsSection, QStringLiteral("BreakFirst"),
            ls.BreakFirst ? QStringLiteral("True") : QStringLiteral("False"));
    ls.SettingsWindowOpen = false;
}

void frmSettings::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmSettings::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void frmSettings::Localise() {
    ApplyWindowFont(this);
    auto t = [this](const char* key) { return ctx_.text(QString::fromLatin1(key)); };
    TabStrip1->setTabText(0, t("frmSet_002"));
    TabStrip1->setTabText(1, t("frmSet_003"));
    Frame9->setTitle(QStringLiteral("Communication Port"));
    Option1[0]->setText(t("frmSet_017"));
    Option1[1]->setText(t("frmSet_018"));
    Frame8->setTitle(QStringLiteral("COM"));
    Label4->setText(QStringLiteral("COM port:"));
    Command4->setText(t("frmSet_010"));
    Command6->setText(t("frmSet_010"));
    Label5->setText(t("frmSet_019"));
    Frame2->setTitle(t("frmSet_015"));
    btnDiscover->setText(t("frmSet_016"));
    chkSiec->setText(t("frmSet_008"));
    Frame6->setTitle(QStringLiteral("Protocol"));
    optProtocol[1]->setText(QStringLiteral("MODBUS"));
    Label2->setText(QStringLiteral("tervo"));
    Command5->setText(t("Txt_Change"));
    Frame4->setTitle(QStringLiteral("tervo Protocol"));
    Label1->setText(QStringLiteral("Detected :"));
    Command3->setText(t("frmSet_011"));
    Frame5->setTitle(QStringLiteral("MODBUS Protocol"));
    Label3->setText(QStringLiteral("Detected on address:"));
    cmdUstawAddr->setText(t("frmSet_011"));
    Label7->setText(QStringLiteral("Modbus address:"));
    Command7->setText(QStringLiteral("Detect"));
    Frame1[1]->setTitle(t("frmSet_006"));
    Label6->setText(t("frmSet_007") + QLatin1Char(':'));
    Command1->setText(QStringLiteral("&OK"));
    Command2->setText(t("Txt_Close"));
}

// ---- Helpers ----

void frmSettings::SelectOption(QRadioButton* option, int index, void (frmSettings::*click)(int)) {
    option->setChecked(true);
    (this->*click)(index);
}

void frmSettings::SetAllControlsEnabled(bool on) {
    // The tab pages keep the state the tab strip gave them.
    SetControlsEnabled(
        this, on,
        {QStringLiteral("TabStrip1"), QStringLiteral("PicOptions(1)"), QStringLiteral("PicOptions(2)")});
}

void frmSettings::RefillDeviceList() {
    LinkState& ls = ctx_.get<LinkState>();
    FillListQuietly(Combo1, DeviceListItems(ctx_));
    SelectListItem(Combo1, ls.DeviceNumber - 1, [this] { Combo1_Click(); });
    UpdateFrameAddress(ctx_);
}

bool frmSettings::TakePortName() {
    const QString name = cboCOMM->currentText().trimmed();
    if (name.isEmpty()) {
        close();
        return false;
    }
    ctx_.get<LinkState>().ComPortName = name;
    SerialTransport& port = Ports(ctx_).MSComm1;
    port.close();
    port.port().setPortName(name);
    return true;
}

void frmSettings::ShowPortPanel() {
    const LinkState& ls = ctx_.get<LinkState>();
    QWidget* main = ctx_.windows().find(QStringLiteral("MDIGlowne"));
    if (auto* panel = main ? main->findChild<QLabel*>(QStringLiteral("online")) : nullptr)
        panel->setText(QStringLiteral("COM: ") + ls.ComPortName + QStringLiteral("  @ ") +
                       ls.ComPortSettings);
}

bool frmSettings::ConnectComPort() {
    LinkState& ls = ctx_.get<LinkState>();
    if (!TakePortName())
        return false;
    ShowPortPanel();
    if (!EnsurePortOpen(ctx_, true)) {
        SerialTransport& port = Ports(ctx_).MSComm1;
        const int number = static_cast<int>(port.port().error());
        const QString text = ctx_.text(QStringLiteral("TxtMsg_066")) + QStringLiteral(": ") +
                             QString::number(number) + QLatin1Char('\n') +
                             DescribePortOpenError(ctx_, ls.ComPortName);
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_066"), text, {},
                                  QStringLiteral("Port ") + ls.ComPortName, MsgButtons::Ok,
                                  MsgIcon::Critical);
        return true;
    }
    setEnabled(false);
    ls.SkipScan = false;
    NawiazKontakt(ctx_);
    return true;
}

// ---- The link kind and the serial port ----

void frmSettings::Option1_Click(int index) {
    ctx_.get<LinkState>().LinkKindOption = static_cast<uint8_t>(index);
    const bool lan = index == 1;
    btnDiscover->setEnabled(lan);
    Frame2->move(0, Frame8->y());
    Frame2->setVisible(lan);
    Frame2->raise();
}

void frmSettings::Command1_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    if (ls.LinkKindOption == 1) {
        // The unit chosen in the list; without one the last unit is connected again.
        if (QListWidgetItem* item = lstKolva->currentItem(); item && item->isSelected()) {
            ls.LanDeviceAddress = item->data(DiscoveredAddressRole).toString();
            ls.LanDeviceSerial = item->data(DiscoveredSerialRole).toString();
        }
        ConnectTcp(ctx_);
        NawiazKontakt(ctx_);
    } else if (!ConnectComPort()) {
        return;
    }
    setEnabled(true);
    ls.SkipScan = false;
}

void frmSettings::ConnectComPortAndRefresh() {
    if (!ConnectComPort())
        return;
    setEnabled(true);
    RefillDeviceList();
    CallHook(ctx_.get<AppHooks>().UpdateStatusBar, false);
}

void frmSettings::Command2_Click() {
    close();
}

void frmSettings::Command4_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    ls.ModbusDevicePresent = false;
    ls.SkipScan = false;
    setEnabled(false);
    if (!TakePortName())
        return;
    NawiazKontakt(ctx_);
    RefillDeviceList();
    const AppHooks& hooks = ctx_.get<AppHooks>();
    CallHook(hooks.UpdateStatusBar, false);
    CallHook(hooks.UpdateMainMenus);
    setEnabled(true);
    SetProtocolOptions();
    SetAllControlsEnabled(true);
}

void frmSettings::Command6_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    if (const auto address = ModbusAddressOfText(txtModbusAdres->text()))
        ls.ModbusAddress = *address;
    ls.SkipScan = false;
    Command1_Click();
    if (unloaded_)
        return;
    ls.DirectModule = true;
    SetProtocolOptions();
    RefillDeviceList();
    SetAllControlsEnabled(true);
}

void frmSettings::chkSiec_MouseUp() {
    LinkState& ls = ctx_.get<LinkState>();
    const bool wasNetwork = ls.NetworkMode;
    ls.NetworkMode = chkSiec->isChecked();
    if (!ls.NetworkMode)
        return;
    setEnabled(false);
    if (!wasNetwork)
        WykryjKolvay(ctx_);
    RefillDeviceList();
    CallHook(ctx_.get<AppHooks>().UpdateStatusBar, false);
    setEnabled(true);
}

void frmSettings::chkFirst_Click() {
    ctx_.get<LinkState>().BreakFirst = chkFirst->isChecked();
}

void frmSettings::Combo1_Click() {
    const int index = Combo1->currentIndex();
    if (index < 0)
        return;
    if (Combo1->itemText(index).contains(QStringLiteral("---"))) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_019"), MsgButtons::Ok, MsgIcon::Critical);
        SelectListItem(Combo1, 0, [this] { Combo1_Click(); });
        return;
    }
    ctx_.get<LinkState>().DeviceNumber = static_cast<uint8_t>(index + 1);
}

void frmSettings::TabStrip1_Click() {
    const int selected = TabStrip1->currentIndex() + 1;
    for (int i = 1; i <= 2; ++i) {
        QWidget* page = PicOptions[i];
        const bool shown = i == selected;
        page->move(shown ? Tw(180) : Tw(-20000), shown ? Tw(480) : page->y());
        page->setEnabled(shown);
        page->setVisible(shown);
    }
}

// ---- LAN discovery ----

void frmSettings::btnDiscover_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    lstKolva->clear();
    if (!StartDiscovery(ctx_))
        return;
    btnDiscover->setEnabled(false);
    ls.DiscoveryReplied = false;
    ls.DiscoveryFoundUnits = false;
    countdown_ = DiscoveryCountdownSeconds;
    ProgressBar1->setMaximum(DiscoveryCountdownSeconds);
    ProgressBar1->setValue(0);
    if (!discoveryHourglass_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        discoveryHourglass_ = true;
    }
    Timer1->start(GetDiscoverySettings(ctx_).CountdownTickMs);
}

void frmSettings::Timer1_Timer() {
    LinkState& ls = ctx_.get<LinkState>();
    --countdown_;
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    for (int i = lstKolva->count(); i < ls.DiscoveredUnits.size(); ++i) {
        const DiscoveredUnit& unit = ls.DiscoveredUnits.at(i);
        auto* item = new QListWidgetItem(unit.Serial + QStringLiteral(" - ") + unit.Address, lstKolva);
        item->setData(DiscoveredAddressRole, unit.Address);
        item->setData(DiscoveredSerialRole, unit.Serial);
    }
    if (countdown_ > 0)
        return;

    Timer1->stop();
    if (ls.DiscoveryReplied) {
        ls.DiscoveryFoundUnits = true;
        int chosen = lstKolva->count() > 0 ? 0 : -1;
        for (int i = 0; i < lstKolva->count(); ++i) {
            const QString text = lstKolva->item(i)->text();
            if (text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1) == ls.LanDeviceAddress) {
                chosen = i;
                break;
            }
        }
        if (chosen >= 0)
            lstKolva->setCurrentRow(chosen);
    } else {
        ls.DiscoveryFoundUnits = false;
        ls.LinkFailed = true;
        CloseDiscovery(ctx_);
    }
    btnDiscover->setEnabled(true);
    if (discoveryHourglass_) {
        QGuiApplication::restoreOverrideCursor();
        discoveryHourglass_ = false;
    }
    QCoreApplication::processEvents();
}

// ---- Protocol of a stand-alone sensor ----

void frmSettings::SetProtocolOptions() {
    const LinkState& ls = ctx_.get<LinkState>();
    if (ls.ModbusDevicePresent && !ls.LinkFailed) {
        SelectOption(optProtocol[1], 1, &frmSettings::optProtocol_Click);
        lblMODBUSAddress->setText(QString::number(ls.ModbusAddress));
        SelectListItem(cmbMODBUSAddress, ls.SensorModbusAddress - 1);
        txtModbusAdres->setText(QString::number(ls.SensorModbusAddress));
        CallHook(ctx_.get<AppHooks>().UpdateStatusBar, false);
    } else {
        SelectOption(optProtocol[0], 0, &frmSettings::optProtocol_Click);
    }
    const int device = ls.DeviceNumber < LinkState::DeviceCount ? ls.DeviceNumber : 0;
    const int slot = ls.CurrentSlot < LinkState::SlotCount ? ls.CurrentSlot : 0;
    const int type = ls.UnitTable[device][slot][0];
    if ((type >= 40 && type <= 45) || ls.DeviceTypeCode == 47) {
        for (QWidget* w : {static_cast<QWidget*>(optProtocol[0]), static_cast<QWidget*>(optProtocol[1]),
                           static_cast<QWidget*>(Command5), static_cast<QWidget*>(Label2)})
            w->setVisible(true);
    }
}

void frmSettings::optProtocol_Click(int index) {
    const LinkState& ls = ctx_.get<LinkState>();
    const bool modbus = index == 1;
    if (modbus) {
        Frame5->move(Frame4->pos());
        Frame5->setVisible(true);
        cmdUstawAddr->setVisible(true);
    } else {
        cmdUstawAddr->setVisible(false);
        Frame5->setVisible(false);
        Frame5->move(Frame4->x() + Tw(ModbusPartOffset), Frame4->y());
    }
    for (QWidget* w :
         {static_cast<QWidget*>(Command4), static_cast<QWidget*>(Frame4), static_cast<QWidget*>(Label1),
          static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Command3)})
        w->setVisible(!modbus);
    if (!modbus) {
        bool ok = false;
        const int shown = lblMODBUSAddress->text().toInt(&ok);
        if (ok && shown > 0)
            txtModbusAdres->setText(lblMODBUSAddress->text());
    }
    txtModbusAdres->setVisible(modbus);
    Label7->setVisible(modbus);
    Command7->setVisible(modbus);
    if (!ls.ModbusDevicePresent) {
        cmbMODBUSAddress->setCurrentIndex(-1);
        lblMODBUSAddress->setText(QStringLiteral("---"));
    }
}

void frmSettings::Command5_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    const bool ownProtocol = optProtocol[0]->isChecked();
    if (ownProtocol) {
        bool isNumber = false;
        const auto address = ModbusAddressOfText(txtModbusAdres->text(), &isNumber);
        if (!address) {
            if (!isNumber)
                ctx_.ui().message(AskForAddress);
            SetAllControlsEnabled(true);
            return;
        }
        ls.ModbusAddress = *address;
    }
    if (ls.ModbusAddress == 0)
        ctx_.ui().message(OnlyOneSensor, MsgButtons::Ok, MsgIcon::Critical);

    if (ownProtocol) {
        lblMODBUSAddress->setText(QStringLiteral("---"));
        txtModbusAdres->clear();
        SetRS485();
        return;
    }

    if (ls.LinkFailed) {
        Command6_Click();
        if (unloaded_)
            return;
        if (ls.LinkFailed)
            ctx_.ui().message(NothingToSwitch);
    }
    if (!ls.LinkFailed) {
        // The address the sensor will answer at in MODBUS.
        ReadCellData(ctx_, AddressCell);
        ls.ModbusAddress = ls.DataBuffer[4];
        lblMODBUSAddress->setText(QString::number(ls.ModbusAddress));
        txtModbusAdres->setText(QString::number(ls.ModbusAddress));
    }
    SwitchSensorToModbus();
    if (unloaded_)
        return;
    Command7_Click();
}

void frmSettings::SwitchSensorToModbus() {
    LinkState& ls = ctx_.get<LinkState>();
    const AppHooks& hooks = ctx_.get<AppHooks>();
    if (!TakePortName())
        return;
    HourglassPointer hourglass;
    ls.ComPortSettings = OwnPortSettings;
    Ports(ctx_).MSComm1.applySettings(ls.ComPortSettings);
    ls.LinkFailed = true;
    CallHook(hooks.UpdateStatusBar, false);
    EnsurePortOpen(ctx_);
    const uint16_t value = GetModbusChoices(ctx_).ModbusSwitchValue;
    WriteCellWord(ctx_, ProtocolCell, 0, static_cast<uint8_t>(value & 0xFF),
                  static_cast<uint8_t>(value >> 8));
    WaitTicks(ctx_, 10);
    EnterModbusMode(ctx_);
    CallHook(hooks.UpdateMainMenus);
}

void frmSettings::SetRS485() {
    LinkState& ls = ctx_.get<LinkState>();
    ls.ModbusDevicePresent = false;
    if (cboCOMM->currentText().trimmed().isEmpty())
        return;
    HourglassPointer hourglass;
    SetAllControlsEnabled(false);
    TakePortName();
    ls.ComPortSettings = QString::fromLatin1(protocol::ModbusPortSettings);
    SwitchSensorToNativeProtocol(ctx_);
    WaitTicks(ctx_, 20);
    ls.SkipScan = false;
    NawiazKontakt(ctx_);
    RefillDeviceList();
    SetAllControlsEnabled(true);
}

void frmSettings::Command7_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    const auto address = ModbusAddressOfText(txtModbusAdres->text());
    if (!address) {
        ctx_.ui().message(AskForAddress);
        SetAllControlsEnabled(true);
        return;
    }
    ls.ModbusAddress = *address;
    if (ls.ModbusAddress == 0)
        ctx_.ui().message(OnlyOneSensor, MsgButtons::Ok, MsgIcon::Critical);
    EnterModbusMode(ctx_);
    ls.DirectModule = true;
    SetProtocolOptions();
    RefillDeviceList();
    SetAllControlsEnabled(true);
}

void frmSettings::EnableModbusPart(bool modbus) {
    Frame5->setEnabled(modbus);
    Frame4->setEnabled(!modbus);
}

// ---- Address changes ----

void frmSettings::Command3_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    ls.AddressChanged = false;
    ctx_.windows().open(QStringLiteral("diaChangeAddress"), ShowStyle::Modal, this);
    if (ls.AddressChanged)
        WykryjKolvay(ctx_);
    RefillDeviceList();
    SetAllControlsEnabled(true);
}

void frmSettings::cmdUstawAddr_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    ls.AddressChanged = false;
    ctx_.windows().open(QStringLiteral("diaChangeAddressM"), ShowStyle::Modal, this);
    if (ls.AddressChanged) {
        ModbusAddressPin pin(ctx_, ls.SensorModbusAddress);
        NawiazKontakt(ctx_);
    }
    WypelnijComboMBUSAddress();
    SetAllControlsEnabled(true);
}

void frmSettings::WypelnijComboMBUSAddress() {
    FillModbusAddressList(cmbMODBUSAddress, ctx_.get<LinkState>().SensorModbusAddress);
}

// ---- Language ----

void frmSettings::WypelnijComboJezyk() {
    LinkState& ls = ctx_.get<LinkState>();
    const QString marker = ctx_.get<clsLang>().strMarker;
    QStringList items;
    QString pendingError;
    try {
        const QDir folder(ctx_.get<CoreState>().DataFolder);
        const QStringList files = folder.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable,
                                                   QDir::Name | QDir::IgnoreCase);
        for (const QString& file : files) {
            if (file.compare(QLatin1String("slang_default.lng"), Qt::CaseInsensitive) == 0)
                continue;
            const QString code = LanguageCodeOfFile(file);
            if (code.isEmpty())
                continue;
            const QString name = ctx_.text(code);
            if (code == marker)
                ls.LanguageListIndex = static_cast<int>(items.size());
            items << (name.isEmpty() ? code
                                     : name + QStringLiteral(" (") + code.toUpper() + QLatin1Char(')'));
        }
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
    }
    HandleProcError(QStringLiteral("LoadFileLanguage"), pendingError);
    FillListQuietly(cboLang, items);
    SelectListItem(cboLang, ls.LanguageListIndex, [this] { cboLang_Click(); });
}

void frmSettings::cboLang_Click() {
    // The list's own refill raises one click, which is so left alone: only every other click acts.
    if (++languageClicks_ % 2 == 0)
        return;
    LinkState& ls = ctx_.get<LinkState>();
    clsLang& lang = ctx_.get<clsLang>();
    HourglassPointer hourglass;
    EnableMainWindow(ctx_, false);
    setEnabled(false);

    lang.strMarker_Prev = lang.strMarker;
    const QString code = LanguageCodeOfItem(cboLang->currentText());
    const QString file =
        ctx_.get<CoreState>().DataFolder + QStringLiteral("/slang_") + code + QStringLiteral(".lng");
    if (QFileInfo(file).isFile())
        lang.strMarker = code;
    lang.LanguageLoad(ctx_);
    WypelnijComboJezyk();
    Localise();
    CallHook(ctx_.get<AppHooks>().LocaliseMainWindow);
    BuildFuelTable(ctx_);
    SelectListItem(cboLang, ls.LanguageListIndex, [this] { cboLang_Click(); });

    setEnabled(true);
    EnableMainWindow(ctx_, true);
}

} // namespace tervo
