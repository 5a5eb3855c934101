/*
 * Translates between the four-byte cells of a unit and the times, dates, timetable entries and
 * modes a window shows and edits. Decoders take the cell bytes apart through BCD, edited values
 * pass limits and checks, and encoders build the cell bytes again. Type and firmware tests decide
 * which modes are offered; EffectiveWorkMode then settles the mode that LayoutForWorkMode turns
 * into a set of visible controls. No results are kept between calls, so the caller holds the cells
 * as read and passes them in again for comparison.
 */
#include "operation/WorkModeModel.h"

#include "core/Conversions.h"
#include "core/UnitKinds.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace tervo {

namespace {

constexpr int SecondsPerDay = 86400;

// Firmware texts are compared as versions; a text that is no version counts as an old firmware.
bool FirmwareAtLeast(const QString& version, const char* least) {
    try {
        return VersionAtLeast(version, QString::fromLatin1(least));
    } catch (const std::exception&) {
        return false;
    }
}

// The two digits a BCD byte shows, whether or not they are decimal digits (0x1A reads as 20).
int RawBcd(uint8_t b) {
    // Each nibble can reach 15, so 0xFF gives 165; callers must bound the result before using it
    // as a time.
    return (b & 0x0F) + 10 * (b >> 4);
}

} // namespace

bool ScheduledZeroingSupportedFor(int type, const QString& cpuFirmware) {
    return IsPaDrelUnit(type) || type == UnitTypes::MiniKolva || IsStandaloneAnalyser(type) ||
           FirmwareAtLeast(cpuFirmware, "13.0.0");
}

bool FirmwareKeepsProgrammedMode(const QString& centralUnitVersion) {
    return FirmwareAtLeast(centralUnitVersion, "16.4.0");
}

bool ProgrammedModeInCell1(int type, const QString& centralUnitVersion) {
    return type == UnitTypes::KolvaIII && FirmwareKeepsProgrammedMode(centralUnitVersion);
}

QString WorkModeTextKey(uint8_t code) {
    switch (code) {
    case WorkMode::Continuous:
        return QStringLiteral("TxtTT_033");
    case WorkMode::Timetable:
        return QStringLiteral("TxtTT_034");
    case WorkMode::InputStart:
        return QStringLiteral("TxtTT_035");
    case WorkMode::ModeSwitch:
        return QStringLiteral("TxtTT_071");
    case WorkMode::ZeroingOnDate:
        return QStringLiteral("TxtTT_072");
    case WorkMode::ZeroingEveryNDays:
        return QStringLiteral("TxtTT_073");
    default:
        return {};
    }
}

QList<WorkModeItem> WorkModeList(int type, bool scheduledZeroing, bool modeSwitchPresent) {
    QList<uint8_t> codes{WorkMode::Continuous};
    if (!IsSmallCentralUnit(type))
        codes << WorkMode::Timetable << WorkMode::InputStart;
    if (scheduledZeroing) {
        if (!IsStandaloneAnalyser(type) && modeSwitchPresent)
            codes << WorkMode::ModeSwitch;
        codes << WorkMode::ZeroingOnDate << WorkMode::ZeroingEveryNDays;
    }
    QList<WorkModeItem> items;
    for (uint8_t c : codes)
        items.append({WorkModeTextKey(c), c});
    return items;
}

QString InputActionKey(uint8_t action) {
    switch (action) {
    case InputAction::Nothing:
        return QStringLiteral("TxtTT_047");
    case InputAction::Restart:
        return QStringLiteral("TxtTT_048");
    case InputAction::Standby:
        return QStringLiteral("TxtTT_049");
    default:
        return {};
    }
}

int InputOptionIndex(uint8_t action) {
    return action == InputAction::Restart || action == InputAction::Standby ? action : 0;
}

// ---- BCD and time cells ----

std::optional<int> DecodeBcd(uint8_t b) {
    if ((b & 0x0F) > 9 || (b >> 4) > 9)
        return std::nullopt;
    return RawBcd(b);
}

uint8_t EncodeBcd(int v) {
    // Holds for 0 to 99: 59 gives 16 x 5 + 9 = 89, which is 0x59. A value of 100 would give 0xA0,
    // which DecodeBcd rejects.
    return static_cast<uint8_t>(16 * (v / 10) + v % 10);
}

Hms HmsOfSeconds(int seconds) {
    return {seconds / 3600, (seconds / 60) % 60, seconds % 60};
}

Hms DecodeTimeCell(const CellBytes& cell) {
    // The cell stores the second first, so the indexes run backwards. A part with invalid BCD
    // stays missing here, and the checks below skip it.
    Hms t{DecodeBcd(cell[2]), DecodeBcd(cell[1]), DecodeBcd(cell[0])};
    if (t.hour && *t.hour > 99)
        t.hour = 99;
    if (t.minute && *t.minute > 59)
        t.minute = 0;
    if (t.second && *t.second > 59)
        t.second = 0;
    return t;
}

QString BcdTimeText(const CellBytes& cell) {
    const Hms t = DecodeTimeCell(cell);
    const auto two = [](std::optional<int> v) { return QStringLiteral("%1").arg(v.value_or(0), 2, 10, QChar(u'0')); };
    return two(t.hour) + u':' + two(t.minute) + u':' + two(t.second);
}

CellBytes EncodeTimeCell(int hour, int minute, int second) {
    return {EncodeBcd(second), EncodeBcd(minute), EncodeBcd(hour), 0};
}

bool TimeDiffers(const Hms& asRead, int hour, int minute, int second) {
    return asRead.hour != hour || asRead.minute != minute || asRead.second != second;
}

// Full cycle and measurement have a lower bound only, warming has both bounds, and the sample time
// passes unchanged. For ventilation, 360 seconds become 600, while 960 fall through to 300.
int LimitTimeSeconds(TimeRow row, int seconds) {
    switch (row) {
    case TimeRow::FullCycle:
        return std::max(seconds, 900);
    case TimeRow::Measurement:
        return std::max(seconds, 60);
    case TimeRow::Warming:
        return std::clamp(seconds, 60, 14400);
    case TimeRow::Ventilation:
        // Three steps only: 5, 10 or 15 minutes; stepping up past 15 minutes starts again at 5.
        if (seconds > 300 && seconds <= 600)
            return 600;
        if (seconds > 600 && seconds <= 900)
            return 900;
        return 300;
    case TimeRow::Sample:
        break;
    }
    return seconds;
}

bool InputStartHasRestart(int type, const std::array<uint8_t, 4>& actions) {
    // Only the inputs that count are scanned: on other units a restart set on IN3 or IN4 does not
    // satisfy the check.
    const int inputs = IsStandaloneAnalyser(type) ? 4 : 2;
    for (int i = 0; i < inputs; ++i)
        if (actions[static_cast<size_t>(i)] == InputAction::Restart)
            return true;
    return false;
}

// ---- Timetable ----

TimetableEntry DecodeTimetableCell(const CellBytes& cell) {
    TimetableEntry e;
    e.on = cell[3] == TimetableEntryOn;
    const std::optional<int> s = DecodeBcd(cell[0]);
    const std::optional<int> m = DecodeBcd(cell[1]);
    const std::optional<int> h = DecodeBcd(cell[2]);
    // The time is taken whole or not at all: 12:61:00 leaves the entry at 00:00:00, with its on
    // flag kept.
    if (s && m && h && *s <= 59 && *m <= 59 && *h <= 23) {
        e.second = *s;
        e.minute = *m;
        e.hour = *h;
    }
    return e;
}

CellBytes EncodeTimetableEntry(const TimetableEntry& entry) {
    return {EncodeBcd(entry.second), EncodeBcd(entry.minute), EncodeBcd(entry.hour),
            entry.on ? TimetableEntryOn : TimetableEntryOff};
}

// Compares with the raw digits rather than the decoded row, so a cell whose time
// DecodeTimetableCell replaced by 00:00:00 counts as changed even without an edit: hour byte 0x25
// reads as 25 against a shown 0.
bool TimetableEntryChanged(const CellBytes& asRead, const TimetableEntry& edited) {
    return edited.second != RawBcd(asRead[0]) || edited.minute != RawBcd(asRead[1]) ||
           edited.hour != RawBcd(asRead[2]) || edited.on != (asRead[3] == TimetableEntryOn);
}

std::optional<std::pair<int, int>> FindTimetableOverlap(const std::array<CellBytes, TimetableEntries>& cells,
                                                        int busySeconds) {
    // Start of each entry that is on, from its bytes as the unit holds them (minutes and seconds
    // above 59 count as 59, hours above 99 as 99).
    std::array<std::optional<int>, TimetableEntries> start{};
    for (int i = 0; i < TimetableEntries; ++i) {
        const CellBytes& c = cells[static_cast<size_t>(i)];
        if (c[3] != TimetableEntryOn)
            continue;
        const int h = std::min(RawBcd(c[2]), 99);
        const int m = std::min(RawBcd(c[1]), 59);
        const int s = std::min(RawBcd(c[0]), 59);
        start[static_cast<size_t>(i)] = h * 3600 + m * 60 + s;
    }
    for (int i = 0; i < TimetableEntries; ++i) {
        if (!start[static_cast<size_t>(i)])
            continue;
        const int from = *start[static_cast<size_t>(i)];
        const int to = from + busySeconds;
        const auto inWindow = [&](int t) {
            // A window that runs past midnight is split in two. Start 23:50:00 (85800) with 1200
            // busy seconds ends at 87000, so it covers 85800 to 86400 and 0 to 600; an entry at
            // 00:05:00 (300) overlaps.
            if (to > SecondsPerDay)
                return (t >= from && t <= SecondsPerDay) || (t >= 0 && t <= to - SecondsPerDay);
            return t >= from && t <= to;
        };
        // Both orders of a pair must be tried, because the window runs only forward from entry i:
        // the entry with the higher index can be the one that starts earlier. The lowest i with a
        // hit is reported.
        for (int j = 0; j < TimetableEntries; ++j) {
            if (j != i && start[static_cast<size_t>(j)] && inWindow(*start[static_cast<size_t>(j)]))
                return std::make_pair(i, j);
        }
    }
    return std::nullopt;
}

// ---- 24-hour graph ----

CycleGraphGeometry ComputeCycleGraph(const CycleGraphInput& in) {
    CycleGraphGeometry g;
    // Integer division drops a remainder. A strip of 12000 twips gives 480 per hour, and 480 /
    // 3600 rounded to four decimals gives a scale of 0.1333; a full day then ends near 11517,
    // leaving about an hour's width free on the right.
    g.hourWidth = in.stripWidth / 25;
    g.scale = std::round(g.hourWidth / 3600.0 * 10000.0) / 10000.0;
    const int sample = std::min(in.sample, in.measurement);
    const double numberTop = in.stripTop + in.stripHeight + 10;
    const auto addCycle = [&](int slot, double x, int number) {
        // The bars share one left edge and overlap: measurement spans ventilation plus
        // measurement, and ventilation comes last, so drawing in list order leaves it on top. With
        // 300 seconds of ventilation and 600 of measurement at scale 0.1333, the widths are about
        // 40 and 120.
        g.bars.append({BarKind::Measurement, slot, x, 0, g.scale * (in.ventilation + in.measurement), double(in.stripHeight)});
        if (in.showSample)
            g.bars.append({BarKind::Sample, slot, x, in.stripHeight / 2.0, g.scale * (in.ventilation + sample),
                           in.stripHeight / 2.0});
        g.bars.append({BarKind::Ventilation, slot, x, 0, g.scale * in.ventilation, double(in.stripHeight)});
        g.numbers.append({slot, x + in.stripLeft + 30, numberTop, number});
    };

    if (!in.timetableLayout) {
        // Cycles repeat from the start time until the strip ends (a full cycle of 0 stacks them all
        // at the start, at most one per slot).
        for (int i = 0; i < CycleGraphSlots; ++i) {
            const double x = in.startSeconds * g.scale + i * g.scale * in.fullCycle;
            if (x > in.stripWidth || x + in.stripLeft + 30 > in.stripWidth)
                break;
            addCycle(i, x, i + 1);
        }
        // The bar starts at the unit's clock and covers what is left of the warming: 600 seconds
        // with 120 elapsed leave 480.
        if (in.warmingPhase && in.warmingElapsed > 0)
            g.bars.append({BarKind::Warming, 0, g.scale * in.clockSeconds, 0,
                           g.scale * (in.warmingSeconds - in.warmingElapsed), in.stripHeight / 2.0});
        return g;
    }

    // Slots here are the entry numbers 1 to 24, while the repeating layout above counts slots from
    // 0; entries that are off leave gaps in the slots.
    for (int n = 1; n <= TimetableEntries; ++n) {
        const TimetableEntry& e = in.entries[static_cast<size_t>(n - 1)];
        if (!e.on)
            continue;
        const double x = std::round(g.scale * e.seconds());
        if (x > in.stripWidth)
            break;
        addCycle(n, x, n);
    }
    return g;
}

double TimeMarkerLeft(const CycleGraphGeometry& g, int stripLeft, int secondsOfDay) {
    return stripLeft + secondsOfDay * g.scale;
}

// ---- Scheduled zeroing ----

ZeroingCells ZeroingCellsFor(int type) {
    if (IsStandaloneAnalyser(type) && !IsDrupaWindowUnit(type))
        return {57, 58};
    if (IsPaDrelUnit(type))
        return {71, 72};
    return {150, 151};
}

std::optional<QDate> DecodeZeroingDate(const CellBytes& cell) {
    const std::optional<int> d = DecodeBcd(cell[0]);
    const std::optional<int> m = DecodeBcd(cell[1]);
    const std::optional<int> y = DecodeBcd(cell[2]);
    if (!d || !m || !y)
        return std::nullopt;
    // The cell holds two year digits, so 0x26 means 2026. QDate turns away days that do not exist,
    // such as 31 February.
    const QDate date(2000 + *y, *m, *d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

ZeroingTime DecodeZeroingTime(const CellBytes& cell) {
    const std::optional<int> s = DecodeBcd(cell[0]);
    const std::optional<int> m = DecodeBcd(cell[1]);
    const std::optional<int> h = DecodeBcd(cell[2]);
    if (!s || !m || !h || *s > 59 || *m > 59 || *h > 23)
        return {0, 0, 0, false};
    return {*h, *m, *s, true};
}

int ZeroingPeriodOf(uint8_t byte) {
    return byte == 0 || byte > 30 ? 1 : byte;
}

CellBytes EncodeZeroingDate(const QDate& date) {
    // Only the last two year digits are kept: 1999 would be stored as 99 and read back as 2099, so
    // the date must lie in the range CheckZeroingDate accepts.
    return {EncodeBcd(date.day()), EncodeBcd(date.month()), EncodeBcd(date.year() % 100), 0};
}

namespace {

// The locale's short date format with the year in four digits: a two-digit year would read back in
// the 1900s.
QString ZeroingDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The test for four letters comes first because replacing yy inside yyyy would double it:
    // dd.MM.yy becomes dd.MM.yyyy, and a format that is already long is left alone.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

std::optional<QDate> ParseZeroingDate(const QString& text, const QLocale& locale) {
    const QDate date = locale.toDate(text.trimmed(), ZeroingDateFormat(locale));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

ZeroingDateCheck CheckZeroingDate(const QString& text, const QLocale& locale) {
    const std::optional<QDate> date = ParseZeroingDate(text, locale);
    if (!date)
        return ZeroingDateCheck::NotADate;
    if (*date < QDate(2000, 1, 1) || *date > QDate(2099, 12, 31))
        return ZeroingDateCheck::OutOfRange;
    return ZeroingDateCheck::Accepted;
}

QString ZeroingDateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, ZeroingDateFormat(locale));
}

int PeriodNumber(const QString& text) {
    // Takes an optional sign and digits with or without a decimal part, and ignores what follows:
    // "7 days" gives 7.
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+))"));
    // A user whose locale writes a decimal comma types 2,6 days for 2.6: the leading number takes the
    // locale's separator as well as the point.
    QString number = text;
    const QString separator = QLocale().decimalPoint();
    if (separator != QStringLiteral("."))
        number.replace(separator, QStringLiteral("."));
    const QRegularExpressionMatch m = leading.match(number);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(1).toDouble();
    // Written as a negated comparison so that NaN would fail too; the bound keeps the cast to int
    // within range.
    if (!(std::fabs(v) < 1e9))
        return 0;
    // Halves go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. An
    // input of 0.4 gives 0, which PeriodValid rejects.
    return static_cast<int>(std::nearbyint(v));
}

bool PeriodValid(int n) {
    return n >= 1 && n <= 30;
}

// ---- Which controls a work mode shows ----

int EffectiveWorkMode(std::optional<uint8_t> selected, int type, const QString& centralUnitVersion, bool liveOn,
                      uint8_t activeMode) {
    const int mode = selected.value_or(WorkMode::Continuous);
    // With 85 selected while 165 is active, the result is 0, so LayoutForWorkMode hides the cycle
    // times and commands as for the mode switch.
    if (liveOn && ProgrammedModeInCell1(type, centralUnitVersion))
        return mode == activeMode ? mode : WorkMode::ModeSwitch;
    if (liveOn && IsStandaloneAnalyser(type))
        return activeMode;
    return mode;
}

WorkModeLayout LayoutForWorkMode(int effectiveMode, bool scheduledZeroing, bool sampleUsed, int type) {
    WorkModeLayout l;
    // This is the starting set; the cases below add or remove groups, and fields a case does not
    // touch keep the defaults of WorkModeLayout.
    l.timeGroups = {TimeGroup::Title, TimeGroup::VentilationCountdown, TimeGroup::Measurement, TimeGroup::Warming,
                    TimeGroup::PreStandby, TimeGroup::AfterRestart};
    const bool sampleRow = sampleUsed && !IsMiniKolvaOrSmallCentralUnit(type) && !IsPaDrelUnit(type);
    if (sampleRow)
        l.timeGroups.insert(TimeGroup::Sample);
    l.frameKey = QStringLiteral("TxtTT_037");
    switch (effectiveMode) {
    case WorkMode::Timetable:
        l.graph = true;
        l.zeroingPanel = false;
        l.frameKey = QStringLiteral("TxtTT_013");
        l.noteKey = QStringLiteral("TxtTT_025");
        break;
    case WorkMode::InputStart:
        l.noteKey = QStringLiteral("TxtTT_039");
        l.timeGroups.erase(TimeGroup::Warming);
        break;
    case WorkMode::ModeSwitch:
        l.noteKey = QStringLiteral("TxtTT_074");
        // Erasing a group that is absent does nothing, so FullCycle and Sample need no test first.
        for (int g : {TimeGroup::FullCycle, TimeGroup::VentilationCountdown, TimeGroup::Measurement, TimeGroup::Sample})
            l.timeGroups.erase(g);
        l.cycleCommands = false;
        l.inputTabs = false;
        break;
    case WorkMode::ZeroingOnDate:
    case WorkMode::ZeroingEveryNDays:
        l.noteKey = effectiveMode == WorkMode::ZeroingOnDate ? QStringLiteral("TxtTT_075") : QStringLiteral("TxtTT_076");
        l.zeroingTime = true;
        l.zeroingDate = true;
        l.zeroingPeriod = effectiveMode == WorkMode::ZeroingEveryNDays;
        l.timeGroups.erase(TimeGroup::Measurement);
        break;
    // Continuous mode and any code without a case, such as 255, end here. It is the only branch
    // that shows the full cycle.
    default:
        l.graph = true;
        l.noteKey = QStringLiteral("TxtTT_038");
        l.timeGroups.insert(TimeGroup::FullCycle);
        l.zeroingTime = scheduledZeroing;
        break;
    }
    return l;
}

} // namespace tervo
