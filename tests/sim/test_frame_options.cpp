// The options of SendFrame and SendModbusFrame: the frames each call puts on the wire, byte for byte,
// and how it ends.
#include "LinkFixture.h"
#include "link/Exchange.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"

#include <functional>

using namespace tervo;
using namespace tervo::test;

namespace {

// Appends the checksum low byte first, as MODBUS frames carry it. It is computed before the first
// append, because it must not cover its own bytes.
QByteArray WithCrc(QByteArray b) {
    const uint16_t crc = sim::SimModel::Crc16(b);
    b.append(static_cast<char>(crc & 0xFF));
    b.append(static_cast<char>(crc >> 8));
    return b;
}

// One call and its expected outcome. A failing case expects an answer size of 0, and a retried
// frame is listed once for each attempt.
struct FormCase {
    const char* name;
    std::function<void(AppContext&)> send;
    std::vector<QByteArray> frames; // on the wire, in order
    bool linkFailed;
    qsizetype answerSize; // bytes of the answer kept in AnswerBytes
    bool modbus = false; // sent at the MODBUS sensor's line settings
};

class OptionsForm : public LinkTest, public ::testing::WithParamInterface<FormCase> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // Device 5 gets no unit, so frames to 0x50 stay unanswered and exercise the retries. The
        // sensor's address 2 is the one the MODBUS cases send to.
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.setCell(0, 0, 10, {1, 2, 3, 4});
            m.shortUnitPresent = true;
            m.displayModulePresent = true;
            m.modbus.present = true;
            m.modbus.address = 2;
        });
    }
};

TEST_P(OptionsForm, SendsTheseFramesAndEndsThisWay) {
    const FormCase& c = GetParam();
    // The settings must be in place before the call, or the frame would go out at the settings
    // meant for the other units.
    if (c.modbus)
        ls().ComPortSettings = QString::fromLatin1(protocol::ModbusPortSettings);
    // Drops whatever the setup put on the wire, so that the comparison below sees only this call's
    // frames.
    sim.clearFrames();
    // Anything but the result, so a call that leaves a result alone is noticed.
    ls().LinkFailed = !c.linkFailed;
    ls().AnswerBytes = "stale";
    c.send(ctx);
    // Compares number and order as well as bytes, so one attempt too many or too few fails the
    // case.
    EXPECT_EQ(sim.frameBytes(), c.frames);
    EXPECT_EQ(ls().LinkFailed, c.linkFailed);
    // Only the length is compared. After a failure it must be 0, so the old bytes have to be
    // cleared.
    EXPECT_EQ(ls().AnswerBytes.size(), c.answerSize);
}

const QByteArray SilentRead = Bytes({17, 0x50, 5, 0, 0, 0, 0, 0});
// The last two bytes stand where the checksum belongs and are expected on the wire exactly as
// given.
const QByteArray NoCrcRead = Bytes({2, 3, 0x0B, 0xB8, 0, 1, 0x12, 0x34});

// The function at the end names each test after its case, so case names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Forms, OptionsForm,
    ::testing::Values(
        FormCase{"CellRead",
                 [](AppContext& ctx) {
                     // The wire order is command, address, data, although the call takes the
                     // address first. Three data bytes make five in all, and zeros fill the frame
                     // to eight.
                     SendFrame(ctx, 0, 17, {10, 0, 0});
                 },
                 {Bytes({17, 0, 10, 0, 0, 0, 0, 0})},
                 false,
                 8},
        FormCase{"EveryDataByteInItsPlace",
                 [](AppContext& ctx) {
                     SendFrame(ctx, 0, 19, {10, 0, 9, 8, 7, 6});
                 },
                 {Bytes({19, 0, 10, 0, 9, 8, 7, 6})},
                 false,
                 8},
        FormCase{"SilentDeviceTwoAttemptsByDefault",
                 [](AppContext& ctx) { SendFrame(ctx, 0x50, 17, FrameData{5}); },
                 {SilentRead, SilentRead},
                 true,
                 0},
        FormCase{"SilentDeviceOneAttempt",
                 [](AppContext& ctx) { SendFrame(ctx, 0x50, 17, {5}, {.attempts = 1}); },
                 {SilentRead},
                 true,
                 0},
        FormCase{"ShortFrameAndAnswer",
                 [](AppContext& ctx) {
                     // Five bytes leave room for command, address and three data bytes, so 10, 11
                     // and 12 are cut off.
                     SendFrame(ctx, 0x20, 3, {7, 8, 9, 10, 11, 12}, {.answerLength = 5, .frameLength = 5});
                 },
                 {Bytes({3, 0x20, 7, 8, 9})},
                 false,
                 5},
        FormCase{"Tunnel",
                 [](AppContext& ctx) {
                     // The five-byte inner frame {6, 0x30, 1, 2, 3} travels behind a three-byte
                     // tunnel header, which makes eight bytes; the data 4, 5 and 6 are cut off.
                     SendFrame(ctx, 0x30, 6, {1, 2, 3, 4, 5, 6},
                               {.answerLength = 5, .frameLength = 5, .tunnel = true});
                 },
                 {Bytes({protocol::TunnelCommand, protocol::TunnelModuleAddress, 0, 6, 0x30, 1, 2, 3})},
                 false,
                 5},
        FormCase{"BlockRead",
                 [](AppContext& ctx) {
                     // No answer length is given: command 12 must bring the 256 bytes by default.
                     SendFrame(ctx, 0, 12, {10, 0});
                 },
                 {Bytes({12, 0, 10, 0, 0, 0, 0, 0})},
                 false,
                 256},
        FormCase{"ModbusRead",
                 [](AppContext& ctx) {
                     // Seven bytes are address, function, byte count, one register of two bytes
                     // and the checksum.
                     SendModbusFrame(ctx, 2, 3, {0x0B, 0xB8, 0, 1}, {.answerLength = 7, .timeoutTicks = 8});
                 },
                 {WithCrc(Bytes({2, 3, 0x0B, 0xB8, 0, 1}))},
                 false,
                 7,
                 true},
        FormCase{"ModbusWriteWithDefaults",
                 [](AppContext& ctx) {
                     // A write of one register is answered with an echo of the request, eight
                     // bytes with its checksum, which the default length must fit.
                     SendModbusFrame(ctx, 2, 6, {0x0B, 0xB8, 2, 0xFD});
                 },
                 {WithCrc(Bytes({2, 6, 0x0B, 0xB8, 2, 0xFD}))},
                 false,
                 8,
                 true},
        FormCase{"ModbusWithoutCrcTwoAttempts",
                 [](AppContext& ctx) {
                     // With crc off nothing is appended, and the sensor leaves the frame
                     // unanswered, so both attempts put the same eight bytes on the wire.
                     SendModbusFrame(ctx, 2, 3, {0x0B, 0xB8, 0, 1, 0x12, 0x34},
                                     {.attempts = 2, .answerLength = 7, .timeoutTicks = 1, .crc = false});
                 },
                 {NoCrcRead, NoCrcRead},
                 true,
                 0,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
