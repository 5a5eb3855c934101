#include "link/frmProtocols.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/RegistryStore.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LinkPorts.h"
#include "link/NetworkScan.h"
#include "link/ProtocolChoices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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

// The layout, in twips.
constexpr int Frame1Left = 120;
constexpr int Frame2Left = 2220;
constexpr int FrameTop = 120;
constexpr int FrameHeight = 7300;
constexpr int WindowHeight = 8100;

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& at) {
    auto* l = NewControlAt<QLabel>(parent, name, at, caption);
    l->setWordWrap(true);
    return l;
}

} // namespace

frmProtocols::frmProtocols(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), ctx_(ctx) {
    setObjectName(WindowName::frmProtocols);
    setWindowTitle(QStringLiteral("Skanowanie sieci"));
    resize(Twips(ScanWindowWidthTwips(0)), Twips(WindowHeight));

    Frame1 = new QGroupBox(QStringLiteral("Wykryte: tervo"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipRect(Frame1Left, FrameTop, 1995, FrameHeight));
    for (int i = 0; i < static_cast<int>(Check1.size()); ++i) {
        Check1[i] = new QCheckBox(QString::number(i), Frame1);
        Check1[i]->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        Check1[i]->setGeometry(TwipRect(120, 300 + 240 * (i - 1), 1755, 255));
        Check1[i]->setVisible(i > 0); // device 0 is not on the RS485 line
    }
    Label1 = MakeLabel(Frame1, QStringLiteral("Label1"),
                       QStringLiteral("Wybierz, w którym urządzeniu zmienic protokół na Modbus"),
                       TwipRect(120, 4000, 1755, 855));
    Command2 = NewControlAt<QPushButton>(Frame1, QStringLiteral("Command2"), TwipRect(120, 5000, 1755, 375),
                                         QStringLiteral("Scan"));
    Command1 = NewControlAt<QPushButton>(Frame1, QStringLiteral("Command1"), TwipRect(120, 5500, 1755, 375),
                                         QStringLiteral("Zmień na Modbus"));

    Frame2 = new QGroupBox(QStringLiteral("Wykryte: Modbus"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipRect(Frame2Left, FrameTop, ScanFrameWidthTwips(0), FrameHeight));
    for (int i = 0; i < 2; ++i) {
        Label4[i] = MakeLabel(Frame2, QStringLiteral("Label4(%1)").arg(i), QStringLiteral("Od:"),
                              TwipRect(120, 300 + 360 * i, 450, 285));
        Text1[i] = new QLineEdit(Frame2);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        Text1[i]->setGeometry(TwipRect(600, 270 + 360 * i, 1000, 315));
        connect(Text1[i], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
    }
    Command4 = NewControlAt<QPushButton>(Frame2, QStringLiteral("Command4"), TwipRect(120, 1000, 1575, 375),
                                         QStringLiteral("Scan"));
    Label2 = MakeLabel(Frame2, QStringLiteral("Label2"),
                       QStringLiteral("Wybierz, w którym urządzeniu zmienic protokół na kolva"),
                       TwipRect(120, 1420, 1575, 600));
    Command3 = NewControlAt<QPushButton>(Frame2, QStringLiteral("Command3"), TwipRect(120, 6800, 1575, 375),
                                         QStringLiteral("Zmień na tervo"));

    Command5 =
        NewControlAt<QPushButton>(this, QStringLiteral("Command5"), TwipRect(Frame1Left, 7500, 1995, 375),
                                  QStringLiteral("Change serial port."));
    Label3 = MakeLabel(this, QStringLiteral("Label3"), QString(), TwipRect(Frame2Left, 7560, 1815, 285));
    Label3->setWordWrap(false);

    connect(Command2, &QPushButton::clicked, this, &frmProtocols::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &frmProtocols::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmProtocols::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frmProtocols::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &frmProtocols::Command5_Click);

    Form_Load();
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

void frmProtocols::closeEvent(QCloseEvent* event) {
    // A scan or a switch runs inside a click handler of this window: it ends first (a MODBUS scan
    // at its next address), then the window closes; the user is told so.
    if (running_ > 0) {
        if (!closeAsked_)
            ctx_.ui().messageKey(QStringLiteral("Txt_BusyCloseLater"), MsgButtons::Ok, MsgIcon::Information);
        closeAsked_ = true;
        Scanning = false;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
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
    if (!modbusLoop_ &&
        (ClampScanAddress(Text1[0]->text()) == 0 || ClampScanAddress(Text1[1]->text()) == 0)) {
        if (ctx_.ui().message(QStringLiteral("Uwaga na adres 0. Na pewno"), MsgButtons::OkCancel,
                              MsgIcon::Critical) == MsgResult::Ok) {
            Text1[0]->setText(QStringLiteral("0"));
            Text1[1]->setText(QStringLiteral("0"));
        } else {
            Text1[0]->setText(QStringLiteral("1"));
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
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("chkSave_") + QString::number(a));
        box->setText(a == 0 ? QStringLiteral("0(%1)").arg(*reported) : QString::number(a));
        const QRect at = ScanBoxRectTwips(k, QPoint(Frame2Left, FrameTop));
        box->setGeometry(TwipRect(at.x(), at.y(), at.width(), at.height()));
        box->raise();
        box->show();
        Frame2->resize(Twips(ScanFrameWidthTwips(k)), Frame2->height());
        resize(Twips(ScanWindowWidthTwips(k)), height());
        ModbusBoxes[a] = box;
        ++k;
    }
    modbusLoop_ = false;
    Label3->clear();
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
