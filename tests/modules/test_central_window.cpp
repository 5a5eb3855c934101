// The central unit's channel window against the simulated analyser: what it reads when it opens and
// shows, one live cycle, the calibration rows' commands, zeroing, the channel-type clicks with their
// sensor dialogs, the O2 save and the enable rules.

#include "RoundTrip.h"
#include "ModulesFixture.h"
#include "SimSensorUnits.h"

#include "core/GasTables.h"
#include "core/Lang.h"
#include "core/WindowKit.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "modules/frmFOLKA_O2.h"
#include "modules/frmKolvaCPU_4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

// Every test runs in an English and a comma locale: the window shows its numbers in the user's
// locale and reads them back.
class CentralWindowTest : public InEachLocale<CentralUnitTest> {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        ctx.get<LinkState>().UnitVersionText[0][0] = QStringLiteral("16.3.0"); // as the scan read it
    }
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        CentralUnitTest::TearDown();
    }

    // Opens the window and stops its live reading before the first tick.
    void open() {
        window = std::make_unique<frmKolvaCPU_4>(ctx);
        window->cmdOdczyt_Click();
        sim.clearFrames();
        ctx.ui().clearShown();
    }

    // The channel commands 5 to 8 and 20 the unit received: [command, channel, value].
    std::vector<std::array<int, 3>> channelCommands() {
        std::vector<std::array<int, 3>> out;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = static_cast<uint8_t>(f.at(0));
            if ((command >= 5 && command <= 8) || command == 20)
                out.push_back({command, static_cast<uint8_t>(f.at(2)),
                               static_cast<uint8_t>(f.at(3)) + 256 * static_cast<uint8_t>(f.at(4)) - 32768});
        }
        return out;
    }

    std::unique_ptr<frmKolvaCPU_4> window;
};

std::vector<std::string> Reads(std::initializer_list<int> cells) {
    std::vector<std::string> out;
    for (int c : cells)
        out.push_back("17:" + std::to_string(c));
    return out;
}

} // namespace

TEST_P(CentralWindowTest, OpeningReadsTheUnitInTheOrderOfItsReload) {
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    std::vector<std::string> expected{"25"};
    const auto add = [&](const std::vector<std::string>& more) { expected.insert(expected.end(), more.begin(), more.end()); };
    const auto block = [](int ch, int k) { return ChannelBlockCell(ch, k); };
    add(Reads({34, 35}));
    for (int ch = 0; ch < 10; ++ch)
        add(Reads({block(ch, 0)}));
    for (int ch = 0; ch < 10; ++ch)
        add(Reads({block(ch, 1), block(ch, 13)}));
    add(Reads({320, 288, 304, 400, 60}));
    for (int ch = 0; ch < 10; ++ch)
        add(Reads({block(ch, 9), block(ch, 12)}));
    const int calibration[12][2] = {{258, 261}, {275, 278}, {290, 293}, {306, 310}, {322, 325}, {339, 342},
                                    {354, 357}, {370, 373}, {340, 343}, {276, 279}, {386, 389}, {402, 407}};
    for (const auto& row : calibration)
        add(Reads({row[0], row[1]}));
    add(Reads({3, 5, 70, 32, 50}));
    for (int ch = 0; ch < 10; ++ch)
        add(Reads({block(ch, 0)}));
    std::vector<std::string> sent = framesSent();
    // The live reading that starts at the end is not part of the opening.
    sent.erase(std::find_if(sent.begin(), sent.end(), [](const std::string& f) { return f.rfind("1:", 0) == 0; }),
               sent.end());
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(ctx.get<ServiceWindowState>().ContinuousReading) << "the reading starts at once";
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(CentralWindowTest, OpeningShowsWhatTheUnitHolds) {
    open();
    frmKolvaCPU_4& w = *window;
    EXPECT_EQ(w.lblID->text(), ctx.text(QStringLiteral("TxtCpu_029")) + QStringLiteral(" 12 34 56 78 9A BC DE F0"));
    EXPECT_TRUE(w.lblVersion->text().startsWith(ctx.text(QStringLiteral("TxtCpu_013")) + QStringLiteral(" 16.3")));
    EXPECT_EQ(w.txtThermoCouple->text(), QStringLiteral("NiCr-Ni (K)"));
    EXPECT_EQ(w.cmbSensorO2->currentText(), QStringLiteral("5FO"));
    EXPECT_TRUE(w.Option70[1]->isChecked());
    EXPECT_EQ(w.Text1[2]->text(), QStringLiteral("CO"));
    EXPECT_EQ(w.Text1[9]->text(), QStringLiteral("NO2"));
    EXPECT_EQ(w.Text3[0]->text(), QStringLiteral("-1 000"));
    EXPECT_EQ(w.btnAVR[3]->text(), QStringLiteral("8"));
    EXPECT_EQ(w.lblSerial->text(), QStringLiteral("12345678"));
    EXPECT_TRUE(w.Check3->isChecked());
    EXPECT_FALSE(w.Check2->isChecked());
    EXPECT_FALSE(w.chbUseVOCSensor->isChecked());
    for (int ch = 0; ch < 10; ++ch)
        EXPECT_TRUE(w.Check1[ch]->isChecked()) << ch;
    const char* const references[12] = {"100", "20.1", "102", "10.3", "1.04", "20.5",
                                        "106", "107", "30.5", "30.1", "1.08", "10.9"};
    const char* const signalTexts[12] = {"500 005", "501 006", "25", "36", "504 005", "505 006",
                                     "506 005", "507 005", "505 007", "501 007", "508 005", "97"};
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(w.RefSig[row]->text(), inLocale(references[row])) << row;
        EXPECT_EQ(w.Text8[row]->text(), QString::fromLatin1(signalTexts[row])) << row;
    }
    const ModuleServiceState& m = w.reads<ModuleServiceState>();
    EXPECT_EQ(m.ChannelMaxRange[0], 1200);
    EXPECT_EQ(m.ChannelPressCorr[4], 4);
    EXPECT_EQ(m.ChannelZeroShiftBytes[3], 9);
    EXPECT_EQ(m.ChannelGasCodes[3], 10);
}

TEST_P(CentralWindowTest, OpeningWithUnreadableCellsShowsWhatFollows) {
    struct Case {
        int silentCell;
        sim::Cell o2Range; // cell 70
        sim::Cell o2Descriptor;
        const char* id;
        int option;
        int sensor;
    };
    const Case cases[] = {
        {34, {9, 0, 0, 0}, {1, 7, 1, 2}, " xx xx xx xx xx xx xx xx", 0, -1},
        {35, {3, 0, 0, 0}, {2, 2, 1, 2}, " xx xx xx xx xx xx xx xx", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silentCell);
        units.silentCell(0, c.silentCell);
        setCell(70, c.o2Range);
        setCell(320, c.o2Descriptor);
        open();
        EXPECT_EQ(window->lblID->text(), ctx.text(QStringLiteral("TxtCpu_029")) + QString::fromLatin1(c.id));
        EXPECT_TRUE(window->Option70[c.option]->isChecked());
        EXPECT_EQ(window->cmbSensorO2->currentIndex(), c.sensor);
        window->CloseByProgram();
        window.reset();
        units.with([&](sim::SimModel&, sim::SimUnitParts& p) { p.devices[0].silentCells.clear(); });
    }
}

TEST_P(CentralWindowTest, OneLiveCycleShowsEveryChannelAndReadsTcompOnce) {
    open();
    live->channels[4].valueWordZero = true;
    window->ReadingRuns = true;
    ctx.get<CoreState>().OperationBusy = true;
    EXPECT_TRUE(window->OdczytCykliczny());
    frmKolvaCPU_4& w = *window;
    EXPECT_EQ(w.txtSygnalWuV[1]->text(), QStringLiteral("101 000"));
    EXPECT_EQ(w.Text2[9]->text(), QStringLiteral("2009"));
    EXPECT_EQ(w.txtWynik[0]->text(), inLocale("15.0"));
    EXPECT_EQ(w.txtWynik[3]->text(), inLocale("15.3"));
    EXPECT_EQ(w.txtWynik[4]->text(), QStringLiteral("---"));
    EXPECT_EQ(w.txtWynikAux[0]->text(), QStringLiteral("1 100"));
    EXPECT_EQ(w.txtWynikAux[1]->text(), inLocale("110.1"));
    EXPECT_EQ(w.txtWynikAux[2]->text(), QStringLiteral("-31 666"));
    EXPECT_EQ(w.txtWynikAux[5]->text(), QString()) << "no auxiliary value";
    EXPECT_EQ(w.txtWynik[10]->text(), inLocale("23.0"));
    EXPECT_EQ(w.txtSygnalWuV[11]->text(), QStringLiteral("100"));
    EXPECT_EQ(w.txtSygnalWuV[10]->text(), QStringLiteral("200"));
    EXPECT_EQ(w.txtWynikAux[10]->text(), inLocale("1000.0"));
    const std::vector<std::string> sent = framesSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "1:0"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "2:9"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "17:0"), 2) << "memory types 13 and 14, once per cycle";
    EXPECT_EQ(w.ProgressBar1->value(), 0);
}

TEST_P(CentralWindowTest, ATickIsNotEnteredWhileAnotherRuns) {
    open();
    // A second tick asked for while the first one's frames go out (each frame is logged during its
    // exchange) is refused.
    std::optional<bool> nested;
    QObject receiver;
    QObject::connect(&ctx.get<FrameLog>(), &FrameLog::entryAdded, &receiver, [this, &nested] {
        if (!nested)
            nested = window->Timer1().readNow();
    });
    window->ReadingRuns = true;
    ctx.get<CoreState>().OperationBusy = true;
    EXPECT_TRUE(window->Timer1().readNow());
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(*nested);
    EXPECT_EQ(live->commandOneReads, 10) << "one cycle only";
}

TEST_P(CentralWindowTest, AFailedLiveReadStopsTheReading) {
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    live->silent = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ctx.get<ServiceWindowState>().ContinuousReading; }, 20000));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(window->Timer1().running());
    EXPECT_TRUE(window->cmdKal[0]->isEnabled());
}

// A second channel window opened and closed beside one whose reading runs (windows side by side, as
// with the frame monitor open) leaves that reading running: its next cycle reads every channel.
TEST_P(CentralWindowTest, AWindowClosedBesideLeavesTheReadingRunning) {
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    ASSERT_TRUE(window->Timer1().running());
    auto beside = std::make_unique<frmKolvaCPU_4>(ctx);
    beside->CloseByProgram();
    beside.reset();
    EXPECT_TRUE(ctx.get<ServiceWindowState>().ContinuousReading)
        << "a window still reads: the work-modes window goes on being read again";
    const int before = live->commandOneReads;
    ASSERT_TRUE(window->Timer1().readNow());
    EXPECT_EQ(live->commandOneReads - before, 10) << "the cycle reads every channel";
}

TEST_P(CentralWindowTest, CalibrationRowsSendTheirCommandScaled) {
    setCell(ChannelBlockCell(6, 0), {133, 0, 17, 1});
    struct Case {
        int row;
        const char* reference;
        std::array<int, 3> sent; // command, channel, value
    };
    const Case cases[] = {
        {0, "25", {6, 0, 25}},      {1, "21.5", {7, 1, 215}},  {2, "1 000", {6, 2, 1000}}, {3, "12.3", {6, 3, 123}},
        {4, "20.95", {6, 4, 2095}}, {6, "7", {6, 6, 70}},      {8, "1013.2", {8, 5, 10132}}, {9, "30", {8, 1, 300}},
        {10, "1.5", {6, 8, 150}},   {11, "-2.5", {6, 9, -25}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        window->RefSig[c.row]->setText(QString::fromLatin1(c.reference));
        sim.clearFrames();
        window->cmdKal[c.row]->click();
        EXPECT_EQ(channelCommands(), (std::vector<std::array<int, 3>>{c.sent}));
        const std::vector<std::string> sent = changesSent();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[1], "0") << "stored";
    }
}

// The calibration command and its store each decide: a step without an answer is told (after the
// window read the unit again), and the store never follows a calibration the unit did not answer.
TEST_P(CentralWindowTest, ACalibrationStepWithoutAnAnswerIsTold) {
    struct Case {
        const char* name;
        int lostCommand;
        const char* told;
    };
    const Case cases[] = {
        {"calibration lost", 6, "TxtMsg_006"},
        {"first point lost", 7, "TxtMsg_006"},
        {"store lost", 0, "TxtMsg_049"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = c.lostCommand == 7 ? 1 : 0;
        window->RefSig[row]->setText(QStringLiteral("25"));
        sim.clearFrames();
        ctx.ui().clearShown();
        loseNext(c.lostCommand);
        window->cmdKal[row]->click();
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QString::fromLatin1(c.told)});
        const std::vector<std::string> sent = changesSent();
        if (c.lostCommand != 0) {
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "0"), 0) << "no store after a lost calibration";
        }
    }
}

// The activity boxes are read last: one that went unanswered shows neither on nor off, stays
// disabled, and the opening says that settings could not be read.
TEST_P(CentralWindowTest, AnActivityThatWasNotReadShowsAsUnknown) {
    const int channel = 2; // the CO channel, active in the unit
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    window->cmdOdczyt_Click();
    // Its descriptor is read for the type table, for the gas and last for the activity.
    const int lost = CellReadIndex(sim.frameBytes(), ChannelBlockCell(channel, 0), 2);
    window->CloseByProgram();
    window.reset();
    ASSERT_GE(lost, 0);

    ctx.ui().clearShown();
    loseNext(17, lost);
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    window->cmdOdczyt_Click();
    sim.clearFaults();
    EXPECT_EQ(window->Check1[channel]->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(window->Check1[channel]->isEnabled());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtQYR_NotRead")});
    EXPECT_EQ(window->Check1[3]->checkState(), Qt::Checked) << "the others as read";
    EXPECT_TRUE(window->Check1[3]->isEnabled());

    // A later read that is answered shows the channel again.
    window->Command7->click();
    EXPECT_EQ(window->Check1[channel]->checkState(), Qt::Checked);
    EXPECT_TRUE(window->Check1[channel]->isEnabled());
}

TEST_P(CentralWindowTest, AReferenceThatIsNoNumberOrDoesNotFitSendsNothing) {
    open();
    for (const auto& [row, text] : {std::pair{4, "400"}, {2, "abc"}, {0, "---"}, {11, "4000"}}) {
        SCOPED_TRACE(row);
        window->RefSig[row]->setText(QString::fromLatin1(text));
        sim.clearFrames();
        ctx.ui().clearShown();
        window->cmdKal[row]->click();
        EXPECT_TRUE(changesSent().empty());
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtKolva_001"}));
    }
}

// The references the window shows are sent back as the unit holds them when the user calibrates
// without typing; "+15hPa" adds to the pressure reference; a reference typed with the locale's
// separator is read as typed.
TEST_P(CentralWindowTest, ShownReferencesAreSentUnchanged) {
    open();
    struct Case {
        int row;
        std::array<int, 3> sent; // command, channel, value
    };
    for (const Case& c : {Case{1, {7, 1, 201}}, Case{4, {6, 4, 104}}, Case{5, {7, 5, 205}}, Case{8, {8, 5, 305}},
                          Case{9, {8, 1, 301}}, Case{11, {6, 9, 109}}}) {
        SCOPED_TRACE(c.row);
        sim.clearFrames();
        ctx.ui().clearShown();
        window->cmdKal[c.row]->click();
        EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
        EXPECT_EQ(channelCommands(), (std::vector<std::array<int, 3>>{c.sent}));
    }
    window->Command8->click();
    EXPECT_EQ(window->RefSig[8]->text(), inLocale("35.5")) << "20.5 hPa + 15";
    window->RefSig[5]->setText(inLocale("1 013.2"));
    window->Command8->click();
    EXPECT_EQ(window->RefSig[8]->text(), inLocale("1028.2"));
    sim.clearFrames();
    window->cmdKal[8]->click();
    EXPECT_EQ(channelCommands(), (std::vector<std::array<int, 3>>{{8, 5, 10282}}));
}

TEST_P(CentralWindowTest, ZeroingOneChannelRereadsAllZeroSignalsWithoutStoring) {
    open();
    window->cmdZeruj[3]->click();
    EXPECT_EQ(channelCommands(), (std::vector<std::array<int, 3>>{{5, 3, 0}}));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"5:3"}));
    const std::vector<std::string> sent = framesSent();
    for (int ch = 0; ch < 10; ++ch)
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "17:" + std::to_string(ChannelBlockCell(ch, 9))), 1) << ch;
    sim.clearFrames();
    window->cmdUsun[9]->click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"20:9"}));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(CentralWindowTest, ChannelClicksStoreTheTypeByte) {
    struct Case {
        const char* name;
        int channel;
        sim::Cell descriptor;
        bool button;
        std::function<void(SensorTypeDialog*)> dialog; // null: no dialog may open
        int stored;                                     // -1: nothing written
    };
    const auto save = [](int option) {
        return [option](SensorTypeDialog* d) {
            d->Option1[option]->click();
            d->cmdSave->click();
        };
    };
    const auto close = [](SensorTypeDialog* d) { d->cmdClose->click(); };
    const Case cases[] = {
        {"flow unticked", 6, {133, 0, 17, 0}, false, nullptr, 133 | 0x40},
        {"internal temperature ticked", 7, {131 | 0x40, 0, 2, 1}, false, nullptr, 131},
        {"Tgas unticked", 0, {21, 0, 2, 1}, false, nullptr, 21 | 0x40},
        {"Tgas without a sensor", 0, {255, 0, 2, 1}, false, save(0), 21},
        {"Pabs unticked", 5, {19, 0, 6, 1}, false, nullptr, 19 | 0x40},
        {"inactive Pabs, dialog closed", 5, {19 | 0x40, 0, 6, 1}, false, close, -1},
        {"inactive Pabs, analog saved", 5, {19 | 0x40, 0, 6, 1}, false, save(1), 19},
        {"PdifX set to none", 8, {18, 0, 6, 2}, true, save(3), 255},
        {"PdifX dialog closed", 8, {18, 0, 6, 2}, true, close, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCell(ChannelBlockCell(c.channel, 0), c.descriptor);
        open();
        bool opened = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            opened = true;
            auto* dialog = qobject_cast<SensorTypeDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            if (c.dialog)
                c.dialog(dialog);
        });
        if (c.button)
            window->btnChnType[c.channel]->click();
        else
            window->Check1[c.channel]->click();
        EXPECT_EQ(opened, c.dialog != nullptr);
        const std::vector<std::string> sent = changesSent();
        const std::string typeWrite = "16:" + std::to_string(ChannelBlockCell(c.channel, 0)) + ":0";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), typeWrite), c.stored < 0 ? 0 : 1);
        if (c.stored >= 0)
            EXPECT_EQ(cell(ChannelBlockCell(c.channel, 0))[0], c.stored);
        else
            EXPECT_EQ(cell(ChannelBlockCell(c.channel, 0)), c.descriptor);
        EXPECT_EQ(window->Check1[c.channel]->isChecked(), (cell(ChannelBlockCell(c.channel, 0))[0] & 0x40) == 0 &&
                                                              (c.channel != 5 || cell(ChannelBlockCell(5, 0))[0] == 19));
        ctx.ui().setModalHandler({});
        window->CloseByProgram();
        window.reset();
    }
}

// The dialogs the window opens for a channel show a code none of their options stands for as no option
// selected, and save what the unit holds when the user changed nothing: after the save and a power
// cycle every cell the dialog writes holds what it held before.
TEST_P(CentralWindowTest, ChannelDialogsSavedWithoutAnEditKeepCodesTheyHaveNoOptionFor) {
    const auto none = [](const auto& options) {
        return std::ranges::none_of(options, [](QRadioButton* o) { return o != nullptr && o->isChecked(); });
    };
    using Shows = std::function<bool(diaTypElchCPU&)>;
    struct Case {
        const char* name;
        int cell; // the descriptor the unit holds
        sim::Cell held;
        Shows shows; // the toxic-channel dialog; none: the pressure-sensor dialog
        std::vector<int> written; // every cell the dialog or the window may write
    };
    const std::vector<int> toxicCells{288, 289, 301, 60, 145};
    const Case cases[] = {
        {"gas 20", 288, {0x14, 0, 0, 1}, [&](diaTypElchCPU& d) { return none(d.Option1); }, toxicCells},
        {"unit code 2", 288, {9, 0, 2, 1},
         [&](diaTypElchCPU& d) {
             return none(d.Option2) && d.Label3->text() == PhysicalUnitName(2, 224) && d.Option1[0]->isChecked();
         },
         toxicCells},
        {"decimal code 7", 288, {9, 0, 0, 7}, [&](diaTypElchCPU& d) { return none(d.Option3); }, toxicCells},
        {"sensor model 5", 288, {9, 5, 0, 1},
         [&](diaTypElchCPU& d) { return none(std::array{d.Option5_0, d.Option5_70}); }, toxicCells},
        // Values beyond what a typed value may be: the limits are for what the user types.
        {"range -10 to -5", 289, sim::RangeCell(-10, -5), [](diaTypElchCPU&) { return true; }, toxicCells},
        {"pressure correction 250", 301, {250, 1, 2, 3}, [](diaTypElchCPU&) { return true; }, toxicCells},
        {"CO correction 40000", 145, {0x40, 0x9C, 7, 8}, [](diaTypElchCPU&) { return true; }, toxicCells},
        // The sensor-type dialogs of the channel's type button.
        {"pressure sensor type 48", 384, {0x30, 0, 7, 0}, nullptr, {384, 385}},
        {"Tamb's sensor on the Tgas channel", 256, {20, 0, 2, 1}, nullptr, {256, 257}},
        // The absolute-pressure dialog shows "---" for any type but an active APress sensor.
        {"absolute pressure sensor type 48", 336, {0x30, 5, 6, 0}, nullptr, {336, 337}},
        {"inactive digital absolute pressure sensor", 336, {19 | 0x40, 1, 6, 0}, nullptr, {336, 337}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCell(c.cell, c.held);
        std::map<int, sim::Cell> before;
        for (int n : c.written)
            before[n] = cell(n);
        open();
        bool opened = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            opened = true;
            if (c.shows) {
                auto* d = qobject_cast<diaTypElchCPU*>(w);
                ASSERT_NE(d, nullptr);
                EXPECT_TRUE(c.shows(*d));
                d->OKButton->click();
                EXPECT_EQ(d->result(), QDialog::Accepted);
            } else {
                auto* d = qobject_cast<SensorTypeDialog*>(w);
                ASSERT_NE(d, nullptr);
                if (qobject_cast<diaSensorPressAbs*>(d) != nullptr)
                    EXPECT_TRUE(d->Option1[0]->isChecked());
                else
                    EXPECT_TRUE(none(d->Option1));
                d->cmdSave->click();
                EXPECT_EQ(d->result(), QDialog::Accepted);
            }
        });
        if (c.shows)
            window->CmdTypGazu[2]->click();
        else
            window->btnChnType[(c.cell - 256) / 16]->click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(opened);
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        for (int n : c.written)
            EXPECT_EQ(CellText(cell(n)), CellText(before[n])) << "cell " << n;
    }
}

// A toxic channel holding no gas (type byte 255) or an inactive gas shows unticked, its gas button
// off: ticking the channel's activity opens the gas dialog, which shows "---" or the gas and, saved with
// no edit, leaves the descriptor as the unit holds it (255 has no inactive bit to take away).
TEST_P(CentralWindowTest, AGasDialogSavedWithNoEditKeepsTheTypeByte) {
    const int descriptor = ChannelBlockCell(2, 0);
    struct Case {
        sim::Cell held;
        int option; // the gas option selected
    };
    for (const Case& c : {Case{{0xFF, 0, 0, 1}, 9}, Case{{0x49, 0, 0, 1}, 0}}) {
        SCOPED_TRACE(CellText(c.held));
        setCell(descriptor, c.held);
        open();
        EXPECT_FALSE(window->Check1[2]->isChecked());
        bool saved = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            auto* d = qobject_cast<diaTypElchCPU*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->Option1[c.option]->isChecked());
            d->OKButton->click();
            saved = d->result() == QDialog::Accepted;
        });
        window->Check1[2]->click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(saved);
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(CellText(cell(descriptor)), CellText(c.held));
    }
}

// The window reads a channel's descriptor for the type table, for the gas and for the activity. One
// of those reads lost and a later one answered, the gas dialog is handed what the answered read gave:
// saved with no edit, it writes back what the unit holds, never the fill bytes of the lost read.
TEST_P(CentralWindowTest, AGasDialogAfterALostDescriptorReadGetsWhatALaterReadGave) {
    const int channel = 2;
    const int descriptor = ChannelBlockCell(channel, 0);
    const sim::Cell held{0x09, 0x46, 0x01, 0x02}; // CO, sensor model 70, unit %, decimal code 2
    setCell(descriptor, held);
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    window->cmdOdczyt_Click();
    std::vector<int> lostAt;
    for (int occurrence : {0, 1})
        lostAt.push_back(CellReadIndex(sim.frameBytes(), descriptor, occurrence));
    window->CloseByProgram();
    window.reset();
    for (size_t i = 0; i < lostAt.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the type table's read lost" : "the gas read lost");
        ASSERT_GE(lostAt[i], 0);
        setCell(descriptor, held);
        loseNext(17, lostAt[i]);
        window = std::make_unique<frmKolvaCPU_4>(ctx);
        window->cmdOdczyt_Click();
        sim.clearFaults();
        bool saved = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            auto* d = qobject_cast<diaTypElchCPU*>(w);
            ASSERT_NE(d, nullptr);
            d->OKButton->click();
            saved = d->result() == QDialog::Accepted;
        });
        window->CmdTypGazu[channel]->click();
        ctx.ui().setModalHandler({});
        EXPECT_TRUE(saved);
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        EXPECT_EQ(CellText(cell(descriptor)), CellText(held));
    }
}

// The thermocouple type is d2 of channel 0's descriptor, read for the type table; with that read lost
// (and the activity read after it answered) the thermocouple dialog does not open, so nothing of the
// lost read is written.
TEST_P(CentralWindowTest, TheThermocoupleDialogNeedsTheDescriptorAsRead) {
    const int descriptor = ChannelBlockCell(0, 0);
    const sim::Cell held{21, 2, 0, 1}; // Tgas, thermocouple S
    setCell(descriptor, held);
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    window->cmdOdczyt_Click();
    const int lost = CellReadIndex(sim.frameBytes(), descriptor, 0);
    window->CloseByProgram();
    window.reset();
    ASSERT_GE(lost, 0);
    loseNext(17, lost);
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    window->cmdOdczyt_Click();
    sim.clearFaults();
    ctx.ui().clearShown();
    bool opened = false;
    ctx.ui().setModalHandler([&](QWidget* w) {
        opened = true;
        if (auto* d = w->findChild<QPushButton*>(QStringLiteral("cmdSave")))
            d->click();
    });
    window->btnThermoCouple->click();
    ctx.ui().setModalHandler({});
    EXPECT_FALSE(opened);
    EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtQYR_NotRead")));
    window->CloseByProgram();
    window.reset();
    sim.powerCycle(0);
    EXPECT_EQ(CellText(cell(descriptor)), CellText(held));
}

TEST_P(CentralWindowTest, ATypeTheUnitDoesNotConfirmIsReported) {
    open();
    units.silentCell(0, ChannelBlockCell(6, 0));
    window->Check1[6]->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_021"}));
    EXPECT_EQ(ctx.ui().shown().at(0).titleKey, QStringLiteral("TxtMsg_020"));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(CentralWindowTest, O2SaveWritesSensorTypeAndRange) {
    open();
    window->cmbSensorO2->setCurrentIndex(2);
    window->Command4->click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:320:0", "16:320:1", "16:70:0", "0"}));
    EXPECT_EQ(cell(320)[0], 2);
    EXPECT_EQ(cell(320)[1], 2);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    EXPECT_TRUE(window->Option70[3]->isEnabled()) << "MOX-1 offers 50% and 100%";
}

TEST_P(CentralWindowTest, O2SaveStopsWithoutASensorOrWhenTheChannelStaysOff) {
    open();
    window->cmbSensorO2->setCurrentIndex(-1);
    window->Command4->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtSmB_008"}));
    EXPECT_TRUE(changesSent().empty());

    window->cmbSensorO2->setCurrentIndex(0);
    window->Check1[4]->setChecked(false);
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::No);
    window->Command4_Click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Czy wlaczyc kanal O2"));
    EXPECT_TRUE(changesSent().empty());
}

TEST_P(CentralWindowTest, ChangingButtonsNeedTheServiceLevelAndAStoppedReading) {
    open();
    const auto changing = [this] {
        return std::vector<QWidget*>{window->cmdKal[0], window->cmdZeruj[2], window->Check1[6], window->btnChnType[8],
                                     window->Command4, window->cmbSensorO2, window->Option70[1], window->Command16,
                                     window->CmdTypGazu[3], window->btnAVR[0]};
    };
    for (QWidget* w : changing())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    ctx.get<CoreState>().ServiceMode = false;
    window->UstalAktywnoscWFormie();
    for (QWidget* w : changing())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(window->Command7->isEnabled());
    ctx.get<CoreState>().ServiceMode = true;
    window->cmdOdczyt_Click();
    for (QWidget* w : changing())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(window->cmdOdczyt->isEnabled());
    EXPECT_FALSE(window->Command1->isEnabled());
    window->cmdOdczyt_Click();
}

TEST_P(CentralWindowTest, ReadingsFileListsTheShownChannels) {
    open();
    window->chkCSV->setChecked(true);
    window->SaveResultToFile();
    window->SaveResultToFile();
    QFile f(QDir(dataDir.path()).filePath(QStringLiteral("VyrnCPU.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral(" "));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Date;Time;0. Tgas(uV);0. Tgas(\u00B0C);1. Tamb(uV);")));
    EXPECT_EQ(lines[1].count(u';'), 2 + 20);
    EXPECT_EQ(lines[3].count(u';'), 2 + 20) << "one header per opening";
}

// Rows 8 and 9 are the second points of Pabs and Tamb, rows 10 and 11 PdifX and Tox2: each row's
// unit label stands beside it and names the unit of the row's own quantity.
TEST_P(CentralWindowTest, EveryCalibrationRowShowsTheUnitOfItsQuantity) {
    setCell(ChannelBlockCell(8, 0), {18, 0, 7, 2}); // PdifX in Pa
    setCell(ChannelBlockCell(9, 0), {11, 0, 1, 1}); // Tox2 in %
    open();
    const auto unitBeside = [this](int row) {
        QStringList texts;
        for (const QLabel* l : window->Frame1->findChildren<QLabel*>()) {
            if (l->objectName().startsWith(QStringLiteral("lblJednostka(")) && l->isVisibleTo(window.get()) &&
                l->geometry().top() == window->RefSig[row]->geometry().top())
                texts << l->text();
        }
        return texts;
    };
    const QString pdif = PhysicalUnitName(7, 224);
    const QString tox2 = PhysicalUnitName(1, 224);
    const QString expected[12] = {"uV", "ohm", "ppm", "ppm", "%", "hPa", "l/h", "ohm", "hPa", "ohm", pdif, tox2};
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(unitBeside(row), QStringList{expected[row]}) << row;

    // A digital Pabs sensor hides the Pabs rows with their units, not the PdifX unit.
    window->TypCzujnikaPressAbsBis = 1;
    window->UstalAktywnoscWFormie();
    EXPECT_TRUE(unitBeside(8).isEmpty());
    EXPECT_EQ(unitBeside(10), QStringList{pdif});
}

// Escape is the read button while the reading runs and the close button when it is stopped.
TEST_P(CentralWindowTest, EscapeStopsTheReadingThenCloses) {
    window = std::make_unique<frmKolvaCPU_4>(ctx);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(ctx.get<ServiceWindowState>().ContinuousReading);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

class CentralUnit152 : public CentralWindowTest {
protected:
    uint8_t unitType() const override { return 152; }
};

TEST_P(CentralUnit152, O2IsChannelZeroAndPflowIsUnscaled) {
    setCell(ChannelBlockCell(4, 0), {1, 1, 1, 1});
    setCell(ChannelBlockCell(6, 0), {133, 0, 17, 1});
    open();
    window->Command3->click();
    EXPECT_EQ(window->RefSig[0]->text(), inLocale("20.95"));
    struct Case {
        int row;
        const char* reference;
        std::array<int, 3> sent;
    };
    for (const Case& c : {Case{0, "20.95", {6, 0, 2095}}, Case{4, "1.5", {6, 4, 15}}, Case{6, "7", {6, 6, 7}}}) {
        SCOPED_TRACE(c.row);
        window->RefSig[c.row]->setText(QString::fromLatin1(c.reference));
        sim.clearFrames();
        window->cmdKal[c.row]->click();
        EXPECT_EQ(channelCommands(), (std::vector<std::array<int, 3>>{c.sent}));
    }
    sim.clearFrames();
    window->cmbSensorO2->setCurrentIndex(1);
    window->Command4->click();
    const std::vector<std::string> sent = changesSent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "16:256:0");
    EXPECT_EQ(sent[1], "16:256:1");
}

// ---- A lost read of the O2 channel's type ----

// The O2 channel's active box works from two reads of its descriptor: the type table read at the
// start (a type byte of 255 makes a click save the first O2 sensor) and the O2 descriptor read after
// the ranges (the type a click keeps). With either read lost the box stays disabled, the opening
// says that settings could not be read, and the unit keeps its O2 sensor through the user's click.
namespace {

struct LostO2ReadCase {
    const char* name;
    uint8_t type;   // 224 the central unit, 43 a sensor unit
    int occurrence; // which read of the descriptor is lost: 0 the type table, 1 the O2 descriptor
};

class LostO2Read : public CentralUnitTest, public ::testing::WithParamInterface<LostO2ReadCase> {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        if (unitType() != 224)
            sim::SensorUnitCells(units, 0, unitType());
        sim.clearFrames();
    }
    uint8_t unitType() const override { return GetParam().type; }

    std::unique_ptr<ChannelUnitWindow> make() {
        if (unitType() == 224)
            return std::make_unique<frmKolvaCPU_4>(ctx);
        return std::make_unique<frmFOLKA_O2>(ctx);
    }
};

} // namespace

TEST_P(LostO2Read, TheO2BoxStaysDisabledAndTheUnitKeepsItsSensor) {
    const LostO2ReadCase& c = GetParam();
    const bool centralUnit = c.type == 224;
    const int descriptor = centralUnit ? 320 : 256;
    const int channel = centralUnit ? 4 : 0;
    const int otherChannel = 1; // a temperature channel, read in full
    if (centralUnit)
        setCell(descriptor, {2, 2, 1, 2}); // an active MOX-1
    const sim::Cell held = cell(descriptor);
    ASSERT_EQ(held[0] & 0x40, 0) << "the O2 channel is active";

    // The how-manieth cell read of the opening the lost one is, from an opening without a fault.
    std::unique_ptr<ChannelUnitWindow> w = make();
    w->cmdOdczyt_Click();
    const int lost = CellReadIndex(sim.frameBytes(), descriptor, c.occurrence);
    w->CloseByProgram();
    w.reset();
    ASSERT_GE(lost, 0);

    ctx.ui().clearShown();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = lost});
    w = make();
    w->cmdOdczyt_Click();
    sim.clearFaults();
    EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtQYR_NotRead")))
        << ctx.ui().shownKeys().join(u',').toStdString();
    EXPECT_TRUE(w->Check1[channel]->isChecked()) << "the activity read shows the channel on";
    EXPECT_FALSE(w->Check1[channel]->isEnabled());
    EXPECT_TRUE(w->Check1[otherChannel]->isEnabled()) << "the channels that were read stay usable";

    // The user unticks the box and answers yes to whatever is asked.
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Check1[channel]->click();
    EXPECT_TRUE(changesSent().empty()) << "nothing written, nothing stored";
    w->CloseByProgram();
    w.reset();
    sim.powerCycle(0);
    EXPECT_EQ(cell(descriptor), held);
}

INSTANTIATE_TEST_SUITE_P(Units, LostO2Read,
                         ::testing::Values(LostO2ReadCase{"CentralUnitTypeTable", 224, 0},
                                           LostO2ReadCase{"CentralUnitO2Descriptor", 224, 1},
                                           LostO2ReadCase{"SensorUnit43TypeTable", 43, 0},
                                           LostO2ReadCase{"SensorUnit43O2Descriptor", 43, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The layout holds with the default texts; with TERVO_SCREENSHOTS set to a folder the window's
// picture is saved there.
TEST_P(CentralWindowTest, LayoutHolds) {
    ctx.get<clsLang>().strMarker = QStringLiteral("xx");
    ctx.get<clsLang>().LanguageLoad(ctx);
    ctx.ui().clearShown();
    open();
    window->show();
    for (const LayoutFault& f : CheckLayout(window.get()))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    const QString folder = qEnvironmentVariable("TERVO_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(QStringLiteral("frmKolvaCPU_4.png")));
}

INSTANTIATE_TEST_SUITE_P(Locales, CentralWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, CentralUnit152, ::testing::ValuesIn(TestLocales), LocaleName);
