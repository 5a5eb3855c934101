#pragma once

// What a window read of its unit belongs to that window. The decoded settings, the calibration tables,
// the per-channel values handed to the dialogs and the like (IrModuleState, CalibrationTables,
// ModuleServiceState, ...) are filled by a window's reads and encoded into its writes; kept program-wide,
// a second window open beside the first (on another unit) would refill them, and the first would write
// the second's bytes into its own unit. So a service window keeps them itself (it derives from
// WindowReads), and the dialogs it opens for its unit work on the same ones.
//
// Code that runs on a context reaches them with UnitReads<T>(ctx): the T of the context's window, or of
// the window that opened the dialog whose context it is. Without such a window (the program's own
// context, a dialog a test makes without a caller) it is the program's T.

#include <memory>
#include <typeindex>
#include <unordered_map>

class QObject;

namespace tervo {

class AppContext;

class WindowReads {
public:
    WindowReads() = default;
    virtual ~WindowReads() = default;
    WindowReads(const WindowReads&) = delete;
    WindowReads& operator=(const WindowReads&) = delete;

    // The window's T, made on first use.
    template <class T> T& reads() {
        auto it = reads_.find(std::type_index(typeid(T)));
        if (it == reads_.end())
            it = reads_.emplace(std::type_index(typeid(T)), std::make_unique<Holder<T>>()).first;
        return static_cast<Holder<T>*>(it->second.get())->value;
    }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T> struct Holder : HolderBase {
        T value{};
    };
    std::unordered_map<std::type_index, std::unique_ptr<HolderBase>> reads_;
};

// The window whose reads code running on the context works on: the context's window when it keeps its
// reads, else the nearest window it belongs to (a dialog's caller) that does; null without one.
WindowReads* ReadsOwner(AppContext& ctx);
// The same for an object: itself or the nearest object above it that keeps its reads.
WindowReads* ReadsOwnerOf(const QObject* object);

template <class T> T& UnitReads(AppContext& ctx);

// The type code of the unit the context talks to, as the unit table names it; the link's current
// unit's type (DeviceTypeCode) when the table names none for it. A window decides by it which cells a
// unit of its type keeps a setting in, so it is its own unit's, not the unit another window opened last.
int UnitTypeCode(AppContext& ctx);

} // namespace tervo

#include "core/AppContext.h"

namespace tervo {

template <class T> T& UnitReads(AppContext& ctx) {
    if (WindowReads* owner = ReadsOwner(ctx))
        return owner->reads<T>();
    return ctx.get<T>();
}

} // namespace tervo
