/*
 * Lets the user choose which variable goes into each of eight display fields and writes the choice
 * to the unit. ReloadReportFieldSettings runs the cycle: ReadReportFieldSettings fetches three
 * cells into DisplayBitSet and FieldCodes, then ShowReportFieldSettings draws them and works out
 * SettingsChanged. Picking a variable changes row 0 alone; its difference from row 1 is what can
 * be saved. Saving writes both source cells, stores them and reads everything back. A failed read
 * sets ReadFailed, which blocks saving until a later read succeeds.
 */
#include "service_tools/frmFlashCardSettings.h"

#include "core/AppContext.h"
#include "core/CloseQuestion.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "variables/DisplayLogic.h"
#include "variables/PickerRules.h"
#include "variables/VariableState.h"
#include "variables/VariableWindows.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace tervo {

frmFlashCardSettings::frmFlashCardSettings(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmFlashCardSettings, 6600, 4800, "frm_flashMMC_045");
    Place(Frame1, this, "Frame1", {120, 120, 6360, 3960},
          Caption::Literal(ctx_.text(QStringLiteral("frm_flashMMC_046")) + QStringLiteral(" Display 1..8")));
    Place(lblDisplayInfo, Frame1, "lblDisplayInfo", {150, 300, 6060, 500}, "frm_flashMMC_047");
    lblDisplayInfo->setWordWrap(true);
    for (int i = 0; i < Fields; ++i) {
        // The rows are 360 twips apart: the eighth starts at 960 + 7 * 360 = 3480 and its button
        // ends at 3810, inside the frame's 3960.
        const int top = 960 + 360 * i;
        Place(Label1, i, Frame1, "Label1", {150, top + 30, 400, 285},
              Caption::Literal(QString::number(i + 1) + u'.'));
        Place(btnDisplay, i, Frame1, "btnDisplay", {600, top, 2900, 330});
        Place(lblDisplayDevice, i, Frame1, "lblDisplayDevice", {3650, top + 30, 2560, 285}, "frm_flashMMC_048");
        const std::size_t k = static_cast<std::size_t>(i);
        connect(btnDisplay[k], &QPushButton::clicked, this, [this, i] { btnDisplay_Click(i); });
    }
    Place(btnDisplaySave, this, "btnDisplaySave", {120, 4260, 1500, 375}, "Txt_Save");
    Place(btnClose, this, "btnClose", {4980, 4260, 1500, 375}, "Txt_Close");
    connect(btnDisplaySave, &QPushButton::clicked, this, &frmFlashCardSettings::btnDisplaySave_Click);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    LocaliseWindow(ctx_, this);
    ReloadReportFieldSettings();
}

void frmFlashCardSettings::ReadReportFieldSettings() {
    const OperationScope operation(ctx_, this);
    const CellRead config = ReadCell(ctx_, DisplayConfigCell);
    bool failed = !config.ok;
    // One bit a field, lowest first: a value of 5 (binary 101) marks fields 1 and 3.
    for (int i = 0; i < Fields; ++i)
        DisplayBitSet[static_cast<std::size_t>(i)] = (config.d[0] >> i) & 1;
    for (int c = 0; c < 2; ++c) {
        const CellRead sources = ReadCell(ctx_, DisplaySourceCells[c]);
        // An earlier failure is kept, so one bad read among the three marks the whole set as
        // failed.
        failed = failed || !sources.ok;
        for (int k = 0; k < 4; ++k) {
            // Each source cell holds four codes: c = 1 and k = 2 give index 6, the seventh field.
            const auto field = static_cast<std::size_t>(4 * c + k);
            FieldCodes[0][field] = sources.d[static_cast<std::size_t>(k)];
            // Both rows start equal, so nothing counts as changed after a read.
            FieldCodes[1][field] = FieldCodes[0][field];
        }
    }
    ReadFailed = failed;
}

void frmFlashCardSettings::ShowReportFieldSettings() {
    VariableState& vs = ctx_.get<VariableState>();
    // Worked out anew from all the fields, so picking the original variable again removes the mark
    // and can disable Save.
    SettingsChanged = false;
    for (int i = 0; i < Fields; ++i) {
        const auto k = static_cast<std::size_t>(i);
        btnDisplay[k]->setEnabled(!DisplayBitSet[k]);
        lblDisplayDevice[k]->setVisible(DisplayBitSet[k]);
        vs.PickedVariable = FieldCodes[0][k];
        btnDisplay[k]->setText(VariableWithUnit(ctx_, FieldCodes[0][k]));
        const bool changed = FieldCodes[0][k] != FieldCodes[1][k];
        btnDisplay[k]->setStyleSheet(changed ? QStringLiteral("background-color: rgb(255, 128, 128)") : QString());
        SettingsChanged = SettingsChanged || changed;
    }
    // Codes that were not read from the unit are never written back to it.
    btnDisplaySave->setEnabled(SettingsChanged && !ReadFailed);
}

void frmFlashCardSettings::ReloadReportFieldSettings() {
    ReadReportFieldSettings();
    ShowReportFieldSettings();
    if (ReadFailed)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("frm_flashMMC_045"));
}

void frmFlashCardSettings::btnDisplay_Click(int index) {
    auto& code = FieldCodes[0][static_cast<std::size_t>(index)];
    // Changes the edited row only; nothing goes to the unit before Save or the question on
    // closing.
    code = static_cast<uint8_t>(PickVariable(ctx_, this, code, false));
    ShowReportFieldSettings();
}

// Both cells are written whole, unchanged codes included, since one write carries four codes. The
// store command goes out only after both writes have succeeded.
bool frmFlashCardSettings::SaveReportFieldSettings() {
    if (ReadFailed)
        return false;
    const OperationScope operation(ctx_, this);
    const auto& row = FieldCodes[0];
    for (int c = 0; c < 2; ++c) {
        const auto at = [&row, c](int k) { return row[static_cast<std::size_t>(4 * c + k)]; };
        if (!WriteCellData(ctx_, DisplaySourceCells[c], at(0), at(1), at(2), at(3)).ok)
            return false;
    }
    // Without the store command the unit would lose the codes at its next power cycle.
    return SendStoreSettings(ctx_);
}

void frmFlashCardSettings::btnDisplaySave_Click() {
    const bool saved = SaveReportFieldSettings();
    // What the unit holds now, read back; a failed exchange shows there.
    ReloadReportFieldSettings();
    // After a failed read-back ReloadReportFieldSettings has already shown this same message, so
    // it is not repeated.
    if (!saved && !ReadFailed)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("frm_flashMMC_045"));
}

bool frmFlashCardSettings::Unload(bool) {
    // After a failed read there is nothing that may be saved, so the close is not treated as
    // losing changes.
    return ConfirmClose(ctx_, SettingsChanged && !ReadFailed,
                        {{QStringLiteral("TxtMsg_077"), QStringLiteral("TxtMsg_068")}, QStringLiteral("Txt_Warning"),
                         MsgIcon::Warning},
                        [this] {
                            const bool saved = SaveReportFieldSettings();
                            if (!saved) // the window stays open with the fields chosen
                                ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                                                     QStringLiteral("frm_flashMMC_045"));
                            return saved;
                        });
}

} // namespace tervo
