/*
 * Shows the unit's input/output lines and a valve as LEDs and runs one test at a time on them. A
 * timer tick reads the state into state_ and redraws through ShowIoState; a tick that gets no
 * answer closes the window. A test button leads to StartTest, which writes one byte to a cell of
 * the unit and sets testRunning_, and the following ticks count the test down. The end of a test
 * is only counted here: nothing is sent to the unit when the time is over, the buttons are just
 * released.
 */
#include "service_tools/frmServiceStatus.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/RegularFile.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Exchange.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tervo {

namespace {

// Distance between two lines in twips. The eighth line starts at 360 + 7 * 390 = 3090, which still
// fits the 3660 high frame.
constexpr int LineStep = 390;
const char* const TestCaptionKey = "frmServStat_011";
const char* const ValveCaptionKey = "frmServStat_013";

} // namespace

frmServiceStatus::frmServiceStatus(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    // The line and valve tests are commands: their byte of the test cell starts the test, whatever the
    // cell held.
    WritesUnread({{LineTestCell, LineTestCell}, {BlowBackCell, BlowBackCell}});
    DesignWindow(this, WindowName::frmServiceStatus, 6240, 5100, "frmServStat_001");
    Place(Frame1, this, "Frame1", {120, 120, 6000, 3660}, "frmServStat_002");
    for (int k = 0; k < IoLineCount; ++k) {
        const int top = 360 + LineStep * k;
        Place(imgLed, k, Frame1, "imgLed", {240, top, 240, 240});
        Place(Label1, k, Frame1, "Label1", {600, top, 3960, 285},
              Caption::Key(QStringLiteral("frmServStat_%1").arg(3 + k, 3, 10, QLatin1Char('0'))));
        Place(Command2, k, Frame1, "Command2", {4680, top - 30, 1200, 345}, TestCaptionKey);
        // The loop index is captured by value, so each button keeps its own line number.
        Timer1.clickAfterTick(Command2[static_cast<std::size_t>(k)], [this, k] { Command2_Click(k); });
    }
    Place(btnBlowBackTest, this, "btnBlowBackTest", {120, 3960, 2400, 375}, ValveCaptionKey);
    Place(imgBlowBackLed, this, "imgBlowBackLed", {2640, 4030, 240, 240});
    Place(Label2, this, "Label2", {3000, 4005, 3120, 285}, Caption::Literal("Czas testu: 8 sekund"));
    Place(Command1, this, "Command1", {4920, 4560, 1200, 375}, Caption::Literal("Zamknij"));
    Timer1.clickAfterTick(btnBlowBackTest, [this] { btnBlowBackTest_Click(); });
    connect(Command1, &QPushButton::clicked, this, &frmServiceStatus::Command1_Click);

    testRunning_ = false;
    LocaliseStatusWindow();
    LocaliseWindow(ctx_, this);
    // Without an answer here the lines are not known yet: their tests wait for the first tick that
    // reads them (a tick without an answer closes the window).
    stateKnown_ = ReadIoState();
    ShowIoState();
    // The interval from the context replaces the 1000 ms given where Timer1 is declared.
    Timer1.setInterval(ctx_.get<WaitTimings>().SecondMs);
    Timer1.start();
}

void frmServiceStatus::LocaliseStatusWindow() {
    SetCaption(Label2, Caption::Literal(ctx_.text(QString::fromLatin1(TestCaptionKey)) + QStringLiteral(": 8s")));
    // A button exists for every line, so the loops need no null checks, but only the first two are
    // offered. Command2_Click refuses other lines by the same limit.
    for (int k = 0; k < IoLineCount; ++k)
        Command2[static_cast<std::size_t>(k)]->setVisible(k < 2);
}

bool frmServiceStatus::ReadIoState() {
    const OperationScope operation(ctx_, this);
    const Answer status = SendFrame(ctx_, IoStatusAddress(ctx_), CommandCode::Identify, FrameData{1, 0, 0, 0, 0, 0});
    if (!status.ok)
        return false;
    state_ = IoStateOfAnswer(status);
    return true;
}

// The state is kept as a property beside the picture, because a pixmap cannot be asked what it
// shows; LedShowsOn reads that property.
void frmServiceStatus::ShowLed(QLabel* led, bool on) {
    const QString file = GetProgramFolder() + QStringLiteral("/image/LED_green_") +
                         (on ? QStringLiteral("on") : QStringLiteral("off")) + QStringLiteral(".gif");
    led->setProperty("ledOn", on);
    led->setPixmap(QPixmap::fromImage(ReadRegularImage(file)));
}

bool frmServiceStatus::LedShowsOn(const QLabel* led) const {
    return led->property("ledOn").toBool();
}

// Redraws everything from state_, testRunning_ and stateKnown_, so it has to be called after these
// change. During a test it leaves button captions and colours alone, which lets the started button
// keep its running look.
void frmServiceStatus::ShowIoState() {
    for (int k = 0; k < IoLineCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        ShowLed(imgLed[i], LineLedOn(k, state_.lines[i]));
        // A line test switches the line from the state read: only a state the unit gave.
        Command2[i]->setEnabled(!testRunning_ && stateKnown_);
        if (!testRunning_) {
            Command2[i]->setStyleSheet(QString());
            SetCaption(Command2[i], TestCaptionKey);
            Command2[i]->setText(ctx_.text(QString::fromLatin1(TestCaptionKey)));
        }
    }
    Label2->setVisible(testRunning_);
    // The valve button does not wait for a known state, as its test writes a constant value.
    btnBlowBackTest->setEnabled(!testRunning_);
    if (!testRunning_) {
        btnBlowBackTest->setStyleSheet(QString());
        SetCaption(btnBlowBackTest, ValveCaptionKey);
        btnBlowBackTest->setText(ctx_.text(QString::fromLatin1(ValveCaptionKey)));
    }
    ShowLed(imgBlowBackLed, state_.valves[BlowBackBit]);
}

// The timer is stopped first, so no tick falls between the preparation and the write, and it
// starts again on success and on failure alike. After a successful write the first tick thus comes
// a full interval later.
void frmServiceStatus::StartTest(QPushButton* button, const char* runningKey, int cell, int offset, uint8_t value) {
    const OperationScope operation(ctx_, this);
    Timer1.stop();
    button->setStyleSheet(QStringLiteral("background-color: rgb(255, 128, 128)"));
    SetCaption(button, runningKey);
    button->setText(ctx_.text(QString::fromLatin1(runningKey)));
    testRunning_ = true;
    SetCaption(Label2, Caption::Literal(ctx_.text(QStringLiteral("frmServStat_012")) + QStringLiteral(" 8s")));
    Label2->setText(ctx_.text(QStringLiteral("frmServStat_012")) + QStringLiteral(" 8s"));
    // testRunning_ must already be true here; otherwise this call would reset the caption and
    // colour just given to the button.
    ShowIoState();
    testTicks_ = 0;
    if (!WriteCellByte(ctx_, cell, static_cast<uint8_t>(offset), value)) {
        // The unit did not take the test: nothing runs, and the buttons come back.
        testRunning_ = false;
        ShowIoState();
        TellUnitLost();
    }
    Timer1.start();
}

void frmServiceStatus::TellUnitLost() {
    ctx_.ui().messageKey(QStringLiteral("TxtMsg_078"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("TxtMsg_018"));
}

void frmServiceStatus::Command2_Click(int line) {
    if (line < 0 || line > 1)
        return;
    StartTest(Command2[static_cast<std::size_t>(line)], "frmServStat_011a", LineTestCell, LineTestOffset,
              LineTestValue(line, state_.lines[static_cast<std::size_t>(line)]));
}

void frmServiceStatus::btnBlowBackTest_Click() {
    StartTest(btnBlowBackTest, "frmServStat_013a", BlowBackCell, BlowBackOffset, BlowBackTestValue);
}

// The countdown is updated before the read: the first tick of a test shows IoTestTicks - 1, and
// the tick that shows 0 also ends the test.
void frmServiceStatus::Timer1_Timer() {
    if (testRunning_) {
        ++testTicks_;
        Label2->setText(ctx_.text(QStringLiteral("frmServStat_012")) + u' ' +
                        QString::number(IoTestTicks - testTicks_) + u's');
    }
    if (!ReadIoState()) {
        // Stopped before the message, so that no further tick can report the same loss while the
        // box is open.
        Timer1.stop();
        TellUnitLost();
        CloseByProgram();
        return;
    }
    stateKnown_ = true;
    // testTicks_ is reset only by StartTest. After a test the condition therefore stays true,
    // which merely clears a flag that is already false.
    if (testTicks_ > IoTestTicks - 1)
        testRunning_ = false;
    ShowIoState();
}

void frmServiceStatus::Command1_Click() {
    Timer1.stop();
    close();
}

// Stops the timer also when the window is closed in another way than by its button.
bool frmServiceStatus::Unload(bool) {
    Timer1.stop();
    return true;
}

} // namespace tervo
