// Round trips of the central unit's channel dialogs and the external inputs: a field changed through
// the dialog's own controls, saved, the unit switched off and on, the dialog opened again as its caller
// opens it. What counts is what the unit stored, not the frames that were sent. Each save is also
// failed at every exchange: it then reports the step and never closes as saved.

#include "AuxModuleFixture.h"
#include "ElchFixture.h"
#include "ModulesFixture.h"
#include "RoundTrip.h"
#include "SensorCaller.h"
#include "SensorUnitFixture.h"

#include "core/WindowNames.h"
#include "modules/ChannelDialogs.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "modules/ModuleService.h"
#include "modules/SensorTypeDialogs.h"
#include "modules/diaSerial.h"
#include "modules/frmKolvaCPU_4.h"
#include "modules/frmTypElch.h"
#include "modules/diaTypMulti.h"
#include "modules/frmAnaInUser.h"
#include "modules/frmVyrnElch.h"
#include "modules/frmVyrnElch1.h"
#include "modules/frmVyrnMulti.h"
#include "variables/frmExtIn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

class ChannelRoundTrip : public InEachLocale<CentralUnitTest> {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        caller = std::make_unique<SensorCaller>(ctx, WindowName::frmKolvaCPU_4);
        ctx.get<CoreState>().CallerForm = caller.get();
        useFirmware("16.2.1");
    }

    void useFirmware(const char* firmware) {
        const QString text = QString::fromLatin1(firmware);
        ctx.get<CentralUnitQueries>().IsCentralUnit = [](AppContext&) { return true; };
        ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [text](AppContext&) { return text; };
    }

    // The central unit as it left the factory, in both memories.
    void freshUnit() {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        live = sim::CentralUnitWithChannels(units, 0, unitType());
    }

    // Opens the toxic-channel dialog as the channel window does after its reload: the values it hands
    // over are those the unit holds.
    diaTypElchCPU* openToxic(int channel) {
        ModuleServiceState& m = ctx.get<ModuleServiceState>();
        m.ParamChannel = channel;
        const sim::Cell d = cell(ChannelBlockCell(channel, 0));
        m.ChannelGasCodes[channel] = ChannelDescriptor::Of(d).code();
        m.ChannelZeroShiftBytes[channel] = cell(60)[channel == 3 ? 1 : 0];
        m.ChannelMaxRange[channel] = ChannelRange::Of(cell(ChannelBlockCell(channel, 1))).maximum;
        m.ChannelPressCorr[channel] = cell(ChannelBlockCell(channel, 13))[0];
        auto* dialog = new diaTypElchCPU(ctx);
        dialog->Preset(channel, d[2], d[3], d[1], d[0]);
        return dialog;
    }
    // The user types a number as the locale writes it into a box and leaves it.
    static void type(QLineEdit* box, const char* text) {
        box->setText(inLocale(text));
        emit box->editingFinished();
    }

    std::unique_ptr<SensorCaller> caller;
};

TEST_P(ChannelRoundTrip, ToxicChannelDialogKeepsWhatWasChosen) {
    const int ch = 3; // NO, ppm, one decimal; its block from cell 304
    const RoundTripWindow<diaTypElchCPU> w{
        .setUpUnit = [this] { freshUnit(); },
        .open = [this] { return openToxic(ch); },
        .save = SaveClosesQuietly(ctx.ui(), &diaTypElchCPU::OKButton),
        .close = [](diaTypElchCPU* d) { delete d; },
    };
    using Row = RoundTripRow<diaTypElchCPU>;
    RunRoundTrips<diaTypElchCPU>(
        sim, 0, w,
        {
            Row{"gas NO2", [](diaTypElchCPU& d) { d.Option1[2]->click(); },
                {{0, 304, {11, 0, 0, 1}}},
                [](diaTypElchCPU& d) { EXPECT_TRUE(d.Option1[2]->isChecked()); }},
            Row{"gas BCl3", [](diaTypElchCPU& d) { d.Option1[11]->click(); },
                {{0, 304, {49, -1, -1, -1}}},
                [](diaTypElchCPU& d) { EXPECT_TRUE(d.Option1[11]->isChecked()); }},
            Row{"sensor model 70", [](diaTypElchCPU& d) { d.Option5_70->click(); },
                {{0, 304, {10, 70, 0, 1}}},
                [](diaTypElchCPU& d) { EXPECT_TRUE(d.Option5_70->isChecked()); }},
            Row{"unit %", [](diaTypElchCPU& d) { d.Option2[1]->click(); },
                {{0, 304, {10, 0, 1, 1}}},
                [](diaTypElchCPU& d) { EXPECT_TRUE(d.Option2[1]->isChecked()); }},
            Row{"two decimals: the range keeps its raw value", [](diaTypElchCPU& d) { d.Option3[3]->click(); },
                {{0, 304, {10, 0, 0, 2}}, {0, 305, {0x00, 0x80, 0xE8, 0x83}}},
                [](diaTypElchCPU& d) {
                    EXPECT_TRUE(d.Option3[3]->isChecked());
                    EXPECT_EQ(d.Text4->text(), inLocale("10.00"));
                }},
            Row{"range", [](diaTypElchCPU& d) { type(d.Text4, "250.0"); },
                {{0, 305, {0x00, 0x80, 0xC4, 0x89}}},
                [](diaTypElchCPU& d) { EXPECT_EQ(d.Text4->text(), inLocale("250.0")); }},
            Row{"zero shift (Tox1 in byte 1 of cell 60, Tox0's byte kept)",
                [](diaTypElchCPU& d) { type(d.Text1, "1.2"); },
                {{0, 60, {7, 12, -1, -1}}},
                [](diaTypElchCPU& d) { EXPECT_EQ(d.Text1->text(), inLocale("1.2")); }},
            Row{"pressure correction", [](diaTypElchCPU& d) { type(d.Text2, "20"); },
                {{0, 317, {20, 0, 0, 0}}},
                [](diaTypElchCPU& d) { EXPECT_EQ(d.Text2->text(), "20"); }},
            Row{"CO correction", [](diaTypElchCPU& d) { d.Text3->setText(QStringLiteral("300")); },
                {{0, 146, {0x2C, 0x01, -1, -1}}},
                [](diaTypElchCPU& d) { EXPECT_EQ(d.Text3->text(), "300"); }},
        });
}

// Decimal code 255: the dialog shows the range and zero shift with the factor the firmware gives the
// code (tens before 10.3.4, unscaled from it on) and saves them with the same factor, so a Save without
// an edit keeps what the unit holds and a typed value is what the unit holds.
TEST_P(ChannelRoundTrip, ToxicChannelOfDecimalCode255SavesWithTheFactorItShows) {
    struct Case {
        const char* firmware;
        const char* rangeShown;
        const char* zeroShown;
        const char* zeroTyped;
        int zeroStored;
    };
    const Case cases[] = {
        {"10.3.3", "4000", "70", "50", 5},
        {"10.3.4", "400", "7", "50", 50},
        {"16.2.1", "400", "7", "50", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        useFirmware(c.firmware);
        for (const char* typed : {"", c.zeroTyped}) {
            SCOPED_TRACE(typed);
            freshUnit();
            setCell(ChannelBlockCell(2, 0), {9, 0, 0, 255});
            setCell(ChannelBlockCell(2, 1), sim::RangeCell(0, 400));
            {
                std::unique_ptr<diaTypElchCPU> d(openToxic(2));
                EXPECT_EQ(d->Text4->text(), QString::fromLatin1(c.rangeShown));
                EXPECT_EQ(d->Text1->text(), QString::fromLatin1(c.zeroShown));
                if (*typed)
                    type(d->Text1, typed);
                d->OKButton->click();
                EXPECT_EQ(d->result(), QDialog::Accepted);
            }
            sim.powerCycle(0);
            EXPECT_EQ(ChannelRange::Of(cell(ChannelBlockCell(2, 1))).maximum, 400);
            EXPECT_EQ(cell(60)[0], *typed ? c.zeroStored : 7);
            std::unique_ptr<diaTypElchCPU> again(openToxic(2));
            EXPECT_EQ(again->Text1->text(), QString::fromLatin1(*typed ? c.zeroTyped : c.zeroShown));
        }
    }
}

// The dialog does not switch a channel on or off: an inactive channel saved with no edit, or with a
// new gas, stays inactive after a power cycle.
TEST_P(ChannelRoundTrip, ToxicChannelDialogKeepsAChannelInactive) {
    const int ch = 3;
    const struct {
        const char* name;
        int gasOption; // -1: no edit
        uint8_t stored;
    } cases[] = {
        {"no edit", -1, 0x4A},
        {"gas NO2", 2, 0x4B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshUnit();
        setCell(ChannelBlockCell(ch, 0), {0x4A, 0, 0, 1});
        {
            std::unique_ptr<diaTypElchCPU> d(openToxic(ch));
            if (c.gasOption >= 0)
                d->Option1[c.gasOption]->click();
            d->OKButton->click();
            EXPECT_EQ(d->result(), QDialog::Accepted);
        }
        sim.powerCycle(0);
        EXPECT_EQ(cell(ChannelBlockCell(ch, 0)), (sim::Cell{c.stored, 0, 0, 1}));
    }
}

// A save whose exchange is lost at any point, its answer or its request, either closes as saved with
// everything stored, or stays open with a message naming its step; after a power cycle every cell holds
// its old or its new bytes.
TEST_P(ChannelRoundTrip, ToxicChannelSaveThatFailsAtAnyExchangeIsNeverTakenAsSaved) {
    const int ch = 3;
    bool saved = false;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "toxic channel",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 std::unique_ptr<diaTypElchCPU> d(openToxic(ch));
                 d->Option1[2]->click();
                 d->Option2[1]->click();
                 type(d->Text4, "250.0");
                 type(d->Text1, "1.2");
                 type(d->Text2, "20");
                 d->Text3->setText(QStringLiteral("300"));
                 armed();
                 d->OKButton->click();
                 saved = d->result() == QDialog::Accepted;
             },
         // The descriptor's bytes are written in steps with a store between them: each byte on its own.
         .cells = {{0, 304, {11, -1, 1, -1}},
                   {0, 305, {0x00, 0x80, 0xC4, 0x89}},
                   {0, 60, {7, 12, -1, -1}},
                   {0, 317, {20, 0, 0, 0}},
                   {0, 146, {0x2C, 0x01, -1, -1}}},
         .failure = {"Error: Save DP", "Error: Save ZeroShift", "Error: SaveGazType", "Error: Save Unit",
                     "Error: Save Range", "Error: Save PressCor", "Error: Save CO Cor", "Error: Store"},
         .success = {},
         .check =
             [&](const SaveAttempt&) {
                 EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
                 if (saved) {
                     EXPECT_TRUE(ctx.ui().shown().isEmpty());
                     return;
                 }
                 ASSERT_FALSE(ctx.ui().shown().isEmpty());
                 EXPECT_TRUE(ctx.ui().shown().last().text.startsWith(QStringLiteral("Error: ")))
                     << ctx.ui().shown().last().text.toStdString();
             }});
}

// The dialog reads the CO correction when it opens: without an answer the box shows no number of the
// unit, and Save writes nothing (it would write 0 over the unit's correction).
TEST_P(ChannelRoundTrip, ToxicChannelDialogWhoseOpeningReadFailedSavesNothing) {
    freshUnit();
    sim::Fault f = NoAnswerAt(0);
    f.command = 17;
    sim.addStandingFault(f);
    std::unique_ptr<diaTypElchCPU> d(openToxic(3));
    sim.clearFaults();
    EXPECT_EQ(d->Text3->text(), QStringLiteral("---"));
    EXPECT_FALSE(d->OKButton->isEnabled());
    sim.clearFrames();
    d->OKButton_Click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(cell(146), (sim::Cell{34, 1, 0, 0}));
}

TEST_P(ChannelRoundTrip, ThermocoupleTypeIsKept) {
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        freshUnit();
        {
            const auto d = caller->openThermocouple();
            d->Option1[type]->click();
            d->cmdSave->click();
        }
        sim.powerCycle(0);
        EXPECT_EQ(cell(256)[1], type);
        const auto again = caller->openThermocouple();
        EXPECT_TRUE(again->Option1[type]->isChecked());
    }
}

// The thermocouple type's write or store command losing its answer or its request: the dialog either
// closes with the type kept over a power cycle, or stays open and says the save failed.
TEST_P(ChannelRoundTrip, AThermocoupleTypeThatLosesAnExchangeIsNeverTakenAsSaved) {
    bool saved = false;
    FailEachSaveExchange(sim, ctx.ui(),
                         {.what = "thermocouple type",
                          .run =
                              [&](const std::function<void()>& armed) {
                                  freshUnit();
                                  const auto d = caller->openThermocouple();
                                  d->Option1[2]->click();
                                  armed();
                                  d->cmdSave->click();
                                  saved = d->result() == QDialog::Accepted;
                              },
                          .cells = {{0, 256, {-1, 2, -1, -1}}},
                          .failure = {"TxtMsg_006"},
                          .success = {},
                          .check =
                              [&](const SaveAttempt&) {
                                  EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
                                  EXPECT_EQ(saved, ctx.ui().shownKeys().isEmpty()) << "a failed save keeps the dialog open";
                              }});
}

// ---- The serial number of the central unit ----

// The channel window shows cell 3 as eight digits; the dialog starts from what it shows.
class SerialRoundTrip : public ChannelRoundTrip {
protected:
    // The channel window is opened anew on the unit as it is now, for each dialog: a window whose unit
    // missed an answer (in an earlier run of a failure table) asks who the unit is before its next
    // write, and every run is to send the frames of the one with nothing lost.
    diaSerial* openSerial() {
        knowUnit(0);
        caller = std::make_unique<SensorCaller>(ctx, WindowName::frmKolvaCPU_4);
        ctx.get<CoreState>().CallerForm = caller.get();
        caller->readSerial();
        return new diaSerial(ctx, caller.get());
    }
};

TEST_P(SerialRoundTrip, TheNumberIsKept) {
    const RoundTripWindow<diaSerial> w{
        .setUpUnit = [this] { freshUnit(); },
        .open = [this] { return openSerial(); },
        .save = SaveClosesQuietly(ctx.ui(), &diaSerial::Command2),
        .close = [](diaSerial* d) { delete d; },
    };
    using Row = RoundTripRow<diaSerial>;
    RunRoundTrips<diaSerial>(
        sim, 0, w,
        {
            Row{"eight digits", [](diaSerial& d) { d.Text1->setText(QStringLiteral("87654321")); },
                {{0, 3, {0xB1, 0x7F, 0x39, 0x05}}},
                [](diaSerial& d) { EXPECT_EQ(d.Text1->text(), QStringLiteral("87654321")); }},
            Row{"a short number", [](diaSerial& d) { d.Text1->setText(QStringLiteral("123")); },
                {{0, 3, {123, 0, 0, 0}}},
                [](diaSerial& d) { EXPECT_EQ(d.Text1->text(), QStringLiteral("00000123")); }},
        });
}

// The write or a read-back lost, its answer or its request: the dialog either closes with the number
// kept over a power cycle, or stays open with its message, the caller's label unchanged, and the unit
// holds the old or the new number.
TEST_P(SerialRoundTrip, ASaveThatLosesAnyExchangeIsNeverTakenAsSaved) {
    const sim::Cell after = sim::CellOf(87654321);
    bool saved = false;
    bool labelKept = false;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "serial number",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 std::unique_ptr<diaSerial> d(openSerial());
                 const QString shown = caller->lblSerial->text();
                 d->Text1->setText(QStringLiteral("87654321"));
                 armed();
                 d->Command2->click();
                 saved = d->result() == QDialog::Accepted;
                 labelKept = caller->lblSerial->text() == shown;
             },
         .cells = {{0, 3, {after[0], after[1], after[2], after[3]}}},
         .failure = {"TxtMsg_006"},
         .success = {},
         .lose = EveryFrameOfAtLeast(2),
         .check =
             [&](const SaveAttempt&) {
                 EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
                 if (saved) {
                     EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
                     return;
                 }
                 EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
                 EXPECT_TRUE(labelKept);
             }});
}

// ---- The pressure dialogs of the central unit's channels 8 (differential) and 5 (absolute) ----

class PressureDialogRoundTrip : public ChannelRoundTrip {
protected:
    // The differential-pressure channel 8 in hPa with one decimal, and the absolute-pressure channel 5
    // as an analogue sensor.
    void freshPressureUnit() {
        freshUnit();
        setCell(ChannelBlockCell(8, 0), {18, 0, 6, 1});
        setCell(ChannelBlockCell(8, 1), sim::RangeCell(0, 1000));
        setCell(ChannelBlockCell(5, 0), {19, 0, 0, 1});
        setCell(ChannelBlockCell(5, 1), sim::RangeCell(8000, 12000));
    }
    // A pressure dialog on the fresh unit: Save closes it as accepted with no message.
    template <class Dialog> RoundTripWindow<Dialog> pressureDialog(std::function<Dialog*()> open) {
        return {
            .setUpUnit = [this] { freshPressureUnit(); },
            .open = std::move(open),
            .save = SaveClosesQuietly(ctx.ui(), &Dialog::cmdSave),
            .close = [](Dialog* d) { delete d; },
        };
    }
    diaSensorPress* openPress() {
        caller->Tag = QStringLiteral("8");
        caller->TypCzujnikaPress = cell(ChannelBlockCell(8, 0))[0];
        return new diaSensorPress(ctx);
    }
    diaSensorPressAbs* openPressAbs() {
        caller->Tag = QStringLiteral("5");
        caller->TypCzujnikaPressAbs = 19;
        caller->TypCzujnikaPressAbsBis = cell(ChannelBlockCell(5, 0))[1];
        return new diaSensorPressAbs(ctx);
    }
    std::vector<ExpectedCell> heldNow(const std::vector<int>& cells) {
        std::vector<ExpectedCell> out;
        for (int n : cells) {
            const sim::Cell c = cell(n);
            out.push_back({0, n, {c[0], c[1], c[2], c[3]}});
        }
        return out;
    }
    // Each byte of each cell holds its old or its new value.
    static void ExpectEachByteOldOrNew(sim::AnalyserSim& sim, const std::vector<ExpectedCell>& before,
                                       const std::vector<ExpectedCell>& after) {
        for (std::size_t i = 0; i < before.size(); ++i) {
            const sim::Cell c = sim.cell(0, 0, before[i].cell);
            for (int b = 0; b < 4; ++b)
                EXPECT_TRUE(c[b] == before[i].bytes[b] || c[b] == after[i].bytes[b])
                    << "cell " << before[i].cell << " holds " << CellText(c);
        }
    }
};

TEST_P(PressureDialogRoundTrip, DifferentialPressureKeepsSensorDecimalsAndRange) {
    const RoundTripWindow<diaSensorPress> w = pressureDialog<diaSensorPress>([this] { return openPress(); });
    using Row = RoundTripRow<diaSensorPress>;
    RunRoundTrips<diaSensorPress>(
        sim, 0, w,
        {
            Row{"sensor in Pa", [](diaSensorPress& d) { d.Option1[0]->click(); },
                {{0, ChannelBlockCell(8, 0), {18, 0, 7, 1}}},
                [](diaSensorPress& d) { EXPECT_TRUE(d.Option1[0]->isChecked()); }},
            Row{"decimal point -1 (code 255)", [](diaSensorPress& d) { d.Option3[0]->click(); },
                {{0, ChannelBlockCell(8, 0), {18, 0, 6, 255}}},
                [](diaSensorPress& d) { EXPECT_TRUE(d.Option3[0]->isChecked()); }},
            Row{"range",
                [](diaSensorPress& d) {
                    d.txtMinRange->setText(QStringLiteral("-100"));
                    d.txtMaxRange->setText(QStringLiteral("2500"));
                },
                {{0, ChannelBlockCell(8, 1), {0x9C, 0x7F, 0xC4, 0x89}}},
                [](diaSensorPress& d) {
                    EXPECT_EQ(d.txtMinRange->text(), QStringLiteral("-100"));
                    EXPECT_EQ(d.txtMaxRange->text(), QStringLiteral("2500"));
                }},
        });
}

TEST_P(PressureDialogRoundTrip, AbsolutePressureKeepsKindAndRange) {
    const RoundTripWindow<diaSensorPressAbs> w = pressureDialog<diaSensorPressAbs>([this] { return openPressAbs(); });
    using Row = RoundTripRow<diaSensorPressAbs>;
    RunRoundTrips<diaSensorPressAbs>(
        sim, 0, w,
        {
            Row{"digital sensor", [](diaSensorPressAbs& d) { d.Option1[2]->click(); },
                {{0, ChannelBlockCell(5, 0), {19, 1, 0, 1}}},
                [](diaSensorPressAbs& d) { EXPECT_TRUE(d.Option1[2]->isChecked()); }},
            Row{"range with a fraction",
                [](diaSensorPressAbs& d) { d.txtMaxRange->setText(inLocale("1100.5")); },
                {{0, ChannelBlockCell(5, 1), {0x40, 0x9F, 0xFD, 0xAA}}},
                [](diaSensorPressAbs& d) { EXPECT_EQ(d.txtMaxRange->text(), inLocale("1100.5")); }},
        });
}

// An exchange of a pressure dialog's save lost at any point, its answer or its request: the dialog
// either saves with everything kept over a power cycle, or says the save failed; then every byte the
// save touches holds its old or its new value.
TEST_P(PressureDialogRoundTrip, ASaveThatLosesAnyExchangeIsNeverTakenAsSaved) {
    struct Case {
        const char* dialog;
        std::function<SensorTypeDialog*()> open;
        std::function<void(SensorTypeDialog&)> edit;
        std::vector<int> cells;
        bool closesAfterAFailedRange; // the absolute-pressure sensor is chosen even when its range failed
    };
    const std::vector<Case> cases{
        {"differential", [this] { return openPress(); },
         [](SensorTypeDialog& d) {
             d.Option1[0]->click();
             static_cast<diaSensorPress&>(d).Option3[3]->click();
             d.txtMaxRange->setText(QStringLiteral("2500"));
         },
         {ChannelBlockCell(8, 0), ChannelBlockCell(8, 1)}, false},
        {"absolute", [this] { return openPressAbs(); },
         [](SensorTypeDialog& d) {
             d.Option1[2]->click();
             d.txtMaxRange->setText(QStringLiteral("1100"));
         },
         {ChannelBlockCell(5, 0), ChannelBlockCell(5, 1)}, true},
    };
    for (const Case& c : cases) {
        // What the unit holds after a save that went through.
        freshPressureUnit();
        {
            std::unique_ptr<SensorTypeDialog> d(c.open());
            c.edit(*d);
            d->cmdSave->click();
            ASSERT_EQ(d->result(), QDialog::Accepted);
        }
        sim.powerCycle(0);
        const std::vector<ExpectedCell> after = heldNow(c.cells);
        bool accepted = false;
        FailEachSaveExchange(sim, ctx.ui(),
                             {.what = c.dialog,
                              .run =
                                  [&](const std::function<void()>& armed) {
                                      freshPressureUnit();
                                      std::unique_ptr<SensorTypeDialog> d(c.open());
                                      c.edit(*d);
                                      armed();
                                      d->cmdSave->click();
                                      accepted = d->result() == QDialog::Accepted;
                                  },
                              .cells = after,
                              .failure = {"TxtBlk_015"},
                              .success = {},
                              .lose = EveryFrameOfAtLeast(4),
                              .check =
                                  [&](const SaveAttempt&) {
                                      EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
                                      const bool told = ctx.ui().shownKeys() == QStringList{QStringLiteral("TxtBlk_015")};
                                      if (accepted && !told)
                                          return;
                                      EXPECT_TRUE(told) << ctx.ui().shownKeys().join(u',').toStdString();
                                      EXPECT_TRUE(!accepted || c.closesAfterAFailedRange);
                                  }});
    }
}

// The absolute-pressure sensor's kind lives in byte 1 of the channel's descriptor: when its write is
// lost, the sensor was not chosen, so the dialog says so, stays open and writes nothing more.
// The sensor-type dialogs read the channel's descriptor and range when they open: a read without an
// answer is told and leaves Save disabled, so no range or decimal point the unit never gave is written.
TEST_P(PressureDialogRoundTrip, ADialogWhoseOpeningReadFailedSavesNothing) {
    const auto opening = [this](std::function<SensorTypeDialog*()> openDialog) {
        return [this, openDialog](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
            freshPressureUnit();
            armed();
            const std::unique_ptr<SensorTypeDialog> d(openDialog());
            body(*d);
            sim.clearFrames();
            d->cmdSave_Click();
            if (!d->cmdSave->isEnabled()) {
                EXPECT_TRUE(changesSent().empty()) << "a dialog that read nothing writes nothing";
            }
        };
    };
    const auto save = [](QWidget& w) -> std::vector<QWidget*> { return {static_cast<SensorTypeDialog&>(w).cmdSave}; };
    FailEachOpeningRead(sim, ctx.ui(), {"differential pressure", opening([this] { return openPress(); }), save});
    FailEachOpeningRead(sim, ctx.ui(), {"absolute pressure", opening([this] { return openPressAbs(); }), save});
    FailEachOpeningRead(sim, ctx.ui(), {"temperature", opening([this] {
                                            caller->Tag = QStringLiteral("1");
                                            caller->TypCzujnikaTemp = 20;
                                            return new diaSensorTemp(ctx);
                                        }),
                                        save});
}

TEST_P(PressureDialogRoundTrip, ALostKindWriteKeepsTheAbsolutePressureDialogOpen) {
    freshPressureUnit();
    std::unique_ptr<diaSensorPressAbs> d(openPressAbs());
    d->Option1[2]->click();
    d->txtMaxRange->setText(QStringLiteral("1100"));
    ctx.ui().clearShown();
    const auto restore = LoseFrameAt(units, 0);
    d->cmdSave->click();
    restore();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtBlk_015")});
    sim.powerCycle(0);
    EXPECT_EQ(cell(ChannelBlockCell(5, 0)), (sim::Cell{19, 0, 0, 1}));
    EXPECT_EQ(cell(ChannelBlockCell(5, 1)), sim::RangeCell(8000, 12000));
}

// ---- External inputs: a central unit with a voltage/current input module in slot 3 ----

class ExtInputsRoundTrip : public InEachLocale<CentralUnitTest> {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        units.module(0, 3, 104, 2, 1, 0);
        ls().UnitTable[0][3][0] = 104;
        ls().InputModuleInSlot3 = true;
        setCell(158, sim::RangeCell(0, 1000));
        setCell(159, sim::RangeCell(0, 1000));
        setCell(160, {'F', 'l', 'o', 'w'});
        setCell(161, {5, 0, 18, 1});
        setCell(162, sim::RangeCell(400, 2000));
        setCell(163, sim::RangeCell(0, 500));
        setCell(164, {'L', 'v', 'l', ' '});
        setCell(165, {3, 1, 1, 0});
        units.with([](sim::SimModel& m, sim::SimUnitParts&) {
            m.setCell(0, 3, 256, {1, 0, 12, 0});      // U/I1: a voltage input
            m.setCell(0, 3, 256 + 16, {1, 1, 13, 0}); // U/I2: a current input
        });
        sim.clearFrames();
    }
};

// The voltage/current flag of each input lives on the module; when the module's descriptor cannot be
// read, the window does not know it, so Save stays disabled and the window says what was not read.
TEST_P(ExtInputsRoundTrip, AFailedReadOfTheModulesDescriptorLeavesSaveDisabled) {
    for (int input = 0; input < 2; ++input) {
        SCOPED_TRACE(input);
        ctx.ui().clearShown();
        sim::Fault f = NoAnswerAt(input);
        f.command = 17;
        f.slot = 3;
        sim.addStandingFault(f);
        frmExtIn w(ctx);
        sim.clearFaults();
        EXPECT_FALSE(w.Command1->isEnabled());
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_NotRead"});
    }
    frmExtIn w(ctx);
    EXPECT_TRUE(w.Command1->isEnabled()) << "a complete read";
    EXPECT_TRUE(w.Option2[1]->isChecked());
}


// ---- Electrochemical module: the gas-type dialog of a toxic channel ----

class ElchGasTypeRoundTrip : public InEachLocale<ElchTest> {
protected:
    void TearDown() override {
        closeAll();
        ElchTest::TearDown();
    }
    void freshModule() {
        units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot) = sim::SimUnit{}; });
        useModule(20, 7);
    }
    // Opens the module's window as the dispatcher does, stops its live reading, and opens the dialog
    // of the channel from the window's "change" button.
    frmTypElch* openDialog(int ch) {
        closeAll();
        // A closed window goes back to slot 0: the dispatcher selects the module again.
        ls().CurrentSlot = Slot;
        ls().CurrentAddress = Slot;
        ls().DeviceTypeCode = 33;
        window.reset(qobject_cast<frmVyrnElch*>(ctx.windows().load(QStringLiteral("frmVyrnElch"))));
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        window->Command4_Click();
        dialog = nullptr;
        ctx.ui().setModalHandler([this](QWidget* d) { dialog = qobject_cast<frmTypElch*>(d); });
        window->CmdTypGazu_Click(ch);
        return dialog.data();
    }
    void closeAll() {
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window)
            window->CloseByProgram();
        window.reset();
    }

    std::unique_ptr<frmVyrnElch> window;
    QPointer<frmTypElch> dialog;
};

TEST_P(ElchGasTypeRoundTrip, EachSettingIsKept) {
    const int ch = 1; // NO, ppm, one decimal: descriptor cell 272, range 273, zero shift 61, CO correction 283
    const RoundTripWindow<frmTypElch> w{
        .setUpUnit = [this] { freshModule(); },
        .open = [this] { return openDialog(ch); },
        .save =
            [this](frmTypElch& d) {
                ctx.ui().clearShown();
                d.OKButton->click();
                EXPECT_EQ(d.result(), QDialog::Accepted);
                EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_080")});
            },
        .close = [this](frmTypElch*) { closeAll(); },
    };
    using Row = RoundTripRow<frmTypElch>;
    RunRoundTrips<frmTypElch>(
        sim, 0, w,
        {
            Row{"gas SO2", [](frmTypElch& d) { d.Option1[3]->setChecked(true); },
                {{Slot, 272, {12, -1, 0, 1}}},
                [](frmTypElch& d) { EXPECT_EQ(d.SelectedGasOption(), 3); }},
            Row{"unit %", [](frmTypElch& d) { d.Option2[1]->setChecked(true); },
                {{Slot, 272, {10, -1, 1, 1}}},
                [](frmTypElch& d) { EXPECT_TRUE(d.Option2[1]->isChecked()); }},
            Row{"two decimals", [](frmTypElch& d) { d.Combo1->setCurrentIndex(3); },
                {{Slot, 272, {10, -1, 0, 2}}},
                [](frmTypElch& d) { EXPECT_EQ(d.Combo1->currentIndex(), 3); }},
            Row{"decimal point -1 (code 255)", [](frmTypElch& d) { d.Combo1->setCurrentIndex(0); },
                {{Slot, 272, {10, -1, 0, 255}}},
                [](frmTypElch& d) { EXPECT_EQ(d.Combo1->currentIndex(), 0); }},
            Row{"range", [](frmTypElch& d) { d.Text4->setText(QStringLiteral("500")); },
                {{Slot, 273, {0, 0, 0xF4, 0x81}}},
                [](frmTypElch& d) { EXPECT_EQ(d.Text4->text(), QStringLiteral("500")); }},
            Row{"zero shift", [](frmTypElch& d) { d.Text1->setText(QStringLiteral("17")); },
                {{Slot, 61, {17, -1, -1, -1}}},
                [](frmTypElch& d) { EXPECT_EQ(d.Text1->text(), QStringLiteral("17")); }},
            Row{"CO correction", [](frmTypElch& d) { d.Text5->setText(QStringLiteral("300")); },
                {{Slot, 283, {0x2C, 0x01, 0, 0}}},
                [](frmTypElch& d) { EXPECT_EQ(d.Text5->text(), QStringLiteral("300")); }},
        });
}

// An exchange of the save lost at any point, its answer or its request: the dialog stays open with a
// message and never confirms the gas, and after a power cycle the module holds its old settings unless
// it carried out the store command.
TEST_P(ElchGasTypeRoundTrip, ASaveThatFailsAtAnyExchangeKeepsTheOldSettings) {
    const int ch = 1;
    const std::vector<ExpectedCell> before{{Slot, 272, {10, -1, 0, 1}}, {Slot, 273, {-1, -1, 0x4C, 0x84}},
                                           {Slot, 61, {4, -1, -1, -1}}, {Slot, 283, {1, 1, -1, -1}}};
    bool saved = false;
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "gas type",
         .run =
             [&](const std::function<void()>& armed) {
                 freshModule();
                 frmTypElch* d = openDialog(ch);
                 ASSERT_NE(d, nullptr);
                 d->Option1[3]->setChecked(true);
                 d->Text4->setText(QStringLiteral("500"));
                 d->Text1->setText(QStringLiteral("17"));
                 d->Text5->setText(QStringLiteral("300"));
                 armed();
                 d->OKButton->click();
                 saved = d->result() == QDialog::Accepted;
                 closeAll();
             },
         .cells = {{Slot, 272, {12, -1, 0, 1}}, {Slot, 273, {0, 0, 0xF4, 0x81}}, {Slot, 61, {17, -1, -1, -1}},
                   {Slot, 283, {0x2C, 0x01, 0, 0}}},
         .failure = {"TxtMsg_074"},
         .success = {"TxtMsg_080"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 store = UpToStore(frames).back();
                 return FirstFrames(frames.size());
             },
         .check =
             [&](const SaveAttempt& a) {
                 EXPECT_EQ(saved, ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_080")));
                 if (saved)
                     return;
                 EXPECT_FALSE(ctx.ui().shown().isEmpty());
                 if (!a.carriedOut(store))
                     ExpectUnitHolds(sim, 0, before);
             }});
}

// The dialog reads four cells of the channel when it opens; a read without an answer leaves Save
// disabled and is told, so bytes the module never gave are not written back.
TEST_P(ElchGasTypeRoundTrip, AFailedReadOfTheOpeningLeavesSaveDisabled) {
    const int ch = 1;
    FailEachOpeningRead(
        sim, ctx.ui(),
        {"gas type",
         [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
             freshModule();
             closeAll();
             ls().CurrentSlot = Slot;
             ls().CurrentAddress = Slot;
             ls().DeviceTypeCode = 33;
             window.reset(qobject_cast<frmVyrnElch*>(ctx.windows().load(QStringLiteral("frmVyrnElch"))));
             ASSERT_NE(window, nullptr);
             window->Command4_Click();
             dialog = nullptr;
             bool opened = false;
             ctx.ui().setModalHandler([&](QWidget* d) {
                 dialog = qobject_cast<frmTypElch*>(d);
                 ASSERT_NE(dialog, nullptr);
                 opened = true;
                 body(*d);
                 if (!dialog->OKButton->isEnabled()) {
                     sim.clearFrames();
                     dialog->OKButton_Click();
                     EXPECT_TRUE(cellWrites().empty());
                     EXPECT_EQ(storeCount(), 0);
                 }
             });
             armed();
             window->CmdTypGazu_Click(ch);
             ctx.ui().setModalHandler({});
             EXPECT_TRUE(opened);
         },
         [](QWidget& d) -> std::vector<QWidget*> { return {static_cast<frmTypElch&>(d).OKButton}; },
         {},
         QStringLiteral("TxtMsg_006")});
}

INSTANTIATE_TEST_SUITE_P(Locales, ElchGasTypeRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- Multi-channel module: the dialog of the toxic channels 6 and 7 ----

class MultiGasRoundTrip : public InEachLocale<AuxModuleWindowTest<frmVyrnMulti>> {
protected:
    std::shared_ptr<sim::SimModuleLive> makeModule() override { return sim::MultiChannelModule(units, 0, Slot); }
    uint8_t moduleType() const override { return 112; }
    void stopLiveReading(frmVyrnMulti& w) override { w.cmdOdczyt_Click(); }

    // Opens the module's window afresh (it reads the module) and the dialog of channel c from it.
    diaTypMulti* openDialog(int c) {
        if (window)
            window->CloseByProgram();
        window.reset();
        open();
        ctx.get<CoreState>().CallerForm = window.get();
        auto* d = qobject_cast<diaTypMulti*>(ctx.windows().load(WindowName::diaTypMulti, window.get()));
        d->Preset(c, window->reads<ModuleServiceState>().ChannelGasCodes[c], window->ChannelDpCode[c],
                  window->ChannelUnitByte[c]);
        return d;
    }
    std::vector<ExpectedCell> heldNow(const std::vector<int>& cells) {
        std::vector<ExpectedCell> out;
        for (int n : cells) {
            const sim::Cell c = moduleCell(n);
            out.push_back({Slot, n, {c[0], c[1], c[2], c[3]}});
        }
        return out;
    }
};

TEST_P(MultiGasRoundTrip, EachSettingOfChannel6IsKept) {
    const int descriptor = ChannelBlockCell(6, 0);
    const int range = ChannelBlockCell(6, 1);
    const RoundTripWindow<diaTypMulti> w{
        .setUpUnit = [this] { freshModule(); },
        .open = [this] { return openDialog(6); },
        .save =
            [this](diaTypMulti& d) {
                ctx.ui().clearShown();
                d.OKButton->click();
                EXPECT_EQ(d.result(), QDialog::Accepted);
                EXPECT_TRUE(ctx.ui().shown().isEmpty());
            },
        .close = [](diaTypMulti* d) { delete d; },
    };
    using Row = RoundTripRow<diaTypMulti>;
    RunRoundTrips<diaTypMulti>(
        sim, 0, w,
        {
            Row{"gas NO2", [](diaTypMulti& d) { d.Option1[2]->setChecked(true); },
                {{Slot, descriptor, {11, -1, -1, -1}}},
                [](diaTypMulti& d) { EXPECT_TRUE(d.Option1[2]->isChecked()); }},
            Row{"unit %", [](diaTypMulti& d) { d.optUnit[1]->setChecked(true); },
                {{Slot, descriptor, {-1, -1, 1, -1}}},
                [](diaTypMulti& d) { EXPECT_TRUE(d.optUnit[1]->isChecked()); }},
            Row{"two decimals", [](diaTypMulti& d) { d.Option3[3]->setChecked(true); },
                {{Slot, descriptor, {-1, -1, -1, 2}}},
                [](diaTypMulti& d) { EXPECT_TRUE(d.Option3[3]->isChecked()); }},
            Row{"decimal point -1 (code 255)", [](diaTypMulti& d) { d.Option3[0]->setChecked(true); },
                {{Slot, descriptor, {-1, -1, -1, 255}}},
                [](diaTypMulti& d) { EXPECT_TRUE(d.Option3[0]->isChecked()); }},
            Row{"range", [](diaTypMulti& d) { d.Text4->setText(QStringLiteral("500")); },
                {{Slot, range, {0, 0, 0xF4, 0x81}}},
                [](diaTypMulti& d) { EXPECT_EQ(d.Text4->text(), QStringLiteral("500")); }},
            Row{"zero shift", [](diaTypMulti& d) { d.Text1->setText(QStringLiteral("9")); },
                {{Slot, 60, {9, -1, -1, -1}}},
                [](diaTypMulti& d) { EXPECT_EQ(d.Text1->text(), QStringLiteral("9")); }},
            Row{"SO2 correction", [](diaTypMulti& d) { d.Text2->setText(QStringLiteral("150")); },
                {{Slot, 18, {150, 0, -1, -1}}},
                [](diaTypMulti& d) { EXPECT_EQ(d.Text2->text(), QStringLiteral("150")); }},
            Row{"NO correction", [](diaTypMulti& d) { d.Text3->setText(QStringLiteral("250")); },
                {{Slot, 19, {250, 0, -1, -1}}},
                [](diaTypMulti& d) { EXPECT_EQ(d.Text3->text(), QStringLiteral("250")); }},
        });
}

// An exchange of the save lost at any point, its answer or its request: the dialog either closes with
// everything stored, or stays open with its message; after a power cycle every byte holds its old or its
// new value (the descriptor is written byte by byte with stores between).
TEST_P(MultiGasRoundTrip, ASaveThatLosesAnyExchangeIsNeverTakenAsSaved) {
    const std::vector<int> cells{ChannelBlockCell(6, 0), ChannelBlockCell(6, 1), 60, 18, 19};
    const auto edit = [](diaTypMulti& d) {
        d.Option1[2]->setChecked(true);
        d.optUnit[1]->setChecked(true);
        d.Option3[3]->setChecked(true);
        d.Text4->setText(QStringLiteral("500"));
        d.Text1->setText(QStringLiteral("9"));
        d.Text2->setText(QStringLiteral("150"));
        d.Text3->setText(QStringLiteral("250"));
    };
    // What the module holds after a save that went through.
    freshModule();
    {
        std::unique_ptr<diaTypMulti> d(openDialog(6));
        edit(*d);
        d->OKButton->click();
        ASSERT_EQ(d->result(), QDialog::Accepted);
    }
    sim.powerCycle(0);
    const std::vector<ExpectedCell> after = heldNow(cells);
    bool saved = false;
    FailEachSaveExchange(sim, ctx.ui(),
                         {.what = "channel 6",
                          .run =
                              [&](const std::function<void()>& armed) {
                                  freshModule();
                                  std::unique_ptr<diaTypMulti> d(openDialog(6));
                                  edit(*d);
                                  armed();
                                  d->OKButton->click();
                                  saved = d->result() == QDialog::Accepted;
                              },
                          .cells = after,
                          .failure = {"TxtMsg_065"},
                          .success = {},
                          .check =
                              [&](const SaveAttempt&) {
                                  EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
                                  if (saved) {
                                      EXPECT_TRUE(ctx.ui().shown().isEmpty());
                                  } else {
                                      EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_065")});
                                  }
                              }});
}

INSTANTIATE_TEST_SUITE_P(Locales, MultiGasRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- The central unit's window: the O2 sensor and its range ----

class CentralO2RoundTrip : public InEachLocale<CentralUnitTest> {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        ctx.get<LinkState>().UnitVersionText[0][0] = QStringLiteral("16.3.0"); // as the scan read it
    }
    void freshUnit() {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        live = sim::CentralUnitWithChannels(units, 0, unitType());
    }
    // Opens the window and stops its live reading before the first tick.
    frmKolvaCPU_4* openWindow() {
        auto* w = new frmKolvaCPU_4(ctx);
        w->cmdOdczyt_Click();
        ctx.ui().clearShown();
        return w;
    }
    static void closeWindow(frmKolvaCPU_4* w) {
        w->CloseByProgram();
        delete w;
    }
};

TEST_P(CentralO2RoundTrip, TheSensorAndItsRangeAreKept) {
    const RoundTripWindow<frmKolvaCPU_4> w{
        .setUpUnit = [this] { freshUnit(); },
        .open = [this] { return openWindow(); },
        .save = [this](frmKolvaCPU_4&) { EXPECT_TRUE(ctx.ui().shown().isEmpty()); },
        .close = [](frmKolvaCPU_4* window) { closeWindow(window); },
    };
    using Row = RoundTripRow<frmKolvaCPU_4>;
    RunRoundTrips<frmKolvaCPU_4>(
        sim, 0, w,
        {
            Row{"sensor MOX-1",
                [](frmKolvaCPU_4& k) {
                    k.cmbSensorO2->setCurrentIndex(2);
                    k.Command4->click();
                },
                {{0, 320, {2, 2, -1, -1}}},
                [](frmKolvaCPU_4& k) { EXPECT_EQ(k.cmbSensorO2->currentIndex(), 2); }},
            Row{"sensor of the list's first entry",
                [](frmKolvaCPU_4& k) {
                    k.cmbSensorO2->setCurrentIndex(0);
                    k.Command4->click();
                },
                {{0, 320, {-1, 0, -1, -1}}},
                [](frmKolvaCPU_4& k) { EXPECT_EQ(k.cmbSensorO2->currentIndex(), 0); }},
            Row{"range option 0", [](frmKolvaCPU_4& k) { k.Option70[0]->click(); },
                {{0, 70, {0, -1, -1, -1}}},
                [](frmKolvaCPU_4& k) { EXPECT_TRUE(k.Option70[0]->isChecked()); }},
        });
}

// An exchange of the O2 save lost at any point, its answer or its request: the window says so, and never
// stays silent over a sensor the unit did not keep.
TEST_P(CentralO2RoundTrip, ASaveThatLosesAnyExchangeIsTold) {
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "O2 sensor",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 std::unique_ptr<frmKolvaCPU_4, void (*)(frmKolvaCPU_4*)> k(openWindow(), closeWindow);
                 k->cmbSensorO2->setCurrentIndex(2);
                 armed();
                 k->Command4->click();
             },
         .cells = {{0, 320, {2, 2, -1, -1}}},
         .failure = {"txtFlashEE_006"},
         .success = {},
         // The save's own frames: the writes and the store, before the window reads the unit again.
         .lose =
             [](const std::vector<QByteArray>& frames) {
                 std::vector<int> own;
                 for (const QByteArray& f : frames) {
                     const int command = static_cast<uint8_t>(f.at(0));
                     if (command != 16 && command != 0)
                         break;
                     own.push_back(int(own.size()));
                 }
                 EXPECT_EQ(own.size(), 4u);
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 EXPECT_FALSE(ctx.ui().shown().isEmpty()) << "the failed save is told";
                 if (!a.carriedOut(3)) {
                     EXPECT_EQ(cell(320)[1], 1) << "the sensor the unit had";
                 }
             }});
}

// The general flags in cell 5 (85 ticked, 170 not), written as the box is clicked; the unit starts with
// the cross-sensitivity broadcast on and fast SPI off.
TEST_P(CentralO2RoundTrip, TheGeneralFlagsAreKept) {
    const RoundTripWindow<frmKolvaCPU_4> w{
        .setUpUnit = [this] { freshUnit(); },
        .open = [this] { return openWindow(); },
        .save = [this](frmKolvaCPU_4&) { EXPECT_TRUE(ctx.ui().shown().isEmpty()); },
        .close = [](frmKolvaCPU_4* window) { closeWindow(window); },
    };
    using Row = RoundTripRow<frmKolvaCPU_4>;
    RunRoundTrips<frmKolvaCPU_4>(
        sim, 0, w,
        {
            Row{"cross-sensitivity broadcast off", [](frmKolvaCPU_4& k) { k.Check3->click(); },
                {{0, 5, {0, 170, 170, 0}}},
                [](frmKolvaCPU_4& k) { EXPECT_FALSE(k.Check3->isChecked()); }},
            Row{"fast SPI on", [](frmKolvaCPU_4& k) { k.Check2->click(); },
                {{0, 5, {0, 85, 85, 0}}},
                [](frmKolvaCPU_4& k) { EXPECT_TRUE(k.Check2->isChecked()); }},
            Row{"fast SPI on and off again",
                [](frmKolvaCPU_4& k) {
                    k.Check2->click();
                    k.Check2->click();
                },
                {{0, 5, {0, 85, 170, 0}}},
                [](frmKolvaCPU_4& k) { EXPECT_FALSE(k.Check2->isChecked()); }},
        });
}

// A flag whose write, store command or read-back loses its answer or its request is told, and the box
// shows no flag the unit did not confirm; the link puts the old flag back (and stores it again where the
// lost store may have gone through), so after a power cycle the unit holds the old flag.
TEST_P(CentralO2RoundTrip, AFlagThatLosesAnyExchangeIsTold) {
    bool shownTicked = false;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "cross-sensitivity broadcast",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 std::unique_ptr<frmKolvaCPU_4, void (*)(frmKolvaCPU_4*)> k(openWindow(), closeWindow);
                 armed();
                 k->Check3->click();
                 shownTicked = k->Check3->isChecked();
             },
         .cells = {{0, 5, {-1, 170, -1, -1}}},
         .failure = {"TxtMsg_049"},
         .success = {},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 EXPECT_GE(frames.size(), 2u);
                 return FirstFrames(frames.size());
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_TRUE(ctx.ui().shown().isEmpty());
                     return;
                 }
                 EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")}) << "the lost flag is told";
                 EXPECT_EQ(cell(5)[1], 85);
                 EXPECT_TRUE(shownTicked) << "the box shows no flag the unit did not confirm";
             }});
}

// The window reads the general flags (cell 5) with its other cells when it opens; without an answer
// the window says so and the two flag boxes stay disabled, so no flag is written over a box that
// shows none of the unit's.
TEST_P(CentralO2RoundTrip, TheFlagsOfAFailedOpeningReadStayDisabled) {
    freshUnit();
    int flagsRead = -1;
    {
        sim.clearFrames();
        std::unique_ptr<frmKolvaCPU_4, void (*)(frmKolvaCPU_4*)> k(openWindow(), closeWindow);
        EXPECT_TRUE(k->Check3->isEnabled());
        EXPECT_TRUE(k->Check2->isEnabled());
        int reads = 0;
        for (const QByteArray& f : sim.frameBytes()) {
            if (uint8_t(f.at(0)) != 17)
                continue;
            if (uint8_t(f.at(2)) == 5 && uint8_t(f.at(3)) == 0 && flagsRead < 0)
                flagsRead = reads;
            ++reads;
        }
    }
    ASSERT_GE(flagsRead, 0);
    freshUnit();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = flagsRead});
    auto* w = new frmKolvaCPU_4(ctx);
    sim.clearFaults();
    std::unique_ptr<frmKolvaCPU_4, void (*)(frmKolvaCPU_4*)> k(w, closeWindow);
    k->cmdOdczyt_Click();
    EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtQYR_NotRead"))) << ctx.ui().shownKeys().join(u',').toStdString();
    EXPECT_FALSE(k->Check3->isEnabled());
    EXPECT_FALSE(k->Check2->isEnabled());
    sim.clearFrames();
    k->GeneralFlag_Click(k->Check3, 1);
    EXPECT_TRUE(changesSent().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, CentralO2RoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- Electrochemical module of the newer generation: the matrix saved with the references ----

// An electrochemical module window opened as the dispatcher opens it, on a module that starts empty.
class ElchWindowRoundTrip : public InEachLocale<ElchTest> {
protected:
    void TearDown() override {
        closeWindow();
        ElchTest::TearDown();
    }
    void freshElch(uint8_t major, uint8_t minor) {
        closeWindow();
        units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot) = sim::SimUnit{}; });
        useModule(major, minor);
    }
    // Opens the window by name and stops its live reading.
    frmVyrnElch* openElch(const char* name) {
        closeWindow();
        ls().CurrentSlot = Slot;
        ls().CurrentAddress = Slot;
        ls().DeviceTypeCode = 33;
        window.reset(qobject_cast<frmVyrnElch*>(ctx.windows().load(QString::fromLatin1(name))));
        EXPECT_NE(window, nullptr);
        if (window)
            window->Command4_Click();
        ctx.ui().clearShown();
        return window.get();
    }
    void closeWindow() {
        if (window)
            window->CloseByProgram();
        window.reset();
    }
    std::unique_ptr<frmVyrnElch> window;
};

// ---- Electrochemical module: calibrate, zero and remove zero of a channel ----

// The module takes a calibration, a zeroing and a removal of the zero into the channel's reference,
// calibration-signal and zero-signal cells and keeps them without a store command; the window copies
// the channel's block into the backup area after a zeroing. Each row checks the command's frame and
// what the module holds after a power cycle; the failure table takes each of the action's exchanges
// away in turn, its answer and its request.
class ElchCalibrationRoundTrip : public ElchWindowRoundTrip {
protected:
    struct Action {
        const char* what;
        std::function<void(frmVyrnElch&)> act;
        QByteArray frame;              // the command the module gets
        std::vector<ExpectedCell> cells; // what it holds after a power cycle
        int backedUpChannel = -1;      // the channel whose block the backup area holds then
        bool reloads = false;          // the window reads the module again after the command
    };
    static ExpectedCell Holding(int cell, sim::Cell c) { return {Slot, cell, {c[0], c[1], c[2], c[3]}}; }
    std::vector<Action> calibrations() const {
        const int reference = 1250 + 32768;
        return {
            {"calibrate channel 3 to 1250",
             [](frmVyrnElch& w) {
                 w.RefSig[3]->setText(QStringLiteral("1250"));
                 w.cmdKal[3]->click();
             },
             Frame({6, Slot, 3, reference & 0xFF, reference >> 8, 0, 0, 0}),
             {Holding(306, {uint8_t(reference & 0xFF), uint8_t(reference >> 8), 0, 0}),
              Holding(309, sim::S24(sim::SimElch::Signal(3)))},
             -1,
             true},
            {"zero channel 2", [](frmVyrnElch& w) { w.cmdZeruj[2]->click(); }, Frame({5, Slot, 2, 0, 128, 0, 0, 0}),
             {Holding(297, sim::S24(sim::SimElch::Signal(2)))}, 2},
            {"remove the zero of channel 6", [](frmVyrnElch& w) { w.cmdUsun[6]->click(); },
             Frame({20, Slot, 6, 0, 0, 0, 0, 0}), {Holding(361, sim::S24(0))}, 6},
        };
    }
    frmVyrnElch* fresh() {
        freshElch(20, 7);
        return openElch("frmVyrnElch");
    }
};

TEST_P(ElchCalibrationRoundTrip, WhatTheModuleTakesIsKept) {
    for (const Action& a : calibrations()) {
        SCOPED_TRACE(a.what);
        frmVyrnElch* w = fresh();
        ASSERT_NE(w, nullptr);
        units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot).actions.clear(); });
        a.act(*w);
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
        ASSERT_EQ(actions().size(), 1u);
        EXPECT_EQ(actions().front(), a.frame);
        EXPECT_EQ(storeCount(), 0) << "the module keeps it without a store command";
        closeWindow();
        sim.powerCycle(0);
        ExpectUnitHolds(sim, 0, a.cells);
        if (a.backedUpChannel >= 0) {
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(moduleCell(elch::BlockBackupCell(a.backedUpChannel, k)), moduleCell(ChannelBlockCell(a.backedUpChannel, k)))
                    << "block cell " << k;
        }
    }
}

// Losing any exchange of the action, its answer or its request (for a calibration its command; the
// reload after it shows what the module holds) is told; the module holds the old or the new value, never
// another.
TEST_P(ElchCalibrationRoundTrip, ALostExchangeAtAnyStepIsTold) {
    for (const Action& a : calibrations()) {
        FailEachSaveExchange(sim, ctx.ui(),
                             {.what = a.what,
                              .run =
                                  [&](const std::function<void()>& armed) {
                                      frmVyrnElch* w = fresh();
                                      ASSERT_NE(w, nullptr);
                                      armed();
                                      a.act(*w);
                                      closeWindow();
                                  },
                              .cells = a.cells,
                              .failure = {"TxtMsg_006"},
                              .success = {},
                              .lose =
                                  [&](const std::vector<QByteArray>& frames) {
                                      return FirstFrames(a.reloads ? 1 : frames.size());
                                  },
                              .check =
                                  [&](const SaveAttempt& attempt) {
                                      if (!attempt.reference()) {
                                          EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_006")))
                                              << ctx.ui().shownKeys().join(u',').toStdString();
                                      }
                                  }});
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ElchCalibrationRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

class ElchMatrixRoundTrip : public ElchWindowRoundTrip {
protected:
    void freshModule() {
        freshElch(22, 1);
        setModuleCell(ChannelBlockCell(4, 2), {0, 0, 77, 88});
    }
    frmVyrnElch* openWindow() { return openElch("frmVyrnElch1"); }
};

TEST_P(ElchMatrixRoundTrip, AMatrixEntryAndAReferenceAreKept) {
    const RoundTripWindow<frmVyrnElch> w{
        .setUpUnit = [this] { freshModule(); },
        .open = [this] { return openWindow(); },
        .save =
            [this](frmVyrnElch& k) {
                k.Command9_Click();
                EXPECT_TRUE(ctx.ui().shown().isEmpty());
            },
        .close = [this](frmVyrnElch*) { closeWindow(); },
    };
    using Row = RoundTripRow<frmVyrnElch>;
    RunRoundTrips<frmVyrnElch>(
        sim, 0, w,
        {
            Row{"matrix row 0, column 1", [](frmVyrnElch& k) { k.txtCalSig[0][2]->setText(QStringLiteral("12 345")); },
                {{Slot, 71, {0x39, 0x30, 0x80, 0}}},
                [](frmVyrnElch& k) { EXPECT_EQ(k.txtCalSig[0][2]->text(), QStringLiteral("12 345")); }},
            Row{"reference of channel 4 (the cell's upper bytes kept)",
                [](frmVyrnElch& k) { k.RefSig[4]->setText(QStringLiteral("-5")); },
                {{Slot, ChannelBlockCell(4, 2), {0xFB, 0x7F, 77, 88}}},
                [](frmVyrnElch& k) { EXPECT_EQ(k.RefSig[4]->text(), QStringLiteral("-5")); }},
        });
}

// An exchange of the save lost at any point, its answer or its request: the window says the save failed,
// the module keeps its old matrix and references after a power cycle unless it carried out the store
// command, and a reference cell never gets the 255s of a read that was not answered.
TEST_P(ElchMatrixRoundTrip, ASaveThatLosesAnyExchangeIsToldAndKeepsTheOldMatrix) {
    const int reference = ChannelBlockCell(4, 2);
    freshModule();
    const sim::Cell oldEntry = moduleCell(71);
    const sim::Cell oldReference = moduleCell(reference);
    int referenceByte = -1; // byte 2 of the reference cell right after the save, before the power cycle
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "matrix",
         .run =
             [&](const std::function<void()>& armed) {
                 freshModule();
                 frmVyrnElch* k = openWindow();
                 ASSERT_NE(k, nullptr);
                 k->txtCalSig[0][2]->setText(QStringLiteral("12 345"));
                 k->RefSig[4]->setText(QStringLiteral("-5"));
                 armed();
                 k->Command9_Click();
                 referenceByte = moduleCell(reference)[2];
                 closeWindow();
             },
         .cells = {{Slot, 71, {0x39, 0x30, 0x80, 0}}, {Slot, reference, {0xFB, 0x7F, 77, 88}}},
         .failure = {"TxtMsg_049"},
         .success = {},
         // The save's own frames up to its store command, before the reload.
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 EXPECT_GT(own.size(), 50u);
                 store = own.back();
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_TRUE(ctx.ui().shown().isEmpty());
                     return;
                 }
                 EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
                 EXPECT_EQ(referenceByte, 77) << "no 255s of a failed read, not even unstored";
                 if (!a.carriedOut(store)) {
                     EXPECT_EQ(moduleCell(71), oldEntry);
                     EXPECT_EQ(moduleCell(reference), oldReference);
                 }
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, ElchMatrixRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- A sensor unit's factory defaults: the unit and decimal bytes of its four channels ----

class SensorUnitDefaultsRoundTrip : public InEachLocale<SensorUnitTest> {
protected:
    uint8_t unitType() const override { return 46; }
    static constexpr std::array<int, 4> Descriptors{256, 272, 288, 304};

    void freshUnit() {
        if (window)
            window->CloseByProgram();
        window.reset();
        sim::SensorUnitCells(units, 0, unitType()); // the cells the defaults change, in both memories
        ctx.get<CoreState>().ServiceMode = true;
    }
    void runDefaults() {
        open();
        ctx.ui().queueAnswer(MsgResult::Yes);
        window->Command10_Click();
    }
    // Bytes 2 and 3 (unit and decimals) of the four descriptors.
    std::vector<int> unitAndDecimals() {
        std::vector<int> out;
        for (int c : Descriptors) {
            const sim::Cell d = cell(c);
            out.insert(out.end(), {d[2], d[3]});
        }
        return out;
    }
};

TEST_P(SensorUnitDefaultsRoundTrip, TheDefaultsAreKept) {
    freshUnit();
    runDefaults();
    EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_049")));
    sim.powerCycle(0);
    EXPECT_EQ(unitAndDecimals(), (std::vector<int>{1, 2, 2, 1, 7, 0, 6, 2}));
}

// Each write of a unit or decimal byte, and each store command after it, losing its answer or its
// request: the window says which byte failed and writes nothing after it; after a power cycle the bytes
// before it hold the defaults and the rest their old values.
TEST_P(SensorUnitDefaultsRoundTrip, ADefaultThatLosesAnyExchangeNamesItsByte) {
    ctx.dict().insert(QStringLiteral("TxtMsg_049"), QStringLiteral("Not saved."));
    freshUnit();
    const std::vector<int> before = unitAndDecimals();
    const std::vector<int> after{1, 2, 2, 1, 7, 0, 6, 2};
    std::vector<QByteArray> reference;
    int start = -1; // the write of byte 2 of cell 256, the first descriptor byte
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "factory defaults",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 open();
                 ctx.ui().queueAnswer(MsgResult::Yes);
                 armed();
                 window->Command10_Click();
                 window->CloseByProgram();
                 window.reset();
             },
         .cells = {{0, 256, {-1, -1, 1, 2}}, {0, 272, {-1, -1, 2, 1}}, {0, 288, {-1, -1, 7, 0}}, {0, 304, {-1, -1, 6, 2}}},
         .failure = {"TxtMsg_049"},
         .success = {},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 reference = frames;
                 const auto first = std::find_if(frames.begin(), frames.end(), [](const QByteArray& f) {
                     return f.at(0) == 16 && static_cast<uint8_t>(f.at(2)) == 0 && f.at(3) == 1 && f.at(4) == 2;
                 });
                 EXPECT_NE(first, frames.end());
                 start = static_cast<int>(first - frames.begin());
                 std::vector<int> out;
                 for (int n = start; n < static_cast<int>(frames.size()); ++n)
                     out.push_back(n);
                 return out;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_049")));
                     return;
                 }
                 ASSERT_FALSE(ctx.ui().shown().isEmpty());
                 ASSERT_EQ(ctx.ui().shown().back().textKey, QStringLiteral("TxtMsg_049"));
                 // The byte of the lost exchange: the write itself, or the last write before a store command.
                 int byte = 0;
                 for (int i = start; i <= a.lost; ++i)
                     byte += reference[static_cast<std::size_t>(i)].at(0) == 16 ? 1 : 0;
                 const int c = Descriptors[static_cast<std::size_t>((byte - 1) / 2)];
                 EXPECT_EQ(ctx.ui().shown().back().text,
                           QStringLiteral("Not saved.\ncell %1, byte %2").arg(c).arg(2 + (byte - 1) % 2));
                 const std::vector<int> now = unitAndDecimals();
                 for (std::size_t i = 0; i < now.size(); ++i) {
                     if (static_cast<int>(i) < byte - 1) {
                         EXPECT_EQ(now[i], after[i]) << i;
                     } else if (static_cast<int>(i) >= byte) {
                         EXPECT_EQ(now[i], before[i]) << i << ": nothing is written after the failed byte";
                     }
                 }
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, SensorUnitDefaultsRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- Electrochemical modules of both generations: the baud rate and the standard calibrations ----

class ElchSettingsRoundTrip : public ElchWindowRoundTrip {
protected:
    struct Generation {
        const char* window;
        uint8_t major, minor;
    };
    static constexpr Generation Generations[] = {{"frmVyrnElch", 20, 7}, {"frmVyrnElch1", 22, 1}};

    void freshModule(const Generation& g) { freshElch(g.major, g.minor); }
    frmVyrnElch* openWindow(const Generation& g) { return openElch(g.window); }
};

// The module starts at 38400 (code 1); 19200 is chosen and changed.
TEST_P(ElchSettingsRoundTrip, TheBaudRateIsKept) {
    for (const Generation& g : Generations) {
        SCOPED_TRACE(g.window);
        const RoundTripWindow<frmVyrnElch> w{
            .setUpUnit = [this, &g] { freshModule(g); },
            .open = [this, &g] { return openWindow(g); },
            .save =
                [this](frmVyrnElch& k) {
                    k.Command5_Click();
                    EXPECT_TRUE(ctx.ui().shown().isEmpty());
                },
            .close = [this](frmVyrnElch*) { closeWindow(); },
        };
        using Row = RoundTripRow<frmVyrnElch>;
        RunRoundTrips<frmVyrnElch>(
            sim, 0, w,
            {
                Row{"19200", [](frmVyrnElch& k) { k.Option1[0]->setChecked(true); },
                    {{Slot, 0, {0, 0, 0, 0}}},
                    [](frmVyrnElch& k) { EXPECT_TRUE(k.Option1[0]->isChecked()); }},
            });
    }
}

// A write, read-back or store command that loses its answer or its request is told; the options then
// show no rate the module did not answer with, and the link puts the old rate back (stored again where
// the lost store may have gone through), so after a power cycle the module keeps its old rate.
TEST_P(ElchSettingsRoundTrip, AChangeThatLosesAnyExchangeIsTold) {
    for (const Generation& g : Generations) {
        bool shown19200 = false;
        constexpr int Store = 2; // the write, its read-back, then the store command
        FailEachSaveExchange(
            sim, ctx.ui(),
            {.what = g.window,
             .run =
                 [&](const std::function<void()>& armed) {
                     freshModule(g);
                     frmVyrnElch* k = openWindow(g);
                     ASSERT_NE(k, nullptr);
                     k->Option1[0]->setChecked(true);
                     armed();
                     k->Command5_Click();
                     shown19200 = k->Option1[0]->isChecked();
                     closeWindow();
                 },
             .cells = {{Slot, 0, {-1, 0, -1, -1}}},
             .failure = {"TxtMsg_049"},
             .success = {},
             .lose =
                 [](const std::vector<QByteArray>& frames) {
                     EXPECT_EQ(frames.size(), std::size_t(Store + 1)) << "the write, its read-back and the store command";
                     EXPECT_EQ(frames.at(Store).at(0), 0);
                     return std::vector<int>{0, 1, Store};
                 },
             .check =
                 [&](const SaveAttempt& a) {
                     if (a.reference()) {
                         EXPECT_TRUE(ctx.ui().shown().isEmpty());
                         return;
                     }
                     EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
                     EXPECT_FALSE(shown19200 && a.lost < Store) << "19200 shown although the module did not take it";
                     EXPECT_EQ(moduleCell(0)[1], 1) << "the old rate is back";
                 }});
    }
}

// The standard calibrations load default values into the module: the NTC channel's reference and
// calibration signal, or (older generation) the matrix and the references. Whichever write or store
// command loses its answer or its request, the window tells it whenever the module does not keep the
// defaults over a power cycle, and with a lost request exactly then. (The reads of the reload between
// them are not failed here.)
TEST_P(ElchSettingsRoundTrip, AStandardCalibrationIsToldWhenTheModuleDoesNotKeepIt) {
    struct Case {
        const char* name;
        Generation generation;
        std::function<void(frmVyrnElch&)> run;
        std::vector<int> cells;
    };
    const auto temperature = [](frmVyrnElch& k) { k.Command3_Click(); };
    const auto gas = [this](frmVyrnElch& k) {
        ctx.ui().queueAnswer(MsgResult::Yes);
        k.cmdStandard_Click();
    };
    const std::vector<Case> cases{
        {"temperature, older generation", Generations[0], temperature, {354, 357}},
        {"temperature, newer generation", Generations[1], temperature, {370, 373}},
        {"gas, older generation", Generations[0], gas, {70, 77, 105, 258, 338}},
    };
    const auto held = [this](const std::vector<int>& cells) {
        std::vector<sim::Cell> out;
        for (int c : cells)
            out.push_back(moduleCell(c));
        return out;
    };
    for (const Case& c : cases) {
        freshModule(c.generation);
        const std::vector<sim::Cell> before = held(c.cells);
        {
            frmVyrnElch* k = openWindow(c.generation);
            ASSERT_NE(k, nullptr);
            c.run(*k);
            closeWindow();
        }
        sim.powerCycle(0);
        const std::vector<sim::Cell> after = held(c.cells);
        ASSERT_NE(before, after);
        std::vector<ExpectedCell> kept;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            kept.push_back({Slot, c.cells[i], {after[i][0], after[i][1], after[i][2], after[i][3]}});
        FailEachSaveExchange(
            sim, ctx.ui(),
            {.what = c.name,
             .run =
                 [&](const std::function<void()>& armed) {
                     freshModule(c.generation);
                     frmVyrnElch* k = openWindow(c.generation);
                     ASSERT_NE(k, nullptr);
                     armed();
                     c.run(*k);
                     closeWindow();
                 },
             .cells = kept,
             .failure = {"TxtMsg_049"},
             .success = {},
             // The writes and the store commands.
             .lose =
                 [](const std::vector<QByteArray>& frames) {
                     std::vector<int> changes;
                     for (std::size_t n = 0; n < frames.size(); ++n) {
                         const int command = static_cast<uint8_t>(frames[n].at(0));
                         if (command == 0 || command == 16 || command == 18 || command == 19)
                             changes.push_back(int(n));
                     }
                     return changes;
                 },
             .check =
                 [&](const SaveAttempt& a) {
                     const bool told = ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_049"));
                     const std::vector<sim::Cell> now = held(c.cells);
                     for (std::size_t i = 0; i < now.size(); ++i)
                         EXPECT_TRUE(now[i] == before[i] || now[i] == after[i]) << "cell " << c.cells[i] << " holds " << CellText(now[i]);
                     if (a.reference() || !a.loss->carriedOut) {
                         EXPECT_EQ(told, now != after) << "told " << told;
                     }
                 }});
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ElchSettingsRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// ---- Voltage/current input module: the settings saved together, and the input type ----

class InputModuleRoundTrip : public InEachLocale<AuxModuleWindowTest<frmAnaInUser>> {
protected:
    std::shared_ptr<sim::SimModuleLive> makeModule() override { return sim::InputModule(units, 0, Slot); }
    uint8_t moduleType() const override { return 104; }
    void stopLiveReading(frmAnaInUser& w) override { w.btnStartStop_Click(); }

    frmAnaInUser* openWindow() {
        if (window)
            window->CloseByProgram();
        window.reset();
        open();
        return window.get();
    }
    void closeWindow() {
        if (window)
            window->CloseByProgram();
        window.reset();
    }
    static void chooseAveraging(frmAnaInUser& w, int input, int seconds) {
        w.cbAVRTime[static_cast<std::size_t>(input)]->setCurrentIndex(seconds - 1);
        w.cbAVRTime_Click(input);
    }
};

TEST_P(InputModuleRoundTrip, EachSettingIsKept) {
    const RoundTripWindow<frmAnaInUser> w{
        .setUpUnit = [this] { freshModule(); },
        .open = [this] { return openWindow(); },
        .save =
            [this](frmAnaInUser& k) {
                if (k.btnSaveSettings->isEnabled())
                    k.btnSaveSettings->click();
                const QStringList shown = ctx.ui().shownKeys();
                EXPECT_TRUE(shown.isEmpty() || shown == QStringList{QStringLiteral("frmAIN_034")}) << shown.join(u',').toStdString();
            },
        .close = [this](frmAnaInUser*) { closeWindow(); },
    };
    const int date = DayCountOfDate(QDate(2024, 5, 7));
    using Row = RoundTripRow<frmAnaInUser>;
    RunRoundTrips<frmAnaInUser>(
        sim, 0, w,
        {
            Row{"averaging time of input 3", [](frmAnaInUser& k) { chooseAveraging(k, 2, 12); },
                {{Slot, ChannelBlockCell(2, 12), {12, -1, -1, -1}}},
                [](frmAnaInUser& k) { EXPECT_EQ(k.cbAVRTime[2]->currentIndex(), 11); }},
            Row{"serial number", [](frmAnaInUser& k) { k.txtSerial->setText(QStringLiteral("87654321")); },
                {{Slot, 3, {0xB1, 0x7F, 0x39, 0x05}}},
                [](frmAnaInUser& k) { EXPECT_EQ(k.txtSerial->text(), QStringLiteral("87654321")); }},
            Row{"calibration date", [](frmAnaInUser& k) { k.txtCalDate->setText(QStringLiteral("2024.05.7")); },
                {{Slot, 1, {date & 0xFF, date >> 8, -1, -1}}},
                [](frmAnaInUser& k) { EXPECT_EQ(k.txtCalDate->text(), QStringLiteral("2024.05.7")); }},
            Row{"calibration by hand", [](frmAnaInUser& k) { k.optVirgin[1]->click(); },
                {{Slot, 5, {0xAA, -1, -1, -1}}},
                [](frmAnaInUser& k) { EXPECT_TRUE(k.optVirgin[1]->isChecked()); }},
            Row{"input 4 a voltage input (written at once)", [](frmAnaInUser& k) { k.optType[3]->click(); },
                {{Slot, ChannelBlockCell(3, 0), {-1, 0, -1, -1}}},
                [](frmAnaInUser& k) { EXPECT_TRUE(k.optType[3]->isChecked()); }},
        });
}

// An exchange of the save lost at any point, its answer or its request: the window reports the failure
// and the module keeps its old settings after a power cycle unless it carried out the store command;
// "saved" comes only with everything kept.
TEST_P(InputModuleRoundTrip, ASaveThatLosesAnyExchangeKeepsTheOldSettings) {
    freshModule();
    const sim::Cell oldAveraging = moduleCell(ChannelBlockCell(2, 12));
    const sim::Cell oldSerial = moduleCell(3);
    const sim::Cell oldState = moduleCell(5);
    const sim::Cell serial = sim::CellOf(87654321);
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "input module settings",
         .run =
             [&](const std::function<void()>& armed) {
                 freshModule();
                 frmAnaInUser* k = openWindow();
                 chooseAveraging(*k, 2, 12);
                 k->txtSerial->setText(QStringLiteral("87654321"));
                 k->optVirgin[1]->click();
                 armed();
                 k->btnSaveSettings->click();
                 closeWindow();
             },
         .cells = {{Slot, ChannelBlockCell(2, 12), {12, -1, -1, -1}},
                   {Slot, 3, {serial[0], serial[1], serial[2], serial[3]}},
                   {Slot, 5, {0xAA, -1, -1, -1}}},
         .failure = {"frmAIN_035"},
         .success = {"frmAIN_034"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 store = own.back();
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmAIN_034")});
                     return;
                 }
                 EXPECT_EQ(ctx.ui().shownKeys().value(0), QStringLiteral("frmAIN_035"));
                 if (!a.carriedOut(store)) {
                     EXPECT_EQ(moduleCell(ChannelBlockCell(2, 12)), oldAveraging);
                     EXPECT_EQ(moduleCell(5), oldState);
                 }
                 // The serial number goes straight through to what the module keeps.
                 EXPECT_TRUE(moduleCell(3) == oldSerial || moduleCell(3) == serial);
             }});
}

// An input's type is written at once when its option is clicked; its write or store command losing the
// answer or the request is told, and the options show no type the module did not confirm.
TEST_P(InputModuleRoundTrip, AnInputTypeThatLosesAnExchangeIsTold) {
    bool shownVoltage = false;
    FailEachSaveExchange(sim, ctx.ui(),
                         {.what = "input 4 a voltage input",
                          .run =
                              [&](const std::function<void()>& armed) {
                                  freshModule();
                                  frmAnaInUser* k = openWindow();
                                  ASSERT_TRUE(k->optType[3 + 8]->isChecked()) << "a current input";
                                  armed();
                                  k->optType[3]->click();
                                  shownVoltage = k->optType[3]->isChecked();
                                  closeWindow();
                              },
                          .cells = {{Slot, ChannelBlockCell(3, 0), {-1, 0, -1, -1}}},
                          .failure = {"frmAIN_035"},
                          .success = {},
                          .lose = UpToStore,
                          .check =
                              [&](const SaveAttempt& a) {
                                  EXPECT_EQ(shownVoltage, a.reference()) << "the option the module confirmed";
                                  EXPECT_EQ(ctx.ui().shownKeys().isEmpty(), a.reference());
                              }});
}

INSTANTIATE_TEST_SUITE_P(Locales, InputModuleRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

INSTANTIATE_TEST_SUITE_P(Locales, ChannelRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, SerialRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, PressureDialogRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, ExtInputsRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
