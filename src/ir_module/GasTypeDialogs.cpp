/*
 * Two dialogs let the user pick the gas of an infrared channel and write its code into the
 * module's descriptor cell. Both build their options from the one list in IrGasOptions, but
 * diaTypIR finds a button by gas code while frmTypIR finds it by position in the list. Each write
 * hands back what the module then holds, and that value, not the one picked, goes into
 * ChannelGasType and the caller's gas box. A dialog closes itself after a save only when the two
 * agree.
 */
#include "ir_module/GasTypeDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/ServiceWindow.h"
#include "link/WriteVerify.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace tervo {

namespace {

constexpr int GasCodeByte = 0; // byte 0 of the descriptor cell 256

// The gas name of the code read back goes to the caller's gas box.
void ShowGasInCaller(AppContext& ctx, int code) {
    WriteCallerControl(CallerOf(ctx), QStringLiteral("Text6"), IrGasName(code));
}

} // namespace

const std::array<IrGasOption, 17>& IrGasOptions() {
    // The order matters: frmTypIR takes the first 15 rows by position, so C4F8 and "---" have to
    // stay behind them. Each code also indexes the 256 buttons of diaTypIR and must lie in 0 to
    // 255.
    static const std::array<IrGasOption, 17> options{{
        {4, "CO", true},      {5, "CO2", true},    {6, "CH4", true},     {7, "NO", true},   {8, "SO2", true},
        {32, "N2O", true},    {33, "NO2", true},   {34, "CHF3", true},   {45, "HCHO", true}, {46, "SF6", true},
        {47, "CF4", true},    {48, "BF3", true},   {49, "BCl3", true},   {50, "SiH4", true},
        {51, "SiH2Cl2", true}, {53, "C4F8", false}, {NoGasCode, "---", false},
    }};
    return options;
}

// ---- diaTypIR ----

diaTypIR::diaTypIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    constexpr int PerColumn = 9;
    constexpr int Row = 330;
    DesignWindow(this, WindowName::diaTypIR, 3540, 3960 + 600, "TxtTIR_002");
    Place(Frame1, this, "Frame1", {120, 120, 3300, 360 + PerColumn * Row}, "TxtTIR_001");
    int i = 0;
    for (const IrGasOption& gas : IrGasOptions()) {
        // Options fill the left column first, nine to a column. CF4 is at i = 10, so it lands in
        // column 1, row 1, at x = 120 + 1560 = 1680 and y = 300 + 330 = 630.
        const Tw at{120 + (i / PerColumn) * 1560, 300 + (i % PerColumn) * Row, 1440, 300};
        Place(Option1, gas.code, Frame1, "Option1", at, Caption::Literal(gas.caption));
        ++i;
    }
    Place(OKButton, this, "OKButton", {840, 3960, 1215, 420}, "Txt_Save");
    Place(butCancel, this, "butCancel", {2160, 3960, 1215, 420}, "Txt_Close");
    // A code without an option opens with nothing selected; Save then writes it back as read.
    const int stored = UnitReads<IrModuleState>(ctx_).ChannelGasType;
    // A value outside 0 to 255 becomes NoGasCode here, so the fallback of SelectedCode always fits
    // the single byte that is written.
    stored_ = stored >= 0 && stored <= 255 ? stored : NoGasCode;
    // The button array is sparse: a stored 10 is within its bounds but has no button, hence the
    // null test.
    if (stored >= 0 && stored < static_cast<int>(Option1.size()) && Option1[stored] != nullptr)
        Option1[stored]->setChecked(true);
    connect(OKButton, &QPushButton::clicked, this, &diaTypIR::OKButton_Click);
    connect(butCancel, &QPushButton::clicked, this, &diaTypIR::butCancel_Click);
    LocaliseWindow(ctx_, this);
}

int diaTypIR::SelectedCode() const {
    // No null test is needed here, because the constructor placed a button for each code of this
    // same list.
    for (const IrGasOption& gas : IrGasOptions())
        if (Option1[gas.code]->isChecked())
            return gas.code;
    return stored_;
}

bool diaTypIR::ZapiszTypGazuDoEEPROM(int code) {
    IrCellBytes read{};
    const WriteStep failed = WriteVerified(
        ctx_, CellWrite::Byte(IrCell::Descriptor, GasCodeByte, static_cast<uint8_t>(code)), StoreAfterWrite::Yes,
        std::nullopt, &read);
    // After a mismatch the module holds a code other than the requested one, so the state and the
    // caller's box still take the code read back, though the result is false. Any other failure
    // leaves both as they were.
    if (failed == WriteStep::None || failed == WriteStep::Mismatch) {
        const int back = read[0];
        UnitReads<IrModuleState>(ctx_).ChannelGasType = back;
        ShowGasInCaller(ctx_, back);
    }
    return failed == WriteStep::None;
}

void diaTypIR::OKButton_Click() {
    // The inner block ends the pause and the operation before a message box opens; only the result
    // outlives it.
    bool saved = false;
    {
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        const CallerReadingPause pause(ctx_);
        saved = ZapiszTypGazuDoEEPROM(SelectedCode());
    }
    // After a failure the dialog stays open with its selection, so Save can be pressed again.
    if (!saved) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_060"));
        return;
    }
    close();
}

void diaTypIR::butCancel_Click() {
    close();
}

// ---- frmTypIR ----

frmTypIR::frmTypIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    constexpr int PerColumn = 8;
    constexpr int Row = 330;
    DesignWindow(this, WindowName::frmTypIR, 3540, 3600 + 600, "frmTIR_001");
    Place(Frame1, this, "Frame1", {120, 120, 3300, 360 + PerColumn * Row}, "frmZS_004");
    for (int i = 0; i < OptionCount; ++i) {
        // With eight to a column, i = 8 (HCHO) starts the second column at x = 1680, y = 300.
        const Tw at{120 + (i / PerColumn) * 1560, 300 + (i % PerColumn) * Row, 1440, 300};
        Place(Option1, i, Frame1, "Option1", at, Caption::Literal(IrGasOptions()[i].caption));
    }
    Place(Command1, this, "Command1", {120, 3240, 3300, 420}, "frmTIR_002");
    Place(OKButton, this, "OKButton", {840, 3780, 1215, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {2160, 3780, 1215, 420}, "Txt_Close");
    const int stored = UnitReads<IrModuleState>(ctx_).ChannelGasType;
    // A stored 53 or 255 matches none of the 15 options, so nothing is selected and OK writes
    // nothing until the user picks a gas.
    for (int i = 0; i < OptionCount; ++i)
        if (CodeOfOption(i) == stored)
            Option1[i]->setChecked(true);
    connect(OKButton, &QPushButton::clicked, this, &frmTypIR::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmTypIR::CancelButton_Click);
    connect(Command1, &QPushButton::clicked, this, &frmTypIR::Command1_Click);
    LocaliseWindow(ctx_, this);
}

int frmTypIR::CodeOfOption(int i) {
    // The bounds-checked at() throws for an index outside the list.
    return IrGasOptions().at(static_cast<std::size_t>(i)).code;
}

bool frmTypIR::ZapiszTypGazuDoEEPROM(int code) {
    const OperationScope operation(ctx_, this);
    const CallerReadingPause pause(ctx_);
    const auto back = WriteStoreReadModuleCell(ctx_, CommandCode::WriteByte, IrCell::Descriptor, GasCodeByte,
                                               static_cast<uint8_t>(code));
    // Without a cell read back, the state and the caller's box keep their earlier gas.
    if (!back)
        return false;
    UnitReads<IrModuleState>(ctx_).ChannelGasType = (*back)[GasCodeByte];
    ShowGasInCaller(ctx_, (*back)[GasCodeByte]);
    // The state already shows the code read back at this point, so a mismatch returns false with
    // the module's real code on display.
    return (*back)[GasCodeByte] == code;
}

void frmTypIR::OKButton_Click() {
    // Gas codes are never negative, so -1 can stand for no selection, and the loop stops at the
    // first checked option.
    int code = -1;
    for (int i = 0; i < OptionCount && code < 0; ++i)
        if (Option1[i]->isChecked())
            code = CodeOfOption(i);
    Ui& ui = ctx_.ui();
    if (code < 0) {
        ui.messageKey(QStringLiteral("TxtMsg_p_088"));
        return;
    }
    if (ui.messageKey(QStringLiteral("TxtMsg_p_091"), MsgButtons::YesNo, MsgIcon::Question,
                      QStringLiteral("frmQYR2_017")) != MsgResult::Yes)
        return;
    if (!ZapiszTypGazuDoEEPROM(code)) {
        ui.messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtMsg_p_091"));
        ui.messageKey(QStringLiteral("TxtMsg_p_088"));
        return;
    }
    ui.messageKey(QStringLiteral("TxtMsg_p_088"));
    close();
}

// The selected option plays no part here: after a Yes, code 255 takes the same write and read-back
// path as a gas, and a failure leaves the dialog open.
void frmTypIR::Command1_Click() {
    Ui& ui = ctx_.ui();
    if (ui.messageKey(QStringLiteral("TxtMsg_p_091"), MsgButtons::YesNo, MsgIcon::Question,
                      QStringLiteral("frmQYR2_017")) != MsgResult::Yes)
        return;
    if (!ZapiszTypGazuDoEEPROM(NoGasCode)) {
        ui.messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtMsg_052"));
        return;
    }
    ui.messageKey(QStringLiteral("TxtMsg_001"));
    close();
}

void frmTypIR::CancelButton_Click() {
    close();
}

} // namespace tervo
