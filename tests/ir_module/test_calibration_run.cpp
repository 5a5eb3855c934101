// The calibration runs of both generations against the simulated analyser: the frames a run sends,
// the repetition of unconfirmed writes, the attempt question, the answer No, and the record file.
#include "IrModuleSim.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrCalibrationRun.h"

#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

class CalibrationRun : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        IrModuleSimTest::SetUp();
        ctx.dict().insert("TxtQYR_029", "Saving the calibration table");
    }

    // The classic module's own points in the grid, the state as the window's reader leaves it.
    CalibrationGrid classicGrid() {
        selectSlot(ClassicSlot);
        state().ChannelRange = 8;
        state().ChannelGasType = 5;
        state().ChannelUnit = 0;
        return GridOfPoints(classicMemory, "2000ppm");
    }

    CalibrationGrid quarelGrid() {
        selectSlot(QuarelSlot);
        state().ChannelRange = 40;
        state().ChannelGasType = 6;
        state().ChannelUnit = 0;
        return GridOfPoints(quarelMemory, "10000ppm");
    }

    static CalibrationGrid GridOfPoints(const sim::SimInfraredMemory& m, const char* rangeName) {
        CalibrationGrid grid;
        grid.Text5 = QString::fromLatin1(rangeName);
        for (int p = 1; p <= IrCell::PointCount; ++p) {
            const sim::SimIrPoint& point = m.points[size_t(p - 1)];
            grid.row(p) = {point.inUse, QString::number(point.concentration), FormatDigitGroups(point.x1),
                           FormatDigitGroups(point.x2)};
        }
        return grid;
    }

    // Answers the first `times` reads (command 17) or writes (command 19) of the cell with a changed
    // first data byte.
    void garble(int command, int cell, int times) {
        auto left = std::make_shared<int>(times);
        sim.configure([=](sim::SimModel& m) {
            m.setHandler(static_cast<uint8_t>(command),
                         [=](sim::SimModel& model, const QByteArray& frame, const QString& settings) {
                             auto answer = model.answerBuiltIn(frame, settings);
                             const int n = static_cast<uint8_t>(frame.at(2)) + 256 * static_cast<uint8_t>(frame.at(3));
                             if (answer && n == cell && *left > 0) {
                                 --*left;
                                 const int at = command == 17 ? 1 : 3;
                                 (*answer)[at] = static_cast<char>((*answer)[at] ^ 0x01);
                             }
                             return answer;
                         });
        });
    }

    long count(const std::vector<std::string>& frames, const std::string& frame) {
        return std::count(frames.begin(), frames.end(), frame);
    }

    const IrRecordTexts texts{QStringLiteral("23 456 789"), QStringLiteral("CO2"), QStringLiteral("2000ppm")};
};

std::string Cell(int command, int cell) {
    return std::to_string(command) + ":" + std::to_string(cell);
}

// X20, remove zero, the points, the date and the active curve with read-back, in that order.
TEST_P(CalibrationRun, ClassicRunWritesTheGoldenFrameList) {
    CalibrationGrid grid = classicGrid();
    ctx.ui().queueAnswer(MsgResult::Yes); // write the curve
    ctx.ui().queueAnswer(MsgResult::No);  // not the factory set
    int shown = 0;
    int redrawn = 0;
    classic::CalibrationRun(ctx, grid, texts,
                            {.buttons = {},
                             .WypelnijWykres = [&] { ++shown; },
                             .RedrawReport = [&] { ++redrawn; },
                             .ShowPressure = {}});

    std::vector<std::string> expected{Cell(18, 61), Cell(18, 61), "0", Cell(17, 61), "20", "0"};
    for (int p = 1; p <= 11; ++p)
        for (int cell : {19 + p, 39 + p, 79 + p})
            expected.push_back(Cell(19, cell));
    expected.push_back(Cell(19, 1));
    for (int i = 0; i < 256; ++i) {
        expected.push_back(Cell(19, 768 + i));
        expected.push_back(Cell(17, 768 + i));
    }
    EXPECT_EQ(framesSent(), expected);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_039", "TxtMsg_040"}));
    EXPECT_EQ(shown, 1) << "the chart step";
    EXPECT_EQ(redrawn, 1) << "the last step";
    // The module holds what was computed.
    EXPECT_EQ(sim.cell(0, ClassicSlot, 61), (sim::Cell{0xB3, 0xF0, 0x81, 0}));
    for (int i : {0, 100, 255}) {
        const int32_t r = CalInt(tables().CalCurve(i, 2));
        EXPECT_EQ(tables().CalCurve(i, 3), r);
        const sim::Cell c = sim.cell(0, ClassicSlot, 768 + i);
        EXPECT_EQ(DecodeS24({c[0], c[1], c[2], c[3]}), r) << i;
    }
    const sim::Cell point3 = sim.cell(0, ClassicSlot, 22);
    EXPECT_EQ(DecodePoint({point3[0], point3[1], point3[2], point3[3]}).value, 1000);
    const QStringList record = fileLines("CalibrationRecord_23456789.csv");
    ASSERT_EQ(record.size(), 32 + 256);
    EXPECT_EQ(record.mid(0, 5), QStringList({"SENSOR SETTINGS", "", "Gas type:,CO2", "Range:,2000ppm", "DeltaPPM:,8"}));
    EXPECT_EQ(record.at(17), "3, 1000, ppm,452641, uV,127155, uV,452641, uV, X");
    EXPECT_EQ(record.at(23), "9, 0, ppm,0, uV,127155, uV,0, uV, -");
    EXPECT_EQ(record.mid(26, 6), QStringList({"", "Approximation type:,1", "", "Full Calibration Table", "Gas, Signal",
                                              "[ppm], [uV]"}));
    EXPECT_TRUE(record.at(32).startsWith("0, "));
    EXPECT_TRUE(record.last().startsWith("2040, "));
}

TEST_P(CalibrationRun, ClassicMismatchAtPoint200RestartsFromPoint0) {
    CalibrationGrid grid = classicGrid();
    garble(17, 768 + 200, 1);
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::No);
    classic::CalibrationRun(ctx, grid, texts, {});

    const auto frames = framesSent();
    EXPECT_EQ(count(frames, Cell(19, 768)), 2);
    EXPECT_EQ(count(frames, Cell(19, 968)), 2);
    EXPECT_EQ(count(frames, Cell(19, 969)), 1);
    EXPECT_EQ(count(frames, Cell(19, 1023)), 1);
    const QStringList record = fileLines("CalibrationRecord_23456789.csv");
    const qsizetype marker = record.indexOf(" Saving error:");
    ASSERT_GT(marker, 0);
    EXPECT_TRUE(record.at(marker - 2).startsWith("1592, ")) << "point 199 was the last confirmed";
    EXPECT_EQ(record.at(marker - 1), "");
    EXPECT_EQ(record.at(marker + 1), " ---- repetition --- ");
    EXPECT_TRUE(record.at(marker + 2).startsWith("0, "));
    EXPECT_EQ(record.size() - (marker + 2), 256);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_039", "TxtMsg_040"})) << "no attempt question yet";
}

// Answering anything but Yes to the curve leaves the module untouched, X20 included.
TEST_P(CalibrationRun, NoWritesNothing) {
    for (MsgResult answer : {MsgResult::No, MsgResult::Cancel}) {
        CalibrationGrid grid = classicGrid();
        ctx.ui().queueAnswer(answer);
        classic::CalibrationRun(ctx, grid, texts, {});
        EXPECT_TRUE(framesSent().empty());

        grid = quarelGrid();
        ctx.ui().queueAnswer(answer);
        quarel::SensorCalibration(ctx, grid, texts, {});
        for (const std::string& f : framesSent())
            EXPECT_EQ(f.rfind("17:", 0), 0u) << f << ": only the factory points are read";
    }
}

TEST_P(CalibrationRun, QuarelMismatchRepeatsOnlyTheFailedPoint) {
    CalibrationGrid grid = quarelGrid();
    garble(19, 768 + 5, 1);
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::No);
    quarel::SensorCalibration(ctx, grid, texts, {});

    const auto frames = framesSent();
    EXPECT_EQ(count(frames, Cell(19, 773)), 2);
    for (int cell : {768, 772, 774, 1023})
        EXPECT_EQ(count(frames, Cell(19, cell)), 1) << cell;
    // The date with its marker and the pressure reference went before the curve.
    EXPECT_EQ(count(frames, Cell(16, 5)), 1);
    EXPECT_EQ(count(frames, Cell(18, 62)), 1);
    const QStringList record = fileLines("CalibrationRecord_23456789.csv");
    EXPECT_EQ(record.indexOf(" Saving error:"), -1);
    const qsizetype first = record.indexOf("[ppm], [uV]") + 1;
    EXPECT_EQ(record.size() - first, 256);
    EXPECT_TRUE(record.at(first + 5).startsWith("200, "));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The count of unconfirmed attempts runs on from point to point; from the 21st each asks first.
TEST_P(CalibrationRun, QuarelAttemptQuestionFromThe21stAttempt) {
    CalibrationGrid g = quarelGrid();
    // 15 unconfirmed attempts at point 3 and 10 at point 4.
    auto left3 = std::make_shared<int>(15);
    auto left4 = std::make_shared<int>(10);
    sim.configure([=](sim::SimModel& m) {
        m.setHandler(19, [=](sim::SimModel& model, const QByteArray& frame, const QString& settings) {
            auto answer = model.answerBuiltIn(frame, settings);
            const int n = static_cast<uint8_t>(frame.at(2)) + 256 * static_cast<uint8_t>(frame.at(3));
            int* left = n == 771 ? left3.get() : n == 772 ? left4.get() : nullptr;
            if (answer && left && *left > 0) {
                --*left;
                (*answer)[3] = static_cast<char>((*answer)[3] ^ 0x01);
            }
            return answer;
        });
    });
    ctx.dict().insert("TxtMsg_p_072", "attempts");
    ctx.ui().queueAnswer(MsgResult::Yes);
    for (int i = 0; i < 5; ++i)
        ctx.ui().queueAnswer(MsgResult::Retry);
    ctx.ui().queueAnswer(MsgResult::No);
    quarel::SensorCalibration(ctx, g, texts, {});

    QStringList attemptTexts;
    for (const ShownMessage& m : ctx.ui().shown())
        if (m.textKey == QLatin1String("TxtMsg_p_072"))
            attemptTexts << m.text;
    EXPECT_EQ(attemptTexts, QStringList({"21 attempts", "22 attempts", "23 attempts", "24 attempts", "25 attempts"}));
    EXPECT_EQ(count(framesSent(), Cell(19, 772)), 11);
    EXPECT_EQ(ctx.ui().shownKeys().last(), "TxtMsg_p_056") << "the curve was confirmed in the end";
}

// Cancel at the attempt question abandons the curve: the run reports the failed table write.
TEST_P(CalibrationRun, QuarelAbandonedWriteFailsTheTable) {
    CalibrationGrid grid = quarelGrid();
    garble(19, 768 + 1, 1000);
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::Cancel);
    quarel::SensorCalibration(ctx, grid, texts, {});
    EXPECT_EQ(count(framesSent(), Cell(19, 769)), 21);
    EXPECT_EQ(count(framesSent(), Cell(19, 770)), 0);
    EXPECT_EQ(ctx.ui().shownKeys().last(), "TxtMsg_p_059");
}

// A run whose step before the curve goes unanswered (remove zero, its store, a point, the date, and in
// the quarel run the date's marker and the pressure reference) tells the failed write and goes no
// further: no curve, no offer of the factory set, no success.
TEST_P(CalibrationRun, AStepBeforeTheCurveThatGoesUnansweredEndsTheRunAsFailed) {
    struct Case {
        const char* step;
        bool quarel;
        int command;
        int after; // matching frames answered first
    };
    const Case cases[] = {
        {"classic remove zero", false, 20, 0},
        {"classic store after remove zero", false, 0, 1}, // the first store is the one of X20
        {"classic first point", false, 19, 0},
        {"classic X2 of point 4", false, 19, 11},
        {"classic date", false, 19, 33},
        {"quarel remove zero", true, 20, 0},
        {"quarel store after remove zero", true, 0, 0},
        {"quarel X1 of point 2", true, 19, 4},
        {"quarel date", true, 19, 33},
        {"quarel date marker", true, 16, 0},
        {"quarel pressure reference", true, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        CalibrationGrid grid = c.quarel ? quarelGrid() : classicGrid();
        ctx.ui().clearShown();
        sim.clearFrames();
        ctx.ui().queueAnswer(MsgResult::Yes); // write the curve
        ctx.ui().queueAnswer(MsgResult::Yes); // and the factory set, should it be offered
        sim.addStandingFault(
            {.kind = sim::FaultKind::Silence, .frames = 2, .command = c.command, .after = c.after});
        if (c.quarel)
            quarel::SensorCalibration(ctx, grid, texts, {});
        else
            classic::CalibrationRun(ctx, grid, texts, {});
        sim.clearFaults();

        const QStringList shown = ctx.ui().shownKeys();
        const QStringList expected =
            c.quarel ? QStringList{"TxtMsg_p_055", "TxtMsg_p_059"} : QStringList{"TxtMsg_039", "TxtMsg_043"};
        EXPECT_EQ(shown, expected);
        const auto frames = framesSent();
        EXPECT_EQ(count(frames, Cell(19, 768)), 0) << "no curve written";
        EXPECT_EQ(count(frames, Cell(19, 512)), 0) << "no factory curve written";
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, CalibrationRun, ::testing::ValuesIn(TestLocales), LocaleName);
