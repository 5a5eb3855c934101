#pragma once

#include "core/AppContext.h"
#include "core/WindowRegistry.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace tervo::test {

// A loaded window of that name, whatever unit it serves. The tests look at every window; the program's
// windows find another window only by its name and its unit (WindowRegistry::find).
inline QWidget* LoadedWindow(AppContext& ctx, const QString& name) {
    for (QWidget* w : QApplication::allWidgets()) {
        if (ctx.windows().isLoaded(name, w))
            return w;
    }
    return nullptr;
}

} // namespace tervo::test
