#pragma once

// Private to src/link, the main window and the tests (see link/LinkState.h).
#ifndef TERVO_LINK_INSIDE
#error "link/UnitContext.h is private to src/link: a window talks to the unit it was opened for through its own context, and to another slot of its own device with UnitOverride (link/UnitRoute.h)"
#endif

#include "link/UnitRoute.h"

#include <memory>

namespace tervo {

// A context of the program's that talks to one unit, whoever runs it: the link's own sequences name
// the units they speak to with it (the clock and version checks read the central unit of a device).
// No record of failed reads: nothing of a window is written from it.
class UnitContext {
public:
    UnitContext(AppContext& ctx, const Unit& unit);
    ~UnitContext();
    UnitContext(const UnitContext&) = delete;
    UnitContext& operator=(const UnitContext&) = delete;
    operator AppContext&() { return *ctx_; }

private:
    std::unique_ptr<UnitOverride::Mark> mark_;
    std::unique_ptr<AppContext> ctx_;
};

} // namespace tervo
