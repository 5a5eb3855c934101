// The analogue-output settings: the reading, the save sequences of the three windows against the
// simulated analyser, forcing, and the rules for names, tabs, layouts and typed values.
#include "OutputFixture.h"
#include "outputs/OutputSettings.h"
#include "variables/VariableState.h"

namespace tervo::test {
namespace {

class OutputSettingsTest : public OutputTest {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed read
    // is therefore reported, but the test goes on with whatever was read.
    OutputSettings opened() {
        OutputSettings s;
        EXPECT_TRUE(ReadOutputSettings(ctx, s));
        return s;
    }

    // The range writes every save starts with: the unit's own ranges.
    static std::vector<QByteArray> rangeWrites() {
        std::vector<QByteArray> w;
        for (int k = 0; k < 8; ++k) {
            // Ranges are stored with 32768 added. Output 3 has -300 to 1003, stored as 32468 and
            // 33771, and goes to cell 87 as the bytes 212, 126, 235, 131. The figures have to
            // agree with the cells that outputUnit fills.
            const int lo = 32768 - 100 * k;
            const int hi = 32768 + 1000 + k;
            w.push_back(W19(81 + 2 * k, lo & 0xFF, lo >> 8, hi & 0xFF, hi >> 8));
        }
        return w;
    }
};

TEST_F(OutputSettingsTest, ReadTakesBothCopiesAndTheSharedValues) {
    outputUnit(224);
    const OutputSettings s = opened();
    EXPECT_EQ(WiringVariantOf(ctx), 1);
    EXPECT_EQ(s.XMin[3].read, -300);
    // Reading fills the edited copy along with the read one, so a save without edits writes back
    // what the unit held.
    EXPECT_EQ(s.XMax[3].edited, 1003);
    EXPECT_EQ(s.Source[6].read, 6);
    // Range bytes 0 and 1 and 2: any nonzero byte is the offset range.
    EXPECT_TRUE(s.FullRange[0].read);
    EXPECT_FALSE(s.FullRange[1].read);
    EXPECT_FALSE(s.FullRange[3].read);
    EXPECT_EQ(s.HoldTime.read, 30);
    EXPECT_EQ(s.FlowMask.read, 5);
    // Right after a reading the two copies are equal, so nothing may count as changed yet.
    EXPECT_FALSE(s.Ventilation.changed());
}

TEST_F(OutputSettingsTest, AnActivityPatternAboveThreeIsKeptAsRead) {
    outputUnit(224);
    sim.setCell(0, 0, 4, {1, 2, 30, 7});
    // The pattern is the last byte of cell 4. The 7 must come through without being clamped or
    // replaced.
    EXPECT_EQ(opened().ActivityPattern.read, 7);
}

TEST_F(OutputSettingsTest, AFailedReadStopsAtOnce) {
    outputUnit(224);
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 3});
    OutputSettings s;
    EXPECT_FALSE(ReadOutputSettings(ctx, s));
    // Values taken before the failure stay in the settings, unlike in ReadCalibration, which
    // leaves the caller's values alone. A caller has to go by the returned false and not by the
    // contents.
    EXPECT_EQ(s.XMin[1].read, -100); // read before the failure
    EXPECT_EQ(s.Source[0].read, 0);   // never read
}

struct SaveCase {
    const char* name;
    OutputBoard board;
    int type;
    // Written here with a decimal point; inLocale turns it into the form of the locale under test
    // before it is passed to the save.
    const char* holdText;
    // Only the part that differs between rows; the test puts the eight range writes in front of
    // it.
    std::vector<QByteArray> afterRanges;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row runs in an English and a comma locale; the hold time is typed as the locale writes it.
class OutputSaveTest : public RowInEachLocale<OutputSettingsTest, SaveCase> {};

// The edits: output 7 follows variable 9, output 3 keeps its stored range byte 2 (written back as
// read: any byte but 0 is the offset range), the ventilation reaction becomes 0, and a stored error
// reaction 1 / warming 2 stay as read.
TEST_P(OutputSaveTest, WritesTheEditedCopyInTheWindowsOrder) {
    const SaveCase& c = row();
    outputUnit(c.type);
    OutputSettings s = opened();
    // Shows as the last byte of cell 97, which holds the sources of outputs 4 to 7. The type 41
    // row has no write of that cell, so there the edit leaves no frame.
    s.Source[7].edited = 9;
    s.Ventilation.edited = 0;
    // The mask was read as 5. Only the stand-alone rows have a write for it, W16(13, 2, 7); on the
    // other boards the edit must not cause a frame.
    s.FlowMask.edited = 0x07;
    sim.clearFrames();
    const SaveResult r = SaveOutputSettings(ctx, s, c.board, c.type, inLocale(c.holdText));
    EXPECT_TRUE(r.ok) << r.failedName.toStdString();
    std::vector<QByteArray> expected = rangeWrites();
    expected.insert(expected.end(), c.afterRanges.begin(), c.afterRanges.end());
    // Compares the complete list, so an extra write, a missing one or a changed order fails alike.
    EXPECT_EQ(writeFrames(), expected);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The mixed window writes cells 96, 98, 99, 97, the current-only one 96 to 99 in turn. Mixed
// writes cell 4 whole, so a refused hold text sends the old 30 again; current-only writes single
// bytes and leaves that frame out. The stand-alone window does not take the typed text at all: 99
// is within limits, yet 30 is written.
INSTANTIATE_TEST_SUITE_P(
    Boards, OutputSaveTest,
    ::testing::Combine(::testing::Values(
        SaveCase{"mixed outputs; hold 12.5 rounds to 12", OutputBoard::Mixed, 224, "12.5",
                 {W19(96, 0, 1, 2, 3), W19(98, 0, 1, 0, 2), W19(99, 0, 1, 0, 1), W19(97, 4, 5, 6, 9),
                  W16(13, 0, 1), W19(4, 0, 2, 12, 2), Store()}},
        SaveCase{"mixed outputs; invalid hold text keeps the hold time", OutputBoard::Mixed, 224, "abc",
                 {W19(96, 0, 1, 2, 3), W19(98, 0, 1, 0, 2), W19(99, 0, 1, 0, 1), W19(97, 4, 5, 6, 9),
                  W16(13, 0, 1), W19(4, 0, 2, 30, 2), Store()}},
        SaveCase{"current-only outputs; hold 13.5 rounds to 14", OutputBoard::CurrentOnly, 224, "13.5",
                 {W19(96, 0, 1, 2, 3), W19(97, 4, 5, 6, 9), W19(98, 0, 1, 0, 2), W19(99, 0, 1, 0, 1),
                  W18(4, 0, 0 | (2 << 8)), W16(13, 0, 1), W16(4, 2, 14), W16(4, 3, 2), Store()}},
        SaveCase{"current-only outputs; invalid hold text is not written", OutputBoard::CurrentOnly, 224, "300",
                 {W19(96, 0, 1, 2, 3), W19(97, 4, 5, 6, 9), W19(98, 0, 1, 0, 2), W19(99, 0, 1, 0, 1),
                  W18(4, 0, 0 | (2 << 8)), W16(13, 0, 1), W16(4, 3, 2), Store()}},
        SaveCase{"stand-alone type 40 writes outputs 4 to 7 too", OutputBoard::Standalone, 40, "",
                 {W19(96, 0, 1, 2, 3), W19(98, 0, 1, 0, 2), W19(99, 0, 1, 0, 1), W19(97, 4, 5, 6, 9),
                  W18(13, 0, 1 | (2 << 8)), W16(13, 2, 7), W19(4, 0, 2, 30, 2), Store()}},
        SaveCase{"stand-alone type 41 leaves cells 97 and 99", OutputBoard::Standalone, 41, "99",
                 {W19(96, 0, 1, 2, 3), W19(98, 0, 1, 0, 2), W18(13, 0, 1 | (2 << 8)), W16(13, 2, 7),
                  W19(4, 0, 2, 30, 2), Store()}}),
                       ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<SaveCase>);

TEST_F(OutputSettingsTest, AStoredReactionWithoutAnOptionIsWrittenBackAsRead) {
    outputUnit(40);
    sim.setCell(0, 0, 13, {7, 9, 0, 0});
    OutputSettings s = opened();
    sim.clearFrames();
    ASSERT_TRUE(SaveOutputSettings(ctx, s, OutputBoard::Standalone, 40, {}).ok);
    const auto writes = writeFrames();
    // The two reactions share one word, the first in the low byte: 7 + 9 * 256 = 2311. Only this
    // frame matters here, so it is searched for and not tied to a position.
    EXPECT_NE(std::find(writes.begin(), writes.end(), W18(13, 0, 7 | (9 << 8))), writes.end());
}

TEST_F(OutputSettingsTest, AFailedWriteStopsTheSaveWithNothingAfterIt) {
    outputUnit(224);
    OutputSettings s = opened();
    sim.clearFrames();
    // The ninth whole-cell write (cell 96) gets no answer, at either attempt.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 19, .after = 8});
    const SaveResult r = SaveOutputSettings(ctx, s, OutputBoard::Mixed, 224, QStringLiteral("30"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedName, QStringLiteral("cell 96"));
    // The eight range writes use up the eight answered frames, so the fault meets cell 96.
    // Comparing the whole list shows that neither another cell nor the store command follows.
    std::vector<QByteArray> expected = rangeWrites();
    expected.push_back(W19(96, 0, 1, 2, 3));
    expected.push_back(W19(96, 0, 1, 2, 3)); // the second attempt
    EXPECT_EQ(writeFrames(), expected);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(OutputSettingsTest, AFailedStoreIsAFailedSave) {
    outputUnit(224);
    OutputSettings s = opened();
    // Command 0 alone is silenced, so the writes themselves are answered. The save must still
    // report failure, and must name the store step as the one that failed.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 0});
    const SaveResult r = SaveOutputSettings(ctx, s, OutputBoard::Mixed, 224, QStringLiteral("30"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedName, QStringLiteral("store"));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(OutputSettingsTest, ForcingAndReleasingSendCommandTen) {
    outputUnit(224);
    sim.clearFrames();
    EXPECT_TRUE(ForceOutput(ctx, 0, ForceMode::Engineering, TestForceValue(0, OutputBoard::CurrentOnly)));
    EXPECT_TRUE(ForceOutput(ctx, 2, ForceMode::Engineering, TestForceValue(2, OutputBoard::Mixed)));
    // The last output number for type 28 on the mixed board is 1, so just outputs 0 and 1 are
    // released. That output 2 was forced a moment ago makes no difference.
    EXPECT_TRUE(ReleaseAllOutputs(ctx, LastOutputNumber(28, OutputBoard::Mixed)));
    EXPECT_EQ(sim.frameBytes(), (std::vector<QByteArray>{F10(0, 128, 10000), F10(2, 128, 5000), F10(0, 0, 0),
                                                         F10(1, 0, 0)}));
    // Pins the bytes of the helper itself, because the other checks compare against frames it
    // builds: 10000 is 39 * 256 + 16, sent as 16, 39.
    EXPECT_EQ(F10(0, 128, 10000), Bytes({10, 0, 0, 128, 16, 39, 0, 0}));

    // A release the unit does not answer is told, and the releases after it are still sent.
    sim.clearFrames();
    sim::Fault silent;
    silent.kind = sim::FaultKind::Silence;
    silent.frames = 2; // both attempts of the first release
    sim.injectFault(silent);
    EXPECT_FALSE(ReleaseAllOutputs(ctx, 1));
    sim.clearFaults();
    // Output 0 appears twice for its two attempts, then output 1 is released as usual. The overall
    // result stays false although the last release was answered.
    EXPECT_EQ(sim.frameBytes(), (std::vector<QByteArray>{F10(0, 0, 0), F10(0, 0, 0), F10(1, 0, 0)}));
}

TEST(OutputNames, CurrentOnlyTabsHoldTheOutputsInTheirOwnOrder) {
    // The odd outputs fill the first four tabs and the even ones the last four. OutputOfTab and
    // TabOfOutput have to stay inverses of each other: tab 4 holds output 0, and output 0 leads
    // back to tab 4.
    const std::array<int, 8> outputOfTab{1, 3, 5, 7, 0, 2, 4, 6};
    for (int tab = 0; tab < 8; ++tab) {
        const int k = outputOfTab[tab];
        EXPECT_EQ(OutputOfTab(tab, OutputBoard::CurrentOnly), k);
        EXPECT_EQ(TabOfOutput(k, OutputBoard::CurrentOnly), tab);
        // On this board the name follows the tab and not the output number, so output 0 in tab 4
        // is called I5.
        EXPECT_EQ(OutputName(k, OutputBoard::CurrentOnly), QStringLiteral("I%1").arg(tab + 1));
        EXPECT_EQ(OutputOfTab(tab, OutputBoard::Mixed), tab);
    }
    EXPECT_EQ(OutputName(6, OutputBoard::Mixed), QStringLiteral("U4"));
    EXPECT_EQ(ForcedCaption(0, OutputBoard::CurrentOnly, 224, "V", "mA"), QStringLiteral("I5=10mA"));
    EXPECT_EQ(ForcedCaption(2, OutputBoard::Mixed, 224, "V", "mA"), QStringLiteral("U2=5V"));
    // The unit type changes the caption of the same output from 5V to 0.5V, while the current
    // output checked on the next line keeps its 10mA.
    EXPECT_EQ(ForcedCaption(2, OutputBoard::Mixed, 28, "V", "mA"), QStringLiteral("U2=0.5V"));
    EXPECT_EQ(ForcedCaption(3, OutputBoard::Mixed, 28, "V", "mA"), QStringLiteral("I2=10mA"));
}

TEST(OutputNames, ForcedTabCaptionsOfEveryOutput) {
    const std::array<const char*, 8> mixed{"U1=5", "I1=10", "U2=5", "I2=10", "U3=5", "I3=10", "U4=5", "I4=10"};
    const std::array<const char*, 8> currentOnly{"I5=10", "I1=10", "I6=10", "I2=10",
                                                 "I7=10", "I3=10", "I8=10", "I4=10"};
    for (int k = 0; k < 8; ++k) {
        // On the mixed board odd outputs are currents and even ones voltages. The current-only
        // check below expects mA for every output.
        const QString unit = k % 2 == 1 ? QStringLiteral("mA") : QStringLiteral("V");
        EXPECT_EQ(ForcedCaption(k, OutputBoard::Mixed, 224, "V", "mA"), QLatin1String(mixed[k]) + unit);
        EXPECT_EQ(ForcedCaption(k, OutputBoard::CurrentOnly, 224, "V", "mA"), QLatin1String(currentOnly[k]) + "mA");
        EXPECT_EQ(TestForceValue(k, OutputBoard::CurrentOnly), 10000);
    }
    // The lower voltage belongs to particular outputs and not to the type as a whole: on type 29
    // output 0 shows 0.5V and output 4 still 5V.
    EXPECT_EQ(ForcedCaption(0, OutputBoard::Mixed, 29, "V", "mA"), QStringLiteral("U1=0.5V"));
    EXPECT_EQ(ForcedCaption(4, OutputBoard::Mixed, 29, "V", "mA"), QStringLiteral("U3=5V"));
}

TEST(OutputRanges, DivisorAndScaledBounds) {
    // A range of 32768 still needs no division. Above that the result is the smallest divisor that
    // brings the quotient below 32768: 32769 / 2 does, 65536 needs 3.
    EXPECT_EQ(RangeDivisor(32768), 1);
    EXPECT_EQ(RangeDivisor(32769), 2);
    EXPECT_EQ(RangeDivisor(65536), 3); // 65536 / 2 is not below 32768
    AppContext ctx;
    // Held by reference, so the changes made here are what ScaledRangeBound finds through the
    // context.
    MeasuredVariable& v = VariableTableOf(ctx)[5];
    v.RangeMin = -100;
    v.RangeMax = 50000;
    // A maximum of 50000 is too large and is divided by ten, not by the 2 that RangeDivisor would
    // give. The minimum goes with it, -100 becoming -10, so that both ends keep one scale.
    EXPECT_EQ(ScaledRangeBound(ctx, 5, "max"), 5000);
    EXPECT_EQ(ScaledRangeBound(ctx, 5, "min"), -10);
    EXPECT_FALSE(ScaledRangeBound(ctx, 5, "mid"));
    v.RangeMax = 1000;
    // With a maximum of 1000 no scaling takes place and the bound comes back as stored.
    EXPECT_EQ(ScaledRangeBound(ctx, 5, "max"), 1000);
}

struct LayoutCase {
    const char* name;
    int type;
    OutputBoard board;
    // Picks the visible output on types 144 and 152: 0 shows the voltage output and 1 the current
    // output.
    int outputKind;
    std::vector<int> shown;         // visible outputs
    // Only the first entry is looked at, and the list must not be empty, because the test calls
    // front() on it.
    std::vector<int> firstColumnOf; // the output whose column stands at place 0
    bool activity;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OutputLayoutTest, ShowsTheOutputsOfTheUnitType) {
    const LayoutCase& c = GetParam();
    const OutputLayout l = ArrangeForUnitType(c.type, c.board, c.outputKind);
    std::vector<int> shown;
    // Collects in rising order, so the rows have to list their outputs in rising order too.
    for (int k = 0; k < 8; ++k) {
        if (l.output[k])
            shown.push_back(k);
    }
    EXPECT_EQ(shown, c.shown);
    // The column of the first visible output moves to the left edge: on type 30 output 1 takes
    // place 0, which output 0 holds on the central unit.
    EXPECT_EQ(l.columnPlace[c.firstColumnOf.front()], 0);
    EXPECT_EQ(l.activity, c.activity);
}

// No name generator is given, so GoogleTest numbers these rows, and their names, which contain
// spaces, appear only through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    UnitTypes, OutputLayoutTest,
    ::testing::Values(LayoutCase{"central unit", 224, OutputBoard::Mixed, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {0}, true},
                      LayoutCase{"type 30: I1 only", 30, OutputBoard::Mixed, 0, {1}, {1}, false},
                      LayoutCase{"types 28, 29: U1 and U2", 28, OutputBoard::Mixed, 0, {0, 2}, {0}, false},
                      LayoutCase{"type 144 voltage kind", 144, OutputBoard::Mixed, 0, {0}, {0}, false},
                      LayoutCase{"type 152 current kind", 152, OutputBoard::Mixed, 1, {1}, {1}, false},
                      LayoutCase{"current-only type 30 by output number", 30, OutputBoard::CurrentOnly, 0, {1}, {1},
                                 false},
                      LayoutCase{"stand-alone 40: U1 and I1", 40, OutputBoard::Standalone, 0, {0, 1}, {0}, false},
                      LayoutCase{"stand-alone 41: I1", 41, OutputBoard::Standalone, 0, {1}, {1}, false}));

// Variants 0 and 1 are each split further by unit type. Variant 255 gives the name passed by the
// caller on type 230 but a fixed one on type 27, and variant 7 gives NoRelays.
TEST(OutputPictures, NameByWiringVariantThenUnitType) {
    EXPECT_EQ(WiringPictureName(1, 44, OutputBoard::Standalone, "Tervo"), QStringLiteral("minikolva"));
    EXPECT_EQ(WiringPictureName(1, 42, OutputBoard::Standalone, "Tervo"), QStringLiteral("FOLKA"));
    EXPECT_EQ(WiringPictureName(0, 40, OutputBoard::Standalone, "Tervo"), QStringLiteral("Drupa"));
    EXPECT_EQ(WiringPictureName(255, 230, OutputBoard::Mixed, "Tervo"), QStringLiteral("Tervo"));
    EXPECT_EQ(WiringPictureName(255, 27, OutputBoard::Mixed, "Tervo"), QStringLiteral("minikolva"));
    EXPECT_EQ(WiringPictureName(7, 230, OutputBoard::Mixed, "Tervo"), QStringLiteral("NoRelays"));
    EXPECT_EQ(WiringPictureName(0, 224, OutputBoard::Mixed, "Tervo"), QStringLiteral("kolvaIII"));
    EXPECT_EQ(OutputPicturePath("/p", "/16", 3, "kolva", OutputBoard::Mixed), QStringLiteral("/p/image/16/A3_kolva.jpg"));
    // The current-only board ignores the folder passed in and uses U2I; the file name, with the
    // output number after the A, stays the same.
    EXPECT_EQ(OutputPicturePath("/p", "/16", 3, "kolva", OutputBoard::CurrentOnly),
              QStringLiteral("/p/image/U2I/A3_kolva.jpg"));
}

TEST(OutputTyping, HoldTimeAndTypedValuesRoundHalfToEven) {
    EXPECT_EQ(ParseHoldTime("12.5"), 12);
    EXPECT_EQ(ParseHoldTime("13.5"), 14);
    EXPECT_EQ(ParseHoldTime("0"), 0);
    // The limit is applied after rounding, so 255.4 becomes 255 and is accepted, while 256 is
    // refused and not held at 255.
    EXPECT_EQ(ParseHoldTime("255.4"), 255);
    EXPECT_FALSE(ParseHoldTime("256"));
    EXPECT_FALSE(ParseHoldTime("300"));
    EXPECT_FALSE(ParseHoldTime("-1"));
    EXPECT_FALSE(ParseHoldTime("abc"));
    EXPECT_EQ(ParseTypedRaw("2.5", 1), 2);
    EXPECT_EQ(ParseTypedRaw("3.5", 1), 4);
    // The factor is applied before rounding: 0.125 * 100 is 12.5, a tie that goes to the even 12.
    EXPECT_EQ(ParseTypedRaw("0.125", 100), 12);
    EXPECT_EQ(ParseTypedRaw("-1.5", 10), -15);
    EXPECT_FALSE(ParseTypedRaw("x", 10));
}

TEST(OutputRanges, TextsAndEndsByKindAndUnitType) {
    EXPECT_EQ(RangeTextKey(1, OutputBoard::Mixed, 224, false), QStringLiteral("frmAOU_019"));
    EXPECT_EQ(RangeTextKey(0, OutputBoard::Mixed, 224, false), QStringLiteral("frmAOU_020"));
    EXPECT_EQ(RangeTextKey(0, OutputBoard::Mixed, 28, true), QStringLiteral("frmAOU_024"));
    EXPECT_EQ(RangeTextKey(0, OutputBoard::CurrentOnly, 224, true), QStringLiteral("frmAOU_018"));
    // With the same false flag a current output runs from 4 to 20, while output 0 on type 29
    // starts at 0 and ends at 0.5, the figure that ForcedCaption shows for that output.
    EXPECT_EQ(RangeEnds(1, OutputBoard::Mixed, 224, false), std::pair(QStringLiteral("4"), QStringLiteral("20")));
    EXPECT_EQ(RangeEnds(0, OutputBoard::Mixed, 29, false), std::pair(QStringLiteral("0"), QStringLiteral("0.5")));
}

} // namespace
} // namespace tervo::test
