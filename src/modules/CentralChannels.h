#pragma once

// The central unit's own measuring channels as its service window shows them: the channel table,
// the rows of the calibration frame with what each shows and sends, the texts of the live answers,
// the type byte a channel click stores, and the O2 channel's place.

#include "modules/ModuleService.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

namespace central {

inline constexpr int Channels = 10;    // channels 0 to 9; the Tcomp row (10) is read live only
inline constexpr int CalibrationRows = 12;

struct ChannelInfo {
    const char* name;      // Label7
    const char* rowNumber; // Label3
    const char* unit;      // initial lblTypKanalu
    int position;          // row of the readings frame (the row number)
};
const ChannelInfo& Channel(int ch);

// Thermocouple type of the Tgas option byte: "NiCr-Ni (K)" ... "???".
QString ThermocoupleName(int type);

// ---- Calibration rows ----

enum class RefShown { DpText, DpTextCode0, Tenths, Plain };
enum class RefScale { One, Ten, Hundred, Factor };

struct CalibrationRow {
    int channel = 0;
    int refCell = 2;      // block cell k of the reference
    int signalCell = 5;   // block cell k of the signal
    bool signal16 = false; // the signal is signed 16-bit (toxic channels), else signed 24-bit
    uint8_t command = 6;  // 6 calibrate, 7 first point, 8 second point
    RefShown shown = RefShown::DpText;
    RefScale scale = RefScale::Factor;
};
// The row as it works on a unit of the type (types 144 and 152 differ in rows 0, 4 and 6).
CalibrationRow CalibrationRowOf(int row, int deviceType);

// The reference text of a row from its block cell.
QString ReferenceText(AppContext& ctx, const CalibrationRow& row, const CellBytes& d, int dpCode);
// The signal text of a row from its block cell.
QString CalibrationSignalText(const CalibrationRow& row, const CellBytes& d);
// The value the row sends for a reference typed in its box (blanks ignored): nothing when the text
// is no number or the scaled value does not fit the command's 16-bit field.
std::optional<int> CalibrationValue(AppContext& ctx, const CalibrationRow& row, const QString& text, int dpCode);

// ---- Live answers ----

// txtWynik: "---" when the value word is 0, else the raw value by the decimal-point code.
QString ValueText(AppContext& ctx, const Answer& a, int dpCode);
// txtWynikAux of a channel from data bytes 2-3 of the value answer; empty for channels without one.
QString AuxText(int ch, const Answer& a);
// The Tcomp value (memory type 13): "---" for 0, else (word - 32768) / 10 with one decimal.
QString TcompValueText(int word);

// ---- Channel type and O2 ----

// The descriptor byte 0 a channel click stores: the type, with the inactive bit unless the activity
// is 1 (a type 255 stays 255).
uint8_t StoredChannelType(int type, int activity);

// The O2 channel and its descriptor cell: channel 0 and cell 256 on type 152, else channel 4, cell 320.
int O2Channel(int deviceType);
int O2DescriptorCell(int deviceType);

// ---- What the central unit's window and the sensor units' window share ----

// The firmware line ("TxtCpu_013" and the version) and the identification line ("TxtCpu_029" and the
// eight bytes of cells 34 and 35 in hexadecimal, " xx" eight times when either read failed) of the
// unit at the current address. The identification (command 25, else 9) is decoded into the version
// entry of the current device, and only when the unit answered.
struct UnitIdentityTexts {
    QString version;
    QString id;
};
UnitIdentityTexts ReadUnitIdentity(AppContext& ctx);

// How sending a calibration row ended: the step that failed, or None.
enum class CalibrationStep {
    None,
    Reference, // the text is no number the command can carry: nothing was sent
    Calibrate, // the calibration command got no answer: nothing was stored
    Store,     // the store command got no answer
};
// Sends a calibration row's command for the reference typed for it, then, once the unit answered it,
// the store command.
[[nodiscard]] CalibrationStep SendCalibrationRow(AppContext& ctx, const CalibrationRow& row, const QString& text,
                                                 int dpCode);

} // namespace central
} // namespace tervo
