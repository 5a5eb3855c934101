// An action that stops half-way leaves nothing a later store keeps: the link puts back what the
// action wrote, and where it cannot, refuses every store to that unit until the cell is written again.
#include "LinkFixture.h"

#include "core/OperationScope.h"
#include "link/Commands.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// A window that reads its cells when it opens and saves them in one handler: each written whole, then
// the store (or, for cells the unit keeps at once, no store). Told not to read some, it declares them
// among the cells it writes without reading (as a window that sets a value whatever the cell held), so
// it knows nothing to put back there.
class WritingCellsWindow : public ServiceWindow {
public:
    // A window that moves the link's current unit itself (the connection settings, the address
    // dialog) follows it: it is opened for no unit of its own.
    enum class Follows { OwnUnit, Link };
    WritingCellsWindow(AppContext& ctx, std::vector<int> cells, std::vector<int> unread = {}, Follows follows = Follows::OwnUnit)
        : ServiceWindow(ctx, nullptr, OnClose::EndServiceWindow), cells_(std::move(cells)) {
        if (follows == Follows::Link)
            FollowLinkUnit();
        for (const int c : unread)
            WritesUnread({{c, c}});
        const OperationScope operation(ctx_, this);
        for (const int c : cells_) {
            if (std::find(unread.begin(), unread.end(), c) == unread.end())
                (void)ReadCell(ctx_, c);
        }
    }
    bool save(uint8_t value, bool thenStore = true) {
        const OperationScope operation(ctx_, this);
        for (const int c : cells_) {
            if (!WriteCellData(ctx_, c, value, value, value, value).ok)
                return false;
        }
        return !thenStore || SendStoreSettings(ctx_);
    }
    bool store() {
        const OperationScope operation(ctx_, this);
        return SendStoreSettings(ctx_);
    }
    // A save whose later cells are a step of their own (a WriteAction inside the handler), then the
    // store.
    bool saveInParts(uint8_t value) {
        const OperationScope operation(ctx_, this);
        if (!WriteCellData(ctx_, cells_.front(), value, value, value, value).ok)
            return false;
        {
            WriteAction rest(ctx_);
            for (size_t i = 1; i < cells_.size(); ++i) {
                if (!WriteCellData(ctx_, cells_[i], value, value, value, value).ok)
                    return false;
            }
        }
        return SendStoreSettings(ctx_);
    }

private:
    std::vector<int> cells_;
};

// The two-cell window of the first cases: cells 40 and 41, cell 41 read or written unread.
class TwoCellWindow : public WritingCellsWindow {
public:
    TwoCellWindow(AppContext& ctx, bool readsBoth)
        : WritingCellsWindow(ctx, {40, 41}, readsBoth ? std::vector<int>{} : std::vector<int>{41}) {}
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
        // Who the unit is, read as a menu item reads it before it opens a window for the unit: the
        // windows here know their analyser and read nothing more of it before they write.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        sim.clearFrames();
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

// A module at device 1 slot 2 (frame address 18) of a network, beside its central unit, whose cells 40
// and 41 hold 1s and 2s; the windows made here talk to it. An action that loses its line half-way (every
// frame after its first one lost) leaves cell 40 new and cell 41 as it was, and cannot put cell 40 back.
class FenceTest : public UnfinishedWritesTest {
protected:
    void SetUp() override {
        UnfinishedWritesTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(1, 0);
            m.addUnit(1, 2);
            m.setCell(1, 2, 40, {1, 1, 1, 1});
            m.setCell(1, 2, 41, {2, 2, 2, 2});
            m.setCell(1, 2, SerialNumberCell, {1, 2, 3, 4});
        });
        ls().NetworkMode = true;
        ls().UnitTable[1][0] = {224, 0, 0};
        ls().UnitTable[1][2] = {32, 0, 0};
        ls().CurrentAddress = 18;
        ReadUnitSerial(ctx, UnitAt(1, 2));
        // Short texts of the boxes that tell what a half-way action left, to find their parts by.
        ctx.dict().insert(QStringLiteral("TxtUnitCaption"), QStringLiteral("device %1, slot %2"));
        ctx.dict().insert(QStringLiteral("TxtLink_HalfWay"), QStringLiteral("Half-way."));
        ctx.dict().insert(QStringLiteral("TxtLink_HalfWayStored"), QStringLiteral("stored:"));
        ctx.dict().insert(QStringLiteral("TxtLink_HalfWayOther"), QStringLiteral("Another at %1."));
    }
    // The boxes shown since the last clear with the key, by their texts.
    QStringList shownWith(const char* key) {
        QStringList texts;
        for (const ShownMessage& m : ctx.ui().shown()) {
            if (m.textKey == QLatin1String(key))
                texts << m.text;
        }
        return texts;
    }
    // The line goes at the second frame of the action and comes back after it.
    void loseTheLineAfterOneFrame(const std::function<bool()>& action) {
        sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = -1, .after = 1});
        EXPECT_FALSE(action());
        sim.clearFaults();
    }
    // The user gives the device another number: the simulated units take it as a stored address
    // change does, and the link follows them as the address dialog makes it.
    void moveDevice(int from, int to) {
        sim.configure([from, to](sim::SimModel& m) {
            for (int slot = 0; slot < sim::SimModel::SlotCount; ++slot) {
                m.unit(to, slot) = m.unit(from, slot);
                m.unit(from, slot) = sim::SimUnit{};
            }
        });
        MoveUnitTableDevice(ctx, from, to);
        MoveBoundUnits(ctx, from, to);
    }
    // Another analyser of the same kind and firmware takes the module's place: its cells 40 and 41 hold
    // 5s and 6s, its serial number is another.
    void putAnotherAnalyserInPlace() {
        sim.configure([](sim::SimModel& m) {
            m.unit(1, 2) = sim::SimUnit{};
            m.addUnit(1, 2);
            m.setCell(1, 2, 40, {5, 5, 5, 5});
            m.setCell(1, 2, 41, {6, 6, 6, 6});
            m.setCell(1, 2, SerialNumberCell, {9, 9, 9, 9});
        });
    }
    // The frame addresses of the frames since the last clear, each once.
    std::set<int> addressesSent() {
        std::set<int> out;
        for (const QByteArray& f : sim.frameBytes())
            out.insert(uint8_t(f.at(1)));
        return out;
    }
};

// What an action left half-written belongs to the analyser it touched: when the device takes another
// number, the cells go with it. The analyser put at the old number is no business of theirs: its store
// goes through and nothing is put back onto it. The window's next save, at the new address, first puts
// back the cells it knows, so that after a power cycle the module holds all of them as they were.
TEST_F(FenceTest, HalfWrittenCellsFollowTheirAnalyserToItsNewAddress) {
    WritingCellsWindow w(ctx, {40, 41});
    loseTheLineAfterOneFrame([&] { return w.save(9); });
    ASSERT_EQ(HalfWrittenCells(ctx, 18), (QList<int>{40, 41}));
    ASSERT_EQ(sim.cell(1, 2, 40), (sim::Cell{9, 9, 9, 9}));

    moveDevice(1, 2);
    EXPECT_TRUE(HalfWrittenCells(ctx, 18).isEmpty());
    EXPECT_EQ(HalfWrittenCells(ctx, 34), (QList<int>{40, 41}));
    sim.configure([](sim::SimModel& m) {
        m.addUnit(1, 0);
        m.addUnit(1, 2);
        m.setCell(1, 2, 40, {5, 5, 5, 5});
        m.setCell(1, 2, 41, {6, 6, 6, 6});
    });
    sim.clearFrames();
    ctx.ui().clearShown();
    {
        UnitContext other(ctx, UnitAt(1, 2));
        EXPECT_TRUE(SendStoreSettings(other)) << "the analyser now at the old number stores";
    }
    EXPECT_EQ(sent(), (std::vector<std::string>{"0"})) << "nothing is put back onto it";

    sim.clearFrames();
    EXPECT_TRUE(w.store()) << "the window's save with no edit, at the new address";
    EXPECT_EQ(sent(), (std::vector<std::string>{"19:41", "19:40", "0"}));
    EXPECT_EQ(addressesSent(), (std::set<int>{34}));
    EXPECT_TRUE(HalfWrittenCells(ctx, 34).isEmpty());
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << "nothing was lifted: the fence went with its analyser";
    sim.powerCycle();
    EXPECT_EQ(sim.cell(2, 2, 40), (sim::Cell{1, 1, 1, 1}));
    EXPECT_EQ(sim.cell(2, 2, 41), (sim::Cell{2, 2, 2, 2}));
    EXPECT_EQ(sim.cell(1, 2, 40), (sim::Cell{5, 5, 5, 5}));
    EXPECT_EQ(sim.cell(1, 2, 41), (sim::Cell{6, 6, 6, 6}));
}

// When the put-back of a save that stopped half-way cannot put back every cell, one box tells the user
// which cells of which window's action the unit may now hold, and those that a store the action sent
// may have made lasting; cells put back are not named, and a save all put back tells nothing.
TEST_F(FenceTest, ALostPutBackTellsOnceWhichCellsTheUnitMayHold) {
    struct Case {
        const char* name;
        sim::Fault fault;
        bool inParts; // the later cells written in a step of their own
        const char* told; // the box's text after the window's name; empty: no box
    };
    const std::vector<Case> cases{
        {"the line lost after the first write", {.kind = sim::FaultKind::LostRequest, .frames = -1, .after = 1}, false,
         "device 1, slot 2: 40, 41"},
        {"the line lost in a step of the save", {.kind = sim::FaultKind::LostRequest, .frames = -1, .after = 1}, true,
         "device 1, slot 2: 40, 41"},
        {"the second write unanswered, the put-back answered",
         {.kind = sim::FaultKind::Silence, .frames = 2, .command = 19, .after = 1}, false, ""},
        {"every store unanswered, the cells put back", {.kind = sim::FaultKind::Silence, .frames = -1, .command = 0},
         false, "device 1, slot 2: stored: 40, 41"},
        {"the line lost at the store", {.kind = sim::FaultKind::LostRequest, .frames = -1, .after = 2}, false,
         "device 1, slot 2: 40, 41; stored: 40, 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.configure([](sim::SimModel& m) {
            m.setCell(1, 2, 40, {1, 1, 1, 1});
            m.setCell(1, 2, 41, {2, 2, 2, 2});
        });
        ctx.get<UnfinishedWrites>() = {};
        WritingCellsWindow w(ctx, {40, 41});
        w.setWindowTitle(QStringLiteral("Zero shift"));
        ctx.ui().clearShown();
        sim.addStandingFault(c.fault);
        EXPECT_FALSE(c.inParts ? w.saveInParts(9) : w.save(9));
        sim.clearFaults();
        const QStringList told = shownWith("TxtLink_HalfWay");
        if (*c.told == '\0') {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(told, QStringList{QStringLiteral("Half-way. Zero shift, ") + QString::fromLatin1(c.told)});
    }
}

// Another analyser put in the place of the one the action touched (another serial number, found when
// the user connects again) holds nothing of that action: its stores go through and nothing of the
// first one is put back onto it. The user is told, once, that the cells of the earlier analyser were
// not put back.
TEST_F(FenceTest, AnotherAnalyserAtTheAddressIsNotFenced) {
    WritingCellsWindow w(ctx, {40, 41});
    w.setWindowTitle(QStringLiteral("Zero shift"));
    loseTheLineAfterOneFrame([&] { return w.save(9); });
    ASSERT_EQ(HalfWrittenCells(ctx, 18), (QList<int>{40, 41}));

    putAnotherAnalyserInPlace();
    CheckBoundAnalysers(ctx); // the end of the user's connect (F8)
    sim.clearFrames();
    ctx.ui().clearShown();
    WritingCellsWindow fresh(ctx, {40, 41});
    EXPECT_TRUE(fresh.store()) << "a save with no edit";
    EXPECT_EQ(sent(), (std::vector<std::string>{"17:40", "17:41", "0"}));
    EXPECT_EQ(shownWith("TxtLink_HalfWayOther"),
              QStringList{QStringLiteral("Another at device 1, slot 2. Zero shift: 40, 41")});
    EXPECT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(HalfWrittenCells(ctx, 18).isEmpty());
    ctx.ui().clearShown();
    EXPECT_TRUE(fresh.store());
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << "told once";
    sim.powerCycle();
    EXPECT_EQ(sim.cell(1, 2, 40), (sim::Cell{5, 5, 5, 5}));
    EXPECT_EQ(sim.cell(1, 2, 41), (sim::Cell{6, 6, 6, 6}));
}

// A window that follows the link is opened for no analyser, and a connect (F8) forgets who the units
// are. An action of such a window that stops half-way still knows which analyser it touched: after
// another analyser of the same kind and firmware is put in its place, nothing of the action is put back
// onto it, and the user is told so.
TEST_F(FenceTest, AnActionAfterAConnectKnowsItsAnalyserWhenAnotherOfTheKindTakesItsPlace) {
    CheckBoundAnalysers(ctx); // the user's connect (F8): no serial number is known now
    WritingCellsWindow w(ctx, {40, 41}, {}, WritingCellsWindow::Follows::Link);
    w.setWindowTitle(QStringLiteral("Zero shift"));
    // Every write after the first one lost, the put-back's too; the rest is answered.
    sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = -1, .command = 19, .after = 1});
    EXPECT_FALSE(w.save(9));
    sim.clearFaults();
    ASSERT_FALSE(HalfWrittenCells(ctx, 18).isEmpty());
    ASSERT_EQ(sim.cell(1, 2, 40), (sim::Cell{9, 9, 9, 9}));

    putAnotherAnalyserInPlace();
    CheckBoundAnalysers(ctx);
    sim.clearFrames();
    ctx.ui().clearShown();
    WritingCellsWindow fresh(ctx, {40, 41});
    EXPECT_TRUE(fresh.store()) << "a save with no edit";
    const std::vector<std::string> frames = sent();
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const std::string& f) { return f.starts_with("19:"); }))
        << "nothing is put back onto the other analyser";
    EXPECT_EQ(shownWith("TxtLink_HalfWayOther").size(), 1);
    sim.powerCycle();
    EXPECT_EQ(sim.cell(1, 2, 40), (sim::Cell{5, 5, 5, 5}));
    EXPECT_EQ(sim.cell(1, 2, 41), (sim::Cell{6, 6, 6, 6}));
}

// A cell read back holding what it held before the action is no longer half-written: one the action
// never reached at once, one the unit dropped at a power cycle after it. Then the next store goes out
// with nothing put back before it, once the unit, which missed answers, was asked who it is.
TEST_F(FenceTest, CellsReadBackAsTheyWereAreNoLongerHalfWritten) {
    WritingCellsWindow w(ctx, {40, 41});
    loseTheLineAfterOneFrame([&] { return w.save(9); });
    ASSERT_EQ(HalfWrittenCells(ctx, 18), (QList<int>{40, 41}));
    UnitContext at(ctx, UnitAt(1, 2));
    ASSERT_TRUE(ReadCell(at, 40).ok);
    ASSERT_TRUE(ReadCell(at, 41).ok);
    EXPECT_EQ(HalfWrittenCells(ctx, 18), QList<int>{40}) << "cell 40 reads as the action wrote it";

    sim.powerCycle(1);
    ASSERT_TRUE(ReadCell(at, 40).ok);
    EXPECT_TRUE(HalfWrittenCells(ctx, 18).isEmpty());
    sim.clearFrames();
    EXPECT_TRUE(w.store());
    EXPECT_EQ(sent(), (std::vector<std::string>{"17:3", "0"}));
}

// Cells the unit keeps at once, without a store (an infrared module's zero shift and zero gas): the
// action that writes them without a store loses its line after the first. The unit keeps cell 60 new
// across a power cycle. While the unit does not answer, a store is refused and the box names the action
// and its cells; the bytes they held are kept. As soon as the unit answers again, before anything else
// is written to it, both cells go back, and a power cycle finds them as they were.
TEST_F(FenceTest, CellsKeptWithoutAStoreGoBackOnceTheUnitAnswersAgain) {
    sim.configure([](sim::SimModel& m) {
        m.unit(1, 2).type = 16;
        m.setCell(1, 2, 60, {0x10, 0, 0, 0});
        m.setCell(1, 2, 264, {0x20, 0, 0, 0});
    });
    WritingCellsWindow w(ctx, {60, 264});
    w.setWindowTitle(QStringLiteral("Zero shift"));
    loseTheLineAfterOneFrame([&] { return w.save(100, false); });
    ASSERT_EQ(HalfWrittenCells(ctx, 18), (QList<int>{60, 264}));
    sim.powerCycle(1);
    ASSERT_EQ(sim.cell(1, 2, 60), (sim::Cell{100, 100, 100, 100})) << "the unit keeps the cell at once";

    sim.addStandingFault({.kind = sim::FaultKind::LostRequest, .frames = -1});
    ctx.ui().clearShown();
    EXPECT_FALSE(w.store());
    sim.clearFaults();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const QString said = ctx.ui().shown().at(0).text;
    EXPECT_EQ(ctx.ui().shown().at(0).textKey, QStringLiteral("TxtLink_Unfinished"));
    EXPECT_TRUE(said.contains(QStringLiteral("Zero shift"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(" 60, 264"))) << said.toStdString();

    sim.clearFrames();
    EXPECT_TRUE(w.store());
    EXPECT_EQ(sent(), (std::vector<std::string>{"19:264", "19:60", "0"}));
    EXPECT_TRUE(HalfWrittenCells(ctx, 18).isEmpty());
    sim.powerCycle(1);
    EXPECT_EQ(sim.cell(1, 2, 60), (sim::Cell{0x10, 0, 0, 0}));
    EXPECT_EQ(sim.cell(1, 2, 264), (sim::Cell{0x20, 0, 0, 0}));
}

} // namespace
