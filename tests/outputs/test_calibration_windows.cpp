// The two output calibration windows offscreen against the simulated analyser: the opening read and
// what a failed one leaves, the checks before a save in every link mode, a broken save, forcing,
// closing, the lock time and the layouts by unit type.
#include "CalibrationFixture.h"
#include "FileLimits.h"
#include "OddFiles.h"
#include "core/IniFiles.h"
#include "core/WindowKit.h"
#include "link/UnitOverrideAt.h"
#include "link/UnitRoute.h"
#include "outputs/frmServiceAnaOut.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <functional>

namespace tervo::test {
namespace {

class CalibrationWindowTest : public CalibrationTest {
protected:
    void TearDown() override {
        delete window.data();
        QCoreApplication::processEvents();
    }

    // A central unit of type 230 with measured variables and the calibration cells, no output sourced.
    void centralUnit(int type = 230) {
        know(scenario.centralUnitWithTwoModules());
        calibrationCells(type);
        noSources();
    }
    void noSources() {
        sim.setCell(0, 0, 96, {255, 255, 255, 255});
        sim.setCell(0, 0, 97, {255, 255, 255, 255});
    }

    template <class W = frmServiceAnaOut> W* open() {
        auto* w = new W(ctx, nullptr);
        window = w;
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // Writes to the unit (commands 0, 16, 18, 19) and module memory writes since the frames were cleared.
    size_t writesSeen() {
        size_t n = writeFrames().size();
        for (const QByteArray& f : moduleFrames())
            n += static_cast<uint8_t>(f.at(0)) == 6 ? 1 : 0;
        return n;
    }

    void grab(const QString& name) {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots"));
        window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots/") + name + QStringLiteral(".png"));
    }

    QPointer<frmServiceAnaOut> window;
};

// The engineering recording on a full disk, or with a FIFO where its file goes (a reader waiting at
// its other end): the box "TxtMsg_061" gives the error number and the reason, naming the file, and
// nothing goes into the FIFO.
TEST_F(CalibrationWindowTest, AnEngineeringRecordingThatCannotBeWrittenShowsTheError) {
    centralUnit();
    frmServiceAnaOut* w = open();
    ctx.dict().insert(QStringLiteral("TxtMsg_061"), QStringLiteral("The file could not be written"));
    w->Text7->setText(QStringLiteral("output 1 at 4 mA"));
    const QString path = dataDir.filePath(QStringLiteral("results/Recording_U.csv"));
    ASSERT_TRUE(QDir().mkpath(dataDir.filePath(QStringLiteral("results"))));
    const auto told = [&](const QString& reason, const std::function<void()>& click) {
        ctx.ui().clearShown();
        click();
        ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_061")});
        const QString box = ctx.ui().shown().first().text;
        EXPECT_TRUE(box.startsWith(QStringLiteral("The file could not be written, Err:"))) << box.toStdString();
        EXPECT_TRUE(box.contains(path)) << box.toStdString();
        EXPECT_TRUE(box.contains(reason)) << box.toStdString();
    };
    told(QString::fromLocal8Bit(std::strerror(EFBIG)), [&] {
        const FileSizeLimit fullDisk(8);
        w->Command4_Click();
    });
    ASSERT_TRUE(QFile::remove(path));
    const OddTargetFile fifo(FifoWithAReader, path);
    ASSERT_TRUE(fifo.made());
    told(QLatin1String(FifoWithAReader.kind), [&] { w->Command4_Click(); });
    EXPECT_TRUE(fifo.nothingCameThrough());
}

TEST_F(CalibrationWindowTest, OpensOnTheUnitsValuesAndSavesTheEditedOnes) {
    centralUnit();
    frmServiceAnaOut* w = open();
    grab(QStringLiteral("frmServiceAnaOut"));
    ASSERT_TRUE(w->readComplete());
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_EQ(w->Text1[4]->text(), QStringLiteral("101")); // I1 is device output 1
    EXPECT_EQ(w->Text2[1]->text(), QStringLiteral("4002"));
    EXPECT_EQ(w->Text3[4]->text(), QStringLiteral("-100"));
    EXPECT_EQ(w->Combo3->currentIndex(), 1);
    EXPECT_TRUE(w->Option0[2 * 4 + 1]->isChecked()); // flag 1 on a current output: 4..20 mA
    EXPECT_TRUE(w->Option0[1]->isChecked()); // flag 0 on U1: 0..10 V

    w->Text1[4]->setText(QStringLiteral("1234"));
    w->Text4[0]->setText(QStringLiteral("-5"));
    w->Option0[0]->click(); // U1 to 0..5 V
    sim.clearFrames();
    ctx.ui().clearShown();
    w->Command3->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_050")});
    const std::vector<QByteArray> writes = writeFrames();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), Store());
    EXPECT_EQ(sim.cell(0, 0, 82), (sim::Cell{0xD2, 0x04, 0xA1, 0x0F})); // 1234 and 4001
    EXPECT_EQ(sim.cell(0, 0, 81)[2] | (sim.cell(0, 0, 81)[3] << 8), 32768 - 5);
    EXPECT_EQ(sim.cell(0, 0, 98)[0], 1);
    // The save is followed by a new read.
    EXPECT_EQ(sim.frameBytes().back(), R17(99));
}

TEST_F(CalibrationWindowTest, AFailedOpeningReadShowsDashesAndKeepsSaveDisabled) {
    centralUnit();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 0});
    frmServiceAnaOut* w = open();
    EXPECT_FALSE(w->readComplete());
    EXPECT_FALSE(w->Command3->isEnabled());
    for (int p = 0; p < 8; ++p) {
        for (QLineEdit* box : {w->Text1[p], w->Text2[p], w->Text3[p], w->Text4[p]})
            EXPECT_EQ(box->text(), QStringLiteral("---"));
    }
    // A refresh that reads the unit whole enables Save again.
    sim.clearFaults();
    w->Command1->click();
    EXPECT_TRUE(w->readComplete());
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("100"));
}

TEST_F(CalibrationWindowTest, ABadBoxRefusesTheSaveWithNothingWrittenInEveryLinkMode) {
    for (const auto& [direct, tunnel] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true},
                                         std::pair{true, true}}) {
        for (const auto& [box, text] : {std::pair{1, "65536"}, std::pair{2, "-1"}, std::pair{1, "x"},
                                        std::pair{3, "9999999"}, std::pair{4, "abc"}}) {
            // With both flags only the points are saved: a bad range box does not matter there.
            if (direct && tunnel && box >= 3)
                continue;
            SCOPED_TRACE(testing::Message() << "direct " << direct << " tunnel " << tunnel << " box " << box << " "
                                            << text);
            centralUnit();
            linkModes(direct, tunnel);
            frmServiceAnaOut* w = open();
            ASSERT_TRUE(w->readComplete());
            std::array<QLineEdit*, 8>* boxes[] = {nullptr, &w->Text1, &w->Text2, &w->Text3, &w->Text4};
            (*boxes[box])[6]->setText(QString::fromLatin1(text));
            sim.clearFrames();
            sim.configure([](sim::SimModel& m) { m.shortFrames.clear(); });
            ctx.ui().clearShown();
            w->Command3->click();
            EXPECT_EQ(writesSeen(), 0u);
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_052")});
            EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
            delete window.data();
        }
    }
}

TEST_F(CalibrationWindowTest, AWriteFailureIsReportedAndNeverAsSuccess) {
    for (const bool tunnel : {false, true}) {
        SCOPED_TRACE(tunnel);
        centralUnit();
        linkModes(false, tunnel);
        frmServiceAnaOut* w = open();
        ASSERT_TRUE(w->readComplete());
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = tunnel ? 14 : 18, .after = 3});
        sim.clearFrames();
        ctx.ui().clearShown();
        w->Command3->click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_052")});
        for (const QByteArray& f : writeFrames())
            EXPECT_NE(f, Store());
        EXPECT_TRUE(w->Command1->isEnabled());
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        sim.clearFaults();
        delete window.data();
    }
}

TEST_F(CalibrationWindowTest, TheCurrentOnlyWindowForcesSourcedOutputsToZeroOnOpeningAndReleasesThemOnClosing) {
    centralUnit();
    sim.setCell(0, 0, 96, {1, 255, 255, 255}); // I5: device output 0
    sim.setCell(0, 0, 97, {255, 1, 255, 255}); // I3: device output 5
    sim.clearFrames();
    frmServiceAnaOut* w = open<frmServiceAnaOutIonly>();
    std::vector<QByteArray> forcing;
    for (const QByteArray& f : sim.frameBytes()) {
        if (static_cast<uint8_t>(f.at(0)) == 10)
            forcing.push_back(f);
    }
    EXPECT_EQ(forcing, (std::vector<QByteArray>{F10(0, 129, 0), F10(5, 129, 0)}));
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("200")); // I5's points in cell 154

    sim.clearFrames();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(writeFrames(), (std::vector<QByteArray>{W19(100, 0, 0, 0, 0), W19(101, 0, 0, 0, 0)}));
}

TEST_F(CalibrationWindowTest, LockingForcesTheTypedValueAndUnlockingReleasesEveryOutput) {
    centralUnit();
    frmServiceAnaOut* w = open();
    w->Check2[1]->click(); // U2, device output 2
    EXPECT_TRUE(w->Text5[1]->isVisible());
    EXPECT_FALSE(w->btnChannel[1]->isVisible());
    w->Text5[1]->setText(QStringLiteral("5000"));
    EXPECT_EQ(w->Text5[1]->text(), QStringLiteral("5000")) << "a value being typed is not limited on its way";
    emit w->Text5[1]->editingFinished();
    EXPECT_EQ(w->Text5[1]->text(), QStringLiteral("4095")); // "Digs" holds the box to 0..4095
    sim.clearFrames();
    QTest::keyClick(w->Text5[1], Qt::Key_Return);
    w->Command8[1]->click();
    EXPECT_EQ(w->Text2[1]->text(), QStringLiteral("4095"));
    w->Check2[1]->click();
    EXPECT_EQ(sim.frameBytes(), (std::vector<QByteArray>{F10(2, 129, 4095), W19(100, 0, 0, 0, 0), W19(101, 0, 0, 0, 0)}));
    EXPECT_TRUE(w->btnChannel[1]->isVisible());

    // A click on an arrow steps the value once; letting go of the mouse forces the new value.
    w->Check2[1]->click();
    sim.clearFrames();
    QToolButton* down = w->UpDown1[1]->findChildren<QToolButton*>().at(1);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(w->Text5[1]->text(), QStringLiteral("4094"));
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{F10(2, 129, 4094)});
}

// A lock the unit did not take is told, and the box shows the output as free again, with the panel's
// settings controls; a lock the unit answered stays.
TEST_F(CalibrationWindowTest, ALockTheUnitDidNotTakeIsToldAndTheBoxGoesBack) {
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "the forcing is lost" : "the forcing is answered");
        centralUnit();
        frmServiceAnaOut* w = open();
        ctx.ui().clearShown();
        if (lost)
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 10});
        w->Check2[1]->click();
        sim.clearFaults();
        EXPECT_EQ(w->Check2[1]->isChecked(), !lost);
        EXPECT_EQ(w->Text5[1]->isVisible(), !lost);
        EXPECT_EQ(w->btnChannel[1]->isVisible(), lost);
        EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_006")), lost);
        delete window.data();
    }
}

// The output mode of units 144 and 152 is taken when the unit answers its write and its store: the
// other option then holds over a power cycle. Otherwise the failure is told and the options show
// what the unit holds.
TEST_F(CalibrationWindowTest, TheOutputModeOptionsShowWhatTheUnitHolds) {
    struct Case {
        const char* name;
        int lostCommand; // -1: nothing is lost
    };
    for (const Case& c : {Case{"the write is lost", 16}, Case{"the store is lost", 0}, Case{"both answered", -1}}) {
        SCOPED_TRACE(c.name);
        centralUnit(144); // cell 79 holds 0: the voltage output
        frmServiceAnaOut* w = open();
        ASSERT_TRUE(w->optPaDrel[0]->isChecked());
        ctx.ui().clearShown();
        if (c.lostCommand >= 0)
            sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = 2, .command = c.lostCommand});
        w->optPaDrel[1]->click();
        sim.clearFaults();
        const bool taken = c.lostCommand < 0;
        EXPECT_EQ(w->optPaDrel[1]->isChecked(), taken);
        EXPECT_EQ(w->optPaDrel[0]->isChecked(), !taken);
        EXPECT_EQ(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_052")), !taken);
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, 79)[0], taken ? 1 : 0);
        delete window.data();
    }
}

// On a network the point captions follow the window's own unit: a central unit of type 224 with
// firmware 15.0.4 or later has its low voltage point at 100 mV, whatever unit the link points at.
TEST_F(CalibrationWindowTest, ThePointCaptionsFollowTheWindowsOwnUnit) {
    centralUnit();
    ls().NetworkMode = true;
    ls().UnitTable[0][0][0] = 224;
    ls().UnitTable[5][0][0] = 255;
    ls().UnitVersionText[5][0] = QStringLiteral("0.0.0");
    ls().UnitVersionText[0][0] = QStringLiteral("15.0.4");
    ls().DeviceNumber = 5;
    frmServiceAnaOut* w = nullptr;
    {
        const UnitOverrideAt forUnit(ctx, UnitAt(0, 0)); // the window is opened for device 0
        w = open();
    }
    ls().DeviceNumber = 0;
    EXPECT_TRUE(w->Label1[0]->text().contains(QStringLiteral("100 m"))) << w->Label1[0]->text().toStdString();
}

// The ranges show in the decimals of their source as the window's own table rebuild found them. A
// rebuild of the shared table by another window (for another unit) that gives the source other
// decimals changes nothing of what a save with no edit writes: the unit keeps its ranges.
TEST_F(CalibrationWindowTest, ASaveWithNoEditKeepsTheRangesWhateverTableAnotherWindowBuilt) {
    centralUnit();
    sim.setCell(0, 0, 96, {3, 255, 255, 255}); // U1 follows variable 3
    const sim::Cell range = sim.cell(0, 0, 81);
    frmServiceAnaOut* w = open();
    ASSERT_TRUE(w->readComplete());
    var(3).Decimals = var(3).Decimals == 0 ? 1 : 0;
    ctx.ui().clearShown();
    w->Command3->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_050")});
    sim.powerCycle();
    EXPECT_EQ(sim.cell(0, 0, 81), range);
}

TEST_F(CalibrationWindowTest, ClosingOnTheModulePathsLeavesTheUnitsCellsAlone) {
    centralUnit();
    linkModes(true, true);
    frmServiceAnaOut* w = open();
    EXPECT_TRUE(w->frmTimeLock->isVisible());
    sim.clearFrames();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(writeFrames().empty());
}

TEST_F(CalibrationWindowTest, ALockTimeOutside1To255GivesWayToTheKeptOne) {
    centralUnit();
    linkModes(false, true);
    frmServiceAnaOut* w = open();
    EXPECT_EQ(w->txtTimeLock->text(), QStringLiteral("10"));
    for (const auto& [typed, kept] : {std::pair{"0", "10"}, std::pair{"255", "255"}, std::pair{"256", "255"},
                                      std::pair{"x", "255"}, std::pair{"1", "1"}}) {
        w->txtTimeLock->setText(QLatin1String(typed));
        emit w->txtTimeLock->editingFinished();
        EXPECT_EQ(w->txtTimeLock->text(), QLatin1String(kept)) << typed;
        EXPECT_EQ(w->lockTime(), QString::fromLatin1(kept).toInt()) << typed;
    }
    w->txtTimeLock->setText(QStringLiteral("42"));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("AnaOutIso"), QStringLiteral("LockDIG"), QString()), QStringLiteral("42"));
}

TEST_F(CalibrationWindowTest, TheUnitTypeDecidesWhichPanelsAndFramesShow) {
    struct Case {
        int type;
        bool currentOnly;
        std::vector<int> panels;
        bool pinLayout;
        bool outputMode;
    };
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : {Case{230, false, all, true, false}, Case{40, false, {0, 4}, false, false},
                          Case{43, false, {4}, false, false}, Case{144, false, {0, 4}, false, true},
                          Case{27, false, {0, 4}, true, false}, Case{150, false, {0, 4}, true, false},
                          Case{43, true, {0, 4}, false, false}, Case{152, true, {0, 4}, false, false},
                          Case{27, true, {0, 4}, true, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " current-only " << c.currentOnly);
        centralUnit(c.type);
        frmServiceAnaOut* w = c.currentOnly ? open<frmServiceAnaOutIonly>() : open();
        std::vector<int> shown;
        for (int p = 0; p < 8; ++p) {
            if (w->frmOut1[p]->isVisible())
                shown.push_back(p);
        }
        EXPECT_EQ(shown, c.panels);
        EXPECT_EQ(w->frmPinLayout->isVisible(), c.pinLayout);
        EXPECT_EQ(w->frmPaDrel->isVisible(), c.outputMode);
        EXPECT_TRUE(CheckLayout(w).isEmpty());
        if (c.type == 144)
            grab(QStringLiteral("frmServiceAnaOut_144"));
        delete window.data();
    }
}

} // namespace
} // namespace tervo::test
