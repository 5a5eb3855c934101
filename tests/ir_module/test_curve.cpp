// The calibration curve computation of both generations: the checks and their order, which box gets
// the focus, the sorts, the tables, the range coverage, the normalisation and whole curves.
#include "IrFixture.h"
#include "core/Conversions.h"
#include "ir_module/CalibrationCurve.h"

#include <optional>

using namespace tervo;
using namespace tervo::test;

namespace {

enum class Gen { Classic, Quarel };

class Curve : public IrTest {
protected:
    void SetUp() override {
        IrTest::SetUp();
        state().ChannelRange = 4; // 1000 ppm
        state().ChannelGasType = 4;
        state().ChannelUnit = 0;
    }

    // The checks of the generation on the grid (the quarel engine works on entries copied from it).
    bool check(Gen gen, CalibrationGrid& grid) {
        if (gen == Gen::Classic)
            return classic::PoprawneDaneDoKalibracji(ctx, grid);
        quarel::CopyGridToEntries(ctx, grid);
        return quarel::CheckCalibrationEntries(ctx, grid);
    }

    // The computation as the runs call it, every check expected to pass: the checks, the sort (which
    // must not ask), the rising test, the tables with X20 taken from row 1, the coverage and the fit.
    // Gives whether the curve rises.
    bool compute(Gen gen, CalibrationGrid& grid) {
        state().X20Signal = CalInt(GridNumber(grid.row(1).Text21));
        if (gen == Gen::Classic) {
            EXPECT_TRUE(classic::PoprawneDaneDoKalibracji(ctx, grid));
            EXPECT_TRUE(classic::SortujPunktyKalibracyjne(ctx, grid));
            EXPECT_TRUE(classic::SygnalyKalibracyjneRosnace(ctx, grid));
            classic::UstalTabKal(ctx, grid);
            EXPECT_TRUE(classic::PokrycieZakresu(ctx));
            EXPECT_TRUE(ctx.ui().shown().isEmpty()) << ctx.ui().shownKeys().join(", ").toStdString();
            return classic::ObliczAproksymacje(ctx);
        }
        quarel::CopyGridToEntries(ctx, grid);
        EXPECT_TRUE(quarel::CheckCalibrationEntries(ctx, grid));
        EXPECT_TRUE(quarel::OfferEntrySort(ctx, grid));
        EXPECT_TRUE(quarel::EntrySignalsRising(ctx, grid));
        quarel::FillCalibrationTables(ctx);
        EXPECT_TRUE(quarel::RangeCovered(ctx));
        EXPECT_TRUE(ctx.ui().shown().isEmpty()) << ctx.ui().shownKeys().join(", ").toStdString();
        return quarel::ComputeCalibrationCurve(ctx);
    }

    double y(int i) { return tables().CalCurve(i, 2); }
};

// ---- Numbers of the grid ----

TEST(GridNumbers, WholeTextMustBeOneDecimalNumberBlanksAside) {
    const EnglishLocale english;
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1 234 567", 1234567},
        {" 0.5 ", 0.5},
        {".5", 0.5},
        {"5.", 5},
        {"-3", -3},
        {"+2", 2},
        {"1e3", {}},
        {"", {}},
        {"------", {}},
        {"12a", {}},
        {"1,5", {}},
        {"gaz", {}},
        {".", {}},
        {"+", {}},
        {"1e999", {}},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(IsGridNumber(QString::fromLatin1(text)), value.has_value()) << text;
        if (value) {
            EXPECT_EQ(GridNumber(QString::fromLatin1(text)), *value) << text;
        }
    }
    {
        const ScopedLocale polish("pl_PL"); // a comma locale reads its own separator and the point
        for (const auto& [text, value] : {std::pair{"1,5", 1.5}, {"1.5", 1.5}, {"1 234 567,5", 1234567.5}}) {
            EXPECT_TRUE(IsGridNumber(QString::fromLatin1(text))) << text;
            EXPECT_EQ(GridNumber(QString::fromLatin1(text)), value) << text;
        }
        EXPECT_FALSE(IsGridNumber(QStringLiteral("1.234,5")));
    }
    EXPECT_EQ(CalInt(2.5), 2);
    EXPECT_EQ(CalInt(-2.5), -2);
    EXPECT_EQ(CalInt(3.5), 4);
    EXPECT_THROW(CalInt(2147483648.0), OverflowError);
}

// ---- The checks ----

struct CheckCase {
    const char* name;
    Gen gen;
    int approximation; // classic: 0 linear, 1 power law
    int unit;
    std::vector<RowText> rows;
    const char* range;
    const char* key; // nullptr: the grid passes
    std::optional<GridFocus> focus;
};

class Checks : public RowInEachLocale<Curve, CheckCase> {};

TEST_P(Checks, StopAtTheFirstFailureAndFocusItsBox) {
    const CheckCase& c = row();
    tables().ApproximationType = c.approximation;
    state().ChannelUnit = c.unit;
    CalibrationGrid grid;
    grid.Text5 = QLatin1String(c.range);
    for (size_t p = 0; p < c.rows.size(); ++p)
        grid.row(int(p) + 1) = {c.rows[p].ticked, inLocale(c.rows[p].concentration), c.rows[p].x1, c.rows[p].x2};

    EXPECT_EQ(check(c.gen, grid), c.key == nullptr);
    EXPECT_EQ(grid.Focus, c.focus);
    if (c.key == nullptr) {
        EXPECT_TRUE(ctx.ui().shown().isEmpty());
        return;
    }
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const ShownMessage& m = ctx.ui().shown().front();
    EXPECT_EQ(m.textKey, QLatin1String(c.key));
    EXPECT_EQ(m.titleKey, c.gen == Gen::Classic ? "TxtMsg_027" : "TxtMsg_p_042");
    EXPECT_EQ(m.icon, MsgIcon::Critical);
}

const std::vector<RowText> ThreeGood = {{true, "0", "100 000", "500 000"},
                                        {true, "500", "200 000", "500 000"},
                                        {true, "1000", "250 000", "500 000"}};

GridFocus At(int row, GridBox box) {
    return {row, box};
}

INSTANTIATE_TEST_SUITE_P(
    BothGenerations, Checks,
    ::testing::Combine(::testing::Values(
        CheckCase{"ClassicPasses", Gen::Classic, 1, 0, ThreeGood, "1000ppm", nullptr, {}},
        CheckCase{"QuarelPasses", Gen::Quarel, 1, 0, ThreeGood, "1000ppm", nullptr, {}},
        // Unticked rows are not checked.
        CheckCase{"UntickedRowsAreNotChecked",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1", "9"},
                   {false, "gaz", "------", "------"},
                   {true, "5", "2", "9"},
                   {true, "9", "3", "9"}},
                  "1000ppm",
                  nullptr,
                  {}},
        // Step 1 comes first, even when the later steps would fail too.
        CheckCase{
            "ClassicRangeUnknown", Gen::Classic, 1, 0, {{true, "x", "y", "z"}}, "???", "TxtMsg_028", {}},
        CheckCase{
            "QuarelRangeUnknown", Gen::Quarel, 1, 0, {{true, "x", "y", "z"}}, "???", "TxtMsg_p_041", {}},
        // Step 2: two points are enough for the linear approximation only.
        CheckCase{"ClassicLinearTwoPoints",
                  Gen::Classic,
                  0,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}},
                  "1000ppm",
                  nullptr,
                  {}},
        CheckCase{"ClassicLinearOnePoint",
                  Gen::Classic,
                  0,
                  0,
                  {{true, "0", "1", "9"}},
                  "1000ppm",
                  "TxtMsg_029",
                  {}},
        CheckCase{"ClassicPowerLawTwoPoints",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}},
                  "1000ppm",
                  "TxtMsg_029",
                  {}},
        CheckCase{"QuarelTwoPoints",
                  Gen::Quarel,
                  0,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}},
                  "1000ppm",
                  "TxtMsg_p_043",
                  {}},
        // Step 3 before step 4: the first bad concentration, not the earlier bad X1.
        CheckCase{"ClassicConcentrationNotANumber",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "abc", "9"}, {true, "gaz", "2", "9"}, {true, "12a", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_030",
                  At(2, GridBox::txtStezenie)},
        CheckCase{"QuarelNegativeConcentration",
                  Gen::Quarel,
                  1,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}, {true, "-5", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_p_044",
                  At(3, GridBox::txtStezenie)},
        // Step 4: every X1 before any X2.
        CheckCase{"ClassicX1BeforeX2",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1", "------"}, {true, "5", "2", "9"}, {true, "9", "", "9"}},
                  "1000ppm",
                  "TxtMsg_031",
                  At(3, GridBox::Text2)},
        CheckCase{"QuarelX2NotANumber",
                  Gen::Quarel,
                  1,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9 x"}, {true, "9", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_p_046",
                  At(2, GridBox::Text21)},
        // A reference signal equal to the constant C would divide the normalisation by zero.
        CheckCase{"ClassicX2EqualsC",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}, {true, "9", "3", "1 607 000"}},
                  "1000ppm",
                  "TxtMsg_031",
                  At(3, GridBox::Text21)},
        CheckCase{"QuarelX2EqualsC",
                  Gen::Quarel,
                  1,
                  0,
                  {{true, "0", "1", "3910000.2"}, {true, "5", "2", "9"}, {true, "9", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_p_046",
                  At(1, GridBox::Text21)},
        CheckCase{"ClassicX2OfTheOtherGenerationsC",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1", "3910000"}, {true, "5", "2", "9"}, {true, "9", "3", "9"}},
                  "1000ppm",
                  nullptr,
                  {}},
        // Step 5: equal concentrations are equal in whole ppm, whatever their texts.
        CheckCase{"ClassicSameConcentrationFocusesTheLaterRow",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}, {true, "5.0", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_032",
                  At(3, GridBox::txtStezenie)},
        CheckCase{"QuarelSameConcentrationFocusesTheEarlierRow",
                  Gen::Quarel,
                  1,
                  0,
                  {{true, "0", "1", "9"}, {true, "5", "2", "9"}, {true, "5.0", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_p_047",
                  At(2, GridBox::txtStezenie)},
        CheckCase{"PercentEntriesThatRoundAlike",
                  Gen::Classic,
                  1,
                  1,
                  {{true, "0", "1", "9"}, {true, "0.5", "2", "9"}, {true, "0.50004", "3", "9"}},
                  "1000ppm",
                  "TxtMsg_032",
                  At(3, GridBox::txtStezenie)},
        CheckCase{"PercentEntriesThatDiffer",
                  Gen::Classic,
                  1,
                  1,
                  {{true, "0", "1", "9"}, {true, "0.5", "2", "9"}, {true, "0.5001", "3", "9"}},
                  "1000ppm",
                  nullptr,
                  {}},
        // Step 6: the classic generation compares X1 by value, the quarel one by text.
        CheckCase{"ClassicSameX1ByValue",
                  Gen::Classic,
                  1,
                  0,
                  {{true, "0", "1000", "9"}, {true, "5", "2", "9"}, {true, "9", "1 000", "9"}},
                  "1000ppm",
                  "TxtMsg_033",
                  At(3, GridBox::Text2)},
        CheckCase{"QuarelDifferentX1Texts",
                  Gen::Quarel,
                  1,
                  0,
                  {{true, "0", "1000", "9"}, {true, "5", "2", "9"}, {true, "9", "1 000", "9"}},
                  "1000ppm",
                  nullptr,
                  {}},
        CheckCase{"QuarelSameX1Text",
                  Gen::Quarel,
                  1,
                  0,
                  {{true, "0", "1000", "9"}, {true, "5", "2", "9"}, {true, "9", "1000", "9"}},
                  "1000ppm",
                  "TxtMsg_p_048",
                  At(1, GridBox::Text2)}), ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<CheckCase>);

TEST_F(Curve, CountLabelShowsTheTickedRows) {
    ctx.dict().insert("TxtQYR_037", "Calibration points");
    CalibrationGrid grid = GridOf({{true, "0", "", ""}, {false, "5", "", ""}, {true, "9", "", ""}});
    EXPECT_EQ(classic::LiczbaPKalibracji(ctx, grid), 2);
    EXPECT_EQ(grid.Label13, "Calibration points: 2");
    quarel::CopyGridToEntries(ctx, grid);
    EXPECT_EQ(quarel::CountUsedEntries(ctx), 2);
}

// ---- Ordering ----

TEST_F(Curve, ClassicSortAsksOnceAndSwapsTheRowsTextsOnYes) {
    const CalibrationGrid unsorted = GridOf({{true, "0", "100", "900"},
                                             {true, "500", "300", "901"},
                                             {true, "250", "200", "902"},
                                             {false, "100", "50", "903"}});
    struct Case {
        MsgResult answer;
        bool result;
    };
    for (const Case& c :
         {Case{MsgResult::Yes, true}, Case{MsgResult::No, false}, Case{MsgResult::Cancel, false}}) {
        ctx.ui().clearShown();
        ctx.ui().queueAnswer(c.answer);
        CalibrationGrid grid = unsorted;
        EXPECT_EQ(classic::SortujPunktyKalibracyjne(ctx, grid), c.result);
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        const ShownMessage& m = ctx.ui().shown().front();
        EXPECT_EQ(m.textKey, "TxtMsg_032");
        EXPECT_EQ(m.titleKey, "TxtMsg_034");
        EXPECT_EQ(m.buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(m.icon, MsgIcon::Warning);
        if (!c.result) {
            EXPECT_EQ(grid.row(2).txtStezenie, "500");
            continue;
        }
        EXPECT_EQ(grid.row(2).txtStezenie, "250");
        EXPECT_EQ(grid.row(2).Text2, "200");
        EXPECT_EQ(grid.row(2).Text21, "902");
        EXPECT_EQ(grid.row(3).txtStezenie, "500");
        EXPECT_EQ(grid.row(3).Text2, "300");
        EXPECT_EQ(grid.row(3).Text21, "901");
        EXPECT_EQ(grid.row(4).txtStezenie, "100") << "an unticked row keeps its place";
        EXPECT_TRUE(grid.row(2).Check2 && grid.row(3).Check2 && !grid.row(4).Check2);
    }
    ctx.ui().clearShown();
    CalibrationGrid sorted = GridOf({{true, "0", "1", "9"}, {true, "5", "2", "9"}, {false, "1", "3", "9"}});
    EXPECT_TRUE(classic::SortujPunktyKalibracyjne(ctx, sorted));
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << "nothing to sort, nothing asked";
}

// Entries 2, 5 and 9 in use with 100, 0 and 50: the used places receive the sorted points.
TEST_F(Curve, QuarelSortFillsTheUsedPlacesInOrderAndWritesTheGrid) {
    CalibrationGrid grid;
    grid.Text5 = "1000ppm";
    for (int p = 1; p <= 11; ++p)
        grid.row(p) = {false, QString("c%1").arg(p), QString("a%1").arg(p), QString("b%1").arg(p)};
    grid.row(2) = {true, "100", "300", "902"};
    grid.row(5) = {true, "0", "100", "905"};
    grid.row(9) = {true, "50", "200", "909"};
    quarel::CopyGridToEntries(ctx, grid);

    ctx.ui().queueAnswer(MsgResult::No);
    EXPECT_FALSE(quarel::OfferEntrySort(ctx, grid));
    EXPECT_EQ(tables().CalibrationPointEntries(2).Concentration, "100");

    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_TRUE(quarel::OfferEntrySort(ctx, grid));
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().back().textKey, "TxtMsg_p_032");
    EXPECT_EQ(ctx.ui().shown().back().titleKey, "TxtMsg_p_034");
    EXPECT_EQ(ctx.ui().shown().back().buttons, MsgButtons::YesNo);

    const auto texts = [&](int p) {
        const CalibrationPointEntry& e = tables().CalibrationPointEntries(p);
        return QStringList{e.Concentration, e.X1, e.X2};
    };
    EXPECT_EQ(texts(2), QStringList({"0", "100", "905"}));
    EXPECT_EQ(texts(5), QStringList({"50", "200", "909"}));
    EXPECT_EQ(texts(9), QStringList({"100", "300", "902"}));
    for (int p : {1, 3, 4, 6, 7, 8, 10, 11}) {
        EXPECT_EQ(texts(p),
                  QStringList({QString("c%1").arg(p), QString("a%1").arg(p), QString("b%1").arg(p)}));
        EXPECT_FALSE(tables().CalibrationPointEntries(p).InUse);
    }
    for (int p = 1; p <= 11; ++p) {
        EXPECT_EQ(QStringList({grid.row(p).txtStezenie, grid.row(p).Text2, grid.row(p).Text21}), texts(p))
            << p;
        EXPECT_EQ(grid.row(p).Check2, p == 2 || p == 5 || p == 9);
    }
}

// Percent entries with fractions are sorted by their exact values and stored in ppm.
TEST_F(Curve, PercentEntriesAreSortedByValueAndStoredInPpm) {
    state().ChannelUnit = 1;
    for (Gen gen : {Gen::Classic, Gen::Quarel}) {
        SCOPED_TRACE(gen == Gen::Classic ? "classic" : "quarel");
        CalibrationGrid grid =
            GridOf({{true, "0", "1", "9"}, {true, "1.25", "3", "9"}, {true, "0.5", "2", "9"}});
        ctx.ui().queueAnswer(MsgResult::Yes);
        if (gen == Gen::Classic) {
            EXPECT_TRUE(classic::SortujPunktyKalibracyjne(ctx, grid));
            classic::UstalTabKal(ctx, grid);
        } else {
            quarel::CopyGridToEntries(ctx, grid);
            EXPECT_TRUE(quarel::OfferEntrySort(ctx, grid));
            quarel::FillCalibrationTables(ctx);
        }
        EXPECT_EQ(grid.row(2).txtStezenie, "0.5");
        EXPECT_EQ(tables().CalPoints(1, 1), 0);
        EXPECT_EQ(tables().CalPoints(2, 1), 5000);
        EXPECT_EQ(tables().CalPoints(3, 1), 12500);
        EXPECT_EQ(tables().CalPoints(2, 2), 2);
        EXPECT_EQ(tables().CalPoints(3, 2), 3);
    }
}

TEST_F(Curve, FallingX1FocusesTheLaterRowAndEqualValuesPass) {
    struct Case {
        std::vector<RowText> rows;
        std::optional<GridFocus> focus;
    };
    const Case cases[] = {
        {{{true, "0", "100", "9"}, {true, "5", "300", "9"}, {false, "7", "1", "9"}, {true, "9", "200", "9"}},
         GridFocus{4, GridBox::Text2}},
        {{{true, "0", "100", "9"}, {true, "5", "100", "9"}, {true, "9", "1 000", "9"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        for (Gen gen : {Gen::Classic, Gen::Quarel}) {
            CalibrationGrid grid;
            for (size_t p = 0; p < c.rows.size(); ++p)
                grid.row(int(p) + 1) = {c.rows[p].ticked, c.rows[p].concentration, c.rows[p].x1,
                                        c.rows[p].x2};
            bool rising = false;
            if (gen == Gen::Classic) {
                rising = classic::SygnalyKalibracyjneRosnace(ctx, grid);
            } else {
                quarel::CopyGridToEntries(ctx, grid);
                rising = quarel::EntrySignalsRising(ctx, grid);
            }
            EXPECT_EQ(rising, !c.focus.has_value());
            EXPECT_EQ(grid.Focus, c.focus);
        }
    }
}

// ---- Tables ----

TEST_F(Curve, TablesFromTheGridReplaceTextsThatAreNotNumbers) {
    tables().CalPoints(3, 1) = 777;
    CalibrationGrid grid = GridOf({{true, "0", "1 000.5", "2 000"},
                                   {true, "5", "1001.5", "2000"},
                                   {false, "gaz", "------", "x"},
                                   {false, "40", "7", ""}});
    classic::UstalTabKal(ctx, grid);
    EXPECT_EQ(grid.row(3).Text2, "0");
    EXPECT_EQ(grid.row(3).Text21, "0");
    EXPECT_EQ(grid.row(3).txtStezenie, "gaz") << "an unticked concentration only counts as 0";
    EXPECT_EQ(grid.row(4).Text21, "0");
    EXPECT_EQ(tables().CalPoints(1, 2), 1000) << "1000.5 rounds to the even neighbour";
    EXPECT_EQ(tables().CalPoints(2, 2), 1002);
    EXPECT_EQ(tables().CalPoints(1, 7), 2000);
    EXPECT_EQ(tables().CalPoints(3, 1), 0);
    EXPECT_EQ(tables().CalPoints(4, 1), 40) << "the classic generation fills every row";
    EXPECT_EQ(tables().CalPointFlags(1, 1), FlagInUse);
    EXPECT_EQ(tables().CalPointFlags(3, 1), FlagNotInUse);

    // The quarel engine replaces the entries' texts and leaves the unused rows' concentrations.
    tables().CalPoints(4, 1) = 777;
    quarel::CopyGridToEntries(ctx, GridOf({{true, "0", "1 000.5", "2000"},
                                           {false, "gaz", "------", "x"},
                                           {false, "12", "3", "4"},
                                           {false, "40", "7", "8"}}));
    quarel::FillCalibrationTables(ctx);
    const CalibrationPointEntry& e = tables().CalibrationPointEntries(2);
    EXPECT_EQ(QStringList({e.Concentration, e.X1, e.X2}), QStringList({"0", "0", "0"}));
    EXPECT_EQ(tables().CalPoints(4, 1), 777);
    EXPECT_EQ(tables().CalPoints(4, 2), 7);
    EXPECT_EQ(tables().CalPoints(1, 2), 1000);
    EXPECT_EQ(tables().CalPointFlags(2, 1), FlagNotInUse);

    // A number too large for the tables is an overflow for the caller's error trap.
    CalibrationGrid huge = GridOf({{false, "1 000 000 000 000", "0", "0"}});
    EXPECT_THROW(classic::UstalTabKal(ctx, huge), OverflowError);
}

// Step 40: 0.7 x 256 x 40 = 7168 ppm must be exceeded by a used point.
TEST_F(Curve, RangeIsCoveredAboveSeventyPercent) {
    state().ChannelRange = 40;
    struct Case {
        int32_t highestUsed;
        int32_t unused;
        bool covered;
    };
    for (const Case& c : {Case{7168, 9000, false}, Case{7169, 0, true}, Case{0, 20000, false}}) {
        tables().CalPoints(1, 1) = 0;
        tables().CalPointFlags(1, 1) = FlagInUse;
        tables().CalPoints(2, 1) = c.highestUsed;
        tables().CalPointFlags(2, 1) = FlagInUse;
        tables().CalPoints(3, 1) = c.unused;
        tables().CalPointFlags(3, 1) = FlagNotInUse;
        EXPECT_EQ(classic::PokrycieZakresu(ctx), c.covered) << c.highestUsed;
        EXPECT_EQ(quarel::RangeCovered(ctx), c.covered) << c.highestUsed;
    }
}

TEST_F(Curve, ClearingTheTablesKeepsTheColumnsTheWindowsKeep) {
    CalibrationTables& t = tables();
    for (int p = 1; p <= 11; ++p) {
        for (int c = 1; c <= 8; ++c)
            t.CalPoints(p, c) = 5;
        for (int c = 1; c <= 3; ++c)
            t.CalPointFlags(p, c) = FlagInUse;
        t.CalPointSignals(p, 1) = t.CalPointSignals(p, 2) = 5;
    }
    for (int i = 0; i < 256; ++i)
        for (int c = 1; c <= 4; ++c)
            t.CalCurve(i, c) = 5;
    KasujTabliceKalibracyjne(t);
    EXPECT_EQ(t.CalPoints(11, 6), 0);
    EXPECT_EQ(t.CalPoints(11, 7), 5);
    EXPECT_EQ(t.CalPoints(1, 8), 5);
    EXPECT_EQ(t.CalPointSignals(3, 2), 0);
    EXPECT_EQ(t.CalPointFlags(1, 1), FlagNotInUse);
    EXPECT_EQ(t.CalPointFlags(1, 2), FlagInUse);
    EXPECT_EQ(t.CalPointFlags(1, 3), FlagInUse);
    EXPECT_EQ(t.CalCurve(255, 3), 0);
    EXPECT_EQ(t.CalCurve(255, 4), 5);
}

// ---- Normalisation ----

// K = C - (C - X20)(C - X1)/(C - X2), rounded half to even; computed by hand with X20 = C - 7:
//   X1 = C - 1,    X2 = C - 2:   K = C - 7 x 1 / 2      = C - 3.5 -> C - 4 (the even neighbour)
//   X1 = C - 200,  X2 = C - 100: K = C - 7 x 200 / 100  = C - 14
//   X1 = C + 1000, X2 = C - 500: K = C - 7 x -1000 / 500 = C + 14
// An unused point gets K = 0, also when its X2 equals C.
TEST_F(Curve, NormalisationRoundsHalfToEvenAndUnusedPointsGetZero) {
    for (Gen gen : {Gen::Classic, Gen::Quarel}) {
        SCOPED_TRACE(gen == Gen::Classic ? "classic" : "quarel");
        const int32_t C = gen == Gen::Classic ? 1607000 : 3910000;
        CalibrationTables& t = tables();
        const int32_t rows[][3] = {
            {0, C - 1, C - 2}, {100, C - 200, C - 100}, {200, C + 1000, C - 500}, {300, 5, C}};
        for (int p = 1; p <= 11; ++p) {
            const bool given = p <= 4;
            t.CalPoints(p, 1) = given ? rows[p - 1][0] : 0;
            t.CalPoints(p, 2) = given ? rows[p - 1][1] : 0;
            t.CalPoints(p, 7) = given ? rows[p - 1][2] : 0;
            t.CalPointFlags(p, 1) = p <= 3 ? FlagInUse : FlagNotInUse;
        }
        state().X20Signal = C - 7;
        t.ApproximationType = 0;
        if (gen == Gen::Classic)
            classic::ObliczAproksymacje(ctx);
        else
            quarel::ComputeCalibrationCurve(ctx);
        EXPECT_EQ(t.CalPointSignals(1, 2), C - 4);
        EXPECT_EQ(t.CalPointSignals(2, 2), C - 14);
        EXPECT_EQ(t.CalPointSignals(3, 2), C + 14);
        EXPECT_EQ(t.CalPointSignals(4, 2), 0);
        EXPECT_EQ(t.CalPointSignals(4, 1), 300);
        EXPECT_EQ(t.CalPointSignals(3, 1), 200);
    }
}

// ---- Whole curves ----
// Each grid below has X2 = X20 in every row, so K = C - (C - X20)(C - X1)/(C - X20) = X1 exactly and
// the curve can be checked against the points' X1.

// Linear, by hand: step 4 (x = 4i), points (0, 100000), (500, 200000), (1000, 250000).
//   x <= 500:  y = 100000 + 200 x = 100000 + 800 i   (i = 1: 100800, i = 124: 199200)
//   x >= 500:  y = 200000 + 100 (x - 500)           (i = 125: 200000, i = 250: 250000)
//   beyond the last point the last segment goes on  (i = 255, x = 1020: 252000)
TEST_F(Curve, ClassicLinearCurveByHand) {
    tables().ApproximationType = 0;
    CalibrationGrid grid = GridOf({{true, "0", "100 000", "500 000"},
                                   {true, "500", "200 000", "500 000"},
                                   {false, "", "------", "------"},
                                   {true, "1000", "250 000", "500 000"}});
    EXPECT_TRUE(compute(Gen::Classic, grid));
    const std::pair<int, double> expected[] = {{0, 100000},   {1, 100800},   {124, 199200},
                                               {125, 200000}, {250, 250000}, {255, 252000}};
    for (const auto& [i, value] : expected) {
        EXPECT_EQ(y(i), value) << i;
        EXPECT_EQ(tables().CalCurve(i, 1), 4.0 * i);
    }
    EXPECT_EQ(tables().CalPointSignals(4, 2), 250000);
}

// Linear, by hand: step 1, points (0, 100000) and (1000, 100500): y = 100000 + 0.5 i. Halves go to
// the even neighbour: i = 1 gives 100000 (so the first step is flat and the curve does not rise),
// i = 3 gives 100002, i = 5 gives 100002; the whole curve is computed all the same.
TEST_F(Curve, FlatStepFromHalfToEvenRoundingIsNotRising) {
    state().ChannelRange = 1;
    tables().ApproximationType = 0;
    CalibrationGrid grid =
        GridOf({{true, "0", "100000", "500000"}, {true, "1000", "100500", "500000"}}, "250ppm");
    EXPECT_FALSE(compute(Gen::Classic, grid));
    EXPECT_EQ(y(1), 100000);
    EXPECT_EQ(y(2), 100001);
    EXPECT_EQ(y(3), 100002);
    EXPECT_EQ(y(5), 100002);
    EXPECT_EQ(y(255), 100128); // 100127.5 -> even
}

// Power law through three points on a straight line, by hand: G is the slope, H is 0, K the
// intercept, in both generations: points (0, 100000), (500, 150000), (1000, 200000) give
// y = 100000 + 100 x = 100000 + 400 i for every i.
TEST_F(Curve, PowerLawThroughPointsOnALineIsThatLine) {
    for (Gen gen : {Gen::Classic, Gen::Quarel}) {
        SCOPED_TRACE(gen == Gen::Classic ? "classic" : "quarel");
        CalibrationGrid grid = GridOf({{true, "0", "100000", "500000"},
                                       {true, "500", "150000", "500000"},
                                       {true, "1000", "200000", "500000"}});
        EXPECT_TRUE(compute(gen, grid));
        for (int i : {0, 1, 100, 200, 255})
            EXPECT_EQ(y(i), 100000 + 400 * i) << i;
    }
}

// Power law on four points for CO (b = 0.78 in single precision), step 4: points (0, 100000),
// (250, 160000), (500, 205000), (1000, 280000). Below x = 250 the first three points are used, from
// x = 252 (i = 63) on the last three. The values were computed outside the program with the formulas
// written out in double precision (Python floats, b = float32(0.78) = 0.779999971389771, rounding half
// to even); the quarel column rounds G and K to whole numbers and keeps H in single precision, which
// moves the curve off the points (at x = 1000: 280008 instead of 280000).
TEST_F(Curve, PowerLawCurvesOfBothGenerations) {
    const struct {
        int i;
        double classic;
        double quarel;
    } expected[] = {
        {0, 100000, 100000},   {1, 102219, 102218},   {31, 134147, 134145},
        {62, 159613, 159613},  {63, 160397, 160396},  {125, 205000, 205000},
        {200, 251593, 251597}, {250, 280000, 280008}, {255, 282752, 282760},
    };
    for (Gen gen : {Gen::Classic, Gen::Quarel}) {
        SCOPED_TRACE(gen == Gen::Classic ? "classic" : "quarel");
        // Out of order in the grid: the sort is answered Yes.
        CalibrationGrid grid = GridOf({{true, "0", "100 000", "500 000"},
                                       {true, "500", "205 000", "500 000"},
                                       {true, "250", "160 000", "500 000"},
                                       {true, "1000", "280 000", "500 000"}});
        ctx.ui().queueAnswer(MsgResult::Yes);
        if (gen == Gen::Classic) {
            EXPECT_TRUE(classic::SortujPunktyKalibracyjne(ctx, grid));
        } else {
            quarel::CopyGridToEntries(ctx, grid);
            EXPECT_TRUE(quarel::OfferEntrySort(ctx, grid));
        }
        ctx.ui().clearShown();
        EXPECT_TRUE(compute(gen, grid));
        for (const auto& e : expected)
            EXPECT_EQ(y(e.i), gen == Gen::Classic ? e.classic : e.quarel) << e.i;
    }
}

// Large signals over the 100 % range (step 4000) show the single precision of the quarel H: at
// i = 100 the quarel curve is 3661232, with H in double precision it would be 3661233. Computed as in
// the test above.
TEST_F(Curve, QuarelKeepsHInSinglePrecision) {
    state().ChannelRange = 4000;
    const struct {
        int i;
        double classic;
        double quarel;
    } expected[] = {
        {0, 1000000, 1000000},   {1, 1115921, 1115085},   {10, 1600870, 1598073},
        {62, 2990202, 2990141},  {63, 3010452, 3010428},  {100, 3661849, 3661232},
        {125, 4000000, 4000000}, {200, 4706202, 4711119}, {255, 5023439, 5033960},
    };
    for (Gen gen : {Gen::Classic, Gen::Quarel}) {
        SCOPED_TRACE(gen == Gen::Classic ? "classic" : "quarel");
        CalibrationGrid grid = GridOf({{true, "0", "1 000 000", "500 000"},
                                       {true, "250000", "3 000 000", "500 000"},
                                       {true, "500000", "4 000 000", "500 000"},
                                       {true, "1000000", "5 000 000", "500 000"}},
                                      "100%");
        EXPECT_TRUE(compute(gen, grid));
        for (const auto& e : expected)
            EXPECT_EQ(y(e.i), gen == Gen::Classic ? e.classic : e.quarel) << e.i;
    }
}

// No zero point: the lowest used concentration is 200 ppm. Three points for CO2 (b = 0.631 in single
// precision), step 4; below 200 ppm the curve is the extension of the same three points. Computed as
// in the test above.
TEST_F(Curve, PowerLawExtendsBelowTheFirstPoint) {
    state().ChannelGasType = 5;
    const struct {
        int i;
        double classic;
        double quarel;
    } expected[] = {
        {0, 832375, 832329},     {1, 899788, 899748},     {25, 1287926, 1287917},  {50, 1500000, 1500000},
        {150, 2000000, 2000000}, {250, 2300000, 2299978}, {255, 2312225, 2312201},
    };
    for (Gen gen : {Gen::Classic, Gen::Quarel}) {
        SCOPED_TRACE(gen == Gen::Classic ? "classic" : "quarel");
        CalibrationGrid grid = GridOf({{true, "200", "1 500 000", "3 000 000"},
                                       {true, "600", "2 000 000", "3 000 000"},
                                       {true, "1000", "2 300 000", "3 000 000"}});
        EXPECT_TRUE(compute(gen, grid));
        for (const auto& e : expected)
            EXPECT_EQ(y(e.i), gen == Gen::Classic ? e.classic : e.quarel) << e.i;
    }
}

} // namespace
