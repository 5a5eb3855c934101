/*
 * Lets the user choose a rounding value, a unit and a number of decimals, and writes them to the
 * connected unit cell by cell, reading each back. The position of a radio button is the key to its
 * value: preselection searches the value tables for the position, and OK goes from the position
 * back to the value. The settings belong to a window above the dialog that implements
 * UnitDpCaller, and the values read back are put there. OK closes the dialog only when all the
 * writes succeed.
 */
#include "variables/diaUnitDP.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/UnfinishedWrites.h"
#include "link/WriteVerify.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tervo {

namespace {

constexpr int RounderCell = 268;    // data byte 2 (offset 1)
constexpr int DescriptorCell = 256; // unit at offset 2, decimal-point code at offset 3
constexpr int RounderValues[6] = {1, 2, 5, 10, 50, 100};
// The three decimal tables run in parallel and must keep one order. Position 0 is "-1" with
// resolution 10 and is stored as 255, which is -1 in a single byte; position 3 is two decimals,
// resolution 0.01, code 2.
constexpr const char* DecimalTexts[5] = {"-1", "0", "1", "2", "3"};
constexpr const char* ResolutionTexts[5] = {"10", "1", "0.1", "0.01", "0.001"};
constexpr uint8_t DecimalCodes[5] = {255, 0, 1, 2, 3};

// Gives -1 when no button is checked, which OK takes as a missing choice.
template <std::size_t N> int CheckedOption(const std::array<QRadioButton*, N>& options) {
    for (std::size_t i = 0; i < N; ++i) {
        if (options[i]->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

diaUnitDP::diaUnitDP(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaUnitDP, 5520, 2520, "TxtDivIR_001");
    Place(Frame2, this, "Frame2", {120, 120, 1380, 2160}, "TxtDivIR_003");
    for (int i = 0; i < 6; ++i)
        Place(Option2, i, Frame2, "Option2", {120, 300 + 300 * i, 1140, 255},
              Caption::Literal(QString::number(RounderValues[i])));
    Place(Frame3, this, "Frame3", {1620, 120, 2160, 2160}, "TxtDivIR_004");
    for (int i = 0; i < 5; ++i) {
        Place(Option3, i, Frame3, "Option3", {120, 300 + 360 * i, 780, 255},
              Caption::Literal(DecimalTexts[i]));
        Place(Label1, i, Frame3, "Label1", {1020, 300 + 360 * i, 1020, 255}, Caption::Literal(ResolutionTexts[i]));
    }
    Place(Frame5, this, "Frame5", {3900, 120, 1500, 1035}, "TxtDivIR_006");
    // The position of these two buttons is itself the unit code written to the cell: 0 for ppm, 1
    // for %. They cannot be reordered freely.
    Place(Option5, 0, Frame5, "Option5", {120, 300, 1260, 255}, Caption::Literal("ppm"));
    Place(Option5, 1, Frame5, "Option5", {120, 660, 1260, 255}, Caption::Literal("%"));
    Place(OKButton, this, "OKButton", {3900, 1380, 1500, 375}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {3900, 1905, 1500, 375}, "Txt_Close");
    connect(OKButton, &QPushButton::clicked, this, &diaUnitDP::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &diaUnitDP::CancelButton_Click);

    PreselectUnitOptions();
    LocaliseWindow(ctx_, this);
}

UnitDpSettings* diaUnitDP::handed() const {
    // The search starts above the dialog, and the nearest window that offers settings wins. The
    // dynamic cast is needed because a QWidget pointer does not show whether the window also
    // implements UnitDpCaller.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* caller = dynamic_cast<UnitDpCaller*>(w))
            return &caller->unitDpSettings();
    }
    return nullptr;
}

void diaUnitDP::PreselectUnitOptions() {
    const UnitDpSettings* given = handed();
    if (given == nullptr)
        return;
    const UnitDpSettings& vs = *given;
    // A value without a button leaves its group unchecked: a rounder of 20 matches none of the
    // six, and OK then asks for a choice.
    for (int i = 0; i < 6; ++i) {
        if (RounderValues[i] == vs.Rounder)
            Option2[i]->setChecked(true);
    }
    for (int i = 0; i < 5; ++i) {
        if (DecimalCodes[i] == vs.ChannelDecimals)
            Option3[i]->setChecked(true);
    }
    // The comparison keeps a unit code that has no button from indexing past the array.
    if (vs.ChannelUnit < Option5.size())
        Option5[vs.ChannelUnit]->setChecked(true);
}

void diaUnitDP::OKButton_Click() {
    const int rounder = CheckedOption(Option2);
    const int decimals = CheckedOption(Option3);
    const int unit = CheckedOption(Option5);
    // Only the first missing choice is reported, and nothing has been written by then.
    for (const auto& [choice, key] : {std::pair{rounder, "TxtDivIR_008"}, std::pair{decimals, "TxtDivIR_010"},
                                      std::pair{unit, "TxtDivIR_011"}}) {
        if (choice < 0) {
            ctx_.ui().messageKey(QString::fromLatin1(key));
            return;
        }
    }

    bool saved = false;
    {
        // The inner scope ends the busy state before the dialog closes or shows the failure
        // message.
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        saved = SaveUnitSettings(static_cast<uint8_t>(RounderValues[rounder]), static_cast<uint8_t>(unit),
                                 DecimalCodes[decimals]);
    }
    if (saved) {
        accept();
        return;
    }
    ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// The steps are chained, so the first failure stops the rest. If the unit does not take its value,
// the rounder is already stored and the decimals are never sent.
bool diaUnitDP::SaveUnitSettings(uint8_t rounder, uint8_t unit, uint8_t decimals) {
    // What is read back goes back to the caller; a dialog no window handed its settings keeps them
    // to itself.
    UnitDpSettings own;
    UnitDpSettings* given = handed();
    UnitDpSettings& vs = given != nullptr ? *given : own;
    // Each setting: written, stored, read back. The value read back is kept; a failed exchange is a
    // failure whatever the bytes read.
    const auto write = [&](CellNumber cell, uint8_t offset, uint8_t value, auto keep) {
        std::array<uint8_t, 4> back{};
        const WriteStep step =
            WriteVerified(ctx_, CellWrite::Byte(cell, offset, value), StoreAfterWrite::Yes, std::nullopt, &back);
        // After a mismatch the byte read back is what the cell holds, so it is kept although the
        // save fails. After other failures the array may hold nothing read, and the caller's value
        // stays.
        if (step == WriteStep::None || step == WriteStep::Mismatch)
            keep(back[offset]);
        return step == WriteStep::None;
    };
    // The dialog shows what its caller handed it: the cells are read first where nothing read them,
    // so that a save that stops half-way can put them back (link/UnfinishedWrites.h).
    return ReadCellsBeforeWriting(ctx_, {RounderCell, DescriptorCell}) &&
           write(RounderCell, 1, rounder, [&](uint8_t b) { vs.Rounder = b; }) &&
           write(DescriptorCell, 2, unit, [&](uint8_t b) { vs.ChannelUnit = b; }) &&
           write(DescriptorCell, 3, decimals, [&](uint8_t b) { vs.ChannelDecimals = b; });
}

// Values kept by an earlier, failed save stay in the caller's settings.
void diaUnitDP::CancelButton_Click() {
    reject();
}

} // namespace tervo
