#pragma once

// The module dialogs against the simulated analyser: a classic infrared module in slot 1 and a quarel
// module in slot 2 of device 0, and a stand-alone analyser of type 40 as device 1. Small caller windows
// stand in for the service windows: they carry the controls the dialogs read and fill, and a running
// live reading.
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimUnits.h"
#include "core/CoreState.h"
#include "link/FrameLog.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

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

// A window that opens module dialogs: its name, text boxes and buttons by object name, and a live
// reading that runs.
class TestCaller {
public:
    TestCaller(AppContext& ctx, const char* name, std::initializer_list<const char*> boxes,
               std::initializer_list<const char*> buttons = {}) {
        window.setObjectName(QString::fromLatin1(name));
        for (const char* box : boxes) {
            auto* edit = new QLineEdit(&window);
            edit->setObjectName(QString::fromLatin1(box));
        }
        for (const char* button : buttons) {
            auto* b = new QPushButton(&window);
            b->setObjectName(QString::fromLatin1(button));
        }
        reading = new LiveReading(ctx, &window, 60000, [] {});
        reading->start();
        ctx.get<CoreState>().CallerForm = &window;
    }
    QString text(const QString& control) const { return window.findChild<QObject*>(control)->property("text").toString(); }
    void setText(const QString& control, const QString& t) {
        window.findChild<QObject*>(control)->setProperty("text", t);
    }
    void label(const QString& name, const QString& caption) {
        auto* l = new QLabel(caption, &window);
        l->setObjectName(name);
    }

    QWidget window;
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
        sim.clearFrames();
    }

    TestCaller& makeCaller(const char* name, std::initializer_list<const char*> boxes,
                           std::initializer_list<const char*> buttons = {}) {
        callerStore = std::make_unique<TestCaller>(ctx, name, boxes, buttons);
        caller = callerStore.get();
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
