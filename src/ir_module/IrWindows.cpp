#include "ir_module/IrWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/frmVyrnIR2ch.h"

namespace tervo {

void RegisterIrServiceWindows(AppContext& ctx) {
    ctx.windows().add(WindowName::frmVyrnIR2ch,
                      [](AppContext& c, QWidget* owner) -> QWidget* { return new frmVyrnIR2ch(c, owner); });
}

} // namespace tervo
