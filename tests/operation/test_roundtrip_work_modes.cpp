// Round trips of the work-mode window on a simulated unit that forgets what was not stored: each kind
// of field changed through the window's own controls, saved, the unit switched off and on, the window
// opened again; and a save that gets no answer at any of its exchanges.
#include "LinkFixture.h"
#include "RoundTrip.h"
#include "SimUnits.h"
#include "WorkModeUnit.h"
#include "TestSupport.h"
#include "core/CoreState.h"
#include "core/ValuePairs.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "operation/WorkModeModel.h"
#include "operation/frmCycleTime.h"
#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class WorkModeBase : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        for (const char* k : {"TxtMsg_001", "TxtMsg_002", "TxtMsg_006", "TxtTT_NotRead", "TxtTT_NotSaved", "TxtTT_NotStored"})
            ctx.dict().insert(QLatin1String(k), QLatin1String(k));
    }
    void TearDown() override {
        close(window);
        LinkTest::TearDown();
    }

    // A central unit of type 224 on firmware 16.4.0 (programmed mode in cell 1) at device 0: continuous
    // mode, warming 15 min, full cycle 2 h, ventilation 10 min, measurement 1 h 45 min, sample 2 min,
    // timetable entry 1 on at 08:00, IN1 restarts, zeroing at 06:30 on 5 March 2024 every 7 days.
    void unit(int type = 224) {
        sim.configure([](SimModel& m) { m.unit(0, 0) = SimUnit{}; });
        UnitScenario scenario(sim);
        if (IsStandaloneAnalyser(type))
            scenario.standaloneUnit(0, static_cast<uint8_t>(type), {1, 0, 0});
        else
            scenario.centralUnit(0, static_cast<uint8_t>(type), {16, 0x40, 0});
        scenario.clockFixed(0, QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56)));
        sim.configure([](SimModel& m) {
            SetWorkModeCells(m);
            m.setCell(0, 0, 57, {0x00, 0x30, 0x06, 0});
            m.setCell(0, 0, 58, {0x05, 0x03, 0x24, 0});
        });
        ls().LinkFailed = false;
        ls().CurrentAddress = 0;
        ls().DeviceTypeCode = static_cast<uint8_t>(type);
        ls().UnitTable[0][0][0] = static_cast<uint8_t>(type); // closing a service window takes the type from here
        ls().UnitVersionNumbers[0][0] = {16, 4, 0};
        ls().UnitVersionText[0][0] = QStringLiteral("16.4.0");
        VariableState& vs = ctx.get<VariableState>();
        vs.CentralUnitVersion = QStringLiteral("16.4.0");
        VariableTableOf(ctx)[0].Providers = QStringLiteral("CPU_4,");
        VariableTableOf(ctx)[0].Version = QStringLiteral("16.4.0");
        // Who the unit is (its serial number), read as a menu item reads it before it opens the window.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        ls().LinkFailed = false;
        ls().AddressFailed.fill(false);
    }

    frmCycleTime* open() {
        window = new frmCycleTime(ctx);
        // The live-reading ticks would otherwise run inside the test's own exchanges.
        window->Timer1->setInterval(24 * 3600 * 1000);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    void close(frmCycleTime* w) {
        if (!w)
            return;
        ctx.get<CoreState>().OperationBusy = false;
        w->CloseByProgram();
        delete w;
        if (w == window)
            window = nullptr;
    }

    ControlInterface* spinner(frmCycleTime& w, const char* name) { return w.spinner(QString::fromLatin1(name)); }
    void pickMode(frmCycleTime& w, int code) {
        w.Combo1->setCurrentIndex(w.Combo1->findData(code));
        w.Combo1_Click();
    }
    // The user types into a box as into the window: the text changes, then the box loses the focus.
    static void type(QLineEdit* box, const QString& text) {
        box->setText(text);
        emit box->editingFinished();
    }

    frmCycleTime* window = nullptr;
};

class WorkModeRoundTrip : public InEachLocale<WorkModeBase> {};

TEST_P(WorkModeRoundTrip, EachKindOfFieldIsKeptOverAPowerCycle) {
    const auto time = [this](frmCycleTime& w, const char* name) {
        return spinner(w, name)->get(tiklo::ValueTime).toString();
    };
    const QString dateText = ZeroingDateText(QDate(2025, 7, 14), QLocale());
    const RoundTripWindow<frmCycleTime> w{
        .setUpUnit = [this] { unit(); },
        .open = [this] { return open(); },
        .save = [this](frmCycleTime& opened) {
            ctx.ui().clearShown();
            opened.cmdZapis->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_001"});
        },
        .close = [this](frmCycleTime* opened) { close(opened); },
    };
    using Row = RoundTripRow<frmCycleTime>;
    RunRoundTrips<frmCycleTime>(
        sim, 0, w,
        {
            Row{"work mode: timetable", [this](frmCycleTime& o) { pickMode(o, 85); },
                {{0, 1, {-1, -1, -1, 85}}, {0, 0, {85, -1, 7, -1}}},
                [](frmCycleTime& o) { EXPECT_EQ(o.SelectedMode(), 85); }},
            Row{"work mode: zeroing every N days", [this](frmCycleTime& o) { pickMode(o, 177); },
                {{0, 1, {-1, -1, -1, 177}}, {0, 0, {177, -1, 7, -1}}},
                [](frmCycleTime& o) { EXPECT_EQ(o.SelectedMode(), 177); }},
            Row{"full cycle 3 h", [this](frmCycleTime& o) { spinner(o, "DTFull")->put(tiklo::ValueSeconds, 3 * 3600); },
                {{0, 17, {0x00, 0x00, 0x03, 0}}},
                [&](frmCycleTime& o) { EXPECT_EQ(time(o, "DTFull"), "03:00:00"); }},
            Row{"ventilation 15 min", [this](frmCycleTime& o) { spinner(o, "DTvent")->put(tiklo::ValueSeconds, 900); },
                {{0, 18, {0x00, 0x15, 0x00, 0}}},
                [&](frmCycleTime& o) { EXPECT_EQ(time(o, "DTvent"), "00:15:00"); }},
            Row{"measurement 1:30:20",
                [this](frmCycleTime& o) { spinner(o, "DTMeasTime")->put(tiklo::ValueSeconds, 5420); },
                {{0, 19, {0x20, 0x30, 0x01, 0}}},
                [&](frmCycleTime& o) { EXPECT_EQ(time(o, "DTMeasTime"), "01:30:20"); }},
            Row{"sample 3 min", [this](frmCycleTime& o) { spinner(o, "DTSample")->put(tiklo::ValueSeconds, 180); },
                {{0, 126, {0x00, 0x03, 0x00, 0}}},
                [&](frmCycleTime& o) { EXPECT_EQ(time(o, "DTSample"), "00:03:00"); }},
            Row{"timetable entry 2 on at 13:45",
                [this](frmCycleTime& o) {
                    pickMode(o, 85); // the timetable rows take edits in the timetable mode
                    o.Check1[1]->click();
                    o.DTPicker1[1]->setTime(QTime(13, 45, 0));
                },
                {{0, 103, {0x00, 0x45, 0x13, 85}}, {0, 102, {0x00, 0x00, 0x08, 85}}},
                [](frmCycleTime& o) {
                    EXPECT_TRUE(o.Check1[1]->isChecked());
                    EXPECT_EQ(o.DTPicker1[1]->time(), QTime(13, 45));
                }},
            Row{"timetable entry 1 off",
                [this](frmCycleTime& o) {
                    pickMode(o, 85);
                    o.Check1[0]->click();
                },
                {{0, 102, {-1, -1, -1, 255}}},
                [](frmCycleTime& o) { EXPECT_FALSE(o.Check1[0]->isChecked()); }},
            Row{"IN2 terminates, IN1 no action",
                [](frmCycleTime& o) {
                    o.optInput[1][3]->click();
                    o.optInput[0][0]->click();
                },
                {{0, 12, {0, 3, 0, 0}}},
                [](frmCycleTime& o) {
                    EXPECT_TRUE(o.optInput[1][3]->isChecked());
                    EXPECT_TRUE(o.optInput[0][0]->isChecked());
                }},
            Row{"cycle start time 07:15:30", [](frmCycleTime& o) { o.dtPaDrel->setTime(QTime(7, 15, 30)); },
                {{0, 150, {0x30, 0x15, 0x07, 0}}},
                [](frmCycleTime& o) { EXPECT_EQ(o.dtPaDrel->time(), QTime(7, 15, 30)); }},
            Row{"zeroing date typed as the window writes dates in the user's locale",
                [&](frmCycleTime& o) {
                    pickMode(o, 176);
                    type(o.txtPaDrel, dateText);
                },
                {{0, 151, {0x14, 0x07, 0x25, 0}}},
                [&](frmCycleTime& o) { EXPECT_EQ(o.txtPaDrel->text(), dateText); }},
            Row{"zeroing period 12 days",
                [this](frmCycleTime& o) {
                    pickMode(o, 177);
                    o.txtPaDrelPeriod->setText(QStringLiteral("12"));
                },
                {{0, 0, {177, -1, 12, -1}}},
                [](frmCycleTime& o) { EXPECT_EQ(o.txtPaDrelPeriod->text(), "12"); }},
            // 2.6 days count as 3, also where the user writes it 2,6.
            Row{"zeroing period with a fraction",
                [this](frmCycleTime& o) {
                    pickMode(o, 177);
                    o.txtPaDrelPeriod->setText(inLocale("2.6"));
                },
                {{0, 0, {177, -1, 3, -1}}},
                [](frmCycleTime& o) { EXPECT_EQ(o.txtPaDrelPeriod->text(), "3"); }},
        });
}

// A save that gets no answer at any of its writes or at the store command shows no success, names the
// step it stopped at, and after a power cycle the unit holds its old settings: the link puts back what
// the save wrote, and stores it again where the lost store may have gone through.
TEST_P(WorkModeRoundTrip, ASaveThatFailsAtAnyExchangeShowsNoSuccessAndKeepsTheOldSettings) {
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "work mode",
         .run =
             [&](const std::function<void()>& armed) {
                 unit();
                 frmCycleTime& o = *open();
                 pickMode(o, 85);
                 spinner(o, "DTFull")->put(tiklo::ValueSeconds, 3 * 3600);
                 o.optInput[1][3]->click();
                 o.txtPaDrelPeriod->setText(QStringLiteral("12"));
                 armed();
                 o.cmdZapis->click();
                 close(window);
             },
         .cells = {{0, 17, {0x00, 0x00, 0x03, 0}}, {0, 1, {-1, -1, -1, 85}}, {0, 0, {85, -1, 12, -1}},
                   {0, 12, {-1, 3, -1, -1}}},
         .failure = {"TxtMsg_006"},
         .success = {"TxtMsg_001"},
         // The save's own frames: everything up to the store command (the reads that follow show the result).
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 const std::vector<int> own = UpToStore(frames);
                 store = own.back();
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference()) {
                     EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_001"});
                     return;
                 }
                 ASSERT_TRUE(ctx.ui().shownKeys().contains("TxtMsg_006"));
                 const ShownMessage& box = ctx.ui().shown()[static_cast<qsizetype>(ctx.ui().shownKeys().indexOf("TxtMsg_006"))];
                 // The box names the cell it stopped at, or the store command.
                 if (a.lost < store) {
                     EXPECT_TRUE(box.text.contains(QStringLiteral("TxtTT_NotSaved "))) << box.text.toStdString();
                 } else {
                     EXPECT_TRUE(box.text.contains(QStringLiteral("TxtTT_NotStored"))) << box.text.toStdString();
                 }
                 const bool old = sim.cell(0, 0, 17) == Cell{0x00, 0x00, 0x02, 0} && sim.cell(0, 0, 1)[3] == 165 &&
                                  sim.cell(0, 0, 0)[0] == 165 && sim.cell(0, 0, 0)[2] == 7 && sim.cell(0, 0, 12)[1] == 0;
                 EXPECT_TRUE(old) << "the unit holds its old settings";
             }});
}

// A stand-alone analyser keeps its programmed mode in cell 0 byte 3 and its zeroing time and date in
// cells 57 and 58.
TEST_P(WorkModeRoundTrip, AStandaloneAnalyserKeepsItsModeAndZeroingTimes) {
    const QString dateText = ZeroingDateText(QDate(2026, 1, 31), QLocale());
    const RoundTripWindow<frmCycleTime> w{
        .setUpUnit = [this] { unit(45); },
        .open = [this] { return open(); },
        .save = [this](frmCycleTime& opened) {
            ctx.ui().clearShown();
            opened.cmdZapis->click();
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"TxtMsg_001"});
        },
        .close = [this](frmCycleTime* opened) { close(opened); },
    };
    using Row = RoundTripRow<frmCycleTime>;
    RunRoundTrips<frmCycleTime>(
        sim, 0, w,
        {
            Row{"work mode: timetable", [this](frmCycleTime& o) { pickMode(o, 85); },
                {{0, 0, {85, -1, 7, 85}}},
                [](frmCycleTime& o) { EXPECT_EQ(o.SelectedMode(), 85); }},
            Row{"zeroing time and date",
                [&](frmCycleTime& o) {
                    pickMode(o, 176);
                    o.dtPaDrel->setTime(QTime(23, 5, 0));
                    type(o.txtPaDrel, dateText);
                },
                {{0, 57, {0x00, 0x05, 0x23, 0}}, {0, 58, {0x31, 0x01, 0x26, 0}}, {0, 0, {176, -1, -1, 176}}},
                [&](frmCycleTime& o) {
                    EXPECT_EQ(o.dtPaDrel->time(), QTime(23, 5, 0));
                    EXPECT_EQ(o.txtPaDrel->text(), dateText);
                }},
            Row{"measurement 20 min",
                [this](frmCycleTime& o) { spinner(o, "DTMeasTime")->put(tiklo::ValueSeconds, 1200); },
                {{0, 19, {0x00, 0x20, 0x00, 0}}},
                [this](frmCycleTime& o) { EXPECT_EQ(spinner(o, "DTMeasTime")->get(tiklo::ValueTime).toString(), "00:20:00"); }},
        });
}

INSTANTIATE_TEST_SUITE_P(Locales, WorkModeRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
