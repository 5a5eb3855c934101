#pragma once

// A sensor unit at slot 0 of device 0 (a unit of the given type that answers like a central unit,
// with the memory of sim::SensorUnitCells), service mode on, and its window when a test opens it.
#include "ModulesFixture.h"
#include "SimSensorUnits.h"
#include "modules/frmFOLKA_O2.h"

#include <memory>

namespace tervo::test {

class SensorUnitTest : public CentralUnitTest {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        sim::SensorUnitCells(units, 0, unitType());
        knowUnit(0);
    }
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        CentralUnitTest::TearDown();
    }

    // Opens the window and stops its live reading before the first tick.
    template <class W = frmFOLKA_O2> void open() {
        window = std::make_unique<W>(ctx);
        window->cmdOdczyt_Click();
        sim.clearFrames();
        ctx.ui().clearShown();
    }

    std::unique_ptr<SensorUnitWindow> window;
};

} // namespace tervo::test
