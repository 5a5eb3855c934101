// The live results window, the results table window and the service results window against the
// simulated analyser: channels kept in the INI file, the texts of the readings, the recordings they
// write, the row bound of the table, and the busy flag of the service results.
#include "FakeMainWindow.h"
#include "HeldAnswer.h"
#include "VariableFixture.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "link/Connect.h"
#include "operation/frmResults.h"
#include "operation/frmResultsService.h"
#include "operation/frmResultsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace tervo;
using namespace tervo::test;

namespace {

QByteArray ResultsWindowsReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A central unit with its modules and their measured variables; among them 0 (one decimal), 1 (two
// decimals) and 4 (none); 2 and 60 are not measured. The windows keep their files in a fresh folder.
class ResultsWindowTest : public InEachLocale<VariableTest> {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        know(scenario.centralUnitWithTwoModules());
        ASSERT_TRUE(dataDir.isValid());
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        for (const char* k : {"Txt_Results_001", "frmQYRA_001", "Txt_Results_101", "Txt_Results_102",
                              "Txt_Results_103", "TxtBlk_012", "Txt_Stop", "frmQYR2_014", "frmQYRA_014"})
            ctx.dict().insert(k, k);
        ctx.dict().insert("Txt_Results_001", "Results");
    }

    void TearDown() override {
        ctx.get<CoreState>().OperationBusy = false;
        for (const QPointer<ServiceWindow>& w : windows) {
            if (w) {
                w->CloseByProgram();
                delete w;
            }
        }
    }

    void ini(const char* key, const QString& value) { ASSERT_TRUE(SaveIni(ctx, "Results", key, value)); }

    // From now on, the result reads answer [11, A, low, high, status] from these cells.
    void results(const std::map<int, sim::Cell>& cells) {
        sim.configure([cells](sim::SimModel& m) {
            m.setHandler(11, [](sim::SimModel& model, const QByteArray& f, const QString& line) {
                return model.answerBuiltIn(f, line);
            });
            for (const auto& [code, cell] : cells)
                m.unit(0, 0).readings[{11, code}] = cell;
        });
    }

    template <class W> W* open() {
        auto* w = new W(ctx);
        windows.push_back(w);
        // The tests run the timer's ticks themselves.
        if (LiveReading* timer = w->template findChild<LiveReading*>("Timer1"))
            timer->setInterval(24 * 3600 * 1000);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    static QString Stamp() { return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat); }

    QTemporaryDir dataDir;
    FakeMainWindow main{ctx};
    std::vector<QPointer<ServiceWindow>> windows;
};

TEST_P(ResultsWindowTest, LiveResultsShowTheChannelsAndTheirReadings) {
    ini("cmbResults_0", "0");
    ini("cmbResults_1", "1");
    ini("cmbResults_2", "60"); // no longer measured
    ini("cmbResults_3", "4");
    auto* w = open<frmResults>();
    EXPECT_TRUE(w->btnChannel[0]->text().startsWith("TxtVarShort_000 [")) << w->btnChannel[0]->text().toStdString();
    EXPECT_EQ(w->btnChannel[2]->text(), "---");
    EXPECT_EQ(w->btnChannel[9]->text(), "---");
    EXPECT_EQ(w->Label2[0]->font().family(), "Digital-7");
    EXPECT_EQ(w->Label2[0]->font().pointSize(), 32);

    results({{0, {0x7B, 0x80, 0, 0}}, {1, {0xE8, 0x80, 0, 0}}, {4, {0, 0x80, 252, 0}}});
    w->ReadResults();
    EXPECT_EQ(w->Label2[0]->text(), "12.3");
    EXPECT_EQ(w->Label2[1]->text(), "2.32");
    EXPECT_EQ(w->Label2[2]->text(), "---");
    EXPECT_EQ(w->Label2[3]->text(), "9999");
    EXPECT_EQ(w->Label2[3]->toolTip(), "Error: 252 - Out Of Range");
    // A status the window does not know leaves the value; a raw 0 is no result.
    results({{0, {0x10, 0x80, 7, 0}}, {1, {0, 0, 0, 0}}, {4, {0, 0x80, 251, 0}}});
    w->ReadResults();
    EXPECT_EQ(w->Label2[0]->text(), "12.3");
    EXPECT_EQ(w->Label2[1]->text(), "---");
    EXPECT_EQ(w->Label2[3]->text(), "<-->");
    EXPECT_EQ(w->Label2[3]->toolTip(), "Error: 251 - Cant Calculate");

    w->Check1[3]->setChecked(true);
    w->Combo2->setCurrentIndex(3);
    ASSERT_TRUE(w->CloseByProgram());
    EXPECT_EQ(ReadIni(ctx, "Results", "cmbResults_2", "?"), "255") << "an absent variable is kept as none";
    EXPECT_EQ(ReadIni(ctx, "Results", "cmbResults_3", "?"), "4");
    EXPECT_EQ(ReadIni(ctx, "Results", "chkSave_3", "?"), "1");
    EXPECT_EQ(ReadIni(ctx, "Results", "ReadOuts", "?"), "3");
    EXPECT_TRUE(ReadIni(ctx, "Results", "SaveFile", "?").startsWith(dataDir.path() + "/Results_"));
    EXPECT_TRUE(QDir(dataDir.filePath("results")).exists());
}

TEST_P(ResultsWindowTest, LiveResultsRecordEveryPeriodWithAHeaderWhenTheChannelsChange) {
    const QString file = dataDir.filePath("live.csv");
    ini("cmbResults_0", "0");
    ini("cmbResults_1", "4");
    ini("chkSave_0", "1");
    ini("chkSave_1", "1");
    ini("ReadOuts", "2"); // every 5 s
    ini("SaveFile", file);
    auto* w = open<frmResults>();
    results({{0, {0x7B, 0x80, 0, 0}}, {4, {0, 0, 255, 0}}});

    // The switch off: nothing is written and the file controls stay hidden.
    w->ReadResults();
    EXPECT_FALSE(w->Text1->isVisibleTo(w));
    EXPECT_FALSE(QFile::exists(file));

    w->Label5_Click(10); // the label toggles the switch
    EXPECT_TRUE(w->Check1[10]->isChecked());
    EXPECT_FALSE(w->Check1[0]->isEnabled()) << "the marks are fixed while the switch is on";
    EXPECT_TRUE(w->ZapisyAktywne());
    for (int tick = 0; tick < 9; ++tick)
        w->ReadResults();
    EXPECT_TRUE(w->Text1->isVisibleTo(w));
    EXPECT_EQ(w->Text1->text(), file);
    // One line at the fifth tick; the marks the window opened with are the last header.
    const QByteArray line = ("\"" + Stamp()).toUtf8();
    QByteArray content = ResultsWindowsReadAll(file);
    EXPECT_EQ(content.count(line), 1) << content.toStdString();
    EXPECT_TRUE(content.startsWith(line));
    EXPECT_TRUE(content.endsWith("\";\"12.3\";\"---\";\r\n")) << content.toStdString();
    EXPECT_FALSE(content.contains("Time"));

    // Another variable on a recorded channel: an empty line and a new header before the next line.
    ctx.ui().setModalHandler([](QWidget* picker) {
        picker->findChild<QRadioButton*>("test_1")->click();
        picker->findChild<QPushButton*>("OKButton")->click();
    });
    w->btnChannel_Click(1);
    EXPECT_EQ(w->settings().variables[1], 1);
    results({{0, {0x7B, 0x80, 0, 0}}, {1, {0xE8, 0x80, 0, 0}}});
    w->ReadResults();
    content = ResultsWindowsReadAll(file);
    EXPECT_TRUE(content.contains("\";\"12.3\";\"---\";\r\n\r\n\"Time\";\"TxtVarShort_000\";\"TxtVarShort_001\";\r\n\"" +
                                 Stamp().toUtf8()))
        << content.toStdString();
    EXPECT_TRUE(content.endsWith("\";\"12.3\";\"2.32\";\r\n"));
    EXPECT_EQ(main.textsOf("Status").value(0), "frmQYRA_001");
}

TEST_P(ResultsWindowTest, ALiveRecordingThatCannotBeWrittenIsNotedOnce) {
    ini("cmbResults_0", "0");
    ini("chkSave_0", "1");
    ini("SaveFile", dataDir.filePath("no-such-folder/live.csv"));
    auto* w = open<frmResults>();
    results({{0, {0x7B, 0x80, 0, 0}}});
    w->Check1[10]->click();
    for (int tick = 0; tick < 3; ++tick)
        w->ReadResults();
    const QStringList notes = main.textsOf("Status");
    ASSERT_EQ(notes.size(), 2) << notes.join(" | ").toStdString();
    EXPECT_EQ(notes[0], "frmQYRA_001");
    EXPECT_TRUE(notes[1].startsWith("Txt_Results_101 ")) << notes[1].toStdString();
    EXPECT_TRUE(w->recorder().failing());
}

TEST_P(ResultsWindowTest, TheTableListsReadingsNewestFirstAndRecordsEachWithCaptions) {
    const QString file = dataDir.filePath("table.csv");
    ini("cmbResults_0", "0");
    ini("cmbResults_1", "2"); // no longer measured: the user is told, the column is hidden
    ini("cmbResults_2", "4");
    ini("chkSave_0", "1");
    ini("chkSave_2", "1");
    ini("SaveFile", file);
    auto* w = open<frmResultsTab>();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].text, "TxtCpu_012 2\nTxtBlk_012");
    EXPECT_TRUE(w->Tabelka->isColumnHidden(3));
    EXPECT_FALSE(w->Tabelka->isColumnHidden(2));
    EXPECT_EQ(w->Tabelka->item(0, 2)->text(), QString::fromUtf8("Kanał 0: "));

    // Period "10" while stopped: the interval changes, the reading does not start.
    w->Combo2->setCurrentIndex(3);
    w->Combo2_Click();
    EXPECT_EQ(w->Timer1->interval(), 10000);
    EXPECT_FALSE(w->Timer1->running());
    w->Check1[10]->click();
    w->Command3_Click();
    EXPECT_TRUE(w->Timer1->running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(w->Frame2->isEnabled());
    EXPECT_EQ(w->Command3->text(), "Txt_Stop");
    w->Timer1->setInterval(24 * 3600 * 1000);

    results({{0, {0x7B, 0x80, 0, 0}}, {4, {0, 0x80, 252, 0}}});
    w->ReadResultsRow();
    EXPECT_EQ(w->Tabelka->rowCount(), 3) << "the first reading fills row 2";
    results({{0, {0x7C, 0x80, 0, 0}}, {4, {0x05, 0x80, 0, 0}}});
    w->ReadResultsRow();
    ASSERT_EQ(w->Tabelka->rowCount(), 4);
    EXPECT_EQ(w->Tabelka->item(2, 0)->text(), "2");
    EXPECT_EQ(w->Tabelka->item(2, 2)->text(), "12.4");
    EXPECT_EQ(w->Tabelka->item(2, 4)->text(), "5");
    EXPECT_EQ(w->Tabelka->item(3, 0)->text(), "1");
    EXPECT_EQ(w->Tabelka->item(3, 4)->text(), "9999; Out Of Range");

    const QString caption0 = w->Tabelka->item(1, 2)->text();
    const QString caption2 = w->Tabelka->item(1, 4)->text();
    const QByteArray content = ResultsWindowsReadAll(file);
    const QByteArray header = ("\r\n\"Time\";\"" + caption0 + "\";\"" + caption2 + "\";\r\n").toUtf8();
    EXPECT_TRUE(content.startsWith(header)) << content.toStdString();
    EXPECT_TRUE(content.contains("\";\"12.3\";\"9999; Out Of Range\";\r\n\"" + Stamp().toUtf8()));
    EXPECT_TRUE(content.endsWith("\";\"12.4\";\"5\";\r\n"));
    EXPECT_EQ(content.count("Time"), 1);

    w->Command3_Click();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w->Frame2->isEnabled());
}

// The table goes by its own readings: a failure the link saw elsewhere does not stop it, a pass the
// unit gives no result of adds no row, and a pass that ends half-way keeps what it read.
TEST_P(ResultsWindowTest, TheTableGoesByItsOwnReadings) {
    ini("cmbResults_0", "0");
    ini("cmbResults_1", "4");
    auto* w = open<frmResultsTab>();
    const auto cell = [w](int row, int column) {
        const QTableWidgetItem* item = w->Tabelka->item(row, column);
        return item != nullptr ? item->text() : QString();
    };
    w->Command3_Click();
    w->Timer1->setInterval(24 * 3600 * 1000);
    results({{0, {0x7B, 0x80, 0, 0}}, {4, {0x05, 0x80, 0, 0}}});
    ls().LinkFailed = true; // an exchange of another window got no answer
    w->ReadResultsRow();
    EXPECT_EQ(w->Tabelka->rowCount(), 3);
    EXPECT_EQ(cell(2, 2), "12.3");

    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1});
    w->ReadResultsRow();
    sim.clearFaults();
    EXPECT_EQ(w->Tabelka->rowCount(), 3);
    EXPECT_EQ(cell(2, 0), "1");

    results({{0, {0x7C, 0x80, 0, 0}}, {4, {0x06, 0x80, 0, 0}}});
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 11, .after = 1});
    w->ReadResultsRow();
    sim.clearFaults();
    EXPECT_EQ(w->Tabelka->rowCount(), 4);
    EXPECT_EQ(cell(2, 0), "2");
    EXPECT_EQ(cell(2, 2), "12.4");
    EXPECT_EQ(cell(2, 3), "") << "the reading that got no answer";
    w->Command3_Click();
}

TEST_P(ResultsWindowTest, TheTableKeepsItsRowBoundDroppingTheOldestRows) {
    ini("cmbResults_0", "0");
    ini("MaxRows", "3");
    auto* w = open<frmResultsTab>();
    EXPECT_EQ(w->maxRows(), 3);
    w->Command3_Click();
    w->Timer1->setInterval(24 * 3600 * 1000);
    for (int reading = 1; reading <= 5; ++reading) {
        results({{0, {static_cast<uint8_t>(reading), 0x80, 0, 0}}});
        w->ReadResultsRow();
    }
    ASSERT_EQ(w->Tabelka->rowCount(), 2 + 3);
    const QStringList numbers{w->Tabelka->item(2, 0)->text(), w->Tabelka->item(3, 0)->text(),
                              w->Tabelka->item(4, 0)->text()};
    EXPECT_EQ(numbers, QStringList({"5", "4", "3"}));
    EXPECT_EQ(w->Tabelka->item(4, 2)->text(), "0.3");
    // The user is told once, in the dictionary's language.
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].text, "Txt_Results_102\nTxt_Results_103");
}

TEST_P(ResultsWindowTest, TheTableHoldsTheMainWindowsGasChangeWhileItReads) {
    ini("cmbResults_0", "0");
    auto* w = open<frmResultsTab>();
    results({{0, {1, 0x80, 0, 0}}});
    w->Command3_Click(); // start
    w->Timer1->setInterval(24 * 3600 * 1000);
    ASSERT_FALSE(main.gasChangeEnables.isEmpty());
    EXPECT_FALSE(main.gasChangeEnables.last()) << "a gas change would collide with the readings";
    w->ReadResultsRow();
    EXPECT_FALSE(main.gasChangeEnables.last());
    w->Command3_Click(); // stop
    EXPECT_TRUE(main.gasChangeEnables.last());

    // Closed while it reads: the buttons are given back.
    w->Command3_Click();
    EXPECT_FALSE(main.gasChangeEnables.last());
    w->close();
    EXPECT_TRUE(main.gasChangeEnables.last());
}

TEST_P(ResultsWindowTest, TheTableHeadingsStayInPlaceWhenTheReadingsScroll) {
    ini("cmbResults_0", "0");
    auto* w = open<frmResultsTab>();
    w->Command3_Click();
    w->Timer1->setInterval(24 * 3600 * 1000);
    for (int reading = 1; reading <= 60; ++reading) {
        results({{0, {static_cast<uint8_t>(reading), 0x80, 0, 0}}});
        w->ReadResultsRow();
    }
    QCoreApplication::processEvents();
    QScrollBar* bar = w->Tabelka->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "more readings than the table shows";
    // What shows at the top of the table and just under the first heading: the two heading rows,
    // also when the readings are scrolled to the oldest.
    const auto rowShownAt = [w](int y) {
        const QPoint at(w->Tabelka->frameWidth() + Twips(300), y); // in the number column
        for (QWidget* p = w->Tabelka->childAt(at); p != nullptr; p = p->parentWidget()) {
            if (auto* view = qobject_cast<QAbstractItemView*>(p))
                return view->indexAt(view->viewport()->mapFrom(w->Tabelka, at)).row();
            if (p == w->Tabelka)
                break;
        }
        return -1;
    };
    for (int value : {0, bar->maximum()}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        QCoreApplication::processEvents();
        const int top = w->Tabelka->frameWidth() + 2;
        EXPECT_EQ(rowShownAt(top), 0);
        const int second = top + w->Tabelka->rowHeight(2);
        EXPECT_EQ(rowShownAt(second), 1);
        EXPECT_GE(rowShownAt(second + w->Tabelka->rowHeight(2)), 2) << "the readings follow the headings";
    }
    EXPECT_EQ(w->Tabelka->item(1, 2)->text(), w->btnChannel[0]->text()) << "the headings are the table's rows";
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-results-table.png")));
}

TEST_P(ResultsWindowTest, TheTableCloseAsksAndTheRowMarksToggle) {
    ini("cmbResults_0", "0");
    auto* w = open<frmResultsTab>();
    w->Command3_Click();
    w->Timer1->setInterval(24 * 3600 * 1000);
    results({{0, {1, 0x80, 0, 0}}});
    w->ReadResultsRow();
    w->ReadResultsRow();

    modTabelka::ToggleRowMarks(w->Tabelka, 2, 2, 1);
    EXPECT_EQ(w->Tabelka->item(2, 2)->foreground().color(), QColor(160, 160, 160));
    EXPECT_EQ(w->Tabelka->item(2, 2)->background().color(), QColor(224, 224, 224));
    EXPECT_EQ(modTabelka::CountBlackRows(w->Tabelka), 1);
    modTabelka::ToggleRowMarks(w->Tabelka, 2, 2, 1);
    EXPECT_EQ(w->Tabelka->item(2, 2)->foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(w->Tabelka->item(2, 2)->background().color(), QColor(255, 255, 224));
    modTabelka::ToggleRowMarks(w->Tabelka, 1, 3, 1);
    EXPECT_EQ(modTabelka::CountBlackRows(w->Tabelka), 2) << "the headings cannot be marked";

    ctx.ui().queueAnswer(MsgResult::No);
    w->Command1_Click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Timer1->running());
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command1_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ReadIni(ctx, "Results", "ColWidth2", "?"), "2000") << "a width nobody changed is kept as read, in twips";
}

// ---- Service results ----

// Close pressed while a tick waits for the unit: the tick reads all its channels, then the window
// closes, without the box that refuses a close under a running operation. The live results leave
// OperationBusy alone while they read (the main window's menus stay usable); the table holds it while
// it runs.
TEST_P(ResultsWindowTest, ClosePressedWhileATickWaitsClosesAfterTheTick) {
    struct Case {
        const char* name;
        bool table;
    };
    for (const Case c : {Case{"frmResults", false}, Case{"frmResultsTab", true}}) {
        SCOPED_TRACE(c.name);
        ini("cmbResults_0", "0");
        ini("cmbResults_1", "1");
        results({{0, {0x7B, 0x80, 0, 0}}, {1, {0xE8, 0x80, 0, 0}}});
        frmResultsTab* table = c.table ? open<frmResultsTab>() : nullptr;
        frmResults* live = c.table ? nullptr : open<frmResults>();
        ResultsWindowBase* w = c.table ? static_cast<ResultsWindowBase*>(table) : live;
        QPushButton* close = c.table ? table->Command1 : live->Command1;
        if (table)
            table->Command3->click(); // start
        ASSERT_TRUE(w->Timer1->running());
        sim.clearFrames();
        ctx.ui().clearShown();
        const QPointer<ResultsWindowBase> alive(w);
        bool busyWhileReading = !c.table;
        const bool pressed = WhileAnAnswerIsHeld(sim, ctx, [&] { EXPECT_TRUE(w->Timer1->readNow()); }, [&] {
            busyWhileReading = ctx.get<CoreState>().OperationBusy;
            if (c.table)
                ctx.ui().queueAnswer(MsgResult::Yes);
            close->click();
            EXPECT_TRUE(w->isVisible()) << "the tick runs on";
        });
        ASSERT_TRUE(pressed);
        EXPECT_EQ(busyWhileReading, c.table);
        // Its digits, whatever decimal point the variable shows.
        QString second = c.table ? table->Tabelka->item(2, 3)->text() : live->Label2[1]->text();
        EXPECT_EQ(second.remove(u'.'), "232") << "the tick read its last channel";
        ASSERT_TRUE(alive);
        EXPECT_FALSE(alive->isVisible()) << "closed right after the tick";
        EXPECT_EQ(ctx.ui().shownKeys(), c.table ? QStringList{"TxtTT_066"} : QStringList{});
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

class ServiceResultsTest : public ResultsWindowTest {
protected:
    void SetUp() override {
        ResultsWindowTest::SetUp();
        // Infrared CO2 in slot 1 (scenario); an infrared CO in slot 3; slot 2 is electrochemical.
        ls().UnitTable[0][3][0] = 17;
        ls().UnitTable[0][3][1] = 4;
        sim.configure([](sim::SimModel& m) {
            sim::SimUnit& co2 = m.unit(0, 1);
            co2.channels[0] = {{612000}, {1234}, {40}};
            co2.channels[1] = {{-15}, {2100}, {}};
            co2.channels[9] = {{}, {2100}, {}};
            sim::SimUnit& co = m.addUnit(0, 3);
            co.channels[0] = {{100}, {5}, {-8388608}};
            co.channels[1] = {{200}, {}, {}};
            co.channels[9] = {{}, {-1}, {}};
            m.unit(0, 0).channels[3] = {{}, {2155}, {}};
        });
    }
};

TEST(ServiceResultTexts, DecodesTheAnswerBytes) {
    const QString point = QLocale().decimalPoint();
    const struct {
        QString (*decode)(const Answer&);
        Answer answer;
        QString text;
    } cases[] = {
        {ServiceNormalisedText, {2, 0, 0, 0, 0, 0, 0, 0}, "---"},
        {ServiceNormalisedText, {2, 0, 0, 0, 0, 0x80, 0, 0}, "0"},
        {ServiceNormalisedText, {2, 0, 0, 0x10, 0, 0x80, 0, 0}, "16"},
        {ServiceModuleTemperatureText, {2, 0x34, 0x88, 0, 0, 0, 0, 0}, "21" + point + "00"},
        {ServiceAmbientTemperatureText, {2, 0, 0, 0, 0, 0, 0, 0}, "---"},
        {ServiceAmbientTemperatureText, {2, 0, 0, 0x80, 0, 0, 0, 0}, "0" + point + "00"},
        {ServiceAmbientTemperatureText, {2, 0, 0x9C, 0x7F, 0, 0, 0, 0}, "-1" + point + "00"},
        {ServiceSignalText, {1, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, "-1"},
        {ServiceGasResultText, {2, 0x10, 0x80, 0, 0, 0, 0, 0}, "16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.decode(c.answer), c.text);
    EXPECT_EQ(frmResultsService::DPFormat(1.25, 1), "1" + point + "3");
    EXPECT_EQ(frmResultsService::DPFormat(1.256, 3), "1" + point + "26");
    EXPECT_EQ(frmResultsService::DPFormat(1.5, 255), "15");
}

TEST_P(ServiceResultsTest, FindsTheFirstInfraredModuleOfEachGas) {
    ls().UnitTable[0][1][0] = 32; // electrochemical with the CO2 sub-code: not taken
    ls().UnitTable[0][1][1] = 5;
    ls().UnitTable[0][2][0] = 18;
    ls().UnitTable[0][2][1] = 5;
    ls().UnitTable[0][3][0] = 20;
    ls().UnitTable[0][3][1] = 5;
    EXPECT_EQ(FindInfraredGasModule(ctx, 5), 2);
    EXPECT_EQ(FindInfraredGasModule(ctx, 6), 255);
}

TEST_P(ServiceResultsTest, APassShowsTheRowsAndRecordsThemUnderTheHeader) {
    ASSERT_TRUE(QDir(dataDir.path()).mkdir("zapisy"));
    auto* w = open<frmResultsService>();
    ASSERT_TRUE(w->Timer1->running()) << "the readings start at opening";
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_EQ(w->Command2->text(), "Txt_Stop");
    w->Check1->setChecked(true);
    w->Timer1_Timer();
    w->Timer1_Timer();
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(w->Text1[0]->text(), "612000");
    EXPECT_EQ(w->Text3[0]->text(), "40");
    EXPECT_EQ(w->Text10[0]->text(), "1234");
    EXPECT_EQ(w->Text30[0]->text(), "-15");
    EXPECT_EQ(w->TxtTemp[0]->text(), "21" + point + "00");
    EXPECT_EQ(w->Text3[2]->text(), "---") << "CO from slot 3, its normalised bytes all 0";
    EXPECT_EQ(w->Text1[1]->text(), "---") << "no CH4 module";
    EXPECT_FALSE(w->Text1[1]->isEnabled());
    EXPECT_EQ(w->Text2[1]->text(), "21" + point + "55");
    EXPECT_EQ(w->Text2[0]->text(), "---");

    const QByteArray content = ResultsWindowsReadAll(dataDir.filePath("zapisy/Recording.csv"));
    const QList<QByteArray> lines = content.split('\n');
    ASSERT_EQ(lines.size(), 5) << content.toStdString(); // header, dashes, two passes, the empty rest
    EXPECT_EQ(lines[0],
              "\"Time\",\"CO2 [uV]\",\"CO2 norm.\",\"CO2 ref.\",\"CO2\",\"Temp\",\"CH4 [uV]\",\"CH4 norm.\","
              "\"CH4 ref.\",\"CH4\",\"Temp\",\"CO [uV]\",\"CO norm.\",\"CO ref.\",\"CO\",\"Temp\",\"NO [uV]\","
              "\"NO norm.\",\"NO ref.\",\"NO\",\"Temp\",\"SO2 [uV]\",\"SO2 norm.\",\"SO2 ref.\",\"SO2\",\"temp\","
              "\"Tgas\",\"Tamb\",\"Tint\"\r");
    EXPECT_EQ(lines[1], "\"----------\"\r");
    // Every field is quoted, so a value with a decimal comma stays one field.
    const QByteArray line = lines[2].chopped(1);
    ASSERT_TRUE(line.startsWith('"') && line.endsWith('"')) << line.toStdString();
    const QStringList fields = QString::fromUtf8(line.mid(1, line.size() - 2)).split(QStringLiteral("\",\""));
    ASSERT_EQ(fields.size(), 29) << line.toStdString();
    EXPECT_EQ(fields.mid(1, 5), QStringList({"612000", "40", "-15", "1234", "21" + point + "00"}));
    EXPECT_EQ(fields[28], "---");
    EXPECT_EQ(lines[4], "");
}

TEST_P(ServiceResultsTest, AFailedReadMarksBusyUntilTheReadingsStopAndClosingWaitsForTheStop) {
    auto* w = open<frmResultsService>();
    sim.configure([](sim::SimModel& m) { m.unit(0, 3).present = false; });
    w->Timer1_Timer();
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w->Timer1->running()) << "the timer keeps running";
    EXPECT_FALSE(w->close()) << "the readings must be stopped first";
    w->Command2_Click();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(w->Command2->text(), "frmQYRA_014");
    EXPECT_TRUE(w->Text1[0]->isEnabled());
    // A failure during the last pass is cleared by the close as well.
    ctx.get<CoreState>().OperationBusy = true;
    w->Command1_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Only a row whose module does not answer marks the program busy: a failure the link saw elsewhere
// before the pass does not, even where the first rows have no module to ask.
TEST_P(ServiceResultsTest, OnlyARowsOwnFailureMarksBusy) {
    ls().UnitTable[0][1][0] = 255; // no CO2 module: the first row asks nothing
    auto* w = open<frmResultsService>();
    ls().LinkFailed = true; // an exchange of another window got no answer
    w->Timer1_Timer();
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(w->Text10[2]->text(), "5") << "the CO row was read";
    w->Command2_Click();
}

TEST_P(ServiceResultsTest, WithoutItsFolderTheRecordingIsNotedOnce) {
    auto* w = open<frmResultsService>();
    w->Check1->setChecked(true);
    w->Timer1_Timer();
    w->Timer1_Timer();
    ASSERT_EQ(main.textsOf("Status").size(), 1);
    EXPECT_TRUE(main.textsOf("Status")[0].contains("Recording.csv"));
    EXPECT_FALSE(QFile::exists(dataDir.filePath("zapisy/Recording.csv")));
}

} // namespace

namespace {

// On an RS485 network the window serves the device the user chose: its passes read that device's
// modules and central unit, and no frame goes to device 0, which is another analyser. Closed, it
// leaves the link on its unit and connected.
TEST_P(ServiceResultsTest, ReadsTheModulesOfTheDeviceItWasOpenedFor) {
    sim.configure([](sim::SimModel& m) {
        m.addUnit(2, 0).channels[3] = {{}, {2300}, {}};
        sim::SimUnit& co2 = m.addUnit(2, 1);
        co2.channels[0] = {{700000}, {4321}, {50}};
        co2.channels[1] = {{-20}, {}, {}};
        co2.channels[9] = {{}, {2200}, {}};
    });
    ls().NetworkMode = true;
    ls().UnitTable[2][0] = ls().UnitTable[0][0];
    ls().UnitTable[2][1] = ls().UnitTable[0][1];
    ls().DeviceNumber = 2;
    ls().CurrentSlot = 0;
    UpdateFrameAddress(ctx);
    const size_t mark = sim.frames().size();
    auto* w = open<frmResultsService>();
    w->Timer1_Timer();
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(w->Text1[0]->text(), "700000");
    EXPECT_EQ(w->Text10[0]->text(), "4321");
    EXPECT_EQ(w->Text1[2]->text(), "---") << "device 2 has no CO module";
    EXPECT_EQ(w->Text2[1]->text(), "23" + point + "00");
    const std::vector<sim::RecordedFrame> frames = sim.frames();
    for (size_t i = mark; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].bytes.at(1) >> 4, 2) << "a frame went to another device: " << frames[i].bytes.toHex(' ').toStdString();
    w->Command2_Click();
    w->Command1_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ls().CurrentAddress, 0x20);
    EXPECT_FALSE(ls().LinkFailed);
}

INSTANTIATE_TEST_SUITE_P(Locales, ResultsWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, ServiceResultsTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
