/*
 * Carries the shared work behind the infrared service windows: moving the calibration grid between
 * controls and plain data, capturing live signals, and writing corrections and zeros to the
 * module. Free functions do the work on boxes passed by reference, and the window classes supply
 * their own controls, enable rule and live reading. Grid data goes from the boxes into a
 * CalibrationGrid, through a reader, and back to the boxes. Live values arrive through the unit's
 * IrModuleState, which captures and example data also consult. Handlers hold an operation scope
 * throughout, and exchanges that write to the module run in a shorter busy scope that ends before
 * the result is told.
 */
#include "ir_module/IrServiceWindow.h"

#include "core/AppContext.h"
#include "link/UnitRoute.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrCalibrationRun.h"
#include "ir_module/IrLiveReadout.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmRaport.h"
#include "link/Commands.h"
#include "link/LiveReading.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cmath>
#include <utility>

namespace tervo {

namespace {

// The X1 signals of "Enter hypothetical data", rows 1 to 11, of each generation, and the X2 of every
// row: the first X1 signal for the classic modules, a reference for the quarel modules.
constexpr std::array<int32_t, IrCell::PointCount> ClassicDemoSignals{
    127155, 339567, 452641, 538192, 607551, 665643, 715199, 757940, 795044, 827364, 855543};
constexpr std::array<int32_t, IrCell::PointCount> QuarelDemoSignals{
    1669675, 1923157, 2067096, 2180683, 2276416, 2359725, 2433620, 2500000, 2560164, 2615053, 2665375};
constexpr int32_t QuarelDemoReference = 1700000;

} // namespace

// The returned function keeps a reference to the context and the bare window pointer, so it must
// not be called after either is gone. Prompt and title change places on the way to getText.
IrInputBox SystemInputBox(AppContext& ctx, QWidget* window) {
    return [&ctx, window](const QString& prompt, const QString& title, const QString& text) {
        return ctx.ui().getText(window, title, prompt, text);
    };
}

// ---- The calibration grid ----

CalibrationGrid GridOfBoxes(const IrGridBoxes& b) {
    CalibrationGrid grid;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const auto i = size_t(p);
        // Positional: tick, concentration, X1, X2. Reordering the row's fields would put texts in
        // the wrong columns without a compile error where the types agree.
        grid.row(p) = {b.Check2[i]->isChecked(), b.txtStezenie[i]->text(), b.Text2[i]->text(), b.Text21[i]->text()};
    }
    return grid;
}

void ShowGridInBoxes(const IrGridBoxes& b, const CalibrationGrid& grid) {
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const auto i = size_t(p);
        const CalibrationGridRow& r = grid.row(p);
        b.Check2[i]->setChecked(r.Check2);
        b.txtStezenie[i]->setText(r.txtStezenie);
        b.Text2[i]->setText(r.Text2);
        b.Text21[i]->setText(r.Text21);
    }
    // Without a focus request the focus stays where the user left it.
    if (!grid.Focus)
        return;
    const auto i = size_t(grid.Focus->row);
    // The cast gives the conditional a common type, since a check box and a line edit pointer do
    // not convert to each other. A box other than the three tested falls through to X2.
    QWidget* box = grid.Focus->box == GridBox::Check2        ? static_cast<QWidget*>(b.Check2[i])
                   : grid.Focus->box == GridBox::txtStezenie ? b.txtStezenie[i]
                   : grid.Focus->box == GridBox::Text2       ? b.Text2[i]
                                                             : b.Text21[i];
    box->setFocus();
    // For a check box the cast gives null, as there is no text to select.
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
}

std::optional<GridFocus> TickedRowFocus(const IrGridBoxes& b, int row) {
    const auto i = size_t(row);
    if (!b.Check2[i]->isChecked())
        return std::nullopt;
    // X1 is tested before X2, so with both unusable the focus goes to X1 and X2 is found on a
    // later call.
    if (!IsGridNumber(b.Text2[i]->text()))
        return GridFocus{row, GridBox::Text2};
    if (!IsGridNumber(b.Text21[i]->text()))
        return GridFocus{row, GridBox::Text21};
    return std::nullopt;
}

void CaptureIntoRow(AppContext& ctx, const IrGridBoxes& b, int row, const QString& serialText) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    // Tested before anything is changed, so a capture without live signals leaves both the row and
    // the point file alone.
    if (!s.LiveSignalsAnswered) {
        ctx.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    b.Text2[size_t(row)]->setText(FormatDigitGroups(s.LiveSignal1));
    b.Text21[size_t(row)]->setText(FormatDigitGroups(s.LiveSignal2));
    const QString path = PointFilePath(ctx, serialText);
    // The whole grid is taken from the boxes again, after the two new texts are in place;
    // collecting it earlier would write the file without this capture.
    if (!WritePointFile(ctx, path, GridOfBoxes(b), s.ChannelUnit))
        ctx.mainWindow().SetStatusText(QStringLiteral("ERROR: ") + QDir::toNativeSeparators(path));
}

void FillHypotheticalData(AppContext& ctx, const IrGridBoxes& b, IrGeneration generation) {
    const bool classic = generation == IrGeneration::Classic;
    const auto& x1 = classic ? ClassicDemoSignals : QuarelDemoSignals;
    const int32_t x2 = classic ? ClassicDemoSignals[0] : QuarelDemoReference;
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const auto i = size_t(p);
        // With a ChannelRange of 4, row 1 gives 0, row 2 gives 100 and row 11 gives 1000 ppm. When
        // the unit is %, the last becomes 1000 / 10000 = 0.1. Converting p - 1 to double first
        // keeps the product in floating point.
        const double ppm = double(p - 1) * s.ChannelRange * 25;
        b.Check2[i]->setChecked(true);
        b.txtStezenie[i]->setText(PlainNumber(s.ChannelUnit == 1 ? ppm / 10000.0 : ppm));
        // Grid rows count from 1 and the signal table from 0, so row 11 takes element 10.
        b.Text2[i]->setText(FormatDigitGroups(x1[i - 1]));
        b.Text21[i]->setText(FormatDigitGroups(x2));
    }
}

// ---- Corrections ----

void ChangeCorrection(AppContext& ctx, const IrInputBox& input, int cell, int& factor, QLineEdit* box,
                      const IrCorrectionTexts& texts, const std::function<void()>& enableRule) {
    // The presence of a warning for positive answers is what marks a factor as entered with its
    // sign reversed; there is no separate flag.
    const bool negated = texts.positiveKey != nullptr;
    const std::optional<QString> answer = input(texts.prompt, texts.title, box->text());
    if (!answer || answer->trimmed().isEmpty())
        return;
    const auto fail = [&] {
        ctx.ui().messageKey(QString::fromLatin1(texts.failureKey), MsgButtons::Ok, MsgIcon::Critical);
    };
    // Read as every number typed into the program (digit groups, the locale's decimal separator); the
    // cells hold whole numbers only.
    bool ok = false;
    const double number = LocaleNumber(*answer, &ok);
    // The bound keeps the conversion to qlonglong defined. It also turns away infinity, which
    // passes the whole-number test, while NaN already fails that test because it never equals
    // itself.
    ok = ok && number == std::trunc(number) && std::abs(number) <= 1e9;
    const qlonglong entered = ok ? qlonglong(number) : 0;
    // Comes before the range test, so that a positive answer such as 120 gets its own warning and
    // not the general failure box it would get as -120.
    if (ok && negated && entered > 0) {
        ctx.ui().messageKey(QString::fromLatin1(texts.positiveKey), MsgButtons::Ok, MsgIcon::Warning,
                            QString::fromLatin1(texts.positiveTitleKey));
        return;
    }
    // For a negated factor an entry of -120 is sent as 120; an entry of 120 for an ordinary factor
    // is sent unchanged.
    const qlonglong v = negated ? -entered : entered;
    // The cells hold unsigned 16-bit values.
    if (!ok || v < 0 || v > 65535) {
        fail();
        return;
    }
    bool written = false;
    {
        // The inner block ends the busy scope before a message box opens, so the window is not
        // held busy while the user reads it.
        const OperationScope busy(ctx, nullptr, OperationScope::Busy, enableRule);
        written = WriteCorrectionFactor(ctx, cell, int(v), factor, box, negated);
    }
    if (written)
        ctx.ui().messageKey(QString::fromLatin1(texts.successKey), MsgButtons::Ok, MsgIcon::Information);
    else
        fail();
}

bool WriteCorrectionFactor(AppContext& ctx, int cell, int v, int& factor, QLineEdit* box, bool negated) {
    // Low byte first: 1000 goes out as 232 and 3, since 3 * 256 + 232 = 1000. The caller must keep
    // v within 0 to 65535, or the casts would drop the higher bits. If the store fails after the
    // write, the factor and box stay old although the module took the new word.
    if (!WriteCellWord(ctx, cell, 0, static_cast<uint8_t>(v % 256), static_cast<uint8_t>(v / 256)) ||
        !SendStoreSettings(ctx))
        return false;
    const CellRead back = ReadCell(ctx, cell);
    if (!back.ok)
        return false;
    // The factor and box take what the module reports even when it differs from v, so after a
    // mismatch they show the value read back while the result is false.
    factor = DecodeU16(back.d);
    box->setText(QString::number(negated ? -factor : factor));
    return factor == v;
}

// ---- Zero and module dialogs ----

bool ZeroChannelAndStore(AppContext& ctx) {
    // The store once the module took the zero.
    return SendZero(ctx, 0, 32768, 0) && SendStoreSettings(ctx);
}

void OpenModuleDialogFor(AppContext& ctx, QWidget* window, LiveReading& reading, const QString& name,
                         const std::function<void()>& enableRule) {
    const OperationScope operation(ctx, window);
    {
        const LiveReadingPause pause(reading);
        // Run inside the pause, so the controls reflect the stopped reading before the dialog
        // comes up.
        OperationScope::settle(ctx, enableRule);
        ctx.get<CoreState>().CallerForm = window;
        // Set just around the open call; a dialog that needs its caller has to take it before open
        // returns, because it is cleared right after.
        ctx.windows().open(name, ShowStyle::Modal, window);
        ctx.get<CoreState>().CallerForm = nullptr;
    }
    // Has to follow the inner block: the reading starts again when the pause is destroyed, and
    // settling earlier would leave the controls in their paused state.
    OperationScope::settle(ctx, enableRule);
}

// ---- The windows ----

IrServiceWindow::IrServiceWindow(AppContext& ctx, QWidget* parent, QString haltKey, QString readKey)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), haltKey_(std::move(haltKey)), readKey_(std::move(readKey)) {}

std::function<void()> IrServiceWindow::EnableRule() {
    // Captures the window itself, so the rule must not outlive it. The virtual call reaches the
    // concrete window's version.
    return [this] { UstalAktywnoscWFormie(); };
}

IrReaderWindow IrServiceWindow::ReaderWindow() {
    // Command7 is looked up when the function is called, not when it is made, but it must exist by
    // then.
    return {.UstalAktywnoscWFormie = EnableRule(),
            .EnableCommand7 = [this](bool on) { Command7->setEnabled(on); }};
}

IrGridBoxes IrServiceWindow::GridBoxes() const {
    // The result holds references to the window's arrays, not copies, so later changes to the
    // arrays show through and it must not be kept beyond the window.
    return {Check2, txtStezenie, Text2, Text21};
}

CalibrationGrid IrServiceWindow::GridOfControls() const {
    CalibrationGrid grid = GridOfBoxes(GridBoxes());
    grid.Text5 = Text5->text();
    // Windows without a count label leave Label13 as a new grid has it.
    if (gridCountLabel_ != nullptr)
        grid.Label13 = gridCountLabel_->text();
    return grid;
}

void IrServiceWindow::ShowGrid(const CalibrationGrid& grid) {
    // Only the count and the rows return to the controls; the range text in Text5 is read into the
    // grid but not written back.
    if (gridCountLabel_ != nullptr)
        gridCountLabel_->setText(grid.Label13);
    ShowGridInBoxes(GridBoxes(), grid);
}

void IrServiceWindow::PlaceGridRows(int captureWidth, const Caption& captureCaption,
                                    const char* captureToolTip, bool exampleTexts) {
    using irdesign::GridRow;
    using irdesign::GridRowHeight;
    // Tops run from 800 for row 1 to 800 + 380 * 10 = 4600 for row 11, leaving 35 twips between
    // rows of height 345. The X2 box ends at 2750 + 1200 = 3950, so a column moved or widened here
    // must still clear the capture button at 4000.
    for (int p = 1; p <= GridRows; ++p) {
        const auto i = size_t(p);
        Place(Check2, p, Frame9, "Check2", {120, GridRow(p), 300, GridRowHeight});
        Place(txtStezenie, p, Frame9, "txtStezenie", {450, GridRow(p), 1000, GridRowHeight});
        Place(Text2, p, Frame9, "Text2", {1500, GridRow(p), 1200, GridRowHeight});
        Place(Text21, p, Frame9, "Text21", {2750, GridRow(p), 1200, GridRowHeight});
        Place(cmdKalibruj, p, Frame9, "cmdKalibruj", {4000, GridRow(p), captureWidth, GridRowHeight},
              captureCaption);
        if (captureToolTip != nullptr)
            SetToolTip(cmdKalibruj[i], captureToolTip);
        if (exampleTexts)
            txtStezenie[i]->setText(p == 1 ? QStringLiteral("0") : QStringLiteral("gaz"));
        // The select-all on focus in eventFilter reaches just the boxes registered here.
        for (QLineEdit* box : {txtStezenie[i], Text2[i], Text21[i]})
            box->installEventFilter(this);
    }
}

void IrServiceWindow::SetUpReadButtonAndClose() {
    const QString halt = ctx_.text(haltKey_);
    const QString read = ctx_.text(readKey_);
    // Length is compared in characters, not in drawn width. The text is provisional:
    // ShowReadingState puts in the caption that fits the actual state.
    Command7->setText(halt.size() > read.size() ? halt : read);
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The target is chosen at each key press from the state last shown. Since click() does nothing
    // on a disabled button, Escape cannot bypass the enable rule.
    connect(cancel_, &QShortcut::activated, this, [this] { (readingShown_ ? Command7 : Command1)->click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
}

void IrServiceWindow::ShowReadingState(bool busy) {
    for (int p = 1; p <= GridRows; ++p)
        cmdKalibruj[size_t(p)]->setEnabled(busy);
    Command7->setText(ctx_.text(busy ? haltKey_ : readKey_));
    readingShown_ = busy;
    // Needs SetUpReadButtonAndClose to have run, as the shortcut is created there. While stopped,
    // Escape is live only in windows that set escapeClosesWhenStopped_.
    cancel_->setEnabled(busy || escapeClosesWhenStopped_);
}

bool IrServiceWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The filter runs before the box handles the focus event, and a mouse press that follows
        // would clear a selection made now. The zero timer postpones it until pending events are
        // done, and having the box as context drops the call if the box is destroyed first.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return ServiceWindow::eventFilter(watched, event);
}

// Leaves timer1_ and InputBox empty: the derived window must set both before a module dialog,
// Timer1() or a correction uses them.
IrModuleWindow::IrModuleWindow(AppContext& ctx, QWidget* parent, IrGeneration generation, QString haltKey,
                               QString readKey)
    : IrServiceWindow(ctx, parent, std::move(haltKey), std::move(readKey)),
      moduleVersion_(UnitVersionOf(context())), generation_(generation) {
    // CALIBRATE writes the points and curves from the grid and the computed curve, and marks the date,
    // whatever the module held there: the user may calibrate with points typed in or the hypothetical
    // data without reading the module's first. A read of one of them that failed still stops the run.
    WritesUnread(CellsACalibrationWritesWhole(generation));
}

// Defined here and not in the header, where LiveReading is only declared and the unique_ptr could
// not delete it.
IrModuleWindow::~IrModuleWindow() = default;

void IrModuleWindow::Command3_Click() {
    const OperationScope operation(ctx_, this);
    // The reader works on a copy filled from the controls, so whatever it does not touch returns
    // to the boxes unchanged.
    CalibrationGrid grid = GridOfControls();
    const bool read = ReadCalPointsIntoGrid(ctx_, generation_, grid, ReaderWindow());
    ShowGrid(grid);
    // The rows from the first one not read on keep what they showed.
    if (!read)
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

void IrModuleWindow::Command14_Click() {
    const OperationScope operation(ctx_, this);
    CalibrationGrid grid = GridOfControls();
    const bool read = ReadFactoryPointsIntoGrid(ctx_, generation_, grid, ReaderWindow());
    // Shown even after a failed read, so that the rows which did arrive are not lost.
    ShowGrid(grid);
    if (!read)
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

void IrModuleWindow::cmdKalibruj_Click(int row) {
    // The row indexes the box arrays directly and must be 1 to 11. The serial number text decides
    // which point file is rewritten.
    CaptureIntoRow(ctx_, GridBoxes(), row, Text13->text());
}

void IrModuleWindow::OpenModuleDialog(const char* name) {
    OpenModuleDialogFor(ctx_, this, *timer1_, QString::fromLatin1(name), EnableRule());
}

void IrModuleWindow::ZeroAndTell(const char* successKey) {
    const OperationScope operation(ctx_, this);
    bool ok = false;
    {
        // Nested inside the operation scope: this one covers the exchange alone, while the outer
        // one lasts until the message box is closed.
        const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
        ok = ZeroChannelAndStore(ctx_);
    }
    if (ok)
        ctx_.ui().messageKey(QString::fromLatin1(successKey), MsgButtons::Ok, MsgIcon::Information);
    else
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

void IrModuleWindow::Correction(int cell, int& factor, QLineEdit* box, const IrCorrectionTexts& texts) {
    const OperationScope operation(ctx_, this);
    ChangeCorrection(ctx_, InputBox, cell, factor, box, texts, EnableRule());
}

void IrModuleWindow::ShowReportWindow() {
    // Ends the busy look first, so the window's controls are already settled when the report
    // appears over it.
    OperationScope::settle(ctx_, EnableRule());
    // The report of this window's unit shows this window's tables.
    ShowCurveReport(ctx_, this);
}

} // namespace tervo
