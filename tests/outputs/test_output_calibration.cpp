// The output calibration model against the simulated analyser and its analogue-output module: what
// each link mode reads and writes, in which order, and how a failed exchange ends a read or a save.
#include "CalibrationFixture.h"
#include "outputs/OutputCalibration.h"

namespace tervo::test {
namespace {

// Cells of the points and ranges in panel order (U1 to U4, I1 to I4) as the unit keeps them.
constexpr int MixedPointCells[8] = {80, 84, 88, 92, 82, 86, 90, 94};
// Only the first four panels differ from the mixed table. Panels 4 to 7 keep cells 82, 86, 90 and
// 94, which is why the unitCurrentOnly row expects other points for panels 0 and 1 (200 and 3000,
// 201 and 3001) but the same 101 and 4001 for panel 4.
constexpr int CurrentPointCells[8] = {154, 155, 156, 157, 82, 86, 90, 94};
// Each range cell directly follows the mixed point cell of the same panel (80 and 81, 82 and 83).
// The current-only board uses these range cells too, although its first four point cells lie
// elsewhere.
constexpr int RangeCells[8] = {81, 85, 89, 93, 83, 87, 91, 95};
// Byte addresses in the module, four per panel, laid out in device order: U1 at 0, I1 at 4, U2 at
// 8. Panel p below 4 starts at 8 * p and panel p from 4 up at 8 * (p - 4) + 4, so panel 5 starts
// at 12.
constexpr int ModuleAddresses[8] = {0, 8, 16, 24, 4, 12, 20, 28};

// The order of the array is the order of the expected frames, and the tests compare whole vectors,
// so a changed reading order fails just as a missing frame does.
std::vector<QByteArray> PointReads(const int (&cells)[8]) {
    std::vector<QByteArray> f;
    for (int c : cells)
        f.push_back(R17(c));
    return f;
}

// Thirteen frames: cell 0 for the wiring, the eight ranges in panel order, then the shared cells
// 96 to 99. The tunnel path reads these from the unit as well, while its points come from the
// module.
std::vector<QByteArray> SettingsReads() {
    std::vector<QByteArray> f{R17(0)};
    for (int c : RangeCells)
        f.push_back(R17(c));
    for (int c : {96, 97, 98, 99})
        f.push_back(R17(c));
    return f;
}

// The left list is taken by value, so the caller's list stays as it was. The operator has to stand
// in this namespace, because argument-dependent lookup would search only the namespaces of
// std::vector and QByteArray.
std::vector<QByteArray> operator+(std::vector<QByteArray> a, const std::vector<QByteArray>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Values with a different figure in every field, so that a byte written to the wrong place shows.
CalibrationValues EditedValues() {
    CalibrationValues v;
    for (int p = 0; p < 8; ++p) {
        v.low[p] = 1000 + p;
        v.high[p] = 60000 + p;
        // The ranges start at the two ends of the signed 16-bit span, so that the stored form,
        // which adds 32768, covers both 0 and 65535.
        v.rangeMin[p] = -32768 + p;
        v.rangeMax[p] = 32767 - p;
        v.source[p] = 10 + p;
        v.flag[p] = p % 2;
    }
    // Replaces the 1007 set by the loop with the highest point two bytes can carry, so that both
    // bytes are 255.
    v.low[7] = 65535;
    v.wiring = 2;
    return v;
}

// The writes of the unit's settings part of a save of EditedValues, by panel (device order in
// cells 96 to 99: U1, I1, U2, I2 | U3, I3, U4, I4, that is panels 0, 4, 1, 5 | 2, 6, 3, 7).
std::vector<QByteArray> SettingsWrites() {
    const CalibrationValues v = EditedValues();
    // The wiring goes out before the ranges. The 2 is a literal matching the wiring in
    // EditedValues, so the two have to be changed together.
    std::vector<QByteArray> f{W16(0, 1, 2)};
    for (int p = 0; p < 8; ++p) {
        // Ranges are stored with 32768 added, which keeps them unsigned: for panel 1 the minimum
        // -32767 becomes 1 and the maximum 32766 becomes 65534.
        f.push_back(W18(RangeCells[p], 0, v.rangeMin[p] + 32768));
        f.push_back(W18(RangeCells[p], 2, v.rangeMax[p] + 32768));
    }
    // Packs two panels into one word, the first in the low byte. The sources of panels 0 and 4 are
    // 10 and 14, which gives 10 + 256 * 14 = 3594.
    const auto pairWord = [&](const std::array<int, 8>& a, int p1, int p2) { return a[p1] + 256 * a[p2]; };
    f.push_back(W18(96, 0, pairWord(v.source, 0, 4)));
    f.push_back(W18(96, 2, pairWord(v.source, 1, 5)));
    f.push_back(W18(97, 0, pairWord(v.source, 2, 6)));
    f.push_back(W18(97, 2, pairWord(v.source, 3, 7)));
    f.push_back(W18(98, 0, pairWord(v.flag, 0, 4)));
    f.push_back(W18(98, 2, pairWord(v.flag, 1, 5)));
    f.push_back(W18(99, 0, pairWord(v.flag, 2, 6)));
    f.push_back(W18(99, 2, pairWord(v.flag, 3, 7)));
    // The store command closes the sequence. AFailedWriteEndsTheSaveWithoutTheStoreCommand relies
    // on its being sent only after the writes have been answered.
    f.push_back(Store());
    return f;
}

std::vector<QByteArray> PointWrites(const int (&cells)[8]) {
    const CalibrationValues v = EditedValues();
    std::vector<QByteArray> f;
    for (int p = 0; p < 8; ++p) {
        // The low point takes bytes 0 and 1 of the cell and the high point bytes 2 and 3, so each
        // panel needs two word writes and all eight need sixteen.
        f.push_back(W18(cells[p], 0, v.low[p]));
        f.push_back(W18(cells[p], 2, v.high[p]));
    }
    return f;
}

std::vector<QByteArray> ModulePointWrites() {
    const CalibrationValues v = EditedValues();
    std::vector<QByteArray> f;
    for (int p = 0; p < 8; ++p) {
        const int a = ModuleAddresses[p];
        // The module takes one byte per frame, low byte first. The low point 1000 of panel 0 goes
        // out as 232 to address 0 and 3 to address 1, since 3 * 256 + 232 = 1000.
        f.push_back(M6(a, v.low[p] & 0xFF));
        f.push_back(M6(a + 1, v.low[p] >> 8));
        f.push_back(M6(a + 2, v.high[p] & 0xFF));
        f.push_back(M6(a + 3, v.high[p] >> 8));
    }
    // The module's command 3 ends its sequence after the 32 byte writes, and a save that breaks
    // off must not send it.
    f.push_back(Bytes({3, 0, 0, 0, 0}));
    return f;
}

class OutputCalibrationTest : public CalibrationTest {
protected:
    // Built anew at each call and not kept in a member, so the tests call it after linkModes has
    // set the mode they want.
    CalibrationPaths paths() { return CalibrationPaths::Of(ls()); }
};

// ---- Reading and saving by link mode ----

struct PathCase {
    // Also serves as the suffix of the test name, so it has to be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    bool direct;
    bool tunnel;
    CalibrationBoard board;
    // An empty list is an expectation too: no frame may go that way. Empty unit reads also tell
    // the test that this mode carries no settings, so the checks on wiring, ranges, sources and
    // flags are left out.
    std::vector<QByteArray> reads;       // frames to the unit
    std::vector<QByteArray> moduleReads; // frames to the module
    std::vector<QByteArray> writes;
    std::vector<QByteArray> moduleWrites;
    // Points of panels 0, 1 and 4 as read.
    std::array<int, 6> points;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages;
// without it the row would appear as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<QByteArray> ModuleReads() {
    std::vector<QByteArray> f;
    for (int a : ModuleAddresses)
        f.push_back(M5(a));
    return f;
}

class CalibrationPathTest : public OutputCalibrationTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CalibrationPathTest, ReadsAndSavesTheGoldenFramesOfItsLinkMode) {
    const PathCase& c = GetParam();
    calibrationCells(230);
    linkModes(c.direct, c.tunnel);
    // Drops whatever the setup sent, so that the comparison below sees the frames of the reading
    // alone.
    sim.clearFrames();

    CalibrationValues v;
    ASSERT_TRUE(ReadCalibration(ctx, c.board, 230, paths(), v));
    EXPECT_EQ(unitFrames(), c.reads);
    EXPECT_EQ(moduleFrames(), c.moduleReads);
    // The simulated unit and module hold different points (100 and 4000 against 500 and 3500 for
    // panel 0), so a value taken from the wrong device shows even when the frames look right.
    EXPECT_EQ((std::array<int, 6>{v.low[0], v.high[0], v.low[1], v.high[1], v.low[4], v.high[4]}), c.points);
    if (!c.reads.empty()) {
        EXPECT_EQ(v.wiring, 1);
        // Panels and device outputs are numbered differently: panel 4 is I1, device output 1,
        // while panel 1 is U2, device output 2. The sources below equal the device output number
        // and so prove the mapping.
        EXPECT_EQ(v.rangeMin[4], -100); // device output 1
        EXPECT_EQ(v.rangeMax[4], 1001);
        EXPECT_EQ(v.source[4], 1);
        EXPECT_EQ(v.source[1], 2);
        EXPECT_EQ(v.flag[4], 1);
        EXPECT_EQ(v.flag[7], 1); // device output 7: cell 99 byte 3
    }

    sim.clearFrames();
    // The model's shortFrames are emptied as well, so that the module reads made above do not turn
    // up among the expected writes.
    sim.configure([](sim::SimModel& m) { m.shortFrames.clear(); });
    const SaveResult r = SaveCalibration(ctx, c.board, paths(), EditedValues());
    EXPECT_TRUE(r.ok) << r.failedName.toStdString();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(unitFrames(), c.writes);
    EXPECT_EQ(moduleFrames(), c.moduleWrites);

    // What was written reads back as written.
    CalibrationValues back;
    ASSERT_TRUE(ReadCalibration(ctx, c.board, 230, paths(), back));
    EXPECT_EQ(back.low, EditedValues().low);
    EXPECT_EQ(back.high, EditedValues().high);
    if (!c.reads.empty()) {
        EXPECT_EQ(back.rangeMin, EditedValues().rangeMin);
        EXPECT_EQ(back.source, EditedValues().source);
        EXPECT_EQ(back.flag, EditedValues().flag);
    }
}

// The tunnel flag moves the points to the module and leaves the settings with the unit. With both
// flags set the unit is not addressed at all, and only points are read and saved.
INSTANTIATE_TEST_SUITE_P(
    LinkModes, CalibrationPathTest,
    ::testing::Values(
        PathCase{"unit", false, false, CalibrationBoard::Mixed, PointReads(MixedPointCells) + SettingsReads(), {},
                 PointWrites(MixedPointCells) + SettingsWrites(), {}, {100, 4000, 102, 4002, 101, 4001}},
        PathCase{"unitCurrentOnly", false, false, CalibrationBoard::CurrentOnly,
                 PointReads(CurrentPointCells) + SettingsReads(), {}, PointWrites(CurrentPointCells) + SettingsWrites(),
                 {}, {200, 3000, 201, 3001, 101, 4001}},
        // The module on the line itself: the points still live in the unit's cells, only forcing differs.
        PathCase{"direct", true, false, CalibrationBoard::Mixed, PointReads(MixedPointCells) + SettingsReads(), {},
                 PointWrites(MixedPointCells) + SettingsWrites(), {}, {100, 4000, 102, 4002, 101, 4001}},
        PathCase{"tunnel", false, true, CalibrationBoard::Mixed, SettingsReads(), ModuleReads(), SettingsWrites(),
                 ModulePointWrites(), {500, 3500, 502, 3502, 501, 3501}},
        PathCase{"directAndTunnel", true, true, CalibrationBoard::Mixed, {}, ModuleReads(), {}, ModulePointWrites(),
                 {500, 3500, 502, 3502, 501, 3501}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(OutputCalibrationTest, TheOutputModeIsReadOnlyOnUnitsOfTypes144And152) {
    for (const int type : {144, 152, 230}) {
        calibrationCells(type);
        // All three types get a 1 in the cell, so the 0 expected for type 230 shows that the cell
        // was not consulted, not merely that it was empty.
        sim.setCell(0, 0, 79, {1, 0, 0, 0});
        sim.clearFrames();
        CalibrationValues v;
        ASSERT_TRUE(ReadCalibration(ctx, CalibrationBoard::Mixed, type, paths(), v));
        // Looks at the last frame only: where the mode is read, it has to come after the points
        // and the settings.
        const bool read = unitFrames().back() == R17(79);
        EXPECT_EQ(read, type != 230) << type;
        EXPECT_EQ(v.outputMode, type != 230 ? 1 : 0) << type;
    }
}

// ---- Failures ----

TEST_F(OutputCalibrationTest, AFailedReadReportsFailureAndLeavesTheValuesAlone) {
    // On the unit path the eight point reads come first, so a fault after 3 frames falls among the
    // points and one after 12 falls in the settings, after cell 0 and three ranges.
    for (const auto& [direct, tunnel, after] : {std::tuple{false, false, 3}, std::tuple{false, false, 12},
                                                std::tuple{false, true, 2}, std::tuple{false, true, 9}}) {
        SCOPED_TRACE(testing::Message() << "tunnel " << tunnel << " after " << after);
        calibrationCells(230);
        linkModes(direct, tunnel);
        sim.clearFaults();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .after = after});
        CalibrationValues v;
        // Marks that differ from the simulated cells. In the first round panel 0 has already been
        // read when the fault strikes, so the surviving 7 shows that values reach the caller only
        // from a complete read.
        v.low[0] = 7;
        v.source[3] = 77;
        EXPECT_FALSE(ReadCalibration(ctx, CalibrationBoard::Mixed, 230, paths(), v));
        EXPECT_EQ(v.low[0], 7);
        EXPECT_EQ(v.source[3], 77);
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        sim.clearFaults();
    }
}

TEST_F(OutputCalibrationTest, AFailedWriteEndsTheSaveWithoutTheStoreCommand) {
    struct Case {
        bool tunnel;
        int command; // the command that stops being answered
        int after;   // after so many of them
    };
    // A save through the unit sends 16 point writes with command 18, then the wiring with command
    // 16, then the ranges. Silence after 20 of command 18 therefore strikes the minimum of panel
    // 2, and silence of command 16 strikes between points and ranges.
    for (const Case c : {Case{false, 18, 0}, Case{false, 18, 20}, Case{false, 16, 0}, Case{true, 14, 5}}) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " after " << c.after);
        calibrationCells(230);
        linkModes(false, c.tunnel);
        sim.clearFrames();
        sim.configure([](sim::SimModel& m) { m.shortFrames.clear(); });
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = c.command, .after = c.after});
        const SaveResult r = SaveCalibration(ctx, CalibrationBoard::Mixed, paths(), EditedValues());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        const std::vector<QByteArray> sent = sim.frameBytes();
        // Has to stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(sent.empty());
        // Nothing follows the unanswered write: it is the last frame, repeated by its second attempt.
        EXPECT_EQ(static_cast<uint8_t>(sent.back().at(0)), c.command);
        for (const QByteArray& f : unitFrames())
            EXPECT_NE(f, Store());
        // On the tunnel path the module's command 3 does not follow broken points either.
        for (const QByteArray& f : moduleFrames())
            EXPECT_NE(static_cast<uint8_t>(f.at(0)), 3);
        sim.clearFaults();
    }
}

// ---- Typed values ----

// Typed values are read in an English and a comma locale, typed as the locale writes them.
class CalibrationTexts : public InEachLocale<::testing::Test> {};

TEST_P(CalibrationTexts, TypedValuesAreRoundedHalfToEvenAndHeldToWhatTheirBytesCarry) {
    struct Case {
        const char* text;
        double factor;
        std::optional<int> range; // stored form less 32768
    };
    // The limits apply to the scaled and rounded value: -3276.8 times 10 is exactly the lowest,
    // -32768, and -3276.9 falls outside. The ties 2.5 and 3.5 go to the even neighbours 2 and 4.
    for (const Case& c : {Case{"1.5", 10, 15}, Case{"-3276.8", 10, -32768}, Case{"-3276.9", 10, std::nullopt},
                          Case{"3276.7", 10, 32767}, Case{"3276.8", 10, std::nullopt}, Case{"0.25", 10, 2},
                          Case{"0.35", 10, 4}, Case{"12", 0.1, 1}, Case{"abc", 1, std::nullopt}, Case{"", 1, std::nullopt},
                          Case{"---", 1, std::nullopt}}) {
        EXPECT_EQ(ParseRange(inLocale(c.text), c.factor), c.range) << c.text << " x " << c.factor;
    }
    struct Plain {
        const char* text;
        std::optional<int> point, lock, force;
    };
    // The three parsers differ in their limits: a point takes 0 to 65535, a lock time 1 to 255,
    // and a force value takes -1 but refuses 65535. Text that cannot be taken gives an empty
    // optional, not a nearest value.
    for (const Plain& c : {Plain{"0", 0, std::nullopt, 0}, Plain{"1", 1, 1, 1}, Plain{"255", 255, 255, 255},
                           Plain{"256", 256, std::nullopt, 256}, Plain{"65535", 65535, std::nullopt, std::nullopt},
                           Plain{"65536", std::nullopt, std::nullopt, std::nullopt},
                           Plain{"-1", std::nullopt, std::nullopt, -1}, Plain{"100.5", 100, 100, 100},
                           Plain{"5000.5", 5000, std::nullopt, 5000}, Plain{"x", std::nullopt, std::nullopt, std::nullopt}}) {
        EXPECT_EQ(ParsePoint(inLocale(c.text)), c.point) << c.text;
        EXPECT_EQ(ParseLockTime(inLocale(c.text)), c.lock) << c.text;
        EXPECT_EQ(ParseForceValue(inLocale(c.text)), c.force) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CalibrationTexts, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- Forcing through the module ----

TEST_F(OutputCalibrationTest, ModuleForcingCarriesTheLockTimeOnlyWithRawDigits) {
    // Each round turns on just one of the two modes, and the module has to receive the same frames
    // either way.
    for (const bool tunnel : {false, true}) {
        calibrationCells(230);
        linkModes(!tunnel, tunnel);
        sim.configure([](sim::SimModel& m) { m.shortFrames.clear(); });
        EXPECT_EQ(ForceModuleOutput(ctx, 3, true, 4095, 30), ModuleForceResult::Taken);
        EXPECT_EQ(ForceModuleOutput(ctx, 6, false, 5000, 30), ModuleForceResult::Taken);
        // Both calls pass a lock time of 30, but only the raw one (first byte 1) carries it; the
        // other ends in 0. Values go low byte first: 4095 as FF 0F, 5000 as 88 13.
        EXPECT_EQ(moduleFrames(), (std::vector<QByteArray>{Bytes({1, 3, 0xFF, 0x0F, 30}), Bytes({2, 6, 0x88, 0x13, 0})}));
        // Comes last in the round because it removes the module. The next round expects Taken
        // again, so the setup at the top of the loop has to bring the module back.
        sim.configure([](sim::SimModel& m) { m.shortUnitPresent = false; });
        EXPECT_EQ(ForceModuleOutput(ctx, 0, true, 1, 10), ModuleForceResult::NoAnswer);
    }
}

} // namespace
} // namespace tervo::test
