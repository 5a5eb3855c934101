/*
 * Turns link and core state into the visibility, enabling, check marks and captions of the main
 * window's menus, toolbar keys and device list. ReadMenuInputs takes a snapshot of the program
 * state, and ComputeMainMenus works from that snapshot alone, writing over a default map in
 * passes, so the order of its assignments decides the outcome. The two submenu helpers write into
 * the same map and rely on the slot types and names of the snapshot. The remaining functions
 * answer questions about type codes, firmware and picture folders; GetPictureSubfolder can also
 * change the shared DeviceTypeCode that the next snapshot reads.
 */
#include "MenuState.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/UnitTypeNames.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"

namespace tervo {

namespace {

// Service items of the modules.
const QStringList GroupH = {"mnuResultsService", "mnuStatus",     "mnuCertifiacate", "mnuModulXDP",
                            "mnuSlot1",          "mnuSlot2",      "mnuSlot3",        "mnuFlashEE(1)",
                            "mnuFlashEE(2)",     "mnuFlashEE(3)", "mnuVOCSensor",    "mnuTCDSensor",
                            "mnu2point"};
// The user menus.
const QStringList GroupE = {"mnuMainSettings", "mnuResults",        "mnuPadrel_DataLogger",
                            "mnuDisplays",     "mnuOperatingCycle", "mnuAnalogOutputs",
                            "mnuRelays",       "mnu2point"};
// Top-level menus hidden without a link.
const QStringList GroupV = {"mnuMainSettings",  "mnuResults", "mnuDisplays",        "mnuOperatingCycle",
                            "mnuAnalogOutputs", "mnuRelays",  "mnuServiceSettings", "mnu2point"};
// Toolbar keys of the user menus.
const QStringList GroupK = {"settings", "results", "display", "scheduler", "analogue", "relay"};

const QString DisplayXdpCaption = QStringLiteral("DisplayXDP");

bool MenuStateInRange(int v, int first, int last) {
    return v >= first && v <= last;
}

// Small writers over the state map, so the passes read like their description.
struct Writer {
    MenuState& s;

    // Looking up a name that is not in the map inserts it with the default state, visible and
    // enabled, so a misspelt name raises no error and simply controls nothing. An insertion can
    // also move the entries, so a returned reference must not be kept across one.
    UiItemState& at(const QString& name) { return s[name]; }
    void visible(const QString& name, bool on) { at(name).visible = on; }
    void visible(const QStringList& names, bool on) {
        for (const QString& n : names)
            visible(n, on);
    }
    void enabled(const QString& name, bool on) { at(name).enabled = on; }
    void enabled(const QStringList& names, bool on) {
        for (const QString& n : names)
            enabled(n, on);
    }
    void key(const QString& k, bool on) { visible(ToolbarKeyName(k), on); }
    void keys(const QStringList& ks, bool on) {
        for (const QString& k : ks)
            key(k, on);
    }
    // Reads what the passes have decided so far, not what is on the screen, so its answer depends
    // on where in the computation it is called.
    bool isVisible(const QString& name) { return at(name).visible; }
};

QString slotCaption(int slot, const QString& name) {
    // The name is appended after the placeholder is filled, so a "%1" inside a name stays as it
    // is. Slot 2 gives "   Slot 2: " and then the name.
    return QStringLiteral("   Slot %1: ").arg(slot) + name;
}

} // namespace

QString ToolbarKeyName(const QString& key) {
    return QStringLiteral("Toolbar1.") + key;
}

const QStringList& MenuItemNames() {
    // Built once, at the first call. DefaultMenuState makes a map entry for each of these, and the
    // groups and passes refer to them by text, so the spelling has to agree everywhere,
    // "mnuCertifiacate" included.
    static const QStringList names = {
        "mnuFile",
        "mnuReconnect",
        "mnuSettings",
        "mnuMode",
        "mnuQuit",
        "mnuMainSettings",
        "mnuResults",
        "mnuDispResults",
        "mnuTable",
        "mnuPadrel_DataLogger",
        "mnuMMC_Down",
        "mnuMMC_Reports",
        "mnuMMC_Settings",
        "mnuDisplays",
        "mnuOperatingCycle",
        "mnuAnalogOutputs",
        "mnuAnalogInputs",
        "mnuRelays",
        "mnu2point",
        "mnuCalib2IRCPU",
        "mnuCalib2IR1",
        "mnuCalib2IR2",
        "mnuCalib2IR3",
        "mnuServiceSettings",
        "mnuCPU",
        "mnuSlot1",
        "mnuSlot2",
        "mnuSlot3",
        "mnuVOCSensor",
        "mnuTCDSensor",
        "mnuFlashEE(0)",
        "mnuFlashEE(1)",
        "mnuFlashEE(2)",
        "mnuFlashEE(3)",
        "mnuServiceAnaOut",
        "mnuResultsService",
        "mnuStatus",
        "mnuCertifiacate",
        "mnuModulXDP",
        "mnuScan2",
        "mnuDebug",
        "mnuRX",
        "mnuTX",
        "mnuRaportROM",
        "mnuZwolnij",
        "mnuDrupa",
        "mnuAbout",
    };
    return names;
}

const QStringList& Toolbar1KeyNames() {
    // The passes never write "refresh" and "port", so these two keys keep their default state,
    // visible and enabled.
    static const QStringList keys = {"refresh", "port",      "settings", "results", "flashcard",
                                     "display", "scheduler", "analogue", "relay",   "RS485Dev"};
    return keys;
}

MenuInputs ReadMenuInputs(AppContext& ctx) {
    const LinkState& link = ctx.get<LinkState>();
    const CoreState& core = ctx.get<CoreState>();
    MenuInputs in;
    // The menus follow the chosen unit's health: another unit's silence hides nothing of this one.
    in.LinkDown = UnitMarkedFailed(ctx, ChosenUnit(ctx));
    in.ModbusDevicePresent = link.ModbusDevicePresent;
    in.DirectModule = link.DirectModule;
    in.ServiceMode = core.ServiceMode;
    in.NetworkMode = link.NetworkMode;
    in.DeviceTypeCode = link.DeviceTypeCode;
    in.DisplayModulePresent = link.DisplayModulePresent;
    in.InputModuleInSlot3 = link.InputModuleInSlot3;
    try {
        // Asking for the firmware or comparing it may throw; the menus are still computed then,
        // with the firmware counted as older.
        in.FirmwareAtLeast1601 = VersionAtLeast(CentralUnitVersionText(ctx), QStringLiteral("16.0.1"));
    } catch (const std::exception&) {
        in.FirmwareAtLeast1601 = false;
    }

    // Outside network mode row 0 of the unit table is used. In network mode device 3 gives 3,
    // while 0 or 16 gives -1.
    int d = 0;
    if (link.NetworkMode) {
        d = link.chosenDevice();
        if (d == 0 || d > 15) {
            d = -1;
        }
    }
    in.MenuDevice = d;
    // With -1 the table is not indexed, and the snapshot keeps its initial values: type 255 in
    // every slot and empty names.
    if (d >= 0) {
        // SlotTypes has six entries, so SlotCount must not grow beyond six without enlarging that
        // array.
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            in.SlotTypes[slot] = link.UnitTable[d][slot][0];
        }
        for (int slot = 0; slot < 4; ++slot) {
            in.SlotNames[slot] = UnitTypeName(ctx, link.UnitTable[d][slot][0], link.UnitTable[d][slot][1],
                                              link.UnitVersionText[d][slot], true);
        }
    }
    in.DisplaysCaption = ctx.text(QStringLiteral("frm_flashMMC_027"));
    return in;
}

void UpdateServiceMenu(const MenuInputs& in, MenuState& state) {
    if (in.MenuDevice < 0) {
        return;
    }
    Writer w{state};
    w.at("mnuCPU").caption = QStringLiteral("CPU: ") + in.SlotNames[0];
    // Type 255 marks an empty slot, whose items are greyed but still get their captions.
    w.enabled("mnuCPU", in.SlotTypes[0] != 255);
    w.at("mnuFlashEE(0)").caption = QStringLiteral("FlashEE: ") + in.SlotNames[0];
    w.enabled("mnuFlashEE(0)", w.at("mnuCPU").enabled);
    for (int slot = 1; slot <= 3; ++slot) {
        const QString item = QStringLiteral("mnuSlot%1").arg(slot);
        const QString flash = QStringLiteral("mnuFlashEE(%1)").arg(slot);
        w.at(item).caption = slotCaption(slot, in.SlotNames[slot]);
        w.enabled(item, in.SlotTypes[slot] != 255);
        w.at(flash).caption = QStringLiteral("FlashEE: ") + in.SlotNames[slot];
        w.enabled(flash, w.at(item).enabled);
    }
    // These two sensors are recognised by an exact type in a fixed slot: 43 in slot 4 and 44 in
    // slot 5. The same type in another slot does not enable the item.
    w.enabled("mnuVOCSensor", in.SlotTypes[4] == 43);
    w.enabled("mnuTCDSensor", in.SlotTypes[5] == 44);
}

void UpdateCalibrationMenu(const MenuInputs& in, MenuState& state) {
    if (in.MenuDevice < 0) {
        return;
    }
    Writer w{state};
    w.at("mnuCalib2IRCPU").caption = QStringLiteral("CPU: ") + in.SlotNames[0];
    w.enabled("mnuCalib2IRCPU", true);
    for (int slot = 1; slot <= 3; ++slot) {
        const QString item = QStringLiteral("mnuCalib2IR%1").arg(slot);
        w.at(item).caption = slotCaption(slot, in.SlotNames[slot]);
        // Unlike the service items, an empty slot does not disable this one: types 16, 48 and 255
        // give enabled, disabled and enabled.
        w.enabled(item, HasPointCalibration(in.SlotTypes[slot]));
    }
    // Replaces what the earlier passes decided for this menu, whatever the link state. When
    // MenuDevice is -1 the early return leaves their decision in place.
    w.visible("mnuAnalogInputs", in.InputModuleInSlot3);
    if (MenuStateInRange(in.DeviceTypeCode, 40, 47)) {
        w.visible("mnuAnalogInputs", false);
    }
}

MenuState DefaultMenuState() {
    MenuState state;
    for (const QString& name : MenuItemNames()) {
        state.insert(name, UiItemState{});
    }
    for (const QString& key : Toolbar1KeyNames()) {
        state.insert(ToolbarKeyName(key), UiItemState{});
    }
    // The device list and its label belong to neither name list, so they are entered by hand.
    state.insert(QStringLiteral("txtRS485Dev"), UiItemState{});
    state.insert(QStringLiteral("cbRS485Devices"), UiItemState{});
    state[QStringLiteral("mnuServiceSettings")].visible = false;
    state[QStringLiteral("mnuDebug")].visible = false;
    // The empty caption is a set value that clears the panel's text; an entry without a caption
    // would leave the old text standing.
    state.insert(ServicePanelName, UiItemState{false, true, false, QString()});
    return state;
}

MenuState ComputeMainMenus(const MenuInputs& in) {
    MenuState state = DefaultMenuState();
    Writer w{state};
    const bool L = in.LinkDown;
    const bool M = in.ModbusDevicePresent;
    const int T = in.DeviceTypeCode;
    const bool X = in.DisplayModulePresent;

    // Pass 1: the link.
    w.visible(GroupH, !L);
    w.visible("mnuRelays", !L);
    w.visible("mnuAnalogInputs", !L);
    w.key("relay", !L);
    if (MenuStateInRange(T, 40, 47)) {
        w.visible("mnuAnalogInputs", false);
    }
    // mnuPadrel_DataLogger is in GroupE but not in GroupV, so without a link it is greyed yet
    // stays shown, unless the central-unit branch hides it.
    w.enabled(GroupE, !L);
    w.keys({"settings", "results", "scheduler", "analogue", "relay"}, !L);
    w.key("display", !L && !in.FirmwareAtLeast1601);
    w.visible("txtRS485Dev", !L);
    w.visible("cbRS485Devices", !L);
    w.visible(GroupV, !L);

    // Pass 2: a MODBUS sensor keeps only the file, data-logger, flash-card and about menus.
    if (M) {
        w.key("relay", false);
        w.visible(GroupH, false);
        w.visible("mnuRelays", false);
        w.visible("mnuAnalogInputs", false);
        w.enabled(GroupE, false);
        w.keys(GroupK, false);
        w.visible("txtRS485Dev", false);
        w.visible("cbRS485Devices", false);
        w.visible(GroupV, false);
    }

    // Pass 3: the service level.
    UiItemState& panel = w.at(ServicePanelName);
    if (in.ServiceMode) {
        // The panel reference points into the map, so it is written before other entries are
        // looked up. Those names are all seeded by DefaultMenuState, so no lookup here inserts
        // anything.
        panel.visible = true;
        panel.caption = QStringLiteral("SERVICE");
        w.at("mnuMode").checked = true;
        // Opens the service menu again even where the link or MODBUS pass has just hidden it
        // through GroupV.
        w.visible("mnuServiceSettings", true);
        w.enabled("mnuServiceSettings", true);
        w.visible("mnuDebug", true);
        UpdateServiceMenu(in, state);
    } else if (!in.DirectModule) {
        panel.visible = false;
        panel.caption = QString();
        w.at("mnuMode").checked = false;
        // With a live link pass 1 has shown this menu as part of GroupV, so the user level must
        // hide it again. With a directly connected module this branch is skipped and the menu
        // stays shown.
        w.visible("mnuServiceSettings", false);
        w.visible("mnuDebug", false);
    }

    // A module connected directly opens the service menu and its output item; the unit-type rules
    // below do not apply to it. At the service level the service items above show all the same; at
    // the user level the link's pass alone decides.
    if (in.DirectModule) {
        w.enabled("mnuServiceSettings", true);
        w.enabled("mnuServiceAnaOut", true);
        // Leaving here also skips the caption of mnuDisplays, so that menu keeps the text it
        // already has.
        return state;
    }

    // By the unit type.
    const bool central = MenuStateInRange(T, 224, 239) || T == 151;
    const bool xdpCaption = X && MenuStateInRange(T, 40, 47);
    if (central) {
        UpdateCalibrationMenu(in, state);
        w.at("mnuMode").checked = in.ServiceMode;
        w.visible("mnuCertifiacate", in.ServiceMode);
        // Shown even without a link, against pass 1; the enabling that follows then leaves it
        // greyed.
        w.visible("mnu2point", true);
        w.enabled({"mnuMainSettings", "mnuResults", "mnuDisplays", "mnuOperatingCycle", "mnuAnalogOutputs",
                   "mnuRelays", "mnu2point", "mnuMMC_Settings"},
                  !L);
        w.key("settings", !L);
        // The keys follow the visibility of their menus, so they must come after the passes that
        // hide those menus. With a MODBUS sensor mnuResults is already hidden, and its key goes
        // with it.
        w.key("results", w.isVisible("mnuResults") && !L);
        w.key("display", w.isVisible("mnuDisplays") && !L);
        w.key("scheduler", w.isVisible("mnuOperatingCycle") && !L);
        w.key("analogue", w.isVisible("mnuAnalogOutputs") && !L);
        // Needs no link test of its own: pass 1 hides mnuRelays when the link is down.
        w.key("relay", w.isVisible("mnuRelays"));
        w.key("flashcard", w.isVisible("mnuMMC_Down"));
        w.key("RS485Dev", in.NetworkMode);
        // Depends on network mode alone and so overrides pass 1: for type 224 with the link down
        // in network mode, the device list is still shown.
        w.visible("cbRS485Devices", in.NetworkMode);
        w.visible("txtRS485Dev", in.NetworkMode);
        w.visible("mnuPadrel_DataLogger", false);
    } else if (T == 40) {
        w.visible({"mnuResultsService", "mnuStatus", "mnuCertifiacate", "mnuModulXDP"}, false);
        w.visible("mnu2point", true);
        // The rule for types other than 40 further down skips this type, so the three slot items
        // stay hidden.
        w.visible({"mnuCalib2IR1", "mnuCalib2IR2", "mnuCalib2IR3"}, false);
    } else if (MenuStateInRange(T, 41, 47)) {
        w.visible(GroupH, false);
        w.visible("mnuDisplays", false);
        w.visible("mnuMMC_Down", false);
        w.keys({"flashcard", "display"}, false);
    } else if (M || L) {
        // Reached by types outside the ranges above, such as 255. GroupV is not applied again
        // here, so a service menu opened by pass 3 stays open without a link.
        w.key("relay", false);
        w.visible(GroupH, false);
        w.visible("mnuRelays", false);
        w.visible("txtRS485Dev", false);
        w.enabled(GroupE, false);
        w.keys(GroupK, false);
        w.visible("cbRS485Devices", false);
    }

    if (T != 40) {
        w.visible({"mnuCalib2IR1", "mnuCalib2IR2", "mnuCalib2IR3"}, true);
    }
    if (!MenuStateInRange(T, 41, 47)) {
        // Neither the link pass nor the MODBUS pass touches the flash-card menu and key, so both
        // remain available without a link.
        w.visible("mnuMMC_Down", true);
        w.key("flashcard", true);
    }
    // Types 41 ... 47 have just had this menu hidden, so the XDP caption is seen only for type 40
    // with a display module.
    w.at("mnuDisplays").caption = xdpCaption ? DisplayXdpCaption : in.DisplaysCaption;
    return state;
}

bool HasPointCalibration(int typeCode) {
    // The upper range is open: 47 and 112 qualify, 48 and 111 do not.
    return MenuStateInRange(typeCode, 16, 47) || typeCode >= 112;
}

bool HasPointCalibration(AppContext& ctx, int device, int slot) {
    // The bounds are tested before the table is indexed. A position outside it gives false,
    // whereas an empty slot inside it holds 255 and gives true.
    if (device < 0 || device >= LinkState::DeviceCount || slot < 0 || slot >= LinkState::SlotCount) {
        return false;
    }
    return HasPointCalibration(ctx.get<LinkState>().UnitTable[device][slot][0]);
}

QString CentralUnitVersionText(AppContext& ctx) {
    const auto& queries = ctx.get<CentralUnitQueries>();
    // The query may not be installed. An unset query and an empty answer both become "0.0.0",
    // which compares as older than any release asked for here. Exceptions from the query pass
    // through; both callers in this file catch them.
    if (queries.GetCpuFirmwareVersion) {
        const QString v = queries.GetCpuFirmwareVersion(ctx);
        return v.isEmpty() ? QStringLiteral("0.0.0") : v;
    }
    return QStringLiteral("0.0.0");
}

QString GetPictureSubfolder(AppContext& ctx) {
    try {
        const auto& queries = ctx.get<CentralUnitQueries>();
        bool central = false;
        if (queries.IsCentralUnit) {
            central = queries.IsCentralUnit(ctx);
        } else {
            // Until the variable layer answers, take the type from the unit table here.
            LinkState& link = ctx.get<LinkState>();
            const int device = UnitOfAddress(UnitAddress(ctx)).device;
            const int slot = UnitOfAddress(UnitAddress(ctx)).slot;
            // For a slot outside the table DeviceTypeCode keeps its earlier value, and the range
            // test below judges that one.
            if (slot < LinkState::SlotCount) {
                link.DeviceTypeCode = link.UnitTable[device][slot][0];
            }
            // This range is wider than the central-unit test of ComputeMainMenus: type 240 counts
            // here but not there, and type 151 the other way round.
            central = MenuStateInRange(link.DeviceTypeCode, 224, 254);
        }
        // The firmware is asked for only once the unit is known to be central.
        if (central && VersionAtLeast(CentralUnitVersionText(ctx), QStringLiteral("16.0.0"))) {
            return QStringLiteral("/16");
        }
    } catch (const std::exception&) {
    }
    // Also reached after an exception, so a failed query selects the plain picture folder.
    return {};
}

int GetBit(int value, int n) {
    // For value 6, bit 1 gives 1 and bit 0 gives 0. A negative n has no defined result.
    return (value >> n) & 1;
}

} // namespace tervo
