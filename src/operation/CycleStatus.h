#pragma once

// The live work state of a unit at slot 0, without any window: the status answer of command 9 with
// sub-command 1 (phase, track, status bits), the texts of a phase, the picture of a cycle step, the
// rule that lets a cycle command through, the unit's clock and date cells, and the texts and
// countdowns that a state display shows for a phase. The work-mode window, the live results windows
// and the virtual display decode the unit's state through here.

#include "link/Commands.h"
#include "link/Answer.h"
#include "operation/WorkModeModel.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

// Memory areas of the live state, read with command 17 (memory type = area).
namespace LiveArea {
inline constexpr MemoryType Clock =
    MemoryType::LiveData; // cell 0: second, minute, hour; cell 4: day, month, year - 2000
inline constexpr MemoryType PhaseTimes =
    MemoryType::PhaseTimes; // cell 3 / 4 time in the phase, cell 8 next zeroing, cell 9 next start
inline constexpr MemoryType ModeSwitch =
    MemoryType::ModeSwitch;                            // cell 0 byte 0: position of the work-mode switch
inline constexpr MemoryType Track = MemoryType::Track; // cell 0: cycle track bits
} // namespace LiveArea

// Phase codes of the status answer (byte 5, low nibble).
namespace PhaseCode {
inline constexpr int Warming = 0;
inline constexpr int Purging = 1;
inline constexpr int Measuring = 2;
inline constexpr int BeforeStandby = 3;
inline constexpr int Standby = 4;
inline constexpr int DisplayTest = 5;
inline constexpr int DisplayIdentification = 6;
inline constexpr int PurgingAfterRestart = 7;
inline constexpr int AfterRestart = 8;
inline constexpr int Service = 9;
inline constexpr int Unknown = 255; // the status could not be read
} // namespace PhaseCode

// The status answer [9, type, ..., byte 4, byte 5, byte 6, byte 7].
struct CycleStatus {
    uint8_t byte4 = 0; // bit 0 the track; on a stand-alone analyser the whole byte is its active mode
    int phase = 0;     // byte 5 AND 15
    uint8_t statusBits = 0;
    bool trackBit() const { return (byte4 & 1) != 0; }
    // Status bits 0 and 5 choose the auxiliary-channel text, bit 1 the main-only measurement picture.
    bool statusBit(int n) const { return ((statusBits >> n) & 1) != 0; }
};
CycleStatus DecodeCycleStatus(const Answer& answer);

// The label of the track, and the picture folder, which reads the bit the other way round.
QString TrackLabel(bool trackBit);   // " (B)" when set, " (A)" when clear
QString TrackFolder(bool trackBit);  // "A" when set, "B" when clear

// The state text of a phase; the mode-switch display names phase 9 "SERVICE" and unknown phases "???".
QString PhaseStateText(AppContext& ctx, int phase, bool modeSwitchDisplay);
// The back colour of the time marker's label: the graph colour of the phase, or the background.
unsigned PhaseMarkerColour(int phase, unsigned background);

// The picture file of a cycle step, empty for phases without one. animated: option bit 4 of the
// unit (the animations lie in the track folder); auxiliary: the auxiliary channel is in use; mainOnly:
// status bit 1.
QString CyclePictureFile(int phase, int type, bool auxiliary, bool mainOnly, bool animated);
// Its full path under the program folder's "image" folder; empty when the phase has no picture.
QString CyclePicturePath(const QString& programFolder, int phase, int type, bool auxiliary, bool mainOnly,
                         bool animated, bool trackBit);

// Whether a cycle command may be sent in a phase: not while warming, not in the display phases or
// above 8, nor when the phase is unknown.
enum class CycleCommandCheck { Send, RefusedWarming, RefusedPhase };
CycleCommandCheck CheckCycleCommand(int phase);

// A number with at least two digits ("07").
QString FormatTwoDigits(int v);
// Seconds as hh:mm:ss, each part with two digits; a negative value keeps its sign in each part.
QString SecondsToClockText(int seconds);
// The unit's clock cell as hh:mm:ss: "00:00:00" when it is no time of day, "---" when not BCD.
QString UnitClockText(const CellBytes& clock);
// The unit's date and time from its clock and date cells; a date whose year byte is 0 (a clock that
// was never set) gives nothing, and so does invalid BCD.
std::optional<QDateTime> UnitDateTime(const CellBytes& clock, const CellBytes& date);
// The next zeroing from the answer bytes 2 to 7 of area 6 cell 8 (second, minute, hour, day, month,
// year - 2000; a year above 99 counts as 0), when it is a valid date and time.
std::optional<QDateTime> DecodeNextZeroing(const Answer& answer);

// What a state display shows for the phase of the unit.
struct LiveDisplayInput {
    int phase = 0;
    int elapsed = 0;               // seconds in the phase
    bool scheduledZeroing = false; // the unit zeroes on a schedule
    bool modeSwitchDisplay = false;
    int warmingSeconds = 0;        // as read
    int ventilationSeconds = 0;    // as read (minutes and seconds)
    int measurementSeconds = 0;    // as read
    int sampleSeconds = 0;         // the sample spinner
    int graphVentilation = 0;      // the graph's ventilation seconds
    int holdTime = 0;              // output hold after the measurement starts, seconds
    bool holdFlag = false;
    bool auxiliary = false;
    std::optional<qint64> secondsToZeroing; // from the unit's date-time to the next zeroing
    QString nextStartText;                  // units without scheduled zeroing: next start, 25:00:00 = none
};
// A countdown label: its text and whether the display shows it.
struct Countdown {
    QString text;
    bool shown = false;
};
struct LiveDisplayTexts {
    QString state;
    QString phaseDuration;
    Countdown warming;     // Label9
    Countdown ventilation; // lblTimePrzew
    Countdown measurement; // lblTimePomiar
    Countdown auxiliary;   // lblTimeAuxiliary
    Countdown preStandby;  // Label11
    Countdown afterRestart; // Label10
    Countdown standby;     // Label18
    // The picture: shown, hidden, or left as it is (nothing).
    std::optional<bool> pictureShown;
};
LiveDisplayTexts ComputeLiveDisplay(AppContext& ctx, const LiveDisplayInput& in);

// Countdown to the next zeroing with whole days ("d, hh:mm:ss").
QString ZeroingCountdownText(qint64 seconds);

// What a state display asks of the unit at the current address, and where the work-mode window and
// the virtual display differ.
struct CycleStateRequest {
    int type = 0;
    bool scheduledZeroing = false;
    // The work-mode window asks for the status once more before the option bits: for the track label
    // (firmware major above 13) and the mode the unit runs (a stand-alone analyser's status byte 4;
    // cell 0 byte 0 when activeModeInCell0, a central unit on firmware 16.4.0 or later).
    bool readActiveMode = false;
    int firmwareMajor = 0;
    bool activeModeInCell0 = false;
    // The last stand-alone type (from 40) whose auxiliary-channel text is the "none" text: 47 in the
    // work-mode window, 46 on the virtual display. The picture leaves the channel out for 40 to 47.
    int lastTypeWithoutAuxText = 47;
    // The virtual display reads area 10 cell 0 for its work-mode text (firmware 16.4.0 or later).
    bool readModeSwitchCell = false;
    // The virtual display's phase texts: phases 5 and 6 of the mode-switch display read "???", phase 9
    // of the normal display "SERVICE" with no phase duration.
    bool virtualDisplayTexts = false;
    // What the window knows: the mode the unit runs, the selected work mode, the state text shown.
    uint8_t activeMode = WorkMode::Continuous;
    std::optional<uint8_t> selectedMode;
    QString shownStateText;
    // The durations the countdowns count down from (seconds), and the output hold.
    int warmingSeconds = 0;
    int ventilationSeconds = 0;
    int measurementSeconds = 0;
    int sampleSeconds = 0;
    int graphVentilation = 0;
    int holdTime = 0;
    bool holdFlag = false;
};

// The unit's live state as one display read it. The exchanges end at the first that fails: without
// the clock and date nothing is known; without the status the phase texts are not known.
struct CycleState {
    bool clockRead = false;
    bool statusRead = false;
    QString clockText;                 // hh:mm:ss, "00:00:00" when no time of day
    QString trackLabel;                // " (A)" / " (B)", empty on firmware 13 or older or when not asked
    std::optional<uint8_t> activeMode; // when it was asked for
    QDateTime unitTime;                // the unit's date and time, the computer's when the unit's was never set
    CycleStatus status;
    bool auxiliary = false;            // the auxiliary channel takes part (picture and sample countdown)
    bool animatedPicture = false;      // the unit's option bit 4: the cycle pictures are animated
    bool trackB = false;               // bit 0 of status byte 4: the cycle runs on track B
    QString auxText;
    int elapsed = 0;                   // seconds in the phase
    std::optional<qint64> secondsToZeroing;
    QString nextStartText;             // units without scheduled zeroing: hh:mm:ss, 25:00:00 = none
    QString nextZeroingText;           // what the next-zeroing label shows
    std::optional<uint8_t> modeSwitchCell; // area 10 cell 0 byte 0, when asked for
    bool modeSwitchDisplay = false;
    QString switchPositionText;        // mode-switch display: the position of the work-mode switch
    LiveDisplayTexts texts;
};
// Reads and decodes the live state of the unit the context talks to; what a window shows of it comes
// from the state returned, not from the link's shared status bytes.
CycleState ReadCycleState(AppContext& ctx, const CycleStateRequest& request);

} // namespace tervo
