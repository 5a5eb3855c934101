// The calibration data in a simulated stand-alone analyser: the frames of the zeroing buttons, the
// point, date and table writers with their read-back and restart rule, the readers, and the whole
// "CALIBRATE" run.
#include "StandaloneFixture.h"
#include "standalone/RecordFiles.h"
#include "standalone/StandaloneCalibration.h"
#include "standalone/StandaloneLive.h"

#include <functional>

using namespace tervo;
using namespace tervo::test;
namespace sa = tervo::standalone;

namespace {

// Each TEST_P body below runs once per entry of TestLocales, so frames, cells and messages must
// come out the same whatever decimal separator or digit grouping the locale uses.
class UnitData : public InEachLocale<StandaloneUnitTest> {};

// Every case names the complete list of frames a button may send, so an extra, missing or
// reordered frame fails it. Zeroing and Remove zero follow their command with the all-zero store
// frame, while the single-channel buttons send no store. The variant changes one flag byte: byte 5
// of command 5 and byte 3 of command 20.
TEST_P(UnitData, FramesOfTheZeroingButtonsPerVariant) {
    // The press functions of the single-point cases also check the returned bool, because the loop
    // compares only frames, messages and the busy flag.
    struct Case {
        const char* name;
        uint8_t type;
        std::function<void(AppContext&)> press;
        std::vector<QByteArray> frames;
        QStringList messages;
    };
    const QByteArray store = Bytes({0, 0, 0, 0, 0, 0, 0, 0});
    // Signed values travel with an offset, low byte first. With two decimals 1.237 becomes 123
    // (the third decimal is cut, not rounded), sent as 32768 + 123 = 0x807B, hence 0x7B, 0x80.
    // 327.68 would be 32768, one more than the offset form can hold in 16 bits, so it is refused
    // before any frame goes out. In the last case 0x87A120 is 8388608 + 500000.
    const std::vector<Case> cases = {
        {"Zeroing frmTCD", 44, [](AppContext& c) { sa::Zeroing(c, StandaloneVariant::Tcd); },
         {Bytes({5, 0, 0, 0x00, 0x80, 1, 0, 0}), store}, {"TxtMsg_026"}},
        {"Zeroing frmDrupa", 40, [](AppContext& c) { sa::Zeroing(c, StandaloneVariant::Drupa); },
         {Bytes({5, 0, 0, 0x00, 0x80, 0, 0, 0}), store}, {"TxtMsg_026"}},
        {"Remove zero frmVorido", 47, [](AppContext& c) { sa::RemoveZero(c, StandaloneVariant::Vorido); },
         {Bytes({20, 0, 0, 1, 0, 0, 0, 0}), store}, {"TxtMsg_046"}},
        {"Remove zero frmDrupa", 41, [](AppContext& c) { sa::RemoveZero(c, StandaloneVariant::Drupa); },
         {Bytes({20, 0, 0, 0, 0, 0, 0, 0}), store}, {"TxtMsg_046"}},
        {"Zeruj row 2", 45, [](AppContext& c) { sa::ZeroChannel(c, 2); }, {Bytes({5, 0, 2, 0x00, 0x80, 0, 0, 0})}, {}},
        {"Usun of channel 5", 41, [](AppContext& c) { sa::RemoveChannelZero(c, 5); }, {Bytes({20, 0, 5, 0, 0, 0, 0, 0})}, {}},
        {"single point 1.237 with two decimals", 44,
         [](AppContext& c) { EXPECT_TRUE(sa::SinglePointCalibration(c, QStringLiteral("1.237"))); },
         {Bytes({6, 0, 0, 0x7B, 0x80, 0, 0, 0})}, {}},
        {"single point not a number", 44,
         [](AppContext& c) { EXPECT_FALSE(sa::SinglePointCalibration(c, QStringLiteral("1,2x"))); }, {}, {"TxtSA_001"}},
        {"single point beyond 16 bits", 44,
         [](AppContext& c) { EXPECT_FALSE(sa::SinglePointCalibration(c, QStringLiteral("327.68"))); }, {}, {"TxtSA_001"}},
        {"Usun of channel 1's calibration", 47, [](AppContext& c) { sa::ResetChannel1Calibration(c); },
         {Bytes({18, 0, 0x12, 0x01, 0, 0x00, 0x80, 0}), Bytes({19, 0, 0x15, 0x01, 0x20, 0xA1, 0x87, 0x00})}, {}},
    };
    for (const Case& c : cases) {
        useUnit(c.type);
        // Set for each case after useUnit, since the expected bytes of the single-point cases
        // depend on a scale of 100.
        state().ChannelDecimals = 2;
        ctx.ui().clearShown();
        c.press(ctx);
        EXPECT_EQ(sim.frameBytes(), c.frames) << c.name;
        EXPECT_EQ(ctx.ui().shownKeys(), c.messages) << c.name;
        // The busy flag has to be released on every way out, including the refused inputs that
        // send nothing.
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy) << c.name;
    }
}

// Each zeroing button says "TxtMsg_006" when the unit leaves one of its steps unanswered (the store
// included), shows no success text, and sends nothing after that step.
TEST_P(UnitData, ZeroingWithoutAnAnswerSaysSo) {
    struct Case {
        const char* name;
        std::function<void(AppContext&)> press;
        // The fault is tied to one command number, so the other steps of the same button are still
        // answered; that is how the cases tell a lost zero command from a lost store.
        sim::Fault lost;
        std::vector<QByteArray> frames; // what was sent, each lost exchange tried twice
    };
    const QByteArray store = Bytes({0, 0, 0, 0, 0, 0, 0, 0});
    const QByteArray zero = Bytes({5, 0, 0, 0x00, 0x80, 1, 0, 0});
    const QByteArray removeZero = Bytes({20, 0, 0, 1, 0, 0, 0, 0});
    const QByteArray reference = Bytes({18, 0, 0x12, 0x01, 0, 0x00, 0x80, 0});
    // frames = -1 sets no limit, so the retry goes unanswered as well and the button has to give
    // up.
    const auto silent = [](int command) {
        return sim::Fault{.kind = sim::FaultKind::Silence, .frames = -1, .command = command};
    };
    const std::vector<Case> cases = {
        {"Zeroing, the zero command", [](AppContext& c) { sa::Zeroing(c, StandaloneVariant::Tcd); }, silent(5),
         {zero, zero}},
        {"Zeroing, the store", [](AppContext& c) { sa::Zeroing(c, StandaloneVariant::Tcd); }, silent(0),
         {zero, store, store}},
        {"Remove zero, the store", [](AppContext& c) { sa::RemoveZero(c, StandaloneVariant::Tcd); }, silent(0),
         {removeZero, store, store}},
        {"Zeruj row 2", [](AppContext& c) { sa::ZeroChannel(c, 2); }, silent(5),
         {Bytes({5, 0, 2, 0x00, 0x80, 0, 0, 0}), Bytes({5, 0, 2, 0x00, 0x80, 0, 0, 0})}},
        {"Usun of channel 5", [](AppContext& c) { sa::RemoveChannelZero(c, 5); }, silent(20),
         {Bytes({20, 0, 5, 0, 0, 0, 0, 0}), Bytes({20, 0, 5, 0, 0, 0, 0, 0})}},
        {"single point", [](AppContext& c) { EXPECT_FALSE(sa::SinglePointCalibration(c, QStringLiteral("1.237"))); },
         silent(6), {Bytes({6, 0, 0, 0x7B, 0x80, 0, 0, 0}), Bytes({6, 0, 0, 0x7B, 0x80, 0, 0, 0})}},
        {"Usun of channel 1's calibration, its reference", [](AppContext& c) { sa::ResetChannel1Calibration(c); },
         silent(18), {reference, reference}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useUnit(44);
        state().ChannelDecimals = 2;
        ctx.ui().clearShown();
        // Faults stay in force until cleared; without this the previous case's silent command
        // would also hit this one.
        sim.clearFaults();
        sim.addStandingFault(c.lost);
        c.press(ctx);
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_006"});
        EXPECT_EQ(sim.frameBytes(), c.frames);
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
    sim.clearFaults();
}

// The grid decides whether a point is in use, but the numbers come from CalPoints: row 1 shows "0"
// for both signals while -1000 and 1700000 reach the unit. Point n lies n - 1 cells after the
// start of its block: 460 for concentrations, 480 for X1 and 160 for X2, with 180 and 200 for the
// factory concentrations and X1.
TEST_P(UnitData, PointsAndDateAsTheUnitStoresThem) {
    useUnit(44);
    CalibrationGrid grid = GridOf({{true, "0", "0", "0"}, {false, "5", "abc", "x"}});
    tables().CalPoints(1, 2) = -1000;
    tables().CalPoints(1, 7) = 1700000;
    tables().CalPoints(2, 1) = 5;
    EXPECT_TRUE(sa::OdeslijPunktyKalibracyjne(ctx, grid));
    // -1000 + 8388608 = 8387608 = 0x7FFC18, stored low byte first as 24, 252, 127. The fourth byte
    // is the flag: 0 for a point in use, 255 for one that is not.
    EXPECT_EQ(cell(480), (sim::Cell{24, 252, 127, 0}));   // X1 of point 1: -1000
    EXPECT_EQ(cell(160), (sim::Cell{160, 240, 153, 0}));  // X2 of point 1: 1700000
    EXPECT_EQ(cell(461), (sim::Cell{5, 0, 128, 255}));    // point 2 not in use
    EXPECT_EQ(cell(481), (sim::Cell{0, 0, 128, 0}));      // its signals written all the same
    // The unreadable texts "abc" and "x" give way to the zero signals that were written, so the
    // grid and the unit agree afterwards.
    EXPECT_EQ(grid.row(2).Text2, "0");
    EXPECT_EQ(grid.row(2).Text21, "0");
    EXPECT_TRUE(sa::OdeslijPunktyKalibracyjneFactory(ctx, grid));
    EXPECT_EQ(cell(200), (sim::Cell{24, 252, 127, 0}));
    EXPECT_EQ(cell(181), (sim::Cell{5, 0, 128, 255}));
    EXPECT_TRUE(sa::OdeslijDateKalibracji(ctx));
    // The date carries no offset: 199 + 256 x 179 = 46023.
    EXPECT_EQ(cell(1), (sim::Cell{199, 179, 0, 0})); // day 46023
}

// A table that rises by 1000 per entry from -100000.
void FillTable(CalibrationTables& t) {
    // Column 1 holds the concentration, 0 to 2550 in steps of 10, and column 2 the signal, which
    // ends at 155000 for entry 255. The signal starts negative so that the offset is exercised on
    // both sides of zero.
    for (int i = 0; i < 256; ++i) {
        t.CalCurve(i, 1) = 10 * i;
        t.CalCurve(i, 2) = -100000 + 1000 * i;
    }
}

// One wrong read-back is repaired without asking the user. The whole table is sent again rather
// than the single entry, and the record file keeps the lines of the abandoned pass.
TEST_P(UnitData, ATableThatReadsBackDifferentlyOnceIsWrittenAgainFromEntryZero) {
    useUnit(44);
    FillTable(tables());
    // The sixth read-back (entry 5) comes with a changed data byte.
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 1, .command = 17, .byteIndex = 3, .after = 5});
    const CalibrationGrid grid = GridOf({{true, "0", "1", "1700000"}});
    EXPECT_TRUE(sa::OdeslijTabeleKalibracyjna(ctx, StandaloneVariant::Tcd, "FLK-1-2-03", {"CO2", "2000ppm"}, grid));
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    for (int i : {0, 5, 255}) {
        // 8288608 is -100000 + 8388608. For entry 5 the cell must hold 8293608, the right value,
        // although its first read-back was altered.
        EXPECT_EQ(cell(768 + i), (sim::Cell{uint8_t((8288608 + 1000 * i) & 0xFF), uint8_t(((8288608 + 1000 * i) >> 8) & 0xFF),
                                            uint8_t((8288608 + 1000 * i) >> 16), 0}))
            << i;
        // Column 3 receives the active table as read back, with the offset taken off again; the
        // record file below lists the same values with the offset left on.
        EXPECT_EQ(tables().CalCurve(i, 3), -100000 + 1000 * i);
    }
    const QStringList lines =
        QString::fromLatin1(fileBytes(AnalyserRecordPath(ctx, "FLK-1-2-03"))).split("\r\n");
    const qsizetype table = lines.indexOf("[ppm], [uV]") + 1;
    // indexOf gives -1 for a missing heading, which makes table 0; stopping here keeps the later
    // checks from comparing unrelated lines.
    ASSERT_GT(table, 0);
    EXPECT_EQ(lines.mid(table, 9), (QStringList{"0, 8288608", "10, 8289608", "20, 8290608", "30, 8291608",
                                                "40, 8292608", "", " Saving error:", " ---- repetition --- ",
                                                "0, 8288608"}));
    // Five good entries of the first pass, three lines marking the repetition, the 256 entries of
    // the second pass, and one empty string that split leaves after the final CR LF.
    EXPECT_EQ(lines.size(), table + 5 + 3 + 256 + 1); // the last line ends in CR LF too
}

// With no "after", the fault spoils the first read-back of every pass, so each wrong echo costs
// exactly one restart at entry 0. The 21st brings up the question, and No ends the writer with
// false.
TEST_P(UnitData, TheTwentyFirstRestartAsksAndNoStops) {
    useUnit(44);
    FillTable(tables());
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 21, .command = 17, .byteIndex = 3});
    // The dictionary text is set here so that the restart count placed in front of it can be
    // checked.
    ctx.dict().insert("TxtQYR_030", "repetitions");
    ctx.ui().queueAnswer(MsgResult::No);
    EXPECT_FALSE(sa::OdeslijTabeleKalibracyjnaFactory(ctx));
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"TxtQYR_030"});
    EXPECT_EQ(ctx.ui().shown().front().text, "21 repetitions");
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Yes does not reset the count: with 22 wrong echoes both the 21st and the 22nd restart ask, and
// the pass after them completes. Each question needs its own queued answer.
TEST_P(UnitData, TheTwentyFirstRestartGoesOnAfterYes) {
    useUnit(44);
    FillTable(tables());
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = 22, .command = 17, .byteIndex = 3});
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_TRUE(sa::OdeslijTabeleKalibracyjnaFactory(ctx));
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtQYR_030", "TxtQYR_030"}));
    // The factory writer leaves its read-back in column 4, where the active writer uses column 3,
    // and its cells start at 512 instead of 768.
    EXPECT_EQ(tables().CalCurve(255, 4), -100000 + 255000);
    EXPECT_EQ(cell(512 + 255), (sim::Cell{0x78, 0x5D, 0x82, 0})); // 155000 + 8388608
}

// The whole run of "CALIBRATE" in frmTCD with two linear points covering the range.
class CalibrateRun : public UnitData {
protected:
    // The base SetUp and useUnit come first because the settings below are applied to the unit
    // they prepare. Service mode is what makes the run offer the factory copy; tests of the user
    // level switch it off again.
    void SetUp() override {
        UnitData::SetUp();
        useUnit(44);
        ctx.get<CoreState>().ServiceMode = true;
        state().ChannelRange = 10;
        tables().ApproximationType = 0;
        host.ShowChart = [this] { ++charts; };
        host.RedrawChart = [this] { ++redraws; };
        host.serialLabel = "FLK-1-2-03";
    }
    // The cells written with command 19, in order.
    std::vector<int> cellsWritten() {
        // The cell number is in bytes 2 and 3, low byte first. A retried frame counts again, so a
        // cell that got no answer appears twice.
        std::vector<int> cells;
        for (const QByteArray& f : sim.frameBytes())
            if (uint8_t(f[0]) == 19)
                cells.push_back(uint8_t(f[2]) + 256 * uint8_t(f[3]));
        return cells;
    }
    CalibrationGrid grid = GridOf({{true, "0", "100 000", "1700000"}, {true, "2000", "600 000", "1700000"}});
    sa::CalibrationRunHost host;
    int charts = 0;
    int redraws = 0;
};

// The run removes the zero first, then writes points, date and table, and with the second Yes
// repeats the data into the factory cells.
TEST_P(CalibrateRun, ActiveAndFactoryCopies) {
    ctx.ui().queueAnswer(MsgResult::Yes); // send the table
    ctx.ui().queueAnswer(MsgResult::Yes); // and the factory copy
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, grid, host), sa::CalibrationRunEnd::FactoryWritten);
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_039", "TxtMsg_040", "TxtMsg_042"}));
    EXPECT_EQ(sim.frameBytes().front(), Bytes({20, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cell(1), (sim::Cell{199, 179, 0, 0}));
    EXPECT_EQ(cell(461), (sim::Cell{0xD0, 0x07, 0x80, 0})); // 2000 ppm in use
    // Entry 100 of the active and of the factory table must be the same cell contents, since both
    // come from one computed curve.
    EXPECT_EQ(cell(768 + 100), cell(512 + 100));
    // The slope is (600000 - 100000) / 2000 = 250 per ppm, and entry 100 lies at 1000 ppm.
    EXPECT_EQ(tables().CalCurve(100, 3), 350000); // 100000 + 250 x 1000
    EXPECT_EQ(charts, 1);
    EXPECT_EQ(redraws, 1);
}

TEST_P(CalibrateRun, AFailedPointWriteStopsTheRun) {
    // The third command-19 frame (X2 of point 1) gets no answer.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 19, .after = 2});
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, grid, host), sa::CalibrationRunEnd::WriteFailed);
    // TxtLink_HalfWay appears because cells 460 and 480 had already been written when the link
    // failed.
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_039", "TxtLink_HalfWay", "TxtMsg_043"}));
    EXPECT_EQ(cellsWritten(), (std::vector<int>{460, 480, 160, 160})); // sent twice, then no date, no table
}

// The zero removal and its store open the run's writes: when the unit does not answer either, the run
// says the calibration was not written and writes none of it; after a power cycle the unit holds its
// old points, date and table.
TEST_P(CalibrateRun, AZeroRemovalOrItsStoreWithoutAnAnswerStopsTheRun) {
    ctx.get<CoreState>().ServiceMode = false;
    for (const int lost : {20, 0}) {
        SCOPED_TRACE(lost == 0 ? "the store" : "the zero removal");
        useUnit(44);
        // Cycling the power before the snapshot makes "before" hold what the unit has stored,
        // which is what the second power cycle must bring back.
        sim.powerCycle(0);
        const std::vector<int> cells{460, 461, 480, 160, 1, 768, 768 + 100, 768 + 255};
        std::vector<sim::Cell> before;
        for (const int c : cells)
            before.push_back(cell(c));
        ctx.ui().clearShown();
        sim.clearFaults();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = lost});
        ctx.ui().queueAnswer(MsgResult::Yes); // send the table
        // Each pass works on its own copy, because the run takes the grid by reference and writing
        // points can change its texts.
        CalibrationGrid run = grid;
        EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, run, host), sa::CalibrationRunEnd::WriteFailed);
        // No TxtLink_HalfWay here, unlike a failure among the points: no calibration cell has been
        // touched yet.
        EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_039", "TxtMsg_043"}));
        EXPECT_TRUE(cellsWritten().empty());
        sim.clearFaults();
        sim.powerCycle(0);
        for (std::size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cell(cells[i]), before[i]) << "cell " << cells[i];
    }
}

TEST_P(CalibrateRun, AFailedFactoryTableSaysItWasNotWritten) {
    // The active table's 256 read-backs are answered, the factory table's first is not.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 256});
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, grid, host), sa::CalibrationRunEnd::WriteFailed);
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_039", "TxtMsg_040", "TxtLink_HalfWay", "TxtMsg_043"}));
}

TEST_P(CalibrateRun, NoToTheFactoryCopyWritesTheActiveDataOnly) {
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::No);
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, grid, host), sa::CalibrationRunEnd::ActiveWritten);
    const std::vector<int> cells = cellsWritten();
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](int c) { return c >= 512 && c < 768; }), 0);
    // Exactly 256 writes also shows that the active table went through in one pass.
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](int c) { return c >= 768; }), 256);
}

// One answer is queued because only the sending question may appear. The check covers the factory
// points as well as the factory table at 512 to 767.
TEST_P(CalibrateRun, AtTheUserLevelTheFactoryCopyIsNotOffered) {
    ctx.get<CoreState>().ServiceMode = false;
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, grid, host), sa::CalibrationRunEnd::ActiveWritten);
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_039"}));
    const std::vector<int> cells = cellsWritten();
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](int c) { return (c >= 180 && c <= 230) || (c >= 512 && c < 768); }),
              0);
}

TEST_P(UnitData, ReadingThePointsIntoTheGrid) {
    useUnit(44);
    // This unit setting turns concentrations into percent, so 1000 ppm reads 0.10; the decimal
    // sign follows the locale, hence inLocale.
    state().ChannelUnit = 1;
    CalibrationGrid grid;
    EXPECT_TRUE(sa::ReadCalPoints(ctx, grid));
    EXPECT_TRUE(grid.row(1).Check2);
    EXPECT_EQ(grid.row(3).txtStezenie, inLocale("0.10")); // 1000 ppm in %
    EXPECT_EQ(grid.row(1).txtStezenie, inLocale("0.00"));
    EXPECT_EQ(grid.row(3).Text2, "1 900 000");
    EXPECT_FALSE(grid.row(6).Check2);
    // A complete active read ends with a step that leaves X2 without digit grouping, while Text2
    // keeps its spaces.
    EXPECT_EQ(grid.row(4).Text21, "1700000");
    // Flags of the active points are in column 2, those of the factory points in column 3.
    EXPECT_EQ(tables().CalPointFlags(3, 2), FlagInUse);

    EXPECT_TRUE(sa::ReadFactoryPoints(ctx, grid));
    EXPECT_EQ(grid.row(4).Text21, "1 710 000"); // the factory X2 is kept
    EXPECT_EQ(tables().CalPointFlags(3, 3), FlagInUse);
}

// Every row takes three reads, concentration, X1 and X2, so twelve answers fill rows 1 to 4. Row 5
// must keep its old texts, and the missing closing step shows in the spaces still present in row
// 4's X2.
TEST_P(UnitData, AFailedPointReadLeavesTheRestAndSkipsTheClosingStep) {
    useUnit(44);
    // Reads 1 to 12 answer (rows 1 to 4), the 13th (row 5's concentration) and its retry do not.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = 12});
    CalibrationGrid grid = GridOf({{false, "9", "9", "9"}, {}, {}, {}, {true, "keep", "keep", "keep"}});
    EXPECT_FALSE(sa::ReadCalPoints(ctx, grid));
    EXPECT_EQ(grid.row(4).txtStezenie, "1500");
    EXPECT_EQ(grid.row(5).txtStezenie, "keep");
    EXPECT_EQ(grid.row(4).Text21, "1 700 000"); // not the "1700000" of a complete read
}

TEST_P(UnitData, TheCurveReaderStopsAtTheFirstFailure) {
    useUnit(40);
    sa::CzytajCharakterystykeIR(ctx);
    EXPECT_TRUE(tables().CurveLoaded);
    EXPECT_EQ(tables().CalPoints(3, 3), 1000);
    EXPECT_EQ(tables().CalPoints(3, 6), 1901000);
    EXPECT_EQ(tables().CalPoints(3, 8), 1710000);
    EXPECT_EQ(tables().CalPointFlags(6, 2), FlagNotInUse);

    // CurveLoaded is true from the first load, so finding it false proves that a failed reload
    // withdraws it instead of leaving the old state standing.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 300});
    sa::CzytajCharakterystykeIR(ctx);
    EXPECT_FALSE(tables().CurveLoaded);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, UnitData, ::testing::ValuesIn(TestLocales), LocaleName);
// CalibrateRun needs its own instantiation: GoogleTest does not carry parameters over from the
// base fixture's suite.
INSTANTIATE_TEST_SUITE_P(Locales, CalibrateRun, ::testing::ValuesIn(TestLocales), LocaleName);
