// The VOC sensor panel of the main window: its lists and states, and the gas change it starts.
#include "AnalyserSim.h"
#include "AppFixture.h"
#include "SimTimings.h"
#include "SimUnits.h"
#include "TestRoots.h"
#include "app/VocPanel.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "link/LinkState.h"
#include "link/SubBus.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

const char* const SensorList = "[Sensors]\n"
                               "0=---, 0, -, ---, -, False, ---\n"
                               "1=Isobutylene, 12, x, 0.55, x, False, PID\n"
                               "2=Hydrogen, 40, H2, 1.00, -, True, TCD\n"
                               "3=User gas, 250, -, ---, -, False, ---\n";

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (const int v : values)
        b.append(static_cast<char>(v));
    return b;
}

bool IsRed(QWidget* w) {
    return w->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

// The panel on a context that talks to a central unit (device 1) of the simulated line.
class VocPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath("Sensors.tab"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SensorList);
        file.close();
        ctx.ui().setScripted(true);
        test::UseSimulatorTimings(ctx, sim);
        LinkState& ls = ctx.get<LinkState>();
        ls.ComPortName = sim.openPty();
        ls.NetworkMode = true;
        ls.DeviceNumber = 1;
        ls.CurrentAddress = 16;
        ls.LinkFailed = false;
        units.centralUnit(1);
        LoadSensorGasLists(ctx);
        panel = std::make_unique<VocPanel>(ctx);
    }
    void TearDown() override { panel.reset(); }

    SubBusState& sb() { return ctx.get<SubBusState>(); }
    void choose(int list, int item) {
        panel->cboGazMie[list]->setCurrentIndex(item);
        emit panel->cboGazMie[list]->activated(item);
    }

    QTemporaryDir folder;
    const test::ProgramFolderAt installed{folder.path()}; // the sensor list beside the program
    sim::AnalyserSim sim;
    sim::UnitScenario units{sim};
    AppContext ctx;
    std::unique_ptr<VocPanel> panel;
};

TEST_F(VocPanelTest, ListsAndStatesFollowTheClicks) {
    QComboBox* list0 = panel->cboGazMie[0];
    ASSERT_EQ(list0->count(), 3);
    EXPECT_EQ(list0->itemText(1), "Isobutylene F: 0.55");
    EXPECT_EQ(list0->itemData(1).toInt(), 12);
    EXPECT_EQ(list0->itemText(2), "User gas");
    EXPECT_EQ(panel->Text2[0]->text(), "1");

    // The sensor measures gas 12: choosing another gas marks the list red, the user gas shows its
    // factor box.
    sb().VocSubSensors[0].gasCode = 12;
    choose(0, 2);
    EXPECT_TRUE(IsRed(list0));
    EXPECT_TRUE(panel->Text2[0]->isVisibleTo(panel.get()));
    choose(0, 1);
    EXPECT_FALSE(IsRed(list0));
    EXPECT_FALSE(panel->Text2[0]->isVisibleTo(panel.get()));

    // The central unit measures with sensor 1 (0xAC); choosing panel 2 enables only that panel and
    // marks its label red.
    sb().ActiveVocSensor = SubBusSensor::Voc1;
    panel->Option1[1]->click();
    EXPECT_TRUE(panel->Option1[1]->isChecked());
    EXPECT_FALSE(panel->Option1[0]->isChecked());
    EXPECT_TRUE(panel->Frame1[1]->isEnabled());
    EXPECT_FALSE(panel->Frame1[0]->isEnabled());
    EXPECT_TRUE(IsRed(panel->lblActiv[1]));
    panel->Option1[0]->click();
    EXPECT_TRUE(panel->Frame1[0]->isEnabled());
    EXPECT_FALSE(panel->Frame1[1]->isEnabled());
    EXPECT_FALSE(IsRed(panel->lblActiv[0]));
}

TEST_F(VocPanelTest, AHeldGasChangeStaysDisabledUntilAllowed) {
    panel->AllowGasChange(false);
    sb().VocPanel.ChangeEnabled = true;
    panel->Refresh(); // the model changes meanwhile
    EXPECT_FALSE(panel->cmdZmGaz[0]->isEnabled());
    EXPECT_FALSE(panel->cmdZmGaz[1]->isEnabled());
    panel->AllowGasChange(true);
    EXPECT_TRUE(panel->cmdZmGaz[0]->isEnabled());
    EXPECT_TRUE(panel->cmdZmGaz[1]->isEnabled());
}

TEST_F(VocPanelTest, GasChangeWritesInOrderAndReportsTheReadBack) {
    choose(0, 1); // Isobutylene, factor 0.55
    // The buttons as they are at the first event handled while an exchange of the change waits.
    QList<bool> enabledMeanwhile;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!ctx.get<LinkState>().ExchangeBusy)
            return;
        probe.stop();
        enabledMeanwhile << panel->cmdZmGaz[0]->isEnabled() << panel->cmdZmGaz[1]->isEnabled();
    });
    probe.start(0);
    sim.clearFrames();

    panel->cmdZmGaz[0]->click();

    const int voc = SubBusSensor::Voc1;
    const std::vector<QByteArray> writes{
        Bytes({16, 16, 32, 0, 3, voc, 0, 0}),     // the central unit measures with this sensor
        Bytes({15, 31, voc, 6, 16, 28, 0, 12}),   // gas code, low byte
        Bytes({15, 31, voc, 6, 16, 29, 0, 0}),    // gas code, high byte
        Bytes({16, 16, 32, 0, 0, 0, 0, 0}),       //
        Bytes({0, 16, 0, 0, 0, 0, 0, 0}),         // store
        Bytes({15, 31, voc, 6, 16, 10, 0, 0x26}), // factor 550, lowest byte first
        Bytes({15, 31, voc, 6, 16, 11, 0, 0x02}), //
        Bytes({15, 31, voc, 6, 16, 12, 0, 0}),    //
        Bytes({15, 31, voc, 6, 16, 13, 0, 0}),    //
        Bytes({15, 31, voc, 3, 3, 3, 3, 3}),      // closing frame
        Bytes({16, 16, 32, 0, 0, 0, 0, 0}),       //
        Bytes({0, 16, 0, 0, 0, 0, 0, 0}),         // store
    };
    const std::vector<QByteArray> frames = sim.frameBytes();
    ASSERT_GT(frames.size(), writes.size());
    EXPECT_EQ(std::vector<QByteArray>(frames.begin(), frames.begin() + writes.size()), writes);
    EXPECT_EQ(frames.back(), Bytes({15, 31, voc, 5, 16, 28, 0, 0})); // the read-back decides

    ASSERT_FALSE(ctx.ui().shown().isEmpty());
    EXPECT_EQ(ctx.ui().shown().back().text, "Zmiana typu gazu zakończona powodzeniem");
    EXPECT_EQ(enabledMeanwhile, (QList<bool>{false, false}));
    // Both buttons are usable again (the second one once its panel is chosen).
    EXPECT_TRUE(panel->cmdZmGaz[0]->isEnabled());
    EXPECT_TRUE(panel->cmdZmGaz[1]->isEnabledTo(panel->Frame1[1]));
    EXPECT_EQ(sb().ActiveVocSensor, voc);
    // The panel shows the sensor as read back: the list is no longer marked.
    EXPECT_EQ(panel->cboGazMie[0]->currentIndex(), 1);
    EXPECT_FALSE(IsRed(panel->cboGazMie[0]));
}

TEST_F(VocPanelTest, UserFactorTypedInThePanelIsSent) {
    // The second list holds the gases of every kind only (no unit type known): the user gas is item 1.
    ASSERT_EQ(panel->cboGazMie[1]->itemData(1).toInt(), 250);
    choose(1, 1);
    panel->Text2[1]->setText("1.5");
    emit panel->Text2[1]->textEdited("1.5");
    sim.clearFrames();

    panel->cmdZmGaz[1]->click();

    EXPECT_EQ(sb().VocUserFactors[1], 1500);
    const int voc = SubBusSensor::Voc2;
    const std::vector<QByteArray> frames = sim.frameBytes();
    const auto sent = [&](int reg, int value) {
        return std::count(frames.begin(), frames.end(), Bytes({15, 31, voc, 6, 16, reg, 0, value})) == 1;
    };
    EXPECT_TRUE(sent(28, 250));
    EXPECT_TRUE(sent(10, 220));
    EXPECT_TRUE(sent(11, 5));
}

// Every caption of the panel shows whole and nothing overlaps, also with the user factor box shown
// and long values in the range and factor labels.
TEST_F(VocPanelTest, EveryTextFitsThePanel) {
    sb().VocPanel.UserFactorVisible = {true, true};
    panel->Refresh();
    for (int i = 0; i < 2; ++i) {
        panel->Label3[i]->setText(QStringLiteral("20000.000 ppm"));
        panel->Label4[i]->setText(QStringLiteral("1000.555"));
    }
    FitToTexts(panel.get());
    const QList<LayoutFault> faults = CheckLayout(panel.get());
    QStringList texts;
    for (const LayoutFault& f : faults)
        texts << f.control + QStringLiteral(": ") + f.what;
    EXPECT_TRUE(faults.isEmpty()) << texts.join(u'\n').toStdString();
    EXPECT_EQ(panel->Text1[1]->text(), "Typ gazu sensora VOC 2:");
}

// The main window's panel runs in an English and a comma locale.
class VocPanelHostTest : public test::InEachLocale<test::MainWindowFixture> {};

TEST_P(VocPanelHostTest, MainWindowCarriesThePanelOnItsSecondToolbar) {
    MDIGlowne& w = openWindow();
    SubBusState& sb = ctx.get<SubBusState>();
    sb.VocSubSensors[1].rangeText = QStringLiteral("2500 ppm");
    sb.VocSubSensors[0].gasFactor = 0.5;
    sb.VocSubSensors[1].gasFactor = 1234.567; // the largest factor the sensor holds is 4294967.295
    sb.VocPanel.ChangeEnabled = true;
    // A window that the gas change would disturb holds it before the panel is first shown.
    w.EnableGasChange(false);

    // A central unit that carries the VOC sensors: the status bar shows their toolbar and panel.
    linkUnit(230);
    serialNumber = QStringLiteral("00000000");
    w.UpdateStatusBar(false);

    ASSERT_FALSE(w.Toolbar2->isHidden());
    ASSERT_NE(w.vocPanel, nullptr);
    EXPECT_EQ(w.vocPanel->parentWidget(), w.Toolbar2);
    EXPECT_FALSE(w.vocPanel->cmdZmGaz[0]->isEnabled());
    w.EnableGasChange(true);
    EXPECT_TRUE(w.vocPanel->cmdZmGaz[0]->isEnabled());
    EXPECT_EQ(w.vocPanel->Label3[1]->text(), "2500 ppm");
    // The factor in the user's locale, every digit, no digit groups.
    EXPECT_EQ(w.vocPanel->Label4[0]->text(), inLocale("0.5"));
    EXPECT_EQ(w.vocPanel->Label4[1]->text(), inLocale("1234.567"));
    EXPECT_EQ(w.vocPanel->Label1[1]->text(), "Zakres pomiarowy:");
    EXPECT_EQ(w.vocPanel->Label2[1]->text(), "Faktor gazu:");
}

INSTANTIATE_TEST_SUITE_P(Locales, VocPanelHostTest, ::testing::ValuesIn(test::TestLocales), test::LocaleName);

} // namespace
