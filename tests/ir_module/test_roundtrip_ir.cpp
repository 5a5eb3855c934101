// What the infrared service windows and their module dialogs save is what the module keeps: each
// setting changed through the window's own controls, saved, the module switched off and on, the
// window opened again. The failure tables take away one exchange at a time: of a save its answer or its
// request, of the opening read its answer.
#include "IrRoundTripFixture.h"
#include "core/GasTables.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/AveragingDialogs.h"
#include "ir_module/DividerDialogs.h"
#include "ir_module/GasTypeDialogs.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/RangeDialogs.h"
#include "ir_module/IrReaders.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/ZeroShiftDialogs.h"
#include "ir_module/diaDryftTermiczny.h"
#include "ir_module/frmVyrnIR2ch.h"
#include "ir_module/frmVyrnIR2ch_quarel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// Each test of this suite runs once per test locale, through the instantiation at the end of the
// file. Numbers with a decimal point therefore go through inLocale when typed and when compared.
// The module is simulated, so a test reads its cells directly and does not depend on what a window
// displays.
class IrRoundTrip : public InEachLocale<IrRoundTripTest> {};

// ---- The classic window: corrections and the module dialogs it opens ----

TEST_P(IrRoundTrip, ClassicWindowKeepsWhatWasTyped) {
    using Row = RoundTripRow<frmVyrnIR2ch>;
    // Builds the check for the reopened window. It keeps a pointer to member, not a widget,
    // because the window that took the typing is closed by then and the box has to be looked up in
    // the new instance.
    const auto box = [](QLineEdit* frmVyrnIR2ch::*b, QString text) {
        return [b, text](frmVyrnIR2ch& w) { EXPECT_EQ((w.*b)->text(), text) << (w.*b)->objectName().toStdString(); };
    };
    using W = frmVyrnIR2ch;
    // Each row gives a name, the action, the cells the module must hold afterwards and the check
    // on the reopened window. Numbers lie low byte first: 300 is 44 + 1 * 256, so {44, 1}. A -1
    // cannot equal a byte and marks one the row says nothing about. The O2 correction is typed as
    // -5 but stored as 5, and the window has to put the sign back.
    const std::vector<Row> rows{
        Row{"CO2 correction", correction(&W::Command13_Click, "300"), {{ClassicSlot, 17, {44, 1, -1, -1}}},
            box(&W::Text12, "300")},
        Row{"CH4 correction", correction(&W::Command8_Click, "7"), {{ClassicSlot, 18, {7, 0, -1, -1}}},
            box(&W::Text16, "7")},
        Row{"O2 correction, typed negative", correction(&W::Command15_Click, "-5"),
            {{ClassicSlot, 19, {5, 0, -1, -1}}}, box(&W::Text3, "-5")},
        Row{"range 10000ppm",
            inDialog<diaZakresIR, W>(&W::Command6,
                                     [](diaZakresIR& d) {
                                         d.Option1[6]->setChecked(true);
                                         d.Command1_Click();
                                     }),
            {{ClassicSlot, 14, {40, 0, -1, -1}}},
            [](W& w) {
                EXPECT_EQ(w.Text4->text(), "40");
                EXPECT_EQ(w.Text5->text(), "10000ppm");
            }},
        Row{"gas type CH4",
            inDialog<diaTypIR, W>(&W::Command9,
                                  [](diaTypIR& d) {
                                      // In this dialog the button index equals the stored code:
                                      // button 6 gives gas code 6, shown as CH4. The quarel dialog
                                      // reaches the same code with button 2.
                                      d.Option1[6]->setChecked(true);
                                      d.OKButton_Click();
                                  }),
            {{ClassicSlot, 256, {6, -1, -1, -1}}}, box(&W::Text6, "CH4")},
        Row{"averaging time of channel 1",
            inDialog<diaAVRTime, W>(&W::Command12,
                                    [](diaAVRTime& d) {
                                        // The list starts at 1, so index 119 is the time 120.
                                        // Channel 1 lies 16 cells after channel 0: 268 + 16 = 284.
                                        d.Combo1[1]->setCurrentIndex(119);
                                        d.OKButton_Click();
                                    }),
            {{ClassicSlot, 268 + 16, {120, -1, -1, -1}}},
            [](W& w) { EXPECT_EQ(w.Text9[1]->text(), "120"); }},
        Row{"divider, rounders, decimals and unit",
            inDialog<diaDividerIR, W>(&W::Command10,
                                      [](diaDividerIR& d) {
                                          // The five groups land in three cells: the divider in
                                          // 15, the two rounders in bytes 0 and 2 of 16, unit and
                                          // decimals in bytes 2 and 3 of 256. Byte 0 of cell 256
                                          // is the gas code, which the gas type row checks.
                                          d.Option1[1]->setChecked(true); // 10
                                          d.Option2[3]->setChecked(true); // 10
                                          d.Option4[5]->setChecked(true); // 100
                                          d.Option3[3]->setChecked(true); // 2 decimals
                                          d.Option5[1]->setChecked(true); // %
                                          d.OKButton_Click();
                                      }),
            {{ClassicSlot, 15, {10, 0, -1, -1}},
             {ClassicSlot, 16, {10, 0, 100, 0}},
             {ClassicSlot, 256, {-1, -1, 1, 2}}},
            [](W& w) {
                EXPECT_EQ(w.Text7->text(), "10");
                EXPECT_EQ(w.Text8->text(), "10");
                EXPECT_EQ(w.Text8a->text(), "100");
                EXPECT_EQ(w.Text11->text(), "2");
                EXPECT_EQ(w.Text15->text(), "%");
            }},
    };
    RunRoundTrips<frmVyrnIR2ch>(sim, 0, classicWindow(1, 2, 3), rows);
    // TxtMsg_006 is the key by which these dialogs report a failed save, so it must not come up
    // when no exchange was lost.
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
}

// The zero shift and zero gas by the module's decimal-point code and firmware: before firmware 20.1
// the zero gas is kept scaled by the decimal-point code (an unset code, 255, scales by 1), from 20.1
// on in whole ppm.
TEST_P(IrRoundTrip, ClassicZeroGasFollowsTheDecimalsAndTheFirmware) {
    using Row = RoundTripRow<frmVyrnIR2ch>;
    using W = frmVyrnIR2ch;
    // One combination of decimals code and firmware, with the typed text, the bytes it must become
    // and the text shown again. 2.5 with one decimal on firmware 2.3 is 2.5 * 10 = 25, hence {25,
    // 0}; on firmware 20.1 the same code leaves 250 as 250.
    struct Table {
        const char* what;
        uint8_t decimals;
        int major;
        int minor;
        const char* typed;
        std::array<int, 4> zeroGas;
        const char* shown;
    };
    const Table tables[] = {
        {"one decimal, firmware 2.3", 1, 2, 3, "2.5", {25, 0, -1, -1}, "2.5"},
        {"decimal code 255, firmware 2.3", 255, 2, 3, "40", {40, 0, -1, -1}, "40"},
        {"one decimal, firmware 20.1: whole ppm", 1, 20, 1, "250", {250, 0, -1, -1}, "250"},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        const QString typed = inLocale(t.typed);
        const QString shown = inLocale(t.shown);
        // The row is built inside the loop because its text and the module's set-up both depend on
        // the table entry. One dialog writes two cells, the zero shift to 60 and the zero gas to
        // 264. The shift of 100 is expected unscaled in each case, so a scaling applied to the
        // wrong field shows up.
        RunRoundTrips<frmVyrnIR2ch>(
            sim, 0, classicWindow(t.decimals, t.major, t.minor),
            {Row{"zero shift and zero gas", inDialog<diaZeroShiftIR, W>(&W::Command17, zero("100", typed)),
                 {{ClassicSlot, 60, {100, 0, -1, -1}}, {ClassicSlot, 264, t.zeroGas}},
                 [shown](W& w) {
                     EXPECT_EQ(w.txtZeroShift->text(), "100");
                     EXPECT_EQ(w.txtZeroGas->text(), shown);
                 }}});
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
    }
}

// Each save of the classic window losing one exchange at a time, its answer or its request: the window
// or its dialog says the save failed, or the module holds the new value; never a silence with the old
// value kept, and never a value other than the old or the new one.
TEST_P(IrRoundTrip, AClassicSaveThatLosesAnExchangeSaysSoOrHoldsTheNewValue) {
    using W = frmVyrnIR2ch;
    // One save and the single byte by which its outcome is judged: cell and byte locate it, chosen
    // is its new value, failures are the keys by which the save may report a loss. For the
    // correction 300 that is byte 0 of cell 17 with 44, the low byte of 300.
    struct Case {
        const char* what;
        std::function<void(W&)> save;
        int cell;
        int byte;
        int chosen;
        QStringList failures;
    };
    const std::vector<Case> cases{
        {"CO2 correction", correction(&W::Command13_Click, "300"), 17, 0, 44, {"TxtIR_CorrectionNotSaved"}},
        {"O2 correction", correction(&W::Command15_Click, "-5"), 19, 0, 5, {"TxtIR_CorrectionNotSaved"}},
        {"range",
         inDialog<diaZakresIR, W>(&W::Command6,
                                  [](diaZakresIR& d) {
                                      d.Option1[6]->setChecked(true);
                                      d.Command1_Click();
                                  }),
         14, 0, 40, {"TxtMsg_006"}},
        {"gas type",
         inDialog<diaTypIR, W>(&W::Command9,
                               [](diaTypIR& d) {
                                   d.Option1[6]->setChecked(true);
                                   d.OKButton_Click();
                               }),
         256, 0, 6, {"TxtMsg_006"}},
        {"zero shift", inDialog<diaZeroShiftIR, W>(&W::Command17, zero("100", "2")), 60, 0, 100, {"TxtMsg_006"}},
        {"averaging time",
         inDialog<diaAVRTime, W>(&W::Command12,
                                 [](diaAVRTime& d) {
                                     d.Combo1[1]->setCurrentIndex(119);
                                     d.OKButton_Click();
                                 }),
         268 + 16, 0, 120, {"TxtMsg_006"}},
        {"divider",
         inDialog<diaDividerIR, W>(&W::Command10,
                                   [](diaDividerIR& d) {
                                       d.Option1[1]->setChecked(true);
                                       d.OKButton_Click();
                                   }),
         15, 0, 10, {"TxtMsg_006"}},
    };
    for (const Case& c : cases) {
        ExpectedCell chosen{ClassicSlot, c.cell};
        chosen.bytes.at(std::size_t(c.byte)) = c.chosen;
        FailEachSaveExchange(sim, ctx.ui(),
                             {.what = c.what,
                              .run =
                                  [&](const std::function<void()>& armed) {
                                      // Each attempt starts from a freshly set-up module, so a
                                      // value stored by an earlier attempt cannot pass for the one
                                      // being saved. armed comes after the window has opened,
                                      // because a loss during the opening read would leave the
                                      // buttons disabled and the save would not run.
                                      classicModule(1, 2, 3);
                                      W* w = open<W>();
                                      armed();
                                      c.save(*w);
                                      close(w);
                                  },
                              .cells = {chosen},
                              .failure = c.failures + QStringList{"TxtMsg_065"},
                              .success = {}});
    }
}

// The temperature-compensation table of the classic window ("Dryft"): a point typed, ticked and
// saved is kept, and the dialog opened again shows it. A save that loses an answer says so and,
// without its store command, leaves the module's table as it was.
TEST_P(IrRoundTrip, ClassicTemperatureTableIsKept) {
    using W = frmVyrnIR2ch;
    // The module holds no table yet: the user starts from the defaults.
    const auto edit = [this](diaDryftTermiczny& d) {
        // Loads the defaults before typing, so that point 2 is typed over them and not replaced by
        // them.
        d.Command2->click();
        d.gasC0[2]->setText("1234567");
        d.tempC0[2]->setText(inLocale("-12.34"));
        d.chkUzyjC0[2]->setChecked(true);
        // Command13 stores the table, and TxtMsg_066 reports success. Command1 then closes the
        // dialog; the answer to its question is queued before the click, because the question is
        // asked while the click is still running.
        d.Command13->click();
        EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_066"));
        ctx.ui().queueAnswer(MsgResult::Yes);
        d.Command1->click();
    };
    const auto shows = [](diaDryftTermiczny& d) {
        EXPECT_EQ(d.gasC0[2]->text(), "1234567");
        EXPECT_EQ(d.tempC0[2]->text(), inLocale("-12.34"));
        EXPECT_TRUE(d.chkUzyjC0[2]->isChecked());
        d.Command1->click();
    };
    // Both numbers lie low byte first with an offset added. The gas value takes three bytes:
    // 1234567 + 0x800000 = 0x92D687, so {0x87, 0xD6, 0x92}. The temperature is kept in hundredths
    // in two bytes: -12.34 becomes -1234 + 0x8000 = 0x7B2E, so {0x2E, 0x7B}.
    RunRoundTrips<W>(sim, 0, classicWindow(1, 2, 3),
                     {RoundTripRow<W>{"point 2 of the first set", inDialog<diaDryftTermiczny, W>(&W::Command20, edit),
                                      {{ClassicSlot, 419, {0x87, 0xD6, 0x92, 0}}, {ClassicSlot, 424, {0x2E, 0x7B, 0, 0}}},
                                      inDialog<diaDryftTermiczny, W>(&W::Command20, shows)}});

    // The failure table over the save's frames: without its store command carried out, the module's
    // table stays as it was.
    classicModule(1, 2, 3);
    // Snapshot of the 22 cells 416 to 437 as the fresh module holds them; the check below finds
    // cell c at index c - 416.
    std::vector<sim::Cell> old;
    for (int c = 416; c <= 437; ++c)
        old.push_back(sim.storedCell(0, ClassicSlot, c));
    // Index of the store command among the save's frames. lose fills it in and check reads it,
    // both by reference, so it has to live outside the two lambdas.
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "temperature table",
         .run =
             [&](const std::function<void()>& armed) {
                 classicModule(1, 2, 3);
                 W* w = open<W>();
                 inDialog<diaDryftTermiczny, W>(&W::Command20, [&](diaDryftTermiczny& d) {
                     d.Command2->click();
                     d.gasC0[2]->setText("1234567");
                     d.chkUzyjC0[2]->setChecked(true);
                     armed();
                     d.Command13->click();
                     ctx.ui().queueAnswer(MsgResult::Yes);
                     d.Command1->click();
                 })(*w);
                 close(w);
             },
         .cells = {{ClassicSlot, 419, {0x87, 0xD6, 0x92, 0}}},
         .failure = {"TxtMsg_061"},
         .success = {"TxtMsg_066"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 // The frames up to the store command, whose own index is the last. More than ten
                 // are expected, so that writes of the table are known to be among those that get
                 // lost.
                 const std::vector<int> own = UpToStore(frames);
                 EXPECT_GT(own.size(), 10u);
                 store = own.back();
                 // Returns the index of every recorded frame, not just those up to the store, so
                 // that a loss after the store command is tried as well.
                 std::vector<int> all;
                 for (std::size_t n = 0; n < frames.size(); ++n)
                     all.push_back(int(n));
                 return all;
             },
         .check =
             [&](const SaveAttempt& a) {
                 // Once the store command was carried out the module may hold the new table, and
                 // there is nothing to compare. Without it each of the 22 cells must still equal
                 // the snapshot, whatever writes went before.
                 if (a.carriedOut(store))
                     return;
                 for (int c = 416; c <= 437; ++c)
                     EXPECT_EQ(sim.cell(0, ClassicSlot, c), old[std::size_t(c - 416)]) << "cell " << c;
             }});
}

// The opening read losing the answers of one settings cell at a time: the window says the settings
// could not be read, and the buttons whose dialogs or runs write what was read (range, gas type,
// divider, averaging times, zero shift and gas, the corrections, CALIBRATE) stay disabled.
TEST_P(IrRoundTrip, AClassicWindowWhoseSettingsReadFailedWritesNoSettings) {
    using W = frmVyrnIR2ch;
    constexpr int SettingsReads = 21; // the settings cells and the ten averaging cells
    const std::vector<std::pair<const char*, QPushButton* W::*>> buttons{
        {"Command6", &W::Command6},   {"Command9", &W::Command9},   {"Command10", &W::Command10},
        {"Command12", &W::Command12}, {"Command17", &W::Command17}, {"Command13", &W::Command13},
        {"Command8", &W::Command8},   {"Command15", &W::Command15}, {"Command4", &W::Command4},
    };
    // Moves the loss through the settings reads. With n = 3 the fault lets three read commands
    // (17) pass and silences what follows; it covers two frames, so that a repeat of the same
    // request stays unanswered too.
    FailEachExchange(sim, SettingsReads, [&](int n) {
        classicModule(1, 2, 3);
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = n});
        // The settings are read while the window is constructed, so the message is there as soon
        // as the constructor returns. The fault is lifted at that point to keep it from silencing
        // anything the clicks below might send.
        auto* w = new W(ctx);
        sim.clearFaults();
        EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtQYR_NotRead")) << ctx.ui().shownKeys().join(u',').toStdString();
        // Clicked before the buttons are looked at, since they must stay disabled after it as
        // well.
        w->Command7_Click();
        // Should a button act after all, a dialog it opens is closed at once and a correction gets
        // the answer -5, a value that could be written. The recorded frames then show whether
        // anything but a read was sent.
        ctx.ui().setModalHandler([](QWidget* d) { d->close(); });
        w->InputBox = [](const QString&, const QString&, const QString&) { return std::optional<QString>("-5"); };
        for (const auto& [name, button] : buttons) {
            SCOPED_TRACE(name);
            EXPECT_FALSE((w->*button)->isEnabled());
            // Emptied for each button, so that the frames looked at belong to this click alone. Qt
            // ignores click() on a disabled button.
            sim.clearFrames();
            (w->*button)->click();
            for (const QByteArray& f : sim.frameBytes())
                EXPECT_EQ(uint8_t(f.at(0)), 17) << "only reads";
        }
        ctx.ui().setModalHandler({});
        close(w);
    });
    // A complete read leaves them enabled.
    classicModule(1, 2, 3);
    // Without this counter-check, buttons that are never enabled at all would pass the loop above.
    W* w = open<W>();
    for (const auto& [name, button] : buttons)
        EXPECT_TRUE((w->*button)->isEnabled()) << name;
    close(w);
}

// The same for the quarel window, over the reads of its settings reader.
TEST_P(IrRoundTrip, AQuarelWindowWhoseSettingsReadFailedWritesNoSettings) {
    using W = frmVyrnIR2ch_quarel;
    quarelModule();
    ASSERT_TRUE(quarel::CzytajNastawyIR(ctx)); // the reads of a complete settings read, counted below
    // Counts the frames whose first byte is the read command 17. The number is measured here,
    // where the classic test has a constant. The lower bound stops the test if hardly anything was
    // read, because the loop below would then prove little.
    int reads = 0;
    for (const QByteArray& f : sim.frameBytes())
        reads += uint8_t(f.at(0)) == 17;
    ASSERT_GT(reads, 10);
    const std::vector<std::pair<const char*, QPushButton* W::*>> buttons{
        {"Command6", &W::Command6},   {"Command9", &W::Command9},   {"Command10", &W::Command10},
        {"Command12", &W::Command12}, {"Command17", &W::Command17}, {"Command13", &W::Command13},
        {"Command8", &W::Command8},   {"Command15", &W::Command15}, {"Command4", &W::Command4},
    };
    int refused = 0;
    FailEachExchange(sim, reads, [&](int n) {
        quarelModule();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = n});
        auto* w = new W(ctx);
        sim.clearFaults();
        if (!ctx.ui().shownKeys().contains("TxtQYR_NotRead")) {
            close(w); // the lost answers belonged to no settings read
            return;
        }
        ++refused;
        w->Command7_Click();
        ctx.ui().setModalHandler([](QWidget* d) { d->close(); });
        w->InputBox = [](const QString&, const QString&, const QString&) { return std::optional<QString>("-5"); };
        for (const auto& [name, button] : buttons) {
            SCOPED_TRACE(name);
            EXPECT_FALSE((w->*button)->isEnabled());
            sim.clearFrames();
            (w->*button)->click();
            for (const QByteArray& f : sim.frameBytes())
                EXPECT_EQ(uint8_t(f.at(0)), 17) << "only reads";
        }
        ctx.ui().setModalHandler({});
        close(w);
    });
    // Keeps the early return above from hollowing out the test: with 30 reads, more than 15 of the
    // losses must have led to a refused window.
    EXPECT_GT(refused, reads / 2);
    quarelModule();
    W* w = open<W>();
    for (const auto& [name, button] : buttons)
        EXPECT_TRUE((w->*button)->isEnabled()) << name;
    close(w);
}

// ---- The quarel window: lamp and potentiometers (the module keeps every write at once) ----

TEST_P(IrRoundTrip, QuarelWindowKeepsWhatWasTyped) {
    using Row = RoundTripRow<frmVyrnIR2ch_quarel>;
    using W = frmVyrnIR2ch_quarel;
    // The save step is empty because each row's button has already written its value to the
    // module.
    const RoundTripWindow<W> window{.setUpUnit = [this] { quarelModule(); },
                                    .open = [this] { return open<W>(); },
                                    .save = [](W&) {},
                                    .close = &IrRoundTripTest::close<W>};
    // Types a text and calls the slot of the matching button. Both are pointers to members, so a
    // row can be written down before a window exists.
    const auto typeAnd = [](QLineEdit* W::*box, const char* text, void (W::*click)()) {
        return [box, text, click](W& w) {
            (w.*box)->setText(QString::fromLatin1(text));
            (w.*click)();
        };
    };
    // The DAC value 4095 fills two bytes, 255 + 15 * 256. Frequency and pulse width share cell 61
    // as bytes 0 and 1, so each of the two rows leaves the other's byte open.
    RunRoundTrips<W>(
        sim, 0, window,
        {
            Row{"lamp DAC", typeAnd(&W::txtDAC, "4095", &W::Command23_Click), {{QuarelSlot, 4, {255, 15, -1, -1}}},
                [](W& w) { EXPECT_EQ(w.txtDAC->text(), "4095"); }},
            Row{"lamp frequency", typeAnd(&W::txtFreq, "25", &W::Command26_Click), {{QuarelSlot, 61, {25, -1, -1, -1}}},
                [](W& w) { EXPECT_EQ(w.txtFreq->text(), "25"); }},
            Row{"lamp pulse width", typeAnd(&W::txtWyp, "60", &W::Command27_Click), {{QuarelSlot, 61, {-1, 60, -1, -1}}},
                [](W& w) { EXPECT_EQ(w.txtWyp->text(), "60"); }},
            Row{"potentiometers",
                [](W& w) {
                    // Both potentiometers are typed before the one click, which writes them
                    // together as bytes 0 and 1 of cell 7.
                    w.txtPote[0]->setText("100");
                    w.txtPote[1]->setText("110");
                    w.Command21_Click();
                },
                {{QuarelSlot, 7, {100, 110, -1, -1}}},
                [](W& w) {
                    EXPECT_EQ(w.txtPote[0]->text(), "100");
                    EXPECT_EQ(w.txtPote[1]->text(), "110");
                }},
        });
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
}

// The module dialogs of the quarel window: the gas type and the averaging times after their
// question, the zero shift and the zero gas (firmware 2: whole ppm).
TEST_P(IrRoundTrip, QuarelDialogsKeepWhatWasChosen) {
    using Row = RoundTripRow<frmVyrnIR2ch_quarel>;
    using W = frmVyrnIR2ch_quarel;
    const RoundTripWindow<W> window{.setUpUnit = [this] { quarelModule(); },
                                    .open = [this] { return open<W>(); },
                                    .save = [](W&) {},
                                    .close = &IrRoundTripTest::close<W>};
    RunRoundTrips<W>(
        sim, 0, window,
        {
            Row{"gas type CH4",
                inDialog<frmTypIR, W>(&W::Command9,
                                      [this](frmTypIR& d) {
                                          // Button 2 leads to gas code 6 here, so the index is not
                                          // the stored code as it is in the classic dialog. Yes is
                                          // queued before OK, because the question comes up within
                                          // the click.
                                          d.Option1[2]->setChecked(true);
                                          ctx.ui().queueAnswer(MsgResult::Yes);
                                          d.OKButton_Click();
                                      }),
                {{QuarelSlot, 256, {6, -1, -1, -1}}}, [](W& w) { EXPECT_EQ(w.Text6->text(), "CH4"); }},
            Row{"averaging time of channel 0",
                inDialog<frmAVRTimeIR, W>(&W::Command12,
                                          [this](frmAVRTimeIR& d) {
                                              // Rows the module holds no time for need one.
                                              for (QComboBox* row : d.Combo1)
                                                  if (row->currentIndex() < 0)
                                                      row->setCurrentIndex(9);
                                              // Chosen by its text, so the row does not depend on
                                              // where 15 stands in the list. It has to follow the
                                              // loop, which would otherwise leave a channel 0
                                              // without a time at index 9.
                                              d.Combo1[0]->setCurrentText("15");
                                              ctx.ui().queueAnswer(MsgResult::Yes);
                                              d.OKButton_Click();
                                          }),
                {{QuarelSlot, 268, {15, -1, -1, -1}}}, [](W& w) { EXPECT_EQ(w.Text9[0]->text(), "15"); }},
            Row{"zero shift and zero gas",
                inDialog<frmZeroShift, W>(&W::Command17,
                                          [](frmZeroShift& d) {
                                              d.Text1->setText("300");
                                              d.Text2->setText("250");
                                              d.OKButton_Click();
                                          }),
                {{QuarelSlot, 60, {44, 1, -1, -1}}, {QuarelSlot, 264, {250, 0, -1, -1}}},
                [](W& w) {
                    EXPECT_EQ(w.txtZeroShift->text(), "300");
                    EXPECT_EQ(w.txtZeroGas->text(), "250");
                }},
        });
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_p_006"));
}

} // namespace

// LocaleName names each instance, so a failure tells in which locale it happened.
INSTANTIATE_TEST_SUITE_P(Locales, IrRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
