/*
 * Polls the analyser and turns its answers into the texts of the live window. One call of
 * OdczytCykliczny is one cycle: it shows the health code left by the cycle before, reads a new
 * status, then reads signals and values channel by channel into StandaloneReadouts, and ends with
 * the serial label and the optional recording. The decoding and formatting functions ahead of it
 * send nothing to the unit. State that must outlast a cycle, such as the last signals, the settle
 * count and the health code, lives in StandaloneLiveState or in the tmpBuf texts of the readouts.
 * The remaining functions switch the reading on and off, keep the OnError setting in an ini file
 * and fill the calibration grid with example points.
 */
#include "standalone/StandaloneLive.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/UnitKinds.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/Scan.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <cmath>

namespace tervo {

// The relay bits are inverted: a cleared bit gives true, so byte 6 = 0x04 means Relay1 true and
// Relay2 false. Label38 joins all answer bytes in decimal with "--". Label37 lists byte 7 from the
// lowest bit up, so 5 reads " 1 0 1 0 0 0 0 0".
StandaloneStatus DecodeStandaloneStatus(const Answer& a) {
    StandaloneStatus s;
    s.DetectorHealthCode = a[4];
    s.Relay1 = (a[6] & 0x02) == 0;
    s.Relay2 = (a[6] & 0x04) == 0;
    QStringList bytes;
    for (uint8_t b : a.bytes) {
        bytes << QString::number(b);
    }
    s.Label38 = bytes.join(QStringLiteral("--"));
    for (int bit = 0; bit < 8; ++bit) {
        s.Label37 += (a[7] >> bit) & 1 ? QStringLiteral(" 1") : QStringLiteral(" 0");
    }
    return s;
}

// The scale is turned round: code 0 gives "10/10" and code 3 gives "7/10". A code above 10 has no
// text, which the caller uses to hide the display.
std::optional<QString> DetectorHealthText(int code) {
    if (code > 10) {
        return std::nullopt;
    }
    return QString::number(10 - code) + QStringLiteral("/10");
}

QString WorkPhaseText(uint8_t statusByte5) {
    static const char* const phases[] = {"Warming", "Purging",       "Measuring", "Before standby",
                                         "Standby", "Display test",  "Display identification", "Purging"};
    // Only the low four bits carry the phase, so 0x12 gives 2, "Measuring". The values 8 to 15
    // have no name and give the error text.
    const int phase = statusByte5 & 15;
    return phase < 8 ? QString::fromLatin1(phases[phase]) : QStringLiteral(" *** ERROR *** ");
}

int32_t LiveSignalOf(const Answer& a) {
    return Decode24(a[2], a[3], a[4]);
}

int LiveValueOf(const Answer& a) {
    return DecodeSigned16(a[2], a[3]);
}

// A value answer carries two figures: the signed 16-bit value in bytes 2 and 3, which LiveValueOf
// takes, and this 24-bit signal in bytes 4 to 6.
int32_t LiveSecondSignalOf(const Answer& a) {
    return Decode24(a[4], a[5], a[6]);
}

// With 1 to 4 decimals the value is scaled down, so 1234 with 2 decimals gives 12.34. The code 255
// scales it up instead: 12 gives "120". Any other code, 0 included, shows the value as it is.
QString ChannelValueText(int value, int decimals) {
    if (decimals >= 1 && decimals <= 4) {
        return FormatFixed(value / std::pow(10.0, decimals), decimals);
    }
    if (decimals == 255) {
        return QString::number(value * 10);
    }
    return QString::number(value);
}

// Works on the displayed texts, so both are parsed back to numbers before the rounded difference
// is formed.
QString SignalDifference(const QString& now, const QString& before) {
    return QString::number(std::llround(GridNumber(now) - GridNumber(before)));
}

// Describes how a row's raw value is shown: name, divisor, decimals, whether NoValue becomes
// dashes, and unit. Row 0 is common to the variants. Drupa has rows up to 6, of which rows 3 and 5
// depend on unit type 41; the others stop at row 3. A row past the end gives no description.
std::optional<StandaloneRow> StandaloneRowOf(StandaloneVariant v, int unitType, int row) {
    if (row == 0) {
        return StandaloneRow{"IR (base.)", 1, 0, true, ""};
    }
    if (v != StandaloneVariant::Drupa) {
        switch (row) {
        case 1:
            return StandaloneRow{"T1", 10, 1, false, "\u00B0C"};
        case 2:
            return StandaloneRow{"Pdif", 1, 0, true, "Pa"};
        case 3:
            return StandaloneRow{"Pabs", 10, 1, true, "hPa"};
        default:
            return std::nullopt;
        }
    }
    const bool type41 = unitType == 41;
    switch (row) {
    case 1:
        return StandaloneRow{"T1 (Vacat)", 100, 2, false, "\u00B0C"};
    case 2:
        return StandaloneRow{"T2 (Lamp)", 100, 2, true, "\u00B0C"};
    case 3:
        return StandaloneRow{type41 ? "Pabs" : "Press", 10, 1, true, "hPa"};
    case 4:
        return StandaloneRow{"Sinus", 10, 1, true, "mV"};
    case 5:
        return type41 ? StandaloneRow{"Pdif", 1, 0, true, "Pa"} : StandaloneRow{"", 1, 0, true, ""};
    case 6:
        return StandaloneRow{"", 10, 1, true, ""};
    default:
        return std::nullopt;
    }
}

// Dashes appear only for rows that ask for them; in the T1 rows NoValue is formatted like any
// number. With divisor 100 and 2 decimals, 2345 becomes 23.45.
QString RowValueText(const StandaloneRow& row, int value) {
    if (row.noValueDash && value == NoValue) {
        return QStringLiteral("---");
    }
    return row.divisor == 1 ? QString::number(value) : FormatFixed(double(value) / row.divisor, row.decimals);
}

// ---- The live cycle ----

namespace {

// A signal text and the difference to the previous one, kept in `memory`; "---" for no signal
// leaves the difference and the memory as they were.
void ShowSignal(int32_t signal, QString& text, QString& difference, QString& memory) {
    if (signal == NoSignal) {
        text = QStringLiteral("---");
        return;
    }
    text = FormatDigitGroups(signal);
    // The difference has to be taken before the memory is overwritten, or it would compare the new
    // text with itself.
    difference = SignalDifference(text, memory);
    memory = text;
}

} // namespace

// Stores the health code and the relay states for later use and writes just the two raw status
// texts to the readouts. SprawdzStatusBis turns the stored code into the visible health display.
void CzytajStatus(AppContext& ctx, bool quiet, StandaloneReadouts& r, const StandaloneLiveHost& host) {
    // The reading stops itself while the link is down (marked failed since an exchange went unanswered).
    if (UnitLinkFailed(ctx)) {
        if (host.StopTimer) {
            host.StopTimer();
        }
        return;
    }
    const Answer status = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{1}, {.quiet = quiet});
    if (!status.ok) {
        // A status that was not read is no health: the next cycle hides it. The relays and bits keep
        // what was last read.
        UnitReads<StandaloneLiveState>(ctx).DetectorHealthCode = NoHealthCode;
        return;
    }
    const StandaloneStatus s = DecodeStandaloneStatus(status);
    StandaloneLiveState& live = UnitReads<StandaloneLiveState>(ctx);
    live.DetectorHealthCode = s.DetectorHealthCode;
    live.RelayStates = {s.Relay1, s.Relay2};
    r.Label38 = s.Label38;
    r.Label37 = s.Label37;
}

// Sends a status request of its own instead of using the one from the live cycle, and gives "---"
// when it goes unanswered.
QString DekodujFazePracy(AppContext& ctx) {
    const Answer status = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{1});
    return status.ok ? WorkPhaseText(status[5]) : QStringLiteral("---");
}

// Without a health text the progress bar keeps its last value; code 3 sets it to 7, matching
// "7/10".
void SprawdzStatusBis(AppContext& ctx, StandaloneReadouts& r) {
    const int code = UnitReads<StandaloneLiveState>(ctx).DetectorHealthCode;
    r.Label51 = DetectorHealthText(code);
    if (r.Label51) {
        r.ProgressBar2 = 10 - code;
    }
}

// Up to the row signals, each channel read that goes unanswered ends the cycle: what was already
// put into the readouts stays, and the later fields keep the previous cycle's content.
void OdczytCykliczny(AppContext& ctx, StandaloneVariant v, bool quiet, StandaloneReadouts& r,
                     const StandaloneLiveHost& host) {
    StandaloneLiveState& live = UnitReads<StandaloneLiveState>(ctx);
    // Cleared before anything is sent, so that a cycle that ends early does not leave an older
    // signal marked as answered.
    live.LiveSignal1Answered = false;
    const IrModuleState& settings = UnitReads<IrModuleState>(ctx);
    // With messages on, no cycle starts while the link is down: its first exchange was told already.
    if (!quiet && UnitLinkFailed(ctx)) {
        return;
    }
    // Amplitude settling after a drive change.
    if (live.AmplitudeSettleCount == 0) {
        r.PotentiometersRed = false;
        r.ProgressBar1Visible = false;
    } else {
        // Counts down once per cycle. On reaching 1 the potentiometers turn red; the next cycle
        // brings the count to 0, and the one after that takes the branch above, which clears the
        // red and hides the bar.
        --live.AmplitudeSettleCount;
        r.ProgressBar1 = live.AmplitudeSettleCount;
        if (live.AmplitudeSettleCount == 1) {
            r.PotentiometersRed = true;
        }
    }
    // Shown before the new status is read, so the health display runs one cycle behind.
    SprawdzStatusBis(ctx, r);
    CzytajStatus(ctx, ctx.get<CoreState>().ErrorMessagesDisabled, r, host);
    ctx.mainWindow().SetStatusText(ctx.text(QStringLiteral("TxtQYR_038")));

    Answer last = ReadChannelSignal(ctx, 0);
    if (!last.ok) {
        return;
    }
    live.LiveSignal1 = LiveSignalOf(last);
    live.LiveSignal1Answered = true;
    ShowSignal(live.LiveSignal1, r.Text1, r.Label9, r.tmpBuf);

    last = ReadChannelValue(ctx, 0);
    if (!last.ok) {
        return;
    }
    // Both figures come from the single answer for channel 0 and are used again for row 0 further
    // down, which saves a second value request.
    const int32_t sec0 = LiveSecondSignalOf(last);
    const int val0 = LiveValueOf(last);
    ShowSignal(sec0, r.Text18, r.Label36, r.tmpBuf2);
    r.Text10 = ChannelValueText(val0, settings.ChannelDecimals);
    r.Label6 = ChannelUnitText(settings.ChannelUnit);

    last = ReadChannelSignal(ctx, 1);
    if (!last.ok) {
        return;
    }
    live.LiveSignal2 = LiveSignalOf(last);
    ShowSignal(live.LiveSignal2, r.Text19, r.Label19, r.tmpBuf1);

    last = ReadChannelSignal(ctx, 2);
    if (!last.ok) {
        return;
    }
    r.Text17 = SignalText(LiveSignalOf(last));
    last = ReadChannelValue(ctx, 2);
    if (!last.ok) {
        return;
    }
    // The value of channel 2 arrives in hundredths: 2345 is shown as 23.45.
    r.Text14 = FormatFixed(LiveValueOf(last) / 100.0, 2);
    r.Label40 = r.Label6;

    // The rows' signals; a failed exchange here shows "---" and the cycle goes on.
    const int lastRow = v == StandaloneVariant::Drupa ? 8 : 3;
    // Channels 0 to 2 are read a second time here, so a row's signal can differ slightly from the
    // one shown above. Drupa fills rows 0 to 8, the others rows 0 to 3.
    for (int i = 0; i <= lastRow; ++i) {
        last = ReadChannelSignal(ctx, static_cast<uint8_t>(i));
        r.Text3[i] = !last.ok ? QStringLiteral("---") : SignalText(LiveSignalOf(last));
    }
    // The old text is compared before it is replaced. Unlike in ShowSignal, the "---" of a failed
    // read is remembered too.
    r.Label54 = SignalDifference(r.Text3[0], live.PreviousChannel0Signal);
    live.PreviousChannel0Signal = r.Text3[0];

    // The rows' values.
    r.Text25[0] = SignalText(sec0);
    r.Text23 = ChannelValueText(val0, settings.ChannelDecimals);
    const int lastValueRow = v == StandaloneVariant::Drupa ? 6 : 3;
    // Starts at 1 because row 0 was filled from the earlier answer. Unlike a failed row signal, a
    // failed value ends the cycle, and then neither the serial label nor the recording is reached.
    for (int i = 1; i <= lastValueRow; ++i) {
        last = ReadChannelValue(ctx, static_cast<uint8_t>(i));
        if (!last.ok) {
            return;
        }
        if (const auto row = StandaloneRowOf(v, UnitTypeCode(ctx), i)) {
            r.Text25[i] = RowValueText(*row, LiveValueOf(last));
        }
    }

    // The serial label.
    if (v == StandaloneVariant::Drupa && UnitTypeCode(ctx) == UnitTypes::Drupa) {
        r.lblSerial = ReadSerialNumber(ctx).text;
    } else {
        SetSerialLabelForm(ctx, host.window);
        r.serialLabel = ReadSensorSerialLabel(ctx);
        const QString& label = r.serialLabel.text;
        // The "FLK-" prefix goes into the displayed text only; r.serialLabel keeps the label as it
        // was read.
        r.lblSerial = v == StandaloneVariant::Drupa ? label : QStringLiteral("FLK-") + label;
    }

    // Comes last, so that a cycle cut short by one of the returns above is not recorded.
    if (ctx.get<ServiceWindowState>().RecordingOn && host.Record) {
        host.Record();
    }
}

// Takes the old state and returns the new one, which the caller has to keep. On stopping, the flag
// is settled before the notifications go out, so that menus and status bar refresh after it has
// gone.
bool ToggleReading(AppContext& ctx, bool readingWasOn) {
    const bool reading = !readingWasOn;
    // The window's live reading holds the flag while it runs; a flag a settings read raised goes.
    if (reading) {
        OperationScope::raise(ctx);
    } else {
        OperationScope::settle(ctx);
        emit ctx.notifier().UpdateMainMenus();
        emit ctx.notifier().UpdateStatusBar(false);
    }
    return reading;
}

QString ReadButtonCaptionKey(bool reading) {
    return reading ? QStringLiteral("Txt_Halt") : QStringLiteral("Txt_Read");
}

namespace {

// Reading and writing both build the key here, so they address the same entry; the default "0"
// makes a missing entry count as not ticked.
clsIniFiles OnErrorKey(AppContext& ctx) {
    clsIniFiles ini;
    ini.Path = EditionIniPath(ctx);
    ini.Section = QStringLiteral("MiniVyrnIR");
    ini.Key = QStringLiteral("OnError");
    ini.Default = QStringLiteral("0");
    return ini;
}

} // namespace

bool CzytajOnError(AppContext& ctx) {
    return LeadingNumber(OnErrorKey(ctx).Value()) != 0;
}

void ZapiszOnError(AppContext& ctx, bool ticked) {
    OnErrorKey(ctx).setValue(ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---- Example data ----

void PodstawDigs(StandaloneVariant v, bool percentUnit, CalibrationGrid& grid) {
    struct Example {
        int concentration;
        int x1;
    };
    static constexpr std::array<Example, 8> tcd{
        {{0, 50000}, {100, 180000}, {250, 380000}, {500, 660000}, {1000, 1200000}, {1500, 1650000},
         {2000, 2000000}, {0, 2048511}}};
    static constexpr std::array<Example, 8> drupa{
        {{0, 1637815}, {400, 1660875}, {1000, 1690108}, {3140, 1769525}, {6000, 1842440}, {10000, 1913401},
         {15000, 1984240}, {20330, 2048511}}};
    const bool isDrupa = v == StandaloneVariant::Drupa;
    const auto& examples = isDrupa ? drupa : tcd;
    // Grid rows count from 1 and the example arrays from 0. Rows after the eighth are filled with
    // zeros and unticked; the tick of row 1 is left alone.
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        CalibrationGridRow& row = grid.row(p);
        const Example e = p <= 8 ? examples[p - 1] : Example{0, 0};
        if (p > 1) {
            row.Check2 = p <= 8;
        }
        // The Drupa figures are ppm, so 10000 of them make one per cent and 20330 becomes 2.03.
        // The other table is divided by 100, which turns 2000 into 20.00.
        row.txtStezenie = percentUnit ? FormatFixed(e.concentration / (isDrupa ? 10000.0 : 100.0), 2)
                                      : QString::number(e.concentration);
        row.Text2 = FormatDigitGroups(e.x1);
        row.Text21 = FormatDigitGroups(1700000);
    }
}

} // namespace tervo
