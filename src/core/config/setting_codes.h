#pragma once
// The settings codes the engine branches on, as types. The settings keep the stored numbers, so
// a branch reads its code through CodeAs and a code written back goes through StoredCode.
#include <cstdint>
#include <type_traits>

namespace vaultine {

// "Mode Replace" of encryption (an input whose name the container already holds) and
// "Mode OverWrite" of decryption (a file to be restored that exists).
enum class ExistingItemRule : std::uint32_t {
    Ask = 0,
    Never = 1,
    Always = 2,
    Newer = 3,
    Older = 4
};

// "Mode Overwrite" of encryption: an output container that exists.
enum class ExistingOutputRule : std::uint32_t { Ask = 0, Add = 1, New = 2 };

// "SFX Target" of encryption: the system whose stub a self-extracting output carries.
enum class SfxTarget : std::uint32_t { Linux = 0, Windows = 1 };

// A stored number as the code a branch reads. A number out of range stays as it is, so the
// branch's default still takes it.
template <class Code> constexpr Code CodeAs(std::uint32_t stored) {
    static_assert(std::is_same_v<std::underlying_type_t<Code>, std::uint32_t>,
                  "every stored number must be a value of the code");
    return static_cast<Code>(stored);
}

template <class Code> constexpr std::uint32_t StoredCode(Code code) {
    return static_cast<std::uint32_t>(code);
}

} // namespace vaultine
