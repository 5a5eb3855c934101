#pragma once

// The work modes of a unit at slot 0 without any window: the work-mode codes and list, the time
// cells (BCD), the limits of the time spinners, the timetable codec with its overlap check, the
// geometry of the 24-hour cycle graph, the scheduled-zeroing cells and checks, and the decision which
// controls the work-mode window shows for a mode. The live state (status answer, phase texts,
// pictures) is in CycleStatus.h.

#include "core/UnitKinds.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace tervo {

using CellBytes = std::array<uint8_t, 4>;

// ---- Work modes ----

namespace WorkMode {
inline constexpr uint8_t Continuous = 165;
inline constexpr uint8_t Timetable = 85;
inline constexpr uint8_t InputStart = 90;
inline constexpr uint8_t ModeSwitch = 0; // the unit's own work-mode switch decides
inline constexpr uint8_t ZeroingOnDate = 176;
inline constexpr uint8_t ZeroingEveryNDays = 177;
inline constexpr uint8_t None = 255; // no mode known (cell 0 says 0 on a unit without a switch)
} // namespace WorkMode

// What an input IN1 to IN4 does when it is switched.
namespace InputAction {
inline constexpr uint8_t Nothing = 0;
inline constexpr uint8_t Restart = 1; // restarts the operating cycle
inline constexpr uint8_t Standby = 3; // ends the cycle and goes to standby
} // namespace InputAction

// Cells of the unit at slot 0 (memory type 0) that the work-mode window reads and writes.
namespace WorkModeCell {
inline constexpr int Modes = 0;            // byte 0 active mode, byte 2 zeroing period, byte 3 programmed mode
inline constexpr int ProgrammedMode = 1;   // byte 3 on a type-224 unit with firmware 16.4.0 or later
inline constexpr int OutputHold = 4;       // byte 0 hold flag, byte 2 hold time in seconds
inline constexpr int InputActions = 12;    // bytes 0 to 3: IN1 to IN4
inline constexpr int Warming = 16;         // time cells: second, minute, hour (BCD)
inline constexpr int FullCycle = 17;
inline constexpr int Ventilation = 18;
inline constexpr int Measurement = 19;
inline constexpr int Sample = 126;
inline constexpr int Displays = 64;        // byte 1 bit 7: the unit has a work-mode switch
inline constexpr int FirstTimetable = 102; // entries 1 to 24 in cells 102 to 125
inline constexpr int CycleOptions = 128;   // byte 0 bit 0: the sample time is used
} // namespace WorkModeCell

inline constexpr int TimetableEntries = 24;
inline constexpr uint8_t TimetableEntryOn = 85;
inline constexpr uint8_t TimetableEntryOff = 255;


// Whether the unit zeroes itself on a schedule: types 144, 152, 27 and 40 to 47, or a central unit
// whose firmware is 13.0.0 or later.
bool ScheduledZeroingSupportedFor(int type, const QString& cpuFirmware);
// Whether the unit keeps its programmed mode in cell 1 (a type-224 unit on firmware 16.4.0 or later).
bool ProgrammedModeInCell1(int type, const QString& centralUnitVersion);
// Whether firmware 16.4.0 or later runs the central unit (the list then shows the programmed mode).
bool FirmwareKeepsProgrammedMode(const QString& centralUnitVersion);

// One item of the work-mode list: its text key and its code.
struct WorkModeItem {
    QString key;
    uint8_t code = 0;
};
QString WorkModeTextKey(uint8_t code);
// The list in its order: continuous; timetable and input start unless a small central unit; with
// scheduled zeroing the mode-switch item (not on stand-alone analysers, only with a switch), then
// zeroing on a date and every N days.
QList<WorkModeItem> WorkModeList(int type, bool scheduledZeroing, bool modeSwitchPresent);

// The description text key of an input action ("???" for codes without one: empty key).
QString InputActionKey(uint8_t action);
// The option button an action selects: 1 and 3 their own, anything else 0.
int InputOptionIndex(uint8_t action);

// ---- BCD and time cells ----

// The number a BCD byte shows, or nothing when a nibble is above 9.
std::optional<int> DecodeBcd(uint8_t b);
// 16 x tens + units of a number 0 to 99.
uint8_t EncodeBcd(int v);

// Hours, minutes and seconds of a duration or time of day; a part that the unit stored as invalid
// BCD is missing.
struct Hms {
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    bool complete() const { return hour && minute && second; }
    // Whole seconds, missing parts counting 0.
    int seconds() const { return hour.value_or(0) * 3600 + minute.value_or(0) * 60 + second.value_or(0); }
    bool operator==(const Hms&) const = default;
};
Hms HmsOfSeconds(int seconds);

// A time cell [second, minute, hour, 0] as the window shows it: hours above 99 become 99, minutes
// or seconds above 59 become 0.
Hms DecodeTimeCell(const CellBytes& cell);
// "hh:mm:ss" of that, a missing part shown as 00.
QString BcdTimeText(const CellBytes& cell);
// [BCD second, BCD minute, BCD hour, 0].
CellBytes EncodeTimeCell(int hour, int minute, int second);
// Whether the shown value differs from the cell as read; a missing part always differs.
bool TimeDiffers(const Hms& asRead, int hour, int minute, int second);

// The five time rows of the window.
enum class TimeRow { Warming, FullCycle, Ventilation, Measurement, Sample };
// The limit a row's spinner applies outside service mode to a completed edit.
int LimitTimeSeconds(TimeRow row, int seconds);

// The input actions of mode 90: a stand-alone analyser needs one of IN1 to IN4 set to restart, any
// other unit IN1 or IN2.
bool InputStartHasRestart(int type, const std::array<uint8_t, 4>& actions);

// ---- Timetable ----

struct TimetableEntry {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool on = false;
    int seconds() const { return hour * 3600 + minute * 60 + second; }
    bool operator==(const TimetableEntry&) const = default;
};
// A timetable cell as the row shows it: a time that is no time of day (or not BCD) becomes 00:00:00.
TimetableEntry DecodeTimetableCell(const CellBytes& cell);
CellBytes EncodeTimetableEntry(const TimetableEntry& entry);
// Whether a row differs from its cell as read.
bool TimetableEntryChanged(const CellBytes& asRead, const TimetableEntry& edited);
// The first pair of entries that are on and overlap: entry j starts within entry i's busy window
// (its start to start + busy seconds, both ends included, around midnight). Indexes 0 to 23.
std::optional<std::pair<int, int>> FindTimetableOverlap(const std::array<CellBytes, TimetableEntries>& cells,
                                                        int busySeconds);

// ---- 24-hour graph ----

// Colours of the graph (RGB).
namespace CycleColour {
inline constexpr unsigned Warming = 0xFF7F50;     // 255, 127, 80
inline constexpr unsigned Ventilation = 0x00FF00; // 0, 255, 0
inline constexpr unsigned Measurement = 0x1E90FF; // 30, 144, 255
inline constexpr unsigned Sample = 0x0000CD;      // 0, 0, 205
} // namespace CycleColour

// What the graph draws. Lengths are twips; the strip is the 24-hour band.
struct CycleGraphInput {
    int stripLeft = 0;
    int stripTop = 0;
    int stripWidth = 0;
    int stripHeight = 0;
    bool timetableLayout = false;
    bool showSample = true;
    int startSeconds = 0;
    int fullCycle = 0;
    int ventilation = 0;
    int measurement = 0;
    int sample = 0;
    std::array<TimetableEntry, TimetableEntries> entries{};
    // The warming bar: drawn while the live phase is warming and time has passed in it.
    bool warmingPhase = false;
    int warmingElapsed = 0;
    int warmingSeconds = 0; // as read
    int clockSeconds = 0;   // the unit's clock, seconds of the day
};

enum class BarKind { Measurement, Sample, Ventilation, Warming };

// One bar inside the strip (strip coordinates, twips).
struct CycleBar {
    BarKind kind = BarKind::Measurement;
    int slot = 0;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
// A cycle number under the strip (window coordinates, twips).
struct CycleNumber {
    int slot = 0;
    double left = 0;
    double top = 0;
    int number = 0;
};

struct CycleGraphGeometry {
    int hourWidth = 0;  // twips per hour: a 25th of the strip
    double scale = 0;   // twips per second
    QList<CycleBar> bars;
    QList<CycleNumber> numbers;
};

inline constexpr int CycleGraphSlots = 501;

CycleGraphGeometry ComputeCycleGraph(const CycleGraphInput& in);
// Where the time marker stands for a time of day (window coordinates, twips).
double TimeMarkerLeft(const CycleGraphGeometry& g, int stripLeft, int secondsOfDay);

// ---- Scheduled zeroing ----

struct ZeroingCells {
    int time = 150;
    int date = 151;
};
ZeroingCells ZeroingCellsFor(int type);
// The date of a date cell [day, month, year - 2000, 0], when it is a valid date.
std::optional<QDate> DecodeZeroingDate(const CellBytes& cell);
// The time of a time cell; a time that is no time of day (or not BCD) is 00:00:00 (valid false).
struct ZeroingTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool valid = true;
};
ZeroingTime DecodeZeroingTime(const CellBytes& cell);
// The zeroing period of cell 0 byte 2: 0 or above 30 counts as 1.
int ZeroingPeriodOf(uint8_t byte);
CellBytes EncodeZeroingDate(const QDate& date);

// The date box: a date of 2000 to 2099 in the locale's short format.
enum class ZeroingDateCheck { Accepted, OutOfRange, NotADate };
std::optional<QDate> ParseZeroingDate(const QString& text, const QLocale& locale);
ZeroingDateCheck CheckZeroingDate(const QString& text, const QLocale& locale);
QString ZeroingDateText(const QDate& date, const QLocale& locale);
// The period box: the leading number rounded (0 when there is none), with the point or the user's
// decimal separator; valid when 1 to 30.
int PeriodNumber(const QString& text);
bool PeriodValid(int n);

// ---- Which controls a work mode shows ----

// The mode the window arranges itself for: the selected code (165 when none), except while live
// readings run on a type-224 unit on firmware 16.4.0 or later (a selection other than the active
// mode counts as the switch mode 0) and on a stand-alone analyser (its active mode).
int EffectiveWorkMode(std::optional<uint8_t> selected, int type, const QString& centralUnitVersion, bool liveOn,
                      uint8_t activeMode);

// Time groups of the window (group numbers of the layout).
namespace TimeGroup {
inline constexpr int Title = 0;
inline constexpr int FullCycle = 1;
inline constexpr int VentilationCountdown = 2;
inline constexpr int Measurement = 3;
inline constexpr int Warming = 4;
inline constexpr int Sample = 5;
inline constexpr int PreStandby = 7;
inline constexpr int AfterRestart = 8;
} // namespace TimeGroup

struct WorkModeLayout {
    bool graph = false;        // the 24-hour graph is shown
    bool zeroingPanel = true;  // the zeroing panel (hidden in the timetable layout)
    QString frameKey;          // caption of the panel frame
    QString noteKey;           // caption of the note in the panel
    std::set<int> timeGroups;  // the time groups shown
    bool zeroingTime = false;  // the time picker with its label
    bool zeroingDate = false;  // the date box with its label
    bool zeroingPeriod = false;
    bool cycleCommands = true; // restart and standby buttons
    bool inputTabs = true;
};
// The arrangement for an effective mode. sampleUsed: cycle option bit 0; type: the unit type.
WorkModeLayout LayoutForWorkMode(int effectiveMode, bool scheduledZeroing, bool sampleUsed, int type);

} // namespace tervo
