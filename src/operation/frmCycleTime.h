#pragma once

#include "core/WindowKit.h"
#include "link/ServiceWindow.h"
#include "operation/CycleStatus.h"
#include "operation/WorkModeModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace tervo {

class AppContext;
class ControlInterface;
class CycleGraph;
class CyclePicturePane;
class LiveReading;

// What the work-mode window holds of the unit: every editable value as read (the edited values live
// in the controls) and the flags of the window.
struct WorkModeSettings {
    uint8_t ActiveMode = WorkMode::Continuous;
    uint8_t ProgrammedMode = WorkMode::Continuous;
    bool ModeSwitchPresent = false;
    bool ScheduledZeroingSupported = false;
    // Time cells as read: warming, full cycle, ventilation, measurement, sample.
    CellBytes WarmingCell{}, FullCycleCell{}, VentilationCell{}, MeasurementCell{}, SampleCell{};
    // Durations as read, in seconds (ventilation: minutes and seconds only).
    int WarmingSeconds = 0;
    int MeasurementSeconds = 0;
    int VentilationSeconds = 0;
    std::array<CellBytes, TimetableEntries> Timetable{};
    std::array<uint8_t, 4> InputActionsRead{};
    std::array<uint8_t, 4> InputActionsEdited{};
    std::array<uint8_t, 8> CycleOptionBits{};
    uint8_t HoldFlag = 0;
    int HoldTime = 0; // the output hold time in seconds (cell 4, byte 2), shown in the state display
    // Scheduled zeroing as read.
    CellBytes ZeroingTimeCell{};
    CellBytes ZeroingDateCell{};
    QString ZeroingDateRead; // empty until a fill built it
    int ZeroingPeriod = 1;
    uint8_t ZeroingPeriodByte = 0; // cell 0 byte 2 as read
    // Cell 0 as read (active mode, zeroing period, programmed mode).
    CellBytes ModesCell{};
    // What the last fill showed: only a value the user changes from these counts as changed, and a
    // save writes every value the user left alone back as read, also one the controls cannot show.
    std::optional<uint8_t> ModeShown;
    std::array<Hms, 5> TimesShown{}; // by TimeRow
    std::array<TimetableEntry, TimetableEntries> TimetableShown{};
    QTime ZeroingTimeShown;
    bool UnsavedChanges = false;
    bool FirstReadPending = true;
    bool NotReading = true;
    int LastRealModeIndex = 0;
};

// The work-mode window: the work mode, the cycle times, the input actions, the timetable with its
// 24-hour graph and the scheduled zeroing of the unit at slot 0, with the live work state of the
// unit (clock, phase, countdowns, cycle picture) while live readings run.
class frmCycleTime : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmCycleTime(AppContext& ctx, QWidget* parent = nullptr);
    ~frmCycleTime() override;

    // Controls (names as the window's own).
    QGroupBox* Frame2 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* lblManual = nullptr;
    QLabel *Label8 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label4 = nullptr, *Label15 = nullptr;
    QWidget *DTPicker2 = nullptr, *DTFull = nullptr, *DTvent = nullptr, *DTMeasTime = nullptr, *DTSample = nullptr;
    QWidget *TikloKit1 = nullptr, *TikloKit2 = nullptr;
    QLabel *Label3 = nullptr, *Label13 = nullptr;
    QLabel *Label9 = nullptr, *lblTimePrzew = nullptr, *lblTimePomiar = nullptr, *lblTimeAuxiliary = nullptr;
    QLabel *Label10 = nullptr, *Label11 = nullptr, *Label18 = nullptr;
    QPushButton *cmdOdczyt = nullptr, *Command7 = nullptr, *Command3 = nullptr;

    QGroupBox* Frame3 = nullptr;
    QWidget* fraTimetable = nullptr;
    std::array<QCheckBox*, TimetableEntries> Check1{};
    std::array<QTimeEdit*, TimetableEntries> DTPicker1{};
    std::array<QLabel*, TimetableEntries> Label1{};
    QWidget* Picture1 = nullptr;
    QLabel *lblPaDrel1 = nullptr, *lblPaDrel2 = nullptr, *lblPaDrel3 = nullptr;
    QTimeEdit* dtPaDrel = nullptr;
    QLineEdit* txtPaDrel = nullptr;
    QLineEdit* txtPaDrelPeriod = nullptr;
    QCalendarWidget* mvCalendar = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lblSwitchPos = nullptr;
    CyclePicturePane* webStanCyklu = nullptr;

    QTabWidget* SSTab1 = nullptr;
    std::array<QGroupBox*, 4> fraInput{};
    std::array<std::array<QRadioButton*, 4>, 4> optInput{}; // [input][option 0, 1, 3]
    std::array<QLabel*, 4> txtInfo{};
    QLabel *picIn1_kolva = nullptr, *picIn1_tervoird = nullptr, *picIn1_padrel = nullptr, *picIn1_VyrnElch = nullptr;
    QLabel* picIn2_kolva = nullptr;

    QFrame* picInfo = nullptr;
    QLabel *lblInfoName1 = nullptr, *lblInfoCycle = nullptr, *lblInfoName2 = nullptr, *lblInfoNextZeroing = nullptr;
    QLabel *lblInfoName3 = nullptr, *lblInfoChannelAux = nullptr, *Label17 = nullptr, *Label16 = nullptr;

    QGroupBox* frmCycleGraph = nullptr;
    CycleGraph* graph = nullptr;
    QGroupBox* Frame7 = nullptr;
    std::array<QFrame*, 5> shapeLegend{};
    std::array<QLabel*, 5> lblLegend{};

    QFrame* Frame8 = nullptr;
    QPushButton *cmdZapis = nullptr, *Command2 = nullptr, *Command1 = nullptr;
    QLineEdit* Text1 = nullptr;
    LiveReading* Timer1 = nullptr; // the live readings, one state display a tick

    // Handlers.
    void cmdOdczyt_Click();
    void cmdZapis_Click();
    void Command2_Click();
    void Command7_Click();
    void Command3_Click();
    void Combo1_Click();
    // One tick of the live readings.
    void Timer1_Timer();
    // Writes the window's values to the unit; false when a write failed (the rest is not written).
    bool ZapiszNastawyCykli();
    // Reads the cells and fills the controls.
    void OdczytajTerminarz();
    // One state display of the live work state.
    void PokazStanCyklu();
    void MarkChangedSettings();
    void CycleDraw(bool fromDevice, bool showSample = true);
    void CycleDraw_TimetableCheck();
    void ArrangeForWorkMode(bool gateReadButton);
    // Places the live time marker on the graph (below 0: hides it).
    void CycleDraw_ShowTime(int secondsOfDay, int phase);
    // Disables, or enables, every control of the window.
    void ZdezaktywujWszystkieControlki();
    void AktywujWszystkieControlki();
    // Routines that no control of the window runs, for a caller that wants them: the unit's clock
    // set from the computer's, a value appended to a recording file (every second call), the cycle
    // track bytes shown in the auxiliary-channel label, and the days of a month.
    void SetUnitClockFromComputer();
    void OdczytyNaDysk(const QString& filePath, const QString& value);
    void ShowTrackBytes();
    static int DaysInMonth(int year, int month);

    // What the window holds, for the tests.
    const WorkModeSettings& settings() const { return s_; }
    ControlInterface* spinner(const QString& name) const;
    int PhaseCodeShown() const { return phase_; }
    bool StateDisplayBusy() const { return StateDisplayBusy_; }
    bool LiveReadingsOn() const;
    // The code of the selected work mode, nothing when none is selected.
    std::optional<uint8_t> SelectedMode() const;

    // Whether the layout shows the row a countdown label stands beside.
    bool countdownRowShown(const QLabel* countdown) const;

    // Closes the window; ServiceWindow::Unload decides.
    bool Unload(bool byProgram) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildModeFrame();
    void buildZeroingFrame();
    void buildInputTabs();
    void buildInfoPanel();
    void buildGraphFrame();
    void LocaliseWorkModeWindow();
    void ArrangeWorkModeTabs();
    void ApplyWorkModeBusyState(bool gateReadButton);
    void ShowTimeGroup(int group, bool visible);
    void ApplyLiveReadingState();
    void LoadWorkModeWindow();
    bool ReadWorkModeCells();
    void tellUnreadCells();
    // The check before every save, from the Save button and from the close question alike: false,
    // with the unread cells named, while a settings cell was not read.
    bool settingsRead();
    bool HasModeSwitch();
    void CheckVentilationAgainstCycle();
    // The ventilation and full-cycle times last told to be in conflict.
    std::optional<std::pair<int, int>> ventilationToldFor_;
    void ShowCyclePicture(int phase, const CycleState& state);
    void SendCycleCommand(uint8_t action);
    int ReadWorkPhase();
    void onSpinnerChange(TimeRow row);
    void onInputOption(int input, int index);
    QString InputActionText(uint8_t action) const;
    void onTimetableCheck(int i);
    void onZeroingDateLeft();
    void onPeriodChanged();
    void fillZeroingControls();
    void reloadAfterModeChange();
    // The default work-mode settings written and stored, or nothing written when a cell they write
    // cannot be read again after its read failed in the window.
    void WriteDefaults();

    // One cell of memory type (area) `area`: the data bytes by the slot-0 rule and whether the unit
    // answered; a settings cell not answered while the settings are read is noted in unreadCells_.
    CellRead readCell(int cell, MemoryType area = MemoryType::Settings);
    // The cells of the last reading that got no answer: while there are any, Save stays disabled, as
    // settings that were not read are never written back.
    QList<int> unreadCells_;
    bool readingSettings_ = false; // the settings reading runs (live reads are not settings)
    bool saveHeldForUnreadCells_ = false; // Save was disabled for them and is enabled again by a good read
    void selectMode(uint8_t code);
    int spinnerSeconds(QWidget* spinner) const;
    void setSpinnerText(QWidget* spinner, const QString& text);
    void setSpinnerSeconds(QWidget* spinner, int seconds);
    QString spinnerText(QWidget* spinner) const;
    Hms spinnerHms(QWidget* spinner) const;
    ControlInterface* controlOf(QWidget* spinner) const;
    QWidget* placeSpinner(QWidget*& member, QWidget* parent, const char* name, Tw at, const char* design);
    TimetableEntry rowEntry(int i) const;
    QLocale dateLocale() const;

    WorkModeSettings s_;
    std::array<ControlInterface*, 7> spinners_{};
    std::array<QWidget*, 7> spinnerWidgets_{};
    int type_ = 255;
    QString centralVersion_;
    int phase_ = PhaseCode::Warming;
    int elapsed_ = 0;
    int clockSeconds_ = 0;
    bool StateDisplayBusy_ = false; // a state display waits for the unit
    bool lastDisplayAnswered_ = true; // the last state display got the unit's state
    int recordingCalls_ = 1000;     // OdczytyNaDysk writes on every second call after a toggle
    bool reconnecting_ = false;
    bool reloadPending_ = false;
    bool modeSwitchShown_ = false;
    QString nextStartText_;
    std::set<int> timeGroupsShown_; // the time groups of the arrangement by work mode
    int modeListSize_ = 0;          // the entries of the work-mode list before a mode it does not offer
};

} // namespace tervo
