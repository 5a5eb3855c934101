/*
 * Carries out the single steps of a scan for sensors on an RS485 line, in the own protocol through
 * SendFrame and in MODBUS through SendModbusFrame. Both use the same serial port and LinkState, so
 * the caller has to reopen the port at the matching settings before it goes from one protocol to
 * the other. Each step hands its finding back as a return value, except the switch to MODBUS,
 * which only a later probe can confirm.
 */
#include "link/NetworkScan.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/Waits.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/Modbus.h"
#include "link/ProtocolChoices.h"

namespace tervo {

namespace {

constexpr uint8_t NetworkScanHigh(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}
constexpr uint8_t NetworkScanLow(uint16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

constexpr int ScanTimeoutTicks = 4;
constexpr int SwitchBackTimeoutTicks = 8;
constexpr int SwitchSettleTicks = 20; // 2 s for a sensor to change its protocol
constexpr int BoxesPerColumn = 20;

// The device number stands in the high four bits and the slot, here 0, in the low four: device 3
// has address 48. Device 16 would wrap to 0.
uint8_t DeviceAddress(int device) {
    return static_cast<uint8_t>(device * 16);
}

} // namespace

void ReopenScanPort(AppContext& ctx, const QString& settings, bool setCommSettings) {
    LinkState& ls = ctx.get<LinkState>();
    SerialTransport& port = Ports(ctx).MSComm1;
    port.close();
    if (setCommSettings)
        ls.ComPortSettings = settings;
    if (!ls.ComPortName.isEmpty())
        port.open(ls.ComPortName, settings);
}

NativeProbe ProbeNativeDevice(AppContext& ctx, int device) {
    LinkState& ls = ctx.get<LinkState>();
    NativeProbe probe;
    probe.found = SendFrame(ctx, DeviceAddress(device), CommandCode::IdentifyExtended, FrameData{}, {.attempts = 2}).ok;
    if (!probe.found)
        return probe;
    probe.cellRead = SendFrame(ctx, DeviceAddress(device), CommandCode::ReadCell, CellReadFrame(AddressCell)).ok;
    // Taken at once, since the next exchange overwrites AnswerBuffer.
    if (probe.cellRead)
        probe.cellByte = ls.AnswerBuffer[4];
    return probe;
}

void SwitchDeviceToModbus(AppContext& ctx, int device) {
    // The cell takes this word low byte first, unlike a MODBUS register: 0xAA55 goes out as 55 AA.
    const uint16_t value = GetModbusChoices(ctx).ModbusSwitchValue;
    // A switch the device did not answer shows in the MODBUS probe that follows.
    static_cast<void>(SendFrame(ctx, DeviceAddress(device), CommandCode::WriteWord,
                                {CellNumber(ProtocolCell).low(), CellNumber(ProtocolCell).high(), 0,
                                 NetworkScanLow(value), NetworkScanHigh(value)}));
    WaitTicks(ctx, 1);
    WaitTicks(ctx, SwitchSettleTicks);
}

std::optional<uint8_t> ProbeModbusAddress(AppContext& ctx, uint8_t address) {
    LinkState& ls = ctx.get<LinkState>();
    SendModbusFrame(ctx, address, 3,
                    {NetworkScanHigh(protocol::ModbusAddressRegister),
                     NetworkScanLow(protocol::ModbusAddressRegister), 0, 1},
                    {.answerLength = 7, .timeoutTicks = ScanTimeoutTicks});
    if (ls.LinkFailed || ls.AnswerBytes.size() < 4)
        return std::nullopt;
    return static_cast<uint8_t>(ls.AnswerBytes.at(3));
}

bool SwitchModbusToNative(AppContext& ctx, uint8_t address) {
    const uint16_t value = GetModbusChoices(ctx).NativeSwitchValue;
    SendModbusFrame(ctx, address, 6,
                    {NetworkScanHigh(protocol::ModbusProtocolRegister),
                     NetworkScanLow(protocol::ModbusProtocolRegister), NetworkScanHigh(value),
                     NetworkScanLow(value)},
                    {.timeoutTicks = SwitchBackTimeoutTicks});
    WaitTicks(ctx, SwitchSettleTicks);
    // The answer to the write is not looked at; a single probe after the wait decides. True
    // therefore means that the switch did not take effect.
    return ProbeModbusAddress(ctx, address).has_value();
}

int ClampScanAddress(const QString& text) {
    bool ok = false;
    const double value = LocaleNumber(text, &ok);
    if (!ok || value < 0)
        return 1;
    // Tested before the conversion, so that a huge number cannot overflow the int. A 0 passes both
    // tests and stays 0.
    if (value > 247)
        return 247;
    return static_cast<int>(RoundHalfEven(value));
}

ScanBoxPlace ScanBoxPlaceOf(int k) {
    // Box 1 gives column 0, row 0 and box 19 row 18; box 20 gives column 1, row -1 and box 21 row
    // 0. The first column thus holds 19 boxes, later ones 20.
    return {k / BoxesPerColumn, k % BoxesPerColumn - 1};
}

} // namespace tervo
