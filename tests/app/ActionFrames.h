#pragma once

// What the frames of a window's action do to the unit: which of them change it, and which cells they
// write.

#include "link/Commands.h"

#include <QByteArray>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace tervo::test {

// Whether the frame changes something in the unit (a lost one must be told). Frames carried on to a
// sub-bus sensor, a module behind the display module or the display module itself count by what they
// carry.
inline bool ChangesTheUnit(const QByteArray& frame) {
    const auto byte = [&frame](int i) { return i < frame.size() ? static_cast<uint8_t>(frame.at(i)) : uint8_t{0}; };
    if (frame.isEmpty())
        return false;
    switch (byte(0)) {
    case CommandCode::StoreSettings:
    case CommandCode::ZeroChannel:
    case CommandCode::CalibrateChannel:
    case CommandCode::CalibratePoint1:
    case CommandCode::CalibratePoint2:
    case CommandCode::ForceOutput:
    case CommandCode::WriteByte:
    case CommandCode::WriteWord:
    case CommandCode::WriteCell:
    case CommandCode::RemoveZero:
    case CommandCode::SetClock:
        return true;
    case CommandCode::SubBusPassThrough:
        // [15, address, sensor, operation, bank, register, ...]: all but a register read (operation 5).
        return byte(3) != 5;
    case CommandCode::TunnelFrame: {
        // [14, 9, 0, command, address, bytes 2 to 4 of the carried frame]: what the carried frame does.
        // Zeros after the module's address are the probe for a module, which carries nothing.
        const QByteArray carried = frame.mid(2);
        return carried.count('\0') != carried.size() && ChangesTheUnit(frame.mid(3));
    }
    case CommandCode::DisplayModuleCommand:
        // [13, sub-command, ...]: all but the status (9) and the reads of the screen and the clock (17).
        return byte(1) != 9 && byte(1) != 17;
    default:
        return false;
    }
}

inline bool IsCellWrite(uint8_t command) {
    return command == CommandCode::WriteByte || command == CommandCode::WriteWord || command == CommandCode::WriteCell;
}

// The cells written by the frames, by slot and cell.
inline std::set<std::pair<int, int>> WrittenCells(const std::vector<QByteArray>& frames) {
    std::set<std::pair<int, int>> cells;
    for (const QByteArray& f : frames) {
        if (f.size() >= 4 && IsCellWrite(static_cast<uint8_t>(f.at(0))))
            cells.insert({static_cast<uint8_t>(f.at(1)) & 0x0F,
                          static_cast<uint8_t>(f.at(2)) | (static_cast<uint8_t>(f.at(3)) << 8)});
    }
    return cells;
}

} // namespace tervo::test
