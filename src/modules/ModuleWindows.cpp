/*
 * Ties window names to the code that builds each window, so that a window can be asked for by name
 * alone. One registration call runs through one Add line per window class, and each line puts a
 * small building function into the context's window registry. Nothing is built during
 * registration: a window comes into being when its stored function is called with a context and an
 * owner.
 */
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
// The sensor units, the pressure calibration and the one-point wizard.
#include "modules/diaSerialFolka.h"
#include "modules/frm1PointCalibration.h"
#include "modules/frmFOLKA_O2.h"
#include "modules/frmPressCal.h"
#include "modules/diaTypElch.h"
#include "modules/frmTypElch.h"
#include "modules/frmVyrnElch.h"
#include "modules/frmVyrnElch1.h"

namespace tervo {

namespace {

// W must derive from QWidget and have a constructor taking the context and the owner. The function
// captures nothing, so a window works with the context handed over at the call, not with the one
// used here.
template <class W> void Add(AppContext& ctx, const char* name) {
    ctx.windows().add(QString::fromLatin1(name), [](AppContext& c, QWidget* owner) -> QWidget* { return new W(c, owner); });
}

} // namespace

// Class and name are paired by hand, and a mismatch would still compile. The names matter beyond
// lookup: diaSensorTemp compares its caller's name with the same constants to choose the sensors
// it offers.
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
    // The sensor units, the pressure calibration and the one-point wizard.
    Add<frmFOLKA_O2>(ctx, WindowName::frmFOLKA_O2);
    Add<frmFOLKA_Elch>(ctx, WindowName::frmFOLKA_Elch);
    Add<diaSerialFolka>(ctx, WindowName::diaSerialFolka);
    Add<frmPressCal>(ctx, WindowName::frmPressCal);
    Add<frm1PointCalibration>(ctx, WindowName::frm1PointCalibration);
    // The electrochemical module windows and their gas-type dialog.
    Add<frmVyrnElch>(ctx, WindowName::frmVyrnElch);
    Add<frmVyrnElch1>(ctx, WindowName::frmVyrnElch1);
    Add<frmTypElch>(ctx, WindowName::frmTypElch);
    Add<diaTypElch>(ctx, WindowName::diaTypElch);
}

} // namespace tervo
