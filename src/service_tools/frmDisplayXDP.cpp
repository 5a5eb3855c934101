/*
 * Mirrors the screen of the display module, switches its recordings and mass storage access,
 * formats its memory, sets five display sources and passes new firmware to an outside loader.
 * Timer1 drives the screen reading and Timer2 the format polling; the toggle and source handlers
 * stop Timer1 before their exchange and start it again afterwards. The toggles work from the state
 * ShowStatus stored, and a source change writes the whole of sources_, so both depend on an
 * earlier successful read. Programming gives up the serial port and leaves it closed.
 */
#include "service_tools/frmDisplayXDP.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "variables/DisplayLogic.h"
#include "variables/PickerRules.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace tervo {

namespace {

// The screen's points are drawn three pixels wide.
constexpr int ScreenScale = 3;
// At 96 dpi a pixel is 15 twips, so one screen point takes 3 * 15 = 45 twips of the layout.
constexpr int ScreenTwips = ScreenSide * ScreenScale * 15;

const QString Unknown = QStringLiteral("unknown");

// The step after the save of the sources (cells 62 and 63, the store): telling the module.
constexpr int NotifyStep = 4;

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

// Form_Load comes last because it writes to the placed widgets and starts Timer1, which must exist
// by then.
frmDisplayXDP::frmDisplayXDP(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    // The left edge of the right-hand column: margin, screen picture, gap. The window width and
    // each group box on the right derive from it, so a change of the screen scale moves them
    // together.
    constexpr int Right = 120 + ScreenTwips + 120;
    DesignWindow(this, WindowName::frmDisplayXDP, Right + 3240, 6690, Caption::Literal("Ekran"));
    Place(Picture1, this, "Picture1", {120, 120, ScreenTwips, ScreenTwips});
    Place(Label1, this, "Label1", {120, 5940, ScreenTwips, 285}, Caption::Literal("Odczyt cykliczny: start"));

    Place(Frame2, this, "Frame2", {Right, 60, 3120, 1095}, Caption::Literal("Zapisy"));
    Place(Command1, Frame2, "Command1", {120, 300, 1440, 375}, Caption::Literal("Start/Stop"));
    Place(lblSavingsStatus, Frame2, "lblSavingsStatus", {120, 735, 2880, 255}, Caption::Literal("Status zapisow"));

    Place(Frame3, this, "Frame3", {Right, 1215, 3120, 1095}, Caption::Literal("Pamiec Masowa"));
    Place(Command2, Frame3, "Command2", {120, 300, 1440, 375}, Caption::Literal("Zmien"));
    Place(lblMassStorageStatus, Frame3, "lblMassStorageStatus", {120, 735, 2880, 255}, Caption::Literal("Label2"));

    Place(Frame1, this, "Frame1", {Right, 2370, 3120, 1095}, Caption::Literal("Formatowanie pamieci"));
    Place(ProgressBar1, Frame1, "ProgressBar1", {120, 300, 2880, 255});
    Place(btnFormat, Frame1, "btnFormat", {120, 630, 1440, 375}, Caption::Literal("Format"));

    Place(frmSource, this, "frmSource", {Right, 3525, 3120, 2115}, Caption::Literal("Zródła wyników"));
    for (int i = 0; i < SourceButtons; ++i) {
        // The buttons stand 360 twips apart and are 330 high; the fifth starts at 270 + 4 * 360 =
        // 1710 and ends at 2040, inside the frame's 2115.
        Place(btnChannel, i, frmSource, "btnChannel", {120, 270 + 360 * i, 2880, 330}, Caption::Literal("Channel"));
        connect(btnChannel[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { btnChannel_Click(i); });
    }
    Place(btnProgMode, this, "btnProgMode", {Right, 5760, 1500, 375}, Caption::Literal("Programuj"));
    Place(btnClose, this, "btnClose", {Right + 1620, 5760, 1500, 375}, Caption::Literal("Zamknij"));
    Place(StatusBar1, this, "StatusBar1", {0, 6360, Right + 3240, 330});
    StatusBar1->setSizeGripEnabled(false);
    ProgressBar1->setTextVisible(false);
    Picture1->setAutoFillBackground(true);

    const int second = ctx_.get<WaitTimings>().SecondMs;
    Timer1 = new LiveReading(ctx_, this, second, [this] { Timer1_Timer(); });
    Timer2 = new LiveReading(ctx_, this, second, [this] { Timer2_Timer(); });
    connect(Command1, &QPushButton::clicked, this, &frmDisplayXDP::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDisplayXDP::Command2_Click);
    connect(btnFormat, &QPushButton::clicked, this, &frmDisplayXDP::btnFormat_Click);
    connect(btnProgMode, &QPushButton::clicked, this, &frmDisplayXDP::btnProgMode_Click);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    LocaliseWindow(ctx_, this);
    Form_Load();
}

// The sources are read before their names are shown, since the button texts come from sources_.
// Timer1 starts whatever the two reads brought, so the screen reading can still find the module
// later.
void frmDisplayXDP::Form_Load() {
    const OperationScope operation(ctx_, this);
    ReadSources();
    ShowDisplaySources();
    ShowStatus(StatusOfAnswer(SendDisplayCommand(ctx_, DisplaySub::Status)));
    Timer1->start();
}

void frmDisplayXDP::ReadSources() {
    // A source button writes both cells of the sources: only once they were read.
    sourcesUnread_ = !OdczytajDispSource(ctx_, sources_);
    // Set on every read, so a later successful read enables the buttons again.
    for (QPushButton* b : btnChannel)
        b->setEnabled(!sourcesUnread_);
    if (sourcesUnread_)
        TellSourcesUnread();
}

void frmDisplayXDP::TellSourcesUnread() {
    ctx_.ui().messageWithKeys(QStringLiteral("TxtDisp_NotRead"), ctx_.text(QStringLiteral("TxtDisp_NotRead")),
                              QStringLiteral("TxtMsg_070"), ctx_.text(QStringLiteral("TxtMsg_070")),
                              MsgButtons::Ok, MsgIcon::Critical);
}

// Stores the state that Command1_Click and Command2_Click later invert. An unknown status returns
// early and leaves RecordingsOn and MassStorageReadOnly at their old values, which is harmless to
// the toggles only because both buttons are disabled.
void frmDisplayXDP::ShowStatus(const DisplayModuleStatus& status) {
    // Without the module's answer its state is unknown, and a toggle would switch blindly.
    Command1->setEnabled(status.known);
    Command2->setEnabled(status.known);
    if (!status.known) {
        StatusBar1->showMessage(QStringLiteral("Firmware version: ") + Unknown);
        lblSavingsStatus->setText(Unknown);
        lblMassStorageStatus->setText(Unknown);
        return;
    }
    StatusBar1->showMessage(QStringLiteral("Firmware version: ") + FirmwareText(status));
    RecordingsOn = status.recordingsOn;
    lblSavingsStatus->setText(RecordingsOn ? QStringLiteral("Zapisy włączone") : QStringLiteral("Zapisy wyłaczone"));
    MassStorageReadOnly = status.readOnly ? MassStorageIsReadOnly : MassStorageIsReadWrite;
    lblMassStorageStatus->setText(status.readOnly ? QStringLiteral("Tylko Odczyt") : QStringLiteral("Zapis/Odczyt"));
}

// The button texts come from row 0 of sources_, one variable number per button. After a failed
// read they show whatever sources_ holds at that moment.
void frmDisplayXDP::ShowDisplaySources() {
    CheckBlockAvaliable(ctx_);
    for (int i = 0; i < SourceButtons; ++i)
        btnChannel[static_cast<std::size_t>(i)]->setText(VariableWithUnit(ctx_, sources_[0][static_cast<std::size_t>(i)]));
}

// Off line means that the module did not answer. An answer that is not a whole image still counts
// as on line, because DrawScreen returns true for it.
void frmDisplayXDP::Timer1_Timer() {
    const bool offline = !DrawScreen();
    Label1->setText(offline ? QStringLiteral("Odczyt cykliczny (2s): OFF LINE")
                            : QStringLiteral("Odczyt cykliczny (2s): ON LINE"));
    SetTextColour(Label1, offline ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

bool frmDisplayXDP::DrawScreen() {
    const Answer answer = SendDisplayCommand(ctx_, DisplaySub::Screen, {0, 0, 0, 128, 0, 0}, ScreenBytes);
    if (!answer.ok)
        return false;
    // Only a whole image is drawn; anything else leaves the last one.
    const std::optional<QImage> image = DecodeScreen(answer.all);
    // The module did answer, so the link is reported as alive although nothing new is drawn.
    if (!image)
        return true;
    // The unscaled image is kept, so Screen() gives one pixel per module point; only the pixmap is
    // enlarged.
    screen_ = *image;
    // The fast transformation does no smoothing: each point becomes a sharp block of 3 by 3
    // pixels.
    Picture1->setPixmap(QPixmap::fromImage(
        screen_.scaled(ScreenSide * ScreenScale, ScreenSide * ScreenScale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    return true;
}

// Sends the opposite of the stored state and changes the state and its label only when ToggleTook
// accepts the answer. With RecordingsOn true it sends RecordingsOffValue; if that fails,
// RecordingsOn stays true and the next click tries the same value again.
void frmDisplayXDP::Command1_Click() {
    const OperationScope operation(ctx_, this);
    // The periodic screen command is held back so that it does not come between this command and
    // its answer.
    Timer1->stop();
    const uint8_t value = RecordingsOn ? RecordingsOffValue : RecordingsOnValue;
    if (ToggleTook(SendDisplayCommand(ctx_, DisplaySub::Recordings, {value}), value)) {
        RecordingsOn = !RecordingsOn;
        lblSavingsStatus->setText(RecordingsOn ? QStringLiteral("Zapisy wlaczone") : QStringLiteral("Zapisy wylaczone"));
    }
    Timer1->start();
}

void frmDisplayXDP::Command2_Click() {
    const OperationScope operation(ctx_, this);
    Timer1->stop();
    // Any stored value other than MassStorageIsReadOnly counts as read-write, so the next click
    // then asks for read-only.
    const bool readOnly = MassStorageReadOnly == MassStorageIsReadOnly;
    const uint8_t value = readOnly ? ReadWriteValue : ReadOnlyValue;
    if (ToggleTook(SendDisplayCommand(ctx_, DisplaySub::MassStorage, {value}), value)) {
        MassStorageReadOnly = readOnly ? MassStorageIsReadWrite : MassStorageIsReadOnly;
        lblMassStorageStatus->setText(readOnly ? QStringLiteral("Odczyt/Zapis") : QStringLiteral("Tylko Odczyt"));
    }
    Timer1->start();
}

// Only asks and switches the timers, then returns; the format itself is carried on by the ticks of
// Timer2_Timer. Any result but Ok leaves the module and both timers as they were.
void frmDisplayXDP::btnFormat_Click() {
    const MsgResult answer =
        ctx_.ui().message("Are You sure to format internal storage memory\r\nAll raport will be permanently deleted!",
                          MsgButtons::OkCancel, MsgIcon::None, QStringLiteral("Format"));
    if (answer != MsgResult::Ok)
        return;
    // The first poll of the format timer is the first format frame.
    Timer1->stop();
    Timer2->start();
}

// Handles one format poll per tick: the tracker turns the answer into a step, and every step
// except Running stops Timer2.
void frmDisplayXDP::Timer2_Timer() {
    // Bytes 3 and 4 form one number, low byte first: 44 and 1 give 44 + 256 * 1 = 300. Byte 2 goes
    // to the tracker separately.
    const Answer a = SendDisplayCommand(ctx_, DisplaySub::FormatProgress);
    // A poll without an answer ends the format as failed, whatever bytes the exchange left.
    const FormatProgressTracker::Step step =
        a.ok ? format_.poll(a[2], a[3] + 256 * a[4]) : FormatProgressTracker::Step::Failed;
    // The range is set before the value because QProgressBar ignores a value outside its current
    // range.
    ProgressBar1->setRange(format_.minimum(), format_.maximum());
    ProgressBar1->setValue(format_.value());
    switch (step) {
    case FormatProgressTracker::Step::Running:
        return;
    case FormatProgressTracker::Step::Stalled:
        // The screen reading stays off: the module is in an unknown state after a stalled format.
        Timer2->stop();
        ctx_.ui().message("Format Failed!", MsgButtons::Ok, MsgIcon::Critical);
        return;
    case FormatProgressTracker::Step::Completed:
        // Stopped before the message, so no further poll goes out while the message is shown.
        Timer2->stop();
        ctx_.ui().message("Format completed succesfully!", MsgButtons::Ok, MsgIcon::Information);
        Timer1->start();
        return;
    case FormatProgressTracker::Step::Failed:
        Timer2->stop();
        ctx_.ui().message("Format Failed!", MsgButtons::Ok, MsgIcon::Critical);
        // Unlike after a stall, the screen reading resumes here.
        Timer1->start();
        return;
    }
}

// Picks a variable for one source, saves all the sources, tells the module and reads everything
// back. Past the two guards there is no early return, so Timer1 is started again after a failure
// too.
void frmDisplayXDP::btnChannel_Click(int index) {
    if (index < 0 || index >= SourceButtons)
        return;
    // The buttons are disabled in this state, but the method is public and can be called without
    // them. Writing now would put unread values into the unit.
    if (sourcesUnread_) {
        TellSourcesUnread();
        return;
    }
    const OperationScope operation(ctx_, this);
    Timer1->stop();
    const auto i = static_cast<std::size_t>(index);
    // The picker offers no entry for "none". Both cells are written from this window's own read of its
    // unit, with the one source chosen.
    sources_[0][i] = static_cast<uint8_t>(PickVariable(ctx_, this, sources_[0][i], false));
    // A failed notification is turned into a failed SaveResult below, with its own step number and
    // name, so one report serves both cases. In that case the sources themselves have already been
    // saved.
    SaveResult saved = ZapiszZrodlaWyswietlaczy(ctx_, sources_);
    // The module reads its sources again only when it is told that they changed.
    if (saved.ok && !NotifyDisplayModule(ctx_))
        saved = {false, NotifyStep, QStringLiteral("display module"), {}};
    // The buttons show what the unit holds now, also after a failed save.
    ReadSources();
    // Needed after the read, which refreshes sources_ but not the button texts.
    ShowDisplaySources();
    if (!saved.ok)
        TellSaveFailed(saved);
    Timer1->start();
}

// The second line of the message is the name of the failed step; for a failed notification it
// reads "display module".
void frmDisplayXDP::TellSaveFailed(const SaveResult& result) {
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_049"),
                              ctx_.text(QStringLiteral("TxtMsg_049")) + u'\n' + result.failedName,
                              QStringLiteral("TxtMsg_070"), ctx_.text(QStringLiteral("TxtMsg_070")),
                              MsgButtons::Ok, MsgIcon::Critical);
}

void frmDisplayXDP::btnProgMode_Click() {
    // While the loader runs the button is its Cancel.
    if (LoaderRunning) {
        // Only raises a flag. The run ends when RunFlashLoader next asks the callback it was given
        // by ProgrammingXDP.
        LoaderCancel = true;
        return;
    }
    Timer1->stop();
    ProgrammingXDP();
}

// Settles the loader and the firmware file before the first command goes to the module, so giving
// up in a dialog leaves the module in its normal mode.
void frmDisplayXDP::ProgrammingXDP() {
    const OperationScope operation(ctx_, this);
    Ui& ui = ctx_.ui();
    const QString dataFolder = ctx_.get<CoreState>().DataFolder;
    const FlashLoaderSettings settings = ReadFlashLoaderSettings(ctx_);

    // An empty result means that the loader was not found, and the user is asked for its place.
    // The chosen path serves this run only; it is not stored here.
    QString loader = ResolveLoaderProgram(settings.program);
    if (loader.isEmpty()) {
        ui.message(
            "Nie udalo sie wykryc miejsca zainstalowania programu 'STM Flash Loader'\r\n\r\nProsze wkazac miejsce jego instalacji.");
        loader = ui.getOpenFileName(this, QString(), dataFolder, QStringLiteral("Application Files (*)"));
        if (loader.isEmpty())
            return;
    }
    if (!IsRunnableFile(loader)) {
        ui.message(
            "Prosze zainstalowac program 'STM Flash Loader' i ponownie rozpoczac procedura aktualizacji oprogramowania.");
        return;
    }
    const QString firmware =
        ui.getOpenFileName(this, QString(), dataFolder, QStringLiteral("Firmware Files (*.hex)"));
    if (firmware.isEmpty())
        return;
    if (!PathIsFile(firmware)) {
        ui.message("Prosze wskazac wlasciwy plik firmware (*.hex).");
        return;
    }

    // The module must answer and repeat the subcommand in byte 1; anything else stops the update
    // while the port is still in the program's hands.
    const Answer programming = SendDisplayCommand(ctx_, DisplaySub::ProgrammingMode, {'P', 'G', 'M', '?'});
    const LinkFacts& ls = LinkFactsOf(ctx_);
    if (!programming.ok || programming[1] != DisplaySub::ProgrammingMode) {
        ui.message("ERROR!\r\n\r\nNie udalo sie wprowadzic urzadzenia w tryb programowania!");
        return;
    }

    // The loader programs through the port the program releases now, unless a setting names another.
    const QString port = settings.port.isEmpty() ? ls.ComPortName : settings.port;
    // The port name has been copied by now, so it no longer depends on the link facts when the
    // connection goes.
    ReleaseSerialPort(ctx_);
    WaitTicks(ctx_, 10);
    // Checked after a wait, because the loader cannot be started while this program still holds
    // the port.
    if (SerialPortOpen(ctx_)) {
        ui.message("Error! Nie udalo sie zwolnic portu COM!");
        return;
    }
    WaitTicks(ctx_, 10);

    // The port stays closed and the screen reading off: the user reconnects once the module runs its
    // new firmware.
    // While it runs the window says what runs, and the program button becomes its Cancel.
    const QStringList arguments = FlashLoaderArguments(firmware, SerialPortPath(port));
    // Kept so that the button gets its own text back after serving as Cancel.
    const QString caption = btnProgMode->text();
    btnProgMode->setText(ctx_.text(QStringLiteral("Txt_Cancel")));
    StatusBar1->showMessage(QStringLiteral("%1 %2").arg(loader, arguments.join(u' ')));
    // Set before the loader starts: btnProgMode_Click and CloseAfterAction both decide by it
    // during the run.
    LoaderRunning = true;
    // Clears a request left from an earlier run, which would otherwise cancel this one at once.
    LoaderCancel = false;
    const FlashLoaderResult result =
        RunFlashLoader(loader, arguments, [this](qint64) { return LoaderCancel; });
    // Cleared before the report is shown, so the button and the closing of the window no longer
    // treat the loader as running.
    LoaderRunning = false;
    StatusBar1->clearMessage();
    btnProgMode->setText(caption);
    // All three must hold: a loader that started and ended normally with exit code 1 is still
    // reported with the critical icon.
    const bool ok = result.started && !result.crashed && result.exitCode == 0;
    ui.message(FlashLoaderReportHead, FlashLoaderReport(result), MsgButtons::Ok,
               ok ? MsgIcon::Information : MsgIcon::Critical, QStringLiteral("Programuj"));
}

// Returning true keeps the window open.
bool frmDisplayXDP::CloseAfterAction() {
    if (!LoaderRunning)
        return false;
    // The loader owns the port until it ends: it is waited for, or cancelled with the program button.
    ctx_.ui().messageKey(QStringLiteral("frmDisplayXDP_001"), MsgButtons::Ok, MsgIcon::Information);
    return true;
}

// Timer1 is stopped twice because a click handler that ends during the wait finishes by starting
// it again.
bool frmDisplayXDP::Unload(bool) {
    Timer1->stop();
    WaitTicks(ctx_, 5);
    Timer1->stop();
    Timer2->stop();
    return true;
}

} // namespace tervo
