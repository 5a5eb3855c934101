/*
 * Shows and edits the module's temperature-compensation table and the switch that turns the
 * correction on. The constructor reads both, with the calling window's live reading paused, and
 * notes every unanswered entry it can name in unreadEntries_. That list and switchRead_ then
 * decide what may be edited or written: FollowSwitch sets the controls from them, and the save
 * handler checks the list again. A save writes the whole table and counts as done only once the
 * table has been read back.
 */
#include "ir_module/frmDryftTermiczny.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrReaders.h"
#include "ir_module/ModuleDialogs.h"
#include "link/Commands.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace tervo {

namespace {

// Ticks of the delay timer the window waits after stopping the caller's reading, so that a reading
// exchange under way has ended before the writes.
constexpr int SettleTicks = 10;

// Looks through all descendants of the calling window, not just direct children, and reports
// whether at least one LiveReading is running. Without a caller there is nothing to wait for, so
// the answer is false.
bool CallerReads(AppContext& ctx) {
    QObject* caller = CallerOf(ctx);
    if (caller == nullptr)
        return false;
    for (const LiveReading* reading : caller->findChildren<LiveReading*>()) {
        if (reading->running())
            return true;
    }
    return false;
}

} // namespace

frmDryftTermiczny::frmDryftTermiczny(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmDryftTermiczny, 8940, 5400, "frmDrTerm_001");
    Place(cbOnOffTempCorr, this, "cbOnOffTempCorr", {120, 120, 6000, 315}, "frmDrTerm_004");
    Place(frmMultiPoint, this, "frmMultiPoint", {120, 540, 8700, 4260}, "frmZS_004");
    const int height = PlaceTable(frmMultiPoint, 120, 300, {"TxtCpu_007", "frmQYR2_004", "Txt_Capture"});
    // The buttons go 60 below the table, which starts at 300, so they move along if the table's
    // height changes.
    const int buttons = 300 + height + 60;
    Place(btnDefault, frmMultiPoint, "btnDefault", {3000, buttons, 1300, 420}, "Txt_Default");
    Place(btnSave, frmMultiPoint, "btnSave", {4440, buttons, 1300, 420}, "Txt_Save");
    Place(Command1, this, "Command1", {7380, 4890, 1300, 420}, Caption::Literal("Close"));

    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            // The indexes are captured by value, since the loop variables are gone by the time a
            // button is clicked.
            connect(capture(s, i), &QPushButton::clicked, this, [this, s, i] { Capture(s, i); });
        }
    }
    connect(btnDefault, &QPushButton::clicked, this, &frmDryftTermiczny::btnDefault_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmDryftTermiczny::btnSave_Click);
    connect(cbOnOffTempCorr, &QCheckBox::toggled, this, &frmDryftTermiczny::cbOnOffTempCorr_Click);
    connect(Command1, &QPushButton::clicked, this, &QDialog::close);
    LocaliseWindow(ctx_, this);

    // Disabled until everything is loaded, so that no click arrives while the boxes are half
    // filled.
    setEnabled(false);
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        ReadSwitch();
        const bool service = ctx_.get<CoreState>().ServiceMode;
        for (int s = 0; s < TemperatureCell::Sets; ++s) {
            for (int i = 0; i < TemperatureCell::Points; ++i) {
                capture(s, i)->setEnabled(service);
            }
        }
        for (QWidget* w : {static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btnDefault)})
            w->setEnabled(service);
        // A switch not read is not turned: what it would write is not known to be a change.
        cbOnOffTempCorr->setEnabled(service && switchRead_);
        ReadTable();
    }
    // Has to follow ReadTable, because whether Save is enabled depends on the list of unread
    // entries that it fills.
    FollowSwitch();
    // From here on a toggle of the switch counts as the user's and may be written to the module.
    loading_ = false;
    setEnabled(true);
    if (!unreadEntries_.isEmpty())
        TellUnreadEntries();
}

// Signals are blocked throughout, because a change of the box would otherwise run
// cbOnOffTempCorr_Click and write back the value just read. Callers must look at switchRead_
// afterwards, as the partial tick alone is only its display.
void frmDryftTermiczny::ReadSwitch() {
    const QSignalBlocker quiet(cbOnOffTempCorr);
    const auto c = ReadModuleCell(ctx_, IrGeneration::Quarel, IrCell::CompensationSwitches);
    switchRead_ = c.has_value();
    if (!switchRead_) {
        cbOnOffTempCorr->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Setting a partial tick makes a QCheckBox three-state; this takes it back to two, so that
    // clicks alternate between on and off.
    cbOnOffTempCorr->setTristate(false);
    cbOnOffTempCorr->setChecked((*c)[TemperatureCell::SwitchByte] == IrFlagOn);
}

// Rebuilds unreadEntries_ from scratch each time, so entries that answer on a later read drop out
// of the list.
bool frmDryftTermiczny::ReadTable() {
    TemperatureTableText table = TableOfBoxes();
    const bool complete = ReadTemperatureTable(ctx_, IrGeneration::Quarel, table);
    ShowTable(table);
    // The window's record of failed reads names the cells; a box of such a cell shows nothing of the
    // module, and a save would write it. The switch comes first when its read failed.
    unreadEntries_.clear();
    if (!switchRead_)
        unreadEntries_ << ctx_.text(QStringLiteral("frmDrTerm_004"));
    const ReadLedger* ledger = unitBinding().ledger.get();
    if (complete || ledger == nullptr)
        return complete;
    for (const int cell : ledger->unreadCells(unit().address())) {
        // The ledger covers all unread cells of this address, so those outside the table are
        // skipped by their distance from its first cell.
        const int offset = cell - TemperatureCell::Reference(0);
        if (offset < 0 || offset >= TemperatureCell::Count)
            continue;
        // Each set takes one stride of cells: the reference first, then Points signals, then
        // Points temperatures. Offset 2 gives set 0 and k 2, told as gas 1, signal 2. Offset
        // Points + 2 is temperature 2 of the same gas, and k 0, the reference, is told by the gas
        // number alone.
        const int set = offset / (TemperatureCell::Reference(1) - TemperatureCell::Reference(0));
        const int k = offset - (TemperatureCell::Reference(set) - TemperatureCell::Reference(0));
        QString entry = ctx_.text(QStringLiteral("TxtCpu_007")) + u' ' + QString::number(set + 1);
        if (k > 0 && k <= TemperatureCell::Points)
            entry +=
                QStringLiteral(" / ") + ctx_.text(QStringLiteral("frmQYR2_004")) + u' ' + QString::number(k);
        else if (k > TemperatureCell::Points)
            entry += QStringLiteral(" / T [°C] ") + QString::number(k - TemperatureCell::Points);
        unreadEntries_ << entry;
    }
    return false;
}

void frmDryftTermiczny::TellUnreadEntries() {
    ctx_.ui().messageWithKeys(QStringLiteral("frmDrTerm_NotRead"),
                              ctx_.text(QStringLiteral("frmDrTerm_NotRead")) + u'\n' +
                                  unreadEntries_.join(u'\n'),
                              QStringLiteral("frmDrTerm_003"), ctx_.text(QStringLiteral("frmDrTerm_003")),
                              MsgButtons::Ok, MsgIcon::Critical);
}

void frmDryftTermiczny::FollowSwitch() {
    // Only a switch read as on enables the editing; one not read counts as off.
    const bool on = switchRead_ && cbOnOffTempCorr->checkState() == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(txtWzorzecC0), static_cast<QWidget*>(txtWzorzecC1),
                       static_cast<QWidget*>(btnDefault)}) {
        w->setEnabled(on);
    }
    // The table is saved whole: only once every cell of it was read.
    btnSave->setEnabled(on && unreadEntries_.isEmpty());
    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            for (QWidget* w : {static_cast<QWidget*>(signal(s, i)), static_cast<QWidget*>(temperature(s, i)),
                               static_cast<QWidget*>(used(s, i)), static_cast<QWidget*>(capture(s, i))}) {
                w->setEnabled(on);
            }
        }
    }
}

// Runs on every toggle that is not blocked. While loading it merely updates the controls; with an
// unknown switch it restores the partial tick; otherwise it writes the byte and stores the
// settings. If that fails, the switch is read again, so a box just ticked goes back to cleared
// when the module still reports off.
void frmDryftTermiczny::cbOnOffTempCorr_Click() {
    if (!loading_ && !switchRead_) {
        // What the module holds is not known: nothing is written, and the switch still says so.
        const QSignalBlocker quiet(cbOnOffTempCorr);
        cbOnOffTempCorr->setCheckState(Qt::PartiallyChecked);
    } else if (!loading_) {
        bool taken = false;
        {
            const OperationScope operation(ctx_, this);
            const CallerReadingPause pause(ctx_);
            // The store once the module took the byte.
            taken = WriteCellByte(ctx_, IrCell::CompensationSwitches, TemperatureCell::SwitchByte,
                                  cbOnOffTempCorr->isChecked() ? IrFlagOn : TemperatureCell::SwitchOff) &&
                    SendStoreSettings(ctx_);
            // A change the module did not take: the switch shows what the module holds.
            if (!taken)
                ReadSwitch();
        }
        if (!taken) {
            // If the second read failed too, the switch is disabled, and FollowSwitch below then
            // treats it as off.
            cbOnOffTempCorr->setEnabled(switchRead_);
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_019"), MsgButtons::Ok, MsgIcon::Critical);
        }
    }
    FollowSwitch();
}

// Fills the boxes only; the module keeps its table until Save is clicked.
void frmDryftTermiczny::btnDefault_Click() {
    ShowTable(DefaultTemperatureTable());
}

// Copies the signal and temperature texts from the calling window's boxes, found by name, without
// an exchange of its own with the module. Those object names must therefore stay as they are in
// the caller.
void frmDryftTermiczny::Capture(int set, int point) {
    QObject* caller = CallerOf(ctx_);
    signal(set, point)->setText(ReadCallerText(caller, QStringLiteral("Text1")));
    temperature(set, point)->setText(ReadCallerText(caller, QStringLiteral("Text22")));
}

void frmDryftTermiczny::btnSave_Click() {
    // Tested again although FollowSwitch disables the button: a read-back after an earlier save
    // may have left entries unread while the button was still enabled.
    if (!unreadEntries_.isEmpty()) {
        TellUnreadEntries();
        return;
    }
    const TemperatureTableText table = TableOfBoxes();
    // Checked before the first write, so one temperature out of range stops the whole save.
    if (!TemperaturesInRange(table)) {
        ctx_.ui().messageKey(QStringLiteral("frmDrTerm_002"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("frmDrTerm_003"));
        return;
    }
    TemperatureSave result = TemperatureSave::Saved;
    {
        const OperationScope operation(ctx_, this);
        // Must be asked before the pause is created, since the pause stops the reading and the
        // answer would then be false. Without a running reading the wait is skipped.
        const bool reading = CallerReads(ctx_);
        const CallerReadingPause pause(ctx_);
        if (reading)
            WaitTicks(ctx_, SettleTicks);
        result = WriteTemperatureTable(ctx_, table);
        // The table read back shows what the module holds; one not read back confirms nothing.
        if (result == TemperatureSave::Saved && !ReadTable())
            result = TemperatureSave::WriteFailed;
    }
    // An incomplete read-back ends in the same failure message as a failed write, even though the
    // module may have taken the new values.
    if (result == TemperatureSave::Saved)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_020"));
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_019"), MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace tervo
