/*
 * Shows the link's frame log live in the first of three text boxes and keeps up to two snapshots
 * of it beside that box. Opening the window switches logging on through the shared FrameLogOn
 * flag, and unloading switches it off. Entries arrive by signal from FrameLog and pass through
 * AddEntry into texts_, which holds the real text, while the boxes only display it. A timer counts
 * up the log's shared idle ticks meanwhile.
 */
#include "link/frmDebugRX.h"

#include "core/AppContext.h"
#include "core/MainWindowSeams.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/DebugFrames.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace tervo {

namespace {

// The design, in twips: the log frame and the two copy frames side by side; the window is narrow
// (the log alone) or wide (all three).
constexpr int NarrowWidth = 4570;
constexpr int WideWidth = 13155;
constexpr int WindowHeight = 7200;
constexpr int FrameWidth = 4215;
constexpr int FramePitch = 4320;
constexpr int FrameHeight = 6900;
constexpr int ButtonTop = FrameHeight - 500;
// The button is 1000 twips wide, so starting at 4215 - 1120 = 3095 it ends at 4095, 120 short of
// the frame's right edge.
constexpr int RightButtonLeft = FrameWidth - 1120;
// At one tick per 100 ms the count stops rising after about 100 seconds.
constexpr int IdleTicksLimit = 1000;
constexpr int ToolbarGap = 700; // twips between the main window's toolbar and this window

} // namespace

frmDebugRX::frmDebugRX(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
    FollowLinkUnit();
    DesignWindow(this, WindowName::frmDebugRX, WideWidth, WindowHeight, Caption::Literal("Debug RX"));
    Place(Frame1, this, "Frame1", {120, 60, FrameWidth, FrameHeight},
          Caption::Literal("Serial data (last on top)"));
    Place(Frame2, this, "Frame2", {120 + FramePitch, 60, FrameWidth, FrameHeight},
          Caption::Literal("Copy #1"));
    Place(Frame3, this, "Frame3", {120 + 2 * FramePitch, 60, FrameWidth, FrameHeight},
          Caption::Literal("Copy #2"));
    const std::array<QGroupBox*, 3> frames{Frame1, Frame2, Frame3};
    for (int i = 0; i < 3; ++i) {
        Place(txtDebug, i, frames[i], "txtDebug", {120, 300, FrameWidth - 240, FrameHeight - 900});
        Place(Command1, i, frames[i], "Command1", {120, ButtonTop, 1000, 375}, Caption::Literal("Clear"));
        txtDebug[i]->setReadOnly(true);
        txtDebug[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    // Its caption follows the width: "More>>" or "<<Less".
    Place(Command2, Frame1, "Command2", {RightButtonLeft, ButtonTop, 1000, 375});
    Command2->setText(QStringLiteral("More>>"));
    connect(Command2, &QPushButton::clicked, this, &frmDebugRX::Command2_Click);
    // Only the copy frames get a Snap button: button 0 sits in Frame2 and button 1 in Frame3,
    // hence i + 1.
    for (int i = 0; i < 2; ++i) {
        Place(Command3, i, frames[i + 1], "Command3", {RightButtonLeft, ButtonTop, 1000, 375},
              Caption::Literal("Snap"));
        connect(Command3[i], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmDebugRX::Timer1_Timer);

    LocaliseWindow(ctx_, this);
    // Both widths are taken from the window as laid out, in pixels, and must be set before
    // Form_Load, whose ShowWide uses them.
    wideWidth_ = width();
    // right() is the frame's last pixel column, so + 1 gives its outer edge; the margin added is
    // 4570 - 120 - 4215 = 235 twips.
    narrowWidth_ = Frame1->geometry().right() + 1 + Twips(NarrowWidth - 120 - FrameWidth);
    Form_Load();
}

frmDebugRX::~frmDebugRX() {
    Form_Unload();
}

void frmDebugRX::Form_Load() {
    ShowWide(false);
    for (int i = 0; i < 3; ++i)
        SetDebugText(i, QString());

    // The entries come from the exchanges while FrameLogOn is set.
    connect(&ctx_.get<FrameLog>(), &FrameLog::entryAdded, this, &frmDebugRX::AddEntry);
    // Set after the connect above, so the first entry logged already reaches this window. While it
    // is set, GetShowStyle also answers Modeless.
    ctx_.get<LinkState>().FrameLogOn = true;
    Timer1->start();

    // Just below the main window's toolbar.
    if (const auto bottom = ctx_.mainWindow().ToolbarBottom())
        move(x(), *bottom + Twips(ToolbarGap));
}

// Reached from both Unload and the destructor; unloaded_ lets only the first call act, so a late
// second call cannot clear FrameLogOn again.
void frmDebugRX::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    ctx_.get<LinkState>().FrameLogOn = false;
    disconnect(&ctx_.get<FrameLog>(), nullptr, this, nullptr);
}

// Ends the logging at once, without waiting for the destructor, and never refuses the close.
bool frmDebugRX::Unload(bool) {
    Form_Unload();
    return true;
}

void frmDebugRX::AddEntry(const QString& entry) {
    if (unloaded_)
        return;
    // Built from texts_ rather than from the box, whose text has lost its CRLF line ends.
    SetDebugText(0, PrependLogEntry(texts_[0], entry));
}

void frmDebugRX::SetDebugText(int index, const QString& text) {
    texts_[index] = text;
    // The box shows plain line feeds; the text keeps the CRLF of its entries.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtDebug[index]->setPlainText(shown);
}

void frmDebugRX::Command1_Click(int index) {
    SetDebugText(index, QString());
}

void frmDebugRX::Command2_Click() {
    ShowWide(!wide_);
}

void frmDebugRX::ShowWide(bool wide) {
    wide_ = wide;
    setFixedWidth(wide ? wideWidth_ : narrowWidth_);
    Frame2->setVisible(wide);
    Frame3->setVisible(wide);
    Command2->setText(wide ? QStringLiteral("<<Less") : QStringLiteral("More>>"));
}

void frmDebugRX::Command3_Click(int index) {
    // Index 0 fills Copy #1 and index 1 fills Copy #2, replacing what was there. The copy then
    // stays as it is while the live log goes on.
    SetDebugText(index + 1, texts_[0]);
}

void frmDebugRX::Timer1_Timer() {
    // A reference into FrameLog, so the increment changes the shared counter itself; this window
    // only raises it and holds it at the limit.
    int& ticks = ctx_.get<FrameLog>().FrameLogIdleTicks;
    if (ticks < IdleTicksLimit)
        ++ticks;
}

} // namespace tervo
