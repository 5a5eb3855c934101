// The electrochemical module windows of both generations and their gas-type dialog, against the
// simulated analyser: what they read when they open and show, the live cycle and the results file,
// the calibration commands, the matrix and standard calibrations, the backups, and the dialog's save.

#include "RoundTrip.h"
#include "HeldAnswer.h"
#include "ElchFixture.h"
#include "FileLimits.h"
#include "OddFiles.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LiveReading.h"
#include "ir_module/AveragingDialogs.h"
#include "modules/ModuleService.h"
#include "modules/diaTypElch.h"
#include "modules/frmTypElch.h"
#include "modules/frmVyrnElch.h"
#include "modules/frmVyrnElch1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

using namespace tervo;
using namespace tervo::test;
namespace se = tervo::sim::SimElch;

namespace {

class ElchWindowTest : public InEachLocale<ElchTest> {
protected:
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        ElchTest::TearDown();
    }

    // Opens the window of the module's generation through the window registry, as the dispatcher
    // does, and stops its live reading before the first tick.
    template <class W = frmVyrnElch> W& open() {
        const QString name = QString::fromLatin1(W::staticMetaObject.className()).section(QStringLiteral("::"), -1);
        auto* w = qobject_cast<W*>(ctx.windows().load(name));
        EXPECT_NE(w, nullptr);
        W& ref = *w;
        window.reset(w);
        window->Command4_Click();
        sim.clearFrames();
        ctx.ui().clearShown();
        return ref;
    }

    std::unique_ptr<frmVyrnElch> window;
};

std::vector<std::string> OpeningReads(int toxic, bool identify) {
    const int ntc = toxic;
    std::vector<std::string> out;
    const auto add = [&](const std::vector<std::string>& more) { out.insert(out.end(), more.begin(), more.end()); };
    for (int ch = 0; ch <= ntc; ++ch)
        add(ReadsOf({256 + 16 * ch, 257 + 16 * ch, 60 + ch, 268 + 16 * ch}));
    if (identify)
        out.push_back("9");
    for (int ch = 0; ch <= ntc; ++ch) {
        add(ReadsOf({265 + 16 * ch, 258 + 16 * ch}));
        if (ch == ntc || (identify && ch == 5))
            add(ReadsOf({261 + 16 * ch}));
    }
    for (int i = 0; i < toxic * toxic; ++i)
        add(ReadsOf({70 + i}));
    add(ReadsOf({0, 3}));
    return out;
}

// Without the live reading, which starts at the end of the opening.
std::vector<std::string> WithoutLive(std::vector<std::string> frames) {
    std::erase_if(frames, [](const std::string& f) { return f.rfind("1:", 0) == 0 || f.rfind("2:", 0) == 0; });
    return frames;
}

// ---- Opening ----

TEST_P(ElchWindowTest, OpeningReadsTheModuleInTheOrderOfItsReload) {
    window = std::make_unique<frmVyrnElch>(ctx);
    EXPECT_EQ(WithoutLive(framesSent()), OpeningReads(6, true));
    EXPECT_TRUE(window->Timer1().running()) << "the reading starts at once";
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(ElchWindowTest, NewerGenerationReadsEightChannelsAndTakesTheDispatchersVersion) {
    useModule(22, 1);
    window = std::make_unique<frmVyrnElch1>(ctx);
    EXPECT_EQ(WithoutLive(framesSent()), OpeningReads(7, false));
    EXPECT_EQ(window->lblVersion->text(), QStringLiteral("Module software version: 22.1.0"));
    EXPECT_EQ(window->Label1[6]->text(), QStringLiteral("Tox7"));
    EXPECT_EQ(window->Label1[7]->text(), QStringLiteral("NTC"));
}

TEST_P(ElchWindowTest, OpeningShowsWhatTheModuleHolds) {
    frmVyrnElch& w = open();
    EXPECT_EQ(w.lblVersion->text(), QStringLiteral("Module software version: 20.7"));
    EXPECT_EQ(w.Text1[0]->text(), QStringLiteral("CO"));
    EXPECT_EQ(w.Text1[5]->text(), QStringLiteral("---")) << "gas code 255";
    EXPECT_EQ(w.Text13->text(), QStringLiteral("23456789"));
    EXPECT_TRUE(w.Option1[1]->isChecked());
    EXPECT_FALSE(w.Option1[0]->isChecked());
    EXPECT_EQ(w.txtUsred[4]->text(), QString::number(se::Averaging(4)));
    EXPECT_EQ(w.Text3[1]->text(), GroupedText(se::ZeroSignal(1)));
    EXPECT_EQ(w.RefSig[2]->text(), QString::number(se::Reference(2)));
    EXPECT_EQ(w.Text7[5]->text(), GroupedText(se::CalibrationSignal(5)));
    EXPECT_EQ(w.Text7[6]->text(), GroupedText(se::CalibrationSignal(6)));
    EXPECT_EQ(w.lblJednostka[6]->text(), QStringLiteral("Ohm"));
    EXPECT_EQ(w.lblUnit1[0]->text(), PhysicalUnitName(0, 33));
    EXPECT_EQ(w.txtCalSig[2][4]->text(), GroupedText(se::Matrix(6 * 2 + 3))) << "row 2, column 3";
    const ModuleServiceState& m = w.reads<ModuleServiceState>();
    EXPECT_EQ(m.ChannelGasCodes[1], 10);
    EXPECT_EQ(m.ChannelMaxRange[3], se::Range(3));
    EXPECT_EQ(m.ChannelZeroShiftBytes[2], se::ZeroShift(2));
    EXPECT_EQ(w.reads<IrModuleState>().AveragingTimes[6], se::Averaging(6));
}

TEST_P(ElchWindowTest, OlderFirmwareShowsChannelFivesSignalInPlaceOfTheSixthMatrixRowAndColumn) {
    struct Case {
        uint8_t minor;
        bool full;
    };
    for (const Case c : {Case{6, false}, Case{7, true}}) {
        useModule(20, c.minor);
        frmVyrnElch& w = open();
        EXPECT_EQ(w.FullMatrix, c.full) << "20." << int(c.minor);
        EXPECT_EQ(w.txtCalSig[5][1]->isHidden(), !c.full);
        EXPECT_EQ(w.txtCalSig[0][6]->isHidden(), !c.full);
        EXPECT_FALSE(w.txtCalSig[4][5]->isHidden());
        EXPECT_EQ(w.Text7[5]->isHidden(), c.full);
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(ElchWindowTest, BaudRateCodesOtherThanZeroAndOneSelectNoOption) {
    setModuleCell(0, {0, 2, 0, 0});
    frmVyrnElch& w = open();
    EXPECT_FALSE(w.Option1[0]->isChecked());
    EXPECT_FALSE(w.Option1[1]->isChecked());
}

// ---- Live reading ----

TEST_P(ElchWindowTest, LiveCycleShowsSignalsValuesAndTheNtcResistance) {
    frmVyrnElch& w = open();
    units.with([](sim::SimModel& m, sim::SimUnitParts&) {
        m.unit(0, Slot).channels[2].value = {-32768}; // both value bytes 0: no value
    });
    ASSERT_TRUE(w.Timer1().readNow());
    EXPECT_EQ(w.txtSygnalWuV[0]->text(), GroupedText(se::Signal(0)));
    EXPECT_EQ(w.txtWynik[0]->text(), QString::number(se::Value(0)));
    EXPECT_EQ(w.txtWynik[1]->text(), inLocale("5.1")) << "one decimal";
    EXPECT_EQ(w.txtWynik[2]->text(), QStringLiteral("---"));
    EXPECT_EQ(w.txtWynik[4]->text(), inLocale("0.54")) << "two decimals";
    EXPECT_EQ(w.txtWynikAux[0]->text(), QString::number(se::NtcOhms));
    std::vector<std::string> expected;
    for (int ch = 0; ch <= 6; ++ch) {
        expected.push_back("1:" + std::to_string(ch));
        expected.push_back("2:" + std::to_string(ch));
    }
    EXPECT_EQ(framesSent(), expected);
}

TEST_P(ElchWindowTest, RecordingWritesAHeaderOnEveryOpeningOfTheWindow) {
    const QString path = dataDir.filePath(QStringLiteral("Results.csv"));
    {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old\r\n");
    }
    frmVyrnElch& w = open();
    w.chkResultsSave->setChecked(true);
    ASSERT_TRUE(w.Timer1().readNow());
    ASSERT_TRUE(w.Timer1().readNow());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("old"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\"Time\";\"Tox1[") + PhysicalUnitName(0, 33) +
                                    QStringLiteral("]\";\"Tox1[") + w.Label12_1->text() + QStringLiteral("]\";")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\"NTC[") + w.lblUnit1[6]->text() + QStringLiteral("]\";\"NTC[") +
                                  w.Label12_1->text() + QStringLiteral("]\";")));
    // The signal is written without digit groups.
    EXPECT_TRUE(lines[3].contains(inLocale(";\"50\";\"200000\";\"5.1\";\"201000\";"))) << lines[3].toStdString();
    EXPECT_EQ(lines[5], QString());
}

// The results file on a full disk, or with a FIFO where it goes (a reader waiting at its other end):
// the box "TxtMsg_064" gives the error number and the reason, naming the file, and nothing goes into
// the FIFO.
TEST_P(ElchWindowTest, ARecordingThatCannotBeWrittenShowsTheError) {
    const QString path = dataDir.filePath(QStringLiteral("Results.csv"));
    ctx.dict().insert(QStringLiteral("TxtMsg_064"), QStringLiteral("The results could not be written"));
    frmVyrnElch& w = open();
    w.chkResultsSave->setChecked(true);
    const auto told = [&](const QString& reason, const std::function<void()>& read) {
        ctx.ui().clearShown();
        read();
        ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_064")});
        const QString box = ctx.ui().shown().first().text;
        EXPECT_TRUE(box.startsWith(QStringLiteral("The results could not be written "))) << box.toStdString();
        EXPECT_TRUE(box.contains(path)) << box.toStdString();
        EXPECT_TRUE(box.contains(reason)) << box.toStdString();
    };
    told(QString::fromLocal8Bit(std::strerror(EFBIG)), [&] {
        const FileSizeLimit fullDisk(8);
        ASSERT_TRUE(w.Timer1().readNow());
    });
    ASSERT_TRUE(QFile::remove(path));
    const OddTargetFile fifo(FifoWithAReader, path);
    ASSERT_TRUE(fifo.made());
    told(QLatin1String(FifoWithAReader.kind), [&] { ASSERT_TRUE(w.Timer1().readNow()); });
    EXPECT_TRUE(fifo.nothingCameThrough());
}

// ---- Closing ----

TEST_P(ElchWindowTest, ClosingIsRefusedWhileReadingAndKeepsThePosition) {
    window = std::make_unique<frmVyrnElch>(ctx);
    window->show();
    EXPECT_FALSE(window->close()) << "refused while the reading runs";
    EXPECT_TRUE(window->isVisible());
    window->Command4_Click();
    window->move(40, 60);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("StartUpPosition"), QStringLiteral("frmVyrnElchLeft"), {}),
              QString::number(window->x() * 15));
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("StartUpPosition"), QStringLiteral("frmVyrnElchTop"), {}),
              QString::number(window->y() * 15));
}

// ---- Settings ----

TEST_P(ElchWindowTest, BaudRateIsWrittenReadBackAndStored) {
    frmVyrnElch& w = open();
    w.Option1[0]->setChecked(true);
    w.Command5_Click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:0:1", "0"}));
    EXPECT_EQ(moduleCell(0)[1], 0);
    EXPECT_EQ(w.BaudRateCode, 0);
}

// The averaging times, saved from either window through its dialog as the user does: one time changed.
// The dialog has thirteen rows, more than the module has channels: the rows beyond the channels the
// window reads show no time, cannot be changed, are never written and do not stop the save; the
// changed one is stored, as a power cycle shows.
TEST_P(ElchWindowTest, AveragingTimesAreSavedFromEitherWindow) {
    struct Case {
        const char* name;
        uint8_t major;
        uint8_t minor;
        bool newer;
    } cases[] = {{"older window", 20, 7, false}, {"newer window", 22, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModule(c.major, c.minor);
        std::map<int, sim::Cell> held;
        for (int row = 0; row < frmAVRTimeIR::Rows; ++row) {
            const int cell = elch::AveragingCell(row);
            held[cell] = {static_cast<uint8_t>(3 + row), static_cast<uint8_t>(0xA0 + row), 0x5A, 0x33};
            setModuleCell(cell, held[cell]);
        }
        frmVyrnElch& w = c.newer ? open<frmVyrnElch1>() : open();
        bool opened = false;
        ctx.ui().setModalHandler([&](QWidget* d) {
            auto* dialog = qobject_cast<frmAVRTimeIR*>(d);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            for (int row = w.N() + 1; row < frmAVRTimeIR::Rows; ++row) {
                EXPECT_EQ(dialog->Combo1[size_t(row)]->currentIndex(), -1) << "row " << row;
                EXPECT_FALSE(dialog->Combo1[size_t(row)]->isEnabled()) << "row " << row;
            }
            EXPECT_TRUE(dialog->Combo1[size_t(w.N())]->isEnabled());
            dialog->Combo1[2]->setCurrentText(QStringLiteral("17"));
            ctx.ui().queueAnswer(MsgResult::Yes);
            dialog->OKButton_Click();
        });
        w.Command2_Click();
        ctx.ui().setModalHandler([](QWidget* d) { d->close(); });
        EXPECT_TRUE(opened);
        EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_p_003"), QStringLiteral("TxtMsg_p_005")}));
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        for (const auto& [cell, before] : held) {
            sim::Cell expected = before;
            if (cell == elch::AveragingCell(2))
                expected[0] = 17;
            EXPECT_EQ(moduleCell(cell), expected) << "cell " << cell;
        }
        ctx.ui().clearShown();
    }
}

// A rate the module did not read back as written is neither stored nor shown as chosen: the options
// go back to the rate the module keeps, as a power cycle shows.
TEST_P(ElchWindowTest, ABaudRateNotReadBackShowsTheRateTheModuleKeeps) {
    struct Case {
        const char* name;
        sim::Fault fault;
        int stores; // the byte written is put back, and stored again where the lost store may have been
    };
    const Case cases[] = {
        {"wrong echo on the read-back", {.kind = sim::FaultKind::WrongEcho, .frames = 2, .command = 17}, 0},
        {"read-back lost", {.kind = sim::FaultKind::LostRequest, .frames = 2, .command = 17}, 0},
        {"store lost", {.kind = sim::FaultKind::LostRequest, .frames = 2, .command = 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModule(20, 7); // a module as new, the link pointed at it again
        frmVyrnElch& w = open();
        ASSERT_TRUE(w.Option1[1]->isChecked()) << "38400";
        w.Option1[0]->setChecked(true); // 19200
        sim.addStandingFault(c.fault);
        w.Command5_Click();
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
        EXPECT_FALSE(w.Option1[0]->isChecked());
        EXPECT_TRUE(w.Option1[1]->isChecked());
        EXPECT_EQ(storeCount(), c.stores);
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(moduleCell(elch::BaudRateCell)[1], 1);
    }
}

TEST_P(ElchWindowTest, EnableRulesFollowTheReadingAndTheServiceLevel) {
    frmVyrnElch& w = open();
    EXPECT_TRUE(w.cmdKal[0]->isEnabled());
    EXPECT_TRUE(w.Command8->isEnabled());
    EXPECT_TRUE(w.CmdTypGazu[2]->isEnabled());
    EXPECT_EQ(w.Command4->text(), ctx.text(QStringLiteral("frmVElch_014")));
    w.Command4_Click(); // reading again
    EXPECT_FALSE(w.cmdKal[0]->isEnabled());
    EXPECT_FALSE(w.Command9->isEnabled());
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command4->isEnabled());
    EXPECT_EQ(w.Command4->text(), ctx.text(QStringLiteral("Txt_Stop")));
    w.Command4_Click();
    ctx.get<CoreState>().ServiceMode = false;
    w.UstalAktywnoscWFormie();
    EXPECT_FALSE(w.Command8->isEnabled());
    EXPECT_FALSE(w.Command6->isEnabled());
    EXPECT_FALSE(w.Command16->isEnabled());
    EXPECT_FALSE(w.CmdTypGazu[2]->isEnabled());
    EXPECT_TRUE(w.cmdZeruj[0]->isEnabled());
    EXPECT_EQ(w.Command4->text(), ctx.text(QStringLiteral("frmQYRA_014")));
}

TEST_P(ElchWindowTest, TheNewerWindowKeepsTheMainWindowFromExchangingMeanwhile) {
    useModule(22, 1);
    mainWindow.enables.clear();
    frmVyrnElch& w = open<frmVyrnElch1>();
    ASSERT_FALSE(mainWindow.enables.isEmpty());
    EXPECT_FALSE(mainWindow.enables.first()) << "disabled before the first exchange";
    EXPECT_TRUE(mainWindow.enables.last()) << "enabled again after it";
    mainWindow.enables.clear();
    w.cmdZeruj_Click(1);
    EXPECT_EQ(mainWindow.enables, (QList<bool>{false, true}));
}

// ---- Calibration ----

TEST_P(ElchWindowTest, CalibrateSendsTheReferenceAndReloads) {
    frmVyrnElch& w = open();
    w.RefSig[3]->setText(QStringLiteral("1 250"));
    w.cmdKal_Click(3);
    const int stored = 1250 + 32768;
    ASSERT_FALSE(actions().empty());
    EXPECT_EQ(actions().front(), Frame({6, Slot, 3, stored & 0xFF, stored >> 8, 0, 0, 0}));
    EXPECT_EQ(storeCount(), 0) << "no store command";
    EXPECT_EQ(WithoutLive(framesSent()).size(), 1 + OpeningReads(6, true).size()) << "the window reloaded";
}

// A reference the opening could not read is no reference: the box stays empty and Calibrate asks for
// one instead of calibrating the channel to the fill value of the lost answer (32767).
TEST_P(ElchWindowTest, CalibrateAfterALostReferenceReadAsksForTheReference) {
    const int cell = elch::ReferenceCell(3);
    // The how-manieth cell read of the opening the reference read is.
    sim.clearFrames();
    window = std::make_unique<frmVyrnElch>(ctx);
    window->Command4_Click();
    const int lost = CellReadIndex(sim.frameBytes(), cell);
    window->CloseByProgram();
    window.reset();
    ASSERT_GE(lost, 0);

    // Opened again as the dispatcher opens it, for the module's slot (the close left slot 0).
    ls().CurrentSlot = Slot;
    ls().CurrentAddress = Slot;
    ls().DeviceTypeCode = 33;
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = lost});
    frmVyrnElch& w = open();
    sim.clearFaults();
    EXPECT_EQ(w.RefSig[3]->text(), QString());
    w.cmdKal_Click(3);
    EXPECT_TRUE(actions().empty()) << "a calibration was sent";
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmVElch_031")});

    // Typed in, the reference is the user's own: the calibration goes out.
    w.RefSig[3]->setText(QStringLiteral("1 250"));
    w.cmdKal_Click(3);
    ASSERT_FALSE(actions().empty());
    EXPECT_EQ(actions().front().at(0), 6);
}

TEST_P(ElchWindowTest, AReferenceOutsideItsFieldIsRefusedBeforeAnythingIsSent) {
    frmVyrnElch& w = open();
    for (const char* text : {"32768", "x"}) {
        w.RefSig[0]->setText(QString::fromLatin1(text));
        w.cmdKal_Click(0);
    }
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("frmVElch_031"), QStringLiteral("frmVElch_031")}));
}

// Stopped while a pass waits for its answer, the window gives its buttons back; a zero pressed then
// acts right after the pass, which ends at that answer, instead of being refused by the exchange.
TEST_P(ElchWindowTest, AZeroPressedWhileAPassWaitsActsAfterThePass) {
    frmVyrnElch& w = open();
    // The module zeroes channel 2 at its present signal.
    units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot).channels[2].signal = {-77}; });
    w.Command4_Click();
    sim.clearFrames();
    const bool pressed = WhileAnAnswerIsHeld(sim, ctx, [&] { ASSERT_TRUE(w.Timer1().readNow()); },
                                             [&] {
                                                 w.Command4->click();
                                                 EXPECT_TRUE(w.cmdZeruj[2]->isEnabled())
                                                     << "stopped: the zero button may be pressed";
                                                 w.cmdZeruj[2]->click();
                                             });
    ASSERT_TRUE(pressed);
    const std::vector<std::string> frames = framesSent();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front(), "1:0") << "the pass's one read, ended by the stop";
    ASSERT_EQ(actions().size(), 1u) << "the zero reached the module";
    EXPECT_EQ(actions().front(), Frame({5, Slot, 2, 0, 128, 0, 0, 0}));
    EXPECT_EQ(w.Text3[2]->text(), QStringLiteral("-77"));
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << "no failure shown";
    EXPECT_FALSE(w.Timer1().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(ElchWindowTest, ZeroingCopiesTheChannelBlockOverPartOfTheFactoryBackup) {
    frmVyrnElch& w = open();
    // The module zeroes channel 2 at its present signal.
    units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot).channels[2].signal = {-77}; });
    w.cmdZeruj_Click(2);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions().front(), Frame({5, Slot, 2, 0, 128, 0, 0, 0}));
    EXPECT_EQ(w.Text3[2]->text(), QStringLiteral("-77"));
    std::vector<int> copies;
    for (int k = 0; k < 16; ++k) {
        copies.push_back(544 + k);
        EXPECT_EQ(moduleCell(544 + k), moduleCell(288 + k)) << "block cell " << k;
    }
    EXPECT_EQ(cellWrites(), copies);
    // The factory copies of cells 92 to 107 are gone; their neighbours stay.
    EXPECT_EQ(elch::FactoryCellsHitByZeroing(2), (std::pair{92, 107}));
    EXPECT_EQ(moduleCell(543), sim::CellOf(se::FactoryBackup(31)));
    EXPECT_EQ(moduleCell(560), sim::CellOf(se::FactoryBackup(48)));
    EXPECT_NE(moduleCell(544), sim::CellOf(se::FactoryBackup(32)));
    EXPECT_EQ(storeCount(), 0);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(ElchWindowTest, RemovingTheZeroSendsCommandTwenty) {
    frmVyrnElch& w = open();
    w.cmdUsun_Click(6);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions().front(), Frame({20, Slot, 6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cellWrites().size(), 16u);
}

// A zeroing or removal the module did not answer is told and copies nothing: the block copy is made
// of a zeroed block only, never of the block as it stood before.
TEST_P(ElchWindowTest, AZeroTheModuleDidNotAnswerCopiesNoBlock) {
    const struct {
        const char* name;
        bool remove;
        sim::FaultKind loss;
    } cases[] = {
        {"zero, request lost", false, sim::FaultKind::LostRequest},
        {"zero, answer lost", false, sim::FaultKind::Silence},
        {"remove, request lost", true, sim::FaultKind::LostRequest},
        {"remove, answer lost", true, sim::FaultKind::Silence},
    };
    frmVyrnElch& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int command = c.remove ? 20 : 5;
        sim.clearFrames();
        ctx.ui().clearShown();
        sim.addStandingFault({.kind = c.loss, .frames = 2, .command = command});
        if (c.remove)
            w.cmdUsun_Click(2);
        else
            w.cmdZeruj_Click(2);
        sim.clearFaults();
        EXPECT_TRUE(cellWrites().empty());
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

TEST_P(ElchWindowTest, SaveMatrixRefusesAnEntryOutsideItsFieldBeforeTheFirstWrite) {
    frmVyrnElch& w = open();
    w.txtCalSig[0][1]->setText(QStringLiteral("-1"));
    w.txtCalSig[5][6]->setText(QStringLiteral("8 388 608"));
    w.Command9_Click();
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmVElch_030")});

    w.txtCalSig[5][6]->setText(QStringLiteral("8 388 607"));
    w.Command9_Click();
    std::vector<int> matrix;
    for (int i = 0; i < 36; ++i)
        matrix.push_back(70 + i);
    EXPECT_EQ(cellWrites(), matrix);
    EXPECT_EQ(moduleCell(70), (sim::Cell{255, 255, 127, 0}));
    EXPECT_EQ(moduleCell(105), (sim::Cell{255, 255, 255, 0}));
    EXPECT_EQ(storeCount(), 1);
    EXPECT_EQ(w.txtCalSig[0][1]->text(), QStringLiteral("-1")) << "read back by the reload";
}

TEST_P(ElchWindowTest, NewerWindowSavesTheReferencesWithTheMatrix) {
    useModule(22, 1);
    setModuleCell(ChannelBlockCell(4, 2), {0, 0, 77, 88});
    frmVyrnElch& w = open<frmVyrnElch1>();
    w.RefSig[4]->setText(QStringLiteral("-5"));
    w.Command9_Click();
    std::vector<int> expected;
    for (int ch = 0; ch < 7; ++ch)
        expected.push_back(ChannelBlockCell(ch, 2));
    for (int i = 0; i < 49; ++i)
        expected.push_back(70 + i);
    EXPECT_EQ(cellWrites(), expected);
    EXPECT_EQ(moduleCell(ChannelBlockCell(4, 2)), (sim::Cell{251, 127, 77, 88})) << "d3 and d4 kept";
}

// "Save matrix" after the opening lost the read of a cell it writes: a matrix entry of either window,
// or a reference, which the newer window saves with the matrix. Nothing unread is written, the save
// names what it could not read, sends no store command, and the module keeps the cell over a power
// cycle.
TEST_P(ElchWindowTest, SaveMatrixAfterALostOpeningReadWritesNothingUnread) {
    struct Case {
        const char* name;
        bool newer;
        int cell;
        QStringList told;
    };
    const Case cases[] = {
        {"older window, a matrix entry", false, elch::MatrixCell(8), {"TxtLink_NotRead", "TxtMsg_049"}},
        {"newer window, a matrix entry", true, elch::MatrixCell(20), {"TxtLink_NotRead", "TxtMsg_049"}},
        {"newer window, a reference", true, elch::ReferenceCell(4), {"frmVElch_NotRead"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModule(c.newer ? 22 : 20, c.newer ? 1 : 7);
        setModuleCell(elch::ReferenceCell(4), {64, 0x80, 77, 88});
        const sim::Cell held = moduleCell(c.cell);
        const QString name =
            QString::fromLatin1(c.newer ? WindowName::frmVyrnElch1 : WindowName::frmVyrnElch);
        // Opened as the dispatcher opens it, for the module's slot (a closed window leaves slot 0).
        const auto load = [&] {
            ls().CurrentSlot = Slot;
            ls().CurrentAddress = Slot;
            ls().DeviceTypeCode = 33;
            window.reset(qobject_cast<frmVyrnElch*>(ctx.windows().load(name)));
            ASSERT_NE(window, nullptr);
            window->Command4_Click(); // the reading stopped
        };
        // The how-manieth cell read of the opening the lost one is.
        load();
        const int lost = CellReadIndex(sim.frameBytes(), c.cell);
        window->CloseByProgram();
        window.reset();
        ASSERT_GE(lost, 0);

        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = lost});
        load();
        sim.clearFaults();
        sim.clearFrames();
        ctx.ui().clearShown();
        ASSERT_TRUE(window->Command9->isEnabled());
        window->Command9->click();
        const QStringList shown = ctx.ui().shownKeys();
        for (const QString& key : c.told)
            EXPECT_TRUE(shown.contains(key)) << key.toStdString() << " in " << shown.join(u',').toStdString();
        const std::vector<int> written = cellWrites();
        EXPECT_EQ(std::count(written.begin(), written.end(), c.cell), 0) << "a write of the unread cell";
        for (const QByteArray& f : sim.frameBytes())
            EXPECT_NE(f.at(0), 0) << "a store";
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(moduleCell(c.cell), held);
    }
}

TEST_P(ElchWindowTest, StandardGasCalibrationOfTheOlderWindow) {
    frmVyrnElch& w = open();
    w.Text1[3]->setText(QStringLiteral("---"));
    w.Text1[5]->setText(QStringLiteral("CO"));
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.cmdStandard_Click();
    EXPECT_EQ(ctx.ui().shown().front().textKey, QStringLiteral("frmVElch_020"));
    EXPECT_EQ(ctx.ui().shown().front().titleKey, QStringLiteral("frmVElch_009"));
    EXPECT_EQ(moduleCell(91), sim::CellOf(8388608 + 300000));
    EXPECT_EQ(moduleCell(306), (sim::Cell{10, 128, 0, 0}));
    for (int ch : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(moduleCell(70 + 7 * ch), sim::CellOf(8388608 + 30000)) << ch;
        EXPECT_EQ(moduleCell(ChannelBlockCell(ch, 2)), (sim::Cell{100, 128, 0, 0})) << ch;
    }
    EXPECT_EQ(moduleCell(71), sim::CellOf(8388608));
    EXPECT_EQ(storeCount(), 1);
}

TEST_P(ElchWindowTest, AnsweringNoStillReloadsAndStores) {
    frmVyrnElch& w = open();
    ctx.ui().queueAnswer(MsgResult::No);
    w.cmdStandard_Click();
    EXPECT_TRUE(cellWrites().empty());
    EXPECT_EQ(storeCount(), 1);
    EXPECT_EQ(WithoutLive(framesSent()).size(), OpeningReads(6, true).size() + 1);
}

TEST_P(ElchWindowTest, StandardTemperatureCalibrationWritesTheNtcCells) {
    useModule(22, 1);
    frmVyrnElch& w = open<frmVyrnElch1>();
    w.Command3_Click();
    EXPECT_EQ(cellWrites(), (std::vector<int>{370, 373}));
    EXPECT_EQ(moduleCell(370), (sim::Cell{232, 131, 0, 0}));
    EXPECT_EQ(moduleCell(373), (sim::Cell{64, 13, 131, 0}));
    EXPECT_EQ(storeCount(), 1);
}

// ---- Factory backup ----

TEST_P(ElchWindowTest, FactorySaveAsksFirst) {
    frmVyrnElch& w = open();
    ctx.ui().queueAnswer(MsgResult::No);
    w.Command8_Click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmVElch_032")});
    EXPECT_TRUE(sim.frameBytes().empty());

    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command8_Click();
    EXPECT_EQ(cellWrites().size(), 356u);
    EXPECT_EQ(moduleCell(512), moduleCell(60));
    EXPECT_EQ(moduleCell(867), moduleCell(415));
    EXPECT_EQ(storeCount(), 0);
    EXPECT_TRUE(w.ProgressBar1->isHidden());
}

TEST_P(ElchWindowTest, FactoryCopyStopsAtTheFirstFailedCellWithBusyCleared) {
    frmVyrnElch& w = open();
    // The sixth write gets no answer.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 19, .after = 5});
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command8_Click();
    sim.clearFaults();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(moduleCell(512 + i), moduleCell(60 + i)) << "cell " << i << " stays copied";
    EXPECT_EQ(moduleCell(518), sim::CellOf(se::FactoryBackup(6))) << "nothing after the failure";
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w.Command8->isEnabled());
    EXPECT_TRUE(w.Command7->isEnabled());
}

TEST_P(ElchWindowTest, FactoryRestoreAsksCopiesBackReloadsAndStores) {
    frmVyrnElch& w = open();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command6_Click();
    EXPECT_EQ(moduleCell(60), sim::CellOf(se::FactoryBackup(0)));
    EXPECT_EQ(moduleCell(415), sim::CellOf(se::FactoryBackup(355)));
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_137"), QStringLiteral("TxtMsg_140")}));
    EXPECT_EQ(storeCount(), 1);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The restore says the factory copy is back only once its store was answered.
TEST_P(ElchWindowTest, FactoryRestoreWhoseStoreIsLostIsTold) {
    const sim::Cell held = moduleCell(60);
    ASSERT_NE(held, sim::CellOf(se::FactoryBackup(0)));
    frmVyrnElch& w = open();
    sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = 2, .command = 0});
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command6_Click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_137"), QStringLiteral("TxtMsg_049")}));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    window->CloseByProgram();
    window.reset();
    sim.powerCycle(0);
    EXPECT_EQ(moduleCell(60), held) << "the module keeps its settings";
}

TEST_P(ElchWindowTest, FactoryRestoreThatFailsNeitherReloadsNorStores) {
    const sim::Cell held = moduleCell(63);
    frmVyrnElch& w = open();
    // The fourth write of the copy never reaches the module.
    sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = 2, .command = 19, .after = 3});
    ctx.ui().queueAnswer(MsgResult::Yes);
    w.Command6_Click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_137"), QStringLiteral("TxtMsg_049")}))
        << "the failure is told";
    EXPECT_EQ(storeCount(), 0);
    // Three cells copied, the fourth tried twice, then the four put back as they were, the last first
    // (the fourth may have reached the module all the same).
    EXPECT_EQ(cellWrites(), (std::vector<int>{60, 61, 62, 63, 63, 63, 62, 61, 60}));
    EXPECT_EQ(moduleCell(63), held);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// A restore whose 151st copy read goes unanswered says so; the matrix the user then saves ends with a
// store, and after a power cycle the module holds its settings as before or the whole factory copy, never
// the copy up to the lost read and the old settings after it.
TEST_P(ElchWindowTest, ARestoreStoppedHalfWayLeavesNothingTheNextSaveKeeps) {
    int readsBefore = 0; // the reads of the cells the copy overwrites, made before its first write
    ExpectNothingOfAHalfAction(sim, 0, Slot, [&](bool lose) {
        // The module, as the dispatcher points at it (the closed window went back to slot 0).
        ls().CurrentSlot = Slot;
        ls().CurrentAddress = Slot;
        frmVyrnElch& w = open();
        if (lose)
            sim.addStandingFault(
                {.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = readsBefore + 150});
        ctx.ui().queueAnswer(MsgResult::Yes);
        w.Command6_Click();
        sim.clearFaults();
        const std::vector<QByteArray> frames = sim.frameBytes();
        if (!lose) {
            const auto firstWrite = std::find_if(frames.begin(), frames.end(), [](const QByteArray& f) { return f.at(0) == 19; });
            readsBefore = int(std::count_if(frames.begin(), firstWrite, [](const QByteArray& f) { return f.at(0) == 17; }));
        }
        EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_049")), lose);
        ctx.ui().clearShown();
        w.Command9_Click(); // the matrix saved
        // Every cell the copy wrote went back as it was: the save goes through.
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
        window->CloseByProgram();
        window.reset();
        return frames;
    });
}

// ---- The gas-type dialog ----

class GasTypeDialogTest : public ElchWindowTest {
protected:
    // Opens the window, then the dialog for the channel as the window does, and leaves it open.
    frmTypElch& dialogFor(int ch) {
        frmVyrnElch& w = window ? *window : open();
        ctx.ui().setModalHandler([this](QWidget* d) { dialog = qobject_cast<frmTypElch*>(d); });
        w.CmdTypGazu_Click(ch);
        EXPECT_NE(dialog, nullptr);
        sim.clearFrames();
        return *dialog;
    }
    frmTypElch* dialog = nullptr;
};

TEST_P(GasTypeDialogTest, PresetFromTheChannel) {
    struct Case {
        int ch;
        int option;
        int unit;
        int dpIndex;
    };
    // CO (code 9, ppm, dp 0); no gas (255); "HF" (code 45, %, dp 255).
    setModuleCell(ChannelBlockCell(6, 0), {45, 0, 1, 255});
    for (const Case c : {Case{0, 0, 0, 1}, Case{5, 9, 0, 1}, Case{6, 36, 1, 0}}) {
        frmTypElch& d = dialogFor(c.ch);
        EXPECT_EQ(d.SelectedGasOption(), c.option) << "channel " << c.ch;
        EXPECT_TRUE(d.Option2[c.unit]->isChecked()) << "channel " << c.ch;
        EXPECT_EQ(d.Combo1->currentIndex(), c.dpIndex) << "channel " << c.ch;
        EXPECT_EQ(d.Text4->text(), QString::number(se::Range(c.ch)));
        EXPECT_EQ(d.Text5->text(), QString::number(se::CoCorrection(c.ch)));
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral(", Channel #") + QString::number(c.ch)));
        d.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opened from the window and saved without an edit, the dialog leaves every cell of the channel as the
// module holds it: a code none of its options or items stands for, and values beyond what a typed value
// may be, go back as read (after a power cycle too).
TEST_P(GasTypeDialogTest, ASaveWithoutAnEditKeepsWhatTheChannelHolds) {
    const int ch = 4;
    struct Case {
        const char* name;
        int cell;
        sim::Cell held;
        std::function<bool(frmTypElch&)> shows;
    };
    const auto any = [](frmTypElch&) { return true; };
    const Case cases[] = {
        {"decimal code 5", elch::DescriptorCell(ch), {9, 0, 0, 5},
         [](frmTypElch& d) { return d.Combo1->currentIndex() == -1; }},
        {"unit code 2", elch::DescriptorCell(ch), {9, 0, 2, 1},
         [](frmTypElch& d) { return !d.Option2[0]->isChecked() && !d.Option2[1]->isChecked(); }},
        {"gas 20", elch::DescriptorCell(ch), {20, 0, 0, 1}, [](frmTypElch& d) { return d.SelectedGasOption() == -1; }},
        {"range bytes 1 and 2 set", elch::RangeCell(ch), {7, 8, 0x10, 0x81}, any},
        {"CO correction 40000", elch::CoCorrectionCell(ch), {0x40, 0x9C, 3, 4}, any},
    };
    const std::vector<int> written{elch::DescriptorCell(ch), elch::RangeCell(ch), elch::ZeroShiftCell(ch),
                                   elch::CoCorrectionCell(ch)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModule(20, 7); // the closed window went back to the central unit
        setModuleCell(c.cell, c.held);
        std::map<int, sim::Cell> before;
        for (int n : written)
            before[n] = moduleCell(n);
        frmTypElch& d = dialogFor(ch);
        EXPECT_TRUE(c.shows(d)) << "shown as no option";
        EXPECT_TRUE(d.OKButton->isEnabled());
        d.OKButton->click();
        EXPECT_TRUE(d.isHidden()) << "saved";
        dialog = nullptr;
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        for (int n : written)
            EXPECT_EQ(CellText(moduleCell(n)), CellText(before[n])) << "cell " << n;
    }
}

TEST_P(GasTypeDialogTest, SaveWritesEachSettingInOrderAndStores) {
    frmTypElch& d = dialogFor(1);
    d.Option1[frmTypElch::HfIndex]->setChecked(true);
    d.Option2[1]->setChecked(true);
    d.Combo1->setCurrentIndex(0);
    d.Text4->setText(QStringLiteral("-5"));
    d.Text1->setText(QStringLiteral("200"));
    d.Text5->setText(QStringLiteral("300"));
    d.OKButton_Click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"19:273", "16:61:0", "16:272:2", "19:283", "16:272:3",
                                                       "16:272:0", "0"}));
    EXPECT_EQ(moduleCell(273), (sim::Cell{0, 0, 251, 127})) << "a range of -5";
    EXPECT_EQ(moduleCell(61)[0], 200);
    EXPECT_EQ(moduleCell(272), (sim::Cell{45, 0, 1, 255}));
    EXPECT_EQ(moduleCell(283), (sim::Cell{44, 1, 0, 0}));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_080")});
    EXPECT_EQ(window->Text1[1]->text(), ElectrochemicalGasName(45)) << "the open window's gas box";
    EXPECT_EQ(window->reads<ModuleServiceState>().ChannelGasCodes[1], 45) << "the window's own";
    EXPECT_TRUE(d.isHidden()) << "closed after the save";
}

// Electrochemical modules in slots 1 and 2, a window open on each: the gas saved through the dialog that
// the window of slot 1 opened shows in that window; the window of slot 2 keeps the gas its module holds.
TEST_P(GasTypeDialogTest, TheSavedGasShowsInTheWindowThatOpenedTheDialogOnly) {
    frmVyrnElch& w = open();
    sim::ElectrochemicalModule(units, 0, 2, 20, 7);
    ls().UnitTable[0][2][0] = 33;
    ls().UnitVersionNumbers[0][2] = {20, 7, 0};
    QPointer<frmVyrnElch> beside =
        qobject_cast<frmVyrnElch*>(ctx.windows().load(QStringLiteral("frmVyrnElch"), nullptr, UnitAt(0, 2)));
    ASSERT_NE(beside, nullptr);
    beside->Command4_Click();
    const QString besideGas = beside->Text1[1]->text();
    ASSERT_NE(besideGas, ElectrochemicalGasName(45));

    frmTypElch& d = dialogFor(1);
    d.Option1[frmTypElch::HfIndex]->setChecked(true);
    d.OKButton_Click();
    EXPECT_EQ(w.Text1[1]->text(), ElectrochemicalGasName(45)) << "the window that opened the dialog";
    EXPECT_EQ(beside->Text1[1]->text(), besideGas) << "the window of the other module";
    beside->CloseByProgram();
}

// The read after the range, zero shift or CO write is a step of the save: when it goes unanswered the
// save stops there, names the step and stores nothing, and the gas is not told as saved. The lost read
// is the step's own, by its cell: after a case's silence the next save first asks who the module is.
TEST_P(GasTypeDialogTest, AReadAfterAWriteWithoutAnAnswerStopsTheSave) {
    const struct {
        const char* step;
        int cell; // the cell the step reads back
    } cases[] = {{" (Range)", elch::RangeCell(1)}, {" (ZeroShift)", elch::ZeroShiftCell(1)},
                 {" (CO)", elch::CoCorrectionCell(1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        frmTypElch& d = dialogFor(1);
        d.Option1[frmTypElch::HfIndex]->setChecked(true);
        ctx.ui().clearShown();
        const int stores = storeCount();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .cell = c.cell});
        d.OKButton_Click();
        sim.clearFaults();
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_EQ(ctx.ui().shown().front().textKey, QStringLiteral("TxtMsg_074"));
        EXPECT_TRUE(ctx.ui().shown().front().text.endsWith(QString::fromLatin1(c.step)));
        EXPECT_EQ(storeCount(), stores);
        EXPECT_FALSE(d.isHidden()) << "the dialog stays open";
        d.close();
    }
}

TEST_P(GasTypeDialogTest, EveryBoxIsCheckedBeforeAnythingIsWritten) {
    struct Case {
        const char* box;
        const char* text;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"Text2", "2001", "TxtMsg_077", "TxtMsg_078"}, {"Text3", "2001", "TxtMsg_079", "TxtMsg_078"},
        {"Text5", "32001", "TxtMsg_079", "TxtMsg_078"}, {"Text1", "256", "TxtMsg_075", "TxtMsg_076"},
        {"Text1", "-1", "TxtMsg_075", "TxtMsg_076"},    {"Text4", "40000", "TxtMsg_077", "TxtMsg_078"},
        {"Text4", "x", "TxtMsg_077", "TxtMsg_078"},
    };
    frmTypElch& d = dialogFor(3);
    for (const Case& c : cases) {
        const QString before = d.findChild<QLineEdit*>(QString::fromLatin1(c.box))->text();
        d.findChild<QLineEdit*>(QString::fromLatin1(c.box))->setText(QString::fromLatin1(c.text));
        ctx.ui().clearShown();
        d.OKButton_Click();
        EXPECT_TRUE(sim.frameBytes().empty()) << c.box << " " << c.text;
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_EQ(ctx.ui().shown().front().textKey, QString::fromLatin1(c.first));
        EXPECT_EQ(ctx.ui().shown().front().text,
                  ctx.text(QString::fromLatin1(c.first)) + u'\n' + ctx.text(QString::fromLatin1(c.second)));
        EXPECT_FALSE(d.isHidden());
        d.findChild<QLineEdit*>(QString::fromLatin1(c.box))->setText(before);
    }
}

TEST_P(GasTypeDialogTest, AGasTheModuleDoesNotTakeKeepsTheDialogOpenWithoutStoring) {
    frmTypElch& d = dialogFor(0);
    // The module keeps its gas byte whatever is written.
    units.with([](sim::SimModel& m, sim::SimUnitParts&) {
        m.setHandler(16, [](sim::SimModel& model, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
            if (static_cast<uint8_t>(f.at(4)) == 0 && static_cast<uint8_t>(f.at(2)) == 0)
                return QByteArray(f).remove(1, 1).append('\0');
            return model.answerBuiltIn(f, line);
        });
    });
    d.Option1[3]->setChecked(true);
    d.OKButton_Click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_074")});
    EXPECT_EQ(ctx.ui().shown().front().titleKey, QStringLiteral("TxtMsg_081"));
    EXPECT_EQ(storeCount(), 0);
    EXPECT_FALSE(d.isHidden());
}

TEST_P(GasTypeDialogTest, AFailedReadBackIsAFailedCompareEvenWhereItsBytesMatch) {
    frmTypElch& d = dialogFor(0);
    d.Combo1->setCurrentIndex(0); // code 255, as a read that gets no answer fills in
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 4}); // the read-back of the decimal point on
    d.OKButton_Click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_074")});
    EXPECT_EQ(ctx.ui().shown().front().text, ctx.text(QStringLiteral("TxtMsg_074")) + QStringLiteral(" (DP)"));
    EXPECT_EQ(storeCount(), 0);
}

TEST_P(GasTypeDialogTest, OlderDialogKeepsDeviceUnitsAndReloadsTheWindowAfterSaving) {
    frmVyrnElch& w = open();
    auto* d = qobject_cast<diaTypElch*>(ctx.windows().load(QString::fromLatin1(WindowName::diaTypElch), &w));
    ASSERT_NE(d, nullptr);
    d->Tag = 2;
    d->sngRange = 1234;
    d->sngZeroShift = 5;
    d->Option3[3]->setChecked(true); // 0.01
    d->Option2[1]->setChecked(true);
    d->ShowScaledValues();
    EXPECT_EQ(d->Text4->text(), inLocale("12.34"));
    EXPECT_EQ(d->Text1->text(), inLocale("0.05"));
    EXPECT_EQ(d->lblUnit[0]->text(), QStringLiteral("%"));
    d->Text4->setText(QStringLiteral("20"));
    d->Text4_LostFocus();
    EXPECT_FLOAT_EQ(d->sngRange, 2000);
    EXPECT_EQ(d->Text4->text(), inLocale("20.00"));

    d->Option1[4]->setChecked(true); // H2S
    d->Text1->setText(QStringLiteral("7"));
    d->OKButton_Click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"19:289", "16:62:0", "16:288:0", "0", "16:288:2", "16:288:3", "0"}));
    const int r = 2000 + 32768;
    EXPECT_EQ(moduleCell(289), (sim::Cell{0, 0, static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(r >> 8)}));
    EXPECT_EQ(moduleCell(288), (sim::Cell{13, 0, 1, 2}));
    EXPECT_EQ(moduleCell(62)[0], 7);
    EXPECT_EQ(w.Text1[2]->text(), QStringLiteral("H2S")) << "the window reloaded";
    EXPECT_TRUE(d->isEnabled());
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// The older dialog's writes and its closing store each decide: one without an answer is told and
// the window is not read again as after a save.
TEST_P(GasTypeDialogTest, OlderDialogTellsAStepWithoutAnAnswer) {
    struct Case {
        const char* name;
        int command;
        int answered; // frames of the command answered before the lost one
    };
    const Case cases[] = {
        {"range", 19, 0},
        {"zero shift", 16, 0},
        {"closing store", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmVyrnElch& w = open();
        auto* d = qobject_cast<diaTypElch*>(ctx.windows().load(QString::fromLatin1(WindowName::diaTypElch), &w));
        ASSERT_NE(d, nullptr);
        d->Tag = 2;
        d->sngRange = 1234;
        d->Option3[3]->setChecked(true);
        d->ShowScaledValues();
        d->Option1[4]->setChecked(true); // H2S
        d->Text1->setText(QStringLiteral("7"));
        ctx.ui().clearShown();
        sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = 2, .command = c.command, .after = c.answered});
        d->OKButton_Click();
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
        d->close();
        window->CloseByProgram();
        window.reset();
        useModule(20, 7);
    }
}

TEST(GasTypeOptions, CodesAndOptions) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(frmTypElch::GasCodeOfOption(i), i + 9);
        EXPECT_EQ(frmTypElch::OptionOfGasCode(i + 9), i);
    }
    EXPECT_EQ(frmTypElch::GasCodeOfOption(frmTypElch::NoGasIndex), 255);
    EXPECT_EQ(frmTypElch::OptionOfGasCode(255), frmTypElch::NoGasIndex);
    EXPECT_EQ(frmTypElch::GasCodeOfOption(frmTypElch::HfIndex), 45);
    EXPECT_EQ(frmTypElch::OptionOfGasCode(45), frmTypElch::HfIndex);
    for (int code : {8, 18, 44, 46, 254})
        EXPECT_FALSE(frmTypElch::OptionOfGasCode(code)) << code;
    EXPECT_EQ(frmTypElch::DpCodeOfIndex(0), 255);
    EXPECT_EQ(frmTypElch::DpCodeOfIndex(4), 3);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, ElchWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, GasTypeDialogTest, ::testing::ValuesIn(TestLocales), LocaleName);
