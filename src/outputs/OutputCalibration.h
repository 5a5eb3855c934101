#pragma once

// The service calibration of the analogue outputs without a window: which output, cell and module
// address each of the eight panels stands for, the three ways to the calibration data (the unit's
// cells, the analogue-output module on the serial line, the module behind the display/communication
// module), the reading, the checks of the typed values, the save and the forcing of an output.

#include "core/SaveSequence.h"
#include "link/Answer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;
struct LinkFacts;

inline constexpr int CalibrationPanelCount = 8;

// The two calibration windows: mixed boards (panels U1 to U4, I1 to I4) and current-only boards
// (panels I5 to I8, I1 to I4).
enum class CalibrationBoard { Mixed, CurrentOnly };

// Cells of the calibration data besides the output settings cells.
namespace CalibrationCell {
inline constexpr int FirstPoints = 80;         // 80 + 2k: low point (bytes 0-1), high point (bytes 2-3)
inline constexpr int FirstExtraPoints = 154;   // current-only boards: the points of I5 to I8
inline constexpr int ReleaseOutputs[2] = {100, 101}; // zeros written here release every forced output
} // namespace CalibrationCell

// Commands of the analogue-output module's 5-byte frames.
inline constexpr uint8_t ModuleMemoryTarget = 1;

// The device output of a panel: outputs run U1, I1, U2, I2 ... (or I5, I1, I6, I2 ...) while the
// panels show the first four of one kind, then the other four.
constexpr int DeviceOutputOfPanel(int panel) {
    return panel < 4 ? 2 * panel : 2 * panel - 7;
}
constexpr int PanelOfDeviceOutput(int output) {
    return output % 2 == 0 ? output / 2 : (output + 7) / 2;
}
// The cell that holds a panel's two calibration points.
int PointCellOfPanel(int panel, CalibrationBoard board);
// The module memory address of a panel's low point; the high point follows two bytes on.
constexpr int ModuleAddressOfPanel(int panel) {
    return 4 * DeviceOutputOfPanel(panel);
}
// True when the panel's output is a current output.
bool PanelIsCurrent(int panel, CalibrationBoard board);

// Which exchanges the calibration uses, from the link's DirectModule and TunnelMode flags.
struct CalibrationPaths {
    bool moduleForcing = false;  // the up-down control and the unit list force with module frames
    bool pointsInModule = false; // the points live in the module's memory
    bool settingsOnUnit = true;  // wiring, ranges, sources and range flags go to the unit's cells
    // The release cells, the closing clean-up and the missing-variable message belong to the unit path.
    bool unitPath() const { return !moduleForcing; }
    static CalibrationPaths Of(const LinkFacts& ls);
};

// What the calibration windows read and write, indexed by panel. Ranges are the signed values (the
// stored word less 32768) in units of the source variable times its decimals factor; a range flag is
// the byte as stored (voltage outputs: non-zero 0..5 V; current outputs: non-zero 4..20 mA).
struct CalibrationValues {
    std::array<int, CalibrationPanelCount> low{};
    std::array<int, CalibrationPanelCount> high{};
    std::array<int, CalibrationPanelCount> rangeMin{};
    std::array<int, CalibrationPanelCount> rangeMax{};
    std::array<int, CalibrationPanelCount> source{};
    std::array<int, CalibrationPanelCount> flag{};
    int wiring = 0;
    int outputMode = 0; // byte 0 of cell 79 on unit types 144 and 152: 0 voltage, else current
};

// Reads the calibration data by the paths: the points (from the module when they live there), then
// unless only the points are served the wiring byte, ranges, sources, range flags and (types 144 and
// 152) the output mode. True only when every exchange was answered; the first failure ends the read
// and `values` is then left as it was.
[[nodiscard]] bool ReadCalibration(AppContext& ctx, CalibrationBoard board, int unitType, const CalibrationPaths& paths,
                     CalibrationValues& values);

// ---- Typed values ----

// A calibration point typed into its box: a number, rounded half to even, from 0 to 65535.
std::optional<int> ParsePoint(const QString& text);
// A range typed in the source variable's units: its stored form t x factor + 32768, rounded half to
// even, must lie within 0 to 65535; the result is that form less 32768.
std::optional<int> ParseRange(const QString& text, double factor);
// The lock time of raw module forcing: a number from 1 to 255 seconds, rounded half to even.
std::optional<int> ParseLockTime(const QString& text);
// A forcing value typed into the forcing box, as a 16-bit whole number (halves to even).
std::optional<int> ParseForceValue(const QString& text);
// The up-down control's maximum: 4095 raw digits, or 5000 (mV or uA) on the first range option of
// the panel and 10000 on the second.
int ForceMaximum(bool digits, bool firstRangeOption);

// ---- Save ----

// Writes the values by the paths: the points (to the module, then its command 3, when they live
// there), then unless only the points are served the wiring byte, ranges, sources and range flags to
// the unit's cells and the store command 0. Every exchange is tested and the first failure ends the
// save with nothing after it. The caller checks the typed values first. OperationBusy is held
// while it runs and cleared on every way out.
SaveResult SaveCalibration(AppContext& ctx, CalibrationBoard board, const CalibrationPaths& paths,
                           const CalibrationValues& values);

// ---- Module frames and forcing ----

// The module frames themselves: SendOutputModuleFrame (link/Commands.h).
// Reads the four bytes of module memory at the address (answer bytes 1 to 4); nothing when unanswered.
[[nodiscard]] std::optional<std::array<uint8_t, 4>> ReadModuleBytes(AppContext& ctx, int address, uint8_t target);
// Writes two bytes of module memory, the low byte at the address and the high byte after it; the
// second write is not sent when the first was not answered.
[[nodiscard]] bool WriteModuleWord(AppContext& ctx, int address, uint8_t target, uint8_t low, uint8_t high);

// The points of every panel from the module's memory (panels 0 to 3 at 0, 8, 16, 24; panels 4 to 7
// at 4, 12, 20, 28). False at the first unanswered read; `values` keeps what came before it.
[[nodiscard]] bool ReadModulePoints(AppContext& ctx, CalibrationValues& values);
// The points of every panel into the module's memory, low point first; false at the first unanswered
// write, which ends it.
[[nodiscard]] bool WriteModulePoints(AppContext& ctx, const CalibrationValues& values);
// Tells the module that its points were written: [3, 0, 0, 0, 0]; true when it answered.
[[nodiscard]] bool SendModuleCommand3(AppContext& ctx);
// The sources of the device outputs into cells 96 and 97, two outputs to a word; false at the first
// unanswered write.
[[nodiscard]] bool WriteOutputSources(AppContext& ctx, const CalibrationValues& values);

// How a module forcing ended.
enum class ModuleForceResult { Taken, NoAnswer, Refused };
// Forces device output k through the module: raw digits with the lock time (command 1), or mV/uA
// (command 2). The module takes it when its answer starts with 1 or 2.
[[nodiscard]] ModuleForceResult ForceModuleOutput(AppContext& ctx, int output, bool digits, int value, int lockSeconds);
// Writes zeros to cells 100 and 101, which releases every forced output of the unit; true when both
// writes were answered.
[[nodiscard]] bool ReleaseForcedOutputs(AppContext& ctx);

} // namespace tervo
