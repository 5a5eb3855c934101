/*
 * Polls one unit and shows its displays, outputs, inputs and cycle state in a window. The
 * constructor places the controls, reads the settings cells and display sources, fills the window
 * once and then starts Timer1. A normal tick runs PokazStanCyklu for the outputs, clock and cycle
 * state, then ShowDisplayValues for the input and relay texts and the channel values. The
 * durations and modes read by OdczytajTerminarz stay in members and go into the request of each
 * state display, so that reading has to come first. lastDisplayAnswered_ hands a failed state
 * display on to the next tick, which stops the timer, while StateDisplayBusy_ keeps one state
 * display from starting inside another.
 */
#include "operation/frmCycleTimeS.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Startup.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Dispatcher.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "operation/CyclePicturePane.h"
#include "variables/DisplayLogic.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace tervo {

namespace {

// Sizes and positions are in twips, 15 to a pixel, so the window comes to 744 by 680 pixels.
constexpr int WindowWidth = 11160;
constexpr int WindowHeight = 10200;
constexpr int LeftWidth = 5400;
// A margin of 120, the left column of 5400 and a gap of 120 give 5640. The right column then ends
// at 11040, which leaves 120 to the window's edge.
constexpr int RightLeft = 5640;
constexpr int ResultsTop = 1600; // the display rows stand at DisplayRowTop(k) in the window
constexpr int LineHeight = 285;

// The design captions of the output rows and the rows of the input/output frame.
constexpr std::array<const char*, 8> OutputDesignNames{"U1: ", "I1: ", "U2: ", "I2: ", "U3: ", "I3: ", "U4: ", "I4: "};
// One line of the input/output frame. The label is an index into lbInOut, not a position, so lines
// can be reordered without touching the code that writes the texts.
struct IoRow {
    const char* caption;
    int label; // the lbInOut element it shows
};
// These rows cover elements 0, 1, 2, 4, 5, 8 and 9; the constructor places 3, 6 and 7 elsewhere.
// Each of the ten needs a label, because ColourStateLabels walks the whole array and dereferences
// every element.
constexpr std::array<IoRow, 7> IoRows{{{"Relay 1 : ", 1}, {"Relay 2 : ", 2}, {"PV3 : ", 0}, {"Relay 4 : ", 9},
                                       {"PWM : ", 8}, {"IN1 : ", 4}, {"IN2 : ", 5}}};

const QString ErrorLegend = QStringLiteral("Errors numbers on the displays: ");
const QString Error01 = QStringLiteral("E-01  - incorrect block number directed on to display, ");
const QString Error03 = QStringLiteral("E-03  - gas flow below acceptable, ");
const QString Error07 = QStringLiteral("E-07  - measurement result error (ex. beyond range).");

} // namespace

frmCycleTimeS::frmCycleTimeS(AppContext& ctx, QWidget* parent)
    : ServiceWindow(ctx, parent, OnClose::Nothing) {
    DesignWindow(this, WindowName::frmCycleTimeS, WindowWidth, WindowHeight, "frmCycleTimeS_009");
    // Has to be set before the mode list is filled and the cells are read, as both depend on the
    // unit type.
    type_ = UnitTypeCode(ctx_);

    Place(fraClock, this, "fraClock", {120, 120, LeftWidth, 1000}, "frmCycleTimeS_007");
    Place(lblCycleTime3, fraClock, "lblCycleTime3", {240, 300, 2400, 600}, Caption::Literal("00:00:00"));
    Place(lblDate, fraClock, "lblDate", {2800, 300, 2400, 600}, Caption::Literal("2000-01-01"));

    Place(fraResults, this, "fraResults", {120, ResultsTop - 360, LeftWidth, 4900}, "Txt_Results_001");
    for (int n = 0; n < VirtualDisplays; ++n) {
        // DisplayRowTop counts twips from the window's top, while y() gives pixels and the labels
        // are children of the frame. The frame's offset is therefore turned into twips and taken
        // off: a frame at pixel 80 takes off 1200.
        const int top = DisplayRowTop(n) - fraResults->y() * 15;
        Place(lblName, n, fraResults, "lblName", {120, top + 40, 1600, 360}, Caption::Literal("---"));
        Place(lblWynik, n, fraResults, "lblWynik", {1800, top, 2100, 460}, Caption::Literal("---"));
        lblWynik[static_cast<size_t>(n)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(lblUnit, n, fraResults, "lblUnit", {4000, top + 40, 1280, 360}, Caption::Literal("---"));
    }
    // The flow indicator. ShowDisplayValues colours it by the flow alarm as well as setting its
    // text.
    Place(lbInOut, 6, fraResults, "lbInOut", {120, 4500, 5160, LineHeight}, Caption::Literal("???"));
    Place(lblLegend, this, "lblLegend", {120, 6260, LeftWidth, 1200},
          Caption::Literal(ErrorLegend + u'\n' + Error01 + u'\n' + Error03 + u'\n' + Error07));
    lblLegend->setWordWrap(true);
    Place(lbInOut, 3, this, "lbInOut", {120, 7580, 2600, LineHeight}, Caption::Literal("???"));
    Place(lbInOut, 7, this, "lbInOut", {2800, 7580, 2600, LineHeight});

    Place(fraState, this, "fraState", {RightLeft, 120, LeftWidth, 2460}, "frmCycleTimeS_002");
    // Places a caption and its value side by side in the state frame. The value label gets no
    // caption, since a state display writes its text.
    const auto row = [this](QLabel*& name, const char* nameName, QLabel*& value, const char* valueName, int top,
                            const Caption& caption) {
        Place(name, fraState, nameName, {120, top, 2600, LineHeight}, caption);
        Place(value, fraState, valueName, {2760, top, 2520, LineHeight});
    };
    row(lblInfoName1, "lblInfoName1", lblInfoCycle, "lblInfoCycle", 300, {});
    row(lblInfoName2, "lblInfoName2", lblInfoNextZeroing, "lblInfoNextZeroing", 640, {});
    row(lblInfoName3, "lblInfoName3", lblInfoChannelAux, "lblInfoChannelAux", 980, {});
    row(Label17, "Label17", Label16, "Label16", 1320, {});
    row(Label5, "Label5", LabelEvenOdd, "LabelEvenOdd", 1660, "frmCycleTimeS_004");
    row(Label1, "Label1", LabelNextEvenOdd, "LabelNextEvenOdd", 2000, {});

    Place(fraPicture, this, "fraPicture", {RightLeft, 2700, LeftWidth, 2700},
          Caption::Literal("Time of the cycle beginning [hh:mm:ss]"));
    webStanCyklu = new CyclePicturePane(fraPicture);
    webStanCyklu->setObjectName(QStringLiteral("webStanCyklu"));
    // This pane is created without Place, so its design rectangle is converted to pixels here.
    webStanCyklu->setGeometry(Tw{120, 640, 3000, 1960}.pixels());
    Place(Label18, fraPicture, "Label18", {120, 300, 3000, LineHeight});
    Place(Label6, fraPicture, "Label6", {3240, 300, 2040, LineHeight}, "TxtTT_003");
    Place(Label9, fraPicture, "Label9", {3240, 640, 2040, LineHeight});
    Place(lblTimePrzew, fraPicture, "lblTimePrzew", {3240, 980, 2040, LineHeight});
    Place(lblTimePomiar, fraPicture, "lblTimePomiar", {3240, 1320, 2040, LineHeight});
    Place(lblTimeAuxiliary, fraPicture, "lblTimeAuxiliary", {3240, 1660, 2040, LineHeight});
    Place(Label10, fraPicture, "Label10", {3240, 2000, 2040, LineHeight});
    Place(Label11, fraPicture, "Label11", {3240, 2340, 2040, LineHeight});

    Place(fraMode, this, "fraMode", {RightLeft, 5520, LeftWidth, 720}, "TxtTT_036");
    Place(lblTryb, fraMode, "lblTryb", {120, 320, 2600, LineHeight});
    Place(Combo1, fraMode, "Combo1", {2800, 280, 2480, 330});

    Place(fraIO, this, "fraIO", {RightLeft, 6360, LeftWidth, 2900}, "frmCycleTimeS_003");
    for (int i = 0; i < 8; ++i) {
        const int top = 300 + i * 320;
        Place(lblAnaOutName, i, fraIO, "lblAnaOutName", {120, top, 560, LineHeight},
              Caption::Literal(OutputDesignNames[static_cast<size_t>(i)]));
        Place(lblAnaOut, i, fraIO, "lblAnaOut", {700, top, 900, LineHeight}, Caption::Literal("???"));
        Place(lblAnaOutUnit, i, fraIO, "lblAnaOutUnit", {1620, top, 500, LineHeight}, Caption::Literal("mA"));
    }
    for (int j = 0; j < static_cast<int>(IoRows.size()); ++j) {
        const IoRow& io = IoRows[static_cast<size_t>(j)];
        const int top = 300 + j * 320;
        Place(lblIO, j, fraIO, "lblIO", {2400, top, 1300, LineHeight}, Caption::Literal(io.caption));
        Place(lbInOut, io.label, fraIO, "lbInOut", {3760, top, 1500, LineHeight}, Caption::Literal("???"));
    }

    Place(fraButtons, this, "fraButtons", {120, 9420, WindowWidth - 240, 660});
    Place(cmdOdczyt, fraButtons, "cmdOdczyt", {120, 140, 1800, 375}, "TxtTT_040");
    Place(Command2, fraButtons, "Command2", {2040, 140, 1500, 375}, Caption::Literal("Timetable"));
    Place(Command1, fraButtons, "Command1", {WindowWidth - 240 - 1620, 140, 1500, 375}, "Txt_Close");
    // Both buttons stay connected while hidden. The handler of cmdOdczyt is also called from code,
    // by the constructor to start the readings and by Command1_Click to stop them.
    cmdOdczyt->hide();
    Command2->hide();

    // Has to exist before the first ApplyLiveReadingState or ArrangeForWorkMode, since both ask
    // LiveReadingsOn, which dereferences it.
    Timer1 = new LiveReading(ctx_, this, 1000, [this] { Timer1_Timer(); });
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Command1, &QPushButton::clicked, this, &frmCycleTimeS::Command1_Click);
    // The buttons that read the unit, pressed while a tick waits for its answer, act right after the
    // tick; stopping the readings sends nothing and acts at once.
    Timer1->clickAfterTick(Command2, [this] { Command2_Click(); });
    connect(cmdOdczyt, &QPushButton::clicked, this, [this] {
        if (LiveReadingsOn())
            cmdOdczyt_Click();
        else
            Timer1->afterTick([this] { cmdOdczyt_Click(); });
    });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
    // the list or showing the mode just read does not rearrange the window.
    connect(Combo1, &QComboBox::activated, this, &frmCycleTimeS::Combo1_Click);

    // Opening: the output names, the texts, the work-mode cells and one state display, the display
    // bits and sources, the display rows and values; then the readings start.
    ApplyOutputNames();
    LocaliseWorkModeWindow();
    FirstReadPending_ = true;
    {
        // The block ends this scope before the readings start. PokazStanCyklu opens a scope of its
        // own inside it.
        const OperationScope operation(ctx_, this);
        ScheduledZeroingSupported_ = ScheduledZeroingSupportedFor(type_, CentralUnitVersionOf(ctx_));
        // The mode list is filled a second time because it depends on ScheduledZeroingSupported_,
        // which was still false at the first filling.
        LocaliseWorkModeWindow();
        NotReading_ = true;
        ApplyLiveReadingState();
        // The order from here on matters: the state display uses the durations and modes read by
        // this call, the rows need the display sources, and the values go into rows already
        // arranged.
        OdczytajTerminarz();
        PokazStanCyklu();
        ArrangeForWorkMode();
        ReadDisplayBits();
        OdczytajDispSource();
        SetUpDisplayRows();
        ShowDisplayValues();
    }
    // The timer is stopped at this point, so the toggle starts it. ApplyLiveReadingState then
    // reads the settings cells again and makes another state display without waiting for the first
    // tick.
    cmdOdczyt_Click();
}

frmCycleTimeS::~frmCycleTimeS() = default;

CellRead frmCycleTimeS::readCell(int cell, MemoryType area) {
    return ReadCell(ctx_, cell, area);
}

void frmCycleTimeS::ApplyOutputNames() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    // The remainder keeps the index inside the table: a device number equal to DeviceCount wraps
    // to entry 0.
    const OutputNames names = OutputNamesFor(ls.HardwareVariant[unit().device % LinkFacts::DeviceCount]);
    // Without a unit text the design captions and units stay as placed.
    if (names.unit.isEmpty())
        return;
    // The four names go to the even rows only: k = 3 renames row 6, designed as U4. The odd rows
    // keep their design captions.
    for (int k = 0; k < 4; ++k) {
        SetCaption(lblAnaOutName[static_cast<size_t>(2 * k)],
                   Caption::Literal(names.names[static_cast<size_t>(k)] + QStringLiteral(": ")));
        SetCaption(lblAnaOutUnit[static_cast<size_t>(2 * k)], Caption::Literal(names.unit));
    }
}

void frmCycleTimeS::LocaliseWorkModeWindow() {
    // The text is looked up here and stored as a literal, because what the label shows is the
    // translated text with a colon added.
    const auto colon = [this](const char* key) { return Caption::Literal(ctx_.text(QString::fromLatin1(key)) + u':'); };
    SetCaption(lblInfoName1, colon("TxtTT_007"));
    SetCaption(lblInfoName2, colon("TxtTT_032a"));
    SetCaption(lblInfoName3, colon("TxtTT_032"));
    SetCaption(Label17, colon("frmCycleTimeS_005"));
    SetCaption(Label1, colon("frmCycleTimeS_006"));
    FillModeList();
    LocaliseWindow(ctx_, this);
    // The fonts are set after LocaliseWindow so that these are the ones that remain. Where the
    // family is not installed, Qt substitutes another.
    for (QLabel* label : lblWynik) {
        QFont digits(QStringLiteral("Digital-7"));
        digits.setPointSize(20);
        label->setFont(digits);
    }
    for (QLabel* label : {lblCycleTime3, lblDate}) {
        QFont digits(QStringLiteral("Digital-7"));
        digits.setPointSize(24);
        label->setFont(digits);
    }
}

// Keeps the selection by mode code rather than by index, since the entries change with the unit
// type, scheduled zeroing and the mode switch. If the old code is no longer in the list, the first
// entry stays current, as Qt selects it when an empty box gets its first item.
void frmCycleTimeS::FillModeList() {
    const int selected = Combo1->currentData().isValid() ? Combo1->currentData().toInt() : -1;
    Combo1->clear();
    for (const WorkModeItem& item : WorkModeList(type_, ScheduledZeroingSupported_, modeSwitchPresent_))
        Combo1->addItem(ctx_.text(item.key), int(item.code));
    if (selected >= 0 && Combo1->findData(selected) >= 0)
        Combo1->setCurrentIndex(Combo1->findData(selected));
}

void frmCycleTimeS::OdczytajTerminarz() {
    // Every value is taken from a read the unit answered; one that was not answered keeps the value
    // the window had, and a lost answer of the warming time, the modes or the hold time ends the reading.
    const auto seconds = [](const CellBytes& c) { return DecodeTimeCell(c).seconds(); };
    const CellRead warming = readCell(WorkModeCell::Warming);
    if (!warming.ok)
        return;
    warmingSeconds_ = seconds(warming.d);
    // The full cycle is read as the work-mode window reads it; this display has no use for its value.
    static_cast<void>(readCell(WorkModeCell::FullCycle));
    // Only minutes and seconds count here, and a missing part counts as zero: 2 min 30 s gives
    // 150. The other durations take the whole decoded time.
    if (const CellRead v = readCell(WorkModeCell::Ventilation); v.ok) {
        const Hms ventilation = DecodeTimeCell(v.d);
        ventilationSeconds_ = ventilation.minute.value_or(0) * 60 + ventilation.second.value_or(0);
    }
    if (const CellRead m = readCell(WorkModeCell::Measurement); m.ok)
        measurementSeconds_ = seconds(m.d);
    if (const CellRead sample = readCell(WorkModeCell::Sample); sample.ok)
        sampleSeconds_ = seconds(sample.d);
    const CellRead display = readCell(WorkModeCell::Displays);
    // Bit 7 of byte 1 tells whether there is a mode switch, so 0x80 means yes. An unanswered read
    // counts as no switch; the earlier value is not kept.
    modeSwitchPresent_ = display.ok && ((display.d[1] >> 7) & 1) != 0;
    const CellRead modesRead = readCell(WorkModeCell::Modes);
    if (!modesRead.ok)
        return;
    const CellBytes& modes = modesRead.d;
    // A zero in byte 0 means no mode only when there is no mode switch; with a switch the zero is
    // kept as the mode code.
    ActiveMode_ = (modes[0] == 0 && !modeSwitchPresent_) ? WorkMode::None : modes[0];
    ProgrammedMode_ = modes[3];
    // For some unit types and versions the programmed mode stands in a cell of its own. If that
    // cell does not answer, byte 3 of the modes cell remains in use.
    if (ProgrammedModeInCell1(type_, CentralUnitVersionOf(ctx_))) {
        if (const CellRead programmed = readCell(WorkModeCell::ProgrammedMode); programmed.ok)
            ProgrammedMode_ = programmed.d[3];
    }
    const CellRead holdRead = readCell(WorkModeCell::OutputHold);
    if (!holdRead.ok)
        return;
    const CellBytes& hold = holdRead.d;
    holdTime_ = hold[2];
    holdFlag_ = hold[0];
    // Refilled here because modeSwitchPresent_ may just have changed. The early returns above
    // leave the list and its selection alone.
    FillModeList();
    // The list shows the programmed mode of a stand-alone analyser at the first read, else the mode
    // the unit runs.
    uint8_t shown = ActiveMode_;
    // The flag is cleared only for a stand-alone analyser and only when the reading gets this far.
    // When both readings of the opening succeed, the first shows the programmed mode and the
    // second the active one.
    if (IsStandaloneAnalyser(type_) && FirstReadPending_) {
        shown = ProgrammedMode_;
        FirstReadPending_ = false;
    }
    // A mode that is not in the list changes neither the selection nor lblTryb.
    if (const int index = Combo1->findData(int(shown)); index >= 0) {
        Combo1->setCurrentIndex(index);
        lblTryb->setText(Combo1->itemText(index));
    }
    if (Combo1->currentIndex() < 0 && Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
    // This can only disable the box, never enable it; enabling is left to ArrangeForWorkMode.
    Combo1->setEnabled(Combo1->isEnabled() && !IsSmallCentralUnit(type_));
}

void frmCycleTimeS::ArrangeForWorkMode() {
    const bool reading = LiveReadingsOn();
    Label18->setVisible(reading);
    // ApplyLiveReadingState calls this after its state display, so the texts just written are
    // blanked as well and come back with the next one.
    for (QLabel* l : {lblInfoCycle, lblInfoNextZeroing, lblInfoChannelAux, lblTimePomiar, lblTimePrzew, Label9, Label10})
        l->clear();
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    Combo1->setEnabled(!busy && !IsSmallCentralUnit(type_));
    for (QLabel* l : {lblTimePrzew, lblTimePomiar, Label10, Label11})
        l->show();
    lblTimeAuxiliary->hide();
    // The layout follows the choice in the list, or Continuous when nothing is selected. For types
    // 40 to 46 the mode the unit runs takes its place while the readings are on.
    int mode = Combo1->currentIndex() >= 0 ? Combo1->currentData().toInt() : WorkMode::Continuous;
    if (type_ >= 40 && type_ <= 46 && reading)
        mode = ActiveMode_;
    lblInfoNextZeroing->show();
    lblInfoName2->show();
    // The mode switch and the two scheduled zeroing modes match no branch, so the title, Label9
    // and warmingRowShown_ keep what the previous arrangement gave them.
    if (mode == WorkMode::Timetable) {
        fraPicture->setTitle(ctx_.text(QStringLiteral("TxtTT_013")));
        Label9->show();
        warmingRowShown_ = true;
    } else if (mode == WorkMode::InputStart) {
        fraPicture->setTitle(ctx_.text(QStringLiteral("TxtTT_037")));
        for (QLabel* l : {Label9, lblInfoNextZeroing, lblInfoName2})
            l->hide();
        // Recorded for countdownRowShown, so that whoever asks about Label9 gets the same answer
        // as the layout.
        warmingRowShown_ = false;
    } else if (mode != WorkMode::ModeSwitch && mode != WorkMode::ZeroingOnDate && mode != WorkMode::ZeroingEveryNDays) {
        fraPicture->setTitle(ctx_.text(QStringLiteral("TxtTT_037")));
        Label9->show();
        warmingRowShown_ = true;
    }
    // A link that is down is made again.
    if (UnitLinkFailed(ctx_)) {
        NawiazKontakt(ctx_);
        // The frame has to be enabled along with the button, since a Qt widget stays disabled as
        // long as its parent is.
        fraButtons->setEnabled(true);
        Command1->setEnabled(true);
    }
    Label11->setVisible(reading);
}

bool frmCycleTimeS::countdownRowShown(const QLabel* countdown) const {
    if (countdown == lblTimeAuxiliary)
        return false;
    if (countdown == Label9)
        return warmingRowShown_;
    return true;
}

bool frmCycleTimeS::LiveReadingsOn() const {
    return Timer1->running();
}

// A pure toggle: a caller that wants one particular state must check the timer first, as
// Command1_Click does.
void frmCycleTimeS::cmdOdczyt_Click() {
    if (Timer1->running())
        Timer1->stop();
    else
        Timer1->start();
    ApplyLiveReadingState();
}

void frmCycleTimeS::ApplyLiveReadingState() {
    // While the readings run, their reading holds OperationBusy.
    const bool on = LiveReadingsOn();
    // Types 40 to 46 get no cycle picture, whether the readings run or not.
    webStanCyklu->setVisible(on && !(type_ >= 40 && type_ <= 46));
    SetCaption(cmdOdczyt, on ? "TxtTT_041" : "TxtTT_040");
    cmdOdczyt->setText(ctx_.text(on ? QStringLiteral("TxtTT_041") : QStringLiteral("TxtTT_040")));
    QPalette palette = cmdOdczyt->palette();
    palette.setColor(QPalette::Button, on ? QColor(255, 128, 128) : QPalette().color(QPalette::Button));
    cmdOdczyt->setPalette(palette);
    // Switching on refreshes the settings and the state at once; switching off asks the unit for
    // neither.
    if (on) {
        const OperationScope operation(ctx_, this);
        OdczytajTerminarz();
        PokazStanCyklu();
    }
    ArrangeForWorkMode();
}

// Choosing a mode changes only the layout. The choice reaches the next state display as
// selectedMode.
void frmCycleTimeS::Combo1_Click() {
    ArrangeForWorkMode();
}

void frmCycleTimeS::Command1_Click() {
    // Stopping through the toggle also brings the button, picture and layout back to their stopped
    // look, which stopping the timer alone would not do.
    if (Timer1->running())
        cmdOdczyt_Click();
    CloseByProgram();
}

void frmCycleTimeS::Command2_Click() {
    ctx_.windows().open(WindowName::frmCycleTime, ShowStyle::Modeless, nullptr, CurrentUnit(ctx_));
}

bool frmCycleTimeS::Unload(bool byProgram) {
    // While the readings run the close box is refused; the program and Close always close.
    if (!byProgram && ctx_.get<CoreState>().OperationBusy)
        return false;
    // Reached only when the close is accepted; after a refusal the ticks go on.
    Timer1->stop();
    return true;
}

void frmCycleTimeS::Timer1_Timer() {
    // A window that is no longer visible closes itself at its next tick instead of polling on.
    // Nothing may touch the window after that call, hence the immediate return.
    if (!isVisible()) {
        CloseByProgram();
        return;
    }
    // A unit that did not give its state at the last display ends the readings.
    if (!lastDisplayAnswered_) {
        // A failure takes effect one tick late: the failing state display only clears the flag,
        // and the following tick stops here. Starting again makes a new state display, which sets
        // the flag afresh.
        Timer1->stop();
        ArrangeForWorkMode();
        emit ctx_.notifier().UpdateMainMenus();
        return;
    }
    // A tick that meets an exchange in progress is dropped, not queued; the next one tries again.
    if (StateDisplayBusy_ || LinkFactsOf(ctx_).ExchangeBusy)
        return;
    // The window may be destroyed while PokazStanCyklu waits for the unit. The pointer then
    // becomes null and the values are not shown.
    QPointer<frmCycleTimeS> self(this);
    PokazStanCyklu();
    if (self)
        ShowDisplayValues();
}

// If all the attempts go unanswered, the opening simply carries on; the caller is not told.
void frmCycleTimeS::ReadDisplayBits() {
    // Asked until the unit answers, fifteen times at most.
    for (int attempt = 0; attempt < 15; ++attempt) {
        if (readCell(WorkModeCell::Displays).ok)
            return;
    }
}

void frmCycleTimeS::OdczytajDispSource() {
    // The window only shows the sources of its own unit; a read that went unanswered leaves them as
    // they were.
    DisplaySourceRows read = displaySources_;
    // The read fills a copy, which replaces the member only on success, so a partly filled result
    // is never kept. The namespace is needed because the member function of the same name would
    // otherwise be found first.
    if (tervo::OdczytajDispSource(ctx_, read))
        displaySources_ = read;
}

void frmCycleTimeS::SetUpDisplayRows() {
    CheckBlockAvaliable(ctx_);
    TurnToSlot(0);
    // n counts channels and k counts the rows in use. If channel 1 has no variable, channel 2
    // takes the place of row 1 and no gap is left.
    int k = 0;
    for (int n = 0; n < VirtualDisplays; ++n) {
        const auto i = static_cast<size_t>(n);
        const int source = displaySources_[0][i];
        // Also serves as the marker for an unused row: the visibility below is decided by
        // comparing against it.
        int top = HiddenRowTop;
        if (source < VariableTable::VariableCount) {
            const MeasuredVariable& v = VariableTableOf(ctx_)[source];
            lblName[i]->setText(v.ShortName);
            lblUnit[i]->setText(PhysicalUnitName(v.Unit, type_));
            top = DisplayRowTop(k++);
        } else {
            for (QLabel* l : {lblName[i], lblWynik[i], lblUnit[i]})
                l->clear();
        }
        // The row top is measured in the window, and the labels are moved inside the frame, so the
        // frame's offset comes off. The name and unit sit 40 twips lower, as in the constructor.
        const int y = Twips(top) - fraResults->y();
        lblName[i]->move(lblName[i]->x(), y + Twips(40));
        lblWynik[i]->move(lblWynik[i]->x(), y);
        lblUnit[i]->move(lblUnit[i]->x(), y + Twips(40));
        for (QLabel* l : {lblName[i], lblWynik[i], lblUnit[i]})
            l->setVisible(top != HiddenRowTop);
    }
}

void frmCycleTimeS::ShowDisplayValues() {
    bool flowAlarm = false;
    for (int n = 0; n < VirtualDisplays; ++n) {
        const auto i = static_cast<size_t>(n);
        const int source = displaySources_[0][i];
        if (source >= 63)
            continue;
        // The status is asked for at most once a pass, before the first value, because its flow
        // alarm goes into the error code of the channels that follow.
        if (n == 0) {
            const Answer status =
                SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{1}, {.quiet = true});
            if (!status.ok)
                return;
            const uint8_t byte6 = status[6];
            // Byte 6 supplies the texts of elements 0 to 6. Elements 8 and 9 come from
            // PokazStanCyklu instead.
            const std::array<QString, 7> texts = StatusIoTexts(ctx_, byte6);
            for (size_t j = 0; j < texts.size(); ++j)
                lbInOut[j]->setText(texts[j]);
            flowAlarm = FlowAlarm(byte6);
            QPalette palette = lbInOut[6]->palette();
            palette.setColor(QPalette::WindowText, flowAlarm ? DisplayRed : DisplayGreen);
            lbInOut[6]->setPalette(palette);
            lbInOut[7]->clear();
        }
        ColourStateLabels();
        const Answer result = ReadResultValue(ctx_, static_cast<uint8_t>(source));
        // A lost answer ends the pass: this row and the later ones keep their old values.
        // lastDisplayAnswered_ is not touched, so a failure here does not stop the readings.
        if (!result.ok)
            return;
        const int code = DisplayErrorCode(result[4], n, source, flowAlarm, flowBlink_);
        const DisplayText shown =
            VirtualDisplayText(ctx_, result, VariableTableOf(ctx_)[source].Decimals, type_, code);
        lblWynik[i]->setText(shown.text);
        QPalette palette = lblWynik[i]->palette();
        palette.setColor(QPalette::WindowText, shown.colour);
        lblWynik[i]->setPalette(palette);
    }
}

// The colour depends on the label's text and on the colour it has now, so the texts have to be set
// before this runs.
void frmCycleTimeS::ColourStateLabels() {
    for (QLabel* label : lbInOut) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         StateLabelColour(label->text(), palette.color(QPalette::WindowText)));
        label->setPalette(palette);
    }
}

void frmCycleTimeS::ShowTrackLabels() {
    // Byte 3 carries both tracks, bit 0 the current one and bit 7 the next: 0x80 means clear for
    // the current and set for the next. Without an answer both letters stay.
    const CellRead track = readCell(0, LiveArea::Track);
    if (!track.ok)
        return;
    LabelEvenOdd->setText(TrackLetter((track.d[3] & 0x01) != 0));
    LabelNextEvenOdd->setText(TrackLetter((track.d[3] & 0x80) != 0));
}

void frmCycleTimeS::ShowCyclePicture(const CycleState& state) {
    // The phase comes from phase_, not from the state passed in, so PokazStanCyklu updates that
    // member first. When the status was not read, the last known phase is used.
    webStanCyklu->showPicture(CyclePicturePath(GetProgramFolder(), phase_, type_, state.auxiliary,
                                               state.status.statusBit(1), state.animatedPicture, state.trackB));
}

void frmCycleTimeS::PokazStanCyklu() {
    if (!NotReading_ || StateDisplayBusy_)
        return;
    // Every return below this line has to clear the flag again; left set, it would block this
    // method and the ticks for good.
    StateDisplayBusy_ = true;
    const OperationScope operation(ctx_, this);
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const OutputNames names = OutputNamesFor(ls.HardwareVariant[unit().device % LinkFacts::DeviceCount]);
    // The outputs, PWM and relay 4 first; a failed exchange ends the display with every text as it was.
    const auto outputs = [&]() -> bool {
        constexpr std::array<int, 4> outputCells{39, 43, 47, 53};
        // Each cell carries two outputs, bytes 2 and 3 for the even row and bytes 4 and 5 for the
        // odd one. Labels are written as each answer arrives, so a failure at the third cell comes
        // after rows 0 to 3 are already new.
        for (size_t k = 0; k < outputCells.size(); ++k) {
            const Answer a = ReadCellData(ctx_, outputCells[k], LiveArea::Clock);
            if (!a.ok)
                return false;
            lblAnaOut[2 * k]->setText(AnalogueOutputText(a[2], a[3]));
            lblAnaOut[2 * k + 1]->setText(AnalogueOutputText(a[4], a[5]));
            if (!names.unit.isEmpty()) {
                lblAnaOutName[2 * k]->setText(names.names[k] + QStringLiteral(": "));
                lblAnaOutUnit[2 * k]->setText(names.unit);
            }
        }
        const Answer count = ReadCellData(ctx_, 2, LiveArea::Clock);
        if (!count.ok)
            return false;
        // The low byte comes first: bytes 44 and 1 give 44 + 256 = 300.
        lbInOut[8]->setText(QString::number(count[2] + 256 * count[3]));
        const Answer flag = ReadCellData(ctx_, 30, LiveArea::Clock);
        if (!flag.ok)
            return false;
        lbInOut[9]->setText((flag[2] & 1) != 0 ? QStringLiteral("On") : QStringLiteral("Off"));
        return true;
    };
    if (!outputs()) {
        lastDisplayAnswered_ = false;
        StateDisplayBusy_ = false;
        return;
    }

    CycleStateRequest request;
    request.type = type_;
    request.scheduledZeroing = ScheduledZeroingSupported_;
    request.lastTypeWithoutAuxText = 46;
    request.readModeSwitchCell = VersionAtLeast(CentralUnitVersionOf(ctx_), QStringLiteral("16.4.0"));
    request.virtualDisplayTexts = true;
    request.activeMode = ActiveMode_;
    // With nothing selected in the list, the request keeps its own default for this field.
    if (Combo1->currentIndex() >= 0)
        request.selectedMode = static_cast<uint8_t>(Combo1->currentData().toInt());
    request.shownStateText = lblInfoCycle->text();
    request.warmingSeconds = warmingSeconds_;
    request.ventilationSeconds = ventilationSeconds_;
    request.measurementSeconds = measurementSeconds_;
    request.sampleSeconds = sampleSeconds_;
    request.graphVentilation = ventilationSeconds_; // the display counts down the as-read duration
    request.holdTime = holdTime_;
    // Only the value 1 counts as set; any other non-zero byte is taken as off.
    request.holdFlag = holdFlag_ == 1;
    const CycleState state = ReadCycleState(ctx_, request);
    // Stored before the clock is checked, so that the early return below passes the result on to
    // the next tick too.
    lastDisplayAnswered_ = state.statusRead;
    if (!state.clockRead) {
        StateDisplayBusy_ = false;
        return;
    }
    lblCycleTime3->setText(state.clockText);
    const QDate day = state.unitTime.date();
    // The century is fixed and only the last two digits of the year are taken: 7 March 2024
    // becomes 2024-03-07.
    lblDate->setText(QStringLiteral("20") + FormatTwoDigits(day.year() % 100) + u'-' + FormatTwoDigits(day.month()) +
                     u'-' + FormatTwoDigits(day.day()));
    // These start empty, so when the status was not read the four labels are cleared instead of
    // showing an old state.
    QString stateText, durationText, nextZeroingText, auxText;
    if (state.statusRead) {
        phase_ = state.status.phase;
        elapsed_ = state.elapsed;
        if (state.modeSwitchCell) {
            // A non-zero cell selects its own fixed text. With zero, the programmed mode names the
            // text, unless that mode is the mode switch itself; the key is then empty and the
            // placeholder is shown.
            const QString key = *state.modeSwitchCell != 0             ? QStringLiteral("TxtTT_071")
                                : ProgrammedMode_ == WorkMode::ModeSwitch ? QString()
                                                                        : WorkModeTextKey(ProgrammedMode_);
            lblTryb->setText(key.isEmpty() ? QStringLiteral(" [#???]") : ctx_.text(key));
        }
        const LiveDisplayTexts& t = state.texts;
        ShowCountdowns(*this, t);
        // The state can hide the picture, but it cannot show it while the readings are off or for
        // types 40 to 46; ApplyLiveReadingState keeps the same rule.
        if (state.modeSwitchDisplay && t.pictureShown)
            webStanCyklu->setVisible(*t.pictureShown && LiveReadingsOn() && !(type_ >= 40 && type_ <= 46));
        stateText = t.state;
        durationText = t.phaseDuration;
        nextZeroingText = state.nextZeroingText;
        auxText = state.auxText;
    }
    ShowCyclePicture(state);
    // This asks the unit once more, so the busy flag stays set until the last labels are written.
    ShowTrackLabels();
    lblInfoCycle->setText(stateText);
    Label16->setText(durationText);
    lblInfoNextZeroing->setText(nextZeroingText);
    lblInfoChannelAux->setText(auxText);
    StateDisplayBusy_ = false;
}

// The search goes through all descendants, so frames and the controls inside them are disabled
// alike, Close included.
void frmCycleTimeS::ZdezaktywujWszystkieControlki() {
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(false);
}

void frmCycleTimeS::AktywujWszystkieControlki() {
    // No earlier state is remembered: controls that were disabled before, such as the mode list on
    // a small central unit, are enabled as well until ArrangeForWorkMode sets them again.
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(true);
}

} // namespace tervo
