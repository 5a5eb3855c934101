#pragma once

#include <cstdint>

namespace tervo {

// One unit on the link: its device on the network, its slot (0 the unit itself, 1 to 3 its modules,
// 4 and 5 the sensors of its sub-bus) and the frame address made of them.
struct Unit {
    uint8_t device = 0;
    uint8_t slot = 0;
    uint8_t address = 0;
    friend bool operator==(const Unit&, const Unit&) = default;
};

// The unit at a device and slot (address device * 16 + slot).
constexpr Unit UnitAt(int device, int slot) {
    return {static_cast<uint8_t>(device), static_cast<uint8_t>(slot), static_cast<uint8_t>(device * 16 + slot)};
}

} // namespace tervo
