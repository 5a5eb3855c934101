#pragma once

#include "ir_module/CalibrationTables.h"
#include "link/Answer.h"
#include "link/Scan.h"
#include "standalone/StandaloneVariant.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace tervo {

class AppContext;

// The live reading of a stand-alone analyser: what the status, signal and value answers mean, the
// cycle that polls the unit once a timer tick, and the example calibration points.

// ---- Decoders of the answers (the unit answers at slot 0) ----

// The status answer to [9, A, 1, ...].
struct StandaloneStatus {
    int DetectorHealthCode = 0;   // answer byte 4
    bool Relay1 = false;          // NOT bit 1 of byte 6
    bool Relay2 = false;          // NOT bit 2 of byte 6
    QString Label38;              // the eight bytes joined by "--": "9--40--0--1--7--2--0--128"
    QString Label37;              // bits 0 to 7 of byte 7, each after a blank: " 1 0 1 0 0 0 0 0"
};
StandaloneStatus DecodeStandaloneStatus(const Answer& answer);
// The detector health shown as (10 - code) + "/10", or nothing (the label hidden) above 10.
std::optional<QString> DetectorHealthText(int code);
// The health code while the status was not read: hidden.
inline constexpr int NoHealthCode = 255;
// The work phase of status byte 5 (its low four bits): "Warming", "Purging", ... " *** ERROR *** ".
QString WorkPhaseText(uint8_t statusByte5);
// Command 1: the signal in answer bytes 2-4; command 2: the value in bytes 2-3 and the second
// signal in bytes 4-6. NoSignal (-8388608) and NoValue (-32768) mean the unit has no value.
int32_t LiveSignalOf(const Answer& answer);
int LiveValueOf(const Answer& answer);
int32_t LiveSecondSignalOf(const Answer& answer);
inline constexpr int NoValue = -32768;
// A value of the gas channel by its decimal-point code: 1 to 4 divided by 10^code with that many
// decimals ("0.0" to "0.0000"), 255 times ten, any other code as it is. The value readout Text23
// shows it the same way (the window's strResultFormat follows the decimal-point code).
QString ChannelValueText(int value, int decimals);
// A signal difference of two texts in "# ### ##0" (blanks ignored), as a whole number.
QString SignalDifference(const QString& now, const QString& before);

// One row of the measurement frame: its name, the scale of its value and its unit.
struct StandaloneRow {
    const char* name;  // empty: the row is hidden
    int divisor;       // the value is divided by 1, 10 or 100
    int decimals;      // and shown with this many decimals
    bool noValueDash;  // -32768 shows "---"
    const char* unit;
};
// Rows 0 to 6 of the variant (type 40 or 41 tells the two stand-alone IR analysers apart); rows the
// variant does not have give nothing. Row 0, "IR (base.)", shows the gas channel's second signal and
// value, which the cycle formats itself.
std::optional<StandaloneRow> StandaloneRowOf(StandaloneVariant v, int unitType, int row);
QString RowValueText(const StandaloneRow& row, int value);

// ---- The live cycle ----

// What the reading keeps between cycles, kept by the window that reads (ir_module/WindowReads.h).
struct StandaloneLiveState {
    int32_t LiveSignal1 = 0; // channel-0 signal of the latest cycle (the "Capture" buttons take it)
    int32_t LiveSignal2 = 0; // channel-1 signal
    // The latest cycle read LiveSignal1 with an answer; a cycle that did not clears it, and "Capture"
    // then takes nothing.
    bool LiveSignal1Answered = false;
    int DetectorHealthCode = 0;
    std::array<bool, 2> RelayStates{}; // relays 1 and 2 from the status answer
    int AmplitudeSettleCount = 0;      // cycles still to wait after an amplitude change
    QString PreviousChannel0Signal;    // previous Text3(0)
};

// The readouts the cycle leaves for the window to show; the window keeps one between cycles (it also
// holds the difference memories tmpBuf, tmpBuf1, tmpBuf2).
struct StandaloneReadouts {
    QString Text1, Text10, Text14, Text17, Text18, Text19;
    QString Label6, Label9, Label19, Label36;
    std::array<QString, 9> Text3;  // signal of row i
    std::array<QString, 7> Text25; // value of row i
    QString Text23, Label54, Label40;
    QString Label37, Label38;
    std::optional<QString> Label51; // nothing: hidden
    int ProgressBar2 = 0;
    bool ProgressBar1Visible = false;
    int ProgressBar1 = 0;
    bool PotentiometersRed = false;
    QString lblSerial;
    SensorSerialLabel serialLabel; // with the bytes the window shows in lblAdrCz(0..3)
    QString tmpBuf, tmpBuf1, tmpBuf2;
};

// What the cycle asks of its window; an empty member is skipped.
struct StandaloneLiveHost {
    QPointer<QObject> window;            // the window the cycle runs for
    std::function<void()> StopTimer;     // disables Timer111
    std::function<void()> Record;        // ZapiszWynikDoPliku, called while RecordingOn is set
};

// The detector health of the previous status answer (SprawdzStatusBis): Label51 and ProgressBar2.
void SprawdzStatusBis(AppContext& ctx, StandaloneReadouts& r);
// One cycle (OdczytCykliczny): status, the gas channel's signal and value, channel 1 and 2, the rows,
// the serial label, the recording. An exchange that fails ends the cycle (the rows' signals aside);
// with `quiet` (CzyCicho) false a cycle started after a failure ends at once. The timer passes
// ErrorMessagesDisabled, the window's fill routine false. The window shows the settling of txtPote
// (PotentiometersRed, ProgressBar1) and, in frmDrupa, clears lblVersion before each cycle.
void OdczytCykliczny(AppContext& ctx, StandaloneVariant v, bool quiet, StandaloneReadouts& r,
                     const StandaloneLiveHost& host);
// The status read (CzytajStatus): while the link is marked failed it only stops the timer; a status the
// unit did not answer changes nothing.
void CzytajStatus(AppContext& ctx, bool quiet, StandaloneReadouts& r, const StandaloneLiveHost& host);
// Asks the unit for its work phase (DekodujFazePracy); "---" when it did not answer.
QString DekodujFazePracy(AppContext& ctx);

// The read/stop button Command7: switches the reading on or off, sets OperationBusy to the new state
// and refreshes the menus (and the status bar when the reading stopped). Gives the new state; the
// button's caption is then the text of ReadButtonCaptionKey.
bool ToggleReading(AppContext& ctx, bool readingWasOn);
QString ReadButtonCaptionKey(bool reading); // "Txt_Halt" while reading, else "Txt_Read"

// The "Disable error messages" switch Check1, kept in the edition INI file (section "MiniVyrnIR",
// key "OnError", "0" or "1"): read at load (CzytajOnError), written at unload (ZapiszOnError).
bool CzytajOnError(AppContext& ctx);
void ZapiszOnError(AppContext& ctx, bool ticked);

// ---- Example data ----

// "Enter hypothetical data" (PodstawDigs): the example points of the variant, points 9 to 11
// cleared, row 1's tick left as it is, signals in "# ### ##0"; with a % unit (the caption of lblJedn)
// the concentrations are shown in % with two decimals.
void PodstawDigs(StandaloneVariant v, bool percentUnit, CalibrationGrid& grid);

} // namespace tervo
