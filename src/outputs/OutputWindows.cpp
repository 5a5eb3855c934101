#include "outputs/OutputWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "outputs/frmAnaOutUser.h"

namespace tervo {

void RegisterOutputWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::frmAnaOutUser,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmAnaOutUser(c, owner); });
    windows.add(WindowName::frmAnaOutIonlyUser,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmAnaOutIonlyUser(c, owner); });
    windows.add(WindowName::frmAnaOutUserD,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmAnaOutUserD(c, owner); });
}

} // namespace tervo
