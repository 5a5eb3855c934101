#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleMap.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace tervo {

class AppContext;
class LiveReading;

// What the two infrared service windows share: the calibration grid's boxes, capture into a row, the
// correction factors, zeroing and the module dialogs opened with the window as their caller.

// The answer of an input box (prompt, title, default text), or nothing when it was cancelled.
using IrInputBox = std::function<std::optional<QString>(const QString& prompt, const QString& title,
                                                        const QString& text)>;
// The input box of the system, over the window.
IrInputBox SystemInputBox(QWidget* window);

// ---- The calibration grid ----

// The boxes of grid rows 1 to 11 (element 0 unused).
struct IrGridBoxes {
    using Row = std::array<QLineEdit*, IrCell::PointCount + 1>;
    const std::array<QCheckBox*, IrCell::PointCount + 1>& Check2;
    const Row& txtStezenie;
    const Row& Text2;
    const Row& Text21;
};
// The rows as the calibration code reads them.
CalibrationGrid GridOfBoxes(const IrGridBoxes& boxes);
// Shows the rows, and gives the focus the grid asks for (the whole text selected).
void ShowGridInBoxes(const IrGridBoxes& boxes, const CalibrationGrid& grid);
// A row just ticked whose X1, or else X2, is not a number: that box is to get the focus.
std::optional<GridFocus> TickedRowFocus(const IrGridBoxes& boxes, int row);
// "Capture" of a row: the last live signals into its X1 and X2, then the point file is rewritten (a
// file that cannot be written is told in the status panel).
void CaptureIntoRow(AppContext& ctx, const IrGridBoxes& boxes, int row, const QString& serialText);
// The grid of "Enter hypothetical data": every row ticked, concentrations of 25 steps each (in % when
// the unit is %), the given X1 signals and one X2 for every row.
void FillHypotheticalData(AppContext& ctx, const IrGridBoxes& boxes, const std::array<int32_t, IrCell::PointCount>& x1,
                          int32_t x2);

// ---- Corrections ----

// The texts of one correction factor's change.
struct IrCorrectionTexts {
    QString prompt;
    QString title;
    const char* successKey;
    const char* failureKey;
    // The O2 factor is entered as 0 or below: an answer above 0 shows this warning and writes nothing.
    const char* positiveKey = nullptr;
    const char* positiveTitleKey = nullptr;
};
// Asks for a correction factor (the box's text as default) and writes it: an empty or cancelled answer
// changes nothing; an answer that is not a whole number of 0 to 65535 (O2: -65535 to 0) shows the
// failure box; otherwise the factor is written and the success or failure box follows.
void ChangeCorrection(AppContext& ctx, const IrInputBox& input, int cell, int& factor, QLineEdit* box,
                      const IrCorrectionTexts& texts, const std::function<void(bool)>& setBusy);
// Writes a factor v (0 to 65535) to bytes 0-1 of its cell with command 18, stores, reads it back into
// the factor and its box (negated for O2); true when the value read equals v.
bool WriteCorrectionFactor(AppContext& ctx, int cell, int v, int& factor, QLineEdit* box, bool negated);

// ---- Zero and module dialogs ----

// Zeroes channel 0 (command 5 with 32768) and stores; true when the module answered both.
bool ZeroChannelAndStore(AppContext& ctx);
// Opens a module dialog modally with the window as its caller (CoreState::CallerForm), the window's
// live reading paused meanwhile and started again when it ran; setBusy(running) after.
void OpenModuleDialogFor(AppContext& ctx, QWidget* window, LiveReading& reading, const QString& name,
                         const std::function<void(bool)>& setBusy);

} // namespace tervo
