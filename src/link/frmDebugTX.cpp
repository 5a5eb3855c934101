/*
 * Builds a service window that sends one hand-entered 8-byte frame and breaks the answer down into
 * bytes and numbers. The constructor lays out the controls, then Form_Load fills the byte boxes
 * and opens the serial port. A typed dword is spread over bytes 2 to 5. A click on SEND checks the
 * eight boxes, passes them to SendFrame and gives its result to ShowAnswer, which reads the bytes
 * from LinkState's AnswerBuffer. The port and its settings are the shared ones of the link, not a
 * private copy.
 */
#include "link/frmDebugTX.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Connect.h"
#include "link/DebugFrames.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/NetworkScan.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

namespace {

// The design, in twips: the frame to send at the left, the answer received in columns at the right.
constexpr int ReceivedLeft = 2900;
// Eight columns of 600 twips start at 4300: the last one begins at 4300 + 7 * 600 = 8500 and ends
// at 9100. The window adds 240 as a margin and is 9340 wide.
constexpr int ByteColumn0 = 4300;
constexpr int ByteColumnWidth = 600;

} // namespace

frmDebugTX::frmDebugTX(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    FollowLinkUnit();
    DesignWindow(this, WindowName::frmDebugTX, ByteColumn0 + 8 * ByteColumnWidth + 240, 4900,
                 Caption::Literal("Debug"));
    // The captions no code reads again.
    auto heading = [](QWidget* parent, Tw at, const char* text) {
        // Place needs a pointer to fill. The local one is dropped afterwards, as these labels are
        // not referred to again.
        QLabel* label = nullptr;
        Place(label, parent, "", at, Caption::Literal(text));
    };

    Place(Frame1, this, "Frame1", {120, 60, 2640, 4700}, Caption::Literal("CPA (debug)"));
    const std::array<const char*, 8> byteCaptions{
        "b0 (order#):",   "b1 (address):",  "b2 (CPA LSB):", "b3 (CPA MSB1):",
        "b4 (CPA MSB2):", "b5 (CPA MSB3):", "b6:",           "b7:"};
    for (int i = 0; i < 8; ++i) {
        heading(Frame1, {120, 330 + 360 * i, 1500, 285}, byteCaptions[i]);
        // Rows are 360 apart: box 0 stands at 300 and box 7 at 2820, ending at 3150, just above
        // the dword heading at 3210.
        Place(txtByte, i, Frame1, "txtByte", {1700, 300 + 360 * i, 800, 330});
    }
    heading(Frame1, {120, 3210, 2400, 285}, "CPA dword (b5-b4-b3-b2):");
    Place(Text1, Frame1, "Text1", {120, 3500, 2380, 330});
    Place(chkRTS, Frame1, "chkRTS", {120, 3900, 1000, 300}, Caption::Literal("RTS"));
    Place(Command1, Frame1, "Command1", {120, 4250, 1150, 375}, Caption::Literal("SEND"));
    Place(Command2, Frame1, "Command2", {1350, 4250, 1150, 375}, Caption::Literal("Close"));

    heading(this, {ReceivedLeft, 120, 2000, 285}, "RECEIVED");
    heading(this, {ReceivedLeft, 480, 1300, 285}, "byte #: ");
    heading(this, {ReceivedLeft, 840, 1300, 285}, "HEX bytes: ");
    heading(this, {ReceivedLeft, 1200, 1300, 285}, "DEC bytes:");
    const std::array<const char*, 8> byteNumbers{"0", "1", "2", "3", "4", "5", "6", "7"};
    const std::array<const char*, 4> cpaHeadings{"LSB", "M1", "M2", "MSB3"};
    for (int i = 0; i < 8; ++i) {
        const int left = ByteColumn0 + ByteColumnWidth * i;
        heading(this, {left, 480, ByteColumnWidth, 285}, byteNumbers[i]);
        Place(Label6, i, this, "Label6", {left, 840, ByteColumnWidth, 285});
        Place(Label15, i, this, "Label15", {left, 1200, ByteColumnWidth, 285});
        // Bytes 2 to 5 carry the dword with its lowest byte first, so column 2 is headed LSB and
        // column 5 MSB3.
        if (i >= 2 && i <= 5)
            heading(this, {left, 1560, ByteColumnWidth, 285}, cpaHeadings[i - 2]);
    }
    heading(this, {ReceivedLeft, 2000, 1300, 285}, "dword:");
    heading(this, {ReceivedLeft, 2360, 1300, 285}, "int24:");
    heading(this, {ReceivedLeft, 2720, 1300, 285}, "int16:");
    Place(Label3, this, "Label3", {ByteColumn0, 2000, 2400, 285});
    Place(Label4, this, "Label4", {ByteColumn0, 2360, 2400, 285});
    Place(Label5, this, "Label5", {ByteColumn0, 2720, 2400, 285});

    connect(Command1, &QPushButton::clicked, this, &frmDebugTX::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDebugTX::Command2_Click);
    // setChecked does not raise clicked, so ticking the box in Form_Load neither runs this handler
    // nor shows its message.
    connect(chkRTS, &QCheckBox::clicked, this, &frmDebugTX::chkRTS_MouseUp);
    connect(Text1, &QLineEdit::textChanged, this, &frmDebugTX::Text1_Change);

    LocaliseWindow(ctx_, this);
    Form_Load();
}

void frmDebugTX::Form_Load() {
    // The address proposed is the unit the user chose in the main window, not a module a link sequence
    // (the rebuild after a window's close) happens to talk to while the user picks the item.
    const std::array<uint8_t, 8> frame{4, ChosenUnit(ctx_).address(), 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        txtByte[i]->setText(QString::number(frame[i]));
    // The box is ticked before the port is set up, because SetUpPort reads the wanted RTS state
    // from it.
    chkRTS->setChecked(true);
    SetUpPort();
}

bool frmDebugTX::Unload(bool) {
    return true;
}

// Closes the shared port and opens it again with the native scan settings and the RTS state of the
// box. It runs at load and after a click on the box. rtsSwitched_ is reset first and becomes true
// only when the port has opened and accepted the line state; without a port name it stays false.
void frmDebugTX::SetUpPort() {
    LinkState& ls = ctx_.get<LinkState>();
    SerialTransport& line = Ports(ctx_).MSComm1;
    ls.ComPortSettings = QString::fromLatin1(NativeScanSettings);
    line.close();
    rtsSwitched_ = false;
    if (!ls.ComPortName.isEmpty() && line.open(ls.ComPortName, ls.ComPortSettings)) {
        // Not every port has the line (a pseudo-terminal has none): that is told, not an error.
        rtsSwitched_ = line.port().setRequestToSend(chkRTS->isChecked());
        // The refused request leaves an error in the port object; it is cleared so that a later
        // reading of error() does not report it.
        if (!rtsSwitched_)
            line.port().clearError();
    }
    emit ctx_.notifier().UpdateStatusBar(false);
}

// Applies the new RTS choice by reopening the port, then tells the settings used. ON or OFF
// repeats what the box asks for; rtsSwitched_ tells whether the port followed it.
void frmDebugTX::chkRTS_MouseUp() {
    SetUpPort();
    QString text = ctx_.get<LinkState>().ComPortSettings + QStringLiteral("\r\n") + QStringLiteral("RTS: ") +
                   (chkRTS->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (!rtsSwitched_)
        text += QStringLiteral("\r\n") + QStringLiteral("This port cannot switch its RTS line.");
    ctx_.ui().message("COM: ", text);
}

// Runs at each change of the dword text and overwrites what was typed in bytes 2 to 5. The link
// goes one way: editing a byte box leaves the dword as it is.
void frmDebugTX::Text1_Change() {
    const std::array<uint8_t, 4> bytes = SplitDword(Text1->text());
    for (int i = 0; i < 4; ++i)
        txtByte[2 + i]->setText(QString::number(bytes[i]));
}

// Checks the eight boxes before anything is sent: the first bad one ends the click with a message,
// while the link, the menus and the button are still untouched. Byte 1 is the address and byte 0
// the order, so SendFrame gets them in that swapped order, followed by bytes 2 to 7.
void frmDebugTX::Command1_Click() {
    std::array<uint8_t, 8> frame{};
    for (int i = 0; i < 8; ++i) {
        switch (CheckFrameByte(txtByte[i]->text(), &frame[i])) {
        case FrameByteCheck::Valid:
            break;
        case FrameByteCheck::NotANumber:
            ctx_.ui().message("Entered value is not a valid number");
            return;
        case FrameByteCheck::OutOfRange:
            ctx_.ui().message("Entered value must be an integer between 0 and 255");
            return;
        }
    }
    CoreState& core = ctx_.get<CoreState>();
    AppNotifier& notifier = ctx_.notifier();
    // The exchange waits for the answer; the window stays open meanwhile.
    const OperationScope operation(ctx_, this);
    // The flag changes before each UpdateMainMenus signal, here and at the end, so that slots
    // reading it see the new state.
    core.OperationBusy = true;
    emit notifier.UpdateMainMenus();
    Command1->setEnabled(false);

    // A hand-typed frame tries the unit; a frame without an answer (a wrong address, a command the
    // unit does not know) says nothing of the link, so the link's state stays what it was.
    LinkState& ls = ctx_.get<LinkState>();
    const LinkState::FailedMark linkFailed = ls.failedMark();
    const bool unitFailed = ls.AddressFailed[frame[1]];
    ShowAnswer(SendFrame(ctx_, frame[1], frame[0], {frame[2], frame[3], frame[4], frame[5], frame[6], frame[7]}).ok);
    // The old marks come back only while the port is still open. A port that closed during the
    // exchange does say something of the link, so the marks left by the exchange are then kept.
    if (Ports(ctx_).MSComm1.isOpen()) {
        ls.restoreFailedMark(linkFailed);
        ls.AddressFailed[frame[1]] = unitFailed;
    }

    core.OperationBusy = false;
    emit notifier.UpdateMainMenus();
    Command1->setEnabled(true);
}

// Without an answer the fields get dashes, so that the numbers of an earlier frame cannot be taken
// for a new answer. With one, the bytes come from the shared AnswerBuffer, which is why this is
// called straight after SendFrame.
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
    // The three numbers are read from bytes 2 to 5 only; bytes 0, 1, 6 and 7 appear just in the
    // two byte rows.
    const AnswerNumbers n = DecodeAnswerNumbers(a[2], a[3], a[4], a[5]);
    Label3->setText(QString::number(n.dword));
    Label4->setText(QString::number(n.int24));
    Label5->setText(QString::number(n.int16));
}

void frmDebugTX::Command2_Click() {
    close();
}

} // namespace tervo
