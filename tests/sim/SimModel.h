#pragma once

#include "link/ProtocolChoices.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace tervo::sim {

// Four bytes of a unit's memory cell, in the order they travel in a frame.
using Cell = std::array<uint8_t, 4>;

// One unit of the native protocol at a device and slot: the central unit or a stand-alone analyser at
// slot 0, plug-in modules at slots 1 to 3.
struct SimUnit {
    bool present = false;
    // The serial settings the unit hears at ("115200,N,8,1"); frames sent at other settings go unheard.
    // Over TCP the unit always hears.
    QString lineSettings = QStringLiteral("115200,N,8,1");
    // Cells by (memory type, cell number). A cell never written reads as the model's fill byte.
    std::map<std::pair<int, int>, Cell> cells;
    // Live readings of commands 1 (signal), 2 (value) and 11 (result) by (command, channel or code).
    std::map<std::pair<int, int>, Cell> readings;
    // Frames of the commands that act at once (0 store, 5 zero, 6 to 8 calibrate, 20 remove zero), as
    // received, oldest first.
    std::vector<QByteArray> actions;
    int storeCount = 0;
};

// A stand-alone sensor switched to MODBUS RTU. It hears only at protocol::ModbusPortSettings.
struct SimModbusSensor {
    bool present = false;
    bool modbusMode = true; // false once it was switched back to the own protocol
    uint8_t address = protocol::ModbusDefaultSlave;
    uint8_t checkMask = protocol::DefaultAddressCheckMask;
    uint16_t nativeSwitchValue = protocol::DefaultNativeSwitchValue;
    // Holding registers besides 3000 (built from the address) and 3012.
    std::map<uint16_t, uint16_t> registers;
    // Every register write it accepted, broadcast or not: (register, value).
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    // Alone on its line, it answers a read sent to address 0 as if it were sent to its own address.
    bool answersReadsAtZero = false;
    // The device whose unit (slot 0) this sensor is: switched back to the own protocol, that unit
    // answers again. -1: none.
    int nativeDevice = -1;
};

// The analysers on one line: up to 16 devices with slots 0 to 5, the display/communication module that
// carries tunnelled frames, a unit that speaks 5-byte frames (the analogue-output module) and a MODBUS
// sensor. A scenario is set up by filling these members; commands the model does not know, or whose
// answer a scenario wants to shape, are added with setHandler.
class SimModel {
public:
    static constexpr int DeviceCount = 16;
    static constexpr int SlotCount = 6;

    // A handler returns the answer to a frame, or nothing for silence. lineSettings is the serial
    // settings text in force, empty over TCP.
    using Handler = std::function<std::optional<QByteArray>(SimModel& model, const QByteArray& frame,
                                                            const QString& lineSettings)>;

    SimUnit& unit(int device, int slot) { return units_.at(device).at(slot); }
    const SimUnit& unit(int device, int slot) const { return units_.at(device).at(slot); }
    // Makes the unit at device and slot present and returns it.
    SimUnit& addUnit(int device, int slot);

    void setCell(int device, int slot, int cell, Cell bytes, int memoryType = 0);
    Cell cell(int device, int slot, int cell, int memoryType = 0) const;

    // Byte that cells never written read as (0xFF: an unknown cell answers, it does not stay silent).
    uint8_t fill = 0xFF;

    bool displayModulePresent = false;
    // The 5-byte unit answers every 5-byte frame with its echo, directly or through the tunnel.
    bool shortUnitPresent = false;
    std::vector<QByteArray> shortFrames; // 5-byte frames it received (tunnelled ones too)

    SimModbusSensor modbus;

    // Adds or replaces the handling of a native command code (frames of 8 bytes).
    void setHandler(uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }

    // The answers. lineSettings is empty over TCP.
    std::optional<QByteArray> answerNative(const QByteArray& frame, const QString& lineSettings);
    // The answer of the model itself, as if no handler were set (a handler may fall back on it).
    std::optional<QByteArray> answerBuiltIn(const QByteArray& frame, const QString& lineSettings);
    std::optional<QByteArray> answerShort(const QByteArray& frame);
    std::optional<QByteArray> answerModbus(const QByteArray& frame);

    // CRC-16/MODBUS computed bit by bit (the program uses a table; the two must agree).
    static uint16_t Crc16(const QByteArray& bytes);

private:
    std::optional<QByteArray> answerUnit(SimUnit& unit, const QByteArray& frame);
    std::optional<QByteArray> answerTunnel(const QByteArray& frame);

    std::array<std::array<SimUnit, SlotCount>, DeviceCount> units_{};
    std::map<uint8_t, Handler> handlers_;
};

// True when a unit set to one serial settings text hears a line set to the other: same speed and stop
// bits ("9600,E,8,1" and "9600,N,8,1" match on a pseudo-terminal).
bool SameLineSettings(const QString& a, const QString& b);

} // namespace tervo::sim
