// The main settings window and the standard fuel dialog, offscreen against the simulated analyser:
// the pages offered, edits marked and saved into the unit's cells, the question on close, the time
// spinners, and the fuel dialog writing into the window.
#include "FakeMainWindow.h"
#include "MainSettingsFixture.h"
#include "RoundTrip.h"
#include "core/FuelTable.h"
#include "core/IniFiles.h"
#include "core/TablesState.h"
#include "core/ValuePairs.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Scan.h"
#include "link/SubBus.h"
#include "link/UnfinishedWrites.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"
#include "variables/diaFuel.h"
#include "variables/frmMainSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>

namespace tervo::test {
namespace {

class MainSettingsWindow : public InEachLocale<MainSettingsTest> {
protected:
    void SetUp() override {
        MainSettingsTest::SetUp();
        RegisterMainSettingsWindows(ctx);
    }
    void TearDown() override {
        delete window.data();
        QCoreApplication::processEvents();
    }

    // Opens the window on a unit whose variables 0..11 are measured, each with its names (a window
    // closed before rebuilt the table from the unit).
    frmMainSettings* open() {
        for (int i = 0; i < AuxRowCount; ++i) {
            var(i).Present = true;
            var(i).ShortName = QStringLiteral("V%1").arg(i);
            var(i).LongName = QStringLiteral("Variable %1").arg(i);
        }
        window = new frmMainSettings(ctx, nullptr);
        window->show();
        return window.data();
    }

    template <class T> T* control(const char* name) {
        T* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The text put into the box, then the edit ended as the focus leaving the box ends it.
    void type(const char* box, const QString& text) {
        control<QLineEdit>(box)->setText(text);
        emit control<QLineEdit>(box)->editingFinished();
    }
    bool marked(const char* name) { return IsMarkedChanged(control<QWidget>(name)); }

    // The texts of the tree's nodes in order, children indented.
    QStringList nodes() {
        QStringList out;
        for (QTreeWidgetItemIterator it(window->tree()); *it; ++it)
            out << ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
        return out;
    }
    QStringList redNodes() {
        QStringList out;
        for (QTreeWidgetItemIterator it(window->tree()); *it; ++it) {
            if ((*it)->foreground(0).color() == QColor(ChangedColour))
                out << (*it)->text(0);
        }
        return out;
    }

    FakeMainWindow mainWindow{ctx};
    QPointer<frmMainSettings> window;
};

TEST_P(MainSettingsWindow, OffersThePagesOfTheUnitTypeAndLevel) {
    struct Case {
        const char* what;
        int type;
        bool service;
        bool tcd;
        QStringList nodes;
    };
    const QStringList userPages{"TxtMSP_0",  "  TxtMSP_1",  "  TxtMSP_2",  "  TxtMSP_3",  "  TxtMSP_4",
                                "  TxtMSP_17", "TxtMSP_15", "  TxtMSP_5",  "  TxtMSP_6",  "  TxtMSP_7",
                                "  TxtMSP_9",  "  TxtMSP_10", "  TxtMSP_11", "  TxtMSP_14", "  TxtMSP_16"};
    const std::vector<Case> cases{
        {"central unit, user level", 230, false, false, userPages},
        {"central unit, service level without a TCD sensor", 230, true, false,
         userPages + QStringList{"TxtMSP_12", "  TxtMSP_13"}},
        {"central unit, service level with a TCD sensor", 230, true, true,
         userPages + QStringList{"TxtMSP_12", "  TxtMSP_13", "  TxtMSP_18"}},
        {"central unit of type 100 shows the zeroing page", 100, false, false,
         QStringList(userPages.begin(), userPages.begin() + 10) + QStringList{"  TxtMSP_8"} +
             QStringList(userPages.begin() + 10, userPages.end())},
        {"stand-alone analyser, service level", 41, true, true,
         {"TxtMSP_15", "  TxtMSP_66", "  TxtMSP_9", "  TxtMSP_10", "  TxtMSP_16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type < 48)
            standaloneUnit(c.type);
        else
            centralUnit(c.type);
        ctx.get<CoreState>().ServiceMode = c.service;
        ls().UnitTable[0][5][0] = c.tcd ? 44 : 255; // the scan found a TCD sensor, or none
        open();
        EXPECT_EQ(nodes(), c.nodes);
        EXPECT_TRUE(redNodes().isEmpty()) << redNodes().join(u',').toStdString();
        delete window.data();
    }
}

TEST_P(MainSettingsWindow, OpensAtTheRememberedPageAndFallsBackToTheFirst) {
    centralUnit();
    for (const auto& [stored, tab] : std::vector<std::pair<const char*, int>>{{"3", 2}, {"99", 0}}) {
        SaveIni(ctx, QStringLiteral("MainSettings"), QStringLiteral("ActiveNode"), QLatin1String(stored));
        open();
        EXPECT_EQ(window->shownTab(), tab) << stored;
        EXPECT_TRUE(control<QWidget>(qPrintable(QStringLiteral("RamkaGlowna(%1)").arg(tab)))->isVisible());
        delete window.data();
    }
    // Closing remembers the page shown (node 9: the pump page).
    open();
    window->SelectNode(9);
    EXPECT_EQ(window->shownTab(), 6);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("MainSettings"), QStringLiteral("ActiveNode"), {}), "9");
}

// A value typed key by key into a box whose rule rewrites its text stays as it is typed, with the keyboard
// in the box; the rule applies to the finished value (the focus leaving the box), and the save keeps it.
TEST_P(MainSettingsWindow, TypedKeyByKeyTheRuleAppliesToTheFinishedValue) {
    centralUnit();
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    struct Case {
        int node; // the node of the box's page
        const char* box;
        const char* keys;
        const char* shown; // once the edit is done
    };
    const Case cases[] = {
        {6, "txtPitotFactor", "4", "1.00"}, // above 3.00
        {6, "txtPitotFactor", "0.91", "0.91"},
        {3, "txtNOinNOx", "120", "97"},
        {3, "txtNOinNOx", "96", "96"},
        {10, "txtBlowBackTime", "75", "60"},
        {10, "txtBlowBackTime", "45", "45"},
        {9, "txtPump", "300", "30"}, // above 254: the value before the last key is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.keys);
        window->SelectNode(c.node);
        auto* box = control<QLineEdit>(c.box);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : inLocale(c.keys)) {
            ASSERT_EQ(QApplication::focusWidget(), box) << "the box lost the keyboard";
            QTest::keyClick(box, key.toLatin1());
        }
        EXPECT_EQ(box->text(), inLocale(c.keys)) << "while typed";
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text(), inLocale(c.shown));
    }
    control<QPushButton>("Command3")->click();
    sim.powerCycle(0);
    const sim::Cell shares = sim.cell(0, 0, 69);
    EXPECT_EQ(shares[0] + 256 * shares[1], 9600);
    EXPECT_EQ(shares[2] + 256 * shares[3], 91);
    EXPECT_EQ(sim.cell(0, 0, 51)[0], 0x45);
    EXPECT_EQ(sim.cell(0, 0, 2)[0], 30) << "the pump capacity shown";
}

TEST_P(MainSettingsWindow, EditsOnThreePagesAreMarkedSavedAndFoundInTheCells) {
    centralUnit();
    open();
    EXPECT_FALSE(marked("Frame5"));
    type("txtNOinNOx", QStringLiteral("90"));
    type("txtFuelName", QStringLiteral("Biogas"));
    control<QScrollBar>("UpDown1")->setValue(120);
    EXPECT_EQ(control<QLineEdit>("txtPump")->text(), "120");
    type("txtBlowBackTime", QStringLiteral("75"));
    EXPECT_EQ(control<QLineEdit>("txtBlowBackTime")->text(), "60") << "the blow-back rule rewrites the text";

    for (const char* c : {"Frame5", "Label19", "Label28", "txtBlowBackTime"})
        EXPECT_TRUE(marked(c)) << c;
    EXPECT_FALSE(marked("Label7(0)"));
    EXPECT_EQ(redNodes(), (QStringList{"TxtMSP_2", "TxtMSP_3", "TxtMSP_6"}))
        << "a marked text box does not colour its page";

    sim.clearFrames();
    control<QPushButton>("Command3")->click();
    EXPECT_EQ(sim.cell(0, 0, 69)[0] | sim.cell(0, 0, 69)[1] << 8, 9000);
    EXPECT_EQ(sim.cell(0, 0, 20), (sim::Cell{'B', 'i', 'o', 'g'}));
    EXPECT_EQ(sim.cell(0, 0, 21), (sim::Cell{'a', 's', ' ', ' '}));
    EXPECT_EQ(sim.cell(0, 0, 2)[0], 120);
    EXPECT_EQ(sim.cell(0, 0, 51)[0], 0x60);
    const std::vector<QByteArray> frames = sim.frameBytes();
    EXPECT_NE(std::find(frames.begin(), frames.end(), Store()), frames.end()) << "the store command follows the save";
    ASSERT_FALSE(ctx.ui().shown().isEmpty());
    EXPECT_EQ(ctx.ui().shown().back().textKey, "TxtMsg_066");
    EXPECT_EQ(ctx.ui().shown().back().icon, MsgIcon::Information);
    // Read again: both copies hold what the unit now has.
    EXPECT_TRUE(redNodes().isEmpty());
    EXPECT_FALSE(marked("Frame5"));
    EXPECT_TRUE(window->isEnabled());
}

TEST_P(MainSettingsWindow, AFailedSaveReportsItsStepAndShowsWhatTheUnitHolds) {
    centralUnit();
    open();
    type("txtNOinNOx", QStringLiteral("90"));
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = -1, .after = 0});
    control<QPushButton>("Command3")->click();
    ASSERT_FALSE(ctx.ui().shown().isEmpty());
    const ShownMessage& box = ctx.ui().shown().back();
    EXPECT_EQ(box.textKey, "TxtMsg_049");
    EXPECT_EQ(box.title, "TxtMSet_001 " + ctx.get<MainSettingsState>().SaveStep);
    EXPECT_TRUE(window->isEnabled());
}

// What the window saves is what the unit keeps: each field changed through its control, saved, the
// unit switched off and on, the window opened again. The valves and the target temperature are written
// after the sequence's own store command, so only the closing store keeps them.
TEST_P(MainSettingsWindow, RoundTripsKeepWhatWasTyped) {
    const auto ticked = [this](const char* name) { return control<QCheckBox>(name)->isChecked(); };
    const auto text = [this](const char* name) { return control<QLineEdit>(name)->text(); };
    const RoundTripWindow<frmMainSettings> w{
        .setUpUnit = [this] {
            sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
            centralUnit();
        },
        .open = [this] { return open(); },
        .save = [this](frmMainSettings&) { control<QPushButton>("Command3")->click(); },
        .close = [](frmMainSettings* opened) { delete opened; },
    };
    using Row = RoundTripRow<frmMainSettings>;
    RunRoundTrips<frmMainSettings>(
        sim, 0, w,
        {
            Row{"valve 1, phase 3", [this](frmMainSettings&) { control<QCheckBox>("chkValve1(3)")->click(); },
                {{0, 33, {0x8C, 0x03, -1, -1}}},
                [&](frmMainSettings&) {
                    EXPECT_TRUE(ticked("chkValve1(3)"));
                    EXPECT_FALSE(ticked("chkValve2(3)"));
                }},
            Row{"valve 2, phase 4", [this](frmMainSettings&) { control<QCheckBox>("chkValve2(4)")->click(); },
                {{0, 33, {0x84, 0x13, -1, -1}}},
                [&](frmMainSettings&) {
                    EXPECT_TRUE(ticked("chkValve2(4)"));
                    EXPECT_FALSE(ticked("chkValve1(4)"));
                }},
            Row{"NO share", [this](frmMainSettings&) { type("txtNOinNOx", QStringLiteral("90")); },
                {{0, 69, {0x28, 0x23, -1, -1}}},
                [&](frmMainSettings&) { EXPECT_EQ(text("txtNOinNOx"), "90"); }},
            Row{"fuel name", [this](frmMainSettings&) { type("txtFuelName", QStringLiteral("Biogas")); },
                {{0, 20, {'B', 'i', 'o', 'g'}}, {0, 21, {'a', 's', ' ', ' '}}},
                [&](frmMainSettings&) { EXPECT_EQ(text("txtFuelName").trimmed(), "Biogas"); }},
            Row{"target temperature", [this](frmMainSettings&) { type("txtTargetTemp", inLocale("30.5")); },
                {{0, 66, {0xEA, 0x8B, 100, 85}}},
                [&](frmMainSettings&) { EXPECT_EQ(text("txtTargetTemp"), inLocale("30.5")); }},
            Row{"memory-card file number", [this](frmMainSettings&) { type("txtMMCFileNr", QStringLiteral("345")); },
                {{0, 14, {0x59, 0x01, 0, 0}}},
                [&](frmMainSettings&) { EXPECT_EQ(text("txtMMCFileNr"), "345"); }},
        });
}

// A save whose exchange gets no answer at any point after the sequence's own store command, the
// closing store command among them, shows no success, says which step failed, and after a power cycle
// the unit holds its old valves: the link puts back what the save wrote, stored again where the closing
// store may have gone through.
TEST_P(MainSettingsWindow, ASaveThatFailsAtAnyExchangeShowsNoSuccessAndStoresNothingAfterIt) {
    int lastStore = -1; // the closing store command
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "valve 1",
         .run =
             [&](const std::function<void()>& armed) {
                 sim.configure([](sim::SimModel& m) { m.unit(0, 0) = sim::SimUnit{}; });
                 centralUnit();
                 open();
                 control<QCheckBox>("chkValve1(3)")->click();
                 armed();
                 control<QPushButton>("Command3")->click();
                 delete window.data();
             },
         .cells = {{0, 33, {0x8C, -1, -1, -1}}},
         .failure = {"TxtMsg_049"},
         .success = {"TxtMsg_066"},
         // Every frame from the one after the sequence's store up to the closing store.
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const auto store = std::find(frames.rbegin(), frames.rend(), Store());
                 EXPECT_NE(store, frames.rend());
                 lastStore = static_cast<int>(frames.rend() - store) - 1;
                 const auto sequenceStore = std::find(frames.begin(), frames.end(), Store());
                 std::vector<int> out;
                 for (int n = static_cast<int>(sequenceStore - frames.begin()) + 1; n <= lastStore; ++n)
                     out.push_back(n);
                 return out;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_049"));
                 EXPECT_EQ(sim.cell(0, 0, 33)[0], 0x84);
             }});
}

TEST_P(MainSettingsWindow, TheCloseQuestionsThreeAnswers) {
    struct Case {
        const char* what;
        MsgResult answer;
        bool saveFails;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {"Yes saves and closes", MsgResult::Yes, false, true, true},
        {"No closes without saving", MsgResult::No, false, true, false},
        {"Cancel keeps the window open", MsgResult::Cancel, false, false, false},
        {"Yes with a failing save says so and keeps the window", MsgResult::Yes, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        centralUnit();
        open();
        type("txtNOinNOx", QStringLiteral("90"));
        sim.clearFrames();
        ctx.ui().clearShown();
        if (c.saveFails)
            sim.stopAnswering();
        ctx.ui().queueAnswer(c.answer);
        EXPECT_EQ(window->close(), c.closes);
        sim.clearFaults();
        ASSERT_FALSE(ctx.ui().shown().isEmpty());
        EXPECT_EQ(ctx.ui().shown()[0].textKey, "TxtMsg_073");
        EXPECT_EQ(ctx.ui().shown()[0].buttons, MsgButtons::YesNoCancel);
        // A failed save is reported after the box of the cells the unit may hold.
        EXPECT_EQ(ctx.ui().shownKeys().mid(1), c.saveFails ? QStringList({"TxtLink_HalfWay", "TxtMsg_049"}) : QStringList{});
        EXPECT_EQ((sim.cell(0, 0, 69)[0] | sim.cell(0, 0, 69)[1] << 8) == 9000, c.written);
        if (!c.closes) {
            EXPECT_TRUE(window->isEnabled());
            EXPECT_TRUE(control<QPushButton>("Command3")->isEnabled());
            EXPECT_EQ(redNodes(), QStringList{"TxtMSP_2"}) << "the edit is still there";
        }
        QCoreApplication::processEvents();
        delete window.data();
    }
}

TEST_P(MainSettingsWindow, AChangeThatMarksOnlyATextBoxClosesWithoutAQuestion) {
    centralUnit();
    open();
    type("txtBlowBackTime", QStringLiteral("30"));
    EXPECT_TRUE(marked("txtBlowBackTime"));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_P(MainSettingsWindow, SpinnerEditsAreTakenOnlyWhenComplete) {
    centralUnit();
    ctx.get<CoreState>().ServiceMode = true;
    open();
    ControlInterface* spinner = window->measureSpinner();
    ASSERT_NE(spinner, nullptr) << "the spinner is created by its identifier";
    EXPECT_EQ(spinner->get(tiklo::ValueSeconds).toInt(), 150) << "2:30 read from cell 126";
    auto* field = window->findChild<QWidget*>(QStringLiteral("upAuxMeasureTime"))->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("013"));
    EXPECT_TRUE(spinner->get(tiklo::ValueTime).toString().contains(u'_'));
    EXPECT_EQ(window->model().AuxMeasureTime.edited, 150) << "a time still being typed is not taken";
    EXPECT_FALSE(marked("Label36"));
    field->setText(QStringLiteral("013000"));
    EXPECT_EQ(window->model().AuxMeasureTime.edited, 5400);
    EXPECT_TRUE(marked("Label36"));
    EXPECT_EQ(redNodes(), QStringList{"TxtMSP_14"});

    sim.clearFrames();
    control<QPushButton>("Command3")->click();
    EXPECT_EQ(sim.cell(0, 0, 126), (sim::Cell{0x00, 0x30, 0x01, 0})) << "BCD seconds, minutes, hours";
}

TEST_P(MainSettingsWindow, AuxiliaryPathAndConfigurationOptionsFollowTheEdits) {
    centralUnit();
    ctx.get<CoreState>().ServiceMode = true;
    open();
    EXPECT_TRUE(control<QCheckBox>("Check4(3)")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("chkTwinConfDetails")->isHidden());
    EXPECT_FALSE(control<QCheckBox>("chkDispAux(0)")->isHidden()) << "display 0 shows variable 3, measured in AUX";
    control<QRadioButton>("optGasRouteTypeAux(0)")->click();
    for (int i = 0; i < AuxRowCount; ++i) {
        EXPECT_FALSE(control<QCheckBox>(qPrintable(QStringLiteral("Check4(%1)").arg(i)))->isEnabled()) << i;
        EXPECT_TRUE(control<QCheckBox>(qPrintable(QStringLiteral("chkDispAux(%1)").arg(i % 8)))->isHidden());
    }
    EXPECT_TRUE(marked("optGasRouteTypeAux(0)"));
    control<QRadioButton>("optDevConfiguration(1)")->click();
    EXPECT_TRUE(control<QCheckBox>("chkTwinConfDetails")->isHidden());
    EXPECT_EQ(window->model().Configuration.edited & DeviceConfigurationMask, 0x30);
}

TEST_P(MainSettingsWindow, AFailedWriteToTheTcdSensorIsReported) {
    centralUnit();
    ctx.get<CoreState>().ServiceMode = true;
    ls().UnitTable[0][5][0] = 44; // the scan found a TCD sensor
    open();
    type("txtCH4Corr(1)", inLocale("3.5"));
    EXPECT_EQ(window->model().Ch4CorrSetting[1], 350);
    EXPECT_TRUE(marked("Frame111(1)"));
    sim.stopAnswering();
    control<QPushButton>("Command10")->click();
    sim.clearFaults();
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMSet_Ch4NotWritten"));
}

// Two central units on an RS485 network, devices 1 and 2, that differ in their TCD sensor: each has one
// with its own CH4 correction (x 100), or none (-1). The scan probes device 1, then device 2; then a
// main settings window is opened on each, both at once, while the user's chosen device is device 2.
class TcdOfEachUnit : public MainSettingsWindow {
protected:
    static constexpr std::array<int, 2> Devices{1, 2};

    void twoUnits(std::array<int, 2> corrections) {
        ctx.get<CoreState>().ServiceMode = true;
        for (int i = 0; i < 2; ++i) {
            const int d = Devices[i];
            scenario.units().centralUnit(d, 230);
            centralUnit(230, d);
            if (corrections[i] < 0) {
                scenario.units().noSubSensors(d);
                continue;
            }
            scenario.units().with([&](sim::SimModel&, sim::SimUnitParts& p) {
                auto& registers = p.devices[d].subBus[SubBusSensor::Tcd].registers;
                registers[62] = static_cast<uint8_t>(corrections[i] % 256);
                registers[63] = static_cast<uint8_t>(corrections[i] / 256);
            });
        }
        ls().NetworkMode = true;
        for (const int d : Devices)
            ProbeTcdSensor(ctx, d);
        ls().DeviceNumber = 2;
        UpdateFrameAddress(ctx);
        for (int i = 0; i < 2; ++i) {
            windows[i] = dynamic_cast<frmMainSettings*>(
                ctx.windows().open(WindowName::frmMainSettings, ShowStyle::Modeless, nullptr, UnitAt(Devices[i], 0)));
            ASSERT_NE(windows[i], nullptr);
        }
    }
    void TearDown() override {
        for (const QPointer<frmMainSettings>& w : windows)
            delete w.data();
        MainSettingsWindow::TearDown();
    }
    // Works the window of the device with the fixture's helpers.
    void use(int i) { window = windows[i]; }
    // The TCD sensor's CH4 correction as the simulated sensor of the device holds it.
    int sensorHolds(int device) {
        return scenario.units().with([&](sim::SimModel&, sim::SimUnitParts& p) {
            auto& registers = p.devices[device].subBus[SubBusSensor::Tcd].registers;
            return registers[62] + 256 * registers[63];
        });
    }

    std::array<QPointer<frmMainSettings>, 2> windows;
};

// Each window offers the TCD page by its own unit's sensor, shows that sensor's CH4 correction, and
// "Transfer -->" with Save stores that value in its own unit's cell 49.
TEST_P(TcdOfEachUnit, EachWindowShowsAndSavesItsOwnUnitsSensor) {
    struct Case {
        const char* what;
        std::array<int, 2> corrections;
    };
    for (const Case& c : {Case{"device 1 with a sensor, device 2 without", {310, -1}},
                          Case{"device 1 without, device 2 with", {-1, 475}},
                          Case{"both with, corrections differ", {310, 475}}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(twoUnits(c.corrections));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(Devices[i]);
            use(i);
            const bool sensor = c.corrections[i] >= 0;
            EXPECT_EQ(nodes().contains(QStringLiteral("  TxtMSP_18")), sensor);
            if (!sensor)
                continue;
            const QString shown = inLocale(c.corrections[i] == 310 ? "3.1" : "4.75");
            EXPECT_EQ(control<QLabel>("lblCH4Corr")->text(), shown);
            EXPECT_EQ(control<QLineEdit>("txtCH4Corr(0)")->text(), shown);
            ctx.ui().clearShown();
            control<QPushButton>("cmdTransfer")->click();
            control<QPushButton>("Command3")->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_066"}) << "saved";
        }
        for (QPointer<frmMainSettings>& w : windows)
            delete w.data();
        for (int i = 0; i < 2; ++i) {
            sim.powerCycle(Devices[i]);
            const int kept = c.corrections[i] >= 0 ? c.corrections[i] : 250; // without a sensor: as it was
            EXPECT_EQ(sim.cell(Devices[i], 0, 49), (sim::Cell{uint8_t(kept % 256), uint8_t(kept / 256), 0, 0}))
                << "device " << Devices[i];
        }
    }
}

// "Transfer <--" writes the CH4 correction into the sensor of the window's own unit and reads that
// sensor back: the other unit's sensor keeps its value, and the window reports nothing.
TEST_P(TcdOfEachUnit, TransferToTheSensorWritesAndReadsBackTheWindowsOwnSensor) {
    ASSERT_NO_FATAL_FAILURE(twoUnits({310, 475}));
    use(0);
    type("txtCH4Corr(1)", inLocale("1.5"));
    ctx.ui().clearShown();
    control<QPushButton>("Command10")->click();
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
    EXPECT_EQ(control<QLabel>("lblCH4Corr")->text(), inLocale("1.5"));
    EXPECT_EQ(sensorHolds(1), 150);
    EXPECT_EQ(sensorHolds(2), 475);
    use(1);
    EXPECT_EQ(control<QLabel>("lblCH4Corr")->text(), inLocale("4.75")) << "the other window shows its own sensor";
}

// The sensor condition during zeroing is written at once. When the write never reaches the unit, the
// window says so and the box goes back to what the unit holds, whichever way it was clicked.
TEST_P(MainSettingsWindow, TheSensorConditionBoxShowsWhatTheUnitHolds) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held on" : "held off");
        // Each case starts from a unit with nothing half-written: the write the case before lost is
        // not put back into the unit this case sets up.
        ctx.get<UnfinishedWrites>() = UnfinishedWrites{};
        centralUnit(28);
        sim.setCell(0, 0, 13, {0, uint8_t(held ? 85 : 0), 0, 0});
        open();
        QCheckBox* box = control<QCheckBox>("Check3");
        ASSERT_EQ(box->isChecked(), held);
        ctx.ui().clearShown();
        sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = -1, .command = 16});
        box->click();
        sim.clearFaults();
        // The write may have reached the unit unanswered: the box naming its cell, then the window's.
        EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtLink_HalfWay", "Error, don't save."}));
        EXPECT_EQ(box->isChecked(), held);
        EXPECT_EQ(sim.cell(0, 0, 13)[1] == 85, held) << "what the unit holds";
        delete window.data();
    }
}

TEST_P(MainSettingsWindow, FuelDialogSelectsTheFuelShownAndWritesTheChosenOne) {
    for (int i = 1; i <= 22; ++i)
        ctx.dict().insert(QStringLiteral("Txt_Fuel_%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("Fuel %1").arg(i));
    BuildFuelTable(ctx);
    centralUnit();
    open();
    ctx.get<CoreState>().CallerForm = window.data();
    {
        diaFuel dialog(ctx, window);
        EXPECT_EQ(dialog.fuelList()->currentIndex(), -1) << "\"Natural gas\" is not a standard name";
        dialog.Ok();
    }
    EXPECT_TRUE(redNodes().isEmpty()) << "OK without a selection changes nothing";

    type("txtFuelName", QStringLiteral("Fuel 1"));
    diaFuel dialog(ctx, window);
    EXPECT_EQ(dialog.fuelList()->currentIndex(), 0);
    dialog.fuelList()->setCurrentIndex(0); // a solid fuel: heating value per kg
    dialog.Ok();
    const FuelTableRow& fuel = ctx.get<TablesState>().FuelTable[0];
    EXPECT_EQ(control<QLineEdit>("txtCO2Max")->text(), PlainNumber(fuel.CO2max));
    EXPECT_FALSE(control<QCheckBox>("chkFuelType")->isChecked());
    EXPECT_EQ(window->model().fuel(FuelParameter::Co2Max).edited, 154);
    EXPECT_FALSE(window->model().GaseousFuel.edited);
    for (const char* c : {"Label19", "Label7(0)", "chkFuelType", "Label9"})
        EXPECT_TRUE(marked(c)) << c;
    EXPECT_EQ(control<QLabel>("Label17")->text(), ctx.text(MainSettingsModel::HeatingValueUnitKey(false)));
}

// The standard fuel dialog's values go into the boxes as a save stores them (the unit keeps tenths of
// the dew point and hundredths of B): the boxes show before the save what the window shows when it is
// opened again after the save and a power cycle.
TEST_P(MainSettingsWindow, FuelDialogValuesShowAsTheSaveStoresThem) {
    for (int i = 1; i <= 22; ++i)
        ctx.dict().insert(QStringLiteral("Txt_Fuel_%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("Fuel %1").arg(i));
    BuildFuelTable(ctx);
    centralUnit();
    open();
    ctx.get<CoreState>().CallerForm = window.data();
    {
        diaFuel dialog(ctx, window);
        dialog.fuelList()->setCurrentIndex(2); // B 0.011, dew point 60.05
        dialog.Ok();
    }
    EXPECT_EQ(control<QLineEdit>("txtBCoeff")->text(), inLocale("0.01"));
    const char* const boxes[] = {"txtCO2Max", "txtHV", "txtACoeff", "txtBCoeff", "txtALPHA",
                                 "txtO2rel",  "txtVss", "txtVair",  "txtTd"};
    QStringList shown;
    for (const char* box : boxes)
        shown << control<QLineEdit>(box)->text();
    control<QPushButton>("Command3")->click();
    sim.powerCycle(0);
    delete window.data();
    open();
    for (size_t i = 0; i < std::size(boxes); ++i)
        EXPECT_EQ(control<QLineEdit>(boxes[i])->text(), shown[int(i)]) << boxes[i];
}

INSTANTIATE_TEST_SUITE_P(Locales, MainSettingsWindow, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, TcdOfEachUnit, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
} // namespace tervo::test
