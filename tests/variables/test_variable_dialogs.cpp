// The dialogs that change a unit's settings of its measured variables: the X/Y/Z gases, a stand-alone
// analyser's unit, rounder and decimal point, and the external analogue inputs window.
#include "RoundTrip.h"
#include "VariableFixture.h"
#include "variables/diaUnitDP.h"
#include "variables/diaXYZBlocks.h"
#include "variables/frmExtIn.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

// The cell number of a frame [command, address, cell low, cell high, ...].
int CellOf(const QByteArray& f) {
    return static_cast<uint8_t>(f.at(2)) | (static_cast<uint8_t>(f.at(3)) << 8);
}

// A unit that answers the frames `refuse` picks with an echo but keeps nothing of them (a write that
// does not take), or with silence.
void WritesDoNotTake(sim::AnalyserSim& sim, uint8_t command, std::function<bool(const QByteArray&)> refuse,
                     bool silent = false) {
    sim.configure([command, refuse = std::move(refuse), silent](sim::SimModel& m) {
        m.setHandler(command, [refuse, silent](sim::SimModel& model, const QByteArray& f,
                                               const QString& line) -> std::optional<QByteArray> {
            if (!refuse(f))
                return model.answerBuiltIn(f, line);
            if (silent)
                return std::nullopt;
            return f.left(8);
        });
    });
}

class XyzGases : public VariableTest {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.centralUnitWithTwoModules());
        CheckBlockAvaliable(ctx, false);
        ctx.ui().clearShown();
        sim.clearFrames();
    }

    int positionOf(uint16_t code) {
        for (int i = 0; i < unitVs().GasTypeList.size(); ++i) {
            if (unitVs().GasTypeList[i].Code == code)
                return i;
        }
        return -1;
    }
};

TEST_F(XyzGases, SaveWritesCell36VerifiesAndRebuildsTheTable) {
    const auto codes = unitVs().XyzGasCodes;
    ASSERT_NE(codes[2], 255);
    const QString yName = unitVs().XyzGasNames[1];
    diaXYZBlocks dlg(ctx);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.cbXYZGases[i]->currentIndex(), positionOf(codes[i])) << i;
    // Z set to "---": its label marks the change.
    dlg.cbXYZGases[2]->setCurrentIndex(0);
    dlg.cbXYZGases_Click(2);
    EXPECT_EQ(dlg.lblBlock[2]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(dlg.lblBlock[1]->palette().color(QPalette::WindowText), QColor(Qt::black));
    ASSERT_TRUE(var(11).Present);

    dlg.btnSave->click();
    const auto frames = sim.frameBytes();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], Bytes({17, 0, 36, 0, 0, 0, 0, 0})) << "the dialog reads the gases of its unit";
    EXPECT_EQ(frames[1], Bytes({19, 0, 36, 0, codes[0], codes[1], 255, 255}));
    EXPECT_EQ(frames[2], Bytes({0, 0, 0, 0, 0, 0, 0, 0})) << "stored, so that the unit keeps the gases";
    EXPECT_EQ(frames[3], Bytes({17, 0, 36, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
    EXPECT_EQ(unitVs().XyzGasCodes[2], 255);
    EXPECT_EQ(unitVs().XyzGasNames[1], yName);
    // The table is built anew from the unit: Z is no longer a variable, X and Y still are.
    EXPECT_FALSE(var(11).Present);
    EXPECT_TRUE(var(9).Present);
    EXPECT_TRUE(var(10).Present);
    EXPECT_TRUE(dlg.isVisible() || !dlg.result()); // the dialog stays open
}

TEST_F(XyzGases, FailuresChangeNothing) {
    const struct {
        const char* name;
        bool silent;
        const char* key;
    } cases[] = {{"no answer", true, "TxtMsg_052"}, {"the unit keeps its old gases", false, "TxtMsg_049"}};
    // A write left unanswered may have reached the unit: the box of the cells it may hold comes first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritesDoNotTake(sim, 19, [](const QByteArray& f) { return CellOf(f) == 36; }, c.silent);
        const auto codes = unitVs().XyzGasCodes;
        const int gases = static_cast<int>(unitVs().GasTypeList.size());
        diaXYZBlocks dlg(ctx);
        dlg.cbXYZGases[0]->setCurrentIndex(0);
        ctx.ui().clearShown();
        dlg.btnSave->click();
        EXPECT_EQ(ctx.ui().shownKeys(), (c.silent ? QStringList{"TxtLink_HalfWay", c.key} : QStringList{c.key}));
        EXPECT_EQ(unitVs().XyzGasCodes, codes);
        EXPECT_EQ(unitVs().GasTypeList.size(), gases);
        EXPECT_TRUE(var(9).Present);
    }
}

// Data byte 4 of cell 36 is the unit's: the read-back compares the three gas codes only.
TEST_F(XyzGases, TheFourthByteIsNotCompared) {
    sim.configure([](sim::SimModel& m) {
        m.setHandler(19, [](sim::SimModel& model, const QByteArray& f, const QString& line) {
            std::optional<QByteArray> answer = model.answerBuiltIn(f, line);
            if (CellOf(f) == 36) {
                sim::Cell kept = model.cell(0, 0, 36);
                kept[3] = 0;
                model.setCell(0, 0, 36, kept);
            }
            return answer;
        });
    });
    diaXYZBlocks dlg(ctx);
    dlg.cbXYZGases[2]->setCurrentIndex(0);
    dlg.btnSave->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
    EXPECT_EQ(unitVs().XyzGasCodes[2], 255);
    EXPECT_EQ(sim.cell(0, 0, 36)[3], 0);
}

// A gas the unit holds that no list offers shows as its code and is written back as held, also when
// another list is changed; so is the fourth byte, which no list shows.
TEST_F(XyzGases, AGasNotInTheListShowsItsCodeAndIsKeptAsHeld) {
    sim.setCell(0, 0, 36, {15, 77, 44, 0x5A}); // 77: met on no unit of this run
    sim.powerCycle();
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "Z changed" : "no edit");
        diaXYZBlocks dlg(ctx);
        EXPECT_EQ(dlg.cbXYZGases[1]->currentText(), "??? (77)");
        if (edit)
            dlg.cbXYZGases[2]->setCurrentIndex(0);
        ctx.ui().clearShown();
        dlg.btnSave->click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
        sim.powerCycle();
        EXPECT_EQ(sim.cell(0, 0, 36), (sim::Cell{15, 77, uint8_t(edit ? 255 : 44), 0x5A}));
    }
}

// The dialog reads cell 36 of its unit itself. What the table rebuild last took (nothing when its read
// was lost, or the gases of another device) neither shows nor goes into a save: with only Z changed, the
// unit holds its X and Y after a power cycle. Without its own read of cell 36 the dialog writes nothing.
TEST_F(XyzGases, TheGasesShownAndKeptAreThoseTheDialogReadOfItsUnit) {
    const sim::Cell held{15, 43, 44, 255};
    const struct {
        const char* name;
        std::array<uint16_t, 4> lastTaken;
    } cases[] = {
        {"the rebuild's read of cell 36 lost", {255, 255, 255, 255}},
        {"the rebuild last read another device", {44, 15, 43, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setCell(0, 0, 36, held);
        sim.powerCycle();
        CheckBlockAvaliable(ctx, false);
        unitVs().XyzGasCodes = c.lastTaken;
        diaXYZBlocks dlg(ctx);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dlg.cbXYZGases[i]->currentIndex(), positionOf(held[i])) << i;
        dlg.cbXYZGases[2]->setCurrentIndex(0);
        dlg.cbXYZGases_Click(2);
        ctx.ui().clearShown();
        dlg.btnSave->click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
        sim.powerCycle();
        EXPECT_EQ(sim.cell(0, 0, 36), (sim::Cell{15, 43, 255, 255}));
    }

    SCOPED_TRACE("the dialog's own read of cell 36 lost");
    sim.setCell(0, 0, 36, held);
    sim.powerCycle();
    CheckBlockAvaliable(ctx, false);
    scenario.silenceCellRead(0, 0, 36);
    diaXYZBlocks dlg(ctx);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.cbXYZGases[i]->currentIndex(), -1) << i;
    dlg.cbXYZGases[2]->setCurrentIndex(0);
    sim.clearFrames();
    dlg.btnSave->click();
    EXPECT_TRUE(writeFrames().empty());
    sim.powerCycle();
    EXPECT_EQ(sim.cell(0, 0, 36), held);
}

class UnitAndDecimals : public VariableTest {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.standaloneInfraredAnalyser());
        sim.setCell(0, 0, 268, {0, 10, 0, 0});
        sim.setCell(0, 0, 256, {33, 0, 0, 1});
        // Made once who the unit is was read, as a menu item opens the window after that read.
        caller = std::make_unique<UnitDpTestCaller>(ctx);
        caller->settings = {10, 1, 0};
        sim.clearFrames();
    }
    // The window that opens the dialog and hands it the settings it read (rounder 10, ppm, 1 decimal).
    std::unique_ptr<UnitDpTestCaller> caller;
};

TEST_F(UnitAndDecimals, EachSettingIsWrittenStoredAndReadBack) {
    diaUnitDP dlg(ctx, caller.get());
    EXPECT_TRUE(dlg.Option2[3]->isChecked());
    EXPECT_TRUE(dlg.Option3[2]->isChecked());
    EXPECT_TRUE(dlg.Option5[0]->isChecked());
    dlg.Option2[5]->click(); // 100
    dlg.Option5[1]->click(); // %
    dlg.Option3[0]->click(); // -1, stored as 255
    dlg.OKButton->click();

    // The dialog, opened here without the window that read its cells, reads them first: a save that
    // stops half-way puts them back.
    EXPECT_EQ(sim.frameBytes(), (std::vector<QByteArray>{
                                    Bytes({17, 0, 0x0C, 0x01, 0, 0, 0, 0}), Bytes({17, 0, 0, 1, 0, 0, 0, 0}),
                                    Bytes({16, 0, 0x0C, 0x01, 1, 100, 0, 0}), Bytes({0, 0, 0, 0, 0, 0, 0, 0}),
                                    Bytes({17, 0, 0x0C, 0x01, 0, 0, 0, 0}), Bytes({16, 0, 0, 1, 2, 1, 0, 0}),
                                    Bytes({0, 0, 0, 0, 0, 0, 0, 0}), Bytes({17, 0, 0, 1, 0, 0, 0, 0}),
                                    Bytes({16, 0, 0, 1, 3, 255, 0, 0}), Bytes({0, 0, 0, 0, 0, 0, 0, 0}),
                                    Bytes({17, 0, 0, 1, 0, 0, 0, 0}),
                                }));
    EXPECT_EQ(caller->settings.Rounder, 100);
    EXPECT_EQ(caller->settings.ChannelUnit, 1);
    EXPECT_EQ(caller->settings.ChannelDecimals, 255);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(UnitAndDecimals, TheChainStopsAtTheFirstSettingNotKept) {
    // The unit does not take the unit byte: the decimals are not written.
    WritesDoNotTake(sim, 16, [](const QByteArray& f) { return CellOf(f) == 256 && f.at(4) == 2; });
    diaUnitDP dlg(ctx, caller.get());
    dlg.Option5[1]->click();
    dlg.OKButton->click();
    const auto writes = writeFrames();
    // Rounder, store, unit, store; then the unit and the rounder put back as they were, and stored.
    ASSERT_EQ(writes.size(), 7u);
    EXPECT_EQ(writes[2], Bytes({16, 0, 0, 1, 2, 1, 0, 0}));
    EXPECT_EQ(writes[4], Bytes({16, 0, 0, 1, 2, 0, 0, 0}));
    EXPECT_EQ(writes[5], Bytes({16, 0, 0x0C, 0x01, 1, 10, 0, 0}));
    EXPECT_EQ(writes[6], Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(caller->settings.ChannelUnit, 0) << "the value read back";
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_006"});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(UnitAndDecimals, AFailedReadBackOfDecimals255IsAFailure) {
    // The third read of cell 256 (the decimals' read-back) gets no answer; its 255 bytes would match.
    auto reads = std::make_shared<int>(0);
    WritesDoNotTake(sim, 17, [reads](const QByteArray& f) { return CellOf(f) == 256 && ++*reads >= 2; }, true);
    diaUnitDP dlg(ctx, caller.get());
    dlg.Option3[0]->click();
    dlg.OKButton->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_006"});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(UnitAndDecimals, SaveWantsAChoiceInEveryFrame) {
    caller->settings.Rounder = 7; // no such rounder option
    diaUnitDP dlg(ctx, caller.get());
    dlg.OKButton->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtDivIR_008"});
    EXPECT_TRUE(sim.frameBytes().empty());
}

class ExtInWindow : public InEachLocale<VariableTest> {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.oldFirmwareCentralUnit());
    }
};

TEST_P(ExtInWindow, ShowsBothInputsAndSavesTheFlagToTheChosenChannel) {
    frmExtIn w(ctx);
    EXPECT_EQ(w.txtNick[1]->text(), "Lvl ");
    EXPECT_EQ(w.txtAnaMax[1]->text(), inLocale("20.00"));
    EXPECT_TRUE(w.Option2[1]->isChecked());
    EXPECT_EQ(w.Label11->text(), "mA");
    EXPECT_EQ(w.cbInNo[1]->currentText(), "U/I2");
    EXPECT_EQ(w.Label18[1]->text(), "%");

    // Input 1 moves to U/I3 as a current input; its range unit follows the option.
    w.cbInNo[0]->setCurrentIndex(2);
    w.Option1[1]->click();
    EXPECT_EQ(w.Label3->text(), "mA");
    w.txtAnaMax[0]->clear();
    QTest::keyClicks(w.txtAnaMax[0], "12");
    EXPECT_EQ(w.txtAnaMax[0]->text(), "12");
    w.Option1[0]->click();
    w.txtAnaMax[0]->clear();
    QTest::keyClicks(w.txtAnaMax[0], "12");
    EXPECT_EQ(w.txtAnaMax[0]->text(), "12") << "the value being typed stays until the edit is done";
    QTest::keyClick(w.txtAnaMax[0], Qt::Key_Return);
    EXPECT_EQ(w.txtAnaMax[0]->text(), "0") << "12 V is above the input's range";
    w.Option1[1]->click();
    w.txtAnaMax[0]->setText(QStringLiteral("20"));

    sim.clearFrames();
    w.Command1->click();
    const auto writes = writeFrames();
    const auto has = [&](const QByteArray& frame) { return std::find(writes.begin(), writes.end(), frame) != writes.end(); };
    EXPECT_TRUE(has(Bytes({18, 3, 0x20, 0x01, 1, 1, 13, 0}))) << "U/I3 (cell 288) becomes a current input";
    EXPECT_EQ(sim.cell(0, 0, 161)[1], 2);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
    EXPECT_EQ(w.cbInNo[0]->currentIndex(), 2) << "shown as read back";
    EXPECT_TRUE(w.Frame1->isEnabled());
}

TEST_P(ExtInWindow, SavingWhatWasReadWritesTheSameBytes) {
    // Input 2 with the decimals code -1 (255): its output range is shown as stored and saved as shown.
    sim.setCell(0, 0, 165, {3, 1, 1, 255});
    sim.setCell(0, 0, 163, {0xCE, 0x7F, 0xF4, 0x81});
    std::vector<sim::Cell> before;
    for (int cell = 158; cell <= 165; ++cell)
        before.push_back(sim.cell(0, 0, cell));
    frmExtIn w(ctx);
    EXPECT_EQ(w.txtOutMin[1]->text(), "-50");
    EXPECT_TRUE(w.Option4[0]->isChecked());
    w.Command1->click();
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
    for (int cell = 158; cell <= 165; ++cell)
        EXPECT_EQ(sim.cell(0, 0, cell), before[static_cast<std::size_t>(cell - 158)]) << cell;
}

// The error percentage is a whole percentage 0..100 in one byte: what the window saves is what it
// shows after the unit was switched off and on, never a negative number read back as 5 %.
TEST_P(ExtInWindow, TheErrorPercentageRoundTrips) {
    struct Case {
        const char* typed;
        int stored; // cell 161 data byte 1
        const char* shown;
    };
    const Case cases[] = {{"-5", 0, "0"}, {"12.7", 13, "13"}, {"100", 100, "100"}, {"7", 7, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        {
            frmExtIn w(ctx);
            w.txtErrProc[0]->setText(inLocale(c.typed)); // pasted
            emit w.txtErrProc[0]->editingFinished();
            ctx.ui().clearShown();
            w.Command1->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
        }
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, 161)[0], c.stored);
        frmExtIn again(ctx);
        EXPECT_EQ(again.txtErrProc[0]->text(), QString::fromLatin1(c.shown));
    }
}

// A save that fails at any of its exchanges shows no success, and the link puts back what it wrote (the
// inputs are written without a store command, and kept as written): the nick holds the old text.
TEST_P(ExtInWindow, ASaveThatFailsAtAnyExchangeShowsNoSuccess) {
    bool nickWritten = false;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "nick of input 1",
         .run =
             [&](const std::function<void()>& armed) {
                 sim.setCell(0, 0, 160, {'F', 'l', 'o', 'w'});
                 frmExtIn w(ctx);
                 w.txtNick[0]->setText(QStringLiteral("Zz"));
                 armed();
                 w.Command1->click();
             },
         .cells = {{0, 160, {'Z', 'z', ' ', ' '}}},
         .failure = {"frmAIN_035"},
         .success = {"frmAIN_034"},
         // The save's own frames, without the reads that show the result.
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 std::vector<int> own;
                 for (const QByteArray& f : frames) {
                     if (f.at(0) == 17)
                         break;
                     nickWritten = nickWritten || (f.at(0) == 19 && CellOf(f) == 160);
                     own.push_back(int(own.size()));
                 }
                 EXPECT_TRUE(nickWritten);
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 EXPECT_TRUE(ctx.ui().shownKeys().contains("frmAIN_035"));
                 EXPECT_EQ(sim.cell(0, 0, 160), (sim::Cell{'F', 'l', 'o', 'w'}));
             }});
}

// The save writes both inputs: an output value of the second that its cell cannot hold (1000 x 100
// above 32768 with three decimals) refuses the save before the first input is written, and the box
// names the input and the cell.
TEST_P(ExtInWindow, AValueTheSecondInputCannotHoldWritesNeitherInput) {
    ctx.dict().insert(QStringLiteral("frmAIN_038"), QStringLiteral("Input two"));
    std::vector<sim::Cell> before;
    for (int cell = 158; cell <= 165; ++cell)
        before.push_back(sim.cell(0, 0, cell));
    frmExtIn w(ctx);
    w.txtNick[0]->setText(QStringLiteral("Zz"));
    w.Option4[4]->click();
    w.txtOutMax[1]->setText(inLocale("100.5"));
    sim.clearFrames();
    ctx.ui().clearShown();
    w.Command1->click();
    EXPECT_TRUE(writeFrames().empty());
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_035"});
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("Input two: cell 163")))
        << ctx.ui().shown().front().text.toStdString();
    // The inputs are written without a store command: the unit works with what it holds now.
    for (int cell = 158; cell <= 165; ++cell)
        EXPECT_EQ(sim.cell(0, 0, cell), before[static_cast<std::size_t>(cell - 158)]) << cell;
}

// A voltage/current flag the module in slot 3 does not take is a failed save, not "saved": the flag
// goes out when the user changes it.
TEST_P(ExtInWindow, AFailedFlagWriteIsReported) {
    frmExtIn w(ctx);
    w.Option1[w.Option1[0]->isChecked() ? 1 : 0]->click();
    WritesDoNotTake(sim, 18, [](const QByteArray& f) { return (f.at(1) & 0x0F) == 3; }, true);
    w.Command1->click();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtLink_HalfWay", "frmAIN_035"}));
}

// An input that could not be read is never written back: Save stays disabled and the window names
// the input it could not read.
TEST_P(ExtInWindow, AnInputThatWasNotReadCannotBeSaved) {
    ctx.dict().insert(QStringLiteral("frmAIN_037"), QStringLiteral("Input one"));
    ctx.dict().insert(QStringLiteral("frmAIN_038"), QStringLiteral("Input two"));
    scenario.silenceCellRead(0, 0, 164);
    sim.clearFrames();
    frmExtIn w(ctx);
    EXPECT_FALSE(w.Command1->isEnabled());
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_NotRead"});
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("Input two")));
    EXPECT_FALSE(ctx.ui().shown().front().text.contains(QStringLiteral("Input one")));
    w.Command1_Click();
    EXPECT_TRUE(writeFrames().empty());
}

TEST_P(ExtInWindow, AFailedFirstInputIsReportedEvenWhenTheSecondSaves) {
    frmExtIn w(ctx);
    WritesDoNotTake(sim, 19, [](const QByteArray& f) { return CellOf(f) == 161; }, true);
    w.Command1->click();
    // The unit took the cell's write without answering: first the box of the cell it may hold.
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtLink_HalfWay", "frmAIN_035"}));
    EXPECT_EQ(ctx.ui().shown().back().icon, MsgIcon::Critical);
}

INSTANTIATE_TEST_SUITE_P(Locales, ExtInWindow, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
