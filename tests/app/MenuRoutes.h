#pragma once

// How the program opens a window for a unit, as its user opens it: the main window's menu item, or the
// service-settings item of the unit's slot, whose window the dispatcher chooses by the unit's type and
// firmware. A window no item opens is opened by another window; the generic tests then open it for
// the unit its caller is bound to, through the registry, as its caller does.

#include "LoadedWindows.h"
#include "SimModel.h"
#include "WindowUnits.h"
#include "app/MDIGlowne.h"
#include "core/AccessLevels.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Dispatcher.h"
#include "link/UnitRoute.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace tervo::test {

// The main window's items that open a window of the device's central unit (or of a stand-alone
// analyser), by the window they open. An item that opens one of several windows (by the unit's type,
// outputs or memory) is named for each. "%1" stands for the unit's slot.
inline const std::map<std::string, const char*>& MenuItems() {
    static const std::map<std::string, const char*> items{
        {"frmMainSettings", "mnuMainSettings"},
        {"frmResults", "mnuDispResults"},
        {"frmResultsTab", "mnuTable"},
        {"frmDataLogger", "mnuPadrel_DataLogger"},
        {"frmFlashCardReports", "mnuMMC_Reports"},
        {"frmFlashCardSettings", "mnuMMC_Settings"},
        {"frmDisplays", "mnuDisplays"},
        {"frmDisplayXDP", "mnuDisplays"},
        {"frmCycleTimeS", "mnuDisplays"},
        {"frmCycleTime", "mnuOperatingCycle"},
        {"frmAnaOutUser", "mnuAnalogOutputs"},
        {"frmAnaOutUserD", "mnuAnalogOutputs"},
        {"frmAnaOutIonlyUser", "mnuAnalogOutputs"},
        {"frmExtIn", "mnuAnalogInputs"},
        {"frmRelays", "mnuRelays"},
        {"frmRelaysD", "mnuRelays"},
        {"frm1PointCalibration_CPU", "mnuCalib2IRCPU"},
        {"frm2PointCalibration", "mnuCalib2IR%1"},
        {"frm1PointCalibration", "mnuCalib2IR%1"},
        {"frmFlashEE", "mnuFlashEE(%1)"},
        {"frmServiceAnaOut", "mnuServiceAnaOut"},
        {"frmServiceAnaOutIonly", "mnuServiceAnaOut"},
        {"frmResultsService", "mnuResultsService"},
        {"frmCertificate", "mnuCertifiacate"},
        {"frmModulXDP", "mnuModulXDP"},
        {"frmDebugRX", "mnuRX"},
        {"frmDebugTX", "mnuTX"},
        {"frmRaportROM", "mnuRaportROM"},
        {"frmSettings", "mnuSettings"},
    };
    return items;
}

// Windows their item shows modally: the show returns only when the window has closed, so a test that
// works the window opens it modeless, for the unit the item names.
inline const std::set<std::string>& ShownModallyByTheirItem() {
    static const std::set<std::string> windows{"frmServiceStatus", "frmProtocols", "frmPassword", "frmAbout",
                                               "frmAboutBirna"};
    return windows;
}

// Windows whose item opens them only after a network scan, which alone reads a central unit's output
// variant (current-only outputs) and whether its slot 3 holds an input module: the generic tests,
// on a direct link, open them through the registry for the unit the item names.
inline const std::set<std::string>& ReachedOnlyOnANetwork() {
    static const std::set<std::string> windows{"frmAnaOutIonlyUser", "frmServiceAnaOutIonly", "frmExtIn"};
    return windows;
}

// Windows that serve the line, not a unit: the port settings, the frame monitors, the network scan
// and the address change (which names its own addresses). They are bound to no unit.
inline const std::set<std::string>& ServeTheLineNotAUnit() {
    static const std::set<std::string> windows{"frmSettings",  "frmDebugRX",       "frmDebugTX",
                                               "frmProtocols", "diaChangeAddress", "diaChangeAddressM"};
    return windows;
}

// Windows one item opens on some kinds of unit and another window opens on others: the kinds the item
// does not reach. The single-point calibration of a multi-gas module and of a stand-alone analyser is
// opened by their service window; the calibration item of a central unit's slot opens the
// central-unit calibration for a multi-gas module.
inline bool OpenedByAnotherWindowOn(const std::string& window, const UnitKind& kind) {
    static const std::set<std::pair<std::string, std::string>> runs{
        {"frm1PointCalibration", Multi.name},
        {"frm1PointCalibration", Folka.name},
    };
    return runs.contains({window, kind.name});
}

// Some items choose their window by what the unit holds: the displays item opens the displays window
// when the display bits of cell 64 are set and the work-mode display when they are clear. The unit is
// made one on which the item opens the window asked for; nothing else of it changes. A unit that has
// stored its memory keeps the same there.
inline void LeadUnitTo(const QString& window, sim::SimUnit& unit) {
    const auto lead = [&window](sim::CellMap& cells) {
        const auto it = cells.find({0, 64});
        sim::Cell displays = it != cells.end() ? it->second : sim::Cell{255, 255, 255, 255};
        if (window == QLatin1String("frmDisplays") && displays[0] == 0)
            displays[0] = 1;
        else if (window == QLatin1String("frmCycleTimeS"))
            displays[0] = 0;
        else
            return;
        cells[{0, 64}] = displays;
    };
    lead(unit.cells);
    if (unit.stored)
        lead(*unit.stored);
}

// The item that opens the window for a unit of the kind at its slot: the dispatcher's service-settings
// item when the dispatcher chooses that window for the unit, else the main window's own item; nothing
// when another window opens it.
inline std::optional<QString> MenuItemFor(const QString& window, const UnitKind& kind) {
    if (const auto choice = ChooseModuleWindow(kind.type, kind.major); choice && choice->Window == window)
        return kind.slot == 0 ? QStringLiteral("mnuCPU") : QStringLiteral("mnuSlot%1").arg(kind.slot);
    const auto it = MenuItems().find(window.toStdString());
    if (it == MenuItems().end() || OpenedByAnotherWindowOn(it->first, kind) || ReachedOnlyOnANetwork().contains(it->first))
        return std::nullopt;
    QString item = QString::fromLatin1(it->second);
    if (item.contains(QLatin1String("%1")))
        item = item.arg(kind.slot);
    return item;
}

// The user connects again (F8, the File menu's item); the connect runs before this returns.
inline void Reconnect(MDIGlowne& main) {
    QAction* reconnect = main.item(QStringLiteral("mnuReconnect"));
    ASSERT_NE(reconnect, nullptr);
    reconnect->trigger();
    QCoreApplication::processEvents();
}

// Whether a menu item opens the window on the kind of unit (the generic tests may open it otherwise);
// a window no item opens is opened by another window, and shares that window's unit.
inline bool OpenedByAMenu(const QString& window, const UnitKind& kind) {
    return MenuItemFor(window, kind).has_value() || ReachedOnlyOnANetwork().contains(window.toStdString());
}

// Opens the window for the unit as the program does: picks its item in the main window (which must be
// there for the user to pick), or, for a window another window opens (or one its item shows modally),
// opens it through the registry for the unit, after reading the unit's serial number as an opener
// does. Null, with a test failure, when the item opened another window or none. Picked while another
// exchange waits (`linkBusy`), an item that talks to the unit before it chooses or opens its window
// (the dispatcher's check, the displays item's read) is refused that exchange and opens nothing: null
// then, with no failure, when it asked for no window at all. `opening` runs right before the window
// is asked for: after the opener's read of who the unit is, which is the opener's, not the window's.
inline QPointer<QWidget> OpenAsTheProgramDoes(AppContext& ctx, MDIGlowne& main, const QString& name,
                                             const UnitKind& kind, const Unit& unit, bool linkBusy = false,
                                             const std::function<void()>& opening = {}) {
    const std::optional<QString> item = MenuItemFor(name, kind);
    if (!item || ShownModallyByTheirItem().contains(name.toStdString())) {
        // A menu item reads who the unit is before it opens a window; a window opened by another window
        // shares that window's unit and who it is, which that window's item read: opened alone here, it
        // is read for it likewise.
        if (!ctx.windows().find(name, unit))
            ReadUnitSerial(ctx, unit);
        if (opening)
            opening();
        QPointer<QWidget> w = ctx.windows().open(name, ShowStyle::Modeless, nullptr, unit);
        QCoreApplication::processEvents();
        return w;
    }
    // The certificate is a factory item: the user gives the factory code first (its password dialog).
    if (name == QLatin1String("frmCertificate") && !ctx.get<CoreState>().FactoryMode) {
        EXPECT_TRUE(ApplyAccessCode(ctx, QStringLiteral("358172")));
    }
    QAction* action = main.item(*item);
    if (action == nullptr) {
        ADD_FAILURE() << "the main window has no item " << item->toStdString();
        return nullptr;
    }
    main.UpdateMainMenus();
    if (!action->isEnabled() || !action->isVisible()) {
        ADD_FAILURE() << item->toStdString() << " is not there for the user to pick on " << kind.name
                      << (action->isVisible() ? " (disabled)" : " (hidden)");
        return nullptr;
    }
    ctx.windows().clearRequested();
    ctx.ui().clearShown();
    if (opening)
        opening();
    action->trigger();
    QCoreApplication::processEvents();
    QPointer<QWidget> w = ctx.windows().find(name, unit);
    // An item that reads the unit before it chooses its window (the displays item) opens none when that
    // read goes unanswered, and says the link has failed: what the user then sees, not a wrong route.
    if (w.isNull() && ctx.ui().shownKeys().contains(QStringLiteral("TxtMDIG_049")))
        return w;
    if (w.isNull() && linkBusy && ctx.windows().requested().isEmpty())
        return w;
    if (w.isNull()) {
        // The window of that name it opened for another unit, if any.
        std::string elsewhere;
        if (const auto* other = dynamic_cast<const GuardedWindow*>(LoadedWindow(ctx, name))) {
            const std::optional<Unit> bound = other->boundUnit();
            elsewhere = bound ? " (that one for device " + std::to_string(bound->device) + " slot " +
                                    std::to_string(bound->slot) + ")"
                              : " (that one for no unit)";
        }
        ADD_FAILURE() << item->toStdString() << " on " << kind.name << " opened "
                      << ctx.windows().requested().join(QStringLiteral(", ")).toStdString() << elsewhere
                      << ", not " << name.toStdString() << " for device " << int{unit.device} << " slot "
                      << int{unit.slot} << "; boxes shown: " << ctx.ui().shownKeys().join(QStringLiteral(", ")).toStdString();
    }
    return w;
}

} // namespace tervo::test
