// The logic the module windows share: the channel-block codec, live answers by slot, the value
// texts, the number readings, scaled references, cell reads and copies against the simulated
// analyser, the busy bracket and the readings file.

#include "ModulesFixture.h"
#include "modules/ModuleService.h"

#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cmath>
#include <stdexcept>

using namespace tervo;
using namespace tervo::test;

TEST(ChannelBlockCodec, DescriptorRangeAndSignedFields) {
    // Bit 0x40 of the type byte marks a channel as inactive and is not part of the code, so 0x49
    // reads as code 9, inactive.
    const ChannelDescriptor inactive = ChannelDescriptor::Of({0x40 | 9, 70, 1, 2});
    EXPECT_EQ(inactive.code(), 9);
    EXPECT_FALSE(inactive.active());
    EXPECT_EQ(inactive.option, 70);
    EXPECT_EQ(inactive.unit, 1);
    EXPECT_EQ(inactive.dp, 2);
    EXPECT_TRUE(ChannelDescriptor::Of({9, 0, 0, 0}).active());
    // No sensor (255) has no inactive bit to take away, and a code written back keeps the bit as read.
    const ChannelDescriptor none = ChannelDescriptor::Of({255, 0, 0, 1});
    EXPECT_EQ(none.code(), 255);
    // Writing back the code just read must not alter the byte. 255 is the delicate case: it
    // contains bit 0x40 but has to be treated as a whole.
    for (const uint8_t type : {uint8_t{255}, uint8_t{9}, uint8_t{0x40 | 9}, uint8_t{0xBF}, uint8_t{0}})
        EXPECT_EQ(ChannelDescriptor{type}.withCode(ChannelDescriptor{type}.code()), type) << int(type);
    EXPECT_EQ(none.withCode(9), 9) << "a gas chosen for a channel without one is active";
    // The inactive bit survives a change of code, 0x49 becoming 0x4A, whereas choosing 255
    // replaces the whole byte.
    EXPECT_EQ(inactive.withCode(10), 0x40 | 10);
    EXPECT_EQ(inactive.withCode(255), 255);

    struct Case {
        int minimum, maximum;
        bool fits;
        CellBytes bytes;
    };
    // Each limit is stored as value + 32768 in two bytes, low byte first. 4000 gives 36768 =
    // 0x8FA0, stored as A0 8F, and -500 gives 32268 = 0x7E0C, stored as 0C 7E. One step beyond
    // either end yields no bytes instead of wrapping round.
    const Case cases[] = {
        {0, 4000, true, {0, 128, 0xA0, 0x8F}},
        {-500, 500, true, {0x0C, 0x7E, 0xF4, 0x81}},
        {-32768, 32767, true, {0, 0, 0xFF, 0xFF}},
        {-32769, 0, false, {}},
        {0, 32768, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        const auto bytes = ChannelRange{c.minimum, c.maximum}.bytes();
        ASSERT_EQ(bytes.has_value(), c.fits);
        if (!c.fits)
            continue;
        EXPECT_EQ(*bytes, c.bytes);
        const ChannelRange back = ChannelRange::Of(*bytes);
        EXPECT_EQ(back.minimum, c.minimum);
        EXPECT_EQ(back.maximum, c.maximum);
    }
    // Zero sits in the middle of the raw range: 0x8000 is 0 and 0x7FFF is -1. Only the first two
    // bytes count, so the 9s must have no effect.
    EXPECT_EQ(Signed16Of({0, 128, 9, 9}), 0);
    EXPECT_EQ(Signed16Of({0xFF, 0x7F, 0, 0}), -1);
    // The same scheme with three bytes and an offset of 8388608. The fourth byte, 77 here, is
    // ignored, and all zero bytes give the lowest value.
    EXPECT_EQ(Signed24Of({0, 0, 128, 77}), 0);
    EXPECT_EQ(Signed24Of({0, 0, 0, 0}), -8388608);
    EXPECT_EQ(Word0Of({0x34, 0x12, 0xFF, 0xFF}), 0x1234);
    // Blocks of 16 cells start at cell 256, so channel 9, cell 12 is cell 412.
    EXPECT_EQ(ChannelBlockCell(9, 12), 256 + 144 + 12);
    EXPECT_EQ(ModuleZeroSignalCell(3), 1412);
}

TEST(ValueTexts, GroupsDashesAndOneDecimal) {
    struct Case {
        int64_t value;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, "0"}, {999, "999"}, {1000, "1 000"}, {-1234567, "-1 234 567"}, {8388607, "8 388 607"}}) {
        EXPECT_EQ(GroupedText(c.value), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(GroupedText1(1234.56), QStringLiteral("1 234.6"));
    // A value that rounds to zero must lose its minus sign as well.
    EXPECT_EQ(GroupedText1(-0.04), QStringLiteral("0.0"));
    EXPECT_EQ(GroupedText1(-1234.56), QStringLiteral("-1 234.6"));
    // The lowest 24-bit value, which raw zero bytes decode to, is shown as dashes. The value just
    // above it is an ordinary number, and DigitalText does the same at the 16-bit limit.
    EXPECT_EQ(SignalText(-8388608), QStringLiteral("---"));
    EXPECT_EQ(SignalText(-8388607), QStringLiteral("-8 388 607"));
    EXPECT_EQ(DigitalText(-32768), QStringLiteral("---"));
    EXPECT_EQ(DigitalText(-5), QStringLiteral("-5"));
}

TEST(EnteredNumbers, LeadingTakesTheNumberTheTextStartsWithLocaleOnlyAWholeNumber) {
    // Holds English number rules for the test, so that the point in 12.5 is the decimal separator
    // whatever the machine is set to.
    const EnglishLocale english;
    struct Case {
        const char* text;
        NumberReading reading;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5abc", NumberReading::Leading, 0},
        {"1 234", NumberReading::Leading, 1234},
        {"", NumberReading::Leading, 0},
        {"abc", NumberReading::Leading, 0},
        {"12.5", NumberReading::Locale, 12.5},
        {" -3 ", NumberReading::Locale, -3},
        {"12.5abc", NumberReading::Locale, std::nullopt},
        {"", NumberReading::Locale, std::nullopt},
    };
    // An empty text separates the two readings: Leading gives 0, so a caller cannot tell it from
    // an entered zero, while Locale gives no value. Locale accepts spaces around a number but no
    // letters after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EnteredNumber(QString::fromLatin1(c.text), c.reading), c.value);
    }
}

TEST(ScaledReferences, FitTheSixteenBitFieldOrNothingIsSent) {
    AppContext ctx;
    EXPECT_DOUBLE_EQ(DecimalPower(ctx, 0), 1);
    EXPECT_DOUBLE_EQ(DecimalPower(ctx, 3), 1000);
    EXPECT_DOUBLE_EQ(DecimalPower(ctx, 255), 1) << "255 is unscaled unless an old central unit says otherwise";
    // The queries are replaceable functions, so the test can play a central unit with old firmware
    // without any device. Only then does 255 change its meaning.
    ctx.get<CentralUnitQueries>().IsCentralUnit = [](AppContext&) { return true; };
    ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [](AppContext&) { return QStringLiteral("10.3.3"); };
    EXPECT_DOUBLE_EQ(DecimalPower(ctx, 255), 0.1) << "255 stands for tens below firmware 10.3.4";
    EXPECT_EQ(ScaledReference(20.95, 100), 2095);
    EXPECT_EQ(ScaledReference(12.5, 1), 12) << "half to even";
    // The limits are checked after scaling: -327.68 * 100 is exactly -32768 and fits, while 327.68
    // * 100 is 32768, one too many.
    EXPECT_EQ(ScaledReference(-327.68, 100), -32768);
    EXPECT_EQ(ScaledReference(327.68, 100), std::nullopt);
    EXPECT_EQ(ScaledReference(-3276.9, 10), std::nullopt);
    // The product overflows to infinity, which must be refused before any conversion to an
    // integer.
    EXPECT_EQ(ScaledReference(1e300, 1e300), std::nullopt);
}

TEST(ReadingsFile, HeaderOncePerOpeningAndLinesAppended) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("VyrnCPU.csv"));
    // A fixed time makes the date and time columns predictable. record puts them in itself, which
    // is why three headings go with one value.
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    {
        ReadingsCsv first(path);
        ASSERT_TRUE(first.record({"Date", "Time", "0. Tgas(uV)"}, {"1 000"}, t));
        ASSERT_TRUE(first.record({"Date", "Time", "0. Tgas(uV)"}, {"2 000"}, t.addSecs(2)));
    }
    ReadingsCsv second(path); // the window opened again: the header comes again
    ASSERT_TRUE(second.record({"Date", "Time", "0. Tgas(uV)"}, {"3"}, t));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every opening adds a line holding one space and then the header. Each field ends with a
    // semicolon and each line with a newline, so the split leaves an empty last entry.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(u'\n'),
              QStringList({" ", "Date;Time;0. Tgas(uV);", "2026.03.04;05:06:07;1 000;", "2026.03.04;05:06:09;2 000;",
                           " ", "Date;Time;0. Tgas(uV);", "2026.03.04;05:06:07;3;", ""}));

    // The path runs through the readings file as if it were a folder, so it cannot be opened. A
    // failed record must not count the header as written.
    ReadingsCsv blocked(QDir(dir.path()).filePath(QStringLiteral("VyrnCPU.csv/x.csv")));
    EXPECT_FALSE(blocked.record({"Date"}, {"1"}, t));
    EXPECT_FALSE(blocked.headerWritten());
}

TEST(BusyBracketTest, SetsAndClearsOnEveryWayOut) {
    AppContext ctx;
    QObject window;
    QSignalSpy menus(&ctx.notifier(), &AppNotifier::UpdateMainMenus);
    std::vector<bool> seen;
    // Notes the flag at each call. The expected true, false shows that the rules run after the
    // flag has changed, both on entry and on exit.
    const auto rules = [&] { seen.push_back(ctx.get<CoreState>().OperationBusy); };
    try {
        const OperationScope busy(ctx, &window, OperationScope::Busy, rules);
        EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
        EXPECT_TRUE(OperationScope::RunsIn(ctx, &window));
        // Leaves by an exception, so only the scope's destructor can clear the flag.
        throw std::runtime_error("failed step");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(OperationScope::RunsIn(ctx, &window));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(menus.count(), 2);
}

// The flag stays set while an outer busy operation or a running reading still needs it; end() frees
// the window early but keeps it guarded until the scope ends.
TEST(BusyBracketTest, TheFlagOutlivesAnInnerBracketButNotTheLastHolder) {
    AppContext ctx;
    QObject window;
    QObject reading;
    const auto busy = [&] { return ctx.get<CoreState>().OperationBusy; };
    {
        const OperationScope outer(ctx, &window, OperationScope::Busy);
        { const OperationScope inner(ctx, &window, OperationScope::Busy); }
        EXPECT_TRUE(busy()) << "the outer operation still runs";
    }
    EXPECT_FALSE(busy());

    // Unlike a scope, a hold has no automatic end and must be released with false for the same
    // object. The save in between ends without clearing the flag, because the reading still holds
    // it.
    OperationScope::hold(ctx, &reading, true);
    { const OperationScope save(ctx, &window, OperationScope::Busy); }
    EXPECT_TRUE(busy()) << "the reading runs on between its passes";
    OperationScope::hold(ctx, &reading, false);
    EXPECT_FALSE(busy());

    OperationScope scope(ctx, &window, OperationScope::Busy);
    scope.end();
    EXPECT_FALSE(busy());
    EXPECT_TRUE(OperationScope::RunsIn(ctx, &window));
}

using CellAccess = CentralUnitTest;

TEST_F(CellAccess, ReadCellGivesTheBytesOrTheFillAfterAFailure) {
    const CellRead serial = ReadCell(ctx, 34);
    EXPECT_TRUE(serial.ok);
    EXPECT_EQ(serial.d, (CellBytes{0x12, 0x34, 0x56, 0x78}));
    // Only cell 35 of unit 0 stops answering.
    units.silentCell(0, 35);
    const CellRead silent = ReadCell(ctx, 35);
    EXPECT_FALSE(silent.ok);
    // The fill looks like ordinary data, so callers have to test ok before using the bytes.
    EXPECT_EQ(silent.d, (CellBytes{255, 255, 255, 255}));
}

TEST_F(CellAccess, CopyCellsCopiesWholeCellsAndStopsAtTheFirstFailure) {
    setCell(600, {1, 2, 3, 4});
    setCell(601, {5, 6, 7, 8});
    setCell(602, {9, 10, 11, 12});
    std::vector<int> progress;
    // The callback gets the index within the copy, counted from 0, not the cell number.
    const CopyResult all = CopyCells(ctx, 600, 700, 3, [&](int i) { progress.push_back(i); });
    EXPECT_TRUE(all.ok());
    EXPECT_EQ(all.copied, 3);
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(cell(702), (sim::Cell{9, 10, 11, 12}));

    units.silentCell(0, 601);
    sim.clearFrames();
    const CopyResult stopped = CopyCells(ctx, 600, 800, 3);
    EXPECT_FALSE(stopped.ok());
    // failedCell names the source cell, not an offset. Copying goes cell by cell, so 600 has
    // already been written to 800 when the read of 601 fails, and that write stays.
    EXPECT_EQ(stopped.failedCell, 601);
    EXPECT_EQ(stopped.copied, 1);
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"19:800"})) << "nothing after the failed read";
}
