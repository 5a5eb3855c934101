#pragma once

#include "core/Conversions.h"
#include "core/UnitKinds.h"
#include "link/Answer.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tervo {

// The memory map of the infrared modules: where each setting, calibration point and curve lies, how
// its bytes are encoded, the live channels and bank pages, and the code tables the windows show.
// Bytes 0 to 3 of a cell are its four data bytes in the order they travel in a frame (at a module
// slot they stand at answer bytes 1 to 4 of a read).

// The two generations: classic modules (type codes 16 to 20) and quarel modules (21 and 22).
enum class IrGeneration { Classic, Quarel };

// ---- Cells of memory type 0 ----

using IrCellBytes = std::array<uint8_t, 4>;

namespace IrCell {
inline constexpr int PointCount = 11;   // calibration points 1 to 11; point 1 is the zero point
inline constexpr int CurveLength = 256; // curve points 0 to 255
inline constexpr int AveragingChannels = 13;

// Day count, written after each calibration; the quarel window calls it the date of manufacture and
// sets it with its button "Calibration date".
inline constexpr int CalibrationDate = 1;
inline constexpr int SerialNumber = 3;    // u32, 0 to 99,999,999
inline constexpr int LampDac = 4;         // quarel: u16, 0 to 4095
inline constexpr int DateMarker = 5;      // quarel: byte 0 set to DateMarkerValue with each date write
inline constexpr uint8_t DateMarkerValue = 170;
// Quarel: byte 0 and 1 the potentiometers of channels 1 and 2; bytes 2 and 3 set to 85 after an
// amplitude write of channel 1 or 2, while the module regulates the amplitude ("ARW regulation").
inline constexpr int Potentiometers = 7;
inline constexpr int Amplitude1 = 8; // quarel: s24
inline constexpr int Amplitude2 = 9;
// Bytes 0-1 the concentration step ("DeltaPPM": curve point i stands for i x step ppm), byte 2
// SelectedRange and byte 3 SubrangeCount of the quarel modules.
inline constexpr int Range = 14;
inline constexpr int Divider = 15;       // u16, 0 read as 1
inline constexpr int Rounders = 16;      // u16 rounder, u16 second rounder ("Rounder1")
inline constexpr int Co2Correction = 17; // u16 "ppm / 10%CO2"
inline constexpr int Ch4Correction = 18; // u16 "ppm / 10%CH4", SO2 sensors
inline constexpr int O2Correction = 19;  // u16 "ppm / 10%O2", NO sensors; holds the negated entry
inline constexpr int ZeroShift = 60;     // u16
inline constexpr int ClassicX20 = 61;    // classic: s24, the channel-2 signal at the zero point
inline constexpr int Modulation = 61;    // quarel: byte 0 frequency in Hz (4 to 50), byte 1 pulse width
// Quarel: bytes 0-1 the reference atmospheric pressure (s16, tenths of hPa), byte 2 the pressure
// source flag (85: locked), byte 3 one-point (170) or multi-point (90) compensation.
inline constexpr int PressureReference = 62;
inline constexpr int CompensationSwitches = 64;
inline constexpr int Subrange1 = 66; // quarel: byte 0 span in steps (1 to 250), byte 1 rounder
inline constexpr int Subrange2 = 67;
inline constexpr int CoCorrection = 79; // quarel: u16 "ppm / 10%CO", N2O sensors
inline constexpr int QuarelX20 = 80;    // quarel: X2 of point 1 is the zero reference
inline constexpr int PressureTableFirst = 160;
inline constexpr int PressureTableLast = 194;
inline constexpr int Descriptor = 256; // byte 0 gas type code, byte 2 unit code, byte 3 decimal-point code
inline constexpr int ZeroGas = 264;    // u16
inline constexpr int CalibrationGas = 268; // quarel: byte 1 the calibration gas code
inline constexpr int TemperatureTableFirst = 416;
inline constexpr int TemperatureTableLast = 437;

// Active points: concentration (point encoding), X1 and X2 (s24) of point p = 1 to 11.
constexpr int Concentration(int p) {
    return 19 + p;
}
constexpr int SignalX1(int p) {
    return 39 + p;
}
constexpr int SignalX2(int p) {
    return 79 + p;
}
// The factory copies of the points.
constexpr int FactoryConcentration(int p) {
    return 99 + p;
}
constexpr int FactoryX1(int p) {
    return 119 + p;
}
constexpr int FactoryX2(int p) {
    return 139 + p;
}
// Byte 0 of the averaging cell of channel k = 0 to 12: the averaging time in seconds.
constexpr int Averaging(int k) {
    return 268 + 16 * k;
}
// The curves: the signal of curve point i = 0 to 255 (s24, byte 3 = 0).
constexpr int FactoryCurve(int i) {
    return 512 + i;
}
constexpr int ActiveCurve(int i) {
    return 768 + i;
}
} // namespace IrCell

// Memory bank 2 (memory type 2): the current atmospheric pressure of quarel modules.
namespace IrBank2 {
inline constexpr int Pressure = 24; // s16, tenths of hPa
} // namespace IrBank2

// ---- Encodings ----

// A signal of -8388608 (three zero bytes) means that a live channel has no value.
inline constexpr int32_t NoSignal = -8388608;
inline constexpr int32_t MaxSignal = 8388607;
inline constexpr uint8_t IrFlagOn = 85;

// Unsigned 16 bits from the two bytes at `at` (low byte first).
int DecodeU16(const IrCellBytes& c, int at = 0);
// A signed value stored plus 32768 in the two bytes at `at`.
int DecodeS16(const IrCellBytes& c, int at = 0);
// A signed value stored plus 8388608 in bytes 0 to 2.
int32_t DecodeS24(const IrCellBytes& c);
// A calibration point: the s24 value and its in-use byte 3 (0 in use; any other byte, 255 as written,
// not in use, whatever the value bytes hold).
struct IrPoint {
    int32_t value = 0;
    bool inUse = false;
};
IrPoint DecodePoint(const IrCellBytes& c);
// The date of a day count (days since 30 December 1899) in bytes 0-1.
QDate DecodeDayCount(const IrCellBytes& c);
// The byte 85 sets a flag.
constexpr bool IsFlagSet(uint8_t b) {
    return b == IrFlagOn;
}

// The writers refuse a value outside their range with OverflowError instead of cutting it.
// u16 in bytes 0-1, 0 to 65535; bytes 2 and 3 are 0.
IrCellBytes EncodeU16(int64_t value);
// s16 + 32768 in bytes 0-1, -32768 to 32767.
IrCellBytes EncodeS16(int64_t value);
// s24 + 8388608 in bytes 0-2 and byte 3 = 0, -8388608 to 8388607 (for 0 to 8,388,607 byte 2 is
// (value \ 65536) mod 256 + 128, the formula the modules' own tools use).
IrCellBytes EncodeS24(int64_t value);
bool FitsS24(int64_t value);
// A point: the concentration or signal as s24, byte 3 = 0 in use, 255 not in use.
IrCellBytes EncodePoint(int64_t value, bool inUse);
// A day count in bytes 0-1, bytes 2 and 3 = 0.
IrCellBytes EncodeDayCount(const QDate& date);

// ---- Decoded settings ----

// Cell 14: the step, and (quarel) the selected range and the subrange count, each above 2 read as 0.
struct IrRangeSetting {
    int ChannelRange = 0;
    int SelectedRange = 0;
    int SubrangeCount = 0;
};
IrRangeSetting DecodeRange(const IrCellBytes& c);
// 1 on the main range, 10 on a subrange.
int SubrangeScaleOf(int selectedRange);
// Cell 15: the divider, 0 read as 1.
int DecodeDivider(const IrCellBytes& c);

// ---- Texts ----

// Digits in groups of three separated by blanks, the format "# ### ##0": 1669675 gives "1 669 675".
QString FormatDigitGroups(int64_t value);
// A signal as the windows show it: "---" for NoSignal, else "# ### ##0".
QString SignalText(int32_t signal);
// Hundredths as "#0.00": 2345 gives "23.45".
QString HundredthsText(int hundredths);

// ---- Code tables (the range and gas names are core's IrRangeName and IrGasName) ----

// Curve exponent b of the power-law fit by gas type code, in single precision: CO 0.78, CO2 0.631,
// CH4 0.78, NO 1.393, SO2 2.1, every other code 0.78.
float CurveExponent(int gasTypeCode);

// ---- Version and zero gas ----

// ModuleMajorVersion: answer byte 2 of the module's identification, plus one for type codes 21 and 22.
int ModuleMajorVersionOf(uint8_t identifyByte2, int typeCode);

// Modules of firmware 20.1 and later keep the zero gas (cell 264) in whole ppm, older ones times
// 10^decimals. The version is "major.minor[.build]"; a part that is not a number throws
// TypeMismatchError.
bool ZeroGasKeptInPpm(const QString& moduleVersion);
// 10^decimals, the scale of a value kept "times 10^decimals". The unset decimal-point code 255 scales
// by 1 here: a module or stand-alone unit is no central unit, so its code 255 shows the value
// unscaled, and display and save must use the same factor.
double ZeroGasScale(int decimals);
// The zero gas (cell 264) of the classic window. Modules of firmware below 20.1 keep it times
// 10^decimals and show it divided; newer ones keep whole ppm and show it plain for ppm, divided by
// 10000 for %, and "---" for any other unit.
QString ClassicZeroGasText(int zeroGas, int unit, int decimals, const QString& moduleVersion);
// The same for a zero gas kept in whole ppm (keptInPpm) or times 10^decimals, whatever rule decided it.
QString ZeroGasTextByStorage(int zeroGas, int unit, int decimals, bool keptInPpm);
// The zero gas of the quarel window with its unit label: plain with "ppm" when ModuleMajorVersion is
// above 1, else divided by 10^decimals with the channel's unit text.
std::pair<QString, QString> QuarelZeroGasText(int zeroGas, int decimals, int moduleMajorVersion,
                                              const QString& channelUnitText);
// The text of the zero-shift label Label16 beside the zero shift: "(" + z x r / (z + r) with one
// decimal + "ppm)" for zero shift z and step r; "---" when z + r is 0.
QString ZeroShiftLabelText(int zeroShift, int channelRange);
// The unit text of a unit code: "ppm" for 0, "%" for 1, "???" for any other code.
QString ChannelUnitText(int unit);
// What the quarel window shows for the reference pressure: "Lock" while the pressure is locked, else
// the pressure in hPa with one decimal.
QString PressureText(int tenthsOfHpa, bool locked);

// ---- Live channels (commands 1 and 2), answer bytes of a module slot ----

struct IrLiveChannel {
    int channel;
    const char* name;      // the row's name in the windows and recordings
    bool classic;          // read by the classic window
    bool quarel;           // read by the quarel window
    bool readsTemperature; // command 2 answers a temperature in hundredths of degrees C
};
const std::vector<IrLiveChannel>& IrLiveChannels();
// Command 1: the raw signal in answer bytes 1-3.
int32_t SignalOfAnswer(const Answer& answer);
// Command 2 of channel 0: the concentration (s16 in answer bytes 1-2) and the normalised signal (s24
// in answer bytes 3-5); of a temperature channel: hundredths of degrees C in answer bytes 1-2.
int ValueOfAnswer(const Answer& answer);
int32_t NormalisedSignalOfAnswer(const Answer& answer);

// ---- Memory bank 3: the heater and thermostat pages of quarel modules ----

// One value of a page: where it stands in the answer to [17, A, page, 0, 3, ...] and its recording
// column. Values in hundredths of degrees are shown "#0.00".
struct IrHeaterValue {
    int page;
    int answerByte; // first answer byte
    int bytes;      // 1 or 2
    bool signedValue;
    bool hundredths;
    const char* column;
};
const std::vector<IrHeaterValue>& IrHeaterValues();
// The pages to read, each once, in order.
std::vector<int> IrHeaterPages();
// The text of a value from the answer to its page's read.
QString HeaterValueText(const IrHeaterValue& v, const Answer& answer);

} // namespace tervo
