// The work-mode window's captions and its arrangement by work mode: what shows and what is enabled.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/RegularFile.h"
#include "core/Startup.h"
#include "core/WindowKit.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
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

// Indexed by tab number; the leading space separates the suffix from the translated word before
// it.
constexpr std::array<const char*, 4> TabSuffixes{" IN1", " IN2", " IN3", " IN4"};

} // namespace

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
    // HasModeSwitch reads a cell from the unit, so building the list can involve an exchange. A
    // lost answer counts as no mode switch; ReadWorkModeCells sets the flag again later.
    if (s_.ScheduledZeroingSupported)
        s_.ModeSwitchPresent = HasModeSwitch();
    // The mode code travels as item data, which SelectedMode and selectMode use. List positions
    // differ between units and must not be taken for codes.
    for (const WorkModeItem& item : WorkModeList(type_, s_.ScheduledZeroingSupported, s_.ModeSwitchPresent))
        Combo1->addItem(ctx_.text(item.key), int(item.code));
    // Marks where the offered modes end. selectMode may append an entry for an unlisted mode and
    // removes everything beyond this count on its next call: with 5 offered modes, the extra entry
    // sits at index 5.
    modeListSize_ = Combo1->count();
}

void frmCycleTime::ArrangeWorkModeTabs() {
    const bool standalone = IsStandaloneAnalyser(type_);
    if (standalone) {
        for (QLabel* l : {picIn1_VyrnElch, picIn1_padrel, picIn1_kolva, picIn2_kolva, lblInfoName3, lblInfoChannelAux})
            l->hide();
    }
    // Tabs IN3 and IN4 exist only for stand-alone analysers; the other types keep IN1 and IN2.
    for (int k = 2; k < 4; ++k) {
        SSTab1->setTabEnabled(k, standalone);
        SSTab1->setTabVisible(k, standalone);
    }
}

// Shows or hides a row as a whole, caption, spinner and countdown together, so that no part of it
// is left behind. The ventilation caption and spinner belong to no group; ArrangeForWorkMode shows
// them itself.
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

// With gateReadButton false the live-readings button stays enabled even while busy. It has to,
// because live readings themselves hold OperationBusy and this button is what stops them.
void frmCycleTime::ApplyWorkModeBusyState(bool gateReadButton) {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    cmdOdczyt->setEnabled(!gateReadButton || !busy);
    for (QWidget* w : std::initializer_list<QWidget*>{DTvent, DTFull, DTMeasTime, DTSample, cmdZapis, Command1, Command2,
                                                      dtPaDrel, txtPaDrel, txtPaDrelPeriod, Command7, Command3})
        w->setEnabled(!busy);
    // Narrows what the loop above has just set, so it must follow it: Save also needs every cell
    // to have been read.
    cmdZapis->setEnabled(!busy && unreadCells_.isEmpty());
    // A small central unit runs only the continuous cycle: its list stays disabled.
    Combo1->setEnabled(!busy && !IsSmallCentralUnit(type_));
    for (QGroupBox* f : fraInput)
        f->setEnabled(!busy);
    for (auto& options : optInput)
        for (int i : OptionIndexes)
            options[static_cast<size_t>(i)]->setEnabled(!busy);
    // A spinner slot without a ControlInterface falls back to its plain widget, so both kinds take
    // the same call.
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
    // The warming time can be changed only in service mode.
    enableSpinner(SpWarming, !busy && ctx_.get<CoreState>().ServiceMode);
    // The two fixed spinners are for display only, whether busy or not.
    enableSpinner(SpFixed1, false);
    enableSpinner(SpFixed2, false);
    cmdOdczyt->setDefault(false);
    Command1->setDefault(false);
}

// Rebuilds the window for the effective mode: it clears the live texts, applies the busy state,
// resets the mode's controls and then lays them out. It is called after a change of mode, of live
// state or of the values read, and may also start a reconnection to the unit.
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
    // The busy state comes first because it enables controls broadly; the mode's own limits
    // further down then only take away. In the other order, a command the mode forbids would
    // become enabled again.
    ApplyWorkModeBusyState(gateReadButton);
    setWindowTitle(ctx_.text(QStringLiteral("TxtTT_001")));

    // Pictures of the inputs.
    const QString images = QDir(GetProgramFolder()).filePath(QStringLiteral("image")) +
                           ctx_.get<CoreState>().PictureSubfolder;
    // PictureSubfolder is joined to "image" without a separator, so it has to bring its own slash
    // if it names a folder below.
    picIn1_kolva->setPixmap(QPixmap::fromImage(ReadRegularImage(images + QStringLiteral("/In1_kolvaIII_s.jpg"))));
    picIn2_kolva->setPixmap(QPixmap::fromImage(ReadRegularImage(images + QStringLiteral("/In2_kolvaIII_s.jpg"))));
    // Undoes the disabling that an earlier mode without input tabs may have left.
    SSTab1->setEnabled(true);
    // All four pictures of input 1 are hidden first, so at most one shows after the choice by
    // type.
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
    // The effective mode can differ from the list's selection: type, firmware, live state and the
    // unit's active mode all go into it.
    const int mode = EffectiveWorkMode(SelectedMode(), type_, centralVersion_, live, s_.ActiveMode);
    const WorkModeLayout layout =
        LayoutForWorkMode(mode, s_.ScheduledZeroingSupported, s_.CycleOptionBits[0] == 1, type_);
    // Kept for countdownRowShown, which is asked about this arrangement later.
    timeGroupsShown_ = layout.timeGroups;
    // Every group gets a call, with true or false, so no row of the previous mode stays visible.
    for (int g : {TimeGroup::Title, TimeGroup::FullCycle, TimeGroup::VentilationCountdown, TimeGroup::Measurement,
                  TimeGroup::Warming, TimeGroup::Sample, TimeGroup::PreStandby, TimeGroup::AfterRestart})
        ShowTimeGroup(g, layout.timeGroups.count(g) != 0);
    Label21->show();
    DTvent->show();
    Label9->setVisible(layout.timeGroups.count(TimeGroup::Warming) != 0);
    // The zeroing panel and the timetable exclude each other. CycleDraw and
    // CycleDraw_TimetableCheck tell the layouts apart by Picture1, so its visibility has to stay
    // in step with the panel.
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
    // Only the disabling is done here; where the mode allows the commands, the busy state set
    // above stands.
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
        // The same rule as in onTimetableCheck, with the mode and live state added: an unticked
        // row keeps its time locked.
        DTPicker1[static_cast<size_t>(i)]->setEnabled(rowsEnabled && Check1[static_cast<size_t>(i)]->isChecked());
    }

    // The window's height: the button frame under the graph, or under the input tabs without it.
    const QWidget* above = layout.graph ? static_cast<QWidget*>(frmCycleGraph) : static_cast<QWidget*>(SSTab1);
    // QRect::bottom() is the last row inside the rectangle, so one is added: top 100 and height
    // 200 give 299, and the free space begins at 300.
    int bottom = above->geometry().bottom() + 1;
    // Without the graph the live panel may reach lower than the tabs, and the buttons must clear
    // both.
    if (!layout.graph && picInfo->isVisibleTo(this))
        bottom = std::max(bottom, picInfo->geometry().bottom() + 1);
    Frame8->move(Frame8->x(), bottom + Twips(70));
    // Taken from the frame's new position, so the move has to come before it.
    setFixedHeight(Frame8->geometry().bottom() + 1 + Twips(60));

    // A link that is down is made again; the connection does not start itself a second time.
    if (UnitLinkFailed(ctx_) && !reconnecting_) {
        reconnecting_ = true;
        NawiazKontakt(ctx_);
        reconnecting_ = false;
        // Both are enabled whatever the connection attempt brought, and whatever the busy state
        // set earlier.
        Frame8->setEnabled(true);
        Command1->setEnabled(true);
    }
    // The group loop showed Label11 by mode alone; here it is also tied to live readings.
    Label11->setVisible(live && layout.timeGroups.count(TimeGroup::PreStandby) != 0);
}

// Answers from the groups of the last arrangement, not from the labels' visibility, since
// PokazStanCyklu hides Label10 and Label11 on each answered display. A label belonging to no group
// counts as shown.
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

// findChildren searches all levels, so nested controls are disabled too, but not the window
// itself.
void frmCycleTime::ZdezaktywujWszystkieControlki() {
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(false);
}

// Enables everything without recalling earlier states. Limits by mode, type or service mode come
// back only with ArrangeForWorkMode.
void frmCycleTime::AktywujWszystkieControlki() {
    for (QWidget* w : findChildren<QWidget*>())
        w->setEnabled(true);
    // Save must stay off while cells are unread, or values that never came from the unit could be
    // written to it.
    cmdZapis->setEnabled(unreadCells_.isEmpty());
}

} // namespace tervo
