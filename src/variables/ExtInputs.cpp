#include "variables/ExtInputs.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/GasTables.h"
#include "core/SaveSequence.h"
#include "link/Commands.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"
#include "variables/VariableTable.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tervo {

namespace {

constexpr int InputModuleSlot = 3;

int FirstCell(int n) {
    return 158 + 4 * n;
}

bool ReadCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data) {
    const CellRead read = ReadCell(ctx, cell);
    if (!read.ok)
        return false;
    data = read.d;
    return true;
}

int Word(uint8_t low, uint8_t high) {
    return low + 256 * high;
}

// A value in the stored form of a 16-bit cell half (rounded half to even), or nothing when it does not
// fit 0..65535.
std::optional<int> StoredWord(double value) {
    const double rounded = RoundHalfEven(value);
    if (!(rounded >= 0 && rounded <= 65535))
        return std::nullopt;
    return static_cast<int>(rounded);
}

uint8_t DecimalsByte(int option) {
    return option == -1 ? 255 : static_cast<uint8_t>(option);
}

uint8_t NickByte(QChar c) {
    return c.unicode() <= 255 ? static_cast<uint8_t>(c.unicode()) : static_cast<uint8_t>('?');
}

} // namespace

bool ReadExtInput(AppContext& ctx, int n, bool* moduleRead) {
    const SlotRestorer keepSlot(ctx);
    ExtInputSetting& input = VariablesOf(ctx).ExtInputSettings.at(n);
    SelectSlot(ctx, 0);
    std::array<std::array<uint8_t, 4>, 4> cells{};
    for (int k = 0; k < 4; ++k) {
        if (!ReadCell(ctx, FirstCell(n) + k, cells[k]))
            return false;
    }
    const auto& ranges = cells[0];
    const auto& outputs = cells[1];
    const auto& nick = cells[2];
    const auto& options = cells[3];
    input.InputMin = Word(ranges[0], ranges[1]);
    input.InputMax = Word(ranges[2], ranges[3]);
    input.OutputMin = Word(outputs[0], outputs[1]);
    input.OutputMax = Word(outputs[2], outputs[3]);
    input.Nick.clear();
    for (const uint8_t c : nick)
        input.Nick += QChar(c);
    input.OptionBytes = options;
    input.ErrorPercent = options[0] > 100 ? 5 : options[0];
    input.SourceChannel = options[1] >= 8 ? 0 : options[1];
    input.UnitCode = options[2] >= 20 ? 20 : options[2];
    input.Decimals = options[3] <= 4 ? options[3] : options[3] == 255 ? -1 : 0;

    SelectSlot(ctx, InputModuleSlot);
    std::array<uint8_t, 4> channel{};
    const bool channelRead =
        ReadCell(ctx, ChannelBlockCell(input.SourceChannel, ChannelCell::Descriptor), channel);
    if (channelRead) {
        input.ChannelByte1 = channel[0];
        input.CurrentInput = channel[1];
        input.ChannelUnit = channel[2];
        input.ChannelByte4 = channel[3];
    }
    if (moduleRead)
        *moduleRead = channelRead;
    return true;
}

namespace {

// One write of an input's save: a whole cell of the central unit, or the flag and unit word of a
// channel descriptor on the module.
struct ExtInputWrite {
    QString name; // "cell 159", "slot 3, cell 256": what a failure names
    int slot = 0;
    int cell = 0;
    bool word = false; // command 18 at byte 1 (bytes 0 and 1), else command 19
    std::array<uint8_t, 4> bytes{};
};

// Every write of input n's save with its bytes, or the name of the first cell whose value the unit
// cannot hold: the save checks them all before it writes any.
struct ExtInputPlan {
    std::vector<ExtInputWrite> writes;
    QString refused;
};

ExtInputPlan PlanExtInput(int n, const std::array<ExtInputEdit, 2>& inputs) {
    ExtInputPlan plan;
    const ExtInputEdit& input = inputs.at(n);
    const ExtInputEdit::AsRead& kept = input.Kept;
    const int first = FirstCell(n);
    const auto cellName = [](int cell) { return QStringLiteral("cell %1").arg(cell); };
    const auto refuse = [&plan](const QString& name) {
        if (plan.refused.isEmpty())
            plan.refused = name;
    };
    const uint8_t decimals = kept.Decimals.value_or(DecimalsByte(input.DecimalsOption));
    // The output values are stored scaled by their decimals; "one digit less" (255) is stored as
    // entered, as the window shows it.
    const double scale = std::pow(10.0, decimals <= 5 ? decimals : 0);
    // A stored word: as read when the field was kept, else the entered value in its stored form.
    const auto word = [](const std::optional<int>& asRead, double stored) {
        return asRead ? std::optional(*asRead) : StoredWord(stored);
    };
    const auto wordPair = [&](int cell, std::optional<int> a, std::optional<int> b) {
        if (!a || !b) {
            refuse(cellName(cell));
            return;
        }
        plan.writes.push_back({cellName(cell), 0, cell, false,
                               {static_cast<uint8_t>(*a % 256), static_cast<uint8_t>(*a / 256),
                                static_cast<uint8_t>(*b % 256), static_cast<uint8_t>(*b / 256)}});
    };

    // The unit keeps a whole percentage 0..100 in one byte: anything else entered is refused.
    if (!kept.ErrorPercent && (input.ErrorPercent < 0 || input.ErrorPercent > 100))
        refuse(cellName(first + 3));
    plan.writes.push_back({cellName(first + 3), 0, first + 3, false,
                           {kept.ErrorPercent.value_or(static_cast<uint8_t>(input.ErrorPercent)),
                            kept.SourceChannel.value_or(static_cast<uint8_t>(input.SourceChannel)),
                            kept.UnitCode.value_or(static_cast<uint8_t>(input.UnitCode)), decimals}});
    wordPair(first, word(kept.InputMin, input.InputMin * 100 + 32768),
             word(kept.InputMax, input.InputMax * 100 + 32768));
    wordPair(first + 1, word(kept.OutputMin, 32768 + scale * input.OutputMin),
             word(kept.OutputMax, 32768 + scale * input.OutputMax));
    const QString nick = PadNick(input.Nick);
    plan.writes.push_back({cellName(first + 2), 0, first + 2, false,
                           kept.Nick.value_or(std::array<uint8_t, 4>{NickByte(nick.at(0)), NickByte(nick.at(1)),
                                                                     NickByte(nick.at(2)), NickByte(nick.at(3))})});
    // The voltage/current flag of each input goes to the source channel the user chose for it, on the
    // module: both flags are sent, and a flag the module did not take is a failed save. The flag and
    // the channel's unit code that follows it (12 "V", 13 "mA") go out as one word, so that a write
    // lost half way never leaves a channel with the flag of one kind and the unit of the other. An
    // input whose channel and option the user left alone leaves its channel as the module holds it.
    for (const ExtInputEdit& m : inputs) {
        if (m.Kept.ModuleFlag)
            continue;
        const int channel = m.SourceChannel;
        const int cell = ChannelBlockCell(std::clamp(channel, 0, 7), ChannelCell::Descriptor);
        const QString name = QStringLiteral("slot %1, ").arg(InputModuleSlot) + cellName(cell);
        // A source beyond the module's eight channels has no descriptor to take the flag.
        if (channel < 0 || channel > 7)
            refuse(name);
        const uint8_t flag = m.CurrentInput ? 1 : 0;
        plan.writes.push_back({name, InputModuleSlot, cell, true, {flag, static_cast<uint8_t>(12 + flag), 0, 0}});
    }
    return plan;
}

} // namespace

std::optional<QString> ExtInputRefusal(int n, const std::array<ExtInputEdit, 2>& inputs) {
    const ExtInputPlan plan = PlanExtInput(n, inputs);
    return plan.refused.isEmpty() ? std::nullopt : std::optional(plan.refused);
}

SaveResult SaveExtInput(AppContext& ctx, int n, const std::array<ExtInputEdit, 2>& inputs) {
    const SlotRestorer keepSlot(ctx);
    const ExtInputPlan plan = PlanExtInput(n, inputs);
    if (!plan.refused.isEmpty()) {
        SaveResult refused;
        refused.ok = false;
        refused.failedName = plan.refused;
        return refused;
    }
    // A flag goes to the channel the user chose, whose descriptor the window may not have read. Such a
    // descriptor is read before the save's first write, so that only a cell the module gave is written
    // (and can be put back should the save stop), and a read without an answer writes nothing at all.
    for (std::size_t i = 0; i < plan.writes.size(); ++i) {
        const ExtInputWrite& w = plan.writes[i];
        if (!w.word)
            continue;
        SelectSlot(ctx, w.slot);
        if (!ReadCellsBeforeWriting(ctx, {w.cell})) {
            SaveResult unread;
            unread.ok = false;
            unread.failedStep = static_cast<int>(i) + 1;
            unread.failedName = w.name;
            return unread;
        }
    }
    SaveSequence seq;
    int step = 1;
    for (const ExtInputWrite& w : plan.writes) {
        seq.add(step++, w.name, [&ctx, &w] {
            SelectSlot(ctx, w.slot);
            if (w.word)
                return WriteCellWord(ctx, w.cell, 1, w.bytes[0], w.bytes[1]);
            return WriteCellData(ctx, w.cell, w.bytes[0], w.bytes[1], w.bytes[2], w.bytes[3]).ok;
        });
    }
    return seq.run();
}

QString ExtUnitText(AppContext& ctx, int code) {
    if (code < 0 || code > 19)
        return QStringLiteral("?");
    return PhysicalUnitName(code, UnitTypeCode(ctx));
}

ExtInputView ExtInputViewOf(AppContext& ctx, int n) {
    const ExtInputSetting& input = VariablesOf(ctx).ExtInputSettings.at(n);
    const int decimals = static_cast<int>(input.Decimals);
    const auto& [errorByte, sourceByte, unitByte, decimalsByte] = input.OptionBytes;
    ExtInputView view;
    view.AnaMin = FormatRawValue(ctx, input.InputMin - 32768, 2);
    view.AnaMax = FormatRawValue(ctx, input.InputMax - 32768, 2);
    view.OutMin = FormatRawValue(ctx, input.OutputMin - 32768, decimals);
    view.OutMax = FormatRawValue(ctx, input.OutputMax - 32768, decimals);
    view.Nick = input.Nick;
    // The options as the unit holds them: a value no entry stands for is shown as it is.
    view.ErrorPercent = QString::number(errorByte);
    view.SourceIndex = std::min<int>(sourceByte, 8);
    if (sourceByte >= 8)
        view.SourceText = UnlistedValueText(sourceByte);
    view.UnitIndex = std::min<int>(unitByte, 20);
    view.UnitText = ExtUnitText(ctx, view.UnitIndex);
    if (decimalsByte <= 3)
        view.DecimalsOption = decimalsByte;
    else if (decimalsByte == 255)
        view.DecimalsOption = -1;
    view.CurrentInput = input.CurrentInput == 1;
    return view;
}

QString RangeUnitLabel(bool currentInput) {
    return currentInput ? QStringLiteral("mA") : QStringLiteral("V");
}

QString CheckAnalogueMax(const QString& text, const QString& unitLabel) {
    bool ok = false;
    const double value = LocaleNumber(text, &ok);
    const bool volts = unitLabel == QLatin1String("V");
    const bool milliamperes = unitLabel == QLatin1String("mA");
    if (ok && ((volts && value <= 10) || (milliamperes && value <= 20)))
        return text;
    return QStringLiteral("0");
}

QString CheckErrorPercent(const QString& text) {
    bool ok = false;
    const double value = LocaleNumber(text, &ok);
    return ok && value >= 0 && value <= 100 ? text : QStringLiteral("0");
}

bool NickCharAllowed(QChar c) {
    return c.unicode() <= 126;
}

QString PadNick(const QString& nick) {
    return nick.size() <= 3 ? nick.leftJustified(4, u' ') : nick;
}

} // namespace tervo
