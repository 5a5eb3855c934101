// The relay settings: reading and saving both cell layouts against the simulated analyser, the mode
// lists, the threshold arithmetic, the output levels and the live bits.
#include "OutputFixture.h"
#include "outputs/RelaySettings.h"
#include "variables/VariableState.h"

namespace tervo::test {
namespace {

// Checks the relay settings logic without a window: what is read from and written to the simulated
// unit's cells, and the plain functions the window uses for modes, thresholds, output levels, live
// bits and pictures. The fixture tests fill the cells, read them through `opened`, edit the
// `edited` values and compare the exact frames a save sends. The later tests call the functions
// directly and need no unit. Thresholds are tenths of a percent throughout, so 300 is 30 % and
// 1000 is the full scale.
class RelaySettingsTest : public OutputTest {
protected:
    // `standalone` has to be set before the reading, because it decides which cells hold the modes
    // and phase masks.
    RelaySettings opened(bool standalone) {
        RelaySettings s;
        s.standalone = standalone;
        EXPECT_TRUE(ReadRelaySettings(ctx, s));
        return s;
    }
};

// The central layout gives each relay a pair of cells: thresholds in 6, 8 and 10, the mode in byte
// 0 of 7, 9 and 11. A threshold cell holds OFF and then ON, low byte first: 505 is 0x01F9 and goes
// out as F9 01, 1000 is 0x03E8 and goes out as E8 03.
TEST_F(RelaySettingsTest, CentralSaveWritesThresholdCellsThenModeBytesThenStores) {
    outputUnit(224);
    RelaySettings s = opened(false);
    EXPECT_EQ(s.Off[0].read, 300);
    EXPECT_EQ(s.On[2].read, 700);
    EXPECT_EQ(s.Mode[1].read, 8);
    EXPECT_EQ(s.Source[5], 5);
    EXPECT_FALSE(s.FullRange[1]);
    s.Off[1].edited = 505;
    s.On[1].edited = 1000;
    s.Mode[2].edited = 3;
    sim.clearFrames();
    EXPECT_TRUE(SaveRelaySettings(ctx, s).ok);
    // Unedited relays are written too, with the values read. The store comes last, so it covers
    // every cell written before it.
    EXPECT_EQ(writeFrames(),
              (std::vector<QByteArray>{W19(6, 0x2C, 1, 0xBC, 2), W19(8, 0xF9, 1, 0xE8, 3), W19(10, 0x2C, 1, 0xBC, 2),
                                       W16(7, 0, 1), W16(9, 0, 8), W16(11, 0, 3), Store()}));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The stand-alone layout has four relays: thresholds in cells 6 to 9, then all four modes together
// in cell 10 and all four phase masks in cell 11. One edited mode therefore sends its three
// neighbours along as read.
TEST_F(RelaySettingsTest, StandaloneSaveWritesWholeCellsOfModesAndPhaseMasks) {
    outputUnit(41);
    standaloneRelays();
    RelaySettings s = opened(true);
    EXPECT_EQ(s.Mode[2].read, 129);
    EXPECT_EQ(s.PhaseMask[3].read, 0x14);
    // Bits 2 and 4 give 4 + 16 = 20, the first byte of cell 11 in the expected frames.
    s.PhaseMask[0].edited = (1 << 2) | (1 << 4);
    s.Mode[1].edited = 136;
    sim.clearFrames();
    EXPECT_TRUE(SaveRelaySettings(ctx, s).ok);
    const QByteArray t = W19(6, 0x2C, 1, 0xBC, 2);
    EXPECT_EQ(writeFrames(), (std::vector<QByteArray>{t, W19(7, 0x2C, 1, 0xBC, 2), W19(8, 0x2C, 1, 0xBC, 2),
                                                      W19(9, 0x2C, 1, 0xBC, 2), W19(10, 1, 136, 129, 12),
                                                      W19(11, 20, 0, 0, 0x14), Store()}));
}

TEST_F(RelaySettingsTest, AFailedWriteStopsTheSaveAndClearsTheBusyFlag) {
    outputUnit(224);
    RelaySettings s = opened(false);
    sim.clearFrames();
    // Only the single-byte mode writes go unanswered, so the three threshold writes still succeed
    // and the save stops at the first mode.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 16});
    const SaveResult r = SaveRelaySettings(ctx, s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedName, QStringLiteral("cell 7"));
    // The unanswered write to cell 7 appears twice because it is tried once more. Cells 9 and 11
    // and the store never follow.
    EXPECT_EQ(writeFrames(), (std::vector<QByteArray>{W19(6, 0x2C, 1, 0xBC, 2), W19(8, 0x2C, 1, 0xBC, 2),
                                                      W19(10, 0x2C, 1, 0xBC, 2), W16(7, 0, 1), W16(7, 0, 1)}));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(RelaySettingsTest, AThresholdAboveTheScaleIsKeptAsReadUnchanged) {
    outputUnit(224);
    sim.setCell(0, 0, 6, {0xE9, 0x03, 0xBC, 0x02}); // OFF 1001
    const RelaySettings s = opened(false);
    EXPECT_EQ(s.Off[0].read, 1001);
    EXPECT_FALSE(s.Off[0].changed());
}

TEST_F(RelaySettingsTest, AFailedReadEndsTheReading) {
    outputUnit(224);
    // The first cell read is answered and the later ones are not, so relay 1 has its thresholds
    // while relay 2 keeps its initial 0.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 1});
    RelaySettings s;
    EXPECT_FALSE(ReadRelaySettings(ctx, s));
    EXPECT_EQ(s.Off[0].read, 300);
    EXPECT_EQ(s.Off[1].read, 0);
}

TEST_F(RelaySettingsTest, TheFollowedOutputsRangeGivesTheScaleAndTheThresholdsInUnits) {
    outputUnit(224);
    RelaySettings s = opened(false);
    VariableTableOf(ctx)[3].Decimals = 1;
    s.Mode[0].edited = 3; // follows output 3: x min -300, x max 1003, variable 3
    ASSERT_TRUE(ReadFollowedOutputRange(ctx, s, 0));
    EXPECT_EQ(s.RangeMin[0], -300);
    EXPECT_EQ(s.RangeMax[0], 1003);
    // The scale is units per percent: (1003 - (-300)) / 100 = 13.03.
    EXPECT_FLOAT_EQ(s.Scale[0], 13.03f);
    // 500 is half of the range: -300 + 651.5 = 351.5 as a raw value, formatted with the one
    // decimal set for variable 3.
    EXPECT_EQ(ThresholdInUnits(ctx, s, 0, 500), FormatRawValue(ctx, -300 + 0.5f * 1303, 1));
    s.Mode[0].edited = 10; // follows no output
    // Following no output is not a failure: the call succeeds and the scale falls back to 1.
    EXPECT_TRUE(ReadFollowedOutputRange(ctx, s, 0));
    EXPECT_FLOAT_EQ(s.Scale[0], 1);
    s.Scale[0] = 0;
    EXPECT_EQ(ThresholdInUnits(ctx, s, 0, 500), QStringLiteral("0,0"));
}

// A mode the unit type lacks stays in the list as "---" instead of being removed, so a position
// always equals its mode code. For type 27 these are modes 2 to 7, and the same codes are refused
// when chosen.
TEST(RelayModes, CentralListsKeepPositionsAndHideWhatTheTypeLacks) {
    AppContext ctx;
    RelaySettings s;
    const ModeTexts texts = CentralModeTexts(ctx, 0, s, 27);
    const QList<ModeEntry> list = CentralModeList(texts, 27);
    ASSERT_EQ(list.size(), 15);
    for (int m = 0; m <= 14; ++m) {
        EXPECT_EQ(list[m].code, m);
        EXPECT_EQ(list[m].text == QStringLiteral("---"), m >= 2 && m <= 7) << m;
        EXPECT_EQ(CentralModeRefused(m, 27), m >= 2 && m <= 7) << m;
    }
    for (int m : {1, 3, 4, 5, 6, 7, 9, 12, 13})
        EXPECT_TRUE(CentralModeRefused(m, 30)) << m;
    for (int m : {0, 2, 8, 10, 11, 14})
        EXPECT_FALSE(CentralModeRefused(m, 29)) << m;
    EXPECT_FALSE(CentralModeRefused(5, 224));
}

TEST(RelayModes, CentralTextsNameTheOutputsOfTheVariant) {
    AppContext ctx;
    ctx.dict().insert(QStringLiteral("frmRel_036"), QStringLiteral("Follows"));
    ctx.dict().insert(QStringLiteral("frmRel_035_2a"), QStringLiteral("alt2"));
    RelaySettings s;
    s.Source[1] = 61;
    s.Source[2] = 62;
    const ModeTexts mixed = CentralModeTexts(ctx, 0, s, 224);
    const ModeTexts currentOnly = CentralModeTexts(ctx, 1, s, 224);
    // The same mode names another output in each wiring variant: U2 in variant 0, I6 in variant 1.
    // Source 62 adds no variable name after it.
    EXPECT_EQ(mixed.text[2], QStringLiteral("Follows U2"));
    EXPECT_EQ(currentOnly.text[2], QStringLiteral("Follows I6"));
    EXPECT_EQ(currentOnly.description[2], QStringLiteral("alt2"));
    EXPECT_TRUE(mixed.text[1].startsWith(QStringLiteral("Follows I1 - "))); // source below 62 is named
    EXPECT_EQ(mixed.explanationKey[14], QStringLiteral("frmRel_014"));
}

TEST(RelayModes, StandaloneListHoldsTwelveCodedEntries) {
    AppContext ctx;
    // Each key is its own text, so the composed mode text shows which entries it was built from.
    for (const char* k : {"frmRel_036", "frmRel_007", "frmRel_038", "frmRel_009", "frmRel_043"})
        ctx.dict().insert(QLatin1String(k), QLatin1String(k));
    RelaySettings s;
    s.standalone = true;
    const ModeTexts texts = StandaloneModeTexts(ctx, s, 41);
    const QList<ModeEntry> list = StandaloneModeList(texts);
    std::vector<int> codes;
    for (const ModeEntry& e : list)
        codes.push_back(e.code);
    // Position and code differ here, so a choice must be translated through the entry's code. 129
    // and 136 to 139 are codes 1 and 8 to 11 with 128 added, and 13 comes last.
    EXPECT_EQ(codes, (std::vector<int>{1, 8, 9, 10, 11, 12, 129, 136, 137, 138, 139, 13}));
    EXPECT_EQ(texts.text[129], QStringLiteral("frmRel_036 I1frmRel_043"));
    EXPECT_EQ(texts.explanationKey[137], QStringLiteral("frmRel_040"));
    EXPECT_EQ(FindModeEntry(list, 129), 6);
    // A code without an entry also gives 0, so the result alone does not tell it from the first
    // entry.
    EXPECT_EQ(FindModeEntry(list, 255), 0);
    EXPECT_EQ(FindModeEntry(list, 1), 0); // the search starts at position 1
}

// Both functions take and return OFF, then ON. The threshold just moved wins and the other is
// carried along only when ON would fall below OFF: OFF moved to 800 lifts ON from 700 to 800.
TEST(RelayThresholds, SlidersKeepOnAtOrAboveOff) {
    EXPECT_EQ(OffMoved(800, 700), std::pair(800, 800));
    EXPECT_EQ(OffMoved(200, 700), std::pair(200, 700));
    EXPECT_EQ(OnMoved(300, 100), std::pair(100, 100));
    EXPECT_EQ(OnMoved(300, 900), std::pair(300, 900));
    // The slider runs upside down, 1000 - 700 = 300, so the top of the scale is slider value 0.
    EXPECT_EQ(SliderOfThreshold(700), 300);
}

// Typed thresholds are read in an English and a comma locale, typed as the locale writes them.
class RelayThresholdTexts : public InEachLocale<::testing::Test> {};

TEST_P(RelayThresholdTexts, TypedPercentagesAndSummaries) {
    // 12.34 % is 123.4 tenths and is kept as 123.
    EXPECT_EQ(ParseThresholdPercent(inLocale("12.34")), 123);
    EXPECT_EQ(ParseThresholdPercent("100"), 1000);
    EXPECT_FALSE(ParseThresholdPercent("120"));
    EXPECT_FALSE(ParseThresholdPercent("abc"));
    EXPECT_EQ(ThresholdSummaryText(505), FormatFixed(50.5, 1) + u'%');
    EXPECT_EQ(ThresholdPercentText(300), QStringLiteral("30"));
    // The argument is the relay's present state and the byte asks for the opposite: 8 is the
    // duration, and 128 is added to switch on a relay that is off, giving 136.
    EXPECT_EQ(RelayTestByte(true), 8);
    EXPECT_EQ(RelayTestByte(false), 136);
}

INSTANTIATE_TEST_SUITE_P(Locales, RelayThresholdTexts, ::testing::ValuesIn(TestLocales), LocaleName);

TEST(RelayLevels, LevelsAtThirtyAndSeventyPercent) {
    struct Case {
        bool current;
        bool full;
        int type;
        double at30;
        double at70;
    };
    // Worked at 30 %: 0..10 V gives 3, 0..5 V gives 1.5, 0..20 mA gives 6, and 4..20 mA gives 4 +
    // 0.3 * 16 = 8.8. Type 28 reaches only a tenth of the 10 V level, 0.3.
    for (const Case& c : {Case{false, true, 224, 3, 7}, Case{false, false, 224, 1.5, 3.5}, Case{true, true, 224, 6, 14},
                          Case{true, false, 224, 8.8, 15.2}, Case{false, true, 28, 0.3, 0.7}}) {
        EXPECT_DOUBLE_EQ(OutputLevel(30, c.current, c.full, c.type), c.at30);
        EXPECT_DOUBLE_EQ(OutputLevel(70, c.current, c.full, c.type), c.at70);
    }
    EXPECT_TRUE(FollowsCurrentOutput(2, 1));
    EXPECT_FALSE(FollowsCurrentOutput(2, 0));
}

TEST(RelayLive, StatusBitsByFirmwareAndFamily) {
    // Before firmware 16 a clear bit means the relay is on, from 16.0.0 a set bit does, so the
    // same byte 0 reads as all on or all off.
    EXPECT_EQ(CentralRelayStates(0, QStringLiteral("15.9.9")), (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(CentralRelayStates(0, QStringLiteral("16.0.0")), (std::array<bool, 3>{false, false, false}));
    // The central bits are not in relay order: bit 1 belongs to relay 1 and bit 0 to relay 3. The
    // stand-alone bits below run in order from bit 0.
    EXPECT_EQ(CentralRelayStates(0b010, QStringLiteral("16.2.1")), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(CentralRelayStates(0b001, QStringLiteral("16.2.1")), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(StandaloneRelayStates(5), (std::array<bool, 4>{true, false, true, false}));
    // The text puts the lowest bit first, the reverse of the usual binary notation.
    EXPECT_EQ(StatusBitsText(1), QStringLiteral(" 1 0 0 0 0 0 0 0"));
    EXPECT_EQ(StatusBitsText(5), QStringLiteral(" 1 0 1 0 0 0 0 0"));
}

TEST(RelayPictures, VariantByUnitTypeAndWiring) {
    EXPECT_EQ(RelayPictureVariant(224, 0, false), QStringLiteral("kolvaIII"));
    EXPECT_EQ(RelayPictureVariant(230, 255, false), QStringLiteral("kolva"));
    EXPECT_EQ(RelayPictureVariant(27, 255, false), QStringLiteral("minikolva"));
    // The wiring value matters as well as the type: 230 has a relay picture with 255 but none with
    // 9.
    EXPECT_EQ(RelayPictureVariant(230, 9, false), QStringLiteral("NoRelays"));
    EXPECT_EQ(RelayPictureVariant(40, 0, true), QStringLiteral("NoRelays"));
    EXPECT_EQ(RelayPicturePath("/p", "/16", 2, "kolva", true, false), QStringLiteral("/p/image/16/R2_kolva_on.jpg"));
    EXPECT_EQ(RelayPicturePath("/p", "/16", 1, "FOLKA", false, true), QStringLiteral("/p/image/R1_FOLKA_off.jpg"));
}

} // namespace
} // namespace tervo::test
