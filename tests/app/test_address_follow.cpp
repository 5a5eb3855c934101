// A window follows its unit to a new address. Every registered window is opened through its menu item
// (or the service-settings item of its slot) on a unit at device 1 of an RS485 network; the user then
// gives that unit device 2 through the address dialog of the connection settings, the window still
// open. The window is bound to device 2 from then on: one edit and its saves leave in the unit at
// device 2 what the same edit and saves leave in a unit that never moved, and no frame of them goes to
// device 1. Then another analyser of the same kind is put at device 1 (the old address): the window's
// saves, with no edit and with one, before and after the user connects again (F8), leave that analyser
// as it was after a power cycle.
#include "AddressChange.h"
#include "LoadedWindows.h"
#include "BoxTyping.h"
#include "SimAddressing.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LinkState.h"
#include "link/frmSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr int OldDevice = 1;
constexpr int NewDevice = 2;
constexpr uint32_t Seed = 515;
constexpr uint32_t OtherSeed = 9091; // the analyser that takes the old address

// The boxes that say a write or a store of the window was refused.
const std::array<QString, 2> Refusals{QStringLiteral("TxtLink_NotRead"), QStringLiteral("TxtLink_AnalyserChanged")};

// Frames of the units' own protocol sent to the device among the frames.
int FramesTo(const std::vector<QByteArray>& frames, int device) {
    int n = 0;
    for (const QByteArray& f : frames)
        n += f.size() >= 2 && (static_cast<uint8_t>(f.at(1)) >> 4) == device ? 1 : 0;
    return n;
}

// Edits the first box the user can type into (with `edit`) and presses the saving buttons. Returns the
// refusal boxes the presses showed, by button; adds to `faults` each frame sent to the device `never`
// meanwhile.
QStringList EditAndSave(WindowWorld& world, const QPointer<QWidget>& w, bool edit, int never, const QString& when,
                        QStringList& faults) {
    const size_t mark = world.sim.frameCount();
    world.ctx.ui().clearShown();
    if (edit) {
        // The user brings the window to the front (another window had the keyboard last) and types.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << "the window never took the keyboard";
        EditFirstBox(w);
    }
    QStringList refused;
    world.pressSaveButtons(w, [&](const QString& button) {
        for (const QString& key : Refusals) {
            if (world.ctx.ui().shownKeys().contains(key))
                refused << button + QStringLiteral(" showed ") + key;
        }
    });
    if (const int stray = FramesTo(world.sim.frameBytes(mark), never); stray > 0)
        faults << when + QStringLiteral(": %1 frames to device %2").arg(stray).arg(never);
    return refused;
}

// Windows the user cannot have open on their unit while changing its address, or that have no unit of
// their own to follow; the reason is the skip's message.
std::optional<std::string> NotRun(const WindowRun& run) {
    const QString name = QString::fromStdString(run.window);
    if (ServeTheLineNotAUnit().contains(run.window))
        return "it serves the line, not a unit";
    if (!OpenedByAMenu(name, run.kind))
        return "opened by another window, whose binding it shares";
    if (ShownModallyByTheirItem().contains(run.window))
        return "its item shows it modally: the settings cannot be opened beside it";
    if (!AddressCanChange(run.kind))
        return "only a direct link finds the display module, and a unit on a direct link has no address to change";
    return std::nullopt;
}

class AddressFollow : public ::testing::TestWithParam<WindowRun> {};

TEST_P(AddressFollow, TheWindowFollowsItsUnitAndLeavesTheUnitAtTheOldAddressAlone) {
    const WindowRun& run = GetParam();
    if (const std::optional<std::string> why = NotRun(run))
        GTEST_SKIP() << *why;
    const QString name = QString::fromStdString(run.window);

    // What one edit and the saves leave in a unit that never moves.
    QStringList unmoved;
    QStringList refusedUnmoved;
    {
        WindowWorld world;
        world.device = OldDevice;
        ASSERT_TRUE(world.start(run.kind, Seed));
        QPointer<QWidget> w = world.open(name);
        ASSERT_FALSE(w.isNull());
        QStringList faults;
        refusedUnmoved = EditAndSave(world, w, true, -1, QStringLiteral("unmoved"), faults);
        unmoved = ChangedCells(world);
        world.close(w);
    }

    WindowWorld world;
    world.device = OldDevice;
    ASSERT_TRUE(world.start(run.kind, Seed));
    sim::InstallAddressing(world.units);
    QPointer<QWidget> w = world.open(name);
    ASSERT_FALSE(w.isNull());

    ASSERT_TRUE(ChangeAddress(world, NewDevice));
    ASSERT_FALSE(w.isNull()) << "the window went with the address change";
    ASSERT_EQ(world.sim.inspect([](sim::SimModel& m) { return m.unit(NewDevice, 0).present; }), true)
        << "the unit did not take device " << NewDevice;
    const auto* kit = dynamic_cast<const GuardedWindow*>(w.data());
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->boundUnit(), std::optional<Unit>(UnitAt(NewDevice, run.kind.slot)));

    // The save goes to the unit at its new address, and keeps there what it keeps in a unit never moved.
    QStringList faults;
    const QStringList refused = EditAndSave(world, w, true, OldDevice, QStringLiteral("after the move"), faults);
    EXPECT_EQ(refused.join(u',').toStdString(), refusedUnmoved.join(u',').toStdString()) << "refused after the move";
    ASSERT_FALSE(w.isNull()) << "the window went with its save";
    world.device = NewDevice;
    QStringList moved = ChangedCells(world);
    // The address cell holds the new address the dialog wrote.
    moved.removeIf([](const QString& c) { return c.startsWith(QStringLiteral("slot 0 cell 5 ")); });
    EXPECT_EQ(moved.join(u'\n').toStdString(), unmoved.join(u'\n').toStdString())
        << "the cells the save changed in the unit at its new address, and in a unit never moved";

    // Another analyser of the same kind takes the old address.
    SetUpUnitKind(world.units, run.kind, OldDevice);
    std::array<sim::SimUnit, LinkState::SlotCount> other{};
    world.sim.configure([&](sim::SimModel& m) {
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            if (m.unit(OldDevice, slot).present)
                RandomiseUnit(m, slot, OtherSeed, false, false, OldDevice);
            other[static_cast<size_t>(slot)] = m.unit(OldDevice, slot);
        }
    });
    EditAndSave(world, w, false, OldDevice, QStringLiteral("another unit at the old address, no edit"), faults);
    EditAndSave(world, w, true, OldDevice, QStringLiteral("another unit at the old address, one edit"), faults);
    ASSERT_NO_FATAL_FAILURE(Reconnect(*world.mainWindow));
    ASSERT_FALSE(w.isNull()) << "the window went with the connect";
    EditAndSave(world, w, true, OldDevice, QStringLiteral("after F8, one edit"), faults);
    world.close(w);

    world.sim.powerCycle(OldDevice);
    for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
        const sim::SimUnit& before = other[static_cast<size_t>(slot)];
        if (!before.present)
            continue;
        for (const auto& [key, cell] : before.cells) {
            if (key.first != 0)
                continue;
            const sim::Cell held = world.sim.cell(OldDevice, slot, key.second);
            if (held != cell)
                faults << QStringLiteral("the unit at the old address: slot %1 cell %2 holds %3, held %4")
                              .arg(slot)
                              .arg(key.second)
                              .arg(QString::fromStdString(CellText(held)), QString::fromStdString(CellText(cell)));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A MODBUS round trip of the window's analyser, done by the program itself: the user switches it to
// MODBUS in the connection settings, gives it MODBUS address 5 through the MODBUS address dialog and
// switches it back to the own protocol. The same analyser then answers where it did: the window stays
// bound to it, its "Save extra settings" works, and the save leaves in that analyser what the same
// save leaves in one that never left the own protocol.
class ModbusRoundTrip : public ::testing::TestWithParam<int> {
protected:
    static constexpr uint8_t NewModbusAddress = 5;

    // The unit answers MODBUS at the address its own protocol address byte names, as the settings
    // window expects of it.
    static std::function<void(sim::SimModel&)> ShapeAddressCell(int device) {
        return [device](sim::SimModel& m) {
            sim::Cell c = m.cell(device, 0, 5);
            c[2] = c[3];
            m.setCell(device, 0, 5, c);
        };
    }

    // The user ticks "Use corr. factor" and presses "Save extra settings"; the cells the save changed,
    // after a power cycle.
    static QStringList SaveExtraSettings(WindowWorld& world, const QPointer<QWidget>& w) {
        auto* use = w->findChild<QCheckBox*>(QStringLiteral("chbUseCorrFactor"));
        auto* save = w->findChild<QPushButton*>(QStringLiteral("btnSaveFactor"));
        EXPECT_NE(use, nullptr);
        EXPECT_NE(save, nullptr);
        if (use == nullptr || save == nullptr)
            return {QStringLiteral("no extra settings")};
        // The extra settings are saved with the live reading stopped, as the window asks of the user.
        if (!save->isEnabled())
            HaltReading(world.ctx, w);
        EXPECT_TRUE(save->isEnabled()) << "\"Save extra settings\" is disabled";
        world.ctx.ui().clearShown();
        EXPECT_TRUE(ClickWithMouse(use));
        EXPECT_TRUE(ClickWithMouse(save));
        EXPECT_TRUE(world.ctx.ui().shownKeys().isEmpty()) << world.ctx.ui().shownKeys().join(u',').toStdString();
        return ChangedCells(world);
    }
};

TEST_P(ModbusRoundTrip, TheWindowKeepsItsAnalyserAndSavesToIt) {
    const QString name = QStringLiteral("frmTCD");
    const int device = GetParam();
    QStringList unmoved;
    {
        WindowWorld world;
        world.device = device;
        world.shapeMemories = ShapeAddressCell(device);
        ASSERT_TRUE(world.start(Tcd, Seed));
        QPointer<QWidget> w = world.open(name);
        ASSERT_FALSE(w.isNull());
        unmoved = SaveExtraSettings(world, w);
        world.close(w);
    }
    ASSERT_FALSE(unmoved.isEmpty()) << "the save changed nothing";

    WindowWorld world;
    world.device = device;
    world.shapeMemories = ShapeAddressCell(device);
    ASSERT_TRUE(world.start(Tcd, Seed));
    sim::InstallAddressing(world.units);
    AppContext& ctx = world.ctx;
    QPointer<QWidget> w = world.open(name);
    ASSERT_FALSE(w.isNull());

    world.mainWindow->item(QStringLiteral("mnuSettings"))->trigger();
    QCoreApplication::processEvents();
    QPointer<frmSettings> settings =
        qobject_cast<frmSettings*>(LoadedWindow(ctx, QString::fromLatin1(WindowName::frmSettings)));
    ASSERT_FALSE(settings.isNull());

    // To MODBUS.
    ASSERT_TRUE(settings->optProtocol[1]->isVisibleTo(settings));
    ASSERT_TRUE(ClickWithMouse(settings->optProtocol[1]));
    ASSERT_TRUE(ClickWithMouse(settings->Command5));
    ASSERT_TRUE(world.sim.inspect([](sim::SimModel& m) { return m.modbus.present && m.modbus.modbusMode; }));
    ASSERT_TRUE(ctx.get<LinkState>().ModbusDevicePresent);
    // The analyser no longer answers in the own protocol: the window writes nothing to it meanwhile.
    const auto* kit = dynamic_cast<const GuardedWindow*>(w.data());
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(kit->boundUnitGone()) << "the window takes its analyser for there while it speaks MODBUS";

    // MODBUS address 5.
    bool picked = false;
    ctx.ui().setModalHandler([&](QWidget* d) {
        const QPointer<QWidget> dialog(d);
        auto* list = d->findChild<QComboBox*>(QStringLiteral("cmbMODBUSAddress"));
        auto* save = d->findChild<QPushButton*>(QStringLiteral("Command1"));
        if (list != nullptr && save != nullptr) {
            PressKeyInList(list, Qt::Key_Home);
            for (int i = 1; i < NewModbusAddress; ++i)
                PressKeyInList(list, Qt::Key_Down);
            picked = list->currentIndex() == NewModbusAddress - 1;
            if (picked) {
                EXPECT_TRUE(ClickWithMouse(save));
            }
        }
        if (!dialog.isNull() && dialog->isVisible())
            dialog->close();
    });
    ASSERT_TRUE(ClickWithMouse(settings->cmdUstawAddr));
    ctx.ui().setModalHandler([](QWidget* d) { d->close(); });
    ASSERT_TRUE(picked);
    ASSERT_EQ(world.sim.inspect([](sim::SimModel& m) { return m.modbus.address; }), NewModbusAddress);

    // Back to the own protocol, the sensor named by its MODBUS address.
    ASSERT_TRUE(ClickWithMouse(settings->optProtocol[0]));
    settings->txtModbusAdres->selectAll();
    QTest::keyClicks(settings->txtModbusAdres, QString::number(NewModbusAddress));
    ASSERT_TRUE(ClickWithMouse(settings->Command5));
    ASSERT_FALSE(world.sim.inspect([](sim::SimModel& m) { return m.modbus.modbusMode; }));
    ASSERT_EQ(ctx.get<LinkState>().UnitTable[device][0][0], Tcd.type);
    CloseWindow(ctx, QPointer<QWidget>(settings.data()));

    ASSERT_FALSE(w.isNull()) << "the window went with the round trip";
    EXPECT_EQ(kit->boundUnit(), std::optional<Unit>(UnitAt(device, Tcd.slot)));
    EXPECT_FALSE(kit->boundUnitGone()) << "the window's analyser is taken for gone";
    QStringList moved = SaveExtraSettings(world, w);
    // The protocol cell holds the MODBUS switch word the round trip wrote.
    moved.removeIf([](const QString& c) { return c.startsWith(QStringLiteral("slot 0 cell 32 ")); });
    EXPECT_EQ(moved.join(u'\n').toStdString(), unmoved.join(u'\n').toStdString())
        << "the cells the save changed after the round trip, and in an analyser that never left";
    world.close(w);
}

// On a direct link and at device 1 of an RS485 network.
INSTANTIATE_TEST_SUITE_P(Links, ModbusRoundTrip, ::testing::Values(0, OldDevice));

INSTANTIATE_TEST_SUITE_P(EveryWindow, AddressFollow, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
