// The cell and command wrappers: the bytes they put on the wire and where their answers land.
#include "LinkFixture.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/UnitOverrideAt.h"
#include "link/UnitRoute.h"

#include <QTimer>

#include <functional>

using namespace tervo;
using namespace tervo::test;
using sim::Fault;
using sim::FaultKind;

namespace {

// Two simulated units hold different bytes in the same cell 7, so the bytes a read returns tell
// which unit answered: 1 to 4 come from the central unit at address 0, 11 to 14 from the module at
// device 1, slot 2.
class CommandTest : public LinkTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it opens the simulated port and sets the timings that the
        // exchanges in these tests run on.
        LinkTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.addUnit(1, 2);
            m.setCell(0, 0, 7, {1, 2, 3, 4});
            m.setCell(1, 2, 7, {11, 12, 13, 14});
        });
    }
    // Sets the slot and the address together, since the address goes into the frame while the slot
    // decides where the answer's data bytes are taken from. Device 1, slot 2 gives 1 * 16 + 2 =
    // 0x12. A test that sets only one of them gets a frame for one unit and the byte layout of
    // another.
    void at(int device, int slot) {
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(device * 16 + slot);
    }
    // The four bytes of a cell stand at indexes 1 to 4 of DataBuffer; index 0 is not part of them.
    std::array<uint8_t, 4> data() {
        return {ls().DataBuffer[1], ls().DataBuffer[2], ls().DataBuffer[3], ls().DataBuffer[4]};
    }
};

struct WireCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    // Takes the context as an argument because the cases are built before any fixture object
    // exists.
    std::function<void(AppContext&)> call;
    QByteArray frame; // with the unit at device 1, slot 2 (address 0x12)
};

class WrapperFrames : public CommandTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WrapperFrames, PutExactlyTheirFrameOnTheWire) {
    at(1, 2);
    GetParam().call(ctx);
    // The whole list is compared, so a second attempt or an additional frame fails the test just
    // as a wrong byte does.
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{GetParam().frame});
    EXPECT_FALSE(ls().LinkFailed);
}

// Each frame is the command, the address and six further bytes, with numbers sent low byte first:
// cell 1000 is 3 * 256 + 232 and goes out as 232, 3. The signed calibration values are shifted up
// by 32768 before they are split: -1 becomes 0x7FFF and goes out as FF 7F, and -300 becomes 32468,
// or 0x7ED4, and goes out as D4 7E. SendZero does not shift its value: 32768 goes out as 00 80.
INSTANTIATE_TEST_SUITE_P(
    Commands, WrapperFrames,
    ::testing::Values(WireCase{"ReadCellData", [](AppContext& c) { ReadCellData(c, 1000); },
                               Bytes({17, 0x12, 232, 3, 0, 0, 0, 0})},
                      WireCase{"ReadCellDataOfMemoryType",
                               [](AppContext& c) { ReadCellData(c, 4, MemoryType::LiveData); },
                               Bytes({17, 0x12, 4, 0, 3, 0, 0, 0})},
                      WireCase{"ReadCellDataOfTheLastCell", [](AppContext& c) { ReadCellData(c, 65535); },
                               Bytes({17, 0x12, 255, 255, 0, 0, 0, 0})},
                      WireCase{"ReadCellArea1", [](AppContext& c) { ReadCellArea1(c, 300); },
                               Bytes({17, 0x12, 44, 1, 1, 0, 0, 0})},
                      WireCase{"WriteCellData", [](AppContext& c) { WriteCellData(c, 258, 9, 8, 7, 6); },
                               Bytes({19, 0x12, 2, 1, 9, 8, 7, 6})},
                      WireCase{"WriteCellByte", [](AppContext& c) { WriteCellByte(c, 5, 3, 0x31); },
                               Bytes({16, 0x12, 5, 0, 3, 0x31, 0, 0})},
                      WireCase{"WriteCellWord", [](AppContext& c) { WriteCellWord(c, 32, 0, 0x55, 0xAA); },
                               Bytes({18, 0x12, 32, 0, 0, 0x55, 0xAA, 0})},
                      WireCase{"SendStoreSettings", [](AppContext& c) { SendStoreSettings(c); },
                               Bytes({0, 0x12, 0, 0, 0, 0, 0, 0})},
                      WireCase{"SendCalibrateMinusOne", [](AppContext& c) { SendCalibrate(c, 2, -1); },
                               Bytes({6, 0x12, 2, 0xFF, 0x7F, 0, 0, 0})},
                      WireCase{"SendCalibrateZero", [](AppContext& c) { SendCalibrate(c, 2, 0); },
                               Bytes({6, 0x12, 2, 0x00, 0x80, 0, 0, 0})},
                      WireCase{"SendCalibrateHalfGoesToEven", [](AppContext& c) { SendCalibrate(c, 2, 1.5); },
                               Bytes({6, 0x12, 2, 0x02, 0x80, 0, 0, 0})},
                      WireCase{"SendCalibratePoint1", [](AppContext& c) { SendCalibratePoint1(c, 1, 100); },
                               Bytes({7, 0x12, 1, 0x64, 0x80, 0, 0, 0})},
                      WireCase{"SendCalibratePoint2", [](AppContext& c) { SendCalibratePoint2(c, 1, -300); },
                               Bytes({8, 0x12, 1, 0xD4, 0x7E, 0, 0, 0})},
                      WireCase{"SendZero", [](AppContext& c) { SendZero(c, 3, 32768, 1); },
                               Bytes({5, 0x12, 3, 0, 0x80, 1, 0, 0})},
                      WireCase{"SendRemoveZero", [](AppContext& c) { SendRemoveZero(c, 4); },
                               Bytes({20, 0x12, 4, 0, 0, 0, 0, 0})},
                      WireCase{"ReadChannelSignal", [](AppContext& c) { ReadChannelSignal(c, 1); },
                               Bytes({1, 0x12, 1, 0, 0, 0, 0, 0})},
                      WireCase{"ReadChannelValue", [](AppContext& c) { ReadChannelValue(c, 1); },
                               Bytes({2, 0x12, 1, 0, 0, 0, 0, 0})},
                      WireCase{"ReadResultValue", [](AppContext& c) { ReadResultValue(c, 40); },
                               Bytes({11, 0x12, 40, 0, 0, 0, 0, 0})},
                      WireCase{"ReadMemoryBlock", [](AppContext& c) { ReadMemoryBlock(c, 1000); },
                               Bytes({12, 0x12, 232, 3, 0, 0, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, NotifyDisplayModuleGoesToSubCommandZeroWhateverTheCurrentAddress) {
    // With a module current, a wrapper that used the current address would put 0x12 in the second
    // byte instead of the 0 expected below.
    at(1, 2);
    sim.configure([](sim::SimModel& m) {
        // Command 13 is answered with its own frame, which the link accepts as a good answer.
        m.setHandler(13,
                     [](sim::SimModel&, const QByteArray& f, const QString&) { return std::optional(f); });
    });
    NotifyDisplayModule(ctx);
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({13, 0, 0, 0, 0, 0, 0, 0})});
    EXPECT_FALSE(ls().LinkFailed);
}

// Where the four data bytes of a cell read are taken from: by CurrentSlot, not by the address sent.
TEST_F(CommandTest, CellDataAreTakenByTheCurrentSlot) {
    // Slot and address are separate fields here, unlike in at(), so that a case can pair the
    // central unit's address with a module's slot.
    struct Case {
        int slot;
        uint8_t address;
        std::array<uint8_t, 4> expected;
    };
    for (const Case& c : {Case{0, 0x00, {1, 2, 3, 4}}, Case{2, 0x12, {11, 12, 13, 14}},
                          // A central unit's answer [17, A, 1, 2, 3, 4, 0, 0] read as a module slot.
                          Case{2, 0x00, {0x00, 1, 2, 3}}}) {
        ls().CurrentSlot = static_cast<uint8_t>(c.slot);
        ls().CurrentAddress = c.address;
        const CellRead read = ReadCell(ctx, 7);
        EXPECT_TRUE(read.ok);
        EXPECT_FALSE(ls().LinkFailed);
        // The read hands its bytes over twice, in the returned CellRead and in DataBuffer, and
        // both must agree.
        EXPECT_EQ(read.d, c.expected) << "slot " << c.slot << " address " << int(c.address);
        EXPECT_EQ(data(), c.expected) << "slot " << c.slot << " address " << int(c.address);
        EXPECT_EQ(UnitAddress(ctx), c.address);
    }
    // A window's sequence over the modules that takes their answers in the central unit's layout says
    // so: the frame goes to the module, its data are taken from answer byte 2.
    ls().CurrentSlot = 0;
    ls().CurrentAddress = 0;
    {
        // The module answers 17, 11, 12, 13, 14, 0 and so on. Taking the data from byte 2 skips
        // the 11 and picks up the 0 after the 14, which gives 12, 13, 14, 0.
        const UnitOverrideAt module(ctx, UnitAt(1, 2), uint8_t{0});
        EXPECT_EQ(UnitAddress(ctx), 0x12);
        const CellRead read = ReadCell(ctx, 7);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.d, (std::array<uint8_t, 4>{12, 13, 14, 0}));
    }
    {
        // Without the third argument the layout follows the module's slot, so the data start at
        // byte 1 and the 11 is back.
        const UnitOverrideAt module(ctx, UnitAt(1, 2));
        EXPECT_EQ(ReadCell(ctx, 7).d, (std::array<uint8_t, 4>{11, 12, 13, 14})) << "the module's own layout";
    }
}

TEST_F(CommandTest, LiveReadsLandInDataBufferLikeACellRead) {
    sim.configure([](sim::SimModel& m) {
        // The first number of the key matches the command that asks for the reading: 1 for
        // ReadChannelSignal, 2 for ReadChannelValue. The bytes 10 00 80 are 0x800010 low byte
        // first, and taking off the offset 0x800000 leaves a signal of 16.
        m.unit(1, 2).readings[{1, 0}] = {0x10, 0x00, 0x80, 0};
        m.unit(1, 2).readings[{2, 0}] = {5, 6, 7, 8};
    });
    at(1, 2);
    const Answer signal = ReadChannelSignal(ctx, 0);
    EXPECT_TRUE(signal.ok);
    EXPECT_EQ(signal.signal(), 16);
    EXPECT_EQ(Decode24(ls().DataBuffer[1], ls().DataBuffer[2], ls().DataBuffer[3]), 16);
    const Answer value = ReadChannelValue(ctx, 0);
    EXPECT_EQ(value.cell(), (std::array<uint8_t, 4>{5, 6, 7, 8}));
    // The second read replaces the signal's bytes, so a caller that needs both must keep the first
    // answer before asking again.
    EXPECT_EQ(data(), (std::array<uint8_t, 4>{5, 6, 7, 8}));
}

// An answer's data bytes stand where the current slot puts them: from answer byte 2 at slot 0, from
// byte 1 at a module slot; bytes past the eighth read 255.
TEST(AnswerDecoding, DataBytesStandWhereTheSlotPutsThem) {
    // No context or simulator is needed: LastAnswer works from the state's fields alone, which are
    // filled by hand here.
    LinkState ls;
    ls.AnswerBuffer = {1, 0x10, 0x20, 0x30, 0x80, 0x10, 0x80, 0x77};
    ls.LinkFailed = false;
    // The layout is chosen by ExchangeSlot, the only slot field this test sets. At slot 0 the data
    // start with 0x20, so the signal is 0x803020 - 0x800000 = 0x3020, and data bytes 3 and 4 are
    // 0x10 and 0x80, a signed word of 16.
    ls.ExchangeSlot = 0;
    const Answer central = LastAnswer(ls);
    EXPECT_TRUE(central.ok);
    EXPECT_EQ(central.signal(), 0x803020 - 8388608);
    EXPECT_EQ(central.signedWord(3), 0x8010 - 32768);
    EXPECT_EQ(central.data(5), 0x77);
    EXPECT_EQ(central.data(6), 255) << "past the answer";
    EXPECT_EQ(central[1], 0x10) << "answer bytes by their own number";

    ls.ExchangeSlot = 2;
    // A failed link clears only ok: the bytes are still decoded, so a caller has to look at ok
    // before using them.
    ls.LinkFailed = true;
    const Answer module = LastAnswer(ls);
    EXPECT_FALSE(module.ok);
    EXPECT_EQ(module.data(0), 0x10);
    // Data byte 4 is answer byte 5 at a module slot, so this word is made of the same two bytes as
    // signedWord(3) above.
    EXPECT_EQ(module.word(4), 0x8010);
    EXPECT_EQ(module.data(6), 0x77);
    EXPECT_EQ(module.cell(), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0x80}));
}

TEST_F(CommandTest, FailedReadLeaves255AndARefusedReadThePreviousAnswer) {
    at(0, 0);
    ReadCellData(ctx, 7);
    ASSERT_EQ(data(), (std::array<uint8_t, 4>{1, 2, 3, 4}));

    // Two silences, one for each attempt of the exchange, so that the repeat fails as well.
    sim.injectFault({FaultKind::Silence, 2});
    const CellRead failed = ReadCell(ctx, 7);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(ls().LinkFailed);
    // The bytes 1 to 4 of the earlier good read are gone, so a failed read cannot pass for the old
    // values.
    EXPECT_EQ(failed.d, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(data(), (std::array<uint8_t, 4>{255, 255, 255, 255}));

    // A read made while another exchange waits copies what that exchange last left.
    ReadCellData(ctx, 7);
    // Holds back one answer until releaseHeldAnswers, which keeps the outer exchange waiting while
    // the nested read runs.
    sim.injectFault({FaultKind::Late, 1, -1, 0, 1, HeldUntilReleased});
    std::array<uint8_t, 4> nested{};
    bool nestedFailed = false;
    CellRead nestedRead;
    // Runs at the first event handled, which is in the wait for the answer.
    QTimer::singleShot(0, [&] {
        // At slot 0 a read takes bytes 2 to 5, so the four nines are what the refused read is
        // expected to copy.
        ls().AnswerBuffer = {17, 0, 9, 9, 9, 9, 0, 0};
        nestedRead = ReadCell(ctx, 7);
        nestedFailed = !nestedRead.ok;
        // Copied at once, while the outer exchange is still waiting for its own answer.
        nested = data();
        sim.releaseHeldAnswers(); // the outer exchange's answer comes after the nested read
    });
    // Blocks until the answer is in and handles events meanwhile, so the timer has to be set
    // before this call, and the locals it captures are still alive when it fires.
    SendFrame(ctx, 0, 17, {8, 0, 0}, {.attempts = 1});
    EXPECT_TRUE(nestedFailed);
    EXPECT_EQ(nested, (std::array<uint8_t, 4>{9, 9, 9, 9}));
    EXPECT_FALSE(nestedRead.ok);
    EXPECT_EQ(nestedRead.d, (std::array<uint8_t, 4>{9, 9, 9, 9}));
}

TEST_F(CommandTest, WritesReachTheCellAndReadBack) {
    at(1, 2);
    // The three writes overlap in one cell: 1, 2, 3, 4 becomes 1, 2, 3, 0x55 with the byte at
    // offset 3, then 1, 0x34, 0x12, 0x55 with the word at offsets 1 and 2. A write that disturbed
    // its neighbours would show in the final bytes.
    WriteCellData(ctx, 40, 1, 2, 3, 4);
    WriteCellByte(ctx, 40, 3, 0x55);
    WriteCellWord(ctx, 40, 1, 0x34, 0x12);
    SendStoreSettings(ctx);
    ASSERT_FALSE(ls().LinkFailed);
    EXPECT_EQ(sim.cell(1, 2, 40), (sim::Cell{1, 0x34, 0x12, 0x55}));
    ReadCellData(ctx, 40);
    EXPECT_EQ(data(), (std::array<uint8_t, 4>{1, 0x34, 0x12, 0x55}));
    // A module repeats a command-19 write's data at answer bytes 3 to 6.
    const Answer written = WriteCellData(ctx, 41, 9, 8, 7, 6);
    EXPECT_EQ(AnswerBufferBytes(ls()).mid(3, 4), Bytes({9, 8, 7, 6}));
    EXPECT_TRUE(written.ok);
    // Indexed by answer byte number, because cell() would start at byte 1 for a module slot and
    // miss the repeated data.
    EXPECT_EQ((std::array<uint8_t, 4>{written[3], written[4], written[5], written[6]}),
              (std::array<uint8_t, 4>{9, 8, 7, 6}));
}

TEST_F(CommandTest, WriteCellWordWaitsOneMoreTickAlsoAfterAFailure) {
    at(0, 0);
    // A reference to the counter itself, so the checks below see its new value after each write.
    const qint64& ticks = ctx.get<WaitTimings>().TicksCounted;
    WriteCellWord(ctx, 32, 0, 1, 2);
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ticks, 1);

    sim.injectFault({FaultKind::Silence, 2});
    WriteCellWord(ctx, 32, 0, 1, 2);
    EXPECT_TRUE(ls().LinkFailed);
    // One frame from the good write and two from the silent one.
    EXPECT_EQ(sim.frames().size(), 1u + 2u); // both attempts were made
    // The failed write adds one tick although it made two attempts, so the extra wait belongs to
    // the call and not to each frame.
    EXPECT_EQ(ticks, 2);
}

TEST_F(CommandTest, ValueThatDoesNotFitThrowsAndSendsNothing) {
    // -40000 + 32768 is -7232, which is below zero and has no 16-bit form.
    EXPECT_THROW(SendCalibrate(ctx, 0, -40000), OverflowError);
    EXPECT_TRUE(sim.frames().empty());
    // The exception must leave no exchange marked as running, since a read made during a running
    // exchange is refused.
    EXPECT_FALSE(ls().ExchangeBusy);
}

// A cell number beyond 16 bits is refused before anything is sent: cut to its low bytes it would read
// or write another cell (65536 is cell 0).
TEST_F(CommandTest, CellOutsideSixteenBitsThrowsAndSendsNothing) {
    const std::vector<std::pair<const char*, std::function<void(int)>>> calls{
        {"ReadCellData", [this](int cell) { ReadCellData(ctx, cell); }},
        {"ReadCellArea1", [this](int cell) { ReadCellArea1(ctx, cell); }},
        {"WriteCellData", [this](int cell) { WriteCellData(ctx, cell, 1, 2, 3, 4); }},
        {"WriteCellByte", [this](int cell) { WriteCellByte(ctx, cell, 0, 1); }},
        {"WriteCellWord", [this](int cell) { WriteCellWord(ctx, cell, 0, 1, 2); }},
        {"ReadMemoryBlock", [this](int cell) { ReadMemoryBlock(ctx, cell); }},
    };
    for (const auto& [name, call] : calls) {
        // The nearest values outside the range on both sides, and 65543, whose low 16 bits are 7,
        // a cell that exists in the simulator.
        for (const int cell : {-1, 65536, 65536 + 7}) {
            EXPECT_THROW(call(cell), OverflowError) << name << " " << cell;
        }
    }
    // Checked once after all the calls, so a frame sent by any one of them would still be found
    // here.
    EXPECT_TRUE(sim.frames().empty());
    EXPECT_FALSE(ls().ExchangeBusy);
}

TEST(CellValues, EncodingsRoundTripAndKeepTheirOffsets) {
    // The first and last values are the ends of the range: with the offset of 8388608 added they
    // become 0 and 0xFFFFFF, the limits of three bytes.
    for (const int32_t v : {-8388608, -1, 0, 1, 123456, 8388607}) {
        const auto b = Encode24(v);
        EXPECT_EQ(Decode24(b[0], b[1], b[2]), v);
    }
    // Zero is stored as the offset alone, 0x800000 low byte first; three zero bytes stand for the
    // lowest value instead.
    EXPECT_EQ(Encode24(0), (std::array<uint8_t, 3>{0, 0, 0x80}));
    // The 16-bit form has an offset of 32768: FF 7F is 32767, which decodes to -1, and -32768
    // encodes to two zero bytes.
    EXPECT_EQ(DecodeSigned16(0xFF, 0x7F), -1);
    EXPECT_EQ(EncodeSigned16(-32768), (std::array<uint8_t, 2>{0, 0}));
    // Days are counted from this date, so 1 January 2000 is day 36526.
    EXPECT_EQ(DateOfDayCount(0), QDate(1899, 12, 30));
    EXPECT_EQ(DayCountOfDate(QDate(2000, 1, 1)), 36526);
    EXPECT_EQ(ChannelBlockCell(2, ChannelCell::AveragingTime), 268 + 32);
}

} // namespace

// ---- What a window could not read ----

namespace {

// The record of failed reads: a failed read marks the cell, a good one clears it; a failed read of a
// cell counts as a read back of the window's own write only inside the operation that wrote it.
TEST(ReadLedgerRules, AFailedReadMarksTheCellUnlessItReadsBackAWriteOfTheSameOperation) {
    struct Case {
        const char* what;
        quint64 writtenIn; // 0: the window did not write the cell
        quint64 readIn;    // 0: outside any operation
        bool unread;
    };
    const Case cases[] = {
        {"failed read outside any operation", 0, 0, true},
        {"failed read in an operation", 0, 5, true},
        {"failed read back in the operation that wrote", 5, 5, false},
        {"failed read in a later operation", 5, 6, true},
        {"failed read outside any operation after a write", 5, 0, true},
    };
    for (const Case& c : cases) {
        // A new ledger for each case, so that no mark or write is carried over from the one
        // before.
        tervo::ReadLedger ledger;
        if (c.writtenIn != 0)
            ledger.wrote(0x12, 40, c.writtenIn);
        // The third argument says whether the read succeeded and the last one names its operation.
        // With a write in operation 5, a failed read in 5 leaves no mark, while one in 6, or in 0
        // for none, marks the cell.
        ledger.read(0x12, 40, false, c.readIn);
        EXPECT_EQ(ledger.unread(0x12, 40), c.unread) << c.what;
        // Marks are kept by unit address and cell together, so cell 40 of the unit at 0x13 is
        // untouched.
        EXPECT_FALSE(ledger.unread(0x13, 40)) << c.what << ": another unit's cell";
        // The good read carries another operation number than the failed one, so clearing does not
        // depend on both falling in the same operation.
        ledger.read(0x12, 40, true, c.readIn + 1);
        EXPECT_FALSE(ledger.unread(0x12, 40)) << c.what << ": a good read clears it";
    }
}

} // namespace
