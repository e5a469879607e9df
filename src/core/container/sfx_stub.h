#pragma once
// The stub program written in front of a self-extracting container, carried as one gzip member
// that expands to exactly kSfxStubSize bytes.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;

// The compressed stub; empty when this build carries none.
std::span<const std::uint8_t> SfxStubMember();

// Replaces the stub's source (tests use a stand-in of the right size); an empty function
// restores the built-in one.
void SetSfxStubSource(std::function<std::vector<std::uint8_t>()> source);

// Writes the compressed stub to `path`, replacing it; reports 2561 with "WriteSfxStub()".
bool WriteSfxStub(Host& host, std::string_view path);

// Appends the expanded stub to an open file; false when there is no stub or it does not expand
// to exactly kSfxStubSize bytes.
bool AppendSfxStub(int fd);

} // namespace vaultine
