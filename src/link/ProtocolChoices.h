#pragma once

// Figures of the analysers' protocols that the program and the simulated analyser must agree on and
// that the units' protocol description leaves to us. Every figure here is our own choice; the
// simulated analyser includes this header (and nothing else of the program) so both sides stay in
// step. Plain C++ only, no Qt.

#include <cstdint>

namespace tervo::protocol {

// ---- Tunnelled frames ----
// A frame for a unit behind the display/communication module travels as the 8 bytes
// [14, 9, 0, command, address, byte 2, byte 3, byte 4]. Our choice for the answer: the module
// answers with 8 bytes [14, 9, 0, inner answer bytes 0 to 4], so the inner unit's 5-byte answer
// (its command echo first) stands from byte 3 on. The tunnel probe [14, 9, 0, 0, 0, 0, 0, 0] thus
// finds the inner echo 0 in byte 3.
inline constexpr uint8_t TunnelCommand = 14;
inline constexpr uint8_t TunnelModuleAddress = 9;
inline constexpr int TunnelFrameLength = 8;
inline constexpr int TunnelAnswerLength = 8;
inline constexpr int TunnelInnerOffset = 3;
inline constexpr int TunnelInnerLength = 5;

// ---- MODBUS RTU sensors ----
inline constexpr uint16_t ModbusAddressRegister = 3000;  // high byte address, low byte check byte
inline constexpr uint16_t ModbusProtocolRegister = 3012; // a switch value returns to the own protocol
inline constexpr uint8_t ModbusDefaultSlave = 247;
inline constexpr const char* ModbusPortSettings = "9600,E,8,1";

// Settings that guard the sensor's registers (INI section "Modbus" of the edition INI file; the keys
// hold decimal numbers). The defaults below are what the program uses when a key is absent.
inline constexpr const char* ModbusIniSection = "Modbus";
inline constexpr const char* AddressCheckMaskKey = "AddressCheckMask";
inline constexpr const char* NativeSwitchValueKey = "NativeSwitchValue";
inline constexpr const char* ModbusSwitchValueKey = "ModbusSwitchValue";

// Our choice: the check byte beside the address in register 3000 is the address XOR this mask
// (with 0xFF the one's complement of the address: address 5 goes with check byte 0xFA).
inline constexpr uint8_t DefaultAddressCheckMask = 0xFF;
// Our choice: the word written to register 3012 that returns a sensor to the own protocol.
inline constexpr uint16_t DefaultNativeSwitchValue = 0x55AA;
// Our choice: the word written to cell 32 (command 18, byte offset 0, low byte first) that switches a
// stand-alone sensor from the own protocol to MODBUS.
inline constexpr uint16_t DefaultModbusSwitchValue = 0xAA55;

constexpr uint8_t AddressCheckByte(uint8_t address, uint8_t mask = DefaultAddressCheckMask) {
    return static_cast<uint8_t>(address ^ mask);
}

// ---- Output variant of a device ----
// Our choice: cell 1 of a device's slot 0 names its output variant in its byte 2 (data byte 3 of a
// read). The value 1 marks current-only outputs (variant 1); every other value, the erased 0xFF
// included, marks outputs for voltage and current (variant 0).
inline constexpr int OutputVariantCell = 1;
inline constexpr int OutputVariantCellByte = 2;
inline constexpr uint8_t CurrentOnlyOutputsCode = 1;

constexpr uint8_t HardwareVariantOf(uint8_t cellByte2) {
    return cellByte2 == CurrentOnlyOutputsCode ? 1 : 0;
}

// ---- NTC zero removal of the quarel infrared modules ----
// Our choice, to be confirmed on a unit: the byte 6 of the remove-zero frame [20, A, channel, 0, 0, 0,
// marker, 0] with which the NTC calibration dialog of the quarel modules asks for the removal of the
// zero of a temperature channel (after its calibration and after its defaults were written). The
// modules' protocol description names the byte but not its value; we use the protocol's "on" byte.
inline constexpr uint8_t NtcZeroRemovalMarker = 85;

} // namespace tervo::protocol
