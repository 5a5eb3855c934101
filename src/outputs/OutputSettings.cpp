/*
 * Moves the analogue output settings between a unit's memory cells and an OutputSettings, and
 * works out how outputs are named, placed, pictured and scaled. ReadOutputSettings fills the read
 * and edited copies cell by cell; a window then changes the edited copy, and SaveOutputSettings
 * turns it back into bytes and runs them as an ordered sequence ending with the store command. The
 * wiring variant also goes into the shared OutputsState, keyed by unit address. Forcing commands
 * go straight to the unit, outside that sequence.
 */
#include "outputs/OutputSettings.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/UnitKinds.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitRoute.h"
#include "outputs/CellAccess.h"
#include "outputs/OutputsState.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <cmath>

namespace tervo {

namespace {

// Low and High split a signed value into the two bytes of a cell after adding the offset of 32768:
// 1000 becomes 33768, low byte 232 and high byte 131. Higher bits are dropped, so the value has to
// lie in -32768 to 32767.
uint8_t Low(int value) {
    return static_cast<uint8_t>((value + Signed16Offset) & 0xFF);
}
uint8_t High(int value) {
    return static_cast<uint8_t>(((value + Signed16Offset) >> 8) & 0xFF);
}
uint8_t Byte(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

bool IsTwoOutputType(int t) {
    return (t >= 27 && t <= 30) || t == 144 || t == 152 || (t >= 40 && t <= 47);
}

} // namespace

// Returns a reference into the shared array, picked by the unit address at the time of the call.
// After a change of unit it has to be fetched again.
uint8_t& WiringVariantOf(AppContext& ctx) {
    return ctx.get<OutputsState>().WiringVariant[UnitAddress(ctx)];
}

bool ReadOutputSettings(AppContext& ctx, OutputSettings& s) {
    std::array<uint8_t, 4> d{};
    if (!ReadOutputCell(ctx, OutputCell::Wiring, d))
        return false;
    s.WiringVariant = d[1];
    // Shared before the other cells are read, so it is already updated when a later read fails.
    WiringVariantOf(ctx) = d[1];
    for (int k = 0; k < OutputCount; ++k) {
        if (!ReadOutputCell(ctx, OutputCell::Range(k), d))
            return false;
        s.XMin[k].load(DecodeSigned16(d[0], d[1]));
        s.XMax[k].load(DecodeSigned16(d[2], d[3]));
    }
    for (int half = 0; half < 2; ++half) {
        if (!ReadOutputCell(ctx, OutputCell::Sources + half, d))
            return false;
        for (int i = 0; i < 4; ++i)
            s.Source[4 * half + i].load(d[i]);
    }
    for (int half = 0; half < 2; ++half) {
        if (!ReadOutputCell(ctx, OutputCell::RangeFlags + half, d))
            return false;
        for (int i = 0; i < 4; ++i) {
            // The raw byte is kept as well, since a stored 3 reads as false here and must go back
            // as 3, not 1, if the flag is unchanged.
            s.FullRange[4 * half + i].load(d[i] == 0);
            s.RangeFlagByte[4 * half + i] = d[i];
        }
    }
    if (!ReadOutputCell(ctx, OutputCell::Reactions, d))
        return false;
    s.Ventilation.load(d[0]);
    s.Standby.load(d[1]);
    s.HoldTime.load(d[2]);
    s.ActivityPattern.load(d[3]); // a pattern above 3 shows no option and is written back as read
    if (!ReadOutputCell(ctx, OutputCell::ErrorReactions, d))
        return false;
    s.ErrorReaction.load(d[0]);
    s.Warming.load(d[1]);
    s.FlowMask.load(d[2]);
    return true;
}

std::optional<int> ReadOutputKind(AppContext& ctx) {
    std::array<uint8_t, 4> d{};
    if (!ReadOutputCell(ctx, OutputCell::OutputKind, d))
        return std::nullopt;
    return d[0];
}

std::optional<int> ParseHoldTime(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok || v < 0 || v >= 256)
        return std::nullopt;
    // Values just under 256 pass the check but can round up to 256, which does not fit a byte:
    // 255.7 becomes 255. Halves go to even, so 2.5 gives 2.
    const int rounded = static_cast<int>(RoundHalfEven(v));
    return rounded > 255 ? 255 : rounded;
}

SaveResult SaveOutputSettings(AppContext& ctx, const OutputSettings& s, OutputBoard board, int unitType,
                              const QString& holdText) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy);
    // Each step is the outcome of its own exchange: whether the unit answered that write.
    const auto cellOf = [&](int cell, auto bytes) {
        // The four bytes are copied into the step when it is added, whereas the steps written as
        // [&] read the settings when they run. Those references hold because seq.run() is called
        // before this function returns.
        return [&ctx, cell, bytes] { return WriteCellData(ctx, cell, bytes[0], bytes[1], bytes[2], bytes[3]).ok; };
    };
    const auto sources = [&](int half) {
        std::array<uint8_t, 4> b{};
        for (int i = 0; i < 4; ++i)
            b[i] = Byte(s.Source[4 * half + i].edited);
        return b;
    };
    const auto flags = [&](int half) {
        std::array<uint8_t, 4> b{};
        for (int i = 0; i < 4; ++i) {
            const ValuePair<bool>& full = s.FullRange[4 * half + i];
            b[i] = !full.changed() ? s.RangeFlagByte[4 * half + i] : full.edited ? 0 : 1;
        }
        return b;
    };
    // A valid hold-time text becomes the edited hold time; the stand-alone window has no box.
    const std::optional<int> typedHold = board == OutputBoard::Standalone ? std::nullopt : ParseHoldTime(holdText);
    // An invalid text falls back to the edited value: with 30 edited and "abc" typed, the mixed
    // window sends 30.
    const int hold = board == OutputBoard::Standalone ? s.HoldTime.read : typedHold.value_or(s.HoldTime.edited);

    SaveSequence seq;
    int step = 1;
    // The step number is not raised inside the loop, so all range writes share number 1 and the
    // cells after them start at 2.
    for (int k = 0; k < OutputCount; ++k) {
        const std::array<uint8_t, 4> b{Low(s.XMin[k].edited), High(s.XMin[k].edited), Low(s.XMax[k].edited),
                                       High(s.XMax[k].edited)};
        seq.add(step, QStringLiteral("cell %1").arg(OutputCell::Range(k)), cellOf(OutputCell::Range(k), b));
    }
    ++step;
    const auto cell4 = std::array<uint8_t, 4>{Byte(s.Ventilation.edited), Byte(s.Standby.edited), Byte(hold),
                                              Byte(s.ActivityPattern.edited)};
    switch (board) {
    case OutputBoard::Mixed:
        seq.add(step++, QStringLiteral("cell 96"), cellOf(OutputCell::Sources, sources(0)));
        seq.add(step++, QStringLiteral("cell 98"), cellOf(OutputCell::RangeFlags, flags(0)));
        seq.add(step++, QStringLiteral("cell 99"), cellOf(OutputCell::RangeFlags + 1, flags(1)));
        seq.add(step++, QStringLiteral("cell 97"), cellOf(OutputCell::Sources + 1, sources(1)));
        seq.add(step++, QStringLiteral("cell 13 error"),
                [&] { return WriteCellByte(ctx, OutputCell::ErrorReactions, 0, Byte(s.ErrorReaction.edited)); });
        seq.add(step++, QStringLiteral("cell 4"), cellOf(OutputCell::Reactions, cell4));
        break;
    case OutputBoard::CurrentOnly:
        seq.add(step++, QStringLiteral("cell 96"), cellOf(OutputCell::Sources, sources(0)));
        seq.add(step++, QStringLiteral("cell 97"), cellOf(OutputCell::Sources + 1, sources(1)));
        seq.add(step++, QStringLiteral("cell 98"), cellOf(OutputCell::RangeFlags, flags(0)));
        seq.add(step++, QStringLiteral("cell 99"), cellOf(OutputCell::RangeFlags + 1, flags(1)));
        // Cell 4 goes out in parts here, so an invalid hold time can be skipped without holding
        // back ventilation, standby or the activity pattern.
        seq.add(step++, QStringLiteral("cell 4 reactions"), [&] {
            return WriteCellWord(ctx, OutputCell::Reactions, 0, Byte(s.Ventilation.edited), Byte(s.Standby.edited));
        });
        seq.add(step++, QStringLiteral("cell 13 error"),
                [&] { return WriteCellByte(ctx, OutputCell::ErrorReactions, 0, Byte(s.ErrorReaction.edited)); });
        // An invalid hold-time text leaves the unit's hold time as it is.
        if (typedHold) {
            seq.add(step, QStringLiteral("cell 4 hold time"),
                    [&] { return WriteCellByte(ctx, OutputCell::Reactions, 2, Byte(hold)); });
        }
        ++step;
        seq.add(step++, QStringLiteral("cell 4 activity"),
                [&] { return WriteCellByte(ctx, OutputCell::Reactions, 3, Byte(s.ActivityPattern.edited)); });
        break;
    case OutputBoard::Standalone:
        seq.add(step++, QStringLiteral("cell 96"), cellOf(OutputCell::Sources, sources(0)));
        seq.add(step++, QStringLiteral("cell 98"), cellOf(OutputCell::RangeFlags, flags(0)));
        if (unitType == UnitTypes::Drupa) {
            seq.add(step, QStringLiteral("cell 99"), cellOf(OutputCell::RangeFlags + 1, flags(1)));
            seq.add(step + 1, QStringLiteral("cell 97"), cellOf(OutputCell::Sources + 1, sources(1)));
        }
        // Both numbers are used up for other unit types too, which keeps cell 13 at step 6 and the
        // store at step 9 with or without outputs 4 to 7.
        step += 2;
        seq.add(step++, QStringLiteral("cell 13 reactions"), [&] {
            return WriteCellWord(ctx, OutputCell::ErrorReactions, 0, Byte(s.ErrorReaction.edited),
                                 Byte(s.Warming.edited));
        });
        seq.add(step++, QStringLiteral("cell 13 flow mask"),
                [&] { return WriteCellByte(ctx, OutputCell::ErrorReactions, 2, Byte(s.FlowMask.edited)); });
        seq.add(step++, QStringLiteral("cell 4"), cellOf(OutputCell::Reactions, cell4));
        break;
    }
    // Has to stay last: the first failed write ends the sequence, so the store command follows
    // only when the writes were answered.
    seq.add(step, QStringLiteral("store"), [&] { return SendStoreSettings(ctx); });
    return seq.run();
}

bool ForceOutput(AppContext& ctx, int output, uint8_t mode, int value) {
    // The value travels low byte first and without the offset that Low and High add: 5000 goes out
    // as 136 and 19. Only its lower 16 bits are sent.
    return SendFrame(ctx, UnitAddress(ctx), CommandCode::ForceOutput,
                     FrameData{static_cast<uint8_t>(output), mode, static_cast<uint8_t>(value & 0xFF),
                               static_cast<uint8_t>((value >> 8) & 0xFF), 0, 0})
        .ok;
}

bool ReleaseAllOutputs(AppContext& ctx, int lastOutput) {
    // Every output is asked, also after one that did not answer: each release stands on its own.
    bool all = true;
    // The call stands left of && so that an earlier failure cannot skip it. lastOutput is
    // included; a negative one sends nothing and returns true.
    for (int k = 0; k <= lastOutput; ++k)
        all = ForceOutput(ctx, k, ForceMode::Release, 0) && all;
    return all;
}

int LastOutputNumber(int unitType, OutputBoard board) {
    if (board == OutputBoard::Standalone || IsMiniKolvaOrSmallCentralUnit(unitType))
        return 1;
    return 7;
}

bool IsCurrentOutput(int output, OutputBoard board) {
    return board == OutputBoard::CurrentOnly || output % 2 == 1;
}

QString OutputName(int output, OutputBoard board) {
    // Odd outputs take I1 to I4 and even ones I5 to I8: output 3 gives 3 / 2 + 1 = 2, output 2
    // gives 2 / 2 + 5 = 6.
    if (board == OutputBoard::CurrentOnly)
        return QStringLiteral("I%1").arg(output % 2 == 1 ? output / 2 + 1 : output / 2 + 5);
    return QString(QChar(output % 2 == 1 ? u'I' : u'U')) + QString::number(output / 2 + 1);
}

// OutputOfTab and TabOfOutput are inverses and must change together: tab 5 holds output 2 * (5 -
// 4) = 2, and output 2 goes back to 2 / 2 + 4 = 5. The tabs follow OutputName, so tab 5 is I6.
int OutputOfTab(int tab, OutputBoard board) {
    if (board != OutputBoard::CurrentOnly)
        return tab;
    return tab < 4 ? 2 * tab + 1 : 2 * (tab - 4);
}

int TabOfOutput(int output, OutputBoard board) {
    if (board != OutputBoard::CurrentOnly)
        return output;
    return output % 2 == 1 ? output / 2 : output / 2 + 4;
}

QString ForcedCaption(int output, OutputBoard board, int unitType, const QString& voltText,
                      const QString& ampText) {
    if (IsCurrentOutput(output, board))
        return OutputName(output, board) + QStringLiteral("=10") + ampText;
    // The voltage range of these units is a tenth of the usual one, so the caption says 0.5
    // although TestForceValue still gives 5000.
    if (IsTervoirEUnit(unitType) && (output == 0 || output == 2))
        return OutputName(output, board) + QStringLiteral("=0.5") + voltText;
    return OutputName(output, board) + QStringLiteral("=5") + voltText;
}

int TestForceValue(int output, OutputBoard board) {
    return IsCurrentOutput(output, board) ? 10000 : 5000;
}

OutputLayout ArrangeForUnitType(int unitType, OutputBoard board, int outputKind) {
    OutputLayout l;
    for (int k = 0; k < OutputCount; ++k) {
        l.output[k] = true;
        l.columnPlace[k] = k;
        l.lowButton[k] = true;
        l.highButton[k] = true;
    }
    // Runs before the unit type branches because the IsTervoirEUnit branch switches output 2 back
    // on.
    if (board == OutputBoard::Standalone || IsTwoOutputType(unitType)) {
        for (int k = 2; k < OutputCount; ++k)
            l.output[k] = false;
        l.activity = false;
    }
    if (board == OutputBoard::Standalone) {
        if (unitType != UnitTypes::Drupa) {
            l.output[0] = false;
            l.columnPlace[1] = 0;
        }
        return l;
    }
    if (IsPaDrelUnit(unitType)) {
        // Any kind but 0 selects output 1. The output that remains moves to column 0 and loses
        // both range buttons, which leaves no range choice.
        const int shown = outputKind == 0 ? 0 : 1;
        l.output[1 - shown] = false;
        l.columnPlace[shown] = 0;
        l.lowButton[shown] = false;
        l.highButton[shown] = false;
    } else if (unitType == UnitTypes::Halvorne) {
        l.output[0] = false;
        l.columnPlace[1] = 0;
        l.lowButton[1] = false;
    } else if (IsTervoirEUnit(unitType)) {
        l.output[1] = false;
        l.output[2] = true;
        l.columnPlace[2] = 1;
        l.lowButton[1] = false;
    }
    return l;
}

QString WiringPictureName(int wiringVariant, int unitType, OutputBoard board, const QString& editionTitle) {
    QString name;
    // The variant gives only a first choice: the unit types listed further down return their own
    // picture whatever it is. Type 29 with variant 0 gives tervoirE, not kolva.
    switch (wiringVariant) {
    case 0:
        name = QStringLiteral("kolva");
        break;
    case 1:
        name = QStringLiteral("minikolva");
        break;
    case 2:
        name = QStringLiteral("tervoird");
        break;
    case 255:
        name = unitType == UnitTypes::MiniKolva ? QStringLiteral("minikolva") : editionTitle;
        break;
    default:
        name = QStringLiteral("NoRelays");
        break;
    }
    switch (unitType) {
    case 28:
    case 29:
        return QStringLiteral("tervoirE");
    case 30:
        return QStringLiteral("Halvorne");
    case 224:
        return QStringLiteral("kolvaIII");
    case 144:
        return QStringLiteral("PaDrel");
    case 152:
        return QStringLiteral("VyrnElch");
    default:
        break;
    }
    if (board == OutputBoard::Standalone) {
        if (unitType == UnitTypes::Drupa)
            return QStringLiteral("Drupa");
        if (IsFolkaNamedUnit(unitType))
            return QStringLiteral("FOLKA");
    }
    return name;
}

QString OutputPicturePath(const QString& programFolder, const QString& pictureSubfolder, int output,
                          const QString& name, OutputBoard board) {
    const QString folder = board == OutputBoard::CurrentOnly ? QStringLiteral("/image/U2I")
                                                             : QStringLiteral("/image") + pictureSubfolder;
    return programFolder + folder + QStringLiteral("/A%1_").arg(output) + name + QStringLiteral(".jpg");
}

QString RangeTextKey(int output, OutputBoard board, int unitType, bool fullRange) {
    if (IsCurrentOutput(output, board))
        return QLatin1String(fullRange ? "frmAOU_018" : "frmAOU_019");
    if (IsTervoirEUnit(unitType))
        return QLatin1String(fullRange ? "frmAOU_024" : "frmAOU_025");
    return QLatin1String(fullRange ? "frmAOU_021" : "frmAOU_020");
}

std::pair<QString, QString> RangeEnds(int output, OutputBoard board, int unitType, bool fullRange) {
    // The flag moves the low end of a current range but the high end of a voltage range.
    // OutputLevel in the relay settings computes with the same limits, so both have to change
    // together.
    if (IsCurrentOutput(output, board))
        return {QLatin1String(fullRange ? "0" : "4"), QStringLiteral("20")};
    if (IsTervoirEUnit(unitType))
        return {QStringLiteral("0"), QLatin1String(fullRange ? "1" : "0.5")};
    return {QStringLiteral("0"), QLatin1String(fullRange ? "10" : "5")};
}

int RangeDivisor(double value) {
    // Exactly 32768 gives 1, while the loop wants a quotient below 32768: 65536 / 2 is still
    // 32768, so the result is 3. The value has to be finite for the loop to end.
    if (value <= 32768)
        return 1;
    int divisor = 2;
    while (value / divisor >= 32768)
        ++divisor;
    return divisor;
}

std::optional<double> ScaledRangeBound(AppContext& ctx, int variable, const QString& word) {
    if (variable < 0 || variable >= VariableTable::VariableCount)
        return std::nullopt;
    const MeasuredVariable& v = VariableTableOf(ctx)[variable];
    // One bound beyond the limits scales both, which keeps them comparable: for a range of -2000
    // to 100000, "min" gives -200 and "max" 10000.
    const double scale = (v.RangeMax > 32768 || v.RangeMin < -32768) ? 10 : 1;
    if (word == QLatin1String("min"))
        return v.RangeMin / scale;
    if (word == QLatin1String("max"))
        return v.RangeMax / scale;
    return std::nullopt;
}

std::optional<int> ParseTypedRaw(const QString& text, double factor) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok)
        return std::nullopt;
    // Rounded after the multiplication: 12.5 with factor 100 gives 1250, and 2.5 with factor 1
    // gives 2. The limits below keep the cast to int defined; they are wider than a 16-bit range
    // value.
    const double raw = RoundHalfEven(v * factor);
    if (!std::isfinite(raw) || raw < -2147483647.0 || raw > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(raw);
}

} // namespace tervo
