#pragma once

#include "FakeMainWindow.h"
#include "LinkFixture.h"
#include "core/CoreState.h"
#include "core/Waits.h"
#include "link/UnitRoute.h"
#include "variables/VariableWindows.h"

#include <QFile>
#include <QTemporaryDir>

namespace tervo::test {

// A program context on the simulated analyser with the shipped texts and a temporary data folder (the
// program folder is the build's, where the program finds its own files as it finds them beside itself); the seconds clock is long, so that timer-driven windows tick only
// when the test ticks them.
class ServiceToolsTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(dataDir.isValid());
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        core.ServiceMode = true;
        QFile texts(QStringLiteral(TERVO_SOURCE_DIR "/data/slang_default.lng"));
        ASSERT_TRUE(texts.open(QIODevice::ReadOnly));
        for (const QByteArray& line : texts.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split('|');
            if (parts.size() == 3)
                ctx.dict().insert(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[2]));
        }
        ctx.get<WaitTimings>().SecondMs = 3600 * 1000;
        // The windows here pick measured variables in the picker, opened by name.
        RegisterVariableWindows(ctx);
    }

    // A unit of the type at slot 0 of the device, linked and selected.
    void linkUnit(int device, int type) {
        LinkState& l = ls();
        l.LinkFailed = false;
        l.NetworkMode = device != 0;
        l.DeviceNumber = static_cast<uint8_t>(device);
        l.CurrentSlot = 0;
        l.CurrentAddress = static_cast<uint8_t>(device * 16);
        l.DeviceTypeCode = static_cast<uint8_t>(type);
        l.UnitTable[device][0][0] = static_cast<uint8_t>(type);
        // Who the unit is (its serial number), read as a menu item reads it before it opens a window:
        // the windows the tests make then read nothing more of it before their first write.
        ReadUnitSerial(ctx, UnitAt(device, 0));
        l.LinkFailed = false;
        l.AddressFailed.fill(false);
        sim.clearFrames();
    }

    // The frames the simulator received with this first byte.
    std::vector<QByteArray> framesOf(int command) {
        std::vector<QByteArray> out;
        for (const QByteArray& f : sim.frameBytes())
            if (static_cast<uint8_t>(f[0]) == command)
                out.push_back(f);
        return out;
    }

    QTemporaryDir dataDir;
    FakeMainWindow mainWindow{ctx};
};

} // namespace tervo::test
