#pragma once

#include <cstdint>

namespace tervo {

// One unit on the link: its device on the network and its slot (0 the unit itself, 1 to 3 its
// modules, 4 and 5 the sensors of its sub-bus, 15 the sub-bus itself). The frame address is made of
// them and nothing else, so a unit never names one place and sends to another.
struct Unit {
    uint8_t device = 0;
    uint8_t slot = 0;
    // The frame address: device * 16 + slot.
    constexpr uint8_t address() const { return static_cast<uint8_t>(device * 16 + slot); }
    friend bool operator==(const Unit&, const Unit&) = default;
};

// The unit at a device and slot.
constexpr Unit UnitAt(int device, int slot) {
    return {static_cast<uint8_t>(device), static_cast<uint8_t>(slot)};
}

// The unit a frame address names.
constexpr Unit UnitOfAddress(uint8_t address) {
    return UnitAt(address >> 4, address & 0x0F);
}

} // namespace tervo
