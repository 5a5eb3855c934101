// The options form of SendFrame and SendModbusFrame puts the same frames on the wire and ends the same
// way as the positional form.
#include "LinkFixture.h"
#include "link/Exchange.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"

#include <functional>

using namespace tervo;
using namespace tervo::test;

namespace {

struct FormCase {
    const char* name;
    std::function<void(AppContext&)> positional;
    std::function<void(AppContext&)> options;
    size_t frames;       // frames each form puts on the wire
    bool modbus = false; // sent at the MODBUS sensor's line settings
};

class OptionsForm : public LinkTest, public ::testing::WithParamInterface<FormCase> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.setCell(0, 0, 10, {1, 2, 3, 4});
            m.shortUnitPresent = true;
            m.displayModulePresent = true;
            m.modbus.present = true;
            m.modbus.address = 2;
        });
    }

    struct Outcome {
        std::vector<QByteArray> frames;
        bool linkFailed;
        QByteArray answerBuffer;
        QByteArray answerBytes;
    };
    Outcome run(const std::function<void(AppContext&)>& send) {
        sim.clearFrames();
        // Anything but the result, so a form that leaves a result alone is noticed.
        ls().LinkFailed = !ls().LinkFailed;
        ls().AnswerBytes = "stale";
        send(ctx);
        return {sim.frameBytes(), ls().LinkFailed, AnswerBufferBytes(ls()), ls().AnswerBytes};
    }
};

TEST_P(OptionsForm, SendsTheSameFramesAndEndsTheSameWay) {
    const FormCase& c = GetParam();
    if (c.modbus)
        ls().ComPortSettings = QString::fromLatin1(protocol::ModbusPortSettings);
    const Outcome positional = run(c.positional);
    const Outcome options = run(c.options);
    EXPECT_EQ(positional.frames.size(), c.frames);
    EXPECT_EQ(options.frames, positional.frames);
    EXPECT_EQ(options.linkFailed, positional.linkFailed);
    EXPECT_EQ(options.answerBuffer, positional.answerBuffer);
    EXPECT_EQ(options.answerBytes, positional.answerBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OptionsForm,
    ::testing::Values(
        FormCase{"CellRead", [](AppContext& ctx) { SendFrame(ctx, 0, 17, 10, 0, 0); },
                 [](AppContext& ctx) {
                     SendFrame(ctx, 0, 17, {10, 0, 0});
                 },
                 1},
        FormCase{"EveryDataByteInItsPlace", [](AppContext& ctx) { SendFrame(ctx, 0, 19, 10, 0, 9, 8, 7, 6); },
                 [](AppContext& ctx) {
                     SendFrame(ctx, 0, 19, {10, 0, 9, 8, 7, 6});
                 },
                 1},
        FormCase{"SilentDeviceTwoAttemptsByDefault", [](AppContext& ctx) { SendFrame(ctx, 0x50, 17, 5); },
                 [](AppContext& ctx) { SendFrame(ctx, 0x50, 17, FrameData{5}); }, 2},
        FormCase{"SilentDeviceOneAttempt",
                 [](AppContext& ctx) { SendFrame(ctx, 0x50, 17, 5, 0, 0, 0, 0, 0, true, 1); },
                 [](AppContext& ctx) { SendFrame(ctx, 0x50, 17, {5}, {.attempts = 1}); }, 1},
        FormCase{"ShortFrameAndAnswer",
                 [](AppContext& ctx) { SendFrame(ctx, 0x20, 3, 7, 8, 9, 10, 11, 12, true, 0, 5, 5); },
                 [](AppContext& ctx) {
                     SendFrame(ctx, 0x20, 3, {7, 8, 9, 10, 11, 12}, {.answerLength = 5, .frameLength = 5});
                 },
                 1},
        FormCase{"Tunnel",
                 [](AppContext& ctx) { SendFrame(ctx, 0x30, 6, 1, 2, 3, 4, 5, 6, true, 0, 5, 5, true); },
                 [](AppContext& ctx) {
                     SendFrame(ctx, 0x30, 6, {1, 2, 3, 4, 5, 6},
                               {.answerLength = 5, .frameLength = 5, .tunnel = true});
                 },
                 1},
        FormCase{"BlockRead", [](AppContext& ctx) { SendFrame(ctx, 0, 12, 10, 0); },
                 [](AppContext& ctx) {
                     SendFrame(ctx, 0, 12, {10, 0});
                 },
                 1},
        FormCase{
            "ModbusRead",
            [](AppContext& ctx) { SendModbusFrame(ctx, 2, 3, 0x0B, 0xB8, 0, 1, 0, 0, true, 1, 7, 8, 8); },
            [](AppContext& ctx) {
                SendModbusFrame(ctx, 2, 3, {0x0B, 0xB8, 0, 1}, {.answerLength = 7, .timeoutTicks = 8});
            },
            1, true},
        FormCase{
            "ModbusWriteWithDefaults",
            [](AppContext& ctx) { SendModbusFrame(ctx, 2, 6, 0x0B, 0xB8, 2, 0xFD, 0, 0, true, 1, 8, 8); },
            [](AppContext& ctx) {
                SendModbusFrame(ctx, 2, 6, {0x0B, 0xB8, 2, 0xFD});
            },
            1, true},
        FormCase{"ModbusWithoutCrcTwoAttempts",
                 [](AppContext& ctx) {
                     SendModbusFrame(ctx, 2, 3, 0x0B, 0xB8, 0, 1, 0x12, 0x34, true, 2, 7, 8, 1, false);
                 },
                 [](AppContext& ctx) {
                     SendModbusFrame(ctx, 2, 3, {0x0B, 0xB8, 0, 1, 0x12, 0x34},
                                     {.attempts = 2, .answerLength = 7, .timeoutTicks = 1, .crc = false});
                 },
                 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
