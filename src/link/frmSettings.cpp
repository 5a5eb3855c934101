/*
 * Runs the settings dialog, where the user picks a serial or LAN link, connects, chooses a device,
 * moves a stand-alone sensor between its own protocol and MODBUS, changes addresses and selects
 * the language. Most of its state lives in the shared LinkState: a handler writes the user's
 * choice there, calls a connect or scan function and then refills lists and options from the
 * result. Handlers that talk to a unit hold an OperationScope, and those that may find the window
 * closed by a nested step check unloaded_ before touching the controls again. LAN discovery runs
 * beside them on a timer, whose ticks copy the units found into the list.
 */
#include "link/frmSettings.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/FuelTable.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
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
#include "link/ServiceWindow.h"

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
#include <QPalette>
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

// The design, in twips. The pages are as wide as the port box needs for a long port path (below),
// and the buttons of every frame stand in one column at its right edge.
constexpr int PageWidth = 9800;
constexpr int PageHeight = 6300;
// The extra 360 leaves 180 on both sides of a page: 9800 + 360 = 10160, with the pages placed at
// 180.
constexpr int SettingsWindowWidth = PageWidth + 360;
constexpr int ButtonWidth = 1600;
// 9800 - 120 - 1600 = 8080, so a button ends 120 short of the page's right edge.
constexpr int ButtonLeft = PageWidth - 120 - ButtonWidth;
// The COM and LAN frames share one place inside the link frame.
constexpr int LinkFrameWidth = PageWidth - 240;
// The same rule inside the narrower frame: 9560 - 120 - 1600 = 7840. The port box starts at 1140
// and ends at 7720, 120 before the buttons.
constexpr int LinkButtonLeft = LinkFrameWidth - 120 - ButtonWidth;
// At the user level the pages end this far above the protocol part, which stays out of sight.
constexpr int ProtocolPartGap = 60;

// A port path as long as the by-id names of USB serial adapters: the port box has room for it.
const QString LongPortPath = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

const QString SettingsSettingsSection = QStringLiteral("Settings");
// Used by SwitchSensorToModbus: the order to change over must still go out with the settings of
// the sensor's own protocol.
const QString OwnPortSettings = QStringLiteral("115200,n,8,1");
constexpr char AskForAddress[] = "Podaj adres Modbus sensora";
constexpr char OnlyOneSensor[] = "Upewnij się, że podłączono tylko jeden sensor!!!";
constexpr char NothingToSwitch[] = "Brak jakiegokolwiek urzadzenia, które możnaby przestwic w tryb Modbus";
constexpr char NoPortFound[] = "No physical COM port was found in the PC.\n\n"
                               "Please check the serial ports of the system, or type the port's path.";

// The MODBUS address a text box holds: a number from 0 to 247, nothing for another text; outOfRange
// tells a number outside that range from a text that is no number.
std::optional<uint8_t> ModbusAddressOfText(const QString& text, bool* outOfRange = nullptr) {
    bool ok = false;
    const double v = LocaleNumber(text.trimmed(), &ok);
    // The flag is set for a number inside the range too, so it tells the two kinds of refusal
    // apart only when the result is empty.
    if (outOfRange)
        *outOfRange = ok;
    // The range is tested before rounding: 247.4 is refused rather than rounded down to 247, and
    // -0.3 is refused rather than taken as 0.
    if (!ok || v < 0 || v > 247)
        return std::nullopt;
    // A fraction inside the range becomes a whole address, which still lies in 0 to 247 and so
    // fits the byte.
    return static_cast<uint8_t>(RoundHalfEven(v));
}

// The language code of a language file name: the lower-case text between the first "_" and the
// first "." ("slang_pl.lng" gives "pl"); empty when the name has no such part.
QString LanguageCodeOfFile(const QString& fileName) {
    // In "slang_pl.lng" the underscore is at 5 and the dot at 8, so two characters are taken from
    // position 6. The first dot must follow the underscore: "a.b_pl.lng" gives nothing, and
    // "x_.lng" gives an empty code as well.
    const qsizetype underscore = fileName.indexOf(QLatin1Char('_'));
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    if (underscore < 0 || dot <= underscore)
        return {};
    return fileName.mid(underscore + 1, dot - underscore - 1).toLower();
}

// The language code of a language list item: the lower-case text between "(" and ")", or the whole
// item when it has no such part.
QString LanguageCodeOfItem(const QString& item) {
    // The last "(" is searched, so brackets inside the language's name do no harm: "Name (x) (PL)"
    // gives "pl". This undoes the form in which WypelnijComboJezyk writes its items; an item
    // without brackets is the bare code already.
    const qsizetype open = item.lastIndexOf(QLatin1Char('('));
    const qsizetype close = item.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return item;
    return item.mid(open + 1, close - open - 1).toLower();
}

// A list item carries address and serial as data beside its text, so that Command1_Click can take
// them without parsing the caption.
constexpr int DiscoveredAddressRole = Qt::UserRole;
constexpr int DiscoveredSerialRole = Qt::UserRole + 1;

} // namespace

// The controls have to exist before the signal is connected and before Form_Load runs, since
// ShowNetworkScan and Form_Load both use them.
frmSettings::frmSettings(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    FollowLinkUnit();
    setObjectName(WindowName::frmSettings);
    buildControls();
    connect(&ctx_.notifier(), &AppNotifier::NetworkScanRunning, this, &frmSettings::ShowNetworkScan);
    Form_Load();
}

frmSettings::~frmSettings() {
    Form_Unload();
}

// Creates the controls at their fixed places, hides those that depend on the kind of sensor,
// connects the signals and finally shows the page of the selected tab. No link data is filled in
// here; that is left to Form_Load, which needs the finished controls.
void frmSettings::buildControls() {
    DesignWindow(this, WindowName::frmSettings, SettingsWindowWidth, 7500, Caption::Literal("Settings"));
    Place(TabStrip1, this, "TabStrip1", {60, 60, PageWidth + 240, 360});
    SetTabCaptions(TabStrip1, {"frmSet_002", "frmSet_003"});
    TabStrip1->setDrawBase(true);
    TabStrip1->setExpanding(false);
    // The two pages share one place below the tabs; the tab strip shows one at a time.
    for (int i = 1; i <= 2; ++i)
        Place(PicOptions, i, this, "PicOptions", {180, 480, PageWidth, PageHeight});
    QWidget* page = PicOptions[1];

    // The link: serial port or LAN; the COM and LAN frames share a place, one shown at a time.
    Place(Frame9, page, "Frame9", {0, 0, PageWidth, 2760}, Caption::Literal("Communication Port"));
    Place(Option1, 0, Frame9, "Option1", {120, 240, 2040, 300}, "frmSet_017");
    Place(Option1, 1, Frame9, "Option1", {2160, 240, 2040, 300}, "frmSet_018");
    Place(Frame8, Frame9, "Frame8", {120, 600, LinkFrameWidth, 2040}, Caption::Literal("COM"));
    Place(Label4, Frame8, "Label4", {120, 300, 1000, 285}, Caption::Literal("COM port:"));
    Place(cboCOMM, Frame8, "cboCOMM", {1140, 260, LinkButtonLeft - 1260, 315});
    Place(Command4, Frame8, "Command4", {LinkButtonLeft, 240, ButtonWidth, 375}, "frmSet_010");
    Place(Command6, Frame8, "Command6", {LinkButtonLeft, 660, ButtonWidth, 375}, "frmSet_010");
    Place(chkFirst, Frame8, "chkFirst", {120, 1140, 255, 285});
    Place(Label5, Frame8, "Label5", {420, 1140, 3540, 285}, "frmSet_019");
    Place(Frame2, Frame9, "Frame2", {120, 600, LinkFrameWidth, 2040}, "frmSet_015");
    Place(btnDiscover, Frame2, "btnDiscover", {120, 240, 1500, 375}, "frmSet_016");
    Place(ProgressBar1, Frame2, "ProgressBar1", {1740, 300, LinkFrameWidth - 1860, 255});
    Place(lstKolva, Frame2, "lstKolva", {120, 720, LinkFrameWidth - 240, 1200});
    // Wide enough for the caption it shows while a scan runs ("... - searching...").
    Place(chkSiec, page, "chkSiec", {120, 2880, PageWidth - 1380 - 240, 300}, "frmSet_008");
    Place(Command1, page, "Command1", {PageWidth - 1380, 2820, 1260, 375}, Caption::Literal("&OK"));
    // A port the system does not list can be typed as its path.
    cboCOMM->setEditable(true);
    // The minimum length is counted in characters as wide as "X", so the pixel width of the sample
    // path is divided by that width. The 1 added makes up for the fraction lost in the integer
    // division: 500 pixels at 8 per "X" give 62 + 1 = 63 characters, or 504 pixels.
    const QFontMetrics metrics = cboCOMM->fontMetrics();
    cboCOMM->setMinimumContentsLength(
        metrics.horizontalAdvance(LongPortPath) / metrics.horizontalAdvance(QLatin1Char('X')) + 1);
    ProgressBar1->setTextVisible(false);

    // The protocol part, shown at the service and factory levels; the own-protocol and MODBUS frames
    // share a place.
    Place(ProtocolPart, page, "ProtocolPart", {0, 3480, PageWidth, 2820});
    Place(Frame6, ProtocolPart, "Frame6", {0, 0, PageWidth, 720}, Caption::Literal("Protocol"));
    Place(optProtocol, 0, Frame6, "optProtocol", {120, 300, 300, 285});
    Place(Label2, Frame6, "Label2", {420, 300, 1000, 285}, Caption::Literal("tervo"));
    Place(optProtocol, 1, Frame6, "optProtocol", {1500, 300, 1400, 285}, Caption::Literal("MODBUS"));
    Place(Command5, Frame6, "Command5", {ButtonLeft, 240, ButtonWidth, 375}, "Txt_Change");
    Place(Frame4, ProtocolPart, "Frame4", {0, 780, PageWidth, 1140}, Caption::Literal("tervo Protocol"));
    Place(Label1, Frame4, "Label1", {120, 300, 2800, 255}, Caption::Literal("Detected :"));
    Place(Combo1, Frame4, "Combo1", {120, 600, ButtonLeft - 240, 315});
    Place(Command3, Frame4, "Command3", {ButtonLeft, 560, ButtonWidth, 375}, "frmSet_011");
    Place(Frame5, ProtocolPart, "Frame5", {0, 780, PageWidth, 1140}, Caption::Literal("MODBUS Protocol"));
    Place(Label3, Frame5, "Label3", {120, 300, 2000, 255}, Caption::Literal("Detected on address:"));
    Place(lblMODBUSAddress, Frame5, "lblMODBUSAddress", {2200, 300, 900, 255});
    Place(cmbMODBUSAddress, Frame5, "cmbMODBUSAddress", {120, 600, 1500, 315});
    Place(cmdUstawAddr, Frame5, "cmdUstawAddr", {ButtonLeft, 560, ButtonWidth, 375}, "frmSet_011");
    Place(Label7, ProtocolPart, "Label7", {120, 2100, 1600, 285}, Caption::Literal("Modbus address:"));
    Place(txtModbusAdres, ProtocolPart, "txtModbusAdres", {1800, 2060, 900, 330});
    Place(Command7, ProtocolPart, "Command7", {ButtonLeft, 2040, ButtonWidth, 375},
          Caption::Literal("Detect"));
    // These four start hidden; SetProtocolOptions shows them once it finds a unit type for which
    // the protocol choice is offered.
    for (QWidget* w : {static_cast<QWidget*>(optProtocol[0]), static_cast<QWidget*>(optProtocol[1]),
                       static_cast<QWidget*>(Command5), static_cast<QWidget*>(Label2)})
        w->setVisible(false);

    // The language page; the label's caption is composed in Localise.
    Place(Frame1, 1, PicOptions[2], "Frame1", {0, 0, PageWidth, 1200}, "frmSet_006");
    Place(Label6, Frame1[1], "Label6", {120, 300, 4080, 255});
    Place(cboLang, Frame1[1], "cboLang", {120, 600, 4080, 315});

    // 10160 - 1320 = 8840, so the button ends 120 before the window's right edge. HideProtocolPart
    // moves it up when the pages are shortened.
    Place(Command2, this, "Command2", {SettingsWindowWidth - 1320, 6960, 1200, 375}, "Txt_Close");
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
    // toggled, unlike clicked, also reports changes made from code. Form_Load ticks the box from
    // BreakFirst, so the handler then only writes the same value back.
    connect(chkFirst, &QCheckBox::toggled, this, &frmSettings::chkFirst_Click);
    // activated is raised by a user's choice, even of the row already selected, and not by
    // setCurrentIndex. Code that selects a row and wants the handler to run has to pass it along.
    connect(Combo1, &QComboBox::activated, this, &frmSettings::Combo1_Click);
    connect(cboLang, &QComboBox::activated, this, &frmSettings::cboLang_Click);
    // The click can be reported before the tab bar has moved its own index, so the index is set
    // first; TabStrip1_Click reads it back from the bar.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        TabStrip1->setCurrentIndex(index);
        TabStrip1_Click();
    });
    TabStrip1_Click();
}

// ---- Load and Unload ----

void frmSettings::Form_Load() {
    // Fills the dialog from LinkState: ports first, then link kind, network mode, address and
    // language lists, and the protocol options last, because SetProtocolOptions selects a row in
    // the address list filled before it.
    LinkState& ls = ctx_.get<LinkState>();
    txtModbusAdres->setText(QString::number(ls.ModbusAddress));

    QString pendingError;
    // An exception thrown while the ports are listed is kept as text and handed to HandleProcError
    // after the block, so the rest of the dialog is still filled. The text is empty when nothing
    // was thrown.
    try {
        ListSerialPorts(ctx_);
        if (ls.ComPortNames.isEmpty()) {
            ctx_.ui().message(NoPortFound, MsgButtons::Ok, MsgIcon::Information);
            clsLang& lang = ctx_.get<clsLang>();
            // WypelnijComboJezyk compares the language files with this marker later in the load,
            // so an empty one is given a value here.
            if (lang.strMarker.isEmpty())
                lang.strMarker = QStringLiteral("gb");
        }
        cboCOMM->clear();
        cboCOMM->addItems(ls.ComPortNames);
        // Without a port chosen the first port is offered.
        if (ls.ComPortName.isEmpty() && !ls.ComPortNames.isEmpty())
            ls.ComPortName = ls.ComPortNames.first();
        // A chosen port may be missing from the list, for example a path typed by hand. It is then
        // put in the edit field as text, so that the first listed port does not silently take its
        // place.
        const int index = cboCOMM->findText(ls.ComPortName);
        if (index >= 0)
            cboCOMM->setCurrentIndex(index);
        else
            cboCOMM->setEditText(ls.ComPortName);
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
    }
    HandleProcError(QStringLiteral("LiczComy"), pendingError);

    // The dialog opens on the serial side. The handler called here also writes 0 to
    // LinkKindOption, so an earlier LAN choice does not carry over.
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
}

// Runs from Unload and again from the destructor; unloaded_ makes the second call do nothing. A
// dialog destroyed without a normal close therefore still stops its timer and saves its setting.
// Other handlers read the same flag to learn that the window was closed under them.
void frmSettings::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    // Override cursors are stacked by Qt, so each one set needs exactly one restore. The flag
    // keeps that balance when the window closes in the middle of a discovery; otherwise the wait
    // cursor would stay on the whole application.
    if (discoveryHourglass_) {
        QGuiApplication::restoreOverrideCursor();
        discoveryHourglass_ = false;
    }
    LinkState& ls = ctx_.get<LinkState>();
    // The check box handler changes only LinkState; the setting reaches the INI file here, when
    // the window goes.
    SaveIni(ctx_, SettingsSettingsSection, QStringLiteral("BreakFirst"),
            ls.BreakFirst ? QStringLiteral("True") : QStringLiteral("False"));
    ls.SettingsWindowOpen = false;
}

bool frmSettings::Unload(bool) {
    Form_Unload();
    return true;
}

// Puts the texts of the current language on the window, at load and after a change of language. It
// may run repeatedly: HideProtocolPart finds nothing more to cut the second time.
void frmSettings::Localise() {
    Label6->setText(ctx_.text(QStringLiteral("frmSet_007")) + QLatin1Char(':'));
    LocaliseWindow(ctx_, this);
    const CoreState& cs = ctx_.get<CoreState>();
    if (!cs.ServiceMode && !cs.FactoryMode)
        HideProtocolPart();
}

// In design units the protocol part starts at 3480, so the pages end at 3480 - 60 = 3420 and lose
// 6300 - 3420 = 2880. The Close button moves up from 6960 to 4080 and the window shrinks from 7500
// to 4620. The cut is measured from the present page height, so on a repeated call it is 0 and the
// window is not shortened again.
void frmSettings::HideProtocolPart() {
    // The pages end just above the protocol part, and the window is as much shorter.
    ProtocolPart->setVisible(false);
    const int pageHeight = ProtocolPart->y() - Twips(ProtocolPartGap);
    const int cut = PicOptions[1]->height() - pageHeight;
    if (cut <= 0)
        return;
    for (int i = 1; i <= 2; ++i)
        PicOptions[i]->resize(PicOptions[i]->width(), pageHeight);
    Command2->move(Command2->x(), Command2->y() - cut);
    setFixedSize(width(), height() - cut);
}

// ---- Helpers ----

void frmSettings::SelectOption(QRadioButton* option, int index, void (frmSettings::*click)(int)) {
    // setChecked does not raise clicked, so the handler is called by hand. It runs even if the
    // option was already checked, which brings the dependent controls in line in either case.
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
    // The program shows the device it will talk to; the "no unit at this number" check is for the
    // user's own choice only, so an empty list (a first start, nothing scanned yet) shows no box.
    SelectListItem(Combo1, ls.DeviceNumber - 1);
    UpdateFrameAddress(ctx_);
}

// Takes the text of the port box as the port to use: stores it, makes the serial link the current
// one, closes the port and gives it the new name. Opening it is left to the caller's next step.
// False means that the box was empty and the window is being closed, so a caller has to return
// without going on to the link.
bool frmSettings::TakePortName() {
    const QString name = cboCOMM->currentText().trimmed();
    if (name.isEmpty()) {
        // The window closes itself as the last step of the handler that runs.
        CloseByProgram();
        return false;
    }
    ctx_.get<LinkState>().ComPortName = name;
    SelectSerialLink(ctx_);
    SerialTransport& port = Ports(ctx_).MSComm1;
    port.close();
    port.port().setPortName(name);
    return true;
}

void frmSettings::ShowPortPanel() {
    const LinkState& ls = ctx_.get<LinkState>();
    ctx_.mainWindow().SetPanelText(QStringLiteral("online"), QStringLiteral("COM: ") + ls.ComPortName +
                                                                 QStringLiteral("  @ ") + ls.ComPortSettings);
}

void frmSettings::ShowSensorModbusAddress() {
    const LinkState& ls = ctx_.get<LinkState>();
    cmbMODBUSAddress->setCurrentIndex(ls.SensorModbusAddress - 1);
    lblMODBUSAddress->setText(QString::number(ls.SensorModbusAddress));
}

// Shows the start and the end of a network scan. While it runs the whole dialog is disabled, and
// in network mode the check box says in red that a search is on. At the end caption and colour are
// put back, and the tick is taken from NetworkMode again in case it changed meanwhile.
void frmSettings::ShowNetworkScan(bool scanning) {
    const LinkState& ls = ctx_.get<LinkState>();
    const auto paint = [this](Qt::GlobalColor colour) {
        QPalette palette = chkSiec->palette();
        // Styles differ in the palette role they draw a check box caption with, so both roles get
        // the colour.
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
        chkSiec->setPalette(palette);
    };
    if (scanning) {
        setEnabled(false);
        if (ls.NetworkMode) {
            chkSiec->setText(ctx_.text(QStringLiteral("frmSet_008")) + QStringLiteral(" - ") +
                             ctx_.text(QStringLiteral("frmSet_014")));
            paint(Qt::red);
        }
        return;
    }
    chkSiec->setText(ctx_.text(QStringLiteral("frmSet_008")));
    paint(Qt::black);
    chkSiec->setChecked(ls.NetworkMode);
    setEnabled(true);
}

// Returns false only when no port name was given. A port that does not open is reported to the
// user and still gives true, so that the caller goes on to its closing steps. After a successful
// opening the window is left disabled, and the caller has to enable it again.
bool frmSettings::ConnectComPort() {
    LinkState& ls = ctx_.get<LinkState>();
    if (!TakePortName())
        return false;
    ShowPortPanel();
    if (!EnsurePortOpen(ctx_, true)) {
        SerialTransport& port = Ports(ctx_).MSComm1;
        const int number = static_cast<int>(port.port().error());
        const QString text = ctx_.text(QStringLiteral("TxtMsg_PortError")) + QStringLiteral(": ") +
                             QString::number(number) + QLatin1Char('\n') +
                             DescribePortOpenError(ctx_, ls.ComPortName);
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_PortError"), text, {},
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
    // The index is the link kind: 0 for serial, 1 for LAN. Command1_Click reads it from LinkState
    // to choose how to connect, so the radio buttons themselves are not asked again.
    ctx_.get<LinkState>().LinkKindOption = static_cast<uint8_t>(index);
    const bool lan = index == 1;
    btnDiscover->setEnabled(lan);
    Frame2->setVisible(lan);
    Frame8->setVisible(!lan);
}

// Connects over the chosen kind of link and leaves the dialog open. Command6_Click uses it for its
// own connection too. When ConnectComPort returns false the window is already being closed, so it
// is not enabled again.
void frmSettings::Command1_Click() {
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    if (ls.LinkKindOption == 1) {
        // The unit chosen in the list; without one the last unit is connected again.
        if (QListWidgetItem* item = lstKolva->currentItem(); item && item->isSelected()) {
            // A list can have a current item that is not selected, hence the double test above.
            // Address and serial are taken together, so that they belong to the same unit.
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
    const OperationScope operation(ctx_, this);
    if (!ConnectComPort())
        return;
    setEnabled(true);
    RefillDeviceList();
    emit ctx_.notifier().UpdateStatusBar(false);
}

void frmSettings::Command2_Click() {
    close();
}

// Makes contact on the chosen port and shows what was found. ModbusDevicePresent is cleared first:
// unless it is set again during the contact, SetProtocolOptions falls back to the own protocol.
// Both locks, the one on the controls and the one on the window, have to be lifted at the end.
void frmSettings::Command4_Click() {
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    ls.ModbusDevicePresent = false;
    ls.SkipScan = false;
    setEnabled(false);
    if (!TakePortName())
        return;
    NawiazKontakt(ctx_);
    RefillDeviceList();
    emit ctx_.notifier().UpdateStatusBar(false);
    emit ctx_.notifier().UpdateMainMenus();
    setEnabled(true);
    SetProtocolOptions();
    SetAllControlsEnabled(true);
}

void frmSettings::Command6_Click() {
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    // A text that is no valid address is passed over without a message, and the address used
    // before stays in force.
    if (const auto address = ModbusAddressOfText(txtModbusAdres->text()))
        ls.ModbusAddress = *address;
    ls.SkipScan = false;
    Command1_Click();
    // Command1_Click closes the window when the port box is empty. After that the controls must
    // not be refilled or enabled.
    if (unloaded_)
        return;
    ls.DirectModule = true;
    SetProtocolOptions();
    RefillDeviceList();
    SetAllControlsEnabled(true);
}

// Only turning the network mode on starts a scan. Unticking the box clears NetworkMode and returns
// before the window is disabled, leaving the device list as it was.
void frmSettings::chkSiec_MouseUp() {
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    const bool wasNetwork = ls.NetworkMode;
    ls.NetworkMode = chkSiec->isChecked();
    if (!ls.NetworkMode)
        return;
    setEnabled(false);
    if (!wasNetwork)
        WykryjKolvay(ctx_);
    RefillDeviceList();
    emit ctx_.notifier().UpdateStatusBar(false);
    setEnabled(true);
}

void frmSettings::chkFirst_Click() {
    ctx_.get<LinkState>().BreakFirst = chkFirst->isChecked();
}

// Row 0 is device 1, so the row plus 1 is stored. A row containing "---" has no unit behind it:
// the user is told, and row 0 is selected through this same handler so that DeviceNumber can
// follow the row shown.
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
    // Tabs count from 0 and pages from 1. The page out of sight is disabled too, a state that
    // SetAllControlsEnabled leaves alone.
    const int selected = TabStrip1->currentIndex() + 1;
    for (int i = 1; i <= 2; ++i) {
        QWidget* page = PicOptions[i];
        const bool shown = i == selected;
        page->setEnabled(shown);
        page->setVisible(shown);
    }
}

// ---- LAN discovery ----

void frmSettings::btnDiscover_Click() {
    // Starts the search and returns at once. Timer1_Timer then moves the units found into the list
    // and ends the search after the countdown. If the search cannot start, only the old list has
    // been cleared. The button stays disabled until the last tick, so a second search cannot be
    // started over a running one.
    const OperationScope operation(ctx_, this);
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
    // The number of ticks is fixed and their length comes from the settings, so the search lasts
    // DiscoveryCountdownSeconds times CountdownTickMs milliseconds.
    Timer1->start(GetDiscoverySettings(ctx_).CountdownTickMs);
}

void frmSettings::Timer1_Timer() {
    LinkState& ls = ctx_.get<LinkState>();
    --countdown_;
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    // The number of rows is also the index of the first unit not yet listed, so only newcomers are
    // added: with 2 rows and 5 units found, units 2, 3 and 4 follow. This relies on
    // DiscoveredUnits keeping its order and only growing during a search.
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
        // The first row is the fallback; a row with the address used last time takes precedence
        // over it.
        int chosen = lstKolva->count() > 0 ? 0 : -1;
        for (int i = 0; i < lstKolva->count(); ++i) {
            const QString text = lstKolva->item(i)->text();
            // The row reads "serial - address", so the text after the last space is the address
            // even when the serial contains spaces. A change of the caption's form must be matched
            // here.
            if (text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1) == ls.LanDeviceAddress) {
                chosen = i;
                break;
            }
        }
        // Setting the current row also selects it, which Command1_Click requires, so OK can follow
        // the search directly.
        if (chosen >= 0)
            lstKolva->setCurrentRow(chosen);
    } else {
        ls.DiscoveryFoundUnits = false;
        ls.markLinkDown();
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
    // Brings the options in line with the link. MODBUS is chosen only if such a device is present
    // and the link has not failed; in other cases the own protocol is shown.
    const LinkState& ls = ctx_.get<LinkState>();
    if (ls.ModbusDevicePresent && !ls.LinkFailed) {
        SelectOption(optProtocol[1], 1, &frmSettings::optProtocol_Click);
        lblMODBUSAddress->setText(QString::number(ls.ModbusAddress));
        SelectListItem(cmbMODBUSAddress, ls.SensorModbusAddress - 1);
        txtModbusAdres->setText(QString::number(ls.SensorModbusAddress));
        emit ctx_.notifier().UpdateStatusBar(false);
    } else {
        SelectOption(optProtocol[0], 0, &frmSettings::optProtocol_Click);
    }
    // A device or slot number past the end of UnitTable is replaced by 0, which keeps the lookup
    // inside the table.
    const int device = ls.DeviceNumber < LinkState::DeviceCount ? ls.DeviceNumber : 0;
    const int slot = ls.CurrentSlot < LinkState::SlotCount ? ls.CurrentSlot : 0;
    const int type = ls.UnitTable[device][slot][0];
    // Type 46 and Vorido are left out when they come from the table, but a connected unit whose
    // DeviceTypeCode is Vorido passes by the second condition. The controls are only ever shown
    // here; a later call with another type does not hide them again.
    if ((IsStandaloneAnalyser(type) && type != 46 && type != UnitTypes::Vorido) ||
        ls.DeviceTypeCode == UnitTypes::Vorido) {
        for (QWidget* w : {static_cast<QWidget*>(optProtocol[0]), static_cast<QWidget*>(optProtocol[1]),
                           static_cast<QWidget*>(Command5), static_cast<QWidget*>(Label2)})
            w->setVisible(true);
    }
}

// Swaps the two protocol frames and shows the address controls for MODBUS alone. It touches only
// the display: the sensor keeps its protocol until Command5_Click is run.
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
    }
    for (QWidget* w :
         {static_cast<QWidget*>(Command4), static_cast<QWidget*>(Frame4), static_cast<QWidget*>(Label1),
          static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Command3)})
        w->setVisible(!modbus);
    // The address on the label is saved into the text box before the label may turn to "---"
    // below; Command5_Click needs it to reach the sensor. On "---" toInt fails, so a second call
    // does not overwrite the box.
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

// Moves the sensor to the protocol whose option is selected. Going to the own protocol needs a
// valid MODBUS address and ends in SetRS485. Going to MODBUS makes contact first if the link is
// down, reads the sensor's address, sends the switch and then looks for the sensor with
// Command7_Click. A return inside the block leaves only the block, not RebuildLink around it.
void frmSettings::Command5_Click() {
    const OperationScope operation(ctx_, this);
    // A switch of the protocol is a rebuild of the link: the windows learn who answers after it.
    RebuildLink(ctx_, [&] {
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
        // Address 0 is the MODBUS broadcast address, which reaches every device on the line at
        // once, so a second sensor would be switched as well.
        if (ls.ModbusAddress == 0)
            ctx_.ui().message(OnlyOneSensor, MsgButtons::Ok, MsgIcon::Critical);

        if (ownProtocol) {
            // The address has already been stored in LinkState, so the fields can be emptied
            // before the switch.
            lblMODBUSAddress->setText(QStringLiteral("---"));
            txtModbusAdres->clear();
            SetRS485();
            return;
        }

        // With the link down a connection is tried first, and it may close the window. If the link
        // is still down afterwards, the user is told and the address read is left out, while the
        // steps after it still run.
        if (ls.LinkFailed) {
            Command6_Click();
            if (unloaded_)
                return;
            if (ls.LinkFailed)
                ctx_.ui().message(NothingToSwitch);
        }
        if (!ls.LinkFailed) {
            // The address the sensor will answer at in MODBUS (the fill byte when the read went unanswered,
            // as the sensor itself would show no address).
            ls.ModbusAddress = ReadCellData(ctx_, AddressCell).data(3);
            lblMODBUSAddress->setText(QString::number(ls.ModbusAddress));
            // Command7_Click takes its address from this box, so the box has to hold the sensor's
            // address before the search for it starts.
            txtModbusAdres->setText(QString::number(ls.ModbusAddress));
        }
        SwitchSensorToModbus();
        if (unloaded_)
            return;
        Command7_Click();
    });
}

// Writes the switch value into the sensor's protocol cell. TakePortName has closed the port, so
// the own-protocol settings are in place before it opens again. The write must come before
// EnterModbusMode, as the sensor still speaks its own protocol until then, and 10 ticks are left
// between the two.
void frmSettings::SwitchSensorToModbus() {
    LinkState& ls = ctx_.get<LinkState>();
    if (!TakePortName())
        return;
    HourglassPointer hourglass;
    ls.ComPortSettings = OwnPortSettings;
    Ports(ctx_).MSComm1.applySettings(ls.ComPortSettings);
    ls.markLinkDown();
    emit ctx_.notifier().UpdateStatusBar(false);
    EnsurePortOpen(ctx_);
    // The word goes out with its low byte first: 0x0102 would be passed as 0x02, then 0x01.
    const uint16_t value = GetModbusChoices(ctx_).ModbusSwitchValue;
    // A switch the sensor did not answer shows in the MODBUS probe that follows.
    static_cast<void>(WriteCellWord(ctx_, ProtocolCell, 0, static_cast<uint8_t>(value & 0xFF),
                                    static_cast<uint8_t>(value >> 8)));
    WaitTicks(ctx_, 10);
    EnterModbusMode(ctx_);
    emit ctx_.notifier().UpdateMainMenus();
}

// Takes a sensor from MODBUS back to its own protocol and makes contact again. The port settings
// are the MODBUS ones, because the order has to reach the sensor in the protocol it still speaks.
// Contact is tried only after a pause of 20 ticks.
void frmSettings::SetRS485() {
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    ls.ModbusDevicePresent = false;
    // An empty port box is caught here, before TakePortName would close the window for it. That is
    // why the result of TakePortName further down needs no check.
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

// Looks for a MODBUS sensor at the address typed. It disables nothing itself but enables the
// controls on both ways out, because Command5_Click calls it with the controls still disabled.
void frmSettings::Command7_Click() {
    const OperationScope operation(ctx_, this);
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
    RebuildLink(ctx_, [&] { EnterModbusMode(ctx_); });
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
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    // The modal dialog reports a change through this flag. It is cleared first, so that a value
    // left from an earlier change does not start a scan after a cancelled dialog.
    ls.AddressChanged = false;
    // The change and the scan that finds the unit at its new address are one rebuild of the link.
    RebuildLink(ctx_, [&] {
        ctx_.windows().open(WindowName::diaChangeAddress, ShowStyle::Modal, this);
        if (ls.AddressChanged)
            WykryjKolvay(ctx_);
    });
    RefillDeviceList();
    SetAllControlsEnabled(true);
}

void frmSettings::cmdUstawAddr_Click() {
    const OperationScope operation(ctx_, this);
    LinkState& ls = ctx_.get<LinkState>();
    SetAllControlsEnabled(false);
    ls.AddressChanged = false;
    RebuildLink(ctx_, [&] {
        ctx_.windows().open(WindowName::diaChangeAddressM, ShowStyle::Modal, this);
        if (ls.AddressChanged) {
            // The pin has to live until NawiazKontakt returns, so it is a named local in the same
            // block. It is given the sensor's address as it stands after the dialog.
            ModbusAddressPin pin(ctx_, ls.SensorModbusAddress);
            NawiazKontakt(ctx_);
        }
    });
    // The list is filled again because the dialog may have changed the address that is to be
    // selected in it.
    WypelnijComboMBUSAddress();
    SetAllControlsEnabled(true);
}

void frmSettings::WypelnijComboMBUSAddress() {
    FillModbusAddressList(cmbMODBUSAddress, ctx_.get<LinkState>().SensorModbusAddress);
}

// ---- Language ----

void frmSettings::WypelnijComboJezyk() {
    // Fills the language list from the .lng files of the data folder and notes the row of the
    // current language in LanguageListIndex. If no file matches the marker, the index keeps its
    // earlier value. As in Form_Load, an exception is kept and reported after the block.
    LinkState& ls = ctx_.get<LinkState>();
    const QString marker = ctx_.get<clsLang>().strMarker;
    QStringList items;
    QString pendingError;
    try {
        const QDir folder(ctx_.get<CoreState>().DataFolder);
        const QStringList files = folder.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable,
                                                   QDir::Name | QDir::IgnoreCase);
        for (const QString& file : files) {
            // The default file would otherwise show up as a language with the code "default".
            if (file.compare(QLatin1String("slang_default.lng"), Qt::CaseInsensitive) == 0)
                continue;
            const QString code = LanguageCodeOfFile(file);
            if (code.isEmpty())
                continue;
            const QString name = ctx_.text(code);
            // The size is read before the item is added, so it is the row the item will get: with
            // two languages listed already, the match becomes row 2.
            if (code == marker)
                ls.LanguageListIndex = static_cast<int>(items.size());
            // The name is followed by the code in capitals, from which LanguageCodeOfItem recovers
            // the code later. A language without a translated name is listed by its code alone.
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
    // The counter above includes calls made from code, such as those passed to SelectListItem.
    // Adding or removing one of them shifts which call acts and which is ignored.
    LinkState& ls = ctx_.get<LinkState>();
    clsLang& lang = ctx_.get<clsLang>();
    HourglassPointer hourglass;
    ctx_.mainWindow().EnableMainWindow(false);
    setEnabled(false);

    lang.strMarker_Prev = lang.strMarker;
    const QString code = LanguageCodeOfItem(cboLang->currentText());
    const QString file =
        ctx_.get<CoreState>().DataFolder + QStringLiteral("/slang_") + code + QStringLiteral(".lng");
    // Without a file for the code the marker is left alone, and the steps below run with the
    // language used so far.
    if (QFileInfo(file).isFile())
        lang.strMarker = code;
    lang.LanguageLoad(ctx_);
    // The language names are themselves looked up through ctx_.text, so the list is rebuilt only
    // after the new texts are loaded. This window is translated next, and then the others are told
    // by the signal.
    WypelnijComboJezyk();
    Localise();
    emit ctx_.notifier().LanguageChanged();
    BuildFuelTable(ctx_);
    SelectListItem(cboLang, ls.LanguageListIndex, [this] { cboLang_Click(); });

    setEnabled(true);
    ctx_.mainWindow().EnableMainWindow(true);
}

} // namespace tervo
