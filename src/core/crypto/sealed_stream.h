#pragma once
// The data of the authenticated entry type: a version header (format version, the Argon2id
// passes and memory, a salt), then an XChaCha20-Poly1305 secret stream over the data in chunks of
// 64 KiB, the last one tagged final. Every chunk is authenticated as it is read, and a stream that
// was cut, extended, reordered or made under another key is refused: there is no unchecked path.
// The key is the key text's bytes stretched with Argon2id; a job derives it once (one salt per
// job), while each entry's stream begins with a random header of its own, so no two entries share
// a nonce.
#include "core/crypto/cipher_stream.h"
#include "core/crypto/secret_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vaultine {

inline constexpr std::uint8_t kSealedVersion = 1;
inline constexpr std::size_t kSealedChunk = 64 * 1024;
inline constexpr std::size_t kSealedSaltBytes = 16;
// Version (1 byte), passes and memory in KiB (4 bytes each, little-endian), the salt.
inline constexpr std::size_t kSealedHeaderBytes = 1 + 4 + 4 + kSealedSaltBytes;
// The bounds a header's parameters are held to before anything is allocated for them.
inline constexpr std::uint32_t kSealedMaxPasses = 16;
inline constexpr std::uint32_t kSealedMinMemoryKiB = 8;
inline constexpr std::uint32_t kSealedMaxMemoryKiB = 1024 * 1024;

struct SealedParams {
    std::uint32_t passes = 3;
    std::uint32_t memoryKiB = 64 * 1024;
    std::array<std::uint8_t, kSealedSaltBytes> salt{};
    bool operator==(const SealedParams&) const = default;
};

// Parameters with the default cost and a fresh random salt.
SealedParams FreshSealedParams();
std::array<std::uint8_t, kSealedHeaderBytes> SealedHeaderBytes(const SealedParams& params);
// Nothing for another version or parameters out of bounds.
std::optional<SealedParams> ParseSealedHeader(std::span<const std::uint8_t> bytes);

// The keys a job derived, by parameters: the key text is stretched once per salt and cost.
class SealedKeys {
  public:
    explicit SealedKeys(const SecretBytes& keyText) : keyText_(keyText) {}
    // Nothing when the derivation failed (its memory could not be had).
    const SecretBytes* For(const SealedParams& params);
    std::size_t derivations() const { return derivations_; }

  private:
    const SecretBytes& keyText_;
    std::vector<std::pair<SealedParams, SecretBytes>> keys_;
    std::size_t derivations_ = 0;
};

// Writes the version header, the stream header and the data's chunks to `sink`.
class SealedEncoder {
  public:
    // False from Start when the key cannot be derived.
    SealedEncoder(SealedKeys& keys, const SealedParams& params, ByteSink sink);
    ~SealedEncoder();
    bool Start();
    bool Write(const std::uint8_t* data, std::size_t size);
    bool Finish();

  private:
    bool Push(bool last);
    SealedKeys& keys_;
    SealedParams params_;
    ByteSink sink_;
    SecretBytes state_;
    std::vector<std::uint8_t> plain_, sealed_;
};

// Reads what an encoder wrote, in any pieces; the data of each chunk reaches `sink` once the chunk
// was found whole and unchanged.
class SealedDecoder {
  public:
    enum class Status { Ok, Damaged, WriteFailed };
    SealedDecoder(SealedKeys& keys, ByteSink sink);
    ~SealedDecoder();
    Status Write(const std::uint8_t* data, std::size_t size);
    // Damaged unless the final chunk was read and nothing followed it.
    Status Finish();

  private:
    Status Open();
    Status Pull();
    SealedKeys& keys_;
    ByteSink sink_;
    SecretBytes state_;
    std::vector<std::uint8_t> pending_, plain_;
    bool opened_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace vaultine
