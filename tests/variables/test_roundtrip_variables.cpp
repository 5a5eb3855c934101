// Round trips of the variable windows on a simulated unit that forgets what was not stored: each kind
// of field changed through the window's own controls, saved, the unit switched off and on, the window
// opened again; and saves that get no answer at any of their exchanges.
#include "FakeMainWindow.h"
#include "MainSettingsFixture.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"
#include "variables/VariableTable.h"
#include "variables/diaUnitDP.h"
#include "variables/diaXYZBlocks.h"
#include "variables/frmBlock.h"
#include "variables/frmDisplays.h"
#include "variables/frmExtIn.h"
#include "variables/frmMainSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace tervo::test {
namespace {

class MainSettingsBase : public MainSettingsTest {
protected:
    void SetUp() override {
        MainSettingsTest::SetUp();
        RegisterMainSettingsWindows(ctx);
    }

    // The unit as every row starts with it: a central unit whose memories hold only the fixture's cells.
    void freshUnit() {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        centralUnit();
    }
    frmMainSettings* open() {
        for (int i = 0; i < AuxRowCount; ++i) {
            var(i).Present = true;
            var(i).ShortName = BlockTableName(ctx, i); // the name the window finds the variable by
            var(i).LongName = QStringLiteral("Variable %1").arg(i);
        }
        var(1).Decimals = 1; // its threshold is typed with one decimal and held in tenths
        var(0).Decimals = 0;
        auto* w = new frmMainSettings(ctx, nullptr);
        w->show();
        return w;
    }
    template <class T> static T* control(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The user types a text into a box.
    static void type(QWidget& w, const char* box, const QString& text) {
        QLineEdit* edit = control<QLineEdit>(w, box);
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }
    static bool ticked(QWidget& w, const char* name) { return control<QCheckBox>(w, name)->isChecked(); }
    static QString text(QWidget& w, const char* name) { return control<QLineEdit>(w, name)->text(); }

    FakeMainWindow mainWindow{ctx};
};

class MainSettingsRoundTrip : public InEachLocale<MainSettingsBase> {
protected:
    RoundTripWindow<frmMainSettings> window() {
        return {
            .setUpUnit = [this] { freshUnit(); },
            .open = [this] { return open(); },
            .save = [this](frmMainSettings& w) {
                ctx.ui().clearShown();
                control<QPushButton>(w, "Command3")->click();
                EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
            },
            .close = [](frmMainSettings* w) {
                delete w;
                QCoreApplication::processEvents();
            },
        };
    }
};

// Check boxes, option buttons, the address list and numbers with fractions typed as the user's locale
// writes them, on the pages of the result calculation, the working parameters and the displays.
TEST_P(MainSettingsRoundTrip, EachKindOfFieldIsKeptOverAPowerCycle) {
    using Row = RoundTripRow<frmMainSettings>;
    RunRoundTrips<frmMainSettings>(
        sim, 0, window(),
        {
            Row{"fuel kind: solid", [](frmMainSettings& w) { control<QCheckBox>(w, "chkFuelType")->click(); },
                {{0, 29, {1, 7, 0xD2, 0x0C}}}, // byte 1 as read
                [](frmMainSettings& w) { EXPECT_FALSE(ticked(w, "chkFuelType")); }},
            Row{"CO2 max with a fraction", [](frmMainSettings& w) { type(w, "txtCO2Max", inLocale("12.3")); },
                {{0, 25, {123, 0, 0x68, 0x01}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtCO2Max"), inLocale("12.3")); }},
            Row{"Pitot factor", [](frmMainSettings& w) { type(w, "txtPitotFactor", inLocale("0.92")); },
                {{0, 69, {0xB2, 0x25, 92, 0}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtPitotFactor"), inLocale("0.92")); }},
            Row{"target temperature stabilising off",
                [](frmMainSettings& w) { control<QCheckBox>(w, "chkTargetActive")->click(); },
                {{0, 66, {0xF0, 0x8A, 100, -1}}},
                [](frmMainSettings& w) { EXPECT_FALSE(ticked(w, "chkTargetActive")); }},
            Row{"regulation hysteresis with a fraction",
                [](frmMainSettings& w) { type(w, "txtTargetHysteresis", inLocale("1.5")); },
                {{0, 66, {0xF0, 0x8A, 150, 85}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtTargetHysteresis"), inLocale("1.5")); }},
            Row{"memory-card storage off", [](frmMainSettings& w) { control<QCheckBox>(w, "ChkDataStorage")->click(); },
                {{0, 61, {30, 0, 0, 0}}},
                [](frmMainSettings& w) { EXPECT_FALSE(ticked(w, "ChkDataStorage")); }},
            Row{"memory-card storage period", [](frmMainSettings& w) { type(w, "txtMMCTickTime", QStringLiteral("45")); },
                {{0, 61, {45, 0, 1, 0}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtMMCTickTime"), "45"); }},
            Row{"display 0 holds its result in the measure phase",
                [](frmMainSettings& w) { control<QRadioButton>(w, "optDispModeWhenM(1)")->click(); },
                {{0, 52, {-1, 1, -1, 255}}},
                [](frmMainSettings& w) { EXPECT_TRUE(control<QRadioButton>(w, "optDispModeWhenM(1)")->isChecked()); }},
            Row{"screen time of screen 0", [](frmMainSettings& w) { type(w, "txtDispTime0", QStringLiteral("7")); },
                {{0, 67, {-1, -1, 7, 10}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtDispTime0"), "7"); }},
            Row{"minimum flow with a fraction", [](frmMainSettings& w) { type(w, "Text3", inLocale("12.5")); },
                {{0, 2, {180, 0x01, 125, 0}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "Text3"), inLocale("12.5")); }},
            Row{"pump on only while ventilating", [](frmMainSettings& w) { control<QCheckBox>(w, "Check2")->click(); },
                {{0, 2, {180, 0x03, 150, 0}}},
                [](frmMainSettings& w) { EXPECT_TRUE(ticked(w, "Check2")); }},
            Row{"blow-back time", [](frmMainSettings& w) { type(w, "txtBlowBackTime", QStringLiteral("45")); },
                {{0, 51, {0x45, -1, -1, -1}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtBlowBackTime"), "45"); }},
            Row{"conversion factor of gas 3", [](frmMainSettings& w) { type(w, "Text1(3)", inLocale("1.3")); },
                {{0, 536, {0x14, 0x05, 0, 0}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "Text1(3)"), inLocale("1.3")); }},
            // No unit answers at address 5, so the address is free and taken.
            Row{"RS485 address from the list",
                [](frmMainSettings& w) {
                    QComboBox* list = control<QComboBox>(w, "cbAddr485");
                    list->setCurrentIndex(4);
                    emit list->activated(4);
                },
                {{0, 5, {-1, -1, -1, 0x50}}},
                [](frmMainSettings& w) { EXPECT_EQ(control<QComboBox>(w, "cbAddr485")->currentIndex(), 4); }},
            Row{"valve 2, phase 4", [](frmMainSettings& w) { control<QCheckBox>(w, "chkValve2(4)")->click(); },
                {{0, 33, {0x84, 0x13, -1, -1}}},
                [](frmMainSettings& w) { EXPECT_TRUE(ticked(w, "chkValve2(4)")); }},
            // Thresholds in the variable's own scale, stored plus 32768.
            Row{"threshold of a variable with one decimal",
                [](frmMainSettings& w) { type(w, "txtAuxCutOff(1)", inLocale("2.5")); },
                {{0, 130, {0x19, 0x80, -1, -1}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtAuxCutOff(1)"), inLocale("2.5")); }},
            Row{"negative threshold of a whole-number variable",
                [](frmMainSettings& w) { type(w, "txtAuxCutOff(0)", QStringLiteral("-40")); },
                {{0, 129, {0xD8, 0x7F, -1, -1}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtAuxCutOff(0)"), "-40"); }},
            Row{"disconnection time of the auxiliary path",
                [](frmMainSettings& w) {
                    auto* field = w.findChild<QWidget*>(QStringLiteral("upAuxHoldoffTimeEE"))->findChild<QLineEdit*>();
                    ASSERT_NE(field, nullptr);
                    field->setText(QStringLiteral("002545"));
                },
                {{0, 127, {0x45, 0x25, 0x00, 0}}},
                [](frmMainSettings& w) { EXPECT_EQ(w.holdoffSpinner()->get(tiklo::ValueSeconds).toInt(), 1545); }},
        });
}

// The pages a service engineer gets besides: the unit's build and gas route, the variables measured in
// the auxiliary channel and their switching conditions, and the central unit's CH4 correction.
TEST_P(MainSettingsRoundTrip, EachKindOfServiceFieldIsKeptOverAPowerCycle) {
    ctx.get<CoreState>().ServiceMode = true;
    using Row = RoundTripRow<frmMainSettings>;
    const auto option = [](const char* name) {
        return [name](frmMainSettings& w) { control<QRadioButton>(w, name)->click(); };
    };
    const auto optionShown = [](const char* name) {
        return [name](frmMainSettings& w) { EXPECT_TRUE(control<QRadioButton>(w, name)->isChecked()); };
    };
    RunRoundTrips<frmMainSettings>(
        sim, 0, window(),
        {
            Row{"without the auxiliary path", option("optGasRouteTypeAux(0)"), {{0, 0, {-1, -1, -1, 0x18}}},
                optionShown("optGasRouteTypeAux(0)")},
            Row{"overpressure", option("optGasRouteTypePress(1)"), {{0, 0, {-1, -1, -1, 0x1E}}},
                optionShown("optGasRouteTypePress(1)")},
            Row{"configuration split", option("optDevConfiguration(1)"), {{0, 0, {-1, -1, -1, 0x32}}},
                optionShown("optDevConfiguration(1)")},
            // Bit 6 (NOx) is saved equal to bit 4 (NO), which the unit holds as 0.
            Row{"variable 2 measured in the auxiliary channel",
                [](frmMainSettings& w) { control<QCheckBox>(w, "Check4(2)")->click(); },
                {{0, 68, {0xA3, 0xFF, -1, -1}}},
                [](frmMainSettings& w) { EXPECT_TRUE(ticked(w, "Check4(2)")); }},
            Row{"time condition off", [](frmMainSettings& w) { control<QCheckBox>(w, "chkAuxMode(0)")->click(); },
                {{0, 128, {0x02, 0x11, 0x01, -1}}},
                [](frmMainSettings& w) { EXPECT_FALSE(ticked(w, "chkAuxMode(0)")); }},
            Row{"cut-off of variable 0 off", [](frmMainSettings& w) { control<QCheckBox>(w, "Check5(0)")->click(); },
                {{0, 128, {0x03, 0x10, 0x01, -1}}},
                [](frmMainSettings& w) { EXPECT_FALSE(ticked(w, "Check5(0)")); }},
            Row{"measuring time in the auxiliary channel",
                [](frmMainSettings& w) {
                    auto* field = w.findChild<QWidget*>(QStringLiteral("upAuxMeasureTime"))->findChild<QLineEdit*>();
                    ASSERT_NE(field, nullptr);
                    field->setText(QStringLiteral("013000"));
                },
                {{0, 126, {0x00, 0x30, 0x01, 0}}},
                [](frmMainSettings& w) { EXPECT_EQ(w.measureSpinner()->get(tiklo::ValueSeconds).toInt(), 5400); }},
            Row{"CH4 correction with a fraction", [](frmMainSettings& w) { type(w, "txtCH4Corr(1)", inLocale("3.5")); },
                {{0, 49, {0x5E, 0x01, -1, -1}}},
                [](frmMainSettings& w) { EXPECT_EQ(text(w, "txtCH4Corr(1)"), inLocale("3.5")); }},
        });
}

// A save that fails at any of its exchanges, from the first write to the closing store command, shows
// no success and says which step failed. The link puts back everything the save wrote, before the
// sequence's own store command and after it (and stores it again where a store may have gone through):
// after a power cycle the unit holds its old settings.
TEST_P(MainSettingsRoundTrip, ASaveThatFailsAtAnyExchangeShowsNoSuccess) {
    ctx.get<CoreState>().ServiceMode = true;
    const auto edit = [](frmMainSettings& w) {
        type(w, "txtCO2Max", inLocale("12.3"));                 // written before the sequence's store
        control<QCheckBox>(w, "chkValve1(3)")->click();          // written after it
        control<QCheckBox>(w, "Check4(2)")->click();
        control<QCheckBox>(w, "chkAuxMode(0)")->click();
        type(w, "txtCH4Corr(1)", inLocale("3.5"));
    };
    // The service fields, written before the sequence's store: cell, byte, old and new value.
    const std::array<std::array<int, 4>, 4> service{{{68, 0, 0xE7, 0xA3}, {128, 0, 0x03, 0x02}, {49, 0, 250, 0x5E},
                                                     {49, 1, 0, 0x01}}};
    std::vector<ExpectedCell> saved{{0, 25, {123, -1, -1, -1}}, {0, 33, {0x8C, -1, -1, -1}}};
    for (const auto& [cell, byte, before, after] : service) {
        ExpectedCell e{0, cell};
        e.bytes[std::size_t(byte)] = after;
        saved.push_back(e);
    }
    int firstStore = -1; // the sequence's own store command
    int lastStore = -1;  // the closing store command
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "main settings",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 frmMainSettings* w = open();
                 edit(*w);
                 armed();
                 control<QPushButton>(*w, "Command3")->click();
                 delete w;
             },
         .cells = saved,
         .failure = {"TxtMsg_049"},
         .success = {"TxtMsg_066"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const auto sequenceStore = std::find(frames.begin(), frames.end(), Store());
                 const auto closingStore = std::find(frames.rbegin(), frames.rend(), Store());
                 EXPECT_NE(sequenceStore, frames.end());
                 firstStore = static_cast<int>(sequenceStore - frames.begin());
                 lastStore = static_cast<int>(frames.rend() - closingStore) - 1;
                 EXPECT_GT(lastStore, firstStore);
                 std::vector<int> out;
                 for (int n = 0; n <= lastStore; ++n)
                     out.push_back(n);
                 return out;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
                     return;
                 }
                 ASSERT_FALSE(ctx.ui().shown().isEmpty());
                 const ShownMessage& box = ctx.ui().shown().back();
                 EXPECT_EQ(box.textKey, "TxtMsg_049");
                 EXPECT_TRUE(box.title.startsWith(QStringLiteral("TxtMSet_001 "))) << "the title names the step";
                 EXPECT_EQ(sim.cell(0, 0, 25)[0], 118) << "CO2 max";
                 EXPECT_EQ(sim.cell(0, 0, 33)[0], 0x84) << "valve 1";
                 for (const auto& [cell, byte, before, after] : service)
                     EXPECT_EQ(sim.cell(0, 0, cell)[byte], before) << "cell " << cell << " byte " << byte;
             }});
}

// Nothing is written that was not read: whichever read of the opening gets no answer, Save shows no
// success, and after a power cycle the unit holds every cell as before.
TEST_P(MainSettingsRoundTrip, AReadThatFailsAtOpeningIsNeverWrittenBack) {
    freshUnit();
    sim.clearFrames();
    delete open();
    int reads = 0;
    for (const QByteArray& f : sim.frameBytes())
        reads += f.at(0) == 17 ? 1 : 0;
    ASSERT_GT(reads, 20);
    const auto cells = [this] {
        std::vector<sim::Cell> out;
        for (int cell = 0; cell < 150; ++cell)
            out.push_back(sim.cell(0, 0, cell));
        return out;
    };
    FailEachExchange(sim, reads, [&](int n) {
        freshUnit();
        const std::vector<sim::Cell> before = cells();
        sim.addStandingFault(NoAnswerAt(n));
        frmMainSettings* w = open();
        sim.clearFaults();
        ctx.ui().clearShown();
        control<QPushButton>(*w, "Command3")->click();
        const bool saved = ctx.ui().shownKeys().contains("TxtMsg_066");
        delete w;
        sim.powerCycle(0);
        // A read that failed leaves its page unread: the save is refused and nothing changes; a save
        // after reads that all answered (the read's repeat got its answer) writes back what was read.
        EXPECT_EQ(cells(), before) << (saved ? "saved what was read" : "nothing saved");
    });
}

INSTANTIATE_TEST_SUITE_P(Locales, MainSettingsRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// The X, Y and Z gases of a central unit: the dialog writes cell 36; the unit keeps it only when a store
// command follows.
class XyzRoundTrip : public InEachLocale<VariableTest> {
protected:
    void unit() {
        sim.configure([](sim::SimModel& m) {
            for (int slot = 0; slot < 4; ++slot)
                m.unit(0, slot) = sim::SimUnit{};
        });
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

TEST_P(XyzRoundTrip, TheChosenGasesAreKeptOverAPowerCycle) {
    unit();
    const uint16_t vocCode = unitVs().XyzGasCodes[1];
    const uint16_t nh3Code = unitVs().XyzGasCodes[0];
    {
        diaXYZBlocks dlg(ctx);
        dlg.cbXYZGases[0]->setCurrentIndex(positionOf(vocCode));
        dlg.cbXYZGases_Click(0);
        dlg.cbXYZGases[1]->setCurrentIndex(positionOf(nh3Code));
        dlg.cbXYZGases_Click(1);
        dlg.cbXYZGases[2]->setCurrentIndex(0); // "---"
        dlg.cbXYZGases_Click(2);
        dlg.btnSave->click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
    }
    sim.powerCycle(0);
    ExpectUnitHolds(sim, 0, {{0, 36, {vocCode, nh3Code, 255, 255}}});
    // The program reads the unit again, as after connecting, and the dialog shows the gases saved.
    CheckBlockAvaliable(ctx, false);
    diaXYZBlocks again(ctx);
    EXPECT_EQ(again.cbXYZGases[0]->currentIndex(), positionOf(vocCode));
    EXPECT_EQ(again.cbXYZGases[1]->currentIndex(), positionOf(nh3Code));
    EXPECT_EQ(again.cbXYZGases[2]->currentIndex(), 0);
}

// A save that fails at the write, the store command or the read-back shows no success; the link puts
// the old gases back (stored again where the store may have gone through), so after a power cycle the
// unit holds them.
TEST_P(XyzRoundTrip, ASaveThatFailsAtAnyExchangeShowsNoSuccess) {
    unit();
    const auto codes = unitVs().XyzGasCodes;
    constexpr int Store = 1; // the write, then the store command, then the read-back
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "X, Y and Z gases",
         .run =
             [&](const std::function<void()>& armed) {
                 unit();
                 diaXYZBlocks dlg(ctx);
                 dlg.cbXYZGases[2]->setCurrentIndex(0);
                 dlg.cbXYZGases_Click(2);
                 armed();
                 dlg.btnSave->click();
             },
         .cells = {{0, 36, {codes[0], codes[1], 255, -1}}},
         .failure = {"TxtMsg_049", "TxtMsg_052"},
         .success = {"TxtMsg_066"},
         // The table's rebuild after the read-back is not the save's.
         .lose =
             [](const std::vector<QByteArray>& frames) {
                 std::vector<int> own = UpToStore(frames);
                 EXPECT_EQ(own.size(), std::size_t(Store + 1)) << "the write, then the store command";
                 own.push_back(int(own.size()));
                 EXPECT_EQ(frames.at(own.back()).at(0), 17) << "the read-back";
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"});
                     return;
                 }
                 EXPECT_FALSE(ctx.ui().shownKeys().isEmpty());
                 const sim::Cell c = sim.cell(0, 0, 36);
                 EXPECT_EQ(c, (sim::Cell{uint8_t(codes[0]), uint8_t(codes[1]), uint8_t(codes[2]), c[3]})) << CellText(c);
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, XyzRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// A stand-alone analyser's unit, rounder and decimal point: each is written, stored and read back, so
// the unit keeps it; decimal code -1 is kept as 255.
class UnitDpRoundTrip : public InEachLocale<VariableTest> {
protected:
    void unit() {
        sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
        know(scenario.standaloneInfraredAnalyser());
        sim.setCell(0, 0, 268, {0, 10, 0, 0});
        sim.setCell(0, 0, 256, {33, 0, 0, 1});
        // A window opened afresh for each run: what it read of the unit is this run's.
        caller = std::make_unique<UnitDpTestCaller>(ctx);
        caller->settings = {10, 1, 0};
    }
    // The window that opens the dialog and hands it the settings it read (rounder 10, ppm, 1 decimal).
    std::unique_ptr<UnitDpTestCaller> caller;
};

TEST_P(UnitDpRoundTrip, EachSettingIsKeptOverAPowerCycle) {
    struct Case {
        const char* field;
        std::function<void(diaUnitDP&)> edit;
        ExpectedCell cell;
    };
    const std::vector<Case> cases{
        {"rounder 100", [](diaUnitDP& d) { d.Option2[5]->click(); }, {0, 268, {0, 100, 0, 0}}},
        {"unit %", [](diaUnitDP& d) { d.Option5[1]->click(); }, {0, 256, {33, 0, 1, 1}}},
        {"decimal code -1", [](diaUnitDP& d) { d.Option3[0]->click(); }, {0, 256, {33, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        unit();
        {
            diaUnitDP dlg(ctx, caller.get());
            c.edit(dlg);
            ctx.ui().clearShown();
            dlg.OKButton->click();
            EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        }
        sim.powerCycle(0);
        ExpectUnitHolds(sim, 0, {c.cell});
    }
}

// Each setting is written, stored and read back in turn; a save that fails at any of these exchanges
// shows no success, writes none of the settings after it, and puts back those before it (the dialog,
// opened here without the window that read its cells, reads them first): after a power cycle the unit
// holds every setting as before.
TEST_P(UnitDpRoundTrip, ASaveThatFailsAtAnyExchangeKeepsOnlyWhatWasStored) {
    struct Setting {
        ExpectedCell before;
        ExpectedCell after;
    };
    const Setting settings[] = {
        {{0, 268, {0, 10, -1, -1}}, {0, 268, {0, 100, -1, -1}}},
        {{0, 256, {-1, -1, 0, -1}}, {0, 256, {-1, -1, 1, -1}}},
        {{0, 256, {-1, -1, -1, 1}}, {0, 256, {-1, -1, -1, 255}}},
    };
    std::vector<ExpectedCell> after;
    for (const Setting& s : settings)
        after.push_back(s.after);
    bool accepted = false;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "unit, rounder and decimals",
         .run =
             [&](const std::function<void()>& armed) {
                 unit();
                 diaUnitDP dlg(ctx, caller.get());
                 dlg.Option2[5]->click(); // rounder 100
                 dlg.Option5[1]->click(); // %
                 dlg.Option3[0]->click(); // decimal code -1
                 armed();
                 dlg.OKButton->click();
                 accepted = dlg.result() == QDialog::Accepted;
             },
         .cells = after,
         .failure = {"TxtMsg_006"},
         .success = {},
         .lose =
             [](const std::vector<QByteArray>& frames) {
                 // The two cells read first, then per setting its write, its store command and its
                 // read-back.
                 EXPECT_EQ(frames.size(), 2u + 9u);
                 return FirstFrames(frames.size());
             },
         .check =
             [&](const SaveAttempt& a) {
                 EXPECT_EQ(accepted, a.reference());
                 if (a.reference())
                     return;
                 EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_006"});
                 for (int i = 0; i < 3; ++i) {
                     SCOPED_TRACE("setting " + std::to_string(i));
                     ExpectUnitHolds(sim, 0, {settings[i].before});
                 }
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, UnitDpRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// The display sources: a source picked in the window is written to cells 62 and 63 and stored.
class DisplaysRoundTrip : public InEachLocale<VariableTest> {
protected:
    void unit() {
        sim.configure([](sim::SimModel& m) {
            for (int slot = 0; slot < 4; ++slot)
                m.unit(0, slot) = sim::SimUnit{};
        });
        know(scenario.centralUnitWithTwoModules());
        sim.setCell(0, 0, 62, {3, 4, 255, 3});
        sim.setCell(0, 0, 63, {255, 255, 255, 255});
        sim.setCell(0, 0, 64, {0x1F, 0x01, 0, 0}); // displays 0..4, a card slot without a card
        ctx.ui().clearShown();
    }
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

// A save that fails at either cell write or at the store command shows the failure, not success, and
// keeps the pick for another try; the link puts the old sources back (stored again where the store may
// have gone through), so after a power cycle the unit shows them.
TEST_P(DisplaysRoundTrip, ASaveThatFailsAtAnyExchangeKeepsTheOldSources) {
    const QString steps[] = {"cell 62", "cell 63", "store"};
    ctx.dict().insert(QStringLiteral("TxtMsg_049"), QStringLiteral("Saving failed."));
    bool pickKept = false;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "display sources",
         .run =
             [&](const std::function<void()>& armed) {
                 unit();
                 frmDisplays w(ctx);
                 w.Timer1->stop();
                 pickerChooses(4);
                 w.btnChannel[3]->click();
                 armed();
                 w.Command2->click();
                 w.Timer1->stop();
                 pickKept = w.Command2->isEnabled();
             },
         .cells = {{0, 62, {-1, -1, -1, 4}}},
         .failure = {"TxtMsg_049"},
         .success = {},
         .lose =
             [](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 EXPECT_EQ(own.size(), 3u) << "cells 62 and 63, then the store command";
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
                     return;
                 }
                 ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_049"});
                 EXPECT_EQ(ctx.ui().shown().back().text, "Saving failed.\n" + steps[a.lost]) << "the box names the step";
                 EXPECT_TRUE(pickKept) << "the pick stays for another try";
                 EXPECT_EQ(sim.cell(0, 0, 62)[3], 3);
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, DisplaysRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

// The external analogue inputs of a central unit of firmware 10.3.2 with a voltage/current input module
// in slot 3: numbers typed as the user's locale writes them, texts, lists and options, kept over a
// power cycle (the inputs are written without a store command and kept as they are written).
class ExtInRoundTrip : public InEachLocale<VariableTest> {
protected:
    void unit() {
        sim.configure([](sim::SimModel& m) {
            for (int slot = 0; slot < 4; ++slot)
                m.unit(0, slot) = sim::SimUnit{};
        });
        know(scenario.oldFirmwareCentralUnit());
        ctx.ui().clearShown();
    }
    static void type(QLineEdit* box, const QString& text) {
        box->setText(text);
        emit box->textEdited(text);
        emit box->editingFinished();
    }
    static ExpectedCell Range(int cell, int low, int high) {
        return {0, cell, {(low + 32768) & 0xFF, (low + 32768) >> 8, (high + 32768) & 0xFF, (high + 32768) >> 8}};
    }

    // The user's changes of the failure tables: a nick, an error percentage and input 1 made a current
    // input.
    static void Edit(frmExtIn& o) {
        type(o.txtNick[0], QStringLiteral("Zz"));
        type(o.txtErrProc[1], QStringLiteral("12"));
        o.Option1[1]->click();
    }
    // The cells a save touches: 158 to 165 of the central unit, then the eight channel descriptors of the
    // module in slot 3.
    static std::vector<std::pair<int, int>> Touched() {
        std::vector<std::pair<int, int>> out;
        for (int cell = 158; cell <= 165; ++cell)
            out.push_back({0, cell});
        for (int ch = 0; ch < 8; ++ch)
            out.push_back({3, 256 + 16 * ch});
        return out;
    }
    std::vector<sim::Cell> held() {
        std::vector<sim::Cell> out;
        for (const auto& [slot, cell] : Touched())
            out.push_back(sim.cell(0, slot, cell));
        return out;
    }
    // Where a frame of the save writes: its place among the touched cells, the bytes it sets and the step
    // the window names for it.
    struct Written {
        std::size_t index;
        int first;
        int count;
        QString name;
    };
    // The save's own frames, each as the window names its step; the reads that show the result follow.
    static std::vector<Written> SaveFrames(const std::vector<QByteArray>& frames) {
        std::vector<Written> out;
        bool secondInput = false;
        for (const QByteArray& f : frames) {
            if (f.at(0) == 17)
                break;
            const int cell = static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3));
            const bool module = (f.at(1) & 0x0F) == 3;
            secondInput = secondInput || (!module && cell >= 162);
            const int command = f.at(0);
            out.push_back({module ? 8 + static_cast<std::size_t>(cell - 256) / 16 : static_cast<std::size_t>(cell - 158),
                           command == 19 ? 0 : f.at(4), command == 19 ? 4 : command == 18 ? 2 : 1,
                           QString(secondInput ? "Input two: " : "Input one: ") + (module ? "slot 3, " : "") +
                               QStringLiteral("cell %1").arg(cell)});
        }
        return out;
    }
    void nameTheInputs() {
        ctx.dict().insert(QStringLiteral("frmAIN_035"), QStringLiteral("Not saved."));
        ctx.dict().insert(QStringLiteral("frmAIN_037"), QStringLiteral("Input one"));
        ctx.dict().insert(QStringLiteral("frmAIN_038"), QStringLiteral("Input two"));
    }
};

TEST_P(ExtInRoundTrip, EachKindOfFieldIsKeptOverAPowerCycle) {
    const RoundTripWindow<frmExtIn> w{
        .setUpUnit = [this] { unit(); },
        .open = [this] { return new frmExtIn(ctx); },
        .save = [this](frmExtIn& opened) {
            ctx.ui().clearShown();
            opened.Command1->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
        },
        .close = [](frmExtIn* opened) { delete opened; },
    };
    using Row = RoundTripRow<frmExtIn>;
    RunRoundTrips<frmExtIn>(
        sim, 0, w,
        {
            Row{"nick of three letters", [](frmExtIn& o) { type(o.txtNick[0], QStringLiteral("Gas")); },
                {{0, 160, {'G', 'a', 's', ' '}}},
                [](frmExtIn& o) { EXPECT_EQ(o.txtNick[0]->text(), "Gas "); }},
            Row{"input maximum with a fraction", [](frmExtIn& o) { type(o.txtAnaMax[0], inLocale("7.5")); },
                {Range(158, 0, 750)},
                [](frmExtIn& o) { EXPECT_EQ(o.txtAnaMax[0]->text(), inLocale("7.50")); }},
            Row{"output maximum with one decimal", [](frmExtIn& o) { type(o.txtOutMax[0], inLocale("85.5")); },
                {Range(159, 0, 855)},
                [](frmExtIn& o) { EXPECT_EQ(o.txtOutMax[0]->text(), inLocale("85.5")); }},
            Row{"output minimum of input 2, no decimals", [](frmExtIn& o) { type(o.txtOutMin[1], QStringLiteral("-20")); },
                {Range(163, -20, 500)},
                [](frmExtIn& o) { EXPECT_EQ(o.txtOutMin[1]->text(), "-20"); }},
            // The window shows an output range of decimal code -1 as stored and saves it as shown.
            Row{"decimal code -1 with the output maximum typed as shown",
                [](frmExtIn& o) {
                    o.Option3[0]->click();
                    type(o.txtOutMax[0], QStringLiteral("500"));
                },
                {Range(159, 0, 500), {0, 161, {5, 0, 18, 255}}},
                [](frmExtIn& o) {
                    EXPECT_TRUE(o.Option3[0]->isChecked());
                    EXPECT_EQ(o.txtOutMax[0]->text(), "500");
                }},
            Row{"unit from the list", [](frmExtIn& o) { o.cbUnit[0]->setCurrentIndex(3); },
                {{0, 161, {5, 0, 3, 1}}},
                [](frmExtIn& o) { EXPECT_EQ(o.cbUnit[0]->currentIndex(), 3); }},
            Row{"error percentage", [](frmExtIn& o) { type(o.txtErrProc[1], QStringLiteral("12")); },
                {{0, 165, {12, 1, 1, 0}}},
                [](frmExtIn& o) { EXPECT_EQ(o.txtErrProc[1]->text(), "12"); }},
        });
}

// A save that fails at any of its writes, to the central unit or to the module in slot 3, losing the
// answer or the request, shows no success and names the input and the step it stopped at; after a power
// cycle each cell the save touches holds its old or its new bytes (the inputs are kept as they are
// written), and a write whose request was lost left its bytes as they were.
TEST_P(ExtInRoundTrip, ASaveThatFailsAtAnyExchangeNamesItsStep) {
    nameTheInputs();
    unit();
    const std::vector<sim::Cell> before = held();
    // What a save that went through leaves.
    {
        std::unique_ptr<frmExtIn> w(new frmExtIn(ctx));
        Edit(*w);
        w->Command1->click();
        ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
    }
    sim.powerCycle(0);
    const std::vector<sim::Cell> after = held();
    std::vector<ExpectedCell> saved;
    for (std::size_t i = 0; i < after.size(); ++i)
        saved.push_back({Touched()[i].first, Touched()[i].second, {after[i][0], after[i][1], after[i][2], after[i][3]}});
    std::vector<Written> written;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "external inputs",
         .run =
             [&](const std::function<void()>& armed) {
                 unit();
                 std::unique_ptr<frmExtIn> w(new frmExtIn(ctx));
                 Edit(*w);
                 armed();
                 w->Command1->click();
             },
         .cells = saved,
         .failure = {"frmAIN_035"},
         .success = {"frmAIN_034"},
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 written = SaveFrames(frames);
                 EXPECT_EQ(written.size(), 10u) << "per input four cells and the flag of input one, the one changed";
                 return FirstFrames(written.size());
             },
         .check =
             [&](const SaveAttempt& a) {
                 const std::vector<sim::Cell> now = held();
                 for (std::size_t i = 0; i < now.size(); ++i)
                     EXPECT_TRUE(now[i] == before[i] || now[i] == after[i]) << i << ": " << CellText(now[i]);
                 if (a.reference())
                     return;
                 ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_035"});
                 const Written& lost = written[std::size_t(a.lost)];
                 EXPECT_EQ(ctx.ui().shown().back().text, "Not saved.\n" + lost.name);
                 const bool writtenAgain = std::any_of(written.begin(), written.end(), [&](const Written& o) {
                     return &o != &lost && o.index == lost.index;
                 });
                 if (!a.loss->carriedOut && !writtenAgain) {
                     for (int b = lost.first; b < lost.first + lost.count; ++b)
                         EXPECT_EQ(now[lost.index][std::size_t(b)], before[lost.index][std::size_t(b)])
                             << "byte " << b << " of " << lost.name.toStdString();
                 }
             }});
}

// The unit gone from any frame of the save on, whether it still carries out what it hears or hears
// nothing: the save names the step it stopped at, and each input's cells, on the central unit and on
// the module, hold their old or their new bytes, never a mix of both.
TEST_P(ExtInRoundTrip, AUnitGoneDuringTheSaveLeavesNoInputHalfWritten) {
    nameTheInputs();
    unit();
    const std::vector<sim::Cell> before = held();
    std::vector<Written> written;
    {
        std::unique_ptr<frmExtIn> w(new frmExtIn(ctx));
        Edit(*w);
        sim.clearFrames();
        w->Command1->click();
        ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
        written = SaveFrames(sim.frameBytes());
    }
    sim.powerCycle(0);
    const std::vector<sim::Cell> after = held();
    const std::pair<const char*, sim::FaultKind> gone[] = {{"carries out, answers nothing", sim::FaultKind::Silence},
                                                           {"hears nothing", sim::FaultKind::LostRequest}};
    for (std::size_t n = 0; n < written.size(); ++n) {
        for (const auto& [what, kind] : gone) {
            SCOPED_TRACE(std::string(what) + " from frame " + std::to_string(n));
            unit();
            {
                std::unique_ptr<frmExtIn> w(new frmExtIn(ctx));
                Edit(*w);
                ctx.ui().clearShown();
                sim.addStandingFault({.kind = kind, .frames = -1, .after = int(n)});
                w->Command1->click();
                sim.clearFaults();
                ASSERT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_035"});
                EXPECT_EQ(ctx.ui().shown().back().text, "Not saved.\n" + written[n].name);
            }
            sim.powerCycle(0);
            const std::vector<sim::Cell> now = held();
            for (std::size_t i = 0; i < now.size(); ++i)
                EXPECT_TRUE(now[i] == before[i] || now[i] == after[i]) << "slot " << Touched()[i].first << " cell "
                                                                       << Touched()[i].second << ": " << CellText(now[i]);
        }
    }
}

// A unit holding what the window has no choice for (an error above 100 %, a source channel beyond the
// eight, a unit code beyond the list, a decimals code no option stands for, a nick of bytes a user
// cannot type): the window shows it as held, and a save of one edited field writes that field and
// keeps every other byte, on the central unit and on the module.
TEST_P(ExtInRoundTrip, WhatTheWindowHasNoChoiceForIsKeptBesideAnEdit) {
    const sim::Cell options{150, 9, 25, 4};
    const sim::Cell nick{0x01, 'A', 0xE9, 0xFF};
    struct Case {
        const char* what;
        std::function<void(frmExtIn&)> edit;
        std::vector<ExpectedCell> written; // every other touched cell keeps its bytes
    };
    const Case cases[] = {
        {"the unit from the list",
         [](frmExtIn& o) { o.cbUnit[0]->setCurrentIndex(3); },
         {{0, 161, {150, 9, 3, 4}}}},
        {"the error percentage",
         [](frmExtIn& o) { type(o.txtErrProc[0], QStringLiteral("7")); },
         {{0, 161, {7, 9, 25, 4}}}},
        {"the nick",
         [](frmExtIn& o) { type(o.txtNick[0], QStringLiteral("Ab")); },
         {{0, 160, {'A', 'b', ' ', ' '}}}},
        {"the source channel",
         [](frmExtIn& o) { o.cbInNo[0]->setCurrentIndex(2); },
         {{0, 161, {150, 2, 25, 4}}, {3, 288, {0, 0, 12, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit();
        sim.setCell(0, 0, 161, options);
        sim.setCell(0, 0, 160, nick);
        const std::vector<sim::Cell> before = held();
        {
            std::unique_ptr<frmExtIn> w(new frmExtIn(ctx));
            EXPECT_EQ(w->txtErrProc[0]->text(), "150");
            EXPECT_EQ(w->cbInNo[0]->currentText(), "??? (9)");
            EXPECT_EQ(w->cbUnit[0]->currentText(), "?");
            for (const QRadioButton* option : w->Option3)
                EXPECT_FALSE(option->isChecked()) << "decimals code 4 has no option";
            c.edit(*w);
            ctx.ui().clearShown();
            w->Command1->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmAIN_034"});
        }
        sim.powerCycle(0);
        std::vector<sim::Cell> expected = before;
        const auto touched = Touched();
        for (const ExpectedCell& cell : c.written) {
            const auto at =
                std::find(touched.begin(), touched.end(), std::pair<int, int>{cell.slot, cell.cell});
            ASSERT_NE(at, touched.end());
            for (int k = 0; k < 4; ++k)
                expected[static_cast<std::size_t>(at - touched.begin())][k] =
                    static_cast<uint8_t>(cell.bytes[k]);
        }
        const std::vector<sim::Cell> now = held();
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(CellText(now[i]), CellText(expected[i]))
                << "slot " << touched[i].first << " cell " << touched[i].second;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ExtInRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
} // namespace tervo::test
