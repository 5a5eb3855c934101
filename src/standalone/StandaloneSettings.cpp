/*
 * Reads the settings cells of a stand-alone analyser into the state kept for the unit, and turns
 * what the user typed or picked into cell bytes written back to it. ReadStandaloneSettings fills
 * that state, and later steps depend on it: the decimals scale limits and ranges, the flags and
 * correction factor last read feed ExtraSettingsToWrite. Saves write to the unit, send the store
 * command and, apart from the extra settings, read the cell back, so the state follows what the
 * unit holds rather than what was asked. The extra settings go in two steps, ExtraSettingsToWrite
 * checking and encoding the input before SaveExtraSettings sends it.
 */
#include "standalone/StandaloneSettings.h"

#include "core/GasTables.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/SubBus.h"
#include "link/WriteVerify.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <vector>

namespace tervo {

namespace {

std::optional<IrCellBytes> StandaloneSettingsReadClassicCell(AppContext& ctx, int cell) {
    return ReadModuleCell(ctx, IrGeneration::Classic, cell);
}

// Runs the exchanges of a save in turn and stops at the first that got no answer: true only when every
// one was answered. A save whose store command went unanswered is not taken from the working memory
// the unit answers with, which it forgets when it is switched off.
bool EachAnswered(const std::vector<std::function<bool()>>& exchanges) {
    // The order of the list is the order on the link. Because the loop returns at the first
    // failure, a store command placed last is not sent after an unanswered write.
    for (const auto& exchange : exchanges) {
        if (!exchange())
            return false;
    }
    return true;
}

// Least significant byte first, the order SaveExtraSettings writes the factor in: bytes 64, 6, 0,
// 0 give 64 + 6 * 256 = 1600.
uint32_t DecodeU32(const IrCellBytes& c) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

double StandaloneSettingsPower10(int decimals) {
    return std::pow(10.0, decimals);
}

} // namespace

bool ReadStandaloneSettings(AppContext& ctx, StandaloneVariant v) {
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    StandaloneSettings& x = UnitReads<StandaloneSettings>(ctx);
    ModuleDialogState& d = UnitReads<ModuleDialogState>(ctx);
    bool ok = true;
    // A cell that fails clears ok but does not end the reading: its fields keep their earlier
    // values and the remaining cells are still read. After a false result the state can therefore
    // mix new and old values.
    const auto read = [&](int cell, const std::function<void(const IrCellBytes&)>& decode) {
        if (const auto c = StandaloneSettingsReadClassicCell(ctx, cell))
            decode(*c);
        else
            ok = false;
    };
    // Each averaging cell carries three settings: byte 0 the time, byte 1 the rounder, byte 2 the
    // second time. The arrays must hold at least ten entries, since at() throws beyond the end.
    const auto averaging = [&] {
        for (int i = 0; i <= 9; ++i) {
            read(IrCell::Averaging(i), [&](const IrCellBytes& c) {
                s.AveragingTimes.at(std::size_t(i)) = c[0];
                d.AveragingTimes2.at(std::size_t(i)) = c[2];
                d.AveragingRounders.at(std::size_t(i)) = c[1];
            });
        }
    };
    read(IrCell::CalibrationDate, [&](const IrCellBytes& c) { s.CalibrationDate = DecodeDayCount(c); });
    read(66, [&](const IrCellBytes& c) { s.ChannelRange = DecodeU16(c); });
    // Byte 1 of the descriptor is not taken here. The decimals in byte 3 are what limits and range
    // steps are scaled by, so they must be current before those are computed.
    read(IrCell::Descriptor, [&](const IrCellBytes& c) {
        s.ChannelGasType = c[0];
        s.ChannelUnit = c[2];
        s.ChannelDecimals = c[3];
    });
    if (v != StandaloneVariant::Drupa) {
        read(30, [&](const IrCellBytes& c) { x.ExtraSettingFlags = c[0]; });
        read(59, [&](const IrCellBytes& c) {
            x.ErrorOverValue = DecodeS16(c);
            x.ErrorBelowValue = DecodeS16(c, 2);
        });
        read(127, [&](const IrCellBytes& c) { x.CorrectionFactor = DecodeU32(c); });
        read(126, [&](const IrCellBytes& c) {
            x.CalibrationGasCode = DecodeU16(c);
            x.MeasuredGasCode = DecodeU16(c, 2);
        });
        read(IrCell::ZeroShift, [&](const IrCellBytes& c) { s.ZeroShift = DecodeU16(c); });
        read(IrCell::ZeroGas, [&](const IrCellBytes& c) { s.ZeroGas = DecodeU16(c); });
        // Outside the Drupa variant no divider is read. Setting 1 replaces a value that
        // CurrentRangeOption would otherwise divide by.
        s.Divider = 1;
        // Here the rounder is byte 1 of averaging cell 0, whereas the Drupa variant takes it from
        // cell 68.
        read(IrCell::Averaging(0), [&](const IrCellBytes& c) { s.Rounder = c[1]; });
        averaging();
    } else {
        read(IrCell::ZeroShift, [&](const IrCellBytes& c) { s.ZeroShift = DecodeU16(c); });
        read(IrCell::ZeroGas, [&](const IrCellBytes& c) { s.ZeroGas = DecodeU16(c); });
        // A stored 0 becomes 1, so that the divider can be divided by.
        read(67, [&](const IrCellBytes& c) { s.Divider = std::max(1, DecodeU16(c)); });
        read(68, [&](const IrCellBytes& c) {
            s.Rounder = DecodeU16(c);
            s.SecondRounder = DecodeU16(c, 2);
        });
        read(65, [&](const IrCellBytes& c) { s.X20Signal = Decode24(c[1], c[2], c[3]); });
        averaging();
        read(71, [&](const IrCellBytes& c) {
            s.Potentiometer1 = c[0];
            s.Potentiometer2 = c[1];
        });
        read(72, [&](const IrCellBytes& c) { s.Amplitude1 = DecodeS24(c); });
        read(73, [&](const IrCellBytes& c) { s.Amplitude2 = DecodeS24(c); });
        read(74, [&](const IrCellBytes& c) {
            // Modes 0 to 2 are kept and a higher byte counts as mode 0: 2 stays 2, 3 becomes 0.
            x.HeaterMode = c[0] > 2 ? 0 : c[0];
            x.HeaterSetting = c[1];
            x.HeaterTemperature = DecodeS16(c, 2);
        });
    }
    // ReadOk and the status bar are updated after a partial failure too, so both reflect the
    // latest attempt.
    x.ReadOk = ok;
    emit ctx.notifier().UpdateStatusBar(false);
    return ok;
}

// The identifier is the eight bytes of cells 34 and 35 in hex after the caption. If either cell is
// unanswered the whole identifier shows as "xx", never half of it, and a failure of the first
// saves the second exchange.
QString UnitIdentifierText(AppContext& ctx) {
    const QString head = ctx.text(QStringLiteral("TxtCpu_029"));
    const QString unknown = head + QStringLiteral(" xx xx xx xx xx xx xx xx");
    const auto bytes = [](const IrCellBytes& c) {
        QString t;
        for (uint8_t b : c)
            t += QLatin1Char(' ') + FormatHexByte(b);
        return t;
    };
    const auto first = StandaloneSettingsReadClassicCell(ctx, 34);
    if (!first)
        return unknown;
    const auto second = StandaloneSettingsReadClassicCell(ctx, 35);
    if (!second)
        return unknown;
    return head + bytes(*first) + bytes(*second);
}

// Corrects the caller's variable as well as building the format, so the two agree afterwards: 3
// gives "0.000", while 7 sets decimals to 0 and gives "0".
QString ResultFormatOf(int& decimals) {
    if (decimals < 0 || decimals > 4) {
        decimals = 0;
    }
    return decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

// ---- Lamp, potentiometers and amplitude ----

bool ReadLampSettings(AppContext& ctx) {
    const CellRead c = ReadCell(ctx, 65);
    if (!c.ok)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    s.ModulationFrequency = c.d[0];
    s.ModulationDuty = c.d[1];
    return true;
}

namespace {

// A lamp byte: the text as a number in the user's format, rounded; outside 0 to 255 it becomes 0.
std::optional<int> LampByte(const QString& text) {
    // Nothing means the text is blank or no number, which callers refuse. An out-of-range number
    // still gives a byte, 0, and each caller decides whether 0 is acceptable.
    bool ok = false;
    const double value = LocaleNumber(text, &ok);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    // Rounding comes before the range test and sends halves to the even number: 254.5 gives 254,
    // but 255.5 gives 256 and so 0.
    const double b = RoundHalfEven(value);
    return (b < 0 || b > 255) ? 0 : int(b);
}

// Writes one byte of cell 65, stores and reads the cell back into the lamp settings. True only when
// every exchange was answered and the unit holds the byte; after a failed exchange the lamp settings
// stay as last read.
bool WriteLampByte(AppContext& ctx, uint8_t offset, int b) {
    IrCellBytes back{};
    const WriteStep step = WriteVerified(ctx, CellWrite::Byte(65, offset, static_cast<uint8_t>(b)),
                                         StoreAfterWrite::Yes, std::nullopt, &back);
    // After a mismatch the cell was still read back, so its bytes are taken although the save
    // reports false. Both lamp bytes are refreshed, not just the one written.
    if (step == WriteStep::None || step == WriteStep::Mismatch) {
        IrModuleState& s = UnitReads<IrModuleState>(ctx);
        s.ModulationFrequency = back[0];
        s.ModulationDuty = back[1];
    }
    return step == WriteStep::None;
}

} // namespace

// The frequency byte must be 1 to 254. Typing 300 is refused too, because LampByte turns it into
// 0.
bool ZapiszNastFreq(AppContext& ctx, const QString& text) {
    const auto b = LampByte(text);
    if (!b || *b == 0 || *b == 255)
        return false;
    return WriteLampByte(ctx, 0, *b);
}

// Unlike the frequency, 0 and 255 are accepted here, so a number outside the byte range is written
// as 0.
bool ZapiszNastWyp(AppContext& ctx, const QString& text) {
    const auto b = LampByte(text);
    if (!b)
        return false;
    return WriteLampByte(ctx, 1, *b);
}

bool ZapiszNastPotencjometru(AppContext& ctx, double p0, double p1) {
    const double b0 = RoundHalfEven(p0);
    const double b1 = RoundHalfEven(p1);
    // Tested on the rounded values, before anything is sent: 255.4 passes as 255, and one bad
    // value stops both writes.
    if (b0 < 0 || b0 > 255 || b1 < 0 || b1 > 255)
        return false;
    // Both bytes are written before the single store command. If the second write goes unanswered,
    // the first has already reached the unit but nothing is stored, and the state keeps its last
    // read values.
    if (!EachAnswered({[&] { return WriteCellByte(ctx, 71, 0, static_cast<uint8_t>(b0)); },
                       [&] { return WriteCellByte(ctx, 71, 1, static_cast<uint8_t>(b1)); },
                       [&] { return SendStoreSettings(ctx); }}))
        return false;
    const CellRead c = ReadCell(ctx, 71);
    if (!c.ok)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    s.Potentiometer1 = c.d[0];
    s.Potentiometer2 = c.d[1];
    // The state has already taken the bytes read back, so on a mismatch it shows the unit's values
    // while the result is false.
    return c.d[0] == b0 && c.d[1] == b1;
}

// Index i selects the amplitude: 0 uses cell 72 and flag byte 2 of cell 71, 1 uses cell 73 and
// flag byte 3. The value must round to 0 up to MaxSignal.
bool ZapiszNastAmplitudy(AppContext& ctx, double value, int i) {
    const double v = RoundHalfEven(value);
    if (v < 0 || v > MaxSignal || i < 0 || i > 1)
        return false;
    const IrCellBytes bytes = EncodeS24(int64_t(v));
    // The amplitude goes first and its flag in cell 71 second, so the flag is not set for a value
    // whose write went unanswered. The store command then covers both.
    if (!EachAnswered({[&] { return WriteCellData(ctx, 72 + i, bytes[0], bytes[1], bytes[2], 0).ok; },
                       [&] { return WriteCellByte(ctx, 71, static_cast<uint8_t>(2 + i), IrFlagOn); },
                       [&] { return SendStoreSettings(ctx); }}))
        return false;
    const CellRead back = ReadCell(ctx, 72 + i);
    if (!back.ok)
        return false;
    const int32_t a = DecodeS24(back.d);
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    (i == 0 ? s.Amplitude1 : s.Amplitude2) = a;
    return a == v;
}

// Refreshes the first potentiometer alone; the second keeps its value although the same cell was
// read. A failed read changes neither.
bool ReadMainPotentiometer(AppContext& ctx) {
    const CellRead c = ReadCell(ctx, 71);
    if (c.ok)
        UnitReads<IrModuleState>(ctx).Potentiometer1 = c.d[0];
    return c.ok;
}

// ---- Gas lists and extra settings ----

StandaloneGasLists WczytajListyGazow(const QString& sensorKind) {
    // Records of kind "---" enter both lists whatever their calibration mark. Records of the
    // sensor's own kind are all measurable, but need the mark to be offered for calibration. The
    // positions in ExtraSettingsInput index these lists, so they must be the same ones the user
    // chose from.
    StandaloneGasLists lists;
    const QString anyKind = QStringLiteral("---");
    for (const SensorGasRecord& r : ReadSensorGasRecords()) {
        const GasListEntry e{r.name, r.gasCode, r.responseFactor};
        if (r.kind == anyKind || (r.calibrationGas && r.kind == sensorKind))
            lists.calibration.append(e);
        if (r.kind == anyKind || r.kind == sensorKind)
            lists.measured.append(e);
    }
    return lists;
}

GasListEntry HeldGasEntry(int code) {
    const QString name = IrGasName(code);
    return {name == QLatin1String("???") ? QStringLiteral("??? (%1)").arg(code) : name, code, 0, true};
}

// With duplicate codes the first position wins.
std::optional<int> PositionOfCode(const QList<GasListEntry>& list, int code) {
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).code == code)
            return i;
    }
    return std::nullopt;
}

// The ratio of the two factors to three decimals: 0.8 measured against 0.5 for calibration gives
// 1600 / 1000 = 1.6. A calibration factor of 0 gives nothing, as it cannot be divided by.
std::optional<double> GasCorrectionFactor(double measuredFactor, double calibrationFactor) {
    if (calibrationFactor == 0)
        return std::nullopt;
    return RoundHalfEven(measuredFactor * 1000 / (calibrationFactor * 1000) * 1000) / 1000;
}

std::optional<ExtraSettingsValues> ExtraSettingsToWrite(AppContext& ctx, const ExtraSettingsInput& in,
                                                        const StandaloneGasLists& lists) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    const StandaloneSettings& x = UnitReads<StandaloneSettings>(ctx);
    // A combo box without a selection typically gives -1, so both positions are checked before
    // they index the lists.
    if (in.calibrationPosition < 0 || in.calibrationPosition >= lists.calibration.size() ||
        in.measuredPosition < 0 || in.measuredPosition >= lists.measured.size())
        return std::nullopt;
    const auto word = [&](const QString& text) -> std::optional<uint16_t> {
        bool ok = false;
        const double value = LocaleNumber(text, &ok);
        if (!ok)
            return std::nullopt;
        // Limits are sent as a count of the last decimal, offset by 32768 so that negative ones
        // fit an unsigned word: -1.5 with one decimal gives -15 + 32768 = 32753. Counts outside
        // -32768 to 32767 are refused.
        const double w = RoundHalfEven(value * StandaloneSettingsPower10(s.ChannelDecimals) + 32768);
        if (w < 0 || w > 65535)
            return std::nullopt;
        return static_cast<uint16_t>(w);
    };
    const auto below = word(in.errBelow);
    const auto over = word(in.errOver);
    if (!below || !over)
        return std::nullopt;

    ExtraSettingsValues v;
    // Starts from the flags last read, so bits that the input does not cover are written back
    // unchanged. The settings must have been read from this unit first.
    int flags = x.ExtraSettingFlags;
    const auto flag = [&](bool on, int bit) { flags = on ? (flags | bit) : (flags & ~bit); };
    flag(in.useCorrFactor, ExtraFlag::UseCorrFactor);
    flag(in.useSinglePoint, ExtraFlag::UseSinglePoint);
    flag(in.belowZero, ExtraFlag::BelowZero);
    flag(in.overRange, ExtraFlag::OverRange);
    v.flags = static_cast<uint8_t>(flags & 0xFF);
    v.errBelowWord = *below;
    v.errOverWord = *over;
    const GasListEntry& calibration = lists.calibration.at(in.calibrationPosition);
    const GasListEntry& measured = lists.measured.at(in.measuredPosition);
    v.calibrationCode = static_cast<uint16_t>(calibration.code);
    v.measuredCode = static_cast<uint16_t>(measured.code);

    double f = 0;
    // The typed factor is used when the list cannot supply one (code 0 or a held entry) or when
    // the user asks for it; otherwise it comes from the two gases.
    if (measured.code == 0 || in.useCorrFactor || measured.held || calibration.held) {
        bool ok = false;
        const double typed = LocaleNumber(in.corrFactor, &ok);
        if (!ok)
            return std::nullopt;
        f = typed * 1000;
        // The factor is in thousandths, so a typed 1.6 is 1600. Above 65536 it falls back to 1000,
        // that is 1.000, unless it equals the factor last read: a typed 70 becomes 1000, but a
        // unit already holding 70000 keeps it.
        if (f > 65536 && RoundHalfEven(f) != x.CorrectionFactor)
            f = 1000;
    } else {
        if (calibration.factor == 0)
            return std::nullopt;
        f = measured.factor * 1000 / (calibration.factor * 1000) * 1000;
    }
    f = RoundHalfEven(f);
    // Written as a negated comparison so that NaN is refused along with 0 and negatives. The upper
    // limit is the largest 32-bit value and keeps the cast below defined.
    if (!(f > 0) || f > 4294967295.0)
        return std::nullopt;
    v.factor = static_cast<uint32_t>(f);
    return v;
}

bool SaveExtraSettings(AppContext& ctx, const ExtraSettingsValues& v) {
    const auto low = [](unsigned w) { return static_cast<uint8_t>(w & 0xFF); };
    const auto high = [](unsigned w) { return static_cast<uint8_t>((w >> 8) & 0xFF); };
    // Nothing is read back and the kept state is not updated here; true means that each exchange
    // was answered. The store command comes last, so a failure before it leaves the earlier cells
    // written but not stored.
    return EachAnswered({
        [&] { return WriteCellByte(ctx, 30, 0, v.flags); },
        [&] { return WriteCellWord(ctx, 59, 2, low(v.errBelowWord), high(v.errBelowWord)); },
        [&] { return WriteCellWord(ctx, 59, 0, low(v.errOverWord), high(v.errOverWord)); },
        [&] { return WriteCellWord(ctx, 126, 0, low(v.calibrationCode), high(v.calibrationCode)); },
        [&] { return WriteCellWord(ctx, 126, 2, low(v.measuredCode), high(v.measuredCode)); },
        [&] {
            // The factor fills the whole cell, low byte first as DecodeU32 expects.
            return WriteCellData(ctx, 127, low(v.factor), high(v.factor), static_cast<uint8_t>((v.factor >> 16) & 0xFF),
                                 static_cast<uint8_t>(v.factor >> 24))
                .ok;
        },
        [&] { return SendStoreSettings(ctx); },
    });
}

// ---- Range and gas type ----

QString RangeOptionCaption(int k) {
    // Must stay in step with the values in RangeOptionValue, entry by entry, with the ppm options
    // in the first half and per cent in the second. The index is not checked: k must be 0 to
    // RangeOptionCount - 1.
    static const char* const captions[RangeOptionCount] = {"250ppm", "500ppm", "1000ppm", "2000ppm", "2500ppm", "5000ppm",
                                                           "10000ppm", "20000ppm", "2.5%", "5%", "10%", "15%",
                                                           "20%", "25%", "50%", "100%"};
    return QString::fromLatin1(captions[k]);
}

double RangeOptionValue(int k) {
    static const double values[RangeOptionCount] = {250, 500, 1000, 2000, 2500, 5000, 10000, 20000,
                                                    2.5, 5,   10,   15,   20,   25,   50,   100};
    return values[k];
}

int DeltaPPMWgNrZakresu(AppContext& ctx, int k) {
    // A range is held as 1/250 of its full value, in units of the last decimal: 500 ppm without
    // decimals gives 2, and 5% with two decimals gives 500 / 250 = 2.
    return int(RoundHalfEven(RangeOptionValue(k) *
                             StandaloneSettingsPower10(UnitReads<IrModuleState>(ctx).ChannelDecimals) / 250));
}

int CurrentRangeOption(AppContext& ctx) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    // Turns the held step back into a full range: step 4 with divider 1 and no decimals gives
    // 1000, the "1000ppm" option.
    const double r = double(s.ChannelRange) * 250 /
                     (std::max(1, s.Divider) * StandaloneSettingsPower10(s.ChannelDecimals));
    // Compared as numbers, so that a comma locale finds "2.5%" as well; options 0 to 7 are in ppm, the
    // others in per cent.
    const bool ppm = s.ChannelUnit == 0;
    for (int k = 0; k < RangeOptionCount; ++k) {
        const double v = RangeOptionValue(k);
        // The unit must match as well as the number, so a value is not matched to an option of the
        // other unit. The small relative tolerance absorbs floating-point error.
        if ((k < RangeOptionCount / 2) == ppm && std::abs(r - v) <= 1e-9 * v)
            return k;
    }
    // Reached when the unit holds a range that is not among the options; callers must not use -1
    // as an index.
    return -1;
}

bool ZapiszZakresDoEEPROM(AppContext& ctx, int n) {
    // n counts from 1, the option tables from 0. Too few decimals can make the step vanish: 2.5%
    // with one decimal gives 25 / 250 = 0.1, rounded to 0, which is refused below.
    const int step = DeltaPPMWgNrZakresu(ctx, n - 1);
    if (step <= 0 || step > 32767)
        return false;
    IrCellBytes range{};
    const WriteStep written =
        WriteVerified(ctx, CellWrite::Word(66, 0, static_cast<uint8_t>(step % 256), static_cast<uint8_t>(step / 256)),
                      StoreAfterWrite::Yes, std::nullopt, &range);
    // The range read back is kept even when it differs from the one sent, so CurrentRangeOption
    // then works from what the unit answered.
    if (written == WriteStep::None || written == WriteStep::Mismatch)
        UnitReads<IrModuleState>(ctx).ChannelRange = DecodeU16(range);
    return written == WriteStep::None;
}

bool ZapiszTypGazuDoEEPROM(AppContext& ctx, int code) {
    IrCellBytes descriptor{};
    // Changes byte 0 alone, as the descriptor also holds the unit and the decimals. The code is
    // cut to eight bits, so it must be 0 to 255.
    const WriteStep written = WriteVerified(ctx, CellWrite::Byte(IrCell::Descriptor, 0, static_cast<uint8_t>(code)),
                                            StoreAfterWrite::Yes, std::nullopt, &descriptor);
    if (written == WriteStep::None || written == WriteStep::Mismatch)
        UnitReads<IrModuleState>(ctx).ChannelGasType = descriptor[0];
    return written == WriteStep::None;
}

} // namespace tervo
