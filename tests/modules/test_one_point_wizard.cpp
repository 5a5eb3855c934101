// The one-point calibration wizard against a unit with six toxic channels in a module slot: what it
// reads and shows, the zeroing and calibration frames for each kind of unit it serves, the live
// values and its closing rules.

#include "ModulesFixture.h"
#include "SimSensorUnits.h"

#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "modules/frm1PointCalibration.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// One row of the suite. The slot is also the address byte every expected frame carries, so rows in
// different slots prove that the wizard addresses the selected module.
struct ModuleCase {
    const char* name;
    uint8_t type;
    int slot;
};

class OnePointWizard : public RowInEachLocale<CentralUnitTest, ModuleCase> {
protected:
    // The base fixture has to come first, because the simulated units and the link state changed
    // here are its own. The type code goes into both the simulated module and the scanned unit
    // table, and slot and address get the same number.
    void SetUp() override {
        CentralUnitTest::SetUp();
        const ModuleCase& c = row();
        sim::ToxicChannelsModule(units, 0, c.slot, c.type);
        ls().UnitTable[0][static_cast<size_t>(c.slot)][0] = c.type;
        ls().CurrentSlot = static_cast<uint8_t>(c.slot);
        ls().CurrentAddress = static_cast<uint8_t>(c.slot);
        knowUnit(c.slot);
    }
    // A plain close is refused while the wizard is reading, so a test that ends during a reading
    // needs CloseByProgram. The window goes before the base fixture takes down the context it was
    // built on.
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        CentralUnitTest::TearDown();
    }
    // The wizard as it opens (reading), then its reading stopped.
    void open() {
        window = std::make_unique<frm1PointCalibration>(ctx);
        window->Command4->click();
        // Drops the frames of the opening reads, so a test sees just what its own clicks send.
        sim.clearFrames();
    }
    // Looks into the simulator's model directly instead of asking over the link, so a check adds
    // no frame to those being compared.
    sim::Cell moduleCell(int n, int memoryType = 0) {
        const int slot = row().slot;
        return units.with([&](sim::SimModel& m, sim::SimUnitParts&) { return m.cell(0, slot, n, memoryType); });
    }
    // The frames sent, each as its eight bytes.
    std::vector<std::vector<int>> rawFrames() {
        std::vector<std::vector<int>> out;
        for (const QByteArray& f : sim.frameBytes()) {
            std::vector<int> bytes;
            // Where char is signed, a byte such as 128 would arrive as -128 and never match the
            // expected lists; the cast keeps it in 0 to 255.
            for (char b : f)
                bytes.push_back(static_cast<uint8_t>(b));
            out.push_back(bytes);
        }
        return out;
    }

    std::unique_ptr<frm1PointCalibration> window;
};

} // namespace

TEST_P(OnePointWizard, OpensReadingWhatTheModuleHolds) {
    window = std::make_unique<frm1PointCalibration>(ctx);
    EXPECT_TRUE(window->Timer1().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(window->cmdCancel->isEnabled());
    const int a = row().slot;
    std::vector<std::vector<int>> expected;
    for (int ch = 0; ch < 6; ++ch) {
        // Each channel has a block of 16 cells from 256 on and a zero signal every fourth cell
        // from 1400. The cell number travels low byte first, followed by the memory type: for
        // channel 5, cell 336 is sent as 80, 1 with type 0, and cell 1420 as 140, 5 with type 1.
        const int descriptor = 256 + 16 * ch;
        const int zero = 1400 + 4 * ch;
        expected.push_back({17, a, descriptor % 256, descriptor / 256, 0, 0, 0, 0});
        expected.push_back({17, a, zero % 256, zero / 256, 1, 0, 0, 0});
        expected.push_back({17, a, (descriptor + 2) % 256, (descriptor + 2) / 256, 0, 0, 0, 0});
    }
    std::vector<std::vector<int>> sent = rawFrames();
    // Live reading frames may follow the opening ones, so only the beginning is compared. If fewer
    // frames than expected were sent, the lists still differ in length and the test fails.
    sent.resize(std::min(sent.size(), expected.size()));
    EXPECT_EQ(sent, expected);
    window->Command4->click();
    EXPECT_EQ(window->Label1[0]->text(), QStringLiteral("CO"));
    EXPECT_EQ(window->Label1[5]->text(), QStringLiteral("---"));
    EXPECT_TRUE(window->cmdKal[0]->isEnabled());
    EXPECT_FALSE(window->cmdKal[5]->isEnabled()) << "a channel without a gas cannot be calibrated";
    EXPECT_EQ(window->Text3[0]->text(), QStringLiteral("-2 000")) << "the zero signal of memory type 1";
    EXPECT_EQ(window->RefSig[3]->text(), QStringLiteral("230"));
    for (const LayoutFault& f : CheckLayout(window.get()))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
}

TEST_P(OnePointWizard, ZeroingSendsEveryChannelAndCopiesItsBlock) {
    open();
    window->Command1->click();
    const int a = row().slot;
    std::vector<std::vector<int>> zeroFrames;
    for (const std::vector<int>& f : rawFrames())
        if (f[0] == 5 || f[0] == 0)
            zeroFrames.push_back(f);
    std::vector<std::vector<int>> expected;
    for (int ch = 0; ch < 6; ++ch)
        expected.push_back({5, a, ch, 0, 128, 0, 0, 0});
    EXPECT_EQ(zeroFrames, expected) << "every channel, gas or not, and no store command";
    // The block from 256 + 16 * ch must now also stand at 512 + 16 * ch. The third, first and last
    // cells stand for all 16: for channel 5 and k = 15, cell 607 must equal cell 351.
    for (int ch = 0; ch < 6; ++ch) {
        for (int k : {0, 2, 15})
            EXPECT_EQ(moduleCell(512 + 16 * ch + k), moduleCell(256 + 16 * ch + k)) << ch << "/" << k;
    }
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(window->Command4->isEnabled());
}

// A zeroing or calibration the module did not answer is told once the wizard has read the module
// again; the zeroing stops at the channel that got no answer.
TEST_P(OnePointWizard, ACommandWithoutAnAnswerIsTold) {
    open();
    ctx.ui().clearShown();
    // Lets the first two zeroing commands be answered and loses the third together with its
    // repeat, which makes the four frames counted below.
    loseNext(5, 2);
    window->Command1->click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
    int zeroFrames = 0;
    for (const std::vector<int>& f : rawFrames())
        zeroFrames += f[0] == 5;
    EXPECT_EQ(zeroFrames, 4) << "channels 0 and 1, then both attempts at channel 2";
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);

    ctx.ui().clearShown();
    window->RefSig[1]->setText(QStringLiteral("1 250"));
    loseNext(6);
    window->cmdKal[1]->click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
}

TEST_P(OnePointWizard, CalibratingSendsTheReferenceAsTyped) {
    open();
    window->RefSig[1]->setText(QStringLiteral("1 250"));
    window->cmdKal[1]->click();
    const int a = row().slot;
    const std::vector<std::vector<int>> sent = rawFrames();
    ASSERT_FALSE(sent.empty());
    // References travel with an offset of 32768, low byte first: 1250 becomes 34018, sent as 226,
    // 132.
    const int word = 1250 + 32768;
    // The calibration must be the first frame after the click; the later ones are only checked for
    // a store command.
    EXPECT_EQ(sent.front(), (std::vector<int>{6, a, 1, word % 256, word / 256, 0, 0, 0}));
    for (const std::vector<int>& f : sent)
        EXPECT_NE(f[0], 0) << "no store command";
}

TEST_P(OnePointWizard, ReferencesOutsideTheCommandAreRefused) {
    open();
    // With the offset added, 40000 gives 72768 and -40000 gives -7232, and neither fits the two
    // bytes of the command. The third text is no number at all.
    for (const char* text : {"40000", "-40000", "abc"}) {
        window->RefSig[0]->setText(QString::fromLatin1(text));
        window->cmdKal[0]->click();
    }
    // A refusal happens before anything is sent, and each of the three attempts shows its own
    // message.
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(ctx.ui().shownKeys().size(), 3);
}

TEST_P(OnePointWizard, LiveValuesByDecimalPointCode) {
    open();
    const int slot = row().slot;
    // With the offset of 32768 this value is the word 0, which the wizard shows as dashes instead
    // of a number. It is set after opening, so the reading on demand below has to fetch it.
    units.with([slot](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, slot).channels[4].value = {-32768}; });
    ASSERT_TRUE(window->Timer1().readNow());
    EXPECT_EQ(window->txtWynik[0]->text(), QStringLiteral("40"));
    EXPECT_EQ(window->txtWynik[1]->text(), inLocale("4.1"));
    EXPECT_EQ(window->txtWynik[2]->text(), QStringLiteral("420")) << "the unset code shows tens";
    EXPECT_EQ(window->txtWynik[4]->text(), QStringLiteral("---"));
}

TEST_P(OnePointWizard, ClosingWaitsForTheReadingToStop) {
    window = std::make_unique<frm1PointCalibration>(ctx);
    // Selects the module's slot once more after construction, so the 0 checked at the end can only
    // come from the closing.
    ls().CurrentSlot = static_cast<uint8_t>(row().slot);
    EXPECT_FALSE(window->close()) << "refused while reading";
    EXPECT_TRUE(window->Timer1().running());
    // Called directly because the button is disabled while the wizard reads, and a click on a
    // disabled button does nothing.
    window->cmdCancel_Click();
    EXPECT_FALSE(window->Timer1().running());
    EXPECT_EQ(ls().CurrentSlot, 0) << "the service window's end selects slot 0";
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Runs each test for every pairing of module and locale.
INSTANTIATE_TEST_SUITE_P(
    Units, OnePointWizard,
    ::testing::Combine(::testing::Values(ModuleCase{"Electrochemical33", 33, 1}, ModuleCase{"Electrochemical39", 39, 3},
                      ModuleCase{"SensorUnit42", 42, 2}, ModuleCase{"SensorUnit47", 47, 1}), ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<ModuleCase>);

TEST(OnePointValueText, ByDecimalPointCode) {
    // Code 0 shows the value unscaled, 1 and 3 move the decimal point by that many places, and 255
    // multiplies by ten. The value -32768 gives dashes whatever the scaling of code 255.
    const struct {
        int dp;
        int value;
        const char* text;
    } cases[] = {{0, 40, "40"}, {1, 41, "4.1"}, {3, -1234, "-1.234"}, {255, 42, "420"}, {255, -32768, "---"}};
    // The expected texts are written with a decimal point, so the locale is fixed for the duration
    // of the test.
    EnglishLocale locale;
    for (const auto& c : cases) {
        // Builds the two bytes as the unit sends them: -1234 becomes 31534, low byte 46 and high
        // byte 123, which code 3 shows as -1.234.
        const int stored = c.value + 32768;
        EXPECT_EQ(OnePointValueText(c.dp, static_cast<uint8_t>(stored & 0xFF), static_cast<uint8_t>(stored >> 8)),
                  QString::fromLatin1(c.text))
            << c.dp << " " << c.value;
    }
}
