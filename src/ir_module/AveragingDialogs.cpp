/*
 * Two dialogs that edit the averaging times of an analyser's channels, one of them with rounders
 * as well. The constructors lay out the rows according to the window that opened the dialog and
 * fill the lists from the values cached for the unit, reading cells where a limit or a time is
 * still needed. A save first checks that the rows have a choice, then writes them one byte at a
 * time with a read-back that updates the cache, and sends a single store command after the last
 * row. On success some callers get the cached times written into their controls and the dialog
 * closes; on failure the cache is refreshed from the cells and the dialog stays open.
 */
#include "ir_module/AveragingDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "link/WriteVerify.h"
#include "link/UnitRoute.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <vector>

namespace tervo {

namespace {

// Positions inside the four-byte averaging cell of a channel. Time and rounder are written as
// single bytes; the limit is only read here.
constexpr uint8_t TimeByte = 0;
constexpr uint8_t RounderByte = 1;
constexpr uint8_t LimitByte = 2;
constexpr int DefaultLimit = 30;
// The longest time offered when the cell with the limit could not be read.
constexpr int FailedLimitRead = 5;
// The row pitch sets the row tops, the frame heights and the position of the buttons, so they move
// together.
constexpr int RowTw = 360;

bool Is(const QString& caller, const char* name) {
    return caller == QLatin1String(name);
}

// The callers that keep averaging rounders and whose layout enables rows.
bool HasRounders(const QString& caller) {
    return Is(caller, WindowName::frmFOLKA_O2) || Is(caller, WindowName::frmTCD) ||
           Is(caller, WindowName::frmVorido) || Is(caller, WindowName::frmKolvaCPU_4);
}

// Fills a time list with "1" to the limit and selects the stored time when the list offers it.
void FillTimeList(QComboBox* list, int limit, int stored) {
    list->clear();
    for (int t = 1; t <= limit; ++t)
        list->addItem(QString::number(t));
    // The index is the time minus one: 12 selects index 11. A stored 0, or 45 with a limit of 30,
    // selects nothing, and a save then refuses a visible row until the user picks a time.
    list->setCurrentIndex(stored >= 1 && stored <= limit ? stored - 1 : -1);
}

// A time written into byte 0 (or a rounder into byte 1) of the channel's averaging cell, read back
// without a store; the byte read back, or -1 when an exchange failed.
int WriteAveragingByte(AppContext& ctx, int channel, uint8_t byte, int value) {
    std::array<uint8_t, 4> back{};
    const WriteStep failed =
        WriteVerified(ctx, CellWrite::Byte(IrCell::Averaging(channel), byte, static_cast<uint8_t>(value)),
                      StoreAfterWrite::No, std::nullopt, &back);
    // A mismatch is not a failed exchange: the unit answered with another value. That value is
    // returned, so that the caller can cache what the unit holds and still see that the write did
    // not take.
    if (failed != WriteStep::None && failed != WriteStep::Mismatch)
        return -1;
    return back[byte];
}

// After a save that stopped half-way the link has put back the cells it wrote: the window's reads
// take the times (and the rounders, with `rounders`) the unit holds again, so that neither the caller
// nor the dialog opened again shows one the unit does not hold.
void TakeWhatTheUnitHolds(AppContext& ctx, const std::vector<int>& channels, bool rounders) {
    IrModuleState& s = UnitReads<IrModuleState>(ctx);
    ModuleDialogState& d = UnitReads<ModuleDialogState>(ctx);
    for (const int c : channels) {
        // A channel whose cell has not been seen keeps its cached values, as there is nothing to
        // replace them with.
        const auto held = SeenCell(ctx, IrCell::Averaging(c));
        if (!held)
            continue;
        s.AveragingTimes.at(static_cast<std::size_t>(c)) = (*held)[TimeByte];
        if (rounders)
            d.AveragingRounders.at(static_cast<std::size_t>(c)) = (*held)[RounderByte];
    }
}

QString RowTitle(AppContext& ctx, const QString& key, int row) {
    return ctx.text(key) + QLatin1Char(' ') + QString::number(row);
}

} // namespace

// ---- diaAVRTime ----

int diaAVRTime::ChannelOfRow(const QString& caller, int row) {
    // For frmKolvaCPU_4 channel 9 is shown in row 4 and the later rows move down by one: row 3 is
    // channel 3, row 4 is channel 9, row 5 is channel 4 and row 9 is channel 8. Cells, cached
    // values and the caller's controls go by channel, the lists of the dialog by row, so code that
    // crosses between them has to convert here.
    if (!Is(caller, WindowName::frmKolvaCPU_4))
        return row;
    if (row < 4)
        return row;
    return row == 4 ? 9 : row - 1;
}

diaAVRTime::diaAVRTime(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    // The frames end at 480 plus the rows, which leaves a gap of 240 above the buttons.
    const int buttonsTop = 360 + 360 + Rows * RowTw;
    DesignWindow(this, WindowName::diaAVRTime, 4740, buttonsTop + 540, "TxtAVR_001");
    Place(Frame1, this, "Frame1", {120, 120, 3060, 360 + Rows * RowTw}, "TxtAVR_002");
    Place(frmRounder, this, "frmRounder", {3300, 120, 1320, 360 + Rows * RowTw}, Caption::Literal("Rounder"));
    for (int i = 0; i < Rows; ++i) {
        const int top = 300 + i * RowTw;
        Place(Label1, i, Frame1, "Label1", {120, top + 30, 1800, 285},
              Caption::Literal(ctx_.text(QStringLiteral("TxtCpu_024")) + QLatin1Char(' ') + QString::number(i)));
        Place(Combo1, i, Frame1, "Combo1", {2040, top, 900, 315});
        Place(Combo2, i, frmRounder, "Combo2", {120, top, 1080, 315});
        // Rows start disabled; the branch for the caller, or the service level, enables them
        // further down.
        Label1[i]->setEnabled(false);
        Combo1[i]->setEnabled(false);
        Combo2[i]->setEnabled(false);
    }
    Place(OKButton, this, "OKButton", {2040, buttonsTop, 1215, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {3360, buttonsTop, 1215, 420}, "Txt_Close");
    frmRounder->setEnabled(false);
    connect(OKButton, &QPushButton::clicked, this, &diaAVRTime::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &diaAVRTime::CancelButton_Click);

    // The caller is known by its name and reached as a plain QObject, so its texts are read by
    // control name and its class is not needed here.
    const QString caller = CallerName(ctx_);
    QObject* callerForm = CallerOf(ctx_);
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    const ModuleDialogState& d = UnitReads<ModuleDialogState>(ctx_);
    // Hiding a row also takes it out of the save: both the check for a missing choice and the
    // writing skip hidden lists.
    const auto hideRow = [this](int i) {
        Label1[i]->hide();
        Combo1[i]->hide();
        Combo2[i]->hide();
    };
    const auto setLabel = [this](int i, const QString& text) {
        SetCaption(Label1[i], Caption::Literal(text));
    };
    // The caller's labels are indexed by channel, so row 4 of frmKolvaCPU_4 is labelled from
    // Label3 and Label7 of channel 9.
    const auto labelFromCaller = [&](int i, int channel) {
        setLabel(i, ReadCallerText(callerForm, ArrayName("Label3", channel), "text") + QLatin1Char(' ') +
                        ReadCallerText(callerForm, ArrayName("Label7", channel), "text"));
    };
    // A rounder the list does not offer selects none, and a save writes it back as the unit holds it.
    const auto fillRounders = [this, &d, &caller](int i) {
        QComboBox* list = Combo2[i];
        list->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10")});
        // A stored 5 selects index 1. A stored 3 is not found, which gives -1. Callers without
        // rounders never get here, so their rounder lists stay empty.
        const int stored = d.AveragingRounders.at(static_cast<std::size_t>(ChannelOfRow(caller, i)));
        list->setCurrentIndex(list->findText(QString::number(stored)));
    };
    bool rowsEnabled = false;
    if (Is(caller, WindowName::frmDrupa)) {
        for (int i = 6; i < Rows; ++i)
            hideRow(i);
    } else if (Is(caller, WindowName::frmFOLKA_O2) || Is(caller, WindowName::frmTCD) ||
               Is(caller, WindowName::frmVorido)) {
        frmRounder->setEnabled(true);
        // These callers have four channels; OKButton_Click uses the same count, so the disabled
        // rows below are neither checked nor written.
        for (int i = 0; i < 4; ++i) {
            if (Is(caller, WindowName::frmFOLKA_O2))
                labelFromCaller(i, i);
            Label1[i]->setEnabled(true);
            Combo1[i]->setEnabled(true);
            Combo2[i]->setEnabled(true);
            fillRounders(i);
        }
        rowsEnabled = true;
    } else if (Is(caller, WindowName::frmKolvaCPU_4)) {
        frmRounder->setEnabled(true);
        for (int i = 0; i < Rows; ++i) {
            labelFromCaller(i, ChannelOfRow(caller, i));
            Label1[i]->setEnabled(true);
            Combo1[i]->setEnabled(true);
            fillRounders(i);
        }
        rowsEnabled = true;
    } else if (Is(caller, WindowName::frmVyrnIR2ch)) {
        // Rows 0, 1 and 9 remain, the same channels that writeBack returns to this caller.
        for (int i = 2; i <= 8; ++i)
            hideRow(i);
        setLabel(0, ReadCallerText(callerForm, QStringLiteral("Label21")));
        setLabel(1, ReadCallerText(callerForm, QStringLiteral("Label33")));
        setLabel(9, ReadCallerText(callerForm, QStringLiteral("Label34")));
    }
    // The callers whose layout enables no row change their times at the service level.
    if (!rowsEnabled && ctx_.get<CoreState>().ServiceMode) {
        // Rows hidden above stay hidden, as enabling does not show them.
        for (int i = 0; i < Rows; ++i) {
            Label1[i]->setEnabled(true);
            Combo1[i]->setEnabled(true);
        }
    }

    // On a standalone analyser the rows from 6 on get no times in their lists; the frmDrupa layout
    // hides those same rows.
    const int typeCode = UnitTypeCode(ctx_);
    const int listedRows = IsStandaloneAnalyser(typeCode) ? 6 : Rows;
    const bool readsLimit = Is(caller, WindowName::frmKolvaCPU_4) || Is(caller, WindowName::frmTCD);
    // The pause is made only for the two callers whose limits come from the unit, before the first
    // read, and lasts until the constructor ends.
    std::optional<CallerReadingPause> pause;
    if (readsLimit)
        pause.emplace(ctx_);
    for (int i = 0; i < listedRows; ++i) {
        const int channel = ChannelOfRow(caller, i);
        int limit = DefaultLimit;
        if (Is(caller, WindowName::frmVyrnIR2ch)) {
            // Row 0 offers 1 to 60, row 1 offers 1 to 240 and row 9 the default 30.
            limit = i == 0 ? 60 : (i == 1 ? 240 : DefaultLimit);
        } else if (readsLimit) {
            // The limit belongs to the channel and sits in the same cell as its time. If the read
            // fails the list ends at 5, so a stored 12 shows as no choice rather than as a wrong
            // time.
            const CellRead read = ReadCell(ctx_, IrCell::Averaging(channel));
            limit = read.ok ? read.d[LimitByte] : FailedLimitRead;
        } else if (Is(caller, WindowName::frmDrupa)) {
            limit = d.AveragingTimes2.at(static_cast<std::size_t>(i));
        }
        FillTimeList(Combo1[i], limit, s.AveragingTimes.at(static_cast<std::size_t>(channel)));
    }
    if (Is(caller, WindowName::frmDrupa))
        frmRounder->hide();
    LocaliseWindow(ctx_, this);
}

bool diaAVRTime::ZapiszAVRTimeDoEEPROM(int value, int channel) {
    // The cache takes the byte read back even when it differs from the value asked for; the result
    // is true only when both agree. A failed exchange gives -1, which leaves the cache alone and
    // cannot equal a chosen time, since those start at 1. The store command is left to saveRows.
    const int back = WriteAveragingByte(ctx_, channel, TimeByte, value);
    if (back >= 0)
        UnitReads<IrModuleState>(ctx_).AveragingTimes.at(static_cast<std::size_t>(channel)) = back;
    return back == value;
}

bool diaAVRTime::ZapiszAVRRounderDoEEPROM(int value, int channel) {
    const int back = WriteAveragingByte(ctx_, channel, RounderByte, value);
    // Same rule as for the time: the cache follows the unit, not the request.
    if (back >= 0)
        UnitReads<ModuleDialogState>(ctx_).AveragingRounders.at(static_cast<std::size_t>(channel)) = back;
    return back == value;
}

bool diaAVRTime::saveRows(const QString& caller, int rows) {
    const bool rounders = HasRounders(caller) && !frmRounder->isHidden();
    // The first row that fails ends the save, so the store command below is sent only when the
    // writes before it were confirmed. Rows already written by then are dealt with by the caller
    // of this method.
    for (int i = 0; i < rows; ++i) {
        const int c = ChannelOfRow(caller, i);
        if (!Combo1[i]->isHidden() && !ZapiszAVRTimeDoEEPROM(Combo1[i]->currentIndex() + 1, c))
            return false;
        // The rounder only where the caller keeps one and a rounder is chosen (none: the unit's stays).
        if (rounders && !Combo2[i]->isHidden() && Combo2[i]->currentIndex() >= 0 &&
            !ZapiszAVRRounderDoEEPROM(Combo2[i]->currentText().toInt(), c))
            return false;
    }
    return SendStoreSettings(ctx_);
}

void diaAVRTime::writeBack(const QString& caller) {
    QObject* form = CallerOf(ctx_);
    // Texts come from the cache, which the writes have just set to the values read back, not from
    // the lists.
    const auto time = [this](int c) {
        return QString::number(UnitReads<IrModuleState>(ctx_).AveragingTimes.at(static_cast<std::size_t>(c)));
    };
    // The caller's controls are indexed by channel, so no row conversion is needed. Callers not
    // named below, such as frmTCD and frmDrupa, get nothing written back.
    if (Is(caller, WindowName::frmVyrnIR2ch)) {
        for (int c : {0, 1, 9})
            WriteCallerControl(form, ArrayName("Text9", c), time(c));
    } else if (Is(caller, WindowName::frmVyrnMulti)) {
        for (int c = 0; c < Rows; ++c)
            WriteCallerControl(form, ArrayName("txtUsred", c), time(c));
    } else if (Is(caller, WindowName::frmKolvaCPU_4) || Is(caller, WindowName::frmFOLKA_O2)) {
        const int buttons = Is(caller, WindowName::frmKolvaCPU_4) ? Rows : 4;
        for (int c = 0; c < buttons; ++c)
            WriteCallerControl(form, ArrayName("btnAVR", c), time(c));
    }
}

void diaAVRTime::OKButton_Click() {
    const QString caller = CallerName(ctx_);
    const bool fourRows =
        Is(caller, WindowName::frmTCD) || Is(caller, WindowName::frmFOLKA_O2) || Is(caller, WindowName::frmVorido);
    const int rows = fourRows ? 4 : Rows;
    // The visible rows are checked before the first write, so a missing choice leaves the unit
    // untouched. Without this check an index of -1 would be written as time 0.
    for (int i = 0; i < rows; ++i) {
        if (!Combo1[i]->isHidden() && Combo1[i]->currentIndex() < 0) {
            ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_004"), ctx_.text(QStringLiteral("TxtMsg_004")),
                                      QStringLiteral("TxtMsg_005"), RowTitle(ctx_, QStringLiteral("TxtMsg_005"), i),
                                      MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }
    bool saved = false;
    {
        // The exchanges may let other events run, and the operation keeps the dialog from being
        // deleted if it is closed meanwhile. The inner block ends both the operation and the pause
        // before a message box opens.
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        const CallerReadingPause pause(ctx_);
        saved = saveRows(caller, rows);
    }
    if (!saved) {
        std::vector<int> channels;
        for (int i = 0; i < rows; ++i)
            channels.push_back(ChannelOfRow(caller, i));
        // The lists are not refilled, so the user's choices remain for another try while the cache
        // shows the unit's values.
        TakeWhatTheUnitHolds(ctx_, channels, true);
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    writeBack(caller);
    close();
}

void diaAVRTime::CancelButton_Click() {
    close();
}

// ---- frmAVRTimeIR ----

frmAVRTimeIR::frmAVRTimeIR(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    const int buttonsTop = 360 + 360 + Rows * RowTw;
    DesignWindow(this, WindowName::frmAVRTimeIR, 3300, buttonsTop + 540, "frmAvr_001");
    Place(Frame1, this, "Frame1", {120, 120, 3060, 360 + Rows * RowTw}, "frmAvr_002");
    // The quarel window gets longer lists in its first two rows: up to 60 and up to 240 instead of
    // 30.
    const bool quarel = CallerName(ctx_) == QLatin1String(WindowName::frmVyrnIR2ch_quarel);
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // The rows of channels the caller's module has (the quarel window's ten, an electrochemical
    // window's own); on such a module the cells of the rows beyond them hold other settings (the
    // quarel module's temperature table from cell 416): those rows show no time, cannot be changed and
    // are never read nor written.
    rows_ = std::clamp(s.AveragingChannelsOwn, 0, Rows);
    // The callers read the times of their own channels, and a row without a time stops the save: the
    // rows whose cell the window has not read are read here, so that each shows, and a save with no
    // edit writes back, what the unit holds. A row whose read goes unanswered shows no time.
    {
        // The pause starts at the first cell that really has to be read, so a dialog whose cells
        // are known opens without one. It ends with this block, before the rows are placed.
        std::optional<CallerReadingPause> pause;
        for (int i = 0; i < rows_; ++i) {
            const int cell = IrCell::Averaging(i);
            if (SeenCell(ctx_, cell))
                continue;
            if (!pause)
                pause.emplace(ctx_);
            const CellRead read = ReadCell(ctx_, cell);
            // A time of 0 has no list entry, so FillTimeList leaves the row without a choice and
            // OKButton_Click asks for one.
            s.AveragingTimes.at(static_cast<std::size_t>(i)) = read.ok ? read.d[TimeByte] : 0;
        }
    }
    for (int i = 0; i < Rows; ++i) {
        const int top = 300 + i * RowTw;
        Place(Label1, i, Frame1, "Label1", {120, top + 30, 1800, 285},
              Caption::Literal(QStringLiteral("AVRTime %1").arg(i)));
        Place(Combo1, i, Frame1, "Combo1", {2040, top, 900, 315});
        const int limit = quarel && i == 0 ? 60 : (quarel && i == 1 ? 240 : DefaultLimit);
        // Rows past the module's own channels are passed 0 for the same effect, without looking at
        // the cached value that may be there.
        FillTimeList(Combo1[i], limit, i < rows_ ? s.AveragingTimes.at(static_cast<std::size_t>(i)) : 0);
        Combo1[i]->setEnabled(i < rows_);
    }
    Place(OKButton, this, "OKButton", {600, buttonsTop, 1215, 420}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {1920, buttonsTop, 1215, 420}, "Txt_Close");
    connect(OKButton, &QPushButton::clicked, this, &frmAVRTimeIR::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmAVRTimeIR::CancelButton_Click);
    LocaliseWindow(ctx_, this);
}

bool frmAVRTimeIR::ZapiszAVRTimeIRDoEEPROM(int value, int channel) {
    // Works like the time write of diaAVRTime: the cache takes what the unit returned, and a
    // different value or a failed exchange makes the save stop.
    const int back = WriteAveragingByte(ctx_, channel, TimeByte, value);
    if (back >= 0)
        UnitReads<IrModuleState>(ctx_).AveragingTimes.at(static_cast<std::size_t>(channel)) = back;
    return back == value;
}

void frmAVRTimeIR::OKButton_Click() {
    Ui& ui = ctx_.ui();
    // Rows from rows_ on have no choice by design, so including them would block each save on a
    // smaller module.
    for (int i = 0; i < rows_; ++i) {
        if (Combo1[i]->currentIndex() < 0) {
            ui.messageWithKeys(QStringLiteral("TxtMsg_p_001"), ctx_.text(QStringLiteral("TxtMsg_p_001")),
                               QStringLiteral("TxtMsg_p_002"), RowTitle(ctx_, QStringLiteral("TxtMsg_p_002"), i),
                               MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }
    // The question comes after the check and before any exchange, so any answer but Yes leaves the
    // unit as it was.
    if (ui.messageKey(QStringLiteral("TxtMsg_p_003"), MsgButtons::YesNo, MsgIcon::Question,
                      QStringLiteral("TxtMsg_p_004")) != MsgResult::Yes)
        return;
    bool saved = true;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        // The rows not read yet are read before anything is written, so that no row goes to a cell whose
        // content nobody saw, and a save stopped half-way can put each row back.
        std::vector<int> cells;
        for (int i = 0; i < rows_; ++i)
            cells.push_back(IrCell::Averaging(i));
        // If this read fails, saved is false: the loop below does not start and no store command
        // goes out.
        saved = ReadCellsBeforeWriting(ctx_, cells);
        for (int i = 0; i < rows_ && saved; ++i)
            saved = ZapiszAVRTimeIRDoEEPROM(Combo1[i]->currentIndex() + 1, i);
        // One store command covers the rows, sent after the last of them was confirmed.
        if (saved)
            saved = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::StoreSettings, FrameData{}).ok;
    }
    if (!saved) {
        std::vector<int> channels;
        for (int i = 0; i < rows_; ++i)
            channels.push_back(i);
        // Rows and channels are the same here, and the rounders are left out because this dialog
        // does not write them.
        TakeWhatTheUnitHolds(ctx_, channels, false);
        ui.messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtMsg_p_004"));
        return;
    }
    ui.messageKey(QStringLiteral("TxtMsg_p_005"), MsgButtons::Ok, MsgIcon::Warning, QStringLiteral("TxtMsg_p_004"));
    // Only the quarel window shows these times itself, for channels 0 to 3; it gets them from the
    // cache the save has just updated.
    if (CallerName(ctx_) == QLatin1String(WindowName::frmVyrnIR2ch_quarel)) {
        for (int c = 0; c < 4; ++c)
            WriteCallerControl(CallerOf(ctx_), ArrayName("Text9", c),
                               QString::number(UnitReads<IrModuleState>(ctx_).AveragingTimes.at(static_cast<std::size_t>(c))));
    }
    close();
}

void frmAVRTimeIR::CancelButton_Click() {
    close();
}

} // namespace tervo
