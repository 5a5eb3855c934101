// The work-mode window's construction with the placing of its controls, and its showing and closing.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CloseQuestion.h"
#include "core/ControlLoader.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "operation/CycleGraph.h"
#include "operation/CyclePicturePane.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>

namespace tervo {

namespace {

// Builds the window's controls, wires their signals and then calls LoadWorkModeWindow once
// everything is in place. The timer of the live readings comes first, because the build steps
// register button clicks on it. The seven time spinners go into two parallel arrays in the order
// they are placed, and the event wiring finds them again by that index. The time and period
// handlers look at s_.NotReading, so that filling those controls during a reading does not count
// as an edit. Showing the window checks the ventilation time and redraws the graph, and Unload
// decides whether closing goes ahead.
constexpr int WindowWidthTw = 10860;
constexpr int BaseHeightTw = 9960;
constexpr int RowLabelW = 1800;
constexpr int SpinLeft = 2000;
constexpr int SpinW = 1400;
// Leaves a gap of 100 after the spinners: 2000 + 1400 + 100 = 3500. Changing SpinLeft or SpinW
// means changing this too.
constexpr int CountLeft = 3500;
constexpr int CountW = 1560;
constexpr int RowH = 255;

// Runs parallel to OptionIndexes: entry o captions the radio button stored at OptionIndexes[o], so
// the two lists must keep the same length and order.
constexpr std::array<const char*, 3> OptionKeys{"TxtTT_044", "TxtTT_012", "TxtTT_045"};
constexpr std::array<const char*, 4> OptionNames{"optInput1", "optInput2", "optInput3", "optInput4"};
constexpr std::array<const char*, 4> InfoNames{"txtInfo1", "txtInfo2", "txtInfo3", "txtInfo4"};
constexpr std::array<const char*, 5> ShapeNames{"shapeLegend1", "shapeLegend2", "shapeLegend3", "shapeLegend4",
                                                "shapeLegend5"};
constexpr std::array<const char*, 5> LegendNames{"lblLegend1", "lblLegend2", "lblLegend3", "lblLegend4", "lblLegend5"};

} // namespace

frmCycleTime::frmCycleTime(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmCycleTime, WindowWidthTw, BaseHeightTw, Caption::Literal("Timetable"));
    type_ = UnitTypeCode(ctx_);
    centralVersion_ = CentralUnitVersionOf(ctx_);
    // Must exist before buildControls(), which calls clickAfterTick on it while the buttons are
    // being placed.
    Timer1 = new LiveReading(ctx_, this, 1000, [this] { Timer1_Timer(); });
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A tick that falls while a display still waits for the unit lets it pass; the status bar says so.
    connect(Timer1, &LiveReading::tickSkipped, this,
            [this] { ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtTT_080"))); });
    buildControls();
    connect(&ctx_.notifier(), &AppNotifier::WorkModesReadAgain, this, &frmCycleTime::cmdOdczyt_Click);
    s_.FirstReadPending = true;
    LoadWorkModeWindow();
}

frmCycleTime::~frmCycleTime() = default;

// Qt also sends this event when a minimised window is restored, so the check and the redraw can
// run more than once in the window's life.
void frmCycleTime::showEvent(QShowEvent* event) {
    ServiceWindow::showEvent(event);
    CheckVentilationAgainstCycle();
    CycleDraw(true);
}

// Returns false to keep the window open. A running operation blocks a close by the user, but not
// one by the program; the question about unsaved changes is passed on in both cases.
bool frmCycleTime::Unload(bool byProgram) {
    if (ctx_.get<CoreState>().OperationBusy && !byProgram)
        return false;
    Timer1->stop();
    const CloseQuestion question{{QStringLiteral("TxtMsg_075"), QStringLiteral("TxtMsg_068")},
                                 QStringLiteral("TxtTT_001"),
                                 MsgIcon::Warning};
    // The save callback stops at settingsRead() when a settings cell was not read, so nothing is
    // written then. It also gives false when a write fails.
    if (!ConfirmClose(ctx_, s_.UnsavedChanges, question,
                      [this] { return settingsRead() && ZapiszNastawyCykli(); }))
        return false;
    // Cleared once closing is agreed, so a further Unload call has no pending changes to ask
    // about.
    s_.UnsavedChanges = false;
    return true;
}

// ---- Building the controls ----

QWidget* frmCycleTime::placeSpinner(QWidget*& member, QWidget* parent, const char* name, Tw at, const char* design) {
    PropertyBag stored;
    stored.write(QStringLiteral("BorderStyle"), int(tiklo::FixedSingle), 0);
    stored.write(QStringLiteral("FontName"), QString::fromLatin1(WindowFontFamily), QStringLiteral("arial"));
    stored.write(QStringLiteral("Value"), QString::fromLatin1(design), QStringLiteral("00:00:00"));
    // Stays null if the loader supplies no control interface; the uses in this file test for that.
    ControlInterface* control = nullptr;
    member = ControlLoader().place(QString::fromLatin1(tiklo::kProgId), parent, &stored, &control);
    member->setObjectName(QString::fromLatin1(name));
    member->setGeometry(at.pixels());
    // A slot counts as free by its widget, not by its control. A spinner without a control
    // interface still takes its slot, so the indexes of the later spinners do not shift.
    for (size_t i = 0; i < spinnerWidgets_.size(); ++i) {
        if (spinnerWidgets_[i] == nullptr) {
            spinnerWidgets_[i] = member;
            spinners_[i] = control;
            break;
        }
    }
    // Only a design value other than zero is put through the control, such as "00:01:00" for
    // TikloKit1. No event handler is attached yet at this point, so the put triggers none of the
    // window's handlers.
    if (control != nullptr && QString::fromLatin1(design) != QLatin1String("00:00:00"))
        control->put(tiklo::ValueTime, QString::fromLatin1(design));
    return member;
}

// Each frame is placed before its children, since Place needs the parent widget that the earlier
// call stored in the member.
void frmCycleTime::buildControls() {
    buildModeFrame();
    buildZeroingFrame();
    buildInputTabs();
    buildInfoPanel();
    buildGraphFrame();
    Place(Frame8, this, "Frame8", {120, 8640, 10620, 500});
    Place(cmdZapis, Frame8, "cmdZapis", {60, 60, 1500, 375}, "Txt_Save");
    Place(Command2, Frame8, "Command2", {1640, 60, 1500, 375}, "Txt_Default");
    Place(Command1, Frame8, "Command1", {9060, 60, 1500, 375}, "Txt_Close");
    Place(Text1, Frame8, "Text1", {3300, 90, 1800, 315});
    Text1->hide();
    // The buttons that need the line, pressed while a tick of the live readings waits for the unit, act
    // right after the tick.
    Timer1->clickAfterTick(cmdZapis, [this] { cmdZapis_Click(); });
    Timer1->clickAfterTick(Command2, [this] { Command2_Click(); });
    Timer1->clickAfterTick(Command1, [this] { close(); });
}

void frmCycleTime::buildModeFrame() {
    Place(Frame2, this, "Frame2", {120, 60, 5220, 4560}, "TxtTT_002");
    Place(Label6, Frame2, "Label6", {120, 330, RowLabelW, RowH}, "TxtTT_003");
    Place(Combo1, Frame2, "Combo1", {SpinLeft, 290, 3080, 330});
    // Lies over the same spot as Combo1, with the same left edge and width, so only one of the two
    // should be visible at a time.
    Place(lblManual, Frame2, "lblManual", {SpinLeft, 330, 3080, RowH}, "TxtTT_071");
    lblManual->hide();
    Place(lblTitle, Frame2, "lblTitle", {SpinLeft, 760, SpinW, RowH}, "Txt_HHMMSS");
    // Places one row. The label sits 40 lower than the spinner to centre its 255 height against
    // the spinner's 330: (330 - 255) / 2 is about 40.
    const auto row = [this](QLabel*& label, const char* labelName, const char* key, QWidget*& spin,
                            const char* spinName, const char* design, int top) {
        Place(label, Frame2, labelName, {120, top + 40, RowLabelW, RowH}, key);
        placeSpinner(spin, Frame2, spinName, {SpinLeft, top, SpinW, 330}, design);
    };
    // The order of these seven calls fixes the spinner slots: 0 warming, 1 full cycle, 2
    // ventilation, 3 measurement, 4 sample, then the two TikloKit spinners. The `rows` array below
    // and the Sp... indexes depend on it, so a new row must not be put in between without changing
    // them.
    row(Label8, "Label8", "TxtTT_029", DTPicker2, "DTPicker2", "00:00:00", 1060);
    row(Label20, "Label20", "TxtTT_006", DTFull, "DTFull", "00:00:00", 1460);
    row(Label21, "Label21", "TxtTT_005", DTvent, "DTvent", "00:00:00", 1860);
    row(Label4, "Label4", "TxtTT_004", DTMeasTime, "DTMeasTime", "00:00:00", 2260);
    row(Label15, "Label15", "TxtTT_032", DTSample, "DTSample", "00:00:00", 2660);
    row(Label3, "Label3", "TxtTT_091", TikloKit1, "TikloKit1", "00:01:00", 3060);
    row(Label13, "Label13", "TxtTT_092", TikloKit2, "TikloKit2", "00:02:00", 3460);
    // The countdown labels start without text and line up with the row labels, 40 below each row's
    // top: the row at 1060 has its countdown at 1100.
    Place(Label9, Frame2, "Label9", {CountLeft, 1100, CountW, RowH});
    Place(Label18, Frame2, "Label18", {CountLeft, 1500, CountW, RowH});
    Place(lblTimePrzew, Frame2, "lblTimePrzew", {CountLeft, 1900, CountW, RowH});
    Place(lblTimePomiar, Frame2, "lblTimePomiar", {CountLeft, 2300, CountW, RowH});
    Place(lblTimeAuxiliary, Frame2, "lblTimeAuxiliary", {CountLeft, 2700, CountW, RowH});
    Place(Label10, Frame2, "Label10", {CountLeft, 3100, CountW, RowH});
    Place(Label11, Frame2, "Label11", {CountLeft, 3500, CountW, RowH});
    Place(cmdOdczyt, Frame2, "cmdOdczyt", {120, 3980, 1600, 375}, "TxtTT_040");
    Place(Command7, Frame2, "Command7", {1800, 3980, 1600, 375}, "TxtTT_027");
    Place(Command3, Frame2, "Command3", {3480, 3980, 1600, 375}, "TxtTT_042");
    // Stopping the live readings sends nothing and acts at once; starting them reads the unit, so it
    // waits for a running tick, as the cycle commands do.
    connect(cmdOdczyt, &QPushButton::clicked, this, [this] {
        if (LiveReadingsOn())
            cmdOdczyt_Click();
        else
            Timer1->afterTick([this] { cmdOdczyt_Click(); });
    });
    Timer1->clickAfterTick(Command7, [this] { Command7_Click(); });
    Timer1->clickAfterTick(Command3, [this] { Command3_Click(); });
    // `activated` fires only for a choice made by the user, so selecting an entry from code does
    // not run the handler.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, &frmCycleTime::Combo1_Click);

    // Entry i names the time held by spinner slot i. The two TikloKit spinners in slots 5 and 6
    // get no change handler.
    const std::array<TimeRow, 5> rows{TimeRow::Warming, TimeRow::FullCycle, TimeRow::Ventilation, TimeRow::Measurement,
                                      TimeRow::Sample};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (spinners_[i] == nullptr)
            continue;
        // Copied into the loop body so that each lambda keeps its own row.
        const TimeRow r = rows[i];
        spinners_[i]->advise(tiklo::Change, [this, r](QVariantList&) { onSpinnerChange(r); });
    }
    // The check compares times with one another, so it is tied to the Lost event instead of Change
    // and does not run at every step of an edit.
    for (int i : {SpFull, SpMeas, SpVent})
        if (spinners_[static_cast<size_t>(i)] != nullptr)
            spinners_[static_cast<size_t>(i)]->advise(tiklo::Lost, [this](QVariantList&) { CheckVentilationAgainstCycle(); });
}

void frmCycleTime::buildZeroingFrame() {
    // Together with Frame2 this fills the window's width: 5460 + 5280 = 10740, which leaves the
    // same margin of 120 as on the left.
    Place(Frame3, this, "Frame3", {5460, 60, 5280, 4560}, "TxtTT_037");
    // The timetable rows, three columns of eight.
    Place(fraTimetable, Frame3, "fraTimetable", {60, 260, 5160, 4200});
    for (int i = 0; i < TimetableEntries; ++i) {
        // Fills column by column. Entry 9 falls in column 9 / 8 = 1 and row 9 % 8 = 1, so its left
        // is 1760 and its top 560; the last column ends at 3460 + 720 + 940 = 5120, inside the
        // frame's 5160.
        const int left = 60 + (i / 8) * 1700;
        const int top = 60 + (i % 8) * 500;
        Place(Label1, i, fraTimetable, "Label1", {left, top + 40, 420, RowH}, Caption::Literal(Num(i + 1) + u'.'));
        Place(Check1, i, fraTimetable, "Check1", {left + 440, top + 40, 255, RowH});
        Place(DTPicker1, i, fraTimetable, "DTPicker1", {left + 720, top, 940, 330});
        DTPicker1[static_cast<size_t>(i)]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // `clicked` leaves out setChecked calls, so ticking the boxes from code does not reach
        // onTimetableCheck.
        connect(Check1[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this, i] { onTimetableCheck(i); });
        connect(DTPicker1[static_cast<size_t>(i)], &QTimeEdit::timeChanged, this, [this] {
            // timeChanged also fires when code sets the time. Without this test, filling the
            // timetable would mark the settings as changed and redraw the graph for each altered
            // entry.
            if (!s_.NotReading)
                return;
            MarkChangedSettings();
            CycleDraw(false);
        });
    }
    // The zeroing panel over the same place.
    Place(Picture1, Frame3, "Picture1", {60, 260, 5160, 4200});
    Place(lblPaDrel1, Picture1, "lblPaDrel1", {60, 100, 2000, RowH}, "TxtTT_068");
    Place(dtPaDrel, Picture1, "dtPaDrel", {2100, 60, 1400, 330});
    dtPaDrel->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    Place(lblPaDrel2, Picture1, "lblPaDrel2", {60, 500, 2000, RowH}, "TxtTT_069");
    Place(txtPaDrel, Picture1, "txtPaDrel", {2100, 460, 1400, 330}, Caption::Literal("2011/11/11"));
    Place(lblPaDrel3, Picture1, "lblPaDrel3", {60, 900, 2000, RowH}, "TxtTT_070");
    Place(txtPaDrelPeriod, Picture1, "txtPaDrelPeriod", {2100, 860, 1400, 330}, Caption::Literal("1..30"));
    // Overlaps the space of Label7 and lblSwitchPos, which is why it starts hidden and why the
    // handler below puts Label7 back after a date is picked.
    Place(mvCalendar, Picture1, "mvCalendar", {2100, 1250, 3000, 2400});
    mvCalendar->hide();
    Place(Label7, Picture1, "Label7", {60, 1300, 5040, 1800}, "TxtTT_025");
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(lblSwitchPos, Picture1, "lblSwitchPos", {60, 3300, 5040, RowH});
    lblSwitchPos->hide();
    connect(dtPaDrel, &QTimeEdit::timeChanged, this, [this] {
        // The same guard as for the timetable entries: a time set during a reading is not an edit.
        if (!s_.NotReading)
            return;
        MarkChangedSettings();
        CycleDraw(false);
    });
    // Routes the events of the date field through this window's eventFilter before the field
    // itself sees them.
    txtPaDrel->installEventFilter(this);
    connect(mvCalendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        mvCalendar->hide();
        txtPaDrel->show();
        lblPaDrel2->show();
        Label7->show();
        lblSwitchPos->hide();
        // setText does not emit editingFinished, so the change has to be marked explicitly on the
        // next line.
        txtPaDrel->setText(ZeroingDateText(date, dateLocale()));
        MarkChangedSettings();
        cmdZapis->setFocus();
    });
    connect(txtPaDrel, &QLineEdit::editingFinished, this, &frmCycleTime::onZeroingDateLeft);
    // Marks the change at each keystroke, while onPeriodChanged waits for editingFinished, that is
    // for Return or the loss of focus. The guard is needed because textChanged also fires for text
    // set by code.
    connect(txtPaDrelPeriod, &QLineEdit::textChanged, this, [this] {
        if (s_.NotReading)
            MarkChangedSettings();
    });
    connect(txtPaDrelPeriod, &QLineEdit::editingFinished, this, &frmCycleTime::onPeriodChanged);
    // The cycle picture takes the frame's place while live readings run.
    webStanCyklu = new CyclePicturePane(this);
    webStanCyklu->setObjectName(QStringLiteral("webStanCyklu"));
    webStanCyklu->hide();
}

void frmCycleTime::buildInputTabs() {
    Place(SSTab1, this, "SSTab1", {120, 4700, 5220, 2300});
    for (int k = 0; k < 4; ++k) {
        // Has no parent at first; addTab hands it to the tab widget, which then owns it.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("SSTab1Page%1").arg(k));
        SSTab1->addTab(page, QStringLiteral("IN%1").arg(k + 1));
        // Each input needs its own group box: Qt makes radio buttons exclusive among siblings, so
        // a shared parent would allow just one choice for all four inputs.
        Place(fraInput, k, page, "fraInput", {60, 60, 2600, 1200});
        for (size_t o = 0; o < OptionIndexes.size(); ++o) {
            const int index = OptionIndexes[o];
            auto& options = optInput[static_cast<size_t>(k)];
            // The button is stored under its option index, not its position in the list. An index
            // that OptionIndexes leaves out keeps a null pointer in optInput, so code that walks
            // the array must test for null.
            Place(options, index, fraInput[static_cast<size_t>(k)], OptionNames[static_cast<size_t>(k)],
                  {120, 160 + static_cast<int>(o) * 330, 2400, RowH}, OptionKeys[o]);
            connect(options[static_cast<size_t>(index)], &QRadioButton::clicked, this,
                    [this, k, index] { onInputOption(k, index); });
        }
        QLabel*& info = txtInfo[static_cast<size_t>(k)];
        Place(info, page, InfoNames[static_cast<size_t>(k)], {60, 1320, 5000, 500});
        info->setWordWrap(true);
        info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QWidget* in1 = SSTab1->widget(0);
    // The four pictures share one rectangle on the first tab, so when several are visible the
    // topmost covers the others. The pairs hold pointers to the members so that Place can fill
    // them in.
    for (auto [member, name] : {std::pair{&picIn1_kolva, "picIn1_kolva"}, std::pair{&picIn1_tervoird, "picIn1_tervoird"},
                                std::pair{&picIn1_padrel, "picIn1_padrel"}, std::pair{&picIn1_VyrnElch, "picIn1_VyrnElch"}}) {
        Place(*member, in1, name, {2760, 60, 2300, 1200});
        (*member)->setScaledContents(true);
    }
    Place(picIn2_kolva, SSTab1->widget(1), "picIn2_kolva", {2760, 60, 2300, 1200});
    picIn2_kolva->setScaledContents(true);
}

void frmCycleTime::buildInfoPanel() {
    Place(picInfo, this, "picInfo", {5460, 4700, 5280, 1400});
    // The rows get no caption here, and the whole panel stays hidden at the end of the build.
    const auto row = [this](QLabel*& name, const char* n1, QLabel*& value, const char* n2, int top) {
        Place(name, picInfo, n1, {60, top, 2100, RowH});
        Place(value, picInfo, n2, {2200, top, 3000, RowH});
    };
    row(lblInfoName1, "lblInfoName1", lblInfoCycle, "lblInfoCycle", 60);
    row(lblInfoName2, "lblInfoName2", lblInfoNextZeroing, "lblInfoNextZeroing", 380);
    row(lblInfoName3, "lblInfoName3", lblInfoChannelAux, "lblInfoChannelAux", 700);
    row(Label17, "Label17", Label16, "Label16", 1020);
    picInfo->hide();
}

void frmCycleTime::buildGraphFrame() {
    Place(Frame7, this, "Frame7", {5460, 6200, 5280, 800}, "TxtTT_036");
    // Colours and text keys are matched by position, so a phase added to one array must go to the
    // same place in the other.
    const std::array<unsigned, 5> colours{0xFFFFFF, CycleColour::Warming, CycleColour::Ventilation,
                                          CycleColour::Measurement, CycleColour::Sample};
    const std::array<const char*, 5> keys{"TxtTT_089", "TxtTT_030", "TxtTT_016", "TxtTT_015", "TxtTT_032"};
    for (int k = 0; k < 5; ++k) {
        const int left = 60 + (k % 3) * 1720;
        const int top = 260 + (k / 3) * 260;
        QFrame*& shape = shapeLegend[static_cast<size_t>(k)];
        Place(shape, Frame7, ShapeNames[static_cast<size_t>(k)], {left, top + 30, 200, 200});
        shape->setFrameShape(QFrame::Box);
        // A child widget does not paint its own background by default; without this the palette
        // colour set below would not show.
        shape->setAutoFillBackground(true);
        QPalette p = shape->palette();
        const unsigned c = colours[static_cast<size_t>(k)];
        // Splits a 0xRRGGBB value into its parts, so 0xFFFFFF gives 255, 255, 255.
        p.setColor(QPalette::Window, QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        shape->setPalette(p);
        Place(lblLegend[static_cast<size_t>(k)], Frame7, LegendNames[static_cast<size_t>(k)], {left + 260, top, 1400, RowH},
              keys[static_cast<size_t>(k)]);
    }
    Place(frmCycleGraph, this, "frmCycleGraph", {120, 7080, 10620, 1500});
    graph = new CycleGraph(frmCycleGraph);
    graph->setObjectName(QStringLiteral("graph"));
    // Measured inside the group box, leaving 30 free on each side: 30 + 10560 + 30 = 10620, the
    // width of frmCycleGraph.
    graph->setGeometry(Tw{30, 30, 10560, 1440}.pixels());
}

} // namespace tervo
