#pragma once

#include "link/Exchange.h"

#include <QByteArray>

#include <cstdint>

namespace tervo {

class AppContext;

// CRC-16/MODBUS (initial value 0xFFFF, reflected polynomial 0xA001, by the 256-entry table); it is
// sent low byte first.
uint16_t ModbusCrcStep(uint8_t byte, uint16_t crc);
uint16_t ModbusCrc(const QByteArray& bytes);
uint16_t ModbusCrcExceptLastTwo(const QByteArray& bytes);

// The guard values of the sensor's registers, read from the edition INI file (section "Modbus") with
// the defaults of ProtocolChoices.h. Reached through the context.
struct ModbusChoices {
    bool loaded = false;
    uint8_t AddressCheckMask = 0;
    uint16_t NativeSwitchValue = 0;
    uint16_t ModbusSwitchValue = 0;
};
const ModbusChoices& GetModbusChoices(AppContext& ctx);
// The check byte that goes with an address in register 3000.
uint8_t ModbusAddressCheckByte(AppContext& ctx, uint8_t address);

// How SendModbusFrame sends its frame and waits for the answer; a call names only what differs:
//   SendModbusFrame(ctx, address, 3, {registerHigh, registerLow, 0, 1}, {.answerLength = 7});
struct ModbusFrameOptions {
    int attempts = 1;     // sends at most; 0 means 1
    int answerLength = 8; // bytes expected; below 1 means 1
    int frameLength = 8;  // 5 to 8 bytes on the wire
    int timeoutTicks = 0; // ticks of 100 ms per attempt; below 1 means 6
    bool crc = true;      // the frame's last two bytes are replaced by its CRC
};

// One MODBUS RTU exchange on the serial port, the twin of SendFrame: the same busy flag, buffers and
// frame log. The frame is [address, function, data...] cut to the frame length. An answer is taken
// once the answer length of bytes wait (of more, the last ones); it fails when its byte 1 is not the
// function code (an exception answer) or its CRC is wrong. No MODBUS exchange shows a message.
void SendModbusFrame(AppContext& ctx, uint8_t address, uint8_t function, const FrameData& data,
                     const ModbusFrameOptions& options = {});

// Reads register 3000 of the sensor at ModbusAddress at "9600,E,8,1": SensorModbusAddress becomes the
// address it reports (0 when none answered), ModbusDevicePresent whether one answered.
uint8_t ReadModbusAddress(AppContext& ctx);
// Broadcasts a new address (1 to 247) with its check byte to register 3000, waits, sets DirectModule
// and connects anew.
void SetModbusAddress(AppContext& ctx, uint8_t newAddress);
// Writes the switch value to register 3012 of the sensor at ModbusAddress: it returns to the own
// protocol. Waits 200 ms afterwards; the result is not reported.
void SwitchSensorToNativeProtocol(AppContext& ctx);
// Switches the port to the MODBUS settings, reads the sensor's address and puts the main window into
// its reduced MODBUS mode.
void EnterModbusMode(AppContext& ctx);

} // namespace tervo
