/*
 * Lists the report files of a folder in a table and opens the chosen one in a modal grid window.
 * RefreshReportList has the report reader load the folder, and FillReportList turns its entries
 * into rows; a click on a row sets SelectedRow, which btnOpenReport_Click turns into the reader's
 * current report before loading its records. The grid window reads through the same reader,
 * cReports_, so the reader has to outlive it. When the grid window closes, its Closed signal
 * queues a new listing. Busy and Done bracket the slow steps and must stay paired.
 */
#include "service_tools/frmFlashCardReports.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "service_tools/ReportWindowPlace.h"
#include "service_tools/ReportsKolva.h"
#include "service_tools/frmFlashCardGrid.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace tervo {

namespace {

const QString FlashCardReportsSection = QStringLiteral("FlashCard");
constexpr int FlashCardReportsMinWidthTw = 8000;
constexpr int FlashCardReportsMinHeightTw = 4000;
constexpr int Columns = 8;

} // namespace

frmFlashCardReports::frmFlashCardReports(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    setWindowFlag(Qt::Window);
    DesignWindow(this, WindowName::frmFlashCardReports, 10000 - WindowFrameWidthTw, 6000 - WindowFrameHeightTw,
                 "frm_flashMMC_001");
    Place(frmReports, this, "frmReports", {120, 60, 9500, 4700}, "frm_flashMMC_002", Anchor::Width | Anchor::Height);
    Place(txtDirSelect, frmReports, "txtDirSelect", {150, 330, 5800, 315}, {}, Anchor::Width);
    Place(btnDirSelect, frmReports, "btnDirSelect", {6100, 300, 1500, 375}, "frm_flashMMC_003", Anchor::Right);
    Place(btnDirRefresh, frmReports, "btnDirRefresh", {7750, 300, 1500, 375}, "Txt_Refresh", Anchor::Right);
    Place(gridReports, frmReports, "gridReports", {150, 825, 9100, 3200}, {}, Anchor::Width | Anchor::Height);
    Place(btnOpenReport, frmReports, "btnOpenReport", {150, 4175, 1500, 375}, "frm_flashMMC_004", Anchor::Bottom);
    Place(btnCancel, this, "btnCancel", {8100, 4900, 1500, 375}, "Txt_Close", Anchor::Right | Anchor::Bottom);
    Place(lblInfo, this, "lblInfo", {120, 4945, 6000, 285}, {}, Anchor::Width | Anchor::Bottom);
    txtDirSelect->setText(QStringLiteral("---"));
    lblInfo->hide();
    setMinimumSize(Twips(FlashCardReportsMinWidthTw - WindowFrameWidthTw),
                   Twips(FlashCardReportsMinHeightTw - WindowFrameHeightTw));
    // The user sizes the window between its minimum and the screen.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    gridReports->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridReports->setSelectionMode(QAbstractItemView::SingleSelection);
    gridReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridReports->setWordWrap(true);
    gridReports->verticalHeader()->hide();
    gridReports->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    connect(btnDirSelect, &QPushButton::clicked, this, &frmFlashCardReports::btnDirSelect_Click);
    connect(btnDirRefresh, &QPushButton::clicked, this, &frmFlashCardReports::btnDirRefresh_Click);
    connect(btnOpenReport, &QPushButton::clicked, this, &frmFlashCardReports::btnOpenReport_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(gridReports, &QTableWidget::cellClicked, this, [this](int row) { SelectedRow = row + 1; });
    connect(gridReports, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        SelectedRow = row + 1;
        btnOpenReport_Click();
    });
    connect(gridReports->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { SelectedRow = 0; });
    connect(gridReports->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Widths are kept in twips; a column the user did not resize keeps its stored figure.
        if (column >= 0 && column < Columns) {
            int& width = ColumnWidths[static_cast<std::size_t>(column)];
            width = StoredTwips(width).store(size);
        }
    });

    LocaliseWindow(ctx_, this);
    LoadReportListSettings();
    cReports_ = std::make_unique<clsReportsKolva>(ctx_);
    InicializingGrid();
}

// Child widgets are deleted by the QWidget base destructor, after the members of this class, so
// without the explicit delete a grid window parented here could outlive cReports_. A null grid_ is
// fine, as deleting null does nothing.
frmFlashCardReports::~frmFlashCardReports() {
    // The grid window reads through the reader; it goes first.
    delete grid_.data();
}

void frmFlashCardReports::showEvent(QShowEvent* event) {
    ServiceWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Listed once the window is on the screen, so that its messages appear over it.
    QMetaObject::invokeMethod(this, &frmFlashCardReports::RefreshReportList, Qt::QueuedConnection);
}

void frmFlashCardReports::LoadReportListSettings() {
    LoadWindowPlace(ctx_, this, FlashCardReportsSection, {}, FlashCardReportsMinWidthTw,
                    FlashCardReportsMinHeightTw, place_);
    // The keys run from col_width_0 to col_width_7; the row-number column defaults to 500 twips,
    // the others to 1500.
    for (int c = 0; c < Columns; ++c)
        ColumnWidths[static_cast<std::size_t>(c)] = ReadIniNumber(
            ctx_, FlashCardReportsSection, QStringLiteral("col_width_%1").arg(c), c == 0 ? 500 : 1500);
}

void frmFlashCardReports::SaveReportListSettings() {
    SaveWindowPlace(ctx_, this, FlashCardReportsSection, place_);
    for (int c = 0; c < Columns; ++c)
        SaveIni(ctx_, FlashCardReportsSection, QStringLiteral("col_width_%1").arg(c),
                QString::number(ColumnWidths[static_cast<std::size_t>(c)]));
}

// Empties the table and sets its headings and widths again, because clear() drops the header texts
// together with the cells.
void frmFlashCardReports::InicializingGrid() {
    gridReports->setEnabled(false);
    gridReports->clear();
    gridReports->setColumnCount(Columns);
    gridReports->setRowCount(0);
    QStringList headers{QStringLiteral("#")};
    // Builds frm_flashMMC_008 to frm_flashMMC_014, the number padded to three digits: seven
    // headings that with "#" make the eight columns.
    for (int k = 8; k <= 14; ++k)
        headers << ctx_.text(QStringLiteral("frm_flashMMC_%1").arg(k, 3, 10, QLatin1Char('0')));
    gridReports->setHorizontalHeaderLabels(headers);
    // setColumnWidth makes the header emit sectionResized, and the handler connected in the
    // constructor writes into ColumnWidths during this loop; the copy keeps the loop's figures as
    // loaded.
    const std::array<int, 8> widths = ColumnWidths;
    for (int c = 0; c < Columns; ++c)
        gridReports->setColumnWidth(c, Twips(widths[static_cast<std::size_t>(c)]));
    gridReports->setEnabled(true);
}

// Qt keeps override cursors on a stack, so a Busy without its Done would leave the wait cursor on
// for the whole application and this window disabled. Code between the two must not return early.
void frmFlashCardReports::Busy(const QString& key) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    lblInfo->setText(ctx_.text(key));
    lblInfo->show();
    setEnabled(false);
}

void frmFlashCardReports::Done() {
    lblInfo->clear();
    lblInfo->hide();
    setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void frmFlashCardReports::RefreshReportList() {
    // A queued call, from the first show or from the grid's Closed signal, can arrive after Unload
    // has released the reader.
    if (!cReports_)
        return;
    const OperationScope operation(ctx_, this);
    Busy(QStringLiteral("frm_flashMMC_005"));
    InicializingGrid();
    // The old rows are gone, so a kept selection could point at a different report in the new
    // list.
    SelectedRow = 0;
    // Lets the text and the emptied table be painted before the folder is read in this same call.
    // The window is already disabled, so clicks handled here do not reach its buttons.
    QCoreApplication::processEvents();
    txtDirSelect->setText(cReports_->ReportDirectory());
    if (!cReports_->LoadReportsFromDirectory()) {
        ctx_.ui().messageKey(QStringLiteral("frm_flashMMC_006"), MsgButtons::Ok, MsgIcon::Information);
    } else if (cReports_->ReportCount() > 0) {
        btnOpenReport->setEnabled(true);
        FillReportList();
    } else {
        ctx_.ui().messageKey(QStringLiteral("frm_flashMMC_007"), MsgButtons::Ok, MsgIcon::Information);
        btnOpenReport->setEnabled(false);
    }
    Done();
}

// The reader answers for one current report at a time, so setReportIndex has to come before the
// getters. The index is left on the last row, and btnOpenReport_Click therefore sets it again.
void frmFlashCardReports::FillReportList() {
    clsReportsKolva& r = *cReports_;
    const QLocale locale;
    // QLocale gives the decimal point as a string, while ReportSizeText is passed a single
    // character: the first one, or a full stop when the string is empty.
    const QString point = locale.decimalPoint();
    gridReports->setRowCount(r.ReportCount());
    for (int i = 0; i < r.ReportCount(); ++i) {
        r.setReportIndex(i);
        // Same order as the headings in InicializingGrid; the loop below indexes this list by
        // column and needs all eight texts.
        const QStringList texts{QString::number(i + 1),
                                r.ReportFileName(),
                                locale.toString(r.ReportFileCreate(), QLocale::ShortFormat),
                                ReportSizeText(r.ReportFileSize(), point.isEmpty() ? QChar(u'.') : point.front()),
                                QString::number(static_cast<qint64>(r.ReportRecordsCount())),
                                r.ReportRecordsStart(),
                                r.ReportRecordsEnd(),
                                r.ReportSerialNo()};
        // A damaged file is drawn in red, its reason in the tool tip of every cell of its row.
        const ReportFileEntry& e = r.entry(i);
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (e.Damaged) {
                item->setForeground(QColor(Qt::red));
                item->setToolTip(e.DamageReason);
            }
            gridReports->setItem(i, c, item);
        }
    }
}

// The folder comes back through txtDirSelect, read once the modal window has returned.
// RefreshReportList then writes the reader's own folder into the box.
void frmFlashCardReports::btnDirSelect_Click() {
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(WindowName::frmDirSelect, ShowStyle::Modal, this);
    cReports_->setReportDirectory(txtDirSelect->text());
    RefreshReportList();
}

void frmFlashCardReports::btnDirRefresh_Click() {
    RefreshReportList();
}

// Works in two stages: the block loads the report and prepares the grid window while this window
// is disabled, and the modal window is opened after Done and the end of the operation scope.
// Opened inside the block, it would run with the wait cursor still set.
void frmFlashCardReports::btnOpenReport_Click() {
    if (grid_)
        return;
    bool opened = false;
    {
        const OperationScope operation(ctx_, this);
        Busy(QStringLiteral("frm_flashMMC_037"));
        // A row outside the list (the header, nothing clicked, a list that has changed) opens nothing.
        if (SelectedRow >= 1 && SelectedRow <= cReports_->ReportCount()) {
            // Grid rows count from 1 and reports from 0: SelectedRow 3 opens report 2.
            cReports_->setReportIndex(SelectedRow - 1);
            const ReportFileEntry& e = cReports_->entry(SelectedRow - 1);
            if (e.Damaged) {
                // Its records would be wrong or missing: the user is told why instead.
                ctx_.ui().messageWithKeys(QStringLiteral("frm_flashMMC_049"),
                                          ctx_.text(QStringLiteral("frm_flashMMC_049")) + QStringLiteral("\n") +
                                              e.FileName + QStringLiteral("\n") + e.DamageReason,
                                          QString(), windowTitle(), MsgButtons::Ok, MsgIcon::Critical);
            } else if (cReports_->LoadReportValues()) {
                // The cast gives null when the registry returns no window of this class; opened
                // then stays false and nothing is shown. ReloadGrid has to come after
                // LoadReportValues, whose records it shows.
                grid_ = qobject_cast<frmFlashCardGrid*>(ctx_.windows().load(WindowName::frmFlashCardGrid, this));
                if (grid_) {
                    grid_->ReloadGrid();
                    // The folder is listed again once the grid window has closed.
                    connect(grid_, &frmFlashCardGrid::Closed, this, &frmFlashCardReports::RefreshReportList,
                            Qt::QueuedConnection);
                    opened = true;
                }
            } else {
                ctx_.ui().messageKey(QStringLiteral("frm_flashMMC_038"), MsgButtons::Ok, MsgIcon::Critical);
            }
        }
        Done();
    }
    if (opened)
        ctx_.windows().open(WindowName::frmFlashCardGrid, ShowStyle::Modal, this);
}

// Closing is not refused. While grid_ still points to a window the reader is kept, and the
// destructor then deletes that window before the members go.
bool frmFlashCardReports::Unload(bool) {
    if (grid_)
        grid_->CloseByProgram();
    // The grid reads through the reader until the registry has deleted it: then the reader goes with
    // this window.
    if (!grid_)
        cReports_.reset();
    SaveReportListSettings();
    return true;
}

} // namespace tervo
