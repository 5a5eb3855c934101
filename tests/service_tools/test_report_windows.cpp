// The report list, the report grid and the report settings windows, offscreen: a damaged file among
// good ones, what Open opens, the export of a single selected row, the refresh after the grid closes,
// and the settings window when the unit does not answer.
#include "LoadedWindows.h"
#include "ResizeCheck.h"
#include "ServiceToolsFixture.h"
#include "SimUnits.h"
#include "core/IniFiles.h"
#include "link/Commands.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "service_tools/ReportFile.h"
#include "service_tools/ReportsKolva.h"
#include "service_tools/ServiceToolWindows.h"
#include "service_tools/frmFlashCardGrid.h"
#include "service_tools/frmFlashCardReports.h"
#include "service_tools/frmFlashCardSettings.h"
#include "variables/VariableState.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

constexpr int ReportWindowsWaitLimitMs = 20000;

// The tests share a folder of three files whose names fix their order in the list, so row numbers
// can be written out. A test that adds a file picks a later first letter to keep those rows in
// place.
class ReportListTest : public ServiceToolsTest {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        RegisterServiceToolWindows(ctx);
        folder = dataDir.path() + QStringLiteral("/cards");
        ASSERT_TRUE(QDir().mkpath(folder));
        SaveIni(ctx, QStringLiteral("reportsMRP"), QStringLiteral("ReportDir"), folder);
        ReportFileBuilder good(12);
        good.serial(4711).identifier({1, 2, 3, 4, 0xAB, 0xCD, 0xEF, 0x10}).deviceName("Kolva 300");
        // The stored display value is a whole number shown with one decimal: 200 in record 0 reads
        // as 20.0.
        for (int r = 0; r < 12; ++r)
            good.display(r, 1, 0, 200 + r, 1, 1).output(r, 0, 3, 10 + r, 0, 0, 4000);
        write(QStringLiteral("a_good.mrp"), good.bytes());
        // 30 bytes are fewer than the 512 of the header, so nothing in this file can be read as a
        // report.
        write(QStringLiteral("b_damaged.mrp"), QByteArray(30, '\x01'));
        // 1000 bytes hold the 512 of the header, one whole record of 256 and a part of the second
        // record.
        write(QStringLiteral("c_kilobyte.mrp"), ReportFileBuilder(2).bytes().left(1000));
    }
    void TearDown() override {
        // The window goes before the base class takes down the context it was built with. The
        // pointer turns null if the window was deleted earlier, and deleting null does nothing.
        if (list)
            list->close();
        delete list.data();
        ServiceToolsTest::TearDown();
    }
    void write(const QString& name, const QByteArray& data) {
        QFile f(folder + u'/' + name);
        // ASSERT_TRUE leaves this helper only; the calling test is marked as failed but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The list window, shown, once it has listed the folder.
    frmFlashCardReports* openList(int rows) {
        list = new frmFlashCardReports(ctx);
        list->show();
        // The rows are filled in after show(), hence the wait for the expected count. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return list->gridReports->rowCount() == rows; }, ReportWindowsWaitLimitMs));
        return list;
    }
    QString cell(int row, int column) {
        const QTableWidgetItem* item = list->gridReports->item(row, column);
        return item ? item->text() : QString();
    }
    // Opens the report of list row `row` (0-based) and returns the grid window, left open.
    frmFlashCardGrid* openReport(int row) {
        // SelectedRow counts from 1 and holds 0 when no row is chosen. When the report is refused,
        // gridWindow() gives null, which the callers check.
        list->SelectedRow = row + 1;
        list->btnOpenReport_Click();
        return list->gridWindow();
    }

    QString folder;
    QPointer<frmFlashCardReports> list;
};

TEST_F(ReportListTest, ADamagedFileIsListedAmongTheGoodOnes) {
    openList(3);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frm_flashMMC_044")});
    EXPECT_EQ(cell(0, 1), QStringLiteral("a_good.mrp"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("12"));
    // The serial number 4711 is padded with zeros to eight digits.
    EXPECT_EQ(cell(0, 7), QStringLiteral("00004711"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("b_damaged.mrp"));
    EXPECT_EQ(cell(1, 7), ErrorFileInfo);
    // 1000 / 1024 = 0.9765625: the size is shown without rounding.
    EXPECT_EQ(cell(2, 3), QStringLiteral("0.9765625 KB"));
    EXPECT_TRUE(list->btnOpenReport->isEnabled());
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->txtDirSelect->text(), folder);
    EXPECT_TRUE(list->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-report-list.png")));
    EXPECT_TRUE(CheckLayout(list).isEmpty());
}

TEST_F(ReportListTest, OpenWithoutAValidRowOpensNothing) {
    openList(3);
    // With three files listed the valid rows are 1 to 3, so these are no row, one past the end and
    // a negative number.
    for (const int row : {0, 4, -2}) {
        list->SelectedRow = row;
        list->btnOpenReport_Click();
        EXPECT_EQ(list->gridWindow(), nullptr) << row;
        EXPECT_TRUE(list->isEnabled()) << row;
    }
    // A refresh forgets the row clicked before, whose report may be gone.
    list->SelectedRow = 3;
    QFile::remove(folder + QStringLiteral("/c_kilobyte.mrp"));
    list->btnDirRefresh_Click();
    EXPECT_EQ(list->SelectedRow, 0);
    EXPECT_EQ(list->gridReports->rowCount(), 2);

    // The listing and the refresh have shown their own messages, which would otherwise be counted
    // with the one expected from Open.
    ctx.ui().clearShown();
    EXPECT_EQ(openReport(1), nullptr) << "the damaged file holds no record";
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frm_flashMMC_049")});
}

// Files the listing must not trust: a header whose firmware version is not a number (its records
// would be decoded by the wrong rules), a FIFO (opening it would wait for a writer for ever) and a
// file that opens but cannot be read.
TEST_F(ReportListTest, DamagedFilesAreMarkedAndOpeningOneSaysWhy) {
    write(QStringLiteral("d_firmware.mrp"), ReportFileBuilder(3).firmware("x.y.z").bytes());
    // The FIFO must be left out of the list altogether: two readable names are added to the three
    // of SetUp, five rows are expected, and row 4 is already the unreadable file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/e_fifo.mrp")).constData(), 0600), 0);
    // The link leads to the memory of this process. Opening it works, but a read at its start
    // fails because nothing is mapped at address 0, which gives a read error without a faulty
    // disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), folder + QStringLiteral("/f_unreadable.mrp")));
    openList(5);
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("frm_flashMMC_044"), QStringLiteral("frm_flashMMC_051")}))
        << "one box for the unreadable file, with its reason";
    EXPECT_EQ(cell(3, 1), QStringLiteral("d_firmware.mrp"));
    EXPECT_EQ(cell(4, 1), QStringLiteral("f_unreadable.mrp"));
    // A marked row has its file name in red and a tooltip that is not empty; both are required.
    const auto marked = [this](int row) {
        const QTableWidgetItem* item = list->gridReports->item(row, 1);
        return item->foreground().color() == QColor(Qt::red) && !item->toolTip().isEmpty();
    };
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_TRUE(marked(3));
    EXPECT_TRUE(marked(4));

    // A count of millions of records is shown in whole digits.
    QFile huge(folder + QStringLiteral("/g_huge.mrp"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(ReportFileBuilder(1).bytes());
    // The record count follows from the file size, (size - 512) / 256, so stretching the file is
    // enough to get 4194304 records without writing them.
    ASSERT_TRUE(huge.resize(512 + 256LL * 4194304));
    huge.close();
    list->btnDirRefresh_Click();
    ASSERT_EQ(list->gridReports->rowCount(), 6);
    EXPECT_EQ(cell(5, 4), QStringLiteral("4194304"));

    ctx.ui().clearShown();
    // A file with an unusable firmware version is listed but not opened. The message must carry
    // both the reason and the file name.
    EXPECT_EQ(openReport(3), nullptr);
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frm_flashMMC_049")});
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(ctx.text(QStringLiteral("frm_flashMMC_050"))));
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("d_firmware.mrp")));
}

TEST_F(ReportListTest, TheGridShowsTheRecordsAndExportsEveryRowForASingleSelection) {
    openList(3);
    frmFlashCardGrid* grid = openReport(0);
    ASSERT_NE(grid, nullptr);
    const QAbstractItemModel* model = grid->gridRecords->model();
    EXPECT_EQ(model->rowCount(), 12);
    // Displays 5..8 start hidden: 24 - 4 columns.
    EXPECT_EQ(model->columnCount(), 20);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), grid->GridColumns[3].Caption);
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("O2: 20.0 %"));
    EXPECT_EQ(grid->lblNumerID->text(), QStringLiteral("01-02-03-04 AB-CD-EF-10"));
    EXPECT_TRUE(grid->windowTitle().endsWith(QStringLiteral(": a_good.mrp")));
    EXPECT_TRUE(grid->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-report-grid.png")));
    EXPECT_TRUE(CheckLayout(grid).isEmpty());

    // A current cell amounts to a selection of one row, which the export takes as no choice of
    // rows: all 12 records are written, not just the fifth.
    grid->gridRecords->setCurrentIndex(model->index(4, 2));
    const QString path = dataDir.path() + QStringLiteral("/export.csv");
    ctx.ui().queueFileAnswer(path);
    grid->btnExport_Click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The 1 is the empty piece after the last line end. Records therefore start at lines[3], and
    // the twelfth is lines[14].
    EXPECT_EQ(lines.size(), 3 + 12 + 1) << "title, headers, names and units, every record";
    EXPECT_TRUE(lines[3].startsWith("\"'1\";")) << lines[3].constData();
    EXPECT_TRUE(lines[14].startsWith("\"'12\";"));

    // Three rows selected: those three.
    grid->gridRecords->selectionModel()->select(QItemSelection(model->index(2, 0), model->index(4, 3)),
                                                QItemSelectionModel::ClearAndSelect);
    ctx.ui().queueFileAnswer(path);
    grid->btnExport_Click();
    // The file is opened afresh because the first read left its position at the end and the export
    // has written to the path again since.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().split('\n').size(), 3 + 3 + 1);
}

TEST_F(ReportListTest, HeaderPopupAndColumnTab) {
    openList(3);
    frmFlashCardGrid* grid = openReport(0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ShowColumnPopup(0, {}), nullptr) << "nothing over the number column";
    QMenu* popup = grid->ShowColumnPopup(1, {});
    ASSERT_NE(popup, nullptr);
    // The action is looked up once and used again for the second popup below. The test therefore
    // relies on the window keeping one menu and setting the action's state for each column it is
    // opened over.
    QAction* hide = popup->findChild<QAction*>(QStringLiteral("mnuHide"));
    ASSERT_NE(hide, nullptr);
    EXPECT_FALSE(hide->isEnabled()) << "the time column cannot be hidden from the popup";
    popup->close();

    popup = grid->ShowColumnPopup(2, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(hide->isEnabled());
    hide->trigger();
    popup->close();
    // The column may leave the grid only after the menu has closed, so the count is waited for: 20
    // less the one hidden is 19.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->gridRecords->model()->columnCount() == 19; },
                                ReportWindowsWaitLimitMs));
    EXPECT_FALSE(grid->GridColumns[2].Visible);

    // Ticking display 5 on the column tab shows it when the grid tab is chosen again.
    grid->tabData_Click(2);
    EXPECT_TRUE(grid->frmColumns->isVisible());
    EXPECT_FALSE(grid->btnExport->isEnabled());
    // The check boxes are indexed like the column table, where displays 1 to 8 stand at 3 to 10,
    // so index 7 is display 5. Column 2 stays hidden, which makes 19 + 1 = 20 columns.
    grid->Check1[7]->click();
    grid->tabData_Click(0);
    EXPECT_EQ(grid->gridRecords->model()->columnCount(), 20);
    EXPECT_TRUE(grid->btnExport->isEnabled());
}

TEST_F(ReportListTest, TheListIsRefreshedAfterTheGridCloses) {
    openList(3);
    // The QPointer turns null when the registry deletes the window, which is how the deletion is
    // seen at the end of the test.
    QPointer<frmFlashCardGrid> grid = openReport(0);
    ASSERT_FALSE(grid.isNull());
    // The grid is the registry's window: loaded by name, deleted by the registry after its close.
    EXPECT_EQ(LoadedWindow(ctx, QString::fromLatin1(WindowName::frmFlashCardGrid)), grid.data());
    EXPECT_FALSE(grid->testAttribute(Qt::WA_DeleteOnClose));
    // The file is added while the grid is open, so a fourth row can only come from a new listing
    // after the close.
    write(QStringLiteral("d_new.mrp"), ReportFileBuilder(1).bytes());
    grid->close();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return list->gridReports->rowCount() == 4; }, ReportWindowsWaitLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.isNull(); }, ReportWindowsWaitLimitMs));
    EXPECT_FALSE(ctx.windows().IsFormLoaded(QString::fromLatin1(WindowName::frmFlashCardGrid)));
    // Closing the grid saves the column choice and the separator. Index 7 is display 5, hidden
    // from the start, hence the 0.
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("report_mrp"), QStringLiteral("col_visible7"), QString()),
              QStringLiteral("0"));
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("report_mrp"), QStringLiteral("separator"), QString()), QStringLiteral(";"));
}

// The resident memory of the process, in KB.
qint64 ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // In a line such as "VmRSS:     5120 kB" the label takes six characters. After it and the
    // blanks are dropped, the first word, 5120, is the size. Without such a line the result is -1,
    // which the caller rejects.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

TEST_F(ReportListTest, AReportOfAGibibyteOpensInTheMemoryOfASmallOne) {
    // A header and a first record, then a file of 1 GiB whose other bytes were never written (sparse):
    // 4,194,302 records. Opening it must read the records the grid shows, not the file.
    ReportFileBuilder head(1);
    head.serial(99).display(0, 1, 0, 209, 1, 1);
    const QString path = folder + QStringLiteral("/e_huge.mrp");
    write(QStringLiteral("e_huge.mrp"), head.bytes());
    // (1073741824 - 512) / 256 gives 4194302 whole records.
    ASSERT_TRUE(QFile::resize(path, qint64(1) << 30));
    // Measured before the list opens, so that listing the file, opening it and painting both its
    // ends all count towards the growth.
    const qint64 before = ResidentKb();
    ASSERT_GT(before, 0);

    openList(4);
    frmFlashCardGrid* grid = openReport(3);
    ASSERT_NE(grid, nullptr);
    const QAbstractItemModel* model = grid->gridRecords->model();
    ASSERT_EQ(model->rowCount(), 4194302);
    grid->show();
    grid->grab();
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("O2: 20.9 %"));
    // Painting the last rows makes the grid fetch records from the far end of the file, so a grid
    // that loaded everything up to there would show in the memory.
    grid->gridRecords->scrollToBottom();
    grid->grab();
    // Bytes never written to a sparse file read as zeros, so the last record has the number 0 and
    // no display value.
    EXPECT_EQ(model->data(model->index(4194301, 0)).toString(), QStringLiteral("0"));
    EXPECT_EQ(model->data(model->index(4194301, 3)).toString(), QStringLiteral("---"));

    // The bound: 200 MB, against the 1 GiB of the file and the 600 MB its records take decoded; what
    // grows is the grid's row bookkeeping and the sanitizer's shadow of it.
    const qint64 grownKb = ResidentKb() - before;
    EXPECT_LT(grownKb, 200 * 1024) << grownKb << " KB";
}

TEST_F(ReportListTest, AReportCutShortWhileTheGridShowsItIsToldAndTheExportFails) {
    ReportFileBuilder long_(2000);
    for (int r = 0; r < 2000; ++r)
        long_.display(r, 1, 0, 200, 1, 1);
    write(QStringLiteral("d_long.mrp"), long_.bytes());
    openList(4);
    frmFlashCardGrid* grid = openReport(3);
    ASSERT_NE(grid, nullptr);
    const QAbstractItemModel* model = grid->gridRecords->model();
    ASSERT_EQ(model->rowCount(), 2000);
    ctx.ui().clearShown();

    // Another program cuts the file to a header and two records while the grid shows it.
    ASSERT_TRUE(QFile::resize(folder + QStringLiteral("/d_long.mrp"), 512 + 2 * 256));
    EXPECT_EQ(model->data(model->index(1, 3)).toString(), QStringLiteral("O2: 20.0 %"));
    EXPECT_EQ(model->data(model->index(1900, 3)).toString(), QStringLiteral("error RecordValue"));
    // Painting the last rows makes many more cells fail, which puts the single message expected
    // below to the test.
    grid->gridRecords->scrollToBottom();
    grid->grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctx.ui().shown().isEmpty(); }, ReportWindowsWaitLimitMs));
    ASSERT_EQ(ctx.ui().shown().size(), 1) << "told once, however many cells fail";
    EXPECT_EQ(ctx.ui().shown().front().text, QStringLiteral("Error: RecordValue\r\n62: Input past end of file"));

    const QString path = dataDir.path() + QStringLiteral("/export.csv");
    ctx.ui().clearShown();
    ctx.ui().queueFileAnswer(path);
    grid->btnExport_Click();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown().front().text.endsWith(QStringLiteral("Input past end of file")))
        << ctx.ui().shown().front().text.toStdString();
    // A failed export leaves nothing under the chosen name, not even the rows that could still be
    // read.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ReportListTest, AMaximisedWindowKeepsItsNormalPlace) {
    // A width stored beforehand shows whether closing overwrites it: it must still be 9000 after a
    // close while maximised.
    SaveIni(ctx, QStringLiteral("FlashCard"), QStringLiteral("form_width"), QStringLiteral("9000"));
    openList(3);
    list->showMaximized();
    list->close();
    // The default "none" tells a key that was never written, such as form_left here, from one that
    // holds a value.
    const auto value = [&](const char* key) {
        return ReadIni(ctx, QStringLiteral("FlashCard"), QString::fromLatin1(key), QStringLiteral("none"));
    };
    EXPECT_EQ(value("form_state"), QStringLiteral("2"));
    EXPECT_EQ(value("form_width"), QStringLiteral("9000"));
    EXPECT_EQ(value("form_left"), QStringLiteral("none"));
    // Only the place of the window is left alone when it is maximised; the column widths are saved
    // as usual.
    EXPECT_EQ(value("col_width_0"), QStringLiteral("500"));
}

// Both windows resize with their controls: the list and the records grow with the window, the
// buttons and the status lines keep to the right and bottom edges.
TEST_F(ReportListTest, ResizedWindowsKeepTheirControlsAlongTheEdges) {
    openList(3);
    frmFlashCardGrid* grid = openReport(0);
    ASSERT_NE(grid, nullptr);
    grid->show();
    const QSize grow(Twips(1800), Twips(1200));
    {
        SCOPED_TRACE("report list");
        // The four flags of a control say whether it moves right, moves down, grows wider and
        // grows taller with the window. The folder box, for instance, only widens, while the
        // button beside it moves right by the same amount.
        test::ExpectResizeFollows(list, grow,
                                  {
                                      {list->frmReports, false, false, true, true},
                                      {list->txtDirSelect, false, false, true, false},
                                      {list->btnDirSelect, true, false, false, false},
                                      {list->btnDirRefresh, true, false, false, false},
                                      {list->gridReports, false, false, true, true},
                                      {list->btnOpenReport, false, true, false, false},
                                      {list->btnCancel, true, true, false, false},
                                      {list->lblInfo, false, true, true, false},
                                  });
    }
    {
        SCOPED_TRACE("report grid");
        test::ExpectResizeFollows(grid, grow,
                                  {
                                      {grid->tabData, false, false, true, false},
                                      {grid->gridRecords, false, false, true, true},
                                      {grid->chartRecords, false, false, true, true},
                                      {grid->frmColumns, false, false, true, false},
                                      {grid->frameInfo, false, true, false, false},
                                      {grid->frmExport, false, true, false, false},
                                      {grid->btnClose, true, true, false, false},
                                      {grid->lblFile, false, true, true, false},
                                  });
    }
    // Grown, for a look at both.
    list->resize(list->size() + grow);
    grid->resize(grid->size() + grow);
    // The pending layout work has to run first, or the pictures could show the controls at their
    // old places.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-report-list-grown.png")));
    EXPECT_TRUE(grid->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-report-grid-grown.png")));
}

// The report settings against the simulated central unit.
class ReportSettingsTest : public ServiceToolsTest {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        UnitScenario units(sim);
        units.centralUnit(0);
        linkUnit(0, 230);
        // Bit 2 of the first byte makes the third field follow its display, so that field cannot
        // be chosen in the window.
        sim.setCell(0, 0, 64, {0b00000100, 0, 0, 0});
        // Cells 62 and 63 hold the codes of the eight fields, four bytes each: field index 5 is
        // the second byte of cell 63. They are set before a window exists because its constructor
        // reads them.
        sim.setCell(0, 0, 62, {0, 1, 2, 3});
        sim.setCell(0, 0, 63, {4, 5, 6, 7});
    }
    void TearDown() override {
        delete window.data();
        ServiceToolsTest::TearDown();
    }
    void pickerChooses(int index) {
        // The handler stands in for the user at the variable picker. The index is stored after the
        // close, so nothing that closing sets can replace it. It stays in force for later clicks
        // until a test sets another.
        ctx.ui().setModalHandler([this, index](QWidget* w) {
            w->close();
            ctx.get<VariableState>().PickedVariable = index;
        });
    }
    QPointer<frmFlashCardSettings> window;
};

TEST_F(ReportSettingsTest, FieldsFollowingADisplayAndASaveOfTheCodes) {
    window = new frmFlashCardSettings(ctx);
    EXPECT_EQ(window->FieldCodes[0], (std::array<uint8_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(window->btnDisplay[2]->isEnabled()) << "field 3 follows display 3";
    EXPECT_TRUE(window->lblDisplayDevice[2]->isVisibleTo(window));
    EXPECT_FALSE(window->lblDisplayDevice[1]->isVisibleTo(window));
    EXPECT_FALSE(window->btnDisplaySave->isEnabled());

    pickerChooses(9);
    window->btnDisplay_Click(5);
    EXPECT_TRUE(window->SettingsChanged);
    EXPECT_TRUE(window->btnDisplaySave->isEnabled());
    // 5 is the code field index 5 had when the window read the unit, so choosing it undoes the
    // edit and there is nothing left to save.
    pickerChooses(5);
    window->btnDisplay_Click(5);
    EXPECT_FALSE(window->btnDisplaySave->isEnabled()) << "the code read back is no change";

    pickerChooses(9);
    window->btnDisplay_Click(5);
    window->btnDisplaySave_Click();
    EXPECT_EQ(sim.cell(0, 0, 63), (Cell{4, 9, 6, 7}));
    EXPECT_EQ(sim.cell(0, 0, 62), (Cell{0, 1, 2, 3})) << "field 3 is written back as read";
    EXPECT_FALSE(window->SettingsChanged);
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(ReportSettingsTest, UnknownCodesShowAsUnknownAndAreWrittenBackAsRead) {
    // Codes 100 and 254 have no variable. One lies in the cell that will be changed and one in the
    // other cell, so both ways of keeping a code are covered.
    sim.setCell(0, 0, 62, {0, 100, 2, 3});
    sim.setCell(0, 0, 63, {4, 5, 254, 7});
    window = new frmFlashCardSettings(ctx);
    EXPECT_EQ(window->btnDisplay[1]->text(), "???");
    EXPECT_EQ(window->btnDisplay[6]->text(), "???");
    pickerChooses(9);
    window->btnDisplay_Click(5);
    window->btnDisplaySave_Click();
    EXPECT_EQ(sim.cell(0, 0, 63), (Cell{4, 9, 254, 7}));
    EXPECT_EQ(sim.cell(0, 0, 62), (Cell{0, 100, 2, 3}));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(ReportSettingsTest, AFailedReadIsToldAndNothingCanBeSaved) {
    // The unit falls silent before the window is built, because the codes are read in the
    // constructor.
    sim.stopAnswering();
    window = new frmFlashCardSettings(ctx);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_006")});
    EXPECT_TRUE(window->ReadFailed);

    pickerChooses(9);
    window->btnDisplay_Click(0);
    EXPECT_FALSE(window->btnDisplaySave->isEnabled()) << "codes that were not read are never written";

    // The frames of the failed read are dropped, so the check at the end looks only at what
    // closing sends.
    sim.clearFrames();
    ctx.ui().clearShown();
    EXPECT_TRUE(window->close()) << "nothing to ask: nothing could be saved";
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
}

TEST_F(ReportSettingsTest, ClosingWithChangesAsks) {
    window = new frmFlashCardSettings(ctx);
    pickerChooses(9);
    window->btnDisplay_Click(0);
    ctx.ui().queueAnswer(MsgResult::Cancel);
    // close() returns false when the window refuses to close, as it does after Cancel. The same
    // edit is then saved by the second close, answered with Yes.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->FieldCodes[0][0], 9) << "the edit stays";
    EXPECT_EQ(ctx.ui().shownKeys().value(0), QStringLiteral("TxtMsg_077"));
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(sim.cell(0, 0, 62), (Cell{9, 1, 2, 3}));
}

// Yes, then a save the unit does not take: the failure is shown and the window stays open with the
// chosen field.
TEST_F(ReportSettingsTest, AFailedSaveAfterYesIsToldAndKeepsTheWindow) {
    window = new frmFlashCardSettings(ctx);
    pickerChooses(9);
    window->btnDisplay_Click(0);
    // The unit stops only after the window has read its codes. A window whose read failed would
    // accept no edit and would close without asking, so the save would never be tried.
    sim.stopAnswering();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    EXPECT_FALSE(window->close());
    // The order matters: first the question about the changes, then the two messages of the write
    // that got no answer.
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtMsg_077"), QStringLiteral("TxtLink_HalfWay"), QStringLiteral("TxtMsg_006")}));
    EXPECT_EQ(window->FieldCodes[0][0], 9);
    // The window still holds the unsaved choice; from here the unit answers again, so TearDown
    // does not run against a silent one.
    sim.clearFaults();
}

} // namespace
