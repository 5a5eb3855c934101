/*
 * Makes the windows of the measured variables available by name and wraps the variable picker in a
 * plain function call. The registered factories build a window when the registry asks for it, and
 * the picker shares its choice with the caller through VariableState.
 */
#include "variables/VariableWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/ServiceWindow.h"
#include "variables/diaXYZBlocks.h"
#include "variables/frmBlock.h"
#include "variables/frmDisplays.h"
#include "variables/frmExtIn.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/diaUnitDP.h"

#include <QCloseEvent>

namespace tervo {

void RegisterVariableWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::frmBlock, [](AppContext& c, QWidget* owner) -> QWidget* { return new frmBlock(c, owner); });
    windows.add(WindowName::diaXYZBlocks,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new diaXYZBlocks(c, owner); });
    windows.add(WindowName::frmDisplays,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new frmDisplays(c, owner); });
    windows.add(WindowName::frmExtIn, [](AppContext& c, QWidget* owner) -> QWidget* { return new frmExtIn(c, owner); });
    windows.add(WindowName::diaUnitDP,
                [](AppContext& c, QWidget* owner) -> QWidget* { return new diaUnitDP(c, owner); });
}

int PickVariable(AppContext& ctx, QWidget* owner, int current, bool offerNone) {
    VariableState& vs = ctx.get<VariableState>();
    // Must be set before the picker opens, as this is where it finds its starting choice. A
    // cancelled picker leaves it alone, and so the caller gets current back.
    vs.PickedVariable = current;
    // The picker offers "none" when its slot is marked present.
    VariableTableOf(ctx)[VariableTable::NoneSlot].Present = offerNone;
    // The open has to be modal: the choice is read directly after it returns.
    ctx.windows().open(WindowName::frmBlock, ShowStyle::Modal, owner);
    return vs.PickedVariable;
}

} // namespace tervo
