// The virtual display: the error codes and colours of its displays, the input and output states, and
// the window against the simulated analyser through a scripted sequence of unit states; screenshots
// of the virtual display and of the live results window go into the build folder.
#include "FakeMainWindow.h"
#include "VariableFixture.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "operation/frmCycleTimeS.h"
#include "operation/frmResults.h"
#include "operation/VirtualDisplay.h"
#include "variables/frmDisplays.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>

using namespace tervo;
using namespace tervo::test;

namespace {

TEST(VirtualDisplayTexts, ErrorCodesWithTheFlowAlarm) {
    const struct {
        int status, display, variable;
        bool alarm;
        int first, second; // the codes of two ticks in a row
    } cases[] = {
        {0, 0, 3, false, 0, 0},   {1, 2, 3, false, 1, 1},   {252, 2, 3, false, 7, 7},
        {3, 1, 3, false, 7, 7},   {0, 0, 3, true, 3, 3},    {0, 1, 3, true, 0, 0},
        {0, 0, FlowVariable, true, 3, 0}, // the flow variable alternates with the alarm
        {252, 0, FlowVariable, true, 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " display " << c.display << " variable " << c.variable);
        bool blink = false;
        EXPECT_EQ(DisplayErrorCode(static_cast<uint8_t>(c.status), c.display, c.variable, c.alarm, blink), c.first);
        EXPECT_EQ(DisplayErrorCode(static_cast<uint8_t>(c.status), c.display, c.variable, c.alarm, blink), c.second);
    }
}

TEST(VirtualDisplayTexts, ValuesErrorsAndStates) {
    AppContext ctx;
    ctx.dict().insert("Txt_Results_004", "Low flow");
    ctx.dict().insert("Txt_Results_005", "Flow OK");
    const Answer answer{11, 0, 0xE8, 0x80, 252, 0, 0, 0};
    EXPECT_EQ(VirtualDisplayText(ctx, answer, 2, 230, 0).text, "2.32");
    EXPECT_EQ(VirtualDisplayText(ctx, answer, 2, 230, 0).colour, DisplayGreen);
    EXPECT_EQ(VirtualDisplayText(ctx, answer, 2, 230, 7).text, "E-07");
    EXPECT_EQ(VirtualDisplayText(ctx, answer, 2, 230, 7).colour, DisplayRed);
    EXPECT_EQ(VirtualDisplayText(ctx, answer, 2, 41, 7).text, "2.32") << "a stand-alone analyser shows its value";
    EXPECT_EQ(VirtualDisplayText(ctx, answer, 255, 230, 0).text, "232");

    EXPECT_EQ(StatusIoTexts(ctx, 0x52), (std::array<QString, 7>{"Off", "On", "Off", "Off", "Lo", "Hi", "Low flow"}));
    EXPECT_EQ(StatusIoTexts(ctx, 0x00)[6], "Flow OK");
    EXPECT_EQ(StateLabelColour("Off", Qt::black), StateBlue);
    EXPECT_EQ(StateLabelColour("Lo", Qt::black), DisplayRed);
    EXPECT_EQ(StateLabelColour("12", Qt::green), QColor(Qt::green));
    EXPECT_EQ(OutputNamesFor(1).names[0], "I5");
    EXPECT_EQ(OutputNamesFor(1).unit, "mA");
    EXPECT_TRUE(OutputNamesFor(2).unit.isEmpty());
}

// A central unit with its measured variables; displays 0, 1 and 3 show variables 0, 4 and 1, display
// 2 none. The texts are the shipped ones.
class VirtualDisplayTest : public InEachLocale<VariableTest> {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.centralUnitWithTwoModules());
        QFile texts(QStringLiteral(TERVO_SOURCE_DIR "/data/slang_default.lng"));
        ASSERT_TRUE(texts.open(QIODevice::ReadOnly));
        for (const QByteArray& line : texts.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split('|');
            if (parts.size() == 3 && !parts[0].startsWith("TxtVar"))
                ctx.dict().insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[2]));
        }
        ASSERT_TRUE(dataDir.isValid());
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        sim.setCell(0, 0, 62, {0, 4, 255, 1});
        sim.setCell(0, 0, 63, {255, 255, 255, 255});
        scenario.units().clockFixed(0, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
        sim.configure([](sim::SimModel& m) {
            m.setCell(0, 0, 39, {0xA0, 0x0F, 0x10, 0x27}, 3); // outputs 0 and 1: 4.0 and 10.0
            m.setCell(0, 0, 2, {0x2C, 0x01, 0, 0}, 3);        // PWM 300
            m.setCell(0, 0, 30, {0x01, 0, 0, 0}, 3);          // relay 4 on
            m.setCell(0, 0, 0, {0x00, 0x00, 0x00, 0x80}, 11); // track A, next B
        });
        ls().HardwareVariant[0] = 0;
    }

    void TearDown() override {
        for (const QPointer<ServiceWindow>& w : windows) {
            if (w) {
                w->CloseByProgram();
                delete w;
            }
        }
        ctx.get<CoreState>().OperationBusy = false;
    }

    // The unit's state: status bytes 4 to 7 and the result answers [low, high, status].
    void state(std::array<uint8_t, 4> status, const std::map<int, sim::Cell>& results) {
        sim.configure([status, results](sim::SimModel& m) {
            m.unit(0, 0).status = status;
            if (results.empty())
                return; // the result reads keep answering as the unit's variables do
            m.setHandler(11, [](sim::SimModel& model, const QByteArray& f, const QString& line) {
                return model.answerBuiltIn(f, line);
            });
            for (const auto& [code, cell] : results)
                m.unit(0, 0).readings[{11, code}] = cell;
        });
    }

    template <class W> W* open() {
        auto* w = new W(ctx);
        windows.push_back(w);
        if (LiveReading* timer = w->template findChild<LiveReading*>("Timer1"))
            timer->setInterval(24 * 3600 * 1000); // the tests run the ticks themselves
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    static void ExpectFits(const QWidget* w) {
        for (const LayoutFault& f : CheckLayout(w))
            ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    }

    static QColor Colour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

    QTemporaryDir dataDir;
    FakeMainWindow main{ctx};
    std::vector<QPointer<ServiceWindow>> windows;
};

TEST_P(VirtualDisplayTest, ShowsTheUnitThroughAScriptedSequenceOfStates) {
    state({0x01, 0x02, 0x00, 0}, {});
    auto* w = open<frmCycleTimeS>();
    EXPECT_TRUE(w->LiveReadingsOn());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    // The rows close up: display 3 stands where display 2 would.
    EXPECT_FALSE(w->lblWynik[2]->isVisibleTo(w));
    EXPECT_EQ(w->lblWynik[3]->y() - w->lblWynik[1]->y(), Twips(500));
    EXPECT_EQ(w->lblAnaOutName[0]->text(), "U1: ");
    EXPECT_EQ(w->lblAnaOutUnit[0]->text(), "V");

    // Measuring with a flow alarm and relay 1 on; display 1 out of range.
    state({0x01, 0x02, 0x42, 0}, {{0, {0x7B, 0x80, 0, 0}}, {4, {0x00, 0x80, 252, 0}}, {1, {0xE8, 0x80, 0, 0}}});
    w->Timer1_Timer();
    EXPECT_EQ(w->lblWynik[0]->text(), "E-03");
    EXPECT_EQ(Colour(w->lblWynik[0]), DisplayRed);
    EXPECT_EQ(w->lblWynik[1]->text(), "E-07");
    EXPECT_EQ(w->lblWynik[3]->text(), "2.32");
    EXPECT_EQ(Colour(w->lblWynik[3]), DisplayGreen);
    EXPECT_EQ(w->lbInOut[6]->text(), "Low flow");
    EXPECT_EQ(Colour(w->lbInOut[6]), DisplayRed);
    EXPECT_EQ(w->lbInOut[1]->text(), "On");
    EXPECT_EQ(Colour(w->lbInOut[1]), DisplayRed);
    EXPECT_EQ(w->lbInOut[0]->text(), "Off");
    EXPECT_EQ(Colour(w->lbInOut[0]), StateBlue);
    EXPECT_EQ(w->lbInOut[8]->text(), "300");
    EXPECT_EQ(w->lbInOut[9]->text(), "On");
    EXPECT_EQ(w->lblAnaOut[0]->text(), "4" + QLocale().decimalPoint() + "0");
    EXPECT_EQ(w->lblInfoCycle->text(), ctx.text("TxtTT_020"));
    EXPECT_EQ(w->lblCycleTime3->text(), "12:34:56");
    EXPECT_EQ(w->lblDate->text(), "2024-03-05");
    EXPECT_EQ(w->LabelEvenOdd->text(), "A");
    EXPECT_EQ(w->LabelNextEvenOdd->text(), "B");

    // The alarm gone, the unit in service: the value, and the phase named.
    state({0x00, 0x09, 0x00, 0}, {{0, {0x7B, 0x80, 0, 0}}});
    w->Timer1_Timer();
    EXPECT_EQ(w->lblWynik[0]->text(), "12.3");
    EXPECT_EQ(Colour(w->lblWynik[0]), DisplayGreen);
    EXPECT_EQ(w->lbInOut[6]->text(), "Flow OK");
    EXPECT_EQ(w->lblInfoCycle->text(), "SERVICE");
    EXPECT_EQ(w->PhaseCodeShown(), 9);

    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-virtual-display.png")));
    ExpectFits(w);

    // The close box is refused while the readings run; Close stops them and closes.
    EXPECT_FALSE(w->close());
    w->Command1_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(VirtualDisplayTest, TheSampleCountdownNeverShows) {
    // Measuring with the auxiliary channel on and two minutes of sample time: the work-mode window
    // would count the sample down, this window has no sample row.
    sim.configure([](sim::SimModel& m) {
        m.setCell(0, 0, 0, {165, 0, 0, 0x02});
        m.setCell(0, 0, 126, {0x00, 0x02, 0x00, 0});
        m.setCell(0, 0, 3, {0x40, 0x00, 0x00, 0}, 6);
        m.setCell(0, 0, 4, {0x40, 0x00, 0x00, 0}, 6);
    });
    state({0x01, 0x02, 0x00, 0}, {});
    auto* w = open<frmCycleTimeS>();
    w->Timer1_Timer();
    ASSERT_EQ(w->PhaseCodeShown(), 2);
    EXPECT_FALSE(w->lblTimePomiar->text().isEmpty()) << "the measurement counts down";
    EXPECT_FALSE(w->lblTimeAuxiliary->isVisibleTo(w));
}

// A unit that stops answering stops the readings; a failure the link saw elsewhere does not.
TEST_P(VirtualDisplayTest, AFailedLinkStopsTheReadings) {
    state({0x01, 0x02, 0x00, 0}, {{0, {0x7B, 0x80, 0, 0}}});
    auto* w = open<frmCycleTimeS>();
    ls().LinkFailed = true; // an exchange of another window was not answered
    w->Timer1_Timer();
    EXPECT_TRUE(w->LiveReadingsOn()) << "the window's own unit answers";

    sim.addStandingFault({sim::FaultKind::Silence, -1});
    w->Timer1_Timer(); // the display gets no answer
    w->Timer1_Timer();
    sim.clearFaults();
    EXPECT_FALSE(w->LiveReadingsOn());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The output names are those of the window's own unit, not of the unit the link was moved to since.
TEST_P(VirtualDisplayTest, TheOutputNamesAreThoseOfTheWindowsOwnUnit) {
    state({0x01, 0x02, 0x00, 0}, {{0, {0x7B, 0x80, 0, 0}}});
    ls().HardwareVariant[5] = 1; // current outputs I5 to I8
    auto* w = open<frmCycleTimeS>();
    ls().DeviceNumber = 5;
    w->Timer1_Timer();
    ls().DeviceNumber = 0;
    EXPECT_EQ(w->lblAnaOutName[0]->text(), QStringLiteral("U1: "));
    EXPECT_EQ(w->lblAnaOutUnit[0]->text(), QStringLiteral("V"));
    EXPECT_EQ(w->lblAnaOut[0]->text(), AnalogueOutputText(0xA0, 0x0F)) << "the tick read the outputs";
}

// The display settings window on device 0 and this window on a stand-alone analyser at device 2 each
// read the display sources of their own unit: a save in the first writes back what it read of
// device 0, and this window shows the rows of device 2.
TEST_P(VirtualDisplayTest, BesideTheDisplaySettingsEachWindowKeepsTheSourcesOfItsUnit) {
    state({0x01, 0x02, 0x00, 0}, {});
    ls().DeviceTypeCode = 230;
    auto* displays = open<frmDisplays>();
    displays->Timer1->setInterval(24 * 3600 * 1000);

    know(scenario.standaloneInfraredAnalyser(2));
    scenario.units().clockFixed(2, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
    sim.setCell(2, 0, 62, {255, 3, 255, 255});
    sim.setCell(2, 0, 63, {2, 255, 255, 255});
    ls().DeviceTypeCode = 41;
    auto* display = open<frmCycleTimeS>();
    ls().DeviceNumber = 0;
    ls().DeviceTypeCode = 230;
    UpdateFrameAddress(ctx);
    EXPECT_FALSE(display->lblName[0]->isVisibleTo(display)) << "device 2 shows nothing on display 0";
    EXPECT_TRUE(display->lblName[1]->isVisibleTo(display));

    ASSERT_TRUE(displays->Command2->isEnabled());
    ctx.ui().clearShown();
    displays->Command2_Click();
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
    sim.powerCycle();
    EXPECT_EQ(sim.cell(0, 0, 62), (sim::Cell{0, 4, 255, 1}));
    EXPECT_EQ(sim.cell(0, 0, 63), (sim::Cell{255, 255, 255, 255}));
    EXPECT_EQ(sim.cell(2, 0, 62), (sim::Cell{255, 3, 255, 255}));
    EXPECT_EQ(sim.cell(2, 0, 63), (sim::Cell{2, 255, 255, 255}));
}

TEST_P(VirtualDisplayTest, LiveResultsScreenshot) {
    for (const auto& [key, value] : {std::pair{"cmbResults_0", "0"}, {"cmbResults_1", "1"}, {"cmbResults_2", "4"},
                                     {"chkSave_0", "1"}})
        ASSERT_TRUE(SaveIni(ctx, "Results", key, value));
    auto* w = open<frmResults>();
    state({}, {{0, {0x7B, 0x80, 0, 0}}, {1, {0xE8, 0x80, 0, 0}}, {4, {0, 0x80, 252, 0}}});
    w->Check1[10]->click();
    w->ReadResults();
    EXPECT_EQ(w->Label2[1]->text(), "2.32");
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-live-results.png")));
    ExpectFits(w);
}

INSTANTIATE_TEST_SUITE_P(Locales, VirtualDisplayTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
