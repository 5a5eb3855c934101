// The live reading of the stand-alone analysers: the decoders of the status, signal and value
// answers, the example points, and one cycle against a simulated analyser.
#include "FakeMainWindow.h"
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimStandalone.h"
#include "StandaloneFixture.h"
#include "core/CoreState.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "standalone/StandaloneLive.h"

using namespace tervo;
using namespace tervo::test;

namespace {

// An answer of these bytes, the rest 0.
Answer AnswerOf(std::initializer_list<uint8_t> bytes) {
    Answer a;
    // The bytes not given are set to 0 first, so a decoder that reads past the listed ones gets a
    // known value.
    a.bytes.fill(0);
    // The list must not be longer than the answer's byte array: the copy stops only at the end of
    // the list.
    std::copy(bytes.begin(), bytes.end(), a.bytes.begin());
    return a;
}

TEST(StandaloneStatus, DecodesHealthRelaysAndBits) {
    // Byte 4 is the health code and byte 6 holds the relays with inverted sense: 2 has bit 1 set,
    // so relay 1 is off. Label38 shows the eight bytes in decimal (0x12 as 18). Label37 shows the
    // bits of byte 7, lowest first, so 5 gives 1 0 1 and then zeros.
    const StandaloneStatus s = DecodeStandaloneStatus(AnswerOf({9, 40, 0, 1, 3, 0x12, 2, 5}));
    EXPECT_EQ(s.DetectorHealthCode, 3);
    EXPECT_FALSE(s.Relay1); // bit 1 of byte 6 set
    EXPECT_TRUE(s.Relay2);
    EXPECT_EQ(s.Label38, "9--40--0--1--3--18--2--5");
    EXPECT_EQ(s.Label37, " 1 0 1 0 0 0 0 0");
    // The text is 10 minus the code, out of ten: code 3 gives 7/10 and 10 gives 0/10. Code 11 is
    // beyond the scale and has no text.
    EXPECT_EQ(DetectorHealthText(3), QStringLiteral("7/10"));
    EXPECT_EQ(DetectorHealthText(10), QStringLiteral("0/10"));
    EXPECT_EQ(DetectorHealthText(11), std::nullopt);
}

TEST(StandaloneStatus, PhaseTexts) {
    // The low four bits choose the text: 0x12 reads as 2 and 0x27 as 7, which shares its text with
    // 1. The codes 8 and 11 show the error text.
    const std::vector<std::pair<uint8_t, const char*>> cases = {
        {0x00, "Warming"},      {0x01, "Purging"},      {0x12, "Measuring"},
        {0x03, "Before standby"}, {0x04, "Standby"},    {0x05, "Display test"},
        {0x06, "Display identification"}, {0x27, "Purging"}, {0x0B, " *** ERROR *** "},
        {0x08, " *** ERROR *** "}};
    for (const auto& [byte5, text] : cases)
        EXPECT_EQ(WorkPhaseText(byte5), QString::fromLatin1(text)) << int(byte5);
}

TEST(StandaloneDecoders, SignalsAndValuesWithTheirNoValueCases) {
    EXPECT_EQ(LiveSignalOf(AnswerOf({1, 0, 0, 0, 0})), NoSignal);
    EXPECT_EQ(SignalText(LiveSignalOf(AnswerOf({1, 0, 0, 0, 0}))), "---");
    // Three bytes, lowest first, with 8388608 added: 0x8F4240 less 0x800000 is 1000000. Raw zeros,
    // as in the lines above, mean that there is no signal and show as dashes.
    EXPECT_EQ(SignalText(LiveSignalOf(AnswerOf({1, 0, 0x40, 0x42, 0x8F}))), "1 000 000");
    EXPECT_EQ(LiveValueOf(AnswerOf({2, 0, 0, 0})), NoValue);
    // The second signal travels in the same answer as the channel value, in bytes 4 to 6 behind
    // the value's bytes 2 and 3.
    EXPECT_EQ(LiveSecondSignalOf(AnswerOf({2, 0, 0, 0, 0x40, 0x42, 0x8F})), 1000000);

    EnglishLocale english;
    // Two bytes, lowest first, with 32768 added: 0x871C is 34588, less 32768 gives 1820.
    const int value = LiveValueOf(AnswerOf({2, 0, 0x1C, 0x87}));
    EXPECT_EQ(value, 1820);
    // Codes 0 to 4 move the decimal point by that many places. Code 255 multiplies by ten instead,
    // so 1820 shows as 18200, and the unknown code 7 leaves the value as it is.
    const std::vector<std::pair<int, const char*>> byDecimals = {
        {0, "1820"}, {1, "182.0"}, {2, "18.20"}, {3, "1.820"}, {4, "0.1820"}, {255, "18200"}, {7, "1820"}};
    for (const auto& [decimals, text] : byDecimals)
        EXPECT_EQ(ChannelValueText(value, decimals), QString::fromLatin1(text)) << decimals;
}

TEST(StandaloneDecoders, RowsShowDashesOnlyWhereTheTableSays) {
    EnglishLocale english;
    struct Case {
        StandaloneVariant v;
        int type, row, value;
        const char* text;
    };
    // The row's table entry, not the number, decides whether dashes appear. NoValue is -32768, so
    // a row without the test shows it like a reading: with one decimal, -3276.8. The same row
    // number can differ between types, as the names of row 3 for types 40 and 41 show below.
    const std::vector<Case> cases = {
        {StandaloneVariant::Tcd, 44, 1, NoValue, "-3276.8"}, // row 1 has no "no value" test
        {StandaloneVariant::Tcd, 44, 1, 215, "21.5"},
        {StandaloneVariant::Tcd, 44, 2, NoValue, "---"},
        {StandaloneVariant::Vorido, 47, 3, 10132, "1013.2"},
        {StandaloneVariant::Drupa, 40, 1, 2150, "21.50"},
        {StandaloneVariant::Drupa, 40, 2, NoValue, "---"},
        {StandaloneVariant::Drupa, 41, 5, 12, "12"},
    };
    for (const Case& c : cases) {
        const auto row = StandaloneRowOf(c.v, c.type, c.row);
        // A row the table lacks gives an empty result, so the test must stop here before the row
        // is used.
        ASSERT_TRUE(row) << c.row;
        EXPECT_EQ(RowValueText(*row, c.value), QString::fromLatin1(c.text)) << c.row;
    }
    EXPECT_STREQ(StandaloneRowOf(StandaloneVariant::Drupa, 40, 3)->name, "Press");
    EXPECT_STREQ(StandaloneRowOf(StandaloneVariant::Drupa, 41, 3)->name, "Pabs");
    EXPECT_FALSE(StandaloneRowOf(StandaloneVariant::Tcd, 44, 4));
}

TEST(StandaloneExampleData, PercentUnitAndClearedRows) {
    EnglishLocale english;
    CalibrationGrid tcd;
    tcd.row(1).Check2 = false;
    // Old content in a row beyond the example points, to prove that it is unticked and set to "0"
    // instead of being left behind.
    tcd.row(10) = {true, "7", "8", "9"};
    PodstawDigs(StandaloneVariant::Tcd, true, tcd);
    EXPECT_EQ(tcd.row(2).txtStezenie, "1.00");
    EXPECT_EQ(tcd.row(5).txtStezenie, "10.00");
    EXPECT_EQ(tcd.row(2).Text2, "180 000");
    EXPECT_EQ(tcd.row(2).Text21, "1 700 000");
    EXPECT_FALSE(tcd.row(1).Check2); // row 1 keeps its tick state
    EXPECT_TRUE(tcd.row(8).Check2);
    EXPECT_FALSE(tcd.row(10).Check2);
    EXPECT_EQ(tcd.row(10).Text2, "0");

    CalibrationGrid drupa;
    PodstawDigs(StandaloneVariant::Drupa, true, drupa);
    EXPECT_EQ(drupa.row(2).txtStezenie, "0.04");
    // The same grid is filled a second time, so the ppm example has to replace the per cent values
    // of the first call.
    PodstawDigs(StandaloneVariant::Drupa, false, drupa);
    EXPECT_EQ(drupa.row(8).txtStezenie, "20330");
    EXPECT_EQ(drupa.row(8).Text2, "2 048 511");
}

// One live cycle against a simulated frmTCD analyser.
class LiveCycle : public InEachLocale<LinkTest> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim::StandaloneAnalyser(units, 0, 44);
        // The link state is filled in as if the simulated analyser had already been found at
        // address 0; a cycle starts from this state.
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
        ls().DeviceTypeCode = 44;
        ls().LinkFailed = false;
        // Two decimals turn the simulated channel value 1820 into the 18.20 expected below.
        ctx.get<IrModuleState>().ChannelDecimals = 2;
        // The callbacks only count, so a test can tell how often a cycle asked for a stop or a
        // recorded line without a window or a file.
        host.StopTimer = [this] { ++timerStops; };
        host.Record = [this] { ++records; };
    }
    sim::UnitScenario units{sim};
    FakeMainWindow mainWindow{ctx};
    StandaloneReadouts r;
    StandaloneLiveHost host;
    int timerStops = 0;
    int records = 0;
};

TEST_P(LiveCycle, FillsTheReadoutsAndRecords) {
    ctx.get<ServiceWindowState>().RecordingOn = true;
    OdczytCykliczny(ctx, StandaloneVariant::Tcd, true, r, host);
    const StandaloneLiveState& live = ctx.get<StandaloneLiveState>();
    EXPECT_EQ(live.LiveSignal1, 1000000);
    EXPECT_EQ(live.LiveSignal2, 1000001);
    EXPECT_EQ(r.Text1, "1 000 000");
    EXPECT_EQ(r.Text18, "990 000");
    EXPECT_EQ(r.Text10, inLocale("18.20"));
    EXPECT_EQ(r.Text23, inLocale("18.20"));
    EXPECT_EQ(r.Text3[3], "1 000 003");
    EXPECT_EQ(r.Text25[1], inLocale("182.1"));
    EXPECT_EQ(r.Label38, "9--44--3--18--3--18--6--5");
    // The status bytes in Label38 have 6 in byte 6: bits 1 and 2 are both set, which reads as both
    // relays off.
    EXPECT_EQ(live.RelayStates, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(r.lblSerial, "FLK-1-2-03");
    EXPECT_EQ(records, 1);
    // The second cycle shows the change since the first and the health of the first status answer.
    OdczytCykliczny(ctx, StandaloneVariant::Tcd, true, r, host);
    // The simulated signal is the same in both cycles, so the change is 0.
    EXPECT_EQ(r.Label9, "0");
    EXPECT_EQ(r.Label51, QStringLiteral("7/10"));
    EXPECT_EQ(timerStops, 0);
}

TEST_P(LiveCycle, AFailedExchangeStopsTheTimerAtTheNextQuietCycle) {
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 1});
    OdczytCykliczny(ctx, StandaloneVariant::Tcd, true, r, host);
    EXPECT_TRUE(ls().LinkFailed);
    // The failing cycle only marks the link as failed. The next quiet cycle finds the mark and
    // stops the timer, so the count becomes 1 one cycle later.
    EXPECT_EQ(timerStops, 0);
    OdczytCykliczny(ctx, StandaloneVariant::Tcd, true, r, host);
    EXPECT_EQ(timerStops, 1);
    // With messages on, a cycle after a failure ends at once.
    sim.clearFrames();
    OdczytCykliczny(ctx, StandaloneVariant::Tcd, false, r, host);
    EXPECT_TRUE(sim.frameBytes().empty());
}

} // namespace

namespace {

class ErrorSwitch : public InEachLocale<tervo::test::StandaloneUnitTest> {};

TEST_P(ErrorSwitch, KeptInTheEditionIniFile) {
    useUnit(44);
    ctx.get<CoreState>().IniFileName = "edition.ini";
    EXPECT_FALSE(CzytajOnError(ctx)); // no file: the default "0"
    QFile ini(folder.filePath("edition.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MiniVyrnIR]\r\nOnError=1\r\n");
    // Closing writes out the buffered text; before that, the read below could still find an empty
    // file.
    ini.close();
    EXPECT_TRUE(CzytajOnError(ctx));
    ZapiszOnError(ctx, false);
    EXPECT_FALSE(CzytajOnError(ctx));
    // The file itself is looked at too, so a switch kept only in memory would not pass.
    EXPECT_TRUE(fileBytes(folder.filePath("edition.ini")).contains("OnError=0"));
}

TEST_P(ErrorSwitch, TheReadButtonFollowsTheReadingState) {
    // The argument is the present reading state and the result the new one. The busy mark of the
    // core state follows it both ways, and the caption names what the next press will do.
    EXPECT_TRUE(ToggleReading(ctx, false));
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(ReadButtonCaptionKey(true), "Txt_Halt");
    EXPECT_FALSE(ToggleReading(ctx, true));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(ReadButtonCaptionKey(false), "Txt_Read");
}

} // namespace

// Each parameterised class needs its own line here, or its tests would not run in the locales.
INSTANTIATE_TEST_SUITE_P(Locales, LiveCycle, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, ErrorSwitch, ::testing::ValuesIn(TestLocales), LocaleName);
