/*
 * Creates the output and relay settings windows by name and cuts their text boxes off while a
 * window is destroyed. RegisterOutputWindows gives the registry one factory per window name; a
 * window is built only when its factory is called.
 */
#include "outputs/OutputWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "outputs/frmAnaOutUser.h"
#include "outputs/frmRelays.h"
#include "outputs/frmServiceAnaOut.h"

#include <QLineEdit>

namespace tervo {

void DetachTextBoxes(QWidget* window) {
    // The search includes nested widgets. Signals and the event filter are separate ways back into
    // the window, so both are cut; connections to other receivers stay.
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        box->disconnect(window);
        box->removeEventFilter(window);
    }
}

void RegisterOutputWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    // The factories capture nothing: each works with the context and owner passed at creation.
    windows.add(WindowName::frmAnaOutUser,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmAnaOutUser(c, owner); });
    windows.add(WindowName::frmAnaOutIonlyUser,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmAnaOutIonlyUser(c, owner); });
    windows.add(WindowName::frmAnaOutUserD,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmAnaOutUserD(c, owner); });
    windows.add(WindowName::frmRelays, [](AppContext& c, QWidget* owner) -> QWidget* { return new frmRelays(c, owner); });
    windows.add(WindowName::frmRelaysD,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmRelaysD(c, owner); });
    windows.add(WindowName::frmServiceAnaOut,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmServiceAnaOut(c, owner); });
    windows.add(WindowName::frmServiceAnaOutIonly,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmServiceAnaOutIonly(c, owner); });
}

} // namespace tervo
