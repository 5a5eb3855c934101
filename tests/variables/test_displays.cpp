// The displays window and its logic: the memory card's size from its CSD register, the display values,
// the sources chosen with the picker and saved to cells 62 and 63, and the card-size countdown.
#include "VariableFixture.h"
#include "link/Commands.h"
#include "link/LiveReading.h"
#include "variables/DisplayLogic.h"
#include "variables/PickerRules.h"
#include "variables/frmBlock.h"
#include "variables/frmDisplays.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace tervo;
using namespace tervo::test;

namespace {

// CSD bytes 15..0 as the four cells 37..40 hold them, most significant first.
void PutCsd(sim::AnalyserSim& sim, const std::array<uint8_t, 16>& csd) {
    for (int c = 0; c < 4; ++c)
        sim.setCell(0, 0, 37 + c,
                    {csd[15 - 4 * c], csd[14 - 4 * c], csd[13 - 4 * c], csd[12 - 4 * c]});
}

// Layout 2.0 with C_SIZE 15159: (15159 + 1) x 512 KiB = 7,948,206,080 bytes.
std::array<uint8_t, 16> EightGigabyteCsd() {
    std::array<uint8_t, 16> csd{};
    csd[15] = 0x40;
    csd[6] = 0x37;
    csd[7] = 0x3B;
    return csd;
}

TEST(CardSize, CapacityFromBothCsdLayouts) {
    EXPECT_EQ(CsdCapacity(EightGigabyteCsd()), 7948206080.0);
    // Layout 1.0: C_SIZE 3839, C_SIZE_MULT 7, READ_BL_LEN 9: 3840 x 2^9 x 2^9 bytes.
    std::array<uint8_t, 16> v1{};
    v1[10] = 0x09;
    v1[9] = 0x03;
    v1[8] = 0xBF;
    v1[7] = 0xC0;
    v1[6] = 0x03;
    v1[5] = 0x80;
    EXPECT_EQ(CsdCapacity(v1), 1006632960.0);
    EXPECT_EQ(CardSizeClass(CsdCapacity(v1)), "1GB");
}

TEST(CardSize, ClassesTakeTheSmallerClassOnABoundary) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "16MB"},       {24e6, "16MB"},     {24.6e6, "32MB"}, {1500e6, "1GB"},    {1501e6, "2GB"},
        {7948206080, "8GB"}, {12000e6, "8GB"}, {24001e6, "32GB"}, {32767e6, "32GB"}, {32768e6, "---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardSizeClass(c.bytes), c.text) << c.bytes;
}

// Sizes are shown in the user's locale; display values copy the unit's own display, with a point in
// every locale.
class DisplayTexts : public InEachLocale<::testing::Test> {};

TEST_P(DisplayTexts, SizesGroupTheirDigitsWithBlanks) {
    EXPECT_EQ(FormatPartitionSize(7948206080.0), inLocale("7.4GB"));
    EXPECT_EQ(FormatPartitionSize(512.0 * 1024 * 1024), inLocale("512.0MB"));
    EXPECT_EQ(FormatPartitionSize(1000.5 * 1024 * 1024), inLocale("1.0GB"));
    EXPECT_EQ(FormatPartitionSize(2000.0 * 1024 * 1024 * 1024), inLocale("2 000.0GB"));
    EXPECT_EQ(FormatGroupedWhole(7948206080.0), "7 948 206 080");
    EXPECT_EQ(FormatGroupedWhole(12.0), "12");
}

class Displays : public InEachLocale<VariableTest> {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.centralUnitWithTwoModules());
        sim.setCell(0, 0, 62, {3, 4, 255, 3});
        sim.setCell(0, 0, 63, {255, 255, 255, 255});
        setConfig(0x1F, 0x03); // displays 0..4, a card in its slot
        PutCsd(sim, EightGigabyteCsd());
        sim.setCell(0, 0, 42, {0x00, 0xE0, 0xEC, 0x00}); // 15,523,840 sectors
    }

    void setConfig(uint8_t displays, uint8_t card) { sim.setCell(0, 0, 64, {displays, card, 0, 0}); }

    // From now on the result reads answer [11, A, low, high, status] from the unit's readings.
    void answerResults(const std::map<int, sim::Cell>& results) {
        sim.configure([results](sim::SimModel& m) {
            m.setHandler(11, [](sim::SimModel& model, const QByteArray& f, const QString& line) {
                return model.answerBuiltIn(f, line);
            });
            for (const auto& [code, cell] : results)
                m.unit(0, 0).readings[{11, code}] = cell;
        });
    }

    void tick(frmDisplays& w) { ASSERT_TRUE(w.Timer1->readNow()); }

    // The picker, when it opens, chooses the variable.
    void pickerChooses(int index) {
        ctx.ui().setModalHandler([index](QWidget* w) {
            auto* picker = qobject_cast<frmBlock*>(w);
            ASSERT_NE(picker, nullptr);
            picker->option(index)->click();
            picker->OKButton->click();
        });
    }
};

TEST_P(DisplayTexts, ValueByRawValueDecimalsAndStatus) {
    AppContext ctx;
    const struct {
        int decimals, status;
        bool standalone;
        int raw;
        const char* text; // nullptr: the display keeps its text
    } cases[] = {
        {1, 0, false, 0, "---"},         {1, 0, false, 32768 + 1234, "123.4"}, {0, 0, false, 32768 - 50, "-50"},
        {2, 0, false, 32768 + 5, "0.05"}, {7, 0, false, 32768 + 12, "120"},    {1, 3, false, 32768 + 10, nullptr},
        {1, 3, true, 32768 + 10, "1.0"},  {1, 255, false, 32768, "---"},       {1, 252, false, 32768, "9999"},
        {1, 251, false, 32768, "<-->"},
    };
    for (const auto& c : cases) {
        const auto text = DisplayValueText(ctx, c.decimals, c.status, c.standalone, static_cast<uint8_t>(c.raw & 0xFF),
                                           static_cast<uint8_t>(c.raw >> 8));
        SCOPED_TRACE(c.raw);
        if (c.text == nullptr)
            EXPECT_FALSE(text.has_value());
        else
            EXPECT_EQ(text.value_or("(none)"), c.text);
    }
    EXPECT_EQ(DisplayStatusTip(252), "Error: 252 - Out Of Range");
}

TEST_P(Displays, LoadShowsFittedDisplaysSourcesAndTheCardSizeAtOnce) {
    frmDisplays w(ctx);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(w.btnChannel[i]->isVisibleTo(&w)) << i;
        EXPECT_FALSE(w.imgDisplay[i]->isVisibleTo(&w)) << i;
    }
    EXPECT_FALSE(w.btnChannel[5]->isVisibleTo(&w));
    // Display 5 is not fitted: the inserted card takes its place.
    EXPECT_TRUE(w.imgMMCin[5]->isVisibleTo(&w));
    EXPECT_FALSE(w.imgDisplay[5]->isVisibleTo(&w));
    EXPECT_EQ(w.btnChannel[0]->text(), VariableWithUnit(ctx, 3));
    EXPECT_EQ(w.Label1[2]->text(), "E-01");
    EXPECT_EQ(w.btnChannel[2]->text(), var(255).ShortName + " [" + VariableUnitText(ctx, 255) + "]");
    EXPECT_EQ(w.lblCardSize->text(), "8GB");
    EXPECT_EQ(w.lblCardSize->toolTip(), "Full size: 7 948 206 080B. Partition size: 7 948 206 080");
    EXPECT_TRUE(w.lblPartitionInfo->text().endsWith(inLocale(" 7.4GB"))) << w.lblPartitionInfo->text().toStdString();
    w.Timer1->stop();
}

TEST_P(Displays, TicksShowValuesAndCountTheCardSizeDown) {
    frmDisplays w(ctx);
    w.Timer1->stop();
    var(3).Decimals = 1;
    var(4).Decimals = 0;
    answerResults({{3, {0xD2, 0x84, 0, 0}}, {4, {0xFF, 0x7F, 0, 0}}});
    tick(w);
    EXPECT_EQ(w.Label1[0]->text(), "123.4"); // 0x84D2 = 32768 + 1234
    EXPECT_EQ(w.Label1[1]->text(), "-1");
    EXPECT_EQ(w.Label1[3]->text(), "123.4");

    // The unit's status flag turns display 0's status into 3: the display keeps its value.
    sim.configure([](sim::SimModel& m) {
        m.unit(0, 0).status[2] = 0x40;
        m.unit(0, 0).readings[{11, 3}] = {0x00, 0x80, 0, 0};
    });
    tick(w);
    EXPECT_EQ(w.Label1[0]->text(), "123.4");
    EXPECT_EQ(w.Label1[3]->text(), "0.0");

    // The card taken out: the slot picture, no size; put back: "?", "??", "???", then the size.
    setConfig(0x1F, 0x01);
    tick(w);
    EXPECT_TRUE(w.imgMMC[5]->isVisibleTo(&w));
    EXPECT_FALSE(w.imgMMCin[5]->isVisibleTo(&w));
    EXPECT_FALSE(w.lblCardSize->isVisibleTo(&w));
    setConfig(0x1F, 0x03);
    QStringList shown;
    for (int k = 0; k < 4; ++k) {
        tick(w);
        shown << w.lblCardSize->text();
    }
    EXPECT_EQ(shown, (QStringList{"?", "??", "???", "8GB"}));
    EXPECT_TRUE(w.imgMMCin[5]->isVisibleTo(&w));
}

TEST_P(Displays, PickedSourcesAreMarkedSavedAndAskedForOnClose) {
    frmDisplays w(ctx);
    w.show();
    w.Timer1->stop();
    pickerChooses(4);
    w.btnChannel[0]->click();
    EXPECT_EQ(w.sources()[0][0], 4);
    EXPECT_EQ(w.Label1[0]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(w.btnChannel[0]->text(), VariableWithUnit(ctx, 4));
    // Choosing the variable read again clears the mark.
    pickerChooses(3);
    w.btnChannel[0]->click();
    EXPECT_EQ(w.Label1[0]->palette().color(QPalette::WindowText), QColor(Qt::black));

    // A failed write is reported, and the edited sources stay for another try.
    pickerChooses(4);
    w.btnChannel[1]->click();
    pickerChooses(4);
    w.btnChannel[0]->click();
    sim.configure([](sim::SimModel& m) {
        m.setHandler(19, [](sim::SimModel&, const QByteArray&, const QString&) { return std::optional<QByteArray>(); });
    });
    w.Command2->click();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtLink_HalfWay", "TxtMsg_049"}));
    EXPECT_EQ(w.sources()[0][0], 4);
    sim.configure([](sim::SimModel& m) {
        m.setHandler(19, [](sim::SimModel& model, const QByteArray& f, const QString& line) {
            return model.answerBuiltIn(f, line);
        });
    });

    // Close with changes: Cancel keeps the window open, Yes saves both cells and closes.
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.Timer1->running());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_069"});
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_TRUE(w.close());
    // The cell the failed write may have changed is put back first (the unit answers again), then both
    // cells are written.
    const auto writes = writeFrames();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0], Bytes({19, 0, 62, 0, 3, 4, 255, 3}));
    EXPECT_EQ(writes[1], Bytes({19, 0, 62, 0, 4, 4, 255, 3}));
    EXPECT_EQ(writes[2], Bytes({19, 0, 63, 0, 255, 255, 255, 255}));
    EXPECT_EQ(sim.cell(0, 0, 62), (sim::Cell{4, 4, 255, 3}));
}

TEST_P(Displays, SaveWritesBothCellsAndRereadsThem) {
    frmDisplays w(ctx);
    w.Timer1->stop();
    pickerChooses(4);
    w.btnChannel[3]->click();
    sim.clearFrames();
    w.Command2->click();
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    const auto writes = writeFrames();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], Bytes({19, 0, 62, 0, 3, 4, 255, 4}));
    EXPECT_EQ(writes[2], Bytes({0, 0, 0, 0, 0, 0, 0, 0})) << "the store command";
    EXPECT_EQ(w.sources()[1][3], 4);
    EXPECT_EQ(w.Label1[3]->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(w.Timer1->running());
    EXPECT_TRUE(w.Command1->isEnabled());
    w.Timer1->stop();
}

// Codes 64 to 254 name no variable: a unit with such a stray byte shows it as unknown, its displays
// keep being read, and a save writes the codes back as they were read.
TEST_P(Displays, UnknownSourceCodesShowAsUnknownAndAreWrittenBackAsRead) {
    sim.setCell(0, 0, 62, {3, 64, 255, 3});
    sim.setCell(0, 0, 63, {254, 200, 255, 255});
    setConfig(0xFF, 0x00);
    frmDisplays w(ctx);
    w.Timer1->stop();
    for (const int i : {1, 4, 5})
        EXPECT_EQ(w.btnChannel[i]->text(), "???") << i;
    EXPECT_EQ(w.btnChannel[0]->text(), VariableWithUnit(ctx, 3));
    answerResults({{64, {0xD2, 0x84, 0, 0}}, {3, {0xD2, 0x84, 0, 0}}});
    tick(w);
    EXPECT_TRUE(w.isEnabled());

    pickerChooses(4);
    w.btnChannel[3]->click();
    sim.clearFrames();
    w.Command2->click();
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    EXPECT_EQ(sim.cell(0, 0, 62), (sim::Cell{3, 64, 255, 4}));
    EXPECT_EQ(sim.cell(0, 0, 63), (sim::Cell{254, 200, 255, 255}));
}

// The picker offers "none" (always on a stand-alone analyser) and preselects it for a code it has no
// option for; OK with nothing picked hands the code back, so a save writes it as it was read.
TEST_P(Displays, ASourceThePickerHasNoOptionForIsKeptWhenNothingIsPicked) {
    sim.setCell(0, 0, 62, {3, 64, 255, 3});
    ls().UnitTable[0][0][0] = 41;
    frmDisplays w(ctx);
    w.Timer1->stop();
    bool noneShown = false;
    ctx.ui().setModalHandler([&noneShown](QWidget* dialog) {
        auto* picker = qobject_cast<frmBlock*>(dialog);
        ASSERT_NE(picker, nullptr);
        noneShown = picker->option(255) != nullptr && picker->option(255)->isChecked();
        picker->OKButton->click();
    });
    w.btnChannel[1]->click();
    EXPECT_TRUE(noneShown);
    w.Command2->click();
    w.Timer1->stop();
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 62), (sim::Cell{3, 64, 255, 3}));
}

// A source chosen with the picker and saved is what the unit shows after a power cycle, and what the
// window shows when it is opened again.
TEST_P(Displays, ASavedSourceIsKeptOverAPowerCycle) {
    {
        frmDisplays w(ctx);
        w.Timer1->stop();
        pickerChooses(4);
        w.btnChannel[3]->click();
        w.Command2->click();
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
        w.Timer1->stop();
    }
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 62)[3], 4);
    frmDisplays again(ctx);
    again.Timer1->stop();
    EXPECT_EQ(again.btnChannel[3]->text(), VariableWithUnit(ctx, 4));
}

// Sources that could not be read are never written back: Save stays disabled, the window says so, and
// closing after a pick asks nothing and writes nothing.
TEST_P(Displays, SourcesThatWereNotReadCannotBeSaved) {
    for (const int cell : {62, 63}) {
        SCOPED_TRACE(cell);
        scenario.silenceCellRead(0, 0, cell);
        ctx.ui().clearShown();
        sim.clearFrames();
        frmDisplays w(ctx);
        w.Timer1->stop();
        EXPECT_FALSE(w.Command2->isEnabled());
        EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtDisp_NotRead"));
        pickerChooses(4);
        w.btnChannel[0]->click();
        w.Command2_Click();
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(writeFrames().empty());
    }
}

// Cell 64 says which displays are fitted. A unit that does not answer its read shows no display and
// no card (the fill bytes of a lost answer would read as six displays and an inserted card); the read
// is tried fifteen times in all, and again at the first tick once the link answers.
TEST_P(Displays, AConfigurationThatWasNotReadShowsNoDisplay) {
    const auto fitted = [](frmDisplays& w) {
        std::vector<int> shown;
        for (int i = 0; i < frmDisplays::Displays; ++i) {
            if (w.btnChannel[i]->isVisibleTo(&w))
                shown.push_back(i);
        }
        return shown;
    };
    {
        SCOPED_TRACE("answered at the third read");
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 4, .command = 17});
        frmDisplays w(ctx);
        w.Timer1->stop();
        EXPECT_EQ(fitted(w), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(w.imgMMCin[5]->isVisibleTo(&w));
        sim.clearFaults();
    }
    SCOPED_TRACE("never answered");
    scenario.silenceCellRead(0, 0, 64);
    frmDisplays w(ctx);
    w.Timer1->stop();
    EXPECT_TRUE(fitted(w).empty());
    for (int i = 0; i < frmDisplays::Displays; ++i) {
        EXPECT_TRUE(w.imgDisplay[i]->isVisibleTo(&w)) << i;
        EXPECT_FALSE(w.imgMMC[i]->isVisibleTo(&w) || w.imgMMCin[i]->isVisibleTo(&w)) << i;
    }
    EXPECT_FALSE(w.lblCardSize->isVisibleTo(&w));
    EXPECT_TRUE(w.Command2->isEnabled()) << "the sources themselves were read";

    // The unit answers again (an exchange elsewhere finds it): the next tick shows its displays.
    sim.configure([](sim::SimModel& m) {
        m.setHandler(17, [](sim::SimModel& model, const QByteArray& f, const QString& line) {
            return model.answerBuiltIn(f, line);
        });
    });
    ASSERT_TRUE(ReadCell(ctx, 62).ok);
    tick(w);
    EXPECT_EQ(fitted(w), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(w.imgMMCin[5]->isVisibleTo(&w));
}

INSTANTIATE_TEST_SUITE_P(Locales, DisplayTexts, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, Displays, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
