#pragma once

#include "link/ProtocolChoices.h"
#include "CellMap.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tervo::sim {

// Four bytes of a unit's memory cell, in the order they travel in a frame.

// The cell of an unsigned 32-bit number, low byte first.
constexpr Cell CellOf(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// A signed 16-bit figure stored plus 32768, low byte first, then bytes 2 and 3 as given.
constexpr Cell S16(int v, uint8_t d2 = 0, uint8_t d3 = 0) {
    const int s = v + 32768;
    return {static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>((s >> 8) & 0xFF), d2, d3};
}

// A signed 24-bit figure stored plus 8388608, low byte first, then byte 3 as given.
constexpr Cell S24(int32_t v, uint8_t last = 0) {
    const uint32_t s = static_cast<uint32_t>(v + 8388608);
    return {static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>((s >> 8) & 0xFF), static_cast<uint8_t>((s >> 16) & 0xFF),
            last};
}

// A measuring range: minimum and maximum, each a signed 16-bit figure stored plus 32768.
constexpr Cell RangeCell(int minimum, int maximum) {
    const Cell lo = S16(minimum);
    const Cell hi = S16(maximum);
    return {lo[0], lo[1], hi[0], hi[1]};
}

// A live channel, read with commands 1 (signal) and 2 (value). Each figure is a list that the unit
// steps through, one entry per read of its command, starting over after the last: one entry keeps the
// reading still, several make it change while the program polls. An empty list reads as the fill.
struct SimChannel {
    std::vector<int32_t> signal{};       // command 1: data bytes 0 to 2, plus 8388608; data byte 3 is 0
    std::vector<int32_t> value{};        // command 2: data bytes 0 and 1, plus 32768
    std::vector<int32_t> secondSignal{}; // command 2: data bytes 2 to 4, plus 8388608 (the normalised signal)
    size_t signalReads = 0;
    size_t valueReads = 0;
};

// One unit of the native protocol at a device and slot: the central unit or a stand-alone analyser at
// slot 0, plug-in modules at slots 1 to 3.
//
// Its memories: a command-17 read [17, A, n low, n high, memory type] names a 4-byte cell n of the
// memory type, or, in a memory addressed by byte (byteMemories, such as the infrared module's bank 3),
// the byte address n; such a read answers the bytes from n on, as many as the 8-byte answer holds.
// Writes (16, 18, 19) go to the cells of memory type 0. A 256-byte block read (command 12) gives 64
// cells of memory type 0 from the cell named, or, on a unit with a block memory (a serial EEPROM of
// 128-byte blocks, such as a data logger's), the two blocks from the block named.
struct SimUnit {
    bool present = false;
    // The serial settings the unit hears at ("115200,N,8,1"); frames sent at other settings go unheard.
    // Over TCP the unit always hears.
    QString lineSettings = QStringLiteral("115200,N,8,1");
    // Cells by (memory type, cell number). A cell never written reads as the model's fill byte.
    CellMap cells;
    // Memories addressed by byte, by memory type; bytes past the end read as the model's fill byte.
    std::map<int, QByteArray> byteMemories;
    // The block memory read by command 12; empty: command 12 reads the cells of memory type 0.
    QByteArray blockMemory;
    // Live channels by channel number (commands 1 and 2).
    std::map<int, SimChannel> channels;
    // Answers of commands 1, 2 and 11 by (command, channel or code), used where no channel is set.
    CellMap readings;
    // Byte 6 of the result read's answer at slot 0 (command 11): the decimals of a variable, by code.
    // A code not named answers 0 there.
    std::map<int, uint8_t> resultDecimals;
    // Bytes 4 to 7 of the status answer (command 9 with sub-command 1): at slot 0 the work mode or
    // track, the phase, the output bits and the status bits. A module's byte 4 stays its sub-code.
    std::array<uint8_t, 4> status{};
    // Frames of the commands that act at once (0 store, 5 zero, 6 to 8 calibrate, 20 remove zero), as
    // received, oldest first.
    std::vector<QByteArray> actions;
    int storeCount = 0;
    // The stored memory, what the unit reloads at a power cycle: its cells as they stood before the
    // program first changed one, from then on as the last store command left them. Empty until then,
    // so that the cells a test sets up are what the unit has stored.
    std::optional<CellMap> stored;
    // The type code the unit identifies with (-1 unknown); it decides which writes go straight through.
    int type = -1;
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
    static constexpr int BlockBytes = 128; // a block of a unit's block memory

    // A handler returns the answer to a frame, or nothing for silence. lineSettings is the serial
    // settings text in force, empty over TCP.
    using Handler = std::function<std::optional<QByteArray>(SimModel& model, const QByteArray& frame,
                                                            const QString& lineSettings)>;

    SimUnit& unit(int device, int slot) { return units_.at(device).at(slot); }
    const SimUnit& unit(int device, int slot) const { return units_.at(device).at(slot); }
    // Makes the unit at device and slot present and returns it.
    SimUnit& addUnit(int device, int slot);

    // Sets a cell in the working memory and in the stored memory alike (a unit set up that way).
    void setCell(int device, int slot, int cell, Cell bytes, int memoryType = 0);
    // The unit changes a cell of memory type 0 itself, as a write would (after a calibration command):
    // the working memory takes it, the stored memory only for a cell the unit keeps at once.
    void changeCell(int device, int slot, int cell, Cell bytes);
    // A cell of the working memory: what the unit answers now.
    Cell cell(int device, int slot, int cell, int memoryType = 0) const;
    // A cell of the stored memory: what the unit answers after a power cycle.
    Cell storedCell(int device, int slot, int cell, int memoryType = 0) const;
    // Switches the units of the device (-1: every device) off and on: each reloads its working memory
    // from its stored memory, and what was written but not stored is gone.
    void powerCycle(int device = -1);
    // Writes bytes into a memory addressed by byte, from the address on; the memory type becomes one.
    void setBytes(int device, int slot, int memoryType, int address, const QByteArray& bytes);
    // count bytes of such a memory from the address on.
    QByteArray bytes(int device, int slot, int memoryType, int address, int count) const;

    // Byte that cells never written read as (0xFF: an unknown cell answers, it does not stay silent).
    uint8_t fill = 0xFF;
    // Every unit calibrates its temperature channels on command 6 and the NTC remove-zero frame
    // (CalibrateNtcChannels); the effects are listed in SimModel.cpp.
    bool calibratesNtcChannels = false;

    bool displayModulePresent = false;
    // The 5-byte unit answers every 5-byte frame with its echo, directly or through the tunnel.
    bool shortUnitPresent = false;
    std::vector<QByteArray> shortFrames; // 5-byte frames it received (tunnelled ones too)
    // Shapes the 5-byte unit's answer (its memory commands); without it, or when it gives nothing,
    // the unit echoes the frame.
    std::function<std::optional<QByteArray>(SimModel& model, const QByteArray& frame)> shortHandler;
    // The 5-byte unit's byte-addressed memory (the analogue-output module's calibration points).
    QByteArray shortMemory;

    SimModbusSensor modbus;

    // Adds or replaces the handling of a native command code (frames of 8 bytes).
    void setHandler(uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }
    // The handling of a command code set so far (a new handler may pass on what it does not answer);
    // empty when none is set.
    Handler handler(uint8_t command) const {
        const auto h = handlers_.find(command);
        return h != handlers_.end() ? h->second : Handler();
    }

    // The answers. lineSettings is empty over TCP.
    std::optional<QByteArray> answerNative(const QByteArray& frame, const QString& lineSettings);
    // The answer of the model itself, as if no handler were set (a handler may fall back on it).
    std::optional<QByteArray> answerBuiltIn(const QByteArray& frame, const QString& lineSettings);
    // A handler of some frames of a command (one unit's live channels) that passes the others on to
    // the handling set before it (before), so that the units a scenario sets up one after the other
    // each keep answering.
    using PassingHandler = std::function<std::optional<QByteArray>(
        SimModel& model, const QByteArray& frame, const QString& lineSettings, const Handler& before)>;
    void setHandlerInFront(uint8_t command, PassingHandler handler) {
        setHandler(command, [handler = std::move(handler), before = this->handler(command)](
                                SimModel& model, const QByteArray& frame, const QString& lineSettings) {
            return handler(model, frame, lineSettings, before);
        });
    }
    // What the handling set before a handler answers, or the model itself without one.
    std::optional<QByteArray> passOn(const Handler& before, const QByteArray& frame, const QString& lineSettings) {
        return before ? before(*this, frame, lineSettings) : answerBuiltIn(frame, lineSettings);
    }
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
