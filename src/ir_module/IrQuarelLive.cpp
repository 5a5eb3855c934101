/*
 * Runs one live reading cycle of the quarel window per call, sending the module's reads one after
 * another and putting their results as texts into a LiveTexts that lasts between cycles. The raw
 * signals, the amplitudes and potentiometers also go into the window's IrModuleState, whose unit,
 * decimals and subrange scale must have been read beforehand to format the concentration. Two
 * conditions end a cycle early: an unanswered read, which makes the result false, and a cleared
 * OperationBusy, which leaves it true. A recording row is written only by a cycle that gets
 * through all its reads.
 */
#include "ir_module/IrQuarelLive.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitRoute.h"

#include <QTime>

namespace tervo::quarel {

namespace {

// Sin1 and Sin2 show a weak lamp below this signal.
constexpr int32_t LowSinSignal = 200001;

// Reads a page of the heater and thermostat memory (bank 3).
Answer CzytajTermostat(AppContext& ctx, int page) {
    // The page number takes the place of the cell number, and the memory type directs the read to
    // the bank.
    return SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell,
                     CellReadFrame(page, MemoryType::LiveData));
}

} // namespace

LiveReadout::LiveReadout(AppContext& ctx) : ctx_(ctx), recording_(ctx, IrGeneration::Quarel) {}

bool LiveReadout::OdczytCykliczny(const LiveWindow& window) {
    const CoreState& core = ctx_.get<CoreState>();
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    LiveTexts& t = texts_;
    int bar = 0;
    // The callbacks tested like this one are optional: one that is not set is passed over and the
    // cycle runs on.
    const auto show = [&] {
        if (window.Show)
            window.Show(t);
    };
    const auto advance = [&] {
        if (window.barOnLine)
            window.barOnLine(++bar);
    };
    // A read the module did not answer stops the reading.
    bool answered = true;
    // True means that the read failed and the caller must leave at once. By then answered is
    // false, so the callers' "return answered" reports the failure.
    const auto failed = [&](bool ok) {
        if (ok)
            return false;
        answered = false;
        if (window.Command7_Click)
            window.Command7_Click();
        return true;
    };
    // core is a reference, so each call sees the flag as it stands now, including a stop made
    // during the previous read.
    const auto stillReading = [&] { return core.OperationBusy; };
    // Empty only for an unanswered read; an answer carrying NoSignal is a value and does not end
    // the cycle.
    const auto signal = [&](int channel) -> std::optional<int32_t> {
        const Answer a = ReadChannelSignal(ctx_, static_cast<uint8_t>(channel));
        if (failed(a.ok))
            return std::nullopt;
        return SignalOfAnswer(a);
    };
    Answer lastValue; // the answer of the last value read
    const auto value = [&](int channel) -> bool {
        lastValue = ReadChannelValue(ctx_, static_cast<uint8_t>(channel));
        return !failed(lastValue.ok);
    };

    OperationScope::raise(ctx_, window.UstalAktywnoscWFormie);
    // Cleared before the first read, so that every exit before X2 leaves the pair marked as
    // incomplete.
    s.LiveSignalsAnswered = false;
    if (window.barOnLine)
        window.barOnLine(0);
    ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtQYR_038")));

    if (RegulationCountdown < 1) {
        if (window.ProgressBar1)
            window.ProgressBar1(std::nullopt);
        RegulationCountdown = 0;
    } else {
        // With a countdown of 5 the bar shows 0, 1, 2, 3 and 4 in five cycles. The fifth brings
        // the countdown to 0 and reads the amplitudes in the same cycle; the next one hides the
        // bar.
        if (window.ProgressBar1)
            window.ProgressBar1(5 - RegulationCountdown);
        --RegulationCountdown;
    }
    if (RegulationCountdown == 0) {
        const auto a1 = ReadModuleCell(ctx_, IrGeneration::Quarel, IrCell::Amplitude1);
        if (failed(a1.has_value()))
            return answered;
        const auto a2 = ReadModuleCell(ctx_, IrGeneration::Quarel, IrCell::Amplitude2);
        if (failed(a2.has_value()))
            return answered;
        const auto pots = ReadModuleCell(ctx_, IrGeneration::Quarel, IrCell::Potentiometers);
        if (failed(pots.has_value()))
            return answered;
        // Stored only after all three cells have answered, so a lost read never leaves new
        // amplitudes beside old potentiometers.
        s.Amplitude1 = DecodeS24(*a1);
        s.Amplitude2 = DecodeS24(*a2);
        s.Potentiometer1 = (*pots)[0];
        s.Potentiometer2 = (*pots)[1];
        t.txtAmpli = {QString::number(s.Amplitude1), QString::number(s.Amplitude2)};
        t.txtPote = {QString::number(s.Potentiometer1), QString::number(s.Potentiometer2)};
        show();
    }
    advance();

    // A raw signal with its change: false when the cycle ends.
    const auto rawSignal = [&](int channel, int32_t& live, QString& text, QString& label, LiveDifference& d) {
        if (!stillReading())
            return false;
        const auto x = signal(channel);
        if (!x)
            return false;
        live = *x;
        text = SignalText(*x);
        // Without a change to report the label keeps its earlier text.
        if (const auto change = d.next(*x))
            label = *change;
        show();
        advance();
        return true;
    };

    // X1, then the normalised signal and the concentration.
    if (!rawSignal(0, s.LiveSignal1, t.Text1, t.Label9, x1Change_))
        return answered;
    // One answer carries both the normalised signal and the concentration. The order of the test
    // matters: after a stop no further read is sent.
    if (!stillReading() || !value(0))
        return answered;
    const int32_t normalised = NormalisedSignalOfAnswer(lastValue);
    t.Text18 = SignalText(normalised);
    if (const auto change = normChange_.next(normalised))
        t.Label36 = *change;
    t.Text10 = QuarelConcentrationText(ValueOfAnswer(lastValue), s.ChannelDecimals, s.SubrangeScale);
    t.Label6 = ChannelUnitText(s.ChannelUnit);
    show();
    advance();

    // X2.
    if (!rawSignal(1, s.LiveSignal2, t.Text19, t.Label19, x2Change_))
        return answered;
    // Set as soon as X1 and X2 of this cycle are in; a failure among the later reads does not take
    // it back.
    s.LiveSignalsAnswered = true;

    // The two temperature sensors: signal and temperature.
    const std::array<std::pair<QString*, QString*>, 2> sensors{{{&t.Text17, &t.Text14}, {&t.Text20, &t.Text22}}};
    for (int k = 0; k < 2; ++k) {
        if (!stillReading())
            return answered;
        const auto ntc = signal(2 + k);
        if (!ntc)
            return answered;
        *sensors[size_t(k)].first = SignalText(*ntc);
        if (!value(2 + k))
            return answered;
        *sensors[size_t(k)].second = TemperatureText(ValueOfAnswer(lastValue));
        show();
        advance();
    }

    // Sin1 and Sin2.
    for (int k = 0; k < 2; ++k) {
        if (!stillReading())
            return answered;
        // Channels 4 and 5. NoSignal is a large negative number and would count as a weak lamp, so
        // the low mark leaves it out: 200000 is marked, 200001 is not.
        const auto sin = signal(4 + k);
        if (!sin)
            return answered;
        (k == 0 ? t.Text23 : t.Text24) = SignalText(*sin);
        (k == 0 ? t.Text23Low : t.Text24Low) = *sin != NoSignal && *sin < LowSinSignal;
        show();
        advance();
    }

    // The heater and thermostat pages of bank 3.
    const auto& values = IrHeaterValues();
    // Emptied to one blank text per value, so that index i stays that of IrHeaterValues even when
    // the cycle ends between two pages.
    t.Heater = QStringList(qsizetype(values.size()));
    for (int page : IrHeaterPages()) {
        if (!stillReading())
            return answered;
        const Answer pageAnswer = CzytajTermostat(ctx_, page);
        if (failed(pageAnswer.ok))
            return answered;
        // A page can hold several values, so the whole table is searched for each answer.
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].page == page)
                t.Heater[qsizetype(i)] = HeaterValueText(values[i], pageAnswer);
        }
        advance();
    }
    show();

    if (!stillReading())
        return answered;
    if (window.chkZapis && window.chkZapis()) {
        // The time is taken at the end of the cycle, after the last read.
        const QuarelRecord r{t.Text1, t.Text19, t.Text10, t.Label6, t.Text14, t.Text22, t.Heater, QTime::currentTime()};
        recording_.reading(true, QuarelRecordingPath(ctx_), QuarelRecordingRow(r));
    }
    if (window.barOnLine)
        window.barOnLine(0);
    ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtMDIG_043")));
    return answered;
}

} // namespace tervo::quarel
