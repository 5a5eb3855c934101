#pragma once

// A program context talking to the simulated analyser with a central unit at device 0 and a
// multi-channel, temperature or voltage/current input module at slot 2 as the current unit.
#include "ModulesFixture.h"
#include "SimAuxModules.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace tervo::test {

class AuxModuleTest : public CentralUnitTest {
protected:
    static constexpr int Slot = 2;

    void SetUp() override {
        CentralUnitTest::SetUp();
        module = makeModule();
        selectModule();
        knowUnit(Slot);
    }

    // The module is the current unit, as the dispatcher leaves it (a closed window goes back to slot 0).
    void selectModule() {
        ls().UnitTable[0][Slot][0] = moduleType();
        ls().CurrentSlot = Slot;
        ls().CurrentAddress = Slot;
        ls().DeviceTypeCode = moduleType();
    }

    virtual std::shared_ptr<sim::SimModuleLive> makeModule() = 0;
    virtual uint8_t moduleType() const = 0;

    sim::Cell moduleCell(int n) {
        return units.with([n](sim::SimModel& m, sim::SimUnitParts&) { return m.cell(0, Slot, n); });
    }
    void setModuleCell(int n, sim::Cell c) {
        units.with([n, c](sim::SimModel& m, sim::SimUnitParts&) { m.setCell(0, Slot, n, c); });
    }
    // The frames of the commands that act at once (0, 5 to 8, 20) the module received, oldest first.
    std::vector<QByteArray> moduleActions() {
        return units.with([](sim::SimModel& m, sim::SimUnitParts&) { return m.unit(0, Slot).actions; });
    }
    void clearModuleActions() {
        units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot).actions.clear(); });
    }
    // No answer to both attempts of the exchange of a command that comes after `answered` of them.
    void failNext(int command, int answered = 0) {
        sim::Fault f;
        f.kind = sim::FaultKind::Silence;
        f.frames = 2;
        f.command = command;
        f.after = answered;
        sim.addStandingFault(f);
    }

    std::shared_ptr<sim::SimModuleLive> module;
};

// The same with the module's service window W, closed by the program after each test.
template <class W> class AuxModuleWindowTest : public AuxModuleTest {
protected:
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        AuxModuleTest::TearDown();
    }

    // Opens the window and stops its live reading before the first tick.
    void open() {
        selectModule();
        window = std::make_unique<W>(ctx);
        stopLiveReading(*window);
        sim.clearFrames();
        clearModuleActions();
        ctx.ui().clearShown();
    }

    // The window's start/stop button.
    virtual void stopLiveReading(W& w) = 0;

    // A module as new, for a round trip's next row: the window gone, the memory empty, the live part
    // made again.
    void freshModule() {
        window.reset();
        units.with([](sim::SimModel& m, sim::SimUnitParts&) { m.unit(0, Slot) = sim::SimUnit{}; });
        module = makeModule();
    }

    std::unique_ptr<W> window;
};

// [command, channel, value] of a channel command frame (value: data bytes 3 and 4 minus 32768).
inline std::array<int, 3> ChannelCommandOf(const QByteArray& f) {
    return {static_cast<uint8_t>(f.at(0)), static_cast<uint8_t>(f.at(2)),
            static_cast<uint8_t>(f.at(3)) + 256 * static_cast<uint8_t>(f.at(4)) - 32768};
}

} // namespace tervo::test
