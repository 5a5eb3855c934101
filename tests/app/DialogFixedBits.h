#pragma once

// The bits some dialogs' saves set whatever the unit held: a save with no edit changes them, as the
// unit expects. The generic tests that judge a no-edit save through a dialog leave them out.

#include <array>
#include <cstdint>

namespace tervo::test {

// Bits a dialog's save sets whatever the unit held, as the unit expects them: the dialog, which cells
// and byte, the bits and the value they take, and the byte held that keeps them as they were (-1:
// none).
struct FixedBits {
    const char* dialog;
    bool (*cell)(int cell);
    int byte;
    uint8_t mask;
    uint8_t value;
    int keptWhenHeld;
    const char* why;
};

inline bool SerialNumberCell(int cell) {
    return cell == 3;
}

// Byte 0 of a channel's descriptor (block cell 0 of channels 0 to 15).
inline bool ChannelDescriptorCell(int cell) {
    return cell >= 256 && cell < 512 && (cell - 256) % 16 == 0;
}

// A channel without a sensor (type byte 255) has none to switch on: saved with no edit, its type byte
// stays 255 (with the inactive bit cleared it would read as a sensor of code 0xBF).
inline constexpr int NoSensorByte = 255;

inline constexpr std::array<FixedBits, 4> FixedByTheDialog{{
    {"diaSerialFolka", SerialNumberCell, 3, 0xFF, 0x00, -1,
     "a sensor unit's serial number is three bytes; the fourth is written as 0"},
    {"diaSensorTemp", ChannelDescriptorCell, 0, 0x40, 0x00, NoSensorByte, "a sensor chosen and saved switches its channel on"},
    {"diaSensorPress", ChannelDescriptorCell, 0, 0x40, 0x00, NoSensorByte, "a sensor chosen and saved switches its channel on"},
    {"diaSensorPressAbs", ChannelDescriptorCell, 0, 0x40, 0x00, NoSensorByte,
     "a sensor chosen and saved switches its channel on"},
}};

} // namespace tervo::test
