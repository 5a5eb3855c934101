#pragma once

// A program context talking to the simulated analyser with a classic infrared module in slot 1 and a
// quarel module in slot 2 of device 0, a temporary data folder, and a fake main window recording the
// status texts.
#include "FakeMainWindow.h"
#include "IrFixture.h"
#include "LinkFixture.h"
#include "SimUnits.h"
#include "core/CoreState.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"
#include "link/ServiceWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace tervo::test {

class IrModuleSimTest : public LinkTest {
protected:
    static constexpr int ClassicSlot = 1;
    static constexpr int QuarelSlot = 2;

    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(dataDir.isValid());
        ctx.get<CoreState>().DataFolder = dataDir.path();
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        units.centralUnit(0);
        units.infraredModule(0, ClassicSlot, 17, 2, 3, classicMemory);
        units.infraredModule(0, QuarelSlot, 21, 1, 4, quarelMemory);
        ls().UnitTable[0][ClassicSlot][0] = 17;
        ls().UnitTable[0][QuarelSlot][0] = 21;
        ls().LinkFailed = false;
        mainWindow.onPanelText = [this](const QString& key, const QString& text) {
            if (key == QLatin1String("Status"))
                statuses << text;
        };
    }

    // The frame address of the module in the slot, as the dispatcher leaves it.
    void selectSlot(int slot) {
        ls().DeviceNumber = 0;
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(slot);
        ls().DeviceTypeCode = ls().UnitTable[0][slot][0];
        // Who the module is (its serial number), read as the dispatcher reads it before it opens a
        // window: the windows the tests make then read nothing more of it before their first write.
        ReadUnitSerial(ctx, UnitAt(0, slot));
        sim.clearFrames();
    }

    // The frames the module received as "command:cell" (cell commands) or "command" (others).
    std::vector<std::string> framesSent() {
        std::vector<std::string> out;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = static_cast<uint8_t>(f.at(0));
            const int cell = static_cast<uint8_t>(f.at(2)) + 256 * static_cast<uint8_t>(f.at(3));
            if (command >= 16 && command <= 19)
                out.push_back(std::to_string(command) + ":" + std::to_string(cell));
            else
                out.push_back(std::to_string(command));
        }
        return out;
    }

    QStringList fileLines(const QString& name) {
        QFile f(QDir(dataDir.path()).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    IrModuleState& state() { return ctx.get<IrModuleState>(); }
    CalibrationTables& tables() { return ctx.get<CalibrationTables>(); }

    QTemporaryDir dataDir;
    EnglishLocale locale;
    sim::SimInfraredMemory classicMemory = sim::ClassicInfraredMemory();
    sim::SimInfraredMemory quarelMemory = sim::QuarelInfraredMemory();
    sim::UnitScenario units{sim};
    FakeMainWindow mainWindow{ctx};
    QStringList statuses;
};

} // namespace tervo::test
