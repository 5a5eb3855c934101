#pragma once

// The module dialogs against the simulated analyser: a classic infrared module in slot 1 and a quarel
// module in slot 2 of device 0, and a stand-alone analyser of type 40 as device 1. Small caller windows
// stand in for the service windows: bound to the selected unit, they read the settings cells the
// dialogs are fed with, as the real window reads them when it opens; they carry the controls the
// dialogs read and fill, and a running live reading. A dialog made with the caller's context shares
// the caller's unit and what it read, as one the caller opens does.
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimUnits.h"
#include "core/CoreState.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "link/Commands.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <vector>

namespace tervo::test {

inline constexpr int ClassicSlot = 1;
inline constexpr int QuarelSlot = 2;
inline constexpr int AnalyserDevice = 1;
inline constexpr int ClassicAddress = ClassicSlot;
inline constexpr int QuarelAddress = QuarelSlot;
inline constexpr int AnalyserAddress = 16 * AnalyserDevice;

// The settings cells a caller's window reads when it opens, of those the dialogs tested here are fed
// with and write: the serial number, the range, divider and rounder cells, the subranges, the
// descriptor and the averaging cells of its channels. None for a caller that is none of these.
inline std::vector<int> CellsReadAtOpening(const QString& caller) {
    const auto averaging = [](int channels) {
        std::vector<int> cells;
        for (int k = 0; k < channels; ++k)
            cells.push_back(IrCell::Averaging(k));
        return cells;
    };
    const auto with = [](std::vector<int> cells, const std::vector<int>& more) {
        cells.insert(cells.end(), more.begin(), more.end());
        return cells;
    };
    const auto is = [&caller](const char* name) { return caller == QLatin1String(name); };
    if (is(WindowName::frmVyrnIR2ch))
        return with({IrCell::SerialNumber, IrCell::Range, IrCell::Divider, IrCell::Rounders, IrCell::Descriptor},
                    averaging(10));
    if (is(WindowName::frmVyrnIR2ch_quarel))
        return with({IrCell::SerialNumber, IrCell::Range, IrCell::Subrange1, IrCell::Subrange2, IrCell::Divider,
                     IrCell::Rounders, IrCell::Descriptor},
                    averaging(10));
    if (is(WindowName::frmDrupa)) // range, divider and rounders at 66, 67 and 68
        return with({66, 67, 68, IrCell::Descriptor}, averaging(10));
    if (is(WindowName::frmKolvaCPU_4))
        return averaging(10);
    if (is(WindowName::frmFOLKA_O2))
        return averaging(4);
    if (is(WindowName::frmVyrnElch) || is(WindowName::frmVyrnMulti))
        return {IrCell::SerialNumber};
    return {};
}

// A window that opens module dialogs: bound to the link's current unit, whose cells it reads as its
// window does when it opens; its name, text boxes and buttons by object name, and a live reading that
// runs. Dialogs made with context() are opened by it.
class TestCaller {
public:
    TestCaller(AppContext& ctx, const char* name, std::initializer_list<const char*> boxes,
               std::initializer_list<const char*> buttons = {})
        : window(ctx, nullptr, ServiceWindow::OnClose::Nothing) {
        window.setObjectName(QString::fromLatin1(name));
        for (const char* box : boxes) {
            auto* edit = new QLineEdit(&window);
            edit->setObjectName(QString::fromLatin1(box));
        }
        for (const char* button : buttons) {
            auto* b = new QPushButton(&window);
            b->setObjectName(QString::fromLatin1(button));
        }
        for (const int cell : CellsReadAtOpening(window.objectName()))
            EXPECT_TRUE(ReadCell(context(), cell).ok) << name << " reads cell " << cell;
        reading = new LiveReading(ctx, &window, 60000, [] {});
        reading->start();
        ctx.get<CoreState>().CallerForm = &window;
    }
    // The context of the window: a dialog made with it is one the window opens.
    AppContext& context() { return window.context(); }
    QString text(const QString& control) const { return window.findChild<QObject*>(control)->property("text").toString(); }
    void setText(const QString& control, const QString& t) {
        window.findChild<QObject*>(control)->setProperty("text", t);
    }
    void label(const QString& name, const QString& caption) {
        auto* l = new QLabel(caption, &window);
        l->setObjectName(name);
    }

    ServiceWindow window;
    LiveReading* reading = nullptr;
};

class ModuleDialogTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        units.centralUnit(0);
        units.infraredModule(0, ClassicSlot, 17, 2, 3, sim::ClassicInfraredMemory());
        units.infraredModule(0, QuarelSlot, 21, 1, 4, sim::QuarelInfraredMemory());
        units.standaloneUnit(AnalyserDevice, 40, {1, 2, 0});
        ls().UnitTable[0][ClassicSlot][0] = 17;
        ls().UnitTable[0][QuarelSlot][0] = 21;
        ls().UnitTable[AnalyserDevice][0][0] = 40;
        // Every frame the program sends is seen here with the state of the caller's live reading.
        QObject::connect(&ctx.get<FrameLog>(), &FrameLog::entryAdded, [this](const QString&) {
            readingRanWhileSending |= caller != nullptr && caller->reading->running();
        });
    }

    void select(int device, int slot) {
        ls().DeviceNumber = static_cast<uint8_t>(device);
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(16 * device + slot);
        ls().DeviceTypeCode = ls().UnitTable[device][slot][0];
        // Who the unit is, read as the program reads it before it opens a window for the unit. That
        // read is the fixture's: the reading of a caller made for an earlier case does not count it.
        const bool ranBefore = readingRanWhileSending;
        ReadUnitSerial(ctx, UnitAt(device, slot));
        readingRanWhileSending = ranBefore;
        sim.clearFrames();
    }

    TestCaller& makeCaller(const char* name, std::initializer_list<const char*> boxes,
                           std::initializer_list<const char*> buttons = {}) {
        // The caller before goes first: its reading is not the new caller's.
        caller = nullptr;
        callerStore.reset();
        callerStore = std::make_unique<TestCaller>(ctx, name, boxes, buttons);
        caller = callerStore.get();
        sim.clearFrames(); // what the caller read when it opened
        return *caller;
    }

    // The frames the unit received since the slot was selected. A frame sent again at once is the
    // link's second attempt after a late answer (a loaded machine) and counts once.
    std::vector<QByteArray> frames() {
        std::vector<QByteArray> f;
        for (const QByteArray& frame : sim.frameBytes())
            if (f.empty() || f.back() != frame)
                f.push_back(frame);
        return f;
    }
    // Frames other than cell reads.
    std::vector<QByteArray> writes() {
        std::vector<QByteArray> w;
        for (const QByteArray& f : frames())
            if (static_cast<uint8_t>(f.at(0)) != 17)
                w.push_back(f);
        return w;
    }
    sim::Cell cell(int device, int slot, int c) { return sim.cell(device, slot, c); }
    QStringList shown() { return ctx.ui().shownKeys(); }

    // The caller's reading was stopped for every frame and runs again afterwards.
    void expectReadingPausedAndRestored() {
        EXPECT_FALSE(readingRanWhileSending);
        EXPECT_TRUE(caller->reading->running());
    }

    void silence(int device, int slot, int after) {
        sim.addStandingFault(
            {.kind = sim::FaultKind::Silence, .frames = -1, .device = device, .slot = slot, .after = after});
    }

    EnglishLocale locale;
    sim::UnitScenario units{sim};
    std::unique_ptr<TestCaller> callerStore;
    TestCaller* caller = nullptr;
    bool readingRanWhileSending = false;
    IrModuleState& state() { return ctx.get<IrModuleState>(); }
};

} // namespace tervo::test
