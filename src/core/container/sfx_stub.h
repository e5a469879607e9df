#pragma once
// The stub programs written in front of self-extracting containers, one per system they run on,
// each carried as one gzip member that expands to exactly kSfxStubSize bytes.
#include "core/config/setting_codes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;

// The compressed stub for `target`; empty when this build carries none.
std::span<const std::uint8_t> SfxStubMember(SfxTarget target);

// Replaces the source of the stub for `target` (tests use a stand-in of the right size); an
// empty function restores the built-in one.
void SetSfxStubSource(SfxTarget target, std::function<std::vector<std::uint8_t>()> source);

// Writes the compressed stub for `target` to `path`, replacing it; reports 2561 with
// "WriteSfxStub()".
bool WriteSfxStub(Host& host, std::string_view path, SfxTarget target);

// Appends the expanded stub for `target` to an open file; false when there is no such stub or it
// does not expand to exactly kSfxStubSize bytes.
bool AppendSfxStub(int fd, SfxTarget target);

} // namespace vaultine
