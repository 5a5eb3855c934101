// Round trips of the analogue-output and relay windows on a simulated unit that forgets what was not
// stored: each kind of field changed through the window's own controls, saved, the unit switched off
// and on, the window opened again; and a save that gets no answer at any of its exchanges.
#include "CalibrationFixture.h"
#include "OutputFixture.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "link/LiveReading.h"
#include "outputs/frmAnaOutUser.h"
#include "outputs/frmRelays.h"
#include "outputs/frmServiceAnaOut.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace tervo::test {
namespace {

// A window of the round trips: made on the test's context and shown, its reading done when `ready`
// says so; saved with its Save button (Command3), after which it says `saved` and nothing else; closed
// by deleting it.
template <class W>
RoundTripWindow<W> ShownWindow(AppContext& ctx, std::function<void()> setUp, bool (*ready)(const W&),
                               const char* saved) {
    return {
        .setUpUnit = std::move(setUp),
        .open = [&ctx, ready] {
            auto* w = new W(ctx, nullptr);
            w->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(ready(*w));
            return w;
        },
        .save = [&ctx, saved](W& w) {
            ctx.ui().clearShown();
            w.Command3->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QString::fromLatin1(saved)});
        },
        .close = [](W* w) {
            delete w;
            QCoreApplication::processEvents();
        },
    };
}

class OutputRoundTripBase : public OutputTest {
protected:
    // A central unit of type 230 (firmware 16.1.0) with its measured variables and the output cells of
    // the fixture; output 0 follows variable 0 (1 decimal), output 2 variable 3, output 4 variable 3
    // again, the others nothing. Variable 3 answers with decimal code 255 when `code255` is set.
    void centralUnit(bool code255 = true) {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        know(scenario.centralUnitWithTwoModules());
        if (code255)
            scenario.setResult(0, 3, 1, 0, 255);
        outputCells(230);
        sources();
    }
    // The same on a central unit of firmware 10.3.2, which counts decimal code 255 as one decimal
    // place to the left (its values are shown ten times the stored number).
    void oldCentralUnit() {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        know(scenario.oldFirmwareCentralUnit());
        scenario.setResult(0, 3, 255, 0, 0);
        outputCells(224);
        sources();
    }
    void sources() {
        sim.setCell(0, 0, 96, {0, 255, 3, 255});
        sim.setCell(0, 0, 97, {3, 255, 255, 255});
        // x min 0 and x max 100 of every output: inside the range of each variable.
        for (int k = 0; k < 8; ++k)
            sim.setCell(0, 0, 81 + 2 * k, {0x00, 0x80, 0x64, 0x80});
    }
    static std::array<int, 4> RangeCell(int xmin, int xmax) {
        return {(xmin + 32768) & 0xFF, (xmin + 32768) >> 8, (xmax + 32768) & 0xFF, (xmax + 32768) >> 8};
    }
    // The user types into a box and leaves it.
    static void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->setText(text);
        emit box->textEdited(text);
        emit box->editingFinished();
    }
};

class OutputWindowRoundTrip : public InEachLocale<OutputRoundTripBase> {
protected:
    RoundTripWindow<frmAnaOutUser> window(std::function<void()> setUp) {
        return ShownWindow<frmAnaOutUser>(
            ctx, std::move(setUp), [](const frmAnaOutUser& w) { return w.Command3->isEnabled(); }, "TxtMsg_066");
    }
};

TEST_P(OutputWindowRoundTrip, EachKindOfFieldIsKeptOverAPowerCycle) {
    using Row = RoundTripRow<frmAnaOutUser>;
    RunRoundTrips<frmAnaOutUser>(
        sim, 0, window([this] { centralUnit(); }),
        {
            // The stored flag 2 of output 3 counts as 4..20 mA and, unchanged, goes back as read.
            Row{"range of I1 to 0..20 mA", [](frmAnaOutUser& w) { w.cmdImin[1]->click(); },
                {{0, 98, {0, 0, 0, 2}}},
                [this](frmAnaOutUser& w) {
                    EXPECT_EQ(w.lbl1[1]->text(), ctx.text(QStringLiteral("frmAOU_018")));
                    EXPECT_FALSE(IsMarkedChanged(w.lbl1[1]));
                }},
            Row{"range of U1 to 0..5 V", [](frmAnaOutUser& w) { w.cmdUmax[0]->click(); },
                {{0, 98, {1, 1, 0, 2}}},
                [this](frmAnaOutUser& w) { EXPECT_EQ(w.lbl1[0]->text(), ctx.text(QStringLiteral("frmAOU_020"))); }},
            Row{"x max of a one-decimal source typed with a fraction",
                [](frmAnaOutUser& w) { type(w.txtAnaMax[0], inLocale("12.5")); },
                {{0, 81, RangeCell(0, 125)}},
                [](frmAnaOutUser& w) { EXPECT_EQ(w.txtAnaMax[0]->text(), inLocale("12.5")); }},
            Row{"x min of a one-decimal source",
                [](frmAnaOutUser& w) { type(w.txtAnaMin[0], inLocale("2.3")); },
                {{0, 81, RangeCell(23, 100)}},
                [](frmAnaOutUser& w) { EXPECT_EQ(w.txtAnaMin[0]->text(), inLocale("2.3")); }},
            // A result that answers decimal code 255 is a variable of code 7: shown ten times the
            // stored number, typed values are stored as a tenth.
            Row{"x max of a source whose result answers decimal code 255",
                [](frmAnaOutUser& w) { type(w.txtAnaMax[2], QStringLiteral("900")); },
                {{0, 85, RangeCell(0, 90)}},
                [](frmAnaOutUser& w) {
                    EXPECT_EQ(w.txtAnaMax[2]->text(), "900");
                    EXPECT_FALSE(IsMarkedChanged(w.lbl3[2]));
                }},
            Row{"ventilation: go to the maximum", [](frmAnaOutUser& w) { w.Option0[3]->click(); },
                {{0, 4, {3, 2, 30, 2}}},
                [](frmAnaOutUser& w) { EXPECT_TRUE(w.Option0[3]->isChecked()); }},
            Row{"standby: continue measuring", [](frmAnaOutUser& w) { w.Option1[0]->click(); },
                {{0, 4, {1, 0, 30, 2}}},
                [](frmAnaOutUser& w) { EXPECT_TRUE(w.Option1[0]->isChecked()); }},
            Row{"error: go to the minimum", [](frmAnaOutUser& w) { w.Option2[0]->click(); },
                {{0, 13, {0, 2, 0x05, 0}}},
                [](frmAnaOutUser& w) { EXPECT_TRUE(w.Option2[0]->isChecked()); }},
            Row{"activity pattern 3", [](frmAnaOutUser& w) { w.optActivity[3]->click(); },
                {{0, 4, {1, 2, 30, 3}}},
                [](frmAnaOutUser& w) { EXPECT_TRUE(w.optActivity[3]->isChecked()); }},
            Row{"hold time 45 s", [](frmAnaOutUser& w) { type(w.txtPrzedlu, QStringLiteral("45")); },
                {{0, 4, {1, 2, 45, 2}}},
                [](frmAnaOutUser& w) { EXPECT_EQ(w.txtPrzedlu->text(), "45"); }},
            Row{"hold time with a half rounds to the even second",
                [](frmAnaOutUser& w) { type(w.txtPrzedlu, inLocale("13.5")); },
                {{0, 4, {1, 2, 14, 2}}},
                [](frmAnaOutUser& w) { EXPECT_EQ(w.txtPrzedlu->text(), "14"); }},
        });
}

// A central unit of older firmware answers results with the decimals in another byte and takes a code
// above 5 as no decimals: the window shows and saves the stored number as it is.
TEST_P(OutputWindowRoundTrip, OnOlderFirmwareACode255SourceKeepsWhatWasTyped) {
    using Row = RoundTripRow<frmAnaOutUser>;
    RunRoundTrips<frmAnaOutUser>(
        sim, 0, window([this] { oldCentralUnit(); }),
        {
            Row{"x max typed as shown", [](frmAnaOutUser& w) { type(w.txtAnaMax[2], QStringLiteral("900")); },
                {{0, 85, RangeCell(0, 900)}},
                [](frmAnaOutUser& w) {
                    EXPECT_EQ(w.txtAnaMax[2]->text(), "900");
                    EXPECT_FALSE(IsMarkedChanged(w.lbl3[2]));
                }},
            Row{"a save without edits keeps the stored numbers", [](frmAnaOutUser&) {},
                {{0, 85, RangeCell(0, 100)}, {0, 89, RangeCell(0, 100)}},
                [](frmAnaOutUser& w) { EXPECT_EQ(w.txtAnaMax[2]->text(), "100"); }},
        });
}

// A save that gets no answer at any of its writes or at the store command shows no success, names the
// step it stopped at, and after a power cycle the unit holds its old settings: the link puts back what
// the save wrote, and stores it again where the lost store may have gone through.
TEST_P(OutputWindowRoundTrip, ASaveThatFailsAtAnyExchangeShowsNoSuccessAndKeepsTheOldSettings) {
    const RoundTripWindow<frmAnaOutUser> w = window([this] { centralUnit(); });
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "outputs",
         .run =
             [&](const std::function<void()>& armed) {
                 w.setUpUnit();
                 frmAnaOutUser* opened = w.open();
                 opened->cmdImin[1]->click();
                 opened->Option0[3]->click();
                 type(opened->txtAnaMax[0], inLocale("12.5"));
                 armed();
                 opened->Command3->click();
                 w.close(opened);
             },
         .cells = {{0, 98, {0, 0, 0, 2}}, {0, 4, {3, -1, -1, -1}}, {0, 81, {0x00, 0x80, 125, 0x80}}},
         .failure = {"TxtMsg_049"},
         .success = {"TxtMsg_066"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 EXPECT_GT(own.size(), 10u);
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
                 EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("cell")) ||
                             ctx.ui().shown().front().text.contains(QStringLiteral("store")))
                     << "names the step: " << ctx.ui().shown().front().text.toStdString();
                 const bool old = sim.cell(0, 0, 98) == sim::Cell{0, 1, 0, 2} && sim.cell(0, 0, 4)[0] == 1 &&
                                  sim.cell(0, 0, 81) == sim::Cell{0x00, 0x80, 0x64, 0x80};
                 EXPECT_TRUE(old) << "the unit holds its old settings";
             }});
}

// Every read of the opening that gets no answer keeps Save disabled: nothing that was not read is
// written back.
TEST_P(OutputWindowRoundTrip, AReadThatFailsAtOpeningKeepsSaveDisabled) {
    centralUnit();
    sim.clearFrames();
    delete new frmAnaOutUser(ctx, nullptr);
    QCoreApplication::processEvents();
    // The settings reads are the last reads of the opening: cells 0, 81 .. 95, 96 .. 99, 4, 13.
    std::vector<int> settingReads;
    int n = 0;
    for (const QByteArray& f : sim.frameBytes()) {
        const int cell = static_cast<uint8_t>(f.at(2)) | static_cast<uint8_t>(f.at(3)) << 8;
        if (f.at(0) == 17 && f.at(4) == 0 && f.at(1) == 0 && (cell == 0 || cell == 4 || cell == 13 || (cell >= 81 && cell <= 99)))
            settingReads.push_back(n);
        ++n;
    }
    ASSERT_GE(settingReads.size(), 14u);
    for (const int read : std::vector<int>(settingReads.end() - 14, settingReads.end())) {
        SCOPED_TRACE("no answer to frame " + std::to_string(read));
        centralUnit();
        ctx.ui().clearShown();
        sim.addStandingFault(NoAnswerAt(read));
        auto* w = new frmAnaOutUser(ctx, nullptr);
        sim.clearFaults();
        EXPECT_FALSE(w->Command3->isEnabled());
        EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_077")));
        delete w;
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, OutputWindowRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

class RelayRoundTrip : public InEachLocale<OutputRoundTripBase> {
protected:
    RoundTripWindow<frmRelays> window(std::function<void()> setUp, bool standalone = false) {
        return {
            .setUpUnit = std::move(setUp),
            .open = [this, standalone]() -> frmRelays* {
                frmRelays* w = standalone ? new frmRelaysD(ctx, nullptr) : new frmRelays(ctx, nullptr);
                // The test runs no live pass: the timer never ticks on its own.
                w->timer()->setInterval(24 * 3600 * 1000);
                w->timer()->start();
                w->show();
                QCoreApplication::processEvents();
                EXPECT_TRUE(w->Command3->isEnabled());
                return w;
            },
            .save = [this](frmRelays& w) {
                ctx.ui().clearShown();
                ctx.ui().queueAnswer(MsgResult::Yes);
                w.Command3->click();
                EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_066")));
            },
            .close = [](frmRelays* w) {
                delete w;
                QCoreApplication::processEvents();
            },
        };
    }
    static void choose(frmRelays& w, int k, int position) {
        w.Combo1[k]->setCurrentIndex(position);
        emit w.Combo1[k]->activated(position);
    }
};

TEST_P(RelayRoundTrip, EachKindOfFieldIsKeptOverAPowerCycle) {
    using Row = RoundTripRow<frmRelays>;
    RunRoundTrips<frmRelays>(
        sim, 0, window([this] { centralUnit(); }),
        {
            Row{"ON threshold typed with a fraction",
                [](frmRelays& w) { type(w.Text1[0], inLocale("72.5")); },
                {{0, 6, {0x2C, 0x01, 725 & 0xFF, 725 >> 8}}},
                [](frmRelays& w) { EXPECT_EQ(w.Text1[0]->text(), inLocale("72.5")); }},
            Row{"OFF threshold by its slider",
                [](frmRelays& w) { w.VScroll_Min[1]->setValue(SliderOfThreshold(250)); },
                {{0, 8, {250, 0, 0xBC, 0x02}}},
                [](frmRelays& w) { EXPECT_EQ(w.Text2[1]->text(), "25"); }},
            Row{"mode of relay 3", [](frmRelays& w) { choose(w, 2, 3); },
                {{0, 11, {3, -1, -1, -1}}},
                [](frmRelays& w) { EXPECT_EQ(w.Combo1[2]->currentIndex(), 3); }},
        });
}

TEST_P(RelayRoundTrip, TheStandaloneWindowKeepsModesAndPhases) {
    using Row = RoundTripRow<frmRelays>;
    const auto setUp = [this] {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        know(scenario.standaloneInfraredAnalyser());
        outputCells(41);
        standaloneRelays();
    };
    RunRoundTrips<frmRelays>(
        sim, 0, window(setUp, true),
        {
            Row{"mode of relay 2", [](frmRelays& w) { choose(w, 1, 0); },
                {{0, 10, {1, 1, 129, 12}}},
                [](frmRelays& w) { EXPECT_EQ(w.Combo1[1]->currentIndex(), 0); }},
            Row{"a phase of relay 4", [](frmRelays& w) { w.chkFollow[3][2]->click(); },
                {{0, 11, {0, 0, 0, 0x10}}},
                [](frmRelays& w) { EXPECT_FALSE(w.chkFollow[3][2]->isChecked()); }},
            Row{"ON threshold of relay 1", [](frmRelays& w) { type(w.Text1[0], inLocale("80")); },
                {{0, 6, {0x2C, 0x01, 800 & 0xFF, 800 >> 8}}},
                [](frmRelays& w) { EXPECT_EQ(w.Text1[0]->text(), "80"); }},
        });
}

// A relay save that gets no answer at any of its writes or at the store command shows no success, and
// after a power cycle the unit holds its old thresholds and modes.
TEST_P(RelayRoundTrip, ASaveThatFailsAtAnyExchangeShowsNoSuccessAndKeepsTheOldSettings) {
    const RoundTripWindow<frmRelays> w = window([this] { centralUnit(); });
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "relays",
         .run =
             [&](const std::function<void()>& armed) {
                 w.setUpUnit();
                 frmRelays* opened = w.open();
                 type(opened->Text1[0], inLocale("72.5"));
                 choose(*opened, 2, 3);
                 armed();
                 ctx.ui().queueAnswer(MsgResult::Yes);
                 opened->Command3->click();
                 w.close(opened);
             },
         .cells = {{0, 6, {0x2C, 0x01, 725 & 0xFF, 725 >> 8}}, {0, 11, {3, -1, -1, -1}}},
         .failure = {"TxtMsg_049"},
         .success = {"TxtMsg_066"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 EXPECT_GE(own.size(), 7u);
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 const qsizetype box = ctx.ui().shownKeys().indexOf(QStringLiteral("TxtMsg_049"));
                 ASSERT_GE(box, 0) << ctx.ui().shownKeys().join(u',').toStdString();
                 const QString text = ctx.ui().shown()[box].text;
                 EXPECT_TRUE(text.contains(QStringLiteral("cell")) || text.contains(QStringLiteral("store")))
                     << "names the step: " << text.toStdString();
                 const bool old = sim.cell(0, 0, 6) == sim::Cell{0x2C, 0x01, 0xBC, 0x02} && sim.cell(0, 0, 11)[0] == 10;
                 EXPECT_TRUE(old) << "the unit holds its old settings";
             }});
}

// Every read of the opening that gets no answer keeps Save disabled: nothing that was not read is
// written back.
TEST_P(RelayRoundTrip, AReadThatFailsAtOpeningKeepsSaveDisabled) {
    centralUnit();
    sim.clearFrames();
    delete new frmRelays(ctx, nullptr);
    QCoreApplication::processEvents();
    // The relay cells 6 to 11 and the output cells the relays follow are read at the opening.
    std::vector<int> reads;
    int n = 0;
    for (const QByteArray& f : sim.frameBytes()) {
        const int cell = static_cast<uint8_t>(f.at(2)) | static_cast<uint8_t>(f.at(3)) << 8;
        if (f.at(0) == 17 && f.at(1) == 0 && f.at(4) == 0 && cell >= 6 && cell <= 11)
            reads.push_back(n);
        ++n;
    }
    ASSERT_GE(reads.size(), 6u);
    for (const int read : reads) {
        SCOPED_TRACE("no answer to frame " + std::to_string(read));
        centralUnit();
        sim.addStandingFault(NoAnswerAt(read));
        auto* w = new frmRelays(ctx, nullptr);
        sim.clearFaults();
        EXPECT_FALSE(w->Command3->isEnabled());
        delete w;
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, RelayRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);


// The service calibration window: calibration points, output ranges and range flags typed or chosen in
// the window, kept by the unit over a power cycle.
class CalibrationRoundTrip : public InEachLocale<CalibrationTest> {
protected:
    void unit() {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        know(scenario.centralUnitWithTwoModules());
        calibrationCells(230);
        sim.setCell(0, 0, 96, {255, 255, 255, 255});
        sim.setCell(0, 0, 97, {255, 255, 255, 255});
    }
    RoundTripWindow<frmServiceAnaOut> window() {
        return ShownWindow<frmServiceAnaOut>(
            ctx, [this] { unit(); }, [](const frmServiceAnaOut& w) { return w.readComplete(); }, "TxtMsg_050");
    }
};

TEST_P(CalibrationRoundTrip, EachKindOfFieldIsKeptOverAPowerCycle) {
    using Row = RoundTripRow<frmServiceAnaOut>;
    RunRoundTrips<frmServiceAnaOut>(
        sim, 0, window(),
        {
            Row{"low point of I1", [](frmServiceAnaOut& w) { w.Text1[4]->setText(QStringLiteral("1234")); },
                {{0, 82, {0xD2, 0x04, 0xA1, 0x0F}}},
                [](frmServiceAnaOut& w) { EXPECT_EQ(w.Text1[4]->text(), "1234"); }},
            Row{"high point", [](frmServiceAnaOut& w) { w.Text2[1]->setText(QStringLiteral("3999")); },
                {{0, 84, {102 & 0xFF, 0, 3999 & 0xFF, 3999 >> 8}}},
                [](frmServiceAnaOut& w) { EXPECT_EQ(w.Text2[1]->text(), "3999"); }},
            Row{"a negative x max of U1", [](frmServiceAnaOut& w) { w.Text4[0]->setText(QStringLiteral("-5")); },
                {{0, 81, {0x00, 0x80, (32768 - 5) & 0xFF, (32768 - 5) >> 8}}},
                [](frmServiceAnaOut& w) { EXPECT_EQ(w.Text4[0]->text(), "-5"); }},
            // The stored flag 2 of output 3, unchanged, goes back as read.
            Row{"U1 to 0..5 V", [](frmServiceAnaOut& w) { w.Option0[0]->click(); },
                {{0, 98, {1, 1, 0, 2}}},
                [](frmServiceAnaOut& w) { EXPECT_TRUE(w.Option0[0]->isChecked()); }},
        });
}

// A calibration save that gets no answer at any of its writes or at the store command shows no
// success, and after a power cycle the unit holds its old points.
TEST_P(CalibrationRoundTrip, ASaveThatFailsAtAnyExchangeShowsNoSuccessAndKeepsTheOldPoints) {
    const RoundTripWindow<frmServiceAnaOut> w = window();
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "calibration points",
         .run =
             [&](const std::function<void()>& armed) {
                 w.setUpUnit();
                 frmServiceAnaOut* opened = w.open();
                 opened->Text1[4]->setText(QStringLiteral("1234"));
                 armed();
                 opened->Command3->click();
                 w.close(opened);
             },
         .cells = {{0, 82, {0xD2, 0x04, 0xA1, 0x0F}}},
         .failure = {"TxtMsg_052"},
         .success = {"TxtMsg_050"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 EXPECT_GT(own.size(), 2u);
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 EXPECT_FALSE(ctx.ui().shownKeys().isEmpty());
                 const sim::Cell c = sim.cell(0, 0, 82);
                 EXPECT_EQ(c, (sim::Cell{101, 0, 4001 & 0xFF, 4001 >> 8})) << CellText(c);
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, CalibrationRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
} // namespace tervo::test
