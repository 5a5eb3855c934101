/*
 * Builds a window of result channels, each with a button naming its variable and a large value
 * label, and refreshes it from the unit on a timer. The channel choices in settings_ drive both
 * the captions and the readings, so they are loaded and checked before the timer starts. Each tick
 * reads the channels in order, and only a pass that gets through all of them goes on to recording.
 * Recording takes the label texts just shown, at the period chosen in Combo2. Closing stops the
 * timer before the settings are saved.
 */
#include "operation/frmResults.h"

#include "core/AppContext.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

namespace {

constexpr int RowPitch = 840;
// The bottom controls start below ten channel rows: 120 + 10 * 840 + 120 = 8640, which makes the
// window 9660 high.
constexpr int BottomTop = 120 + 10 * RowPitch + 120;
constexpr int ResultsWindowWidth = 8200;
constexpr int ResultsWindowHeight = BottomTop + 1020;

} // namespace

frmResults::frmResults(AppContext& ctx, QWidget* parent) : ResultsWindowBase(ctx, parent) {
    DesignWindow(this, WindowName::frmResults, ResultsWindowWidth, ResultsWindowHeight, "Txt_Results_001");
    for (int n = 0; n < ResultChannels; ++n) {
        const int top = 120 + n * RowPitch;
        Place(btnChannel, n, this, "btnChannel", {120, top + 140, 2800, 495}, Caption::Literal("---"));
        Place(Label2, n, this, "Label2", {3040, top, 3200, 780}, Caption::Literal("---"));
        Label2[static_cast<size_t>(n)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(Check1, n, this, "Check1", {6400, top + 260, 255, 255});
        Place(Label5, n, this, "Label5", {6720, top + 240, 1300, 300}, "frmQYRA_010");
    }
    // Index ResultChannels is one past the last channel, so this extra box and its caption share
    // the arrays with the per-channel ones.
    Place(Check1, ResultChannels, this, "Check1", {120, BottomTop + 40, 255, 255});
    Place(Label5, ResultChannels, this, "Label5", {420, BottomTop + 20, 1500, 300}, "frmQYRA_014");
    Place(Label3, this, "Label3", {2100, BottomTop + 20, 2600, 300}, "Txt_Results_002");
    Place(Combo2, this, "Combo2", {4800, BottomTop, 900, 330});
    Place(Command2, this, "Command2", {5900, BottomTop - 20, 1500, 375}, "TxtMDIG_002");
    Place(Text1, this, "Text1", {120, BottomTop + 500, 6100, 330});
    Text1->setReadOnly(true);
    Place(Command1, this, "Command1", {6600, BottomTop + 480, 1400, 375}, "Txt_Close");
    // The window is modeless: its reading leaves the main window's menus usable.
    MakeReading(1000, [this] { ReadResults(); }, LiveReading::BusyFlag::Leave);
    connectChannelControls();
    // Closing while a tick waits for the unit closes right after the tick.
    Timer1->clickAfterTick(Command1, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &frmResults::Command2_Click);

    LocaliseResults();
    // The values show in the digits of a seven-segment display.
    for (QLabel* label : Label2) {
        QFont digits(QStringLiteral("Digital-7"));
        digits.setPointSize(32);
        label->setFont(digits);
    }
    // The settings must be loaded before ShowChannelNames, which checks and captions the variables
    // held in them.
    LoadResultsWindowSettings();
    ShowChannelNames();
    ShowPath();
    // The recording controls stay hidden until a complete pass in ReadResults finds recording
    // active.
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Combo2),
                       static_cast<QWidget*>(Command2)})
        w->hide();
    Timer1->start();
}

void frmResults::ShowChannelNames() {
    CheckBlockAvaliable(ctx_);
    for (int n = 0; n < ResultChannels; ++n) {
        // Taken by reference, so a rejected variable is replaced in settings_ itself and
        // ReadResults then skips that channel.
        uint8_t& variable = settings_.variables[static_cast<size_t>(n)];
        // A variable the unit no longer has (or a number that is none) leaves the channel empty.
        if (!ResultVariablePresent(ctx_, variable))
            variable = VariableTable::NoneSlot;
        ShowChannel(n);
    }
}

void frmResults::ShowChannel(int n) {
    btnChannel[static_cast<size_t>(n)]->setText(ChannelCaption(ctx_, settings_.variables[static_cast<size_t>(n)]));
}

void frmResults::ShowPath() {
    Text1->setText(recorder_.file);
}

void frmResults::ReadResults() {
    // Each reading's own outcome decides: the pass ends at the first result the unit does not give.
    const VariableTable& table = VariableTableOf(ctx_);
    for (int n = 0; n < ResultChannels; ++n) {
        const uint8_t variable = settings_.variables[static_cast<size_t>(n)];
        QLabel* label = Label2[static_cast<size_t>(n)];
        if (variable == VariableTable::NoneSlot) {
            label->setText(QStringLiteral("---"));
            continue;
        }
        // Checked before each request, so a timer stopped during the pass ends it without asking
        // the unit for the remaining channels.
        if (!Timer1->running())
            return;
        const Answer result = ReadResultValue(ctx_, variable);
        // Channels already read keep their new values and later ones their old text; returning
        // here also keeps such a mixed set from being recorded.
        if (!result.ok)
            return;
        // A result that yields no text leaves the label as it was, and the pass goes on to the
        // next channel.
        if (const auto shown = LiveResultText(ctx_, result, table[variable].Decimals)) {
            label->setText(shown->text);
            label->setToolTip(shown->toolTip);
        }
    }
    if (!Timer1->running())
        return;
    const bool recording = ZapisyAktywne();
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Combo2),
                       static_cast<QWidget*>(Command2)})
        w->setVisible(recording);
    if (recording)
        OdczytyNaDysk();
}

// Counts completed passes and records one reading when the chosen period is reached. With a period
// of 5, passes 1 to 4 only count; the fifth records and resets the counter.
void frmResults::OdczytyNaDysk() {
    ++intSavePeriod;
    if (!Timer1->running())
        return;
    // With nothing selected the index is -1, which the bounds turn into 0, the first period.
    const int period = ResultPeriods.at(static_cast<size_t>(qBound(0, Combo2->currentIndex(), 5)));
    if (intSavePeriod < period && period != 1)
        return;
    // The values come from the labels, so the recorded text matches the display, and a channel
    // without a variable supplies "---".
    RecordReading(
        ResultsSizeLimit(ctx_, true),
        [this](int n) { return ChannelShortName(ctx_, settings_.variables[static_cast<size_t>(n)]); },
        [this](int n) { return Label2[static_cast<size_t>(n)]->text(); });
    intSavePeriod = 0;
}

void frmResults::Command1_Click() {
    Timer1->stop();
    close();
}

void frmResults::Command2_Click() {
    ChangeFile(true);
}

// Returns true whoever asks for the closing, so this window does not refuse it.
bool frmResults::Unload(bool /*byProgram*/) {
    Timer1->stop();
    SaveResultsWindowSettings();
    return true;
}

} // namespace tervo
