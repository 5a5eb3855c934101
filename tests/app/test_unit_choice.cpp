// Which unit a window talks to is chosen by whoever opens it, and a link sequence talks to the units it
// names: neither depends on which window's operation happens to run when it starts.
#include "SimUnits.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t ChoiceSeed = 4242;

// A window open on a unit of its own, whose live tick is running: the device no scan finds, so that a
// frame sent there is one sent to the wrong unit.
constexpr int BystanderDevice = 7;

class Bystander : public ServiceWindow {
public:
    Bystander(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {}
};

// The frames of the units' own protocol sent since the mark, as "command@address".
std::vector<std::pair<int, int>> CommandsAndAddresses(const std::vector<QByteArray>& frames, size_t from) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = from; i < frames.size(); ++i) {
        if (frames[i].size() >= 2)
            out.emplace_back(static_cast<uint8_t>(frames[i].at(0)), static_cast<uint8_t>(frames[i].at(1)));
    }
    return out;
}

class OpenedDuringAnotherWindowsTick : public ::testing::TestWithParam<WindowRun> {};

// The window is opened through its menu item (the item names the unit the user chose) while another
// window's live tick, on a unit of its own, runs; then its saving
// buttons are pressed and it is closed. No frame goes to the other window's unit: the window talks to
// the unit it was opened for.
TEST_P(OpenedDuringAnotherWindowsTick, TalksToTheUnitItWasOpenedFor) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, ChoiceSeed));
    world.ctx.windows().add(QStringLiteral("Bystander"),
                            [](AppContext& c, QWidget* parent) { return new Bystander(c, parent); });
    QPointer<QWidget> bystander = world.ctx.windows().open(QStringLiteral("Bystander"), ShowStyle::Modeless,
                                                          nullptr, UnitAt(BystanderDevice, 0));
    ASSERT_FALSE(bystander.isNull());
    const uint8_t bystanderAddress = UnitAt(BystanderDevice, 0).address();

    world.sim.clearFrames();
    QPointer<QWidget> w;
    {
        // The other window's tick runs; the user picks the menu item meanwhile.
        const OperationScope tick(world.ctx, bystander.data());
        w = world.open(name);
    }
    if (!w.isNull()) {
        const auto* kit = dynamic_cast<const UnitWindow*>(w.data());
        if (kit != nullptr && kit->unitBinding().unit()) {
            EXPECT_EQ(kit->unitBinding().unit()->address(), UnitAt(0, run.kind.slot).address()) << "bound to another unit";
        }
        world.pressSaveButtons(w);
        world.close(w);
    }
    int astray = 0;
    for (const auto& [command, address] : CommandsAndAddresses(world.sim.frameBytes(), 0))
        astray += address == bystanderAddress ? 1 : 0;
    EXPECT_EQ(astray, 0) << astray << " frames went to the other window's unit";
    world.close(bystander);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, OpenedDuringAnotherWindowsTick, ::testing::ValuesIn(AllRuns()), RunName);

// A connect (F8, or the reconnect after a fault) started inside a window's operation, with the window's
// own context, scans the line as one started by the main window does: the same frames to the same
// addresses, and the same unit table. One world per unit kind; every window of that kind in turn.
class ReconnectInsideAWindow : public ::testing::TestWithParam<UnitKind> {};

TEST_P(ReconnectInsideAWindow, ScansEachUnitAtItsOwnAddress) {
    const UnitKind& kind = GetParam();
    WindowWorld world;
    ASSERT_TRUE(world.start(kind, ChoiceSeed));
    // Each frame of the scan as (command, cell or argument bytes) with the address it went to.
    using Frames = std::multimap<std::pair<int, int>, int>;
    const auto connect = [&](AppContext& ctx) {
        world.sim.clearFrames();
        NawiazKontakt(ctx);
        QCoreApplication::processEvents();
        Frames out;
        for (const QByteArray& f : world.sim.frameBytes()) {
            if (f.size() >= 4)
                out.emplace(std::pair{static_cast<uint8_t>(f.at(0)), static_cast<uint8_t>(f.at(2)) | (static_cast<uint8_t>(f.at(3)) << 8)},
                            static_cast<uint8_t>(f.at(1)));
        }
        return out;
    };
    const Frames baseline = connect(world.ctx);
    ASSERT_FALSE(baseline.empty());

    QStringList faults;
    for (const QString& name : RegisteredWindows()) {
        bool serves = false;
        for (const UnitKind& k : KindsOf(name.toStdString()))
            serves |= std::string(k.name) == kind.name;
        if (!serves)
            continue;
        world.restoreUnits();
        world.reconnectIfFailed();
        QPointer<QWidget> w = world.open(name);
        AppContext* own = nullptr;
        if (auto* window = qobject_cast<ServiceWindow*>(w.data()))
            own = &window->context();
        else if (auto* dialog = qobject_cast<ServiceDialog*>(w.data()))
            own = &dialog->context();
        if (own == nullptr) {
            world.close(w);
            continue;
        }
        // The window's own live reading stays out of the comparison: its ticks between the scan's
        // exchanges would add frames of their own.
        StopOwnTicks(w);
        Frames frames;
        {
            const OperationScope operation(*own, w.data());
            frames = connect(*own);
        }
        // Every read or command the main window's scan sends goes to the same addresses from inside the
        // window's operation (the window's own frames, of other cells, do not count; nor does the read of
        // its own unit's serial number by which the connect tells whether that is still the analyser the
        // window read).
        const auto* bound = dynamic_cast<const GuardedWindow*>(w.data());
        const std::optional<Unit> ownUnit = bound != nullptr ? bound->boundUnit() : std::nullopt;
        for (const auto& [what, address] : frames) {
            if (ownUnit && address == ownUnit->address() && what == std::pair{int{CommandCode::ReadCell}, 3})
                continue;
            const auto [first, last] = baseline.equal_range(what);
            if (first == last)
                continue;
            bool known = false;
            for (auto it = first; it != last; ++it)
                known |= it->second == address;
            if (!known) {
                faults << name + QStringLiteral(": command %1 (%2) went to address %3")
                                     .arg(what.first)
                                     .arg(what.second)
                                     .arg(address);
                break;
            }
        }
        world.close(w);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

std::vector<UnitKind> KindsInUse() {
    std::vector<UnitKind> kinds;
    std::set<std::string> seen;
    for (const WindowRun& r : AllRuns()) {
        if (seen.insert(r.kind.name).second)
            kinds.push_back(r.kind);
    }
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(EachKind, ReconnectInsideAWindow, ::testing::ValuesIn(KindsInUse()),
                         [](const ::testing::TestParamInfo<UnitKind>& info) { return std::string(info.param.name); });

} // namespace
