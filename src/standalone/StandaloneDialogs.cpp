/*
 * Shows radio-button dialogs that change one channel setting of the unit, its gas or its range.
 * The gas constructor takes the stored code first, gives it an option when the dialog lacks one,
 * and lays the window out by the number of shown options; the derived classes supply just a window
 * name and a gas list. Save hands the choice to an EEPROM write function, and the dialog closes
 * after a write reported as good but stays open for another try after a failed one. Each write
 * runs in an inner block, so that its busy scope has ended before a message appears or the window
 * closes.
 */
#include "standalone/StandaloneDialogs.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "standalone/StandaloneSettings.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace tervo {

// ---- Gas type ----

StandaloneGasTypeDialog::StandaloneGasTypeDialog(AppContext& ctx, const char* name, std::vector<Gas> gases,
                                                 QWidget* parent)
    : ServiceDialog(ctx, parent), gases_(std::move(gases)) {
    constexpr int Row = 330;
    // A stored code outside 0 to 255 cannot index Option1, so it gets no option and "---" stays
    // chosen.
    const int stored = UnitReads<IrModuleState>(ctx_).ChannelGasType;
    QString storedCaption;
    if (stored >= 0 && stored < 256) {
        const auto it = std::find_if(gases_.begin(), gases_.end(), [stored](const Gas& g) { return g.code == stored; });
        if (it != gases_.end()) {
            it->shown = true;
        } else {
            const QString gasName = IrGasName(stored);
            storedCaption = gasName == QLatin1String("???") ? UnlistedValueText(stored) : gasName;
            const auto none = std::find_if(gases_.begin(), gases_.end(), [](const Gas& g) { return g.code == 255; });
            // The null caption makes the placing loop below use storedCaption. The entry goes in
            // front of code 255, so that "---" stays the last option.
            gases_.insert(none, {stored, nullptr, true});
        }
    }
    // Hidden gases add no height. With "BF3 Fig." and "---" shown the frame is 360 + 2 x 330 =
    // 1020 high; a stored He (52) in that dialog makes it three rows and 1350.
    const int shown = int(std::count_if(gases_.begin(), gases_.end(), [](const Gas& g) { return g.shown; }));
    const int frameHeight = 360 + shown * Row;
    DesignWindow(this, name, 3000, frameHeight + 840, "TxtTIR_002");
    Place(Frame1, this, "Frame1", {120, 120, 2760, frameHeight}, "TxtTIR_001");
    int row = 0;
    for (const Gas& gas : gases_) {
        Place(Option1, gas.code, Frame1, "Option1", {120, 300 + row * Row, 2500, 300},
              gas.caption != nullptr ? Caption::Literal(gas.caption) : Caption::Literal(storedCaption));
        // A hidden option exists but does not advance the row, so the next option is placed over
        // it without a gap.
        if (gas.shown)
            ++row;
        else
            Option1[gas.code]->hide();
    }
    Place(OKButton, this, "OKButton", {120, frameHeight + 240, 1300, 420}, "Txt_Save");
    Place(butCancel, this, "butCancel", {1580, frameHeight + 240, 1300, 420}, "Txt_Close");
    butCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // "---" first, then the stored gas when the dialog has it (a hidden one too).
    Option1[255]->setChecked(true);
    if (stored >= 0 && stored < 256 && Option1[stored] != nullptr)
        Option1[stored]->setChecked(true);
    connect(OKButton, &QPushButton::clicked, this, &StandaloneGasTypeDialog::OKButton_Click);
    connect(butCancel, &QPushButton::clicked, this, &QDialog::close);
    UstawNapisyDialogu();
}

void StandaloneGasTypeDialog::UstawNapisyDialogu() {
    LocaliseWindow(ctx_, this);
}

int StandaloneGasTypeDialog::ChosenCode() const {
    // Code 255 is skipped in the search because it is also the result when no other shown option
    // is checked.
    for (const Gas& gas : gases_) {
        if (gas.shown && gas.code != 255 && Option1[gas.code]->isChecked())
            return gas.code;
    }
    return 255;
}

void StandaloneGasTypeDialog::OKButton_Click() {
    bool saved = false;
    {
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        const CallerReadingPause pause(ctx_);
        saved = ZapiszTypGazuDoEEPROM(ctx_, ChosenCode());
        // Runs after a failed write too: the text comes from the gas code held in the module
        // state, not from the option checked here.
        WriteCallerControl(CallerOf(ctx_), QStringLiteral("Text6"), IrGasName(UnitReads<IrModuleState>(ctx_).ChannelGasType));
    }
    if (!saved) {
        // The calling window refreshes itself (and clears the busy flag) when the dialog closes.
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_060"));
        return;
    }
    close();
}

// He and H2 are listed but hidden; the base constructor reveals one of them when the unit already
// holds its code.
diaTypFig::diaTypFig(AppContext& ctx, QWidget* parent)
    : StandaloneGasTypeDialog(ctx, WindowName::diaTypFig,
                              {{54, "BF3 Fig.", true}, {52, "He", false}, {44, "H2", false}, {255, "---", true}}, parent) {}

diaTypVOC::diaTypVOC(AppContext& ctx, QWidget* parent)
    : StandaloneGasTypeDialog(ctx, WindowName::diaTypVOC,
                              {{43, "VOC", true}, {52, "He", true}, {44, "H2", true}, {255, "---", true}}, parent) {}

// ---- Range ----

diaZakresTCD_VOC::diaZakresTCD_VOC(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    constexpr int Row = 330;
    constexpr int Half = RangeOptionCount / 2;
    const int frameHeight = 360 + Half * Row;
    DesignWindow(this, WindowName::diaZakresTCD_VOC, 3000, frameHeight + 840, "TxtMsg_063");
    Place(Frame1, this, "Frame1", {120, 120, 2760, frameHeight}, "TxtMsg_063");
    // The per-cent frame lies where the ppm frame is; one of them is shown.
    Place(Frame2, this, "Frame2", {120, 120, 2760, frameHeight}, Caption::Literal("Frame2"));
    // Both halves use the same positions. With sixteen options, k = 10 goes into Frame2 at row 10
    // % 8 = 2, which is 300 + 2 x 330 = 960 from the top.
    for (int k = 0; k < RangeOptionCount; ++k) {
        Place(Option1, k, k < Half ? Frame1 : Frame2, "Option1", {120, 300 + (k % Half) * Row, 2500, 300},
              Caption::Literal(RangeOptionCaption(k)));
    }
    Place(Command1, this, "Command1", {120, frameHeight + 240, 1300, 420}, "Txt_Save");
    Place(Command2, this, "Command2", {1580, frameHeight + 240, 1300, 420}, "Txt_Close");
    Command2->setShortcut(QKeySequence(Qt::Key_Escape));
    // Unit code 0 selects the ppm frame; every other code selects the per-cent frame.
    const bool ppm = UnitReads<IrModuleState>(ctx_).ChannelUnit == 0;
    Frame1->setVisible(ppm);
    Frame2->setVisible(!ppm);
    UstawNapisyDialogu();
    // A negative index leaves all options unchecked, and Save then answers with "TxtMsg_064" until
    // one is chosen.
    const int current = CurrentRangeOption(ctx_);
    if (current >= 0)
        Option1[current]->setChecked(true);
    connect(Command1, &QPushButton::clicked, this, &diaZakresTCD_VOC::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
}

void diaZakresTCD_VOC::UstawNapisyDialogu() {
    LocaliseWindow(ctx_, this);
}

void diaZakresTCD_VOC::Command1_Click() {
    // Takes the first checked option in index order, from either frame. The return after the write
    // keeps the "nothing chosen" message below for the case where no option was checked.
    for (int k = 0; k < RangeOptionCount; ++k) {
        if (!Option1[k]->isChecked())
            continue;
        bool saved = false;
        {
            const OperationScope operation(ctx_, this, OperationScope::Busy);
            // Options count from 0 here but from 1 in the write function: the third option, k = 2,
            // is passed as 3.
            saved = ZapiszZakresDoEEPROM(ctx_, k + 1);
        }
        if (saved)
            close();
        else
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    ctx_.ui().messageKey(QStringLiteral("TxtMsg_064"));
}

} // namespace tervo
