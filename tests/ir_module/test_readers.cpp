// The settings, point and curve readers against the simulated analyser over the pseudo-terminal: a
// classic module in slot 1 and a quarel module in slot 2 of device 0, each with its whole memory.
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimUnits.h"
#include "FakeMainWindow.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrReaders.h"
#include "link/LinkState.h"

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int ClassicSlot = 1;
constexpr int QuarelSlot = 2;

// Tests pick a module with selectSlot, call a reader, then compare three things: the frames the
// simulator logged, the state or grid the reader filled, and the window callbacks collected in the
// lists below. GoogleTest builds a new fixture for each test, so changed memories and collected
// lists do not leak between tests, only between passes of a loop inside one test.
class Readers : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        units.centralUnit(0);
        units.infraredModule(0, ClassicSlot, 17, 2, 3, classicMemory);
        units.infraredModule(0, QuarelSlot, 21, 1, 4, quarelMemory);
        // The first entry of a slot's row is the module type code, here the same 17 and 21 given
        // to the simulator; selectSlot copies it into DeviceTypeCode.
        ls().UnitTable[0][ClassicSlot][0] = 17;
        ls().UnitTable[0][QuarelSlot][0] = 21;
        // Each key translates to itself in angle brackets, so an expected text such as
        // "<TxtQYR_020> #0 (1/4)" shows which key was used and which part was added by the reader.
        for (const char* key : {"TxtQYR_020", "TxtMDIG_043", "frmQYRA_011"})
            ctx.dict().insert(key, QStringLiteral("<%1>").arg(QLatin1String(key)));
        // Texts for panels other than "Status" are dropped, so the indexes into statuses count
        // status texts alone.
        mainWindow.onPanelText = [this](const QString& key, const QString& text) {
            if (key == QLatin1String("Status"))
                statuses << text;
        };
        QObject::connect(&ctx.notifier(), &AppNotifier::UpdateStatusBar, [this](bool direct) { statusBarRefreshes << direct; });
        QObject::connect(&ctx.notifier(), &AppNotifier::UpdateMainMenus, [this] { ++menuRefreshes; });
        // The busy flag is sampled at the moment of the call, which lets a test tell a call made
        // while busy from one made after the flag was cleared; the final value alone would not
        // show that.
        window.UstalAktywnoscWFormie = [this] { busyWhenButtonsSet << ctx.get<CoreState>().OperationBusy; };
        window.EnableCommand7 = [this](bool on) { command7 << on; };
    }

    // The frame address of the module in the slot, as the dispatcher leaves it.
    void selectSlot(int slot) {
        // Readers take their target from the link state and get no slot argument, so this must run
        // before the reader call.
        ls().DeviceNumber = 0;
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(slot);
        ls().DeviceTypeCode = ls().UnitTable[0][slot][0];
        // Dropping the earlier frames makes cellsRead() start with the first frame of the reader
        // under test, and keeps the passes of a loop apart.
        sim.clearFrames();
    }

    // The cells that the reads sent to the slot asked for, in order; other frames as -command.
    std::vector<int> cellsRead() {
        std::vector<int> cells;
        for (const QByteArray& f : sim.frameBytes()) {
            const auto b = [&](int i) { return static_cast<uint8_t>(f.at(i)); };
            // The 17 here is the command byte of a cell read, not the classic module's type code.
            // The cell number is little-endian in bytes 2 and 3: 12 and 1 give 12 + 256 * 1 = 268.
            // A frame with command 17 but a nonzero tail is no plain read and shows up as -17.
            if (b(0) == 17 && f == Bytes({17, b(1), b(2), b(3), 0, 0, 0, 0}))
                cells.push_back(b(2) + 256 * b(3));
            else
                cells.push_back(-b(0));
        }
        return cells;
    }

    // A fault that silences the module's reads number `from` (1-based) and the one retry after it.
    void silenceRead(int slot, int from) {
        // With from = 6, five frames pass and the sixth and seventh go unanswered, which are the
        // read and its retry. Fewer than two silent frames would let the retry succeed and hide
        // the failure.
        sim.addStandingFault(
            {.kind = sim::FaultKind::Silence, .frames = 2, .device = 0, .slot = slot, .after = from - 1});
    }

    IrModuleState& state() { return ctx.get<IrModuleState>(); }
    CalibrationTables& tables() { return ctx.get<CalibrationTables>(); }

    // Expected texts such as "2.5" are written with the English decimal point.
    EnglishLocale locale;
    // The tests also use these copies as the source of expected values, so a test that edits one
    // must write it to the simulator again before reading.
    sim::SimInfraredMemory classicMemory = sim::ClassicInfraredMemory();
    sim::SimInfraredMemory quarelMemory = sim::QuarelInfraredMemory();
    sim::UnitScenario units{sim};
    FakeMainWindow mainWindow{ctx};
    IrReaderWindow window;
    QStringList statuses;
    QList<bool> statusBarRefreshes;
    QList<bool> busyWhenButtonsSet;
    QList<bool> command7;
    int menuRefreshes = 0;
};

// Averaging time cells lie 16 apart: ten channels give 268, 284 and so on up to 268 + 16 * 9 =
// 412.
std::vector<int> Averaging(int channels) {
    std::vector<int> cells;
    for (int k = 0; k < channels; ++k)
        cells.push_back(268 + 16 * k);
    return cells;
}

// The first list is taken by value because it is extended and returned; the second is only read.
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Settings readers ----

TEST_F(Readers, ClassicSettingsReaderFillsTheStateInItsOrder) {
    selectSlot(ClassicSlot);
    EXPECT_TRUE(classic::CzytajNastawyIR(ctx, window));

    // The order is part of the check: eleven single cells, then the ten averaging times.
    // silenceRead counts positions in this same list, so a change of order also moves the faults
    // of the next test.
    EXPECT_EQ(cellsRead(), Concat({1, 14, 256, 60, 264, 15, 16, 17, 18, 19, 61}, Averaging(10)));
    const IrModuleState& s = state();
    EXPECT_EQ(s.CalibrationDate, QDate(2024, 3, 9));
    EXPECT_EQ(s.ChannelRange, 8);
    EXPECT_EQ(s.ChannelGasType, 5);
    EXPECT_EQ(s.ChannelUnit, 0);
    EXPECT_EQ(s.ZeroShift, 20);
    EXPECT_EQ(s.Divider, 1);
    EXPECT_EQ(s.Rounder, 1);
    EXPECT_EQ(s.SecondRounder, 10);
    EXPECT_EQ(s.Ch4Compensation, 12);
    EXPECT_EQ(s.O2Compensation, 3);
    EXPECT_EQ(s.X20Signal, 127155);
    EXPECT_EQ(s.AveragingTimes[0], 10);
    EXPECT_EQ(s.AveragingTimes[9], 20);
    // Busy stays set for the caller to clear; the status bar is refreshed once.
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    // One call, made while the flag was set. The grid and curve readers make a second call after
    // clearing it.
    EXPECT_EQ(busyWhenButtonsSet, QList<bool>({true}));
    EXPECT_EQ(menuRefreshes, 1);
    EXPECT_EQ(statusBarRefreshes, QList<bool>({false}));
}

// A failed read leaves its setting and the reader goes on with the next one.
TEST_F(Readers, ClassicSettingsReaderGoesOnPastAFailedRead) {
    selectSlot(ClassicSlot);
    // The 7 is a marker. The module's cell 15 is set to zeros below, so a divider still at 7
    // proves that the failed read wrote nothing, neither the 0 nor its replacement 1.
    state().Divider = 7;
    sim.configure([](sim::SimModel& m) { m.setCell(0, ClassicSlot, 15, {0, 0, 0, 0}); });
    silenceRead(ClassicSlot, 6); // cell 15
    EXPECT_FALSE(classic::CzytajNastawyIR(ctx, window)) << "it goes on, and tells that a cell was not read";
    EXPECT_EQ(state().Divider, 7);
    EXPECT_EQ(state().SecondRounder, 10);
    EXPECT_EQ(state().AveragingTimes[9], 20);

    // Read again with the link back: a divider of 0 is read as 1.
    sim.clearFaults();
    EXPECT_TRUE(classic::CzytajNastawyIR(ctx, window));
    EXPECT_EQ(state().Divider, 1);
}

TEST_F(Readers, QuarelSettingsReaderFillsTheStateInItsOrder) {
    selectSlot(QuarelSlot);
    EXPECT_TRUE(quarel::CzytajNastawyIR(ctx));

    // The -9 is a frame with command 9 sent between the cell reads. Cell 268 is listed twice: once
    // as the first averaging time from Averaging(10), and once more as the last read of all.
    const std::vector<int> expected =
        Concat(Concat({1, 14, 66, 67, -9, 256, 60, 264, 15, 16, 17, 18, 79, 19, 80, 62}, Averaging(10)),
               {7, 8, 9, 4, 61, 268});
    EXPECT_EQ(cellsRead(), expected);
    const IrModuleState& s = state();
    EXPECT_EQ(s.ChannelRange, 40);
    EXPECT_EQ(s.SelectedRange, 0);
    EXPECT_EQ(s.SubrangeScale, 1);
    EXPECT_EQ(s.SubrangeCount, 2);
    EXPECT_EQ(s.Subrange1Span, 50);
    EXPECT_EQ(s.Subrange1Rounder, 5);
    EXPECT_EQ(s.Subrange2Span, 25);
    EXPECT_EQ(s.Subrange2Rounder, 1);
    EXPECT_EQ(s.ModuleMajorVersion, 2) << "identification byte 2 is 1, plus one for type 21";
    EXPECT_EQ(s.ChannelGasType, 6);
    EXPECT_EQ(s.CoCompensation, 7);
    EXPECT_EQ(s.X20Signal, 1700000) << "X2 of point 1, cell 80";
    EXPECT_EQ(s.AtmosphericPressure, 10130);
    EXPECT_EQ(s.PressureSourceFlag, 255);
    EXPECT_FALSE(s.PressureLocked);
    EXPECT_EQ(s.AveragingTimes[3], 5);
    EXPECT_EQ(s.Potentiometer1, 120);
    EXPECT_EQ(s.Potentiometer2, 130);
    EXPECT_EQ(s.Amplitude1, 590000);
    EXPECT_EQ(s.Amplitude2, 560000);
    EXPECT_EQ(s.LampDac, 2048);
    EXPECT_EQ(s.ModulationFrequency, 10);
    EXPECT_EQ(s.ModulationDuty, 50);
    EXPECT_EQ(s.CalibrationGasCode, 255);
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    // Just two status texts appear, whatever the number of cells: one while reading and a closing
    // one, which the other quarel readers also leave last.
    EXPECT_EQ(statuses, QStringList({"<frmQYRA_011>", "<TxtMDIG_043>"}));
}

TEST_F(Readers, QuarelSettingsReaderReadsSubrangesAndTheLock) {
    struct Case {
        // Byte 0 carries the range of 40, byte 2 the selected range and byte 3 the subrange count.
        // A selected range of 1 or 2 gives scale 10, while 0 gives scale 1. A count of 3 is read
        // as 0, a count of 2 is kept.
        sim::Cell range;
        uint8_t pressureFlag;
        int selected;
        int scale;
        int count;
        bool locked;
    };
    const Case cases[] = {
        {{40, 0, 5, 2}, 255, 0, 1, 2, false}, // byte 2 above 2 is read as 0
        {{40, 0, 1, 3}, 85, 1, 10, 0, true},
        {{40, 0, 2, 2}, 0, 2, 10, 2, false},
    };
    for (const Case& c : cases) {
        sim.configure([&](sim::SimModel& m) {
            m.setCell(0, QuarelSlot, 14, c.range);
            // The first two bytes make 0xA792 little-endian, which is 42898; without the top bit
            // (32768) that leaves the expected 10130. Byte 2 is the pressure flag: 85 locks the
            // pressure, 255 and 0 do not, and the raw flag is stored in each case.
            m.setCell(0, QuarelSlot, 62, {0x92, 0xA7, c.pressureFlag, 90});
        });
        // Selecting the slot again also clears the frame log, so each case starts like a fresh
        // read.
        selectSlot(QuarelSlot);
        EXPECT_TRUE(quarel::CzytajNastawyIR(ctx));
        EXPECT_EQ(state().SelectedRange, c.selected);
        EXPECT_EQ(state().SubrangeScale, c.scale);
        EXPECT_EQ(state().SubrangeCount, c.count);
        EXPECT_EQ(state().PressureLocked, c.locked);
        EXPECT_EQ(state().PressureSourceFlag, c.pressureFlag);
        EXPECT_EQ(state().AtmosphericPressure, 10130);
    }
}

// ---- The grid readers ----

TEST_F(Readers, ReadCalPointsFillsTheGridFromTheActivePoints) {
    for (const IrGeneration gen : {IrGeneration::Classic, IrGeneration::Quarel}) {
        const bool isClassic = gen == IrGeneration::Classic;
        SCOPED_TRACE(isClassic ? "classic" : "quarel");
        selectSlot(isClassic ? ClassicSlot : QuarelSlot);
        // Both generations run in one fixture, so the calls recorded for the classic pass must go
        // before the quarel pass is compared with {true, false}.
        busyWhenButtonsSet.clear();
        CalibrationGrid grid;
        EXPECT_TRUE(ReadCalPointsIntoGrid(ctx, gen, grid, window));

        const sim::SimInfraredMemory& m = isClassic ? classicMemory : quarelMemory;
        std::vector<int> cells;
        for (int p = 1; p <= 11; ++p) {
            // Each point is read whole before the next one: concentration, X1, X2. Point 1 uses
            // cells 20, 40 and 80, and point 11 uses 30, 50 and 90.
            cells.insert(cells.end(), {19 + p, 39 + p, 79 + p});
            const CalibrationGridRow& r = grid.row(p);
            EXPECT_EQ(r.Check2, p <= 5) << p;
            EXPECT_EQ(r.txtStezenie, QString::number(m.points[p - 1].concentration)) << p;
            EXPECT_EQ(r.Text2, FormatDigitGroups(m.points[p - 1].x1)) << p;
            EXPECT_EQ(r.Text21, FormatDigitGroups(m.points[p - 1].x2)) << p;
            // Ticks go to two places, the grid row and column 2 of the flag table; column 3
            // belongs to the factory points.
            EXPECT_EQ(tables().CalPointFlags(p, 2), p <= 5 ? FlagInUse : FlagNotInUse);
        }
        EXPECT_EQ(cellsRead(), cells);
        EXPECT_EQ(grid.row(2).Text2, isClassic ? "339 567" : "1 923 157");
        // The buttons are set once while busy and once after the flag is cleared, so unlike the
        // settings readers this one leaves nothing for the caller to clear.
        EXPECT_EQ(busyWhenButtonsSet, QList<bool>({true, false}));
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

// Row 1 is the zero point once all rows were read; a point's byte 3 of 255 unticks its row whatever
// it holds; % modules show ppm divided by 10000.
TEST_F(Readers, ReadFactoryPointsShowsPercentAndForcesTheZeroPoint) {
    classicMemory.unit = 1;
    // Point 1 is deliberately wrong for a zero point: 300 ppm and not in use. The row must still
    // end as "0" and ticked, so the values checked below cannot come from the module.
    classicMemory.factoryPoints[0] = {300, false, 127000, 127000};
    classicMemory.factoryPoints[1] = {25000, true, 338000, 127000};
    classicMemory.factoryPoints[2] = {50000, false, 451000, 127000};
    // SetUp loaded the memory before these edits, so the changed points have to be written to the
    // model again.
    sim.configure([&](sim::SimModel& m) { sim::WriteInfraredMemory(m, 0, ClassicSlot, classicMemory); });
    selectSlot(ClassicSlot);
    // The settings reader is not run here, so the unit is set by hand. With 1 the grid shows
    // percent: 25000 / 10000 is "2.5" and 50000 / 10000 is "5".
    state().ChannelUnit = 1;
    CalibrationGrid grid;
    EXPECT_TRUE(ReadFactoryPointsIntoGrid(ctx, IrGeneration::Classic, grid, window));

    // Factory points keep the three-cell pattern at other bases: 100, 120 and 140 for point 1, up
    // to 110, 130 and 150 for point 11.
    EXPECT_EQ(cellsRead()[0], 100);
    EXPECT_EQ(cellsRead()[1], 120);
    EXPECT_EQ(cellsRead()[2], 140);
    EXPECT_TRUE(grid.row(1).Check2);
    EXPECT_EQ(grid.row(1).txtStezenie, "0");
    EXPECT_EQ(tables().CalPointFlags(1, 3), FlagInUse);
    EXPECT_EQ(grid.row(2).txtStezenie, "2.5");
    EXPECT_TRUE(grid.row(2).Check2);
    EXPECT_EQ(grid.row(3).txtStezenie, "5");
    EXPECT_FALSE(grid.row(3).Check2);
    EXPECT_EQ(tables().CalPointFlags(3, 3), FlagNotInUse);
    EXPECT_EQ(grid.row(2).Text2, "338 000");
    EXPECT_EQ(tables().CalPointFlags(2, 2), FlagNotInUse) << "the factory flags stay out of column 2";
}

// With the link down the first read fails: the classic grid stays as it was, the quarel grid was
// emptied before the reads.
TEST_F(Readers, LinkDownAtRowOneKeepsTheClassicGridAndLeavesTheQuarelGridEmpty) {
    const CalibrationGrid before = GridOf({{true, "0", "1 000", "2 000"}, {true, "500", "3 000", "2 000"}});
    for (const IrGeneration gen : {IrGeneration::Classic, IrGeneration::Quarel}) {
        const bool isClassic = gen == IrGeneration::Classic;
        SCOPED_TRACE(isClassic ? "classic" : "quarel");
        const int slot = isClassic ? ClassicSlot : QuarelSlot;
        selectSlot(slot);
        // Removes the standing fault that the classic pass left on its own slot.
        sim.clearFaults();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .device = 0, .slot = slot});
        // A fresh copy for each generation, so that before stays intact as the yardstick for all
        // rows.
        CalibrationGrid grid = before;
        EXPECT_FALSE(ReadCalPointsIntoGrid(ctx, gen, grid, window));

        // The two entries are one cell: the read of point 1's concentration and its retry. Cells
        // 40 and 80 are not asked for after that.
        EXPECT_EQ(cellsRead(), std::vector<int>({20, 20})) << "one read, two attempts, then the loop stops";
        for (int p = 1; p <= 11; ++p) {
            const CalibrationGridRow& r = grid.row(p);
            // The conditional yields a temporary row, whose lifetime the const reference extends
            // to the end of the loop body. An empty row is what the quarel grid must show.
            const CalibrationGridRow& was = isClassic ? before.row(p) : CalibrationGridRow{};
            EXPECT_EQ(r.Check2, was.Check2) << p;
            EXPECT_EQ(QStringList({r.txtStezenie, r.Text2, r.Text21}),
                      QStringList({was.txtStezenie, was.Text2, was.Text21}))
                << p;
        }
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

// A failure part way leaves the rows read so far and does not force the zero point.
TEST_F(Readers, ReadCalPointsStopsWhereTheLinkFails) {
    selectSlot(ClassicSlot);
    // Two full rows take six reads, the seventh fetches row 3's concentration and the eighth is
    // its X1. That is why row 3 ends half filled, with "1000" beside the old "x".
    silenceRead(ClassicSlot, 8); // row 3's X1 (cells 20, 40, 80, 21, 41, 81, 22, 42)
    CalibrationGrid grid = GridOf({{false, "x", "x", "x"}, {false, "x", "x", "x"}, {false, "x", "x", "x"}});
    EXPECT_FALSE(ReadCalPointsIntoGrid(ctx, IrGeneration::Classic, grid, window));
    EXPECT_EQ(grid.row(2).Text21, "127 155");
    EXPECT_EQ(grid.row(3).txtStezenie, "1000");
    EXPECT_EQ(grid.row(3).Text2, "x");
    EXPECT_TRUE(grid.row(1).Check2) << "point 1 is in use in the module";
    // GridOf was given three rows, so row 4 was empty beforehand and must still be empty.
    EXPECT_EQ(grid.row(4).txtStezenie, "");
}

// ---- The curve readers ----

TEST_F(Readers, ClassicCurveReaderFillsTheTablesForTheChart) {
    selectSlot(ClassicSlot);
    EXPECT_TRUE(classic::CzytajCharakterystykeIR(ctx, window));

    const CalibrationTables& t = tables();
    for (int i = 0; i < 256; ++i) {
        // Curve indexes count from 0 and points from 1. Column 3 holds the active curve and column
        // 4 the factory curve; ASSERT stops at the first wrong entry instead of reporting up to
        // 256 of them.
        ASSERT_EQ(t.CalCurve(i, 3), classicMemory.activeCurve[i]) << i;
        ASSERT_EQ(t.CalCurve(i, 4), classicMemory.factoryCurve[i]) << i;
    }
    for (int p = 1; p <= 11; ++p) {
        // Columns 3 and 4 take concentration and X1 of the active points, columns 5, 6 and 8 take
        // concentration, X1 and X2 of the factory points. X2 of the active points is not read
        // here.
        EXPECT_EQ(t.CalPoints(p, 3), classicMemory.points[p - 1].concentration);
        EXPECT_EQ(t.CalPoints(p, 4), classicMemory.points[p - 1].x1);
        EXPECT_EQ(t.CalPoints(p, 5), classicMemory.factoryPoints[p - 1].concentration);
        EXPECT_EQ(t.CalPoints(p, 6), classicMemory.factoryPoints[p - 1].x1);
        EXPECT_EQ(t.CalPoints(p, 8), classicMemory.factoryPoints[p - 1].x2);
        EXPECT_EQ(t.CalPointFlags(p, 2), p <= 5 ? FlagInUse : FlagNotInUse);
        EXPECT_EQ(t.CalPointFlags(p, 3), p <= 5 ? FlagInUse : FlagNotInUse);
    }
    EXPECT_TRUE(t.CurveLoaded);
    // One text per curve entry and per point, 534 in all. It is an ASSERT because the lines below
    // index into the list: 511 is the last factory curve entry and 512 the first active point.
    ASSERT_EQ(statuses.size(), 256 + 256 + 11 + 11);
    EXPECT_EQ(statuses[0], "<TxtQYR_020> #0 (1/4)");
    EXPECT_EQ(statuses[511], "<TxtQYR_020> #255 (2/4)");
    EXPECT_EQ(statuses[512], "<TxtQYR_020> #1 (3/4)");
    EXPECT_EQ(statuses.back(), "<TxtQYR_020> #11 (4/4)");
    EXPECT_EQ(statusBarRefreshes, QList<bool>({false}));
    // Command 7 is switched off for the duration of the read and on again at the end.
    EXPECT_EQ(command7, QList<bool>({false, true}));
    EXPECT_EQ(busyWhenButtonsSet, QList<bool>({true, false}));
    const std::vector<int> cells = cellsRead();
    // Two curves of 256 cells, 11 points of two cells and 11 of three make 512 + 22 + 33 = 567
    // reads. The active curve starts at cell 768 and the factory curve at 512.
    EXPECT_EQ(cells.size(), 256u * 2 + 11 * 2 + 11 * 3);
    EXPECT_EQ(cells[0], 768);
    EXPECT_EQ(cells[256], 512);
    EXPECT_EQ(std::vector<int>(cells.begin() + 512, cells.begin() + 516), std::vector<int>({20, 40, 21, 41}));
    EXPECT_EQ(std::vector<int>(cells.end() - 3, cells.end()), std::vector<int>({110, 130, 150}));
}

TEST_F(Readers, QuarelCurveReaderShowsItsOwnStatusTexts) {
    selectSlot(QuarelSlot);
    EXPECT_TRUE(quarel::ReadCalibrationCurves(ctx));
    EXPECT_EQ(tables().CalCurve(0, 3), quarelMemory.activeCurve[0]);
    EXPECT_EQ(tables().CalCurve(255, 4), quarelMemory.factoryCurve[255]);
    EXPECT_EQ(tables().CalPoints(5, 3), 10000);
    EXPECT_EQ(tables().CalPointFlags(6, 3), FlagNotInUse);
    EXPECT_TRUE(tables().CurveLoaded);
    EXPECT_EQ(statuses[0], "Reading calibration data #0 active curve");
    EXPECT_EQ(statuses[256], "Reading calibration data #0 factory curve");
    // Both curves take indexes 0 to 511, the 11 active points 512 to 522, so the factory points
    // begin at 523.
    EXPECT_EQ(statuses[512], "Reading calibration gases #1");
    EXPECT_EQ(statuses[523], "Reading factory calibration gases #1");
    EXPECT_EQ(statuses.back(), "<TxtMDIG_043>");
}

// A failed read does not stop the curve readers, but the tables do not count as loaded.
TEST_F(Readers, CurveReadersGoOnPastAFailedReadButLeaveCurveLoadedClear) {
    selectSlot(QuarelSlot);
    // The -1 marks an entry that must survive: the failed read may not overwrite it, while entry
    // 11 after it is filled as usual.
    tables().CalCurve(10, 3) = -1;
    silenceRead(QuarelSlot, 11); // active curve point 10
    EXPECT_FALSE(quarel::ReadCalibrationCurves(ctx));
    EXPECT_EQ(tables().CalCurve(10, 3), -1);
    EXPECT_EQ(tables().CalCurve(11, 3), quarelMemory.activeCurve[11]);
    // This is the last cell of the whole run, so the reader did reach its end. CurveLoaded
    // therefore reports that each read succeeded, not that the run finished.
    EXPECT_EQ(tables().CalPoints(11, 8), quarelMemory.factoryPoints[10].x2);
    EXPECT_FALSE(tables().CurveLoaded);
}

TEST_F(Readers, FactoryPointsOfTheQuarelRun) {
    selectSlot(QuarelSlot);
    EXPECT_TRUE(quarel::ReadFactoryPoints(ctx));
    for (int p = 1; p <= 11; ++p) {
        EXPECT_EQ(tables().CalPoints(p, 5), quarelMemory.factoryPoints[p - 1].concentration);
        EXPECT_EQ(tables().CalPoints(p, 6), quarelMemory.factoryPoints[p - 1].x1);
        EXPECT_EQ(tables().CalPoints(p, 8), quarelMemory.factoryPoints[p - 1].x2);
        EXPECT_EQ(tables().CalPointFlags(p, 3), p <= 5 ? FlagInUse : FlagNotInUse);
    }
    // Eleven points of three cells each. Run alone, this reader shows the same texts as the last
    // stage of the curve reader.
    EXPECT_EQ(cellsRead().size(), 33u);
    EXPECT_EQ(statuses.front(), "Reading factory calibration gases #1");
    EXPECT_EQ(statuses.back(), "<TxtMDIG_043>");
}

// The points of a % module, read into the grid with the locale's separator, pass the calibration
// checks as they stand, in both generations and either locale.
class ReadersInEachLocale : public InEachLocale<Readers> {};

TEST_P(ReadersInEachLocale, PercentPointsReadThenPassTheCalibrationChecks) {
    for (const IrGeneration gen : {IrGeneration::Classic, IrGeneration::Quarel}) {
        const bool isClassic = gen == IrGeneration::Classic;
        SCOPED_TRACE(isClassic ? "classic" : "quarel");
        selectSlot(isClassic ? ClassicSlot : QuarelSlot);
        state().ChannelUnit = 1;
        // Clears what the classic pass read, so the quarel checks see only points of their own
        // module.
        tables() = CalibrationTables{};
        CalibrationGrid grid;
        grid.Text5 = QStringLiteral("1%");
        EXPECT_TRUE(ReadCalPointsIntoGrid(ctx, gen, grid, window));
        // The second points hold 500 and 2500 ppm, shown as 0.05 and 0.25 percent. inLocale
        // supplies the separator that the checks must later parse back.
        EXPECT_EQ(grid.row(2).txtStezenie, inLocale(isClassic ? "0.05" : "0.25"));
        // Only messages raised by the checks themselves may count in the final comparison.
        ctx.ui().clearShown();
        if (isClassic) {
            EXPECT_TRUE(classic::PoprawneDaneDoKalibracji(ctx, grid));
        } else {
            // The quarel checks work on entries as well as the grid, so the grid is copied to the
            // entries first; the classic check takes the grid directly.
            quarel::CopyGridToEntries(ctx, grid);
            EXPECT_TRUE(quarel::CheckCalibrationEntries(ctx, grid));
        }
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ReadersInEachLocale, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
