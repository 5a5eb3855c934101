#pragma once

// The units the generic window tests open each registered window on: for each window the kinds of
// unit it serves, and a unit's memories filled with bytes that a seed decides.

#include "AnalyserSim.h"
#include "SimModel.h"
#include "SimUnits.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <random>
#include <string>
#include <vector>

namespace tervo::test {

// A kind of unit, as the scan finds it at device 0: the unit at slot 0 and the module the window
// serves (slot 0: the unit itself).
struct UnitKind {
    const char* name;
    int type;     // type code of the unit the window serves
    int slot;     // its slot
    int major;    // firmware major of a module
};

constexpr UnitKind Central{"central", 224, 0, 0};
// A central unit with a display module on its line.
constexpr UnitKind CentralDisplayModule{"central_display_module", 224, 0, 0};
constexpr UnitKind IrClassic{"ir_classic", 17, 1, 2};
constexpr UnitKind IrQuarel{"ir_quarel", 21, 1, 2};
constexpr UnitKind ElchOld{"elch", 32, 2, 3};
constexpr UnitKind ElchNew{"elch_new", 32, 2, 22};
constexpr UnitKind Temperature{"temperature", 48, 2, 2};
constexpr UnitKind AnalogueIn{"analogue_in", 104, 3, 1};
constexpr UnitKind Multi{"multi", 112, 2, 2};
constexpr UnitKind Drupa{"standalone_40", 40, 0, 0};
constexpr UnitKind Folka{"standalone_42", 42, 0, 0};
constexpr UnitKind Tcd{"standalone_44", 44, 0, 0};
constexpr UnitKind Sensor46{"standalone_46", 46, 0, 0};
constexpr UnitKind Vorido{"standalone_47", 47, 0, 0};

inline bool IsStandalone(const UnitKind& k) {
    return k.slot == 0 && k.type >= 40 && k.type <= 47;
}

// The windows that serve the central unit itself (slot 0 of a central unit): with KindsTable, every
// registered window is named once (a test fails on one named in neither, or in both).
inline const std::set<std::string>& CentralUnitWindows() {
    static const std::set<std::string> windows{
        "diaChangeAddress", "diaChangeAddressM", "diaFuel", "diaTypElchCPU", "diaXYZBlocks",
        "frm1PointCalibration_CPU", "frmAbout", "frmAboutBirna", "frmAnaOutIonlyUser", "frmAnaOutUser",
        "frmBlock", "frmCPUToxCross", "frmCertificate", "frmCycleTime",
        "frmDebugRX", "frmDebugTX", "frmDirSelect", "frmExtIn", "frmFlashCardGrid",
        "frmFlashCardReports", "frmFlashCardSettings", "frmFlashEE", "frmHelp", "frmMainSettings",
        "frmModulXDP", "frmPassword", "frmProtocols", "frmRaportROM", "frmRelays", "frmResultsService",
        "frmServiceAnaOut", "frmServiceAnaOutIonly", "frmServiceStatus", "frmSettings", "frmSplashScreen",
    };
    return windows;
}

// The kinds of unit each window serves, but those of CentralUnitWindows.
inline const std::map<std::string, std::vector<UnitKind>>& KindsTable() {
    static const std::map<std::string, std::vector<UnitKind>> kinds = {
        {"frmVyrnIR2ch", {IrClassic}},
        {"frmVyrnIR2ch_quarel", {IrQuarel}},
        {"frm2PointCalibration", {IrClassic, IrQuarel}},
        {"diaZakresIR", {IrClassic, IrQuarel}},
        {"frmZakresIR", {IrClassic, IrQuarel}},
        {"frmZakresIR1", {IrClassic, IrQuarel}},
        {"diaTypIR", {IrClassic, IrQuarel}},
        {"frmTypIR", {IrClassic, IrQuarel}},
        {"diaAVRTime", {IrClassic, IrQuarel, ElchOld}},
        {"frmAVRTimeIR", {IrClassic, IrQuarel}},
        {"frmSerialIR", {IrClassic, IrQuarel}},
        {"diaSerial", {IrClassic, ElchOld, Multi}},
        {"diaDividerIR", {IrClassic, IrQuarel}},
        {"diaZeroShiftIR", {IrClassic, IrQuarel}},
        {"diaVyrnIRNTCCalib", {IrClassic, IrQuarel}},
        {"diaDryftTermiczny", {IrClassic, IrQuarel}},
        {"frmRaport", {IrClassic, IrQuarel}},
        {"frmPressAtm", {IrClassic, IrQuarel}},
        {"frmZeroShift", {IrClassic, IrQuarel}},
        {"FrmDividerIR", {IrClassic, IrQuarel}},
        {"frmVyrnIRNTCCalib", {IrClassic, IrQuarel}},
        {"frmDryftTermiczny", {IrClassic, IrQuarel}},
        {"frmVyrnElch", {ElchOld}},
        {"frmVyrnElch1", {ElchNew}},
        {"frmTypElch", {ElchOld, ElchNew}},
        {"diaTypElch", {ElchOld, ElchNew}},
        {"frmFOLKA_Elch", {ElchOld, Folka}},
        {"frm1PointCalibration", {ElchOld, Multi, Folka}},
        {"frmDrupa", {Drupa}},
        {"frmFOLKA_O2", {Folka, Sensor46}},
        {"diaSerialFolka", {Folka, Sensor46}},
        {"frmTCD", {Tcd}},
        {"diaTypFig", {Tcd}},
        {"diaTypVOC", {Tcd}},
        {"diaZakresTCD_VOC", {Tcd}},
        {"frmVorido", {Vorido}},
        {"diaUnitDP", {Drupa, Tcd}},
        {"frmCycleTimeS", {Central}},
        {"frmDataLogger", {Drupa, Tcd}},
        {"frmAnaOutUserD", {Drupa, Tcd}},
        {"frmDisplayXDP", {CentralDisplayModule}},
        {"frmRelaysD", {Drupa, Tcd, Vorido}},
        {"frmVyrnTemp", {Temperature}},
        {"frmTypTermopary", {Temperature}},
        {"diaSensorTemp", {Temperature}},
        {"frmAnaInUser", {AnalogueIn}},
        {"frmVyrnMulti", {Multi}},
        {"diaTypMulti", {Multi}},
        {"diaSensorPress", {Multi}},
        {"diaSensorPressAbs", {Multi}},
        {"frmPressCal", {Multi, Central}},
        {"frmKolvaCPU_4", {Central}},
        {"frmResults", {Central, Drupa}},
        {"frmResultsTab", {Central, Drupa}},
        {"frmDisplays", {Central, Drupa}},
    };
    return kinds;
}

// The kinds of unit a window serves. A window named in neither list serves none: the generic tests
// open it on no unit, and WindowLists.NameEveryRegisteredWindow fails.
inline std::vector<UnitKind> KindsOf(const std::string& window) {
    const auto it = KindsTable().find(window);
    if (it != KindsTable().end())
        return it->second;
    if (CentralUnitWindows().contains(window))
        return {Central};
    return {};
}

// Random bytes for one unit's memories, the same for the same seed, unit and memory; or one byte in
// every place (0xFF: an erased memory, 0x00: a zeroed one).
class RandomBytes {
public:
    RandomBytes(uint32_t seed, int slot, int memory, std::optional<uint8_t> every = std::nullopt)
        : engine_(seed * 7919u + static_cast<uint32_t>(slot * 131 + memory)), every_(every) {}
    uint8_t byte() { return every_ ? *every_ : static_cast<uint8_t>(engine_()); }
    int32_t range(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(engine_); }
    QByteArray bytes(int count) {
        QByteArray b(count, '\0');
        for (char& c : b)
            c = static_cast<char>(byte());
        return b;
    }

private:
    std::mt19937 engine_;
    std::optional<uint8_t> every_;
};

// The cells a window may read: settings, the channel blocks, the curves of an infrared module and
// the factory copy; memory types 0 to 2 (3 is the clock).
constexpr int CellCount = 1100;

inline void RandomiseUnit(sim::SimModel& m, int slot, uint32_t seed, bool byteMemory, bool blockMemory,
                          int device = 0, std::optional<uint8_t> every = std::nullopt) {
    sim::SimUnit& u = m.unit(device, slot);
    for (int type = 0; type <= 2; ++type) {
        RandomBytes r(seed, slot, type, every);
        for (int cell = 0; cell < CellCount; ++cell) {
            // The identification cells of the link (serial number, output variant, address) stay as the
            // scenario made them, so the unit is found; everything else is noise.
            if (type == 0 && slot == 0 && (cell == 1 || cell == 5))
                continue;
            u.cells[{type, cell}] = {r.byte(), r.byte(), r.byte(), r.byte()};
        }
    }
    RandomBytes r(seed, slot, 10, every);
    if (byteMemory)
        u.byteMemories[3] = r.bytes(4096);
    if (blockMemory)
        u.blockMemory = r.bytes(64 * sim::SimModel::BlockBytes);
    for (int channel = 0; channel < 16; ++channel) {
        sim::SimChannel c;
        for (int i = 0; i < 3; ++i) {
            c.signal.push_back(r.range(-8388608, 8388607));
            c.value.push_back(r.range(-32768, 32767));
            c.secondSignal.push_back(r.range(-8388608, 8388607));
        }
        u.channels[channel] = c;
    }
    for (int code = 0; code < 256; ++code)
        u.readings[{11, code}] = {r.byte(), r.byte(), r.byte(), r.byte()};
    u.status = {r.byte(), r.byte(), r.byte(), r.byte()};
}

// The memories a save with no edit is tried on, each in a locale of its own: a value written back as
// read must not depend on how the user's locale writes numbers (a comma as the decimal separator,
// blanks between groups). Random memories (codes no list of a window holds among them), and an erased
// (every byte 0xFF) and a zeroed one (0x00): what a new or cleared unit holds.
struct MemoryInLocale {
    uint32_t seed;
    const char* locale;
    std::optional<uint8_t> every{};
};
inline const std::array<MemoryInLocale, 5> NoEditMemories{
    {{1, "en_US"}, {20260, "pl_PL"}, {4242424242u, "pl_PL"}, {0, "pl_PL", 0xFF}, {0, "en_US", 0x00}}};

inline std::string MemoryName(uint32_t seed, const char* locale, std::optional<uint8_t> every) {
    return (every ? "every byte " + std::to_string(*every) : "seed " + std::to_string(seed)) + " in " + locale;
}

// Sets the line up with a unit of the kind at the device (0 on a direct link): a stand-alone unit, or a
// central unit (of the firmware given) with modules in slots 1 to 3, the one the window serves among them.
inline void SetUpUnitKind(sim::UnitScenario& units, const UnitKind& kind, int device = 0,
                          std::array<uint8_t, 3> centralFirmware = sim::SimDefaults::CentralIdent) {
    if (IsStandalone(kind)) {
        units.standaloneUnit(device, static_cast<uint8_t>(kind.type), {2, 3, 0});
        // A working stand-alone analyser answers the extended identification, which the check before
        // its service window sends.
        units.answersExtendedIdentification(device);
        return;
    }
    units.centralUnit(device, sim::SimDefaults::CentralType, centralFirmware);
    if (std::string(kind.name) == CentralDisplayModule.name)
        units.displayModule(false);
    units.module(device, 1, kind.slot == 1 ? static_cast<uint8_t>(kind.type) : 17, kind.slot == 1 ? static_cast<uint8_t>(kind.major) : 2, 3, 5);
    units.module(device, 2, kind.slot == 2 ? static_cast<uint8_t>(kind.type) : 32, kind.slot == 2 ? static_cast<uint8_t>(kind.major) : 3, 1, 9);
    units.module(device, 3, kind.slot == 3 ? static_cast<uint8_t>(kind.type) : 104, 1, 0, 0);
}

// The kinds of unit the line SetUpUnitKind makes for the kind holds at device 0: the kind itself, and
// for a module the central unit and the modules beside it.
inline std::vector<UnitKind> KindsOnLine(const UnitKind& kind) {
    if (IsStandalone(kind))
        return {kind};
    std::vector<UnitKind> kinds{Central, IrClassic, ElchOld, AnalogueIn};
    for (UnitKind& k : kinds) {
        if (k.slot == kind.slot)
            k = kind;
    }
    // Either central unit serves the central unit's windows too.
    if (kind.slot == 0 && std::string(kind.name) != Central.name)
        kinds.push_back(Central);
    return kinds;
}

// The kind of unit on that line the window serves, if any (the first of its kinds there).
inline std::optional<UnitKind> KindOnLineFor(const std::string& window, const UnitKind& line) {
    for (const UnitKind& k : KindsOf(window)) {
        for (const UnitKind& there : KindsOnLine(line)) {
            if (std::string(k.name) == there.name)
                return k;
        }
    }
    return std::nullopt;
}

} // namespace tervo::test
