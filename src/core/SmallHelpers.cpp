#include "SmallHelpers.h"

#include "AppContext.h"
#include "Ui.h"

namespace tervo {

void ShowNotImplemented(AppContext& ctx) {
    ctx.ui().message(QStringLiteral("Not implemented yet"), MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace tervo
