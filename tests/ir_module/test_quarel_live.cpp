// The quarel window's reading cycle against the simulated quarel module: the texts of one cycle, the
// Sin threshold, the recording of every cycle, a failed read and a stop in the middle of a cycle.
#include "IrModuleSim.h"
#include "ir_module/IrQuarelLive.h"

using namespace tervo;
using namespace tervo::test;

namespace {

// Runs single cycles of the live readout against a simulated module, without opening the real
// window. SetUp loads the module's channels and hooks the window's callbacks to two fixture
// members: a stop counter and the recording tick. Each test then calls OdczytCykliczny and checks
// the texts, the frames sent or the recorded file. The return value tells a failed read (false)
// from a completed or stopped cycle (true).
class QuarelLive : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        IrModuleSimTest::SetUp();
        selectSlot(QuarelSlot);
        state().ChannelDecimals = 4;
        state().SubrangeScale = 10;
        // The two values lie on either side of the low threshold: 200000 counts as low, 200001
        // does not.
        setSin(200000, 200001);
        sim.setChannel(0, QuarelSlot, 0, {.signal = {1669675}, .value = {12340}, .secondSignal = {1500000}});
        sim.setChannel(0, QuarelSlot, 1, {.signal = {1700000}});
        sim.setChannel(0, QuarelSlot, 2, {.signal = {400000}, .value = {3120}});
        sim.setChannel(0, QuarelSlot, 3, {.signal = {410000}, .value = {3075}});
        window.Command7_Click = [this] { ++stops; };
        // Reads the member at each call, so a test can switch recording on or off between cycles.
        window.chkZapis = [this] { return recording; };
    }
    void setSin(int32_t sin1, int32_t sin2) {
        sim.setChannel(0, QuarelSlot, 4, {.signal = {sin1}});
        sim.setChannel(0, QuarelSlot, 5, {.signal = {sin2}});
    }

    quarel::LiveReadout readout{ctx};
    quarel::LiveWindow window;
    int stops = 0;
    bool recording = false;
};

TEST_P(QuarelLive, OneCycleFillsTheTexts) {
    EXPECT_TRUE(readout.OdczytCykliczny(window));
    const quarel::LiveTexts& t = readout.texts();
    EXPECT_EQ(t.Text1, "1 669 675");
    EXPECT_EQ(t.Label9, "1 669 675");
    EXPECT_EQ(t.Text18, "1 500 000");
    // 12340 / 10000 = 1.234, then / 10 = 0.1234.
    EXPECT_EQ(t.Text10, inLocale("0.1234")) << "code 4 on a subrange: raw / 10000 / 10";
    EXPECT_EQ(t.Text19, "1 700 000");
    EXPECT_EQ(t.Text14, inLocale("31.20"));
    EXPECT_EQ(t.Text22, inLocale("30.75"));
    EXPECT_EQ(t.txtAmpli, (std::array<QString, 2>{"590000", "560000"}));
    EXPECT_EQ(t.txtPote, (std::array<QString, 2>{"120", "130"}));
    EXPECT_EQ(t.Heater.size(), 11);
    EXPECT_EQ(stops, 0);
    // Busy stays set after a full cycle; clearing it is how a reading is stopped.
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(statuses.last(), ctx.text("TxtMDIG_043"));
}

TEST_P(QuarelLive, SinBelow200001IsShownLow) {
    struct Case {
        int32_t signal;
        bool low;
        const char* text;
    };
    // A missing signal shows dashes and must not be flagged low.
    const Case cases[] = {{200000, true, "200 000"}, {200001, false, "200 001"}, {NoSignal, false, "---"}};
    for (const Case& c : cases) {
        setSin(c.signal, c.signal);
        EXPECT_TRUE(readout.OdczytCykliczny(window));
        EXPECT_EQ(readout.texts().Text23, c.text);
        EXPECT_EQ(readout.texts().Text23Low, c.low) << c.signal;
        EXPECT_EQ(readout.texts().Text24Low, c.low) << c.signal;
    }
}

TEST_P(QuarelLive, EveryCycleIsRecordedWhileTicked) {
    recording = true;
    EXPECT_TRUE(readout.OdczytCykliczny(window));
    EXPECT_TRUE(readout.OdczytCykliczny(window));
    recording = false;
    EXPECT_TRUE(readout.OdczytCykliczny(window));
    const QStringList lines = fileLines("Recording.csv");
    // The third cycle ran with recording off and added nothing: the rows of the two recorded
    // cycles start at index 2, after the dashes.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(1), "\"----------\"");
    EXPECT_TRUE(lines.at(2).startsWith(inLocale("1669675,1700000,\"0.1234\",\"ppm\",\"31.20\",\"31.20\",\"30.75\",")));
}

TEST_P(QuarelLive, AFailedReadStopsTheReading) {
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 2});
    EXPECT_FALSE(readout.OdczytCykliczny(window));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(framesSent().back(), "2") << "the cycle ends at the failed read";
}

TEST_P(QuarelLive, AStopInTheMiddleEndsTheCycle) {
    // Clears the busy flag from inside the cycle, but only once Text1 is filled, so the stop lands
    // after the first signal read.
    window.Show = [this](const quarel::LiveTexts& t) {
        if (!t.Text1.isEmpty())
            ctx.get<CoreState>().OperationBusy = false;
    };
    EXPECT_TRUE(readout.OdczytCykliczny(window)) << "a stop is no failure";
    // The amplitude and potentiometer cells come first, then one signal read; the next channel is
    // not asked, so Text19 stays empty.
    EXPECT_EQ(framesSent(), std::vector<std::string>({"17:8", "17:9", "17:7", "1"}));
    EXPECT_TRUE(readout.texts().Text19.isEmpty());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, QuarelLive, ::testing::ValuesIn(TestLocales), LocaleName);
