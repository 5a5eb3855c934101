#include "link/frmProtocols.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/RegistryStore.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LinkPorts.h"
#include "link/NetworkScan.h"
#include "link/ProtocolChoices.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace tervo {

namespace {

const QString SettingsSection = QStringLiteral("ModbusAddrScan");
const QString StartKey = QStringLiteral("AddrStart");
const QString StopKey = QStringLiteral("AddrStop");

// The design, in twips. The boxes of the MODBUS sensors found fill rows below Label2, one row kept
// free above the first (the 20th box of a column goes there), down to Command3.
constexpr int WindowWidth = 4155;
constexpr int ProtocolsFrameHeight = 9165;
constexpr int BoxRowTwips = 300;
constexpr int BoxGapTwips = 80; // between Label2 and the free row

} // namespace

frmProtocols::frmProtocols(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
    FollowLinkUnit();
    DesignWindow(this, WindowName::frmProtocols, WindowWidth, 10320, Caption::Literal("Skanowanie sieci"));

    Place(Frame1, this, "Frame1", {120, 120, 1995, ProtocolsFrameHeight}, Caption::Literal("Wykryte: tervo"));
    for (int i = 0; i < static_cast<int>(Check1.size()); ++i)
        Place(Check1, i, Frame1, "Check1", {120, 300 + 300 * (i - 1), 1755, 300});
    Check1[0]->setVisible(false); // device 0 is not on the RS485 line
    Place(Label1, Frame1, "Label1", {120, 4920, 1755, 900},
          Caption::Literal("Wybierz, w którym urządzeniu zmienic protokół na Modbus"));
    Place(Command2, Frame1, "Command2", {120, 5940, 1755, 375}, Caption::Literal("Scan"));
    Place(Command1, Frame1, "Command1", {120, 6420, 1755, 375}, Caption::Literal("Zmień na Modbus"));

    Place(Frame2, this, "Frame2", {2220, 120, 1815, ProtocolsFrameHeight},
          Caption::Literal("Wykryte: Modbus"));
    for (int i = 0; i < 2; ++i) {
        Place(Label4, i, Frame2, "Label4", {120, 300 + 360 * i, 450, 285}, Caption::Literal("Od:"));
        Place(Text1, i, Frame2, "Text1", {600, 270 + 360 * i, 1000, 330});
    }
    Place(Command4, Frame2, "Command4", {120, 1000, 1575, 375}, Caption::Literal("Scan"));
    Place(Label2, Frame2, "Label2", {120, 1420, 1575, 1050},
          Caption::Literal("Wybierz, w którym urządzeniu zmienic protokół na kolva"));
    Place(Command3, Frame2, "Command3", {120, 8670, 1575, 375}, Caption::Literal("Zmień na tervo"));

    Place(Command5, this, "Command5", {120, 9405, 1995, 375}, Caption::Literal("Change serial port."));
    Place(Label3, this, "Label3", {120, 9900, 3915, 285});
    Label1->setWordWrap(true);
    Label2->setWordWrap(true);

    // An address box is held to an address when its edit is done (Enter, or the focus leaves it): a
    // box emptied to type another address is not filled with 1 on the way.
    for (int i = 0; i < 2; ++i)
        connect(Text1[i], &QLineEdit::editingFinished, this, [this, i] { Text1_Change(i); });
    connect(Command2, &QPushButton::clicked, this, &frmProtocols::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &frmProtocols::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmProtocols::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frmProtocols::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &frmProtocols::Command5_Click);

    Form_Load();
    LocaliseWindow(ctx_, this);
    frameWidth_ = Frame2->width();
    windowWidth_ = width();
}

frmProtocols::~frmProtocols() {
    Form_Unload();
}

void frmProtocols::Form_Load() {
    for (int i = 0; i < static_cast<int>(Check1.size()); ++i) {
        Check1[i]->setText(QString::number(i));
        Check1[i]->setEnabled(false);
    }
    Text1[0]->setText(GetSetting(SettingsSection, StartKey, QStringLiteral("1")));
    Text1[1]->setText(GetSetting(SettingsSection, StopKey, QStringLiteral("1")));
}

void frmProtocols::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    SaveSetting(SettingsSection, StartKey, QString::number(ClampScanAddress(Text1[0]->text())));
    SaveSetting(SettingsSection, StopKey, QString::number(ClampScanAddress(Text1[1]->text())));
}

bool frmProtocols::CloseAfterAction() {
    // A scan or a switch runs inside a click handler of this window: it ends first (a MODBUS scan
    // at its next address), then the window closes; the user is told so.
    if (running_ == 0)
        return false;
    if (!closeAsked_)
        ctx_.ui().messageKey(QStringLiteral("Txt_BusyCloseLater"), MsgButtons::Ok, MsgIcon::Information);
    closeAsked_ = true;
    Scanning = false;
    return true;
}

bool frmProtocols::Unload(bool) {
    Form_Unload();
    return true;
}

template <class F> void frmProtocols::RunAction(F action) {
    ++running_;
    {
        const OperationScope operation(ctx_, this);
        action();
    }
    --running_;
    if (running_ == 0 && closeAsked_) {
        closeAsked_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void frmProtocols::EnableActions(bool on) {
    Command1->setEnabled(on);
    Command2->setEnabled(on);
    Command3->setEnabled(on);
}

void frmProtocols::Text1_Change(int index) {
    QLineEdit* box = Text1[index];
    const QString valid = QString::number(ClampScanAddress(box->text()));
    if (box->text() != valid)
        box->setText(valid);
}

void frmProtocols::Command2_Click() {
    RunAction([this] { ScanNative(); });
}

void frmProtocols::ScanNative() {
    EnableActions(false);
    for (int i = 0; i < static_cast<int>(Check1.size()); ++i) {
        Check1[i]->setEnabled(false);
        Check1[i]->setChecked(false);
        Check1[i]->setText(QString::number(i));
    }
    ReopenScanPort(ctx_, QString::fromLatin1(NativeScanSettings), false);
    for (int i = 1; i <= 15; ++i) {
        Label3->setText(QStringLiteral("Skanowanie 'tervo' #:") + QString::number(i));
        const NativeProbe probe = ProbeNativeDevice(ctx_, i);
        if (probe.cellRead)
            Check1[i]->setText(QStringLiteral("%1 (%2)").arg(i).arg(probe.cellByte));
        Check1[i]->setEnabled(probe.found);
    }
    Command2->setEnabled(true);
    Label3->clear();
    EnableActions(true);
}

void frmProtocols::Command1_Click() {
    RunAction([this] {
        EnableActions(false);
        ReopenScanPort(ctx_, QString::fromLatin1(NativeScanSettings), true);
        for (int i = 1; i <= 15; ++i) {
            if (!Check1[i]->isEnabled() || !Check1[i]->isChecked())
                continue;
            Label3->setText(QStringLiteral("Zmiana protokołu w sensorze: #") + QString::number(i));
            SwitchDeviceToModbus(ctx_, i);
        }
        ScanNative();
        EnableActions(true);
    });
}

void frmProtocols::Command4_Click() {
    // Another action of the window is running its exchanges: a scan now would only be refused.
    if (running_ > 0 && !modbusLoop_)
        return;
    // The address 0 reaches every sensor at once; it is scanned only when the user confirms it.
    // Refused, every bound that is 0 becomes 1, so that no order of the bounds brings the 0 back.
    if (!modbusLoop_ &&
        (ClampScanAddress(Text1[0]->text()) == 0 || ClampScanAddress(Text1[1]->text()) == 0)) {
        const bool confirmed = ctx_.ui().message("Uwaga na adres 0. Na pewno",
                                                 MsgButtons::OkCancel, MsgIcon::Critical) == MsgResult::Ok;
        for (QLineEdit* bound : Text1) {
            if (confirmed)
                bound->setText(QStringLiteral("0"));
            else if (ClampScanAddress(bound->text()) == 0)
                bound->setText(QStringLiteral("1"));
        }
    }
    EnableActions(false);
    Scanning = !Scanning;
    if (!Scanning || modbusLoop_) {
        // The running scan ends at its next address (or goes on, when clicked again before that).
        if (!Scanning)
            Command4->setText(QStringLiteral("Scan"));
        return;
    }
    RunAction([this] {
        RemoveModbusBoxes();
        ReopenScanPort(ctx_, QString::fromLatin1(protocol::ModbusPortSettings), true);
        ScanModbus();
        Command4->setText(QStringLiteral("Scan"));
        Scanning = false;
        EnableActions(true);
    });
}

void frmProtocols::ScanModbus() {
    int low = ClampScanAddress(Text1[0]->text());
    int high = ClampScanAddress(Text1[1]->text());
    if (high < low) {
        const QString lowText = Text1[0]->text();
        Text1[0]->setText(Text1[1]->text());
        Text1[1]->setText(lowText);
        std::swap(low, high);
    }
    int k = 1;
    modbusLoop_ = true;
    for (int a = low; a <= high && Scanning; ++a) {
        Command4->setText(QStringLiteral("# ") + QString::number(a));
        Label3->setText(QStringLiteral("Skanowanie 'Modbus' #:") + QString::number(a));
        const auto reported = ProbeModbusAddress(ctx_, static_cast<uint8_t>(a));
        if (!reported)
            continue;
        QApplication::beep();
        ModbusBoxes[a] = PlaceModbusBox(k, a, *reported);
        ++k;
    }
    modbusLoop_ = false;
    Label3->clear();
}

QCheckBox* frmProtocols::PlaceModbusBox(int k, int address, uint8_t reported) {
    // Rows below Label2 with one row free above the first; each further column widens the frame and
    // the window.
    const ScanBoxPlace place = ScanBoxPlaceOf(k);
    const int firstRow = Label2->geometry().bottom() + 1 + Twips(BoxGapTwips + BoxRowTwips);
    auto* box = new QCheckBox(Frame2);
    box->setObjectName(QStringLiteral("chkSave_") + QString::number(address));
    // The broadcast address 0 shows the address the sensor reported.
    box->setText(address == 0 ? QStringLiteral("0(%1)").arg(reported) : QString::number(address));
    box->setGeometry(Twips(120 + ScanBoxColumnTwips * place.column),
                     firstRow + Twips(BoxRowTwips) * place.row, Twips(ScanBoxColumnTwips),
                     Twips(BoxRowTwips));
    box->show();
    const int widening = Twips(ScanBoxColumnTwips) * place.column;
    Frame2->resize(frameWidth_ + widening, Frame2->height());
    setFixedWidth(windowWidth_ + widening);
    return box;
}

void frmProtocols::RemoveModbusBoxes() {
    for (auto& box : ModbusBoxes) {
        delete box.data();
        box = nullptr;
    }
}

void frmProtocols::Command3_Click() {
    RunAction([this] {
        EnableActions(false);
        // The switch-back frames are MODBUS frames: the port is set for them whatever ran before.
        ReopenScanPort(ctx_, QString::fromLatin1(protocol::ModbusPortSettings), true);
        for (int a = 0; a <= MaxModbusAddress; ++a) {
            QCheckBox* box = ModbusBoxes[a];
            if (box == nullptr || !box->isChecked())
                continue;
            Label3->setText(QStringLiteral("Zmiana na protokół 'tervo': #") + QString::number(a));
            if (!SwitchModbusToNative(ctx_, static_cast<uint8_t>(a))) {
                box->setChecked(false);
                box->setEnabled(false);
            }
        }
        Label3->clear();
        ScanNative();
        EnableActions(true);
    });
}

void frmProtocols::Command5_Click() {
    ctx_.windows().open(WindowName::frmSettings, ShowStyle::Modal, this);
}

} // namespace tervo
