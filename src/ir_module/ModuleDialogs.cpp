/*
 * Connects the module dialogs with the window that opened them and carries their cell writes to
 * the unit. The caller is looked up in CoreState::CallerForm on each call, so it has to be set
 * while a dialog works with it. A write is sent, stored if asked, and followed by a read of the
 * cell. An empty result means a failed exchange, whereas a differing value is returned for
 * comparison. Rounders travel this way too: WriteSubrangeRounder reports the value held, and
 * ShowRounderInCaller shows the one in the shared state.
 */
#include "ir_module/ModuleDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/UnitKinds.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/AveragingDialogs.h"
#include "ir_module/DividerDialogs.h"
#include "ir_module/GasTypeDialogs.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/NtcDialogs.h"
#include "ir_module/RangeDialogs.h"
#include "ir_module/WindowReads.h"
#include "ir_module/ZeroShiftDialogs.h"
#include "ir_module/frmSerialIR.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"

#include <QObject>
#include <QVariant>

namespace tervo {

QObject* CallerOf(AppContext& ctx) {
    return ctx.get<CoreState>().CallerForm.data();
}

QString CallerName(AppContext& ctx) {
    const QObject* caller = CallerOf(ctx);
    return caller != nullptr ? caller->objectName() : QString();
}

QString ReadCallerText(QObject* caller, const QString& controlName, const char* property) {
    // A property that has no text form comes back as an empty string.
    return ReadCallerControl(caller, controlName, property).toString();
}

CallerReadingPause::CallerReadingPause(AppContext& ctx) {
    QObject* caller = CallerOf(ctx);
    if (caller == nullptr)
        return;
    // The search covers nested children as well, so readings owned by inner widgets of the caller
    // are found too.
    for (LiveReading* reading : caller->findChildren<LiveReading*>()) {
        // Only running readings are noted; otherwise the destructor would start one that was idle
        // before the dialog.
        if (reading->running()) {
            reading->stop();
            paused_ << reading;
        }
    }
}

CallerReadingPause::~CallerReadingPause() {
    // The QPointer turns null if its reading was destroyed during the pause, and that entry is
    // skipped.
    for (const QPointer<LiveReading>& reading : paused_)
        if (reading)
            reading->start();
}

bool SetNtcChannel(AppContext& ctx, int channel) {
    if (channel < 1)
        return false;
    UnitReads<ModuleDialogState>(ctx).NtcChannel = channel;
    return true;
}

bool KeepsSettingsInSmallAnalyserCells(int deviceTypeCode) {
    return IsSmallAnalyser(deviceTypeCode);
}

const std::array<int, 6>& RounderChoices() {
    // Built once on the first call, so the returned reference stays valid for the rest of the
    // program.
    static const std::array<int, 6> values{1, 2, 5, 10, 50, 100};
    return values;
}

std::optional<std::array<uint8_t, 4>> WriteStoreReadModuleCell(AppContext& ctx, uint8_t command,
                                                               CellNumber cell, uint8_t offset, uint8_t v0,
                                                               uint8_t v1, StoreAfterWrite store) {
    // The first failed exchange ends the sequence, so a refused write is neither stored nor read
    // back. After a later failure the write itself may already have taken effect in the unit.
    if (!SendFrame(ctx, UnitAddress(ctx), command, FrameData{cell.low(), cell.high(), offset, v0, v1, 0}).ok)
        return std::nullopt;
    // The store frame is sent only when asked for, because the second operand is evaluated only
    // then.
    if (store == StoreAfterWrite::Yes &&
        !SendFrame(ctx, UnitAddress(ctx), CommandCode::StoreSettings, FrameData{}).ok)
        return std::nullopt;
    const Answer a = SendFrame(ctx, UnitAddress(ctx), CommandCode::ReadCell, CellReadFrame(cell));
    if (!a.ok)
        return std::nullopt;
    // Element 0 of the answer is left out; the cell's bytes 0 to 3 come from elements 1 to 4.
    return std::array<uint8_t, 4>{a[1], a[2], a[3], a[4]};
}

std::optional<IrCellBytes> WriteAndReadBack(AppContext& ctx, DialogGeneration generation,
                                            const CellWrite& write, StoreAfterWrite store) {
    if (generation == DialogGeneration::Second) {
        const uint8_t command = write.count == 2 ? CommandCode::WriteWord : CommandCode::WriteByte;
        // A word takes the byte at the offset and the next one, so offset 2 sends bytes 2 and 3.
        // The index is checked by at(), so a word must not begin at the last byte. Any count other
        // than 2 is sent as a single byte.
        const uint8_t high = write.count == 2 ? write.bytes.at(write.offset + 1u) : 0;
        return WriteStoreReadModuleCell(ctx, command, write.cell, write.offset, write.bytes.at(write.offset),
                                        high, store);
    }
    IrCellBytes back{};
    const WriteStep failed = WriteVerified(ctx, write, store, std::nullopt, &back);
    // A mismatch still means that the cell was read, so its bytes go back to the caller, who
    // compares them. Any other failed step leaves nothing usable in back.
    if (failed != WriteStep::None && failed != WriteStep::Mismatch)
        return std::nullopt;
    return back;
}

bool WriteSubrangeRounder(AppContext& ctx, int cell, int value, int& stored) {
    // Serves both as the write offset and as the index into the bytes read back, which keeps the
    // two on the same byte.
    constexpr uint8_t RounderByte = 1;
    const auto back =
        WriteStoreReadModuleCell(ctx, CommandCode::WriteByte, cell, RounderByte, static_cast<uint8_t>(value));
    // On a failed exchange stored keeps its old value; after a successful read it takes the
    // module's value, even one that differs from the request.
    if (!back)
        return false;
    stored = (*back)[RounderByte];
    return stored == value;
}

void ShowRounderInCaller(AppContext& ctx) {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx);
    QObject* caller = CallerOf(ctx);
    const bool main = s.SelectedRange == 0;
    // Range 0 is the main range and 1 the first subrange; any other number is shown as the second
    // subrange.
    const int rounder = main ? s.Rounder : (s.SelectedRange == 1 ? s.Subrange1Rounder : s.Subrange2Rounder);
    WriteCallerControl(caller, QStringLiteral("Text8"), QString::number(rounder));
    if (main)
        WriteCallerControl(caller, QStringLiteral("Text8a"), QString::number(s.SecondRounder));
    // Written on both paths, so returning to the main range makes the box and label visible again
    // after a subrange hid them.
    WriteCallerControl(caller, QStringLiteral("Text8a"), main, "visible");
    WriteCallerControl(caller, QStringLiteral("Label17"), main, "visible");
}

// Each creator builds a fresh dialog from the context and parent it receives, so dialogs share
// values through the context's state and not through a kept instance.
void RegisterModuleDialogs(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::diaZakresIR, [](AppContext& c, QWidget* p) -> QWidget* { return new diaZakresIR(c, p); });
    windows.add(WindowName::frmZakresIR, [](AppContext& c, QWidget* p) -> QWidget* { return new frmZakresIR(c, p); });
    windows.add(WindowName::frmZakresIR1,
                [](AppContext& c, QWidget* p) -> QWidget* { return new frmZakresIR1(c, p); });
    windows.add(WindowName::diaTypIR, [](AppContext& c, QWidget* p) -> QWidget* { return new diaTypIR(c, p); });
    windows.add(WindowName::frmTypIR, [](AppContext& c, QWidget* p) -> QWidget* { return new frmTypIR(c, p); });
    windows.add(WindowName::diaAVRTime, [](AppContext& c, QWidget* p) -> QWidget* { return new diaAVRTime(c, p); });
    windows.add(WindowName::frmAVRTimeIR,
                [](AppContext& c, QWidget* p) -> QWidget* { return new frmAVRTimeIR(c, p); });
    windows.add(WindowName::frmSerialIR, [](AppContext& c, QWidget* p) -> QWidget* { return new frmSerialIR(c, p); });
    windows.add(WindowName::diaZeroShiftIR,
                [](AppContext& c, QWidget* p) -> QWidget* { return new diaZeroShiftIR(c, p); });
    windows.add(WindowName::frmZeroShift, [](AppContext& c, QWidget* p) -> QWidget* { return new frmZeroShift(c, p); });
    windows.add(WindowName::diaDividerIR, [](AppContext& c, QWidget* p) -> QWidget* { return new diaDividerIR(c, p); });
    windows.add(WindowName::FrmDividerIR, [](AppContext& c, QWidget* p) -> QWidget* { return new FrmDividerIR(c, p); });
    windows.add(WindowName::diaVyrnIRNTCCalib,
                [](AppContext& c, QWidget* p) -> QWidget* { return new diaVyrnIRNTCCalib(c, p); });
    windows.add(WindowName::frmVyrnIRNTCCalib,
                [](AppContext& c, QWidget* p) -> QWidget* { return new frmVyrnIRNTCCalib(c, p); });
}

} // namespace tervo
