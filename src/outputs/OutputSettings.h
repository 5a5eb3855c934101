#pragma once

// The analogue outputs' user settings without a window: the cells they live in, the values as read and
// as edited, the reading and the save sequences of the three settings windows (mixed voltage and
// current outputs, current-only outputs, stand-alone analysers), the forcing command and the rules
// that decide which outputs a unit type shows.

#include "core/SaveSequence.h"
#include "core/ValuePairs.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

inline constexpr int OutputCount = 8;

// Cells of the output settings (settings memory).
namespace OutputCell {
inline constexpr int Wiring = 0;          // byte 1: wiring variant of the output board
inline constexpr int Reactions = 4;       // ventilation, standby, hold time, activity pattern
inline constexpr int ErrorReactions = 13; // error reaction, warming reaction, flow-error mask
inline constexpr int OutputKind = 79;     // types 144 and 152: 0 the voltage output, else the current output
inline constexpr int Sources = 96;        // 96 outputs 0..3, 97 outputs 4..7
inline constexpr int RangeFlags = 98;     // 98 outputs 0..3, 99 outputs 4..7
// "x min" (bytes 0-1) and "x max" (bytes 2-3) of output k, each stored plus 32768.
constexpr int Range(int k) {
    return 81 + 2 * k;
}
} // namespace OutputCell

// Modes of the forcing command 10.
namespace ForceMode {
inline constexpr uint8_t Release = 0;
inline constexpr uint8_t Engineering = 128; // millivolts or microamperes
inline constexpr uint8_t Digits = 129;
} // namespace ForceMode

// Which of the three settings windows: they read the same cells and save them in their own orders.
enum class OutputBoard { Mixed, CurrentOnly, Standalone };

inline constexpr int NoSource = 255;

// Every value a settings window edits, as that window read it of its unit and as edited. Each window
// keeps its own: a save writes only what the window read and the user changed.
struct OutputSettings {
    // The wiring variant of the output board (cell 0, byte 1), which chooses the pictures.
    uint8_t WiringVariant = 0;
    std::array<ValuePair<int>, OutputCount> Source;
    std::array<ValuePair<int>, OutputCount> XMin;
    std::array<ValuePair<int>, OutputCount> XMax;
    // True when the stored range flag is 0 (0..20 mA, 0..10 V).
    std::array<ValuePair<bool>, OutputCount> FullRange;
    // The range flag bytes as read: any byte but 0 is the offset range, and an unchanged flag is
    // written back as this byte.
    std::array<uint8_t, OutputCount> RangeFlagByte{};
    ValuePair<int> Ventilation;
    ValuePair<int> Standby;
    ValuePair<int> HoldTime;        // seconds (cell 4, byte 2)
    ValuePair<int> ActivityPattern; // over alternating cycles (cell 4, byte 3), 0 to 3
    ValuePair<int> ErrorReaction;
    ValuePair<int> Warming;  // stand-alone analysers only
    ValuePair<int> FlowMask; // stand-alone analysers only: bit k belongs to output k
};

// Reads the unit's cells into both copies in the windows' order (cell 0 for the wiring variant, also
// into the unit's WiringVariantOf for its relay windows' pictures, the ranges, sources, range flags, cell 4, cell 13).
// The first failed exchange ends the reading with false; what was read before stays.
[[nodiscard]] bool ReadOutputSettings(AppContext& ctx, OutputSettings& s);

// The wiring variant the last analogue-output settings window of the context's unit read (0 when none
// read it yet): each unit's own, whatever another unit's window read.
uint8_t& WiringVariantOf(AppContext& ctx);

// Byte 0 of cell 79: which single output units of types 144 and 152 have. Empty when the read failed.
std::optional<int> ReadOutputKind(AppContext& ctx);

// The hold time typed into its box: a number from 0 up to (not including) 256, rounded half to even.
std::optional<int> ParseHoldTime(const QString& text);

// Writes the edited copy in the order of the window's board and stores it (command 0). Every write is
// tested and the first failure ends the save; nothing follows it. holdText is the hold-time box (the
// mixed and current-only windows take a valid text as the edited hold time; the stand-alone window
// writes the hold time back as read). OperationBusy is set while it runs and cleared on every way out.
SaveResult SaveOutputSettings(AppContext& ctx, const OutputSettings& s, OutputBoard board, int unitType,
                              const QString& holdText);

// Command 10: drives output k in a mode with a value (millivolts, microamperes or digits). Quiet, two
// attempts; true when the unit answered.
[[nodiscard]] bool ForceOutput(AppContext& ctx, int output, uint8_t mode, int value);
// Releases outputs 0 to lastOutput, whatever their test state; true when every release was answered.
[[nodiscard]] bool ReleaseAllOutputs(AppContext& ctx, int lastOutput);
// The last output number released when a window closes: 1 for unit types 27 to 30 and the stand-alone
// analysers, else 7.
int LastOutputNumber(int unitType, OutputBoard board);

// ---- Names and layout ----

// Output k is a current output: odd k on mixed boards, every output on current-only boards.
bool IsCurrentOutput(int output, OutputBoard board);
// The plain name of output k: "U1", "I1" ... on mixed boards, "I5", "I1", "I6" ... on current-only ones.
QString OutputName(int output, OutputBoard board);
// The output that a tab position holds: the position itself, except on current-only boards, whose
// tabs I1 to I8 hold the outputs 1, 3, 5, 7, 0, 2, 4, 6.
int OutputOfTab(int tab, OutputBoard board);
int TabOfOutput(int output, OutputBoard board);
// The tab caption of a forced output: "U1=5", "I1=10" ... followed by the unit's text ("U1=0.5" for the
// voltage outputs of unit types 28 and 29).
QString ForcedCaption(int output, OutputBoard board, int unitType, const QString& voltText,
                      const QString& ampText);
// The value a test forces: 5000 mV on a voltage output, 10000 uA on a current output.
int TestForceValue(int output, OutputBoard board);

// Which outputs, summary columns and range buttons a unit type shows. Indexes are output numbers;
// column place is the summary column position each visible output's column takes.
struct OutputLayout {
    std::array<bool, OutputCount> output{};
    std::array<int, OutputCount> columnPlace{};
    std::array<bool, OutputCount> lowButton{};  // "0/4"
    std::array<bool, OutputCount> highButton{}; // "5/10"
    bool activity = true;
};
// outputKind: byte 0 of cell 79 for types 144 and 152.
OutputLayout ArrangeForUnitType(int unitType, OutputBoard board, int outputKind);

// The wiring picture's name: by the wiring variant, then by the unit type (and on stand-alone
// analysers by their family).
QString WiringPictureName(int wiringVariant, int unitType, OutputBoard board, const QString& editionTitle);
// The picture file of output k under the program folder.
QString OutputPicturePath(const QString& programFolder, const QString& pictureSubfolder, int output,
                          const QString& name, OutputBoard board);

// The range of output k as the summary shows it: the dictionary key of its text.
QString RangeTextKey(int output, OutputBoard board, int unitType, bool fullRange);
// The ends of the electrical range that the two range boxes show (low, high).
std::pair<QString, QString> RangeEnds(int output, OutputBoard board, int unitType, bool fullRange);

// Two range computations kept for the output windows, which no step of them uses: the smallest whole
// divisor from 2 up that brings a value below 32768 (1 for a value up to 32768), and a variable's range
// minimum ("min") or maximum ("max") divided by 10 when its range reaches beyond 16 bits (empty for any
// other word).
int RangeDivisor(double value);
std::optional<double> ScaledRangeBound(AppContext& ctx, int variable, const QString& word);

// A typed "x min" or "x max": the number in the user's locale times the factor, rounded half to even.
std::optional<int> ParseTypedRaw(const QString& text, double factor);

} // namespace tervo
