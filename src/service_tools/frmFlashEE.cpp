/*
 * Shows a unit's memory as a grid of four-byte pages and moves it between unit, screen and file.
 * The image lives in FlashEEState in the application context, labelled with the unit it was read
 * from, while WindowUnit says which unit this window was opened for; comparing the two decides
 * what may be shown, saved or changed. Command1 reads a page range, Command2 and Command3 save and
 * load a file, btnSaveEE writes one page and Command4 the whole image. Both writes first pass
 * ConfirmWindowUnit. Long runs poll stopRequested_, and UpdateFlashControls sets the controls from
 * the resulting state.
 */
#include "service_tools/frmFlashEE.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/UnitTypeNames.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Dispatcher.h"
#include "link/LinkFacts.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"
#include "service_tools/GridCopy.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace tervo {

namespace {

const QString FlashEESection = QStringLiteral("FlashEE");
// Remembers the folder of the last image file; saving and loading share it.
const QString FolderKey = QStringLiteral("DirInit");
constexpr int GridWidthTw = 6600;
constexpr int ByteColumnTw = 500;
const QColor ReadColour(0, 180, 0);

// Not editable in the grid: bytes are changed through the txtEEData boxes, whose texts
// btnSaveEE_Click checks before it writes them.
QTableWidgetItem* GridCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

frmFlashEE::frmFlashEE(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    // An image loaded from a file goes to the unit whole, page by page, whatever the pages held: the
    // window need not have read them first. A page whose read failed here is still refused.
    WritesUnread({{0, FlashLastPage}});
    DesignWindow(this, WindowName::frmFlashEE, 12000, 7800, "txtFlashEE_011");
    Place(MSFlexGrid1, this, "MSFlexGrid1", {120, 120, GridWidthTw, 7200});

    Place(fraSingle, this, "fraSingle", {6840, 120, 5040, 1140}, "txtFlashEE_019");
    Place(lblDecHead, fraSingle, "lblDecHead", {120, 300, 900, 285}, Caption::Literal("DEC"));
    Place(lblBinHead, fraSingle, "lblBinHead", {120, 700, 900, 285}, Caption::Literal("BINARY"));
    for (int i = 0; i < 4; ++i) {
        Place(lblDec, i, fraSingle, "lblDec", {1080 + 960 * i, 300, 900, 285});
        Place(lblBin, i, fraSingle, "lblBin", {1080 + 960 * i, 700, 900, 285});
    }

    Place(fraMultiple, this, "fraMultiple", {6840, 1380, 5040, 2220}, "txtFlashEE_020");
    Place(lblUnsigned, fraMultiple, "lblUnsigned", {1200, 300, 1800, 285}, "txtFlashEE_012");
    Place(lblSigned, fraMultiple, "lblSigned", {3120, 300, 1800, 285}, "txtFlashEE_013");
    // These four captions label the rows filled in ShowPageViews; its arrays must keep this order.
    const char* const byteCaptions[] = {"2-1:", "4-3:", "3-2-1:", "4-3-2-1:"};
    for (int i = 0; i < 4; ++i) {
        const int top = 660 + 360 * i;
        Place(lblBytes, i, fraMultiple, "lblBytes", {120, top, 1000, 285}, Caption::Literal(byteCaptions[i]));
        Place(lblU, i, fraMultiple, "lblU", {1200, top, 1800, 285});
        Place(lblS, i, fraMultiple, "lblS", {3120, top, 1800, 285});
    }

    Place(txtEEAddr, this, "txtEEAddr", {6840, 3780, 900, 315}, Caption::Literal("0"));
    for (int i = 0; i < 4; ++i)
        Place(txtEEData, i, this, "txtEEData", {7860 + 660 * i, 3780, 600, 315}, Caption::Literal("FF"));
    Place(cbHexFormat, this, "cbHexFormat", {10560, 3795, 1320, 285}, Caption::Literal("Hex format"));
    Place(btnSaveEE, this, "btnSaveEE", {6840, 4200, 1800, 375}, Caption::Literal("Save in EE"));

    Place(lblFrom, this, "lblFrom", {6840, 4800, 900, 285}, Caption::Literal("Od: [0]"));
    Place(Text1, 0, this, "Text1", {7800, 4770, 800, 315}, Caption::Literal("0"));
    Place(lblTo, this, "lblTo", {8760, 4800, 1000, 285}, Caption::Literal("Do: [1023]"));
    Place(Text1, 1, this, "Text1", {9840, 4770, 800, 315}, Caption::Literal("1023"));

    Place(Command1, this, "Command1", {6840, 5280, 2460, 375}, "txtFlashEE_014");
    Place(Command3, this, "Command3", {9420, 5280, 2460, 375}, "txtFlashEE_015");
    Place(Command2, this, "Command2", {6840, 5760, 2460, 375}, "txtFlashEE_016");
    Place(Command4, this, "Command4", {9420, 5760, 2460, 375}, "txtFlashEE_017");
    Place(btnToClipboard, this, "btnToClipboard", {6840, 6240, 2460, 375}, Caption::Literal("Copy to clipboard"));
    Place(Command5, this, "Command5", {9420, 6945, 2460, 375}, "Txt_Close");
    Place(StatusBar2, this, "StatusBar2", {0, 7440, 12000, 300});
    StatusBar2->setFrameShape(QFrame::Panel);
    StatusBar2->setFrameShadow(QFrame::Sunken);

    connect(Command1, &QPushButton::clicked, this, &frmFlashEE::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmFlashEE::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmFlashEE::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmFlashEE::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmFlashEE::Command5_Click);
    connect(btnSaveEE, &QPushButton::clicked, this, &frmFlashEE::btnSaveEE_Click);
    connect(btnToClipboard, &QPushButton::clicked, this, &frmFlashEE::btnToClipboard_Click);
    connect(cbHexFormat, &QCheckBox::clicked, this, &frmFlashEE::cbHexFormat_Click);
    connect(txtEEAddr, &QLineEdit::returnPressed, this, &frmFlashEE::GoToFlashPage);
    // textEdited comes from typing and not from setText, so boxes filled by ShowPageViews or
    // cbHexFormat_Click do not run the range check.
    for (int i = 0; i < 4; ++i)
        connect(txtEEData[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this, [this, i] { txtEEData_Change(i); });
    // Connected before the grid has rows; ShowPageViews returns while there is no current row.
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this] { ShowPageViews(); });

    // Window load: the unit's serial, the grid with its page names, and the image of an earlier read
    // of the same unit. An image of another unit is forgotten: it must never be shown, saved or
    // written under this unit's serial.
    const OperationScope operation(ctx_, this);
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const SerialNumberRead serial = ReadUnitSerial();
    SerialNumberText = serial.text;
    // The modulo and the slot test below keep the lookup inside UnitTable; a slot beyond it gets
    // module type 255.
    const int device = unit().device % LinkFacts::DeviceCount;
    const int slot = unit().slot;
    // Must be filled in before the BelongsTo tests below, which compare the image's unit with it.
    WindowUnit = {unit().address(), slot, slot < LinkFacts::SlotCount ? ls.UnitTable[device][slot][0] : 255,
                  SerialNumberText};
    // Without the serial the window cannot tell this unit from the one the image came from.
    if (flash().ImageUnit && (!serial.ok || !flash().BelongsTo(WindowUnit)))
        flash().Clear();

    MSFlexGrid1->setColumnCount(6);
    MSFlexGrid1->setRowCount(FlashPageCount);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setHorizontalHeaderLabels({QStringLiteral("Pg#"), Key("txtFlashEE_018"), QStringLiteral("DTA1"),
                                            QStringLiteral("DTA2"), QStringLiteral("DTA3"), QStringLiteral("DTA4")});
    // 500 twips a column, or what the heading needs when the font is larger.
    QFont headingFont = MSFlexGrid1->horizontalHeader()->font();
    // Measured in bold so that a heading drawn bold still fits, with 12 pixels to spare.
    headingFont.setBold(true);
    const QFontMetrics heading(headingFont);
    for (int c = 0; c < 6; ++c)
        MSFlexGrid1->setColumnWidth(
            c, std::max(Twips(ByteColumnTw), heading.horizontalAdvance(MSFlexGrid1->horizontalHeaderItem(c)->text()) + 12));
    // The page names take the rest of the grid's width, beside its scroll bar.
    int others = 0;
    // Sums the five other columns; the name column then gets 6600 - 320 = 6280 twips turned into
    // pixels, less that sum and 4 pixels. This replaces the width it got in the loop above.
    for (int c = 0; c < 6; ++c)
        others += c == 1 ? 0 : MSFlexGrid1->columnWidth(c);
    MSFlexGrid1->setColumnWidth(1, Twips(GridWidthTw - 320) - others - 4);
    const QFont pageNameFont(QStringLiteral("Courier New"));
    // Each cell gets its item here, because the later methods use item(p, c) without testing it
    // for null.
    for (int p = 0; p < FlashPageCount; ++p) {
        for (int c = 0; c < 6; ++c)
            MSFlexGrid1->setItem(p, c, GridCell(QString()));
        MSFlexGrid1->item(p, 1)->setFont(pageNameFont);
    }
    LocaliseWindow(ctx_, this);
    PodstawNazwyStron();
    if (flash().FlashReadComplete && flash().BelongsTo(WindowUnit))
        FillFlashGrid();
    UpdateFlashControls();
}

// The text comes with a flag saying whether the unit answered. Callers must test ok before using
// the text as an identity, since a failed read can still return one, such as FLK----.
SerialNumberRead frmFlashEE::ReadUnitSerial() {
    if (const int type = UnitTypeCode(ctx_); type >= 41 && type <= 43) {
        // The sensor units' serial label tells no outcome of its own: the read of the serial cell
        // before it says whether the unit answered, and a label is taken only after an answer.
        if (!ReadCellData(ctx_, SerialNumberCell).ok)
            return {QStringLiteral("FLK----"), false};
        return {QStringLiteral("FLK-") + ReadSensorSerialText(ctx_), true};
    }
    return ReadSerialNumber(ctx_);
}

QString frmFlashEE::WindowUnitName() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    // The device number stands above the low four bits of the address: address 0x23 gives device
    // 2. The name is looked up in the unit table as it is now.
    const int device = (WindowUnit.Address >> 4) % LinkFacts::DeviceCount;
    const int slot = WindowUnit.Slot % LinkFacts::SlotCount;
    return UnitTypeName(ctx_, ls.UnitTable[device][slot][0], ls.UnitTable[device][slot][1],
                        slot < 5 ? ls.UnitVersionText[device][slot] : QString(), true);
}

// Points the link back at the unit the window was opened for; call it before an exchange that must
// reach that unit.
void frmFlashEE::SelectWindowUnit() {
    retarget(UnitAt(WindowUnit.Address >> 4, WindowUnit.Slot));
}

// True when the unit answers and still gives the serial in WindowUnit; otherwise the user has been
// told why and the caller just returns. serialNow receives the serial read now and is left as
// passed in when the first read fails.
bool frmFlashEE::ConfirmWindowUnit(QString& serialNow) {
    SelectWindowUnit();
    // One read first, so that an earlier failure of the link does not stand in for this unit's answer.
    bool answered = ReadCellData(ctx_, SerialNumberCell).ok;
    if (answered) {
        const SerialNumberRead serial = ReadUnitSerial();
        answered = serial.ok;
        serialNow = serial.text;
    }
    // This name hides the unit() method for the rest of the function.
    const QString unit = WindowUnitName() + QStringLiteral(" (#") + WindowUnit.Serial + u')';
    if (!answered) {
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_024"), Key("txtFlashEE_024") + QStringLiteral("\n") + unit,
                                  {}, windowTitle(), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    if (serialNow != WindowUnit.Serial) {
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_025"),
                                  Key("txtFlashEE_025") + QStringLiteral("\n") + unit + QStringLiteral("\n#") + serialNow,
                                  {}, windowTitle(), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    return true;
}

QString frmFlashEE::Key(const char* key) const {
    return ctx_.text(QString::fromLatin1(key));
}

// The state belongs to the context and not to the window, so an image survives closing and can be
// shown again when a window opens for the same unit.
FlashEEState& frmFlashEE::flash() {
    return ctx_.get<FlashEEState>();
}

QString frmFlashEE::ImageFolder() {
    QString folder = ReadIni(ctx_, FlashEESection, FolderKey, ctx_.get<CoreState>().DataFolder);
    // Callers append the file name directly, so the folder must end with a slash.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Depends on the currently selected unit, whose table type, slot and module type choose the file
// of page names. Without that file the name column keeps its texts; the page numbers are filled in
// either way.
void frmFlashEE::PodstawNazwyStron() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const int slot = unit().slot;
    const int moduleType = slot < LinkFacts::SlotCount ? ls.UnitTable[unit().device % LinkFacts::DeviceCount][slot][0] : 255;
    const QString path = GetProgramFolder() + PageNameFile(TableTypeAt(ctx_, UnitAt(unit().device, 0)), slot, moduleType);
    if (QFileInfo::exists(path)) {
        const auto names = LoadPageNames(path);
        for (int p = 0; p < FlashPageCount; ++p)
            MSFlexGrid1->item(p, 1)->setText(names[static_cast<std::size_t>(p)]);
    }
    for (int p = 0; p < FlashPageCount; ++p)
        MSFlexGrid1->item(p, 0)->setText(QString::number(p));
}

// Derives the control states anew from the shared image, the busy flag and ImageFromFile, so it
// has to run after a change to one of them.
void frmFlashEE::UpdateFlashControls() {
    const CoreState& core = ctx_.get<CoreState>();
    const bool busy = core.OperationBusy;
    // Only an image read from this window's unit counts; only every page of it can go to a file.
    const bool complete = flash().FlashReadComplete && flash().BelongsTo(WindowUnit);
    Command1->setEnabled(!busy);
    Command3->setEnabled(!busy);
    // Stricter than a completed read: reading pages 0 to 9 can complete and still leave the image
    // short of the other pages.
    Command2->setEnabled(complete && flash().WholeImageOf(WindowUnit) && !ImageFromFile);
    btnToClipboard->setEnabled(!busy && (ImageFromFile || complete));
    MSFlexGrid1->setVisible(complete || ImageFromFile);
    Command4->setEnabled(core.ServiceMode && ImageFromFile && !busy);
    btnSaveEE->setEnabled(complete);
    txtEEAddr->setEnabled(complete);
    cbHexFormat->setEnabled(complete);
    for (QLineEdit* box : txtEEData)
        box->setEnabled(complete);

    QString status;
    if (complete)
        status = QStringLiteral("  ") + Key("txtFlashEE_002") + QStringLiteral(": #") + SerialNumberText;
    // Both parts can appear after Command2_Click, which marks the unit's image as a file's too
    // without taking away its unit.
    if (ImageFromFile) {
        if (!status.isEmpty())
            status += QStringLiteral(",  ");
        status += QStringLiteral("  ") + Key("txtFlashEE_003") + QStringLiteral(": ") + GetFileNameOfPath(ImageFilePath);
    }
    if (!complete && !ImageFromFile)
        status = Key("txtFlashEE_004");
    StatusBar2->setText(status);
}

// Clears the cells and not the image, so that old bytes are not taken for new ones while a read
// runs. Numbers and names in columns 0 and 1 stay.
void frmFlashEE::ClearFlashGrid() {
    for (int p = 0; p < FlashPageCount; ++p)
        for (int c = 2; c < 6; ++c) {
            QTableWidgetItem* item = MSFlexGrid1->item(p, c);
            item->setText(QStringLiteral("---"));
            item->setForeground(Qt::black);
        }
}

void frmFlashEE::SetByteCells(int page) {
    const PageBytes b = PageOf(flash().FlashImage, page);
    // Byte i of the page stands in column 2 + i, after the number and the name.
    for (int i = 0; i < 4; ++i)
        MSFlexGrid1->item(page, 2 + i)->setText(FormatHexByte(b[static_cast<std::size_t>(i)]));
}

void frmFlashEE::FillFlashGrid() {
    for (int p = 0; p < FlashPageCount; ++p) {
        MSFlexGrid1->item(p, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        SetByteCells(p);
        // Green needs both the latest range and a successful read: after reading pages 10 to 20, a
        // page 5 read earlier is black again.
        const bool read = p >= FirstPage && p <= LastPage && flash().PagesRead.test(static_cast<std::size_t>(p));
        for (int c = 2; c < 6; ++c)
            MSFlexGrid1->item(p, c)->setForeground(read ? ReadColour : QColor(Qt::black));
    }
    txtEEAddr->setText(QStringLiteral("0"));
    GoToFlashPage();
}

void frmFlashEE::GoToFlashPage() {
    bool ok = false;
    // Half a page goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Unreadable text or a
    // page outside the image gives page 0.
    int page = static_cast<int>(RoundHalfEven(LocaleNumber(txtEEAddr->text(), &ok)));
    if (!ok || page < 0 || page >= FlashPageCount)
        page = 0;
    MSFlexGrid1->clearSelection();
    MSFlexGrid1->setCurrentCell(page, 2);
    // Selected after setCurrentCell, which would otherwise reduce the selection to its single
    // cell.
    MSFlexGrid1->setRangeSelected(QTableWidgetSelectionRange(page, 2, page, 5), true);
    MSFlexGrid1->scrollToItem(MSFlexGrid1->item(page, 2), QAbstractItemView::PositionAtTop);
    // setCurrentCell signals no change when that cell was current already; the direct call
    // refreshes the views in that case too.
    ShowPageViews();
}

// Fills the labels and boxes from the image in memory, not from the unit. Bytes typed but not
// saved are overwritten when the current cell changes.
void frmFlashEE::ShowPageViews() {
    const int page = MSFlexGrid1->currentRow();
    if (page < 0)
        return;
    const PageBytes b = PageOf(flash().FlashImage, page);
    const PageViews v = DecodePage(b);
    for (std::size_t i = 0; i < 4; ++i) {
        lblDec[i]->setText(v.decimal[i]);
        lblBin[i]->setText(v.binary[i]);
        txtEEData[i]->setText(ByteBoxText(b[i], cbHexFormat->isChecked()));
    }
    const std::array<QString, 4> unsignedTexts{v.unsigned21, v.unsigned43, v.unsigned321, v.unsigned4321};
    const std::array<QString, 4> signedTexts{v.signed21, v.signed43, v.signed321, v.signed4321};
    for (std::size_t i = 0; i < 4; ++i) {
        lblU[i]->setText(unsignedTexts[i]);
        lblS[i]->setText(signedTexts[i]);
    }
    // btnSaveEE_Click takes its page from this box, so the box has to follow the row shown.
    txtEEAddr->setText(QString::number(page));
}

void frmFlashEE::cbHexFormat_Click() {
    const bool hex = cbHexFormat->isChecked();
    // The boxes still hold the previous format, so they are read with !hex and written with hex:
    // FF turns into 255 and back.
    for (QLineEdit* box : txtEEData)
        box->setText(ByteBoxText(ByteBoxValue(box->text(), !hex), hex));
}

void frmFlashEE::txtEEData_Change(int index) {
    QLineEdit* box = txtEEData[static_cast<std::size_t>(index)];
    const bool hex = cbHexFormat->isChecked();
    // Too large a number becomes the largest byte while the user types: 256 gives 255. Other
    // unsuitable texts are left for btnSaveEE_Click to refuse.
    if (ByteBoxNumber(box->text(), hex) >= 256)
        box->setText(hex ? QStringLiteral("FF") : QStringLiteral("255"));
}

// Reads FirstPage to LastPage, which the caller must have set, into the shared image.
// FlashOperationRunning is still true on return; Command1_Click clears it once it has dealt with
// the result.
void frmFlashEE::FlashReadFromSensor(FlashReadResult& result) {
    FlashEEState& f = flash();
    // The pages of another unit (or of a file) never mix with this unit's.
    if (!f.BelongsTo(WindowUnit)) {
        f.Clear();
        f.ImageUnit = WindowUnit;
    }
    // Dropped first, so that the controls treat the image as incomplete while its pages are being
    // replaced.
    f.FlashReadComplete = false;
    FlashOperationRunning = true;
    stopRequested_ = false;
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateFlashControls(); });
    SelectWindowUnit();
    result = FlashReadPages(
        ctx_, f.FlashImage, FirstPage, LastPage, [this] { return stopRequested_; },
        [this](int page) { ctx_.mainWindow().SetStatusText(Key("txtFlashEE_001") + QString::number(page)); });
    // Pages read before a stop or a failure count as well: a range of 10 to 20 that ends at page
    // 14 marks 10 to 14. A lastReadPage below FirstPage marks nothing.
    for (int p = FirstPage; p <= result.lastReadPage; ++p)
        f.PagesRead.set(static_cast<std::size_t>(p));
    ShowPageViews();
    // Set before busy.end(), so that the controls are updated from the new state when the busy
    // state ends.
    f.FlashReadComplete = result.complete;
    ImageFromFile = false;
    ImageFilePath.clear();
    busy.end();
    emit ctx_.notifier().UpdateStatusBar(false);
}

void frmFlashEE::Command1_Click() {
    const OperationScope operation(ctx_, this);
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateFlashControls(); });
    ClearFlashGrid();
    const PageRange range = NormalisePageRange(Text1[0]->text(), Text1[1]->text());
    FirstPage = range.FirstPage;
    LastPage = range.LastPage;
    FlashReadResult result;
    FlashReadFromSensor(result);
    if (result.complete) {
        PodstawNazwyStron();
        FillFlashGrid();
        // FillFlashGrid ends on page 0; this brings the first page of the range to the top.
        MSFlexGrid1->scrollToItem(MSFlexGrid1->item(FirstPage, 0), QAbstractItemView::PositionAtTop);
    } else if (result.stopped) {
        // Command5_Click only asked for the stop; the closing happens here, after the busy state
        // and the running flag have been cleared.
        busy.end();
        FlashOperationRunning = false;
        CloseByProgram();
        return;
    } else {
        ctx_.ui().message("Nie udało sie odczytać całej zawartosći pamięci FlashEE", MsgButtons::Ok,
                          MsgIcon::Critical);
    }
    ShowPageViews();
    busy.end();
    FlashOperationRunning = false;
}

void frmFlashEE::btnSaveEE_Click() {
    const OperationScope operation(ctx_, this);
    const bool hex = cbHexFormat->isChecked();
    // Every box must hold a byte: a negative, unreadable or too large text sends nothing.
    PageBytes bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<uint8_t> byte = ByteBoxByte(txtEEData[i]->text(), hex);
        if (!byte) {
            ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_008"), Key("txtFlashEE_008"), {}, windowTitle(),
                                      MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
        bytes[i] = *byte;
    }
    bool ok = false;
    // The page stays a fraction until its range has been tested; the && chain then keeps
    // PagesRead.test from getting an index outside the image.
    const double page = LocaleNumber(txtEEAddr->text(), &ok);
    // Only a page read from this window's unit is changed, and only on that unit.
    const bool pageOfUnit = ok && page >= 0 && page <= FlashLastPage && flash().BelongsTo(WindowUnit) &&
                            flash().PagesRead.test(static_cast<std::size_t>(RoundHalfEven(page)));
    if (!pageOfUnit) {
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_026"), Key("txtFlashEE_026"), {}, windowTitle(),
                                  MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    QString serialNow;
    if (!ConfirmWindowUnit(serialNow))
        return;
    // The result is what the unit gave back after the write, or nothing if that failed; in that
    // case image and grid stay as they were.
    const std::optional<PageBytes> back = WritePageVerified(ctx_, static_cast<int>(RoundHalfEven(page)), bytes);
    if (!back) {
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_008"), Key("txtFlashEE_008"), {}, windowTitle(),
                                  MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const int p = static_cast<int>(RoundHalfEven(page));
    // Boxes, image and grid all take the bytes read back, so they show what the unit holds and not
    // merely what was typed.
    for (std::size_t i = 0; i < 4; ++i)
        txtEEData[i]->setText(ByteBoxText((*back)[i], hex));
    SetPage(flash().FlashImage, p, *back);
    SetByteCells(p);
    ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_009"), Key("txtFlashEE_009"), {}, windowTitle(),
                              MsgButtons::Ok, MsgIcon::Information);
}

void frmFlashEE::Command2_Click() {
    // A file holds a whole image of one unit: a part read from it would mix in bytes of no unit.
    if (!flash().WholeImageOf(WindowUnit) || ImageFromFile)
        return;
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateFlashControls(); });
    const QString path = ctx_.ui().getSaveFileName(this, QString(), ImageFolder() + SerialNumberText + QStringLiteral("_FlashEE.bin"),
                                                   QStringLiteral(" (*.bin)"));
    if (path.isEmpty()) {
        busy.end();
        return;
    }
    QString error;
    if (!WriteFlashImageFile(path, flash().FlashImage, true, &error)) {
        busy.end();
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_006"), Key("txtFlashEE_006") + QStringLiteral(": ") + error,
                                  {}, {}, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    SaveIni(ctx_, FlashEESection, FolderKey, GetInitialFolder(ctx_, path));
    ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_005"), Key("txtFlashEE_005") + QStringLiteral(": ") + path,
                              {}, {}, MsgButtons::Ok, MsgIcon::Information);
    // The image still belongs to the unit but now also counts as a file's: Command2 is disabled,
    // and in service mode Command4 becomes available.
    ImageFromFile = true;
    ImageFilePath = path;
    busy.end();
}

void frmFlashEE::Command3_Click() {
    // Cleared before the dialog, so after a cancelled or failed load Command4 is disabled, even if
    // a file had been loaded earlier.
    ImageFromFile = false;
    const QString path = ctx_.ui().getOpenFileName(this, QString(), ImageFolder() + SerialNumberText + QStringLiteral("_FlashEE.bin"),
                                                   QStringLiteral("Flash EE Files (*.bin)"));
    if (!path.isEmpty()) {
        SaveIni(ctx_, FlashEESection, FolderKey, GetInitialFolder(ctx_, path));
        QString error;
        if (const auto image = ReadFlashImageFile(path, &error)) {
            FlashEEState& f = flash();
            // Clearing drops the image's unit and its read pages, so that bytes from a file do not
            // pass for pages read from the unit; it must come before the new image is put in.
            f.Clear();
            f.FlashImage = *image;
            for (int p = 0; p < FlashPageCount; ++p)
                SetByteCells(p);
            ImageFromFile = true;
            ImageFilePath = path;
        } else {
            // A part of an image is never loaded: it could be written to the unit afterwards.
            ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_021"),
                                      Key("txtFlashEE_021") + QStringLiteral("\n") + path + QStringLiteral("\n") + error,
                                      {}, windowTitle(), MsgButtons::Ok, MsgIcon::Critical);
            HandleProcError(QStringLiteral("File read"), error);
        }
    }
    ShowPageViews();
    UpdateFlashControls();
}

void frmFlashEE::Command4_Click() {
    const OperationScope operation(ctx_, this);
    // The whole memory of the window's unit is replaced: the unit is selected again and must still be
    // the one the window was opened for; the user sees which file goes into which unit first, with the
    // serial the unit gives now.
    QString serialNow;
    if (!ConfirmWindowUnit(serialNow))
        return;
    // A page whose read failed in this window is refused by the link, and the store after it: the
    // write would stop half-way. That is known now, so nothing is written.
    if (const QList<int> unread = UnreadPages(ctx_); !unread.isEmpty()) {
        TellUnreadPages(unread);
        return;
    }
    const QString question = Key("txtFlashEE_022") + QStringLiteral("\n\n") + ImageFilePath + QStringLiteral("\n") +
                             WindowUnitName() + QStringLiteral(" (#") + serialNow + u')';
    if (ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_022"), question, {}, windowTitle(), MsgButtons::YesNo,
                                  MsgIcon::Question) != MsgResult::Yes)
        return;

    Command5->setEnabled(false);
    FlashOperationRunning = true;
    stopRequested_ = false;
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateFlashControls(); });
    // Kept from before the write, so that each progress text starts from it and not from the
    // previous page's text.
    const QString prefix = StatusBar2->text();
    // A reference to the shared image, not a copy: the image must not change until the write has
    // returned.
    const FlashImageData& image = flash().FlashImage;
    // Three ends are told apart below: a stop closes the window, an abort is reported and returns
    // before the unit is identified again, and otherwise the write ran through, possibly with
    // entries in failedPages.
    const FlashWriteResult r = FlashWriteImage(
        ctx_, image, [this] { return stopRequested_; },
        [&](int page) {
            const PageBytes b = PageOf(image, page);
            StatusBar2->setText(prefix + u' ' + QString::number(page) + QStringLiteral(" > ") +
                                QStringLiteral("%1;%2;%3;%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]));
            ctx_.mainWindow().SetStatusText(Key("txtFlashEE_007") + QString::number(page));
        });
    if (r.stopped) {
        busy.end();
        FlashOperationRunning = false;
        CloseByProgram();
        return;
    }
    if (r.aborted) {
        busy.end();
        // Pages refused because they had not been read get their own message; otherwise the failed
        // pages are listed.
        if (!r.unreadPages.isEmpty())
            TellUnreadPages(r.unreadPages);
        else
            ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_008"),
                                      Key("txtFlashEE_008") + QStringLiteral("\n") +
                                          PageListText(r.failedPages),
                                      {}, windowTitle(), MsgButtons::Ok, MsgIcon::Critical);
        Command5->setEnabled(true);
        UpdateFlashControls();
        FlashOperationRunning = false;
        return;
    }
    Command5->setEnabled(true);
    // The identification after the write refreshes the unit table; its outcome shows in the serial read
    // that follows.
    if (!IdentifyUnitExtended(ctx_))
        static_cast<void>(IdentifyUnit(ctx_));
    // The image may have changed the unit's serial: the window goes on with the serial the unit has
    // now.
    SelectWindowUnit();
    if (ReadCellData(ctx_, SerialNumberCell).ok) {
        // Both copies of the serial must change together: ConfirmWindowUnit compares
        // WindowUnit.Serial, while the status line and the file names use SerialNumberText. With
        // the old serial kept, the next write to a renumbered unit would be refused.
        if (const SerialNumberRead serial = ReadUnitSerial(); serial.ok)
            SerialNumberText = WindowUnit.Serial = serial.text;
    }
    ShowPageViews();
    // Failed pages without an abort mean that the write went on to its end; the user then gets a
    // warning with their list.
    if (r.failedPages.isEmpty()) {
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_009"), Key("txtFlashEE_009"),
                                  QStringLiteral("txtFlashEE_010"), Key("txtFlashEE_010"), MsgButtons::Ok,
                                  MsgIcon::Information);
    } else {
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_023"),
                                  Key("txtFlashEE_023") + QStringLiteral(" ") + PageListText(r.failedPages),
                                  QStringLiteral("txtFlashEE_010"), Key("txtFlashEE_010"), MsgButtons::Ok,
                                  MsgIcon::Warning);
    }
    busy.end();
    FlashOperationRunning = false;
}

void frmFlashEE::TellUnreadPages(const QList<int>& pages) {
    const QString key = QStringLiteral("TxtLink_NotRead");
    ctx_.ui().messageWithKeys(key, ctx_.text(key) + u' ' + PageListText(pages), {}, windowTitle(),
                              MsgButtons::Ok, MsgIcon::Critical);
}

void frmFlashEE::btnToClipboard_Click() {
    CopyToClipboard(SelectedRangeText(MSFlexGrid1));
}

void frmFlashEE::Command5_Click() {
    // Set even when nothing runs: both long operations reset it to false before they start.
    stopRequested_ = true;
    // A running read or write sees the request before its next page, ends and closes the window.
    if (FlashOperationRunning)
        return;
    close();
}

// Closing is not held up; the image stays in FlashEEState for the next window.
bool frmFlashEE::Unload(bool) {
    return true;
}

} // namespace tervo
