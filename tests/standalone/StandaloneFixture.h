#pragma once

#include "FakeMainWindow.h"
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimStandalone.h"
#include "core/CoreState.h"
#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleState.h"
#include "link/Clock.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"

#include <QTemporaryDir>

namespace tervo::test {

// A stand-alone analyser of the given type at slot 0 of device 0 of the simulated line, the program
// addressing it, its data folder a fresh temporary folder and the PC's clock at 1 January 2026 10:20:30.
class StandaloneUnitTest : public LinkTest {
protected:
    void useUnit(uint8_t type) {
        sim::StandaloneAnalyser(units, 0, type);
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
        ls().DeviceTypeCode = type;
        ls().UnitTable[0][0][0] = type;
        ls().LinkFailed = false;
        ctx.get<CoreState>().DataFolder = folder.path();
        ctx.get<PcClock>().now = [] { return QDateTime(QDate(2026, 1, 1), QTime(10, 20, 30)); };
        // Who the analyser is (its serial number), read as a menu item reads it before it opens a
        // window: the windows the tests make then read nothing more of it before their first write.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        ls().LinkFailed = false;
        sim.clearFrames();
    }
    sim::Cell cell(int n) {
        return units.with([&](sim::SimModel& m, sim::SimUnitParts&) { return m.cell(0, 0, n); });
    }
    QByteArray fileBytes(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    IrModuleState& state() { return ctx.get<IrModuleState>(); }
    CalibrationTables& tables() { return ctx.get<CalibrationTables>(); }

    EnglishLocale english;
    QTemporaryDir folder;
    sim::UnitScenario units{sim};
    FakeMainWindow mainWindow{ctx};
};

} // namespace tervo::test
