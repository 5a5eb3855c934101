/*
 * Moves values between the boxes of a calibration window, the shared IrModuleState and the module
 * on the link. The grid functions copy between the boxes and a CalibrationGrid, and a capture
 * updates its boxes first and then writes the point file from the whole grid. A correction change
 * passes from the input box through the range checks to WriteCorrectionFactor, which trusts only
 * the value read back. Link commands here return no result that is used; success is read from
 * LinkState::LinkFailed after them.
 */
#include "ir_module/IrWindowParts.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrLiveReadout.h"
#include "ir_module/IrModuleState.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>

namespace tervo {

IrInputBox SystemInputBox(QWidget* window) {
    return [window](const QString& prompt, const QString& title, const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(window, title, prompt, QLineEdit::Normal, text, &ok);
        // The flag separates a cancelled box from one confirmed with empty text, which is still
        // returned as an answer.
        if (!ok)
            return std::nullopt;
        return answer;
    };
}

// ---- The calibration grid ----

CalibrationGrid GridOfBoxes(const IrGridBoxes& b) {
    CalibrationGrid grid;
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const auto i = size_t(p);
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
    // Without a requested focus the keyboard stays where it was, so a plain refresh doesn't move
    // the user.
    if (!grid.Focus)
        return;
    const auto i = size_t(grid.Focus->row);
    // The cast gives the choice one common type, since a check box pointer and a line edit pointer
    // don't convert to each other.
    QWidget* box = grid.Focus->box == GridBox::Check2        ? static_cast<QWidget*>(b.Check2[i])
                   : grid.Focus->box == GridBox::txtStezenie ? b.txtStezenie[i]
                   : grid.Focus->box == GridBox::Text2       ? b.Text2[i]
                                                             : b.Text21[i];
    box->setFocus();
    // The cast gives null for the check box, so only the text boxes get their text selected.
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
}

std::optional<GridFocus> TickedRowFocus(const IrGridBoxes& b, int row) {
    const auto i = size_t(row);
    // An unticked row may hold any text; its signals are not examined.
    if (!b.Check2[i]->isChecked())
        return std::nullopt;
    if (!IsGridNumber(b.Text2[i]->text()))
        return GridFocus{row, GridBox::Text2};
    if (!IsGridNumber(b.Text21[i]->text()))
        return GridFocus{row, GridBox::Text21};
    return std::nullopt;
}

void CaptureIntoRow(AppContext& ctx, const IrGridBoxes& b, int row, const QString& serialText) {
    const IrModuleState& s = ctx.get<IrModuleState>();
    // Both boxes must be set before GridOfBoxes runs below, because the file is built from what
    // the boxes show; the other way round it would get the old signals.
    b.Text2[size_t(row)]->setText(FormatDigitGroups(s.LiveSignal1));
    b.Text21[size_t(row)]->setText(FormatDigitGroups(s.LiveSignal2));
    const QString path = PointFilePath(ctx, serialText);
    if (!WritePointFile(ctx, path, GridOfBoxes(b), s.ChannelUnit))
        ctx.mainWindow().SetStatusText(QStringLiteral("ERROR: ") + QDir::toNativeSeparators(path));
}

void FillHypotheticalData(AppContext& ctx, const IrGridBoxes& b, const std::array<int32_t, IrCell::PointCount>& x1,
                          int32_t x2) {
    const IrModuleState& s = ctx.get<IrModuleState>();
    for (int p = 1; p <= IrCell::PointCount; ++p) {
        const auto i = size_t(p);
        // Row 1 gets 0. With a ChannelRange of 2, row 3 gets 2 * 2 * 25 = 100 and row 11 gets 500;
        // when ChannelUnit is 1, that 500 is shown as 500 / 10000 = 0.05.
        const double ppm = double(p - 1) * s.ChannelRange * 25;
        b.Check2[i]->setChecked(true);
        b.txtStezenie[i]->setText(PlainNumber(s.ChannelUnit == 1 ? ppm / 10000.0 : ppm));
        // The rows count from 1 but x1 counts from 0, so row 1 takes x1[0].
        b.Text2[i]->setText(FormatDigitGroups(x1[i - 1]));
        b.Text21[i]->setText(FormatDigitGroups(x2));
    }
}

// ---- Corrections ----

void ChangeCorrection(AppContext& ctx, const IrInputBox& input, int cell, int& factor, QLineEdit* box,
                      const IrCorrectionTexts& texts, const std::function<void(bool)>& setBusy) {
    // The presence of positiveKey also selects the sign handling: such a factor is entered and
    // shown as zero or negative but written as its magnitude.
    const bool negated = texts.positiveKey != nullptr;
    const std::optional<QString> answer = input(texts.prompt, texts.title, box->text());
    if (!answer || answer->trimmed().isEmpty())
        return;
    const auto fail = [&] {
        ctx.ui().messageKey(QString::fromLatin1(texts.failureKey), MsgButtons::Ok, MsgIcon::Critical);
    };
    bool ok = false;
    // Parsing into 64 bits lets an entry such as 70000 reach the range check and be refused
    // instead of being cut to 16 bits.
    const qlonglong entered = answer->trimmed().toLongLong(&ok);
    if (ok && negated && entered > 0) {
        ctx.ui().messageKey(QString::fromLatin1(texts.positiveKey), MsgButtons::Ok, MsgIcon::Warning,
                            QString::fromLatin1(texts.positiveTitleKey));
        return;
    }
    // With negation an answer of -120 becomes 120 for the cell, and the box later shows -120
    // again.
    const qlonglong v = negated ? -entered : entered;
    // The cells hold unsigned 16-bit values.
    if (!ok || v < 0 || v > 65535) {
        fail();
        return;
    }
    // The busy state covers only the exchange and is cleared before the result message opens.
    setBusy(true);
    const bool written = WriteCorrectionFactor(ctx, cell, int(v), factor, box, negated);
    setBusy(false);
    if (written)
        ctx.ui().messageKey(QString::fromLatin1(texts.successKey), MsgButtons::Ok, MsgIcon::Information);
    else
        fail();
}

bool WriteCorrectionFactor(AppContext& ctx, int cell, int v, int& factor, QLineEdit* box, bool negated) {
    // Held by reference, so each test below sees the flag as the preceding command left it. The
    // first failure ends the sequence, and factor and box then keep their old values.
    const LinkState& ls = ctx.get<LinkState>();
    // The low byte goes first: 1000 is sent as 232 and 3, since 3 * 256 + 232 = 1000.
    WriteCellWord(ctx, cell, 0, static_cast<uint8_t>(v % 256), static_cast<uint8_t>(v / 256));
    if (ls.LinkFailed)
        return false;
    SendStoreSettings(ctx);
    if (ls.LinkFailed)
        return false;
    ReadCellData(ctx, cell);
    if (ls.LinkFailed)
        return false;
    // Data starts at element 1 of the buffer. The factor and its box take the value read back even
    // if it differs from v, so they show what the module reported while the result is false.
    factor = DecodeU16({ls.DataBuffer[1], ls.DataBuffer[2], ls.DataBuffer[3], ls.DataBuffer[4]});
    box->setText(QString::number(negated ? -factor : factor));
    return factor == v;
}

// ---- Zero and module dialogs ----

bool ZeroChannelAndStore(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    SendZero(ctx, 0, 32768, 0);
    // Kept before the store command, whose outcome is read from the same flag. The store is sent
    // even if zeroing failed, but the result is then false.
    const bool zeroed = !ls.LinkFailed;
    SendStoreSettings(ctx);
    return zeroed && !ls.LinkFailed;
}

void OpenModuleDialogFor(AppContext& ctx, QWidget* window, LiveReading& reading, const QString& name,
                         const std::function<void(bool)>& setBusy) {
    // The inner block sets the order: the pause must end before the last setBusy, so that
    // running() reports the reading as resumed and not as paused.
    const OperationScope operation(ctx, window);
    {
        const LiveReadingPause pause(reading);
        setBusy(false);
        // The dialog finds its opener through CallerForm, so it must be set before the open and
        // stay set until the modal dialog has closed.
        ctx.get<CoreState>().CallerForm = window;
        ctx.windows().open(name, ShowStyle::Modal, window);
        ctx.get<CoreState>().CallerForm = nullptr;
    }
    setBusy(reading.running());
}

} // namespace tervo
