// The live work state without a window: the status answer, the phase texts, the cycle pictures, the
// cycle-command rule, the clock cells, the texts of a state display, and the one reader of the state
// that the work-mode window and the virtual display share, against the simulated analyser.
#include "LinkFixture.h"
#include "SimUnits.h"
#include "core/AppContext.h"
#include "link/UnitRoute.h"
#include "operation/CycleStatus.h"
#include "operation/CyclesInfo.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class CycleStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {"TxtTT_018", "TxtTT_019", "TxtTT_020", "TxtTT_021", "TxtTT_022", "frmAOU_017"})
            ctx.dict().insert(QString::fromLatin1(key), QStringLiteral("<%1>").arg(QString::fromLatin1(key)));
    }
    AppContext ctx;
};

TEST(CycleStatusDecode, PhaseTrackAndStatusBits) {
    const CycleStatus s = DecodeCycleStatus({9, 224, 0, 0, 0x03, 0xF2, 0, 0x22});
    EXPECT_EQ(s.phase, 2) << "the phase is the low nibble of byte 5";
    EXPECT_TRUE(s.trackBit());
    EXPECT_TRUE(s.statusBit(1));
    EXPECT_TRUE(s.statusBit(5));
    EXPECT_FALSE(s.statusBit(0));
    // The label and the picture folder read the track bit the other way round.
    EXPECT_EQ(TrackLabel(true), " (B)");
    EXPECT_EQ(TrackFolder(true), "A");
    EXPECT_EQ(TrackLabel(false), " (A)");
    EXPECT_EQ(TrackFolder(false), "B");
}

TEST_F(CycleStatusTest, PhaseTextsInBothDisplays) {
    struct Case {
        int phase;
        const char* normal;
        const char* modeSwitch;
    } cases[] = {
        {0, "<TxtTT_018>", "<TxtTT_018>"}, {1, "<TxtTT_019>", "<TxtTT_019>"}, {2, "<TxtTT_020>", "<TxtTT_020>"},
        {3, "<TxtTT_021>", "<TxtTT_021>"}, {4, "<TxtTT_022>", "<TxtTT_022>"}, {5, "<TxtTT_018>", "<TxtTT_018>"},
        {6, "<TxtTT_018>", "<TxtTT_018>"}, {7, "<TxtTT_019>", "<TxtTT_019>"}, {8, "<frmAOU_017>", "<frmAOU_017>"},
        {9, " *** ERROR *** ", "SERVICE"}, {12, " *** ERROR *** ", "???"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhaseStateText(ctx, c.phase, false), c.normal) << c.phase;
        EXPECT_EQ(PhaseStateText(ctx, c.phase, true), c.modeSwitch) << c.phase;
    }
    EXPECT_EQ(PhaseMarkerColour(0, 0xFFFFFF), CycleColour::Warming);
    EXPECT_EQ(PhaseMarkerColour(2, 0xFFFFFF), CycleColour::Measurement);
    EXPECT_EQ(PhaseMarkerColour(3, 0xABCDEF), 0xABCDEFu);
}

TEST(CyclePictures, FilePerPhaseUnitAndChannel) {
    struct Case {
        int phase, type;
        bool aux, mainOnly, animated;
        const char* file;
    } cases[] = {
        {0, 144, false, false, true, "anim_03_1_sensor+Standby.gif"},
        {4, 224, true, false, true, "anim_03_2+1+Standby.gif"},
        {2, 224, true, true, true, "anim_03_2+1+Measure1.gif"},
        {2, 224, true, false, true, "anim_03_2+1+Measure1-2.gif"},
        {3, 224, false, false, true, "anim_03_2_sensor+Ventilation.gif"},
        {1, 152, true, false, false, "cycle_ventilation_vyrnelch.gif"},
        {2, 224, true, true, false, "cycle_measure_main_only.gif"},
        {2, 224, true, false, false, "cycle_measure_full.gif"},
        {2, 224, false, true, false, "cycle_1_measure_full.gif"},
        {0, 224, false, false, false, "cycle_1_standby.gif"},
        {5, 224, false, false, false, ""},
        {255, 224, true, false, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CyclePictureFile(c.phase, c.type, c.aux, c.mainOnly, c.animated), c.file) << c.phase << " " << c.type;
    EXPECT_EQ(CyclePicturePath("/opt/tervo", 2, 224, false, false, true, true),
              "/opt/tervo/image/A/anim_03_2_sensor+Measure.gif")
        << "animations lie in the track folder";
    EXPECT_EQ(CyclePicturePath("/opt/tervo", 2, 224, false, false, false, true), "/opt/tervo/image/cycle_1_measure_full.gif");
    EXPECT_TRUE(CyclePicturePath("/opt/tervo", 6, 224, false, false, false, true).isEmpty());
}

TEST(CycleCommands, RefusedInWarmingAndOutsideTheCycle) {
    for (int phase : {1, 2, 3, 4, 7, 8})
        EXPECT_EQ(CheckCycleCommand(phase), CycleCommandCheck::Send) << phase;
    EXPECT_EQ(CheckCycleCommand(0), CycleCommandCheck::RefusedWarming);
    for (int phase : {5, 6, 9, 15, 255})
        EXPECT_EQ(CheckCycleCommand(phase), CycleCommandCheck::RefusedPhase) << phase;
}

TEST(UnitClock, TextsAndDates) {
    EXPECT_EQ(UnitClockText({0x56, 0x34, 0x12, 0}), "12:34:56");
    EXPECT_EQ(UnitClockText({0x00, 0x00, 0x24, 0}), "00:00:00") << "24:00:00 is no time of day";
    EXPECT_EQ(UnitClockText({0x5A, 0x34, 0x12, 0}), "---") << "not BCD";
    EXPECT_EQ(SecondsToClockText(3725), "01:02:05");
    EXPECT_EQ(SecondsToClockText(-65), "00:-01:-05");
    EXPECT_EQ(UnitDateTime({0x00, 0x30, 0x10, 0}, {0x05, 0x03, 0x24, 0}), QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    EXPECT_FALSE(UnitDateTime({0x00, 0x30, 0x10, 0}, {0x05, 0x03, 0x00, 0})) << "year 0: the unit's clock was never set";
    EXPECT_EQ(DecodeNextZeroing({17, 0, 0x00, 0x15, 0x06, 0x01, 0x02, 0x25}), QDateTime(QDate(2025, 2, 1), QTime(6, 15)));
    EXPECT_FALSE(DecodeNextZeroing({17, 0, 0x00, 0x15, 0x06, 0x31, 0x02, 0x25})) << "31 February";
    EXPECT_FALSE(DecodeNextZeroing({17, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << "none set";
}

TEST_F(CycleStatusTest, NormalDisplayCountdownsPerPhase) {
    LiveDisplayInput in;
    in.warmingSeconds = 900;
    in.ventilationSeconds = 300;
    in.measurementSeconds = 6300;
    in.sampleSeconds = 120;
    in.graphVentilation = 600;
    in.elapsed = 100;

    in.phase = 0;
    LiveDisplayTexts t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.warming.text, "00:13:20");
    EXPECT_EQ(t.phaseDuration, "0, 00:01:40");

    in.phase = 1;
    EXPECT_EQ(ComputeLiveDisplay(ctx, in).ventilation.text, "00:03:20");
    in.phase = 7;
    EXPECT_EQ(ComputeLiveDisplay(ctx, in).ventilation.text, "00:08:20") << "after a restart: the graph's ventilation";
    in.phase = 3;
    t = ComputeLiveDisplay(ctx, in);
    EXPECT_TRUE(t.preStandby.shown);
    EXPECT_EQ(t.preStandby.text, "00:00:20");
    in.phase = 8;
    t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, "<frmAOU_017>");
    EXPECT_EQ(t.afterRestart.text, "00:00:-40");
    in.phase = 5;
    EXPECT_TRUE(ComputeLiveDisplay(ctx, in).phaseDuration.isEmpty());
    in.phase = 9;
    t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, " *** ERROR *** ");
    EXPECT_TRUE(t.phaseDuration.isEmpty());
}

TEST_F(CycleStatusTest, MeasuringShowsTheOutputHoldAndTheSampleCountdown) {
    LiveDisplayInput in;
    in.phase = 2;
    in.measurementSeconds = 600;
    in.sampleSeconds = 20;
    in.holdTime = 30;
    in.holdFlag = true;
    in.elapsed = 12;
    in.auxiliary = true;
    LiveDisplayTexts t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, "<TxtTT_020> + <frmAOU_017> 18 s");
    EXPECT_EQ(t.measurement.text, "00:09:48");
    EXPECT_EQ(t.auxiliary.text, "00:00:08");
    in.elapsed = 30;
    t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, "<TxtTT_020>") << "the hold has ended";
    EXPECT_TRUE(t.auxiliary.text.isEmpty()) << "the sample time has run out";
    in.elapsed = 12;
    in.holdFlag = false;
    EXPECT_EQ(ComputeLiveDisplay(ctx, in).state, "<TxtTT_020>");
}

TEST_F(CycleStatusTest, StandbyShowsTheNextStartOrTheZeroingCountdown) {
    LiveDisplayInput in;
    in.phase = 4;
    in.nextStartText = QStringLiteral("25:00:00");
    EXPECT_EQ(ComputeLiveDisplay(ctx, in).state, "<TxtTT_022>") << "25:00:00 means no next start";
    in.nextStartText = QStringLiteral("14:30:00");
    EXPECT_EQ(ComputeLiveDisplay(ctx, in).state, "<TxtTT_022> [14:30:00]");
    in.scheduledZeroing = true;
    in.secondsToZeroing = 86400 + 3600;
    const LiveDisplayTexts t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, "<TxtTT_022>");
    EXPECT_TRUE(t.standby.shown);
    EXPECT_EQ(t.standby.text, "1, 01:00:00");
}

TEST_F(CycleStatusTest, ModeSwitchDisplayDecidesThePicture) {
    LiveDisplayInput in;
    in.modeSwitchDisplay = true;
    in.elapsed = 10;
    in.ventilationSeconds = 300;
    in.phase = 9;
    LiveDisplayTexts t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, "SERVICE");
    EXPECT_EQ(t.pictureShown, false);
    in.phase = 7;
    t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.ventilation.text, "00:04:50");
    EXPECT_EQ(t.preStandby.text, "00:01:50");
    EXPECT_EQ(t.pictureShown, true);
    in.phase = 12;
    t = ComputeLiveDisplay(ctx, in);
    EXPECT_EQ(t.state, "???");
    EXPECT_FALSE(t.pictureShown.has_value()) << "the picture is left as it is";
    EXPECT_EQ(t.phaseDuration, "0, 00:00:10");
}

TEST_F(CycleStatusTest, CycleInformationControlShowsPhaseAndTime) {
    ctx.dict().insert(QStringLiteral("TxtTT_024"), QStringLiteral("<TxtTT_024>"));
    CyclesInfo info(ctx);
    info.SetCurrPhase(6);
    EXPECT_EQ(info.lblCurrPhase[1]->text(), "<TxtTT_024>");
    info.SetCurrPhase(0);
    EXPECT_EQ(info.lblCurrPhase[1]->text(), "<TxtTT_018>");
    info.SetCurrPhase(7);
    EXPECT_EQ(info.lblCurrPhase[1]->text(), " --- ");
    info.ShowTime(QStringLiteral("12:34:56"));
    EXPECT_EQ(info.lblCurrTime->text(), "Current time\r\n12:34:56");
    info.SetMeasurementTime(QStringLiteral("01:45:00"));
    EXPECT_EQ(info.lblMeasureTime[1]->text(), "01:45:00");
}

// The reader of the live state as the two windows ask it: the work-mode window (the status twice,
// the mode the unit runs, stand-alone types 40 to 47 without the auxiliary text) and the virtual
// display (the status once, types 40 to 46, its own phase texts).
class CycleStateReaderTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        for (const char* key : {"TxtTT_015", "TxtTT_016", "TxtTT_020", "frmCycleTimeS_008"})
            ctx.dict().insert(QString::fromLatin1(key), QStringLiteral("<%1>").arg(QString::fromLatin1(key)));
        ls().LinkFailed = false;
        ls().CurrentAddress = 0;
    }

    // A unit of the type with the auxiliary channel on (option bit 1), status bytes 4 to 7 and 40 s in
    // the phase; the next start at 25:00:00 (none).
    void unit(uint8_t type, std::array<uint8_t, 4> status) {
        UnitScenario scenario(sim);
        if (type >= 40 && type <= 47)
            scenario.standaloneUnit(0, type, {1, 0, 0});
        else
            scenario.centralUnit(0, type, {16, 0x40, 0});
        scenario.clockFixed(0, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
        sim.configure([status](SimModel& m) {
            m.unit(0, 0).status = status;
            m.setCell(0, 0, 0, {165, 0, 0, 0x02});
            m.setCell(0, 0, 3, {0x40, 0x00, 0x00, 0}, 6);
            m.setCell(0, 0, 9, {0x00, 0x00, 0x25, 0}, 6);
        });
    }

    static CycleStateRequest workModeWindow(int type) {
        CycleStateRequest r;
        r.type = type;
        r.readActiveMode = true;
        r.firmwareMajor = 16;
        r.lastTypeWithoutAuxText = 47;
        return r;
    }
    static CycleStateRequest virtualDisplay(int type) {
        CycleStateRequest r;
        r.type = type;
        r.lastTypeWithoutAuxText = 46;
        r.virtualDisplayTexts = true;
        return r;
    }

    int statusReads() {
        int n = 0;
        for (const QByteArray& f : sim.frameBytes())
            n += f.at(0) == 9;
        return n;
    }
};

TEST_F(CycleStateReaderTest, TheWindowsDifferOnlyWhereTheyAsk) {
    struct Case {
        const char* name;
        uint8_t type;
        std::array<uint8_t, 4> status; // bytes 4 to 7
        bool workMode;
        std::optional<uint8_t> activeMode;
        QString auxText;
        QString state;
        QString duration;
        int statusReads;
    };
    const Case cases[] = {
        // Type 47 with the auxiliary channel: the work-mode window shows none, the virtual display
        // the text of status bit 0; neither draws the channel in the picture.
        {"47 work modes", 47, {85, 2, 0, 0x01}, true, 85, "<frmCycleTimeS_008>", "<TxtTT_020>", "0, 00:00:40", 2},
        {"47 virtual", 47, {85, 2, 0, 0x01}, false, std::nullopt, "<TxtTT_016>", "<TxtTT_020>", "0, 00:00:40", 1},
        {"46 virtual", 46, {85, 2, 0, 0x01}, false, std::nullopt, "<frmCycleTimeS_008>", "<TxtTT_020>", "0, 00:00:40", 1},
        // Phase 9: an error in the work-mode window, "SERVICE" without duration on the virtual display.
        {"service work modes", 224, {0, 9, 0, 0}, true, 165, "", " *** ERROR *** ", "", 2},
        {"service virtual", 224, {0, 9, 0, 0}, false, std::nullopt, "", "SERVICE", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit(c.type, c.status);
        CycleStateRequest request = c.workMode ? workModeWindow(c.type) : virtualDisplay(c.type);
        request.activeModeInCell0 = c.workMode && c.type == 224;
        sim.clearFrames();
        const CycleState st = ReadCycleState(ctx, request);
        ASSERT_TRUE(st.statusRead);
        EXPECT_EQ(st.clockText, "12:34:56");
        EXPECT_EQ(st.trackLabel, c.workMode ? (c.status[0] & 1 ? " (B)" : " (A)") : "");
        EXPECT_EQ(st.activeMode, c.activeMode);
        EXPECT_EQ(st.status.phase, c.status[1]);
        EXPECT_EQ(st.elapsed, 40);
        EXPECT_EQ(st.auxiliary, c.type == 224) << "only the central unit draws its auxiliary channel";
        EXPECT_EQ(st.auxText, c.auxText);
        EXPECT_EQ(st.texts.state, c.state);
        EXPECT_EQ(st.texts.phaseDuration, c.duration);
        EXPECT_EQ(st.nextZeroingText, "[25:00:00]");
        EXPECT_EQ(statusReads(), c.statusReads);
    }
}

// A cell of the live state that gets no answer is not the unit's state: the mode the unit runs stays
// unknown (its fill byte would read as a change of mode and reload the window), the rest is read.
TEST_F(CycleStateReaderTest, AnUnansweredModeCellLeavesTheModeUnknown) {
    unit(224, {0, 2, 0, 0});
    CycleStateRequest request = workModeWindow(224);
    request.activeModeInCell0 = true;
    // The cell reads: the clock, the date, then cell 0 for the mode.
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = 2, .command = 17, .after = 2});
    const CycleState st = ReadCycleState(ctx, request);
    sim.clearFaults();
    EXPECT_TRUE(st.clockRead);
    EXPECT_EQ(st.activeMode, std::nullopt);
    EXPECT_TRUE(st.statusRead);
    EXPECT_EQ(st.elapsed, 40);
}

// A window on a unit: a context of its own with the binding and the reads a window opened for that
// unit has.
class WindowOn : public QObject, public UnitWindow {
public:
    WindowOn(AppContext& program, const Unit& unit)
        : binding_{BindAnalyser(program, unit), std::make_shared<ReadLedger>(), std::make_shared<UnitReadStore>(),
                   std::nullopt, {}},
          ctx_(program, this) {}
    const UnitBinding& unitBinding() const override { return binding_; }
    void retarget(const Unit&) override {}
    operator AppContext&() { return ctx_; }

private:
    UnitBinding binding_;
    AppContext ctx_;
};

// The option bits are those the window read of its own unit: when its unit does not answer the flags
// read, the window keeps what it read of it last, not what a window on another unit read since.
TEST_F(CycleStateReaderTest, TheOptionBitsAreThoseOfTheWindowsOwnUnit) {
    UnitScenario scenario(sim);
    for (const int device : {1, 2}) {
        scenario.centralUnit(device, 224, {16, 0x40, 0});
        scenario.clockFixed(device, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
    }
    sim.configure([](SimModel& m) {
        for (const int device : {1, 2}) {
            m.unit(device, 0).status = {0, 2, 0, 0x01};
            // The auxiliary channel (option bit 1) is on at device 1 only.
            m.setCell(device, 0, 0, {165, 0, 0, static_cast<uint8_t>(device == 1 ? 0x02 : 0x00)});
            m.setCell(device, 0, 3, {0x40, 0x00, 0x00, 0}, 6);
        }
    });
    WindowOn first(ctx, UnitAt(1, 0));
    WindowOn second(ctx, UnitAt(2, 0));
    const CycleStateRequest request = virtualDisplay(224);
    EXPECT_EQ(ReadCycleState(first, request).auxText, "<TxtTT_016>");
    EXPECT_EQ(ReadCycleState(second, request).auxText, "<frmCycleTimeS_008>");
    // The cell reads of device 1: the clock, the date, then cell 0 for the flags.
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = 2, .command = 17, .device = 1, .after = 2});
    const CycleState st = ReadCycleState(first, request);
    sim.clearFaults();
    ASSERT_TRUE(st.statusRead);
    EXPECT_EQ(st.auxText, "<TxtTT_016>");
}

TEST_F(CycleStateReaderTest, AnUnansweredClockEndsTheReadingWithNothingKnown) {
    unit(42, {165, 2, 0, 0});
    sim.stopAnswering();
    const CycleState st = ReadCycleState(ctx, workModeWindow(42));
    sim.clearFaults();
    EXPECT_FALSE(st.clockRead);
    EXPECT_FALSE(st.statusRead);
    EXPECT_TRUE(st.texts.state.isEmpty());
}

} // namespace
