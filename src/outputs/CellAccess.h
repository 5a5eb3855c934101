#pragma once

// A cell read that reports failure, shared by the output and relay sequences.

#include <array>
#include <cstdint>

namespace tervo {

class AppContext;

// Reads a settings cell; false (data untouched) when the exchange failed.
[[nodiscard]] bool ReadOutputCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data);

} // namespace tervo
