#include "ir_module/ModuleDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/AveragingDialogs.h"
#include "ir_module/GasTypeDialogs.h"
#include "ir_module/RangeDialogs.h"
#include "ir_module/frmSerialIR.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

#include <QObject>
#include <QVariant>

namespace tervo {

QObject* CallerOf(AppContext& ctx) {
    return ctx.get<CoreState>().CallerForm.data();
}

QString CallerName(AppContext& ctx) {
    const QObject* caller = CallerOf(ctx);
    return caller != nullptr ? caller->objectName() : QString();
}

QString ReadCallerText(QObject* caller, const QString& controlName, const char* property) {
    return ReadCallerControl(caller, controlName, property).toString();
}

CallerReadingPause::CallerReadingPause(AppContext& ctx) {
    QObject* caller = CallerOf(ctx);
    if (caller == nullptr)
        return;
    for (LiveReading* reading : caller->findChildren<LiveReading*>()) {
        if (reading->running()) {
            reading->stop();
            paused_ << reading;
        }
    }
}

CallerReadingPause::~CallerReadingPause() {
    for (const QPointer<LiveReading>& reading : paused_)
        if (reading)
            reading->start();
}

std::optional<std::array<uint8_t, 4>> WriteStoreReadModuleCell(AppContext& ctx, uint8_t command, int cell,
                                                               uint8_t offset, uint8_t v0, uint8_t v1) {
    const LinkState& ls = ctx.get<LinkState>();
    const auto low = static_cast<uint8_t>(cell % 256);
    const auto high = static_cast<uint8_t>(cell / 256);
    SendFrame(ctx, ls.CurrentAddress, command, FrameData{low, high, offset, v0, v1, 0});
    if (ls.LinkFailed)
        return std::nullopt;
    SendFrame(ctx, ls.CurrentAddress, CommandCode::StoreSettings, FrameData{});
    if (ls.LinkFailed)
        return std::nullopt;
    SendFrame(ctx, ls.CurrentAddress, CommandCode::ReadCell, FrameData{low, high, 0});
    if (ls.LinkFailed)
        return std::nullopt;
    const auto& a = ls.AnswerBuffer;
    return std::array<uint8_t, 4>{a[1], a[2], a[3], a[4]};
}

void SetOperationBusy(AppContext& ctx, bool busy) {
    ctx.get<CoreState>().OperationBusy = busy;
    emit ctx.notifier().UpdateMainMenus();
}

void RegisterModuleDialogs(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::diaZakresIR, [](AppContext& c, QWidget* p) -> QWidget* { return new diaZakresIR(c, p); });
    windows.add(WindowName::frmZakresIR, [](AppContext& c, QWidget* p) -> QWidget* { return new frmZakresIR(c, p); });
    windows.add(WindowName::frmZakresIR1,
                [](AppContext& c, QWidget* p) -> QWidget* { return new frmZakresIR1(c, p); });
    windows.add(WindowName::diaTypIR, [](AppContext& c, QWidget* p) -> QWidget* { return new diaTypIR(c, p); });
    windows.add(WindowName::frmTypIR, [](AppContext& c, QWidget* p) -> QWidget* { return new frmTypIR(c, p); });
    windows.add(WindowName::diaAVRTime, [](AppContext& c, QWidget* p) -> QWidget* { return new diaAVRTime(c, p); });
    windows.add(WindowName::frmAVRTimeIR,
                [](AppContext& c, QWidget* p) -> QWidget* { return new frmAVRTimeIR(c, p); });
    windows.add(WindowName::frmSerialIR, [](AppContext& c, QWidget* p) -> QWidget* { return new frmSerialIR(c, p); });
}

} // namespace tervo
