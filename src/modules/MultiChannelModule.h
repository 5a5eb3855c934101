#pragma once

// The multi-channel module (types 112 to 127): its ten channels with fixed roles, how each shows its
// live value and reference, what each sends when it is calibrated, and the hand-written references
// and calibration signals, checked as a whole before anything is written.

#include "modules/ModuleService.h"

#include <QString>

#include <optional>
#include <vector>

namespace tervo {

class AppContext;

namespace multi {

inline constexpr int Channels = 10;
// The second point of the absolute-pressure channel 4 has its own calibration row.
inline constexpr int SecondPointRow = 14;
inline constexpr int TwoPointChannel = 4;
inline constexpr int O2Channel = 5;
inline constexpr int FactoryCells = 160;
inline constexpr int WorkingArea = 256;
inline constexpr int FactoryArea = 512;

// Where the channel keeps its type code when it is switched on.
enum class OnCode {
    Fixed,         // a fixed code (code)
    TemperatureDialog,
    PressureDialog,
    GasDialog,
};

struct Channel {
    const char* name;      // design caption of its name label
    const char* unit;      // its result unit
    const char* refUnit;   // its reference unit
    OnCode on;
    int code;              // the fixed code when on is Fixed
    int refFactor;         // the reference word holds the reference times this
    int refDecimals;       // the reference shows with this many decimals
};
const Channel& ChannelOf(int ch);

// The calibration row of a button: rows 0 to 9 are the channels, row 14 channel 4's second point.
struct CalibrationRow {
    int channel;
    int refCell;    // block cell of the reference
    int signalCell; // block cell of the calibration signal
    uint8_t command; // 6, or 7 and 8 for the two points of channel 4
};
CalibrationRow RowOf(int row);
// The rows in the order the window shows and writes them.
const std::vector<int>& Rows();

// The reference value that a calibration row sends, scaled for the channel; nothing when the text is
// no number or the scaled value does not fit the reference word.
std::optional<int> ReferenceToSend(int row, const QString& text);

// The live texts of a channel from its command-2 answer; "---" when the value word is 0. The aux
// text is empty for the channels without one; channel 0's takes the sign of the converter reading of
// the same pass.
QString ValueText(AppContext& ctx, int ch, const Answer& value, int dpCode);
QString AuxText(int ch, const Answer& value, bool converterNegative);

// The reference and calibration-signal texts as the window shows them.
QString ReferenceText(int row, const CellBytes& d);
QString SignalText(const CellBytes& d);

// One write of the hand-entered references and signals: a word (command 18) at offset 0 or a byte
// (command 16) at offset 2.
struct HandWrite {
    int cell;
    bool word;
    uint8_t offset;
    uint8_t low;
    uint8_t high;
};
// The writes for all rows from their boxes (reference and signal text per row of Rows()), or the first
// channel whose box does not convert or does not fit its cell. Nothing is written before all are
// checked.
struct HandWritePlan {
    std::vector<HandWrite> writes;
    int badChannel = -1;
};
HandWritePlan PlanHandWrites(const std::vector<std::pair<QString, QString>>& boxes);

} // namespace multi
} // namespace tervo
