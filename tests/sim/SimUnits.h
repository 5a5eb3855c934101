#pragma once

#include "AnalyserSim.h"
#include "SimInfrared.h"
#include "SimModel.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tervo::sim {

// How a unit names itself. Slot 0 answers the identification [9, A, ...] with
// [9, type, b2, b3, b4, 0, 0, 0] (the version bytes as its firmware forms them) and, when extended
// is set, [25, A, ...] with [25, A, type, major, minor * 16 + build, 0, 0, 0]. A module answers
// [9, type, major, minor, sub-code, 0, 0, 0].
struct SimIdentity {
    bool set = false;
    uint8_t type = 255;
    std::array<uint8_t, 3> bytes{}; // b2, b3, b4
    bool extended = false;
    uint8_t extendedMajor = 0;
    uint8_t extendedMinorBuild = 0; // minor in the high nibble, build in the low one
};

// A sensor on a central unit's sub-bus: its registers (a register never written reads 0) and what
// the program wrote to it.
struct SimSubSensor {
    std::map<uint8_t, uint8_t> registers;
    std::vector<std::pair<uint8_t, uint8_t>> writes; // (register, value), oldest first
    int finishFrames = 0;                            // frames [15, A, sensor, 3, 3, 3, 3, 3]
    bool storesWrites = true;                        // false: writes are answered but not kept
};

// A unit's clock (memory type 3, registers 0 and 4). It runs with the host's clock plus a skew, or
// stands at a fixed time; a set-clock command makes it run from the time set.
struct SimClock {
    bool present = false;
    bool running = true;
    qint64 skewSeconds = 0;
    QDateTime fixed;
    std::vector<QByteArray> setFrames; // the set-clock frames received
    QDateTime now() const;
};

// The parts of a device that the unit scan asks for: identities of slots 0 to 3, sub-bus sensors,
// the clock, and whether the unit also answers the identification sent to address 0 (several units
// answering at once, as on a network that is taken for a direct link).
struct SimDeviceParts {
    std::array<SimIdentity, 4> identity;
    std::map<uint8_t, SimSubSensor> subBus;
    SimClock clock;
    bool answersAddressZero = false;
    std::set<std::pair<int, int>> silentCells; // (memory type, cell) of slot 0 that get no answer
};

// The unit models of a line, added to a SimModel as handlers of the identification, sub-bus, clock
// and display-module commands. Reached from a scenario (below) or with AnalyserSim::inspect.
struct SimUnitParts {
    std::array<SimDeviceParts, SimModel::DeviceCount> devices;
    std::vector<QByteArray> displayFrames; // command-13 frames the display module received
    QDateTime displayClock;                // the display module's clock as last set
};

// Default figures of the scenario units.
namespace SimDefaults {
inline constexpr uint8_t CentralType = 224;
inline constexpr std::array<uint8_t, 3> CentralIdent{16, 0x21, 0}; // firmware 16.2.1
inline constexpr uint32_t SerialNumber = 12345678;
} // namespace SimDefaults

// Sets up the units of a line in a few lines of test code. Every call takes the simulator's lock.
class UnitScenario {
public:
    explicit UnitScenario(AnalyserSim& sim);

    // A central unit at slot 0 of the device: identification (and command 25 when extended), its
    // serial number, output variant, lowest program version, two VOC sensors (0xAC active) and a TCD
    // sensor on its sub-bus, and a clock that runs with the host's.
    void centralUnit(int device, uint8_t type = SimDefaults::CentralType,
                     std::array<uint8_t, 3> ident = SimDefaults::CentralIdent, bool extended = true);
    // A unit that answers at slot 0 like a central unit but carries no modules (a stand-alone analyser).
    void standaloneUnit(int device, uint8_t type, std::array<uint8_t, 3> ident);
    // The unit at slot 0 of the device answers the extended identification (command 25) too, with the
    // version its identification gives, as a working stand-alone analyser does.
    void answersExtendedIdentification(int device);
    // A plug-in module in slot 1 to 3 of a central unit.
    void module(int device, int slot, uint8_t type, uint8_t major, uint8_t minor, uint8_t subCode);
    // An infrared module in slot 1 to 3 with its whole memory (SimInfrared.h); its sub-code is its gas.
    void infraredModule(int device, int slot, uint8_t type, uint8_t major, uint8_t minor,
                        const SimInfraredMemory& memory);
    // Removes the sub-bus sensors of a central unit (cells 32 and 50 say "none", the sensors are silent).
    void noSubSensors(int device);
    // A cell of the device's slot 0 that gets no answer.
    void silentCell(int device, int cell, int memoryType = 0);
    // The line settings a unit hears at ("38400,N,8,1").
    void hearsAt(int device, int slot, const QString& settings);
    // The device's unit also answers the identification sent to address 0.
    void answersAddressZero(int device);
    // The unit's clock: off by seconds from the host's, or standing at a fixed time.
    void clockSkew(int device, qint64 seconds);
    void clockFixed(int device, const QDateTime& time);
    // The display/communication module; with tunnel, modules are reached through it.
    void displayModule(bool tunnel);
    // A plug-in module connected directly: it answers 5-byte frames.
    void directModule();
    // A stand-alone sensor switched to MODBUS RTU at the address.
    void modbusSensor(uint8_t address = protocol::ModbusDefaultSlave);

    // Runs f on the model and the unit parts under the simulator's lock.
    template <class F> auto with(F f) {
        return sim_.inspect([&](SimModel& m) { return f(m, *parts_); });
    }

private:
    AnalyserSim& sim_;
    std::shared_ptr<SimUnitParts> parts_;
};

// Adds the handlers of the unit models to a model; the parts live as long as the handlers.
void InstallUnitModels(SimModel& model, std::shared_ptr<SimUnitParts> parts);

} // namespace tervo::sim
