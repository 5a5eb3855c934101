#pragma once

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/WindowKit.h"
#include "core/WindowRegistry.h"
#include "link/UnitRoute.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QCloseEvent;

namespace tervo {

class AppContext;

// What the main window keeps around the service and settings windows it opens, and the flags those
// windows share. Owned by the application context (ctx.get<ServiceWindowState>()).
struct ServiceWindowState {
    // Live recording to a file is on in a service window.
    bool RecordingOn = false;
    // A continuous read of a module or central-unit window runs: set while any window's live reading
    // runs (LiveReaders), so that one window stopping or closing leaves another's reading counted.
    bool ContinuousReading = false;
    std::vector<QPointer<const QObject>> LiveReaders;
    // Byte 0 of the analogue-output service cells 70 to 79, as read last.
    std::array<uint8_t, 10> OutputServiceBlocks{};
};

// A window's live reading started (on) or stopped: ContinuousReading is set while any window reads.
void SetLiveReading(AppContext& ctx, const QObject* window, bool on);

// Run before the main window opens a service, settings or tool window: the frame address of the
// current device and slot, then the menus.
void BeginServiceWindow(AppContext& ctx);

// How service windows are shown: modal normally, modeless while the frame monitor is open (so the
// monitor stays usable).
ShowStyle GetShowStyle(AppContext& ctx);

// Run when a service window closes: the busy and recording flags are cleared, the main window's
// answer timer stops, the link goes back to slot 0 of the current device (DeviceTypeCode from the
// unit table); with refresh the menus and the status bar are refreshed; the measured-variable table
// is always rebuilt.
void EndServiceWindow(AppContext& ctx, bool refresh);

// Closing while a handler waits. Waits pump events, so the user can ask for a window, or the program,
// to close while a handler of that window waits for the unit; the window would then be deleted under
// the handler. A window runs every handler that exchanges, waits or scans inside an OperationScope
// of its own (core/OperationScope.h); these guards refuse the close meanwhile and tell the user
// ("Txt_BusyClose"). A window closing itself does so as the last step of its handler.

// A close of the window asked for by the user: refused (true) while an operation of the window runs.
bool RefuseCloseWhileBusy(AppContext& ctx, const QObject* window);
// The end of the program: refused (true) while an exchange or the operation of any window runs.
bool RefuseQuitWhileBusy(AppContext& ctx);

// The end of the program after its main window closed: every other window closes with it (deleted
// once no operation of it runs, core/WindowRegistry.h) and the event loop ends.
void EndProgram(AppContext& ctx);

// Which operations keep a window open when the user closes it: its own (every window), or any
// window's and any exchange (the main window, whose close ends the program).
enum class CloseRule { OwnOperation, EndsProgram };

// The close guard of every window and dialog, for QWidget, QDialog and QMainWindow windows alike.
// While an operation of the window runs (OperationScope with the window) a close by the user (close
// button, Esc, reject, done) is refused and the user told so ("Txt_BusyClose"); for the main window
// any operation or exchange refuses it. A close ordered by the program (CloseByProgram) keeps its
// path. Otherwise the window decides in Unload whether it may close (a running reading or unsaved
// changes can keep it open) and does its own clean-up there.
// A closed window that the registry opened is deleted once no operation of it runs any more
// (core/WindowRegistry.h), so no handler of it ever runs on a deleted window; a closed main window
// ends the program (EndProgram).
// The close itself is handled by ServiceWindow and ServiceMainWindow (closeEvent) and ServiceDialog
// (done); windows write no close handling of their own.
//
// Each window is tied to the unit it was opened for (link/UnitRoute.h) and has a context of its own
// (ctx_) that names it: every exchange made with ctx_ goes to that unit, whatever other windows did to
// the link's current unit since or run meanwhile, and it never writes a settings cell it has not read
// (never read, or whose read failed in it) unless it declared the cell among those it writes whole.
// The main window and the link's own windows follow the link's current unit instead.
// The link's current unit (link/UnitRoute.h: SharedUnit), which a window bound to no unit follows.
Unit SharedUnitOf(AppContext& ctx);

template <class Base> class KitWindow : public Base, public GuardedWindow, public UnitWindow {
public:
    const UnitBinding& unitBinding() const final { return binding_; }
    // The unit the window talks to: the one it was opened for, or the link's current one.
    Unit unit() const { return binding_.analyser ? binding_.analyser->unit : SharedUnitOf(ctx_); }
    void retarget(const Unit& unit) final { TurnTo(unit); }
    std::optional<Unit> boundUnit() const final { return binding_.unit(); }
    bool boundUnitGone() const final { return binding_.analyser && binding_.analyser->gone(); }

    // The window's context, which names its unit: for code that runs on the window's behalf.
    AppContext& context() { return ctx_; }

    // Closes the window on the program's behalf: Unload is told so, and the guard lets it through.
    // False when the window stayed open.
    bool CloseByProgram() {
        const bool before = closingByProgram_;
        closingByProgram_ = true;
        const bool closed = this->close();
        closingByProgram_ = before;
        return closed;
    }

protected:
    KitWindow(AppContext& ctx, QWidget* parent, CloseRule rule = CloseRule::OwnOperation)
        : Base(parent),
          binding_(rule == CloseRule::EndsProgram ? UnitBinding::FollowLink() : UnitBinding::AtOpening(ctx, parent)),
          windowCtx_(ctx, this), ctx_(windowCtx_), rule_(rule) {
        EndEditOnShortcuts();
    }

    // The window turns to another slot of its device; a window that follows the link's current unit
    // moves that.
    void TurnToSlot(int slot) {
        if (binding_.analyser)
            TurnTo(UnitAt(binding_.analyser->unit.device, slot));
        else
            SelectUnitSlot(ctx_, slot);
    }

    // The window moves the link's current unit itself (connection, scan, frame monitor): it follows
    // it instead of keeping the unit it was opened for.
    void FollowLinkUnit() { binding_ = UnitBinding::FollowLink(); }

    // The settings cells the window writes without reading them first (the clock it sets, a table it
    // writes whole). The link writes no other cell the window has not read; each window declares
    // these once, in its constructor, saying why.
    void WritesUnread(std::vector<CellSpan> cells) { binding_.writtenUnread = std::move(cells); }

    // The window's own Unload. Returns false to stay open. byProgram: the program closes the
    // window, not the user.
    virtual bool Unload(bool /*byProgram*/) { return true; }

    // A close by the user that the window takes on itself while an action of its own runs: it tells
    // the user, ends the action early and closes once the action is over. True when it did so (the
    // window stays open for now); false leaves the close to the busy guard.
    virtual bool CloseAfterAction() { return false; }

    // Whether the window may close now: for the user's close the window's own deferral, then the
    // busy guard; then Unload.
    bool MayClose() {
        if (!closingByProgram_ && RefuseUserClose())
            return false;
        // The close steps (a save the user confirms, a last read) are an operation of the window:
        // they talk to its unit, and a second close meanwhile is refused.
        const OperationScope closing(ctx_, this);
        // A value typed into a box and not yet left is the user's edit as much as one left with Tab:
        // the window's rules and change marks take it before Unload decides (the close question, the
        // save that follows a Yes).
        EndEdit(this);
        return Unload(closingByProgram_);
    }
    // The close went through: the registry deletes the window once no operation of it runs; the
    // main window's close ends the program.
    void Closed() {
        if (rule_ == CloseRule::EndsProgram)
            EndProgram(ctx_);
        else
            ctx_.windows().closed(this);
    }

private:
    // Another unit is another analyser: the window binds to the one the link knows there (a window
    // whose analyser went stays refused).
    void TurnTo(const Unit& unit) {
        if (!binding_.analyser || binding_.analyser->unit == unit)
            return;
        const QString change = binding_.analyser->change;
        binding_.analyser = BindAnalyser(ctx_, unit);
        binding_.analyser->change = change;
    }

    // Made before ctx_, which refers to them.
    UnitBinding binding_;
    AppContext windowCtx_;

protected:
    // The window's context: the program's, naming this window's unit.
    AppContext& ctx_;

private:
    bool RefuseUserClose() {
        if (rule_ == CloseRule::EndsProgram)
            return RefuseQuitWhileBusy(ctx_);
        return CloseAfterAction() || RefuseCloseWhileBusy(ctx_, this);
    }

    const CloseRule rule_;
    bool closingByProgram_ = false;
};

// Base of the plain windows (QWidget). When it may close, the base runs EndServiceWindow(True) when
// the window says so: each window names its choice (the output and data-logger windows hand nothing
// back to the main window; some windows run the housekeeping themselves).
class ServiceWindow : public KitWindow<QWidget> {
    Q_OBJECT
public:
    enum class OnClose { EndServiceWindow, Nothing };

    ServiceWindow(AppContext& ctx, QWidget* parent, OnClose onClose);

    // What the base runs when the window closes.
    OnClose onClose() const { return onClose_; }

protected:
    void closeEvent(QCloseEvent* event) final;

private:
    OnClose onClose_;
};

// Base of the dialogs (QDialog): the close button and Esc end in reject and done, which the guard
// and Unload decide on. Enter in a box ends its edit and presses no button: no push button is the
// dialog's default unless the dialog makes it so.
class ServiceDialog : public KitWindow<QDialog> {
    Q_OBJECT
public:
    ServiceDialog(AppContext& ctx, QWidget* parent);

    void done(int result) final;
    void setVisible(bool visible) override;
};

// Base of the program's main window (QMainWindow): the user's close is refused while an exchange or
// the operation of any window runs; after the close went through every other window closes and the
// program ends.
class ServiceMainWindow : public KitWindow<QMainWindow> {
    Q_OBJECT
public:
    ServiceMainWindow(AppContext& ctx, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) final;
};

} // namespace tervo
