#include "link/frmDebugTX.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "link/Connect.h"
#include "link/DebugFrames.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/NetworkScan.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

namespace {

// Columns of the received bytes, in twips.
constexpr int ByteColumn0 = 4300;
constexpr int ByteColumnWidth = 600;
constexpr int ReceivedLeft = 2900;

} // namespace

frmDebugTX::frmDebugTX(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent) {
    setObjectName(WindowName::frmDebugTX);
    setWindowTitle(QStringLiteral("Debug"));
    resize(Twips(ByteColumn0 + 8 * ByteColumnWidth + 240), Twips(4900));

    Frame1 = new QGroupBox(QStringLiteral("CPA (debug)"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipRect(120, 60, 2640, 4700));
    const std::array<const char*, 8> byteCaptions{
        "b0 (order#):",   "b1 (address):",  "b2 (CPA LSB):", "b3 (CPA MSB1):",
        "b4 (CPA MSB2):", "b5 (CPA MSB3):", "b6:",           "b7:"};
    for (int i = 0; i < 8; ++i) {
        NewControlAt<QLabel>(Frame1, QString(), TwipRect(120, 330 + 360 * i, 1500, 285),
                             QString::fromLatin1(byteCaptions[i]));
        txtByte[i] = new QLineEdit(Frame1);
        txtByte[i]->setObjectName(QStringLiteral("txtByte(%1)").arg(i));
        txtByte[i]->setGeometry(TwipRect(1700, 300 + 360 * i, 800, 315));
    }
    NewControlAt<QLabel>(Frame1, QString(), TwipRect(120, 3210, 2400, 285),
                         QStringLiteral("CPA dword (b5-b4-b3-b2):"));
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipRect(120, 3500, 2380, 315));
    chkRTS = new QCheckBox(QStringLiteral("RTS"), Frame1);
    chkRTS->setObjectName(QStringLiteral("chkRTS"));
    chkRTS->setGeometry(TwipRect(120, 3900, 1000, 285));
    Command1 = new QPushButton(QStringLiteral("SEND"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipRect(120, 4250, 1150, 375));
    Command2 = new QPushButton(QStringLiteral("Close"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(TwipRect(1350, 4250, 1150, 375));

    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 120, 2000, 285), QStringLiteral("RECEIVED"));
    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 480, 1300, 285), QStringLiteral("byte #: "));
    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 840, 1300, 285),
                         QStringLiteral("HEX bytes: "));
    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 1200, 1300, 285),
                         QStringLiteral("DEC bytes:"));
    const std::array<const char*, 4> cpaHeadings{"LSB", "M1", "M2", "MSB3"};
    for (int i = 0; i < 8; ++i) {
        const int left = ByteColumn0 + ByteColumnWidth * i;
        NewControlAt<QLabel>(this, QString(), TwipRect(left, 480, ByteColumnWidth, 285), QString::number(i));
        Label6[i] = NewControlAt<QLabel>(this, QStringLiteral("Label6(%1)").arg(i),
                                         TwipRect(left, 840, ByteColumnWidth, 285), QString());
        Label15[i] = NewControlAt<QLabel>(this, QStringLiteral("Label15(%1)").arg(i),
                                          TwipRect(left, 1200, ByteColumnWidth, 285), QString());
        if (i >= 2 && i <= 5)
            NewControlAt<QLabel>(this, QString(), TwipRect(left, 1560, ByteColumnWidth, 285),
                                 QString::fromLatin1(cpaHeadings[i - 2]));
    }
    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 2000, 1300, 285), QStringLiteral("dword:"));
    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 2360, 1300, 285), QStringLiteral("int24:"));
    NewControlAt<QLabel>(this, QString(), TwipRect(ReceivedLeft, 2720, 1300, 285), QStringLiteral("int16:"));
    Label3 = NewControlAt<QLabel>(this, QStringLiteral("Label3"), TwipRect(ByteColumn0, 2000, 2400, 285),
                                  QString());
    Label4 = NewControlAt<QLabel>(this, QStringLiteral("Label4"), TwipRect(ByteColumn0, 2360, 2400, 285),
                                  QString());
    Label5 = NewControlAt<QLabel>(this, QStringLiteral("Label5"), TwipRect(ByteColumn0, 2720, 2400, 285),
                                  QString());

    connect(Command1, &QPushButton::clicked, this, &frmDebugTX::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDebugTX::Command2_Click);
    connect(chkRTS, &QCheckBox::clicked, this, &frmDebugTX::chkRTS_MouseUp);
    connect(Text1, &QLineEdit::textChanged, this, &frmDebugTX::Text1_Change);

    Form_Load();
}

void frmDebugTX::Form_Load() {
    const std::array<uint8_t, 8> frame{4, UpdateFrameAddress(ctx_), 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        txtByte[i]->setText(QString::number(frame[i]));
    chkRTS->setChecked(true);
    SetUpPort();
}

bool frmDebugTX::Unload(bool) {
    return true;
}

void frmDebugTX::SetUpPort() {
    LinkState& ls = ctx_.get<LinkState>();
    SerialTransport& line = Ports(ctx_).MSComm1;
    ls.ComPortSettings = QString::fromLatin1(NativeScanSettings);
    line.close();
    rtsSwitched_ = false;
    if (!ls.ComPortName.isEmpty() && line.open(ls.ComPortName, ls.ComPortSettings)) {
        // Not every port has the line (a pseudo-terminal has none): that is told, not an error.
        rtsSwitched_ = line.port().setRequestToSend(chkRTS->isChecked());
        if (!rtsSwitched_)
            line.port().clearError();
    }
    emit ctx_.notifier().UpdateStatusBar(false);
}

void frmDebugTX::chkRTS_MouseUp() {
    SetUpPort();
    QString text = QStringLiteral("COM: ") + ctx_.get<LinkState>().ComPortSettings + QStringLiteral("\r\n") +
                   QStringLiteral("RTS: ") +
                   (chkRTS->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (!rtsSwitched_)
        text += QStringLiteral("\r\n") + QStringLiteral("This port cannot switch its RTS line.");
    ctx_.ui().message(text);
}

void frmDebugTX::Text1_Change() {
    const std::array<uint8_t, 4> bytes = SplitDword(Text1->text());
    for (int i = 0; i < 4; ++i)
        txtByte[2 + i]->setText(QString::number(bytes[i]));
}

void frmDebugTX::Command1_Click() {
    std::array<uint8_t, 8> frame{};
    for (int i = 0; i < 8; ++i) {
        switch (CheckFrameByte(txtByte[i]->text(), &frame[i])) {
        case FrameByteCheck::Valid:
            break;
        case FrameByteCheck::NotANumber:
            ctx_.ui().message(QStringLiteral("Entered value is not a valid number"));
            return;
        case FrameByteCheck::OutOfRange:
            ctx_.ui().message(QStringLiteral("Entered value must be an integer between 0 and 255"));
            return;
        }
    }
    CoreState& core = ctx_.get<CoreState>();
    AppNotifier& notifier = ctx_.notifier();
    // The exchange waits for the answer; the window stays open meanwhile.
    const OperationScope operation(ctx_, this);
    core.OperationBusy = true;
    emit notifier.UpdateMainMenus();
    Command1->setEnabled(false);

    SendFrame(ctx_, frame[1], frame[0], frame[2], frame[3], frame[4], frame[5], frame[6], frame[7], true, 0,
              0, 8, false);
    ShowAnswer(!ctx_.get<LinkState>().LinkFailed);

    core.OperationBusy = false;
    emit notifier.UpdateMainMenus();
    Command1->setEnabled(true);
}

void frmDebugTX::ShowAnswer(bool received) {
    if (!received) {
        for (int i = 0; i < 8; ++i) {
            Label6[i]->setText(QStringLiteral("-"));
            Label15[i]->setText(QStringLiteral("-"));
        }
        for (QLabel* l : {Label3, Label4, Label5})
            l->setText(QStringLiteral("-"));
        return;
    }
    const auto& a = ctx_.get<LinkState>().AnswerBuffer;
    for (int i = 0; i < 8; ++i) {
        Label6[i]->setText(FormatHexByte(a[i]));
        Label15[i]->setText(QString::number(a[i]));
    }
    const AnswerNumbers n = DecodeAnswerNumbers(a[2], a[3], a[4], a[5]);
    Label3->setText(QString::number(n.dword));
    Label4->setText(QString::number(n.int24));
    Label5->setText(QString::number(n.int16));
}

void frmDebugTX::Command2_Click() {
    close();
}

} // namespace tervo
