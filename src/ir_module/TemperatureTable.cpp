/*
 * Carries the temperature compensation table between the cells of a unit, a text form of it and
 * the boxes of a form. A read fills TemperatureTableText with texts and with the raw bytes of each
 * cell that answered. ShowTable puts the texts in the boxes and keeps the bytes in read_, and
 * TableOfBoxes joins both again for a save. The save checks the temperatures, encodes the whole
 * table and only then sends it cell by cell, followed by the store command. The raw bytes decide
 * for each cell whether it goes back as read or is encoded anew.
 */
#include "ir_module/TemperatureTable.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/WindowKit.h"
#include "ir_module/IrReaders.h"
#include "link/Commands.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tervo {

namespace {

// The largest number that the four bytes of a reference cell hold, 2^32 - 1.
constexpr double HighestReference = 4294967295.0;

// The temperature of a box in degrees, or nothing when the box holds no number.
std::optional<double> TemperatureOf(const QString& text) {
    bool ok = false;
    const double t = LocaleNumber(text, &ok);
    if (!ok)
        return std::nullopt;
    return t;
}

// The number of a box made whole; a text that is no number gives 0.
std::optional<double> WholeLeadingNumber(const QString& text) {
    return RoundHalfEven(LocaleNumber(text));
}

// The bytes read from a cell of the table, if it was read.
const std::optional<IrCellBytes>& ReadOf(const TemperatureTableText& table, int cell) {
    // The array starts at the first cell of the table, so the reference of set 1, 11 cells further
    // on, has index 11; at() throws for a cell outside the table.
    return table.read.at(static_cast<size_t>(cell - IrCell::TemperatureTableFirst));
}

// The bytes read from a temperature cell when the point shows what they hold (its temperature and its
// "used" box), else nothing.
std::optional<IrCellBytes> TemperatureAsRead(const TemperatureTableText& table, int set, int point) {
    const std::optional<IrCellBytes>& read = ReadOf(table, TemperatureCell::Temperature(set, point));
    const TemperaturePointText& p = table.sets.at(set).points.at(point);
    const std::optional<double> t = TemperatureOf(p.temperature);
    // The comparison runs in whole hundredths, as the cell stores them, so "10" matches a stored
    // 1000. A byte 2 other than PointUsed counts as unticked: a cell with 255 there matches an
    // unticked box and goes back with 255, not with PointNotUsed.
    if (!read || !t || RoundHalfEven(*t * 100.0) != DecodeS16(*read) ||
        p.used != ((*read)[2] == TemperatureCell::PointUsed))
        return std::nullopt;
    return read;
}

} // namespace

TemperatureTableText DefaultTemperatureTable() {
    // Only texts are set; the read entries stay empty, since these values come from no unit.
    TemperatureTableText t;
    t.sets[0].reference = QStringLiteral("0");
    t.sets[1].reference = QStringLiteral("10000");
    for (int i = 0; i < TemperatureCell::Points; ++i) {
        const QString temperature = FormatFixed(10.0 + 10.0 * i, 2);
        t.sets[0].points.at(i) = {QStringLiteral("100000"), temperature, false};
        t.sets[1].points.at(i) = {QStringLiteral("300000"), temperature, false};
    }
    return t;
}

QString ReferenceTextOfCell(const IrCellBytes& c) {
    // Byte 3 is left out, so the text alone cannot restore the cell. Bytes 16, 39 and 0 give 16 +
    // 256 * 39 = 10000.
    return QString::number(c[0] + 256 * c[1] + 65536 * c[2]);
}

QString SignalTextOfCell(const IrCellBytes& c) {
    return QString::number(DecodeS24(c));
}

TemperaturePointText TemperatureOfCell(const IrCellBytes& c, const QString& signal) {
    // The cell holds no signal, so the caller passes the point's signal text and gets it back
    // unchanged in the new point.
    return {signal, HundredthsText(DecodeS16(c)), c[2] == TemperatureCell::PointUsed};
}

bool TemperaturesInRange(const TemperatureTableText& table) {
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            // A value read from the unit passes even outside the limits, for example a stored
            // 85.00, so it does not block the save of other changes.
            if (TemperatureAsRead(table, s, i))
                continue;
            const std::optional<double> t = TemperatureOf(table.sets.at(s).points.at(i).temperature);
            // The limits apply to the number before it is rounded to hundredths: 70.001 is
            // refused, although it would be stored as 7000.
            if (!t || *t < LowestCompensationTemperature || *t > HighestCompensationTemperature)
                return false;
        }
    }
    return true;
}

std::optional<std::array<TemperatureCellWrite, TemperatureCell::Count>> TemperatureTableWrites(
    const TemperatureTableText& table) {
    std::array<TemperatureCellWrite, TemperatureCell::Count> writes{};
    // Runs through the array in the order of sending: 2 references, 10 signals and 10 temperatures
    // fill the 22 entries. Each pass of a loop must add one entry or return, or an entry with cell
    // 0 would be left to send.
    size_t n = 0;
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        const std::optional<double> reference = WholeLeadingNumber(table.sets.at(s).reference);
        const std::optional<IrCellBytes>& read = ReadOf(table, TemperatureCell::Reference(s));
        // The reference shows bytes 0 to 2; left as read, the cell goes back with its fourth byte.
        if (read && reference && *reference == (*read)[0] + 256.0 * (*read)[1] + 65536.0 * (*read)[2]) {
            writes.at(n++) = {TemperatureCell::Reference(s), *read};
            continue;
        }
        // The range is checked before the cast, since converting a double that uint32_t cannot
        // hold is undefined.
        if (!reference || *reference < 0 || *reference > HighestReference)
            return std::nullopt;
        const auto r = static_cast<uint32_t>(*reference);
        // Low byte first: 10000 is 0x2710 and becomes 0x10, 0x27, 0, 0. An edited reference sets
        // all four bytes, so the fourth byte read earlier is not kept.
        writes.at(n++) = {TemperatureCell::Reference(s),
                          {static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>((r >> 8) & 0xFF),
                           static_cast<uint8_t>((r >> 16) & 0xFF), static_cast<uint8_t>(r >> 24)}};
    }
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            const std::optional<double> signal = WholeLeadingNumber(table.sets.at(s).points.at(i).signal);
            const std::optional<IrCellBytes>& read = ReadOf(table, TemperatureCell::Signal(s, i));
            if (read && signal && *signal == DecodeS24(*read)) {
                writes.at(n++) = {TemperatureCell::Signal(s, i), *read};
                continue;
            }
            // The clamp keeps the cast to int64_t defined for huge numbers. 1e12 lies far outside
            // 24 bits, so a clamped value is still refused.
            if (!signal || !FitsS24(static_cast<int64_t>(std::clamp(*signal, -1e12, 1e12))))
                return std::nullopt;
            writes.at(n++) = {TemperatureCell::Signal(s, i), EncodeS24(static_cast<int64_t>(*signal))};
        }
    }
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            if (const std::optional<IrCellBytes> read = TemperatureAsRead(table, s, i)) {
                writes.at(n++) = {TemperatureCell::Temperature(s, i), *read};
                continue;
            }
            const TemperaturePointText& p = table.sets.at(s).points.at(i);
            const std::optional<double> t = TemperatureOf(p.temperature);
            if (!t)
                return std::nullopt;
            const double hundredths = RoundHalfEven(*t * 100.0);
            // The limits of a signed 16-bit number, -327.68 to 327.67 degrees. After
            // TemperaturesInRange an edited temperature gives -2000 to 7000 and fits; the check
            // matters to a caller that asks for the writes without that test.
            if (hundredths < -32768 || hundredths > 32767)
                return std::nullopt;
            IrCellBytes bytes = EncodeS16(static_cast<int64_t>(hundredths));
            // Set after EncodeS16 has supplied the whole cell, so the "used" mark is not
            // overwritten.
            bytes[2] = p.used ? TemperatureCell::PointUsed : TemperatureCell::PointNotUsed;
            writes.at(n++) = {TemperatureCell::Temperature(s, i), bytes};
        }
    }
    return writes;
}

bool CompensationActive(const TemperatureTableText& table) {
    for (const TemperatureSetText& set : table.sets) {
        // Counted afresh for each set: five used points in set 0 and one in set 1 give false.
        int used = 0;
        for (const TemperaturePointText& p : set.points) {
            used += p.used ? 1 : 0;
        }
        if (used < 2)
            return false;
    }
    return true;
}

bool ReadTemperatureTable(AppContext& ctx, IrGeneration generation, TemperatureTableText& table) {
    bool complete = true;
    // Reads one cell and notes the result. A failure turns `complete` false for good but does not
    // stop the run, so the cells after it are still read. Without an answer the earlier bytes
    // stay, in step with the earlier texts.
    const auto read = [&](int cell) {
        const auto c = ReadModuleCell(ctx, generation, cell);
        complete = complete && c.has_value();
        if (c)
            table.read.at(static_cast<size_t>(cell - IrCell::TemperatureTableFirst)) = *c;
        return c;
    };
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        TemperatureSetText& set = table.sets.at(s);
        if (const auto c = read(TemperatureCell::Reference(s)))
            set.reference = ReferenceTextOfCell(*c);
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            if (const auto c = read(TemperatureCell::Signal(s, i)))
                set.points.at(i).signal = SignalTextOfCell(*c);
        }
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            TemperaturePointText& p = set.points.at(i);
            // TemperatureOfCell replaces the whole point, so the signal text from the loop above
            // is handed in again; it would be lost otherwise.
            if (const auto c = read(TemperatureCell::Temperature(s, i)))
                p = TemperatureOfCell(*c, p.signal);
        }
    }
    return complete;
}

TemperatureSave WriteTemperatureTable(AppContext& ctx, const TemperatureTableText& table) {
    // This test comes first, so a typed 400 ends as OutOfRange, although its 40000 hundredths
    // would not fit the cell either.
    if (!TemperaturesInRange(table))
        return TemperatureSave::OutOfRange;
    const auto writes = TemperatureTableWrites(table);
    if (!writes)
        return TemperatureSave::DoesNotFit;
    for (const TemperatureCellWrite& w : *writes) {
        if (!WriteCellData(ctx, w.cell, w.bytes[0], w.bytes[1], w.bytes[2], w.bytes[3]).ok)
            return TemperatureSave::WriteFailed;
    }
    return SendStoreSettings(ctx) ? TemperatureSave::Saved : TemperatureSave::WriteFailed;
}

// ---- The controls ----

int TemperatureTableControls::PlaceTable(QWidget* parent, int left, int top, const Captions& captions) {
    constexpr int SetWidth = 4200;
    constexpr int RowHeight = 330;
    constexpr int RowStep = 400;
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        const int x = left + s * SetWidth;
        const QString n = QString::number(s);
        // Both sets share one label name, so the set number is appended after placing, giving
        // lblGaz0 and lblGaz1. The boxes need no such step: their names already end in C0 or C1.
        const auto label = [&](std::array<QLabel*, 2>& arr, const char* name, Tw at, const Caption& caption) {
            Place(arr.at(s), parent, name, at, caption);
            arr.at(s)->setObjectName(QString::fromLatin1(name) + n);
        };
        label(lblGaz, "lblGaz", {x, top + 45, 600, 285}, captions.gas);
        Place(s == 0 ? txtWzorzecC0 : txtWzorzecC1, parent, s == 0 ? "txtWzorzecC0" : "txtWzorzecC1",
              {x + 700, top, 1300, RowHeight});
        label(lblPpm, "lblPpm", {x + 2100, top + 45, 500, 285}, Caption::Literal("ppm"));
        label(lblSignal, "lblSignal", {x, top + 480, 1300, 285}, captions.signal);
        label(lblTemp, "lblTemp", {x + 1400, top + 480, 900, 285}, Caption::Literal("T [°C]"));
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            // The rows start below the reference row and the column headings: with top 0, point 4
            // lies at 840 + 4 * 400 = 2440.
            const int y = top + 840 + i * RowStep;
            Place(s == 0 ? gasC0 : gasC1, i, parent, s == 0 ? "gasC0" : "gasC1", {x, y, 1300, RowHeight});
            Place(s == 0 ? tempC0 : tempC1, i, parent, s == 0 ? "tempC0" : "tempC1", {x + 1400, y, 900, RowHeight});
            Place(s == 0 ? chkUzyjC0 : chkUzyjC1, i, parent, s == 0 ? "chkUzyjC0" : "chkUzyjC1",
                  {x + 2400, y, 300, RowHeight});
            // The button is 360 high against 330 for the boxes and starts 15 higher, which centres
            // it on its row.
            Place(s == 0 ? zlapC0 : zlapC1, i, parent, s == 0 ? "zlapC0" : "zlapC1", {x + 2800, y - 15, 1200, 360},
                  captions.capture);
        }
    }
    // 840 + 5 * 400 = 2840 twips, with the 70 twips of space under the last row included.
    return 840 + TemperatureCell::Points * RowStep;
}

TemperatureTableText TemperatureTableControls::TableOfBoxes() const {
    TemperatureTableText t;
    // Without these bytes a save would encode each cell anew and lose the bytes that no box shows.
    t.read = read_;
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        t.sets.at(s).reference = reference(s)->text();
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            t.sets.at(s).points.at(i) = {signal(s, i)->text(), temperature(s, i)->text(), used(s, i)->isChecked()};
        }
    }
    return t;
}

void TemperatureTableControls::ShowTable(const TemperatureTableText& table) {
    // Merged entry by entry: a table that carries no bytes for a cell, such as the default one,
    // does not erase what the form kept from an earlier read.
    for (size_t k = 0; k < read_.size(); ++k)
        if (table.read.at(k))
            read_.at(k) = table.read.at(k);
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        reference(s)->setText(table.sets.at(s).reference);
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            const TemperaturePointText& p = table.sets.at(s).points.at(i);
            signal(s, i)->setText(p.signal);
            temperature(s, i)->setText(p.temperature);
            used(s, i)->setChecked(p.used);
        }
    }
}

} // namespace tervo
