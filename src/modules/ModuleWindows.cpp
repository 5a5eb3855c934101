#include "modules/ModuleWindows.h"

#include "core/AppContext.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "modules/diaSerial.h"
#include "modules/frmKolvaCPU_4.h"
#include "modules/diaTypMulti.h"
#include "modules/frmAnaInUser.h"
#include "modules/frmVyrnMulti.h"
#include "modules/frmVyrnTemp.h"

namespace tervo {

namespace {

template <class W> void Add(AppContext& ctx, const char* name) {
    ctx.windows().add(QString::fromLatin1(name), [](AppContext& c, QWidget* owner) -> QWidget* { return new W(c, owner); });
}

} // namespace

void RegisterModuleWindows(AppContext& ctx) {
    Add<frmKolvaCPU_4>(ctx, WindowName::frmKolvaCPU_4);
    Add<diaSerial>(ctx, WindowName::diaSerial);
    Add<diaTypElchCPU>(ctx, WindowName::diaTypElchCPU);
    Add<frmTypTermopary>(ctx, WindowName::frmTypTermopary);
    Add<frmCPUToxCross>(ctx, WindowName::frmCPUToxCross);
    Add<diaSensorPress>(ctx, WindowName::diaSensorPress);
    Add<diaSensorPressAbs>(ctx, WindowName::diaSensorPressAbs);
    Add<diaSensorTemp>(ctx, WindowName::diaSensorTemp);

    // The multi-channel, voltage/current input and temperature module windows.
    Add<frmVyrnMulti>(ctx, WindowName::frmVyrnMulti);
    Add<diaTypMulti>(ctx, WindowName::diaTypMulti);
    Add<frmVyrnTemp>(ctx, WindowName::frmVyrnTemp);
    Add<frmAnaInUser>(ctx, WindowName::frmAnaInUser);
}

} // namespace tervo
