#include "operation/frmCycleTime.h"

#include "core/AppContext.h"
#include "core/RegularFile.h"
#include "core/AppNotifier.h"
#include "core/CloseQuestion.h"
#include "core/ControlLoader.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/ValuePairs.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Dispatcher.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "link/WriteVerify.h"
#include "operation/CycleGraph.h"
#include "operation/CyclePicturePane.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>

namespace tervo {

namespace {

constexpr int WindowWidthTw = 10860;
constexpr int BaseHeightTw = 9960;
constexpr int RowLabelW = 1800;
constexpr int SpinLeft = 2000;
constexpr int SpinW = 1400;
constexpr int CountLeft = 3500;
constexpr int CountW = 1560;
constexpr int RowH = 255;

// The seven spinners in the order of spinners_.
enum SpinnerIndex { SpWarming, SpFull, SpVent, SpMeas, SpSample, SpFixed1, SpFixed2 };

// The option indexes of an input's actions.
constexpr std::array<int, 3> OptionIndexes{0, 1, 3};
constexpr std::array<const char*, 3> OptionKeys{"TxtTT_044", "TxtTT_012", "TxtTT_045"};
constexpr std::array<const char*, 4> OptionNames{"optInput1", "optInput2", "optInput3", "optInput4"};
constexpr std::array<const char*, 4> InfoNames{"txtInfo1", "txtInfo2", "txtInfo3", "txtInfo4"};
constexpr std::array<const char*, 4> TabSuffixes{" IN1", " IN2", " IN3", " IN4"};
constexpr std::array<const char*, 5> ShapeNames{"shapeLegend1", "shapeLegend2", "shapeLegend3", "shapeLegend4",
                                                "shapeLegend5"};
constexpr std::array<const char*, 5> LegendNames{"lblLegend1", "lblLegend2", "lblLegend3", "lblLegend4", "lblLegend5"};

QString Num(int v) {
    return QString::number(v);
}

} // namespace

frmCycleTime::frmCycleTime(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmCycleTime, WindowWidthTw, BaseHeightTw, Caption::Literal("Timetable"));
    type_ = UnitTypeCode(ctx_);
    centralVersion_ = CentralUnitVersionOf(ctx_);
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

// ---- Building the controls ----

QWidget* frmCycleTime::placeSpinner(QWidget*& member, QWidget* parent, const char* name, Tw at, const char* design) {
    PropertyBag stored;
    stored.write(QStringLiteral("BorderStyle"), int(tiklo::FixedSingle), 0);
    stored.write(QStringLiteral("FontName"), QString::fromLatin1(WindowFontFamily), QStringLiteral("arial"));
    stored.write(QStringLiteral("Value"), QString::fromLatin1(design), QStringLiteral("00:00:00"));
    ControlInterface* control = nullptr;
    member = ControlLoader().place(QString::fromLatin1(tiklo::kProgId), parent, &stored, &control);
    member->setObjectName(QString::fromLatin1(name));
    member->setGeometry(at.pixels());
    for (size_t i = 0; i < spinnerWidgets_.size(); ++i) {
        if (spinnerWidgets_[i] == nullptr) {
            spinnerWidgets_[i] = member;
            spinners_[i] = control;
            break;
        }
    }
    if (control != nullptr && QString::fromLatin1(design) != QLatin1String("00:00:00"))
        control->put(tiklo::ValueTime, QString::fromLatin1(design));
    return member;
}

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
    Place(lblManual, Frame2, "lblManual", {SpinLeft, 330, 3080, RowH}, "TxtTT_071");
    lblManual->hide();
    Place(lblTitle, Frame2, "lblTitle", {SpinLeft, 760, SpinW, RowH}, "Txt_HHMMSS");
    const auto row = [this](QLabel*& label, const char* labelName, const char* key, QWidget*& spin,
                            const char* spinName, const char* design, int top) {
        Place(label, Frame2, labelName, {120, top + 40, RowLabelW, RowH}, key);
        placeSpinner(spin, Frame2, spinName, {SpinLeft, top, SpinW, 330}, design);
    };
    row(Label8, "Label8", "TxtTT_029", DTPicker2, "DTPicker2", "00:00:00", 1060);
    row(Label20, "Label20", "TxtTT_006", DTFull, "DTFull", "00:00:00", 1460);
    row(Label21, "Label21", "TxtTT_005", DTvent, "DTvent", "00:00:00", 1860);
    row(Label4, "Label4", "TxtTT_004", DTMeasTime, "DTMeasTime", "00:00:00", 2260);
    row(Label15, "Label15", "TxtTT_032", DTSample, "DTSample", "00:00:00", 2660);
    row(Label3, "Label3", "TxtTT_091", TikloKit1, "TikloKit1", "00:01:00", 3060);
    row(Label13, "Label13", "TxtTT_092", TikloKit2, "TikloKit2", "00:02:00", 3460);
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
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, &frmCycleTime::Combo1_Click);

    const std::array<TimeRow, 5> rows{TimeRow::Warming, TimeRow::FullCycle, TimeRow::Ventilation, TimeRow::Measurement,
                                      TimeRow::Sample};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (spinners_[i] == nullptr)
            continue;
        const TimeRow r = rows[i];
        spinners_[i]->advise(tiklo::Change, [this, r](QVariantList&) { onSpinnerChange(r); });
    }
    for (int i : {SpFull, SpMeas, SpVent})
        if (spinners_[static_cast<size_t>(i)] != nullptr)
            spinners_[static_cast<size_t>(i)]->advise(tiklo::Lost, [this](QVariantList&) { CheckVentilationAgainstCycle(); });
}

void frmCycleTime::buildZeroingFrame() {
    Place(Frame3, this, "Frame3", {5460, 60, 5280, 4560}, "TxtTT_037");
    // The timetable rows, three columns of eight.
    Place(fraTimetable, Frame3, "fraTimetable", {60, 260, 5160, 4200});
    for (int i = 0; i < TimetableEntries; ++i) {
        const int left = 60 + (i / 8) * 1700;
        const int top = 60 + (i % 8) * 500;
        Place(Label1, i, fraTimetable, "Label1", {left, top + 40, 420, RowH}, Caption::Literal(Num(i + 1) + u'.'));
        Place(Check1, i, fraTimetable, "Check1", {left + 440, top + 40, 255, RowH});
        Place(DTPicker1, i, fraTimetable, "DTPicker1", {left + 720, top, 940, 330});
        DTPicker1[static_cast<size_t>(i)]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        connect(Check1[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this, i] { onTimetableCheck(i); });
        connect(DTPicker1[static_cast<size_t>(i)], &QTimeEdit::timeChanged, this, [this] {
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
    Place(mvCalendar, Picture1, "mvCalendar", {2100, 1250, 3000, 2400});
    mvCalendar->hide();
    Place(Label7, Picture1, "Label7", {60, 1300, 5040, 1800}, "TxtTT_025");
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(lblSwitchPos, Picture1, "lblSwitchPos", {60, 3300, 5040, RowH});
    lblSwitchPos->hide();
    connect(dtPaDrel, &QTimeEdit::timeChanged, this, [this] {
        if (!s_.NotReading)
            return;
        MarkChangedSettings();
        CycleDraw(false);
    });
    txtPaDrel->installEventFilter(this);
    connect(mvCalendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        mvCalendar->hide();
        txtPaDrel->show();
        lblPaDrel2->show();
        Label7->show();
        lblSwitchPos->hide();
        txtPaDrel->setText(ZeroingDateText(date, dateLocale()));
        MarkChangedSettings();
        cmdZapis->setFocus();
    });
    connect(txtPaDrel, &QLineEdit::editingFinished, this, &frmCycleTime::onZeroingDateLeft);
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
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("SSTab1Page%1").arg(k));
        SSTab1->addTab(page, QStringLiteral("IN%1").arg(k + 1));
        Place(fraInput, k, page, "fraInput", {60, 60, 2600, 1200});
        for (size_t o = 0; o < OptionIndexes.size(); ++o) {
            const int index = OptionIndexes[o];
            auto& options = optInput[static_cast<size_t>(k)];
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
    const std::array<unsigned, 5> colours{0xFFFFFF, CycleColour::Warming, CycleColour::Ventilation,
                                          CycleColour::Measurement, CycleColour::Sample};
    const std::array<const char*, 5> keys{"TxtTT_089", "TxtTT_030", "TxtTT_016", "TxtTT_015", "TxtTT_032"};
    for (int k = 0; k < 5; ++k) {
        const int left = 60 + (k % 3) * 1720;
        const int top = 260 + (k / 3) * 260;
        QFrame*& shape = shapeLegend[static_cast<size_t>(k)];
        Place(shape, Frame7, ShapeNames[static_cast<size_t>(k)], {left, top + 30, 200, 200});
        shape->setFrameShape(QFrame::Box);
        shape->setAutoFillBackground(true);
        QPalette p = shape->palette();
        const unsigned c = colours[static_cast<size_t>(k)];
        p.setColor(QPalette::Window, QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        shape->setPalette(p);
        Place(lblLegend[static_cast<size_t>(k)], Frame7, LegendNames[static_cast<size_t>(k)], {left + 260, top, 1400, RowH},
              keys[static_cast<size_t>(k)]);
    }
    Place(frmCycleGraph, this, "frmCycleGraph", {120, 7080, 10620, 1500});
    graph = new CycleGraph(frmCycleGraph);
    graph->setObjectName(QStringLiteral("graph"));
    graph->setGeometry(Tw{30, 30, 10560, 1440}.pixels());
}

// ---- Captions and arrangement ----

void frmCycleTime::LocaliseWorkModeWindow() {
    SetCaption(this, "TxtTT_001");
    LocaliseWindow(ctx_, this);
    // The rows' labels turn bold while their values differ from the unit's.
    FitMarkedTexts(this, {Label8, Label20, Label21, Label4, Label15, lblPaDrel1, lblPaDrel2, lblPaDrel3});
    for (QLabel* l : {lblInfoName1, lblInfoName2, lblInfoName3, Label17})
        l->setText(QString());
    lblInfoName1->setText(ctx_.text(QStringLiteral("TxtTT_007")) + u':');
    lblInfoName2->setText(ctx_.text(QStringLiteral("TxtTT_032a")) + u':');
    lblInfoName3->setText(ctx_.text(QStringLiteral("TxtTT_032")) + u':');
    Label17->setText(ctx_.text(QStringLiteral("TxtTT_032c")) + u':');
    for (int k = 0; k < 4; ++k)
        SSTab1->setTabText(k, ctx_.text(QStringLiteral("TxtTT_009")) + QString::fromLatin1(TabSuffixes[static_cast<size_t>(k)]));
    frmCycleGraph->setTitle(QString());
    QFont small = dtPaDrel->font();
    small.setPointSize(8);
    dtPaDrel->setFont(small);

    // The work-mode list.
    Combo1->clear();
    if (s_.ScheduledZeroingSupported)
        s_.ModeSwitchPresent = HasModeSwitch();
    for (const WorkModeItem& item : WorkModeList(type_, s_.ScheduledZeroingSupported, s_.ModeSwitchPresent))
        Combo1->addItem(ctx_.text(item.key), int(item.code));
    modeListSize_ = Combo1->count();
}

void frmCycleTime::ArrangeWorkModeTabs() {
    const bool standalone = IsStandaloneAnalyser(type_);
    if (standalone) {
        for (QLabel* l : {picIn1_VyrnElch, picIn1_padrel, picIn1_kolva, picIn2_kolva, lblInfoName3, lblInfoChannelAux})
            l->hide();
    }
    for (int k = 2; k < 4; ++k) {
        SSTab1->setTabEnabled(k, standalone);
        SSTab1->setTabVisible(k, standalone);
    }
}

void frmCycleTime::ShowTimeGroup(int group, bool visible) {
    Label18->hide();
    QList<QWidget*> members;
    switch (group) {
    case TimeGroup::Title:
        members = {lblTitle, Label6};
        break;
    case TimeGroup::FullCycle:
        members = {Label20, DTFull};
        break;
    case TimeGroup::VentilationCountdown:
        members = {lblTimePrzew};
        break;
    case TimeGroup::Measurement:
        members = {Label4, DTMeasTime, lblTimePomiar};
        break;
    case TimeGroup::Warming:
        members = {Label8, DTPicker2};
        break;
    case TimeGroup::Sample:
        members = {Label15, DTSample, lblTimeAuxiliary};
        break;
    case TimeGroup::PreStandby:
        members = {Label11};
        break;
    case TimeGroup::AfterRestart:
        members = {Label10};
        break;
    default:
        return;
    }
    for (QWidget* w : members)
        w->setVisible(visible);
}

void frmCycleTime::ApplyWorkModeBusyState(bool gateReadButton) {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    cmdOdczyt->setEnabled(!gateReadButton || !busy);
    for (QWidget* w : std::initializer_list<QWidget*>{DTvent, DTFull, DTMeasTime, DTSample, cmdZapis, Command1, Command2,
                                                      dtPaDrel, txtPaDrel, txtPaDrelPeriod, Command7, Command3})
        w->setEnabled(!busy);
    cmdZapis->setEnabled(!busy && unreadCells_.isEmpty());
    // A small central unit runs only the continuous cycle: its list stays disabled.
    Combo1->setEnabled(!busy && !IsSmallCentralUnit(type_));
    for (QGroupBox* f : fraInput)
        f->setEnabled(!busy);
    for (auto& options : optInput)
        for (int i : OptionIndexes)
            options[static_cast<size_t>(i)]->setEnabled(!busy);
    const auto enableSpinner = [this](int i, bool on) {
        if (ControlInterface* c = spinners_[static_cast<size_t>(i)])
            c->put(tiklo::Enabled, on);
        else
            spinnerWidgets_[static_cast<size_t>(i)]->setEnabled(on);
    };
    enableSpinner(SpVent, !busy);
    enableSpinner(SpFull, !busy);
    enableSpinner(SpMeas, !busy);
    enableSpinner(SpSample, !busy);
    enableSpinner(SpWarming, !busy && ctx_.get<CoreState>().ServiceMode);
    enableSpinner(SpFixed1, false);
    enableSpinner(SpFixed2, false);
    cmdOdczyt->setDefault(false);
    Command1->setDefault(false);
}

void frmCycleTime::ArrangeForWorkMode(bool gateReadButton) {
    const bool live = LiveReadingsOn();
    // The live-state panel and texts.
    picInfo->setVisible(live);
    picInfo->setFrameShape(QFrame::NoFrame);
    Label18->setVisible(live);
    for (QLabel* l : {lblInfoCycle, lblInfoNextZeroing, lblInfoChannelAux, Label16, lblTimePomiar, lblTimePrzew, Label9,
                      Label10})
        l->clear();
    if (!live)
        CycleDraw_ShowTime(-1, 0);
    ApplyWorkModeBusyState(gateReadButton);
    setWindowTitle(ctx_.text(QStringLiteral("TxtTT_001")));

    // Pictures of the inputs.
    const QString images = QDir(GetProgramFolder(ctx_)).filePath(QStringLiteral("image")) +
                           ctx_.get<CoreState>().PictureSubfolder;
    picIn1_kolva->setPixmap(QPixmap::fromImage(ReadRegularImage(images + QStringLiteral("/In1_kolvaIII_s.jpg"))));
    picIn2_kolva->setPixmap(QPixmap::fromImage(ReadRegularImage(images + QStringLiteral("/In2_kolvaIII_s.jpg"))));
    SSTab1->setEnabled(true);
    for (QLabel* l : {picIn1_kolva, picIn1_tervoird, picIn1_padrel, picIn1_VyrnElch})
        l->hide();
    if (type_ == 27)
        picIn1_tervoird->show();
    else if (type_ == 144)
        picIn1_padrel->show();
    else if (type_ == 152)
        picIn1_VyrnElch->show();
    else if (!IsStandaloneAnalyser(type_))
        picIn1_kolva->show();
    picIn2_kolva->setVisible(!IsStandaloneAnalyser(type_));

    // Reset, then the arrangement of the effective mode.
    lblSwitchPos->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{dtPaDrel, lblPaDrel1, txtPaDrel, lblPaDrel2, txtPaDrelPeriod,
                                                      lblPaDrel3, mvCalendar})
        w->hide();
    const int mode = EffectiveWorkMode(SelectedMode(), type_, centralVersion_, live, s_.ActiveMode);
    const WorkModeLayout layout =
        LayoutForWorkMode(mode, s_.ScheduledZeroingSupported, s_.CycleOptionBits[0] == 1, type_);
    timeGroupsShown_ = layout.timeGroups;
    for (int g : {TimeGroup::Title, TimeGroup::FullCycle, TimeGroup::VentilationCountdown, TimeGroup::Measurement,
                  TimeGroup::Warming, TimeGroup::Sample, TimeGroup::PreStandby, TimeGroup::AfterRestart})
        ShowTimeGroup(g, layout.timeGroups.count(g) != 0);
    Label21->show();
    DTvent->show();
    Label9->setVisible(layout.timeGroups.count(TimeGroup::Warming) != 0);
    Picture1->setVisible(layout.zeroingPanel);
    fraTimetable->setVisible(!layout.zeroingPanel);
    dtPaDrel->setVisible(layout.zeroingTime);
    lblPaDrel1->setVisible(layout.zeroingTime);
    txtPaDrel->setVisible(layout.zeroingDate);
    lblPaDrel2->setVisible(layout.zeroingDate);
    txtPaDrelPeriod->setVisible(layout.zeroingPeriod);
    lblPaDrel3->setVisible(layout.zeroingPeriod);
    Frame3->setTitle(ctx_.text(layout.frameKey));
    Label7->setText(ctx_.text(layout.noteKey));
    Label7->setVisible(!live);
    if (!layout.cycleCommands) {
        Command7->setEnabled(false);
        Command3->setEnabled(false);
    }
    if (!layout.inputTabs)
        SSTab1->setEnabled(false);
    frmCycleGraph->setVisible(layout.graph);
    Frame7->setVisible(layout.graph);

    // The timetable rows can be edited in the timetable mode (the second item) while live readings are off.
    const bool rowsEnabled = Combo1->currentIndex() == 1 && !live;
    for (int i = 0; i < TimetableEntries; ++i) {
        Check1[static_cast<size_t>(i)]->setEnabled(rowsEnabled);
        DTPicker1[static_cast<size_t>(i)]->setEnabled(rowsEnabled && Check1[static_cast<size_t>(i)]->isChecked());
    }

    // The window's height: the button frame under the graph, or under the input tabs without it.
    const QWidget* above = layout.graph ? static_cast<QWidget*>(frmCycleGraph) : static_cast<QWidget*>(SSTab1);
    int bottom = above->geometry().bottom() + 1;
    if (!layout.graph && picInfo->isVisibleTo(this))
        bottom = std::max(bottom, picInfo->geometry().bottom() + 1);
    Frame8->move(Frame8->x(), bottom + Twips(70));
    setFixedHeight(Frame8->geometry().bottom() + 1 + Twips(60));

    // A link that is down is made again; the connection does not start itself a second time.
    if (LinkMarkedFailed(ctx_) && !reconnecting_) {
        reconnecting_ = true;
        NawiazKontakt(ctx_);
        reconnecting_ = false;
        Frame8->setEnabled(true);
        Command1->setEnabled(true);
    }
    Label11->setVisible(live && layout.timeGroups.count(TimeGroup::PreStandby) != 0);
}

bool frmCycleTime::countdownRowShown(const QLabel* countdown) const {
    const auto shown = [this](int group) { return timeGroupsShown_.count(group) != 0; };
    if (countdown == Label9)
        return shown(TimeGroup::Warming);
    if (countdown == lblTimePrzew)
        return shown(TimeGroup::VentilationCountdown);
    if (countdown == lblTimePomiar)
        return shown(TimeGroup::Measurement);
    if (countdown == lblTimeAuxiliary)
        return shown(TimeGroup::Sample);
    if (countdown == Label11)
        return shown(TimeGroup::PreStandby);
    if (countdown == Label10)
        return shown(TimeGroup::AfterRestart);
    return true;
}

void frmCycleTime::ZdezaktywujWszystkieControlki() {
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(false);
}

void frmCycleTime::AktywujWszystkieControlki() {
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(true);
    cmdZapis->setEnabled(unreadCells_.isEmpty());
}

// ---- Reading and filling ----

CellRead frmCycleTime::readCell(int cell, MemoryType area) {
    const CellRead read = ReadCell(ctx_, cell, area);
    if (readingSettings_ && !read.ok)
        unreadCells_ << cell;
    return read;
}

bool frmCycleTime::HasModeSwitch() {
    const CellRead c = readCell(WorkModeCell::Displays);
    return c.ok && ((c.d[1] >> 7) & 1) != 0;
}

bool frmCycleTime::ReadWorkModeCells() {
    // The cell as read (the fill bytes of a lost answer too, which the window shows as unreadable)
    // and whether the unit answered; the time cells and the timetable stop at the first lost answer.
    const auto into = [this](int cell, CellBytes& to) {
        const CellRead read = readCell(cell);
        to = read.d;
        return read.ok;
    };
    if (!into(WorkModeCell::Warming, s_.WarmingCell) || !into(WorkModeCell::FullCycle, s_.FullCycleCell) ||
        !into(WorkModeCell::Ventilation, s_.VentilationCell) || !into(WorkModeCell::Measurement, s_.MeasurementCell))
        return false;
    for (int i = 0; i < TimetableEntries; ++i) {
        if (!into(WorkModeCell::FirstTimetable + i, s_.Timetable[static_cast<size_t>(i)]))
            return false;
    }
    if (!into(WorkModeCell::Sample, s_.SampleCell))
        return false;
    if (!IsStandaloneAnalyser(type_)) {
        const CellRead options = readCell(WorkModeCell::CycleOptions);
        if (!options.ok)
            return false;
        for (int b = 0; b < 8; ++b)
            s_.CycleOptionBits[static_cast<size_t>(b)] = (options.d[0] >> b) & 1;
    }
    // From here on a lost answer is noted in the cells not read (Save stays off) and the rest is read.
    const CellBytes inputs = readCell(WorkModeCell::InputActions).d;
    s_.InputActionsRead = inputs;
    s_.InputActionsEdited = inputs;
    s_.ModeSwitchPresent = HasModeSwitch();
    CellBytes modes = readCell(WorkModeCell::Modes).d;
    // A stand-alone analyser tells the mode it runs in its status answer, which the state display
    // keeps; its cell 0 byte 0 is only the mode last written, so it is not a second source.
    if (!IsStandaloneAnalyser(type_))
        s_.ActiveMode = (modes[0] == 0 && !s_.ModeSwitchPresent) ? WorkMode::None : modes[0];
    s_.ProgrammedMode = modes[3];
    if (ProgrammedModeInCell1(type_, centralVersion_))
        s_.ProgrammedMode = readCell(WorkModeCell::ProgrammedMode).d[3];
    modes = readCell(WorkModeCell::Modes).d;
    s_.ModesCell = modes;
    s_.ZeroingPeriodByte = modes[2];
    s_.ZeroingPeriod = ZeroingPeriodOf(modes[2]);
    if (IsSmallCentralUnit(type_))
        s_.ActiveMode = WorkMode::Continuous;
    const CellRead hold = readCell(WorkModeCell::OutputHold);
    if (!hold.ok)
        return false;
    s_.HoldTime = hold.d[2];
    s_.HoldFlag = hold.d[0];
    if (s_.ScheduledZeroingSupported) {
        const ZeroingCells cells = ZeroingCellsFor(type_);
        s_.ZeroingTimeCell = readCell(cells.time).d;
        s_.ZeroingDateCell = readCell(cells.date).d;
    }
    return true;
}

void frmCycleTime::selectMode(uint8_t code) {
    while (Combo1->count() > modeListSize_)
        Combo1->removeItem(Combo1->count() - 1);
    int index = Combo1->findData(int(code));
    if (index < 0) {
        // A mode the list does not offer gets an entry of its own, named by the byte the unit holds,
        // so that the window shows what it read and a save writes it back unchanged.
        const int held = code == WorkMode::None ? s_.ModesCell[0] : code;
        Combo1->addItem(UnlistedValueText(held), int(code));
        index = Combo1->count() - 1;
    }
    Combo1->setCurrentIndex(index);
}

void frmCycleTime::OdczytajTerminarz() {
    if (!s_.NotReading)
        return;
    s_.NotReading = false;
    const OperationScope operation(ctx_, this);
    unreadCells_.clear();
    readingSettings_ = true;
    ReadWorkModeCells();
    readingSettings_ = false;

    // Spinners from the time cells; the ventilation row shows minutes and seconds only.
    setSpinnerText(DTPicker2, BcdTimeText(s_.WarmingCell));
    s_.WarmingSeconds = spinnerSeconds(DTPicker2);
    setSpinnerText(DTFull, BcdTimeText(s_.FullCycleCell));
    CellBytes vent = s_.VentilationCell;
    vent[2] = 0;
    setSpinnerText(DTvent, BcdTimeText(vent));
    s_.VentilationSeconds = spinnerSeconds(DTvent);
    setSpinnerText(DTMeasTime, BcdTimeText(s_.MeasurementCell));
    s_.MeasurementSeconds = spinnerSeconds(DTMeasTime);
    setSpinnerText(DTSample, BcdTimeText(s_.SampleCell));

    // The work mode: the programmed mode right after load and save (firmware 16.4.0 or later, and
    // stand-alone analysers), the active mode otherwise.
    const bool keepsProgrammed = FirmwareKeepsProgrammedMode(centralVersion_);
    if ((IsStandaloneAnalyser(type_) || keepsProgrammed) && s_.FirstReadPending) {
        selectMode(s_.ProgrammedMode);
        s_.FirstReadPending = false;
    } else {
        selectMode(s_.ActiveMode);
        if (!keepsProgrammed && !IsStandaloneAnalyser(type_))
            Combo1->setVisible(s_.ActiveMode != WorkMode::ModeSwitch && !LiveReadingsOn());
    }
    if (Combo1->currentIndex() < 0 && Combo1->count() > 0)
        Combo1->setCurrentIndex(0);
    Combo1->setEnabled(!IsSmallCentralUnit(type_));

    for (int k = 0; k < 4; ++k) {
        const int option = InputOptionIndex(s_.InputActionsEdited[static_cast<size_t>(k)]);
        optInput[static_cast<size_t>(k)][static_cast<size_t>(option)]->setChecked(true);
        txtInfo[static_cast<size_t>(k)]->setText(InputActionText(s_.InputActionsEdited[static_cast<size_t>(k)]));
    }

    for (int i = 0; i < TimetableEntries; ++i) {
        const TimetableEntry e = DecodeTimetableCell(s_.Timetable[static_cast<size_t>(i)]);
        Check1[static_cast<size_t>(i)]->setChecked(e.on);
        DTPicker1[static_cast<size_t>(i)]->setEnabled(e.on);
        DTPicker1[static_cast<size_t>(i)]->setTime(QTime(e.hour, e.minute, e.second));
    }
    if (Combo1->currentIndex() >= 0 && s_.ScheduledZeroingSupported)
        fillZeroingControls();
    s_.ModeShown = SelectedMode();
    QWidget* const rows[] = {DTPicker2, DTFull, DTvent, DTMeasTime, DTSample};
    for (size_t r = 0; r < s_.TimesShown.size(); ++r)
        s_.TimesShown[r] = spinnerHms(rows[r]);
    for (int i = 0; i < TimetableEntries; ++i)
        s_.TimetableShown[static_cast<size_t>(i)] = rowEntry(i);
    s_.NotReading = true;
    if (!unreadCells_.isEmpty()) {
        cmdZapis->setEnabled(false);
        saveHeldForUnreadCells_ = true;
        tellUnreadCells();
    } else if (saveHeldForUnreadCells_) {
        cmdZapis->setEnabled(true);
        saveHeldForUnreadCells_ = false;
    }
}

void frmCycleTime::tellUnreadCells() {
    QStringList cells;
    for (const int cell : unreadCells_)
        cells << QString::number(cell);
    ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_NotRead"),
                              ctx_.text(QStringLiteral("TxtTT_NotRead")) + u' ' + cells.join(QStringLiteral(", ")),
                              QStringLiteral("TxtMsg_002"), ctx_.text(QStringLiteral("TxtMsg_002")), MsgButtons::Ok,
                              MsgIcon::Critical);
}

void frmCycleTime::fillZeroingControls() {
    const std::optional<QDate> date = DecodeZeroingDate(s_.ZeroingDateCell);
    const QDate shown = date.value_or(QDate::currentDate());
    s_.ZeroingDateRead = ZeroingDateText(shown, dateLocale());
    txtPaDrel->setText(s_.ZeroingDateRead);
    const ZeroingTime t = DecodeZeroingTime(s_.ZeroingTimeCell);
    dtPaDrel->setTime(QTime(t.hour, t.minute, t.second));
    s_.ZeroingTimeShown = dtPaDrel->time();
    // The period as the unit holds it, also one outside 1 to 30, which the unit takes as 1.
    const QSignalBlocker block(txtPaDrelPeriod);
    txtPaDrelPeriod->setText(Num(s_.ZeroingPeriodByte));
}

void frmCycleTime::LoadWorkModeWindow() {
    s_.ScheduledZeroingSupported = ScheduledZeroingSupportedFor(type_, CentralUnitVersionOf(ctx_));
    LocaliseWorkModeWindow();
    ArrangeWorkModeTabs();
    s_.NotReading = true;
    Timer1->stop();
    ApplyLiveReadingState();
    OdczytajTerminarz();
    PokazStanCyklu();
    MarkChangedSettings();
    ArrangeForWorkMode(false);
    CycleDraw(true);
}

void frmCycleTime::showEvent(QShowEvent* event) {
    ServiceWindow::showEvent(event);
    CheckVentilationAgainstCycle();
    CycleDraw(true);
}

// ---- Spinners ----

ControlInterface* frmCycleTime::controlOf(QWidget* spinner) const {
    for (size_t i = 0; i < spinnerWidgets_.size(); ++i)
        if (spinnerWidgets_[i] == spinner)
            return spinners_[i];
    return nullptr;
}

ControlInterface* frmCycleTime::spinner(const QString& name) const {
    for (size_t i = 0; i < spinnerWidgets_.size(); ++i)
        if (spinnerWidgets_[i] != nullptr && spinnerWidgets_[i]->objectName() == name)
            return spinners_[i];
    return nullptr;
}

int frmCycleTime::spinnerSeconds(QWidget* spinner) const {
    ControlInterface* c = controlOf(spinner);
    return c != nullptr ? c->get(tiklo::ValueSeconds).toInt() : 0;
}

void frmCycleTime::setSpinnerText(QWidget* spinner, const QString& text) {
    if (ControlInterface* c = controlOf(spinner))
        c->put(tiklo::ValueTime, text);
}

void frmCycleTime::setSpinnerSeconds(QWidget* spinner, int seconds) {
    if (ControlInterface* c = controlOf(spinner))
        c->put(tiklo::ValueSeconds, seconds);
}

QString frmCycleTime::spinnerText(QWidget* spinner) const {
    ControlInterface* c = controlOf(spinner);
    return c != nullptr ? c->get(tiklo::ValueTime).toString() : QString();
}

Hms frmCycleTime::spinnerHms(QWidget* spinner) const {
    ControlInterface* c = controlOf(spinner);
    if (c == nullptr)
        return {0, 0, 0};
    return {c->get(tiklo::Hour).toInt(), c->get(tiklo::Minute).toInt(), c->get(tiklo::Second).toInt()};
}

void frmCycleTime::onSpinnerChange(TimeRow row) {
    if (!s_.NotReading)
        return;
    s_.NotReading = false;
    QWidget* const widgets[] = {DTPicker2, DTFull, DTvent, DTMeasTime, DTSample};
    QWidget* w = widgets[static_cast<int>(row)];
    // A time still being typed is only drawn; the limits and the marking wait for the whole time.
    if (row != TimeRow::Sample && spinnerText(w).contains(u'_')) {
        s_.NotReading = true;
        CycleDraw(false);
        return;
    }
    // A limit applies to a time the user entered, not to the time as read standing in its row.
    const bool asRead = spinnerHms(w) == s_.TimesShown[static_cast<size_t>(row)];
    if (!ctx_.get<CoreState>().ServiceMode && !asRead) {
        const int seconds = spinnerSeconds(w);
        const int limited = LimitTimeSeconds(row, seconds);
        if (limited != seconds)
            setSpinnerSeconds(w, limited);
    }
    MarkChangedSettings();
    s_.NotReading = true;
    CycleDraw(false);
}

void frmCycleTime::CheckVentilationAgainstCycle() {
    const int full = spinnerSeconds(DTFull);
    // The rule binds two rows: where the mode's layout hides the full cycle it does not apply.
    if (DTFull->isVisibleTo(this) && DTvent->isVisibleTo(this)) {
        const Hms vent = spinnerHms(DTvent);
        const int ventilation = vent.minute.value_or(0) * 60 + vent.second.value_or(0);
        // Told once for each pair of times, not again at every focus change while nothing was edited
        // (a box at each change would also swallow the keys typed meanwhile).
        const std::pair<int, int> times{ventilation, full};
        if (ventilation >= full && ventilationToldFor_ != times) {
            ventilationToldFor_ = times;
            ctx_.ui().messageKey(QStringLiteral("TxtTT_079"), MsgButtons::Ok, MsgIcon::Information);
        } else if (ventilation < full) {
            ventilationToldFor_.reset();
        }
    }
    setSpinnerSeconds(DTFull, full);
}

// ---- Editing ----

QString frmCycleTime::InputActionText(uint8_t action) const {
    const QString key = InputActionKey(action);
    return key.isEmpty() ? QStringLiteral("???") : ctx_.text(key);
}

void frmCycleTime::onInputOption(int input, int index) {
    s_.InputActionsEdited[static_cast<size_t>(input)] = static_cast<uint8_t>(index);
    txtInfo[static_cast<size_t>(input)]->setText(InputActionText(static_cast<uint8_t>(index)));
    MarkChangedSettings();
}

void frmCycleTime::onTimetableCheck(int i) {
    DTPicker1[static_cast<size_t>(i)]->setEnabled(Check1[static_cast<size_t>(i)]->isChecked());
    MarkChangedSettings();
    CycleDraw(false);
}

bool frmCycleTime::eventFilter(QObject* watched, QEvent* event) {
    // A click into the date box opens the calendar on its date.
    if (watched == txtPaDrel && event->type() == QEvent::MouseButtonPress && txtPaDrel->isEnabled()) {
        mvCalendar->show();
        mvCalendar->raise();
        txtPaDrel->show();
        lblPaDrel2->show();
        Label7->hide();
        if (const std::optional<QDate> date = ParseZeroingDate(txtPaDrel->text(), dateLocale()))
            mvCalendar->setSelectedDate(*date);
    }
    return ServiceWindow::eventFilter(watched, event);
}

QLocale frmCycleTime::dateLocale() const {
    return QLocale();
}

bool frmCycleTime::Unload(bool byProgram) {
    if (ctx_.get<CoreState>().OperationBusy && !byProgram)
        return false;
    Timer1->stop();
    const CloseQuestion question{{QStringLiteral("TxtMsg_075"), QStringLiteral("TxtMsg_068")},
                                 QStringLiteral("TxtTT_001"),
                                 MsgIcon::Warning};
    if (!ConfirmClose(ctx_, s_.UnsavedChanges, question,
                      [this] { return settingsRead() && ZapiszNastawyCykli(); }))
        return false;
    s_.UnsavedChanges = false;
    return true;
}

void frmCycleTime::onZeroingDateLeft() {
    switch (CheckZeroingDate(txtPaDrel->text(), dateLocale())) {
    case ZeroingDateCheck::Accepted:
        break;
    case ZeroingDateCheck::OutOfRange:
        ctx_.ui().messageKey(QStringLiteral("TxtTT_082"), MsgButtons::Ok, MsgIcon::Information);
        txtPaDrel->setFocus();
        break;
    case ZeroingDateCheck::NotADate:
        ctx_.ui().messageKey(QStringLiteral("TxtTT_081"), MsgButtons::Ok, MsgIcon::Critical);
        txtPaDrel->setText(ZeroingDateText(ctx_.get<PcClock>().now().date(), dateLocale()));
        txtPaDrel->setFocus();
        break;
    }
    MarkChangedSettings();
}

// The period is checked when its edit is done (Enter, or the focus leaves the box): a period being
// typed is never replaced on its way.
void frmCycleTime::onPeriodChanged() {
    if (!s_.NotReading)
        return;
    if (!PeriodValid(PeriodNumber(txtPaDrelPeriod->text()))) {
        ctx_.ui().messageKey(QStringLiteral("TxtTT_077"), MsgButtons::Ok);
        const QSignalBlocker block(txtPaDrelPeriod);
        txtPaDrelPeriod->setText(QStringLiteral("1"));
    }
    MarkChangedSettings();
}

// ---- Marking ----

std::optional<uint8_t> frmCycleTime::SelectedMode() const {
    if (Combo1->currentIndex() < 0)
        return std::nullopt;
    return static_cast<uint8_t>(Combo1->currentData().toInt());
}

TimetableEntry frmCycleTime::rowEntry(int i) const {
    const QTime t = DTPicker1[static_cast<size_t>(i)]->time();
    return {t.hour(), t.minute(), t.second(), Check1[static_cast<size_t>(i)]->isChecked()};
}

void frmCycleTime::MarkChangedSettings() {
    bool any = false;
    const auto mark = [&any](QWidget* w, bool changed) {
        MarkChanged(w, changed);
        any = any || changed;
    };
    if (!IsSmallCentralUnit(type_)) {
        // Against the mode the fill selected: the list selects the active or the programmed mode as
        // the unit and its firmware keep them.
        mark(Combo1, SelectedMode() != s_.ModeShown);
    }
    const auto timeRow = [&](QWidget* label, QWidget* spin, TimeRow row) {
        mark(label, spinnerHms(spin) != s_.TimesShown[static_cast<size_t>(row)]);
    };
    timeRow(Label20, DTFull, TimeRow::FullCycle);
    timeRow(Label8, DTPicker2, TimeRow::Warming);
    timeRow(Label4, DTMeasTime, TimeRow::Measurement);
    timeRow(Label15, DTSample, TimeRow::Sample);
    timeRow(Label21, DTvent, TimeRow::Ventilation);
    for (int k = 0; k < 4; ++k) {
        auto& options = optInput[static_cast<size_t>(k)];
        for (int i : OptionIndexes)
            MarkChanged(options[static_cast<size_t>(i)], false);
        const bool changed = s_.InputActionsEdited[static_cast<size_t>(k)] != s_.InputActionsRead[static_cast<size_t>(k)];
        mark(options[static_cast<size_t>(InputOptionIndex(s_.InputActionsEdited[static_cast<size_t>(k)]))], changed);
    }
    for (int i = 0; i < TimetableEntries; ++i)
        mark(Label1[static_cast<size_t>(i)], rowEntry(i) != s_.TimetableShown[static_cast<size_t>(i)]);
    if (s_.ScheduledZeroingSupported) {
        mark(lblPaDrel1, dtPaDrel->time() != s_.ZeroingTimeShown);
        if (!s_.ZeroingDateRead.isEmpty()) {
            const std::optional<QDate> read = ParseZeroingDate(s_.ZeroingDateRead, dateLocale());
            const std::optional<QDate> edited = ParseZeroingDate(txtPaDrel->text(), dateLocale());
            mark(lblPaDrel2, read != edited);
        }
        mark(lblPaDrel3, PeriodNumber(txtPaDrelPeriod->text()) != s_.ZeroingPeriodByte);
    }
    s_.UnsavedChanges = any;
}

// ---- Work-mode list ----

void frmCycleTime::Combo1_Click() {
    ArrangeForWorkMode(false);
    MarkChangedSettings();
    CycleDraw(true);
    if (SelectedMode().value_or(WorkMode::Continuous) != WorkMode::ModeSwitch)
        s_.LastRealModeIndex = Combo1->currentIndex();
}

// ---- Save and defaults ----

bool frmCycleTime::settingsRead() {
    if (unreadCells_.isEmpty())
        return true;
    tellUnreadCells();
    return false;
}

void frmCycleTime::cmdZapis_Click() {
    if (!settingsRead())
        return;
    if (FirmwareKeepsProgrammedMode(centralVersion_) && SelectedMode() == WorkMode::ModeSwitch &&
        SelectedMode() != s_.ModeShown) {
        ctx_.ui().message(QStringLiteral(
            "Wybrany tryb nie zostanie zapisany. Jest to tryb wyzwalany przełącznikiem trybu pracy"));
        Combo1->setCurrentIndex(s_.LastRealModeIndex);
        return;
    }
    const OperationScope operation(ctx_, this);
    setEnabled(false);
    ZapiszNastawyCykli();
    s_.FirstReadPending = true;
    OdczytajTerminarz();
    MarkChangedSettings();
    CycleDraw(true);
    CycleDraw_TimetableCheck();
    setEnabled(true);
}

bool frmCycleTime::ZapiszNastawyCykli() {
    const OperationScope operation(ctx_, this, OperationScope::Busy, [this] { ArrangeForWorkMode(true); });

    // Every write is one command; the save stops at the first that gets no answer, and its failure box
    // names that cell (or the store command).
    QString failedStep;
    bool storeFailed = false;
    const auto byteWrite = [&](int cell, uint8_t offset, uint8_t value) {
        const bool written = WriteCellByte(ctx_, cell, offset, value);
        if (!written)
            failedStep = Num(cell);
        return written;
    };
    const auto cellWrite = [&](int cell, const CellBytes& b) {
        const bool written = WriteCellData(ctx_, cell, b[0], b[1], b[2], b[3]).ok;
        if (!written)
            failedStep = Num(cell);
        return written;
    };
    // A time row the user left alone is written back as read.
    const auto timeWrite = [&](int cell, QWidget* spin, TimeRow row, const CellBytes& asRead) {
        const Hms t = spinnerHms(spin);
        if (t == s_.TimesShown[static_cast<size_t>(row)])
            return cellWrite(cell, asRead);
        return cellWrite(cell, {static_cast<uint8_t>(ToBcd(t.second.value_or(0))),
                                static_cast<uint8_t>(ToBcd(t.minute.value_or(0))),
                                static_cast<uint8_t>(ToBcd(t.hour.value_or(0))), 0});
    };
    const auto writeAll = [&]() -> bool {
        if (!IsSmallCentralUnit(type_)) {
            if (Combo1->currentIndex() < 0 && Combo1->count() > 0)
                Combo1->setCurrentIndex(0);
            const uint8_t mode = SelectedMode().value_or(WorkMode::Continuous);
            if (mode == WorkMode::InputStart && !InputStartHasRestart(type_, s_.InputActionsEdited))
                ctx_.ui().messageKey(QStringLiteral("TxtMsg_147"), MsgButtons::Ok, MsgIcon::Warning,
                                     QStringLiteral("TxtMsg_002"));
            // A mode the user left alone goes back into each byte as read.
            const bool modeKept = SelectedMode() == s_.ModeShown;
            const auto modeByte = [&](uint8_t asRead) { return modeKept ? asRead : mode; };
            if (ProgrammedModeInCell1(type_, centralVersion_)) {
                if (!byteWrite(WorkModeCell::ProgrammedMode, 3, modeByte(s_.ProgrammedMode)))
                    return false;
            } else if (IsStandaloneAnalyser(type_)) {
                if (!byteWrite(WorkModeCell::Modes, 3, modeByte(s_.ModesCell[3])))
                    return false;
            } else if (!byteWrite(WorkModeCell::Modes, 0, modeByte(s_.ModesCell[0]))) {
                return false;
            }
            if (!byteWrite(WorkModeCell::Modes, 0, modeByte(s_.ModesCell[0])))
                return false;
        }
        for (int i = 0; i < TimetableEntries; ++i) {
            const TimetableEntry entry = rowEntry(i);
            const bool kept = entry == s_.TimetableShown[static_cast<size_t>(i)];
            if (!cellWrite(WorkModeCell::FirstTimetable + i,
                           kept ? s_.Timetable[static_cast<size_t>(i)] : EncodeTimetableEntry(entry)))
                return false;
        }
        if (!timeWrite(WorkModeCell::Warming, DTPicker2, TimeRow::Warming, s_.WarmingCell) ||
            !timeWrite(WorkModeCell::FullCycle, DTFull, TimeRow::FullCycle, s_.FullCycleCell) ||
            !timeWrite(WorkModeCell::Ventilation, DTvent, TimeRow::Ventilation, s_.VentilationCell) ||
            !timeWrite(WorkModeCell::Measurement, DTMeasTime, TimeRow::Measurement, s_.MeasurementCell))
            return false;
        if (!(type_ >= 41 && type_ <= 47) && !timeWrite(WorkModeCell::Sample, DTSample, TimeRow::Sample, s_.SampleCell))
            return false;
        for (uint8_t k = 0; k < 4; ++k)
            if (!byteWrite(WorkModeCell::InputActions, k, s_.InputActionsEdited[k]))
                return false;
        if (s_.ScheduledZeroingSupported) {
            const ZeroingCells cells = ZeroingCellsFor(type_);
            // The time, date and period the user left alone go back as read.
            const QTime t = dtPaDrel->time();
            const CellBytes time = t == s_.ZeroingTimeShown ? s_.ZeroingTimeCell
                                                             : EncodeTimeCell(t.hour(), t.minute(), t.second());
            if (!cellWrite(cells.time, time))
                return false;
            s_.ZeroingTimeCell = time;
            const std::optional<QDate> date = ParseZeroingDate(txtPaDrel->text(), dateLocale());
            const bool dateKept = !s_.ZeroingDateRead.isEmpty() && date == ParseZeroingDate(s_.ZeroingDateRead, dateLocale());
            if (date && !cellWrite(cells.date, dateKept ? s_.ZeroingDateCell : EncodeZeroingDate(*date)))
                return false;
            const int period = PeriodNumber(txtPaDrelPeriod->text());
            const uint8_t periodByte = period == s_.ZeroingPeriodByte ? s_.ZeroingPeriodByte
                                       : static_cast<uint8_t>(PeriodValid(period) ? period : 1);
            if (!byteWrite(WorkModeCell::Modes, 2, periodByte))
                return false;
        }
        storeFailed = !SendStoreSettings(ctx_, 0);
        return !storeFailed;
    };
    const bool saved = writeAll();
    if (saved) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_001"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("TxtMsg_002"));
    } else {
        QString text = ctx_.text(QStringLiteral("TxtMsg_006"));
        if (!failedStep.isEmpty())
            text += u'\n' + ctx_.text(QStringLiteral("TxtTT_NotSaved")) + u' ' + failedStep;
        else if (storeFailed)
            text += u'\n' + ctx_.text(QStringLiteral("TxtTT_NotStored"));
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_006"), text, QStringLiteral("TxtMsg_002"),
                                  ctx_.text(QStringLiteral("TxtMsg_002")), MsgButtons::Ok, MsgIcon::Critical);
    }
    return saved;
}

void frmCycleTime::Command2_Click() {
    if (ctx_.ui().messageKey(QStringLiteral("TxtMsg_148"), MsgButtons::YesNo, MsgIcon::Question,
                             QStringLiteral("TxtMsg_002")) == MsgResult::Yes) {
        const OperationScope operation(ctx_, this);
        WriteDefaults();
    }
    const OperationScope operation(ctx_, this);
    OdczytajTerminarz();
    PokazStanCyklu();
    MarkChangedSettings();
    CycleDraw(true);
}

void frmCycleTime::WriteDefaults() {
    std::vector<CellWrite> writes;
    for (int i = 0; i < TimetableEntries; ++i)
        writes.push_back(CellWrite::WholeCell(WorkModeCell::FirstTimetable + i, {0, 0, 0, TimetableEntryOff}));
    writes.push_back(CellWrite::Byte(WorkModeCell::Modes, 0,
                                     IsSmallCentralUnit(type_) ? WorkMode::ModeSwitch : WorkMode::Continuous));
    for (const auto& [cell, bytes] : std::array<std::pair<int, CellBytes>, 5>{{
             {WorkModeCell::Warming, EncodeTimeCell(0, 15, 0)},
             {WorkModeCell::FullCycle, EncodeTimeCell(2, 0, 0)},
             {WorkModeCell::Ventilation, EncodeTimeCell(0, 15, 0)},
             {WorkModeCell::Sample, EncodeTimeCell(0, 2, 0)},
             {WorkModeCell::Measurement, EncodeTimeCell(1, 45, 0)},
         }})
        writes.push_back(CellWrite::WholeCell(cell, bytes));
    writes.push_back(CellWrite::Byte(WorkModeCell::InputActions, 0, InputAction::Restart));
    writes.push_back(CellWrite::Byte(WorkModeCell::InputActions, 1, InputAction::Nothing));

    // The defaults depend on nothing the window read, but the link writes no cell whose read failed in
    // this window. Such a cell is read again first: when the unit answers now the defaults go out
    // whole, else nothing is written and the user is told which cells, so that the unit is never left
    // with some defaults in its working memory and none stored.
    if (const std::shared_ptr<ReadLedger>& ledger = unitBinding().ledger) {
        const uint8_t address = unit().address();
        QList<int> unread;
        for (const CellWrite& write : writes) {
            const uint16_t cell = write.cell.value();
            if (unread.contains(cell) || !ledger->unread(address, cell))
                continue;
            if (!ReadCell(ctx_, cell).ok)
                unread << cell;
        }
        if (!unread.isEmpty()) {
            QStringList cells;
            for (const int cell : unread)
                cells << Num(cell);
            ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_NotRead"),
                                      ctx_.text(QStringLiteral("TxtTT_NotRead")) + u' ' + cells.join(QStringLiteral(", ")),
                                      QStringLiteral("TxtMsg_002"), ctx_.text(QStringLiteral("TxtMsg_002")),
                                      MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }

    // The writes stop at the first that gets no answer, and end with the store command so that the
    // defaults outlast a power cut.
    const auto written = [&] {
        for (const CellWrite& write : writes) {
            const bool answered = write.count == 4
                                      ? WriteCellData(ctx_, write.cell, write.bytes[0], write.bytes[1], write.bytes[2],
                                                      write.bytes[3])
                                            .ok
                                      : WriteCellByte(ctx_, write.cell, write.offset, write.bytes[write.offset]);
            if (!answered)
                return false;
        }
        return SendStoreSettings(ctx_, 0);
    };
    if (written())
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_066"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("TxtMsg_002"));
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_043"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("TxtMsg_002"));
}

// ---- Graph ----

void frmCycleTime::CycleDraw(bool fromDevice, bool showSample) {
    if (!s_.NotReading || graph == nullptr)
        return;
    CycleGraphInput in;
    in.timetableLayout = !Picture1->isVisibleTo(Frame3);
    in.showSample = showSample && !IsStandaloneAnalyser(type_);
    shapeLegend[4]->setVisible(in.showSample);
    lblLegend[4]->setVisible(in.showSample);
    if (fromDevice) {
        const ZeroingTime start = DecodeZeroingTime(s_.ZeroingTimeCell);
        in.startSeconds = start.hour * 3600 + start.minute * 60 + start.second;
        in.fullCycle = DecodeTimeCell(s_.FullCycleCell).seconds();
        in.ventilation = DecodeTimeCell(s_.VentilationCell).seconds();
        in.measurement = DecodeTimeCell(s_.MeasurementCell).seconds();
        in.sample = DecodeTimeCell(s_.SampleCell).seconds();
        in.warmingSeconds = DecodeTimeCell(s_.WarmingCell).seconds();
        for (int i = 0; i < TimetableEntries; ++i)
            in.entries[static_cast<size_t>(i)] = DecodeTimetableCell(s_.Timetable[static_cast<size_t>(i)]);
    } else {
        const QTime start = dtPaDrel->time();
        in.startSeconds = start.hour() * 3600 + start.minute() * 60 + start.second();
        in.fullCycle = spinnerSeconds(DTFull);
        in.ventilation = spinnerSeconds(DTvent);
        in.measurement = spinnerSeconds(DTMeasTime);
        in.sample = spinnerSeconds(DTSample);
        in.warmingSeconds = s_.WarmingSeconds;
        for (int i = 0; i < TimetableEntries; ++i)
            in.entries[static_cast<size_t>(i)] = rowEntry(i);
    }
    in.warmingSeconds = s_.WarmingSeconds;
    in.warmingPhase = LiveReadingsOn() && phase_ == PhaseCode::Warming;
    in.warmingElapsed = elapsed_;
    in.clockSeconds = clockSeconds_;
    graph->draw(in);
}

void frmCycleTime::CycleDraw_ShowTime(int secondsOfDay, int phase) {
    graph->showTime(secondsOfDay, phase);
}

void frmCycleTime::CycleDraw_TimetableCheck() {
    if (Picture1->isVisibleTo(Frame3))
        return;
    const int busy = DecodeTimeCell(s_.VentilationCell).seconds() + DecodeTimeCell(s_.MeasurementCell).seconds();
    if (FindTimetableOverlap(s_.Timetable, busy))
        ctx_.ui().messageKey(QStringLiteral("TxtTT_083"), MsgButtons::Ok, MsgIcon::Information);
}

// ---- Live readings ----

bool frmCycleTime::LiveReadingsOn() const {
    return Timer1 != nullptr && Timer1->running();
}

void frmCycleTime::cmdOdczyt_Click() {
    recordingCalls_ = 1000;
    if (LiveReadingsOn())
        Timer1->stop();
    else
        Timer1->start();
    const bool live = LiveReadingsOn();
    if (live) {
        lblManual->setText(Combo1->currentText());
        lblManual->show();
        Combo1->hide();
    } else {
        CycleDraw_ShowTime(-1, 0);
        Combo1->show();
        selectMode(s_.ProgrammedMode);
    }
    ApplyLiveReadingState();
    Combo1->setVisible(!LiveReadingsOn());
    lblManual->setVisible(LiveReadingsOn());
    lblManual->setText(Combo1->currentText());
}

void frmCycleTime::ApplyLiveReadingState() {
    // While the live readings run, their reading holds OperationBusy.
    const bool live = LiveReadingsOn();
    webStanCyklu->setGeometry(Frame3->geometry());
    webStanCyklu->setVisible(live && !IsStandaloneAnalyser(type_));
    webStanCyklu->raise();
    Label7->setVisible(!live);
    cmdOdczyt->setText(ctx_.text(live ? QStringLiteral("TxtTT_041") : QStringLiteral("TxtTT_040")));
    cmdOdczyt->setStyleSheet(live ? QStringLiteral("background-color: rgb(255, 128, 128);") : QString());
    if (live) {
        OdczytajTerminarz();
        PokazStanCyklu();
        MarkChangedSettings();
        CycleDraw(true);
    }
    ArrangeForWorkMode(false);
}

void frmCycleTime::Timer1_Timer() {
    // A unit that did not give its state at the last display ends the live readings.
    if (!lastDisplayAnswered_) {
        Timer1->stop();
        ArrangeForWorkMode(false);
        emit ctx_.notifier().UpdateMainMenus();
        return;
    }
    // A display still waiting for the unit lets this tick pass; the status bar says so.
    if (StateDisplayBusy_ || ctx_.get<LinkState>().ExchangeBusy) {
        ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtTT_080")));
        return;
    }
    PokazStanCyklu();
    reloadAfterModeChange();
}

void frmCycleTime::reloadAfterModeChange() {
    // A change of the unit's active mode, seen during the display, reloads the window once the
    // display has ended.
    if (!reloadPending_)
        return;
    reloadPending_ = false;
    if (!LiveReadingsOn())
        return;
    cmdOdczyt_Click();
    LoadWorkModeWindow();
    cmdOdczyt_Click();
    // The reload shows the unit as it is now; what its own state displays saw is not a new change.
    reloadPending_ = false;
}

int frmCycleTime::ReadWorkPhase() {
    const Answer status = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{1});
    if (!status.ok)
        return PhaseCode::Unknown;
    return status[5] & 0x0F;
}

void frmCycleTime::PokazStanCyklu() {
    if (!s_.NotReading || StateDisplayBusy_)
        return;
    StateDisplayBusy_ = true;
    const OperationScope operation(ctx_, this);
    const LinkState& ls = ctx_.get<LinkState>();
    CycleStateRequest request;
    request.type = type_;
    request.scheduledZeroing = s_.ScheduledZeroingSupported;
    request.readActiveMode = true;
    request.firmwareMajor = ls.UnitVersionNumbers[unit().device % LinkState::DeviceCount][0][0];
    request.activeModeInCell0 = !IsStandaloneAnalyser(type_) && ProgrammedModeInCell1(type_, centralVersion_);
    request.lastTypeWithoutAuxText = 47;
    request.activeMode = s_.ActiveMode;
    request.selectedMode = SelectedMode();
    request.shownStateText = lblInfoCycle->text();
    request.warmingSeconds = s_.WarmingSeconds;
    request.ventilationSeconds = s_.VentilationSeconds;
    request.measurementSeconds = s_.MeasurementSeconds;
    request.sampleSeconds = spinnerSeconds(DTSample);
    request.graphVentilation = graph->inputDrawn().ventilation;
    request.holdTime = s_.HoldTime;
    request.holdFlag = s_.HoldFlag == 1;
    const CycleState state = ReadCycleState(ctx_, request);
    lastDisplayAnswered_ = state.statusRead;

    if (state.clockRead) {
        graph->setMarkerText(state.clockText + state.trackLabel);
        if (state.activeMode) {
            // A change of the mode the unit runs reloads the window once this tick has ended.
            const uint8_t active = *state.activeMode;
            if (!IsStandaloneAnalyser(type_))
                Text1->setText(Num(s_.ProgrammedMode) + u' ' + Num(active));
            if (active != s_.ActiveMode && LiveReadingsOn()) {
                if (!IsStandaloneAnalyser(type_))
                    lblManual->setText(Num(active));
                reloadPending_ = true;
            }
            s_.ActiveMode = active;
        }
        const QDateTime& now = state.unitTime;
        setWindowTitle(ctx_.text(QStringLiteral("TxtTT_001")) + QStringLiteral(" [") +
                       QLocale().toString(now, QLocale::ShortFormat) + u']');
        clockSeconds_ = now.time().hour() * 3600 + now.time().minute() * 60 + now.time().second();
    }
    QString stateText, durationText, nextZeroingText, auxText;
    if (state.statusRead) {
        phase_ = state.status.phase;
        elapsed_ = state.elapsed;
        nextStartText_ = state.nextStartText;
        CycleDraw_ShowTime(clockSeconds_, phase_);
        Label10->hide();
        Label11->hide();
        modeSwitchShown_ = state.modeSwitchDisplay;
        const LiveDisplayTexts& t = state.texts;
        ShowCountdowns(*this, t);
        if (modeSwitchShown_) {
            lblSwitchPos->raise();
            lblSwitchPos->show();
            lblSwitchPos->setText(ctx_.text(QStringLiteral("TxtTT_096")) + u' ' + state.switchPositionText);
            lblInfoName2->hide();
            lblTimePrzew->setVisible(t.ventilation.shown);
            if (t.pictureShown)
                webStanCyklu->setVisible(*t.pictureShown && LiveReadingsOn() && !IsStandaloneAnalyser(type_));
        } else {
            lblSwitchPos->hide();
            lblInfoName2->show();
        }
        stateText = t.state;
        durationText = t.phaseDuration;
        nextZeroingText = state.nextZeroingText;
        auxText = state.auxText;
    }
    ShowCyclePicture(phase_, state.auxiliary, state.status.statusBit(1));
    lblInfoCycle->setText(stateText);
    Label16->setText(durationText);
    lblInfoNextZeroing->setText(nextZeroingText);
    lblInfoChannelAux->setText(auxText);
    StateDisplayBusy_ = false;
    Text1->clear();
}

void frmCycleTime::ShowCyclePicture(int phase, bool auxiliary, bool mainOnly) {
    const bool animated = ctx_.get<ServiceWindowState>().UnitOptionBits[4] == 1;
    const bool track = (ctx_.get<LinkState>().StatusReplyByte4 & 1) != 0;
    webStanCyklu->showPicture(
        CyclePicturePath(GetProgramFolder(ctx_), phase, type_, auxiliary, mainOnly, animated, track));
}

// ---- Routines for other callers ----

void frmCycleTime::SetUnitClockFromComputer() {
    const OperationScope operation(ctx_, this);
    const QDateTime now = ctx_.get<PcClock>().now();
    const auto bcd = [](int v) { return static_cast<uint8_t>(ToBcd(v)); };
    const Answer set = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::SetClock,
                                 FrameData{bcd(now.time().second()), bcd(now.time().minute()), bcd(now.time().hour()),
                                           bcd(now.date().day()), bcd(now.date().month()),
                                           bcd(now.date().year() % 100)});
    if (set.ok)
        ctx_.ui().message(QStringLiteral("Ustawiono czas wg czasu komputera!"));
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmCycleTime::OdczytyNaDysk(const QString& filePath, const QString& value) {
    // Every second call writes; a toggle of the live readings makes the next call write.
    if (++recordingCalls_ % 2 == 0)
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    const QDateTime now = ctx_.get<PcClock>().now();
    const QString line = u'"' + QLocale().toString(now.date(), QLocale::ShortFormat) + u' ' +
                         now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("\";\"") + value +
                         QStringLiteral("\";\n");
    file.write(line.toUtf8());
}

void frmCycleTime::ShowTrackBytes() {
    const OperationScope operation(ctx_, this);
    const CellRead track = readCell(0, LiveArea::Track);
    if (!track.ok)
        return; // the label keeps what it showed: no bytes came
    const CellBytes& b = track.d;
    lblInfoChannelAux->setText(QStringLiteral("EvenCycle: ") + Num(b[3] & 1) + QStringLiteral(", OverDraft: ") +
                               Num((b[3] >> 2) & 1) + QStringLiteral(", BYTE: ") + Num(b[0]) + QStringLiteral(", ") +
                               Num(b[1]) + QStringLiteral(", ") + Num(b[2]) + QStringLiteral(", ") + Num(b[3]));
}

int frmCycleTime::DaysInMonth(int year, int month) {
    return QDate(year, month, 1).addMonths(1).addDays(-1).day();
}

// ---- Cycle commands ----

void frmCycleTime::Command7_Click() {
    if (ctx_.ui().messageKey(QStringLiteral("TxtTT_067"), MsgButtons::YesNo, MsgIcon::Warning,
                             QStringLiteral("TxtTT_027")) == MsgResult::Yes)
        SendCycleCommand(InputAction::Restart);
}

void frmCycleTime::Command3_Click() {
    if (ctx_.ui().messageKey(QStringLiteral("TxtTT_066"), MsgButtons::YesNo, MsgIcon::Warning,
                             QStringLiteral("TxtTT_045")) == MsgResult::Yes)
        SendCycleCommand(InputAction::Standby);
}

void frmCycleTime::SendCycleCommand(uint8_t action) {
    const OperationScope operation(ctx_, this);
    const int phase = ReadWorkPhase();
    switch (CheckCycleCommand(phase)) {
    case CycleCommandCheck::RefusedWarming:
        ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_090"),
                                  ctx_.text(QStringLiteral("TxtTT_090")) + u'\n' + ctx_.text(QStringLiteral("TxtTT_043")),
                                  {}, {}, MsgButtons::Ok, MsgIcon::Warning);
        return;
    case CycleCommandCheck::RefusedPhase:
        ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_043"),
                                  ctx_.text(QStringLiteral("TxtTT_043")) + QStringLiteral("---") + Num(phase), {}, {},
                                  MsgButtons::Ok, MsgIcon::Warning);
        return;
    case CycleCommandCheck::Send:
        break;
    }
    // A command the unit did not answer is told; the window then shows the unit as it was.
    if (!SendStoreSettings(ctx_, action)) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    WaitSeconds(ctx_, 1);
    OdczytajTerminarz();
    phase_ = ReadWorkPhase();
    MarkChangedSettings();
    CycleDraw(true);
}

} // namespace tervo
