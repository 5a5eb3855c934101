/*
 * Shows the readings of the chosen variables as a table that grows downwards from its newest row,
 * and hands complete rows on to the recording. The reading timer drives it: a tick asks the unit
 * channel by channel, puts the texts into the first data row and then records from the cells just
 * written. The caption cells in row 1 are shared state, since they decide which channel columns
 * are visible and also name the channels in the recording. The constructor creates the timer
 * before it connects the buttons and sets the period, and loads the settings before it fills the
 * headings. Marks on rows are kept purely as cell colours, so they travel with the items when rows
 * move.
 */
#include "operation/frmResultsTab.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace tervo {

namespace {

const QString ResultsTabSection = QStringLiteral("Results");
constexpr int GridLeft = 120;
constexpr int GridTop = 3300;
constexpr int ResultsTabWindowWidth = 13980;
constexpr int ResultsTabWindowHeight = 9300;
// In twips. Serves both as the least width of a shown channel column and as the fallback for a
// stored width that cannot be used.
constexpr int MinChannelColumnTw = 2000;

// The text colour is the mark itself: the code compares it exactly to tell a marked cell from an
// unmarked one, so giving cells this grey or another colour for a different purpose would change
// what counts as marked. The backgrounds are decoration and are not read back.
const QColor MarkedText(160, 160, 160);
const QColor DefaultText(0, 0, 0);
const QColor MarkedBack(224, 224, 224);
const QColor UnmarkedBack(255, 255, 224);

// An item whose foreground was not set has no brush, and the colour of such a brush says nothing
// about a mark, so it is taken as the default black. Freshly written cells therefore count as
// unmarked.
QColor TextColour(const QTableWidgetItem* item) {
    return item->foreground().style() == Qt::NoBrush ? DefaultText : item->foreground().color();
}

// A table whose first rows (the headings) stay in place while the rows under them scroll: a second
// view of the same rows stands in the table's top margin and shows the headings, which the table
// itself hides. Columns, their widths and the sideways scrolling follow the table.
class HeadedTable : public QTableWidget {
public:
    HeadedTable(int headingRows, QWidget* parent) : QTableWidget(parent), headingRows_(headingRows) {
        headings_ = new QTableView(this);
        headings_->setObjectName(QStringLiteral("TabelkaHeadings"));
        // Both views share one model, so a text written into a heading row of the table appears in
        // the headings without any copying.
        headings_->setModel(model());
        headings_->setFocusPolicy(Qt::NoFocus);
        headings_->setSelectionMode(QAbstractItemView::NoSelection);
        headings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        headings_->horizontalHeader()->hide();
        headings_->verticalHeader()->hide();
        headings_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        headings_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        headings_->setFrameShape(QFrame::NoFrame);
        // Hiding a column reports a new size of 0 here, so the headings lose the column together
        // with the table.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int column, int, int size) { headings_->setColumnWidth(column, size); });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, headings_->horizontalScrollBar(),
                &QScrollBar::setValue);
        // The table starts without rows, so the headings can be measured and hidden only once rows
        // have been added.
        connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { placeHeadings(); });
    }

protected:
    void updateGeometries() override {
        QTableWidget::updateGeometries();
        // The base class sets the viewport margins for its own headers, which would drop the top
        // margin the headings stand in, so it is set again afterwards.
        placeHeadings();
    }

private:
    // Hides the heading rows in the table and reserves their summed height above the viewport for
    // the second view. It may be called with fewer rows than headings; then it places those that
    // exist.
    void placeHeadings() {
        // Hiding a row or changing the margins can lead back into updateGeometries and so to this
        // method; the flag ends that recursion.
        if (placing_)
            return;
        placing_ = true;
        int height = 0;
        for (int row = 0; row < headingRows_ && row < rowCount(); ++row) {
            if (!isRowHidden(row))
                setRowHidden(row, true);
            // The height comes from the headings view, because the table gives 0 for a row it
            // hides.
            height += headings_->rowHeight(row);
        }
        setViewportMargins(0, height, 0, 0);
        // Scroll values count columns or pixels depending on the mode, so both views need the same
        // mode before a value is passed from one to the other.
        headings_->setHorizontalScrollMode(horizontalScrollMode());
        headings_->setGeometry(frameWidth(), frameWidth(), viewport()->width(), height);
        // Set after the geometry, because the range the scroll bar accepts depends on the width of
        // the view.
        headings_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        placing_ = false;
    }

    int headingRows_;
    QTableView* headings_ = nullptr;
    bool placing_ = false;
};

} // namespace

namespace modTabelka {

// Flips the mark of the rows from firstRow to lastRow, cell by cell, by each cell's own text
// colour: grey turns black and black turns grey, so a mixed range is inverted rather than made
// uniform. A cell in some third colour is left alone. Nothing happens when firstRow lies in the
// headings, as with -1 for no current row, or when lastRow is outside the table.
void ToggleRowMarks(QTableWidget* grid, int firstRow, int lastRow, int /*mode*/) {
    if (firstRow < frmResultsTab::FirstDataRow || lastRow >= grid->rowCount() || lastRow < 0)
        return;
    grid->setUpdatesEnabled(false);
    const int currentRow = grid->currentRow();
    const int currentColumn = grid->currentColumn();
    // Saved because setCurrentCell below replaces the selection with a single cell; the ranges are
    // selected again after it.
    const QList<QTableWidgetSelectionRange> selection = grid->selectedRanges();
    for (int row = qMin(firstRow, lastRow); row <= qMax(firstRow, lastRow); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            QTableWidgetItem* item = grid->item(row, column);
            // A cell without an item has no colour to flip. The new item has no brush, so it reads
            // as black and becomes marked with the rest of its row.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                grid->setItem(row, column, item);
            }
            const QColor text = TextColour(item);
            if (text == MarkedText) {
                item->setForeground(DefaultText);
                // Column 0, the running number, changes its text colour but keeps its background.
                if (column > 0)
                    item->setBackground(UnmarkedBack);
            } else if (text == DefaultText) {
                item->setForeground(MarkedText);
                if (column > 0)
                    item->setBackground(MarkedBack);
            }
        }
    }
    grid->setCurrentCell(currentRow, currentColumn);
    for (const QTableWidgetSelectionRange& range : selection)
        grid->setRangeSelected(range, true);
    grid->setUpdatesEnabled(true);
}

// Counts the data rows that are not marked, judging a row by its column 0 alone. A row with no
// item there counts as unmarked, which includes the empty row the table starts with.
int CountBlackRows(const QTableWidget* grid) {
    int count = 0;
    for (int row = frmResultsTab::FirstDataRow; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* item = grid->item(row, 0);
        if (item == nullptr || TextColour(item) == DefaultText)
            ++count;
    }
    return count;
}

} // namespace modTabelka

frmResultsTab::frmResultsTab(AppContext& ctx, QWidget* parent) : ResultsWindowBase(ctx, parent) {
    DesignWindow(this, WindowName::frmResultsTab, ResultsTabWindowWidth, ResultsTabWindowHeight,
                 "Txt_Results_001");
    Place(Frame2, this, "Frame2", {120, 120, 9420, 3000});
    // Five channels to a column, in twips. Channel 7, for example, gets left = 120 + 1 * 4600 =
    // 4720 and top = 300 + 2 * 420 = 1140.
    for (int n = 0; n < ResultChannels; ++n) {
        const int left = 120 + (n / 5) * 4600;
        const int top = 300 + (n % 5) * 420;
        Place(Label1, n, Frame2, "Label1", {left, top, 1100, 285},
              Caption::Literal(ctx_.text(QStringLiteral("TxtMult_008")) + u' ' + QString::number(n) +
                               QStringLiteral(": ")));
        Place(btnChannel, n, Frame2, "btnChannel", {left + 1150, top - 45, 2000, 375}, Caption::Literal("---"));
        Place(Check1, n, Frame2, "Check1", {left + 3250, top + 15, 255, 255});
        Place(Label5, n, Frame2, "Label5", {left + 3550, top, 900, 285}, "frmResutlsTab");
    }
    // One check box more than there are channels: index ResultChannels lies just past the
    // channels' own boxes, so loops over the channels do not reach it.
    Place(Check1, ResultChannels, Frame2, "Check1", {120, 2515, 255, 255});
    Place(Label5, ResultChannels, Frame2, "Label5", {420, 2500, 1800, 285}, "frmQYRA_014");
    Place(Frame1, this, "Frame1", {9660, 120, 4200, 1560}, "frmQYRA_013");
    Place(Command2, Frame1, "Command2", {120, 300, 1500, 375}, "TxtMDIG_002");
    Place(Label2, Frame1, "Label2", {120, 760, 3960, 700});
    Label2->setWordWrap(true);
    Place(Label3, this, "Label3", {9660, 1860, 2600, 285}, "Txt_Results_002");
    Place(Combo2, this, "Combo2", {12360, 1820, 900, 330});
    Tabelka = new HeadedTable(FirstDataRow, this);
    Tabelka->setObjectName(QStringLiteral("Tabelka"));
    Tabelka->setGeometry(
        Tw{GridLeft, GridTop, ResultsTabWindowWidth - GridLeft - 200, ResultsTabWindowHeight - GridTop - 1000}
            .pixels());
    Place(Command3, this, "Command3", {120, ResultsTabWindowHeight - 700, 1800, 375}, "frmQYR2_014");
    Place(Command1, this, "Command1", {ResultsTabWindowWidth - 1920, ResultsTabWindowHeight - 700, 1800, 375},
          "Txt_Close");
    // While it reads the window holds OperationBusy: the main window's gas change and the settings that
    // would collide with the readings wait.
    MakeReading(1000, [this] { ReadResultsRow(); }, LiveReading::BusyFlag::Hold);
    Tabelka->setColumnCount(Columns);
    // The two heading rows and one empty data row, which the first reading fills instead of
    // inserting a row.
    Tabelka->setRowCount(3);
    Tabelka->horizontalHeader()->hide();
    Tabelka->verticalHeader()->hide();
    Tabelka->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table's key releases are handled by this window, see eventFilter.
    Tabelka->installEventFilter(this);
    connectChannelControls();
    // Closing while a tick waits for the unit closes right after the tick.
    Timer1->clickAfterTick(Command1, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &frmResultsTab::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmResultsTab::Command3_Click);
    connect(Combo2, &QComboBox::activated, this, &frmResultsTab::Combo2_Click);

    LocaliseResults();
    QFont bold = Tabelka->font();
    bold.setBold(true);
    Tabelka->setFont(bold);
    LoadResultsWindowSettings();
    // Called directly because activated is emitted when the user picks an entry, not when code
    // sets the index; without this the timer would keep the 1000 ms given above.
    Combo2_Click();
    bool ok = false;
    const int bound =
        ReadIni(ctx_, ResultsTabSection, QStringLiteral("MaxRows"), QString::number(DefaultMaxRows))
            .toInt(&ok);
    // A text that is not a number, a zero or a negative bound gives the default, so at least one
    // data row can be kept.
    maxRows_ = ok && bound > 0 ? bound : DefaultMaxRows;
    // The captions must stand in row 1 before the columns are shown or hidden by them.
    SetUpResultsTable();
    ShowOrHideChannelColumns();
    ShowPath();
}

// Writes a cell, creating its item on first use; the table then owns the item. An existing item
// keeps its colours and alignment.
void frmResultsTab::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = Tabelka->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        Tabelka->setItem(row, column, item);
    }
    item->setText(text);
}

// An empty cell and a cell without an item both give an empty string, so callers need no null
// check.
QString frmResultsTab::cellText(int row, int column) const {
    const QTableWidgetItem* item = Tabelka->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// Column 0 holds the running number, column 1 the date and time, and column n + 2 channel n. The
// other methods rely on this layout.
void frmResultsTab::SetUpResultsTable() {
    CheckBlockAvaliable(ctx_);
    setCell(0, 0, QStringLiteral("L.p."));
    setCell(0, 1, QStringLiteral("Data"));
    Tabelka->setColumnWidth(0, Twips(600));
    for (int row : {0, 1})
        for (int column = 0; column < Columns; ++column) {
            // Writing the text back unchanged looks idle, but it makes sure the item exists, which
            // the alignment on the next line needs.
            setCell(row, column, cellText(row, column));
            Tabelka->item(row, column)->setTextAlignment(Qt::AlignCenter);
        }
    const VariableTable& table = VariableTableOf(ctx_);
    for (int n = 0; n < ResultChannels; ++n) {
        setCell(0, n + 2, QStringLiteral("Kanał %1: ").arg(n));
        ShowChannel(n);
        const uint8_t variable = settings_.variables[static_cast<size_t>(n)];
        // The range test comes first because a slot without a variable, or another value past the
        // table's variables, must not be used as an index.
        if (variable < VariableTable::VariableCount && !table[variable].Present)
            ctx_.ui().messageWithKeys(QStringLiteral("TxtCpu_012"),
                                      ctx_.text(QStringLiteral("TxtCpu_012")) + u' ' + QString::number(n + 1) + u'\n' +
                                          ctx_.text(QStringLiteral("TxtBlk_012")),
                                      {}, {}, MsgButtons::Ok, MsgIcon::None);
    }
    // Starts at 1 because column 0 has its fixed width. A stored width of 0 is accepted; a
    // negative or unreadable one becomes 2000 twips.
    for (int column = 1; column < Columns; ++column) {
        bool ok = false;
        const int width =
            ReadIni(ctx_, ResultsTabSection, QStringLiteral("ColWidth") + QString::number(column),
                    QStringLiteral("2000"))
                .toInt(&ok);
        columnWidths_[static_cast<size_t>(column)] =
            StoredTwips(ok && width >= 0 ? width : MinChannelColumnTw);
        Tabelka->setColumnWidth(column, columnWidths_[static_cast<size_t>(column)].pixels());
    }
}

// Decides by the caption in row 1: empty or "---" means no variable, and the column is hidden with
// both heading cells cleared. It runs at opening and after a complete pass, so a channel given a
// variable later appears with the next complete row.
void frmResultsTab::ShowOrHideChannelColumns() {
    for (int n = 0; n < ResultChannels; ++n) {
        const int column = n + 2;
        const QString caption = cellText(1, column);
        if (caption.isEmpty() || caption == QStringLiteral("---")) {
            setCell(0, column, QString());
            setCell(1, column, QString());
            Tabelka->setColumnHidden(column, true);
        } else {
            // Shown before it is measured, because a hidden column reports width 0 and would be
            // set to the minimum, losing the width the user had chosen.
            Tabelka->setColumnHidden(column, false);
            if (Tabelka->columnWidth(column) < Twips(MinChannelColumnTw))
                Tabelka->setColumnWidth(column, Twips(MinChannelColumnTw));
        }
    }
}

// The caption goes to the button and to row 1 of the table. The column itself is not shown or
// hidden here.
void frmResultsTab::ShowChannel(int n) {
    const QString caption = ChannelCaption(ctx_, settings_.variables[static_cast<size_t>(n)]);
    btnChannel[static_cast<size_t>(n)]->setText(caption);
    setCell(1, n + 2, caption);
}

void frmResultsTab::ShowPath() {
    Label2->setText(recorder_.file);
}

// Goes by the shared OperationBusy flag and not by the timer. With Frame2 disabled the channel
// buttons and check boxes inside it cannot be used during the readings.
void frmResultsTab::ApplyBusyState() {
    const bool idle = !ctx_.get<CoreState>().OperationBusy;
    Combo2->setEnabled(idle);
    Command2->setEnabled(idle);
    Frame2->setEnabled(idle);
    // A gas change on the main window would collide with the readings.
    ctx_.mainWindow().EnableGasChange(idle);
}

void frmResultsTab::Command3_Click() {
    // Readings started without a link make the link first.
    if (UnitLinkFailed(ctx_))
        NawiazKontakt(ctx_);
    if (Timer1->running())
        Timer1->stop();
    else
        Timer1->start();
    // Read after the toggle, so the caption, the controls and the menus follow the state the timer
    // really has.
    const bool running = Timer1->running();
    ApplyBusyState();
    emit ctx_.notifier().UpdateMainMenus();
    Command3->setText(ctx_.text(running ? QStringLiteral("Txt_Stop") : QStringLiteral("frmQYR2_014")));
}

void frmResultsTab::Combo2_Click() {
    // The periods are in seconds and the timer takes milliseconds. With no entry chosen the index
    // is -1 and is raised to 0; the upper bound 5 must stay a valid index of ResultPeriods, since
    // at() throws beyond its end.
    Timer1->setInterval(ResultPeriods.at(static_cast<size_t>(qBound(0, Combo2->currentIndex(), 5))) * 1000);
}

void frmResultsTab::Command2_Click() {
    ChangeFile(false);
}

void frmResultsTab::Command1_Click() {
    // An answer other than Yes leaves the window open and the readings running.
    if (ctx_.ui().messageKey(QStringLiteral("TxtTT_066"), MsgButtons::YesNo, MsgIcon::Question) !=
        MsgResult::Yes)
        return;
    Timer1->stop();
    close();
}

// Suppose channels 0 to 2 have variables and channel 1 does not answer: taken is 1, so the row
// gets its number, the time and the value of channel 0, its other cells stay empty, and nothing is
// recorded for it.
void frmResultsTab::ReadResultsRow() {
    // The pass reads before it writes its row, and each reading's own outcome decides: the pass ends
    // at the first result the unit does not give, and a pass that got no result at all adds no row.
    const VariableTable& table = VariableTableOf(ctx_);
    std::array<QString, ResultChannels> texts;
    int taken = 0; // the channels of the row, in order, up to where the pass ended
    bool complete = true;
    bool answered = false;
    for (int n = 0; n < ResultChannels; ++n) {
        const uint8_t variable = settings_.variables[static_cast<size_t>(n)];
        if (variable != VariableTable::NoneSlot) {
            // Waiting for the unit can let a click through, so the readings may have been stopped
            // since the previous channel; no further request is sent then.
            if (!Timer1->running()) {
                complete = false;
                break;
            }
            const Answer result = ReadResultValue(ctx_, variable);
            if (!result.ok) {
                complete = false;
                break;
            }
            answered = true;
            // A value outside the variable table has no entry to take decimals from, so it is
            // shown with none.
            const int decimals = variable < VariableTable::VariableCount ? table[variable].Decimals : 0;
            texts[static_cast<size_t>(n)] = TableResultText(ctx_, result, decimals);
        } else {
            texts[static_cast<size_t>(n)] = QStringLiteral("---");
        }
        ++taken;
    }
    // With no variable chosen in any channel the pass still counts as complete and goes on, giving
    // a row of "---".
    if (!complete && !answered)
        return;

    Tabelka->setUpdatesEnabled(false);
    // The date cell tells whether the top data row is in use. If it is, a new row is inserted
    // there and the older ones move down, so the newest reading stands first.
    if (!cellText(FirstDataRow, 1).isEmpty()) {
        Tabelka->insertRow(FirstDataRow);
        // Beyond the bound the oldest rows go; the user is told the first time.
        if (Tabelka->rowCount() - FirstDataRow > maxRows_) {
            // The oldest reading is at the bottom, so shortening the table removes it. With a
            // bound of 100 the 101st row makes 101 > 100, and the count is cut back to 100 below
            // the headings.
            Tabelka->setRowCount(FirstDataRow + maxRows_);
            if (!boundNoted_) {
                boundNoted_ = true;
                ctx_.ui().messageWithKeys(QStringLiteral("Txt_Results_102"),
                                          ctx_.text(QStringLiteral("Txt_Results_102")) + u'\n' +
                                              ctx_.text(QStringLiteral("Txt_Results_103")),
                                          {}, {}, MsgButtons::Ok, MsgIcon::None);
            }
        }
    }
    // Counts the rows added since opening and is not lowered when old rows go, so the numbers run
    // on past the bound.
    ++readings_;
    setCell(FirstDataRow, 0, QString::number(readings_));
    for (int n = 0; n < taken; ++n)
        setCell(FirstDataRow, n + 2, texts[static_cast<size_t>(n)]);
    if (taken > 0)
        setCell(FirstDataRow, 1, QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    if (complete)
        ShowOrHideChannelColumns();
    Tabelka->setUpdatesEnabled(true);
    Tabelka->show();
    // A broken pass, or one during which the readings were stopped, leaves its row in the table
    // but writes nothing to the file.
    if (!complete || !Timer1->running())
        return;
    if (ZapisyAktywne())
        OdczytyNaDysk(FirstDataRow);
    ApplyBusyState();
}

// Names come from the caption row and values from the given row, both as displayed, so the file
// has the same rounding as the table. The row must be filled before this call.
void frmResultsTab::OdczytyNaDysk(int row) {
    RecordReading(
        ResultsSizeLimit(ctx_, false), [this](int n) { return cellText(1, n + 2); },
        [this, row](int n) { return cellText(row, n + 2); });
}

bool frmResultsTab::Unload(bool /*byProgram*/) {
    if (Timer1->running())
        ctx_.mainWindow().EnableGasChange(true);
    Timer1->stop();
    SaveResultsWindowSettings();
    // A hidden column (a channel without a variable) shows no width: it keeps the one read.
    for (int column = 1; column < Columns; ++column) {
        const StoredTwips& read = columnWidths_[static_cast<size_t>(column)];
        SaveIni(ctx_, ResultsTabSection, QStringLiteral("ColWidth") + QString::number(column),
                QString::number(Tabelka->isColumnHidden(column) ? read.twips()
                                                                : read.store(Tabelka->columnWidth(column))));
    }
    return true;
}

void frmResultsTab::resizeEvent(QResizeEvent* event) {
    ResultsWindowBase::resizeEvent(event);
    // A resize can arrive before the constructor has created the table.
    if (Tabelka == nullptr)
        return;
    // Keeps 200 twips free at the right and 1000 below for the buttons; in a very small window the
    // size stops at 0 instead of going negative.
    Tabelka->resize(qMax(0, width() - Tabelka->x() - Twips(200)), qMax(0, height() - Tabelka->y() - Twips(1000)));
    Command3->move(Command3->x(), Tabelka->geometry().bottom() + Twips(300));
    // The close button keeps to the right edge, but in a narrow window it stops 120 twips beside
    // Command3 rather than covering it.
    Command1->move(qMax(Command3->geometry().right() + Twips(120), width() - Command1->width() - Twips(120)),
                   Command3->y());
}

// Listens without consuming: the event goes on to the base class. On release the table has already
// handled the key press, so its current row is up to date.
bool frmResultsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tabelka && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        Tabelka_KeyUp(key->key(), key->modifiers());
    }
    return ResultsWindowBase::eventFilter(watched, event);
}

// Home and End select the first and last data row, leaving out the number column. Space flips the
// marks from the current row to the bottom of the last selected range, or of the current row alone
// when nothing is selected: current row 4 and a range ending at 7 flip rows 4 to 7.
void frmResultsTab::Tabelka_KeyUp(int key, Qt::KeyboardModifiers modifiers) {
    const int last = Tabelka->rowCount() - 1;
    const auto selectRow = [this](int row) {
        Tabelka->clearSelection();
        Tabelka->setRangeSelected(QTableWidgetSelectionRange(row, 1, row, Columns - 1), true);
    };
    const int current = Tabelka->currentRow();
    const QList<QTableWidgetSelectionRange> ranges = Tabelka->selectedRanges();
    const int selectionEnd = ranges.isEmpty() ? current : ranges.last().bottomRow();
    switch (key) {
    case Qt::Key_Home:
        selectRow(FirstDataRow);
        break;
    case Qt::Key_End:
        selectRow(last);
        break;
    case Qt::Key_Space:
        // Shift must be the sole modifier; the whole set of data rows is flipped then, whatever is
        // selected.
        if (modifiers == Qt::ShiftModifier)
            modTabelka::ToggleRowMarks(Tabelka, FirstDataRow, last, 1);
        else
            modTabelka::ToggleRowMarks(Tabelka, current, selectionEnd, 1);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Asterisk:
        // These keys act from the numeric keypad; the same characters typed on the main keys do
        // nothing.
        if (modifiers & Qt::KeypadModifier)
            modTabelka::ToggleRowMarks(Tabelka, current, selectionEnd, key == Qt::Key_Plus ? 1 : key == Qt::Key_Minus ? 0 : 2);
        break;
    default:
        break;
    }
}

} // namespace tervo
