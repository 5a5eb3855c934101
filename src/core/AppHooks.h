#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tervo {

// Calls from a lower layer up into the main window or a higher layer (the link scan refreshing the
// menus, the status bar and the variable table). The layer that owns the code fills the hook when
// it starts; an empty hook does nothing, so the lower layers work (and are tested) on their own.
// Reached through the context: ctx.get<AppHooks>().
struct AppHooks {
    std::function<void()> UpdateMainMenus;
    // Refreshes the status bar; the argument says a module is connected directly.
    std::function<void(bool direct)> UpdateStatusBar;
    // Text of the main window's status-bar panel "Status" (progress of long operations).
    std::function<void(const QString&)> SetStatusText;
    // Enables or disables the main window (with the hourglass pointer while disabled).
    std::function<void(bool)> EnableMainWindow;
    // Refills the main window's RS485 device list: item texts and their device numbers.
    std::function<void(const QStringList& texts, const QList<int>& devices, int current)> FillDeviceCombo;
    // Rebuilds the measured-variable table of the unit at the current address.
    std::function<void()> CheckBlockAvaliable;
    // Sets the main window's captions anew from the dictionary (after a language change).
    std::function<void()> LocaliseMainWindow;
};

// Calls a hook when it is filled; an empty hook does nothing.
template <class... Params, class... Args> void CallHook(const std::function<void(Params...)>& hook, Args&&... args) {
    if (hook) {
        hook(std::forward<Args>(args)...);
    }
}

} // namespace tervo
