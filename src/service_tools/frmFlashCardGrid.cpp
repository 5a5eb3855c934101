/*
 * Shows the records of a report in a grid, lets the user choose its columns and takes the records
 * out to the clipboard or a CSV file. GridColumns is the shared state: the check boxes, the header
 * popup and the settings change its flags and widths, and ReloadGrid numbers the visible columns
 * and passes them to the model. A change of visibility therefore shows only after ReloadGrid. Copy
 * and export both start from ShownTable, so they follow the columns the model has now. Unload
 * stores the widths and the settings for the next opening.
 */
#include "service_tools/frmFlashCardGrid.h"

#include "core/AppContext.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "service_tools/GridCopy.h"
#include "service_tools/ReportWindowPlace.h"
#include "service_tools/ReportsKolva.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace tervo {

// The records of the open report as the grid shows them: one row per record, one grid column per
// visible report column; texts are made when a cell is shown.
class ReportRecordsModel : public QAbstractTableModel {
public:
    // Keeps a reference, not a copy: the reports object must exist for as long as cells are asked
    // for.
    ReportRecordsModel(const clsReportsKolva& reports, QObject* parent)
        : QAbstractTableModel(parent), reports_(reports) {}

    // Turns the column list round, from report column to grid place, into shown_, from grid place
    // to report column. If the report columns 0, 2 and 5 have the Ids 0, 1 and 2, shown_ becomes
    // {0, 2, 5}. Columns with a negative Id are left out. The reset makes the view drop what it
    // knew of the old columns.
    void setColumns(const ReportGridColumns& all, int gridColumns) {
        beginResetModel();
        // -1 marks a place that no column claims; header() and field() return an empty text for
        // it.
        shown_.assign(static_cast<std::size_t>(gridColumns), -1);
        for (int i = 0; i < ReportGridColumnCount; ++i) {
            const int id = all[static_cast<std::size_t>(i)].Id;
            if (id >= 0 && id < gridColumns)
                shown_[static_cast<std::size_t>(id)] = i;
        }
        // A copy, so later changes to the window's list do not reach the grid until the next call.
        columns_ = all;
        endResetModel();
    }

    // A table cell has no children, so a valid parent gives no rows; columnCount follows the same
    // rule.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : reports_.RecordCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        return text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The column captions are the model's own; the other orientation is left to the base
        // class.
        if (orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return header(section);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }

    // Also serves copying through ShownTable, so copied cells have the same formatted text as the
    // grid. A place without a field gives an empty text and the reports are not asked.
    QString text(int row, int column) const {
        const QString field = this->field(column);
        return field.isEmpty() ? QString() : reports_.RecordValueOf(row, field, QStringLiteral("formated"));
    }
    QString header(int column) const {
        // A column outside the grid and a place without a column both end as -1, so one test below
        // covers them.
        const int i = column >= 0 && column < columnCount() ? shown_[static_cast<std::size_t>(column)] : -1;
        return i < 0 ? QString() : columns_[static_cast<std::size_t>(i)].Caption;
    }
    QString field(int column) const {
        const int i = column >= 0 && column < columnCount() ? shown_[static_cast<std::size_t>(column)] : -1;
        return i < 0 ? QString() : columns_[static_cast<std::size_t>(i)].FieldName;
    }

private:
    const clsReportsKolva& reports_;
    ReportGridColumns columns_;
    std::vector<int> shown_;
};

namespace {

const QString FlashCardGridSection = QStringLiteral("report_mrp");
// Twips with the window frame included, which is why the constructor subtracts the frame. At 96
// dpi 10500 twips are 700 pixels.
constexpr int MinWidthTw = 10500;
constexpr int MinHeightTw = 5000;
constexpr int TabBarTw = 375;

// The smallest and largest row and column of the view's selection (the current cell when nothing is
// selected); nothing when there is neither.
struct CellRange {
    // -1 means that there is no cell; callers test r1 for it.
    int r1 = -1, r2 = -1, c1 = -1, c2 = -1;
};
// Gives the rectangle around the selected cells. The current cell is added whenever there is one,
// so it widens the range if it lies outside the selection: selected rows 3 to 5 with the current
// cell in row 8 give 3 to 8.
CellRange SelectionRange(const QTableView* view) {
    CellRange r;
    QModelIndexList cells = view->selectionModel()->selectedIndexes();
    const QModelIndex current = view->currentIndex();
    if (current.isValid())
        cells << current;
    for (const QModelIndex& i : cells) {
        // The minimum needs a first value, since -1 would win every comparison; the maximum can
        // start from -1 because rows are never negative.
        r.r1 = r.r1 < 0 ? i.row() : std::min(r.r1, i.row());
        r.r2 = std::max(r.r2, i.row());
        r.c1 = r.c1 < 0 ? i.column() : std::min(r.c1, i.column());
        r.c2 = std::max(r.c2, i.column());
    }
    return r;
}

} // namespace

// Makes its own reports object and hands it to ownReports_ once the other constructor is done.
// With the other constructor alone ownReports_ is not set, and the object stays the caller's.
frmFlashCardGrid::frmFlashCardGrid(AppContext& ctx, QWidget* parent)
    : frmFlashCardGrid(ctx, *new clsReportsKolva(ctx), parent) {
    ownReports_.reset(&reports_);
}

frmFlashCardGrid::frmFlashCardGrid(AppContext& ctx, clsReportsKolva& reports, QWidget* parent)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), reports_(reports) {
    // Makes it a window of its own even when it has a parent.
    setWindowFlag(Qt::Window);
    DesignWindow(this, WindowName::frmFlashCardGrid, 10000 - WindowFrameWidthTw, 8000 - WindowFrameHeightTw,
                 "frm_flashMMC_017");
    Place(tabData, this, "tabData", {100, 100, 9700, TabBarTw}, {}, Anchor::Width);
    SetTabCaptions(tabData, {"frm_flashMMC_017", "TxtQYR_007", "frm_flashMMC_021"});
    // The grid, the chart and the column page share one place; tabData_Click decides which of them
    // is visible.
    Place(gridRecords, this, "gridRecords", {100, 100 + TabBarTw, 9700, 4700}, {}, Anchor::Width | Anchor::Height);
    Place(chartRecords, this, "chartRecords", {100, 100 + TabBarTw, 9700, 4700}, {}, Anchor::Width | Anchor::Height);
    Place(frmColumns, this, "frmColumns", {100, 100 + TabBarTw, 9700, 3000}, "frm_flashMMC_016", Anchor::Width);
    // Eight boxes to a column: box 10 goes to column 10 / 8 = 1 and row 10 % 8 = 2, that is left
    // 3300 and top 960.
    for (int i = 0; i < ReportGridColumnCount; ++i)
        Place(Check1, i, frmColumns, "Check1", {150 + 3150 * (i / 8), 300 + 330 * (i % 8), 3000, 285});
    Place(frameInfo, this, "frameInfo", {100, 5300, 9700, 700}, Caption::Literal("Info"), Anchor::Bottom);
    Place(Label4, frameInfo, "Label4", {120, 240, 1400, 285}, "frm_flashMMC_025");
    Place(lblNumerID, frameInfo, "lblNumerID", {1560, 240, 2600, 285});
    Place(Label3, frameInfo, "Label3", {4300, 240, 1400, 285}, "frm_flashMMC_023");
    Place(lblName, frameInfo, "lblName", {5740, 240, 1900, 285});
    Place(Label2, frameInfo, "Label2", {120, 555, 1400, 285}, "frm_flashMMC_024");
    Place(lblSerial, frameInfo, "lblSerial", {1560, 555, 2600, 285});
    Place(Label1, frameInfo, "Label1", {4300, 555, 1400, 285}, Caption::Literal("Firmware:"));
    Place(lblFirmware, frameInfo, "lblFirmware", {5740, 555, 1900, 285});
    // The lower row of labels ends at 555 + 285 = 840 twips, below the 700 given above. With 900
    // the frame ends at 5300 + 900 = 6200, where frmExport begins.
    frameInfo->resize(frameInfo->width(), Twips(900));
    Place(frmExport, this, "frmExport", {100, 6200, 7000, 800}, "frm_flashMMC_018", Anchor::Bottom);
    Place(btnCopy, frmExport, "btnCopy", {120, 300, 2200, 375}, "frm_flashMMC_019");
    // Lies over btnCopy; CopyToClipboard shows one and hides the other.
    Place(progressCopy, frmExport, "progressCopy", {120, 360, 2200, 255});
    Place(lblSeparator, frmExport, "lblSeparator", {2500, 345, 1000, 285}, "frm_flashMMC_022");
    Place(txtSeparator, frmExport, "txtSeparator", {3600, 330, 500, 315});
    Place(btnExport, frmExport, "btnExport", {4300, 300, 2500, 375}, "frm_flashMMC_020");
    Place(btnClose, this, "btnClose", {8600, 6650, 1200, 375}, "Txt_Close", Anchor::Right | Anchor::Bottom);
    Place(lblFile, this, "lblFile", {7200, 6260, 2500, 285}, {}, Anchor::Width | Anchor::Bottom);
    txtSeparator->setText(QStringLiteral(";"));
    setMinimumSize(Twips(MinWidthTw - WindowFrameWidthTw), Twips(MinHeightTw - WindowFrameHeightTw));
    // The user sizes the window between its minimum and the screen.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    // Creates model_, which StoreColumnWidths reads, so it must come before the resize signal is
    // connected below.
    InitRecordsGrid();
    chartRecords->hide();

    // This signal comes from the mouse and not from setCurrentIndex, so tabData_Click can set the
    // tab without calling itself.
    connect(tabData, &QTabBar::tabBarClicked, this, &frmFlashCardGrid::tabData_Click);
    // clicked is not emitted by setChecked, so FillColumnChecks can set the boxes without running
    // Check1_Click.
    for (int i = 0; i < ReportGridColumnCount; ++i)
        connect(Check1[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this, i] { Check1_Click(i); });
    connect(btnCopy, &QPushButton::clicked, this, &frmFlashCardGrid::CopyToClipboard);
    connect(btnExport, &QPushButton::clicked, this, &frmFlashCardGrid::btnExport_Click);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The position is relative to the header: it gives the column as it is and is mapped to the
    // screen for the menu. Beside the last column the index is -1, which ShowColumnPopup turns
    // away.
    connect(gridRecords->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QHeaderView* header = gridRecords->horizontalHeader();
        ShowColumnPopup(header->logicalIndexAt(at), header->mapToGlobal(at));
    });
    connect(gridRecords->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { StoreColumnWidths(); });

    // Lets tabData_Click(0) below select the page without ReloadGrid; that call then clears the
    // flag. The model has no columns until ReloadGrid runs for the first time.
    GridLoading = true;
    LocaliseWindow(ctx_, this);
    LoadReportGridSettings();
    progressCopy->hide();
    BuildReportColumns(ctx_, GridColumns);
    // Needs both the stored visibility and the captions, so it follows the two calls that prepare
    // GridColumns.
    FillColumnChecks();
    tabData->setCurrentIndex(0);
    tabData_Click(0);
    setWindowTitle(windowTitle() + QStringLiteral(": ") + reports_.ReportFileName());
    // Hiding a tab keeps the numbers of the others, so the column page is still tab 2.
    tabData->setTabVisible(1, false);
}

frmFlashCardGrid::~frmFlashCardGrid() = default;

void frmFlashCardGrid::InitRecordsGrid() {
    model_ = new ReportRecordsModel(reports_, this);
    gridRecords->setModel(model_);
    // One unbroken block of cells, which is what the rectangle from SelectionRange can describe.
    gridRecords->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gridRecords->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRecords->setWordWrap(true);
    gridRecords->verticalHeader()->hide();
    gridRecords->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Without this policy the header does not emit the signal that opens the column popup.
    gridRecords->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the grid's keys before the grid handles them.
    gridRecords->installEventFilter(this);
}

void frmFlashCardGrid::LoadReportGridSettings() {
    LoadWindowPlace(ctx_, this, FlashCardGridSection, {2000, 2000, 8000, 10000}, MinWidthTw, MinHeightTw,
                    place_);
    txtSeparator->setText(
        ReadIni(ctx_, FlashCardGridSection, QStringLiteral("separator"), QStringLiteral(";")));
    // The columns of displays 5..8 start hidden at every opening.
    for (int i = FirstHiddenDisplayColumn; i <= LastHiddenDisplayColumn; ++i)
        SaveIni(ctx_, FlashCardGridSection, QStringLiteral("col_visible%1").arg(i), QStringLiteral("0"));
    // Runs after the zeros were written above, so the columns of that range come back hidden
    // whatever was stored at the last closing.
    for (int i = 0; i < ReportGridColumnCount; ++i) {
        ReportGridColumn& c = GridColumns[static_cast<std::size_t>(i)];
        // With nothing stored, column 0 gets 500 twips and the others 1500.
        c.Width = ReadIniNumber(ctx_, FlashCardGridSection, QStringLiteral("col_width%1").arg(i),
                                i == 0 ? 500 : 1500);
        // A missing entry counts as visible; any stored number but 1 hides the column.
        c.Visible = ReadIniNumber(ctx_, FlashCardGridSection, QStringLiteral("col_visible%1").arg(i), 1) == 1;
    }
}

void frmFlashCardGrid::SaveReportGridSettings() {
    SaveWindowPlace(ctx_, this, FlashCardGridSection, place_);
    SaveIni(ctx_, FlashCardGridSection, QStringLiteral("separator"), txtSeparator->text().trimmed());
    for (int i = 0; i < ReportGridColumnCount; ++i) {
        const ReportGridColumn& c = GridColumns[static_cast<std::size_t>(i)];
        SaveIni(ctx_, FlashCardGridSection, QStringLiteral("col_width%1").arg(i), QString::number(c.Width));
        SaveIni(ctx_, FlashCardGridSection, QStringLiteral("col_visible%1").arg(i),
                c.Visible ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Runs at every resize and once more in Unload. Id is the place in the grid, so columns without
// one, or with one beyond what the model has now, keep their width.
void frmFlashCardGrid::StoreColumnWidths() {
    for (ReportGridColumn& c : GridColumns)
        // Widths are kept in twips; a column the user did not resize keeps its stored figure.
        if (c.Id >= 0 && c.Id < model_->columnCount())
            c.Width = StoredTwips(c.Width).store(gridRecords->columnWidth(c.Id));
}

// Numbers the visible columns, rebuilds the model and sets widths and report labels. The window is
// disabled and the grid does not repaint meanwhile, so the half-built state is not shown.
void frmFlashCardGrid::ReloadGrid() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    gridRecords->setUpdatesEnabled(false);
    // Must come before the copy below, which needs the new Ids to set the widths.
    const int columns = NumberVisibleColumns(GridColumns);
    // Widths follow the columns; a resize signal while the model changes must not overwrite them.
    const ReportGridColumns kept = GridColumns;
    model_->setColumns(GridColumns, columns);
    // Each of these calls can emit sectionResized and so run StoreColumnWidths, which writes to
    // GridColumns. The loop therefore goes over the copy.
    for (const ReportGridColumn& c : kept)
        if (c.Id >= 0)
            gridRecords->setColumnWidth(c.Id, Twips(c.Width));
    // Puts back the widths from before the rebuild, undoing what the resize signals stored.
    for (std::size_t i = 0; i < kept.size(); ++i)
        GridColumns[i].Width = kept[i].Width;
    lblName->setText(reports_.txtName);
    lblFirmware->setText(reports_.txtFirmVers);
    lblSerial->setText(reports_.txtSerial);
    lblNumerID->setText(reports_.txtNumerID);
    lblFile->setText(reports_.ReportFileName());
    setEnabled(true);
    gridRecords->setUpdatesEnabled(true);
    // Qt stacks override cursors, so the one set at the start needs exactly one restore.
    QGuiApplication::restoreOverrideCursor();
}

// Used by tabData_Click to allow copying and exporting only while the grid page is open.
void frmFlashCardGrid::SetExportEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(frmExport), static_cast<QWidget*>(lblSeparator),
                       static_cast<QWidget*>(txtSeparator), static_cast<QWidget*>(btnCopy),
                       static_cast<QWidget*>(btnExport)})
        w->setEnabled(on);
}

// Switches the pages. Opening the grid page reloads it, which is how changes made with the check
// boxes reach the grid; the chart stays hidden on every tab.
void frmFlashCardGrid::tabData_Click(int tab) {
    // A click beside the tabs arrives as -1.
    if (tab < 0)
        return;
    tabData->setCurrentIndex(tab);
    gridRecords->setVisible(tab == 0);
    chartRecords->setVisible(false);
    frmColumns->setVisible(tab == 2);
    if (tab == 0) {
        // Skipped only while the constructor sets up the window.
        if (!GridLoading)
            ReloadGrid();
        SetExportEnabled(true);
    } else {
        // Filled again at each opening, because Visible can also be changed from the header popup.
        if (tab == 2)
            FillColumnChecks();
        SetExportEnabled(false);
    }
    GridLoading = false;
}

void frmFlashCardGrid::FillColumnChecks() {
    for (int i = 0; i < ReportGridColumnCount; ++i) {
        QCheckBox* box = Check1[static_cast<std::size_t>(i)];
        box->setText(GridColumns[static_cast<std::size_t>(i)].Caption);
        box->setChecked(GridColumns[static_cast<std::size_t>(i)].Visible);
    }
}

// Changes the flag only; the grid follows when its tab is clicked and ReloadGrid runs.
void frmFlashCardGrid::Check1_Click(int index) {
    GridColumns[static_cast<std::size_t>(index)].Visible = Check1[static_cast<std::size_t>(index)]->isChecked();
}

// Takes the column's place in the grid, not its index in GridColumns. The tervo:: prefix is needed
// because this method hides the free function of the same name; the two methods below do the same.
void frmFlashCardGrid::HideColumn(int intColumnIndex) {
    tervo::HideColumn(GridColumns, intColumnIndex);
}

void frmFlashCardGrid::ShowAllColumns() {
    tervo::ShowAllColumns(GridColumns);
}

void frmFlashCardGrid::HideAllColumns() {
    tervo::HideAllColumns(GridColumns);
}

ColumnPopupItems frmFlashCardGrid::columnPopup() {
    // The popup belongs to the main window; without one (tests of this window alone) the window makes
    // the same popup for itself.
    const ColumnPopupItems main = ctx_.mainWindow().ColumnPopup();
    if (main.menu != nullptr)
        return main;
    // Made at the first use and kept, so later popups reuse the same menu and actions. The window
    // is the menu's parent and deletes it.
    if (ownPopup_.menu == nullptr) {
        ownPopup_.menu = new QMenu(this);
        ownPopup_.menu->setObjectName(QStringLiteral("mnuKolumny"));
        const auto item = [this](const char* name, const char* text) {
            QAction* action = ownPopup_.menu->addAction(QString::fromLatin1(text));
            action->setObjectName(QString::fromLatin1(name));
            return action;
        };
        ownPopup_.hide = item("mnuHide", "Hide column");
        ownPopup_.showAll = item("mnuShowAll", "Show all columns");
        ownPopup_.hideAll = item("mnuHideAll", "Hide all columns");
    }
    return ownPopup_;
}

// Opens the popup for one grid column and returns its menu, or null when there is nothing to open.
QMenu* frmFlashCardGrid::ShowColumnPopup(int gridColumn, const QPoint& globalPos) {
    // Covers a click beside the columns, which gives -1, and column 0, which has no popup.
    if (gridColumn <= 0)
        return nullptr;
    const ColumnPopupItems popup = columnPopup();
    QMenu* menu = popup.menu;
    QAction* hide = popup.hide;
    QAction* showAll = popup.showAll;
    QAction* hideAll = popup.hideAll;
    if (menu == nullptr || hide == nullptr || showAll == nullptr || hideAll == nullptr)
        return nullptr;
    // The menu and its actions are used again at each opening. A connection left from an earlier
    // one would act as well, with the column of that earlier click.
    for (const QMetaObject::Connection& c : popupConnections_)
        disconnect(c);
    popupConnections_.clear();
    // Grid column 1 cannot be hidden from here; the other two actions stay available for it.
    hide->setEnabled(gridColumn != 1);
    popupConnections_ << connect(hide, &QAction::triggered, this, [this, gridColumn] { HideColumn(gridColumn); })
                      << connect(showAll, &QAction::triggered, this, [this] { ShowAllColumns(); })
                      << connect(hideAll, &QAction::triggered, this, [this] { HideAllColumns(); })
                      << connect(menu, &QMenu::aboutToHide, this, [this] {
                             for (const QMetaObject::Connection& c : popupConnections_)
                                 if (c)
                                     disconnect(c);
                             popupConnections_.clear();
                             // After the chosen item has run.
                             QMetaObject::invokeMethod(this, &frmFlashCardGrid::ReloadGrid, Qt::QueuedConnection);
                         });
    // popup() returns at once, while the menu is still open, so the connections are kept in a
    // member and not in this method.
    menu->popup(globalPos);
    return menu;
}

// Describes the grid as it is shown, for copying and export. Headers and fields are copied, but
// cells are fetched through a function when asked for, so the table must be used before the model
// changes its columns or goes away.
ReportTable frmFlashCardGrid::ShownTable() const {
    ReportTable t;
    for (int c = 0; c < model_->columnCount(); ++c) {
        t.headers << model_->header(c);
        t.fields << model_->field(c);
    }
    t.rows = model_->rowCount();
    const ReportRecordsModel* model = model_;
    t.cell = [model](int row, int column) { return model->text(row, column); };
    return t;
}

// Copies the rectangle around the selection, or the current cell alone. Without either it returns
// before anything is disabled.
void frmFlashCardGrid::CopyToClipboard() {
    const CellRange range = SelectionRange(gridRecords);
    if (range.r1 < 0)
        return;
    const OperationScope operation(ctx_, this);
    setEnabled(false);
    // The end is one past the last row, so the range is never empty: rows 3 to 5 give 3 to 6, and
    // row 0 alone gives 0 to 1. Qt would show 0 to 0 as a busy bar.
    progressCopy->setRange(range.r1, range.r2 + 1);
    progressCopy->setValue(range.r1);
    progressCopy->show();
    btnCopy->hide();
    // One call makes the whole text, so the bar goes straight from its start to its end.
    tervo::CopyToClipboard(ReportCopyText(ShownTable(), range.r1, range.r2, range.c1, range.c2));
    progressCopy->setValue(range.r2 + 1);
    progressCopy->hide();
    btnCopy->show();
    setEnabled(true);
}

// Proposes a name from the report and stores the user's choice in ExportPath. A cancelled dialog
// returns false and keeps the earlier path.
bool frmFlashCardGrid::SelectFileCSV() {
    const QString dir = reports_.ReportDirectory();
    const QString name = reports_.ReportFileName();
    // The last four characters, a dot and a three-letter extension, are cut off: "ABCD.XYZ" gives
    // "ABCD". For a name shorter than four the length is held at 0, because left() returns the
    // whole text for a negative one.
    const QString proposed = dir + u'/' + reports_.txtNumerID + u'_' + reports_.ReportSerialNo() + u'_' +
                             name.left(std::max<qsizetype>(0, name.size() - 4)) + QStringLiteral(".csv");
    const QString chosen = ctx_.ui().getSaveFileName(this, QString(), proposed, QStringLiteral("(*.csv)"));
    if (chosen.isEmpty())
        return false;
    ExportPath = chosen;
    return true;
}

// Writes the shown columns to ExportPath, which SelectFileCSV must have set. The selection limits
// the rows but not the columns. A report without rows returns false with no message.
bool frmFlashCardGrid::WriteReportCSV() {
    const ReportTable table = ShownTable();
    if (table.rows <= 0)
        return false;
    const CellRange range = SelectionRange(gridRecords);
    int r1 = range.r1;
    int r2 = range.r2;
    // A single row counts as no choice, since the current cell alone already gives one. With 100
    // records, row 4 alone exports rows 0 to 99, while rows 4 to 9 export just those six.
    if (r1 < 0 || r1 == r2) {
        r1 = 0;
        r2 = table.rows - 1;
    }
    QString error;
    // The last argument lets the export process events, so the window can repaint during a long
    // one.
    const bool written = ExportReportCsv(ctx_, ExportPath, txtSeparator->text(),
                                         {lblName->text(), lblSerial->text(), lblFirmware->text()}, reports_.records(),
                                         table.headers, table.fields, r1, r2, reports_.DecimalPoint(), error,
                                         [] { QCoreApplication::processEvents(); });
    if (!written)
        ctx_.ui().message("Don't access to folder or file!\r\n", ExportPath + QStringLiteral("\r\n") + error,
                          MsgButtons::Ok, MsgIcon::Critical);
    return written;
}

void frmFlashCardGrid::btnExport_Click() {
    if (!SelectFileCSV())
        return;
    const OperationScope operation(ctx_, this);
    // The export processes events while it writes; the disabled window keeps the user from
    // starting another export or changing the columns meanwhile.
    setEnabled(false);
    WriteReportCSV();
    setEnabled(true);
}

// Handles the grid's copy and select-all keys. Returning true ends the event there, so the view's
// own handling of the same key does not follow.
bool frmFlashCardGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gridRecords && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
        if (ctrl && (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert)) {
            CopyToClipboard();
            return true;
        }
        // Needs at least one row and two columns, because the selection starts at column 1: 100
        // rows and 6 columns select from (0, 1) to (99, 5).
        if (key->key() == Qt::Key_A && model_->rowCount() > 0 && model_->columnCount() > 1) {
            const QModelIndex from = model_->index(0, 1);
            const QModelIndex to = model_->index(model_->rowCount() - 1, model_->columnCount() - 1);
            // The current cell is moved into the block first. SelectionRange adds it to the
            // selection, so one left in column 0 would bring that column into the copy.
            gridRecords->setCurrentIndex(from);
            gridRecords->selectionModel()->select(QItemSelection(from, to), QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return ServiceWindow::eventFilter(watched, event);
}

// The widths are taken from the grid before saving, because SaveReportGridSettings writes what
// GridColumns holds.
bool frmFlashCardGrid::Unload(bool) {
    StoreColumnWidths();
    SaveReportGridSettings();
    emit Closed();
    return true;
}

} // namespace tervo
