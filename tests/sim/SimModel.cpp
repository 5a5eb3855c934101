#include "SimModel.h"

#include <QStringView>

#include <algorithm>

namespace tervo::sim {

namespace {

// The cell of a central unit or a stand-alone analyser whose bytes, written one at a time, start a
// test of its outputs.
constexpr int OutputTestCell = 15;

uint8_t SimModelAt(const QByteArray& bytes, int i) {
    return static_cast<uint8_t>(bytes.at(i));
}

QByteArray WithCrc(QByteArray bytes) {
    const uint16_t crc = SimModel::Crc16(bytes);
    bytes.append(static_cast<char>(crc & 0xFF));
    bytes.append(static_cast<char>(crc >> 8));
    return bytes;
}

// count bytes of a memory from the address on; bytes past its end read as fill.
QByteArray ByteRange(const QByteArray& memory, qsizetype from, qsizetype count, uint8_t fill) {
    QByteArray out(count, static_cast<char>(fill));
    for (qsizetype i = 0; i < count && from + i < memory.size(); ++i)
        if (from + i >= 0)
            out[i] = memory.at(from + i);
    return out;
}

// The low bytes of value + bias, low byte first.
QByteArray Biased(int32_t value, int32_t bias, int bytes) {
    const auto raw = static_cast<uint32_t>(value + bias);
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((raw >> (8 * i)) & 0xFF));
    return out;
}

// The entry of a channel's list for the read of that number, or nothing when the list is empty.
std::optional<int32_t> Next(const std::vector<int32_t>& list, size_t reads) {
    if (list.empty())
        return std::nullopt;
    return list[reads % list.size()];
}

// The data bytes of a live channel's answer to command 1 (signal) or 2 (value and second signal).
QByteArray ChannelData(SimChannel& c, uint8_t command, uint8_t fill) {
    const QByteArray none4(4, static_cast<char>(fill));
    if (command == 1) {
        const auto signal = Next(c.signal, c.signalReads++);
        return signal ? Biased(*signal, 8388608, 3) + QByteArray(1, '\0') : none4;
    }
    const auto value = Next(c.value, c.valueReads);
    const auto second = Next(c.secondSignal, c.valueReads);
    ++c.valueReads;
    return (value ? Biased(*value, 32768, 2) : none4.left(2)) +
           (second ? Biased(*second, 8388608, 3) : none4.left(3));
}

QByteArray ModbusException(uint8_t address, uint8_t function, uint8_t code) {
    QByteArray a;
    a.append(static_cast<char>(address));
    a.append(static_cast<char>(function | 0x80));
    a.append(static_cast<char>(code));
    return WithCrc(a);
}

// The writes a unit keeps at once, without a store command: those the program sends without one.
// This is the one list of them.
// - Every unit: its serial number (cell 3).
// - Calibration runs: the date (cell 1), the active points (from cell 20, or 460 on a stand-alone
//   analyser, 11 cells each of concentration and signals: cells 20 to 30, 40 to 50 and 80 to 90 on a
//   module, 460 to 500 on a stand-alone analyser), the factory points (100 to 150 on a module, 160 to
//   230 on a stand-alone analyser), the factory curve (512 to 767) and the active curve (768 to 1023),
//   on infrared modules (types 16 to 22) and stand-alone analysers (types 40 to 47).
// - Infrared modules: the zero shift (cell 60) and the zero gas (cell 264).
// - Quarel-generation infrared modules (types 21 and 22): every write; the module confirms each write
//   by its echo and keeps it (the NTC sensor type among them).
// - A central unit's external inputs (cells 158 to 165) and the voltage/current flags in the channel
//   descriptors (256 + 16 x channel, channels 0 to 7) of the module in slot 3 they take their signal from.
bool WritesStraightThrough(const SimUnit& u, int slot, int cell) {
    const auto in = [cell](int first, int last) { return cell >= first && cell <= last; };
    if (cell == 3)
        return true;
    const bool infrared = slot != 0 && u.type >= 16 && u.type <= 22;
    const bool standalone = slot == 0 && u.type >= 40 && u.type <= 47;
    if (infrared && (u.type == 21 || u.type == 22))
        return true;
    if (infrared && (cell == 1 || in(20, 30) || in(40, 50) || in(80, 90) || in(100, 150) || in(512, 1023) ||
                     cell == 60 || cell == 264))
        return true;
    // The zero-shift dialog writes the zero shift (60) and zero gas (264) of a stand-alone analyser
    // without a store command, as it does for an infrared module.
    if (standalone && (cell == 1 || in(460, 500) || in(160, 230) || in(512, 1023) || cell == 60 || cell == 264))
        return true;
    if (slot == 0 && !standalone && in(158, 165))
        return true;
    // A central unit's cross-sensitivity matrix: the reference and the three signals (block cells 2 and
    // 5 to 7) of the toxic channels 2, 3 and 9, which its dialog writes without a store command.
    if (slot == 0 && !standalone) {
        for (const int channel : {2, 3, 9}) {
            const int k = cell - (256 + 16 * channel);
            if (k == 2 || (k >= 5 && k <= 7))
                return true;
        }
    }
    // The sensor condition during zeroing of units of types 28 and 30, written at once from the main
    // settings and confirmed by its read-back.
    if (slot == 0 && (u.type == 28 || u.type == 30) && cell == 13)
        return true;
    // Electrochemical modules (types 32 to 39): the backup area (cells 512 to 867), which the block
    // copy after a zeroing and the factory backup write without a store command.
    if (slot != 0 && u.type >= 32 && u.type <= 39 && in(512, 867))
        return true;
    return slot == 3 && in(256, 256 + 7 * 16) && (cell - 256) % 16 == 0;
}

Cell SignalCell(int32_t signal) {
    const auto raw = static_cast<uint32_t>(signal + 8388608);
    return {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw >> 16), 0};
}

// What a unit changes in its own cells on a command besides answering it; the one list of such
// effects.
// - Electrochemical modules (types 32 to 39), on the channel ch of the frame: calibrate (command 6)
//   puts the frame's reference into the reference cell (258 + 16 x ch) and the channel's present
//   signal into the calibration signal (261 + 16 x ch); zero (command 5) puts the present signal into
//   the zero signal (265 + 16 x ch); remove zero (command 20) sets the zero signal to 0. The module
//   keeps them at once: the program sends no store command after these commands. A channel without
//   a live signal changes nothing.
// - With ntc (CalibrateNtcChannels), every other unit's temperature channel c: command 6 puts the
//   frame's reference resistance into the reference cell (258 + 16 c) and the channel's present signal
//   into the signal cell (261 + 16 c), when the channel has a live signal; a remove-zero frame with
//   protocol::NtcZeroRemovalMarker in byte 6 sets the zero signal (265 + 16 c) to 0. These change the
//   working memory as a write would: the unit keeps them once they are stored.
void ApplyCommandEffects(SimUnit& u, int slot, const QByteArray& frame, bool ntc) {
    const uint8_t command = SimModelAt(frame, 0);
    const int channel = SimModelAt(frame, 2);
    const int block = 256 + 16 * channel;
    const auto c = u.channels.find(channel);
    const std::optional<Cell> present = c != u.channels.end() && !c->second.signal.empty()
                                            ? std::optional<Cell>(SignalCell(c->second.signal.front()))
                                            : std::nullopt;
    const auto set = [&u, slot](int number, Cell bytes, bool kept) {
        if (!u.stored)
            u.stored = u.cells;
        u.cells[{0, number}] = bytes;
        if (kept || WritesStraightThrough(u, slot, number))
            (*u.stored)[{0, number}] = bytes;
    };
    if (slot != 0 && u.type >= 32 && u.type <= 39) {
        if (!present)
            return;
        if (command == 6) {
            set(block + 2, {SimModelAt(frame, 3), SimModelAt(frame, 4), 0, 0}, true);
            set(block + 5, *present, true);
        } else if (command == 5) {
            set(block + 9, *present, true);
        } else if (command == 20) {
            set(block + 9, SignalCell(0), true);
        }
        return;
    }
    if (!ntc)
        return;
    if (command == 6 && present) {
        set(block + 2, {SimModelAt(frame, 3), SimModelAt(frame, 4), 0, 0}, false);
        set(block + 5, *present, false);
    } else if (command == 20 && SimModelAt(frame, 6) == protocol::NtcZeroRemovalMarker) {
        set(block + 9, SignalCell(0), false);
    }
}

} // namespace

bool SameLineSettings(const QString& a, const QString& b) {
    // A pseudo-terminal keeps the speed and stop bits the program sets but always reports 8 data bits
    // without parity, so only the speed and the stop bits tell two settings apart.
    // Every frame asks it of each unit on the line: the fields are compared in place, not split off.
    const auto fields = [](QStringView s, QStringView (&out)[4]) {
        qsizetype from = 0;
        for (int i = 0; i < 4; ++i) {
            const qsizetype comma = s.indexOf(u',', from);
            if ((comma < 0) != (i == 3))
                return false; // not four fields
            out[i] = s.mid(from, comma < 0 ? s.size() - from : comma - from).trimmed();
            from = comma + 1;
        }
        return true;
    };
    QStringView x[4], y[4];
    return fields(a, x) && fields(b, y) && x[0] == y[0] && x[3] == y[3];
}

SimUnit& SimModel::addUnit(int device, int slot) {
    SimUnit& u = unit(device, slot);
    u.present = true;
    return u;
}

void SimModel::setCell(int device, int slot, int cell, Cell bytes, int memoryType) {
    SimUnit& u = unit(device, slot);
    u.cells[{memoryType, cell}] = bytes;
    if (u.stored)
        (*u.stored)[{memoryType, cell}] = bytes;
}

void SimModel::changeCell(int device, int slot, int cell, Cell bytes) {
    SimUnit& u = unit(device, slot);
    if (!u.stored)
        u.stored = u.cells;
    u.cells[{0, cell}] = bytes;
    if (WritesStraightThrough(u, slot, cell))
        (*u.stored)[{0, cell}] = bytes;
}

Cell SimModel::storedCell(int device, int slot, int cell, int memoryType) const {
    const SimUnit& u = unit(device, slot);
    const auto& memory = u.stored ? *u.stored : u.cells;
    const auto it = memory.find({memoryType, cell});
    if (it != memory.end())
        return it->second;
    return Cell{fill, fill, fill, fill};
}

void SimModel::powerCycle(int device) {
    for (int d = 0; d < DeviceCount; ++d) {
        if (device >= 0 && d != device)
            continue;
        for (SimUnit& u : units_.at(d))
            if (u.stored)
                u.cells = *u.stored;
    }
}

Cell SimModel::cell(int device, int slot, int cell, int memoryType) const {
    const SimUnit& u = unit(device, slot);
    const auto it = u.cells.find({memoryType, cell});
    if (it != u.cells.end())
        return it->second;
    return Cell{fill, fill, fill, fill};
}

void SimModel::setBytes(int device, int slot, int memoryType, int address, const QByteArray& bytes) {
    QByteArray& memory = unit(device, slot).byteMemories[memoryType];
    if (memory.size() < address + bytes.size())
        memory.append(QByteArray(address + bytes.size() - memory.size(), static_cast<char>(fill)));
    memory.replace(address, bytes.size(), bytes);
}

QByteArray SimModel::bytes(int device, int slot, int memoryType, int address, int count) const {
    const SimUnit& u = unit(device, slot);
    const auto it = u.byteMemories.find(memoryType);
    return ByteRange(it != u.byteMemories.end() ? it->second : QByteArray(), address, count, fill);
}

uint16_t SimModel::Crc16(const QByteArray& bytes) {
    uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::optional<QByteArray> SimModel::answerNative(const QByteArray& frame, const QString& lineSettings) {
    if (frame.size() != 8)
        return std::nullopt;
    const uint8_t command = SimModelAt(frame, 0);
    if (const auto h = handlers_.find(command); h != handlers_.end())
        return h->second(*this, frame, lineSettings);
    return answerBuiltIn(frame, lineSettings);
}

std::optional<QByteArray> SimModel::answerBuiltIn(const QByteArray& frame, const QString& lineSettings) {
    if (frame.size() != 8)
        return std::nullopt;
    const uint8_t command = SimModelAt(frame, 0);
    const uint8_t address = SimModelAt(frame, 1);
    if (command == protocol::TunnelCommand && address == protocol::TunnelModuleAddress)
        return answerTunnel(frame);
    const int device = address >> 4;
    const int slot = address & 0x0F;
    if (slot >= SlotCount)
        return std::nullopt;
    SimUnit& u = unit(device, slot);
    if (!u.present)
        return std::nullopt;
    if (!lineSettings.isEmpty() && !SameLineSettings(lineSettings, u.lineSettings))
        return std::nullopt;
    return answerUnit(u, frame);
}

std::optional<QByteArray> SimModel::answerUnit(SimUnit& u, const QByteArray& frame) {
    const uint8_t command = SimModelAt(frame, 0);
    const uint8_t address = SimModelAt(frame, 1);
    const bool module = (address & 0x0F) != 0;
    const int slot = address & 0x0F;
    const int cellNumber = SimModelAt(frame, 2) | (SimModelAt(frame, 3) << 8);

    // A central unit answers [command, address, data ...]; a module leaves the address out. Data bytes
    // that do not fit into the 8 bytes are left out, missing ones are 0.
    const int dataAt = module ? 1 : 2;
    const auto withBytes = [&](const QByteArray& d) {
        QByteArray a(8, 0);
        a[0] = static_cast<char>(command);
        if (!module)
            a[1] = static_cast<char>(address);
        a.replace(dataAt, std::min<qsizetype>(d.size(), 8 - dataAt), d.left(8 - dataAt));
        return a;
    };
    const auto withData = [&](const Cell& d) {
        return withBytes(QByteArray(reinterpret_cast<const char*>(d.data()), 4));
    };
    const auto echo = [&] {
        if (!module)
            return frame;
        QByteArray a;
        a.append(static_cast<char>(command));
        a.append(frame.mid(2));
        a.append('\0');
        return a;
    };
    // A write changes the working memory; the stored memory keeps what the unit held before the
    // program's first write, and takes the cells the unit keeps at once.
    const auto written = [&](int number) {
        if (WritesStraightThrough(u, slot, number))
            (*u.stored)[{0, number}] = u.cells.at({0, number});
    };
    const auto cellRef = [&](int memoryType, int number) -> Cell& {
        if (!u.stored)
            u.stored = u.cells;
        auto it = u.cells.find({memoryType, number});
        if (it == u.cells.end())
            it = u.cells.emplace(std::pair{memoryType, number}, Cell{fill, fill, fill, fill}).first;
        return it->second;
    };
    const auto cellValue = [&](int memoryType, int number) {
        const auto it = u.cells.find({memoryType, number});
        return it != u.cells.end() ? it->second : Cell{fill, fill, fill, fill};
    };

    switch (command) {
    case 17: {
        const auto bytes = u.byteMemories.find(SimModelAt(frame, 4));
        if (bytes != u.byteMemories.end())
            return withBytes(ByteRange(bytes->second, cellNumber, 8 - dataAt, fill));
        return withData(cellValue(SimModelAt(frame, 4), cellNumber));
    }
    case 16: {
        const int offset = SimModelAt(frame, 4);
        if (offset > 3)
            return std::nullopt;
        // A byte written into cell 15 of a central unit or a stand-alone analyser starts a test of one
        // of its outputs, which the unit ends by itself: the cell keeps what it held, so a store made
        // while the test runs does not make the test's byte a setting the unit comes back with.
        if (!module && cellNumber == OutputTestCell)
            return echo();
        cellRef(0, cellNumber)[offset] = SimModelAt(frame, 5);
        written(cellNumber);
        return echo();
    }
    case 18: {
        const int offset = SimModelAt(frame, 4);
        if (offset > 2)
            return std::nullopt;
        Cell& c = cellRef(0, cellNumber);
        c[offset] = SimModelAt(frame, 5);
        c[offset + 1] = SimModelAt(frame, 6);
        written(cellNumber);
        return echo();
    }
    case 19:
        cellRef(0, cellNumber) =
            Cell{SimModelAt(frame, 4), SimModelAt(frame, 5), SimModelAt(frame, 6), SimModelAt(frame, 7)};
        written(cellNumber);
        return echo();
    case 12: {
        if (!u.blockMemory.isEmpty())
            return ByteRange(u.blockMemory, cellNumber * qsizetype(BlockBytes), 2 * BlockBytes, fill);
        QByteArray a;
        for (int i = 0; i < 64; ++i) {
            const Cell c = cellValue(0, cellNumber + i);
            a.append(reinterpret_cast<const char*>(c.data()), 4);
        }
        return a;
    }
    case 0:
        u.stored = u.cells;
        ++u.storeCount;
        u.actions.push_back(frame);
        return echo();
    case 5:
    case 6:
    case 7:
    case 8:
    case 20:
        u.actions.push_back(frame);
        ApplyCommandEffects(u, slot, frame, calibratesNtcChannels);
        return echo();
    case 1:
    case 2:
    case 11: {
        if (const auto channel = u.channels.find(SimModelAt(frame, 2));
            command != 11 && channel != u.channels.end())
            return withBytes(ChannelData(channel->second, command, fill));
        const auto it = u.readings.find({command, SimModelAt(frame, 2)});
        QByteArray a = withData(it != u.readings.end() ? it->second : Cell{fill, fill, fill, fill});
        if (const auto decimals = u.resultDecimals.find(SimModelAt(frame, 2));
            command == 11 && !module && decimals != u.resultDecimals.end())
            a[6] = static_cast<char>(decimals->second);
        return a;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> SimModel::answerShort(const QByteArray& frame) {
    if (frame.size() < 5 || frame.size() > 7 || !shortUnitPresent)
        return std::nullopt;
    shortFrames.push_back(frame);
    if (shortHandler) {
        if (auto answer = shortHandler(*this, frame))
            return answer;
    }
    return frame.left(5);
}

std::optional<QByteArray> SimModel::answerTunnel(const QByteArray& frame) {
    if (!displayModulePresent)
        return std::nullopt;
    const auto inner = answerShort(frame.mid(protocol::TunnelInnerOffset, protocol::TunnelInnerLength));
    if (!inner)
        return std::nullopt;
    QByteArray a;
    a.append(static_cast<char>(protocol::TunnelCommand));
    a.append(static_cast<char>(protocol::TunnelModuleAddress));
    a.append('\0');
    a.append(inner->left(protocol::TunnelInnerLength));
    return a;
}

std::optional<QByteArray> SimModel::answerModbus(const QByteArray& frame) {
    SimModbusSensor& s = modbus;
    const qsizetype n = frame.size();
    if (!s.present || !s.modbusMode || n < 4)
        return std::nullopt;
    const uint16_t crc = SimModelAt(frame, n - 2) | (SimModelAt(frame, n - 1) << 8);
    if (Crc16(frame.left(n - 2)) != crc)
        return std::nullopt; // a garbled frame goes unheard
    const uint8_t address = SimModelAt(frame, 0);
    const bool broadcast = address == 0;
    if (!broadcast && address != s.address)
        return std::nullopt;
    const uint8_t function = SimModelAt(frame, 1);

    const auto registerValue = [&](uint16_t reg) -> std::optional<uint16_t> {
        if (reg == protocol::ModbusAddressRegister)
            return static_cast<uint16_t>((s.address << 8) |
                                         protocol::AddressCheckByte(s.address, s.checkMask));
        if (reg == protocol::ModbusProtocolRegister)
            return static_cast<uint16_t>(1);
        const auto it = s.registers.find(reg);
        if (it == s.registers.end())
            return std::nullopt;
        return it->second;
    };

    std::optional<QByteArray> answer;
    if (function == 3 && n == 8) {
        const uint16_t first = (SimModelAt(frame, 2) << 8) | SimModelAt(frame, 3);
        const uint16_t count = (SimModelAt(frame, 4) << 8) | SimModelAt(frame, 5);
        QByteArray a;
        a.append(static_cast<char>(s.address));
        a.append(static_cast<char>(3));
        a.append(static_cast<char>(2 * count));
        bool known = count >= 1 && count <= 125;
        for (uint16_t i = 0; known && i < count; ++i) {
            const auto v = registerValue(static_cast<uint16_t>(first + i));
            known = v.has_value();
            if (known) {
                a.append(static_cast<char>(*v >> 8));
                a.append(static_cast<char>(*v & 0xFF));
            }
        }
        answer = known ? WithCrc(a) : ModbusException(s.address, function, 2);
    } else if (function == 6 && n == 8) {
        const uint16_t reg = (SimModelAt(frame, 2) << 8) | SimModelAt(frame, 3);
        const uint16_t value = (SimModelAt(frame, 4) << 8) | SimModelAt(frame, 5);
        bool switchBack = false;
        if (reg == protocol::ModbusAddressRegister) {
            const uint8_t newAddress = value >> 8;
            const bool valid = newAddress >= 1 && newAddress <= 247 &&
                               (value & 0xFF) == protocol::AddressCheckByte(newAddress, s.checkMask);
            if (valid) {
                s.writes.emplace_back(reg, value);
                answer = frame;
                s.address = newAddress;
            } else {
                answer = ModbusException(s.address, function, 3);
            }
        } else if (reg == protocol::ModbusProtocolRegister) {
            switchBack = value == s.nativeSwitchValue;
            if (switchBack)
                s.writes.emplace_back(reg, value);
            answer = switchBack ? std::optional(frame) : ModbusException(s.address, function, 3);
        } else if (s.registers.count(reg)) {
            s.registers[reg] = value;
            s.writes.emplace_back(reg, value);
            answer = frame;
        } else {
            answer = ModbusException(s.address, function, 2);
        }
        if (switchBack) {
            s.modbusMode = false;
            if (s.nativeDevice >= 0)
                unit(s.nativeDevice, 0).present = true;
        }
    } else {
        answer = ModbusException(s.address, function, 1);
    }
    if (broadcast && !(function == 3 && s.answersReadsAtZero))
        return std::nullopt; // a broadcast is carried out but never answered
    return answer;
}

} // namespace tervo::sim
