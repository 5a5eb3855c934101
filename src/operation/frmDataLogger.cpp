/*
 * Downloads the memory of the unit's data logger, keeps its sessions in a local database and shows
 * them as a session list, a paged chart and a record table, with export to CSV. A download goes
 * into RawMemory, is decoded block by block into decoded_ and is stored under the unit's serial
 * number; the session list is then reloaded from the database. The chart, the table and the export
 * share selectedSession_, a row number from 1 with 0 for none, and go through SessionDataLoad.
 * runFlag_ marks a download or save that can be stopped, and clearing it is the stop request.
 */
#include "operation/frmDataLogger.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace tervo {

namespace {

const QString DataLoggerSection = QStringLiteral("data_logger");
// The smallest window size in twips. The constructor lays out the controls for exactly this size,
// and the anchors stretch them from there.
constexpr int MinWidthTw = 11000;
constexpr int MinHeightTw = 7000;
// Sessions that started before this day were logged by units that only logged oxygen.
const QDate OxygenOnlyUntil(2012, 8, 15);
// Pump events every so many records of a save, so that the stop button can be clicked.
constexpr qint64 EventsEvery = 64;
// The time axis names at most so many points of a page, so that its labels stay readable.
constexpr int TimeAxisLabels = 8;

// Shows the hourglass for the life of the object.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. The destructor gives it
    // on early returns too, and objects may be nested.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away one that another object had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Makes a centred table item that the user cannot edit. The item has no owner until the caller
// hands it to the table with setItem.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// The records of the loaded session as the records tab shows them: number, time, value with its
// unit, status. The texts are made only for the rows the view draws, so that a session of hundreds
// of thousands of records costs no more than its records.
class LoggerRecordModel : public QAbstractTableModel {
public:
    // The context is kept for formatting the raw values; the parent owns the model.
    LoggerRecordModel(AppContext& ctx, QObject* parent) : QAbstractTableModel(parent), ctx_(ctx) {}

    // Keeps the pointer and copies no record, so the source must outlive its use here. Whoever
    // empties or refills the source sets nullptr first, which makes the table empty. The reset
    // tells the view to drop what it knows of the old rows.
    void setRecords(const LoggerRecordSource* records, const QString& unit, const QString& statusOff) {
        beginResetModel();
        records_ = records;
        unit_ = unit;
        statusOff_ = statusOff;
        endResetModel();
    }
    // The number of captions is also the number of columns, so the table has none until this has
    // been called.
    void setCaptions(const QStringList& captions) {
        captions_ = captions;
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(captions_.size()) - 1);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat: a valid parent has no rows under it, as Qt expects of a table model.
        return parent.isValid() || records_ == nullptr ? 0 : static_cast<int>(records_->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(captions_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || records_ == nullptr || index.row() >= records_->size())
            return {};
        // Answered before the record is fetched, so that asking for the alignment costs no read.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role != Qt::DisplayRole)
            return {};
        // The source may fail to deliver a record; its cells then stay empty.
        const std::optional<LoggerRecord> record = records_->at(index.row());
        if (!record)
            return {};
        const LoggerRecord& r = *record;
        switch (index.column()) {
        case 0:
            // The number is the place in the session counted from 1, not a figure taken from the
            // record.
            return QString::number(index.row() + 1);
        case 1:
            return frmDataLogger::DisplayTime(r.time);
        case 2:
            // A record the logger kept without a value shows as such, not as a number.
            if (!r.value)
                return QStringLiteral("---");
            return FormatRawValue(ctx_, r.valueOrNoValue(), r.decimalCode) + u' ' + unit_;
        case 3:
            // Status 1 shows as dashes; any other status shows the text given to setRecords.
            return r.status == 1 ? QStringLiteral("---") : statusOff_;
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
            return captions_.at(section);
        // Other roles, the vertical header and sections without a caption get Qt's default answer.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    AppContext& ctx_;
    // Not owned; nullptr means that no session is shown.
    const LoggerRecordSource* records_ = nullptr;
    QString unit_;
    QString statusOff_;
    QStringList captions_;
};

// The database object gets a name made from the window's own address in hexadecimal, so two
// windows open together have different names. Widgets and connections come first and Form_Load
// last, since it fills the controls made here.
frmDataLogger::frmDataLogger(AppContext& ctx, QWidget* parent)
    : ServiceWindow(ctx, parent, OnClose::Nothing),
      db_(QStringLiteral("datalogger_%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {
    DesignWindow(this, WindowName::frmDataLogger, MinWidthTw, MinHeightTw, "txtPaDr_001");
    Place(tabData, this, "tabData", {70, 60, MinWidthTw - 390, MinHeightTw - 1450}, {}, Anchor::Width | Anchor::Height);
    // Wraps a widget in a tab page with an even margin. The layout makes the page the parent of
    // the widget, which was first created under the window.
    auto page = [this](QWidget* content) {
        auto* p = new QWidget(tabData);
        auto* layout = new QVBoxLayout(p);
        layout->setContentsMargins(Twips(100), Twips(100), Twips(100), Twips(100));
        layout->addWidget(content);
        return p;
    };
    gridSession = new QTableWidget(this);
    gridSession->setObjectName(QStringLiteral("gridSession"));
    gridRecords = new QTableView(this);
    gridRecords->setObjectName(QStringLiteral("gridRecords"));
    // The view is the model's parent, so the model goes away with it.
    recordModel_ = new LoggerRecordModel(ctx_, gridRecords);
    gridRecords->setModel(recordModel_);

    chart_ = new QChart();
    chart_->legend()->hide();
    // The value axis writes its numbers as the user writes numbers (a decimal comma where the locale
    // has one), as the grid and the export do.
    chart_->setLocalizeNumbers(true);
    chart_->setLocale(QLocale());
    series_ = new QLineSeries(chart_);
    chart_->addSeries(series_);
    axisX_ = new QCategoryAxis(chart_);
    // Places a label at its point instead of in the middle of a category, which LabelTimeAxis
    // relies on.
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisY_ = new QValueAxis(chart_);
    axisX_->setTitleVisible(true);
    // Both axes must belong to the chart before the series can be attached to them.
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisX_);
    series_->attachAxis(axisY_);
    // The view takes ownership of the chart, and with it of the series and axes.
    chartRecords = new QChartView(chart_, this);
    chartRecords->setObjectName(QStringLiteral("chartRecords"));
    scrollChart = new QScrollBar(Qt::Horizontal, this);
    scrollChart->setObjectName(QStringLiteral("scrollChart"));
    auto* chartPage = page(chartRecords);
    chartPage->layout()->addWidget(scrollChart);

    // The order fixes the tab numbers used elsewhere: 0 for sessions, 1 for the chart and 2 for
    // records. tabData_Click and btnRead_Click must change with it.
    tabData->addTab(page(gridSession), QString());
    tabData->addTab(chartPage, QString());
    tabData->addTab(page(gridRecords), QString());
    SetTabCaptions(tabData->tabBar(), {"txtPaDr_026", "txtPaDr_027", "txtPaDr_028"});

    // The tabs start at 60 and are 7000 - 1450 = 5550 high at the smallest size, so they end at
    // 5610; 100 below that gives 5710.
    const int buttonsTop = 60 + MinHeightTw - 1450 + 100;
    Place(btnRead, this, "btnRead", {70, buttonsTop, 1800, 420}, "txtPaDr_004", Anchor::Bottom);
    Place(btnExport, this, "btnExport", {1970, buttonsTop, 1800, 420}, "txtPaDr_005", Anchor::Bottom);
    Place(btnClose, this, "btnClose", {MinWidthTw - 1500 - 320, buttonsTop, 1500, 420}, "Txt_Close",
          Anchor::Right | Anchor::Bottom);
    Place(ProgressBar1, this, "ProgressBar1", {3870, buttonsTop + 20, 5000, 300}, {}, Anchor::Width | Anchor::Bottom);
    Place(lblInfo, this, "lblInfo", {3870, buttonsTop + 420, 5000, 285}, Caption::Literal("---"),
          Anchor::Width | Anchor::Bottom);
    ProgressBar1->setTextVisible(false);

    connect(btnRead, &QPushButton::clicked, this, &frmDataLogger::btnRead_Click);
    connect(btnExport, &QPushButton::clicked, this, &frmDataLogger::btnExport_Click);
    connect(btnClose, &QPushButton::clicked, this, &frmDataLogger::btnClose_Click);
    connect(tabData, &QTabWidget::currentChanged, this, [this] { tabData_Click(); });
    connect(scrollChart, &QScrollBar::valueChanged, this, &frmDataLogger::scrollChart_Change);
    // Qt counts rows from 0, gridSession_Click from 1, as its 0 stands for no session.
    connect(gridSession, &QTableWidget::cellClicked, this, [this](int row) { gridSession_Click(row + 1); });
    connect(gridSession->verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int row) { gridSession_Click(row + 1); });
    // A click on a column header clears the selection.
    connect(gridSession->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { gridSession_Click(0); });

    // The filters let eventFilter see the grids lose focus, which is when their column widths are
    // taken over.
    gridSession->installEventFilter(this);
    gridRecords->installEventFilter(this);

    // Must come before Form_Load, since LoadLoggerSettings raises a stored size to this minimum.
    // The maximum is lifted so that the window can grow.
    setMinimumSize(Twips(MinWidthTw), Twips(MinHeightTw));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    lblInfo->hide();
    Form_Load();
}

frmDataLogger::~frmDataLogger() = default;

QString frmDataLogger::Key(const char* key) const {
    return ctx_.text(QString::fromLatin1(key));
}

QString frmDataLogger::DatabasePath() const {
    return ctx_.get<CoreState>().DataFolder + u'/' + LoggerDatabase::FileName();
}

QString frmDataLogger::DisplayTime(const QDateTime& time) {
    return LoggerDisplayTime(time, QLocale());
}

// Sets up in an order the steps depend on: settings before the grids, which take their column
// widths from them, and the unit's memory size before the title that shows it. WindowLoaded stays
// false until the end, so tab and scroll signals raised on the way load no view.
void frmDataLogger::Form_Load() {
    const OperationScope operation(ctx_, this);
    WindowLoaded = false;
    InitDatabase();
    LoadLoggerSettings();
    InitGridColumns();
    PrepareSessionGrid();
    PrepareRecordGrid();
    ResetChart();

    // The unit's memory size and serial number, when there is a link at all: the window also opens
    // without one, to show what is stored. A read that is not answered leaves its value unknown.
    const bool linked = !UnitLinkFailed(ctx_);
    bool serialKnown = false;
    if (linked) {
        // Without an answer memorySizeByte_ keeps its former value, and the title leaves the size
        // out unless it is above 0.
        if (const CellRead size = ReadCell(ctx_, 14); size.ok)
            memorySizeByte_ = size.d[0];
        serialKnown = KnowUnitSerial(false); // a serial number not read is told once the window stands
    }
    LocaliseDataLogger();

    selectedSession_ = 0;
    tabData->setCurrentIndex(0);
    // With WindowLoaded still false this counts as tab 0 and loads nothing.
    tabData_Click();
    GridSessionReload();
    WindowLoaded = true;
    UpdateLoggerButtons();
    if (linked && !serialKnown)
        ctx_.ui().messageKey(QStringLiteral("txtPaDr_039"), MsgButtons::Ok, MsgIcon::Warning);
}

// The serial number is read until it is known once and then kept for the life of the window. A
// text that is not an unsigned number counts as not read: "00012345" gives 12345, while an empty
// text gives nothing and is tried again at the next call. The argument decides only whether a
// failure is told.
bool frmDataLogger::KnowUnitSerial(bool tell) {
    if (!unitSerial_) {
        const SerialNumberRead serial = ReadSerialNumber(ctx_);
        bool number = false;
        const quint32 value = serial.text.toUInt(&number);
        if (serial.ok && number)
            unitSerial_ = value;
    }
    if (!unitSerial_ && tell)
        ctx_.ui().messageKey(QStringLiteral("txtPaDr_039"), MsgButtons::Ok, MsgIcon::Warning);
    return unitSerial_.has_value();
}

// A failure is told and not passed on. ResultSaveToDataBase tries to open the database again when
// there are records to store.
void frmDataLogger::InitDatabase() {
    // The database is created on first use; the window opens either way.
    if (!db_.DB_Initialize(DatabasePath()))
        ctx_.ui().message("Database Disconnect!\n", DatabasePath() + u'\n' + db_.lastError());
}

// Needs the memory size, so Form_Load calls it after reading the unit.
void frmDataLogger::LocaliseDataLogger() {
    QString title = Key("txtPaDr_001");
    if (memorySizeByte_ > 0)
        title += QStringLiteral(" (") + Key("txtPaDr_003") + u' ' + QString::number(memorySizeByte_) + u')';
    SetCaption(this, Caption::Literal(title));
    LocaliseWindow(ctx_, this);
    // Takes away the dashes the label was created with.
    lblInfo->clear();
}

// Fills in captions and field names only, leaving the widths from LoadLoggerSettings untouched.
// The order of the entries is the column order that GridSessionReload and LoggerRecordModel::data
// count on.
void frmDataLogger::InitGridColumns() {
    const std::array<QString, SessionColumnCount> sessionCaptions{
        QStringLiteral("#"),  Key("Txt_StatusSerialNo"), Key("txtPaDr_031"), Key("txtPaDr_032"),
        Key("txtPaDr_033"),   Key("txtPaDr_034") + QStringLiteral(" [s]"),   Key("txtPaDr_035")};
    const std::array<const char*, SessionColumnCount> sessionFields{"S_NO",  "SERIAL_NO", "DATE_START", "DATE_END",
                                                                    "COUNT", "AVR",       "TYPE"};
    for (int c = 0; c < SessionColumnCount; ++c) {
        SessionColumns[c].caption = sessionCaptions[c];
        SessionColumns[c].fieldName = QString::fromLatin1(sessionFields[c]);
    }
    const std::array<QString, RecordColumnCount> recordCaptions{QStringLiteral("#"), Key("frm_flashMMC_026"),
                                                                Key("Txt_Results_001"), Key("frm_flashMMC_027")};
    const std::array<const char*, RecordColumnCount> recordFields{"R_ID", "R_DATE_TIME", "R_VALUE", "R_STATUS"};
    for (int c = 0; c < RecordColumnCount; ++c) {
        RecordColumns[c].caption = recordCaptions[c];
        RecordColumns[c].fieldName = QString::fromLatin1(recordFields[c]);
    }
}

// ---- Settings ----

void frmDataLogger::LoadLoggerSettings() {
    // A setting that is missing or is not a whole number gives the fallback, so a damaged entry
    // does not stop the window from opening.
    auto number = [this](const QString& key, int fallback) {
        bool ok = false;
        const int v = ReadIni(ctx_, DataLoggerSection, key, QString::number(fallback)).toInt(&ok);
        return ok ? v : fallback;
    };
    const int left = number(QStringLiteral("form_left"), 2000);
    const int top = number(QStringLiteral("form_top"), 2000);
    const int height = number(QStringLiteral("form_height"), 6000);
    const int width = number(QStringLiteral("form_width"), 10000);
    const int state = number(QStringLiteral("form_state"), 0);
    // The shown size is never below the minimum. The default width of 10000 twips, for instance,
    // is less than the minimum of 11000, so the window opens at the minimum. place_ is kept
    // because SaveLoggerSettings uses it to turn the final place back into stored figures.
    place_ = {StoredTwips(left), StoredTwips(top), StoredTwips(width, std::max(Twips(width), minimumWidth())),
              StoredTwips(height, std::max(Twips(height), minimumHeight()))};
    move(place_.left.pixels(), place_.top.pixels());
    resize(place_.width.pixels(), place_.height.pixels());
    // Set after move and resize, so that a maximised window has its normal place to return to.
    if (state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (state == 1)
        setWindowState(Qt::WindowMinimized);
    // Widths are stored in twips under the column's index, so moving a column in the list would
    // give it another one's width. The number column starts narrow.
    for (int c = 0; c < SessionColumnCount; ++c)
        SessionColumns[c].width = number(QStringLiteral("col_width_session%1").arg(c), c == 0 ? 500 : 2500);
    for (int c = 0; c < RecordColumnCount; ++c)
        RecordColumns[c].width = number(QStringLiteral("col_width_record%1").arg(c), c == 0 ? 500 : 2500);
}

// Takes the widths now on screen into the settings. The bound on columnCount matters at the start:
// the grid has no columns yet when PrepareSessionGrid first calls this, so the widths just loaded
// are not overwritten.
void frmDataLogger::gridSession_LostFocus() {
    for (int c = 0; c < SessionColumnCount && c < gridSession->columnCount(); ++c)
        SessionColumns[c].width = StoredTwips(SessionColumns[c].width).store(gridSession->columnWidth(c));
}

// Works like the session grid's method; here the model has no columns until its captions are set,
// which protects the loaded widths in the same way.
void frmDataLogger::gridRecords_LostFocus() {
    for (int c = 0; c < RecordColumnCount && c < recordModel_->columnCount(); ++c)
        RecordColumns[c].width = StoredTwips(RecordColumns[c].width).store(gridRecords->columnWidth(c));
}

// Only watches: the event still goes to the base class, so the grids handle their focus as usual.
bool frmDataLogger::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == gridSession)
            gridSession_LostFocus();
        else if (watched == gridRecords)
            gridRecords_LostFocus();
    }
    return ServiceWindow::eventFilter(watched, event);
}

// Takes the column widths first, as a grid that still has the focus has not handed over its latest
// ones.
void frmDataLogger::SaveLoggerSettings() {
    gridSession_LostFocus();
    gridRecords_LostFocus();
    // The numbers are those LoadLoggerSettings understands: 2 maximised, 1 minimised, 0 normal.
    const int state = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    SaveIni(ctx_, DataLoggerSection, QStringLiteral("form_state"), QString::number(state));
    // Place and size are stored only for a normal window. Those of a maximised one would replace
    // the normal place it should return to.
    if (state == 0) {
        SaveIni(ctx_, DataLoggerSection, QStringLiteral("form_left"),
                QString::number(place_.left.store(x())));
        SaveIni(ctx_, DataLoggerSection, QStringLiteral("form_top"), QString::number(place_.top.store(y())));
        SaveIni(ctx_, DataLoggerSection, QStringLiteral("form_height"),
                QString::number(place_.height.store(height())));
        SaveIni(ctx_, DataLoggerSection, QStringLiteral("form_width"),
                QString::number(place_.width.store(width())));
    }
    for (int c = 0; c < SessionColumnCount; ++c)
        SaveIni(ctx_, DataLoggerSection, QStringLiteral("col_width_session%1").arg(c),
                QString::number(SessionColumns[c].width));
    for (int c = 0; c < RecordColumnCount; ++c)
        SaveIni(ctx_, DataLoggerSection, QStringLiteral("col_width_record%1").arg(c),
                QString::number(RecordColumns[c].width));
}

// The settings are stored on the way out, and the answer is true in each case, so this window
// raises no objection to being closed.
bool frmDataLogger::Unload(bool) {
    // The base refuses the user's close while an operation of this window runs; the program's busy
    // flag is no reason to stay open, as another window's reading holds it for as long as it reads.
    SaveLoggerSettings();
    return true;
}

// ---- Grids and chart ----

template <std::size_t N>
void frmDataLogger::PrepareGrid(QTableWidget* grid, const std::array<GridColumnSetting, N>& columns) {
    // Empties the grid and builds it again from the column settings: captions first, then widths
    // converted from twips to pixels. Items and rows are gone afterwards, so the caller has to
    // fill the grid anew.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(static_cast<int>(N));
    QStringList captions;
    for (const GridColumnSetting& c : columns)
        captions << c.caption;
    grid->setHorizontalHeaderLabels(captions);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    for (std::size_t c = 0; c < N; ++c)
        grid->setColumnWidth(static_cast<int>(c), Twips(columns[c].width));
}

void frmDataLogger::PrepareSessionGrid() {
    // The widths on screen are taken over before the grid is rebuilt from the settings; without
    // this a reload would undo what the user had just dragged.
    gridSession_LostFocus();
    PrepareGrid(gridSession, SessionColumns);
    gridSession->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridSession->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Leaves an empty table with its columns ready. The widths are taken over first, and the model
// lets go of its records before they are loaded anew.
void frmDataLogger::PrepareRecordGrid() {
    gridRecords_LostFocus();
    recordModel_->setRecords(nullptr, {}, {});
    QStringList captions;
    // A column header is no menu item: a key shared with one shows without its "&".
    for (const GridColumnSetting& c : RecordColumns)
        captions << QString(c.caption).remove(u'&');
    // The captions create the model's columns, so they must be set before the column widths below.
    recordModel_->setCaptions(captions);
    gridRecords->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridRecords->setWordWrap(true);
    gridRecords->verticalHeader()->hide();
    for (int c = 0; c < RecordColumnCount; ++c)
        gridRecords->setColumnWidth(c, Twips(RecordColumns[static_cast<std::size_t>(c)].width));
    gridRecords->setSelectionBehavior(QAbstractItemView::SelectItems);
}

// Brings the chart to its empty state: a lone hidden point, one dash label and fixed ranges.
// ChartReload starts with it, so a session that cannot be loaded leaves an empty chart and not the
// previous one.
void frmDataLogger::ResetChart() {
    for (QLineSeries* piece : std::as_const(pieces_)) {
        // removeSeries gives the ownership back to the caller, hence the delete. series_ is not
        // among the pieces and lives as long as the chart.
        chart_->removeSeries(piece);
        delete piece;
    }
    pieces_.clear();
    series_->setPointsVisible(false);
    series_->clear();
    series_->append(1, 0);
    chartLabels_ = {QStringLiteral("---")};
    LabelTimeAxis();
    axisX_->setRange(1, 2);
    axisY_->setRange(-1, 1);
    // Hiding the bar does not change its value, from which ChartReload still takes the page when
    // it scrolls.
    scrollChart->hide();
}

void frmDataLogger::LabelTimeAxis() {
    // The axis shows the time of every so many points of the page under its point, from the first.
    for (const QString& label : axisX_->categoriesLabels())
        axisX_->remove(label);
    const int points = static_cast<int>(chartLabels_.size());
    // Rounds up, so the limit holds: 20 points give (20 + 7) / 8 = 3, which names points 1, 4, 7
    // and so on to 19, seven labels. Eight points give a step of 1 and a label each.
    const int step = std::max(1, (points + TimeAxisLabels - 1) / TimeAxisLabels);
    for (int b = 0; b < points; b += step) {
        const QString label = chartLabels_.at(b).trimmed();
        // A label names one place: records of the same time (interval 0) are named once.
        if (!axisX_->categoriesLabels().contains(label))
            axisX_->append(label, b + 1);
    }
}

// Returns the values piece by piece in the order of time. Records without a value are missing from
// the list, and an empty chart gives the single 0 of its hidden point.
QList<double> frmDataLogger::ChartValues() const {
    QList<double> values;
    for (const QPointF& p : series_->points())
        values.append(p.y());
    for (const QLineSeries* piece : pieces_)
        for (const QPointF& p : piece->points())
            values.append(p.y());
    return values;
}

QString frmDataLogger::ChartTitle() const {
    return axisX_->titleText();
}

// ---- Buttons and progress ----

void frmDataLogger::UpdateLoggerButtons() {
    // Sets the controls from two states: the program's busy flag and runFlag_. It is also given to
    // the busy scopes as their callback, so both must be right whenever such a scope begins or
    // ends.
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    btnRead->setEnabled(!UnitLinkFailed(ctx_) && !busy);
    btnExport->setEnabled(selectedSession_ > 0 && !busy);
    tabData->setEnabled(!busy);
    btnClose->setEnabled(!busy);
    // Must follow the general rule above: during a download or save the read button serves as the
    // stop button and has to stay usable although the program is busy.
    if (runFlag_) {
        btnRead->setText(Key("txtPaDr_029"));
        btnRead->setEnabled(true);
    } else {
        btnRead->setText(Key("txtPaDr_004"));
    }
    ProgressBar1->setVisible(busy);
}

void frmDataLogger::ShowInfo(const QString& text) {
    lblInfo->setText(text);
    lblInfo->setVisible(true);
}

// The bar is only set back here; UpdateLoggerButtons hides it once the program is no longer busy.
void frmDataLogger::EndProgress() {
    ProgressBar1->setValue(0);
    lblInfo->hide();
    lblInfo->clear();
}

// ---- Reading and saving ----

void frmDataLogger::btnRead_Click() {
    // The same button starts and stops. This branch is reached while ResultReadFromDevice or
    // ResultSaveToDataBase is still running further down the call stack, so it only clears the
    // flag and returns.
    if (runFlag_) {
        // A stop request: the running download or save ends before its next page or record; the
        // views are reloaded once it has ended.
        runFlag_ = false;
        // With the flag cleared the button shows its read caption again and is disabled until the
        // running operation has ended.
        UpdateLoggerButtons();
        return;
    }
    {
        // The block ends the operation and the wait cursor before the list is reloaded, which
        // opens its own.
        const OperationScope operation(ctx_, this);
        const WaitCursor wait;
        // Records read before whose store failed are stored without reading the unit again when the
        // user wants them; No reads the unit again, Cancel does neither and keeps them.
        MsgResult kept = MsgResult::No;
        if (recordsKept_ && !decoded_.records.isEmpty())
            kept = ctx_.ui().messageKey(QStringLiteral("txtPaDr_038"), MsgButtons::YesNoCancel, MsgIcon::Question);
        if (kept == MsgResult::Yes)
            ResultSaveToDataBase();
        else if (kept == MsgResult::No && ResultReadFromDevice())
            ResultSaveToDataBase();
    }
    tabData->setCurrentIndex(0);
    // Done after a stop, a failure or Cancel too, so the list shows what the database really
    // holds.
    GridSessionReload();
}

// Returns true when the memory was downloaded and each block could be decoded, even if no record
// was found; ResultSaveToDataBase then has nothing to store. A download that fails or is stopped
// leaves the decoded records as they were.
bool frmDataLogger::ResultReadFromDevice() {
    runFlag_ = true;
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateLoggerButtons(); });
    // No session is selected during the read; GridSessionReload selects the first one afterwards.
    selectedSession_ = 0;
    bool result = false;
    // Nothing is sent without a link, and the user is told why; the records are filed under the unit's
    // serial number, so the logger is read only once that is known.
    if (UnitLinkFailed(ctx_)) {
        TellUnitLinkFailed(ctx_);
    } else if (KnowUnitSerial(true)) {
        ProgressBar1->setRange(0, LoggerLayout::PageCount + 1);
        ProgressBar1->setValue(0);
        ShowInfo(Key("txtPaDr_013") + QStringLiteral(" (") + Key("txtPaDr_014") + QStringLiteral(": ") +
                 QString::number(LoggerLayout::BlockCount) + u')');
        // The first function is asked whether to go on and turns false on a stop request; the
        // second moves the bar by one step.
        const bool downloaded = DownloadLoggerImage(
            ctx_, RawMemory, [this] { return runFlag_; },
            [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
        if (downloaded) {
            // Decoding cannot be stopped, so the flag is cleared and the button no longer offers
            // it.
            runFlag_ = false;
            // The table must let go of records_ before that is emptied, or its view would count on
            // rows that no longer exist.
            recordModel_->setRecords(nullptr, {}, {});
            records_.clear();
            // Makes the next view load its session from the database instead of taking these
            // records for it.
            LoadedSession = 0;
            UpdateLoggerButtons();
            ProgressBar1->setRange(0, LoggerLayout::BlockCount);
            ProgressBar1->setValue(0);
            decoded_ = DecodedLogger{};
            decoded_.EarliestStart = LoggerNow();
            // The older records have just been replaced, so there is nothing left to offer for
            // another store.
            recordsKept_ = false;
            result = true;
            for (int b = 0; b < LoggerLayout::BlockCount; ++b) {
                // The first block that cannot be decoded ends the loop. The false result keeps the
                // caller from storing the blocks decoded before it, though their records still go
                // into records_ below.
                if (!ResultBlockParse(RawMemory, b, decoded_)) {
                    ctx_.ui().messageKey(QStringLiteral("txtPaDr_007"), MsgButtons::Ok, MsgIcon::Warning);
                    result = false;
                    break;
                }
                ProgressBar1->setValue(b);
            }
            records_.showRecords(decoded_.records);
            if (result && records_.isEmpty())
                ctx_.ui().messageKey(QStringLiteral("txtPaDr_015"), MsgButtons::Ok, MsgIcon::Information);
        }
    }
    EndProgress();
    // Cleared before the busy scope ends, as its callback would otherwise still show the stop
    // caption.
    runFlag_ = false;
    return result;
}

// Returns true only when the whole store went through. Without records or without a serial number
// it does nothing and says nothing.
bool frmDataLogger::ResultSaveToDataBase() {
    runFlag_ = true;
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateLoggerButtons(); });
    bool result = false;
    if (!decoded_.records.isEmpty() && unitSerial_) {
        // A database opened read only (a file this program could not write then) is opened again: the
        // cause may be gone since.
        if (db_.DatabaseReady() && db_.readOnly())
            db_.Close();
        // If the database still cannot be opened, the records are marked as kept, and the next
        // click on the read button offers to store them without another download.
        if (!db_.DatabaseReady() && !db_.DB_Initialize(DatabasePath())) {
            recordsKept_ = true;
            ctx_.ui().messageWithKeys(QStringLiteral("txtPaDr_037"),
                                      QStringLiteral("No connection to database!\n") + DatabasePath() + u'\n' +
                                          db_.lastError() + QStringLiteral("\n\n") + Key("txtPaDr_037"),
                                      {}, {}, MsgButtons::Ok, MsgIcon::Critical);
        } else {
            auto progress = [this](LoggerDatabase::SavePhase phase, qint64 done, qint64 total) {
                // A count of 0 or 1 marks the start of a phase, when the range and the text are
                // set for its total. Later calls only move the bar.
                if (done <= 1) {
                    ProgressBar1->setRange(0, static_cast<int>(total + 1));
                    if (phase == LoggerDatabase::SavePhase::Ordering)
                        ShowInfo(Key("txtPaDr_020") + QStringLiteral(" (") + Key("txtPaDr_018") +
                                 QStringLiteral(": ") + QString::number(total) + u')');
                    else if (phase == LoggerDatabase::SavePhase::Storing)
                        ShowInfo(Key("txtPaDr_017") + QStringLiteral(" (") + Key("txtPaDr_018") +
                                 QStringLiteral(": ") + QString::number(total) + u')');
                    else
                        ShowInfo(Key("txtPaDr_019"));
                }
                ProgressBar1->setValue(static_cast<int>(done));
                // This is what lets a click on the stop button get through during a save. Counts
                // 64, 128 and so on qualify, and the other buttons and the tabs are disabled
                // meanwhile.
                if (done % EventsEvery == 0)
                    QCoreApplication::processEvents();
            };
            // The function handed over returns runFlag_, so a false ends the save early.
            const auto saved = db_.ResultSaveToDataBase(decoded_, *unitSerial_, sessions_,
                                                        [this] { return runFlag_; }, progress);
            // A failed store keeps the records read for another store; a stop or a store ends that.
            recordsKept_ = saved == LoggerDatabase::SaveResult::Failed;
            if (saved == LoggerDatabase::SaveResult::Failed)
                ctx_.ui().messageWithKeys(QStringLiteral("txtPaDr_016"),
                                          Key("txtPaDr_016") + u'\n' + DatabasePath() + u'\n' + db_.lastError() +
                                              QStringLiteral("\n\n") + Key("txtPaDr_037"),
                                          {}, {}, MsgButtons::Ok, MsgIcon::Warning);
            result = saved == LoggerDatabase::SaveResult::Stored;
        }
    }
    EndProgress();
    runFlag_ = false;
    return result;
}

// ---- Sessions ----

QString frmDataLogger::SessionVariableText(const LoggerSession& s) const {
    // Builds a text of the form name [zero unit]. The zero is written with the session's decimal
    // code and so shows the resolution of its values.
    const QString unit = PhysicalUnitName(s.unit, UnitTypeCode(ctx_));
    const QString zero = FormatScaledValue(s.decimalCode, 0);
    QString name = QStringLiteral("O2");
    // Sessions that began before the limit are called O2 whatever variable type they hold. From
    // that day on the name comes from the variable table, and a type that is no slot of it gives
    // an empty name.
    if (s.start.date() >= OxygenOnlyUntil) {
        name = VariableTable::IsSlot(s.variableType)
                   ? VariableTableOf(ctx_)[s.variableType].ShortName
                   : QString();
    }
    return name + QStringLiteral(" [") + zero + unit + u']';
}

void frmDataLogger::GridSessionReload() {
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateLoggerButtons(); });
    const WaitCursor wait;
    PrepareSessionGrid();
    ShowInfo(Key("txtPaDr_021"));
    // A database that is not ready and one whose sessions cannot be read give the same empty
    // result, and so the same message.
    const auto loaded = db_.DatabaseReady() ? db_.LoadSessions() : std::nullopt;
    if (!loaded) {
        ctx_.ui().message("Database Disconnect!\n", DatabasePath() + u'\n' + db_.lastError(), MsgButtons::Ok,
                          MsgIcon::Critical);
    } else {
        // Sessions a database written elsewhere holds with figures no session has are not listed.
        if (!db_.refusedSessions().isEmpty())
            ctx_.ui().messageWithKeys(QStringLiteral("txtPaDr_040"),
                                      Key("txtPaDr_040") + u'\n' + db_.refusedSessions().join(u'\n'), {}, {},
                                      MsgButtons::Ok, MsgIcon::Warning);
        sessions_ = *loaded;
        // LoadedSession is a row number, and the rows may now stand for other sessions, so the
        // next view has to load again.
        LoadedSession = 0;
        gridSession->setRowCount(static_cast<int>(sessions_.size()));
        for (int i = 0; i < sessions_.size(); ++i) {
            const LoggerSession& s = sessions_.at(i);
            gridSession->setItem(i, 0, Cell(QString::number(s.number)));
            // The serial number is padded to eight digits: 12345 shows as 00012345.
            gridSession->setItem(i, 1, Cell(QStringLiteral("%1").arg(s.serial, 8, 10, QLatin1Char('0'))));
            gridSession->setItem(i, 2, Cell(DisplayTime(s.start)));
            gridSession->setItem(i, 3, Cell(DisplayTime(s.end)));
            gridSession->setItem(i, 4, Cell(QString::number(s.count)));
            gridSession->setItem(i, 5, Cell(QString::number(s.interval)));
            gridSession->setItem(i, 6, Cell(SessionVariableText(s)));
        }
        if (!sessions_.isEmpty()) {
            // Keeps the selection if its row still exists and otherwise takes the first: row 5
            // with only three sessions left becomes row 1. This is by row, so after new sessions
            // are added it may be a different session.
            selectedSession_ = std::max(selectedSession_, 1);
            if (selectedSession_ > sessions_.size())
                selectedSession_ = 1;
            // Only marks the row. Selecting it in code raises no cellClicked, which is why
            // selectedSession_ is set here directly.
            gridSession->selectRow(selectedSession_ - 1);
        } else {
            selectedSession_ = 0;
        }
    }
    EndProgress();
}

void frmDataLogger::gridSession_Click(int row) {
    // A number outside the list, including the 0 from the column header, means no session, and
    // UpdateLoggerButtons then disables the export.
    selectedSession_ = (row >= 1 && row <= sessions_.size()) ? row : 0;
    if (selectedSession_ == 0)
        gridSession->clearSelection();
    UpdateLoggerButtons();
}

// Makes the selected session available through records_ and returns false if it cannot be shown.
// Its callers then use ShowLoadFailure, which adds the reason kept in loadRefusal_.
bool frmDataLogger::SessionDataLoad() {
    loadRefusal_.clear();
    // The same row as last time is not loaded again, so changing between chart and records costs
    // no new check. This holds only because each reload of the list sets LoadedSession to 0.
    if (selectedSession_ == LoadedSession && LoadedSession > 0)
        return true;
    if (selectedSession_ < 1 || selectedSession_ > sessions_.size())
        return false;
    const LoggerSession& s = sessions_.at(selectedSession_ - 1);
    if (s.number <= 0 && s.count <= 0) {
        ctx_.ui().messageKey(QStringLiteral("txtPaDr_025"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // A session holding a record that is no logger record is shown by none of the views and not
    // exported: each would show that record otherwise than the others, or not at all.
    const auto refused = db_.DatabaseReady() ? db_.RefusedRecord(s.number) : std::nullopt;
    // Three answers are possible: no value when the check itself failed, an empty text when the
    // records are in order, and a text that describes the refused record.
    if (refused && !refused->isEmpty()) {
        loadRefusal_ = *refused;
        return false;
    }
    // The views read the session's records a page at a time as they show them.
    const auto figures = refused ? db_.GetSessionData(s.number) : std::nullopt;
    // Also reached when the check above failed, since the figures are then not asked for.
    if (!figures) {
        ctx_.ui().message("Database Disconnect!\n", DatabasePath() + u'\n' + db_.lastError(), MsgButtons::Ok,
                          MsgIcon::Critical);
        return false;
    }
    // Takes the count the database just gave, not the one in the session list.
    records_.showSession(db_, s, figures->count);
    // Set only after success, so a failed load is tried again at the next view.
    LoadedSession = selectedSession_;
    return true;
}

void frmDataLogger::ShowLoadFailure() {
    if (loadRefusal_.isEmpty())
        ctx_.ui().messageKey(QStringLiteral("txtPaDr_022"), MsgButtons::Ok, MsgIcon::Warning);
    else
        ctx_.ui().messageWithKeys(QStringLiteral("txtPaDr_022"), Key("txtPaDr_022") + u'\n' + loadRefusal_, {}, {},
                                  MsgButtons::Ok, MsgIcon::Warning);
}

// ---- Views ----

void frmDataLogger::tabData_Click() {
    // Until the window is loaded any tab counts as the session list, which needs no loading here.
    const int tab = WindowLoaded ? tabData->currentIndex() : 0;
    if (tab == 1)
        ChartReload(false);
    else if (tab == 2)
        GridRecordReload();
}

// The user has moved to another page, so the bar's value must be kept; a change of tab starts
// again at page 0.
void frmDataLogger::scrollChart_Change() {
    if (WindowLoaded)
        ChartReload(true);
}

// Draws one page of the selected session. The bar's value is the page number, and keepPage says
// whether it stays or returns to 0.
void frmDataLogger::ChartReload(bool keepPage) {
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateLoggerButtons(); });
    const WaitCursor wait;
    ResetChart();
    QString firstTime;
    QString lastTime;
    int rows = 1;
    if (selectedSession_ > 0) {
        if (!SessionDataLoad()) {
            ShowLoadFailure();
        } else {
            const int count = static_cast<int>(records_.size());
            // Pages count from 0: exactly ChartPagePoints records fit on page 0, and one more
            // makes the last page 1.
            const int maxPage = count > 0 ? (count - 1) / ChartPagePoints : 0;
            {
                // A new range or value would otherwise emit valueChanged, and scrollChart_Change
                // would start this method again inside itself.
                const QSignalBlocker block(scrollChart);
                scrollChart->setRange(0, maxPage);
                if (!keepPage)
                    scrollChart->setValue(0);
            }
            scrollChart->setVisible(maxPage > 0);
            // Read after setRange, which has already brought a page beyond the end back into the
            // range.
            const int page = scrollChart->value();
            // The points of the page in pieces: a record without a value ends one.
            QList<QList<QPointF>> pieces(1);
            int points = 0;
            chartLabels_.clear();
            double low = 0;
            double high = 0;
            for (int b = 0; b < ChartPagePoints; ++b) {
                const int c = ChartPagePoints * page + b;
                if (c >= count)
                    break;
                const std::optional<LoggerRecord> record = records_.at(c);
                // If a record cannot be read the page ends here, and the ones before it are still
                // drawn.
                if (!record)
                    break;
                const LoggerRecord& r = *record;
                // A record without a value keeps its place on the time axis but draws no point.
                if (r.value) {
                    const double v = ScaleRawValue(ctx_, *r.value, r.decimalCode);
                    pieces.last().append(QPointF(b + 1, v));
                    ++points;
                    // The first value sets both limits. Starting from 0 would press values between
                    // 20 and 21 into a thin strip at the top.
                    low = points == 1 ? v : std::min(low, v);
                    high = points == 1 ? v : std::max(high, v);
                } else if (!pieces.last().isEmpty()) {
                    // A new piece begins only after one that has points, so several gaps in a row
                    // make one break. Values 5, none, none, 7 give two pieces, with a point at x =
                    // 1 and another at x = 4.
                    pieces.append(QList<QPointF>());
                }
                const QString text = DisplayTime(r.time);
                // The axis takes only the last nine characters of the time; the full text goes
                // into the title.
                chartLabels_.append(text.right(9));
                if (b == 0)
                    firstTime = text;
                lastTime = text;
            }
            rows = static_cast<int>(chartLabels_.size());
            // A gap at the end of the page leaves an empty piece, which is dropped. A page without
            // values keeps its single empty piece, so first() below is valid.
            if (pieces.size() > 1 && pieces.last().isEmpty())
                pieces.removeLast();
            series_->replace(pieces.first());
            // A piece of one point draws no line: its point is shown instead.
            series_->setPointsVisible(pieces.first().size() == 1);
            // The first piece uses the permanent series. Each further one gets its own series with
            // the same pen and axes, so that they look like one interrupted line; ResetChart
            // deletes them.
            for (qsizetype i = 1; i < pieces.size(); ++i) {
                auto* piece = new QLineSeries(chart_);
                piece->setPen(series_->pen());
                piece->setColor(series_->color());
                chart_->addSeries(piece);
                piece->attachAxis(axisX_);
                piece->attachAxis(axisY_);
                piece->replace(pieces.at(i));
                piece->setPointsVisible(pieces.at(i).size() == 1);
                pieces_.append(piece);
            }
            LabelTimeAxis();
            if (rows > 0) {
                // One record alone would give a range of no width, hence at least 2.
                axisX_->setRange(1, std::max(rows, 2));
                // A tenth of the span is left free above and below: values from 20 to 21 give an
                // axis from 19.9 to 21.1. If the values are equal, or there are none, the margin
                // is 1.
                const double margin = high > low ? (high - low) / 10 : 1;
                axisY_->setRange(low - margin, high + margin);
            }
        }
    }
    // Set in each case: without a session or after a failed load both times are empty and the
    // count is 1, matching the lone point of the empty chart.
    axisX_->setTitleText(Key("txtPaDr_023") + QStringLiteral(": [") + firstTime + QStringLiteral("] - [") + lastTime +
                         QStringLiteral("], ") + Key("txtPaDr_024") + QStringLiteral(": ") + QString::number(rows));
    ProgressBar1->setValue(0);
}

void frmDataLogger::GridRecordReload() {
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateLoggerButtons(); });
    const WaitCursor wait;
    // Keeps the view from drawing the half-built table; it must be switched on again at the end of
    // the method, which therefore has no early return.
    gridRecords->setUpdatesEnabled(false);
    // Comes before SessionDataLoad, so the model no longer points to records_ while that is filled
    // with another session.
    PrepareRecordGrid();
    if (selectedSession_ > 0) {
        if (!SessionDataLoad()) {
            ShowLoadFailure();
        } else {
            // The unit of the first record is used for the whole table; an empty session has none.
            const std::optional<LoggerRecord> first = records_.at(0);
            const QString unit =
                first ? PhysicalUnitName(first->unit, UnitTypeCode(ctx_)) : QString();
            // The model keeps this pointer, which stays valid because records_ is a member of the
            // window.
            recordModel_->setRecords(&records_, unit, Key("txtPaDr_030"));
        }
    }
    gridRecords->setUpdatesEnabled(true);
    ProgressBar1->setValue(0);
}

// ---- Export ----

void frmDataLogger::btnExport_Click() {
    if (FileSelect())
        ExportToCSV();
}

// Returns true with ExportPath set. Without a selected session, or when the user cancels, it
// returns false and changes nothing.
bool frmDataLogger::FileSelect() {
    if (selectedSession_ < 1 || selectedSession_ > sessions_.size())
        return false;
    const QString folder = ReadIni(ctx_, QStringLiteral("PaDrel"), QStringLiteral("csv_dir"), ctx_.get<CoreState>().DataFolder);
    const LoggerSession& s = sessions_.at(selectedSession_ - 1);
    // Session 7 of unit 12345 is offered as DataLogger_00012345_7.csv.
    const QString name = QStringLiteral("DataLogger_%1_%2.csv").arg(s.serial, 8, 10, QLatin1Char('0')).arg(s.number);
    const QString path = ctx_.ui().getSaveFileName(this, QString(), folder + u'/' + name, QStringLiteral("(*.csv)"));
    if (path.isEmpty())
        return false;
    ExportPath = path;
    // The folder is remembered as soon as it is chosen, whether or not the export then succeeds.
    SaveIni(ctx_, QStringLiteral("PaDrel"), QStringLiteral("csv_dir"), GetInitialFolder(ctx_, path));
    return true;
}

void frmDataLogger::ExportToCSV() {
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateLoggerButtons(); });
    const WaitCursor wait;
    // Loading first applies the same checks as the views. The file itself is written from the
    // database by session number, not from records_.
    if (!SessionDataLoad()) {
        ShowLoadFailure();
        ProgressBar1->setValue(0);
        return;
    }
    const LoggerSession& s = sessions_.at(selectedSession_ - 1);
    // Written beside the target and renamed over it once whole: a failed export leaves the old file.
    // Each write goes to the file at once, so that a write the disk refuses fails with the system's
    // reason.
    FileWriter file(ExportPath);
    if (!file.open()) {
        ctx_.ui().message("Don't access to folder or file!\n", file.errorString(), MsgButtons::Ok,
                          MsgIcon::Critical);
    } else {
        // Numbers in the file use the decimal sign of the user's locale, with a full stop if the
        // locale gives none.
        const QString point = QLocale().decimalPoint();
        const auto written = db_.ExportSessionCsv(s.number, GetDecimalsFactor(ctx_, s.decimalCode),
                                                  point.isEmpty() ? QChar(u'.') : point.at(0), file, QLocale());
        if (!written) {
            // The records could not be read (or one is no logger record), or the file could not be
            // written (a full disk).
            file.cancel();
            // A write error has its own message with the system's reason; any other failure is
            // reported as a session that could not be loaded.
            if (db_.exportFailure() == LoggerDatabase::ExportFailure::Writing) {
                ShowExportFailure(db_.lastError());
            } else {
                // SessionDataLoad emptied the reason at its start, so one found only during the
                // export is put there for ShowLoadFailure to add.
                if (db_.exportFailure() == LoggerDatabase::ExportFailure::Refused)
                    loadRefusal_ = db_.lastError();
                ShowLoadFailure();
            }
        } else if (!file.commit()) {
            // The data was written in full, but the file could not take the place of the target.
            ShowExportFailure(file.errorString());
        }
    }
    ProgressBar1->setValue(0);
}

void frmDataLogger::ShowExportFailure(const QString& reason) {
    ctx_.ui().messageWithKeys(QStringLiteral("txtPaDr_036"), ctx_.text(QStringLiteral("txtPaDr_036")) + u'\n' + reason,
                              {}, {}, MsgButtons::Ok, MsgIcon::Critical);
}

void frmDataLogger::btnClose_Click() {
    close();
}

} // namespace tervo
