#pragma once
// Entry headers of the predecessor format family, read into the common record.
#include "core/container/entry_header.h"

#include <ctime>
#include <span>

namespace vaultine {

// The four markers at body offset 0, in the order the recogniser tries them.
inline constexpr const char* kLegacyMarkers[4] = {"-DES-", "-DE2-", "-DE3-", "-SRT-"};

// Fills `header` from a legacy body; false when its name does not fit the body.
bool ParseLegacyBody(std::span<const std::uint8_t> body, EntryHeader& header);

// The stored time rule: the local hour moves back six hours and the date stays as it is.
std::tm ShiftLegacyHour(std::tm local);

} // namespace vaultine
