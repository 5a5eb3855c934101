#pragma once

// The relay settings without a window: the cells of the switched outputs of a central unit (relay 1,
// relay 2 and the open-drain output PV3) and of a stand-alone analyser (four outputs with coded modes
// and phase masks), their reading and save sequences, the mode lists, the arithmetic between
// thresholds, sliders, the followed variable's units and the output levels, and the live bits.

#include "core/SaveSequence.h"
#include "link/Answer.h"
#include "core/ValuePairs.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace tervo {

class AppContext;

inline constexpr int MaxRelays = 4;
inline constexpr int ThresholdMax = 1000; // tenths of a percent of the followed quantity's range
inline constexpr int RelayTestCell = 15;
inline constexpr int RelayTestSeconds = 8;
inline constexpr uint8_t RelayTestSwitchOn = 128;
inline constexpr int RelayTestTicks = 16; // 8 s at 500 ms

// Highest mode of a central unit's relay; its list holds the modes 0 to 14 at their own positions.
inline constexpr int CentralLastMode = 14;
// The stand-alone analysers' mode codes: the low seven bits name the function, bit 7 inverts it.
inline constexpr int InvertedMode = 128;
inline constexpr int PhaseMode = 12;

struct RelaySettings {
    bool standalone = false; // four outputs with coded modes (types 40 to 47), else three
    int count() const { return standalone ? 4 : 3; }

    std::array<ValuePair<int>, MaxRelays> Off;
    std::array<ValuePair<int>, MaxRelays> On;
    std::array<ValuePair<int>, MaxRelays> Mode;
    std::array<ValuePair<int>, MaxRelays> PhaseMask; // stand-alone analysers only
    // The analogue outputs the relays can follow: source variable and full-range flag.
    std::array<int, 8> Source{255, 255, 255, 255, 255, 255, 255, 255};
    std::array<bool, 8> FullRange{};
    // Per relay, the range of the analogue output it follows and its scale ((max - min) / 100; 1 for
    // modes that follow no output).
    std::array<int, MaxRelays> RangeMin{};
    std::array<int, MaxRelays> RangeMax{};
    std::array<float, MaxRelays> Scale{1, 1, 1, 1};
};

// Reads the thresholds, modes (and phase masks), the analogue outputs' sources and range flags into
// both copies, as stored (a threshold above 1000 too). False at the first failed read.
[[nodiscard]] bool ReadRelaySettings(AppContext& ctx, RelaySettings& s);
// Writes the edited thresholds and modes (and phase masks), then stores them. Every exchange is
// tested and the first failure ends the save. OperationBusy is set meanwhile and cleared on every way out.
SaveResult SaveRelaySettings(AppContext& ctx, const RelaySettings& s);
// The analogue output a relay follows in a mode (the code with bit 7 cleared), or -1.
int FollowedOutput(int mode);
// Reads the range of the analogue output a relay follows (cell 81 + 2n) into its minimum, maximum and
// scale; a mode that follows no output sets the scale to 1 and reads nothing. A failed read changes
// nothing and gives false.
[[nodiscard]] bool ReadFollowedOutputRange(AppContext& ctx, RelaySettings& s, int relay);

// The name of an analogue output's source variable as the relay windows show it: by the unit type on
// central units, by the unit's own channel names on stand-alone analysers.
QString RelaySourceName(AppContext& ctx, int source, bool standalone);

// Cell 15 byte of a relay test: 8 seconds, plus 128 when the output is to be switched on (it is off now).
uint8_t RelayTestByte(bool onNow);

// ---- Mode lists ----

struct ModeEntry {
    int code = 0;
    QString text;
};

// The texts of the modes by code: list text, summary description and the explanation key.
struct ModeTexts {
    std::array<QString, 256> text;
    std::array<QString, 256> description;
    std::array<QString, 256> explanationKey;
};

// The central unit's mode texts by hardware variant (0 mixed outputs, 1 current-only); modes 0 to 7
// get " - " and the followed output's variable name when its source is below 62.
ModeTexts CentralModeTexts(AppContext& ctx, int hardwareVariant, const RelaySettings& s, int unitType);
// The central unit's list: entries 0 to 14 at their own positions, "---" for the modes the unit type
// does not offer.
QList<ModeEntry> CentralModeList(const ModeTexts& texts, int unitType);
// Whether a central unit's list refuses the mode (unit type 27: 2 to 7; 28 to 30: 1, 3 to 7, 9, 12, 13).
bool CentralModeRefused(int mode, int unitType);

// The stand-alone analysers' texts (codes 0 to 14 and their inverted codes).
ModeTexts StandaloneModeTexts(AppContext& ctx, const RelaySettings& s, int unitType);
// The stand-alone list: codes 1, 8, 9, 10, 11, 12, 129, 136, 137, 138, 139 and 13 last. Types 40 and 47
// have no list of their own and take that of their nearest neighbour (41 and 46), which is the same.
QList<ModeEntry> StandaloneModeList(const ModeTexts& texts);
// The entry whose code matches, searched from position 1; 0 when none does.
int FindModeEntry(const QList<ModeEntry>& list, int code);

// ---- Thresholds, sliders, units, levels ----

// The slider position of a threshold (the top is 100 %).
constexpr int SliderOfThreshold(int threshold) {
    return ThresholdMax - threshold;
}
// The OFF slider moved: the ON threshold rises with it. Returns the new (off, on).
std::pair<int, int> OffMoved(int off, int on);
// The ON slider moved: the OFF threshold falls with it.
std::pair<int, int> OnMoved(int off, int on);
// A typed threshold in percent: the threshold (tenths) when the text is a number from 0 to 100.
std::optional<int> ParseThresholdPercent(const QString& text);
// The threshold as its text box shows it (percent, plain number).
QString ThresholdPercentText(int threshold);
// The summary text: "50.5%".
QString ThresholdSummaryText(int threshold);
// The threshold in the followed variable's units, as the relay's labels show it.
QString ThresholdInUnits(AppContext& ctx, const RelaySettings& s, int relay, int threshold);
// The followed output's level at a threshold percentage: volts or milliamperes.
double OutputLevel(double percent, bool current, bool fullRange, int unitType);
// Whether the analogue output followed in a mode is a current output.
bool FollowsCurrentOutput(int output, int hardwareVariant);

// ---- Live state ----

// Central units: answer byte 6 of the status request, bit 1 relay 1, bit 2 relay 2, bit 0 PV3; from
// firmware 16.0.0 a set bit means on, before that a clear bit.
std::array<bool, 3> CentralRelayStates(uint8_t byte6, const QString& centralUnitVersion);
// Stand-alone analysers: bit k of answer byte 7 is output k.
std::array<bool, 4> StandaloneRelayStates(uint8_t byte7);
// The bits of answer byte 7, bit 0 first, each after a blank.
QString StatusBitsText(uint8_t byte7);
// Sends the status request [9, A, 1] and returns its answer.
Answer ReadStatusAnswer(AppContext& ctx);

// The wiring picture of a relay: the variant name by unit type and wiring variant.
QString RelayPictureVariant(int unitType, int wiringVariant, bool standalone);
QString RelayPicturePath(const QString& programFolder, const QString& pictureSubfolder, int relay,
                         const QString& variant, bool on, bool standalone);

} // namespace tervo
