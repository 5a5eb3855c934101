/*
 * Translates between the raw bytes of the infrared modules, in memory cells and in answers, and
 * the numbers, dates and texts the program works with. Decoders accept whatever bytes they get and
 * replace some invalid settings by a usable value, whereas encoders throw on a value that does not
 * fit. The signed and point forms build on the plain ones, so a range or byte order is fixed in
 * one place. The static tables at the end describe live channels and heater values, and their
 * order matters to the code that walks them.
 */
#include "ir_module/IrModuleMap.h"

#include "core/Conversions.h"
#include "link/Commands.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace tervo {

// ---- Encodings ----

int DecodeU16(const IrCellBytes& c, int at) {
    // Low byte first: the bytes 16 and 39 give 16 + 256 * 39 = 10000. The byte after the given
    // position must exist too.
    return c.at(at) + 256 * c.at(at + 1);
}

int DecodeS16(const IrCellBytes& c, int at) {
    return DecodeSigned16(c.at(at), c.at(at + 1));
}

int32_t DecodeS24(const IrCellBytes& c) {
    return Decode24(c[0], c[1], c[2]);
}

IrPoint DecodePoint(const IrCellBytes& c) {
    // Only the exact EntryInUse mark counts as in use; any other value in byte 3 reads as not in
    // use.
    return {DecodeS24(c), c[3] == EntryInUse};
}

QDate DecodeDayCount(const IrCellBytes& c) {
    return DateOfDayCount(DecodeU16(c));
}

namespace {

// Takes 64 bits so that the check sees the full value before an encoder narrows it; a value too
// large then throws instead of being cut to its low bytes.
void RequireRange(int64_t value, int64_t lowest, int64_t highest, const char* what) {
    if (value < lowest || value > highest) {
        throw OverflowError(std::string(what) + ": " + std::to_string(value) + " does not fit");
    }
}

} // namespace

IrCellBytes EncodeU16(int64_t value) {
    RequireRange(value, 0, 65535, "u16");
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8), 0, 0};
}

IrCellBytes EncodeS16(int64_t value) {
    RequireRange(value, -32768, 32767, "s16");
    // Signed values are stored shifted up by Signed16Offset, not as two's complement, so a
    // negative number passes the unsigned encoder. DecodeS16 has to undo the same shift.
    return EncodeU16(value + Signed16Offset);
}

bool FitsS24(int64_t value) {
    // The same limits as in EncodeS24, which lets a caller test a value beforehand instead of
    // catching the exception. NoSignal itself is the lowest value that fits.
    return value >= NoSignal && value <= MaxSignal;
}

IrCellBytes EncodeS24(int64_t value) {
    RequireRange(value, NoSignal, MaxSignal, "s24");
    const auto b = Encode24(static_cast<int32_t>(value));
    return {b[0], b[1], b[2], 0};
}

IrCellBytes EncodePoint(int64_t value, bool inUse) {
    IrCellBytes c = EncodeS24(value);
    // EncodeS24 leaves byte 3 at 0, and the mark must be set after it.
    c[3] = inUse ? EntryInUse : EntryNotInUse;
    return c;
}

IrCellBytes EncodeDayCount(const QDate& date) {
    // A date whose day count falls outside 0 to 65535 throws here.
    return EncodeU16(DayCountOfDate(date));
}

// ---- Decoded settings ----

IrRangeSetting DecodeRange(const IrCellBytes& c) {
    // The two selector bytes know the values 0 to 2; anything higher, such as 255, reads as 0.
    const auto upTo2 = [](uint8_t b) { return b > 2 ? 0 : int(b); };
    return {DecodeU16(c), upTo2(c[2]), upTo2(c[3])};
}

int SubrangeScaleOf(int selectedRange) {
    return selectedRange != 0 ? 10 : 1;
}

int DecodeDivider(const IrCellBytes& c) {
    const int d = DecodeU16(c);
    // The result is meant for dividing, so a stored 0 becomes 1.
    return d == 0 ? 1 : d;
}

// ---- Texts ----

QString FormatDigitGroups(int64_t value) {
    // The detour through double loses nothing for 24-bit signals or their differences, as whole
    // numbers are exact up to 2^53.
    return FormatNumber(static_cast<double>(value), 0, true);
}

QString SignalText(int32_t signal) {
    return signal == NoSignal ? QStringLiteral("---") : FormatDigitGroups(signal);
}

QString HundredthsText(int hundredths) {
    return FormatFixed(hundredths / 100.0, 2);
}

// ---- Code tables ----

float CurveExponent(int gasTypeCode) {
    switch (gasTypeCode) {
    case 5: // CO2
        return 0.631f;
    case 7: // NO
        return 1.393f;
    case 8: // SO2
        return 2.1f;
    default: // CO (4), CH4 (6) and every other gas
        return 0.78f;
    }
}

// ---- Version and zero gas ----

int ModuleMajorVersionOf(uint8_t identifyByte2, int typeCode) {
    // A quarel module counts one higher than its identify byte: byte 0 is version 1 and byte 1 is
    // version 2, the first that QuarelZeroGasText shows in ppm.
    return identifyByte2 + (IsQuarelIrModule(typeCode) ? 1 : 0);
}

QString ChannelUnitText(int unit) {
    switch (unit) {
    case 0:
        return QStringLiteral("ppm");
    case 1:
        return QStringLiteral("%");
    default:
        return QStringLiteral("???");
    }
}

bool ZeroGasKeptInPpm(const QString& moduleVersion) {
    return VersionAtLeast(moduleVersion, QStringLiteral("20.1"));
}

double ZeroGasScale(int decimals) {
    // Code 255 is not a number of decimals; used as an exponent it would give 10^255 and press
    // every zero gas value to practically 0.
    return decimals == 255 ? 1.0 : std::pow(10.0, decimals);
}

QString ZeroShiftLabelText(int zeroShift, int channelRange) {
    // The sum is the divisor below, so a sum of 0 shows dashes.
    if (zeroShift + channelRange == 0)
        return QStringLiteral("---");
    // Converted to double before multiplying, so the product cannot overflow an int. A shift of
    // 100 with a range of 300 gives 30000 / 400 = 75.
    const double effective = double(zeroShift) * channelRange / (zeroShift + channelRange);
    return QStringLiteral("(") + FormatFixed(effective, 1) + QStringLiteral("ppm)");
}

QString ClassicZeroGasText(int zeroGas, int unit, int decimals, const QString& moduleVersion) {
    return ZeroGasTextByStorage(zeroGas, unit, decimals, ZeroGasKeptInPpm(moduleVersion));
}

QString ZeroGasTextByStorage(int zeroGas, int unit, int decimals, bool keptInPpm) {
    // Here the value is stored in the channel's own unit with its decimals, so the unit plays no
    // part: 2090 with 2 decimals shows 20.9.
    if (!keptInPpm)
        return PlainNumber(zeroGas / ZeroGasScale(decimals));
    switch (unit) {
    case 0:
        return PlainNumber(zeroGas);
    case 1:
        // 1 % is 10000 ppm, so a stored 20000 shows 2.
        return PlainNumber(zeroGas / 10000.0);
    default:
        return QStringLiteral("---");
    }
}

std::pair<QString, QString> QuarelZeroGasText(int zeroGas, int decimals, int moduleMajorVersion,
                                              const QString& channelUnitText) {
    // The number and its unit are returned together because both depend on the version; above
    // version 1 the channel unit and the decimals are ignored.
    if (moduleMajorVersion > 1) {
        return {PlainNumber(zeroGas), QStringLiteral("ppm")};
    }
    return {PlainNumber(zeroGas / ZeroGasScale(decimals)), channelUnitText};
}

QString PressureText(int tenthsOfHpa, bool locked) {
    return locked ? QStringLiteral("Lock") : FormatFixed(tenthsOfHpa / 10.0, 1);
}

// ---- Live channels ----

const std::vector<IrLiveChannel>& IrLiveChannels() {
    static const std::vector<IrLiveChannel> channels = {
        {0, "Ch1", true, true, false},  // measuring channel: X1; command 2 the concentration
        {1, "Ch2", true, true, false},  // reference channel: X2
        {2, "NTC1", false, true, true}, // temperature sensors of the quarel modules
        {3, "NTC2", false, true, true}, {4, "Sin1", false, true, false}, {5, "Sin2", false, true, false},
        {9, "Temp", true, false, true}, // temperature sensor of the classic modules
    };
    return channels;
}

namespace {

// Copies four bytes from the given position, though the decoders use just the first two or three.
// The answer must therefore reach three bytes past it.
IrCellBytes AnswerBytes(const Answer& a, int from) {
    return {a[from], a[from + 1], a[from + 2], a[from + 3]};
}

} // namespace

int32_t SignalOfAnswer(const Answer& answer) {
    return DecodeS24(AnswerBytes(answer, 1));
}

int ValueOfAnswer(const Answer& answer) {
    return DecodeS16(AnswerBytes(answer, 1));
}

int32_t NormalisedSignalOfAnswer(const Answer& answer) {
    // Starts at byte 3, which is also the last byte of the value SignalOfAnswer reads, so one
    // answer cannot carry both.
    return DecodeS24(AnswerBytes(answer, 3));
}

// ---- Memory bank 3 ----

const std::vector<IrHeaterValue>& IrHeaterValues() {
    // Entries of one page must stay next to each other for IrHeaterPages. The order also sets the
    // recording columns and the index by which the heater texts are matched to them.
    static const std::vector<IrHeaterValue> values = {
        {0, 1, 2, true, true, "TargetTintX"},   {0, 3, 2, false, true, "SelfHeating"},
        {0, 5, 2, false, false, "KPA"},         {6, 1, 2, false, false, "KPB"},
        {6, 3, 2, false, false, "KD"},          {10, 1, 1, false, false, "PowAVRTime"},
        {10, 2, 2, true, true, "TargetTint"},   {29, 1, 2, true, false, "PCorrection"},
        {29, 3, 2, true, false, "DCorrection"}, {29, 5, 2, false, false, "HeaterPWM"},
        {35, 1, 2, true, false, "BasePower"},
    };
    return values;
}

std::vector<int> IrHeaterPages() {
    std::vector<int> pages;
    for (const IrHeaterValue& v : IrHeaterValues()) {
        // Compares with the last page only, which is enough while the table is grouped by page;
        // the result is 0, 6, 10, 29, 35.
        if (pages.empty() || pages.back() != v.page) {
            pages.push_back(v.page);
        }
    }
    return pages;
}

QString HeaterValueText(const IrHeaterValue& v, const Answer& answer) {
    // A one-byte value is taken unsigned whatever its signedValue flag says.
    int value = answer[v.answerByte];
    if (v.bytes == 2) {
        const IrCellBytes c{answer[v.answerByte], answer[v.answerByte + 1], 0, 0};
        value = v.signedValue ? DecodeS16(c) : DecodeU16(c);
    }
    // A value of 3700 in hundredths shows as 37.00.
    return v.hundredths ? HundredthsText(value) : QString::number(value);
}

} // namespace tervo
