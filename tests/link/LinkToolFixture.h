#pragma once

#include "ConnectFixture.h"
#include "SimAddressing.h"
#include "link/LinkToolWindows.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace tervo::test {

// The link's tool windows on the simulated line: the windows registered and the program's registry
// store in a fresh folder.
class LinkToolTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        ASSERT_TRUE(root.isValid());
        savedRoot = qgetenv("TERVO_DATA_ROOT");
        qputenv("TERVO_DATA_ROOT", root.path().toUtf8());
        RegisterLinkToolWindows(ctx);
    }
    void TearDown() override {
        ctx.windows().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (savedRoot.isEmpty())
            qunsetenv("TERVO_DATA_ROOT");
        else
            qputenv("TERVO_DATA_ROOT", savedRoot);
    }

    template <class W> W* load(const char* name) {
        auto* w = qobject_cast<W*>(ctx.windows().load(QString::fromLatin1(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A stand-alone analyser at the device that answers the extended identification; byte 2 of its
    // cell 5 holds the MODBUS address it takes when switched to MODBUS.
    void standalone(int device, uint8_t modbusAddress) {
        units.standaloneUnit(device, 45, {3, 0x10, 0});
        units.with([&](sim::SimModel& m, sim::SimUnitParts& p) {
            p.devices[device].identity[0].extended = true;
            m.setCell(device, 0, 5, {0, 0, modbusAddress, static_cast<uint8_t>(device * 16)});
        });
    }

    QTemporaryDir root;
    QByteArray savedRoot;
};

} // namespace tervo::test
