// Every way the link is rebuilt (a connect, the settings window's network scan, an address change, the
// reconnect after a port fault) ends with the check of the windows bound to an analyser: the same
// analyser goes on taking the window's writes, another or none gets them refused with a box that says
// why, and an analyser found again after a miss takes them again.
#include "SettingsFixture.h"

#include "core/OperationScope.h"
#include "core/Waits.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"
#include "link/diaChangeAddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr std::array<int, 3> Cells{40, 41, 42};
const char* const WindowName = "frmRebuildCells";

// A window that reads three settings cells of its unit when it opens and saves them in one handler.
class CellsWindow : public ServiceWindow {
public:
    CellsWindow(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
        const OperationScope operation(ctx_, this);
        for (const int cell : Cells)
            (void)ReadCell(ctx_, cell);
    }
    bool save(uint8_t value) {
        const OperationScope operation(ctx_, this);
        bool ok = true;
        for (const int cell : Cells)
            ok = ok && WriteCellData(ctx_, cell, value, value, value, value).ok;
        return ok && SendStoreSettings(ctx_);
    }
};

// What the rebuild finds at the window's unit.
enum class Found { Same, Another, None, AgainAfterAMiss };

const char* FoundName(Found f) {
    switch (f) {
    case Found::Same:
        return "the same analyser";
    case Found::Another:
        return "another analyser";
    case Found::None:
        return "no analyser";
    case Found::AgainAfterAMiss:
        return "the same analyser found again after a miss";
    }
    return "";
}

class LinkRebuild : public NetworkSettingsTest {
protected:
    void SetUp() override {
        NetworkSettingsTest::SetUp();
        for (const int cell : Cells)
            sim.setCell(1, 0, cell, {1, 2, 3, 4});
        sim.setCell(1, 0, SerialNumberCell, {0x15, 0x02, 0x00, 0x00});
        for (const char* key : {"TxtUnitCaption", "TxtLink_UnitGone", "TxtLink_UnitOther"})
            ctx.dict().insert(key, QStringLiteral("<%1> %2 %3 %4").arg(QString::fromLatin1(key)));
        ctx.windows().add(QString::fromLatin1(WindowName),
                          [](AppContext& c, QWidget* parent) { return new CellsWindow(c, parent); });
    }

    // The window opened as a menu item opens it: who the unit is read first.
    CellsWindow* openWindow(int device = 1) {
        ReadUnitSerial(ctx, UnitAt(device, 0));
        return dynamic_cast<CellsWindow*>(
            ctx.windows().load(QString::fromLatin1(WindowName), nullptr, UnitAt(device, 0)));
    }
    static void closeWindow(CellsWindow* window) {
        QPointer<CellsWindow> w(window);
        window->close();
        flushDeletes();
        delete w.data();
    }

    // The ways the link is rebuilt, each as the user (or the link itself) starts it.
    struct Path {
        const char* name;
        std::function<void(LinkRebuild&)> run;
    };
    static std::vector<Path> paths() {
        return {
            {"F8", [](LinkRebuild& t) { NawiazKontakt(t.ctx); }},
            {"the settings window's connect button",
             [](LinkRebuild& t) {
                 frmSettings* w = t.openSettings();
                 ASSERT_NE(w, nullptr);
                 w->Command4->click();
                 w->close();
                 flushDeletes();
             }},
            {"the settings window's network box",
             [](LinkRebuild& t) {
                 frmSettings* w = t.openSettings();
                 ASSERT_NE(w, nullptr);
                 ASSERT_TRUE(w->chkSiec->isChecked());
                 w->chkSiec->click();
                 w->chkSiec->click();
                 w->close();
                 flushDeletes();
             }},
            {"the address dialog",
             [](LinkRebuild& t) {
                 frmSettings* w = t.openSettings();
                 ASSERT_NE(w, nullptr);
                 // The unit goes to the free device after the one it is at.
                 const int to = t.ls().DeviceNumber == 4 ? 5 : 4;
                 t.dialogHandler = [to](QWidget* dialog) {
                     auto* d = qobject_cast<diaChangeAddress*>(dialog);
                     ASSERT_NE(d, nullptr);
                     d->Combo1->setCurrentIndex(to - 1);
                     d->Command1->click();
                     if (d->isVisible())
                         d->Command2->click();
                 };
                 w->Command3->click();
                 t.dialogHandler = {};
                 w->close();
                 flushDeletes();
             }},
            {"the reconnect after a port fault",
             [](LinkRebuild& t) {
                 OweReconnect(t.ctx);
                 ASSERT_TRUE(
                     waitFor([&] { return !Ports(t.ctx).ReconnectOwed && !t.ls().ConnectInProgress; }));
             }},
        };
    }
};

TEST_F(LinkRebuild, EveryPathChecksTheBoundWindowsAndJudgesAMissAgain) {
    for (const Path& path : paths()) {
        for (const Found found : {Found::Same, Found::Another, Found::None, Found::AgainAfterAMiss}) {
            SCOPED_TRACE(std::string(path.name) + ", " + FoundName(found));
            // Each case starts from the unit at device 1 with its own serial number, connected.
            sim.clearFaults();
            ls().NetworkMode = true;
            const int device = ls().DeviceNumber;
            sim.setCell(device, 0, SerialNumberCell, {0x15, 0x02, 0x00, 0x00});
            CellsWindow* window = openWindow(device);
            ASSERT_NE(window, nullptr);
            ASSERT_FALSE(window->boundUnitGone());

            if (found == Found::Another)
                sim.setCell(device, 0, SerialNumberCell, {0x99, 0x07, 0x00, 0x00});
            if (found == Found::None || found == Found::AgainAfterAMiss)
                sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .device = device});
            ASSERT_NO_FATAL_FAILURE(path.run(*this));
            if (found == Found::AgainAfterAMiss) {
                EXPECT_TRUE(window->boundUnitGone()) << "the miss was not seen";
                sim.clearFaults();
                ASSERT_NO_FATAL_FAILURE(path.run(*this));
            }
            sim.clearFaults();

            const bool goesOn = found == Found::Same || found == Found::AgainAfterAMiss;
            EXPECT_EQ(window->boundUnitGone(), !goesOn);
            const Unit at = *window->boundUnit();
            for (const int cell : Cells)
                sim.setCell(at.device, 0, cell, {1, 2, 3, 4});
            ctx.ui().clearShown();
            const bool saved = window->save(9);
            EXPECT_EQ(saved, goesOn);
            sim.powerCycle(at.device);
            const sim::Cell expected = goesOn ? sim::Cell{9, 9, 9, 9} : sim::Cell{1, 2, 3, 4};
            for (const int cell : Cells)
                EXPECT_EQ(sim.cell(at.device, 0, cell), expected) << cell;
            // A refusal is told, each time the user tries.
            if (!goesOn) {
                EXPECT_EQ(shownKeys(), QStringList{"TxtLink_AnalyserChanged"});
                ctx.ui().clearShown();
                EXPECT_FALSE(window->save(9));
                EXPECT_EQ(shownKeys(), QStringList{"TxtLink_AnalyserChanged"}) << "a second refusal was silent";
            }
            closeWindow(window);
            // Back to a connected link for the next case.
            NawiazKontakt(ctx);
            ASSERT_FALSE(ls().LinkFailed);
        }
    }
}

// A write the program refuses (its window's analyser is another now) is no fault of the link: the
// link's mark, which the menus go by, stays as it was.
TEST_F(LinkRebuild, ARefusedWriteLeavesTheLinkMarkAlone) {
    CellsWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    sim.setCell(1, 0, SerialNumberCell, {0x99, 0x07, 0x00, 0x00});
    NawiazKontakt(ctx);
    ASSERT_TRUE(window->boundUnitGone());
    ASSERT_FALSE(ls().LinkFailed);
    EXPECT_FALSE(window->save(9));
    EXPECT_FALSE(ls().LinkFailed);
    closeWindow(window);
}

// The user's connect (F8) pressed while a window's action waits for its unit: nothing of the connect goes
// out inside the action, whose own exchanges go on over the port as it was; the connection is made once
// the action has ended. With no exchange waiting the caller connects at once.
TEST_F(LinkRebuild, AConnectAskedForDuringAnActionIsMadeOnceItHasEnded) {
    CellsWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    const int connects = calls.checkBlock;
    {
        const OperationScope operation(window->context(), window);
        sim.clearFrames();
        {
            // The key comes through the wait of the action's exchange.
            const ExchangeScope waiting(ls());
            EXPECT_TRUE(ConnectAfterRunningAction(ctx));
        }
        WaitTicks(ctx, 3);
        EXPECT_TRUE(sim.frameBytes().empty()) << "the connect ran inside the action";
        EXPECT_EQ(calls.checkBlock, connects);
        EXPECT_TRUE(Ports(ctx).MSComm1.isOpen());
        EXPECT_TRUE(window->save(5));
    }
    ASSERT_TRUE(waitFor([&] { return calls.checkBlock > connects && !ls().ConnectInProgress; }));
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_FALSE(window->boundUnitGone());
    EXPECT_FALSE(ConnectAfterRunningAction(ctx));
    closeWindow(window);
}

// The program itself gives the unit a new serial number (the serial dialogs write cell 3, whole or a byte
// of it): the windows bound to it are still on the analyser they read after the next connect.
TEST_F(LinkRebuild, ASerialNumberTheProgramWroteKeepsTheWindowsOnTheirAnalyser) {
    struct Write {
        const char* name;
        std::function<bool(AppContext&)> write;
    };
    const Write writes[] = {
        {"the whole cell",
         [](AppContext& c) { return WriteCellData(c, SerialNumberCell, 0x44, 0x03, 0, 0).ok; }},
        {"one byte", [](AppContext& c) { return WriteCellByte(c, SerialNumberCell, 1, 0x09); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        CellsWindow* window = openWindow();
        ASSERT_NE(window, nullptr);
        {
            UnitContext at(ctx, UnitAt(1, 0));
            ASSERT_TRUE(w.write(at));
        }
        NawiazKontakt(ctx);
        EXPECT_FALSE(window->boundUnitGone());
        ctx.ui().clearShown();
        EXPECT_TRUE(window->save(6));
        EXPECT_EQ(shownKeys(), QStringList{});
        closeWindow(window);
    }
}

} // namespace
