/*
 * Turns the module's numbers into display text and cell bytes, and typed text into checked whole
 * numbers. StandardGas and StandardTemperature build calibration defaults without contacting the
 * unit; the second already encodes its values as cell bytes, while the first returns plain
 * numbers. Only BackupChannelBlock exchanges data with the unit, through CopyCells.
 */
#include "modules/ElchModule.h"

#include "core/Conversions.h"

#include <cmath>

namespace tervo::elch {

CopyResult BackupChannelBlock(AppContext& ctx, int ch) {
    return CopyCells(ctx, ChannelBlockCell(ch, 0), BlockBackupCell(ch, 0), ChannelBlockCells);
}

QString FormatChannelValue(int dpCode, int raw) {
    switch (dpCode) {
    case 255:
        return FormatFixed(raw * 10.0, 0);
    case 1:
    case 2:
    case 3:
        return FormatFixed(raw / std::pow(10.0, dpCode), dpCode);
    default:
        return FormatFixed(raw, 0);
    }
}

CellBytes MatrixBytes(int32_t value) {
    // A value in the signed 24-bit range becomes 0 to 16777215, which leaves the fourth byte 0;
    // 200000 is stored as 8588608, bytes 0x40 0x0D 0x83 0x00.
    const auto stored = static_cast<uint32_t>(static_cast<int64_t>(value) + 8388608);
    return {static_cast<uint8_t>(stored), static_cast<uint8_t>(stored >> 8), static_cast<uint8_t>(stored >> 16),
            static_cast<uint8_t>(stored >> 24)};
}

CellBytes ReferenceBytes(int value) {
    const int stored = value + 32768;
    return {static_cast<uint8_t>(stored & 0xFF), static_cast<uint8_t>((stored >> 8) & 0xFF), 0, 0};
}

std::optional<int64_t> WholeNumberIn(const QString& text, int64_t minimum, int64_t maximum) {
    QString digits = text;
    digits.remove(u' ');
    digits.remove(QChar(0x00A0));
    const auto number = EnteredNumber(digits, NumberReading::Locale);
    if (!number)
        return std::nullopt;
    const double whole = RoundHalfEven(*number);
    // Compared before the cast, because converting a double outside the int64_t range is
    // undefined.
    if (whole < static_cast<double>(minimum) || whole > static_cast<double>(maximum))
        return std::nullopt;
    return static_cast<int64_t>(whole);
}

StandardGasValues StandardGas(const Generation& g, const std::vector<bool>& hasGas) {
    const int n = g.matrixSize();
    const bool everyChannel = g.toxicChannels == Seven.toxicChannels;
    // hasGas may be shorter than the channel count: channels beyond its end count as having no
    // gas.
    const auto gas = [&](int ch) {
        return everyChannel || (ch < static_cast<int>(hasGas.size()) && hasGas[static_cast<size_t>(ch)]);
    };
    StandardGasValues v;
    v.matrix.assign(static_cast<size_t>(n * n), 0);
    for (int r = 0; r < n; ++r)
        v.matrix[static_cast<size_t>(n * r + r)] = gas(r) ? 30000 : 300000;
    for (int ch = 0; ch < g.toxicChannels; ++ch)
        v.references.push_back(gas(ch) ? 100 : 10);
    return v;
}

std::vector<CellValue> StandardTemperature(const Generation& g) {
    const int n = g.ntc();
    return {{ReferenceCell(n), ReferenceBytes(1000)}, {CalibrationSignalCell(n), MatrixBytes(200000)}};
}

} // namespace tervo::elch
