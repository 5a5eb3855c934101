/*
 * Reads raw memory of the addressed unit into a grid of hex cells, and sends one query frame whose
 * answer bytes go into text boxes. The check box decides the path of a read: ReadMemoryDump
 * gathers a fixed number of bytes first and rebuilds the grid only when they are complete, while
 * ReadPaDrel works out a plan from the memory size, lays out the grid and then fills it. One line
 * editor is shared by the cells: PlaceEditor puts it over the current cell and CommitEdit writes
 * its text back, so CommitEdit has to run before the editor moves or the grid is rebuilt. The
 * input boxes start from CoreState and the check box from the INI settings, and Unload stores them
 * again.
 */
#include "service_tools/frmRaportROM.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitRoute.h"
#include "service_tools/GridCopy.h"
#include "service_tools/MemoryDump.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace tervo {

namespace {

// The constructor reads this entry and Unload writes it, so both must go through the same section
// and key for the choice to survive a restart.
const QString SerialEESection = QStringLiteral("PaDrel");
const QString SerialEEKey = QStringLiteral("SerialEE");
// In twips, 1440 to the inch: 600 twips are 40 pixels at 96 dpi.
constexpr int ColumnWidthTw = 600;

bool HasSerialEE(int type) {
    return IsPaDrelUnit(type) || type == UnitTypes::Drupa;
}

// The item is created without an owner. The table takes ownership in setItem, so a cell made here
// has to be handed to a table.
QTableWidgetItem* HexCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// The order of the calls matters: the grid and Frame1 are placed before the widgets that use them
// as parent, and the signals are connected once the pointers, null until then, have been filled.
frmRaportROM::frmRaportROM(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmRaportROM, 9120, 6600, Caption::Literal("Memory contents read"));
    Place(lblBlockNo, this, "lblBlockNo", {120, 150, 1500, 285}, Caption::Literal("Block address:"));
    Place(TxtBlockNo, this, "TxtBlockNo", {1680, 120, 1000, 315});
    Place(lblMemType, this, "lblMemType", {2880, 150, 1400, 285}, Caption::Literal("Memory Type:"));
    Place(TxtMemType, this, "TxtMemType", {4320, 120, 700, 315});
    Place(lblIloscBlokow, this, "lblIloscBlokow", {5220, 150, 1700, 285}, Caption::Literal("Number of blocks:"));
    Place(TxtIloscBlokow, this, "TxtIloscBlokow", {6960, 120, 700, 315});
    Place(chkPaDrel, this, "chkPaDrel", {120, 540, 5000, 285},
          Caption::Literal("PaDrel - memory SerialEE (1 block: 128 byte)"));
    Place(ProgressBar1, this, "ProgressBar1", {5220, 555, 3780, 255});
    Place(MSFlexGrid1, this, "MSFlexGrid1", {120, 960, 6000, 5400});
    // The editor is a child of the grid's viewport, because visualRect in PlaceEditor gives
    // viewport coordinates and can then be used as its geometry unchanged.
    Place(txtEdit, MSFlexGrid1->viewport(), "txtEdit", {0, 0, 600, 285});
    Place(Frame1, this, "Frame1", {6240, 960, 2760, 2160});
    Place(Text6, Frame1, "Text6", {120, 300, 2520, 315}, Caption::Literal("0"));
    Place(Command1, Frame1, "Command1", {120, 720, 2520, 375}, Caption::Literal("SEND CPA"));
    Place(Text1, Frame1, "Text1", {120, 1200, 2520, 315}, Caption::Literal("---"));
    // The boxes are named Text2 to Text5. Their left edges are 120, 750, 1380 and 2010, so the
    // last one ends at 2580, inside the 2760 wide frame.
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "Text" + QByteArray::number(i + 2);
        Place(answerBoxes[static_cast<std::size_t>(i)], Frame1, name.constData(), {120 + 630 * i, 1680, 570, 315});
    }
    Place(cmdRead, this, "cmdRead", {6240, 3360, 2760, 375}, Caption::Literal("Read Memory"));
    Place(Command4, this, "Command4", {6240, 3840, 2760, 375}, Caption::Literal("Copy to Clipboard"));
    Place(Command3, this, "Command3", {6240, 5985, 2760, 375}, Caption::Literal("Close"));
    ProgressBar1->setTextVisible(false);
    txtEdit->hide();

    connect(cmdRead, &QPushButton::clicked, this, &frmRaportROM::cmdRead_Click);
    connect(Command1, &QPushButton::clicked, this, &frmRaportROM::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmRaportROM::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    connect(chkPaDrel, &QCheckBox::clicked, this, &frmRaportROM::chkPaDrel_Click);
    // A click on the cell that is already current changes no current cell, so this signal is
    // needed to reopen the editor there. A click on another cell runs both handlers; the second
    // pass only commits the unchanged text and places the editor again.
    connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this] {
        CommitEdit();
        PlaceEditor();
    });
    // Covers moves by keyboard as well. The commit comes first because PlaceEditor overwrites the
    // remembered cell and the editor's text.
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this] {
        CommitEdit();
        PlaceEditor();
    });
    connect(txtEdit, &QLineEdit::returnPressed, this, &frmRaportROM::CommitEdit);

    const CoreState& core = ctx_.get<CoreState>();
    TxtBlockNo->setText(core.DumpStartBlock);
    TxtMemType->setText(core.DumpMemoryType);
    TxtIloscBlokow->setText(core.DumpBlockCount);
    // The mode is offered by the central unit of the window's own device, not by device 0 of a network.
    chkPaDrel->setVisible(HasSerialEE(TableTypeAt(ctx_, UnitAt(CurrentUnit(ctx_).device, 0))));
    // A missing entry reads as "0"; after trimming, exactly "1" turns the mode on. setChecked does
    // not emit clicked, which is why the constructor calls UpdateSerialEEMode itself at the end.
    chkPaDrel->setChecked(ReadIni(ctx_, SerialEESection, SerialEEKey, QStringLiteral("0")).trimmed() == u'1');
    LocaliseWindow(ctx_, this);
    UpdateSerialEEMode();
}

// Brings the window in line with the check box. The memory type is hidden in this mode because
// ReadPaDrel does not use it, and the progress bar is shown because that read is the one that
// moves it.
void frmRaportROM::UpdateSerialEEMode() {
    const bool on = chkPaDrel->isChecked();
    QFont font = chkPaDrel->font();
    font.setBold(on);
    chkPaDrel->setFont(font);
    chkPaDrel->setStyleSheet(on ? QStringLiteral("color: rgb(255, 0, 0)") : QString());
    ProgressBar1->setVisible(on);
    TxtMemType->setVisible(!on);
    lblMemType->setVisible(!on);
}

void frmRaportROM::chkPaDrel_Click() {
    UpdateSerialEEMode();
}

void frmRaportROM::cmdRead_Click() {
    const OperationScope operation(ctx_, this);
    if (chkPaDrel->isChecked())
        ReadPaDrel();
    else
        ReadMemoryDump();
}

void frmRaportROM::MemoryReadError() {
    ctx_.ui().message("Memory read error!", MsgButtons::Ok, MsgIcon::Critical,
                      QStringLiteral("Memory reading"));
}

// All or nothing: the cells are read one after another into dumpText_, and the grid is touched
// only after the full 132 bytes are there. After a failure the grid keeps its former content,
// while dumpText_ holds just the bytes received before the loss.
void frmRaportROM::ReadMemoryDump() {
    CommitEdit();
    const auto cells = DumpCells(NumberTextValue(TxtBlockNo->text()));
    // The fraction is dropped and the low byte kept: 257.9 gives 257 and then 1, and -1 gives 255.
    const auto memoryType =
        static_cast<uint8_t>(static_cast<int64_t>(std::trunc(NumberTextValue(TxtMemType->text()))) & 0xFF);
    dumpText_.clear();
    bool answered = true;
    // When DumpCells yields no list, nothing is sent, dumpText_ stays empty and the size check
    // below reports the error.
    if (cells) {
        // Where the data bytes start in an answer depends on the unit's address. The address is
        // the same for the whole dump, so the offset is worked out once.
        const int from = DumpAnswerOffset(UnitAddress(ctx_));
        for (const int n : *cells) {
            const Answer a = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::ReadCell,
                                       CellReadFrame(n, static_cast<MemoryType>(memoryType)));
            // The bytes a lost answer leaves are not the unit's memory: the dump is not shown.
            if (!a.ok) {
                answered = false;
                break;
            }
            for (int i = 0; i < DumpBytesPerFrame; ++i)
                dumpText_.append(static_cast<char>(a[from + i]));
        }
    }
    if (!answered || dumpText_.size() != DumpBytes) {
        MemoryReadError();
        return;
    }
    const DumpGridShape shape = DumpGridOf(NumberTextValue(TxtIloscBlokow->text()));
    // clear() drops items and headings but keeps the dimensions. The counts are set next because
    // widths and heading labels take effect only on columns and rows that exist.
    MSFlexGrid1->clear();
    MSFlexGrid1->setColumnCount(shape.columns);
    MSFlexGrid1->setRowCount(shape.rows);
    QStringList columns;
    for (int c = 1; c <= shape.columns; ++c) {
        columns << QStringLiteral("R ") + QString::number(c);
        MSFlexGrid1->setColumnWidth(c - 1, Twips(ColumnWidthTw));
    }
    QStringList rows;
    for (int r = 1; r <= shape.rows; ++r)
        rows << QStringLiteral("B ") + QString::number(r);
    MSFlexGrid1->setHorizontalHeaderLabels(columns);
    MSFlexGrid1->setVerticalHeaderLabels(rows);
    // The bytes fill the grid row by row: with 8 columns, the cell at r = 2, c = 3 shows byte 19.
    for (int r = 0; r < shape.rows; ++r)
        for (int c = 0; c < shape.columns; ++c)
            MSFlexGrid1->setItem(r, c, HexCell(Char2Hex(dumpText_.mid(r * shape.columns + c, 1))));
}

// Unlike the other read, this one lays out the grid and its headings before the data arrives, and
// it leaves dumpText_ alone.
void frmRaportROM::ReadPaDrel() {
    CommitEdit();
    const int start = static_cast<int>(std::trunc(NumberTextValue(TxtBlockNo->text())));
    // The size of the memory comes from cell 14: without it the range cannot be cut to the memory.
    const CellRead size = ReadCell(ctx_, 14);
    // The plan stays empty when the size could not be read or PlanSerialEE gives none. Both cases
    // end in the same message before the grid is changed, and size.d[0] is used only after a good
    // read.
    const auto plan =
        size.ok ? PlanSerialEE(start, static_cast<int>(std::trunc(NumberTextValue(TxtIloscBlokow->text()))),
                               size.d[0])
                : std::nullopt;
    if (!plan) {
        MemoryReadError();
        return;
    }
    // The box then shows the number of blocks really covered, and Unload keeps that number for the
    // next opening.
    if (plan->countCut)
        TxtIloscBlokow->setText(QString::number(plan->count));
    // The bar serves two phases: here it advances by one for each block read, and later it gets a
    // new maximum to count grid rows.
    ProgressBar1->setMaximum(plan->pairs + 1);
    ProgressBar1->setValue(0);

    MSFlexGrid1->clear();
    MSFlexGrid1->setColumnCount(8);
    MSFlexGrid1->setRowCount(plan->gridRows);
    QStringList columns;
    for (int c = 1; c <= 8; ++c) {
        columns << QStringLiteral("B") + QString::number(c);
        MSFlexGrid1->setColumnWidth(c - 1, Twips(ColumnWidthTw));
    }
    QStringList rows;
    // The heading function takes rows counted from 1, while SerialEEBufferIndex below takes them
    // from 0.
    for (int r = 1; r <= plan->gridRows; ++r)
        rows << SerialEERowHeading(*plan, r);
    MSFlexGrid1->setHorizontalHeaderLabels(columns);
    MSFlexGrid1->setVerticalHeaderLabels(rows);

    QByteArray buffer(plan->bufferSize, '\0');
    for (std::size_t i = 0; i < plan->readBlocks.size(); ++i) {
        const Answer block = ReadMemoryBlock(ctx_, plan->readBlocks[i]);
        // A missing or short block ends the reading; the grid keeps its headings only.
        if (!block.ok || block.all.size() < 2 * SerialEEBlockBytes) {
            ProgressBar1->setValue(0);
            return;
        }
        // Data is placed by its position in the read list, not by its block number: the third read
        // fills bytes 512 to 767.
        buffer.replace(static_cast<qsizetype>(i) * 256, 256, block.all.left(256));
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    }
    ProgressBar1->setMaximum(plan->gridRows);
    // Repainting is held back while the cells are filled. There must be no return before it is
    // switched on again, or the grid would stay frozen.
    MSFlexGrid1->setUpdatesEnabled(false);
    for (int j = 0; j < plan->gridRows; ++j) {
        ProgressBar1->setValue(j);
        for (int k = 0; k < 8; ++k) {
            // The cast keeps a byte such as 0xFF at 255; a signed char would turn it into -1.
            const auto byte = static_cast<quint8>(buffer.at(SerialEEBufferIndex(*plan, j, k)));
            MSFlexGrid1->setItem(j, k, HexCell(FormatHexByte(byte)));
        }
    }
    MSFlexGrid1->setUpdatesEnabled(true);
    ProgressBar1->setValue(0);
}

// CpaArgument splits the number in Text6 into the three argument bytes of the frame. The four
// answer bytes go to the small boxes and the value decoded from the answer to Text1.
void frmRaportROM::Command1_Click() {
    const OperationScope operation(ctx_, this);
    const auto arg = CpaArgument(NumberTextValue(Text6->text()));
    const Answer cpa = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::CpaQuery, FrameData{arg[0], arg[1], arg[2]});
    // Without an answer there are no answer bytes to show: the boxes say so.
    if (!cpa.ok) {
        for (QLineEdit* box : answerBoxes)
            box->setText(QStringLiteral("---"));
        Text1->setText(QStringLiteral("---"));
        return;
    }
    const CpaAnswer answer = DecodeCpaAnswer(cpa, UnitAddress(ctx_));
    for (std::size_t i = 0; i < answerBoxes.size(); ++i)
        answerBoxes[i]->setText(QString::number(answer.bytes[i]));
    Text1->setText(QString::number(answer.value));
}

void frmRaportROM::Command4_Click() {
    CopyToClipboard(SelectedRangeText(MSFlexGrid1));
}

// Expects an earlier edit to have been committed. Without a current cell it does nothing, and a
// cell that has no item yet opens with an empty text.
void frmRaportROM::PlaceEditor() {
    const int row = MSFlexGrid1->currentRow();
    const int column = MSFlexGrid1->currentColumn();
    if (row < 0 || column < 0)
        return;
    const QTableWidgetItem* item = MSFlexGrid1->item(row, column);
    txtEdit->setGeometry(MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row, column)));
    txtEdit->setText(item ? item->text() : QString());
    editRow_ = row;
    editColumn_ = column;
    txtEdit->show();
    txtEdit->setFocus();
}

// Does nothing while no editor is shown, so callers can run it unconditionally before they touch
// the grid.
void frmRaportROM::CommitEdit() {
    if (!txtEdit->isVisible())
        return;
    // The grid takes the focus first: hiding the focused editor would pass the focus on as a Tab
    // does, and the grid would move its current cell one column on.
    MSFlexGrid1->setFocus(Qt::OtherFocusReason);
    txtEdit->hide();
    // The cell keeps its item: replacing the current item would move the grid's current cell.
    if (QTableWidgetItem* item = MSFlexGrid1->item(editRow_, editColumn_))
        item->setText(txtEdit->text());
    else if (editRow_ >= 0 && editRow_ < MSFlexGrid1->rowCount() && editColumn_ >= 0 &&
             editColumn_ < MSFlexGrid1->columnCount())
        MSFlexGrid1->setItem(editRow_, editColumn_, HexCell(txtEdit->text()));
    // The value -1 stands for no cell; the range check above refuses it.
    editRow_ = editColumn_ = -1;
}

// The texts are stored as typed, without a check; they are turned into numbers only when a read
// starts.
bool frmRaportROM::Unload(bool) {
    SaveIni(ctx_, SerialEESection, SerialEEKey, chkPaDrel->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    CoreState& core = ctx_.get<CoreState>();
    core.DumpStartBlock = TxtBlockNo->text();
    core.DumpMemoryType = TxtMemType->text();
    core.DumpBlockCount = TxtIloscBlokow->text();
    return true;
}

} // namespace tervo
