// The multipoint calibration of the stand-alone analysers without a unit: the checks of the points
// and their messages, the sort question, the range coverage and the characteristic tables.
#include "IrFixture.h"
#include "ir_module/CalibrationCurve.h"
#include "standalone/StandaloneCalibration.h"
#include "standalone/StandaloneLive.h"

using namespace tervo;
using namespace tervo::test;
namespace sa = tervo::standalone;

namespace {

// Every test runs in an English and a comma locale: the grid's numbers are read in either.
class Standalone : public InEachLocale<IrTest> {
protected:
    // A channel in ppm with the step and no decimals.
    void SetUp() override {
        IrTest::SetUp();
        state().ChannelRange = 10;
        state().ChannelDecimals = 0;
        state().ChannelUnit = 0;
        state().Divider = 1;
        state().ChannelGasType = 4;
    }
    // Points 1, 2, ... used, with concentration, X1 and X2; the other points unused.
    struct P {
        int c, x1, x2;
    };
    void SetPoints(std::initializer_list<P> points) {
        int p = 1;
        for (const P& pt : points) {
            tables().CalPoints(p, 1) = pt.c;
            tables().CalPoints(p, 2) = pt.x1;
            tables().CalPoints(p, 7) = pt.x2;
            tables().CalPointFlags(p, 1) = FlagInUse;
            ++p;
        }
    }
    double Entry(int i) { return tables().CalCurve(i, 2); }
};

TEST_P(Standalone, ChecksStopAtTheFirstFailureWithItsMessage) {
    struct Case {
        const char* name;
        int approximation;
        int unit;
        CalibrationGrid grid;
        const char* message; // nullptr: passes
        std::optional<GridFocus> focus;
    };
    const std::vector<Case> cases = {
        {"range unset comes first", 0, 0, GridOf({{true, "", "x", "x"}}, "???"), "TxtMsg_028", {}},
        {"unit other than ppm or %", 0, 2, GridOf({{true, "0", "1", "1700000"}, {true, "5", "2", "1700000"}}),
         "TxtMsg_028", {}},
        {"two points pass the linear count", 0, 0,
         GridOf({{true, "0", "1", "1700000"}, {true, "5", "2", "1700000"}}), nullptr, {}},
        {"two points fail the non-linear count", 1, 0,
         GridOf({{true, "0", "1", "1700000"}, {true, "5", "2", "1700000"}}), "TxtMsg_029", {}},
        {"empty concentration of a used row", 0, 0,
         GridOf({{true, "0", "1", "1700000"}, {true, "", "2", "1700000"}, {false, "", "x", "x"}}), "TxtMsg_030",
         GridFocus{2, GridBox::txtStezenie}},
        {"negative concentration", 0, 0, GridOf({{true, "0", "1", "1700000"}, {true, "-5", "2", "1700000"}}),
         "TxtMsg_030", GridFocus{2, GridBox::txtStezenie}},
        {"X2 not a number", 0, 0, GridOf({{true, "0", "1", "1700000"}, {true, "5", "2", "abc"}}), "TxtMsg_031",
         GridFocus{2, GridBox::Text21}},
        {"X2 equal to the normalisation constant", 0, 0,
         GridOf({{true, "0", "1", "1700000"}, {true, "5", "2", "3 910 000"}}), "TxtMsg_031",
         GridFocus{2, GridBox::Text21}},
        {"X2 equal to the infrared modules' constant is fine here", 0, 0,
         GridOf({{true, "0", "1", "1607000"}, {true, "5", "2", "1700000"}}), nullptr, {}},
        {"same concentration, the later row focused", 0, 0,
         GridOf({{true, "0", "1", "1700000"}, {true, "100", "2", "1700000"}, {true, "100", "3", "1700000"}}),
         "TxtMsg_032", GridFocus{3, GridBox::txtStezenie}},
        {"same X1 by value", 0, 0,
         GridOf({{true, "0", "1", "1700000"}, {true, "5", "5000", "1700000"}, {true, "6", "5000.0", "1700000"}}),
         "TxtMsg_033", GridFocus{3, GridBox::Text2}},
    };
    for (const Case& c : cases) {
        ctx.ui().clearShown();
        tables().ApproximationType = c.approximation;
        state().ChannelUnit = c.unit;
        CalibrationGrid grid = c.grid;
        const bool passed = sa::PoprawneDaneDoKalibracji(ctx, StandaloneVariant::Tcd, grid);
        EXPECT_EQ(passed, c.message == nullptr) << c.name;
        EXPECT_EQ(ctx.ui().shownKeys(), c.message ? QStringList{QLatin1String(c.message)} : QStringList{}) << c.name;
        EXPECT_EQ(grid.Focus, c.focus) << c.name;
        if (c.message) {
            EXPECT_EQ(ctx.ui().shown().front().titleKey, "TxtMsg_027") << c.name;
        }
    }
}

// frmVorido takes X1 as it is, so an X2 equal to the normalisation constant is no reason to refuse it.
TEST_P(Standalone, OnlyTheNormalisingVariantsRefuseAnX2EqualToTheConstant) {
    tables().ApproximationType = 0;
    for (const auto& [v, refused] : {std::pair{StandaloneVariant::Tcd, true}, std::pair{StandaloneVariant::Drupa, true},
                                     std::pair{StandaloneVariant::Vorido, false}}) {
        SCOPED_TRACE(StandaloneWindowName(v).toStdString());
        ctx.ui().clearShown();
        CalibrationGrid grid = GridOf({{true, "0", "900", "1700000"}, {true, "5", "800", "3 910 000"}});
        // Past the checks of the points the run asks about the range the points do not cover.
        if (!refused)
            ctx.ui().queueAnswer(MsgResult::Cancel);
        EXPECT_EQ(sa::Kalibruj(ctx, v, grid, {}), sa::CalibrationRunEnd::Refused);
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{refused ? "TxtMsg_031" : "TxtMsg_035"});
        EXPECT_EQ(ctx.ui().pendingAnswers(), 0);
    }
}

TEST_P(Standalone, OutOfOrderPointsAreSortedOnlyAfterYes) {
    const CalibrationGrid unsorted = GridOf(
        {{true, "0", "100", "1700000"}, {true, "500", "300", "1710000"}, {true, "100", "200", "1720000"}});
    CalibrationGrid grid = unsorted;
    ctx.ui().queueAnswer(MsgResult::No);
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Tcd, grid, {}), sa::CalibrationRunEnd::Refused);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_032"});
    EXPECT_EQ(grid.row(2).txtStezenie, "500");

    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_TRUE(classic::SortujPunktyKalibracyjne(ctx, grid));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_032"}); // one question for two swaps
    EXPECT_EQ(grid.row(2).txtStezenie, "100");
    EXPECT_EQ(grid.row(2).Text2, "200");
    EXPECT_EQ(grid.row(2).Text21, "1720000");
    EXPECT_EQ(grid.row(3).txtStezenie, "500");
}

TEST_P(Standalone, FallingSignalsOfTheFallingVariant) {
    CalibrationGrid grid = GridOf({{true, "0", "900", "0"}, {false, "5", "950", "0"}, {true, "9", "800", "0"}});
    EXPECT_TRUE(sa::SygnalyKalibracyjneMalejace(ctx, grid));
    grid.row(3).Text2 = "901";
    EXPECT_FALSE(sa::SygnalyKalibracyjneMalejace(ctx, grid));
    EXPECT_EQ(grid.Focus, (GridFocus{3, GridBox::Text2}));
}

TEST_P(Standalone, RangeCoverageByVariant) {
    // frmTCD and frmVorido: FS = step x 250 / (divider x 10^decimals) = 6 x 250 = 1500; 0.7 FS = 1050.
    // frmDrupa: FS = 256 x step = 1536; 0.7 FS = 1075.2.
    state().ChannelRange = 6;
    struct Case {
        StandaloneVariant v;
        int concentration;
        bool covered;
    };
    for (const Case& c : std::vector<Case>{{StandaloneVariant::Tcd, 1000, false},
                                           {StandaloneVariant::Tcd, 1050, false},
                                           {StandaloneVariant::Vorido, 1051, true},
                                           {StandaloneVariant::Drupa, 1075, false},
                                           {StandaloneVariant::Drupa, 1076, true}}) {
        SetPoints({{0, 1, 1700000}, {c.concentration, 2, 1700000}});
        EXPECT_EQ(sa::PokrycieZakresu(ctx, c.v), c.covered) << c.concentration;
    }
    // In % the full scale is 10000 times larger: 1500 % in ppm.
    state().ChannelUnit = 1;
    SetPoints({{0, 1, 1700000}, {10500001, 2, 1700000}});
    EXPECT_TRUE(sa::PokrycieZakresu(ctx, StandaloneVariant::Tcd));
}

TEST_P(Standalone, LinearTableExtendsTheEndSegments) {
    // Points (0 ppm, 100000 uV) and (1000 ppm, 600000 uV), X2 = X20 so the normalisation keeps X1:
    // y = 100000 + 500 x with x = 10 i, so entry i = 100000 + 5000 i, also above the last point.
    tables().ApproximationType = 0;
    for (StandaloneVariant v : {StandaloneVariant::Tcd, StandaloneVariant::Drupa}) {
        SetPoints({{0, 100000, 1700000}, {1000, 600000, 1700000}});
        EXPECT_TRUE(sa::ObliczAproksymacje(ctx, v));
        EXPECT_EQ(state().X20Signal, 1700000);
        for (const auto& [i, y] : std::vector<std::pair<int, double>>{
                 {0, 100000}, {1, 105000}, {50, 350000}, {100, 600000}, {255, 1375000}})
            EXPECT_EQ(Entry(i), y) << i;
        EXPECT_EQ(tables().CalCurve(255, 1), 2550);
    }
}

TEST_P(Standalone, ConcentrationsOfTheEntriesByVariant) {
    // frmTCD: x = F x i x step / 10^decimals; frmDrupa: x = i x step whatever the unit.
    tables().ApproximationType = 0;
    state().ChannelDecimals = 1;
    state().ChannelUnit = 1;
    SetPoints({{0, 100000, 1700000}, {2000000, 600000, 1700000}});
    sa::ObliczAproksymacje(ctx, StandaloneVariant::Tcd);
    EXPECT_EQ(tables().CalCurve(3, 1), 30000); // 10000 x 3 x 10 / 10
    sa::ObliczAproksymacje(ctx, StandaloneVariant::Drupa);
    EXPECT_EQ(tables().CalCurve(3, 1), 30);
}

TEST_P(Standalone, EntryConcentrationsAreFTimesITimesStepOverTenToTheDecimalsInThatOrder) {
    // Whole numbers divided once by a power of ten are the nearest doubles of the decimal results;
    // multiplied by 0.1 first, 3 x 1 would give 0.30000000000000004.
    tables().ApproximationType = 0;
    const struct {
        StandaloneVariant v;
        int unit, decimals, step, entry;
        double x;
    } cases[] = {
        {StandaloneVariant::Tcd, 0, 1, 1, 3, 0.3},
        {StandaloneVariant::Vorido, 0, 1, 3, 212, 63.6},
        {StandaloneVariant::Vorido, 0, 3, 7, 9, 0.063},
        {StandaloneVariant::Tcd, 1, 2, 3, 100, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        state().ChannelUnit = c.unit;
        state().ChannelDecimals = c.decimals;
        state().ChannelRange = c.step;
        SetPoints({{0, 600000, 1700000}, {100, 100125, 1700000}});
        sa::ObliczAproksymacje(ctx, c.v);
        EXPECT_EQ(tables().CalCurve(c.entry, 1), c.x);
    }
    // Entry 212 of step 3 with one decimal: 600000 - 4998.75 x 63.6 = 282079.5 exactly, rounded to even.
    state().ChannelUnit = 0;
    state().ChannelDecimals = 1;
    state().ChannelRange = 3;
    sa::ObliczAproksymacje(ctx, StandaloneVariant::Vorido);
    EXPECT_EQ(Entry(212), 282080);
}

TEST_P(Standalone, NormalisationWithKAndX20) {
    // s = K - (K - X20)(K - X1)/(K - X2) = 3910000 - 2210000 x 1910000 / 2110000 = 1909478.67 -> 1909479.
    tables().ApproximationType = 0;
    SetPoints({{0, 2000000, 1700000}, {1000, 2000000, 1800000}});
    sa::ObliczAproksymacje(ctx, StandaloneVariant::Drupa);
    EXPECT_EQ(tables().CalPointSignals(1, 2), 2000000);
    EXPECT_EQ(tables().CalPointSignals(2, 2), 1909479);
    // frmVorido takes X1 as it is.
    sa::ObliczAproksymacje(ctx, StandaloneVariant::Vorido);
    EXPECT_EQ(tables().CalPointSignals(2, 2), 2000000);
}

TEST_P(Standalone, PowerLawThroughThreePointsWithTheWholeCoefficientOfTcd) {
    // y = A x + B x^r + C through (0, 100000), (500, 800000), (1000, 1300000) with r = 0.78 (CO, held
    // in single precision); frmDrupa passes through the points exactly, frmTCD rounds B to 5549 first.
    tables().ApproximationType = 1;
    struct Case {
        StandaloneVariant v;
        std::vector<std::pair<int, double>> entries;
    };
    const std::vector<Case> cases = {
        {StandaloneVariant::Drupa,
         {{1, 133298}, {10, 300079}, {25, 508237}, {50, 800000}, {75, 1059492}, {100, 1300000}, {255, 2583794}}},
        {StandaloneVariant::Tcd, {{1, 133295}, {10, 300064}, {25, 508205}, {50, 799946}, {75, 1059418}, {255, 2583602}}},
    };
    for (const Case& c : cases) {
        SetPoints({{0, 100000, 1700000}, {500, 800000, 1700000}, {1000, 1300000, 1700000}});
        EXPECT_TRUE(sa::ObliczAproksymacje(ctx, c.v));
        for (const auto& [i, y] : c.entries)
            EXPECT_EQ(Entry(i), y) << StandaloneWindowName(c.v).toStdString() << " entry " << i;
    }
}

TEST_P(Standalone, TheSuccessTestOfEachVariant) {
    tables().ApproximationType = 0;
    struct Case {
        const char* name;
        StandaloneVariant v;
        std::vector<P> points;
        bool accepted;
    };
    const std::vector<Case> cases = {
        // X2 = 2500000 turns X1 = 1100000 into 3910000 - 2210000 x 2810000 / 1410000 = -494326.
        {"normalised signals fall", StandaloneVariant::Drupa, {{0, 1000000, 1700000}, {1000, 1100000, 2500000}}, false},
        {"falling table of frmVorido", StandaloneVariant::Vorido, {{0, 600000, 0}, {1000, 100000, 0}}, true},
        {"rising table of frmVorido", StandaloneVariant::Vorido, {{0, 100000, 0}, {1000, 600000, 0}}, false},
        {"level table of frmVorido", StandaloneVariant::Vorido, {{0, 100000, 0}, {1000, 100000, 0}}, false},
        // 100000 + 79000 x up to x = 2550 leaves the 24-bit cells.
        {"entries beyond 24 bits", StandaloneVariant::Tcd, {{0, 100000, 1700000}, {100, 8000000, 1700000}}, false},
    };
    for (const Case& c : cases) {
        tables() = CalibrationTables{};
        tables().ApproximationType = 0;
        int p = 1;
        for (const P& pt : c.points) {
            tables().CalPoints(p, 1) = pt.c;
            tables().CalPoints(p, 2) = pt.x1;
            tables().CalPoints(p, 7) = pt.x2;
            tables().CalPointFlags(p++, 1) = FlagInUse;
        }
        EXPECT_EQ(sa::ObliczAproksymacje(ctx, c.v), c.accepted) << c.name;
    }
}

TEST_P(Standalone, ARejectedTableIsShownAndNothingFollows) {
    tables().ApproximationType = 0;
    CalibrationGrid grid =
        GridOf({{true, "0", "1 000 000", "1700000"}, {true, "1000", "1 100 000", "2500000"}});
    int charts = 0;
    sa::CalibrationRunHost host;
    host.ShowChart = [&] { ++charts; };
    ctx.ui().queueAnswer(MsgResult::Yes); // the range is not covered: go on
    EXPECT_EQ(sa::Kalibruj(ctx, StandaloneVariant::Drupa, grid, host), sa::CalibrationRunEnd::NotAccepted);
    EXPECT_EQ(charts, 1);
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_035", "TxtMsg_044"}));
}

TEST_P(Standalone, ClearingTheTablesResetsEveryX2Box) {
    CalibrationGrid grid = GridOf({{true, "0", "1", "5"}});
    tables().CalPoints(3, 7) = 42;
    tables().CalPoints(3, 1) = 7;
    sa::KasujTabliceKalibracyjne(ctx, grid);
    for (const CalibrationGridRow& r : grid.rows)
        EXPECT_EQ(r.Text21, "1700000");
    EXPECT_EQ(tables().CalPoints(3, 7), 42);
    EXPECT_EQ(tables().CalPoints(3, 1), 0);
}

// "Enter hypothetical data" in % and then "CALIBRATE": the points the window writes pass the number
// checks in either locale, in each variant. The example repeats concentration 0 at point 8 of
// frmTCD and frmVorido, so that point is unticked there; frmVorido then refuses the rising signals.
TEST_P(Standalone, HypotheticalDataInPercentCalibrates) {
    for (const StandaloneVariant v : {StandaloneVariant::Drupa, StandaloneVariant::Tcd, StandaloneVariant::Vorido}) {
        SCOPED_TRACE(StandaloneWindowName(v).toStdString());
        tables() = CalibrationTables{};
        tables().ApproximationType = 0;
        state().ChannelUnit = 1;
        state().ChannelRange = 1000;
        ctx.ui().clearShown();
        CalibrationGrid grid;
        PodstawDigs(v, true, grid);
        const bool drupa = v == StandaloneVariant::Drupa;
        EXPECT_EQ(grid.row(3).txtStezenie, inLocale(drupa ? "0.10" : "2.50"));
        if (!drupa)
            grid.row(8).Check2 = false;
        for (int i = 0; i < 3; ++i)
            ctx.ui().queueAnswer(MsgResult::No);
        sa::Kalibruj(ctx, v, grid, {});
        const QStringList shown = ctx.ui().shownKeys();
        ASSERT_FALSE(shown.isEmpty());
        if (v == StandaloneVariant::Vorido) {
            EXPECT_EQ(shown.front(), "TxtMsg_038") << "the signals of frmVorido must fall";
        } else {
            EXPECT_NE(shown.front(), "TxtMsg_030");
            EXPECT_EQ(tables().CalPoints(3, 1), drupa ? 1000 : 25000) << "ppm of the third point";
        }
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, Standalone, ::testing::ValuesIn(TestLocales), LocaleName);
