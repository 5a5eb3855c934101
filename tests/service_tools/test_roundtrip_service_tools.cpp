// Round trips of the service tools that write to a unit: the report settings, the certification's
// sensor records and the flash editor's whole-image write. Each change is made through the window's
// own controls, saved, the simulated unit is switched off and on and the window opened again: what
// counts is what the unit stored. Each save is also failed at every exchange: the window then says so
// and never reports success.

#include "RoundTrip.h"
#include "ServiceToolsFixture.h"
#include "SimUnits.h"
#include "TestSupport.h"
#include "core/IniFiles.h"
#include "link/Commands.h"
#include "service_tools/Certification.h"
#include "service_tools/FlashImage.h"
#include "service_tools/frmCertificate.h"
#include "service_tools/frmFlashCardSettings.h"
#include "service_tools/frmFlashEE.h"
#include "variables/VariableState.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

// ---- Report settings: the variable of each report field, cells 62 and 63 ----

class ReportSettingsRoundTrip : public InEachLocale<ServiceToolsTest> {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        freshUnit();
        linkUnit(0, 230);
    }
    void freshUnit() {
        sim.configure([](SimModel& m) { m.unit(0, 0) = SimUnit{}; });
        UnitScenario units(sim);
        units.centralUnit(0);
        sim.setCell(0, 0, 64, {0b00000100, 0, 0, 0});
        sim.setCell(0, 0, 62, {0, 1, 2, 3});
        sim.setCell(0, 0, 63, {4, 5, 6, 7});
    }
    // The picker returns the variable index.
    void pickerChooses(int index) {
        ctx.ui().setModalHandler([this, index](QWidget* w) {
            w->close();
            ctx.get<VariableState>().PickedVariable = index;
        });
    }
};

TEST_P(ReportSettingsRoundTrip, EachFieldKeepsTheChosenVariable) {
    struct Case {
        const char* what;
        int field;
        int code;
        ExpectedCell cell;
    };
    const Case cases[] = {
        {"field 1", 0, 9, {0, 62, {9, 1, 2, 3}}},
        {"field 4", 3, 12, {0, 62, {0, 1, 2, 12}}},
        {"field 6", 5, 9, {0, 63, {4, 9, 6, 7}}},
        {"field 8", 7, 0, {0, 63, {4, 5, 6, 0}}},
    };
    std::vector<RoundTripRow<frmFlashCardSettings>> rows;
    for (const Case& c : cases)
        rows.push_back({c.what,
                        [this, c](frmFlashCardSettings& w) {
                            pickerChooses(c.code);
                            w.btnDisplay[static_cast<std::size_t>(c.field)]->click();
                        },
                        {c.cell},
                        [c](frmFlashCardSettings& w) {
                            EXPECT_EQ(w.FieldCodes[0][static_cast<std::size_t>(c.field)], c.code);
                            EXPECT_FALSE(w.btnDisplaySave->isEnabled()) << "what the unit holds is no change";
                        }});
    const RoundTripWindow<frmFlashCardSettings> w{
        .setUpUnit = [this] { freshUnit(); },
        .open = [this] { return new frmFlashCardSettings(ctx); },
        .save =
            [this](frmFlashCardSettings& window) {
                ctx.ui().clearShown();
                ASSERT_TRUE(window.btnDisplaySave->isEnabled());
                window.btnDisplaySave->click();
                EXPECT_TRUE(ctx.ui().shown().isEmpty());
            },
        .close = [](frmFlashCardSettings* window) { delete window; },
    };
    RunRoundTrips<frmFlashCardSettings>(sim, 0, w, rows);
}

// The close question's Yes keeps the choice too.
TEST_P(ReportSettingsRoundTrip, YesOnClosingKeepsTheChoice) {
    {
        auto* w = new frmFlashCardSettings(ctx);
        pickerChooses(9);
        w->btnDisplay[1]->click();
        ctx.ui().queueAnswer(MsgResult::Yes);
        EXPECT_TRUE(w->close());
        delete w;
    }
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 62), (Cell{0, 9, 2, 3}));
}

// No answer at any exchange of a save: the window says the save failed, and after a power cycle the
// unit holds its old codes (or, when only the store's answer was lost, the new ones).
TEST_P(ReportSettingsRoundTrip, ASaveThatFailsAtAnyExchangeIsTold) {
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "report field 6",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 std::unique_ptr<frmFlashCardSettings> w(new frmFlashCardSettings(ctx));
                 pickerChooses(9);
                 w->btnDisplay[5]->click();
                 armed();
                 w->btnDisplaySave->click();
             },
         .cells = {{0, 63, {4, 9, 6, 7}}, {0, 62, {0, 1, 2, 3}}},
         .failure = {"TxtMsg_006"},
         .success = {},
         // The save's own frames: the writes and the store, before the window reads the cells again.
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 std::vector<int> own;
                 for (std::size_t i = 0; i < frames.size(); ++i) {
                     if (static_cast<uint8_t>(frames[i].at(0)) == 19 || frames[i].at(0) == 0)
                         own.push_back(int(i));
                 }
                 EXPECT_FALSE(own.empty());
                 store = own.empty() ? -1 : own.back();
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("TxtMsg_006")));
                 if (!a.carriedOut(store)) {
                     EXPECT_EQ(sim.cell(0, 0, 63), (Cell{4, 5, 6, 7})) << "nothing stored without the store command";
                 }
             }});
}

// ---- Certification: the sensor records the central unit keeps ----

class CertificateRoundTrip : public InEachLocale<ServiceToolsTest> {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        freshUnit();
        linkUnit(0, 224);
        ls().UnitTable[0][1][0] = 17;
        ls().UnitTable[0][1][1] = 5;
        ls().UnitVersionText[0][0] = QStringLiteral("16.2.1");
        ls().UnitVersionNumbers[0][1] = {2, 3, 0};
        SaveIni(ctx, QStringLiteral("Certificate"), QStringLiteral("DirInit"), dataDir.path());
        ctx.get<CoreState>().FactoryMode = true;
    }
    // A central unit with an infrared module in slot 1; the infrared record (from cell 802) unwritten,
    // the central unit's own record (from cell 769) with sensor types 0 and serials of small numbers.
    void freshUnit() {
        sim.configure([](SimModel& m) {
            m.unit(0, 0) = SimUnit{};
            m.unit(0, 1) = SimUnit{};
        });
        UnitScenario units(sim);
        units.centralUnit(0);
        units.module(0, 1, 17, 2, 3, 5);
        sim.configure([](SimModel& m) {
            m.setCell(0, 1, 3, CellOf(777));
            for (int c = 769; c < 769 + 16; ++c)
                m.setCell(0, 0, c, {0, 1, 0, 0});
            for (int c = 802; c < 802 + SensorRecordCells; ++c)
                m.setCell(0, 0, c, {255, 255, 255, 255});
        });
    }
    frmCertificate* openOn(int slot) {
        auto* w = new frmCertificate(ctx);
        w->cmbModule->setCurrentIndex(slot);
        w->cmbModule_Click();
        return w;
    }
    static QString today() { return DayCountToText(TodayDayCount(QDate::currentDate())); }
};

TEST_P(CertificateRoundTrip, SensorTypeSerialAndDateAreKept) {
    struct Case {
        const char* what;
        int slot;
        int row;
        int typeIndex; // in the list: entry 2 is "CO-AF" (code 1), 5 "NO2-AE" (code 4)
        const char* serial;
        std::vector<ExpectedCell> cells;
    };
    const std::vector<Case> cases{
        {"infrared module in slot 1", 1, 0, 2, "16909060",
         {{0, 804, {-1, 1, -1, -1}}, {0, 802, {-1, -1, -1, 4}}, {0, 803, {3, 2, 1, -1}}}},
        {"central unit, Tox1", 0, 1, 5, "1234", {{0, 771, {-1, -1, -1, 4}}, {0, 773, {-1, -1, 0xD2, 0x04}}, {0, 774, {0, 0, -1, -1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto row = static_cast<std::size_t>(c.row);
        const QString dayBefore = today(); // the date written is today's, whenever the test runs
        const RoundTripWindow<frmCertificate> w{
            .setUpUnit = [this] { freshUnit(); },
            .open = [this, c] { return openOn(c.slot); },
            .save =
                [this](frmCertificate& window) {
                    ctx.ui().clearShown();
                    window.btnSensorSave->click();
                    EXPECT_TRUE(ctx.ui().shown().isEmpty());
                },
            .close = [](frmCertificate* window) { delete window; },
        };
        RunRoundTrips<frmCertificate>(
            sim, 0, w,
            {{"type and serial",
              [c, row](frmCertificate& window) {
                  window.cmbSensType[row]->setCurrentIndex(c.typeIndex);
                  window.txtSensSerialNo[row]->setText(QString::fromLatin1(c.serial));
              },
              c.cells,
              [c, row, dayBefore](frmCertificate& window) {
                  EXPECT_EQ(window.cmbSensType[row]->currentIndex(), c.typeIndex);
                  EXPECT_EQ(window.txtSensSerialNo[row]->text(), QString::fromLatin1(c.serial));
                  const QString date = window.txtSensWarranty[row]->text();
                  EXPECT_TRUE(date == dayBefore || date == today()) << date.toStdString();
              }}});
    }
}

// No answer at any write of the record or at its store: the window says the save failed and the unit
// keeps its old record after a power cycle (the new one only when the store's answer alone was lost).
TEST_P(CertificateRoundTrip, ASaveThatFailsAtAnyExchangeIsToldAndStoresNothingHalf) {
    const Cell oldType = Cell{255, 255, 255, 255};
    int store = -1;
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "sensor record",
         .run =
             [&](const std::function<void()>& armed) {
                 freshUnit();
                 std::unique_ptr<frmCertificate> w(openOn(1));
                 w->cmbSensType[0]->setCurrentIndex(2);
                 w->txtSensSerialNo[0]->setText(QStringLiteral("16909060"));
                 armed();
                 w->btnSensorSave->click();
             },
         .cells = {{0, 804, {-1, 1, -1, -1}}, {0, 802, {-1, -1, -1, 4}}, {0, 803, {3, 2, 1, -1}}},
         .failure = {"txtCert_003"},
         .success = {},
         // The save's own frames: the writes and the store, before the window reads the units again.
         .lose =
             [&](const std::vector<QByteArray>& frames) {
                 std::vector<int> own;
                 for (const QByteArray& f : frames) {
                     const int command = static_cast<uint8_t>(f.at(0));
                     if (command != 16 && command != 0)
                         break;
                     own.push_back(int(own.size()));
                 }
                 EXPECT_GE(own.size(), 8u) << "seven byte writes and the store";
                 store = own.empty() ? -1 : own.back();
                 return own;
             },
         .check =
             [&](const SaveAttempt& a) {
                 if (a.reference())
                     return;
                 EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("txtCert_003")));
                 if (!a.carriedOut(store)) {
                     EXPECT_EQ(sim.cell(0, 0, 804), oldType);
                     EXPECT_EQ(sim.cell(0, 0, 803), oldType);
                 }
             }});
}

// ---- Flash editor: the whole image written from a file ----

class FlashImageRoundTrip : public InEachLocale<ServiceToolsTest> {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        UnitScenario units(sim);
        units.centralUnit(0);
        sim.configure([](SimModel& m) {
            for (int p = 0; p < FlashPageCount; ++p)
                m.setCell(0, 0, p, {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), 10, 0xEE});
            m.setCell(0, 0, SerialNumberCell, CellOf(SimDefaults::SerialNumber));
        });
        linkUnit(0, 224);
    }
    void TearDown() override {
        delete window.data();
        ServiceToolsTest::TearDown();
    }
    QString path(const char* name) const { return QDir(dataDir.path()).filePath(QString::fromLatin1(name)); }
    void read(const char* from, const char* to) {
        window->Text1[0]->setText(QString::fromLatin1(from));
        window->Text1[1]->setText(QString::fromLatin1(to));
        window->Command1->click();
    }
    // Reads the whole unit, saves it to a file, changes pages 40 and 1000 in the file and loads it.
    void loadChangedImage() {
        window = new frmFlashEE(ctx);
        read("0", "1023");
        ctx.ui().queueFileAnswer(path("unit.bin"));
        window->Command2->click();
        QFile f(path("unit.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.size(), 4098);
        bytes.replace(4 * 40, 4, QByteArray("\x01\x02\x03\x04", 4));
        bytes.replace(4 * 1000, 4, QByteArray("\xAA\xBB\xCC\xDD", 4));
        f.seek(0);
        f.write(bytes);
        f.close();
        ctx.ui().queueFileAnswer(path("unit.bin"));
        window->Command3->click();
        ASSERT_TRUE(window->Command4->isEnabled());
    }
    QString gridPage(int page) const {
        QStringList bytes;
        for (int c = 2; c <= 5; ++c)
            bytes << window->MSFlexGrid1->item(page, c)->text();
        return bytes.join(u' ');
    }

    QPointer<frmFlashEE> window;
};

TEST_P(FlashImageRoundTrip, AnImageWrittenFromAFileIsWhatTheUnitKeeps) {
    loadChangedImage();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->Command4->click();
    EXPECT_EQ(ctx.ui().shownKeys().value(1), QStringLiteral("txtFlashEE_009"));
    delete window.data();

    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 40), (Cell{1, 2, 3, 4}));
    EXPECT_EQ(sim.cell(0, 0, 1000), (Cell{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(sim.cell(0, 0, 41), (Cell{41, 0, 10, 0xEE}));
    window = new frmFlashEE(ctx);
    read("38", "42");
    EXPECT_EQ(gridPage(40), QStringLiteral("01 02 03 04"));
    EXPECT_EQ(gridPage(39), QStringLiteral("27 00 0A EE"));
}

// The store command that ends the write gets no answer: no success is shown.
TEST_P(FlashImageRoundTrip, AStoreWithoutAnswerIsNoSuccess) {
    loadChangedImage();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = 2, .command = 0});
    window->Command4->click();
    sim.clearFaults();
    EXPECT_FALSE(ctx.ui().shownKeys().contains(QStringLiteral("txtFlashEE_009")));
    EXPECT_TRUE(ctx.ui().shownKeys().contains(QStringLiteral("txtFlashEE_008")));
    EXPECT_TRUE(window->Command5->isEnabled());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// A page written with "Save in EE" is written, read back and compared; a lost answer at any of its
// exchanges (the unit's serial check, the write, the read-back) shows success only when the unit holds
// the page (a serial read is repeated until it answers), and otherwise one failure message.
TEST_P(FlashImageRoundTrip, APageSaveThatFailsAtAnyExchangeShowsSuccessOnlyForAWrittenPage) {
    window = new frmFlashEE(ctx);
    read("0", "20");
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "page 12",
         .run =
             [&](const std::function<void()>& armed) {
                 sim.setCell(0, 0, 12, {12, 0, 10, 0xEE});
                 window->txtEEAddr->setText(QStringLiteral("12"));
                 window->GoToFlashPage();
                 window->txtEEData[1]->setText(QStringLiteral("77"));
                 armed();
                 window->btnSaveEE->click();
             },
         .cells = {{0, 12, {12, 77, 10, 0xEE}}},
         .failure = {"txtFlashEE_008", "txtFlashEE_024", "txtFlashEE_025"},
         .success = {"txtFlashEE_009"},
         .powerCycle = false,
         .check =
             [&](const SaveAttempt& a) {
                 // After an exchange that went unanswered the window asks who the unit is before its
                 // next write; when it cannot, it says so and writes nothing more: that box may come
                 // before the failure, never with a success.
                 QList<ShownMessage> shown = ctx.ui().shown();
                 const bool identityNotRead =
                     !shown.isEmpty() && shown.front().textKey == QStringLiteral("TxtLink_IdentityNotRead");
                 if (identityNotRead)
                     shown.removeFirst();
                 ASSERT_EQ(shown.size(), 1) << ctx.ui().shownKeys().join(u',').toStdString();
                 if (shown.front().textKey == QStringLiteral("txtFlashEE_009")) {
                     EXPECT_FALSE(identityNotRead);
                     EXPECT_EQ(sim.cell(0, 0, 12), (Cell{12, 77, 10, 0xEE}));
                 } else {
                     EXPECT_EQ(shown.front().icon, MsgIcon::Critical);
                 }
                 EXPECT_TRUE(!a.reference() || ctx.ui().shownKeys() == QStringList{QStringLiteral("txtFlashEE_009")});
             }});
}

INSTANTIATE_TEST_SUITE_P(Locales, ReportSettingsRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, CertificateRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, FlashImageRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
