#include "modules/frmVyrnElch1.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"

namespace tervo {

frmVyrnElch1::frmVyrnElch1(AppContext& ctx, QWidget* parent)
    : frmVyrnElch(ctx, parent, WindowName::frmVyrnElch1, elch::Seven),
      version_(ctx.get<ServiceWindowState>().ModuleVersion) {
    Form_Load();
}

QString frmVyrnElch1::ReadVersion() {
    return version_;
}

} // namespace tervo
