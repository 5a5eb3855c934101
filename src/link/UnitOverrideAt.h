#pragma once

// Private to src/link, the main window and the tests (see link/LinkState.h).
#ifndef TERVO_LINK_INSIDE
#error "link/UnitOverrideAt.h is private to src/link: a window turns to another slot of its own device with UnitOverride (link/UnitRoute.h)"
#endif

#include "link/UnitRoute.h"

namespace tervo {

// A UnitOverride that may name a unit on any device of the line: the link's own sequences and the
// tests, which stand in for the opener that chose the unit.
class UnitOverrideAt : public UnitOverride {
public:
    UnitOverrideAt(AppContext& ctx, const Unit& unit, std::optional<uint8_t> answerSlot = std::nullopt)
        : UnitOverride(ctx, unit, answerSlot) {}
};

} // namespace tervo
