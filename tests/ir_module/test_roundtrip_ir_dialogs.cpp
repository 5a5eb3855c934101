// What the infrared module dialogs save is what the module keeps: the NTC calibration, the
// atmospheric-pressure compensation, the second-generation range and divider dialogs and the
// temperature table, each changed through its own controls, saved, the module switched off and on,
// and opened again. The failure tables take away one exchange at a time: of the save its answer or its
// request, of the dialog's opening read its answer.
#include "IrRoundTripFixture.h"
#include "SimNtc.h"
#include "ir_module/DividerDialogs.h"
#include "ir_module/IrWindows.h"
#include "ir_module/NtcDialogs.h"
#include "ir_module/PressureCompensation.h"
#include "ir_module/RangeDialogs.h"
#include "ir_module/diaDryftTermiczny.h"
#include "ir_module/frmPressAtm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

using Classic = frmVyrnIR2ch;
using Quarel = frmVyrnIR2ch_quarel;

// Adds to the round-trip fixture the modules these dialogs need: temperature channels, a
// stand-alone analyser and a filled pressure table, with helpers that reach a dialog through its
// window's own button. The set-up methods run anew for each attempt, so they have to leave the
// same state however often they are called.
class IrDialogRoundTrip : public InEachLocale<IrRoundTripTest> {
protected:
    void SetUp() override {
        IrRoundTripTest::SetUp();
        RegisterIrServiceWindows(ctx); // the pressure window of the quarel window
    }

    // The modules with their temperature channels: the classic one's channel 9 (stored 2650 ohms at
    // 530 mV), the quarel one's NTC1 (a PT1000, 1000 ohms at 100 mV) and NTC2 (an NTC640).
    void classicWithNtc() {
        // The channel's live signal, 612345, differs from the stored 530000, so after a
        // calibration cell 405 tells whether the new signal was taken. Cell 402 keeps the
        // reference in ohms, cell 405 the signal in microvolts: 530 mV is 530000.
        classicModule(1, 2, 3);
        sim.configure([](sim::SimModel& m) {
            sim::CalibrateNtcChannels(m);
            sim::SetNtcChannel(m, 0, ClassicSlot, 9, 612345, 2345, 2712);
            m.setCell(0, ClassicSlot, 402, sim::S16(2650));
            m.setCell(0, ClassicSlot, 405, sim::S24(530000));
        });
    }
    void quarelWithNtc() {
        quarelModule();
        sim.configure([](sim::SimModel& m) {
            sim::CalibrateNtcChannels(m);
            // NTC1 is channel 2 and NTC2 channel 3. The cells of NTC2 lie 16 above those of NTC1:
            // 288 and 304 for the type, 290 and 306 for the reference, 293 and 309 for the signal.
            // In the type cell byte 1 is 1 for a PT1000 and 0 for an NTC640. Cell 297 holds the
            // zero signal of NTC1; it starts at 5000 so that its clearing by a calibration can be
            // seen.
            sim::SetNtcChannel(m, 0, QuarelSlot, 2, 111111, 0, 1085);
            sim::SetNtcChannel(m, 0, QuarelSlot, 3, 222222, 2500, 2690);
            m.setCell(0, QuarelSlot, 288, {7, 1, 0, 0});
            m.setCell(0, QuarelSlot, 290, sim::S16(1000));
            m.setCell(0, QuarelSlot, 293, sim::S24(100000));
            m.setCell(0, QuarelSlot, 297, sim::S24(5000));
            m.setCell(0, QuarelSlot, 304, {7, 0, 0, 0});
            m.setCell(0, QuarelSlot, 306, sim::S16(2650));
            m.setCell(0, QuarelSlot, 309, sim::S24(530000));
        });
    }
    // A stand-alone analyser of type 40 at device 1 with its NTC on channel 2 (stored 2600 ohms at
    // 520 mV), and its NTC dialog opened as its window's "calib" button 2 opens it, the measurement
    // stopped.
    static constexpr int Standalone = 1;
    void standaloneWithNtc() {
        // The unit is first replaced by a new one, so that no cell written in an earlier attempt
        // remains; the second configure then fills in the channel and its stored calibration.
        sim.configure([](sim::SimModel& m) { m.unit(Standalone, 0) = sim::SimUnit{}; });
        units.standaloneUnit(Standalone, 40, {1, 2, 0});
        ls().UnitTable[Standalone][0][0] = 40;
        sim.configure([](sim::SimModel& m) {
            sim::CalibrateNtcChannels(m);
            sim::SetNtcChannel(m, Standalone, 0, 2, 500000, 215, 2700);
            m.setCell(Standalone, 0, 290, sim::S16(2600));
            m.setCell(Standalone, 0, 293, sim::S24(520000));
        });
        // Drops the messages raised during the set-up, since the tests judge a save by the keys
        // shown after it.
        ctx.ui().clearShown();
    }
    diaVyrnIRNTCCalib* openStandaloneNtc() {
        // Device, slot, address and type are shared state and are set before the channel is chosen
        // and the dialog built. The address counts 16 per device, here 16 * 1 = 16. The caller
        // owns the returned dialog and hands it to closeNtc, which closes and deletes it.
        ls().DeviceNumber = Standalone;
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 16 * Standalone;
        ls().DeviceTypeCode = 40;
        EXPECT_TRUE(SetNtcChannel(ctx, 2));
        auto* d = new diaVyrnIRNTCCalib(ctx);
        d->Command2_Click();
        return d;
    }
    static void closeNtc(diaVyrnIRNTCCalib* d) {
        d->close();
        delete d;
    }

    // The quarel module with a used pressure table (pressures 900 to 1100 hPa, references and readings
    // above what the rows type) from its own sensor, the channel's decimal-point code and the mode given.
    void quarelWithPressureTable(uint8_t decimals, uint8_t mode = 90) {
        // Source and mode are bytes 2 and 3 of cell 62, as the rows of the pressure test show:
        // mode 90 is the multipoint table, 170 the one-point reference; source 255 is the module's
        // own sensor, 85 the central unit.
        sim::SimInfraredMemory memory = sim::QuarelInfraredMemory();
        memory.decimals = decimals;
        memory.pressureSource = 255;
        memory.pressureMode = mode;
        quarelModule(memory);
        sim.configure([](sim::SimModel& m) {
            // The five points give pressures of 9000 to 11000 in tenths of hPa, references of 2000
            // to 10000 and readings of 5000 + 100 * g + i, thus 5000 to 5404. The readings all
            // differ, so a value that lands in the wrong cell can be told from the one expected
            // there.
            for (int i = 0; i < PressureCell::Points; ++i) {
                m.setCell(0, QuarelSlot, PressureCell::Gas(i), sim::S16(2000 * (i + 1), 0, 0));
                m.setCell(0, QuarelSlot, PressureCell::Pressure(i), sim::S16(9000 + 500 * i, 0, 0));
                for (int g = 0; g < PressureCell::Points; ++g)
                    m.setCell(0, QuarelSlot, PressureCell::Reading(i, g), sim::S16(5000 + 100 * g + i));
            }
        });
    }

    template <class Window> RoundTripWindow<Window> window(std::function<void()> setUpUnit) {
        // The save step is empty because the dialog a row opens has done its saving by the time
        // the row's action returns; the window around it has nothing left to store.
        return {.setUpUnit = std::move(setUpUnit),
                .open = [this] { return open<Window>(); },
                .save = [](Window&) {},
                .close = &IrRoundTripTest::close<Window>};
    }

    void failEachExchange(const SaveRun& s) { FailEachSaveExchange(sim, ctx.ui(), s); }
    void failEachRead(const OpeningRead& r) { FailEachOpeningRead(sim, ctx.ui(), r); }

    // Opens the window of the slot, presses its button and runs body in the dialog it shows.
    template <class Window, class Dialog>
    void inWindowDialog(QPushButton* Window::*button, const std::function<void()>& armed,
                        const std::function<void(Dialog&)>& body) {
        Window* w = open<Window>();
        // Called between the opening of the window and that of the dialog. A caller that passes
        // its trigger here makes the losses fall on the dialog's own opening read, the window
        // having read its settings undisturbed. The save tables pass an empty function and trigger
        // from inside body, after their edits.
        armed();
        inDialog<Dialog, Window>(button, body)(*w);
        close(w);
    }
};

// ---- NTC calibration ----

TEST_P(IrDialogRoundTrip, NtcCalibrationsAreKept) {
    // The classic dialog: the reference typed, calibrated and stored, with the channel's signal.
    const auto calibrate = [this](const char* typed) {
        // The measurement is stopped first, as openStandaloneNtc does for its dialog. The
        // reference 2700.4 has a decimal point and so goes through inLocale; the module keeps the
        // whole number 2700.
        return inDialog<diaVyrnIRNTCCalib, Classic>(&Classic::Command19, [this, typed](diaVyrnIRNTCCalib& d) {
            d.Command2_Click();
            d.Text1->setText(inLocale(typed));
            d.OKButton_Click();
            EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
        });
    };
    // The signal shown after reopening must be the one taken by the calibration, 612345, and not
    // the 530000 the module started with.
    const auto classicShows = [this](const char* reference, const char* signal) {
        return inDialog<diaVyrnIRNTCCalib, Classic>(&Classic::Command19, [reference, signal](diaVyrnIRNTCCalib& d) {
            EXPECT_EQ(d.Text1->text(), reference);
            EXPECT_EQ(d.Text2->text(), signal);
        });
    };
    // A reference takes two bytes with 0x8000 added, a signal three bytes with 0x800000 added, low
    // byte first. 2700 + 0x8000 = 0x8A8C gives {0x8C, 0x8A}; 612345 + 0x800000 = 0x8957F9 gives
    // {0xF9, 0x57, 0x89}.
    RunRoundTrips<Classic>(
        sim, 0, window<Classic>([this] { classicWithNtc(); }),
        {RoundTripRow<Classic>{"classic channel 9", calibrate("2700.4"),
                               {{ClassicSlot, 402, {0x8C, 0x8A, -1, -1}}, {ClassicSlot, 405, {0xF9, 0x57, 0x89, -1}}},
                               classicShows("2700", "612345")}});

    // The same dialog on a stand-alone analyser, which answers from byte 2.
    RunRoundTrips<diaVyrnIRNTCCalib>(
        sim, Standalone,
        {.setUpUnit = [this] { standaloneWithNtc(); },
         .open = [this] { return openStandaloneNtc(); },
         .save = [](diaVyrnIRNTCCalib&) {},
         .close = &IrDialogRoundTrip::closeNtc},
        {RoundTripRow<diaVyrnIRNTCCalib>{"stand-alone channel 2",
                                         [this](diaVyrnIRNTCCalib& d) {
                                             // The measurement is already stopped by
                                             // openStandaloneNtc. The dialog itself takes the
                                             // place of the window in this round trip, so .open
                                             // builds a new one for the check. The live signal
                                             // 500000 is 0x07A120 and becomes {0x20, 0xA1, 0x87}
                                             // in cell 293.
                                             d.Text1->setText(inLocale("2700"));
                                             d.OKButton_Click();
                                             EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
                                         },
                                         {{0, 290, {0x8C, 0x8A, -1, -1}}, {0, 293, {0x20, 0xA1, 0x87, -1}}},
                                         [](diaVyrnIRNTCCalib& d) {
                                             EXPECT_EQ(d.Text1->text(), "2700");
                                             EXPECT_EQ(d.Text2->text(), "500000");
                                         }}});

    // The quarel dialog: defaults, calibration (which clears the zero signal) and the sensor type.
    using Row = RoundTripRow<Quarel>;
    // Wraps one operation of the quarel dialog: measurement stopped, operation run, no failure
    // message. act is copied into the returned function, because it runs after this call has
    // ended.
    const auto quarel = [this](std::function<void(frmVyrnIRNTCCalib&)> act) {
        return inDialog<frmVyrnIRNTCCalib, Quarel>(&Quarel::Command19, [this, act](frmVyrnIRNTCCalib& d) {
            d.Command2_Click();
            act(d);
            EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
        });
    };
    const auto quarelShows = [this](int n, const char* reference, const char* signal, const char* type) {
        return inDialog<frmVyrnIRNTCCalib, Quarel>(&Quarel::Command19, [n, reference, signal, type](frmVyrnIRNTCCalib& d) {
            // Text1 and Text2 are indexed by the sensor number, 1 or 2, but Command3 from zero, so
            // the type button of sensor n is at n - 1.
            EXPECT_EQ(d.Text1[n]->text(), reference);
            EXPECT_EQ(d.Text2[n]->text(), signal);
            EXPECT_EQ(d.Command3[n - 1]->text(), type);
        });
    };
    // The default of NTC2 is 2700 ohms at 540 mV: 540000 + 0x800000 = 0x883D60, so {96, 61, 136}.
    // Calibrating NTC1 takes its live signal 111111 = 0x01B207 and sets the zero signal to 0,
    // which with the offset is stored as {0, 0, 0x80} and not as three zero bytes. The type rows
    // flip byte 1 of cells 288 and 304, and the dialog must still show the reference and signal of
    // the set-up.
    RunRoundTrips<Quarel>(
        sim, 0, window<Quarel>([this] { quarelWithNtc(); }),
        {
            Row{"default of NTC2", quarel([](frmVyrnIRNTCCalib& d) { d.Command1_Click(2); }),
                {{QuarelSlot, 306, {140, 138, 0, 0}}, {QuarelSlot, 309, {96, 61, 136, 0}}},
                quarelShows(2, "2700", "540000", "NTC640")},
            Row{"NTC1 calibrated to 1085 ohms",
                quarel([](frmVyrnIRNTCCalib& d) {
                    d.Text1[1]->setText(inLocale("1085"));
                    d.OKButton_Click(1);
                }),
                {{QuarelSlot, 290, {0x3D, 0x84, -1, -1}},
                 {QuarelSlot, 293, {0x07, 0xB2, 0x81, -1}},
                 {QuarelSlot, 297, {0, 0, 0x80, -1}}},
                quarelShows(1, "1085", "111111", "PT1000")},
            Row{"type of NTC1 to NTC640", quarel([](frmVyrnIRNTCCalib& d) { d.Command3_Click(0); }),
                {{QuarelSlot, 288, {7, 0, 0, 0}}}, quarelShows(1, "1000", "100000", "NTC640")},
            Row{"type of NTC2 to PT1000", quarel([](frmVyrnIRNTCCalib& d) { d.Command3_Click(1); }),
                {{QuarelSlot, 304, {7, 1, 0, 0}}}, quarelShows(2, "2650", "530000", "PT1000")},
        });
    EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006"));
}

// Repeats each NTC operation with one exchange lost at a time, on the stand-alone, the classic and
// the quarel dialog. Either TxtMsg_006 reports the loss or the listed cells hold the new value.
TEST_P(IrDialogRoundTrip, AnNtcOperationThatLosesAnExchangeSaysSo) {
    const auto classic = [this](const std::function<void()>& armed) {
        classicWithNtc();
        inWindowDialog<Classic, diaVyrnIRNTCCalib>(&Classic::Command19, [] {}, [&](diaVyrnIRNTCCalib& d) {
            d.Command2_Click();
            d.Text1->setText("2700");
            // Stopping the measurement and typing are done by now, so the losses fall on the
            // exchanges of the calibration.
            armed();
            d.OKButton_Click();
        });
    };
    const auto quarel = [this](std::function<void(frmVyrnIRNTCCalib&)> act) {
        return [this, act](const std::function<void()>& armed) {
            quarelWithNtc();
            inWindowDialog<Quarel, frmVyrnIRNTCCalib>(&Quarel::Command19, [] {}, [&](frmVyrnIRNTCCalib& d) {
                d.Command2_Click();
                // The reference of NTC1 is typed for each operation, so that one helper serves
                // them all; the default of NTC2 and the type change are judged by other cells.
                d.Text1[1]->setText("1085");
                armed();
                act(d);
            });
        };
    };
    const QStringList failure{"TxtMsg_006"};
    const auto standalone = [this](const std::function<void()>& armed) {
        standaloneWithNtc();
        diaVyrnIRNTCCalib* d = openStandaloneNtc();
        d->Text1->setText("2700");
        armed();
        d->OKButton_Click();
        closeNtc(d);
    };
    // The fields are name, run, expected cells, failure keys and success keys. The stand-alone
    // entry adds the device whose cells are meant, since its analyser is device 1 while the two
    // modules sit at device 0.
    const std::vector<SaveRun> saves{
        {"stand-alone calibration", standalone, {{0, 290, {0x8C, 0x8A, -1, -1}}}, failure, {}, Standalone},
        {"classic calibration", classic,
         {{ClassicSlot, 402, {0x8C, 0x8A, -1, -1}}, {ClassicSlot, 405, {0xF9, 0x57, 0x89, -1}}}, failure, {}},
        {"quarel calibration of NTC1", quarel([](frmVyrnIRNTCCalib& d) { d.OKButton_Click(1); }),
         {{QuarelSlot, 290, {0x3D, 0x84, -1, -1}}}, failure, {}},
        {"quarel default of NTC2", quarel([](frmVyrnIRNTCCalib& d) { d.Command1_Click(2); }),
         {{QuarelSlot, 306, {140, 138, 0, 0}}, {QuarelSlot, 309, {96, 61, 136, 0}}}, failure, {}},
        {"quarel type of NTC1", quarel([](frmVyrnIRNTCCalib& d) { d.Command3_Click(0); }),
         {{QuarelSlot, 288, {7, 0, 0, 0}}}, failure, {}},
    };
    for (const SaveRun& s : saves)
        failEachExchange(s);
}

// A dialog that could not read its channel must not be able to write one. The first function opens
// the dialog with the losses already armed; the second stops the measurement and returns the
// buttons that must not work, as they have to stay disabled after the stop too.
TEST_P(IrDialogRoundTrip, AnNtcDialogWhoseReadFailedCalibratesNothing) {
    failEachRead({"classic",
                  [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
                      classicWithNtc();
                      inWindowDialog<Classic, diaVyrnIRNTCCalib>(&Classic::Command19, armed,
                                                                 [&](diaVyrnIRNTCCalib& d) { body(d); });
                  },
                  [](QWidget& w) -> std::vector<QWidget*> {
                      // The cast relies on the opener above, which passes body a dialog of exactly
                      // this type.
                      auto& d = static_cast<diaVyrnIRNTCCalib&>(w);
                      d.Command2_Click();
                      return {d.OKButton};
                  }});
    failEachRead({"quarel",
                  [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
                      quarelWithNtc();
                      inWindowDialog<Quarel, frmVyrnIRNTCCalib>(&Quarel::Command19, armed,
                                                                [&](frmVyrnIRNTCCalib& d) { body(d); });
                  },
                  [](QWidget& w) -> std::vector<QWidget*> {
                      auto& d = static_cast<frmVyrnIRNTCCalib&>(w);
                      d.Command2_Click();
                      // Covers the buttons of both sensors: calibration and default are indexed
                      // from 1, the type buttons from 0.
                      return {d.OKButton[1], d.OKButton[2], d.Command1[1], d.Command1[2], d.Command3[0], d.Command3[1]};
                  }});
}

// ---- Atmospheric-pressure compensation ----

// The table's concentrations scale by the channel's decimal-point code; code 255 keeps them unscaled.
TEST_P(IrDialogRoundTrip, PressureCompensationIsKept) {
    using Row = RoundTripRow<Quarel>;
    // Reaches the pressure dialog through the quarel window's own button, which depends on the
    // registration made in SetUp.
    const auto inWindow = [this](std::function<void(frmPressAtm&)> act) {
        return inDialog<frmPressAtm, Quarel>(&Quarel::Command28, act);
    };

    const auto typeTable = [this](const char* reference, const char* reading) {
        return [this, reference, reading](frmPressAtm& d) {
            // Pressure point 0 and gas 0 are ticked and typed together, then saved with one click.
            // frmQYR2_035 is the key of a successful save.
            d.Check2[0]->setChecked(true);
            d.txtPress[0]->setText(inLocale("950"));
            d.cbRefGasOnOff[0]->setChecked(true);
            d.txtRef[0]->setText(inLocale(reference));
            d.txtSignal1[0]->setText(inLocale(reading));
            d.Command2_Click();
            EXPECT_TRUE(ctx.ui().shownKeys().contains("frmQYR2_035"));
        };
    };
    // The pressure comes back with one decimal whatever the channel's code is. Reference and
    // reading come back in the channel's own decimals, so 12.5 typed with code 2 is shown as
    // 12.50.
    const auto tableShows = [inWindow](const char* reference, const char* reading) {
        return inWindow([reference, reading](frmPressAtm& d) {
            EXPECT_EQ(d.txtPress[0]->text(), inLocale("950.0"));
            EXPECT_TRUE(d.Check2[0]->isChecked());
            EXPECT_EQ(d.txtRef[0]->text(), inLocale(reference));
            EXPECT_TRUE(d.cbRefGasOnOff[0]->isChecked());
            EXPECT_EQ(d.txtSignal1[0]->text(), inLocale(reading));
        });
    };
    // decimals and mode describe the module a row starts from, so each entry is run with a set-up
    // of its own.
    struct Table {
        const char* what;
        uint8_t decimals;
        uint8_t mode;
        Row row;
    };
    // Cells 160, 165 and 170 hold the first reference, pressure and reading. With two decimals
    // 12.5 is 1250, and 1250 + 0x8000 = 0x84E2 gives {0xE2, 0x84}; with code 255 the value 40
    // stays 40 and gives {0x28, 0x80}. The pressure is kept in tenths: 950 is 9500, stored as
    // {0x1C, 0xA5}.
    const Table tables[] = {
        {"two decimals", 2, 90,
         Row{"multipoint table", inWindow(typeTable("12.5", "12.34")),
             {{QuarelSlot, 160, {0xE2, 0x84, 0, 0}}, {QuarelSlot, 165, {0x1C, 0xA5, 0, 0}}, {QuarelSlot, 170, {0xD2, 0x84, 0, 0}}},
             tableShows("12.50", "12.34")}},
        {"decimal code 255: unscaled", 255, 90,
         Row{"multipoint table", inWindow(typeTable("40", "37")),
             {{QuarelSlot, 160, {0x28, 0x80, 0, 0}}, {QuarelSlot, 170, {0x25, 0x80, 0, 0}}}, tableShows("40", "37")}},
        {"one-point", 2, 170,
         Row{"reference pressure",
             inWindow([this](frmPressAtm& d) {
                 // The reference pressure is kept in tenths of hPa too: 1013.25 becomes 10132,
                 // stored as {0x94, 0xA7}, and comes back as 1013.2. Source 255 and mode 170 in
                 // bytes 2 and 3 have to survive this save.
                 d.Text2->setText(inLocale("1013.25"));
                 d.Command2_Click();
                 EXPECT_TRUE(ctx.ui().shownKeys().contains("frmQYR2_035"));
             }),
             {{QuarelSlot, 62, {0x94, 0xA7, 255, 170}}},
             inWindow([](frmPressAtm& d) { EXPECT_EQ(d.Text2->text(), inLocale("1013.2")); })}},
        {"mode", 2, 170,
         Row{"multipoint from the central unit",
             inWindow([this](frmPressAtm& d) {
                 // Choosing a mode writes it without a click on the save button. Bytes 2 and 3 of
                 // cell 62 go from 255 and 170 to 85 and 90, while the row leaves the reference
                 // pressure in bytes 0 and 1 open.
                 d.Option1_MouseUp(2);
                 EXPECT_FALSE(ctx.ui().shownKeys().contains("txtFlashEE_008"));
             }),
             {{QuarelSlot, 62, {-1, -1, 85, 90}}},
             inWindow([](frmPressAtm& d) {
                 EXPECT_TRUE(d.Option1[2]->isChecked());
                 EXPECT_FALSE(d.OnePoint());
             })}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        // The entry is copied into the set-up function, so that each fresh module of this round
        // trip gets the entry's decimals code and mode.
        RunRoundTrips<Quarel>(sim, 0, window<Quarel>([this, t] { quarelWithPressureTable(t.decimals, t.mode); }),
                              {t.row});
    }
}

TEST_P(IrDialogRoundTrip, APressureSaveThatLosesAnExchangeSaysSo) {
    // Edit and act are separate so that armed can run between them: the edits are made on a dialog
    // that was read undisturbed, and the losses begin with the act that writes. Each attempt
    // rebuilds the module with two decimals, which the expected cells rely on.
    const auto save = [this](uint8_t mode, std::function<void(frmPressAtm&)> edit, std::function<void(frmPressAtm&)> act) {
        return [this, mode, edit, act](const std::function<void()>& armed) {
            quarelWithPressureTable(2, mode);
            inWindowDialog<Quarel, frmPressAtm>(&Quarel::Command28, [] {}, [&](frmPressAtm& d) {
                edit(d);
                armed();
                act(d);
            });
        };
    };
    const auto saveClick = [](frmPressAtm& d) { d.Command2_Click(); };
    // Unlike the NTC operations, the pressure saves also name a success key; the mode change is
    // listed with the same pair of keys.
    const QStringList failure{"txtFlashEE_008"};
    const QStringList success{"frmQYR2_035"};
    const std::vector<SaveRun> saves{
        {"multipoint table",
         save(90,
              [](frmPressAtm& d) {
                  // The first reading and the last, number 24, put expected cells at both ends of
                  // the block, 170 and 170 + 24 = 194, so a table written halfway does not pass
                  // for a whole one. 99.99 is 9999, stored as {0x0F, 0xA7}.
                  d.txtRef[0]->setText(inLocale("12.5"));
                  d.txtSignal1[0]->setText(inLocale("12.34"));
                  d.txtSignal1[24]->setText(inLocale("99.99"));
              },
              saveClick),
         {{QuarelSlot, 160, {0xE2, 0x84, 0, 0}}, {QuarelSlot, 170, {0xD2, 0x84, 0, 0}}, {QuarelSlot, 194, {0x0F, 0xA7, 0, 0}}},
         failure, success},
        {"one-point reference", save(170, [](frmPressAtm& d) { d.Text2->setText(inLocale("1013.25")); }, saveClick),
         {{QuarelSlot, 62, {0x94, 0xA7, 255, 170}}}, failure, success},
        {"mode", save(170, [](frmPressAtm&) {}, [](frmPressAtm& d) { d.Option1_MouseUp(2); }),
         {{QuarelSlot, 62, {-1, -1, 85, 90}}}, failure, success},
    };
    for (const SaveRun& s : saves)
        failEachExchange(s);
}

// The dialog reads the table when it opens. After a lost answer a save could write back points
// that were not read, so the save button Command2 has to stay disabled.
TEST_P(IrDialogRoundTrip, APressureWindowWhoseReadFailedSavesNothing) {
    failEachRead({"pressure compensation",
                  [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
                      quarelWithPressureTable(2);
                      inWindowDialog<Quarel, frmPressAtm>(&Quarel::Command28, armed, [&](frmPressAtm& d) { body(d); });
                  },
                  [](QWidget& w) -> std::vector<QWidget*> { return {static_cast<frmPressAtm&>(w).Command2}; }});
}

// ---- Range and divider dialogs of the quarel window ----

TEST_P(IrDialogRoundTrip, QuarelRangeAndDividerAreKept) {
    using Row = RoundTripRow<Quarel>;
    // pick makes the choices, then the answer is queued and the save clicked. The order matters,
    // because the question is asked during the click. TxtMsg_p_092 is the key of a successful
    // range save.
    const auto range = [this](std::function<void(frmZakresIR1&)> pick) {
        return inDialog<frmZakresIR1, Quarel>(&Quarel::Command6, [this, pick](frmZakresIR1& d) {
            pick(d);
            ctx.ui().queueAnswer(MsgResult::Ok);
            d.Command1_Click();
            EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_p_092"));
        });
    };
    // The same pattern for the divider dialog, which needs the answer Yes and reports success with
    // TxtMsg_p_014.
    const auto divider = [this](std::function<void(FrmDividerIR&)> pick) {
        return inDialog<FrmDividerIR, Quarel>(&Quarel::Command10, [this, pick](FrmDividerIR& d) {
            pick(d);
            ctx.ui().queueAnswer(MsgResult::Yes);
            d.OKButton_Click();
            EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_p_014"));
        });
    };
    const auto rangeShows = [this](std::function<void(frmZakresIR1&)> check) {
        return inDialog<frmZakresIR1, Quarel>(&Quarel::Command6, check);
    };
    const auto dividerShows = [this](std::function<void(FrmDividerIR&)> check) {
        return inDialog<FrmDividerIR, Quarel>(&Quarel::Command10, check);
    };
    // In cell 14 bytes 0 and 1 hold the range step, byte 2 the active range and byte 3 the number
    // of subranges. Cells 66 and 67 belong to the first and the second subrange: byte 0 is the
    // subrange, byte 1 its rounder. Step 80 is shown as 20000ppm, step 40 is the 10000ppm of the
    // classic test.
    RunRoundTrips<Quarel>(
        sim, 0, window<Quarel>([this] { quarelModule(); }),
        {
            Row{"range 20000 ppm", range([](frmZakresIR1& d) { d.Option1[7]->setChecked(true); }),
                {{QuarelSlot, 14, {80, 0, 0, 2}}},
                [](Quarel& w) {
                    EXPECT_EQ(w.Text4->text(), "80");
                    EXPECT_EQ(w.Text5->text(), "20000ppm");
                }},
            Row{"subranges, their rounders and the active range",
                range([](frmZakresIR1& d) {
                    // The lists start at 1: index 99 is stored as 100 in cell 66, index 9 as 10 in
                    // cell 67. No button of Option1 is touched, so the step stays at 40, which the
                    // reopened dialog shows as button 6.
                    d.Combo1[0]->setCurrentIndex(99);
                    d.Combo1[1]->setCurrentIndex(9);
                    d.Option22[3]->setChecked(true); // 10
                    d.Option33[5]->setChecked(true); // 100
                    d.Option2[2]->setChecked(true);
                }),
                {{QuarelSlot, 14, {40, 0, 2, 2}}, {QuarelSlot, 66, {100, 10, -1, -1}}, {QuarelSlot, 67, {10, 100, -1, -1}}},
                rangeShows([](frmZakresIR1& d) {
                    EXPECT_EQ(d.Combo1[0]->currentIndex(), 99);
                    EXPECT_EQ(d.Combo1[1]->currentIndex(), 9);
                    EXPECT_TRUE(d.Option22[3]->isChecked());
                    EXPECT_TRUE(d.Option33[5]->isChecked());
                    EXPECT_TRUE(d.Option2[2]->isChecked());
                    EXPECT_TRUE(d.Option1[6]->isChecked());
                })},
            Row{"one subrange, by the digit key",
                inDialog<frmZakresIR1, Quarel>(&Quarel::Command6,
                                               [](frmZakresIR1& d) {
                                                   // The digit key alone chooses one subrange and saves
                                                   // it; no button is clicked. sendEvent delivers the
                                                   // event before it returns and does not take
                                                   // ownership, so a local object is enough. Byte 3 of
                                                   // cell 14 becomes 1.
                                                   QKeyEvent key(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1");
                                                   QCoreApplication::sendEvent(&d, &key);
                                               }),
                {{QuarelSlot, 14, {40, 0, 0, 1}}},
                rangeShows([](frmZakresIR1& d) {
                    // isHidden tells what was decided for each frame itself, even if the dialog is
                    // not on screen, where isVisible would be false for both.
                    EXPECT_FALSE(d.Frame11->isHidden());
                    EXPECT_TRUE(d.Frame3->isHidden());
                })},
            Row{"divider, rounders, decimals and unit",
                divider([](FrmDividerIR& d) {
                    // The subrange rounders go to byte 1 of cells 66 and 67, next to the subranges
                    // which the range dialog writes. Cell 256 is shared with the gas type, so the
                    // row also expects gas code 6 in byte 0 after this save.
                    d.Option1[2]->setChecked(true);  // 100
                    d.Option2[4]->setChecked(true);  // 50
                    d.Option4[1]->setChecked(true);  // 2
                    d.Option22[2]->setChecked(true); // 5
                    d.Option33[3]->setChecked(true); // 10
                    d.Option3[3]->setChecked(true);  // 2 decimals
                    d.Option5[1]->setChecked(true);  // %
                }),
                {{QuarelSlot, 15, {100, 0, -1, -1}},
                 {QuarelSlot, 16, {50, 0, 2, 0}},
                 {QuarelSlot, 66, {-1, 5, -1, -1}},
                 {QuarelSlot, 67, {-1, 10, -1, -1}},
                 {QuarelSlot, 256, {6, -1, 1, 2}}},
                dividerShows([](FrmDividerIR& d) {
                    EXPECT_TRUE(d.Option1[2]->isChecked());
                    EXPECT_TRUE(d.Option2[4]->isChecked());
                    EXPECT_TRUE(d.Option4[1]->isChecked());
                    EXPECT_TRUE(d.Option22[2]->isChecked());
                    EXPECT_TRUE(d.Option33[3]->isChecked());
                    EXPECT_TRUE(d.Option3[3]->isChecked());
                    EXPECT_TRUE(d.Option5[1]->isChecked());
                })},
            Row{"decimal code 255", divider([](FrmDividerIR& d) { d.Option3[0]->setChecked(true); }),
                {{QuarelSlot, 256, {6, -1, -1, 255}}},
                dividerShows([](FrmDividerIR& d) { EXPECT_TRUE(d.Option3[0]->isChecked()); })},
        });

    // Firmware before 2.0 offers no subranges: the range alone.
    sim::SimInfraredMemory first = sim::QuarelInfraredMemory();
    // With firmware 1.4 and no subranges the same button Command6 opens frmZakresIR in place of
    // frmZakresIR1. Its button 4 selects step 10; bytes 2 and 3 of cell 14 are left open here.
    first.subrangeCount = 0;
    RunRoundTrips<Quarel>(sim, 0, window<Quarel>([this, first] { quarelModule(first, 1, 4); }),
                          {Row{"range of step 10",
                               inDialog<frmZakresIR, Quarel>(&Quarel::Command6,
                                                             [this](frmZakresIR& d) {
                                                                 d.Option1[4]->setChecked(true);
                                                                 ctx.ui().queueAnswer(MsgResult::Ok);
                                                                 d.Command1_Click();
                                                                 EXPECT_TRUE(ctx.ui().shownKeys().contains(
                                                                     "TxtMsg_p_092"));
                                                             }),
                               {{QuarelSlot, 14, {10, 0, -1, -1}}},
                               [](Quarel& w) { EXPECT_EQ(w.Text4->text(), "10"); }}});
}

TEST_P(IrDialogRoundTrip, AQuarelRangeOrDividerSaveThatLosesAnExchangeSaysSo) {
    // The dialog type occurs in a std::function parameter, from which it cannot be deduced for a
    // lambda argument, so each call names it through save.operator(). Memory and firmware are
    // parameters as well, because they decide which range dialog the button opens.
    const auto save = [this]<class Dialog>(QPushButton* Quarel::*button, std::function<void(Dialog&)> act,
                                           const sim::SimInfraredMemory& memory, int major) {
        return [this, button, act, memory, major](const std::function<void()>& armed) {
            quarelModule(memory, major, 0);
            inWindowDialog<Quarel, Dialog>(button, [] {}, [&](Dialog& d) {
                armed();
                act(d);
            });
        };
    };
    sim::SimInfraredMemory first = sim::QuarelInfraredMemory();
    first.subrangeCount = 0;
    // The keys differ by what is saved: the plain range lists TxtMsg_p_037 and the divider
    // TxtMsg_p_015, while the range with subranges may report either of the two.
    const std::vector<SaveRun> saves{
        {"range and subranges",
         save.operator()<frmZakresIR1>(&Quarel::Command6,
                                       [this](frmZakresIR1& d) {
                                           d.Option1[7]->setChecked(true);
                                           d.Combo1[0]->setCurrentIndex(99);
                                           d.Option22[3]->setChecked(true);
                                           d.Option2[1]->setChecked(true);
                                           // Queued inside the act, so that each attempt has its
                                           // own answer waiting when the save asks.
                                           ctx.ui().queueAnswer(MsgResult::Ok);
                                           d.Command1_Click();
                                       },
                                       sim::QuarelInfraredMemory(), 2),
         {{QuarelSlot, 14, {80, 0, 1, 2}}, {QuarelSlot, 66, {100, 10, -1, -1}}},
         {"TxtMsg_p_015", "TxtMsg_p_037"},
         {"TxtMsg_p_092"}},
        {"range without subranges",
         save.operator()<frmZakresIR>(&Quarel::Command6,
                                      [this](frmZakresIR& d) {
                                          d.Option1[4]->setChecked(true);
                                          ctx.ui().queueAnswer(MsgResult::Ok);
                                          d.Command1_Click();
                                      },
                                      first, 1),
         {{QuarelSlot, 14, {10, 0, -1, -1}}},
         {"TxtMsg_p_037"},
         {"TxtMsg_p_092"}},
        {"divider",
         save.operator()<FrmDividerIR>(&Quarel::Command10,
                                       [this](FrmDividerIR& d) {
                                           // The three choices fall into three different cells,
                                           // 15, 66 and 256, so a save cut short between them is
                                           // noticed.
                                           d.Option1[2]->setChecked(true);
                                           d.Option22[2]->setChecked(true);
                                           d.Option3[0]->setChecked(true);
                                           ctx.ui().queueAnswer(MsgResult::Yes);
                                           d.OKButton_Click();
                                       },
                                       sim::QuarelInfraredMemory(), 2),
         {{QuarelSlot, 15, {100, 0, -1, -1}}, {QuarelSlot, 66, {-1, 5, -1, -1}}, {QuarelSlot, 256, {-1, -1, -1, 255}}},
         {"TxtMsg_p_015"},
         {"TxtMsg_p_014"}},
    };
    for (const SaveRun& s : saves)
        failEachExchange(s);
}

// The default quarel module has subranges, so Command6 opens frmZakresIR1. If its opening read
// lost an answer, the save button Command1 must stay disabled, or it could write subranges that
// were not read.
TEST_P(IrDialogRoundTrip, ASubrangeDialogWhoseReadFailedSavesNothing) {
    failEachRead({"subranges",
                  [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
                      quarelModule();
                      inWindowDialog<Quarel, frmZakresIR1>(&Quarel::Command6, armed, [&](frmZakresIR1& d) { body(d); });
                  },
                  [](QWidget& w) -> std::vector<QWidget*> { return {static_cast<frmZakresIR1&>(w).Command1}; },
                  {0}});
}

// ---- The classic temperature table ----

TEST_P(IrDialogRoundTrip, ATemperatureTableWhoseReadFailedSavesNothing) {
    // Here Command13, the button that stores the table, is the one that must stay disabled after a
    // lost answer.
    failEachRead({"temperature table",
                  [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
                      classicModule(1, 2, 3);
                      inWindowDialog<Classic, diaDryftTermiczny>(&Classic::Command20, armed, [&](diaDryftTermiczny& d) {
                          // The checks run first, while the dialog is still open. Then the dialog
                          // is closed by its own button, with Yes queued in case closing asks its
                          // question.
                          body(d);
                          ctx.ui().queueAnswer(MsgResult::Yes);
                          d.Command1->click();
                      });
                  },
                  [](QWidget& w) -> std::vector<QWidget*> { return {static_cast<diaDryftTermiczny&>(w).Command13}; }});
}

} // namespace

// Runs the dialog tests in the same locales as the window tests, so typed decimals meet each
// decimal separator there too.
INSTANTIATE_TEST_SUITE_P(Locales, IrDialogRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
