/*
 * Turns the raw cells and answers of a measuring unit into the texts a service window shows, and
 * takes a typed calibration reference back to the unit. CalibrationRowOf picks a descriptor by row
 * and unit type, and that descriptor steers the rest: ReferenceText and CalibrationSignalText
 * format cell bytes handed to them by it, and SendCalibrationRow uses it to scale the typed text
 * and choose the command. The descriptor must therefore be built for the type of the unit being
 * addressed. Apart from the constant channel table no state is kept here; units and their facts
 * are reached through the AppContext.
 */
#include "modules/CentralChannels.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/UnitKinds.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"

namespace tervo::central {

namespace {

// Indexed by channel number, so entries must not be reordered to match the screen: channel 1
// (Tamb) sits on row 2 and channel 9 (Tox2) on row 4.
const ChannelInfo Table[Channels] = {
    {"Tgas", "0.", "\u00B0C", 0}, {"Tamb", "2.", "\u00B0C", 2}, {"Tox0", "1.", "ppm", 1}, {"Tox1", "3.", "ppm", 3},
    {"O2", "5.", "%", 5},         {"Pabs", "6.", "hPa", 6},     {"Pflow", "7.", "m/s", 7}, {"Tint", "8.", "\u00B0C", 8},
    {"PdifX", "9.", "hPa", 9},    {"Tox2", "4.", "ppm", 4},
};

// The blanks of a signal or reference text are digit groups.
QString WithoutBlanks(QString text) {
    return text.remove(u' ');
}

} // namespace

// ch must be 0 to 9, as it indexes the table directly.
const ChannelInfo& Channel(int ch) {
    return Table[ch];
}

// The codes follow the order of the options in frmTypTermopary, whose index is what gets written
// to the unit, so both lists must change together.
QString ThermocoupleName(int type) {
    switch (type) {
    case 0: return QStringLiteral("NiCr-Ni (K)");
    case 1: return QStringLiteral("NiCr-Ni (E)");
    case 2: return QStringLiteral("PtRh-Pt (S)");
    case 3: return QStringLiteral("Fe-CuNi (J)");
    default: return QStringLiteral("???");
    }
}

CalibrationRow CalibrationRowOf(int row, int deviceType) {
    const bool t152 = deviceType == UnitTypes::PaDrelSecond;
    const bool t144 = deviceType == UnitTypes::PaDrelFirst;
    using S = RefShown;
    using F = RefScale;
    // The row is not the channel: rows 1 and 9 both serve channel 1, and rows 5 and 8 channel 5,
    // as first and second point with separate reference and signal cells.
    switch (row) {
    // Channel 0 is the O2 channel on PaDrelSecond (see O2Channel), so its reference is scaled by
    // 100 there, as row 4 does on the other types: 20.95 gives 2095.
    case 0: return {0, 2, 5, false, 6, t152 ? S::DpText : S::DpTextCode0, t152 ? F::Hundred : F::One};
    case 1: return {1, 3, 6, false, 7, S::Tenths, F::Ten};
    case 2: return {2, 2, 5, true, 6, S::DpText, F::Factor};
    case 3: return {3, 2, 6, true, 6, S::DpText, F::Factor};
    case 4: return {4, 2, 5, false, 6, S::DpText, t152 ? F::Factor : F::Hundred};
    case 5: return {5, 3, 6, false, 7, S::Tenths, F::Ten};
    case 6: return {6, 2, 5, false, 6, t144 || t152 ? S::Plain : S::DpText, t144 || t152 ? F::One : F::Factor};
    case 7: return {7, 2, 5, false, 6, S::Plain, F::One};
    case 8: return {5, 4, 7, false, 8, S::Tenths, F::Ten};
    case 9: return {1, 4, 7, false, 8, S::Tenths, F::Ten};
    case 10: return {8, 2, 5, false, 6, S::DpText, F::Factor};
    default: return {9, 2, 7, true, 6, S::DpText, F::Factor};
    }
}

QString ReferenceText(AppContext& ctx, const CalibrationRow& row, const CellBytes& d, int dpCode) {
    const int raw = Signed16Of(d);
    switch (row.shown) {
    case RefShown::DpText: return FormatRawValue(ctx, raw, dpCode);
    case RefShown::DpTextCode0: return FormatRawValue(ctx, raw, 0);
    case RefShown::Tenths: return GroupedText1(raw / 10.0);
    case RefShown::Plain: return GroupedText(raw);
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return {};
}

QString CalibrationSignalText(const CalibrationRow& row, const CellBytes& d) {
    return GroupedText(row.signal16 ? Signed16Of(d) : Signed24Of(d));
}

std::optional<int> CalibrationValue(AppContext& ctx, const CalibrationRow& row, const QString& text, int dpCode) {
    const auto number = EnteredNumber(WithoutBlanks(text), NumberReading::Locale);
    if (!number)
        return std::nullopt;
    double factor = 1;
    switch (row.scale) {
    case RefScale::One: factor = 1; break;
    case RefScale::Ten: factor = 10; break;
    case RefScale::Hundred: factor = 100; break;
    case RefScale::Factor: factor = GetDecimalsFactor(ctx, dpCode); break;
    }
    return ScaledReference(*number, factor);
}

QString ValueText(AppContext& ctx, const Answer& a, int dpCode) {
    // The raw bytes are tested, not the converted number, so the dashes depend on both bytes being
    // zero.
    if (a.data(0) == 0 && a.data(1) == 0)
        return QStringLiteral("---");
    return FormatRawValue(ctx, a.signedWord(0), dpCode);
}

QString AuxText(int ch, const Answer& a) {
    switch (ch) {
    case 0:
    case 6:
    // The argument is a byte offset, not a word index.
    case 7: return GroupedText(a.word(2));
    case 1: return GroupedText1(a.word(2) / 10.0);
    case 2:
    case 3:
    case 9: return GroupedText(a.signedWord(2));
    default: return {};
    }
}

QString TcompValueText(int word) {
    if (word == 0)
        return QStringLiteral("---");
    // The word is offset by 32768: 33018 gives 250 and shows 25.0, while 32768 itself shows 0.0.
    return FormatFixed((word - 32768) / 10.0, 1);
}

uint8_t StoredChannelType(int type, int activity) {
    if (type == ChannelDescriptor::NoSensor)
        return ChannelDescriptor::NoSensor;
    const int t = type & 0xFF;
    // An activity other than 1 sets the bit, but 1 does not clear a bit already present in the
    // type.
    return static_cast<uint8_t>(activity == 1 ? t : (t | ChannelDescriptor::InactiveBit));
}

int O2Channel(int deviceType) {
    return deviceType == UnitTypes::PaDrelSecond ? 0 : 4;
}

// Must agree with O2Channel, since the cell belongs to the channel chosen there.
int O2DescriptorCell(int deviceType) {
    return deviceType == UnitTypes::PaDrelSecond ? 256 : 320;
}

// ---- What the central unit's window and the sensor units' window share ----

UnitIdentityTexts ReadUnitIdentity(AppContext& ctx) {
    const LinkFacts& ls = LinkFactsOf(ctx);
    const int device = CurrentUnit(ctx).device;
    // The plain command is tried only when the extended one fails. If both fail, nothing is
    // decoded and the version line shows what the entry already held.
    if (SendFrame(ctx, UnitAddress(ctx), CommandCode::IdentifyExtended, FrameData{}).ok)
        DecodeExtendedIdentification(ctx, device);
    else if (SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{}).ok)
        DecodeIdentification(ctx, device);
    UnitIdentityTexts t;
    t.version = ctx.text(QStringLiteral("TxtCpu_013")) + QLatin1Char(' ') + ls.UnitVersionText[device][0];
    const CellRead first = ReadCell(ctx, 34);
    const CellRead second = ReadCell(ctx, 35);
    t.id = ctx.text(QStringLiteral("TxtCpu_029"));
    // Both cells are needed, so half an identification is never shown.
    if (first.ok && second.ok) {
        for (const CellRead* r : {&first, &second})
            for (uint8_t b : r->d)
                t.id += QLatin1Char(' ') + FormatHexByte(b);
    } else {
        t.id += QStringLiteral(" xx xx xx xx xx xx xx xx");
    }
    return t;
}

CalibrationStep SendCalibrationRow(AppContext& ctx, const CalibrationRow& row, const QString& text, int dpCode) {
    const auto value = CalibrationValue(ctx, row, text, dpCode);
    if (!value)
        return CalibrationStep::Reference;
    const auto channel = static_cast<uint8_t>(row.channel);
    bool calibrated = false;
    if (row.command == CommandCode::CalibratePoint1)
        calibrated = SendCalibratePoint1(ctx, channel, *value);
    else if (row.command == CommandCode::CalibratePoint2)
        calibrated = SendCalibratePoint2(ctx, channel, *value);
    else
        calibrated = SendCalibrate(ctx, channel, *value);
    if (!calibrated)
        return CalibrationStep::Calibrate;
    return SendStoreSettings(ctx) ? CalibrationStep::None : CalibrationStep::Store;
}

} // namespace tervo::central
