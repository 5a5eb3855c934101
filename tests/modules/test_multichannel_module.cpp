// The multi-channel module window and its toxic-channel dialog against the simulated module: what
// the window reads when it opens, the live cycle, calibration, the hand-written references, the
// channel switches, the factory copies, and the dialog's checks and writes.

#include "RoundTrip.h"
#include "AuxModuleFixture.h"

#include "core/Lang.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "core/WindowKit.h"
#include "core/WindowRegistry.h"
#include "link/LiveReading.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "modules/diaTypMulti.h"
#include "modules/frmKolvaCPU_4.h"
#include "modules/frmVyrnMulti.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <map>

using namespace tervo;
using namespace tervo::test;

namespace {

class MultiChannelTest : public InEachLocale<AuxModuleWindowTest<frmVyrnMulti>> {
protected:
    std::shared_ptr<sim::SimModuleLive> makeModule() override { return sim::MultiChannelModule(units, 0, Slot); }
    uint8_t moduleType() const override { return 112; }

    void stopLiveReading(frmVyrnMulti& w) override { w.cmdOdczyt_Click(); }

    // The toxic-channel dialog as the window opens it for channel c.
    diaTypMulti* gasDialog(int c) {
        ctx.get<CoreState>().CallerForm = window.get();
        auto* d = qobject_cast<diaTypMulti*>(ctx.windows().load(WindowName::diaTypMulti, window.get()));
        d->Preset(c, window->reads<ModuleServiceState>().ChannelGasCodes[c], window->ChannelDpCode[c],
                  window->ChannelUnitByte[c]);
        return d;
    }

};

} // namespace

TEST_P(MultiChannelTest, OpeningReadsTheModuleInTheOrderOfItsReload) {
    window = std::make_unique<frmVyrnMulti>(ctx);
    std::vector<std::string> expected{"9"};
    const auto read = [&](int cell) { expected.push_back("17:" + std::to_string(cell)); };
    for (int c = 0; c < 10; ++c)
        read(ChannelBlockCell(c, 0));
    for (int cell : {60, 18, 19})
        read(cell);
    for (int c = 0; c < 10; ++c)
        read(ChannelBlockCell(c, 1));
    for (int c = 0; c < 10; ++c)
        read(1400 + 4 * c);
    for (int c = 0; c < 10; ++c)
        read(ChannelBlockCell(c, 12));
    const int rows[11][2] = {{258, 261}, {274, 277}, {290, 293}, {306, 309}, {323, 326}, {324, 327},
                             {338, 341}, {354, 357}, {370, 373}, {386, 389}, {402, 405}};
    for (const auto& row : rows) {
        read(row[0]);
        read(row[1]);
    }
    read(3);
    std::vector<std::string> sent = framesSent();
    // The live reading that starts at the end is not part of the opening.
    sent.erase(std::find_if(sent.begin(), sent.end(), [](const std::string& f) { return f.rfind("1:", 0) == 0; }),
               sent.end());
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(window->Timer1().running());
    EXPECT_TRUE(ctx.get<ServiceWindowState>().ContinuousReading);
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(MultiChannelTest, OpeningShowsWhatTheModuleHolds) {
    setModuleCell(ChannelBlockCell(8, 0), {0, 0, 9, 0}); // Ubat off (code 0)
    open();
    const frmVyrnMulti& w = *window;
    EXPECT_EQ(w.lblVersion->text(), QStringLiteral("VyrnMulti, ver.3.7"));
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(w.Check1[c]->isChecked(), c != 8) << c;
    EXPECT_EQ(w.Label1[0]->text(), QStringLiteral("Tgas"));
    EXPECT_EQ(w.Label1[2]->text(), QStringLiteral("Tamb"));
    EXPECT_EQ(w.Label1[9]->text(), QStringLiteral("Tint"));
    EXPECT_EQ(w.Text1[6]->text(), QStringLiteral("CO"));
    EXPECT_EQ(w.Text1[7]->text(), QStringLiteral("NO"));
    EXPECT_EQ(w.Text4[7]->text(), QStringLiteral("5"));
    EXPECT_EQ(w.Text5[7]->text(), QStringLiteral("300"));
    EXPECT_EQ(w.Text6[6]->text(), QStringLiteral("20"));
    const std::pair<int, const char*> references[] = {{0, "4 000"}, {1, "110.0"}, {4, "900.0"}, {14, "1 100.0"},
                                                      {5, "20.95"}, {8, "12 000"}};
    for (const auto& [row, text] : references)
        EXPECT_EQ(w.RefSig[row]->text(), inLocale(text)) << row;
    EXPECT_EQ(w.Text7[0]->text(), QStringLiteral("400 000"));
    EXPECT_EQ(w.Text7[4]->text(), QStringLiteral("300 000"));
    EXPECT_EQ(w.Text7[14]->text(), QStringLiteral("350 000"));
    EXPECT_EQ(w.Text3[1]->text(), QStringLiteral("-2 001"));
    EXPECT_EQ(w.txtUsred[9]->text(), QStringLiteral("11"));
    EXPECT_EQ(w.Text13->text(), QStringLiteral("20240517"));
    const ModuleServiceState& m = window->reads<ModuleServiceState>();
    EXPECT_EQ(m.ChannelMaxRange[4], 11000);
    EXPECT_EQ(m.So2Corrections[7], 300);
    EXPECT_EQ(m.ChannelGasCodes[6], 9);
    EXPECT_FALSE(w.cmdZeruj[4]->isEnabled()) << "channel 4 has no zero";
    EXPECT_TRUE(w.cmdZeruj[3]->isEnabled());
}

TEST_P(MultiChannelTest, ALiveCycleShowsEachChannelInItsScale) {
    open();
    module->channels[3].valueWordZero = true;
    module->channels[0].converter = -5;
    window->cmdOdczyt_Click();
    ASSERT_TRUE(window->Timer1().readNow());
    window->cmdOdczyt_Click();
    const frmVyrnMulti& w = *window;
    // Channel 0: raw / 10 by its decimal-point code 1; the aux value takes the converter's sign.
    EXPECT_EQ(w.txtWynik[0]->text(), inLocale("2.5"));
    EXPECT_EQ(w.txtWynikAux[0]->text(), QStringLiteral("-1000"));
    EXPECT_EQ(w.txtWynik[1]->text(), inLocale("25.1"));
    EXPECT_EQ(w.txtWynikAux[1]->text(), inLocale("100.1"));
    EXPECT_EQ(w.txtWynik[3]->text(), QStringLiteral("---"));
    EXPECT_EQ(w.txtWynik[5]->text(), inLocale("2.55"));
    EXPECT_EQ(w.txtWynik[7]->text(), inLocale("25.7")) << "decimal-point code 1";
    EXPECT_EQ(w.txtWynik[9]->text(), inLocale("2.59"));
    EXPECT_EQ(w.txtWynikAux[9]->text(), QStringLiteral("1009"));
    EXPECT_EQ(w.txtSygnalWuV[2]->text(), QStringLiteral("10 200"));
}

TEST_P(MultiChannelTest, CalibrationSendsTheScaledReferenceOfItsRow) {
    struct Case {
        int row;
        const char* text;
        std::array<int, 3> sent;
    };
    const Case cases[] = {
        {0, "1 500", {6, 0, 1500}},  {1, "110.5", {6, 1, 1105}}, {5, "20.95", {6, 5, 2095}},
        {4, "900", {7, 4, 9000}},    {14, "1 100", {8, 4, 11000}}, {8, "12", {6, 8, 12}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        clearModuleActions();
        window->RefSig[c.row]->setText(QString::fromLatin1(c.text));
        window->cmdKal[c.row]->click();
        const std::vector<QByteArray> actions = moduleActions();
        ASSERT_EQ(actions.size(), 1u) << "one calibration command, no store";
        EXPECT_EQ(ChannelCommandOf(actions[0]), c.sent);
    }
}

// A calibration, zeroing or zero removal the module did not answer is told after the window has read
// what the module holds.
TEST_P(MultiChannelTest, ACommandWithoutAnAnswerIsTold) {
    struct Case {
        const char* name;
        int command;
        std::function<void(frmVyrnMulti&)> press;
    };
    const Case cases[] = {
        {"calibration", 6, [](frmVyrnMulti& w) { w.cmdKal[0]->click(); }},
        {"second point", 8, [](frmVyrnMulti& w) { w.cmdKal[14]->click(); }},
        {"zero", 5, [](frmVyrnMulti& w) { w.cmdZeruj[0]->click(); }},
        {"zero removal", 20, [](frmVyrnMulti& w) { w.cmdUsun[0]->click(); }},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.ui().clearShown();
        loseNext(c.command);
        c.press(*window);
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
        EXPECT_TRUE(moduleActions().empty());
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

TEST_P(MultiChannelTest, TheO2AndSecondPointButtonsFillTheirBoxes) {
    open();
    window->Command3->click();
    EXPECT_EQ(window->RefSig[5]->text(), inLocale("20.95"));
    window->RefSig[4]->setText(QStringLiteral("1000"));
    window->Command2->click();
    EXPECT_EQ(window->RefSig[14]->text(), QStringLiteral("1015"));
    window->RefSig[4]->setText(QStringLiteral("x"));
    window->Command2->click();
    EXPECT_EQ(window->RefSig[14]->text(), QStringLiteral("1015"));
}

TEST_P(MultiChannelTest, HandWrittenReferencesAreCheckedBeforeAnythingIsWritten) {
    open();
    window->RefSig[3]->setText(QStringLiteral("abc"));
    window->Command4->click();
    EXPECT_TRUE(changesSent().empty()) << "nothing written, nothing stored";
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().first().text, QStringLiteral("Range Error, Slot: 3"));
    EXPECT_EQ(ctx.ui().shown().first().title, QStringLiteral("VyrnMulti Calibration"));

    sim.clearFrames();
    window->RefSig[3]->setText(QStringLiteral("40000"));
    window->Command4->click();
    EXPECT_TRUE(changesSent().empty()) << "a reference the word cannot hold";
}

TEST_P(MultiChannelTest, HandWrittenReferencesAndSignalsGoIntoTheirCellsAndAreStored) {
    open();
    window->RefSig[5]->setText(QStringLiteral("20.95"));
    window->Text7[5]->setText(QStringLiteral("1 234 567"));
    window->RefSig[14]->setText(QStringLiteral("1 015.5"));
    window->Text7[14]->setText(QStringLiteral("-10"));
    window->Command4->click();
    const std::vector<std::string> sent = changesSent();
    ASSERT_EQ(sent.size(), 34u) << "three writes for each of the eleven rows, then the store";
    EXPECT_EQ(sent.back(), "0");
    EXPECT_EQ(sent[0], "18:258:0");
    EXPECT_EQ(sent[1], "18:261:0");
    EXPECT_EQ(sent[2], "16:261:2");
    const sim::Cell o2Reference = moduleCell(ChannelBlockCell(5, 2));
    EXPECT_EQ(o2Reference[0] + 256 * o2Reference[1], 2095 + 32768);
    EXPECT_EQ(moduleCell(ChannelBlockCell(5, 5)), (sim::Cell{0x87, 0xD6, 0x92, 0})) << "1234567 + 8388608";
    const sim::Cell point2 = moduleCell(ChannelBlockCell(4, 4));
    EXPECT_EQ(point2[0] + 256 * point2[1], 10155 + 32768);
    EXPECT_EQ(moduleCell(ChannelBlockCell(4, 7)), (sim::Cell{0xF6, 0xFF, 0x7F, 0}));
    EXPECT_EQ(window->RefSig[14]->text(), inLocale("1 015.5")) << "read again after the store";
}

// What the module keeps after a power cycle is what the window says: a hand-written reference whose
// write or store went unanswered is told as not saved, nothing of the save is written after the lost
// step, and what it wrote before is put back (and stored again where the lost store may have gone
// through).
TEST_P(MultiChannelTest, HandWrittenValuesAreSavedOnlyWhenEveryStepWasAnswered) {
    struct Case {
        const char* name;
        int lostCommand; // -1 none
        QStringList shown;
        int heldAfterPowerCycle; // the reference of row 0 as stored
        size_t frames;           // write and store frames sent, the two attempts of a lost one and the put-back included
    };
    const QStringList notSaved{QStringLiteral("TxtMsg_049")};
    const Case cases[] = {
        {"every step answered", -1, {}, 4001, 34},
        {"store lost", 0, notSaved, 4000, 34 + 1 + 33 + 1},
        {"first reference write lost", 18, notSaved, 4000, 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        window->RefSig[0]->setText(QStringLiteral("4 001"));
        if (c.lostCommand >= 0)
            loseNext(c.lostCommand);
        window->Command4->click();
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), c.shown);
        EXPECT_EQ(changesSent().size(), c.frames) << "nothing of the save is sent after a lost step";
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        const sim::Cell reference = moduleCell(ChannelBlockCell(0, 2));
        EXPECT_EQ(reference[0] + 256 * reference[1] - 32768, c.heldAfterPowerCycle);
        freshModule();
    }
}

TEST_P(MultiChannelTest, SwitchingAChannelWritesItsCodeAndStores) {
    struct Case {
        int channel;
        bool on;
        int code;
    };
    const Case cases[] = {{1, true, 129}, {4, true, 19}, {5, true, 1}, {8, true, 128}, {3, false, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        setModuleCell(ChannelBlockCell(c.channel, 0), {static_cast<uint8_t>(c.on ? 255 : 18), 0, 7, 0});
        open();
        window->Check1[c.channel]->click();
        const std::vector<std::string> sent = changesSent();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], "16:" + std::to_string(ChannelBlockCell(c.channel, 0)) + ":0");
        EXPECT_EQ(sent[1], "0");
        EXPECT_EQ(moduleCell(ChannelBlockCell(c.channel, 0))[0], c.code);
        EXPECT_EQ(window->Check1[c.channel]->isChecked(), c.on) << "read again";
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(MultiChannelTest, AChannelSwitchTheModuleDoesNotConfirmIsReported) {
    open();
    failNext(17);
    window->Check1[1]->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_021")});
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(MultiChannelTest, ATemperatureSensorChosenInItsDialogIsWrittenAndAnnounced) {
    setModuleCell(ChannelBlockCell(0, 0), {255, 0, 2, 1});
    open();
    ctx.ui().setModalHandler([](QWidget* w) {
        if (auto* d = qobject_cast<diaSensorTemp*>(w)) {
            d->Option1[0]->setChecked(true);
            d->cmdSave->click();
        }
    });
    window->Check1[0]->click();
    EXPECT_EQ(moduleCell(ChannelBlockCell(0, 0))[0], 21);
    ASSERT_FALSE(ctx.ui().shown().isEmpty());
    EXPECT_TRUE(ctx.ui().shown().last().text.startsWith(QStringLiteral("Tgas: ")));

    // Closed without saving: nothing is written.
    setModuleCell(ChannelBlockCell(0, 0), {255, 0, 2, 1});
    window->Reload();
    sim.clearFrames();
    ctx.ui().setModalHandler([](QWidget*) {});
    window->Check1[0]->click();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_FALSE(window->Check1[0]->isChecked());
}

TEST_P(MultiChannelTest, FactoryCopiesGoBothWaysAndAFailureLeavesTheWindowUsable) {
    open();
    window->Command8->click();
    for (int j : {0, 1, 77, 159})
        EXPECT_EQ(moduleCell(512 + j), moduleCell(256 + j)) << j;
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);

    setModuleCell(512 + 2, {7, 0, 0, 0});
    ctx.ui().queueAnswer(MsgResult::No);
    window->Command9->click();
    EXPECT_EQ(moduleCell(256 + 2)[0], 0xA0) << "No changes nothing";
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->Command9->click();
    EXPECT_EQ(moduleCell(256 + 2)[0], 7);
    EXPECT_EQ(changesSent().back(), "0");

    failNext(19);
    window->Command8->click();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(window->Command8->isEnabled());
    EXPECT_TRUE(window->Command1->isEnabled());
}

// The restore says the factory copy is back only once its store was answered: a lost store is told,
// and after a power cycle the module holds its settings as before.
TEST_P(MultiChannelTest, ARestoreIsReportedOnlyAfterItsStore) {
    struct Case {
        const char* name;
        int lostCommand; // -1 none
        const char* shown;
        int heldAfterPowerCycle; // byte 0 of cell 258
    };
    const Case cases[] = {
        {"stored", -1, "TxtMsg_140", 7},
        {"store lost", 0, "TxtMsg_049", 0xA0},
        {"a copy write lost", 19, "TxtMsg_049", 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setModuleCell(512 + 2, {7, 0, 0, 0});
        open();
        if (c.lostCommand >= 0)
            loseNext(c.lostCommand);
        ctx.ui().queueAnswer(MsgResult::Yes);
        window->Command9->click();
        sim.clearFaults();
        const QStringList shown = ctx.ui().shownKeys();
        ASSERT_EQ(shown.size(), 2) << shown.join(u',').toStdString();
        EXPECT_EQ(shown[0], QStringLiteral("TxtMsg_137")) << "the question";
        EXPECT_EQ(shown[1], QString::fromLatin1(c.shown));
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(moduleCell(256 + 2)[0], c.heldAfterPowerCycle);
        freshModule();
    }
}

// A restore whose 69th write goes unanswered says so; the references the user then saves end with a
// store, and after a power cycle the module holds its settings as before or the whole factory copy.
TEST_P(MultiChannelTest, ARestoreStoppedHalfWayLeavesNothingTheNextSaveKeeps) {
    for (int j = 0; j < multi::FactoryCells; ++j)
        setModuleCell(multi::FactoryArea + j, {uint8_t(j), uint8_t(j + 1), 0x80, 0});
    ExpectNothingOfAHalfAction(sim, 0, Slot, [&](bool lose) {
        open();
        if (lose)
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 19, .after = 68});
        ctx.ui().queueAnswer(MsgResult::Yes);
        window->Command9->click();
        sim.clearFaults();
        const std::vector<QByteArray> frames = sim.frameBytes();
        EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_049")), lose);
        ctx.ui().clearShown();
        window->Command4->click(); // the references and signals saved
        // Every cell the copy wrote went back as it was: the save goes through.
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
        window->CloseByProgram();
        window.reset();
        return frames;
    });
}

// Each store of the toxic-channel dialog decides: the one after the decimal point lost fails the save,
// though the later steps are answered.
TEST_P(MultiChannelTest, TheGasDialogFailsOnAStoreWithoutAnAnswer) {
    open();
    diaTypMulti* d = gasDialog(6);
    loseNext(0);
    d->OKButton->click();
    sim.clearFaults();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_065")});
    const std::vector<std::string> sent = changesSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "0"), 3)
        << "the lost store's two attempts, then the store of what the link put back; nothing of the save after";
    d->close();
}

TEST_P(MultiChannelTest, TheGasDialogRefusesABadBoxBeforeWriting) {
    struct Case {
        const char* name;
        const char* zeroShift;
        const char* so2;
        const char* no;
        const char* range;
        const char* shown;
    };
    const Case cases[] = {
        {"negative zero shift", "-1", "0", "0", "100", "0 & 25ppm"},
        {"zero shift not a number", "x", "0", "0", "100", "0 & 25ppm"},
        {"SO2 above 2000", "1", "2001", "0", "100", "0 & 2000ppm"},
        {"NO not a number", "1", "0", "y", "100", "0 & 2000ppm"},
        {"range not a number", "1", "0", "0", "z", nullptr},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFrames();
        ctx.ui().clearShown();
        diaTypMulti* d = gasDialog(6);
        d->Text1->setText(QString::fromLatin1(c.zeroShift));
        d->Text2->setText(QString::fromLatin1(c.so2));
        d->Text3->setText(QString::fromLatin1(c.no));
        d->Text4->setText(QString::fromLatin1(c.range));
        d->OKButton->click();
        EXPECT_TRUE(changesSent().empty());
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        if (c.shown) {
            EXPECT_TRUE(ctx.ui().shown().first().text.endsWith(QString::fromLatin1(c.shown)));
        }
        EXPECT_NE(d->result(), QDialog::Accepted);
        delete d;
    }
}

TEST_P(MultiChannelTest, TheGasDialogOfChannel7WritesItsOwnHalvesAndClampsTheRange) {
    open();
    diaTypMulti* d = gasDialog(7);
    d->Text1->setText(QStringLiteral("4"));
    d->Text2->setText(QStringLiteral("150"));
    d->Text3->setText(QStringLiteral("250"));
    d->Text4->setText(QStringLiteral("-5"));
    d->Option3[3]->setChecked(true); // decimal-point code 2
    for (QRadioButton* gas : d->Option1) {
        gas->setAutoExclusive(false);
        gas->setChecked(false);
    }
    d->OKButton->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->Text4->text(), QStringLiteral("32767"));
    EXPECT_EQ(moduleCell(60), (sim::Cell{3, 4, 0, 0}));
    EXPECT_EQ(moduleCell(18), (sim::Cell{10, 0, 150, 0}));
    EXPECT_EQ(moduleCell(19), (sim::Cell{20, 0, 250, 0}));
    EXPECT_EQ(moduleCell(ChannelBlockCell(7, 0)), (sim::Cell{10, 0, 0, 2})) << "no gas chosen: the gas stays";
    EXPECT_EQ(moduleCell(ChannelBlockCell(7, 1)), (sim::Cell{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(changesSent().back(), "0");
    EXPECT_EQ(window->Text4[7]->text(), QStringLiteral("4"));
    delete d;

    d = gasDialog(7);
    d->Option1[9]->setChecked(true);
    d->OKButton->click();
    EXPECT_EQ(moduleCell(ChannelBlockCell(7, 0))[0], 255) << "\"---\" switches the channel off";
    EXPECT_EQ(window->Text1[7]->text(), QStringLiteral("---"));
    delete d;
}

TEST_P(MultiChannelTest, TheGasDialogStopsAtAValueTheModuleDoesNotConfirm) {
    open();
    diaTypMulti* d = gasDialog(6);
    failNext(17, 1); // the read-back of the SO2 correction, after the zero shift's
    d->OKButton->click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_065")});
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:60:0", "18:18:0"})) << "nothing after the failed step";
    delete d;
}

// ---- A lost opening read is never written back ----

// The window opened with the read of one cell lost, then the save that writes that cell: the hand
// written references and signals, or the gas dialog of channel 6. The save names the unread cell (a
// reference that was not read shows empty, and the save names its row as not filled in), writes
// nothing into it, sends no store command after it and does not close as saved; the module keeps the
// cell over a power cycle.
TEST_P(MultiChannelTest, ASaveAfterALostOpeningReadWritesNothingUnread) {
    struct Case {
        const char* name;
        int cell;
        bool gasDialog; // else the hand-written references and signals (Command4)
        QString told;
    };
    const QString notRead = QStringLiteral("TxtLink_NotRead");
    const Case cases[] = {
        {"a reference", ChannelBlockCell(0, 2), false, notRead},
        {"a calibration signal", ChannelBlockCell(0, 5), false, notRead},
        {"the zero shift, through the gas dialog", 60, true, notRead},
        {"the range, through the gas dialog", ChannelBlockCell(6, 1), true, notRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::Cell held = moduleCell(c.cell);
        // The how-manieth cell read of the opening the lost one is.
        selectModule();
        sim.clearFrames();
        window = std::make_unique<frmVyrnMulti>(ctx);
        stopLiveReading(*window);
        const int lost = CellReadIndex(sim.frameBytes(), c.cell);
        window->CloseByProgram();
        window.reset();
        ASSERT_GE(lost, 0);

        failNext(17, lost);
        open();
        sim.clearFaults();
        bool accepted = false;
        if (c.gasDialog) {
            ASSERT_TRUE(window->CmdTypGazu[6]->isEnabled());
            ctx.ui().setModalHandler([&accepted](QWidget* w) {
                auto* d = qobject_cast<diaTypMulti*>(w);
                ASSERT_NE(d, nullptr);
                d->OKButton->click();
                accepted = d->result() == QDialog::Accepted;
                if (!accepted)
                    d->CancelButton->click();
            });
            window->CmdTypGazu[6]->click();
            ctx.ui().setModalHandler({});
        } else {
            window->Command4->click();
        }
        const QStringList shown = ctx.ui().shownKeys();
        EXPECT_TRUE(shown.contains(c.told)) << shown.join(u',').toStdString();
        EXPECT_FALSE(accepted) << "the dialog closed as saved";
        int writes = 0;
        int stores = 0;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = static_cast<uint8_t>(f.at(0));
            writes += (command == 16 || command == 18 || command == 19) &&
                      static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3)) == c.cell;
            stores += command == 0;
        }
        EXPECT_EQ(writes, 0) << "a write of the unread cell";
        // The gas dialog stores its steps before the range as it goes; none after the refused write.
        if (!c.gasDialog) {
            EXPECT_EQ(stores, 0);
        }
        EXPECT_TRUE(sim.frameBytes().empty() || sim.frameBytes().back().at(0) != 0)
            << "the save ends with a store";
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(moduleCell(c.cell), held);
    }
}

// A value of channel 6 whose read the window lost shows as an empty box in the gas dialog, never as
// the lost answer's fill bytes ("255", "65535", "32767"), and the dialog names it when it opens.
TEST_P(MultiChannelTest, TheGasDialogLeavesAValueTheWindowCouldNotReadEmptyAndNamesIt) {
    struct Case {
        const char* name;
        int cell;
        QLineEdit* diaTypMulti::*box;
        QGroupBox* diaTypMulti::*frame;
    };
    const Case cases[] = {
        {"zero shift", 60, &diaTypMulti::Text1, &diaTypMulti::Frame5},
        {"SO2 correction", 18, &diaTypMulti::Text2, &diaTypMulti::Frame6},
        {"NO correction", 19, &diaTypMulti::Text3, &diaTypMulti::Frame7},
        {"range", ChannelBlockCell(6, 1), &diaTypMulti::Text4, &diaTypMulti::Frame4},
    };
    // The shipped texts, so that the frames the message names have their captions.
    ctx.get<clsLang>().LanguageLoad(ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectModule();
        sim.clearFrames();
        window = std::make_unique<frmVyrnMulti>(ctx);
        stopLiveReading(*window);
        const int lost = CellReadIndex(sim.frameBytes(), c.cell);
        window->CloseByProgram();
        window.reset();
        ASSERT_GE(lost, 0);
        failNext(17, lost);
        open();
        sim.clearFaults();
        bool opened = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            opened = true;
            auto* d = qobject_cast<diaTypMulti*>(w);
            ASSERT_NE(d, nullptr);
            for (const Case& other : cases)
                EXPECT_EQ((d->*other.box)->text().isEmpty(), other.cell == c.cell) << other.name;
            const QList<ShownMessage> shown = ctx.ui().shown();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.first().textKey, QStringLiteral("TxtQYR_NotRead"));
            const QString entry = (d->*c.frame)->title();
            EXPECT_FALSE(entry.isEmpty());
            for (const Case& other : cases)
                EXPECT_EQ(shown.first().text.contains((d->*other.frame)->title()), other.cell == c.cell)
                    << shown.first().text.toStdString();
            d->CancelButton->click();
        });
        window->CmdTypGazu[6]->click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(opened);
        window->CloseByProgram();
        window.reset();
    }
}

// Saved without an edit, the gas dialog leaves every cell it writes as the module holds it: codes
// none of its options stands for, a range minimum it does not show, corrections beyond what may be typed.
TEST_P(MultiChannelTest, TheGasDialogSavedWithoutAnEditKeepsWhatTheChannelHolds) {
    struct Case {
        const char* name;
        int cell;
        sim::Cell held;
    };
    const int descriptor = ChannelBlockCell(6, 0);
    const Case cases[] = {
        {"unit code 2", descriptor, {9, 0, 2, 0}},
        {"decimal code 7", descriptor, {9, 0, 0, 7}},
        {"range minimum -10", ChannelBlockCell(6, 1), sim::RangeCell(-10, 500)},
        {"SO2 correction 3000", 18, {0xB8, 0x0B, 0, 0}},
    };
    const std::vector<int> written{descriptor, ChannelBlockCell(6, 1), 60, 18, 19};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setModuleCell(c.cell, c.held);
        std::map<int, sim::Cell> before;
        for (int n : written)
            before[n] = moduleCell(n);
        open();
        bool accepted = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            auto* d = qobject_cast<diaTypMulti*>(w);
            ASSERT_NE(d, nullptr);
            d->OKButton->click();
            accepted = d->result() == QDialog::Accepted;
            if (!accepted)
                d->CancelButton->click();
        });
        window->CmdTypGazu[6]->click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(accepted);
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        for (int n : written)
            EXPECT_EQ(CellText(moduleCell(n)), CellText(before[n])) << "cell " << n;
    }
}

// The central unit's window beside this module's window, which opened after it and read its own
// channels: the toxic-channel dialog the central window opens, saved with no edit, leaves the central
// unit's cells as they were; nothing the module's window read goes into them.
TEST_P(MultiChannelTest, BesideTheModulesWindowTheCentralWindowsDialogSavesOnlyItsUnitsValues) {
    ls().CurrentSlot = 0;
    ls().CurrentAddress = 0;
    ls().DeviceTypeCode = unitType();
    auto central = std::make_unique<frmKolvaCPU_4>(ctx);
    central->cmdOdczyt_Click();
    open();
    const std::vector<int> written{288, 289, 301, 60, 145};
    std::map<int, sim::Cell> before;
    for (int n : written)
        before[n] = cell(n);
    bool saved = false;
    ctx.ui().setModalHandler([&saved](QWidget* w) {
        auto* d = qobject_cast<diaTypElchCPU*>(w);
        ASSERT_NE(d, nullptr);
        d->OKButton->click();
        saved = d->result() == QDialog::Accepted;
    });
    central->CmdTypGazu[2]->click();
    ctx.ui().setModalHandler({});
    EXPECT_TRUE(saved);
    window->CloseByProgram();
    window.reset();
    central->CloseByProgram();
    central.reset();
    sim.powerCycle(0);
    for (int n : written)
        EXPECT_EQ(CellText(cell(n)), CellText(before[n])) << "cell " << n;
}

// Each window's live reading is its own: a window beside that reads, stops or closes changes neither
// this window's reading nor its button, and the work-modes window is read again while any window reads.
TEST_P(MultiChannelTest, AWindowBesideNeitherStopsNorShowsItsReading) {
    ls().CurrentSlot = 0;
    ls().CurrentAddress = 0;
    ls().DeviceTypeCode = unitType();
    auto central = std::make_unique<frmKolvaCPU_4>(ctx);
    ASSERT_TRUE(central->Timer1().running());
    for (const char* key : {"Txt_Halt", "Txt_Read"})
        ctx.dict().insert(key, key);
    open();
    window->UstalAktywnoscWFormie();
    EXPECT_EQ(window->cmdOdczyt->text(), "Txt_Read") << "the window beside reads, this one does not";

    window->cmdOdczyt_Click();
    central->cmdOdczyt_Click();
    EXPECT_TRUE(ctx.get<ServiceWindowState>().ContinuousReading) << "this window still reads";
    central->CloseByProgram();
    central.reset();
    EXPECT_TRUE(ctx.get<ServiceWindowState>().ContinuousReading) << "this window still reads";
    window->UstalAktywnoscWFormie();
    EXPECT_EQ(window->cmdOdczyt->text(), "Txt_Halt");
    EXPECT_TRUE(window->Timer1().running());

    window->CloseByProgram();
    EXPECT_FALSE(ctx.get<ServiceWindowState>().ContinuousReading) << "no window reads any more";
}

// The layouts hold with the shipped texts; the pictures are saved in the build folder.
TEST_P(MultiChannelTest, LayoutHolds) {
    ctx.get<clsLang>().strMarker = QStringLiteral("xx");
    ctx.get<clsLang>().LanguageLoad(ctx);
    open();
    window->cmdOdczyt_Click();
    ASSERT_TRUE(window->Timer1().readNow());
    window->show();
    for (const LayoutFault& f : CheckLayout(window.get()))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-frmVyrnMulti.png")));
    diaTypMulti* d = gasDialog(6);
    d->show();
    for (const LayoutFault& f : CheckLayout(d))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    EXPECT_TRUE(d->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-diaTypMulti.png")));
    delete d;
}

INSTANTIATE_TEST_SUITE_P(Locales, MultiChannelTest, ::testing::ValuesIn(TestLocales), LocaleName);
