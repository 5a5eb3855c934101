/*
 * Builds the factory record inside the central unit's flash image and, separately, copies chosen
 * settings cells to a backup area on the device. The record is put together from the slot images,
 * the serials and versions passed in, and the variable table; it works in memory only. The device
 * copy reads all its source cells before it writes the first row, so a lost read leaves the backup
 * area untouched. Both rely on fixed positions, so the order of rows and fields is the stored
 * format.
 */
#include "service_tools/FactoryBackup.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tervo {

namespace {

// The record names variables by the codes the unit holds: a code that names no variable stops it.
const MeasuredVariable& RecordVariable(const VariableTable& table, int variable) {
    // The exception is how a bad code gets out of the nested writer calls; AddFactBackup catches
    // it and drops the unfinished record.
    if (!VariableTable::IsSlot(variable))
        throw std::out_of_range("no variable of that code");
    return table[variable];
}

} // namespace

int FormatByte(const VariableTable& table, int variable) {
    const MeasuredVariable& v = RecordVariable(table, variable);
    if (!v.Present)
        return 255;
    // Decimals take the upper three bits and the unit the lower five: 2 decimals and unit 5 give 2
    // * 32 + 5 = 69.
    return (v.Decimals & 7) * 32 + (v.Unit & 31);
}

int ScaledRangeMax(const VariableTable& table, int variable) {
    const MeasuredVariable& v = RecordVariable(table, variable);
    if (!v.Present || v.Divisor == 0)
        return 0;
    const double scaled = static_cast<double>(v.RangeMax) / v.Divisor;
    // This has to come before the clamp, which does not remove a NaN, and converting a NaN to int
    // is undefined.
    if (!std::isfinite(scaled))
        return 0;
    // The clamp keeps the result within the two bytes that word() stores. A RangeMax of 25000 with
    // divisor 100 gives 250.
    return static_cast<int>(RoundHalfEven(std::clamp(scaled, 0.0, 65025.0)));
}

namespace {

// Writes bytes into an image at 1-based positions, as the record's table gives them.
class RecordWriter {
public:
    // The writer keeps references to the image and the table, so both must outlive it.
    RecordWriter(FlashImageData& image, const VariableTable& table, int today)
        : image_(image), table_(table), today_(today) {}

    // Positions count from 1, so position 3072 is index 3071. The value is cut to its low byte,
    // and at() throws for a position outside the image.
    void byte(int at, int value) { image_.at(static_cast<std::size_t>(at - 1)) = static_cast<uint8_t>(value); }
    // Low byte first: 1000 is stored as 232, 3.
    void word(int at, int value) {
        byte(at, value & 0xFF);
        byte(at + 1, (value >> 8) & 0xFF);
    }
    void today(int at) { word(at, today_); }
    void filler(int at, int count) {
        for (int i = 0; i < count; ++i)
            byte(at + i, 255);
    }
    void serial(int at, uint32_t value) {
        for (int n = 1; n <= 4; ++n)
            byte(at + n - 1, ByteOfValue(value, n));
    }
    // 255, the code, its format byte, its scaled range maximum, today, 255 x 4.
    void block(int at, int code) {
        byte(at, 255);
        byte(at + 1, code);
        byte(at + 2, FormatByte(table_, code));
        word(at + 3, ScaledRangeMax(table_, code));
        today(at + 5);
        filler(at + 7, 4);
    }

private:
    FlashImageData& image_;
    const VariableTable& table_;
    int today_;
};

// The first data byte of channel k's descriptor in a unit's image (cell 256 + 16k).
int ChannelCode(const FlashImageData& image, int channel) {
    return image.at(static_cast<std::size_t>(1024 + 64 * channel));
}

} // namespace

FactoryBackupResult AddFactBackup(UnitImages& images, const FactoryBackupInputs& in, const VariableTable& table) {
    // Built on a copy: a channel code that is no measured variable leaves the image as it was.
    FlashImageData record = images[0];
    // The writer changes the copy while central goes on reading the original, so bytes already
    // written cannot feed back into the sources.
    RecordWriter w(record, table, TodayDayCount(in.today));
    const FlashImageData& central = images[0];
    // Holds the channel code being looked up, so the catch below can report it. It is still -1 if
    // in.o2Variable is the code that names no variable.
    int code = -1;
    try {
        w.byte(3072, 1);
        w.byte(3073, 255);
        w.today(3074);
        // Index 1280 is the first byte of channel 4's descriptor (1024 + 64 * 4). It goes to the
        // second place here, where block() puts its code, and the byte after it goes first.
        w.byte(3076, central.at(1281));
        w.byte(3077, central.at(1280));
        w.byte(3078, FormatByte(table, in.o2Variable));
        w.word(3079, ScaledRangeMax(table, in.o2Variable));
        w.today(3081);
        w.filler(3083, 4);
        code = ChannelCode(central, 2);
        w.block(3087, code);
        code = ChannelCode(central, 3);
        w.block(3098, code);
        // This code is copied without a lookup, and the format byte beside it is that of variable
        // 16 whatever the code is.
        w.byte(3109, ChannelCode(central, 8));
        w.byte(3110, FormatByte(table, 16));

        // The section covers positions 3111 to 3149. Without a multi-channel module it is skipped
        // and keeps the bytes the image had there.
        if (const int m = FindSlotOfKind(in.kinds, KindMultiChannel); m != 255) {
            const auto slot = static_cast<std::size_t>(m);
            w.byte(3111, m);
            w.serial(3112, in.serials[slot]);
            w.byte(3116, in.versions[slot][0]);
            w.byte(3117, in.versions[slot][1]);
            w.byte(3118, ChannelCode(images[slot], 5));
            w.byte(3119, FormatByte(table, in.o2Variable));
            w.word(3120, ScaledRangeMax(table, in.o2Variable));
            w.today(3122);
            w.filler(3124, 4);
            code = ChannelCode(images[slot], 6);
            w.block(3128, code);
            code = ChannelCode(images[slot], 7);
            w.block(3139, code);
        }
        if (const int e = FindSlotOfKind(in.kinds, KindElectrochemical); e != 255) {
            const auto slot = static_cast<std::size_t>(e);
            w.byte(3150, e);
            w.serial(3151, in.serials[slot]);
            w.byte(3155, in.versions[slot][0]);
            w.byte(3156, in.versions[slot][1]);
            for (int k = 0; k < 6; ++k) {
                code = ChannelCode(images[slot], k);
                // Six blocks of 11 bytes fill 3157 to 3222, right up to the infrared section at
                // 3223.
                w.block(3157 + 11 * k, code);
            }
        }
        for (int s = 0; s < 4; ++s) {
            // Asked for one slot, FindSlotOfKind returns that slot or 255, so this skips slots
            // that hold no infrared module. Unlike the sections above, each matching slot is
            // recorded, not just the first.
            if (FindSlotOfKind(in.kinds, KindInfrared, s) != s)
                continue;
            const auto slot = static_cast<std::size_t>(s);
            // Each slot has its own 12 bytes whether or not it holds a module: slot 2 is at 3247.
            const int at = 3223 + 12 * s;
            w.serial(at, in.serials[slot]);
            w.byte(at + 4, in.versions[slot][0]);
            w.byte(at + 5, in.versions[slot][1]);
            w.byte(at + 6, 255);
            code = ChannelCode(images[slot], 0);
            w.byte(at + 7, code);
            w.byte(at + 8, FormatByte(table, code));
            w.today(at + 9);
            w.byte(at + 11, 255);
        }
        // The channel codes are done; without this reset a throw in the table below would be
        // blamed on the last one.
        code = -1;
        for (int v = 0; v < VariableTable::VariableCount; ++v)
            w.byte(FactoryFormatBytesAt + v, FormatByte(table, v));
    } catch (const std::out_of_range&) {
        return {false, code};
    }
    // The caller's image changes only here, once every lookup has succeeded.
    images[0] = record;
    return {};
}

const std::array<int, 69>& FactoryBackupSourceCells() {
    // The index is the backup row, so reordering entries changes the stored layout. An entry of 0
    // or more is the cell to read, -1 marks a row that is not read, and -2 a row that repeats the
    // data of the row before.
    static const std::array<int, 69> cells{
        -1,  256, 272, 288, 304, -1,  -1,  60,  265, 281, 297, 313, -2,  258, 261, 274, 277, 290,
        293, 306, 309, 17,  18,  2,   -1,  4,   80,  84,  88,  92,  81,  85,  89,  93,  82,  86,
        90,  94,  83,  87,  91,  95,  96,  97,  98,  99,  13,  6,   8,   10,  7,   9,   11,  12,
        62,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  268, 284, 300, 316};
    return cells;
}

namespace {

// Keeps the four data bytes of a cell read as a row of the backup.
void StoreBackupRow(std::array<PageBytes, 69>& rows, int row, const CellRead& read) {
    rows.at(static_cast<std::size_t>(row)) = read.d;
}

// The unit refused the write.
constexpr uint8_t WriteRefused = 162;

} // namespace

bool SaveFactoryBackup(AppContext& ctx) {
    const bool recentFirmware = VersionAtLeast(GetCpuFirmwareVersion(ctx), QStringLiteral("10.3.5"));
    std::array<PageBytes, 69> rows{};
    const auto& sources = FactoryBackupSourceCells();
    // Lives outside the loop because a -2 row reuses the read of the row before it; that row must
    // therefore name a real cell.
    CellRead last;
    for (int row = 0; row < static_cast<int>(sources.size()); ++row) {
        const int cell = sources.at(static_cast<std::size_t>(row));
        if (cell >= 0) {
            last = ReadCell(ctx, cell);
            // The bytes of a lost read are no configuration: nothing is copied.
            if (!last.ok) {
                ctx.ui().messageKey(QStringLiteral("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
                return false;
            }
            // Rows that are not read stay as initialised above. That includes the -2 row on
            // firmware below 10.3.5.
            StoreBackupRow(rows, row, last);
        } else if (cell == -2 && recentFirmware) {
            StoreBackupRow(rows, row, last); // the data of cell 313, read for the row before
        }
    }
    int failures = 0;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const PageBytes& d = rows.at(static_cast<std::size_t>(row));
        // All 69 rows are written, also those without a source cell, so nothing from an earlier
        // backup remains in them.
        const Answer written = WriteCellData(ctx, FactoryBackupCell + row, d[0], d[1], d[2], d[3]);
        // ok is tested first, so byte 5 is consulted only when an answer arrived.
        if (!written.ok || written[5] == WriteRefused) {
            // One lost or refused write is tolerated and the result is still true; the second
            // stops the copy. Rows written up to then stay on the device.
            if (++failures > 1) {
                ctx.ui().messageKey(QStringLiteral("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
                return false;
            }
        }
    }
    return true;
}

} // namespace tervo
