/*
 * Translates between what the multi-channel module stores and the texts a user reads or types. A
 * fixed table gives each channel its scale and decimals, and RowOf maps a calibration row to its
 * channel, cells and command, since one channel owns two rows. Display functions divide by the
 * scale; the entry functions multiply by it. The hand-write planner only builds a list of writes
 * and leaves sending them to its caller.
 */
#include "modules/MultiChannelModule.h"

#include "core/Conversions.h"

#include <array>
#include <cmath>

namespace tervo::multi {

namespace {

// The position in the table is the channel number, so the entries cannot be reordered.
const std::array<Channel, Channels> Table = {{
    {"THC0", "\u00B0C", "uV", OnCode::TemperatureDialog, 0, 1, 0},
    {"PTC0", "\u00B0C", "ohm", OnCode::Fixed, 129, 10, 1},
    {"PTC1", "\u00B0C", "ohm", OnCode::TemperatureDialog, 0, 10, 1},
    {"Press", "Pa", "Pa", OnCode::PressureDialog, 0, 10, 1},
    {"APress", "hPa", "hPa", OnCode::Fixed, 19, 10, 1},
    {"O2", "%", "%", OnCode::Fixed, 1, 100, 2},
    {"Tox0", "ppm", "ppm", OnCode::GasDialog, 0, 1, 0},
    {"Tox1", "ppm", "ppm", OnCode::GasDialog, 0, 1, 0},
    {"Ubat", "mV", "mV", OnCode::Fixed, 128, 1, 0},
    {"Tint", "\u00B0C", "ohm", OnCode::TemperatureDialog, 0, 1, 0},
}};

} // namespace

// A number outside 0 to 9 throws std::out_of_range; a negative one turns into a huge index and
// throws too.
const Channel& ChannelOf(int ch) {
    return Table.at(static_cast<size_t>(ch));
}

// Row 4 uses cells 3 and 6, row 14 cells 4 and 7, both of channel 4. Other rows pass through
// unchecked as their own channel.
CalibrationRow RowOf(int row) {
    if (row == SecondPointRow)
        return {TwoPointChannel, 4, 7, CommandCode::CalibratePoint2};
    if (row == TwoPointChannel)
        return {TwoPointChannel, 3, 6, CommandCode::CalibratePoint1};
    return {row, ChannelCell::Reference, ChannelCell::CalibrationSignal, CommandCode::CalibrateChannel};
}

const std::vector<int>& Rows() {
    // List position and row number differ from position 5 on: position 5 is row 14, position 6 is
    // row 5.
    static const std::vector<int> rows{0, 1, 2, 3, 4, SecondPointRow, 5, 6, 7, 8, 9};
    return rows;
}

std::optional<int> ReferenceToSend(int row, const QString& text) {
    QString plain = text;
    const auto value = EnteredNumber(plain.remove(u' '), NumberReading::Locale);
    if (!value)
        return std::nullopt;
    return ScaledReference(*value, ChannelOf(RowOf(row).channel).refFactor);
}

QString ValueText(AppContext& ctx, int ch, const Answer& value, int dpCode) {
    if (value.word(0) == 0)
        return QStringLiteral("---");
    // Read as signed for negative values: on channel 1 a raw 215 shows as 21.5, on channel 5 as
    // 2.15.
    const int raw = value.signedWord(0);
    switch (ch) {
    case 0:
        return FormatRawValue(ctx, raw / 10.0, dpCode);
    case 1:
    case 2:
    case 3:
    case 4:
        return FormatFixed(raw / 10.0, 1);
    case 5:
    case 9:
        return FormatFixed(raw / 100.0, 2);
    default:
        return FormatRawValue(ctx, raw, dpCode);
    }
}

QString AuxText(int ch, const Answer& value, bool converterNegative) {
    // The word is unsigned, which is why channel 0 needs its sign from outside.
    const int a = value.word(2);
    switch (ch) {
    case 0:
        return QString::number(converterNegative ? -a : a);
    case 1:
    case 2:
        return FormatFixed(a / 10.0, 1);
    case 9:
        return QString::number(a);
    default:
        return {};
    }
}

// Undoes the scaling of the entry side: 2095 on channel 5 gives 20.95.
QString ReferenceText(int row, const CellBytes& d) {
    const Channel& c = ChannelOf(RowOf(row).channel);
    return GroupedFixed(static_cast<double>(Signed16Of(d)) / c.refFactor, c.refDecimals);
}

QString SignalText(const CellBytes& d) {
    return GroupedText(Signed24Of(d));
}

// Boxes are matched to rows by position, and the loop ends with the shorter list. On success
// badChannel stays -1.
HandWritePlan PlanHandWrites(const std::vector<std::pair<QString, QString>>& boxes) {
    HandWritePlan plan;
    const std::vector<int>& rows = Rows();
    for (size_t i = 0; i < rows.size() && i < boxes.size(); ++i) {
        const int row = rows[i];
        const CalibrationRow r = RowOf(row);
        QString refText = boxes[i].first;
        const auto reference = EnteredNumber(refText.remove(u' '), NumberReading::Locale);
        // The signal box of channel 0 is read in the user's locale, the others as their leading number.
        QString signalText = boxes[i].second;
        const auto signal = row == 0 ? EnteredNumber(signalText.remove(u' '), NumberReading::Locale)
                                     : EnteredNumber(signalText, NumberReading::Leading);
        // The word is offset by 32768: 20.95 on channel 5 becomes 2095 + 32768 = 34863, sent as
        // low byte 47 and high byte 136. A box without a number gives -1, which the range test
        // below rejects.
        const double word = reference ? RoundHalfEven(*reference * ChannelOf(r.channel).refFactor + 32768) : -1;
        const double bytes = signal ? RoundHalfEven(*signal + Value24Offset) : -1;
        if (!std::isfinite(word) || word < 0 || word > 65535 || !std::isfinite(bytes) || bytes < 0 ||
            bytes > 16777215) {
            // Rows already planned are dropped, so the caller gets a complete list or an empty
            // one.
            plan.writes.clear();
            plan.badChannel = r.channel;
            return plan;
        }
        const auto w = static_cast<uint32_t>(word);
        const auto s = static_cast<uint32_t>(bytes);
        const int refCell = ChannelBlockCell(r.channel, r.refCell);
        const int signalCell = ChannelBlockCell(r.channel, r.signalCell);
        plan.writes.push_back({refCell, true, 0, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)});
        // The 24-bit signal takes two writes: its lower 16 bits as a word, then the top byte at
        // offset 2.
        plan.writes.push_back({signalCell, true, 0, static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>((s >> 8) & 0xFF)});
        plan.writes.push_back({signalCell, false, 2, static_cast<uint8_t>((s >> 16) & 0xFF), 0});
    }
    return plan;
}

} // namespace tervo::multi
