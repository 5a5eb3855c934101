// The atmospheric-pressure compensation: the table logic on its own (sort, cell words, refusals, the
// rising check), and the window against the simulated quarel module (reading, live values, the
// modes, the one-point and multipoint saves, an echo that differs).
#include "IrModuleSim.h"
#include "RoundTrip.h"
#include "core/Lang.h"
#include "ir_module/PressureCompensation.h"
#include "ir_module/frmPressAtm.h"
#include "link/LiveReading.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <map>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int N = PressureCell::Points;

// A table whose pressures are typed out of order; reading k of gas g at pressure p holds 100 p + g, so
// where it lands shows which pressure and gas it moved with.
PressureTable UnsortedTable() {
    PressureTable t;
    const char* const pressures[] = {"1000", "900", "1100", "950", "1050"};
    const char* const refs[] = {"30", "10", "", "20", "0"};
    for (int i = 0; i < N; ++i) {
        t.Press[size_t(i)] = QString::fromLatin1(pressures[i]);
        t.PressUsed[size_t(i)] = i != 2;
        t.Ref[size_t(i)] = QString::fromLatin1(refs[i]);
        t.RefUsed[size_t(i)] = i != 4;
        for (int g = 0; g < N; ++g)
            t.Reading[size_t(N * i + g)] = QString::number(100 * i + g);
    }
    return t;
}

TEST(PressureTableLogic, SortMovesReadingsAndFlagsWithTheirPressureAndGas) {
    PressureTable t = UnsortedTable();
    SortPressureTable(t);
    EXPECT_EQ(t.Press, (std::array<QString, N>{"900", "950", "1000", "1050", "1100"}));
    EXPECT_EQ(t.PressUsed, (std::array<bool, N>{true, true, true, true, false}));
    // A box without a number goes after every number.
    EXPECT_EQ(t.Ref, (std::array<QString, N>{"0", "10", "20", "30", ""}));
    EXPECT_EQ(t.RefUsed, (std::array<bool, N>{false, true, true, true, true}));
    // Pressure 900 was row 1, gas "0" was column 4: their reading is 100 * 1 + 4.
    EXPECT_EQ(t.Reading[0], "104");
    EXPECT_EQ(t.Reading[N * 4 + 4], "202") << "1100 was row 2, the empty gas column 2";
    EXPECT_EQ(t.Reading[N * 2 + 3], "0") << "1000 was row 0, gas 30 column 0";
}

TEST(PressureTableLogic, CellsOfTheTable) {
    EnglishLocale english;
    PressureTable t;
    t.Ref = {"12.34", "abc", "0", "0", "0"};
    t.RefUsed = {true, true, false, false, false};
    t.Press = {"1013.25", "", "1000", "1000", "1000"};
    t.PressUsed = {true, false, true, true, true};
    t.Reading.fill(QStringLiteral("1"));
    t.Reading[1] = QStringLiteral("x");
    const PressureTableCells out = PressureTableCellsOf(t, 2);
    ASSERT_TRUE(out.refusedRange.isEmpty()) << out.refusedRange.toStdString();
    ASSERT_EQ(out.cells.size(), 35U);
    const auto cell = [&](size_t at) { return out.cells.at(at); };
    // 12.34 with two decimals: 1234 + 32768 = 34002.
    EXPECT_EQ(cell(0), (std::pair<int, IrCellBytes>{160, {0xD2, 0x84, 0, 0}}));
    // 1013.25 hPa: 10132.5 goes to the even 10132; + 32768 = 42900.
    EXPECT_EQ(cell(1), (std::pair<int, IrCellBytes>{165, {0x94, 0xA7, 0, 0}}));
    EXPECT_EQ(cell(2), (std::pair<int, IrCellBytes>{170, {0x64, 0x80, 0, 0}})) << "1.00 is 100 + 32768";
    EXPECT_EQ(cell(3), (std::pair<int, IrCellBytes>{171, {0x00, 0x80, 0, 0}}))
        << "a reading without a number is 0";
    EXPECT_EQ(cell(7), (std::pair<int, IrCellBytes>{161, {255, 255, 0, 0}}))
        << "a reference without a number";
    EXPECT_EQ(cell(8), (std::pair<int, IrCellBytes>{166, {255, 255, 0, 255}}))
        << "an unused pressure without one";
    EXPECT_EQ(cell(14).second[3], 255) << "gas 2 not used";
}

TEST(PressureTableLogic, ValuesThatCannotBeSavedAreRefused) {
    EnglishLocale english;
    struct Case {
        const char* name;
        int box; // 0 reference 0, 1 pressure 0, 2 reading 0
        const char* text;
        bool used;
        const char* range;  // empty: accepted
        int readByte3 = -1; // the box holds the text read from its cell, with this byte 3; -1 not read
    };
    const Case cases[] = {
        {"used pressure below 500", 1, "499.9", true, "500 - 1500 hPa"},
        {"used pressure above 1500", 1, "1500.1", true, "500 - 1500 hPa"},
        {"used pressure 1500", 1, "1500", true, ""},
        {"unused pressure out of range", 1, "3276.7", false, ""},
        {"pressure beyond 16 bits", 1, "3276.8", false, "500 - 1500 hPa"},
        {"reference beyond 16 bits", 0, "327.68", true, "-327.68 - 327.67"},
        {"reading beyond 16 bits", 2, "-327.69", true, "-327.68 - 327.67"},
        // A pressure the user did not change is written back as read, whatever it holds.
        {"used pressure kept as read", 1, "200.0", true, "", 0},
        {"pressure read unused, ticked by the user", 1, "200.0", true, "500 - 1500 hPa", 255},
    };
    for (const Case& c : cases) {
        PressureTable t;
        t.Ref.fill(QStringLiteral("1"));
        t.Press.fill(QStringLiteral("1000"));
        t.PressUsed.fill(true);
        t.Reading.fill(QStringLiteral("1"));
        (c.box == 0 ? t.Ref[0] : c.box == 1 ? t.Press[0] : t.Reading[0]) = QString::fromLatin1(c.text);
        t.PressUsed[0] = c.used;
        if (c.readByte3 >= 0)
            t.PressFrom[0] = PressureBoxOrigin{{0xD0, 0x87, 0, uint8_t(c.readByte3)}, t.Press[0]};
        const PressureTableCells out = PressureTableCellsOf(t, 2);
        EXPECT_EQ(out.refusedRange, QString::fromLatin1(c.range)) << c.name;
        EXPECT_EQ(out.cells.empty(), *c.range != '\0') << c.name;
    }
}

TEST(PressureTableLogic, ReadingsMustRiseWithPressure) {
    std::array<int, N * N> readings{};
    for (int p = 0; p < N; ++p)
        for (int g = 0; g < N; ++g)
            readings[size_t(N * p + g)] = 100 * p;
    readings[size_t(N * 2 + 1)] = 50;  // gas 1 falls from pressure 1 to 2
    readings[size_t(N * 4 + 3)] = 250; // gas 3 falls at pressure 4, which is not used
    readings[size_t(N * 1 + 4)] = -5;  // gas 4 falls at pressure 1, but is not used
    const std::array<bool, N> gases{true, true, true, true, false};
    const std::array<bool, N> pressures{true, true, true, true, false};
    EXPECT_EQ(FallingReadings(readings, gases, pressures), std::vector<int>({N * 2 + 1}));
}

// ---- The window ----

class PressureWindow : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        quarelMemory.decimals = 2;
        quarelMemory.pressureSource = 255;
        quarelMemory.pressureMode = 90;
        IrModuleSimTest::SetUp();
        selectSlot(QuarelSlot);
        // A used table: pressures 900 to 1100 hPa, gases 0 to 40, readings rising with both.
        for (int i = 0; i < N; ++i) {
            setWord(PressureCell::Gas(i), 1000 * i, 0);
            setWord(PressureCell::Pressure(i), 9000 + 500 * i, 0);
            for (int g = 0; g < N; ++g)
                setWord(PressureCell::Reading(i, g), 1000 * g + 10 * i, 0);
        }
        sim.setChannel(0, QuarelSlot, 0, {.signal = {1669675}, .value = {1234}, .secondSignal = {1500000}});
        state().ChannelDecimals = 2;
        state().PressureSourceFlag = 255;
        sim.clearFrames();
    }
    void TearDown() override {
        if (window)
            window->reject();
        window.reset();
        IrModuleSimTest::TearDown();
    }
    void setWord(int cell, int value, uint8_t byte3) {
        const int w = value + 32768;
        sim.setCell(0, QuarelSlot, cell, {uint8_t(w % 256), uint8_t(w / 256), 0, byte3});
    }
    int word(int cell) {
        const sim::Cell c = sim.cell(0, QuarelSlot, cell);
        return c[0] + 256 * c[1] - 32768;
    }
    frmPressAtm& open() {
        window = std::make_unique<frmPressAtm>(ctx);
        return *window;
    }

    std::unique_ptr<frmPressAtm> window;
};

TEST_P(PressureWindow, OpeningReadsTheTableAndShowsTheLiveValues) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    ctx.ui().clearShown();
    frmPressAtm& w = open();
    // Cell 62, then per pressure i the gas, the pressure and its five readings; cell 62 again.
    std::vector<std::string> expected{"17:62"};
    for (int i = 0; i < N; ++i) {
        expected.push_back("17:" + std::to_string(160 + i));
        expected.push_back("17:" + std::to_string(165 + i));
        for (int g = 0; g < N; ++g)
            expected.push_back("17:" + std::to_string(170 + 5 * i + g));
    }
    expected.push_back("17:62");
    EXPECT_EQ(framesSent(), expected);
    EXPECT_FALSE(w.OnePoint());
    EXPECT_TRUE(w.Option1[3]->isChecked());
    EXPECT_EQ(w.Text2->text(), inLocale("1013.0"));
    EXPECT_EQ(w.txtRef[2]->text(), inLocale("20.00"));
    EXPECT_EQ(w.txtPress[4]->text(), inLocale("1100.0"));
    EXPECT_EQ(w.txtSignal1[N * 1 + 3]->text(), inLocale("30.10"));
    EXPECT_TRUE(w.Check2[0]->isChecked());
    EXPECT_TRUE(w.Frame4->isEnabled());
    EXPECT_FALSE(w.Text2->isEnabled());
    EXPECT_TRUE(w.Timer1().running());
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << "the readings rise";

    sim.clearFrames();
    w.Timer1_Timer();
    EXPECT_EQ(framesSent(), std::vector<std::string>({"2", "17:24"}));
    EXPECT_EQ(sim.frameBytes().back().at(4), 2) << "the live pressure is in memory bank 2";
    EXPECT_EQ(w.Text10->text(), inLocale("12.34"));
    EXPECT_EQ(w.Text1->text(), inLocale("1013.2"));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);

    QDir().mkpath(QStringLiteral("screenshots"));
    w.show();
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/frmPressAtm.png")));
}

TEST_P(PressureWindow, FallingReadingsAreMarkedAndTold) {
    setWord(PressureCell::Reading(3, 2), 0, 0);
    frmPressAtm& w = open();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"frmQYR2_034"}));
    EXPECT_EQ(w.txtSignal1[N * 3 + 2]->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(w.txtSignal1[N * 4 + 2]->palette().color(QPalette::Text), QColor(0, 0, 0))
        << "the next one rises again from the low reading";
}

TEST_P(PressureWindow, ChoosingAModeWritesSourceAndMode) {
    frmPressAtm& w = open();
    sim.clearFrames();
    w.Option1_MouseUp(0);
    EXPECT_EQ(framesSent(), std::vector<std::string>({"16:62", "16:62", "0"}));
    EXPECT_EQ(sim.cell(0, QuarelSlot, 62)[2], 85);
    EXPECT_EQ(sim.cell(0, QuarelSlot, 62)[3], 170);
    EXPECT_EQ(state().PressureSourceFlag, 85);
    EXPECT_TRUE(w.OnePoint());
    EXPECT_TRUE(w.Text2->isEnabled());
    EXPECT_FALSE(w.Frame4->isEnabled());
}

// A mode change that loses one of its exchanges is told, and the options then show the mode the
// module holds (read again), never the one it did not take.
TEST_P(PressureWindow, AModeChangeTheModuleDidNotTakeShowsTheModeItHolds) {
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "mode",
         .run =
             [this](const std::function<void()>& armed) {
                 sim.setCell(0, QuarelSlot, 62, {0x92, 0xA7, 255, 90}); // 1013.0 hPa, the sensor, multipoint
                 state().PressureSourceFlag = 255;
                 selectSlot(QuarelSlot);
                 frmPressAtm& w = open();
                 armed();
                 w.Option1[0]->setChecked(true);
                 w.Option1_MouseUp(0);
                 const sim::Cell held = sim.cell(0, QuarelSlot, 62);
                 const bool heldOnePoint = held[3] == 170;
                 EXPECT_TRUE(w.Option1[size_t(OptionOfPressureMode(held[2], heldOnePoint))]->isChecked())
                     << "the module holds " << int(held[2]) << ", " << int(held[3]);
                 EXPECT_EQ(w.OnePoint(), heldOnePoint);
                 EXPECT_EQ(w.Text2->isEnabled(), heldOnePoint);
                 EXPECT_EQ(state().PressureSourceFlag, held[2]);
                 window->reject();
                 window.reset();
             },
         .cells = {{QuarelSlot, 62, {-1, -1, 85, 170}}},
         .failure = {"txtFlashEE_008"},
         .success = {}});
}

TEST_P(PressureWindow, OnePointReference) {
    struct Case {
        const char* text;
        std::optional<int> stored; // tenths of hPa written, or nothing
        const char* box;
    };
    const Case cases[] = {
        {"1013.25", 10132, "frmQYR2_035"},
        {"1500", 15000, "frmQYR2_035"},
        {"1500.1", std::nullopt, "frmQYR2_030"},
        {"499.9", std::nullopt, "frmQYR2_030"},
        {"", std::nullopt, nullptr},
        {"abc", std::nullopt, nullptr},
    };
    frmPressAtm& w = open();
    w.Option1_MouseUp(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setWord(62, 10000, 170);
        sim.clearFrames();
        ctx.ui().clearShown();
        w.Text2->setText(QString::fromLatin1(c.text));
        w.Command2_Click();
        EXPECT_EQ(ctx.ui().shownKeys(), c.box ? QStringList{c.box} : QStringList{});
        const std::vector<std::string> frames = framesSent();
        EXPECT_EQ(std::count(frames.begin(), frames.end(), "18:62"), c.stored ? 1 : 0);
        EXPECT_EQ(word(62), c.stored.value_or(10000));
        if (c.stored) {
            EXPECT_EQ(state().AtmosphericPressure, *c.stored);
            EXPECT_FALSE(state().PressureLocked);
        }
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_TRUE(w.Timer1().running());
    }
}

TEST_P(PressureWindow, MultipointSaveSortsTheTable) {
    frmPressAtm& w = open();
    // Typed out of order; each reading is 10 g plus the rank of its pressure, so they rise once sorted.
    const int typed[] = {1000, 900, 1100, 950, 1050};
    for (int p = 0; p < N; ++p) {
        w.txtPress[size_t(p)]->setText(QString::number(typed[p]));
        w.Check2[size_t(p)]->setChecked(typed[p] != 1050);
        for (int g = 0; g < N; ++g)
            w.txtSignal1[size_t(N * p + g)]->setText(QString::number(10 * g + (typed[p] - 900) / 50));
    }
    sim.clearFrames();
    w.Command2_Click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"frmQYR2_035"}));
    const std::vector<std::string> frames = framesSent();
    ASSERT_GE(frames.size(), 36U);
    EXPECT_EQ(frames.at(35), "0") << "the store command after the 35 writes";
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(word(PressureCell::Pressure(i)), 9000 + 500 * i) << i;
    // 900 was typed in row 1, 1050 (not used) in row 4: their readings and flags moved with them.
    EXPECT_EQ(word(PressureCell::Reading(0, 3)), 3000);
    EXPECT_EQ(word(PressureCell::Reading(3, 2)), 2300);
    EXPECT_EQ(sim.cell(0, QuarelSlot, PressureCell::Pressure(3))[3], 255);
    EXPECT_EQ(sim.cell(0, QuarelSlot, PressureCell::Pressure(2))[3], 0);
    // The window shows the table read back from the module.
    EXPECT_EQ(w.txtPress[0]->text(), inLocale("900.0"));
    EXPECT_EQ(w.txtSignal1[N * 3 + 2]->text(), inLocale("23.00"));
    EXPECT_FALSE(w.Check2[3]->isChecked());
}

// A save keeps what the user did not change. The module's table is out of order (pressures 1000, 900,
// 1100, 950, 1050 hPa; gases 30, 10, 20, 0, 40) and every cell's bytes 2 and 3 hold values of their
// own (byte 2 names the cell, byte 3 is 0 for used boxes and neither 0 nor 255 otherwise). Saved with
// no edit, every cell is written back where it was, as it was. With one pressure edited (or caught)
// the table is sorted, and each cell carries the bytes of the cell it came from; the edited pressure is
// converted and keeps its cell's bytes 2 and 3.
TEST_P(PressureWindow, ASaveKeepsTheBytesTheUserDidNotChange) {
    const int pressures[] = {10000, 9000, 11000, 9500, 10500};
    const int gases[] = {3000, 1000, 2000, 0, 4000};
    const auto cellOf = [](int value, uint8_t byte2, uint8_t byte3) {
        const int w = value + 32768;
        return sim::Cell{uint8_t(w % 256), uint8_t(w / 256), byte2, byte3};
    };
    const auto fill = [&] {
        for (int i = 0; i < N; ++i) {
            sim.setCell(0, QuarelSlot, PressureCell::Gas(i),
                        cellOf(gases[i], uint8_t(0x20 + i), i % 2 ? 0x0F : 0));
            sim.setCell(0, QuarelSlot, PressureCell::Pressure(i),
                        cellOf(pressures[i], uint8_t(0x30 + i), i == 2 ? 0x33 : 0));
            for (int g = 0; g < N; ++g)
                sim.setCell(
                    0, QuarelSlot, PressureCell::Reading(i, g),
                    cellOf(1000 * g + pressures[i] / 10, uint8_t(0x50 + N * i + g), uint8_t(0x80 + g)));
        }
    };
    // Where each sorted position's pressure and gas were read from.
    const int pressureFrom[] = {1, 3, 0, 4, 2};
    const int gasFrom[] = {3, 1, 2, 0, 4};
    struct Case {
        const char* name;
        std::function<void(frmPressAtm&)> edit;
        // What position 3 of the sorted table holds (1050 or 1060 hPa from cell 169); nothing: not sorted.
        std::optional<sim::Cell> position3;
    };
    const Case cases[] = {
        {"no edit", [](frmPressAtm&) {}, std::nullopt},
        {"one pressure edited", [](frmPressAtm& w) { w.txtPress[4]->setText(inLocale("1060")); },
         cellOf(10600, 0x34, 0)},
        // Catch into the table is an edit even when it brings the text the box showed.
        {"caught the shown pressure",
         [](frmPressAtm& w) {
             w.Text1->setText(w.txtPress[4]->text());
             w.txtPress_GotFocus(4);
             w.Command3_Click();
         },
         cellOf(10500, 0x34, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        std::map<int, sim::Cell> before;
        for (int cell = 160; cell <= 194; ++cell)
            before[cell] = sim.cell(0, QuarelSlot, cell);
        before[62] = sim.cell(0, QuarelSlot, 62);
        frmPressAtm& w = open();
        c.edit(w);
        w.Command2_Click();
        ASSERT_TRUE(ctx.ui().shownKeys().contains("frmQYR2_035"));
        sim.powerCycle(0);

        std::map<int, sim::Cell> expected = before;
        if (c.position3) {
            for (int i = 0; i < N; ++i) {
                expected[PressureCell::Gas(i)] = before[PressureCell::Gas(gasFrom[i])];
                expected[PressureCell::Pressure(i)] = before[PressureCell::Pressure(pressureFrom[i])];
                for (int g = 0; g < N; ++g)
                    expected[PressureCell::Reading(i, g)] =
                        before[PressureCell::Reading(pressureFrom[i], gasFrom[g])];
            }
            // Pressure 4 took position 3; its cell's bytes 2 and 3 came with it from cell 169.
            expected[PressureCell::Pressure(3)] = *c.position3;
        }
        for (const auto& [cell, bytes] : expected)
            EXPECT_EQ(sim.cell(0, QuarelSlot, cell), bytes) << "cell " << cell;
        window.reset();
        ctx.ui().clearShown();
    }
}

TEST_P(PressureWindow, AnEchoThatDiffersStopsTheSave) {
    frmPressAtm& w = open();
    sim.configure([](sim::SimModel& m) {
        m.setHandler(19, [](sim::SimModel& model, const QByteArray& frame, const QString& line) {
            std::optional<QByteArray> answer = model.answerBuiltIn(frame, line);
            if (answer && static_cast<uint8_t>(frame.at(2)) == PressureCell::Pressure(1))
                (*answer)[4] = static_cast<char>(static_cast<uint8_t>(answer->at(4)) ^ 1);
            return answer;
        });
    });
    sim.clearFrames();
    w.Command2_Click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"txtFlashEE_008"}));
    // The box names the cell the module did not confirm.
    EXPECT_EQ(ctx.ui().shown().front().text, ctx.text("txtFlashEE_008") + "\r\n(cell 166)");
    const std::vector<std::string> frames = framesSent();
    // Gas 0, pressure 0, five readings, gas 1, pressure 1: there it stops, with no store command.
    ASSERT_GE(frames.size(), 9U);
    EXPECT_EQ(frames.at(8), "19:166");
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "0"), 0);
    EXPECT_TRUE(w.cmdClose->isEnabled());
}

TEST_P(PressureWindow, CatchFillsTheMarkedBoxes) {
    frmPressAtm& w = open();
    w.Text10->setText(QStringLiteral("7.77"));
    w.Text1->setText(QStringLiteral("987.6"));
    w.txtSignal1_GotFocus(7);
    w.Command3_Click();
    EXPECT_EQ(w.txtSignal1[7]->text(), "7.77");
    EXPECT_EQ(w.txtSignal1[7]->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(w.txtPress[0]->text(), inLocale("900.0")) << "the pressure mark is cleared";
    w.txtPress_GotFocus(2);
    w.Command3_Click();
    EXPECT_EQ(w.txtPress[2]->text(), "987.6");
    EXPECT_EQ(w.txtSignal1[7]->palette().color(QPalette::Text), QColor(0, 0, 0));

    // A box left without a number goes back to its last value.
    w.txtSignal1[7]->setText(QStringLiteral("x"));
    w.txtSignal1_LostFocus(7);
    EXPECT_EQ(w.txtSignal1[7]->text(), inLocale("20.10"));
    w.txtRef[1]->setText(QStringLiteral("3"));
    w.txtRef_LostFocus(1);
    EXPECT_EQ(w.txtRef[1]->text(), inLocale("3.00"));
}

// A live reading the module did not answer shows as not read, never as the lost answer's fill, and is
// neither caught into the table nor taken as the one-point reference: after a lost reading, before or
// after good ones, Catch and Capture leave their boxes, and a save stores what the module held.
TEST_P(PressureWindow, AnUnansweredLiveReadingIsNeverCaughtNorSaved) {
    for (const bool answeredBefore : {false, true}) {
        SCOPED_TRACE(answeredBefore ? "after an answered reading" : "no reading answered yet");
        std::map<int, sim::Cell> before;
        for (int cell = 160; cell <= 194; ++cell)
            before[cell] = sim.cell(0, QuarelSlot, cell);
        before[62] = sim.cell(0, QuarelSlot, 62);
        frmPressAtm& w = open();
        if (answeredBefore) {
            w.Timer1_Timer();
            ASSERT_EQ(w.Text10->text(), inLocale("12.34"));
        }
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 2});
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17});
        w.Timer1_Timer();
        sim.clearFaults();
        EXPECT_EQ(w.Text10->text(), "---");
        EXPECT_EQ(w.Text1->text(), "---");
        const QString reading = w.txtSignal1[7]->text();
        const QString pressure = w.txtPress[2]->text();
        const QString reference = w.Text2->text();
        ctx.ui().clearShown();
        w.txtSignal1_GotFocus(7);
        w.Command3_Click();
        w.txtPress_GotFocus(2);
        w.Command3_Click();
        w.Command1_Click();
        EXPECT_EQ(w.txtSignal1[7]->text(), reading);
        EXPECT_EQ(w.txtPress[2]->text(), pressure);
        EXPECT_EQ(w.Text2->text(), reference);
        EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtIR_NoAnswer")) << "the user is told why";
        w.Command2_Click();
        sim.powerCycle(0);
        for (const auto& [cell, bytes] : before)
            EXPECT_EQ(CellText(sim.cell(0, QuarelSlot, cell)), CellText(bytes)) << "cell " << cell;
        window.reset();
        ctx.ui().clearShown();
    }
}

TEST_P(PressureWindow, ClosingLeavesTheLockForTheCaller) {
    struct Case {
        int option;
        bool locked;
    };
    for (const Case c : {Case{3, true}, Case{1, false}}) {
        frmPressAtm& w = open();
        w.Option1_MouseUp(c.option);
        w.cmdClose_Click();
        EXPECT_EQ(state().PressureLocked, c.locked) << c.option;
        EXPECT_FALSE(w.Timer1().running());
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        window.reset();
    }
}

TEST_P(PressureWindow, AnUnsetDecimalCodeCountsAsNone) {
    state().ChannelDecimals = 7;
    frmPressAtm& w = open();
    EXPECT_EQ(state().ChannelDecimals, 0);
    EXPECT_EQ(w.txtRef[1]->text(), "1000");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, PressureWindow, ::testing::ValuesIn(TestLocales), LocaleName);
