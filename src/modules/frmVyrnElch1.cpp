#include "modules/frmVyrnElch1.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"

namespace tervo {

frmVyrnElch1::frmVyrnElch1(AppContext& ctx, QWidget* parent)
    : frmVyrnElch(ctx, parent, WindowName::frmVyrnElch1, elch::Seven) {
    Form_Load();
}

QString frmVyrnElch1::ReadVersion() {
    return ctx_.get<ServiceWindowState>().ModuleVersion;
}

} // namespace tervo
