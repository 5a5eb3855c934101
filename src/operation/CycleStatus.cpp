/*
 * Reads the live cycle state of a unit over the link and turns it into the texts, colours and
 * picture paths shown for it. ReadCycleState takes the clock and date first, then the status
 * answer, then the elapsed time and the next start, and hands the result to ComputeLiveDisplay,
 * which picks the countdowns for the phase. A missing clock, date or status answer ends the
 * reading early, and clockRead and statusRead tell how far it got; other missing cells only leave
 * their own fields at their defaults. The remaining functions are decoders and lookups that work
 * on a phase code or on BCD bytes.
 */
#include "operation/CycleStatus.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/UnitKinds.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Dispatcher.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"

#include <QDir>

namespace tervo {

// Two is the least width, not a limit: 7 gives "07" and 123 stays "123". A minus sign would count
// as one of the two places, so SecondsToClockText passes the positive number and adds the sign
// itself.
QString FormatTwoDigits(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

// Does not look at answer.ok, so the caller checks it first. Only the low half of byte 5 is the
// phase: 0x23 gives phase 3.
CycleStatus DecodeCycleStatus(const Answer& answer) {
    CycleStatus s;
    s.byte4 = answer[4];
    s.phase = answer[5] & 0x0F;
    s.statusBits = answer[7];
    return s;
}

QString TrackLabel(bool trackBit) {
    return trackBit ? QStringLiteral(" (B)") : QStringLiteral(" (A)");
}

QString TrackFolder(bool trackBit) {
    return trackBit ? QStringLiteral("A") : QStringLiteral("B");
}

// The display kind changes only the texts of the service phase and of unknown phases.
// ReadCycleState replaces some of these texts afterwards for the virtual display.
QString PhaseStateText(AppContext& ctx, int phase, bool modeSwitchDisplay) {
    switch (phase) {
    case PhaseCode::Warming:
    case PhaseCode::DisplayTest:
    case PhaseCode::DisplayIdentification:
        return ctx.text(QStringLiteral("TxtTT_018"));
    case PhaseCode::Purging:
    case PhaseCode::PurgingAfterRestart:
        return ctx.text(QStringLiteral("TxtTT_019"));
    case PhaseCode::Measuring:
        return ctx.text(QStringLiteral("TxtTT_020"));
    case PhaseCode::BeforeStandby:
        return ctx.text(QStringLiteral("TxtTT_021"));
    case PhaseCode::Standby:
        return ctx.text(QStringLiteral("TxtTT_022"));
    case PhaseCode::AfterRestart:
        return ctx.text(QStringLiteral("frmAOU_017"));
    case PhaseCode::Service:
        return modeSwitchDisplay ? QStringLiteral("SERVICE") : QStringLiteral(" *** ERROR *** ");
    default:
        return modeSwitchDisplay ? QStringLiteral("???") : QStringLiteral(" *** ERROR *** ");
    }
}

// Phases without a bar colour of their own, the purging after a restart among them, get the
// caller's background, so the clock box then blends with the strip.
unsigned PhaseMarkerColour(int phase, unsigned background) {
    switch (phase) {
    case PhaseCode::Warming:
        return CycleColour::Warming;
    case PhaseCode::Purging:
        return CycleColour::Ventilation;
    case PhaseCode::Measuring:
        return CycleColour::Measurement;
    default:
        return background;
    }
}

// The phase picks the row and the unit the column of a table. Phases without a picture, such as
// service or the two after a restart, give an empty name, which CyclePicturePath passes on as an
// empty path.
QString CyclePictureFile(int phase, int type, bool auxiliary, bool mainOnly, bool animated) {
    enum Step { Standby, Measure, Ventilation };
    Step step;
    switch (phase) {
    case PhaseCode::Warming:
    case PhaseCode::Standby:
        step = Standby;
        break;
    case PhaseCode::Measuring:
        step = Measure;
        break;
    case PhaseCode::Purging:
    case PhaseCode::BeforeStandby:
        step = Ventilation;
        break;
    default:
        return {};
    }
    // Column: the units with one sensor (144, 152), a unit with the auxiliary channel, one without.
    const int column = IsPaDrelUnit(type) ? 0 : (auxiliary ? 1 : 2);
    // Rows follow the order of Step. The null entry is the measuring step with an auxiliary
    // channel, which has two pictures and is chosen below.
    static const char* const animations[3][3] = {
        {"anim_03_1_sensor+Standby.gif", "anim_03_2+1+Standby.gif", "anim_03_2_sensor+Standby.gif"},
        {"anim_03_1_sensor+Measure.gif", nullptr, "anim_03_2_sensor+Measure.gif"},
        {"anim_03_1_sensor+Ventilation.gif", "anim_03_2+1+Ventilation.gif", "anim_03_2_sensor+Ventilation.gif"},
    };
    static const char* const stills[3][3] = {
        {"cycle_standby_vyrnelch.gif", "cycle_standby.gif", "cycle_1_standby.gif"},
        {"cycle_measure_vyrnelch.gif", nullptr, "cycle_1_measure_full.gif"},
        {"cycle_ventilation_vyrnelch.gif", "cycle_ventilation.gif", "cycle_1_ventilation.gif"},
    };
    // Has to stand before the table lookup, whose entry for this case is null. It is also the one
    // place where mainOnly matters.
    if (step == Measure && column == 1) {
        if (animated)
            return mainOnly ? QStringLiteral("anim_03_2+1+Measure1.gif") : QStringLiteral("anim_03_2+1+Measure1-2.gif");
        return mainOnly ? QStringLiteral("cycle_measure_main_only.gif") : QStringLiteral("cycle_measure_full.gif");
    }
    return QString::fromLatin1((animated ? animations : stills)[step][column]);
}

QString CyclePicturePath(const QString& programFolder, int phase, int type, bool auxiliary, bool mainOnly,
                         bool animated, bool trackBit) {
    const QString file = CyclePictureFile(phase, type, auxiliary, mainOnly, animated);
    if (file.isEmpty())
        return {};
    // Stills lie directly in the image folder, animations one level deeper in the folder of their
    // track.
    QString folder = QDir(programFolder).filePath(QStringLiteral("image"));
    if (animated)
        folder = QDir(folder).filePath(TrackFolder(trackBit));
    return QDir(folder).filePath(file);
}

CycleCommandCheck CheckCycleCommand(int phase) {
    switch (phase) {
    case PhaseCode::Warming:
        return CycleCommandCheck::RefusedWarming;
    case PhaseCode::Purging:
    case PhaseCode::Measuring:
    case PhaseCode::BeforeStandby:
    case PhaseCode::Standby:
    case PhaseCode::PurgingAfterRestart:
    case PhaseCode::AfterRestart:
        return CycleCommandCheck::Send;
    // The display phases, service and any unknown code are refused, so a new phase code sends
    // nothing until it is listed above.
    default:
        return CycleCommandCheck::RefusedPhase;
    }
}

QString SecondsToClockText(int seconds) {
    // Each part keeps the sign of the whole, as a countdown that ran past zero shows it.
    const auto part = [](int v) {
        return v < 0 ? QStringLiteral("-") + FormatTwoDigits(-v) : FormatTwoDigits(v);
    };
    // Division and remainder both cut towards zero, so the sign reaches each part that is not
    // zero: 3725 gives "01:02:05" and -75 gives "00:-01:-15".
    return part(seconds / 3600) + u':' + part((seconds / 60) % 60) + u':' + part(seconds % 60);
}

// The bytes come as second, minute, hour. A byte that does not decode gives dashes, while one that
// decodes but lies outside the clock, such as 75 seconds, gives zeros.
QString UnitClockText(const CellBytes& clock) {
    const std::optional<int> s = DecodeBcd(clock[0]);
    const std::optional<int> m = DecodeBcd(clock[1]);
    const std::optional<int> h = DecodeBcd(clock[2]);
    if (!s || !m || !h)
        return QStringLiteral("---");
    if (*s > 59 || *m > 59 || *h > 23)
        return QStringLiteral("00:00:00");
    return FormatTwoDigits(*h) + u':' + FormatTwoDigits(*m) + u':' + FormatTwoDigits(*s);
}

std::optional<QDateTime> UnitDateTime(const CellBytes& clock, const CellBytes& date) {
    // A zero year byte means no date, so the year 2000 is not returned from here.
    if (date[2] == 0)
        return std::nullopt;
    const std::optional<int> s = DecodeBcd(clock[0]);
    const std::optional<int> mi = DecodeBcd(clock[1]);
    const std::optional<int> h = DecodeBcd(clock[2]);
    const std::optional<int> d = DecodeBcd(date[0]);
    const std::optional<int> mo = DecodeBcd(date[1]);
    const std::optional<int> y = DecodeBcd(date[2]);
    if (!s || !mi || !h || !d || !mo || !y)
        return std::nullopt;
    const QDate day(2000 + *y, *mo, *d);
    const QTime time(*h, *mi, *s);
    // Decoded numbers can still make no real date or time, such as 30 February or hour 24; Qt
    // marks these as invalid.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

// Answer bytes 2 to 7 hold second, minute, hour, day, month and year, and one that does not decode
// voids the whole time.
std::optional<QDateTime> DecodeNextZeroing(const Answer& answer) {
    std::array<std::optional<int>, 6> p;
    for (size_t i = 0; i < 6; ++i)
        p[i] = DecodeBcd(answer[i + 2]);
    for (const auto& v : p)
        if (!v)
            return std::nullopt;
    const int year = *p[5] > 99 ? 0 : *p[5];
    const QDate day(2000 + year, *p[4], *p[3]);
    const QTime time(*p[2], *p[1], *p[0]);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

QString ZeroingCountdownText(qint64 seconds) {
    // Limited before the cast, which would otherwise wrap: 3000000000 seconds become 2147483647
    // and not a negative number.
    qint32 s = static_cast<qint32>(std::clamp<qint64>(seconds, INT32_MIN, INT32_MAX));
    return SecondsToText(s, true);
}

// Sets only the countdowns that belong to the phase; the others keep their default. Each one is a
// set length minus the elapsed seconds and turns negative once the phase overruns.
LiveDisplayTexts ComputeLiveDisplay(AppContext& ctx, const LiveDisplayInput& in) {
    LiveDisplayTexts t;
    const int e = in.elapsed;
    const auto shown = [](const QString& text) { return Countdown{text, true}; };
    t.state = PhaseStateText(ctx, in.phase, in.modeSwitchDisplay);
    t.phaseDuration = ZeroingCountdownText(e);

    // The mode-switch display has its own, smaller set of countdowns and decides here whether the
    // picture is shown. It returns before the ordinary phases are looked at.
    if (in.modeSwitchDisplay) {
        switch (in.phase) {
        case PhaseCode::PurgingAfterRestart:
            t.ventilation = shown(SecondsToClockText(in.ventilationSeconds - e));
            t.preStandby = shown(SecondsToClockText(120 - e));
            t.pictureShown = true;
            break;
        case PhaseCode::AfterRestart:
            t.afterRestart = shown(SecondsToClockText(60 - e));
            t.pictureShown = true;
            break;
        case PhaseCode::Service:
            t.pictureShown = false;
            break;
        default:
            if ((in.phase >= 0 && in.phase <= PhaseCode::Standby) || in.phase == PhaseCode::DisplayTest ||
                in.phase == PhaseCode::DisplayIdentification)
                t.pictureShown = true;
            break;
        }
        return t;
    }

    switch (in.phase) {
    case PhaseCode::Warming:
        t.warming = shown(SecondsToClockText(in.warmingSeconds - e));
        break;
    case PhaseCode::Purging:
        t.ventilation = shown(SecondsToClockText(in.ventilationSeconds - e));
        break;
    case PhaseCode::Measuring:
        // While the hold time runs, its rest is added to the state text: with a hold time of 10
        // and 4 seconds elapsed the text ends in "6 s".
        if (e < in.holdTime && in.holdFlag)
            t.state += QStringLiteral(" + ") + ctx.text(QStringLiteral("frmAOU_017")) + u' ' +
                       QString::number(in.holdTime - e) + QStringLiteral(" s");
        t.measurement = shown(SecondsToClockText(in.measurementSeconds - e));
        // Unlike the measurement countdown this one disappears at its end: with 120 sample seconds
        // it shows "00:00:01" at 119 and nothing from 120 on.
        if (in.auxiliary && in.sampleSeconds - e >= 1)
            t.auxiliary = shown(SecondsToClockText(in.sampleSeconds - e));
        break;
    case PhaseCode::BeforeStandby:
        t.preStandby = shown(SecondsToClockText(120 - e));
        break;
    case PhaseCode::Standby:
        // With scheduled zeroing the standby countdown runs to the next zeroing, if that is known.
        // Otherwise the next start goes into the state text, except for "25:00:00", which is no
        // time of day.
        if (in.scheduledZeroing) {
            if (in.secondsToZeroing)
                t.standby = shown(ZeroingCountdownText(*in.secondsToZeroing));
        } else if (in.nextStartText != QLatin1String("25:00:00")) {
            t.state += QStringLiteral(" [") + in.nextStartText + u']';
        }
        break;
    case PhaseCode::DisplayTest:
        t.phaseDuration.clear();
        break;
    case PhaseCode::DisplayIdentification:
        break;
    case PhaseCode::PurgingAfterRestart:
        t.ventilation = shown(SecondsToClockText(in.graphVentilation - e));
        break;
    case PhaseCode::AfterRestart:
        t.afterRestart = shown(SecondsToClockText(60 - e));
        break;
    default:
        t.phaseDuration.clear();
        break;
    }
    return t;
}

namespace {

// The position of the work-mode switch: units 144 and 152 tell it in their answer to command 9 with
// sub-command 0 sent to the central unit, the others in area 10 cell 0.
QString SwitchPositionText(AppContext& ctx, int type) {
    const QString unknown = QStringLiteral(" [???]");
    if (IsPaDrelUnit(type)) {
        const Answer identity = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{0});
        if (!identity.ok)
            return unknown;
        // Only the low three bits count, and each known position has exactly one of them clear: 3,
        // 5 and 6. The cell read for other units numbers its positions from 1 instead.
        switch (identity[6] & 7) {
        case 3: return ctx.text(QStringLiteral("TxtTT_078"));
        case 5: return ctx.text(QStringLiteral("TxtMDIG_106"));
        case 6: return ctx.text(QStringLiteral("TxtTT_019"));
        default: return unknown;
        }
    }
    const CellRead position = ReadCell(ctx, 0, LiveArea::ModeSwitch);
    if (!position.ok)
        return unknown;
    switch (position.d[0]) {
    case 1: return ctx.text(QStringLiteral("TxtTT_078"));
    case 2: return ctx.text(QStringLiteral("TxtMDIG_106"));
    case 3: return ctx.text(QStringLiteral("TxtTT_019"));
    case 4: return QStringLiteral("AUTO");
    default: return unknown;
    }
}

} // namespace

// The order of the reads matters: later steps use the unit's time, the active mode and the option
// bits found by earlier ones. On an early return the texts have not been computed, so callers look
// at statusRead before using them.
CycleState ReadCycleState(AppContext& ctx, const CycleStateRequest& rq) {
    CycleState st;
    // A cell of the live state, nothing when the unit did not answer: a lost answer's fill bytes are
    // never shown as the unit's state.
    const auto cell = [&ctx](int number, MemoryType area) -> std::optional<CellBytes> {
        const CellRead read = ReadCell(ctx, number, area);
        return read.ok ? std::optional<CellBytes>(read.d) : std::nullopt;
    };
    Answer statusAnswer;
    // Keeps the whole answer in statusAnswer, because the track bit and the active mode are taken
    // from it besides the phase. A second call overwrites the first answer.
    const auto status = [&ctx, &statusAnswer] {
        statusAnswer = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{1});
        return statusAnswer.ok;
    };

    const CellRead clock = ReadCell(ctx, 0, LiveArea::Clock);
    if (!clock.ok)
        return st;
    const CellRead date = ReadCell(ctx, 4, LiveArea::Clock);
    if (!date.ok)
        return st;
    st.clockRead = true;
    st.clockText = UnitClockText(clock.d);
    // When the unit's date cannot be used, the PC clock stands in, so the time to the next zeroing
    // still has a starting point.
    st.unitTime = UnitDateTime(clock.d, date.d).value_or(ctx.get<PcClock>().now());

    if (rq.readActiveMode) {
        if (!status())
            return st;
        if (rq.firmwareMajor > 13)
            st.trackLabel = TrackLabel((statusAnswer[4] & 1) != 0);
        // Stand-alone analysers give the mode in the status answer itself, other units in a
        // settings cell and only on request. If neither gives one, activeMode stays empty and the
        // mode from the request is used further down.
        if (IsStandaloneAnalyser(rq.type))
            st.activeMode = statusAnswer[4];
        else if (rq.activeModeInCell0) {
            if (const auto modes = cell(WorkModeCell::Modes, MemoryType::Settings))
                st.activeMode = (*modes)[0];
        }
    }

    // A flags read without an answer keeps the flags as the window read them of its unit last; the
    // state is read all the same.
    static_cast<void>(ReadWorkFlags(ctx));
    // Taken after ReadWorkFlags, so that the bits are those of this reading when the unit
    // answered.
    const auto& bits = UnitOptionBitsOf(ctx);
    const bool auxiliary = bits[1] == 1;
    const bool ownState = bits[0] == 1;
    st.animatedPicture = bits[4] == 1;
    // Asked again even if the active mode was read above, so the phase is taken after the flags
    // and close to the times read next.
    if (!status())
        return st;
    st.trackB = (statusAnswer[4] & 1) != 0;
    st.statusRead = true;
    st.status = DecodeCycleStatus(statusAnswer);

    // The auxiliary channel: the one-sensor units and the stand-alone analysers have none.
    const bool oneSensor = IsPaDrelUnit(rq.type);
    const bool noAuxText = oneSensor || (rq.type >= 40 && rq.type <= rq.lastTypeWithoutAuxText);
    // The first matching case wins: no channel to speak of, then a unit whose bit 0 of the options
    // is set, then the rest. In the second case status bit 5 decides whether the unit's bit 0
    // gives the text or the text already shown is kept.
    if (!auxiliary || noAuxText)
        st.auxText = ctx.text(QStringLiteral("frmCycleTimeS_008"));
    else if (ownState)
        st.auxText = st.status.statusBit(5) ? ctx.text(st.status.statusBit(0) ? QStringLiteral("TxtTT_015")
                                                                              : QStringLiteral("TxtTT_016"))
                                            : rq.shownStateText;
    else
        st.auxText = st.status.statusBit(0) ? ctx.text(QStringLiteral("TxtTT_016")) : QString();
    st.auxiliary = auxiliary && !oneSensor && !IsStandaloneAnalyser(rq.type);

    QString nextText;
    if (rq.scheduledZeroing) {
        if (const auto spent = cell(4, LiveArea::PhaseTimes)) {
            const CellBytes& b = *spent;
            // The bytes are seconds, minutes, hours and days in BCD; 05 30 02 01 gives 86400 +
            // 7200 + 1800 + 5 = 95405 seconds. A byte that does not decode counts as 0.
            st.elapsed = DecodeBcd(b[3]).value_or(0) * 86400 + DecodeBcd(b[2]).value_or(0) * 3600 +
                         DecodeBcd(b[1]).value_or(0) * 60 + DecodeBcd(b[0]).value_or(0);
        }
        const Answer nextZeroing = ReadCellData(ctx, 8, LiveArea::PhaseTimes);
        if (const std::optional<QDateTime> next = nextZeroing.ok ? DecodeNextZeroing(nextZeroing) : std::nullopt) {
            nextText = QLocale().toString(*next, QLocale::ShortFormat);
            // Counted from the unit's time, not the PC's, where the unit gave a usable one. A
            // zeroing already past gives a negative number.
            st.secondsToZeroing = st.unitTime.secsTo(*next);
        }
    } else {
        if (const auto spent = cell(3, LiveArea::PhaseTimes))
            st.elapsed = DecodeTimeCell(*spent).seconds();
        if (const auto next = cell(9, LiveArea::PhaseTimes)) {
            const CellBytes& b = *next;
            // The cell holds the seconds first, so the bytes are put together in reverse.
            st.nextStartText = FormatBcdByte(b[2]) + u':' + FormatBcdByte(b[1]) + u':' + FormatBcdByte(b[0]);
        }
        nextText = st.nextStartText;
    }
    if (rq.readModeSwitchCell) {
        if (const auto position = cell(0, LiveArea::ModeSwitch))
            st.modeSwitchCell = (*position)[0];
    }

    // The mode just read from the unit goes before the one the caller knew.
    const uint8_t active = st.activeMode.value_or(rq.activeMode);
    // Either the mode selected in the window or the active one is enough, but only together with
    // scheduled zeroing.
    st.modeSwitchDisplay =
        rq.scheduledZeroing && (rq.selectedMode == WorkMode::ModeSwitch || active == WorkMode::ModeSwitch);
    if (st.modeSwitchDisplay)
        st.switchPositionText = SwitchPositionText(ctx, rq.type);

    LiveDisplayInput in;
    in.phase = st.status.phase;
    in.elapsed = st.elapsed;
    in.scheduledZeroing = rq.scheduledZeroing;
    in.modeSwitchDisplay = st.modeSwitchDisplay;
    in.warmingSeconds = rq.warmingSeconds;
    in.ventilationSeconds = rq.ventilationSeconds;
    in.measurementSeconds = rq.measurementSeconds;
    in.sampleSeconds = rq.sampleSeconds;
    in.graphVentilation = rq.graphVentilation;
    in.holdTime = rq.holdTime;
    in.holdFlag = rq.holdFlag;
    // Takes the channel as worked out above, not the bare option bit, so units without the channel
    // get no auxiliary countdown.
    in.auxiliary = st.auxiliary;
    in.secondsToZeroing = st.secondsToZeroing;
    in.nextStartText = st.nextStartText;
    st.texts = ComputeLiveDisplay(ctx, in);
    // Comes after ComputeLiveDisplay because it overwrites its texts.
    if (rq.virtualDisplayTexts) {
        const int phase = st.status.phase;
        if (st.modeSwitchDisplay && (phase == PhaseCode::DisplayTest || phase == PhaseCode::DisplayIdentification))
            st.texts.state = QStringLiteral("???");
        if (!st.modeSwitchDisplay && phase == PhaseCode::Service) {
            st.texts.state = QStringLiteral("SERVICE");
            st.texts.phaseDuration.clear();
            // Shown but empty: the label is made visible with a blank text.
            st.texts.afterRestart = {QString(), true};
        }
    }
    // The mode-switch display gets the time left, the ordinary one the date or start time itself
    // in brackets.
    st.nextZeroingText = st.modeSwitchDisplay
                             ? (st.secondsToZeroing ? ZeroingCountdownText(*st.secondsToZeroing) : QString())
                             : u'[' + nextText + u']';
    return st;
}

} // namespace tervo
