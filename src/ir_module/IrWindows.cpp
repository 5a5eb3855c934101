/*
 * Enters the service windows in the registry under their WindowName constants. Each creator builds
 * a new window for the context and owner given to it when called, so nothing is constructed here
 * and no reference to ctx is captured.
 */
#include "ir_module/IrWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/frmPressAtm.h"
#include "ir_module/frmVyrnIR2ch.h"
#include "ir_module/frmVyrnIR2ch_quarel.h"

namespace tervo {

void RegisterIrServiceWindows(AppContext& ctx) {
    ctx.windows().add(WindowName::frmVyrnIR2ch,
                      [](AppContext& c, QWidget* owner) -> QWidget* { return new frmVyrnIR2ch(c, owner); });
    ctx.windows().add(WindowName::frmVyrnIR2ch_quarel,
                      [](AppContext& c, QWidget* owner) -> QWidget* { return new frmVyrnIR2ch_quarel(c, owner); });
    ctx.windows().add(WindowName::frmPressAtm,
                      [](AppContext& c, QWidget* owner) -> QWidget* { return new frmPressAtm(c, owner); });
}

} // namespace tervo
