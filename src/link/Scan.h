#pragma once

#include "core/UnitKinds.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;

namespace tervo {

class AppContext;


// This program's own version, compared with the lowest program version a unit accepts (cell 31).
struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};
ProgramVersion ThisProgramVersion();

// Finds the units on the link and fills the unit table: on a direct link address 0 at the first two
// port settings, on an RS485 network the devices 1 to 15; every central unit is asked for its modules
// and its sub-bus sensors. A direct answer with surplus bytes (several units answered) turns the scan
// into a network scan. After a network scan the units' clocks are checked and a summary is shown.
void WykryjKolvay(AppContext& ctx);

// Empties the unit table: no unit on any device or slot.
void ClearUnitTable(AppContext& ctx);

// Decode the identification answer in AnswerBuffer into the firmware version of slot 0 of the device:
// command 9, and command 25 (which also returns the type code, answer byte 2).
void DecodeIdentification(AppContext& ctx, int device);
uint8_t DecodeExtendedIdentification(AppContext& ctx, int device);

// Asks slots 1 to 3 of a central unit for their modules, then its VOC and TCD sensors.
void ScanSlotModules(AppContext& ctx, int device);
// Fill pseudo-slot 4 (VOC sensor, type 43) and 5 (TCD sensor, type 44) of the device; 255 means the
// device of CurrentAddress.
void ProbeVocSensor(AppContext& ctx, int device = 255);
void ProbeTcdSensor(AppContext& ctx, int device = 255);
// Whether the last scan found a TCD sensor on the sub-bus of the context's device (its pseudo-slot 5).
bool DeviceHasTcdSensor(AppContext& ctx);
// Warns when the unit's firmware (major version 14 or later) asks for a newer program.
void CheckProgramVersion(AppContext& ctx, int device);

// In network mode the number of devices 1 to 15 with a unit at slot 0; otherwise 1 when device 0 has
// one, else 0.
int CountFoundUnits(AppContext& ctx);
// The lowest device 1 to 15 with a unit at slot 0; 0 when none.
int FindFirstDevice(AppContext& ctx);
// Network mode: the main window's device list gets one item per device found, the first becomes
// current.
void FillDeviceList(AppContext& ctx);

// A serial number as read: its text and whether the unit answered.
struct [[nodiscard]] SerialNumberRead {
    QString text; // eight digits at least; "---" when not read; empty with a MODBUS sensor
    bool ok = false;
};
// The serial number of the unit the context talks to: "---" (not ok) when the read went unanswered, so that a lost answer's fill bytes never stand as a serial number; empty (ok) with
// a MODBUS sensor.
SerialNumberRead ReadSerialNumber(AppContext& ctx);
// The serial label of a stand-alone sensor unit ("12-3-05"); "---" without a link, empty with a
// MODBUS sensor.
QString ReadSensorSerialText(AppContext& ctx);
// The serial label with the four bytes of its cell, which a window shows in its own labels. A read
// without an answer gives the bytes it left (255 each, as the text "255-255-255" shows them); no
// bytes only when nothing was read (no link, a MODBUS sensor).
struct SensorSerialLabel {
    QString text;
    std::optional<std::array<uint8_t, 4>> bytes;
};
SensorSerialLabel ReadSensorSerialLabel(AppContext& ctx);
// Shows the bytes of a serial label read, one a label; the labels keep their texts when nothing was
// read.
void ShowSerialLabelBytes(const std::array<QLabel*, 4>& labels, const SensorSerialLabel& label);
// Reads the status bytes of the unit at the current address into StatusReplyByte1 to 4.
void ReadIdentification(AppContext& ctx, bool quiet);
// Whether a unit answers the identification at the frame address: the probe of an address that should
// be free, whose silence says nothing of the link, so the link's failed mark stays as it was.
[[nodiscard]] bool UnitAnswersAt(AppContext& ctx, uint8_t address);
// Sends the identification to address 0; the answer stays in AnswerBuffer.
void IdentifyAddressZero(AppContext& ctx);

} // namespace tervo
