/*
 * Turns the sensor records kept in settings cells into typed values and back into single-byte
 * writes, and collects the flash images of the slots. A kind and a slot pick a layout, which gives
 * the cell and byte offset of the type, date and serial of a channel. Decoding and writing both
 * follow that layout, so a position changed there moves for both. Dates travel as 16-bit day
 * counts and serials as 32-bit numbers. The image read is the one step here that switches the slot
 * selected on the device.
 */
#include "service_tools/Certification.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/UnitKinds.h"
#include "variables/VariableTable.h"

#include <cmath>

namespace tervo {

// ---- Sensor types ----

SensorTypeList BuildSensorTypeList() {
    // Entries not filled below keep an empty name, and SensorTypeListText stops at the first of
    // them. Filled entries must therefore follow one another from 0 without a gap.
    SensorTypeList list{};
    const auto filled = [&list](int entry, int code, const char* name, int warranty, const char* description) {
        CertificateSensorType& t = list.at(static_cast<std::size_t>(entry));
        t.code = static_cast<uint16_t>(code);
        t.active = true;
        t.name = QString::fromLatin1(name);
        t.warranty = static_cast<uint16_t>(warranty);
        t.description = QString::fromLatin1(description);
    };
    // Entry number and code differ: entry 0 carries code 255, and in the rows below it the code is
    // the entry less one, so entry 4 has code 3.
    filled(0, 255, "---", 0, "empty");
    filled(1, 0, "O2-A2", 2, "Alphasense, max range: 21%");
    filled(2, 1, "CO-AF", 2, "Alphasense, max range: 10.000 ppm");
    filled(3, 2, "CO-AE", 2, "Alphasense, max range: 10%");
    filled(4, 3, "NO-AE", 2, "Alphasense, max range: 10.000 ppm");
    filled(5, 4, "NO2-AE", 2, "Alphasense, max range: 1000 ppm");
    filled(6, 5, "SO2-AE", 2, "Alphasense, max range: 10.000 ppm");
    filled(7, 6, "H2S-AE", 2, "Alphasense, max range: 10.000 ppm");
    return list;
}

QString SensorTypeListText(const SensorTypeList& list) {
    QString text = QStringLiteral("LP.   Kod   Nazwa Aktywnosc Gwarancja Opis      \r\n");
    text += QString(55, u'-') + QStringLiteral("\r\n");
    for (std::size_t i = 0; i < list.size() && !list[i].name.isEmpty(); ++i) {
        const CertificateSensorType& t = list[i];
        // Each arg() call fills the lowest place marker left, so the calls must keep the column
        // order; name and state go in together as %3 and %4.
        text += QStringLiteral("%1.\t%2\t%3\t%4   %5  %6\r\n")
                    .arg(i + 1)
                    .arg(t.code)
                    .arg(t.name, t.active ? QStringLiteral("on") : QStringLiteral("off"))
                    .arg(t.warranty)
                    .arg(t.description);
    }
    return text;
}

// ---- Units ----

int UnitKind(int type) {
    // The first test that matches decides, so the order counts for a type code that more than one
    // test accepts.
    if (IsClassicIrModule(type))
        return KindInfrared;
    if (IsElectrochemicalModuleOrAnalyser(type))
        return KindElectrochemical;
    if (IsMultiChannelModule(type))
        return KindMultiChannel;
    if (IsCentralUnitType(type) || IsMiniKolvaOrSmallCentralUnit(type))
        return KindCentralUnit;
    return KindOther;
}

// With a slot given this is a plain test of that slot. For kinds {0, 2, 2, 4} and kind 2 the
// result is 1 with slot 255, 2 with slot 2 and 255 with slot 3.
int FindSlotOfKind(const std::array<int, 4>& kinds, int kind, int slot) {
    for (int s = 0; s < 4; ++s)
        if (kinds[static_cast<std::size_t>(s)] == kind && (slot == 255 || slot == s))
            return s;
    return 255;
}

// ---- Day counts ----

namespace {
const QDate DayZero(1900, 1, 1);
}

int TodayDayCount(const QDate& today) {
    // daysTo() is negative for a date before 1900 and 0 for an invalid one, so both end as 0. 1
    // January 2024 gives 45290.
    const qint64 days = DayZero.daysTo(today);
    return days >= 0 && days <= 65535 ? static_cast<int>(days) : 0;
}

QString DayCountToText(int dayCount) {
    if (dayCount == NoDate)
        return QStringLiteral("---");
    // Day 0 is an ordinary date here, so a count of 0 shows as 1900-01-01 and not as "---".
    return DayZero.addDays(dayCount).toString(QStringLiteral("yyyy-MM-dd"));
}

// n must be 1..4, since a shift by a negative count or by 32 and more is undefined. For 45290,
// byte 1 is 234 and byte 2 is 176 (176 * 256 + 234).
uint8_t ByteOfValue(uint32_t value, int n) {
    return static_cast<uint8_t>(value >> (8 * (n - 1)));
}

// ---- Sensor records ----

namespace {

SensorChannelLayout Channel(const char* name, int number, CellByte type, std::array<CellByte, 2> date,
                            std::array<CellByte, 4> serial) {
    return {QString::fromLatin1(name), number, type, date, serial};
}

} // namespace

// Each channel takes 11 bytes in a row: the type, four bytes the layout does not name, two of date
// and four of serial. The run crosses cell borders: O2 ends at byte 2 of cell 771 and Tox1 starts
// at byte 3 of the same cell.
SensorRecordLayout CentralSensorRecord() {
    return {KindCentralUnit,
            769,
            {Channel("O2", 4, {769, 0}, {{{770, 1}, {770, 2}}}, {{{770, 3}, {771, 0}, {771, 1}, {771, 2}}}),
             Channel("Tox1", 2, {771, 3}, {{{773, 0}, {773, 1}}}, {{{773, 2}, {773, 3}, {774, 0}, {774, 1}}}),
             Channel("Tox2", 3, {774, 2}, {{{775, 3}, {776, 0}}}, {{{776, 1}, {776, 2}, {776, 3}, {777, 0}}})}};
}

// The O2 channel has three unnamed bytes between type and date where the other two have four, so
// the positions cannot be worked out from one fixed step.
SensorRecordLayout MultiChannelSensorRecord() {
    return {KindMultiChannel,
            775,
            {Channel("O2", 5, {776, 3}, {{{777, 3}, {778, 0}}}, {{{778, 1}, {778, 2}, {778, 3}, {779, 0}}}),
             Channel("Tox1", 6, {779, 1}, {{{780, 2}, {780, 3}}}, {{{781, 0}, {781, 1}, {781, 2}, {781, 3}}}),
             Channel("Tox2", 7, {782, 0}, {{{783, 1}, {783, 2}}}, {{{783, 3}, {784, 0}, {784, 1}, {784, 2}}})}};
}

SensorRecordLayout InfraredSensorRecord(int slot) {
    // Slots 1, 2 and 3 start at cells 802, 805 and 808. The date lies in b + 3, which is also the
    // first cell of the next slot; they do not collide, because the date takes bytes 0 and 1 and
    // the next serial starts at byte 3.
    const int b = 799 + 3 * slot;
    return {KindInfrared,
            b,
            {Channel("Vyrn IR", 0, {b + 2, 1}, {{{b + 3, 0}, {b + 3, 1}}},
                     {{{b, 3}, {b + 1, 0}, {b + 1, 1}, {b + 1, 2}}})}};
}

std::optional<SensorRecordLayout> SensorRecordOfKind(int kind, int slot) {
    switch (kind) {
    case KindCentralUnit:
        return CentralSensorRecord();
    case KindMultiChannel:
        return MultiChannelSensorRecord();
    case KindInfrared:
        // The slot counts for infrared modules only, and slot 0 has no infrared record.
        if (slot >= 1 && slot <= 3)
            return InfraredSensorRecord(slot);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::vector<SensorChannelValues> DecodeSensorRecord(const SensorRecordLayout& layout,
                                                    const std::function<PageBytes(int cell)>& readCell) {
    std::array<PageBytes, SensorRecordCells> cells{};
    // The cells are read once each before anything is decoded, so fields that share a cell come
    // from the same read. All 11 are read even for an infrared record, which uses four.
    for (int i = 0; i < SensorRecordCells; ++i)
        cells[static_cast<std::size_t>(i)] = readCell(layout.firstCell + i);
    const auto at = [&](const CellByte& b) -> uint32_t {
        // Cells are indexed from firstCell, so cell 784 of the multi-channel record is index 9. A
        // layout that names a cell outside the 11 read makes at() throw.
        return cells.at(static_cast<std::size_t>(b.cell - layout.firstCell)).at(static_cast<std::size_t>(b.offset));
    };
    std::vector<SensorChannelValues> values;
    for (const SensorChannelLayout& c : layout.channels) {
        SensorChannelValues v;
        v.type = static_cast<int>(at(c.type));
        v.date = static_cast<int>(at(c.date[0]) | (at(c.date[1]) << 8));
        // The bytes come as uint32_t, so the top one can be shifted by 24 without running into a
        // sign bit.
        v.serial = at(c.serial[0]) | (at(c.serial[1]) << 8) | (at(c.serial[2]) << 16) | (at(c.serial[3]) << 24);
        values.push_back(v);
    }
    return values;
}

std::vector<CellByteWrite> SensorRecordWrites(const SensorRecordLayout& layout,
                                              const std::vector<SensorChannelValues>& values) {
    std::vector<CellByteWrite> writes;
    // Values are matched to channels by position, so they must stand in the order
    // DecodeSensorRecord returns. A channel without a value is not written.
    for (std::size_t i = 0; i < layout.channels.size() && i < values.size(); ++i) {
        const SensorChannelLayout& c = layout.channels[i];
        const SensorChannelValues& v = values[i];
        const auto add = [&writes](const CellByte& b, uint32_t value) {
            writes.push_back({b.cell, b.offset, static_cast<uint8_t>(value)});
        };
        // Seven writes a channel, each to a single byte, so the unnamed bytes between type and
        // date are left alone. A default SensorChannelValues writes 255 to all seven.
        add(c.type, static_cast<uint32_t>(v.type));
        add(c.date[0], ByteOfValue(static_cast<uint32_t>(v.date), 1));
        add(c.date[1], ByteOfValue(static_cast<uint32_t>(v.date), 2));
        for (int n = 0; n < 4; ++n)
            add(c.serial[static_cast<std::size_t>(n)], ByteOfValue(v.serial, n + 1));
    }
    return writes;
}

std::optional<uint32_t> SensorSerialOfText(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double whole = RoundHalfEven(v);
    // The range is tested after rounding and before the cast, because converting a double outside
    // the range of uint32_t is undefined. A double holds each 32-bit whole number exactly, so the
    // upper limit is exact.
    if (whole < 0 || whole > 4294967295.0)
        return std::nullopt;
    return static_cast<uint32_t>(whole);
}

// ---- Images and files ----

std::optional<int> ReadAllFlashImages(AppContext& ctx, UnitImages& images, const std::array<bool, 4>& present,
                                      int lastPage, const std::function<void(int, int)>& onPage) {
    // Filling comes before any read, so a slot without a unit, or one after a failed slot, does
    // not keep data from an earlier run.
    for (FlashImageData& image : images)
        image.fill(255);
    std::optional<int> failed;
    for (int slot = 0; slot < 4 && !failed; ++slot) {
        // The slot is selected before the presence test, so empty slots are selected too.
        SelectSlot(ctx, slot);
        if (!present[static_cast<std::size_t>(slot)])
            continue;
        const FlashReadResult r =
            FlashReadPages(ctx, images[static_cast<std::size_t>(slot)], 1, lastPage, {}, [&](int page) {
                if (onPage)
                    onPage(slot, page);
            });
        if (!r.complete)
            failed = slot;
    }
    // A failure ends the loop without returning, so slot 0 is selected again in that case as well.
    SelectSlot(ctx, 0);
    return failed;
}

QString CertificateFilePath(const QString& folder, const QString& serialLabel, const QString& typeName) {
    QString name = serialLabel + u'_' + typeName;
    // Only the label and type name are cleaned; the folder is added later and keeps its
    // separators. Label "12/7" with type "A B" gives "FlashEE_12_7_A_B.bin".
    for (QChar& c : name) {
        const bool safe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'_' || c == u'.' || c == u'-';
        if (!safe)
            c = u'_';
    }
    return folder + QStringLiteral("/FlashEE_") + name + QStringLiteral(".bin");
}

} // namespace tervo
