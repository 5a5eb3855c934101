// The stand-alone analyser window of the three variants opened offscreen against the simulated unit:
// what opening reads and shows, the enable rules, the live cycle, zeroing and single-point frames, a
// whole calibration, the drive settings, the extra settings and the range and gas-type dialogs.
#include "RoundTrip.h"
#include "SimStandaloneSettings.h"
#include "StandaloneFixture.h"
#include "TestRoots.h"
#include "core/CoreState.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/CurveReport.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/NtcDialogs.h"
#include "ir_module/frmRaport.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"
#include "standalone/StandaloneDialogs.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneWindow.h"
#include "HeldAnswer.h"
#include "TestSupport.h"
#include "variables/VariableWindows.h"
#include "variables/diaUnitDP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

class StandaloneWindowTest : public StandaloneUnitTest {
protected:
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StandaloneUnitTest::TearDown();
    }

    // The unit of the type in the unit table and at the current address, as the dispatcher leaves it.
    void unit(uint8_t type) {
        useUnit(type);
        ls().UnitTable[0][0][0] = type;
        ls().UnitTable[0][0][1] = 0;
        ctx.get<CoreState>().ServiceMode = true;
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        sim::StandaloneSettingsCells(units, 0);
        // A sensor list of our own beside the program: two TCD gases, a semiconductor and a
        // photo-ionisation one.
        installed.emplace(programFolder.path());
        QFile tab(QDir(programFolder.path()).filePath("Sensors.tab"));
        if (tab.open(QIODevice::WriteOnly))
            tab.write("[Sensors]\r\n0=---, 0, -, ---, -, False, ---\r\n1=Hydrogen, 40, H2, 0.50, -, True, TCD\r\n"
                      "2=Helium, 41, He, 1.50, -, False, TCD\r\n3=Methane, 60, CH4, 1.00, -, True, FIG\r\n"
                      "4=Propane, 61, C3H8, 0.55, -, True, PID\r\n");
    }
    // The frames that write to the unit (commands 16, 18 and 19).
    std::vector<std::string> writesSent() {
        std::vector<std::string> out;
        for (const std::string& f : framesSent())
            if (f.rfind("16:", 0) == 0 || f.rfind("18:", 0) == 0 || f.rfind("19:", 0) == 0)
                out.push_back(f);
        return out;
    }
    StandaloneWindow& open(StandaloneVariant v) {
        window = std::make_unique<StandaloneWindow>(ctx, v);
        return *window;
    }
    // Opened, with its reading stopped, as a user does before changing settings.
    StandaloneWindow& openStopped(StandaloneVariant v) {
        open(v).Command7_Click();
        sim.clearFrames();
        ctx.ui().clearShown();
        return *window;
    }
    // The TCD window opened and stopped, as the caller of the setting dialogs a test makes with it as
    // their owner, as its buttons open them: they start from what the window read and write only that.
    StandaloneWindow& openCaller() {
        StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
        ctx.get<CoreState>().CallerForm = &w;
        return w;
    }
    // The channel in per cent with two decimals, which the range options' steps follow.
    void inPerCentWithTwoDecimals() {
        const sim::Cell descriptor = cell(256);
        setCell(256, {descriptor[0], descriptor[1], 1, 2});
    }
    // The frames the unit received as "command:cell" (cell commands) or "command".
    std::vector<std::string> framesSent() {
        std::vector<std::string> out;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = uint8_t(f.at(0));
            const int cell = uint8_t(f.at(2)) + 256 * uint8_t(f.at(3));
            out.push_back(command >= 16 && command <= 19 ? std::to_string(command) + ":" + std::to_string(cell)
                                                         : std::to_string(command));
        }
        return out;
    }
    void setCell(int n, sim::Cell c) {
        units.with([&](sim::SimModel& m, sim::SimUnitParts&) { m.setCell(0, 0, n, c); });
    }

    std::unique_ptr<StandaloneWindow> window;
    QTemporaryDir programFolder;
    std::optional<ProgramFolderAt> installed;
};

std::vector<std::string> ReadsOf(std::initializer_list<int> cells) {
    std::vector<std::string> out;
    for (int c : cells)
        out.push_back("17:" + std::to_string(c));
    return out;
}

std::vector<std::string> AveragingReads() {
    std::vector<std::string> out;
    for (int i = 0; i <= 9; ++i)
        out.push_back("17:" + std::to_string(268 + 16 * i));
    return out;
}

// ---- Opening ----

struct OpeningCase {
    const char* name;
    StandaloneVariant variant;
    uint8_t type;
    std::vector<std::string> settingsReads;
    const char* extraFrame; // the title of the extra settings, or "" when the window has none
    bool driveFrames;
    const char* label41; // the window's own key of the signal column
};

class Opening : public RowInEachLocale<StandaloneWindowTest, OpeningCase> {};

TEST_P(Opening, ReadsTheSettingsInOrderAndShowsTheVariantsControls) {
    const OpeningCase& c = row();
    unit(c.type);
    // The shipped texts, from the program folder of the build.
    installed.reset();
    ctx.get<clsLang>().LanguageLoad(ctx);
    installed.emplace(programFolder.path());
    StandaloneWindow& w = open(c.variant);
    const std::vector<std::string> frames = framesSent();
    ASSERT_GE(frames.size(), c.settingsReads.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + long(c.settingsReads.size())),
              c.settingsReads);
    // The identifier cells are read after the fill.
    EXPECT_NE(std::find(frames.begin(), frames.end(), "17:34"), frames.end());
    EXPECT_EQ(w.objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(w.Frame14->isVisibleTo(&w), *c.extraFrame != 0);
    if (*c.extraFrame) {
        EXPECT_EQ(w.Frame14->title(), QString::fromLatin1(c.extraFrame));
    }
    EXPECT_EQ(w.Frame6->isVisibleTo(&w), c.driveFrames);
    EXPECT_EQ(w.Frame13->isVisibleTo(&w), c.driveFrames);
    EXPECT_FALSE(w.Frame11->isVisibleTo(&w));
    EXPECT_EQ(w.Label41->text(), ctx.text(QString::fromLatin1(c.label41)));
    EXPECT_EQ(w.Text4->text(), "10");
    EXPECT_EQ(w.Text6->text(), "CO2");
    EXPECT_EQ(w.Text15->text(), "ppm");
    EXPECT_EQ(w.txtID->text(), ctx.text("TxtCpu_029") + " 01 02 03 04 0A 0B 0C 0D");
    EXPECT_TRUE(w.Timer111().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(w.Command7->text(), ctx.text("Txt_Halt"));
    EXPECT_EQ(w.Text3[0]->text(), "1 000 000") << "the fill ends with one live cycle";
    w.grab().save(QDir(QStringLiteral(TERVO_PROGRAM_DIR)).filePath(QStringLiteral("tervo-%1.png").arg(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, Opening,
    ::testing::Combine(::testing::Values(
        OpeningCase{"frmTCD", StandaloneVariant::Tcd, 44,
                    [] {
                        auto r = ReadsOf({1, 66, 256, 30, 59, 127, 126, 60, 264, 268});
                        const auto a = AveragingReads();
                        r.insert(r.end(), a.begin(), a.end());
                        return r;
                    }(),
                    "VOC/TCD channel extra settings", false, "frmTCD_000"},
        OpeningCase{"frmVorido", StandaloneVariant::Vorido, 47,
                    [] {
                        auto r = ReadsOf({1, 66, 256, 30, 59, 127, 126, 60, 264, 268});
                        const auto a = AveragingReads();
                        r.insert(r.end(), a.begin(), a.end());
                        return r;
                    }(),
                    "Vorido channel extra settings", false, "frmVorido_000"},
        OpeningCase{"frmDrupa", StandaloneVariant::Drupa, 41,
                    [] {
                        auto r = ReadsOf({1, 66, 256, 60, 264, 67, 68, 65});
                        const auto a = AveragingReads();
                        r.insert(r.end(), a.begin(), a.end());
                        const auto d = ReadsOf({71, 72, 73, 74});
                        r.insert(r.end(), d.begin(), d.end());
                        return r;
                    }(),
                    "", true, "frmDrupa_000"}), ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<OpeningCase>);

// The tests of StandaloneWindowTest run in an English and a comma locale.
class StandaloneWindowInLocales : public InEachLocale<StandaloneWindowTest> {};

TEST_P(StandaloneWindowInLocales, SettingsDecodedAsTheUnitHoldsThem) {
    unit(44);
    setCell(256, {5, 0, 7, 255}); // unit code 7, decimals 255
    setCell(30, {6, 0, 0, 0});
    setCell(59, {0x64, 0x80, 0x00, 0x80}); // over 32868 - 32768 = 100, below 0
    setCell(127, {232, 3, 0, 0});
    StandaloneWindow& w = open(StandaloneVariant::Tcd);
    EXPECT_EQ(w.strResultFormat, "0");
    EXPECT_EQ(w.Text15->text(), "???");
    EXPECT_TRUE(w.chbUseCorrFactor->isChecked());
    EXPECT_TRUE(w.chbUseSinglePoint->isChecked());
    EXPECT_FALSE(w.chbBelowZero->isChecked());
    EXPECT_FALSE(w.chbOverRange->isChecked());
    EXPECT_TRUE(w.Command13[0]->isVisibleTo(&w));
    EXPECT_TRUE(w.txtRef1Point->isVisibleTo(&w));
    EXPECT_EQ(w.txtCorrFactor->text(), inLocale("1.000"));
    EXPECT_EQ(w.txtErrOver->text(), "100");
}

TEST_P(StandaloneWindowInLocales, DrupaDividerZeroAndAnUnknownHeaterMode) {
    unit(40);
    setCell(67, {0, 0, 0, 0});
    setCell(74, {3, 0, 0, 0});
    StandaloneWindow& w = open(StandaloneVariant::Drupa);
    EXPECT_EQ(w.Text7->text(), "1");
    EXPECT_TRUE(w.optTintControlMode[0]->isChecked());
    EXPECT_FALSE(w.Text3[5]->isVisibleTo(&w)) << "type 40 shows rows 0 to 4";
    EXPECT_TRUE(w.Text3[4]->isVisibleTo(&w));
}

TEST_P(StandaloneWindowInLocales, AFailedSettingsReadShowsNoValuesAndKeepsTheWritesDisabled) {
    unit(44);
    // The range cell 66 never answers.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17, .after = 1});
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = 0});
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    EXPECT_FALSE(w.reads<StandaloneSettings>().ReadOk);
    EXPECT_EQ(w.Text4->text(), "---");
    EXPECT_EQ(w.txtErrOver->text(), "---");
    EXPECT_FALSE(w.btnSaveFactor->isEnabled());
    EXPECT_FALSE(w.Command6->isEnabled());
    EXPECT_FALSE(w.Command4->isEnabled());
    EXPECT_TRUE(w.Command3->isEnabled()) << "reading the points back writes nothing";
}

// ---- Enable rules ----

struct EnableCase {
    const char* name;
    StandaloneVariant variant;
    uint8_t type;
    bool service;
    bool reading;
    std::vector<const char*> enabled;
    std::vector<const char*> disabled;
};

class EnableRules : public RowInEachLocale<StandaloneWindowTest, EnableCase> {};

TEST_P(EnableRules, FollowTheAccessLevelAndTheReading) {
    const EnableCase& c = row();
    unit(c.type);
    ctx.get<CoreState>().ServiceMode = c.service;
    StandaloneWindow& w = c.reading ? open(c.variant) : openStopped(c.variant);
    for (const char* name : c.enabled) {
        auto* control = w.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isEnabled()) << name;
    }
    for (const char* name : c.disabled) {
        auto* control = w.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->isEnabled()) << name;
    }
    EXPECT_EQ(w.Command7->text(), ctx.text(c.reading ? "Txt_Halt" : "Txt_Read"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnableRules,
    ::testing::Combine(::testing::Values(
        EnableCase{"TcdServiceStopped", StandaloneVariant::Tcd, 44, true, false,
                   {"Command3", "Command4", "Command5", "Command6", "Command9", "btnSaveFactor", "Command10",
                    "Command11", "Command15", "Command16", "Command17", "Command18", "cmdZeruj(1)", "cmdUsun(2)"},
                   {"cmdKalibruj(1)", "cmdKalibruj(11)", "Text1"}},
        EnableCase{"TcdServiceReading", StandaloneVariant::Tcd, 44, true, true,
                   {"cmdKalibruj(1)", "cmdKalibruj(11)", "Text1", "Text19", "Command7"},
                   {"Command3", "Command4", "Command6", "btnSaveFactor", "Frame14", "cboGazMie", "Command11"}},
        EnableCase{"VoridoUserStopped", StandaloneVariant::Vorido, 47, false, false,
                   {"Command3", "Command41", "Command5", "Command11", "Command14", "Command15", "Command18",
                    "Command25"},
                   {"Command6", "Command9", "Command10", "Command16", "Command17", "Text19"}},
        EnableCase{"DrupaServiceStopped", StandaloneVariant::Drupa, 41, true, false,
                   {"Command4", "Command21", "Command22(0)", "Command26", "Command27", "txtPote(0)", "txtFreq",
                    "cmdZeruj(5)"},
                   {"cmdKalibruj(2)"}},
        EnableCase{"DrupaUserStopped", StandaloneVariant::Drupa, 40, false, false, {"Command4", "Command3"},
                   {"Command21", "Command22(0)", "Command6", "Command24"}}), ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<EnableCase>);

TEST_P(StandaloneWindowInLocales, TheVariantsShowTheirOwnCalibrateButtonAndApproximations) {
    unit(47);
    StandaloneWindow& vorido = open(StandaloneVariant::Vorido);
    EXPECT_TRUE(vorido.Command41->isVisibleTo(&vorido));
    EXPECT_FALSE(vorido.Command4->isVisibleTo(&vorido));
    EXPECT_FALSE(vorido.Option2[1]->isVisibleTo(&vorido));
    EXPECT_TRUE(vorido.Option2[0]->isChecked());
    vorido.CloseByProgram();
    unit(44);
    StandaloneWindow& tcd = open(StandaloneVariant::Tcd);
    EXPECT_TRUE(tcd.Command4->isVisibleTo(&tcd));
    EXPECT_FALSE(tcd.Command41->isVisibleTo(&tcd));
    EXPECT_TRUE(tcd.Option2[1]->isChecked());
}

// ---- Live reading ----

TEST_P(StandaloneWindowInLocales, ALiveCycleFillsTheReadouts) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    w.Timer111().start();
    ASSERT_TRUE(w.Timer111().readNow());
    const std::vector<std::string> frames = framesSent();
    const std::vector<std::string> cycle{"9", "1", "2", "1", "1", "2", "1", "1", "1", "1", "2", "2", "2"};
    ASSERT_GE(frames.size(), cycle.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + long(cycle.size())), cycle);
    EXPECT_EQ(frames.back(), "17:3") << "the serial label ends the cycle";
    EXPECT_EQ(w.Text3[2]->text(), "1 000 002");
    EXPECT_EQ(w.Text23->text(), "1820");
    EXPECT_EQ(w.Text25[1]->text(), inLocale("182.1")); // T1 tenths of a degree
    EXPECT_EQ(w.Label38->text(), "9--44--3--18--3--18--6--5");
    EXPECT_TRUE(w.lblSerial->text().startsWith("FLK-"));
    EXPECT_EQ(w.reads<StandaloneLiveState>().LiveSignal1, 1000000);
}

// A recording that cannot be written is told once, not at every cycle; after a line has been written
// again, a new failure is told again.
TEST_F(StandaloneWindowTest, ARecordingThatCannotBeWrittenIsToldOnce) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    w.chkZapis->click();
    ASSERT_TRUE(ctx.get<ServiceWindowState>().RecordingOn);
    QFile blocker(folder.filePath("results"));
    const auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(w.Timer111().readNow());
    };
    const auto failures = [&] { return ctx.ui().shownKeys().count("TxtMsg_061"); };
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the results folder should be
    blocker.close();
    w.Timer111().start();
    cycles(3);
    EXPECT_EQ(failures(), 1);
    ASSERT_TRUE(blocker.remove());
    cycles(2);
    EXPECT_EQ(failures(), 1);
    EXPECT_EQ(QDir(folder.filePath("results")).entryList(QDir::Files).size(), 1) << "the recording goes on";
    // The folder goes again: the new failure is told once more.
    ASSERT_TRUE(QDir(folder.filePath("results")).removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    cycles(3);
    EXPECT_EQ(failures(), 2);
}

TEST_P(StandaloneWindowInLocales, CaptureTakesTheLiveSignalOnlyWhileReading) {
    unit(44);
    StandaloneWindow& w = open(StandaloneVariant::Tcd);
    ASSERT_TRUE(w.cmdKalibruj[4]->isEnabled());
    w.cmdKalibruj[4]->click();
    EXPECT_EQ(w.Text2[4]->text(), "1 000 000");
    EXPECT_EQ(w.Text2[3]->text(), "------");
}

// A live cycle that lost the signal read leaves nothing to capture: the row keeps what it showed and
// the user is told; the next answered cycle can be captured again.
TEST_P(StandaloneWindowInLocales, CaptureTakesNothingAfterALiveReadTheUnitDidNotAnswer) {
    unit(44);
    StandaloneWindow& w = open(StandaloneVariant::Tcd);
    ASSERT_TRUE(w.Timer111().running());
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 1});
    w.Timer111().readNow();
    sim.clearFaults();
    ctx.ui().clearShown();
    w.cmdKalibruj[4]->click();
    EXPECT_EQ(w.Text2[4]->text(), "------");
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtIR_NoAnswer"});
    // The link back (the cycle waits for it after a loss: its unit's own mark too), and an answered
    // cycle.
    ls().LinkFailed = false;
    ls().AddressFailed.fill(false);
    if (!w.Timer111().running())
        w.Command7->click();
    ASSERT_TRUE(w.Timer111().readNow());
    w.cmdKalibruj[4]->click();
    EXPECT_EQ(w.Text2[4]->text(), "1 000 000");
}

TEST_P(StandaloneWindowInLocales, TheReadButtonSwitchesTheReading) {
    unit(44);
    StandaloneWindow& w = open(StandaloneVariant::Tcd);
    w.Command7->click();
    EXPECT_FALSE(w.Timer111().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w.Command4->isEnabled());
    w.Command7->click();
    EXPECT_TRUE(w.Timer111().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(w.Command4->isEnabled());
}

// The reading stopped while a tick waits for the unit, then Zero pressed: the zero acts right after
// the tick, with its frames and its message, instead of being refused because the line was busy.
TEST_P(StandaloneWindowInLocales, AZeroPressedWhileATickWaitsActsAfterTheTick) {
    unit(44);
    StandaloneWindow& w = open(StandaloneVariant::Tcd);
    ASSERT_TRUE(w.Timer111().running());
    sim.clearFrames();
    ctx.ui().clearShown();
    size_t framesWhilePressed = 0;
    const bool pressed = WhileAnAnswerIsHeld(sim, ctx, [&] { EXPECT_TRUE(w.Timer111().readNow()); }, [&] {
        w.Command7->click();
        ASSERT_TRUE(w.Command11->isEnabled()) << "stopped: the zero button may be pressed";
        w.Command11->click();
        framesWhilePressed = sim.frameCount();
    });
    ASSERT_TRUE(pressed);
    EXPECT_EQ(framesWhilePressed, 1u) << "nothing sent inside the tick";
    const std::vector<QByteArray> frames = sim.frameBytes();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(std::vector<QByteArray>(frames.end() - 2, frames.end()),
              (std::vector<QByteArray>{QByteArray("\x05\x00\x00\x00\x80\x01\x00\x00", 8), QByteArray(8, '\0')}))
        << "the tick's reads, then the zero and the store";
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_026"});
    EXPECT_FALSE(w.Timer111().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(StandaloneWindowInLocales, TheErrorSwitchIsKeptInTheIniFile) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    EXPECT_FALSE(w.Check1->isChecked());
    w.Check1->setChecked(true);
    ASSERT_TRUE(w.CloseByProgram());
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open(StandaloneVariant::Tcd).Check1->isChecked());
}

// ---- Zeroing and single point ----

struct FramesCase {
    const char* name;
    StandaloneVariant variant;
    uint8_t type;
    std::function<void(StandaloneWindow&, AppContext&)> act;
    std::vector<std::vector<uint8_t>> frames;
    QStringList messages;
};

class ZeroingFrames : public StandaloneWindowTest, public ::testing::WithParamInterface<FramesCase> {};

TEST_P(ZeroingFrames, SendWhatTheButtonMeans) {
    const FramesCase& c = GetParam();
    unit(c.type);
    StandaloneWindow& w = openStopped(c.variant);
    c.act(w, ctx);
    std::vector<std::vector<uint8_t>> sent;
    for (const QByteArray& f : sim.frameBytes())
        sent.emplace_back(f.begin(), f.end());
    EXPECT_EQ(sent, c.frames);
    EXPECT_EQ(ctx.ui().shownKeys(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ZeroingFrames,
    ::testing::Values(
        FramesCase{"TcdZeroing", StandaloneVariant::Tcd, 44, [](StandaloneWindow& w, AppContext&) { w.Command11->click(); },
                   {{5, 0, 0, 0x00, 0x80, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}, {"TxtMsg_026"}},
        FramesCase{"DrupaZeroing", StandaloneVariant::Drupa, 41, [](StandaloneWindow& w, AppContext&) { w.Command11->click(); },
                   {{5, 0, 0, 0x00, 0x80, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}, {"TxtMsg_026"}},
        FramesCase{"VoridoRemoveZero", StandaloneVariant::Vorido, 47, [](StandaloneWindow& w, AppContext&) { w.Command5->click(); },
                   {{20, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}, {"TxtMsg_046"}},
        FramesCase{"TcdZerujRow2", StandaloneVariant::Tcd, 44, [](StandaloneWindow& w, AppContext&) { w.cmdZeruj[2]->click(); },
                   {{5, 0, 2, 0x00, 0x80, 0, 0, 0}}, {}},
        FramesCase{"DrupaUsunRow5", StandaloneVariant::Drupa, 41, [](StandaloneWindow& w, AppContext&) { w.cmdUsun[5]->click(); },
                   {{20, 0, 5, 0, 0, 0, 0, 0}}, {}},
        FramesCase{"TcdSinglePoint", StandaloneVariant::Tcd, 44,
                   [](StandaloneWindow& w, AppContext&) {
                       w.txtRef1Point->setText("1.237");
                       w.reads<IrModuleState>().ChannelDecimals = 2;
                       w.Command13_Click(0);
                   },
                   {{6, 0, 0, 0x7B, 0x80, 0, 0, 0}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- NTC calibration ----

// The "calib" buttons of rows 1 and 2 open the NTC dialog on the channel of their own row.
TEST_F(StandaloneWindowTest, TheNtcCalibButtonsCalibrateTheChannelOfTheirRow) {
    unit(44);
    RegisterModuleDialogs(ctx);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    int channel = -1;
    ctx.ui().setModalHandler([&](QWidget* dialog) {
        auto* ntc = qobject_cast<diaVyrnIRNTCCalib*>(dialog);
        ASSERT_NE(ntc, nullptr);
        channel = ntc->channel();
        ntc->Command2_Click(); // stops the measurement it opens with
        ntc->close();
    });
    for (int row : {2, 1, 2}) {
        SCOPED_TRACE(row);
        // The closed dialog goes, as it does when the event loop runs between two clicks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim.clearFrames();
        ASSERT_TRUE(w.Command13[size_t(row)]->isEnabled());
        w.Command13[size_t(row)]->click();
        EXPECT_EQ(channel, row);
        // The dialog reads the stored reference and signal of that channel first.
        const std::vector<std::string> frames = framesSent();
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames[0], "17:" + std::to_string(258 + 16 * row));
        EXPECT_EQ(frames[1], "17:" + std::to_string(261 + 16 * row));
    }
}

// ---- A whole calibration ----

// The user's steps of a calibration in the window: point 2 at 2000 ppm, the signals of points 1 and 2
// typed in, and the answers to the run's boxes: the chart window is not there yet, send the table, no
// factory copy.
void TypeTwoPointCalibration(AppContext& ctx, StandaloneWindow& w) {
    w.Option2[0]->setChecked(true);
    w.Check2[2]->setChecked(true);
    w.txtStezenie[2]->setText("2000");
    w.Text2[1]->setText("100 000");
    w.Text2[2]->setText("600 000");
    ctx.ui().queueAnswer(MsgResult::Ok);
    ctx.ui().queueAnswer(MsgResult::Yes);
    ctx.ui().queueAnswer(MsgResult::No);
}

TEST_P(StandaloneWindowInLocales, CalibrateWritesPointsDateAndTheTable) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    TypeTwoPointCalibration(ctx, w);
    ASSERT_TRUE(w.Command4->isEnabled());
    w.Command4->click();
    EXPECT_TRUE(ctx.windows().requested().contains(WindowName::frmRaport)) << "the chart is shown";
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_039")) << ctx.ui().shownKeys().join(",").toStdString();
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_040"));
    // Entry 100 of 2500 ppm full scale (step 10): 100000 + 1000 x 250 µV, plus 8388608 as stored.
    EXPECT_EQ(cell(768 + 100), (sim::Cell{0x30, 0x57, 0x85, 0}));
    EXPECT_EQ(cell(461)[3], 0) << "point 2 in use";
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w.Command4->isEnabled());
}

// A calibration whose table write goes unanswered at entry 100 says so ("TxtMsg_043"); the zeroing the
// user then makes ends with a store, and after a power cycle the unit holds its old calibration or the
// whole new one, never a table of two.
TEST_F(StandaloneWindowTest, ACalibrationStoppedAtEntry100LeavesNothingTheNextStoreKeeps) {
    unit(44);
    int entry100 = -1; // the how-manieth write of the run writes entry 100 of the table
    ExpectNothingOfAHalfAction(sim, 0, 0, [&](bool lose) {
        StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
        sim.clearFrames();
        TypeTwoPointCalibration(ctx, w);
        if (lose)
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 19, .after = entry100});
        w.Command4->click();
        sim.clearFaults();
        const std::vector<QByteArray> frames = sim.frameBytes();
        if (lose) {
            EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_043")) << ctx.ui().shownKeys().join(",").toStdString();
        } else {
            std::vector<int> writes;
            for (const QByteArray& f : frames)
                if (uint8_t(f.at(0)) == 19)
                    writes.push_back(uint8_t(f.at(2)) + 256 * uint8_t(f.at(3)));
            entry100 = int(std::find(writes.begin(), writes.end(), 768 + 100) - writes.begin());
            EXPECT_LT(entry100, int(writes.size()));
        }
        ctx.ui().clearAnswers();
        ctx.ui().clearShown();
        w.Command11->click(); // zeroing: a zero and a store
        // The run read what it overwrote before its first write and put all of it back: the zeroing's
        // store goes through.
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_026"});
        window->CloseByProgram();
        window.reset();
        return frames;
    });
}

// ---- Drive settings ----

// With the curve report open, the run redraws it: afterwards it shows the tables as the run left them.
TEST_F(StandaloneWindowTest, CalibrateRedrawsTheOpenCurveReport) {
    unit(44);
    RegisterIrToolWindows(ctx);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    QPointer<frmRaport> report =
        qobject_cast<frmRaport*>(ctx.windows().open(QString::fromLatin1(WindowName::frmRaport), ShowStyle::Modeless));
    ASSERT_FALSE(report.isNull());
    const CurveReportData before = report->Shown();
    w.Option2[0]->setChecked(true);
    w.Check2[2]->setChecked(true);
    w.txtStezenie[2]->setText("2000");
    w.Text2[1]->setText("100 000");
    w.Text2[2]->setText("600 000");
    ctx.ui().queueAnswer(MsgResult::Yes); // send the table
    ctx.ui().queueAnswer(MsgResult::No);  // no factory copy
    w.Command4->click();
    ASSERT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_040"));
    ASSERT_FALSE(report.isNull());
    const CurveReportData expected =
        BuildCurveReport(w.reads<CalibrationTables>(), w.reads<IrModuleState>(), report->Shown().shown);
    EXPECT_EQ(report->Shown().series, expected.series);
    EXPECT_NE(report->Shown().series, before.series);
    EXPECT_EQ(ctx.windows().requested().count(WindowName::frmRaport), 1) << "opened once, by the test";
    report->close();
}

TEST_P(StandaloneWindowInLocales, AFrequencyOutsideOneTo254SendsNothing) {
    unit(41);
    StandaloneWindow& w = openStopped(StandaloneVariant::Drupa);
    for (const char* entry : {"0", "255", "-3", "300", "", "abc"}) {
        SCOPED_TRACE(entry);
        sim.clearFrames();
        ctx.ui().clearShown();
        w.txtFreq->setText(entry);
        w.Command26->click();
        EXPECT_EQ(writesSent(), std::vector<std::string>{});
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_p_006"});
    }
}

TEST_P(StandaloneWindowInLocales, DriveSettingsAreWrittenStoredAndReadBack) {
    unit(41);
    StandaloneWindow& w = openStopped(StandaloneVariant::Drupa);
    w.txtFreq->setText("13.5");
    w.Command26->click();
    EXPECT_EQ(cell(65)[0], 14) << "halves go to the even neighbour";
    EXPECT_EQ(w.txtFreq->text(), "14");

    // The width is written as 0 when it is outside a byte.
    w.txtWyp->setText("300");
    w.Command27->click();
    EXPECT_EQ(cell(65)[1], 0);

    // The rounded potentiometer values are what the unit must hold.
    ctx.ui().clearShown();
    w.txtPote[0]->setText("12.7");
    w.txtPote[1]->setText("40");
    w.Command21->click();
    EXPECT_EQ(cell(71)[0], 13);
    EXPECT_EQ(cell(71)[1], 40);
    EXPECT_EQ(w.txtPote[0]->text(), "13");
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{});

    // A potentiometer outside a byte sends nothing.
    sim.clearFrames();
    w.txtPote[0]->setText("300");
    w.Command21->click();
    EXPECT_EQ(writesSent(), std::vector<std::string>{});
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_006"});
}

TEST_P(StandaloneWindowInLocales, AnAmplitudeChangeRequestsTheAdjustmentAndStartsTheReading) {
    unit(41);
    StandaloneWindow& w = openStopped(StandaloneVariant::Drupa);
    w.txtAmpli[0]->setText("1000");
    w.Command22[0]->click();
    EXPECT_EQ(cell(72), (sim::Cell{232, 3, 128, 0}));
    EXPECT_EQ(cell(71)[2], 85);
    const std::vector<std::string> frames = framesSent();
    // Nothing of a live cycle runs between the write and its read-back.
    const std::vector<std::string> first(frames.begin(), frames.begin() + 4);
    EXPECT_EQ(first, (std::vector<std::string>{"19:72", "16:71", "0", "17:72"}));
    EXPECT_EQ(frames.back(), "17:71") << "the potentiometer is read after the wait";
    EXPECT_TRUE(w.Timer111().running());
    EXPECT_EQ(w.txtAmpli[0]->text(), "1000");
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{});
}

// ---- Extra settings ----

TEST_P(StandaloneWindowInLocales, GasListsFollowTheSensorKind) {
    unit(44);
    const auto names = [](const QList<GasListEntry>& list) {
        QStringList out;
        for (const GasListEntry& e : list)
            out << e.name;
        return out;
    };
    const StandaloneGasLists tcd = WczytajListyGazow("TCD");
    EXPECT_EQ(names(tcd.calibration), (QStringList{"---", "Hydrogen"}));
    EXPECT_EQ(names(tcd.measured), (QStringList{"---", "Hydrogen", "Helium"}));
    const StandaloneGasLists fig = WczytajListyGazow("FIG");
    EXPECT_EQ(names(fig.calibration), (QStringList{"---", "Methane"}));
    EXPECT_EQ(names(fig.measured), (QStringList{"---", "Methane"}));
}

TEST_P(StandaloneWindowInLocales, ExtraSettingsShowTheFactorOfTheGasesAndSaveEverything) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    EXPECT_EQ(w.cbGazKal->currentText(), "Hydrogen");
    EXPECT_EQ(w.cboGazMie->currentText(), "Helium");
    // 1.5 / 0.5, computed from the gases, differs from the 1.500 the unit holds.
    EXPECT_EQ(w.txtCorrFactor->text(), inLocale("3.000"));
    EXPECT_TRUE(w.btnSaveFactor->property("changesMarked").toBool());
    EXPECT_EQ(w.txtErrOver->text(), "10");
    EXPECT_EQ(w.txtErrBelow->text(), "-5");
    EXPECT_TRUE(w.chbBelowZero->isChecked());

    w.chbOverRange->setChecked(true);
    w.txtErrBelow->setText("-2");
    w.btnSaveFactor->click();
    EXPECT_EQ(cell(30)[0], 8 + 16);
    EXPECT_EQ(cell(59), (sim::Cell{0x0A, 0x80, 0xFE, 0x7F})); // over 10, below -2
    EXPECT_EQ(cell(126), (sim::Cell{40, 0, 41, 0}));
    EXPECT_EQ(cell(127), (sim::Cell{0xB8, 0x0B, 0, 0})); // 3000
    EXPECT_EQ(w.txtCorrFactor->text(), inLocale("3.000"));
    EXPECT_FALSE(w.btnSaveFactor->property("changesMarked").toBool()) << "the refresh shows what the unit holds";
}

TEST_P(StandaloneWindowInLocales, ExtraSettingsRefuseAWrongBoxAndWriteNothing) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    const std::vector<std::pair<QLineEdit*, const char*>> wrong{
        {w.txtErrOver, "abc"}, {w.txtErrBelow, "40000"}, {w.txtErrBelow, "-40000"}};
    for (const auto& [box, text] : wrong) {
        SCOPED_TRACE(text);
        const QString before = box->text();
        box->setText(text);
        sim.clearFrames();
        ctx.ui().clearShown();
        w.btnSaveFactor->click();
        EXPECT_EQ(writesSent(), std::vector<std::string>{});
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtSA_003"});
        box->setText(before);
    }
    // A typed factor of 0 is no factor.
    w.chbUseCorrFactor->setChecked(true);
    w.txtCorrFactor->setText("0");
    sim.clearFrames();
    w.btnSaveFactor->click();
    EXPECT_EQ(writesSent(), std::vector<std::string>{});
}

TEST_P(StandaloneWindowInLocales, AFailedExtraSettingsWriteSaysSo) {
    unit(44);
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 18});
    w.btnSaveFactor->click();
    EXPECT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_006"));
}

// ---- Range and gas-type dialogs ----

struct StepCase {
    int decimals;
    int option;
    int step;
};

class RangeSteps : public StandaloneWindowTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(RangeSteps, StepOfEachRangeAndItsRefusal) {
    const StepCase& c = GetParam();
    unit(44);
    state().ChannelDecimals = c.decimals;
    EXPECT_EQ(DeltaPPMWgNrZakresu(ctx, c.option), c.step);
    const bool written = ZapiszZakresDoEEPROM(ctx, c.option + 1);
    if (c.step == 0 || c.step > 32767) {
        EXPECT_FALSE(written);
        EXPECT_EQ(framesSent(), std::vector<std::string>{}) << "nothing is sent";
    } else {
        EXPECT_TRUE(written);
        EXPECT_EQ(cell(66)[0] + 256 * cell(66)[1], c.step);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RangeSteps,
                         ::testing::Values(StepCase{0, 0, 1}, StepCase{0, 7, 80}, StepCase{2, 8, 1},
                                           StepCase{2, 15, 40}, StepCase{1, 13, 1}, StepCase{1, 11, 1},
                                           StepCase{1, 8, 0}, StepCase{4, 7, 800000}));

TEST_P(StandaloneWindowInLocales, TheRangeDialogPreselectsTheStoredRangeAndSavesTheChosenOne) {
    unit(44);
    inPerCentWithTwoDecimals();
    setCell(66, {40, 0, 0, 0});
    StandaloneWindow& w = openCaller();
    diaZakresTCD_VOC dialog(ctx, &w);
    EXPECT_TRUE(dialog.Option1[15]->isChecked()) << "100%";
    EXPECT_TRUE(dialog.Frame2->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Frame1->isVisibleTo(&dialog));
    dialog.Option1[9]->setChecked(true); // 5%: step 2
    dialog.Command1->click();
    EXPECT_EQ(cell(66)[0], 2);
    EXPECT_EQ(w.reads<IrModuleState>().ChannelRange, 2);
}

// The unit dialog opened from the window starts from what the unit holds and keeps what it was not
// asked to change: a unit set to %, 2 decimals, rounder 5; the user chooses rounder 10 and saves.
TEST_F(StandaloneWindowTest, TheUnitDialogFromTheWindowKeepsWhatTheUnitHolds) {
    unit(44);
    const sim::Cell descriptor = cell(256);
    const sim::Cell averaging = cell(268);
    setCell(256, {descriptor[0], descriptor[1], 1, 2});
    setCell(268, {averaging[0], 5, averaging[2], averaging[3]});
    RegisterVariableWindows(ctx);
    ctx.ui().setScripted(true);
    bool shown = false;
    ctx.ui().setModalHandler([&](QWidget* w) {
        auto* dialog = qobject_cast<diaUnitDP*>(w);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_TRUE(dialog->Option2[2]->isChecked()) << "rounder 5";
        EXPECT_TRUE(dialog->Option3[3]->isChecked()) << "2 decimals";
        EXPECT_TRUE(dialog->Option5[1]->isChecked()) << "%";
        dialog->Option2[3]->setChecked(true); // rounder 10
        dialog->OKButton->click();
    });
    StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
    w.Command10_Click();
    ctx.ui().setModalHandler({});
    EXPECT_TRUE(shown);
    sim.powerCycle(0);
    EXPECT_EQ(cell(268)[1], 10);
    EXPECT_EQ(cell(256)[2], 1) << "still %";
    EXPECT_EQ(cell(256)[3], 2) << "still 2 decimals";
    EXPECT_EQ(w.reads<IrModuleState>().ChannelDecimals, 2) << "the window shows what the unit holds";
    EXPECT_EQ(w.reads<IrModuleState>().ChannelUnit, 1);
}

// The unit dialog shows only what the window that opens it hands it. Device 0's window opened it and
// saved it unchanged (rounder 5, %, 2 decimals); opened next by its name for device 2's analyser
// (rounder 2, ppm, 1 decimal), by no window of that unit, it is handed nothing: none of device 0's
// choices shows, and its save writes nothing to device 2.
TEST_F(StandaloneWindowTest, TheUnitDialogShowsNoOtherUnitsSettings) {
    unit(44);
    const sim::Cell descriptor = cell(256);
    const sim::Cell averaging = cell(268);
    setCell(256, {descriptor[0], descriptor[1], 1, 2});
    setCell(268, {averaging[0], 5, averaging[2], averaging[3]});
    RegisterVariableWindows(ctx);
    ctx.ui().setScripted(true);
    ctx.ui().setModalHandler([&](QWidget* w) {
        auto* dialog = qobject_cast<diaUnitDP*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->OKButton->click();
    });
    openStopped(StandaloneVariant::Tcd).Command10_Click();
    ASSERT_EQ(cell(268)[1], 5);

    sim::StandaloneAnalyser(units, 2, 44);
    sim::StandaloneSettingsCells(units, 2);
    units.with([&](sim::SimModel& m, sim::SimUnitParts&) {
        m.setCell(2, 0, 256, {descriptor[0], descriptor[1], 0, 1});
        m.setCell(2, 0, 268, {averaging[0], 2, averaging[2], averaging[3]});
    });
    ls().UnitTable[2][0][0] = 44;
    bool shown = false;
    ctx.ui().setModalHandler([&](QWidget* w) {
        auto* dialog = qobject_cast<diaUnitDP*>(w);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_FALSE(dialog->Option2[2]->isChecked()) << "device 0's rounder 5";
        EXPECT_FALSE(dialog->Option3[3]->isChecked()) << "device 0's 2 decimals";
        EXPECT_FALSE(dialog->Option5[1]->isChecked()) << "device 0's %";
        dialog->OKButton->click();
        if (dialog->isVisible())
            dialog->CancelButton->click();
    });
    ctx.windows().open(QString::fromLatin1(WindowName::diaUnitDP), ShowStyle::Modal, nullptr, UnitAt(2, 0));
    ctx.ui().setModalHandler({});
    EXPECT_TRUE(shown);
    sim.powerCycle(2);
    const auto onTwo = [&](int n) { return units.with([&](sim::SimModel& m, sim::SimUnitParts&) { return m.cell(2, 0, n); }); };
    EXPECT_EQ(CellText(onTwo(256)), CellText({descriptor[0], descriptor[1], 0, 1}));
    EXPECT_EQ(CellText(onTwo(268)), CellText({averaging[0], 2, averaging[2], averaging[3]}));
}

// The window shows a decimal-point code it has no format for (255: one digit less, or none of the
// list) as 0 decimals, but the unit dialog starts from the code the unit holds: saved with no edit it
// keeps 255; a code the dialog offers no option for is refused with its message and left as it was.
TEST_F(StandaloneWindowTest, TheUnitDialogStartsFromTheDecimalCodeHeldNotTheOneShown) {
    const struct {
        uint8_t held;
        int option; // the decimal option checked, -1 none
        const char* told;
    } cases[] = {{255, 0, ""}, {0x7E, -1, "TxtDivIR_010"}};
    unit(44);
    RegisterVariableWindows(ctx);
    ctx.ui().setScripted(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.held});
        const sim::Cell descriptor = cell(256);
        setCell(256, {descriptor[0], descriptor[1], 0, c.held});
        bool shown = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            auto* dialog = qobject_cast<diaUnitDP*>(w);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            for (int i = 0; i < static_cast<int>(dialog->Option3.size()); ++i)
                EXPECT_EQ(dialog->Option3[static_cast<size_t>(i)]->isChecked(), i == c.option) << "option " << i;
            dialog->OKButton->click();
            if (dialog->isVisible())
                dialog->close();
        });
        StandaloneWindow& w = openStopped(StandaloneVariant::Tcd);
        EXPECT_EQ(w.strResultFormat, QStringLiteral("0"));
        w.Command10_Click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(shown);
        EXPECT_EQ(ctx.ui().shownKeys().join(u','), QString::fromLatin1(c.told));
        sim.powerCycle(0);
        EXPECT_EQ(cell(256)[3], c.held) << "the decimal-point code as it was";
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(StandaloneWindowInLocales, GasTypeDialogsWriteTheChosenCode) {
    unit(44);
    const sim::Cell descriptor = cell(256);
    setCell(256, {43, descriptor[1], descriptor[2], descriptor[3]});
    StandaloneWindow& w = openCaller();
    {
        diaTypVOC dialog(ctx, &w);
        EXPECT_TRUE(dialog.Option1[43]->isChecked());
        dialog.Option1[52]->setChecked(true);
        dialog.OKButton->click();
        EXPECT_EQ(cell(256)[0], 52);
    }
    {
        // A stored code of a hidden option shows that option, chosen; saving writes it back as read.
        diaTypFig dialog(ctx, &w);
        EXPECT_TRUE(dialog.Option1[52]->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.Option1[52]->isChecked());
        dialog.OKButton->click();
        EXPECT_EQ(cell(256)[0], 52);
    }
    {
        // A code without an option gets one of its own, chosen, named by its code; "---" stays 255.
        setCell(256, {77, descriptor[1], descriptor[2], descriptor[3]});
        w.WypelnijForme();
        diaTypFig dialog(ctx, &w);
        ASSERT_NE(dialog.Option1[77], nullptr);
        EXPECT_EQ(dialog.Option1[77]->text(), QStringLiteral("??? (77)"));
        EXPECT_TRUE(dialog.Option1[77]->isChecked());
        EXPECT_EQ(dialog.ChosenCode(), 77);
        dialog.Option1[255]->click();
        EXPECT_EQ(dialog.ChosenCode(), 255);
    }
}

TEST_P(StandaloneWindowInLocales, AGasTypeTheUnitDoesNotKeepLeavesTheDialogOpen) {
    unit(44);
    StandaloneWindow& w = openCaller();
    // The read-back gets no answer.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17});
    diaTypVOC dialog(ctx, &w);
    dialog.show();
    dialog.Option1[44]->setChecked(true);
    dialog.OKButton->click();
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{"TxtMsg_006", "TxtMsg_060"}));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

// The gas-type and range dialogs opened through the registry and closed by the user while their Save
// waits for the unit's answer: the close is refused, the save runs to its end on a live dialog, and
// the dialog closes when asked again afterwards.
TEST_F(StandaloneWindowTest, TheSettingDialogsStayOpenWhileTheirSaveWaits) {
    unit(44);
    inPerCentWithTwoDecimals();
    RegisterStandaloneWindows(ctx);
    StandaloneWindow& caller = openCaller();
    struct Case {
        const char* name;
        std::function<void(QWidget*)> choose;
        std::function<void(QWidget*)> save;
    };
    const auto gasDialog = [](QWidget* w) { return static_cast<StandaloneGasTypeDialog*>(w); };
    const auto rangeDialog = [](QWidget* w) { return static_cast<diaZakresTCD_VOC*>(w); };
    const std::vector<Case> cases{
        {WindowName::diaTypFig, [&](QWidget* w) { gasDialog(w)->Option1[54]->setChecked(true); },
         [&](QWidget* w) { gasDialog(w)->OKButton->click(); }},
        {WindowName::diaTypVOC, [&](QWidget* w) { gasDialog(w)->Option1[44]->setChecked(true); },
         [&](QWidget* w) { gasDialog(w)->OKButton->click(); }},
        {WindowName::diaZakresTCD_VOC,
         [&](QWidget* w) { rangeDialog(w)->Option1[9]->setChecked(true); },
         [&](QWidget* w) { rangeDialog(w)->Command1->click(); }},
    };
    struct Way {
        const char* name;
        std::function<void(QWidget*)> close;
    };
    const std::vector<Way> ways{
        {"close", [](QWidget* w) { w->close(); }},
        {"reject", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }},
    };
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.name) + " by " + way.name);
            QPointer<QWidget> dialog = ctx.windows().open(QString::fromLatin1(c.name), ShowStyle::Modeless, &caller);
            ASSERT_FALSE(dialog.isNull());
            c.choose(dialog);
            ctx.ui().clearShown();
            // The save's first answer is held until the close was asked for.
            const bool closed = WhileAnAnswerIsHeld(sim, ctx, [&] { c.save(dialog); }, [&] { way.close(dialog); });
            ASSERT_TRUE(closed);
            EXPECT_EQ(ctx.ui().shownKeys().count("Txt_BusyClose"), 1);
            EXPECT_FALSE(ctx.ui().shownKeys().contains("TxtMsg_006")) << "the save went through";
            // The save went through on a live dialog and closed it as usual; it is deleted afterwards.
            EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
        }
    }
    EXPECT_EQ(cell(256)[0], 44);
    EXPECT_EQ(cell(66)[0], 2) << "the 5% range: step 2";
}

INSTANTIATE_TEST_SUITE_P(Locales, StandaloneWindowInLocales, ::testing::ValuesIn(TestLocales), LocaleName);
