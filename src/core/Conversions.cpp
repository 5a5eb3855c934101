#include "Conversions.h"

#include "AppContext.h"
#include "UnitKinds.h"

#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tervo {

// ---- Rounding and reading numbers ----

double RoundHalfEven(double x) {
    if (!std::isfinite(x)) {
        return x;
    }
    const double below = std::floor(x);
    const double diff = x - below;
    if (diff < 0.5) {
        return below;
    }
    if (diff > 0.5) {
        return below + 1.0;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

namespace {

// The blanks that may stand between digit groups: space, no-break space, narrow no-break space.
bool IsGroupBlank(QChar c) {
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The decimal separator of the user's locale as one character (a "." when the locale has a longer
// one, which no locale of ours has).
QChar LocaleDecimalPoint() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.at(0) : QChar(u'.');
}

// The number of a box text as plain C text ("-1234.5"), or an empty text when it is not a number.
// The text may hold a sign, digits with blanks between groups of three, and one decimal separator
// (the locale's or "."); so a text holding both "," and "." is no number.
QString NormalisedNumber(const QString& text) {
    const QString t = text.trimmed();
    const QChar point = LocaleDecimalPoint();
    qsizetype i = 0;
    QString out;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == QChar(0x2212) || t.at(i) == u'+')) {
        if (t.at(i) != u'+') {
            out += u'-';
        }
        ++i;
    }
    bool inFraction = false;
    bool anyDigit = false;
    int groupDigits = 0;   // digits since the last blank of the whole part
    bool grouped = false;  // the whole part has had a blank
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9') {
            out += c;
            anyDigit = true;
            ++groupDigits;
        } else if (IsGroupBlank(c)) {
            // Only between two digits of the whole part: the first group has one to three digits, every
            // later one three.
            if (inFraction || i == 0 || !t.at(i - 1).isDigit() || i + 1 >= t.size() || !t.at(i + 1).isDigit() ||
                (grouped ? groupDigits != 3 : groupDigits > 3)) {
                return {};
            }
            grouped = true;
            groupDigits = 0;
        } else if (c == u'.' || c == point) {
            if (inFraction || (grouped && groupDigits != 3)) {
                return {};
            }
            inFraction = true;
            out += u'.';
        } else {
            return {}; // an exponent, a second kind of separator or any other character
        }
    }
    if (grouped && !inFraction && groupDigits != 3) {
        return {};
    }
    return anyDigit ? out : QString();
}

} // namespace

double LocaleNumber(const QString& text, bool* ok) {
    bool good = false;
    const QString plain = NormalisedNumber(text);
    double v = plain.isEmpty() ? 0.0 : plain.toDouble(&good);
    if (!good || !std::isfinite(v)) {
        good = false;
        v = 0.0;
    }
    if (ok) {
        *ok = good;
    }
    return v;
}

bool IsNumericText(const QString& text) {
    bool ok = false;
    LocaleNumber(text, &ok);
    return ok;
}

double LeadingNumber(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
            compact.append(c);
        }
    }
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eEdD]([+-]?\\d+))?"));
    const QRegularExpressionMatch m = number.match(compact);
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty()) {
        return 0.0;
    }
    QString c = m.captured(1) + (whole.isEmpty() ? QStringLiteral("0") : whole);
    if (!fraction.isEmpty()) {
        c += u'.' + fraction;
    }
    if (m.hasCaptured(4)) {
        c += u'e' + m.captured(4);
    }
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        throw OverflowError("number beyond the range of a double");
    }
    return v;
}

namespace {

// Rounds to the given number of decimals the way the number formats do: first to 15 significant
// digits (so 12.345, stored as 12.34499..., counts as 12.345), then decimally, halves away from 0.
double RoundDecimals(double value, int decimals) {
    if (!std::isfinite(value) || value == 0.0) {
        return value;
    }
    // "d.dddddddddddddde+XX": 15 significant digits and a decimal exponent.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const QString digits = e.left(1) + e.mid(2, 14);
    const int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
    const int keep = exponent + 1 + decimals; // significant digits left of the rounding place
    if (keep >= 15) {
        return value;
    }
    double rounded = 0.0;
    if (keep >= 0) {
        long long n = 0;
        for (int i = 0; i < keep; ++i) {
            n = n * 10 + digits.at(i).digitValue();
        }
        if (digits.at(keep).digitValue() >= 5) {
            ++n;
        }
        rounded = static_cast<double>(n) / std::pow(10.0, decimals);
    }
    return value < 0 ? -rounded : rounded;
}

} // namespace

namespace {

// A number written in C form ("-1234.5", digits and "." only) as the boxes show it: the locale's
// decimal separator and, when asked, blanks between groups of three digits of the whole part.
QString LocaleForm(const QString& plain, bool groups) {
    const qsizetype point = plain.indexOf(u'.');
    const qsizetype wholeEnd = point < 0 ? plain.size() : point;
    const qsizetype first = plain.startsWith(u'-') ? 1 : 0;
    QString out = plain.left(first);
    for (qsizetype i = first; i < wholeEnd; ++i) {
        if (groups && i > first && (wholeEnd - i) % 3 == 0) {
            out += u' ';
        }
        out += plain.at(i);
    }
    if (point >= 0) {
        out += LocaleDecimalPoint() + plain.mid(point + 1);
    }
    return out;
}

} // namespace

QString PlainNumber(double value) {
    return LocaleForm(QString::number(value == 0 ? 0.0 : value, 'g', 15), false);
}

QString UnlistedValueText(int value) {
    return QStringLiteral("??? (%1)").arg(value);
}

QString FormatFixed(double value, int decimals) {
    return FormatNumber(value, decimals, false);
}

QString FormatNumber(double value, int decimals, bool groups) {
    double r = RoundDecimals(value, decimals);
    if (r == 0.0) {
        r = 0.0; // no "-0"
    }
    return LocaleForm(QString::number(r, 'f', std::max(decimals, 0)), groups);
}

// ---- Bytes of a value ----

namespace {

// The rounded value as a 32-bit whole number 0 ... 2147483647.
qint64 RoundedLong(double x) {
    const double r = RoundHalfEven(x);
    if (!(r >= 0.0 && r <= 2147483647.0)) {
        throw OverflowError("value outside 0 ... 2147483647");
    }
    return static_cast<qint64>(r);
}

quint8 ByteOf(double& x, int shift) {
    const qint64 v = RoundedLong(x);
    x = static_cast<double>(v);
    return static_cast<quint8>((v >> shift) & 0xFF);
}

} // namespace

quint8 GetByte0(double& x) {
    return ByteOf(x, 0);
}
quint8 GetByte1(double& x) {
    return ByteOf(x, 8);
}
quint8 GetByte2(double& x) {
    return ByteOf(x, 16);
}
quint8 GetByte3(double& x) {
    return ByteOf(x, 24);
}

quint8 GetByte0(const double& x) {
    double v = x;
    return GetByte0(v);
}
quint8 GetByte1(const double& x) {
    double v = x;
    return GetByte1(v);
}
quint8 GetByte2(const double& x) {
    double v = x;
    return GetByte2(v);
}
quint8 GetByte3(const double& x) {
    double v = x;
    return GetByte3(v);
}

// ---- BCD, hexadecimal texts and bit strings ----

namespace {

// A whole number of a value that may be a number or a text in the user's locale; ok false when it
// is neither.
double NumberOf(const QVariant& v, bool* ok) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return LocaleNumber(v.toString(), ok);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        const double d = v.toDouble();
        *ok = std::isfinite(d);
        return *ok ? d : 0.0;
    }
    default:
        *ok = false;
        return 0.0;
    }
}

} // namespace

QString FormatBcdByte(int v) {
    const int value = v % 16 + 10 * (v / 16);
    return value < 0 ? QStringLiteral("-%1").arg(-value, 2, 10, QChar(u'0'))
                     : QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

QVariant NumberToBcdByte(const QVariant& v) {
    bool ok = false;
    const double d = NumberOf(v, &ok);
    if (!ok) {
        return QStringLiteral("-");
    }
    const double r = RoundHalfEven(d);
    if (std::fabs(r) > 2147483647.0) {
        throw OverflowError("value too large for a BCD byte");
    }
    const int n = static_cast<int>(r);
    return 16 * (n / 10) + n % 10;
}

QString FormatHexByte(quint8 v) {
    return QStringLiteral("%1").arg(v, 2, 16, QChar(u'0')).toUpper();
}

int BcdWordToNumber(quint16 w) {
    return ((w >> 12) & 0xF) * 1000 + ((w >> 8) & 0xF) * 100 + ((w >> 4) & 0xF) * 10 + (w & 0xF);
}

qint16 NumberToBcdWord(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= 0.0 && r <= 7999.0)) {
        throw OverflowError("value outside 0 ... 7999 for a BCD word");
    }
    const int n = static_cast<int>(r);
    return static_cast<qint16>((n / 1000) << 12 | (n / 100 % 10) << 8 | (n / 10 % 10) << 4 | n % 10);
}

QString FormatBcdTime(int a, int b, int c) {
    return FormatBcdByte(a) + u':' + FormatBcdByte(b) + u':' + FormatBcdByte(c);
}

QString ByteToBinaryText(quint8 b) {
    return QStringLiteral("%1").arg(b, 8, 2, QChar(u'0'));
}

// ---- Bit fields ----

quint8 GetBitField(double value, int first, int count) {
    const qint64 v = RoundedLong(value);
    if (first < 0 || count < 0 || first > 62 || count > 62) {
        throw OverflowError("bit position outside the value");
    }
    const qint64 field = (v >> first) % (qint64(1) << count);
    if (field > 255) {
        throw OverflowError("bit field wider than a byte");
    }
    return static_cast<quint8>(field);
}

quint8 GetBitField(const QString& value, int first, int count) {
    bool ok = false;
    const double d = LocaleNumber(value, &ok);
    if (!ok) {
        throw TypeMismatchError("bit field of a text that is not a number");
    }
    return GetBitField(d, first, count);
}

bool IsCharBitSet(const QByteArray& text, int position, int bit) {
    if (position < 1 || position > text.size() || bit < 0 || bit > 7) {
        return false;
    }
    const int code = static_cast<quint8>(text.at(position - 1));
    return (code % (1 << (bit + 1))) >= (1 << bit);
}

quint8 PackBits(int b0, int b1, int b2, int b3, int b4, int b5, int b6, int b7) {
    const int sum = b0 + 2 * b1 + 4 * b2 + 8 * b3 + 16 * b4 + 32 * b5 + 64 * b6 + 128 * b7;
    if (sum < 0 || sum > 255) {
        throw OverflowError("packed bits outside a byte");
    }
    return static_cast<quint8>(sum);
}

// ---- Times ----

qint32 TimeToSeconds(QVariant& hours, QVariant& minutes, QVariant& seconds, QVariant& days) {
    bool ok = false;
    double h = NumberOf(hours, &ok);
    if (!ok || h >= 100) {
        h = 99;
        hours = 99;
    }
    double m = NumberOf(minutes, &ok);
    if (!ok || m >= 60) {
        m = 59;
        minutes = 59;
    }
    double s = NumberOf(seconds, &ok);
    if (!ok || s >= 60) {
        s = 59;
        seconds = 59;
    }
    double d = NumberOf(days, &ok);
    if (!ok) {
        d = 0;
        days = 0;
    }
    const double sum = (d > 0 ? d * 86400 : 0) + (h > 0 ? h * 3600 : 0) + (m > 0 ? m * 60 : 0) + s;
    const double total = RoundHalfEven(sum);
    if (!(total >= -2147483648.0 && total <= 2147483647.0)) {
        throw OverflowError("duration beyond 32 bits");
    }
    if (!(d > 0) && total > 359999) {
        return 5;
    }
    return static_cast<qint32>(total);
}

QString SecondsToText(qint32& seconds, bool daysFlag) {
    qint32 s = seconds;
    qint32 days = 0;
    if (s >= 86400) {
        days = s / 86400;
        s -= 86400 * days;
    }
    qint32 hours = 0;
    if (s >= 3600) {
        hours = s / 3600;
        s -= 3600 * hours;
    }
    qint32 minutes = 0;
    if (s >= 60) {
        minutes = s / 60;
        s -= 60 * minutes;
    }
    seconds = s;
    const qint32 secs = s < 0 ? 0 : s;
    const auto two = [](qint32 v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    QString text;
    if (daysFlag) {
        text = QString::number(days) + QStringLiteral(", ");
    }
    return text + two(hours) + u':' + two(minutes) + u':' + two(secs);
}

quint8 GetTimePart(qint32 seconds, const QString& part) {
    qint64 v = 0;
    if (part == QLatin1String("ss")) {
        v = seconds % 60;
    } else if (part == QLatin1String("mm")) {
        v = (seconds / 60) % 60;
    } else if (part == QLatin1String("hh")) {
        v = seconds / 3600;
    }
    return (v < 0 || v > 255) ? 0 : static_cast<quint8>(v);
}

// ---- Values by decimal-point code ----

QString FormatRawValue(AppContext& ctx, double raw, int code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
        return FormatFixed(raw / std::pow(10.0, code), code);
    case 7:
        return FormatFixed(raw * 10, 0);
    case 255:
        return FormatFixed(IsOldCentralUnit(ctx) ? raw * 10 : raw, 0);
    default:
        return FormatFixed(raw, 0);
    }
}

double ScaleRawValue(AppContext& ctx, qint16 raw, int code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
        return raw / std::pow(10.0, code);
    case 7:
        return raw * 10.0;
    case 255:
        return IsOldCentralUnit(ctx) ? raw * 10.0 : raw;
    default:
        return raw;
    }
}

double GetDecimalsFactor(AppContext& ctx, int code) {
    switch (code) {
    case 1:
        return 10;
    case 2:
        return 100;
    case 3:
        return 1000;
    case 7:
        return 0.1;
    case 255:
        return IsOldCentralUnit(ctx) ? 0.1 : 1;
    default:
        return 1;
    }
}

QString FormatWithDecimals(double value, int code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
        return FormatFixed(value, code);
    default:
        return FormatFixed(value, 0);
    }
}

QString FormatScaledValue(int code, int raw) {
    switch (code) {
    case -1:
        return FormatFixed(raw * 10.0, 0);
    case 1:
    case 2:
    case 3:
        return FormatFixed(raw / std::pow(10.0, code), code);
    default:
        return FormatFixed(raw, 0);
    }
}

// ---- Other helpers ----

bool VersionAtLeast(const QString& a, const QString& b) {
    const auto parts = [](const QString& version) {
        QList<qint64> numbers;
        for (const QString& part : version.split(u'.')) {
            bool ok = false;
            const qint64 n = part.trimmed().toLongLong(&ok, 10);
            if (!ok) {
                throw TypeMismatchError("firmware version part is not a number: " + version.toStdString());
            }
            numbers.append(n);
        }
        return numbers;
    };
    const QList<qint64> pa = parts(a);
    const QList<qint64> pb = parts(b);
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qint64 x = pa.value(i, 0);
        const qint64 y = pb.value(i, 0);
        if (x != y) {
            return x > y;
        }
    }
    return true;
}

bool CheckTextBox(QLineEdit* box, float minimum, float maximum) {
    if (!box) {
        return false;
    }
    bool ok = false;
    try {
        bool numeric = false;
        const float v = static_cast<float>(LocaleNumber(box->text(), &numeric));
        ok = numeric && minimum <= v && v <= maximum;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok && box->isVisible() && box->isEnabled()) {
        box->setFocus();
        box->selectAll();
    }
    return ok;
}

bool SortKeyGreater(const QString& a, const QString& b, bool numeric) {
    if (numeric) {
        return LeadingNumber(a) > LeadingNumber(b);
    }
    return a > b;
}

QString GetFileNameOfPath(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace tervo
