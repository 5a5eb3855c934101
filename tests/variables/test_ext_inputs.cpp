// The central unit's external analogue inputs: how their cells are read and shown, what a save puts
// on the wire, and the checks while typing.
#include "VariableFixture.h"
#include "variables/ExtInputs.h"

#include <optional>

using namespace tervo;
using namespace tervo::test;

namespace {

class ExtInputs : public InEachLocale<VariableTest> {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.oldFirmwareCentralUnit());
    }

    // What the window holds after reading the scenario's inputs, with the first input's source moved
    // from U/I1 to U/I3.
    std::array<ExtInputEdit, 2> editedInputs() {
        ExtInputEdit first;
        first.InputMin = 0;
        first.InputMax = 10;
        first.OutputMin = 0;
        first.OutputMax = 100;
        first.DecimalsOption = 1;
        first.Nick = QStringLiteral("AB");
        first.ErrorPercent = 5;
        first.SourceChannel = 2;
        first.UnitCode = 18;
        ExtInputEdit second;
        second.InputMin = 4;
        second.InputMax = 20;
        second.OutputMin = -50;
        second.OutputMax = 500;
        second.DecimalsOption = -1;
        second.Nick = QStringLiteral("Lvl");
        second.ErrorPercent = 3;
        second.SourceChannel = 1;
        second.UnitCode = 1;
        second.CurrentInput = true;
        return {first, second};
    }
};

TEST_P(ExtInputs, ReadDecodesTheCellsOfBothUnits) {
    ASSERT_TRUE(ReadExtInput(ctx, 1));
    const ExtInputSetting& input = unitVs().ExtInputSettings[1];
    EXPECT_EQ(input.InputMin, 32768 + 400);
    EXPECT_EQ(input.InputMax, 32768 + 2000);
    EXPECT_EQ(input.OutputMax, 32768 + 500);
    EXPECT_EQ(input.Nick, "Lvl ");
    EXPECT_EQ(input.ErrorPercent, 3);
    EXPECT_EQ(input.SourceChannel, 1);
    EXPECT_EQ(input.UnitCode, 1);
    EXPECT_EQ(input.Decimals, 0);
    EXPECT_EQ(input.CurrentInput, 1) << "from the source channel's descriptor on the module";
    EXPECT_EQ(input.ChannelUnit, 13);
    EXPECT_EQ(ls().CurrentSlot, 0) << "the slot is kept";
    EXPECT_EQ(ls().CurrentAddress, 0);

    const ExtInputView view = ExtInputViewOf(ctx, 1);
    EXPECT_EQ(view.AnaMin, inLocale("4.00"));
    EXPECT_EQ(view.AnaMax, inLocale("20.00"));
    EXPECT_EQ(view.OutMax, "500");
    EXPECT_EQ(view.UnitText, "%");
    EXPECT_EQ(view.SourceIndex, 1);
    EXPECT_TRUE(view.CurrentInput);
    EXPECT_EQ(view.DecimalsOption, 0);
}

// The settings the table of measured variables takes turn a byte with no meaning into its default;
// the window shows the byte as the unit holds it (a source channel beyond the eight as an entry of its
// own, a decimals code no option stands for with no option checked).
TEST_P(ExtInputs, OutOfRangeBytesReadAsTheirDefaultsAndShowAsHeld) {
    struct Case {
        sim::Cell options; // error percentage, source channel, unit code, decimals
        int errorPercent, source, unit;
        double decimals;
        const char* shownPercent;
        int sourceIndex;
        const char* sourceText;
        const char* unitText;
        std::optional<int> decimalsOption;
    };
    const Case cases[] = {
        {{150, 9, 25, 255}, 5, 0, 20, -1, "150", 8, "??? (9)", "?", -1},
        {{100, 7, 19, 3}, 100, 7, 19, 3, "100", 7, "", "kg/h", 3},
        {{101, 8, 20, 4}, 5, 0, 20, 4, "101", 8, "??? (8)", "?", std::nullopt},
        {{0, 0, 0, 5}, 0, 0, 0, 0, "0", 0, "", "ppm", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.options[0]));
        sim.setCell(0, 0, 161, c.options);
        ASSERT_TRUE(ReadExtInput(ctx, 0));
        const ExtInputSetting& input = unitVs().ExtInputSettings[0];
        EXPECT_EQ(input.ErrorPercent, c.errorPercent);
        EXPECT_EQ(input.SourceChannel, c.source);
        EXPECT_EQ(input.UnitCode, c.unit);
        EXPECT_EQ(input.Decimals, c.decimals);
        const ExtInputView view = ExtInputViewOf(ctx, 0);
        EXPECT_EQ(view.ErrorPercent, c.shownPercent);
        EXPECT_EQ(view.SourceIndex, c.sourceIndex);
        EXPECT_EQ(view.SourceText, c.sourceText);
        EXPECT_EQ(view.UnitText, c.unitText);
        EXPECT_EQ(view.DecimalsOption, c.decimalsOption);
    }
}

TEST_P(ExtInputs, FailedReadKeepsTheSettingsAndTheInputIsNoVariable) {
    ASSERT_TRUE(ReadExtInput(ctx, 0));
    const ExtInputSetting before = unitVs().ExtInputSettings[0];
    scenario.silenceCellRead(0, 0, 160);
    EXPECT_FALSE(ReadExtInput(ctx, 0));
    EXPECT_EQ(unitVs().ExtInputSettings[0].Nick, before.Nick);
    EXPECT_EQ(unitVs().ExtInputSettings[0].OutputMax, before.OutputMax);
    EXPECT_EQ(ls().CurrentAddress, 0);

    CheckBlockAvaliable(ctx, false);
    EXPECT_FALSE(var(47).Present);
    EXPECT_TRUE(var(48).Present);
}

TEST_P(ExtInputs, SaveWritesTheCellsAndTheFlagsOfTheChosenChannels) {
    ASSERT_TRUE(ReadExtInput(ctx, 0));
    ASSERT_TRUE(ReadExtInput(ctx, 1));
    sim.clearFrames();
    const auto inputs = editedInputs();
    ASSERT_TRUE(SaveExtInput(ctx, 0, inputs).ok);

    // Input ranges x 100 + 32768, output x 10^decimals + 32768, the nick padded to four; then the
    // voltage/current flag of each input (offset 1) and its unit (offset 2: 12 V, 13 mA), one word, go
    // to the channel now chosen for it: U/I3 (cell 288) and U/I2 (cell 272) of the module in slot 3.
    EXPECT_EQ(sim.frameBytes(), (std::vector<QByteArray>{
                                    Bytes({19, 0, 161, 0, 5, 2, 18, 1}),
                                    Bytes({19, 0, 158, 0, 0x00, 0x80, 0xE8, 0x83}),
                                    Bytes({19, 0, 159, 0, 0x00, 0x80, 0xE8, 0x83}),
                                    Bytes({19, 0, 160, 0, 'A', 'B', ' ', ' '}),
                                    Bytes({18, 3, 0x20, 0x01, 1, 0, 12, 0}),
                                    Bytes({18, 3, 0x10, 0x01, 1, 1, 13, 0}),
                                }));
    EXPECT_EQ(sim.cell(0, 3, 288), (sim::Cell{0, 0, 12, 0}));
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(ls().CurrentAddress, 0);

    // "One digit less" stores the output values as entered, as the window shows them.
    sim.clearFrames();
    ASSERT_TRUE(SaveExtInput(ctx, 1, inputs).ok);
    const auto frames = sim.frameBytes();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], Bytes({19, 0, 165, 0, 3, 1, 1, 255}));
    EXPECT_EQ(frames[1], Bytes({19, 0, 162, 0, 0x90, 0x81, 0xD0, 0x87})); // 33168, 34768
    EXPECT_EQ(frames[2], Bytes({19, 0, 163, 0, 0xCE, 0x7F, 0xF4, 0x81})); // 32718, 33268
    ASSERT_TRUE(ReadExtInput(ctx, 1));
    EXPECT_EQ(ExtInputViewOf(ctx, 1).OutMin, "-50");
    EXPECT_EQ(ExtInputViewOf(ctx, 1).OutMax, "500");
}

TEST_P(ExtInputs, ValueThatDoesNotFitEndsTheSaveAtItsCell) {
    auto inputs = editedInputs();
    inputs[0].InputMax = 700; // 70000 + 32768 does not fit 16 bits
    sim.clearFrames();
    EXPECT_EQ(SaveExtInput(ctx, 0, inputs).failedName, "cell 158");
    EXPECT_TRUE(sim.frameBytes().empty()) << "found before the first write, cell 161";

    sim.configure([](sim::SimModel& m) { m.unit(0, 0).present = false; });
    EXPECT_EQ(SaveExtInput(ctx, 0, editedInputs()).failedName, "cell 161") << "a write that failed";
    EXPECT_EQ(ls().CurrentAddress, 0);
}

TEST(ExtInputChecks, FieldsKeepOnlyWhatTheyAllow) {
    EXPECT_EQ(CheckAnalogueMax(QStringLiteral("12"), QStringLiteral("V")), "0");
    EXPECT_EQ(CheckAnalogueMax(QStringLiteral("12"), QStringLiteral("mA")), "12");
    EXPECT_EQ(CheckAnalogueMax(QStringLiteral("10"), QStringLiteral("V")), "10");
    EXPECT_EQ(CheckAnalogueMax(QStringLiteral("21"), QStringLiteral("mA")), "0");
    EXPECT_EQ(CheckAnalogueMax(QStringLiteral("x"), QStringLiteral("V")), "0");
    EXPECT_EQ(CheckErrorPercent(QStringLiteral("100")), "100");
    EXPECT_EQ(CheckErrorPercent(QStringLiteral("101")), "0");
    EXPECT_EQ(PadNick(QStringLiteral("AB")), "AB  ");
    EXPECT_EQ(PadNick(QStringLiteral("ABCD")), "ABCD");
    EXPECT_TRUE(NickCharAllowed(QChar(126)));
    EXPECT_FALSE(NickCharAllowed(QChar(127)));
    EXPECT_FALSE(NickCharAllowed(QChar(0x00E9)));
    EXPECT_EQ(RangeUnitLabel(true), "mA");
}

INSTANTIATE_TEST_SUITE_P(Locales, ExtInputs, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
