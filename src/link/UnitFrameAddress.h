#pragma once

#include <cstdint>

namespace tervo {

class AppContext;
class UnitFrameAddress;

UnitFrameAddress UnitAddress(AppContext& ctx);
UnitFrameAddress CentralUnitAddress(AppContext& ctx);

// The frame address of a unit a context may talk to: its own unit (UnitAddress), or the central unit
// of its own device (CentralUnitAddress). Only the link makes one, so a window's frame goes to the unit
// it was opened for, never to an address it computed or wrote as a number (SendFrame takes no plain
// number outside the link). It reads as the address byte wherever a number is wanted.
class UnitFrameAddress {
public:
    constexpr operator uint8_t() const { return byte_; }

private:
    constexpr explicit UnitFrameAddress(uint8_t byte) : byte_(byte) {}
    friend UnitFrameAddress UnitAddress(AppContext& ctx);
    friend UnitFrameAddress CentralUnitAddress(AppContext& ctx);

    uint8_t byte_ = 0;
};

} // namespace tervo
