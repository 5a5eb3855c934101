/*
 * Builds the seven-channel window: version_ is captured first, then Form_Load runs here, where
 * virtual calls reach this class's overrides.
 */
#include "modules/frmVyrnElch1.h"

#include "core/AppContext.h"
#include "link/UnitRoute.h"
#include "core/WindowNames.h"

namespace tervo {

frmVyrnElch1::frmVyrnElch1(AppContext& ctx, QWidget* parent)
    : frmVyrnElch(ctx, parent, WindowName::frmVyrnElch1, elch::Seven),
      version_(UnitVersionOf(context())) {
    Form_Load();
}

QString frmVyrnElch1::ReadVersion() {
    return version_;
}

} // namespace tervo
