/*
 * Converts between a count of seconds and hours:minutes:seconds text, and checks such text. Most
 * reading follows one path: the text is split at its colons, each part is parsed as a number and
 * rounded, and the parts are weighted by 3600, 60 and 1. The functions differ in what an
 * unreadable part does: it counts as 0, or it makes the whole result 0 or nothing.
 */
#include "spinner/TimeText.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tervo::tiklo {

namespace {

// The three parts of a time text; missing parts are empty.
QStringList Parts(const QString& text) {
    // "12:30" becomes "12", "30" and an empty part, so indexes 0 to 2 can be read without a size
    // check.
    QStringList parts = text.split(QLatin1Char(':'));
    while (parts.size() < 3) {
        parts << QString();
    }
    return parts;
}

// A part as a whole number (half to even), or nothing.
std::optional<qint64> WholePart(const QString& part) {
    const std::optional<double> n = TextNumber(part);
    // The bound of 1e15 keeps the cast to 64 bits defined and leaves room for the hour weight:
    // 1e15 times 3600 is 3.6e18, below the limit of about 9.2e18.
    if (!n || !std::isfinite(*n) || std::fabs(*n) > 1e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::nearbyint(*n));
}

} // namespace

QString SecondsToText(qint64 seconds) {
    const qint64 t = std::clamp<qint64>(seconds, 0, kLargestShown);
    // 3725 seconds split into 1 hour, 2 minutes and 5 seconds, shown as 01:02:05.
    const qint64 hours = t / 3600;
    const qint64 minutes = (t - 3600 * hours) / 60;
    const qint64 rest = t - 3600 * hours - 60 * minutes;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

std::optional<double> TextNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // The system locale comes first, so it decides for a text both can read: where the dot groups
    // thousands, "1.500" is 1500.
    double value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok) {
        value = QLocale::c().toDouble(trimmed, &ok);
    }
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

qint32 RoundToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double r = std::nearbyint(value);
    // The limits, which also catch the infinities, are tested before the cast because casting a
    // double outside the integer's range is undefined.
    if (r >= static_cast<double>(std::numeric_limits<qint32>::max())) {
        return std::numeric_limits<qint32>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<qint32>::min())) {
        return std::numeric_limits<qint32>::min();
    }
    return static_cast<qint32>(r);
}

qint32 ParseSeconds(const QString& text) {
    const QStringList parts = Parts(text);
    const qint64 weights[3] = {3600, 60, 1};
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        // "1:__:30" gives 3600 + 0 + 30 = 3630.
        total += static_cast<double>(WholePart(parts.at(i)).value_or(0) * weights[i]);
    }
    return RoundToInt32(total);
}

std::optional<qint32> ValidSeconds(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3) {
        return std::nullopt;
    }
    const qint64 limits[3] = {99, 59, 59};
    qint64 values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint64> v = WholePart(parts.at(i));
        // Rounding comes before the range check: "59.4" passes as 59, "59.5" becomes 60 and is
        // refused.
        if (!v || *v < 0 || *v > limits[i]) {
            return std::nullopt;
        }
        values[i] = *v;
    }
    return static_cast<qint32>(3600 * values[0] + 60 * values[1] + values[2]);
}

qint16 PartValue(const QString& text, int part) {
    // The part must be 0, 1 or 2, as Parts guarantees no more than three entries.
    const std::optional<qint64> v = WholePart(Parts(text).at(part));
    if (!v) {
        return 0;
    }
    return static_cast<qint16>(
        std::clamp<qint64>(*v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

qint64 SecondsWithPart(const QString& text, int part, qint16 n) {
    const QStringList parts = Parts(text);
    const qint64 weights[3] = {3600, 60, 1};
    qint64 total = 0;
    for (int i = 0; i < 3; ++i) {
        // The old text of the replaced part is not read, so an unreadable part can be overwritten:
        // minute 5 put into "1:__:10" gives 3600 + 300 + 10 = 3910.
        std::optional<qint64> v = i == part ? std::optional<qint64>(n) : WholePart(parts.at(i));
        if (!v) {
            return 0;
        }
        total += *v * weights[i];
    }
    return total;
}

bool FitsMask(const QString& text) {
    // Only the shape is checked: "99:99:99" and "__:__:__" both pass.
    if (text.size() != 8) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        const QChar c = text.at(i);
        if (i == 2 || i == 5) {
            if (c != QLatin1Char(':')) {
                return false;
            }
        } else if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_')) {
            return false;
        }
    }
    return true;
}

} // namespace tervo::tiklo
