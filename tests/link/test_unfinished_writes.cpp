// An action that stops half-way leaves nothing a later store keeps: the link puts back what the
// action wrote, and where it cannot, refuses every store to that unit until the cell is written again.
#include "LinkFixture.h"

#include "core/OperationScope.h"
#include "link/Commands.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"

#include <QStringList>

#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// A window that reads cell 40 of its unit when it opens and saves cells 40 and 41 in one handler: each
// written whole, then the store. Told not to read cell 41, it declares it among the cells it writes
// without reading (as a window that sets a value whatever the cell held), so it knows nothing to put
// back there.
class TwoCellWindow : public ServiceWindow {
public:
    TwoCellWindow(AppContext& ctx, bool readsBoth) : ServiceWindow(ctx, nullptr, OnClose::EndServiceWindow) {
        if (!readsBoth)
            WritesUnread({{41, 41}});
        const OperationScope operation(ctx_, this);
        (void)ReadCell(ctx_, 40);
        if (readsBoth)
            (void)ReadCell(ctx_, 41);
    }
    bool save(uint8_t value) {
        const OperationScope operation(ctx_, this);
        return WriteCellData(ctx_, 40, value, value, value, value).ok &&
               WriteCellData(ctx_, 41, value, value, value, value).ok && SendStoreSettings(ctx_);
    }
    bool store() {
        const OperationScope operation(ctx_, this);
        return SendStoreSettings(ctx_);
    }
};

class UnfinishedWritesTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.addUnit(1, 2);
            m.setCell(0, 0, 40, {1, 1, 1, 1});
            m.setCell(0, 0, 41, {2, 2, 2, 2});
        });
        ls().CurrentSlot = 0;
        ls().CurrentAddress = 0;
    }
    // The frames since the last clear as "command" or "command:cell" for the cell commands.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const QByteArray& f : sim.frameBytes()) {
            const int command = uint8_t(f.at(0));
            out.push_back(command >= 16 && command <= 19
                              ? std::to_string(command) + ":" + std::to_string(uint8_t(f.at(2)) + 256 * uint8_t(f.at(3)))
                              : std::to_string(command));
        }
        return out;
    }
};

// The store of a save loses its answer (the unit may have stored): both cells go back, latest first,
// and are stored again, so the unit keeps what it held.
TEST_F(UnfinishedWritesTest, ASaveThatStopsPutsBackWhatItWroteAndStoresAgain) {
    TwoCellWindow w(ctx, true);
    sim.clearFrames();
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 0});
    EXPECT_FALSE(w.save(9));
    sim.clearFaults();
    EXPECT_EQ(sent(), (std::vector<std::string>{"19:40", "19:41", "0", "0", "19:41", "19:40", "0"}));
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 40), (sim::Cell{1, 1, 1, 1}));
    EXPECT_EQ(sim.cell(0, 0, 41), (sim::Cell{2, 2, 2, 2}));
    EXPECT_TRUE(HalfWrittenCells(ctx, 0).isEmpty());
    EXPECT_TRUE(w.store()) << "nothing is left half-written";
}

// A cell the window writes without reading cannot go back: every later store to its unit, from any
// window, is refused with the reason and the cell; a store to another unit goes through; the unit
// drops the half-written cell at a power cycle; a save that writes the cell again lifts the refusal.
TEST_F(UnfinishedWritesTest, ACellThatCannotGoBackStopsEveryStoreToItsUnitUntilItIsWrittenAgain) {
    TwoCellWindow w(ctx, false);
    sim.clearFrames();
    // The write of cell 41 reaches the unit; its answer is lost.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 19, .after = 1});
    EXPECT_FALSE(w.save(9));
    sim.clearFaults();
    EXPECT_EQ(sent(), (std::vector<std::string>{"19:40", "19:41", "19:41", "19:40"})) << "cell 40 goes back";
    EXPECT_EQ(sim.cell(0, 0, 41), (sim::Cell{9, 9, 9, 9}));
    EXPECT_EQ(HalfWrittenCells(ctx, 0), QList<int>{41});

    TwoCellWindow other(ctx, true);
    sim.clearFrames();
    ctx.ui().clearShown();
    EXPECT_FALSE(other.store());
    EXPECT_FALSE(SendStoreSettings(ctx)) << "nor from the program's own context";
    EXPECT_TRUE(sim.frameBytes().empty());
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().at(0).textKey, QStringLiteral("TxtLink_Unfinished"));
    EXPECT_TRUE(ctx.ui().shown().at(0).text.endsWith(QStringLiteral(" 41"))) << ctx.ui().shown().at(0).text.toStdString();
    {
        UnitContext another(ctx, UnitAt(1, 2));
        EXPECT_TRUE(SendStoreSettings(another)) << "another unit stores";
    }

    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 41), (sim::Cell{2, 2, 2, 2})) << "a power cycle drops the half-written cell";

    EXPECT_TRUE(w.save(7)) << "the save written whole";
    EXPECT_TRUE(HalfWrittenCells(ctx, 0).isEmpty());
    EXPECT_TRUE(other.store());
    sim.powerCycle(0);
    EXPECT_EQ(sim.cell(0, 0, 41), (sim::Cell{7, 7, 7, 7}));
}

} // namespace
