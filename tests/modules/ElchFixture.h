#pragma once

// A central unit at device 0 with an electrochemical module in slot 1, the link pointed at the module.
#include "ModulesFixture.h"
#include "SimElectrochemical.h"
#include "link/ServiceWindow.h"
#include "modules/ElchModule.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace tervo::test {

class ElchTest : public CentralUnitTest {
protected:
    static constexpr int Slot = 1;

    void SetUp() override {
        CentralUnitTest::SetUp();
        useModule(20, 7);
    }

    // Puts a module of the firmware into slot 1 and points the link at it.
    void useModule(uint8_t major, uint8_t minor) {
        sim::ElectrochemicalModule(units, 0, Slot, major, minor);
        ls().UnitTable[0][Slot][0] = 33;
        ls().CurrentSlot = Slot;
        ls().CurrentAddress = Slot;
        ls().DeviceTypeCode = 33;
        ls().UnitVersionNumbers[0][Slot] = {major, minor, 0};
        knowUnit(Slot);
    }

    sim::Cell moduleCell(int n) {
        return units.with([n](sim::SimModel& m, sim::SimUnitParts&) { return m.cell(0, Slot, n); });
    }
    void setModuleCell(int n, sim::Cell c) {
        units.with([n, c](sim::SimModel& m, sim::SimUnitParts&) { m.setCell(0, Slot, n, c); });
    }
    int storeCount() {
        return units.with([](sim::SimModel& m, sim::SimUnitParts&) { return m.unit(0, Slot).storeCount; });
    }
    // The frames of the commands that act at once (store, zero, calibrate, remove zero) the module got.
    std::vector<QByteArray> actions() {
        return units.with([](sim::SimModel& m, sim::SimUnitParts&) { return m.unit(0, Slot).actions; });
    }
    // The writes (command 19) the module received, by cell, in order.
    std::vector<int> cellWrites() {
        std::vector<int> out;
        for (const QByteArray& f : sim.frameBytes())
            if (static_cast<uint8_t>(f.at(0)) == 19)
                out.push_back(static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3)));
        return out;
    }
};

inline std::vector<std::string> ReadsOf(std::initializer_list<int> cells) {
    std::vector<std::string> out;
    for (int c : cells)
        out.push_back("17:" + std::to_string(c));
    return out;
}

inline QByteArray Frame(std::initializer_list<int> bytes) {
    QByteArray f;
    for (int b : bytes)
        f.append(static_cast<char>(b));
    return f;
}

} // namespace tervo::test
