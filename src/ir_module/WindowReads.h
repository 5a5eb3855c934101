#pragma once

// What a window read of its unit belongs to that window. The decoded settings, the calibration tables,
// the per-channel values handed to the dialogs and the like (IrModuleState, CalibrationTables,
// ModuleServiceState, ...) are filled by a window's reads and encoded into its writes; kept program-wide,
// a second window open beside the first (on another unit) would refill them, and the first would write
// the second's bytes into its own unit. So a window opened for a unit keeps them in its binding
// (link/UnitRoute.h: UnitReadStore), and the dialogs it opens for its unit work on the same ones.
//
// Code that runs on a context reaches them with UnitReads<T>(ctx): the T of the context's window (its
// own, or its opener's for a dialog). A service window opened for no unit (made directly, as tests
// do) keeps them itself: it derives from WindowReads, and the dialogs it parents reach its T. Without
// either (the program's own context, a dialog a test makes without a caller) it is the program's T.

#include "link/UnitRoute.h"

#include <memory>

class QObject;

namespace tervo {

class AppContext;

class WindowReads {
public:
    WindowReads() = default;
    virtual ~WindowReads() = default;
    WindowReads(const WindowReads&) = delete;
    WindowReads& operator=(const WindowReads&) = delete;

    // The window's reads: those of its binding when it was opened for a unit, else its own.
    const std::shared_ptr<UnitReadStore>& readStore();
    // The window's T, made on first use.
    template <class T> T& reads() { return readStore()->get<T>(); }

private:
    std::shared_ptr<UnitReadStore> own_ = std::make_shared<UnitReadStore>();
};

// The reads code running on the context works on: its window's (see above), else those of the nearest
// window above the context's window (a dialog's caller) that keeps them; null without one.
std::shared_ptr<UnitReadStore> ReadsOf(AppContext& ctx);

template <class T> T& UnitReads(AppContext& ctx);

} // namespace tervo

#include "core/AppContext.h"

namespace tervo {

template <class T> T& UnitReads(AppContext& ctx) {
    if (const std::shared_ptr<UnitReadStore> store = ReadsOf(ctx))
        return store->get<T>();
    return ctx.get<T>();
}

} // namespace tervo
