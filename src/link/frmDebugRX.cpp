#include "link/frmDebugRX.h"

#include "core/AppContext.h"
#include "core/MainWindowSeams.h"
#include "core/WindowNames.h"
#include "link/DebugFrames.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"
#include "link/NetworkScan.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace tervo {

namespace {

// Widths of the window, in twips: the log alone, or with the two copy boxes.
constexpr int NarrowWidth = 4570;
constexpr int WideWidth = 13155;
constexpr int WindowHeight = 7200;
constexpr int FrameWidth = 4215;
constexpr int FrameHeight = 6900;
constexpr int IdleTicksLimit = 1000;
constexpr int ToolbarGap = 700; // twips between the main window's toolbar and this window

} // namespace

frmDebugRX::frmDebugRX(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), ctx_(ctx) {
    setObjectName(WindowName::frmDebugRX);
    setWindowTitle(QStringLiteral("Debug RX"));

    const std::array<QString, 3> captions{QStringLiteral("Serial data (last on top)"),
                                          QStringLiteral("Copy #1"), QStringLiteral("Copy #2")};
    std::array<QGroupBox*, 3> frames{};
    for (int i = 0; i < 3; ++i) {
        frames[i] = new QGroupBox(captions[i], this);
        frames[i]->setObjectName(QStringLiteral("Frame%1").arg(i + 1));
        frames[i]->setGeometry(TwipRect(120 + 4320 * i, 60, FrameWidth, FrameHeight));
        txtDebug[i] = new QPlainTextEdit(frames[i]);
        txtDebug[i]->setObjectName(QStringLiteral("txtDebug(%1)").arg(i));
        txtDebug[i]->setReadOnly(true);
        txtDebug[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
        txtDebug[i]->setGeometry(TwipRect(120, 300, FrameWidth - 240, FrameHeight - 900));
        Command1[i] =
            NewControlAt<QPushButton>(frames[i], QStringLiteral("Command1(%1)").arg(i),
                                      TwipRect(120, FrameHeight - 500, 1000, 375), QStringLiteral("Clear"));
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Frame1 = frames[0];
    Frame2 = frames[1];
    Frame3 = frames[2];
    Command2 = NewControlAt<QPushButton>(Frame1, QStringLiteral("Command2"),
                                         TwipRect(FrameWidth - 1120, FrameHeight - 500, 1000, 375),
                                         QStringLiteral("More>>"));
    connect(Command2, &QPushButton::clicked, this, &frmDebugRX::Command2_Click);
    for (int i = 0; i < 2; ++i) {
        Command3[i] = NewControlAt<QPushButton>(frames[i + 1], QStringLiteral("Command3(%1)").arg(i),
                                                TwipRect(FrameWidth - 1120, FrameHeight - 500, 1000, 375),
                                                QStringLiteral("Snap"));
        connect(Command3[i], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmDebugRX::Timer1_Timer);

    Form_Load();
}

frmDebugRX::~frmDebugRX() {
    Form_Unload();
}

void frmDebugRX::Form_Load() {
    resize(Twips(NarrowWidth), Twips(WindowHeight));
    Command2->setText(QStringLiteral("More>>"));
    for (int i = 0; i < 3; ++i)
        SetDebugText(i, QString());

    // The entries come from the exchanges while FrameLogOn is set.
    connect(&ctx_.get<FrameLog>(), &FrameLog::entryAdded, this, &frmDebugRX::AddEntry);
    ctx_.get<LinkState>().FrameLogOn = true;
    Timer1->start();

    // Just below the main window's toolbar.
    if (const auto bottom = ctx_.mainWindow().ToolbarBottom())
        move(x(), *bottom + Twips(ToolbarGap));
}

void frmDebugRX::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    ctx_.get<LinkState>().FrameLogOn = false;
    disconnect(&ctx_.get<FrameLog>(), nullptr, this, nullptr);
}

void frmDebugRX::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmDebugRX::AddEntry(const QString& entry) {
    if (unloaded_)
        return;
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
    wide_ = !wide_;
    resize(Twips(wide_ ? WideWidth : NarrowWidth), height());
    Command2->setText(wide_ ? QStringLiteral("<<Less") : QStringLiteral("More>>"));
}

void frmDebugRX::Command3_Click(int index) {
    SetDebugText(index + 1, texts_[0]);
}

void frmDebugRX::Timer1_Timer() {
    int& ticks = ctx_.get<FrameLog>().FrameLogIdleTicks;
    if (ticks < IdleTicksLimit)
        ++ticks;
}

} // namespace tervo
