#pragma once

#include <cstdint>

namespace vaultine::detail {

// Initial Blowfish P-array and S-boxes, before any key is mixed in.
extern const std::uint32_t kBlowfishPiP[18];
extern const std::uint32_t kBlowfishPiS[4][256];

} // namespace vaultine::detail
