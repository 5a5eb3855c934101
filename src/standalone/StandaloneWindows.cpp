/*
 * Fills the context's window registry with factories, so that a window or dialog can be created by
 * its name with a context and an owner. The three analyser windows share one class and differ in
 * the variant bound into their factory, while each dialog has a class of its own.
 */
#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "standalone/StandaloneDialogs.h"
#include "standalone/StandaloneWindow.h"

namespace tervo {

void RegisterStandaloneWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    // The variant is captured by value, so the stored factory stays valid after this function
    // returns.
    const auto window = [](StandaloneVariant v) {
        return [v](AppContext& c, QWidget* owner) -> QWidget* { return new StandaloneWindow(c, v, owner); };
    };
    windows.add(WindowName::frmDrupa, window(StandaloneVariant::Drupa));
    windows.add(WindowName::frmTCD, window(StandaloneVariant::Tcd));
    windows.add(WindowName::frmVorido, window(StandaloneVariant::Vorido));
    windows.add(WindowName::diaTypFig, [](AppContext& c, QWidget* p) -> QWidget* { return new diaTypFig(c, p); });
    windows.add(WindowName::diaTypVOC, [](AppContext& c, QWidget* p) -> QWidget* { return new diaTypVOC(c, p); });
    windows.add(WindowName::diaZakresTCD_VOC,
                [](AppContext& c, QWidget* p) -> QWidget* { return new diaZakresTCD_VOC(c, p); });
}

} // namespace tervo
