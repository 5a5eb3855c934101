/*
 * Fills the context's window registry with a creator for each tool window, so that registering
 * builds no window: construction happens when a creator is called.
 */
#include "ir_module/IrToolWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/diaDryftTermiczny.h"
#include "ir_module/frmDryftTermiczny.h"
#include "ir_module/frm1PointCalibration_CPU.h"
#include "ir_module/frm2PointCalibration.h"
#include "ir_module/frmRaport.h"

namespace tervo {

namespace {

// W needs a constructor taking an AppContext& and a QWidget*. The creator captures nothing and
// uses the context handed to it, not ctx.
template <class W> void Add(AppContext& ctx, const char* name) {
    ctx.windows().add(QString::fromLatin1(name), [](AppContext& c, QWidget* owner) -> QWidget* { return new W(c, owner); });
}

} // namespace

void RegisterIrToolWindows(AppContext& ctx) {
    Add<diaDryftTermiczny>(ctx, WindowName::diaDryftTermiczny);
    Add<frmDryftTermiczny>(ctx, WindowName::frmDryftTermiczny);
    Add<frmRaport>(ctx, WindowName::frmRaport);
    Add<frm2PointCalibration>(ctx, WindowName::frm2PointCalibration);
    Add<frm1PointCalibration_CPU>(ctx, WindowName::frm1PointCalibration_CPU);
}

} // namespace tervo
