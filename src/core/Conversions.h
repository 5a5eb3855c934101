#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <stdexcept>
#include <string>

class QLineEdit;

namespace tervo {

class AppContext;

// A value too large or too small for the whole-number type it is converted to.
class OverflowError : public std::overflow_error {
public:
    explicit OverflowError(const std::string& what) : std::overflow_error(what) {}
};

// A text that should hold a number but does not.
class TypeMismatchError : public std::invalid_argument {
public:
    explicit TypeMismatchError(const std::string& what) : std::invalid_argument(what) {}
};

// What the decimal-point code 255 asks of the layer that knows the measured variables, for the unit
// the given context talks to: whether that unit is a central unit, and the firmware version of the
// central unit of its device. That layer fills both when it starts; while they are empty the unit
// counts as no central unit. Reached through the context: ctx.get<CentralUnitQueries>().
struct CentralUnitQueries {
    std::function<bool(AppContext&)> IsCentralUnit;
    std::function<QString(AppContext&)> GetCpuFirmwareVersion;
};

// ---- Rounding and reading numbers ----

// Rounds to the nearest whole number; a value exactly half-way goes to the even neighbour
// (2.5 gives 2, 3.5 gives 4, -2.5 gives -2).
double RoundHalfEven(double x);

// The one reading of a number typed into or shown in a box or grid. The decimal separator may be
// the user's locale's or "." alike; blanks (space, no-break space, narrow no-break space) may stand
// between digit groups of the whole part and around the text; a sign may lead. A text holding both
// "," and ".", an exponent, any other character, or nothing is not a number: ok tells, and the
// value is then 0.
double LocaleNumber(const QString& text, bool* ok = nullptr);
// True when the text is a number by that reading.
bool IsNumericText(const QString& text);

// The leading-number reading used for captured texts with digit groups: blanks anywhere are
// skipped, "." is the decimal point, an exponent (E or D) may follow, and the first other character
// ends the number. A text without a number gives 0; a number beyond the range of a double throws
// OverflowError.
double LeadingNumber(const QString& text);

// The one writing of a number into a box or grid: the locale's decimal separator, a fixed number
// of decimals and, with groups, blanks between groups of three digits of the whole part (the format
// "# ### ##0.00"); without, no groups ("0.00"). The value is rounded to its 15 significant digits
// first and then decimally, halves away from zero, as the number formats do (12.345 with 2
// decimals gives 12.35); minus zero shows as 0.
QString FormatNumber(double value, int decimals, bool groups);
// FormatNumber without digit groups.
QString FormatFixed(double value, int decimals);
// A number as a text box shows it: the locale's decimal separator, no digit groups, as many
// decimals as it needs (2.5, 25000, 0.125); minus zero shows as 0.
QString PlainNumber(double value);

// The entry a list shows for a value it has no entry for, so that the value is shown for what it is
// (and written back as it was): "??? (n)".
QString UnlistedValueText(int value);

// ---- Bytes of a value ----

// Bytes of a value 0 ... 2147483647, low byte first. The first form rounds the caller's variable in
// place (half to even) before taking the byte; the second takes a value. A value outside the range
// after rounding throws OverflowError.
quint8 GetByte0(double& x);
quint8 GetByte1(double& x);
quint8 GetByte2(double& x);
quint8 GetByte3(double& x);
quint8 GetByte0(const double& x);
quint8 GetByte1(const double& x);
quint8 GetByte2(const double& x);
quint8 GetByte3(const double& x);

// ---- BCD, hexadecimal texts and bit strings ----

// Two-digit decimal text of a BCD byte: 0x07 gives "07", 0x59 gives "59".
QString FormatBcdByte(int v);
// The BCD byte of a number 0 ... 99 (rounded half to even first) as an int: 45 gives 0x45. A value
// that is not a number (a text in the user's locale counts as one) gives the text "-".
QVariant NumberToBcdByte(const QVariant& v);
// Upper-case hexadecimal, always two digits: 10 gives "0A".
QString FormatHexByte(quint8 v);
// The four nibbles of a BCD word, high nibble first: 0x1234 gives 1234.
int BcdWordToNumber(quint16 w);
// The four decimal digits of v (rounded half to even) as nibbles, thousands first, as a signed
// 16-bit word. Only 0 ... 7999 fit; anything else throws OverflowError.
qint16 NumberToBcdWord(double v);
// "hh:mm:ss" from three BCD bytes.
QString FormatBcdTime(int a, int b, int c);
// Eight digits 0 or 1, most significant bit first: 5 gives "00000101".
QString ByteToBinaryText(quint8 b);

// ---- Bit fields ----

// (value div 2^first) mod 2^count. The value is rounded half to even and must lie in
// 0 ... 2147483647 (else OverflowError); a result above 255 throws OverflowError too. The text form
// reads the number in the user's locale and throws TypeMismatchError when it is not one.
quint8 GetBitField(double value, int first, int count);
quint8 GetBitField(const QString& value, int first, int count);
// True when the given bit of the byte at the 1-based position of the text is set. A position
// outside the text gives false.
bool IsCharBitSet(const QByteArray& text, int position, int bit);
// b0 + 2*b1 + ... + 128*b7, each bit 0 or 1. A sum outside 0 ... 255 throws OverflowError.
quint8 PackBits(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7);

// ---- Times ----

// Seconds of days, hours, minutes and seconds. Each argument may hold a number or a text in the
// user's locale; one that is not a number, or too large, is replaced in the caller's variable
// (hours 99, minutes 59, seconds 59, days 0). Negative days, hours and minutes count as 0. Without
// days a total above 99:59:59 gives 5. A total beyond 32 bits throws OverflowError.
qint32 TimeToSeconds(QVariant& hours, QVariant& minutes, QVariant& seconds, QVariant& days);
// "hh:mm:ss", or "d, hh:mm:ss" with the days flag. Whole days are taken off either way; the caller's
// variable is left holding the seconds within the minute.
QString SecondsToText(qint32& seconds, bool daysFlag);
// Part of a number of seconds: "ss" seconds within the minute, "mm" minutes within the hour, "hh"
// whole hours. A result outside 0 ... 255 or an unknown part code gives 0.
quint8 GetTimePart(qint32 seconds, const QString& part);

// ---- Values by decimal-point code ----

// Text of a raw device value by its decimal-point code (0 ... 3 decimals, 7 tens, 255 unset).
QString FormatRawValue(AppContext& ctx, double raw, int code);
// The real value of a raw device value by its decimal-point code.
double ScaleRawValue(AppContext& ctx, qint16 raw, int code);
// Divide a raw value by this factor to get the real value, multiply a real value to get the raw one.
double GetDecimalsFactor(AppContext& ctx, int code);
// Text of a raw value by the older decimal-point code, in which -1 stands for tens.
QString FormatScaledValue(int code, int raw);
// The value with the number of decimals of a decimal-point code (1, 2, 3; every other code none),
// not scaled: 12.345 with code 2 gives "12.35".
QString FormatWithDecimals(double value, int code);

// ---- Other helpers ----

// True when firmware version a is at least version b. The parts (separated by ".") are compared
// one by one as numbers, a missing part counting as 0, so "10.3.12" is below "10.4.0" and "16.0"
// equals "16.0.0". A part that is not a whole number throws TypeMismatchError.
bool VersionAtLeast(const QString& a, const QString& b);

// True when the box holds a number (read as every box is read) that, as a single precision real,
// lies within [minimum, maximum]. Otherwise, when the box is visible and enabled,
// it gets the focus with its whole text selected, so the user can type the value again.
bool CheckTextBox(QLineEdit* box, float minimum, float maximum);

// True when key a sorts after key b: by their leading-number readings, or by character codes.
bool SortKeyGreater(const QString& a, const QString& b, bool numeric);

// A new list with the same items in ascending order of their key, stable (equal keys keep their
// order of arrival). keyOf gives an item's key as text; numeric compares the keys as numbers,
// otherwise by character codes ("10" before "9").
template <class T, class KeyOf> QList<T> SortCollection(const QList<T>& items, KeyOf keyOf, bool numeric) {
    QList<T> result;
    result.reserve(items.size());
    for (const T& item : items) {
        const QString key = keyOf(item);
        qsizetype at = result.size();
        for (qsizetype i = 0; i < result.size(); ++i) {
            if (SortKeyGreater(keyOf(result.at(i)), key, numeric)) {
                at = i;
                break;
            }
        }
        result.insert(at, item);
    }
    return result;
}

// The part of a path after its last "/" (the whole text when there is none).
QString GetFileNameOfPath(const QString& path);

} // namespace tervo
