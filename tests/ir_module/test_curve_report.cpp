// The calibration curve report: the series and scales computed from the shared tables without a
// display, and the window opened by its two kinds of callers, with a screenshot of a real curve.
#include "LoadedWindows.h"
#include "IrModuleSim.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "core/XYChart.h"
#include "ir_module/CurveReport.h"
#include "ir_module/IrReaders.h"
#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmRaport.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QXYSeries>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr std::array<bool, ReportSeriesCount> AllShown{true, true, true, true, true, true};

int Index(ReportSeries s) {
    return static_cast<int>(s);
}

class CurveReportSeries : public IrTest {
protected:
    void SetUp() override {
        IrTest::SetUp();
        state().ChannelRange = 20;
        for (int i = 0; i < 256; ++i) {
            tables().CalCurve(i, 1) = -1; // the report must leave column 1 alone
            tables().CalCurve(i, 2) = 300000 + 1000 * i;
            tables().CalCurve(i, 3) = 120000 + 7000 * i;
            tables().CalCurve(i, 4) = 200000 + 5000 * i;
        }
        // Active points 1, 4 and 9 (flag column 2), calculated points 2 and 3 (column 1), factory
        // point 5 (column 3).
        for (int n : {1, 4, 9}) {
            tables().CalPointFlags(n, 2) = FlagInUse;
            tables().CalPoints(n, 3) = 100 * n;
            tables().CalPoints(n, 4) = 150000 + n;
        }
        for (int n : {2, 3}) {
            tables().CalPointFlags(n, 1) = FlagInUse;
            tables().CalPoints(n, 1) = 10 * n;
            tables().CalPoints(n, 2) = 310000 + n;
        }
        tables().CalPointFlags(5, 3) = FlagInUse;
        tables().CalPoints(5, 5) = 2500;
        tables().CalPoints(5, 6) = 90000;
    }
};

TEST_F(CurveReportSeries, CurvesAndPointsShareOnePpmScale) {
    const CurveReportData r = BuildCurveReport(tables(), state(), AllShown);
    const QList<QPointF>& active = r.series.at(Index(ReportSeries::ActiveCurve));
    ASSERT_EQ(active.size(), 256);
    EXPECT_EQ(active.at(0), QPointF(0, 120000));
    EXPECT_EQ(active.at(255), QPointF(5100, 120000 + 7000 * 255)) << "point 255 at 255 x step ppm";
    EXPECT_EQ(r.series.at(Index(ReportSeries::CalculatedCurve)).at(10), QPointF(200, 310000));
    EXPECT_EQ(r.series.at(Index(ReportSeries::FactoryCurve)).at(1), QPointF(20, 205000));
    EXPECT_EQ(r.xMax, 5100);
    // The k-th flagged point is the k-th point of its series; the others are not there.
    EXPECT_EQ(r.series.at(Index(ReportSeries::ActivePoints)),
              (QList<QPointF>{{100, 150001}, {400, 150004}, {900, 150009}}));
    EXPECT_EQ(r.series.at(Index(ReportSeries::CalculatedPoints)), (QList<QPointF>{{20, 310002}, {30, 310003}}));
    EXPECT_EQ(r.series.at(Index(ReportSeries::FactoryPoints)), (QList<QPointF>{{2500, 90000}}));
    // The tables are only read.
    EXPECT_EQ(tables().CalCurve(100, 1), -1);
}

// The stand-alone TCD and falling-signal analysers (types 44, 45, 47) count their curve points in the
// channel's unit and decimals: with decimals code 2, unit % and step 3, point i stands for
// 10000 x i x 3 / 100 ppm. Every other unit counts i x step ppm. The points keep their ppm either way.
TEST_F(CurveReportSeries, TheCurvesOfEachUnitShareTheScaleOfItsPoints) {
    state().ChannelRange = 3;
    state().ChannelDecimals = 2;
    state().ChannelUnit = 1;
    const struct {
        int type;
        double point100;
        double xMax;
    } cases[] = {{44, 30000, 76500}, {45, 30000, 76500}, {47, 30000, 76500}, {41, 300, 765}, {16, 300, 765},
                 {21, 300, 765}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LinkState& ls = ctx.get<LinkState>();
        ls.UnitTable[ls.CurrentAddress >> 4][ls.CurrentAddress & 0x0F][0] = static_cast<uint8_t>(c.type);
        frmRaport report(ctx);
        const CurveReportData& r = report.Shown();
        for (ReportSeries s : {ReportSeries::ActiveCurve, ReportSeries::CalculatedCurve, ReportSeries::FactoryCurve})
            EXPECT_EQ(r.series.at(Index(s)).at(100).x(), c.point100);
        EXPECT_EQ(r.series.at(Index(ReportSeries::ActiveCurve)).at(255).x(), c.xMax);
        EXPECT_EQ(r.xMax, c.xMax);
        EXPECT_EQ(r.series.at(Index(ReportSeries::CalculatedPoints)), (QList<QPointF>{{20, 310002}, {30, 310003}}));
    }
}

TEST_F(CurveReportSeries, YAxisSpansTheShownSeries) {
    const struct {
        const char* what;
        std::array<bool, ReportSeriesCount> shown;
        double yMin;
        double yMax;
        int major;
        int minor;
    } cases[] = {
        {"nothing shown", {}, 0, 1000000, 5, 10},
        {"active line only", {true, false, false, false, false, false}, 120000, 120000 + 7000 * 255, 5, 10},
        {"factory points only", {false, false, false, false, false, true}, 90000, 90000, 1, 10},
        {"everything", AllShown, 90000, 120000 + 7000 * 255, 5, 10},
        {"calculated points only", {false, false, false, true, false, false}, 310002, 310003, 1, 10},
    };
    for (const auto& c : cases) {
        const CurveReportData r = BuildCurveReport(tables(), state(), c.shown);
        EXPECT_EQ(r.yMin, c.yMin) << c.what;
        EXPECT_EQ(r.yMax, c.yMax) << c.what;
        EXPECT_EQ(r.yMajorDivisions, c.major) << c.what;
        EXPECT_EQ(r.yMinorDivisions, c.minor) << c.what;
        EXPECT_EQ(r.shown, c.shown) << c.what;
    }
}

TEST_F(CurveReportSeries, SmallSpansGetMoreDivisions) {
    // A span of 140 gives 7 major divisions of 20 and 5 minor ones each.
    for (int i = 0; i < 256; ++i)
        tables().CalCurve(i, 3) = 1000 + (i % 141);
    const CurveReportData r = BuildCurveReport(tables(), state(), {true, false, false, false, false, false});
    EXPECT_EQ(r.yMax - r.yMin, 140);
    EXPECT_EQ(r.yMajorDivisions, 7);
    EXPECT_EQ(r.yMinorDivisions, 5);
}

// The window against the simulated classic module, its curves read as the wizard reads them.
class CurveReportWindow : public IrModuleSimTest {
protected:
    void SetUp() override {
        IrModuleSimTest::SetUp();
        RegisterIrToolWindows(ctx);
        selectSlot(ClassicSlot);
        state().ChannelRange = classicMemory.step;
        ASSERT_TRUE(classic::CzytajCharakterystykeIR(ctx));
        ASSERT_TRUE(tables().CurveLoaded);
        sim.clearFrames();
    }
    void TearDown() override {
        ctx.windows().closeAll();
        IrModuleSimTest::TearDown();
    }
    frmRaport* report() { return qobject_cast<frmRaport*>(LoadedWindow(ctx, WindowName::frmRaport)); }
};

TEST_F(CurveReportWindow, ChartButtonShowsEverythingAndRedrawsAnOpenReport) {
    ShowCurveReport(ctx, nullptr);
    frmRaport* r = report();
    ASSERT_NE(r, nullptr);
    for (int box = 1; box <= 6; ++box)
        EXPECT_TRUE(r->Check1.at(box)->isChecked()) << box;
    EXPECT_TRUE(r->Frame2->isVisibleTo(r));
    const QXYSeries* active = r->MSChart1->series(QStringLiteral("Active curve"));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->count(), 256);
    EXPECT_EQ(active->at(255).x(), 255.0 * classicMemory.step);
    EXPECT_EQ(active->at(255).y(), classicMemory.activeCurve[255]);
    EXPECT_EQ(r->Shown().series.at(Index(ReportSeries::ActivePoints)).size(), 5);
    EXPECT_TRUE(framesSent().empty()) << "the report talks to no unit";

    // Clearing a box redraws at once.
    r->Check1.at(1)->setChecked(false);
    EXPECT_FALSE(active->isVisible());
    EXPECT_FALSE(r->Shown().shown.at(Index(ReportSeries::ActiveCurve)));

    // A calibration run changes the computed curve; the open report shows it when called again.
    tables().CalCurve(7, 2) = 4321;
    ShowCurveReport(ctx, nullptr);
    EXPECT_EQ(report(), r);
    EXPECT_EQ(r->MSChart1->series(QStringLiteral("Calculated curve"))->at(7).y(), 4321);
    EXPECT_FALSE(r->Check1.at(1)->isChecked()) << "the boxes keep their state";
}

TEST_F(CurveReportWindow, WizardOpensItWithoutTheCalculatedCurve) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    state().CalibrationDate = QDate(2024, 3, 9);
    ShowCurveReportWithoutCalculation(ctx, nullptr);
    frmRaport* r = report();
    ASSERT_NE(r, nullptr);
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(r->grab().save(QStringLiteral("screenshots/frmRaport.png")));
    EXPECT_EQ(r->Shown().yMin, std::min(classicMemory.activeCurve[0], classicMemory.factoryCurve[0]));
    EXPECT_FALSE(r->Frame2->isVisibleTo(r));
    const std::array<bool, 7> expected{false, true, false, true, false, true, true};
    for (int box = 1; box <= 6; ++box)
        EXPECT_EQ(r->Check1.at(box)->isChecked(), expected.at(box)) << box;
    EXPECT_FALSE(r->MSChart1->series(QStringLiteral("Calculated curve"))->isVisible());
    EXPECT_TRUE(r->MSChart1->series(QStringLiteral("Factory curve"))->isVisible());

    // Opened again while open, it only comes to the front: the boxes keep their state.
    r->Check1.at(6)->setChecked(false);
    ShowCurveReportWithoutCalculation(ctx, nullptr);
    EXPECT_EQ(report(), r);
    EXPECT_FALSE(r->Check1.at(6)->isChecked());
}

// Each unit has its own report, drawn from the window that asks. A window of module 1 shows its report;
// the wizard's "Show curve" of a window of module 2 then opens module 2's report with module 2's curves,
// and asked again after module 2's curve changed, redraws it from that window's reads.
TEST_F(CurveReportWindow, EachUnitsWindowShowsItsOwnCurvesInItsOwnReport) {
    struct Asker : ServiceWindow, WindowReads {
        explicit Asker(AppContext& c) : ServiceWindow(c, nullptr, OnClose::Nothing) {}
    };
    selectSlot(1);
    Asker first(ctx);
    first.reads<CalibrationTables>() = tables();
    first.reads<IrModuleState>() = state();
    selectSlot(2);
    Asker second(ctx);
    second.reads<CalibrationTables>() = tables();
    second.reads<IrModuleState>() = state();
    for (int i = 0; i < 256; ++i)
        second.reads<CalibrationTables>().CalCurve(i, 3) = 2000 + i;
    const QString name = QString::fromLatin1(WindowName::frmRaport);
    const auto activeAt255 = [](frmRaport* r) { return r->MSChart1->series(QStringLiteral("Active curve"))->at(255).y(); };

    ShowCurveReport(first.context(), &first);
    auto* firstReport = qobject_cast<frmRaport*>(ctx.windows().find(name, UnitAt(0, 1)));
    ASSERT_NE(firstReport, nullptr);
    EXPECT_EQ(activeAt255(firstReport), classicMemory.activeCurve[255]);

    ShowCurveReportWithoutCalculation(second.context(), &second);
    auto* secondReport = qobject_cast<frmRaport*>(ctx.windows().find(name, UnitAt(0, 2)));
    ASSERT_NE(secondReport, nullptr);
    EXPECT_NE(secondReport, firstReport);
    EXPECT_EQ(activeAt255(secondReport), 2255);
    EXPECT_EQ(activeAt255(firstReport), classicMemory.activeCurve[255]) << "module 1's report keeps its curves";

    second.reads<CalibrationTables>().CalCurve(255, 3) = 3000;
    ShowCurveReportWithoutCalculation(second.context(), &second);
    EXPECT_EQ(activeAt255(secondReport), 3000);
    ctx.windows().closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
