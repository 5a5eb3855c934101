#pragma once

// The rules of the hh:mm:ss time text of the spinner, free of any widget.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tervo::tiklo {

// The largest value the text can show: 99:59:59.
inline constexpr qint64 kLargestShown = 359999;

// The text of a number of seconds, limited to 0 ... 359999 first.
QString SecondsToText(qint64 seconds);

// A number in a text (blanks around it ignored, the user's decimal separator or "."), or nothing
// when the text is not a number.
std::optional<double> TextNumber(const QString& text);

// Half to even, then limited to the range of a 32-bit integer.
qint32 RoundToInt32(double value);

// Seconds of a time text: 3600 × hours + 60 × minutes + seconds, where a part that is not a number
// (holding the prompt character "_" or blanks, or missing) counts 0; no range check.
qint32 ParseSeconds(const QString& text);

// Seconds of a time text whose hours are 0 ... 99 and minutes and seconds 0 ... 59, or nothing.
std::optional<qint32> ValidSeconds(const QString& text);

// Part 0 (hours), 1 (minutes) or 2 (seconds) of a time text as a 16-bit number; 0 when it is not a
// number.
qint16 PartValue(const QString& text, int part);

// The seconds of a time text whose part is replaced by n; 0 when any part is not a number.
qint64 SecondsWithPart(const QString& text, int part, qint16 n);

// Whether a text fits the edit field's mask "##:##:##", each digit place holding a digit or the
// prompt character "_".
bool FitsMask(const QString& text);

} // namespace tervo::tiklo
