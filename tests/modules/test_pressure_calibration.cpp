// The absolute-pressure calibration window against the simulated analyser: the channel each unit
// type works on, the point commands and the references they can carry, and the live texts.

#include "ModulesFixture.h"
#include "SimCentralChannels.h"

#include "link/LiveReading.h"
#include "modules/frmPressCal.h"

#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The two channel numbers are separate because they are checked in different frames: one in the
// live and block reads, the other in the point commands. In the rows used here they are equal.
struct PressureCase {
    const char* name;
    uint8_t type;
    int channel;        // read live, and whose block keeps the points
    int commandChannel; // of commands 7 and 8
};

class PressureCalibration : public RowInEachLocale<CentralUnitTest, PressureCase> {
protected:
    // Makes the simulated central unit take the type of the row under test.
    uint8_t unitType() const override { return row().type; }
    void TearDown() override {
        window.reset();
        CentralUnitTest::TearDown();
    }
    // The window as it opens, then its reading stopped.
    void open() {
        window = std::make_unique<frmPressCal>(ctx);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it.
        ASSERT_TRUE(window->Timer1().running());
        // The references and point buttons are disabled while the window reads, so the reading has
        // to be stopped before a test can use them.
        window->Command3->click();
    }
    std::unique_ptr<frmPressCal> window;
};

// The reads expected at opening and again after each point command, written as command:cell. For
// channel 3 the block starts at 304, which gives 17:307, 17:308, 17:310 and 17:311.
std::vector<std::string> PressureCalibrationReads(int channel) {
    std::vector<std::string> out;
    for (int k : {3, 4, 6, 7})
        out.push_back("17:" + std::to_string(256 + 16 * channel + k));
    return out;
}

} // namespace

TEST_P(PressureCalibration, EachTypeWorksOnOneChannel) {
    const PressureCase& c = row();
    const int block = 256 + 16 * c.channel;
    // The low two bytes hold tenths with an offset of 32768: 0xA78C is 42892, less 32768 is 10124.
    // Both cells must be set before the window opens, since it reads them then.
    setCell(block + 3, {0x8C, 0xA7, 0, 0}); // 10124 tenths: 1012.4 hPa
    // The signal takes three bytes with an offset of 8388608: 0x87A120 is 8888608, less the offset
    // 500000.
    setCell(block + 7, {0x20, 0xA1, 0x87, 0}); // 500000 uV
    open();
    EXPECT_EQ(framesSent(), PressureCalibrationReads(c.channel));
    EXPECT_EQ(window->RefSig1->text(), inLocale("1012.4"));
    EXPECT_EQ(window->txtSygnalWuV2->text(), QStringLiteral("500000"));

    sim.clearFrames();
    ASSERT_TRUE(window->Timer1().readNow());
    // One live reading asks for the value with command 2 and then for the signal with command 1,
    // both on the same channel.
    EXPECT_EQ(framesSent(), (std::vector<std::string>{"2:" + std::to_string(c.channel), "1:" + std::to_string(c.channel)}));
    // The simulated channels differ in value and signal, so reading the wrong one would show.
    // Channel 6 gives 15.6 and a signal of 106000.
    EXPECT_EQ(window->txtWynik0->text(), inLocale(QString::number((150 + c.channel) / 10.0, 'f', 1)));
    EXPECT_EQ(window->txtSygnalWuV->text(), QString::number(100000 + 1000 * c.channel));

    sim.clearFrames();
    window->RefSig1->setText(inLocale("1013.25"));
    window->Command4->click();
    window->RefSig2->setText(QStringLiteral("-20"));
    window->Command5->click();
    // Each point is a command, a store and a fresh read of the four cells, in that order; 7
    // carries the first reference and 8 the second.
    std::vector<std::string> expected{"7:" + std::to_string(c.commandChannel), "0"};
    for (const std::string& r : PressureCalibrationReads(c.channel))
        expected.push_back(r);
    expected.push_back("8:" + std::to_string(c.commandChannel));
    expected.push_back("0");
    for (const std::string& r : PressureCalibrationReads(c.channel))
        expected.push_back(r);
    EXPECT_EQ(framesSent(), expected);
    const std::vector<QByteArray> actions =
        units.with([](sim::SimModel& m, sim::SimUnitParts&) { return m.unit(0, 0).actions; });
    // The unit records the two point commands and the store after each, but not the reads, so the
    // references are in entries 0 and 2.
    ASSERT_EQ(actions.size(), 4u);
    // Bytes 3 and 4 of a point command hold the reference, low byte first; the casts keep bytes
    // above 127 from turning negative.
    const auto word = [](const QByteArray& f) { return static_cast<uint8_t>(f.at(3)) + 256 * static_cast<uint8_t>(f.at(4)); };
    EXPECT_EQ(word(actions[0]), 10132 + 32768) << "1013.25 hPa: 10132.5 tenths, half to even";
    // -20 hPa is -200 tenths, sent as 32568, so references below zero are carried too.
    EXPECT_EQ(word(actions[2]), -200 + 32768);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PressureCalibration,
    ::testing::Combine(::testing::Values(PressureCase{"Small28", 28, 6, 6}, PressureCase{"Small30", 30, 6, 6},
                      PressureCase{"Analyser40", 40, 3, 3}, PressureCase{"SensorUnit41", 41, 0, 0},
                      PressureCase{"SensorUnit47", 47, 0, 0}, PressureCase{"CentralUnit224", 224, 0, 0}), ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<PressureCase>);

// Adds nothing to the fixture; the separate name lets its tests run on a single unit type instead
// of the whole table above.
class PressureWindow : public PressureCalibration {};

TEST_P(PressureWindow, ThePointsAreLockedWhileReading) {
    window = std::make_unique<frmPressCal>(ctx);
    // The list type is spelled out because line edits and buttons have different pointer types,
    // from which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{window->RefSig1, window->RefSig2, window->Command4, window->Command5})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(window->Command3->text(), ctx.text(QStringLiteral("Txt_Halt")));
    window->Command3->click();
    for (QWidget* w : std::initializer_list<QWidget*>{window->RefSig1, window->RefSig2, window->Command4, window->Command5})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The button's text names what the next click does: halt while reading, read once stopped.
    EXPECT_EQ(window->Command3->text(), ctx.text(QStringLiteral("Txt_Read")));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

struct ReferenceCase {
    const char* text;
    // Empty when the text must be refused.
    std::optional<int> tenths;
};

TEST_P(PressureWindow, ReferencesTheCommandCannotCarryAreRefused) {
    // The limits come from the two-byte word with its offset: 32767 tenths gives 65535 and -32768
    // gives 0, and one tenth further on either side no longer fits.
    const ReferenceCase cases[] = {{"3276.7", 32767}, {"-3276.8", -32768}, {"3276.8", std::nullopt},
                                   {"-3276.9", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}};
    open();
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PressureReferenceTenths(inLocale(c.text)), c.tenths);
        // The same window serves all cases, so frames and messages of the previous one are cleared
        // first.
        sim.clearFrames();
        ctx.ui().clearShown();
        window->RefSig2->setText(inLocale(c.text));
        window->Command5->click();
        if (c.tenths) {
            EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
            // Only the first frame is looked at, as the store and the repeated reads follow it.
            EXPECT_EQ(framesSent().at(0), "8:0");
        } else {
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("Txt_PressCal_004")});
            EXPECT_TRUE(sim.frameBytes().empty());
        }
    }
}

TEST_P(PressureWindow, LiveTextsWithoutAValue) {
    live->channels[0].value = -32768; // the value word 0
    // The lowest signal is still shown as a number; only the value has a text for being absent.
    live->channels[0].signal = -8388608;
    open();
    ASSERT_TRUE(window->Timer1().readNow());
    EXPECT_EQ(window->txtWynik0->text(), QStringLiteral("---"));
    EXPECT_EQ(window->txtSygnalWuV->text(), QStringLiteral("-8388608"));
}

INSTANTIATE_TEST_SUITE_P(SensorUnit, PressureWindow,
                         ::testing::Combine(::testing::Values(PressureCase{"SensorUnit41", 41, 0, 0}),
                                            ::testing::ValuesIn(TestLocales)),
                         RowAndLocaleName<PressureCase>);
