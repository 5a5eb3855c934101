// The work-mode rules without a window: the mode list, the spinner limits, the time and timetable
// cells, the overlap check, the graph's bars, the zeroing cells and checks, and the layout per mode.
#include "operation/WorkModeModel.h"

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// The whole code list is compared in order, so a mode in the wrong place fails a case just as a
// missing or extra one does.
QList<uint8_t> Codes(const QList<WorkModeItem>& items) {
    QList<uint8_t> codes;
    for (const WorkModeItem& i : items)
        codes << i.code;
    return codes;
}

// Types 28 and 29 start from 165 alone, the other types here from 165, 85, 90. Zeroing appends 176
// and 177, and the switch mode 0 goes in front of those two, so 224 with both flags gives 165, 85,
// 90, 0, 176, 177.
TEST(WorkModeList, FollowsTheUnitTypeAndItsZeroingAndSwitch) {
    struct Case {
        int type;
        bool zeroing;
        bool modeSwitch;
        QList<uint8_t> codes;
    } cases[] = {
        {224, false, false, {165, 85, 90}},
        {224, true, true, {165, 85, 90, 0, 176, 177}},
        {224, true, false, {165, 85, 90, 176, 177}},
        {28, false, false, {165}},
        {29, true, true, {165, 0, 176, 177}},
        {42, true, true, {165, 85, 90, 176, 177}}, // a stand-alone analyser never lists the switch mode
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codes(WorkModeList(c.type, c.zeroing, c.modeSwitch)), c.codes) << c.type;
}

// Types 144, 27 and 45 pass even with version 0.0.0, while 224 needs at least 13.0.0. A version
// text that cannot be parsed counts as too old. The programmed-mode cell depends on type and
// firmware together: 225 is refused at the same 16.4.0 that 224 passes with.
TEST(WorkModeRules, ScheduledZeroingAndTheProgrammedModeCell) {
    EXPECT_TRUE(ScheduledZeroingSupportedFor(144, "0.0.0"));
    EXPECT_TRUE(ScheduledZeroingSupportedFor(27, "0.0.0"));
    EXPECT_TRUE(ScheduledZeroingSupportedFor(45, "0.0.0"));
    EXPECT_TRUE(ScheduledZeroingSupportedFor(224, "13.0.0"));
    EXPECT_FALSE(ScheduledZeroingSupportedFor(224, "12.9.9"));
    EXPECT_FALSE(ScheduledZeroingSupportedFor(224, "not a version"));
    EXPECT_TRUE(ProgrammedModeInCell1(224, "16.4.0"));
    EXPECT_FALSE(ProgrammedModeInCell1(224, "16.3.9"));
    EXPECT_FALSE(ProgrammedModeInCell1(225, "16.4.0"));
}

// The full cycle and the measurement have a lower limit (900 s and 60 s), and warming is held
// between 60 and 14400 s. Ventilation knows only 300, 600 and 900: a value between steps goes up
// to the next one (301 gives 600), and one above 900 wraps round to 300 instead of stopping at
// 900.
TEST(TimeLimits, ApplyPerRowOutsideServiceMode) {
    struct Case {
        TimeRow row;
        int in;
        int out;
    } cases[] = {
        {TimeRow::FullCycle, 899, 900},   {TimeRow::FullCycle, 3600, 3600}, {TimeRow::Measurement, 59, 60},
        {TimeRow::Warming, 59, 60},       {TimeRow::Warming, 14401, 14400}, {TimeRow::Warming, 600, 600},
        {TimeRow::Ventilation, 0, 300},   {TimeRow::Ventilation, 300, 300}, {TimeRow::Ventilation, 301, 600},
        {TimeRow::Ventilation, 600, 600}, {TimeRow::Ventilation, 601, 900}, {TimeRow::Ventilation, 900, 900},
        {TimeRow::Ventilation, 901, 300}, {TimeRow::Sample, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitTimeSeconds(c.row, c.in), c.out) << int(c.row) << " " << c.in;
}

// A time cell holds seconds, minutes and hours in that order, each as two decimal digits in the
// nibbles, so 0x45 means 45 and not 69. Hours are not held to a day: 0x99 reads as 99.
TEST(TimeCells, DecodeAndEncodeBcd) {
    EXPECT_EQ(BcdTimeText({0x30, 0x45, 0x01, 0}), "01:45:30");
    EXPECT_EQ(BcdTimeText({0x60, 0x75, 0x99, 0}), "99:00:00") << "minutes and seconds above 59 read 0";
    // The low nibble of 0x1A is 10, so the second has no value, yet the minute beside it is still
    // decoded. A part that fails here does not spoil the others.
    const Hms bad = DecodeTimeCell({0x1A, 0x15, 0x00, 0});
    EXPECT_FALSE(bad.second.has_value()) << "a nibble above 9 is no value";
    EXPECT_EQ(bad.minute, 15);
    // Hour 0 and minute 15 match the cell, so the missing second alone makes the difference.
    EXPECT_TRUE(TimeDiffers(bad, 0, 15, 0)) << "an unreadable part always counts as changed";
    EXPECT_EQ(EncodeTimeCell(1, 45, 0), (CellBytes{0x00, 0x45, 0x01, 0}));
}

TEST(InputStart, NeedsARestartInputWhereTheUnitListensForIt) {
    // The four numbers are the actions of IN1 to IN4, where 1 is restart and 3 is standby.
    EXPECT_TRUE(InputStartHasRestart(224, {0, 1, 0, 0}));
    EXPECT_FALSE(InputStartHasRestart(224, {0, 3, 1, 1})) << "a central unit listens on IN1 and IN2 only";
    // The stand-alone analyser also listens on IN4, so a restart at the last place is enough,
    // whereas for type 224 the same action on IN3 or IN4 does not count.
    EXPECT_TRUE(InputStartHasRestart(42, {0, 0, 0, 1}));
    EXPECT_FALSE(InputStartHasRestart(42, {0, 3, 0, 0}));
}

// Byte 3 is the on mark, 85 for on. Unlike a duration cell, a timetable cell with one bad part
// loses its whole time: minute 60 at hour 10 gives 00:00:00, not 10:00:00. The on mark is kept, so
// the entry stays on.
TEST(Timetable, CellsDecodeAndEncode) {
    struct Case {
        CellBytes cell;
        TimetableEntry entry;
    } cases[] = {
        {{0x30, 0x15, 0x08, 85}, {8, 15, 30, true}},
        {{0x00, 0x00, 0x24, 85}, {0, 0, 0, true}},   // 24:00:00 is no time of day
        {{0x00, 0x60, 0x10, 85}, {0, 0, 0, true}},   // minute 60
        {{0x0F, 0x10, 0x10, 255}, {0, 0, 0, false}}, // not BCD
        {{0x00, 0x30, 0x12, 0}, {12, 30, 0, false}},  // anything but 85 is off
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeTimetableCell(c.cell), c.entry);
    EXPECT_EQ(EncodeTimetableEntry({23, 59, 58, true}), (CellBytes{0x58, 0x59, 0x23, 85}));
    // Reading takes any mark but 85 as off, but writing off puts 255 there.
    EXPECT_EQ(EncodeTimetableEntry({0, 0, 0, false}), (CellBytes{0, 0, 0, 255}));
    // An entry stored as 24:00:00 shows 00:00:00 and is marked, so the save puts the shown time back.
    EXPECT_TRUE(TimetableEntryChanged({0x00, 0x00, 0x24, 85}, {0, 0, 0, true}));
    EXPECT_FALSE(TimetableEntryChanged({0x30, 0x15, 0x08, 85}, {8, 15, 30, true}));
    // The time is the same; switching the entry off is a change by itself.
    EXPECT_TRUE(TimetableEntryChanged({0x30, 0x15, 0x08, 85}, {8, 15, 30, false}));
}

// Builds a table whose first entries are on at the given times and whose remaining ones are off.
// Pass at most TimetableEntries pairs, since the index is not checked.
std::array<CellBytes, TimetableEntries> Table(std::initializer_list<std::pair<int, int>> onAt /* hour, minute */) {
    std::array<CellBytes, TimetableEntries> t{};
    t.fill({0, 0, 0, 255});
    size_t i = 0;
    for (auto [h, m] : onAt)
        t[i++] = EncodeTimetableEntry({h, m, 0, true});
    return t;
}

// An entry keeps the unit busy for 1200 s, and its end still belongs to it, so 08:20 collides with
// 08:00. Across midnight, 23:50 is second 85800 and ends at 87000, which is second 600 of the next
// day: 00:05 (300) falls inside, 00:15 (900) does not.
TEST(Timetable, OverlapCheckOnTheDayCircle) {
    constexpr int TwentyMinutes = 1200;
    struct Case {
        const char* name;
        std::array<CellBytes, TimetableEntries> table;
        int busy;
        bool overlap;
    } cases[] = {
        {"same time", Table({{8, 0}, {8, 0}}), TwentyMinutes, true},
        {"start exactly at the other's end", Table({{8, 0}, {8, 20}}), TwentyMinutes, true},
        {"a second after the end", Table({{8, 0}, {8, 21}}), TwentyMinutes, false},
        {"23:50 and 23:55", Table({{23, 50}, {23, 55}}), TwentyMinutes, true},
        {"23:50 and 00:05 across midnight", Table({{23, 50}, {0, 5}}), TwentyMinutes, true},
        {"23:50 and 00:15", Table({{23, 50}, {0, 15}}), TwentyMinutes, false},
        {"one entry", Table({{8, 0}}), TwentyMinutes, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTimetableOverlap(c.table, c.busy).has_value(), c.overlap) << c.name;
    std::array<CellBytes, TimetableEntries> off = Table({{8, 0}, {8, 5}});
    // Both times stay five minutes apart, so only the off mark in byte 3 can remove the overlap.
    off[1][3] = 255;
    EXPECT_FALSE(FindTimetableOverlap(off, TwentyMinutes)) << "entries that are off take no part";
}

TEST(CycleGraph, RepeatsCyclesFromTheStartUntilTheStripEnds) {
    CycleGraphInput in;
    in.stripLeft = 120;
    in.stripWidth = 90000; // 3600 twips an hour: one twip a second
    in.stripHeight = 400;
    in.startSeconds = 3600;
    in.fullCycle = 7200;
    in.ventilation = 900;
    in.measurement = 6300;
    in.sample = 9999; // longer than the measurement: cut to it
    // The start of cycle k lies at 3600 + 7200k, and its number fits while that plus 150 is within
    // 90000. For k = 11 the sum is 82950, for k = 12 it is 90150, so 12 cycles with three bars
    // each are drawn.
    const CycleGraphGeometry g = ComputeCycleGraph(in);
    EXPECT_EQ(g.hourWidth, 3600);
    EXPECT_DOUBLE_EQ(g.scale, 1.0);
    // Cycles at 1 h, 3 h, ... up to the last start inside the strip (x + left + 30 within the width).
    ASSERT_EQ(g.numbers.size(), 12);
    EXPECT_EQ(g.numbers.last().number, 12);
    EXPECT_DOUBLE_EQ(g.numbers[1].left, 3600 + 7200 + 120 + 30);
    ASSERT_EQ(g.bars.size(), 36);
    EXPECT_EQ(g.bars[0].kind, BarKind::Measurement);
    // The measurement bar starts with the cycle and also spans the ventilation: 900 + 6300 = 7200.
    // The ventilation bar drawn later covers its first 900.
    EXPECT_DOUBLE_EQ(g.bars[0].width, 7200);
    EXPECT_EQ(g.bars[1].kind, BarKind::Sample);
    // The sample of 9999 is cut to 6300, and the ventilation of 900 is added as for the
    // measurement.
    EXPECT_DOUBLE_EQ(g.bars[1].width, 7200) << "the sample is cut to the measurement";
    EXPECT_DOUBLE_EQ(g.bars[1].top, 200);
    EXPECT_EQ(g.bars[2].kind, BarKind::Ventilation) << "ventilation lies over sample over measurement";
    EXPECT_DOUBLE_EQ(g.bars[2].width, 900);
}

// The blocks share one input, so each case keeps what the earlier ones set, such as the full cycle
// of 0 and the hidden sample. With that full cycle the position does not advance, and only the
// slot limit ends the loop.
TEST(CycleGraph, EdgeCases) {
    CycleGraphInput in;
    in.stripWidth = 90000;
    in.stripHeight = 400;
    in.fullCycle = 0;
    in.ventilation = 60;
    in.measurement = 60;
    EXPECT_EQ(ComputeCycleGraph(in).numbers.size(), CycleGraphSlots) << "a full cycle of 0 stops at the pool's end";

    in.showSample = false;
    for (const CycleBar& b : ComputeCycleGraph(in).bars)
        EXPECT_NE(b.kind, BarKind::Sample);

    // In the timetable layout the bars come from the entries that are on, and the number shown is
    // the entry's index plus one: entries[2] at 06:00 is number 3.
    in.timetableLayout = true;
    in.entries[2] = {6, 0, 0, true};
    in.entries[5] = {18, 30, 0, true};
    const CycleGraphGeometry g = ComputeCycleGraph(in);
    ASSERT_EQ(g.numbers.size(), 2);
    EXPECT_EQ(g.numbers[0].number, 3);
    EXPECT_DOUBLE_EQ(g.bars[0].left, 6 * 3600);
    EXPECT_EQ(g.numbers[1].number, 6);

    in.timetableLayout = false;
    in.warmingPhase = true;
    in.warmingElapsed = 100;
    in.warmingSeconds = 900;
    in.clockSeconds = 7200;
    const CycleGraphGeometry w = ComputeCycleGraph(in);
    // The warming bar comes last in the list, so it lies over the cycle bars. It starts at the
    // clock, 7200 s, and spans the warming still to run: 900 - 100 = 800.
    ASSERT_EQ(w.bars.last().kind, BarKind::Warming);
    EXPECT_DOUBLE_EQ(w.bars.last().left, 7200);
    EXPECT_DOUBLE_EQ(w.bars.last().width, 800);
}

// Types 40 and 41 use the same cells as 224, although their numbers stand next to 42, which has
// its own pair.
TEST(Zeroing, CellsByUnitType) {
    struct Case {
        int type, time, date;
    } cases[] = {{40, 150, 151}, {41, 150, 151}, {42, 57, 58}, {47, 57, 58}, {144, 71, 72}, {152, 71, 72}, {224, 150, 151}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZeroingCellsFor(c.type).time, c.time) << c.type;
        EXPECT_EQ(ZeroingCellsFor(c.type).date, c.date) << c.type;
    }
}

// The date cell holds day, month and a two-digit year counted from 2000, in decimal nibbles.
TEST(Zeroing, DateTimeAndPeriodDecode) {
    EXPECT_EQ(DecodeZeroingDate({0x05, 0x03, 0x24, 0}), QDate(2024, 3, 5));
    EXPECT_EQ(EncodeZeroingDate(QDate(2024, 3, 5)), (CellBytes{0x05, 0x03, 0x24, 0}));
    EXPECT_FALSE(DecodeZeroingDate({0, 0, 0, 0}));
    // The digits are readable, but 31 February is no calendar date, so there is no value.
    EXPECT_FALSE(DecodeZeroingDate({0x31, 0x02, 0x24, 0}));
    // Second 60 makes the whole time invalid, so the good hour 8 and minute 10 read 0 as well.
    const ZeroingTime bad = DecodeZeroingTime({0x60, 0x10, 0x08, 0});
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(bad.hour, 0);
    EXPECT_EQ(bad.minute, 0);
    const ZeroingTime good = DecodeZeroingTime({0x30, 0x10, 0x08, 0});
    EXPECT_TRUE(good.valid);
    EXPECT_EQ(good.hour * 3600 + good.minute * 60 + good.second, 8 * 3600 + 600 + 30);
    // A stored period outside 1 to 30 days is replaced by 1.
    for (auto [byte, period] : {std::pair{0, 1}, {31, 1}, {30, 30}, {7, 7}})
        EXPECT_EQ(ZeroingPeriodOf(static_cast<uint8_t>(byte)), period) << byte;
}

TEST(Zeroing, DateBoxAndPeriodBoxChecks) {
    // A fixed locale keeps the date form the same on any machine.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QString text = ZeroingDateText(QDate(2024, 3, 5), locale);
    EXPECT_EQ(ParseZeroingDate(text, locale), QDate(2024, 3, 5)) << "shown and read back in the same form";
    EXPECT_EQ(CheckZeroingDate(text, locale), ZeroingDateCheck::Accepted);
    // These two dates lie one day outside the accepted years 2000 to 2099 at either end.
    EXPECT_EQ(CheckZeroingDate(ZeroingDateText(QDate(1999, 12, 31), locale), locale), ZeroingDateCheck::OutOfRange);
    EXPECT_EQ(CheckZeroingDate(ZeroingDateText(QDate(2100, 1, 1), locale), locale), ZeroingDateCheck::OutOfRange);
    EXPECT_EQ(CheckZeroingDate(QStringLiteral("soon"), locale), ZeroingDateCheck::NotADate);

    struct Case {
        const char* text;
        int n;
        bool valid;
    } cases[] = {{"2.6", 3, true}, {"0", 0, false}, {"45", 45, false}, {"abc", 0, false}, {"30 days", 30, true},
                 {"-1", -1, false}};
    // The number is read from the start of the text and rounded: 2.6 gives 3 and "30 days" gives
    // 30. Text without a leading number gives 0, which the validity check refuses. A typed 45 is
    // refused too, not replaced as a stored one would be.
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodNumber(QString::fromLatin1(c.text)), c.n) << c.text;
        EXPECT_EQ(PeriodValid(PeriodNumber(QString::fromLatin1(c.text))), c.valid) << c.text;
    }
}

TEST(Layout, EffectiveModeWhileLiveReadingsRun) {
    EXPECT_EQ(EffectiveWorkMode(std::nullopt, 224, "16.4.0", false, 85), 165) << "nothing selected counts as continuous";
    EXPECT_EQ(EffectiveWorkMode(85, 224, "16.4.0", false, 165), 85);
    // This needs live readings and firmware with the programmed mode in cell 1. With 16.3.0 the
    // same selection of 85 stays although the unit runs 165.
    EXPECT_EQ(EffectiveWorkMode(85, 224, "16.4.0", true, 165), 0) << "a selection the unit does not run: switch mode";
    EXPECT_EQ(EffectiveWorkMode(85, 224, "16.4.0", true, 85), 85);
    EXPECT_EQ(EffectiveWorkMode(85, 224, "16.3.0", true, 165), 85);
    EXPECT_EQ(EffectiveWorkMode(85, 42, "0.0.0", true, 177), 177) << "a stand-alone analyser shows its active mode";
    EXPECT_EQ(EffectiveWorkMode(85, 42, "0.0.0", false, 177), 85);
}

// The groups are compared as sets, so their order does not matter. Mode 165 alone shows group 1,
// and mode 0 alone hides the cycle commands and the input tabs.
TEST(Layout, PerMode) {
    const std::set<int> base{0, 2, 3, 4, 7, 8};
    struct Case {
        int mode;
        bool graph, panel;
        const char* frame;
        const char* note;
        std::set<int> groups;
        bool time, date, period, commands;
    } cases[] = {
        {85, true, false, "TxtTT_013", "TxtTT_025", base, false, false, false, true},
        {90, false, true, "TxtTT_037", "TxtTT_039", {0, 2, 3, 7, 8}, false, false, false, true},
        {0, false, true, "TxtTT_037", "TxtTT_074", {0, 4, 7, 8}, false, false, false, false},
        {176, false, true, "TxtTT_037", "TxtTT_075", {0, 2, 4, 7, 8}, true, true, false, true},
        {177, false, true, "TxtTT_037", "TxtTT_076", {0, 2, 4, 7, 8}, true, true, true, true},
        {165, true, true, "TxtTT_037", "TxtTT_038", {0, 1, 2, 3, 4, 7, 8}, true, false, false, true},
    };
    for (const Case& c : cases) {
        const WorkModeLayout l = LayoutForWorkMode(c.mode, true, false, 224);
        EXPECT_EQ(l.graph, c.graph) << c.mode;
        EXPECT_EQ(l.zeroingPanel, c.panel) << c.mode;
        EXPECT_EQ(l.frameKey, c.frame) << c.mode;
        EXPECT_EQ(l.noteKey, c.note) << c.mode;
        EXPECT_EQ(l.timeGroups, c.groups) << c.mode;
        EXPECT_EQ(l.zeroingTime, c.time) << c.mode;
        EXPECT_EQ(l.zeroingDate, c.date) << c.mode;
        EXPECT_EQ(l.zeroingPeriod, c.period) << c.mode;
        EXPECT_EQ(l.cycleCommands, c.commands) << c.mode;
        EXPECT_EQ(l.inputTabs, c.commands) << c.mode;
    }
    // The table above expects a start time for 165 with zeroing; here only the zeroing argument
    // differs.
    EXPECT_FALSE(LayoutForWorkMode(165, false, false, 224).zeroingTime) << "no start time without zeroing";
    // The third argument, false in the table, adds the sample row for 224 but not for 144 or 28.
    EXPECT_TRUE(LayoutForWorkMode(165, true, true, 224).timeGroups.count(TimeGroup::Sample));
    EXPECT_FALSE(LayoutForWorkMode(165, true, true, 144).timeGroups.count(TimeGroup::Sample));
    EXPECT_FALSE(LayoutForWorkMode(165, true, true, 28).timeGroups.count(TimeGroup::Sample));
}

} // namespace
