/*
 * Translates between the raw bytes of a unit's cells and the values and texts that show them. The
 * reading functions report a lost answer to the caller instead of passing fill bytes off as data,
 * and the display sources are written as one ordered save. For the memory card, ReadCardSize
 * collects the register bytes and hands them to CsdCapacity, whose result CardSizeClass can turn
 * into a label. No state is kept here between calls.
 */
#include "variables/DisplayLogic.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/SaveSequence.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <cmath>

namespace tervo {

namespace {

constexpr int DisplayConfigAttempts = 15;

} // namespace

bool OdczytajDispSource(AppContext& ctx, DisplaySourceRows& sources) {
    bool read = true;
    for (int c = 0; c < 2; ++c) {
        const CellRead cell = ReadCell(ctx, DisplaySourceCells[c]);
        // A failed first read does not skip the second cell, but it keeps the overall result
        // false.
        read = read && cell.ok;
        const auto data = cell.d;
        for (int k = 0; k < 4; ++k) {
            // Cell c holds displays 4c to 4c+3, so byte 2 of cell 63 is display 6. Both rows get
            // the same value, which leaves row 0 without edits after a read.
            sources[0][4 * c + k] = data[k];
            sources[1][4 * c + k] = data[k];
        }
    }
    return read;
}

SaveResult ZapiszZrodlaWyswietlaczy(AppContext& ctx, const DisplaySourceRows& sources) {
    const auto& row = sources[0];
    SaveSequence seq;
    for (int c = 0; c < 2; ++c) {
        const int cell = DisplaySourceCells[c];
        // The row is captured by reference, which holds because the sequence runs before this
        // function returns; c and cell change with each pass and must be copied.
        seq.add(c + 1, QStringLiteral("cell %1").arg(cell), [&ctx, &row, c, cell] {
            return WriteCellData(ctx, cell, row[4 * c], row[4 * c + 1], row[4 * c + 2], row[4 * c + 3]).ok;
        });
    }
    // Without the store command the unit forgets the sources at its next power cycle.
    seq.add(3, QStringLiteral("store"), [&ctx] { return SendStoreSettings(ctx); });
    return seq.run();
}

std::optional<DisplayConfig> ReadDisplayConfig(AppContext& ctx) {
    CellRead cell;
    for (int attempt = 1; attempt <= DisplayConfigAttempts && !cell.ok; ++attempt)
        cell = ReadCell(ctx, DisplayConfigCell);
    if (!cell.ok)
        return std::nullopt;
    DisplayConfig config;
    // Bit i stands for display i: a byte of 5 means displays 0 and 2.
    for (int i = 0; i < 8; ++i)
        config.DisplayFitted[i] = (cell.d[0] >> i) & 1;
    config.CardSlotFitted = cell.d[1] & 1;
    config.CardInserted = (cell.d[1] >> 1) & 1;
    if (IsStandaloneType(UnitTypeCode(ctx)))
        config.DisplayFitted[0] = true;
    return config;
}

double CsdCapacity(const std::array<uint8_t, 16>& csd) {
    // The top two bits select the layout. With 1, a size field of 15159 gives 15160 x 524288 =
    // 7948206080 bytes; the floating-point factors keep such products from overflowing an int.
    if ((csd[15] >> 6) == 1) {
        const double cSize = csd[6] + 256.0 * csd[7] + 65536.0 * (csd[8] & 0x3F);
        return (cSize + 1) * 512 * 1024;
    }
    // The 12-bit size is spread over three bytes. A size of 3711, multiplier 7 and block length 9
    // give 3712 x 512 x 512 = 973078528 bytes.
    const int cSize = (csd[7] >> 6) + 4 * csd[8] + 1024 * (csd[9] & 3);
    const int cSizeMult = (csd[5] >> 7) + 2 * (csd[6] & 3);
    const int readBlLen = csd[10] & 0x0F;
    return (cSize + 1.0) * std::pow(2.0, cSizeMult + 2) * std::pow(2.0, readBlLen);
}

QString CardSizeClass(double capacity) {
    struct Class {
        double upTo; // whole megabytes, inclusive
        const char* text;
    };
    // Limits must stay ascending, because the first one not exceeded wins: 96 gives "64MB", 97
    // gives "128MB".
    static constexpr Class classes[] = {{24, "16MB"},    {48, "32MB"},    {96, "64MB"},    {192, "128MB"},
                                        {384, "256MB"},  {768, "512MB"},  {1500, "1GB"},   {3000, "2GB"},
                                        {6000, "4GB"},   {12000, "8GB"},  {24000, "16GB"}, {48000, "32GB"}};
    const double m = std::round(capacity / 1000000);
    if (m >= 0 && m < 32768) {
        for (const Class& c : classes) {
            if (m <= c.upTo)
                return QString::fromLatin1(c.text);
        }
    }
    return QStringLiteral("---");
}

QString FormatPartitionSize(double bytes) {
    double x = bytes / 1024 / 1024;
    QString unit = QStringLiteral("MB");
    if (x > 1000) {
        x /= 1024;
        unit = QStringLiteral("GB");
    }
    return FormatNumber(x, 1, true) + unit;
}

QString FormatGroupedWhole(double value) {
    return FormatNumber(std::round(value), 0, true);
}

std::optional<CardSize> ReadCardSize(AppContext& ctx) {
    std::array<uint8_t, 16> csd{};
    for (int c = 0; c < 4; ++c) {
        const CellRead cell = ReadCell(ctx, CsdFirstCell + c);
        if (!cell.ok)
            return std::nullopt;
        const auto data = cell.d;
        // The cells arrive most significant byte first while csd counts from the least, so byte 0
        // of the first cell lands in csd[15].
        for (int k = 0; k < 4; ++k)
            csd[15 - (4 * c + k)] = data[k];
    }
    // This cell's data is not used, but a lost answer here still ends the read.
    if (!ReadCell(ctx, PartitionSizeCell - 1).ok)
        return std::nullopt;
    const CellRead partition = ReadCell(ctx, PartitionSizeCell);
    if (!partition.ok)
        return std::nullopt;
    const auto p = partition.d;
    // Least significant byte first, in floating point because the top byte can exceed an int.
    // Bytes 0, 0, 0, 1 are 16777216 sectors, or 8589934592 bytes.
    const double sectors = p[0] + 256.0 * p[1] + 65536.0 * p[2] + 16777216.0 * p[3];
    return CardSize{CsdCapacity(csd), sectors * 512};
}

std::optional<QString> DisplayValueText(AppContext& ctx, int decimals, int status, bool standalone, uint8_t low,
                                        uint8_t high) {
    switch (status) {
    case 255: return QStringLiteral("---");
    case 252: return QStringLiteral("9999");
    case 251: return QStringLiteral("<-->");
    default: break;
    }
    if (status != 0 && !standalone)
        return std::nullopt;
    const int raw = low + 256 * high;
    // Must come before the offset is removed, or an empty word would show as a value based on
    // -32768.
    if (raw == 0)
        return QStringLiteral("---");
    const int digits = (decimals >= 1 && decimals <= 3) ? decimals : 0;
    // Values are stored offset by 32768: low 210 and high 128 make 32978, which is 210 before
    // scaling.
    const double value = (raw - 32768) / GetDecimalsFactor(ctx, decimals);
    return QString::number(value, 'f', digits);
}

QString DisplayStatusTip(int status) {
    switch (status) {
    case 255: return QStringLiteral("Error: 255 - No Result");
    case 252: return QStringLiteral("Error: 252 - Out Of Range");
    case 251: return QStringLiteral("Error: 251 - Cant Calculate");
    default: return {};
    }
}

} // namespace tervo
