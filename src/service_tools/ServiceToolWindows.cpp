/*
 * Fills the window registry with one factory per service window: each entry pairs a window name
 * with a lambda that takes the context and the parent and returns a newly created window. The
 * lambdas capture nothing and get the context at the call, so no entry holds on to the ctx given
 * here. The entries differ only for the report grid, which looks at its parent to find the report
 * it shows.
 */
#include "service_tools/ServiceToolWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "service_tools/frmCertificate.h"
#include "service_tools/frmDisplayXDP.h"
#include "service_tools/frmFlashEE.h"
#include "service_tools/frmModulXDP.h"
#include "service_tools/frmRaportROM.h"
#include "service_tools/frmServiceStatus.h"
#include "service_tools/frmFlashCardGrid.h"
#include "service_tools/frmFlashCardReports.h"
#include "service_tools/frmFlashCardSettings.h"

namespace tervo {

void RegisterServiceToolWindows(AppContext& ctx) {
    WindowRegistry& w = ctx.windows();
    w.add(WindowName::frmFlashEE, [](AppContext& c, QWidget* parent) -> QWidget* { return new frmFlashEE(c, parent); });
    w.add(WindowName::frmCertificate,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmCertificate(c, parent); });
    w.add(WindowName::frmRaportROM,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmRaportROM(c, parent); });
    w.add(WindowName::frmServiceStatus,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmServiceStatus(c, parent); });

    // The display/communication module and its FTP bench test.
    w.add(WindowName::frmDisplayXDP,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmDisplayXDP(c, parent); });
    w.add(WindowName::frmModulXDP,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmModulXDP(c, parent); });
    // The memory-card reports: the report list (which opens the report grid itself) and the report
    // settings.
    w.add(WindowName::frmFlashCardReports,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmFlashCardReports(c, parent); });
    // The grid shows the report its owner, the report list, has opened.
    w.add(WindowName::frmFlashCardGrid, [](AppContext& c, QWidget* parent) -> QWidget* {
        // qobject_cast gives null for a null parent as well as for a parent of another class. In
        // both cases the grid is built by the constructor that takes no report source.
        if (auto* list = qobject_cast<frmFlashCardReports*>(parent))
            return new frmFlashCardGrid(c, list->cReports(), parent);
        return new frmFlashCardGrid(c, parent);
    });
    w.add(WindowName::frmFlashCardSettings,
          [](AppContext& c, QWidget* parent) -> QWidget* { return new frmFlashCardSettings(c, parent); });
}

} // namespace tervo
