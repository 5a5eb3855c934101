// What the stand-alone analyser window and its setting dialogs save is what the unit keeps: each
// setting changed through the window's own controls, saved, the unit switched off and on, the window
// opened again. The failure tables take away one exchange at a time: of a save its answer or its
// request, of the window's opening read its answer.
#include "RoundTrip.h"
#include "SimStandalone.h"
#include "SimStandaloneSettings.h"
#include "StandaloneFixture.h"
#include "TestRoots.h"
#include "core/CoreState.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/AveragingDialogs.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/ZeroShiftDialogs.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "standalone/StandaloneDialogs.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneWindow.h"
#include "TestSupport.h"
#include "variables/VariableWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The tests drive a real window against a simulated unit on device 0. unit() prepares the unit and
// the program's state and has to come before open(), which reads the unit; close() ends each
// window. Several tests go through this sequence many times, so unit() also has to undo what the
// previous pass left.
class StandaloneRoundTrip : public InEachLocale<StandaloneUnitTest> {
protected:
    void TearDown() override {
        // The handler goes first because handlers set by the tests refer to local variables of
        // those tests. Widgets waiting for deferred deletion are then deleted while the context
        // they use still exists, and only after that does the base class take its parts down.
        ctx.ui().setModalHandler({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StandaloneUnitTest::TearDown();
    }

    // The unit of the type with its usual settings, in the unit table and at the current address, as
    // the dispatcher leaves it; a sensor list with two TCD gases, a semiconductor and a PID one. A unit
    // as new holds no cells an earlier run left half-written.
    void unit(uint8_t type) {
        // The simulated unit is replaced by a new one before anything is set, so cells changed by
        // an earlier case of the same test cannot reach this one. The list of unfinished writes
        // belongs to the program, not to the unit, and is emptied separately.
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        ctx.get<UnfinishedWrites>() = {};
        useUnit(type);
        ls().UnitTable[0][0][0] = type;
        ls().UnitTable[0][0][1] = 0;
        ctx.get<CoreState>().ServiceMode = true;
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        sim::StandaloneSettingsCells(units, 0);
        // The program folder is redirected to the temporary one, where the sensor list is written
        // next. On a repeated call emplace first ends the earlier redirection and then starts a
        // new one.
        installed.emplace(programFolder.path());
        QFile tab(QDir(programFolder.path()).filePath("Sensors.tab"));
        // The fourth field is the gas's factor, 0.50 for hydrogen and 1.50 for helium, and the
        // second its code; the tests of the extra settings count on both. The last field sorts the
        // gases by sensor.
        if (tab.open(QIODevice::WriteOnly))
            tab.write("[Sensors]\r\n0=---, 0, -, ---, -, False, ---\r\n1=Hydrogen, 40, H2, 0.50, -, True, TCD\r\n"
                      "2=Helium, 41, He, 1.50, -, False, TCD\r\n3=Methane, 60, CH4, 1.00, -, True, FIG\r\n"
                      "4=Propane, 61, C3H8, 0.55, -, True, PID\r\n");
        // Dialogs are opened by name through the window registry, so their makers must be
        // registered before a test presses a button that opens one.
        RegisterStandaloneWindows(ctx);
        RegisterModuleDialogs(ctx);
        RegisterVariableWindows(ctx);
    }
    void setCell(int n, sim::Cell c) {
        // Sets the cell as the unit would hold it after a completed save: a window opened later
        // reads it, and it survives a power cycle.
        units.with([&](sim::SimModel& m, sim::SimUnitParts&) { m.setCell(0, 0, n, c); });
    }
    sim::Cell stored(int n) {
        // Reads the stored copy, which is what a save must have changed to outlast a power cycle.
        // A value that only reached the working memory does not count here.
        return units.with([&](sim::SimModel& m, sim::SimUnitParts&) { return m.storedCell(0, 0, n); });
    }

    // Opened, with its reading stopped, as a user does before changing settings.
    StandaloneWindow* open(StandaloneVariant v) {
        auto* w = new StandaloneWindow(ctx, v);
        // The window starts its cyclic reading by itself. It is stopped so that its frames do not
        // mix with those of a save, and the messages shown so far are dropped so that a test sees
        // only its own. The caller owns the window and hands it to close().
        w->Command7_Click();
        ctx.ui().clearShown();
        return w;
    }
    static void close(StandaloneWindow* w) {
        w->CloseByProgram();
        // The deferred deletions are run after the window is gone, so nothing of it is left when
        // the next unit is set up.
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    RoundTripWindow<StandaloneWindow> windowOf(uint8_t type, StandaloneVariant v, std::function<void()> extra,
                                               std::function<void(StandaloneWindow&)> save) {
        // Packs the steps of a round trip for RunRoundTrips. The extra step runs after unit(), so
        // it can override the usual cells. The save step serves settings that share one save
        // button; where each row presses its own button, the tests pass a step that does nothing.
        return {.setUpUnit =
                    [this, type, extra] {
                        unit(type);
                        // The step may be empty, and calling an empty std::function throws.
                        if (extra)
                            extra();
                    },
                .open = [this, v] { return open(v); },
                .save = std::move(save),
                .close = &StandaloneRoundTrip::close};
    }

    // The frames sent since the last clear that write to the unit or make it store.
    int writesAndStores() {
        int n = 0;
        for (const QByteArray& f : sim.frameBytes()) {
            // The first byte is the command. It is read as unsigned because a plain char may be
            // signed. Command 0 is the store command, the one the lost-store test below takes
            // away; reads, command 17, are not counted.
            const int command = uint8_t(f.at(0));
            n += command == 0 || command == 16 || command == 18 || command == 19;
        }
        return n;
    }

    // Declared before the redirection so that it is destroyed after it: the folder still exists
    // when the redirection ends.
    QTemporaryDir programFolder;
    std::optional<ProgramFolderAt> installed; // the sensor list beside the program
};

// ---- The drive settings of frmDrupa: lamp, potentiometers, amplitude ----

TEST_P(StandaloneRoundTrip, DriveSettingsKeepWhatWasTyped) {
    using Row = RoundTripRow<StandaloneWindow>;
    // The rows below press the button of their own setting while editing, so no common save step
    // is needed.
    const auto none = [](StandaloneWindow&) {};
    RunRoundTrips<StandaloneWindow>(
        sim, 0, windowOf(41, StandaloneVariant::Drupa, {}, none),
        {
            Row{"lamp frequency, a fraction rounded to even",
                [&](StandaloneWindow& w) {
                    // 13.5 lies midway between 13 and 14 and goes to the even 14; by the same rule
                    // 12.5 would give 12. In an expected cell, -1 stands for a byte that is not
                    // compared.
                    w.txtFreq->setText(inLocale("13.5"));
                    w.Command26->click();
                },
                {{0, 65, {14, -1, -1, -1}}},
                [](StandaloneWindow& w) { EXPECT_EQ(w.txtFreq->text(), "14"); }},
            Row{"lamp pulse width",
                [](StandaloneWindow& w) {
                    // The 12 expected in byte 0 is the frequency the unit starts with. It shows
                    // that this save keeps the neighbouring byte, and that each row begins with a
                    // newly prepared unit and not with the 14 of the row above.
                    w.txtWyp->setText("200");
                    w.Command27->click();
                },
                {{0, 65, {12, 200, -1, -1}}},
                [](StandaloneWindow& w) { EXPECT_EQ(w.txtWyp->text(), "200"); }},
            Row{"both potentiometers",
                [](StandaloneWindow& w) {
                    w.txtPote[0]->setText("13");
                    w.txtPote[1]->setText("40");
                    w.Command21->click();
                },
                {{0, 71, {13, 40, -1, -1}}},
                [](StandaloneWindow& w) {
                    EXPECT_EQ(w.txtPote[0]->text(), "13");
                    EXPECT_EQ(w.txtPote[1]->text(), "40");
                }},
            Row{"amplitude of the main channel",
                [](StandaloneWindow& w) {
                    // The amplitude takes three bytes, lowest first, with 8388608 added: 1000 is 3
                    // * 256 + 232, and the offset puts 128 into the third byte.
                    w.txtAmpli[0]->setText("1000");
                    w.Command22[0]->click();
                },
                {{0, 72, {232, 3, 128, 0}}, {0, 71, {-1, -1, 85, -1}}},
                [](StandaloneWindow& w) { EXPECT_EQ(w.txtAmpli[0]->text(), "1000"); }},
        });
    // The rows share one message list, so a warning shown by the last save or its reopened window
    // would be found here.
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
}

// Each drive setting whose save loses one exchange at a time, its answer or its request: the window
// tells the mismatch or the unit holds the new value, never a silence with the old value kept; the unit
// holds the old or the new value, nothing else, and the window opened again shows what it holds.
TEST_P(StandaloneRoundTrip, ADriveSettingThatLosesAnExchangeSaysSoOrHoldsTheNewValue) {
    struct Case {
        const char* what;
        std::function<void(StandaloneWindow&)> save;
        ExpectedCell cell;
        const char* failure;
        std::function<QString(StandaloneWindow&)> shown; // the box showing byte `shownByte` of the cell
        // The byte's index in the cell, or -1 when the box shows the whole cell as a 24-bit
        // number, as the amplitude does.
        int shownByte;
        int exchanges; // the save's own: its writes, the store command and the read-back
    };
    const std::vector<Case> cases{
        {"frequency",
         [](StandaloneWindow& w) {
             w.txtFreq->setText("20");
             w.Command26->click();
         },
         {0, 65, {20, -1, -1, -1}}, "TxtMsg_p_006", [](StandaloneWindow& w) { return w.txtFreq->text(); }, 0, 3},
        {"pulse width",
         [](StandaloneWindow& w) {
             w.txtWyp->setText("200");
             w.Command27->click();
         },
         {0, 65, {-1, 200, -1, -1}}, "TxtMsg_p_006", [](StandaloneWindow& w) { return w.txtWyp->text(); }, 1, 3},
        {"potentiometers",
         [](StandaloneWindow& w) {
             // Two boxes share one button and one cell. The save has four exchanges, one more than
             // the lamp settings: two writes, the store command and the read-back.
             w.txtPote[0]->setText("13");
             w.txtPote[1]->setText("40");
             w.Command21->click();
         },
         {0, 71, {13, 40, -1, -1}}, "TxtMsg_006", [](StandaloneWindow& w) { return w.txtPote[0]->text(); }, 0, 4},
        // The window starts the reading after an amplitude save, so only the save's own exchanges
        // are lost.
        {"amplitude",
         [](StandaloneWindow& w) {
             w.txtAmpli[0]->setText("1000");
             w.Command22[0]->click();
         },
         {0, 72, {232, 3, 128, -1}}, "TxtMsg_006", [](StandaloneWindow& w) { return w.txtAmpli[0]->text(); }, -1, 4},
    };
    for (const Case& c : cases) {
        FailEachSaveExchange(
            sim, ctx.ui(),
            {.what = c.what,
             .run =
                 [&](const std::function<void()>& armed) {
                     unit(41);
                     StandaloneWindow* w = open(StandaloneVariant::Drupa);
                     // The loss is armed only once the window is open, so the opening reads go
                     // through and frames are counted from the save's first one.
                     armed();
                     c.save(*w);
                     close(w);
                 },
             .cells = {c.cell},
             .failure = {QLatin1String(c.failure)},
             .success = {},
             .lose =
                 [&](const std::vector<QByteArray>& frames) {
                     // The window may send more frames than the save's own, so this is a lower
                     // limit, and only the first ones are put on the list of exchanges to lose.
                     EXPECT_GE(int(frames.size()), c.exchanges);
                     std::vector<int> out;
                     for (int n = 0; n < c.exchanges; ++n)
                         out.push_back(n);
                     return out;
                 },
             .check =
                 [&](const SaveAttempt&) {
                     StandaloneWindow* w = open(StandaloneVariant::Drupa);
                     // After a lost exchange both the old and the new value are allowed, so the
                     // window is compared with what the unit holds now and not with the typed
                     // value.
                     const sim::Cell held = stored(c.cell.cell);
                     const QString expected = c.shownByte < 0 ? QString::number(DecodeS24(held))
                                                              : QString::number(held[std::size_t(c.shownByte)]);
                     EXPECT_EQ(c.shown(*w), expected) << "opened again, the window shows what the unit holds";
                     close(w);
                 }});
    }
}

// ---- The extra settings of frmTCD and frmVorido ----

TEST_P(StandaloneRoundTrip, ExtraSettingsKeepWhatWasTyped) {
    using Row = RoundTripRow<StandaloneWindow>;
    const auto save = [](StandaloneWindow& w) { w.btnSaveFactor->click(); };
    const auto decimals = [this](uint8_t dp) {
        // Returns the step instead of doing it, because the table is built before unit() has run.
        // Only byte 3 of cell 256, the decimal code, is replaced; the other three are settings of
        // their own and keep their values.
        return [this, dp] {
            const sim::Cell d = stored(256);
            setCell(256, {d[0], d[1], d[2], dp});
        };
    };
    struct Table {
        const char* what;
        uint8_t type;
        StandaloneVariant variant;
        std::function<void()> extra;
        std::vector<Row> rows;
    };
    const std::vector<Table> tables{
        {"frmTCD, no decimals", 44, StandaloneVariant::Tcd, {},
         {
             Row{"the four options",
                 [](StandaloneWindow& w) {
                     // The unit starts with flag 8, reporting below zero, set. The first click
                     // takes it out, and the other two add 4 and 16, which makes 20. Flag 2, the
                     // correction factor, stays clear.
                     w.chbBelowZero->click();
                     w.chbOverRange->click();
                     w.chbUseSinglePoint->click();
                 },
                 {{0, 30, {4 + 16, -1, -1, -1}}},
                 [](StandaloneWindow& w) {
                     EXPECT_FALSE(w.chbBelowZero->isChecked());
                     EXPECT_TRUE(w.chbOverRange->isChecked());
                     EXPECT_TRUE(w.chbUseSinglePoint->isChecked());
                     EXPECT_FALSE(w.chbUseCorrFactor->isChecked());
                 }},
             Row{"error values",
                 [](StandaloneWindow& w) {
                     // Cell 59 holds the value for over range first and the one for below zero
                     // second, each lowest byte first with 32768 added: 250 gives 33018 or 0x80FA,
                     // and -7 gives 32761 or 0x7FF9.
                     w.txtErrBelow->setText("-7");
                     w.txtErrOver->setText("250");
                 },
                 {{0, 59, {0xFA, 0x80, 0xF9, 0x7F}}},
                 [](StandaloneWindow& w) {
                     EXPECT_EQ(w.txtErrBelow->text(), "-7");
                     EXPECT_EQ(w.txtErrOver->text(), "250");
                 }},
             Row{"the two gases, the factor following them",
                 [](StandaloneWindow& w) {
                     w.cboGazMie->setCurrentIndex(1); // Hydrogen, 0.50
                     // Changing the index from code does not send the signal for a user's choice,
                     // so it is sent by hand; the factor follows the gases on that signal. With
                     // hydrogen in both boxes it is 0.50 / 0.50 = 1.000, held as 1000 or 0x03E8.
                     emit w.cboGazMie->activated(1);
                 },
                 {{0, 126, {40, 0, 40, 0}}, {0, 127, {0xE8, 0x03, 0, 0}}},
                 [](StandaloneWindow& w) {
                     EXPECT_EQ(w.cboGazMie->currentText(), "Hydrogen");
                     EXPECT_EQ(w.cbGazKal->currentText(), "Hydrogen");
                     EXPECT_EQ(w.txtCorrFactor->text(), inLocale("1.000"));
                     EXPECT_FALSE(w.btnSaveFactor->property("changesMarked").toBool());
                 }},
             Row{"a factor typed by the user",
                 [](StandaloneWindow& w) {
                     // Ticking the box adds flag 2 to the 8 already there. The factor is held in
                     // thousandths, so 2.125 becomes 2125 or 0x084D.
                     w.chbUseCorrFactor->click();
                     w.txtCorrFactor->setText(inLocale("2.125"));
                 },
                 {{0, 30, {8 + 2, -1, -1, -1}}, {0, 127, {0x4D, 0x08, 0, 0}}},
                 [](StandaloneWindow& w) {
                     EXPECT_TRUE(w.chbUseCorrFactor->isChecked());
                     EXPECT_EQ(w.txtCorrFactor->text(), inLocale("2.125"));
                 }},
         }},
        {"frmTCD, one decimal", 44, StandaloneVariant::Tcd, decimals(1),
         {
             Row{"error values with a fraction",
                 [](StandaloneWindow& w) {
                     w.txtErrBelow->setText(inLocale("-2.5"));
                     // With one decimal the unit holds tenths. 25.55 does not fit that step, so
                     // the window opened again shows the rounded 25.6 and not what was typed.
                     w.txtErrOver->setText(inLocale("25.55"));
                 },
                 // over 255.5 rounds to 256: 33024; below -25: 32743
                 {{0, 59, {0x00, 0x81, 0xE7, 0x7F}}},
                 [](StandaloneWindow& w) {
                     EXPECT_EQ(w.txtErrBelow->text(), inLocale("-2.5"));
                     EXPECT_EQ(w.txtErrOver->text(), inLocale("25.6"));
                 }},
         }},
        {"frmVorido, decimal code 255", 47, StandaloneVariant::Vorido,
         [this, decimals] {
             // The first call makes the step and the second runs it. The cells must be set before
             // the window opens, as the boxes are filled from them.
             decimals(255)();
             setCell(126, {60, 0, 60, 0}); // methane, a gas of its lists
         },
         {
             Row{"error values taken unscaled",
                 [](StandaloneWindow& w) {
                     // Code 255 is no number of decimals, so the values go in as typed: 120 gives
                     // 32888 or 0x8078, and -3 gives 32765 or 0x7FFD. The save must also leave the
                     // code itself at 255.
                     w.txtErrBelow->setText("-3");
                     w.txtErrOver->setText("120");
                 },
                 {{0, 59, {0x78, 0x80, 0xFD, 0x7F}}, {0, 256, {-1, -1, -1, 255}}, {0, 126, {60, 0, 60, 0}}},
                 [](StandaloneWindow& w) {
                     EXPECT_EQ(w.txtErrBelow->text(), "-3");
                     EXPECT_EQ(w.txtErrOver->text(), "120");
                 }},
         }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        RunRoundTrips<StandaloneWindow>(sim, 0, windowOf(t.type, t.variant, t.extra, save), t.rows);
    }
}

// Gas codes no record of "Sensors.tab" names show for what they are, and a save with no edit writes
// them back as the unit holds them, with the factor as held (one above what may be typed too), whether
// the factor is typed or follows the gases.
TEST_P(StandaloneRoundTrip, ExtraSettingsSavedWithoutAnEditKeepGasCodesWithoutARecord) {
    struct Case {
        const char* what;
        uint8_t flags;
    };
    for (const Case& c : {Case{"use corr. factor ticked", 2 + 8}, Case{"factor from the gases", 8}}) {
        SCOPED_TRACE(c.what);
        unit(44);
        setCell(30, {c.flags, 0, 0, 0});
        setCell(126, {0xE7, 0x03, 0xE7, 0x03}); // 999 and 999
        // 70000 thousandths do not fit into two bytes, whose limit is 65535, so the save has to
        // carry the third byte of the factor as well.
        setCell(127, {0x70, 0x11, 0x01, 0x00}); // 70.000
        std::map<int, sim::Cell> before;
        // These are the four cells that hold the extra settings. They are noted before the window
        // opens, so a change made by opening it would also be found.
        for (int n : {30, 59, 126, 127})
            before[n] = stored(n);
        StandaloneWindow* w = open(StandaloneVariant::Tcd);
        EXPECT_EQ(w->cbGazKal->currentText(), "??? (999)");
        EXPECT_EQ(w->cboGazMie->currentText(), "??? (999)");
        EXPECT_EQ(w->txtCorrFactor->text(), inLocale("70.000"));
        EXPECT_FALSE(w->btnSaveFactor->property("changesMarked").toBool());
        // A code without a record gets an entry of its own in the list. Showing the settings again
        // after the save must find that entry and not add a second one.
        const int entries = w->cbGazKal->count();
        sim.clearFrames();
        w->btnSaveFactor->click();
        // Six writes and one store command. The count proves that the save really went out:
        // unchanged cells alone would also be the result of a save that did nothing.
        EXPECT_EQ(writesAndStores(), 7) << "saved";
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
        EXPECT_EQ(w->cbGazKal->currentText(), "??? (999)") << "shown again after the save";
        EXPECT_EQ(w->cbGazKal->count(), entries) << "one entry of its own, not one more";
        close(w);
        // Switching the unit off and on leaves only what was stored, so the comparison covers the
        // stored bytes and not the working memory.
        sim.powerCycle(0);
        for (const auto& [n, held] : before)
            EXPECT_EQ(CellText(stored(n)), CellText(held)) << "cell " << n;
    }
}

// The extra settings' save losing each of its exchanges, its answer or its request: "TxtMsg_006" every
// time, and the unit keeps its old settings unless the store command was carried out.
TEST_P(StandaloneRoundTrip, ExtraSettingsThatLoseAnExchangeSaySoAndStoreNothingElse) {
    // The edit touches the flags, an error value and the gases with their factor, so the state
    // before and the state after can be told apart.
    const auto edit = [](StandaloneWindow& w) {
        w.chbOverRange->click();
        w.txtErrBelow->setText("-2");
        w.cboGazMie->setCurrentIndex(1);
        emit w.cboGazMie->activated(1);
    };
    const std::vector<int> cells{30, 59, 126, 127};
    const auto held = [&] {
        std::vector<ExpectedCell> out;
        for (int c : cells) {
            const sim::Cell b = stored(c);
            // All four bytes are named, so a change in a byte the edit does not touch is noticed
            // as well.
            out.push_back({0, c, {b[0], b[1], b[2], b[3]}});
        }
        return out;
    };
    unit(44);
    const std::vector<ExpectedCell> before = held();
    {
        // A first save without any loss supplies the expected cells, so the bytes need not be
        // written out here. The power cycle that follows makes sure they are the stored ones.
        StandaloneWindow* w = open(StandaloneVariant::Tcd);
        edit(*w);
        w->btnSaveFactor->click();
        close(w);
    }
    sim.powerCycle(0);
    const std::vector<ExpectedCell> after = held();
    // An index counted from 0: the writes are frames 0 to 5.
    constexpr int Store = 6; // six writes, then the store command
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "extra settings",
         .run =
             [&](const std::function<void()>& armed) {
                 unit(44);
                 StandaloneWindow* w = open(StandaloneVariant::Tcd);
                 edit(*w);
                 armed();
                 w->btnSaveFactor->click();
                 close(w);
             },
         .cells = after,
         .failure = {"TxtMsg_006"},
         .success = {},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 std::vector<int> out;
                 for (std::size_t i = 0; i < frames.size(); ++i) {
                     const int command = uint8_t(frames[i].at(0));
                     // Only writes and the store command are chosen for loss; other frames, such
                     // as a read-back, are skipped. The result holds positions in the full list of
                     // frames, and the check below fails if the save ever sends another set or
                     // order.
                     if (command == 0 || command == 16 || command == 18 || command == 19)
                         out.push_back(int(i));
                 }
                 EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3, 4, 5, Store})) << "six writes, then the store command";
                 return out;
             },
         .check =
             [&](const SaveAttempt& a) {
                 // The reference attempt is left out, because the message is expected only of
                 // attempts that lose an exchange.
                 if (a.reference())
                     return;
                 EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_006"));
                 // When only the answer to the store command is lost, the unit has stored the new
                 // values although the window reports a failure. In the other cases the old values
                 // must still be there.
                 if (!a.carriedOut(Store))
                     ExpectUnitHolds(sim, 0, before);
             }});
}

// ---- The gas-type and range dialogs, opened by the window's "Change" buttons ----

TEST_P(StandaloneRoundTrip, SettingDialogsKeepWhatWasChosen) {
    using Row = RoundTripRow<StandaloneWindow>;
    const auto choose = [this](std::function<void(QWidget*)> pick, QPushButton* StandaloneWindow::*button) {
        return [this, pick, button](StandaloneWindow& w) {
            bool shown = false;
            // The handler must be in place before the click, because the dialog opens and ends
            // within it. The mark shows that a dialog came up at all; without it, a button that
            // opens nothing would skip the checks inside the handler unnoticed.
            ctx.ui().setModalHandler([&](QWidget* dialog) {
                shown = true;
                pick(dialog);
            });
            (w.*button)->click();
            // Taken out at once, since it refers to the local mark.
            ctx.ui().setModalHandler({});
            EXPECT_TRUE(shown);
        };
    };
    const auto gas = [](int code) {
        return [code](QWidget* d) {
            auto* dialog = qobject_cast<StandaloneGasTypeDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            // The gas options are indexed by the gas code itself: option 52 stores 52. The range
            // options below are only numbered in order.
            dialog->Option1[code]->setChecked(true);
            dialog->OKButton->click();
        };
    };
    const auto range = [](int option) {
        return [option](QWidget* d) {
            auto* dialog = qobject_cast<diaZakresTCD_VOC*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->Option1[option]->setChecked(true);
            dialog->Command1->click();
        };
    };
    // What the range dialog preselects when it opens again.
    const auto preselects = [this](int option) {
        return [this, option](StandaloneWindow& w) {
            bool shown = false;
            ctx.ui().setModalHandler([&](QWidget* d) {
                shown = true;
                auto* dialog = qobject_cast<diaZakresTCD_VOC*>(d);
                ASSERT_NE(dialog, nullptr);
                // Every option is compared, not just the expected one, so a second checked button
                // or none at all is an error. The dialog is left through Command2, not through the
                // Command1 that saves.
                for (int k = 0; k < RangeOptionCount; ++k)
                    EXPECT_EQ(dialog->Option1[k]->isChecked(), k == option) << "option " << k;
                dialog->Command2->click();
            });
            w.Command6->click();
            ctx.ui().setModalHandler({});
            EXPECT_TRUE(shown);
        };
    };
    const auto unitIn = [this](uint8_t unitCode, uint8_t dp) {
        return [this, unitCode, dp] {
            const sim::Cell d = stored(256);
            // Bytes 2 and 3 of cell 256 are the unit and the decimals. The gas type in byte 0 is
            // kept, and so is byte 1.
            setCell(256, {d[0], d[1], unitCode, dp});
        };
    };
    struct Table {
        const char* what;
        uint8_t type;
        StandaloneVariant variant;
        std::function<void()> extra;
        std::vector<Row> rows;
    };
    // Cell 66 counts ranges in steps of 250 display units: 20000 ppm is 80 steps and 1000 ppm is
    // 4. In per cent with two decimals, 2.5 % is 250 hundredths and so one step, and 100 % is 40.
    // The gas type shares its cell with unit and decimals, which the gas rows for frmTCD expect to
    // stay 0.
    const std::vector<Table> tables{
        {"frmTCD, ppm", 44, StandaloneVariant::Tcd, {},
         {
             Row{"gas type He", choose(gas(52), &StandaloneWindow::Command9), {{0, 256, {52, -1, 0, 0}}},
                 [](StandaloneWindow& w) { EXPECT_EQ(w.Text6->text(), "He"); }},
             Row{"gas type ---", choose(gas(255), &StandaloneWindow::Command9), {{0, 256, {255, -1, 0, 0}}},
                 [](StandaloneWindow& w) { EXPECT_EQ(w.Text6->text(), "---"); }},
             Row{"range 20000ppm", choose(range(7), &StandaloneWindow::Command6), {{0, 66, {80, 0, -1, -1}}},
                 preselects(7)},
         }},
        {"frmTCD, per cent with two decimals", 44, StandaloneVariant::Tcd, unitIn(1, 2),
         {
             Row{"range 2.5%", choose(range(8), &StandaloneWindow::Command6), {{0, 66, {1, 0, -1, -1}}},
                 preselects(8)},
             Row{"range 100%", choose(range(15), &StandaloneWindow::Command6), {{0, 66, {40, 0, -1, -1}}},
                 preselects(15)},
         }},
        {"frmTCD, ppm with decimal code 255", 44, StandaloneVariant::Tcd, unitIn(0, 255),
         {
             Row{"range 1000ppm, unscaled", choose(range(2), &StandaloneWindow::Command6),
                 {{0, 66, {4, 0, -1, -1}}, {0, 256, {-1, -1, 0, 255}}}, preselects(2)},
         }},
        {"frmVorido", 47, StandaloneVariant::Vorido, {},
         {
             Row{"gas type BF3 Fig.", choose(gas(54), &StandaloneWindow::Command9), {{0, 256, {54, -1, -1, -1}}},
                 [](StandaloneWindow& w) { EXPECT_EQ(w.Text6->text(), "BF3 Fig."); }},
             Row{"range 500ppm", choose(range(1), &StandaloneWindow::Command6), {{0, 66, {2, 0, -1, -1}}},
                 preselects(1)},
         }},
    };
    const auto none = [](StandaloneWindow&) {};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        RunRoundTrips<StandaloneWindow>(sim, 0, windowOf(t.type, t.variant, t.extra, none), t.rows);
    }
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
}

// The dialogs of other folders that frmDrupa opens: the zero shift and zero gas (written without a
// store command) and the averaging times.
TEST_P(StandaloneRoundTrip, SharedDialogsFromTheWindowKeepWhatWasChosen) {
    using Row = RoundTripRow<StandaloneWindow>;
    const auto inDialog = [this](QPushButton* StandaloneWindow::*button, std::function<void(QWidget*)> pick) {
        return [this, button, pick](StandaloneWindow& w) {
            bool shown = false;
            ctx.ui().setModalHandler([&](QWidget* d) {
                shown = true;
                pick(d);
                // The handler must not return with the dialog still open. If the save did not
                // close it, it is closed here, and the stored cells then show whether the save
                // worked.
                if (d->isVisible())
                    d->close();
            });
            (w.*button)->click();
            ctx.ui().setModalHandler({});
            EXPECT_TRUE(shown);
        };
    };
    const auto none = [](StandaloneWindow&) {};
    RunRoundTrips<StandaloneWindow>(
        sim, 0, windowOf(41, StandaloneVariant::Drupa, {}, none),
        {
            Row{"zero shift and zero gas",
                inDialog(&StandaloneWindow::Command17,
                         [](QWidget* d) {
                             auto* dialog = qobject_cast<diaZeroShiftIR*>(d);
                             ASSERT_NE(dialog, nullptr);
                             // One dialog sets two values in different cells: the shift goes to
                             // cell 60 and the zero gas to cell 264.
                             dialog->Text1->setText("35");
                             dialog->Text2->setText("20");
                             dialog->OKButton_Click();
                         }),
                {{0, 60, {35, 0, -1, -1}}, {0, 264, {20, 0, -1, -1}}},
                [](StandaloneWindow& w) {
                    EXPECT_EQ(w.txtZeroShift->text(), "35");
                    EXPECT_EQ(w.txtZeroGas->text(), "20");
                }},
            Row{"averaging time of channel 0",
                inDialog(&StandaloneWindow::Command15,
                         [](QWidget* d) {
                             auto* dialog = qobject_cast<diaAVRTime*>(d);
                             ASSERT_NE(dialog, nullptr);
                             // The list counts from 0 and the times from 1, so entry 14 stores 15.
                             dialog->Combo1[0]->setCurrentIndex(14);
                             dialog->OKButton_Click();
                         }),
                {{0, 268, {15, -1, -1, -1}}},
                [](StandaloneWindow& w) { EXPECT_EQ(w.Text9[0]->text(), "15"); }},
        });
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
}

// A dialog's save losing its write, its store command or its read-back, the answer or the request: the
// dialog tells the failure and stays open, or the unit holds the new choice; never a closed dialog with
// the old choice kept.
TEST_P(StandaloneRoundTrip, ASettingDialogThatLosesAnExchangeSaysSoAndStaysOpen) {
    struct Case {
        const char* what;
        const char* dialog;
        std::function<void(QWidget*)> choose;
        std::function<void(QWidget*)> save;
        ExpectedCell chosen;
    };
    const std::vector<Case> cases{
        {"diaTypVOC", WindowName::diaTypVOC,
         [](QWidget* d) { static_cast<StandaloneGasTypeDialog*>(d)->Option1[44]->setChecked(true); },
         [](QWidget* d) { static_cast<StandaloneGasTypeDialog*>(d)->OKButton->click(); }, {0, 256, {44, -1, -1, -1}}},
        {"diaZakresTCD_VOC", WindowName::diaZakresTCD_VOC,
         [](QWidget* d) { static_cast<diaZakresTCD_VOC*>(d)->Option1[5]->setChecked(true); },
         [](QWidget* d) { static_cast<diaZakresTCD_VOC*>(d)->Command1->click(); }, {0, 66, {20, -1, -1, -1}}},
    };
    for (const Case& c : cases) {
        FailEachSaveExchange(
            sim, ctx.ui(),
            {.what = c.what,
             .run =
                 [&](const std::function<void()>& armed) {
                     unit(44);
                     StandaloneWindow* w = open(StandaloneVariant::Tcd);
                     // The test opens the dialog by name and not through the window's button, so
                     // it has to enter the calling window itself. The dialog is modeless to let
                     // the test arm the loss between the choice and the save.
                     ctx.get<CoreState>().CallerForm = w;
                     // A guarded pointer, because a successful save may close and delete the
                     // dialog; the pointer then becomes null and can still be tested.
                     QPointer<QWidget> dialog = ctx.windows().open(QString::fromLatin1(c.dialog), ShowStyle::Modeless, w);
                     ASSERT_FALSE(dialog.isNull());
                     c.choose(dialog);
                     armed();
                     c.save(dialog);
                     const bool told = ctx.ui().shownKeys().contains("TxtMsg_006");
                     const bool open = !dialog.isNull() && dialog->isVisible();
                     // Checked both ways: a message with a closed dialog is as wrong as an open
                     // dialog without a message.
                     EXPECT_EQ(told, open) << "a failure keeps the dialog open";
                     if (!dialog.isNull())
                         dialog->close();
                     QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                     // Cleared before the window is deleted, so the shared state does not keep a
                     // pointer to it.
                     ctx.get<CoreState>().CallerForm = nullptr;
                     close(w);
                 },
             .cells = {c.chosen},
             .failure = {"TxtMsg_006"},
             .success = {},
             .lose =
                 [](const std::vector<QByteArray>& frames) {
                     std::vector<int> own = UpToStore(frames);
                     EXPECT_EQ(own.size(), 2u) << "the write, then the store command";
                     // The two frames found are 0 and 1, so their number, 2, is also the index of
                     // the frame after the store command, the read-back.
                     own.push_back(int(own.size())); // and the read-back
                     return own;
                 }});
    }
}

// ---- A store command that never reached the unit ----

// Each save of the window and of its setting dialogs with the request of its store command lost (the
// unit wrote the new value into its working memory and never stored it): the save says it failed, a
// dialog stays open, and after a power cycle the unit holds its old value.
TEST_P(StandaloneRoundTrip, ASaveWhoseStoreNeverReachedTheUnitSaysSo) {
    // Presses the window's button and, in the dialog it opens, chooses and saves; true when the
    // dialog stayed open after the save.
    const auto inDialog = [this](QPushButton* StandaloneWindow::*button, std::function<void(QWidget*)> save) {
        return [this, button, save](StandaloneWindow& w) {
            bool shown = false;
            ctx.ui().setModalHandler([&](QWidget* d) {
                shown = true;
                save(d);
                // Asked inside the handler, right after the save and before the close below; once
                // the click has returned, the dialog is closed in any case.
                EXPECT_TRUE(d->isVisible()) << "a failed save keeps the dialog open";
                d->close();
            });
            (w.*button)->click();
            ctx.ui().setModalHandler({});
            EXPECT_TRUE(shown);
        };
    };
    struct Case {
        const char* what;
        uint8_t type;
        StandaloneVariant variant;
        std::function<void(StandaloneWindow&)> save;
        ExpectedCell changed; // what the save writes: the unit must not keep it
        const char* failure;
    };
    const std::vector<Case> cases{
        {"lamp frequency", 41, StandaloneVariant::Drupa,
         [](StandaloneWindow& w) {
             w.txtFreq->setText("20");
             w.Command26->click();
         },
         {0, 65, {20, -1, -1, -1}}, "TxtMsg_p_006"},
        {"lamp pulse width", 41, StandaloneVariant::Drupa,
         [](StandaloneWindow& w) {
             w.txtWyp->setText("200");
             w.Command27->click();
         },
         {0, 65, {-1, 200, -1, -1}}, "TxtMsg_p_006"},
        {"potentiometers", 41, StandaloneVariant::Drupa,
         [](StandaloneWindow& w) {
             w.txtPote[0]->setText("13");
             w.txtPote[1]->setText("40");
             w.Command21->click();
         },
         {0, 71, {13, 40, -1, -1}}, "TxtMsg_006"},
        {"amplitude", 41, StandaloneVariant::Drupa,
         [](StandaloneWindow& w) {
             w.txtAmpli[0]->setText("1000");
             w.Command22[0]->click();
         },
         {0, 72, {232, 3, 128, -1}}, "TxtMsg_006"},
        {"extra settings", 44, StandaloneVariant::Tcd,
         [](StandaloneWindow& w) {
             // Only the below-zero value is edited, so only its two bytes are named: -7 is 32761,
             // or 0x7FF9 with the low byte first.
             w.txtErrBelow->setText("-7");
             w.btnSaveFactor->click();
         },
         {0, 59, {-1, -1, 0xF9, 0x7F}}, "TxtMsg_006"},
        {"gas type, diaTypVOC", 44, StandaloneVariant::Tcd,
         inDialog(&StandaloneWindow::Command9,
                  [](QWidget* d) {
                      auto* dialog = qobject_cast<StandaloneGasTypeDialog*>(d);
                      ASSERT_NE(dialog, nullptr);
                      dialog->Option1[44]->setChecked(true);
                      dialog->OKButton->click();
                  }),
         {0, 256, {44, -1, -1, -1}}, "TxtMsg_006"},
        {"gas type, diaTypFig", 47, StandaloneVariant::Vorido,
         inDialog(&StandaloneWindow::Command9,
                  [](QWidget* d) {
                      auto* dialog = qobject_cast<StandaloneGasTypeDialog*>(d);
                      ASSERT_NE(dialog, nullptr);
                      dialog->Option1[54]->setChecked(true);
                      dialog->OKButton->click();
                  }),
         {0, 256, {54, -1, -1, -1}}, "TxtMsg_006"},
        {"range, diaZakresTCD_VOC", 44, StandaloneVariant::Tcd,
         inDialog(&StandaloneWindow::Command6,
                  [](QWidget* d) {
                      auto* dialog = qobject_cast<diaZakresTCD_VOC*>(d);
                      ASSERT_NE(dialog, nullptr);
                      // Option 5 is the range stored as 20, that is 20 * 250 = 5000 ppm.
                      dialog->Option1[5]->setChecked(true);
                      dialog->Command1->click();
                  }),
         {0, 66, {20, 0, -1, -1}}, "TxtMsg_006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit(c.type);
        const sim::Cell old = stored(c.changed.cell);
        // If the unit already held the new value, an unchanged cell would prove nothing, so the
        // case stops here.
        ASSERT_FALSE(Holds(old, c.changed)) << "the unit starts without the new value";
        StandaloneWindow* w = open(c.variant);
        // Added after the window has opened and limited to command 0, so the reads and writes pass
        // and only the store request is lost. Two frames are taken, so repeating the request once
        // does not help.
        sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = 2, .command = 0});
        c.save(*w);
        sim.clearFaults();
        EXPECT_TRUE(ctx.ui().shownKeys().contains(QLatin1String(c.failure)))
            << ctx.ui().shownKeys().join(u',').toStdString();
        close(w);
        sim.powerCycle(0);
        // The whole cell is compared with its old content, not just the bytes the save writes.
        EXPECT_EQ(stored(c.changed.cell), old) << CellText(stored(c.changed.cell));
    }
}

// ---- Two windows side by side ----

// frmTCD on device 0 beside a second stand-alone window on device 2, opened after it (its reads come
// later and its unit holds other settings): frmTCD's saves with no edit leave device 0 as it was.
TEST_P(StandaloneRoundTrip, BesideAnotherUnitsWindowTheSavesWriteOnlyWhatThisUnitHeld) {
    unit(44);
    setCell(127, {0xB8, 0x0B, 0, 0}); // 3.000, the factor of its gases (1.50 / 0.50)
    StandaloneWindow* tcd = open(StandaloneVariant::Tcd);
    // Device 2: a TCD with settings of its own (flags, error values, gases, factor, one decimal).
    sim::StandaloneAnalyser(units, 2, 44);
    sim::StandaloneSettingsCells(units, 2);
    units.with([](sim::SimModel& m, sim::SimUnitParts&) {
        // Each of these cells differs from device 0, so a value taken from the other window's
        // reading would change device 0 when it is saved. Only the decimals are replaced in cell
        // 256.
        m.setCell(2, 0, 30, {2 + 16, 0, 0, 0});
        m.setCell(2, 0, 59, {0x10, 0x81, 0x00, 0x7F});
        m.setCell(2, 0, 126, {41, 0, 40, 0});
        m.setCell(2, 0, 127, {0xD0, 0x07, 0, 0});
        const sim::Cell d = m.cell(2, 0, 256);
        m.setCell(2, 0, 256, {d[0], d[1], d[2], 1});
    });
    ls().UnitTable[2][0][0] = 44;
    // The shared link state now points to device 2, as it does when a user moves on to another
    // unit. The first window must still save to its own device and from its own readings.
    ls().DeviceNumber = 2;
    ls().CurrentAddress = 0x20;
    StandaloneWindow* other = open(StandaloneVariant::Tcd);
    std::map<int, sim::Cell> before;
    // stored() reads device 0 whatever the link state says. The 300 cells go well beyond the ones
    // the save writes, so a write to a wrong cell in this span is noticed too.
    for (int c = 0; c < 300; ++c)
        before[c] = stored(c);
    ctx.ui().clearShown();
    sim.clearFrames();
    tcd->btnSaveFactor->click();
    EXPECT_EQ(writesAndStores(), 7) << "saved";
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    close(other);
    close(tcd);
    sim.powerCycle(0);
    for (const auto& [c, bytes] : before)
        EXPECT_EQ(CellText(stored(c)), CellText(bytes)) << "cell " << c;
}

// ---- Nothing is written that was not read ----

// The opening read losing the answer of one cell at a time: either every setting was read, or the
// buttons that write settings stay disabled, and pressing them writes nothing.
TEST_P(StandaloneRoundTrip, AWindowWhoseOpeningReadFailedWritesNothing) {
    struct Case {
        const char* what;
        uint8_t type;
        StandaloneVariant variant;
    };
    for (const Case& c : {Case{"frmTCD", 44, StandaloneVariant::Tcd}, Case{"frmDrupa", 41, StandaloneVariant::Drupa}}) {
        SCOPED_TRACE(c.what);
        unit(c.type);
        sim.clearFrames();
        close(open(c.variant));
        int reads = 0;
        // An undisturbed opening is counted first; command 17 is the read. The number sets how
        // many exchanges are then lost in turn, and the lower limit stops the test if the opening
        // hardly reads anything.
        for (const QByteArray& f : sim.frameBytes())
            reads += uint8_t(f.at(0)) == 17;
        ASSERT_GT(reads, 10);
        const std::vector<std::pair<const char*, QPushButton* StandaloneWindow::*>> buttons{
            {"btnSaveFactor", &StandaloneWindow::btnSaveFactor}, {"Command6", &StandaloneWindow::Command6},
            {"Command9", &StandaloneWindow::Command9},           {"Command10", &StandaloneWindow::Command10},
            {"Command21", &StandaloneWindow::Command21},         {"Command26", &StandaloneWindow::Command26},
            {"Command27", &StandaloneWindow::Command27},         {"Command15", &StandaloneWindow::Command15},
        };
        // Counts the losses that locked the window. The limit at the end keeps the test from
        // passing when nearly every loss was made good by a repeat.
        int refused = 0;
        FailEachExchange(sim, reads, [&](int n) {
            unit(c.type);
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = n});
            // Built directly and not through open(), because the constructor does the reading
            // under test. The fault is removed right after it, so it cannot disturb the frames
            // that follow.
            auto* w = new StandaloneWindow(ctx, c.variant);
            sim.clearFaults();
            w->Command7_Click();
            if (w->reads<StandaloneSettings>().ReadOk) {
                close(w);
                return; // the lost answer was repeated and read
            }
            ++refused;
            // Should a button open a dialog after all, it is closed at once, so the test goes on
            // and reports the fault instead of waiting.
            ctx.ui().setModalHandler([](QWidget* d) { d->close(); });
            for (const auto& [name, button] : buttons) {
                SCOPED_TRACE(name);
                // Both are checked: a disabled button ignores click(), and the frame count
                // confirms that nothing was sent to the unit.
                EXPECT_FALSE((w->*button)->isEnabled());
                sim.clearFrames();
                (w->*button)->click();
                EXPECT_EQ(writesAndStores(), 0);
            }
            ctx.ui().setModalHandler({});
            close(w);
        });
        // The serial number, the identifier and the lamp settings are read for showing only: no save
        // writes them back, so their loss does not lock the window.
        EXPECT_GT(refused, reads / 2);
    }
}

} // namespace

// Each round trip runs in every test locale, because typed and shown numbers use the locale's
// decimal separator while the cells must come out the same.
INSTANTIATE_TEST_SUITE_P(Locales, StandaloneRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
