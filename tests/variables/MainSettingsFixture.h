#pragma once

#include "VariableFixture.h"
#include "core/CoreState.h"
#include "link/Connect.h"
#include "variables/MainSettingsModel.h"
#include "variables/MainSettingsSequences.h"

#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace tervo::test {

// The ppm to mg/m3 factors the units below hold (the defaults, in thousandths).
inline constexpr std::array<int, 16> UnitMgFactors{1428, 1964, 716, 1250, 1340, 2056, 2056, 2860,
                                                   1521, 90,   760, 3164, 1627, 1964, 3125, 1339};

// A frame the unit receives, as the golden lists name them: commands 19 (whole cell), 16 (byte), 18
// (word at a byte), 17 (read) and 0 (store), all to address 0.
inline QByteArray W19(int cell, int d0, int d1, int d2, int d3) {
    return Bytes({19, 0, cell & 0xFF, cell >> 8, d0, d1, d2, d3});
}
inline QByteArray W16(int cell, int offset, int value) {
    return Bytes({16, 0, cell & 0xFF, cell >> 8, offset, value, 0, 0});
}
inline QByteArray W18(int cell, int offset, int value) {
    return Bytes({18, 0, cell & 0xFF, cell >> 8, offset, value & 0xFF, value >> 8, 0});
}
inline QByteArray R17(int cell) {
    return Bytes({17, 0, cell & 0xFF, cell >> 8, 0, 0, 0, 0});
}
inline QByteArray Store() {
    return Bytes({0, 0, 0, 0, 0, 0, 0, 0});
}

// One frame of a save and the step it belongs to.
using StepFrame = std::pair<int, QByteArray>;

// A unit (at device 0 unless a test names another) whose main settings cells hold the values below, an
// INI file of its own in a temporary data folder, and every dictionary key the main settings use with
// its own key as text.
class MainSettingsTest : public VariableTest {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        ctx.get<CoreState>().DataFolder = dataDir.path();
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        for (const char* k : {"TxtMSet_001", "TxtMsg_049", "TxtMSet_NotRead", "TxtMSP_66"})
            ctx.dict().insert(QLatin1String(k), QLatin1String(k));
        for (int tab = 0; tab < PageCount; ++tab)
            ctx.dict().insert(QStringLiteral("TxtMSP_%1").arg(tab), QStringLiteral("TxtMSP_%1").arg(tab));
    }

    // The settings every unit type reads: fuel "Natural gas" (CO2 max 11.8 %, heating value 36.0,
    // A1 0.37, B 0.6, alpha 1.0, reference O2 3 %, Vss 10.5, Vair 9.53, gaseous, dew point 55.0 C), the
    // factors, memory card (30 s, on, file 12), valves, display sources and modes, RS485 address 2,
    // blow-back 45 s.
    void commonCells(sim::SimModel& m, int device = 0) {
        m.addUnit(device, 0);
        const char name[] = "Natural gas         ";
        for (int c = 0; c < 5; ++c)
            m.setCell(device, 0, 20 + c,
                      {uint8_t(name[4 * c]), uint8_t(name[4 * c + 1]), uint8_t(name[4 * c + 2]),
                       uint8_t(name[4 * c + 3])});
        m.setCell(device, 0, 25, {118, 0, 0x68, 0x01});
        m.setCell(device, 0, 26, {0x74, 0x0E, 60, 0});
        m.setCell(device, 0, 27, {10, 0, 3, 0});
        m.setCell(device, 0, 28, {0x1A, 0x04, 0xB9, 0x03});
        m.setCell(device, 0, 29, {0, 7, 0xD2, 0x0C});
        for (int i = 0; i < 16; ++i)
            m.setCell(device, 0, 533 + i,
                      {uint8_t(UnitMgFactors[i] & 0xFF), uint8_t(UnitMgFactors[i] >> 8), 0, 0});
        m.setCell(device, 0, 61, {30, 0, 1, 0});
        m.setCell(device, 0, 14, {12, 0, 0, 0});
        m.setCell(device, 0, 33, {0x84, 0x03, 0, 0});
        m.setCell(device, 0, 62, {3, 4, 255, 8});
        m.setCell(device, 0, 63, {255, 255, 255, 255});
        m.setCell(device, 0, 52, {1, 0, 0x12, 255});
        for (int i = 1; i < 8; ++i)
            m.setCell(device, 0, 52 + i, {1, 2, 0x00, 255});
        m.setCell(device, 0, 5, {0, 0, 0, 0x20});
        m.setCell(device, 0, 51, {0x45, 0, 0, 0});
    }

    // A central unit: pump 180 with flow control, minimum flow 15.0 l/h, CH4 correction 2.50, NO share
    // 96.50 %, Pitot factor 0.84, screen times 5 and 10 s, CO2 from O2 on, target temperature 28.00 C
    // (hysteresis 1.00, on), twin split with the auxiliary path, pressure limit 50.0 hPa, variables 3
    // and 4 (NO) in the auxiliary channel, times 2:30 and 1:00:00, both conditions, cut-offs of rows
    // 0, 4 and 8, a threshold of 250 for row 0.
    void centralUnit(int type = 230, int device = 0) {
        sim.configure([this, device](sim::SimModel& m) {
            commonCells(m, device);
            m.setCell(device, 0, 2, {180, 0x01, 150, 0});
            m.setCell(device, 0, 49, {250, 0, 0, 0});
            m.setCell(device, 0, 69, {0xB2, 0x25, 84, 0});
            m.setCell(device, 0, 67, {0x11, 0x22, 5, 10});
            m.setCell(device, 0, 65, {85, 0, 0, 0});
            m.setCell(device, 0, 66, {0xF0, 0x8A, 100, 85});
            m.setCell(device, 0, 0, {0, 0, 0, 0x1A});
            m.setCell(device, 0, 71, {0xF4, 0x81, 0, 0});
            m.setCell(device, 0, 68, {0xE7, 0xFF, 0, 0});
            m.setCell(device, 0, 126, {0x30, 0x02, 0x00, 0});
            m.setCell(device, 0, 127, {0x00, 0x00, 0x01, 0});
            m.setCell(device, 0, 128, {0x03, 0x11, 0x01, 0});
            m.setCell(device, 0, 129, {0xFA, 0x80, 0, 0});
            for (int i = 1; i < 12; ++i)
                m.setCell(device, 0, 129 + i, {0xFF, 0xFF, 0, 0});
        });
        unitType(type, device);
    }

    // A stand-alone analyser: type 40 keeps its pump capacity (90) in byte 3 of cell 2, the others
    // in byte 0 (120); flags 0x84; minimum flow 20.0; flow limits -100 and 400 Pa; purging mode 4
    // (cell 74, counts as 1).
    void standaloneUnit(int type) {
        sim.configure([this, type](sim::SimModel& m) {
            commonCells(m);
            m.setCell(0, 0, 2, type == 40 ? sim::Cell{0x77, 0x84, 0x55, 90} : sim::Cell{120, 0x84, 200, 0});
            m.setCell(0, 0, 54, {0x9C, 0x7F, 0x90, 0x81});
            m.setCell(0, 0, 74, {4, 0, 0, 0});
        });
        unitType(type);
    }

    void unitType(int type, int device = 0) {
        ls().UnitTable[device][0][0] = static_cast<uint8_t>(type);
        ls().DeviceTypeCode = static_cast<uint8_t>(type);
        ls().DeviceNumber = static_cast<uint8_t>(device);
        ls().CurrentSlot = 0;
        UpdateFrameAddress(ctx);
        ls().LinkFailed = false;
        // Who the unit is, read as a menu item reads it before it opens the window.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        ls().LinkFailed = false;
        ls().AddressFailed.fill(false);
        sim.clearFrames();
    }

    // Reads the unit as the window does when it opens: both copies, then the edited copies that
    // showing them gives. Every auxiliary row counts as provided.
    MainSettingsModel opened() {
        MainSettingsModel m(ctx);
        m.RowPresent.fill(true);
        EXPECT_TRUE(ReadMainSettings(ctx, m));
        m.TakeEditedValues();
        return m;
    }

    QString saveStep() { return ctx.get<MainSettingsState>().SaveStep; }

    QTemporaryDir dataDir;
};

} // namespace tervo::test
