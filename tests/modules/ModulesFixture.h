#pragma once

// A program context talking to the simulated analyser with a central unit with channel blocks at
// device 0, a temporary data folder, service mode on, and a fake main window.
#include "FakeMainWindow.h"
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimCentralChannels.h"
#include "core/CoreState.h"
#include "ir_module/ModuleDialogs.h"
#include "modules/ModuleWindows.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace tervo::test {

class CentralUnitTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(dataDir.isValid());
        ctx.get<CoreState>().DataFolder = dataDir.path();
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        ctx.get<CoreState>().ServiceMode = true;
        live = sim::CentralUnitWithChannels(units, 0, unitType());
        ls().UnitTable[0][0][0] = unitType();
        ls().DeviceNumber = 0;
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
        ls().DeviceTypeCode = unitType();
        ls().LinkFailed = false;
        RegisterModuleDialogs(ctx);
        RegisterModuleWindows(ctx);
        knowUnit(0);
    }

    // Who the unit at the slot of device 0 is (its serial number), read as a menu item or the
    // dispatcher reads it before opening a window for the unit: the windows the tests make then know
    // their analyser and read nothing more of it before their first write, as in the program.
    void knowUnit(int slot) {
        ReadUnitSerial(ctx, UnitAt(0, slot));
        sim.clearFrames();
    }

    virtual uint8_t unitType() const { return 224; }

    sim::Cell cell(int n) {
        return units.with([n](sim::SimModel& m, sim::SimUnitParts&) { return m.cell(0, 0, n); });
    }
    void setCell(int n, sim::Cell c) {
        units.with([n, c](sim::SimModel& m, sim::SimUnitParts&) { m.setCell(0, 0, n, c); });
    }

    // Both attempts of the frame of a command that comes after `answered` of them never reach the
    // unit: nothing is carried out, nothing answered.
    void loseNext(int command, int answered = 0) {
        sim::Fault f;
        f.kind = sim::FaultKind::LostRequest;
        f.frames = 2;
        f.command = command;
        f.after = answered;
        sim.addStandingFault(f);
    }

    // The frames the unit received as "command:cell:offset" for the byte and word writes,
    // "command:cell" for the other cell commands, "command:channel" for the channel commands and
    // "command" for the others.
    std::vector<std::string> framesSent() {
        std::vector<std::string> out;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = static_cast<uint8_t>(f.at(0));
            const int cell = static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3));
            if (command == 16 || command == 18)
                out.push_back(std::to_string(command) + ":" + std::to_string(cell) + ":" +
                              std::to_string(static_cast<uint8_t>(f.at(4))));
            else if (command == 17 || command == 19)
                out.push_back(std::to_string(command) + ":" + std::to_string(cell));
            else if ((command >= 1 && command <= 8) || command == 20)
                out.push_back(std::to_string(command) + ":" + std::to_string(static_cast<uint8_t>(f.at(2))));
            else
                out.push_back(std::to_string(command));
        }
        return out;
    }
    // Only the writes, stores and channel commands (no reads, no identification).
    std::vector<std::string> changesSent() {
        std::vector<std::string> out;
        for (const std::string& f : framesSent()) {
            if (f.rfind("17:", 0) == 0 || f == "9" || f == "25" || f.rfind("1:", 0) == 0 || f.rfind("2:", 0) == 0)
                continue;
            out.push_back(f);
        }
        return out;
    }

    QTemporaryDir dataDir;
    EnglishLocale locale;
    sim::UnitScenario units{sim};
    std::shared_ptr<sim::SimCentralLive> live;
    FakeMainWindow mainWindow{ctx};
};

} // namespace tervo::test
