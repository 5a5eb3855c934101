// Whatever a unit answers, the program keeps running: every registered window is opened against a
// simulated unit whose memories hold random bytes (cells of every memory type, the byte memory of an
// infrared module, the block memory, live channels, results, status answers and the sub-bus sensors),
// for a few fixed seeds and each kind of unit the window serves. The connection, the scan and the
// measured-variable table are built from those bytes too; then the window's read and refresh buttons
// are pressed and its live readings read. Nothing may end the program, trip a sanitizer, hang, or
// reach the exception barrier.
//
// Each window and unit kind is a test of its own, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "SimTimings.h"
#include "SimUnits.h"
#include "TestSupport.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/Lang.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tervo;

namespace {

// The seeds every window and unit kind runs with.
constexpr std::array<uint32_t, 3> Seeds{1, 20260, 4242424242u};

// A kind of unit, as the scan finds it at device 0: the unit at slot 0 and the module the window
// serves (slot 0: the unit itself).
struct UnitKind {
    const char* name;
    int type;     // type code of the unit the window serves
    int slot;     // its slot
    int major;    // firmware major of a module
};

constexpr UnitKind Central{"central", 224, 0, 0};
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

bool IsStandalone(const UnitKind& k) {
    return k.slot == 0 && k.type >= 40 && k.type <= 47;
}

// The kinds of unit a window serves; a window not listed serves the central unit.
std::vector<UnitKind> KindsOf(const std::string& window) {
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
        {"frmCycleTimeS", {Drupa, Tcd, Vorido}},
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
    const auto it = kinds.find(window);
    return it != kinds.end() ? it->second : std::vector<UnitKind>{Central};
}

// Random bytes for one unit's memories, the same for the same seed, unit and memory.
class RandomBytes {
public:
    RandomBytes(uint32_t seed, int slot, int memory) : engine_(seed * 7919u + static_cast<uint32_t>(slot * 131 + memory)) {}
    uint8_t byte() { return static_cast<uint8_t>(engine_()); }
    int32_t range(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(engine_); }
    QByteArray bytes(int count) {
        QByteArray b(count, '\0');
        for (char& c : b)
            c = static_cast<char>(byte());
        return b;
    }

private:
    std::mt19937 engine_;
};

// The cells a window may read: settings, the channel blocks, the curves of an infrared module and
// the factory copy; memory types 0 to 2 (3 is the clock).
constexpr int CellCount = 1100;

void RandomiseUnit(sim::SimModel& m, int slot, uint32_t seed, bool byteMemory, bool blockMemory) {
    sim::SimUnit& u = m.unit(0, slot);
    for (int type = 0; type <= 2; ++type) {
        RandomBytes r(seed, slot, type);
        for (int cell = 0; cell < CellCount; ++cell) {
            // The identification cells of the link (serial number, output variant, address) stay as the
            // scenario made them, so the unit is found; everything else is noise.
            if (type == 0 && slot == 0 && (cell == 1 || cell == 5))
                continue;
            u.cells[{type, cell}] = {r.byte(), r.byte(), r.byte(), r.byte()};
        }
    }
    RandomBytes r(seed, slot, 10);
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

struct WindowRun {
    std::string window;
    UnitKind kind;
};

void PrintTo(const WindowRun& r, std::ostream* os) {
    *os << r.window << " on " << r.kind.name;
}

std::vector<WindowRun> AllRuns() {
    // The names come from a context of its own: registration needs nothing but the context.
    AppContext ctx;
    RegisterProgramWindows(ctx);
    QStringList names = ctx.windows().names();
    names.sort();
    std::vector<WindowRun> runs;
    for (const QString& name : names) {
        for (const UnitKind& kind : KindsOf(name.toStdString()))
            runs.push_back({name.toStdString(), kind});
    }
    return runs;
}

// Captions of the buttons that only read: they are pressed; others (save, calibrate, format) are not.
const QRegularExpression& ReadCaption() {
    static const QRegularExpression re(QStringLiteral("^(read|refresh|start reading)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

class RandomMemory : public ::testing::TestWithParam<WindowRun> {};

TEST_P(RandomMemory, TheWindowKeepsRunningWhateverTheUnitHolds) {
    const WindowRun& run = GetParam();
    for (const uint32_t seed : Seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        sim::AnalyserSim sim; // outlives the program's port
        sim::UnitScenario units(sim);
        const UnitKind& kind = run.kind;
        if (IsStandalone(kind)) {
            units.standaloneUnit(0, static_cast<uint8_t>(kind.type), {2, 3, 0});
        } else {
            units.centralUnit(0);
            // Modules in every slot, the one the window serves among them.
            units.module(0, 1, kind.slot == 1 ? static_cast<uint8_t>(kind.type) : 17, kind.slot == 1 ? static_cast<uint8_t>(kind.major) : 2, 3, 5);
            units.module(0, 2, kind.slot == 2 ? static_cast<uint8_t>(kind.type) : 32, kind.slot == 2 ? static_cast<uint8_t>(kind.major) : 3, 1, 9);
            units.module(0, 3, kind.slot == 3 ? static_cast<uint8_t>(kind.type) : 104, 1, 0, 0);
        }
        units.with([&](sim::SimModel& m, sim::SimUnitParts& parts) {
            m.fill = RandomBytes(seed, 9, 9).byte();
            RandomiseUnit(m, 0, seed, false, true);
            for (int slot = 1; slot <= 3; ++slot) {
                if (m.unit(0, slot).present)
                    RandomiseUnit(m, slot, seed, slot == 1 && (kind.type == 21 || kind.type == 22), false);
            }
            RandomBytes r(seed, 0, 20);
            for (auto& [address, sensor] : parts.devices[0].subBus) {
                for (int reg = 0; reg < 256; ++reg)
                    sensor.registers[static_cast<uint8_t>(reg)] = r.byte();
            }
            return 0;
        });

        AppContext ctx;
        const BarrierScope barrier(ctx);
        ctx.ui().setScripted(true);
        test::UseSimulatorTimings(ctx, sim);
        CoreState& core = ctx.get<CoreState>();
        core.ProgramFolder = core.DataFolder = QStringLiteral(TERVO_PROGRAM_DIR);
        ctx.get<clsLang>().strMarker = QStringLiteral("gb");
        ctx.get<clsLang>().LanguageLoad(ctx);
        InstallProgramServices(ctx);
        RegisterProgramWindows(ctx);
        // Dialogs a window opens are closed at once (cancelled).
        ctx.ui().setModalHandler([](QWidget* w) { w->close(); });

        LinkState& ls = ctx.get<LinkState>();
        ls.ComPortName = sim.openPty();
        ls.NetworkMode = false;
        NawiazKontakt(ctx);
        ASSERT_EQ(ls.UnitTable[0][0][0], IsStandalone(kind) ? kind.type : Central.type) << "the scan found the unit";
        if (!ls.LinkFailed && kind.slot != 0) {
            ls.CurrentSlot = static_cast<uint8_t>(kind.slot);
            ls.DeviceTypeCode = ls.UnitTable[0][kind.slot][0];
            UpdateFrameAddress(ctx);
        }

        ls.LinkFailed = false; // a read of the discovery may have failed on the noise; the window reads anew
        const size_t framesBefore = sim.frameBytes().size();
        const QString name = QString::fromStdString(run.window);
        QPointer<QWidget> w = ctx.windows().open(name, ShowStyle::Modeless);
        if (!w.isNull()) {
            QCoreApplication::processEvents();
            QList<QPushButton*> readButtons;
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                if (ReadCaption().match(b->text().remove(u'&')).hasMatch())
                    readButtons << b;
            }
            for (const QPointer<QPushButton> b : readButtons) {
                if (!w.isNull() && !b.isNull() && b->isEnabled() && b->isVisibleTo(w))
                    b->click();
            }
            for (int tick = 0; tick < 3 && !w.isNull(); ++tick) {
                for (const QPointer<LiveReading> live : w->findChildren<LiveReading*>()) {
                    if (!live.isNull())
                        live->readNow();
                }
            }
            QCoreApplication::processEvents();
        }
        RecordProperty("frames_" + std::to_string(seed), static_cast<int>(sim.frameBytes().size() - framesBefore));
        EXPECT_EQ(ctx.get<BarrierState>().caught, 0)
            << "an exception left a handler: " << ctx.ui().shown().value(0).text.toStdString();
        ctx.windows().closeAll();
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, RandomMemory, ::testing::ValuesIn(AllRuns()),
                         [](const ::testing::TestParamInfo<WindowRun>& info) {
                             return info.param.window + "_" + info.param.kind.name;
                         });

} // namespace
