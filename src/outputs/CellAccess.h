#pragma once

// Small helpers the output and relay sequences share: a cell read that reports failure, and the
// OperationBusy flag held for the length of a save.

#include <array>
#include <cstdint>

namespace tervo {

class AppContext;

// Reads a settings cell; false (data untouched) when the exchange failed.
bool ReadOutputCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data);
// True when the last exchange got a valid answer.
bool LinkAnswered(AppContext& ctx);

} // namespace tervo
