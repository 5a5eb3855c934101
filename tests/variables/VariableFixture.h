#pragma once

#include "AnalyserSim.h"
#include "SimTimings.h"
#include "TestSupport.h"
#include "VariableScenarios.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"
#include "variables/diaUnitDP.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

namespace tervo::test {

// A program context talking to the simulated analyser over a pseudo-terminal. Message boxes are
// scripted, the variable hooks and windows are installed, and every dictionary key the variable code
// may ask for has its own key as text, so a name shows which key it came from.
class VariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseSimulatorTimings(ctx, sim);
        ctx.ui().setScripted(true);
        ls().ComPortName = sim.openPty();
        const auto key = [this](const QString& k) { ctx.dict().insert(k, k); };
        for (int i = 0; i <= 69; ++i) {
            key(QStringLiteral("TxtVarShort_%1").arg(i, 3, 10, QLatin1Char('0')));
            key(QStringLiteral("TxtVarName_%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        for (const char* gas : {"NH3", "VOC", "TCD", "NH3mg", "NH3rel", "N2O"})
            key(QStringLiteral("TxtVarName_") + QLatin1String(gas));
        for (const char* k : {"TxtBlk_001", "TxtBlk_002", "TxtBlk_003", "TxtBlk_004", "TxtBlk_005",
                              "TxtBlk_018", "TxtCpu_012"})
            key(QLatin1String(k));
        InstallVariableHooks(ctx);
        // The variable windows open each other by name (the picker above all), as in the program.
        RegisterVariableWindows(ctx);
    }

    LinkState& ls() { return ctx.get<LinkState>(); }
    VariableState& vs() { return ctx.get<VariableState>(); }
    // What the program knows of the unit its context talks to: its gases, X, Y and Z gas names and
    // external inputs.
    UnitVariables& unitVs() { return VariablesOf(ctx); }
    MeasuredVariable& var(int index) { return VariableTableOf(ctx)[index]; }

    // Puts into the link state what a scan finds of the units, and addresses slot 0 of the device.
    void know(const std::vector<sim::FoundUnit>& units) {
        for (const sim::FoundUnit& u : units) {
            ls().UnitTable[u.device][u.slot][0] = static_cast<uint8_t>(u.type);
            ls().UnitTable[u.device][u.slot][1] = static_cast<uint8_t>(u.subCode);
            if (u.slot <= 4) {
                ls().UnitVersionText[u.device][u.slot] = u.version;
                ls().UnitVersionNumbers[u.device][u.slot] = u.versionNumbers;
            }
            ls().DeviceNumber = static_cast<uint8_t>(u.device);
        }
        ls().InputModuleInSlot3 = ls().UnitTable[ls().DeviceNumber][3][0] == 104;
        ls().NetworkMode = ls().DeviceNumber != 0;
        ls().CurrentSlot = 0;
        UpdateFrameAddress(ctx);
        ls().LinkFailed = false;
        // Who each unit is (its serial number), read as a menu item reads it before it opens a window
        // for the unit: the windows the tests make then read nothing more of it before their first write.
        for (const sim::FoundUnit& u : units)
            ReadUnitSerial(ctx, UnitAt(u.device, u.slot));
        ls().LinkFailed = false;
        ls().AddressFailed.fill(false);
        sim.clearFrames();
    }

    // The indexes of the present variables.
    std::set<int> presentVariables() {
        std::set<int> present;
        for (int i = 0; i < VariableTable::VariableCount; ++i) {
            if (var(i).Present)
                present.insert(i);
        }
        return present;
    }

    // Frames the units received with one of the write or store commands.
    std::vector<QByteArray> writeFrames() {
        std::vector<QByteArray> writes;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = static_cast<uint8_t>(f.at(0));
            if (command == 0 || command == 16 || command == 18 || command == 19)
                writes.push_back(f);
        }
        return writes;
    }

    // The simulator lives longer than the context, so the program's port closes first.
    sim::AnalyserSim sim;
    sim::VariableScenario scenario{sim};
    AppContext ctx;
};

// One expected row of the table.
struct ExpectedVariable {
    int index;
    const char* shortName;
    int group;
    const char* providers;
    const char* version;
    int decimals;
    int unit;
    int divisor;
    float rangeMin;
    float rangeMax;
    bool aux;
};

inline void PrintTo(const ExpectedVariable& e, std::ostream* os) {
    *os << "variable " << e.index << " (" << e.shortName << ")";
}

// Compares every field of the rows with the table and the set of present variables with the rows.
inline void ExpectTable(const VariableTable& table, const std::vector<ExpectedVariable>& rows) {
    std::set<int> expectedPresent;
    for (const ExpectedVariable& e : rows) {
        expectedPresent.insert(e.index);
        const MeasuredVariable& v = table[e.index];
        SCOPED_TRACE(::testing::PrintToString(e));
        EXPECT_TRUE(v.Present);
        EXPECT_EQ(v.ShortName, QString::fromLatin1(e.shortName));
        EXPECT_EQ(v.Group, e.group);
        EXPECT_EQ(v.Providers, QString::fromLatin1(e.providers));
        EXPECT_EQ(v.ProviderCount, static_cast<int>(QString::fromLatin1(e.providers).count(u',')));
        EXPECT_EQ(v.Version, QString::fromLatin1(e.version));
        EXPECT_EQ(v.Decimals, e.decimals);
        EXPECT_EQ(v.Unit, e.unit);
        EXPECT_EQ(v.Divisor, e.divisor);
        EXPECT_FLOAT_EQ(v.RangeMin, e.rangeMin);
        EXPECT_FLOAT_EQ(v.RangeMax, e.rangeMax);
        EXPECT_EQ(v.AuxChannel, e.aux);
    }
    std::set<int> present;
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        if (table[i].Present)
            present.insert(i);
    }
    EXPECT_EQ(present, expectedPresent);
}

// A window that opens the unit dialog as its owner and hands it the settings it read, as the
// stand-alone analyser's window does; the dialog hands back what the unit kept.
class UnitDpTestCaller : public ServiceWindow, public UnitDpCaller {
public:
    explicit UnitDpTestCaller(AppContext& ctx) : ServiceWindow(ctx, nullptr, ServiceWindow::OnClose::Nothing) {}
    UnitDpSettings& unitDpSettings() override { return settings; }
    UnitDpSettings settings;
};

} // namespace tervo::test
