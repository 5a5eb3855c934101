/*
 * Converts between the unit's cell bytes, raw values and display text, copies cell ranges, reaches
 * a caller's properties by name and appends readings to CSV files. Typed text goes through
 * EnteredNumber to a number, which ScaledReference turns into a raw value or refuses. The two
 * recorders share AppendToFile, and each remembers whether its header has been written.
 */
#include "modules/ModuleService.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "core/Ui.h"
#include "ir_module/IrModuleMap.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QObject>

#include <cmath>
#include <limits>

namespace tervo {

ChannelRange ChannelRange::Of(const CellBytes& d) {
    // Each half is a word, low byte first, with 32768 taken off: bytes 0xE8 0x83 make 33768, hence
    // 1000.
    return {d[0] + 256 * d[1] - 32768, d[2] + 256 * d[3] - 32768};
}

std::optional<CellBytes> ChannelRange::bytes() const {
    const auto fits = [](int v) { return v >= -32768 && v <= 32767; };
    if (!fits(minimum) || !fits(maximum))
        return std::nullopt;
    const int lo = minimum + 32768;
    const int hi = maximum + 32768;
    return CellBytes{static_cast<uint8_t>(lo & 0xFF), static_cast<uint8_t>(lo >> 8), static_cast<uint8_t>(hi & 0xFF),
                     static_cast<uint8_t>(hi >> 8)};
}

int Signed16Of(const CellBytes& d) {
    return d[0] + 256 * d[1] - 32768;
}

int32_t Signed24Of(const CellBytes& d) {
    return d[0] + 256 * d[1] + 65536 * d[2] - 8388608;
}

int Word0Of(const CellBytes& d) {
    return d[0] + 256 * d[1];
}

QString GroupedText(int64_t value) {
    return FormatDigitGroups(value);
}

QString GroupedText1(double value) {
    return FormatNumber(value, 1, true);
}

QString DigitalText(int value) {
    return value == -32768 ? QStringLiteral("---") : QString::number(value);
}

std::optional<double> EnteredNumber(const QString& text, NumberReading reading) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    // Returned whatever ok says, so this reading never gives an empty optional; the test for
    // infinite or NaN values applies to Locale alone.
    if (reading == NumberReading::Leading)
        return v;
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double DecimalPower(AppContext& ctx, int dpCode) {
    return dpCode == 255 ? GetDecimalsFactor(ctx, dpCode) : std::pow(10.0, dpCode);
}

std::optional<int> ScaledReference(double value, double factor) {
    // Going through float removes tiny product errors before the rounding: 0.575 x 100 is
    // 57.49999999999999 in double, becomes 57.5 and rounds to 58 instead of 57.
    const double raw = RoundHalfEven(static_cast<double>(static_cast<float>(value * factor)));
    // NaN would pass both range comparisons, so it needs the isfinite test.
    if (!std::isfinite(raw) || raw < -32768 || raw > 32767)
        return std::nullopt;
    return static_cast<int>(raw);
}

CopyResult CopyCells(AppContext& ctx, int from, int to, int count, const std::function<void(int)>& progress) {
    CopyResult result;
    std::vector<int> targets;
    for (int i = 0; i < count; ++i)
        targets.push_back(to + i);
    if (!MayWriteCells(ctx, targets)) {
        result.failedCell = from;
        return result;
    }
    // Cells go in ascending order, each read just before its copy is written, so a target range
    // starting inside the source range would make later reads return cells already overwritten.
    for (int i = 0; i < count; ++i) {
        const CellRead r = ReadCell(ctx, from + i);
        // The || skips the write after a failed read, so fill bytes never reach the target.
        if (!r.ok || !WriteCellData(ctx, to + i, r.d[0], r.d[1], r.d[2], r.d[3]).ok) {
            result.failedCell = from + i;
            return result;
        }
        ++result.copied;
        if (progress)
            progress(i);
    }
    return result;
}

namespace {

bool HasVariable(QObject* caller, const char* name) {
    if (caller == nullptr)
        return false; // no caller was named: nothing to read or write, as with controls
    // indexOfProperty finds only declared properties; without this check setProperty would quietly
    // create a dynamic property under an unknown name.
    if (caller->metaObject()->indexOfProperty(name) < 0) {
        qCCritical(lcCallerProtocol) << caller->objectName() << "has no variable" << name;
        return false;
    }
    return true;
}

} // namespace

QVariant CallerVariable(QObject* caller, const char* name) {
    return HasVariable(caller, name) ? caller->property(name) : QVariant();
}

void SetCallerVariable(QObject* caller, const char* name, const QVariant& value) {
    if (HasVariable(caller, name))
        caller->setProperty(name, value);
}

bool ReadingsCsv::record(const QStringList& header, const QStringList& values, const QDateTime& now) {
    const auto fields = [](const QStringList& list) {
        QString line;
        for (const QString& f : list)
            line += f + u';';
        return line;
    };
    QString text;
    if (!headerWritten_)
        text += QStringLiteral(" \n") + fields(header) + u'\n';
    text += now.toString(QStringLiteral("yyyy.MM.dd")) + u';' + now.toString(QStringLiteral("hh:mm:ss")) + u';' +
            fields(values) + u'\n';
    // Header and line go out in one append, and the flag is set only on success, so a failed first
    // write leaves the header due at the next call.
    const bool written = AppendToFile(path_, text.toUtf8());
    if (written)
        headerWritten_ = true;
    return written;
}

bool AppendToFile(const QString& path, const QByteArray& bytes, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    FileWriter file(path, FileWriter::Mode::Append);
    const bool written = file.open() && file.writeAll(bytes) && file.commit();
    if (!written && error != nullptr)
        *error = QString::number(file.errorNumber()) + u' ' + file.errorString();
    return written;
}

bool ResultsCsv::record(const QStringList& header, const QStringList& values, const QTime& now, QString* error) {
    const auto line = [](const QStringList& fields) {
        QString text;
        for (const QString& f : fields)
            text += u'"' + f + QStringLiteral("\";");
        return text + QStringLiteral("\r\n");
    };
    QString text;
    // The header opens every recording of the window and every file created meanwhile.
    if (!headerWritten_ || !QFileInfo::exists(path_))
        text += QStringLiteral("\r\n") + line(header);
    // Only the values line gets the time put in front, so the header passed in must bring its own
    // title for that column.
    text += line(QStringList{now.toString(QStringLiteral("hh:mm:ss"))} + values);
    const bool written = AppendToFile(path_, text.toUtf8(), error);
    if (written)
        headerWritten_ = true;
    return written;
}

std::optional<int32_t> ReadModuleZeroSignal(AppContext& ctx, int channel) {
    const CellRead r = ReadCell(ctx, ModuleZeroSignalCell(channel), MemoryType::Area1);
    // The 255s of a failed read would decode to 8388607, which looks like a real signal, so r.ok
    // decides first.
    return r.ok ? std::optional<int32_t>(Signed24Of(r.d)) : std::nullopt;
}

QString GroupedTextOr(const std::optional<int64_t>& value) {
    return value ? GroupedText(*value) : QStringLiteral("---");
}

QString GroupedFixed(double value, int decimals) {
    // The cast needs a finite value within the int64_t range; a half goes to the even neighbour,
    // so 2.5 becomes 2.
    if (decimals <= 0)
        return GroupedText(static_cast<int64_t>(RoundHalfEven(value)));
    return FormatNumber(value, decimals, true);
}

} // namespace tervo
