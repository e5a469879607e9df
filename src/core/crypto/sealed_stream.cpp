/*
 * Derives keys with Argon2id and runs libsodium's secret stream in both directions between a
 * caller's pieces and a sink. An encoder needs Start, then any number of Write calls, then Finish.
 * A decoder opens itself inside Write once both headers have arrived, and its Finish checks the
 * end. Both hold back the latest chunk until more data follows, since only the last one carries
 * the final tag. Both refer to a SealedKeys that has to outlive them.
 */
#include "core/crypto/sealed_stream.h"

#include "core/io/byte_order.h"

#include <algorithm>
#include <cstring>
#include <sodium.h>

namespace vaultine {

namespace {

using State = crypto_secretstream_xchacha20poly1305_state;
constexpr std::size_t kStreamHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kTagBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr std::size_t kSealedChunkBytes = kSealedChunk + kTagBytes;
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);
static_assert(crypto_pwhash_SALTBYTES == kSealedSaltBytes);

// The library's tables are set up once; after that it may be called from any thread.
bool Ready() {
    // The static is initialised once even when threads arrive together. sodium_init returns 1 if
    // the library was already set up, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The stream's state holds the key: it lives in secret memory too.
State* StateIn(SecretBytes& bytes) {
    // The buffer starts on a page boundary, which satisfies the alignment of State.
    return reinterpret_cast<State*>(bytes.data());
}

} // namespace

SealedParams FreshSealedParams() {
    SealedParams params;
    Ready();
    randombytes_buf(params.salt.data(), params.salt.size());
    return params;
}

std::array<std::uint8_t, kSealedHeaderBytes> SealedHeaderBytes(const SealedParams& params) {
    std::array<std::uint8_t, kSealedHeaderBytes> bytes{};
    bytes[0] = kSealedVersion;
    // The passes take bytes 1 to 4, the memory 5 to 8 and the salt 9 to 24; ParseSealedHeader
    // reads the same offsets.
    detail::StoreLe32(bytes.data() + 1, params.passes);
    detail::StoreLe32(bytes.data() + 5, params.memoryKiB);
    std::copy(params.salt.begin(), params.salt.end(), bytes.begin() + 9);
    return bytes;
}

std::optional<SealedParams> ParseSealedHeader(std::span<const std::uint8_t> bytes) {
    // Longer input is accepted, so the decoder can pass its whole buffer with the chunks behind
    // the header.
    if (bytes.size() < kSealedHeaderBytes || bytes[0] != kSealedVersion)
        return std::nullopt;
    SealedParams params;
    params.passes = detail::LoadLe32(bytes.data() + 1);
    params.memoryKiB = detail::LoadLe32(bytes.data() + 5);
    // These numbers are read before anything is authenticated and decide how much work Argon2id
    // does. At most 16 passes over 1 GiB get through.
    if (params.passes < 1 || params.passes > kSealedMaxPasses ||
        params.memoryKiB < kSealedMinMemoryKiB || params.memoryKiB > kSealedMaxMemoryKiB)
        return std::nullopt;
    std::copy(bytes.begin() + 9, bytes.begin() + 9 + kSealedSaltBytes, params.salt.begin());
    return params;
}

// Searches the keys already derived and runs Argon2id only on a miss. The pointer leads into
// keys_, and a later call that adds a key may move the entries, so use it before asking again.
const SecretBytes* SealedKeys::For(const SealedParams& params) {
    for (const auto& [known, key] : keys_)
        if (known == params)
            return &key;
    if (!Ready())
        return nullptr;
    SecretBytes key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
    // Null when the key text is empty, as an empty SecretBytes has no pages; the call below then
    // passes another pointer with length 0.
    const char* text = reinterpret_cast<const char*>(keyText_.data());
    if (crypto_pwhash(key.data(), key.size(), text ? text : "", keyText_.size(), params.salt.data(),
                      params.passes, static_cast<std::size_t>(params.memoryKiB) * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return nullptr;
    // Reached only on success: a failed derivation is neither counted nor stored, and the next
    // call tries again.
    ++derivations_;
    keys_.emplace_back(params, std::move(key));
    return &keys_.back().second;
}

SealedEncoder::SealedEncoder(SealedKeys& keys, const SealedParams& params, ByteSink sink)
    : keys_(keys), params_(params), sink_(std::move(sink)), state_(sizeof(State)) {}

SealedEncoder::~SealedEncoder() {
    // plain_ is an ordinary vector, so data gathered but not yet pushed has to be wiped by hand;
    // state_ wipes itself.
    sodium_memzero(plain_.data(), plain_.size());
}

// Has to succeed before Write or Finish: it keys the stream state and gives sealed_ the room Push
// writes into.
bool SealedEncoder::Start() {
    const SecretBytes* key = keys_.For(params_);
    if (!key)
        return false;
    const auto header = SealedHeaderBytes(params_);
    std::uint8_t streamHeader[kStreamHeaderBytes];
    crypto_secretstream_xchacha20poly1305_init_push(StateIn(state_), streamHeader, key->data());
    // Write keeps at most one chunk here, so with this room the vector does not reallocate and
    // leave an unwiped copy behind.
    plain_.reserve(kSealedChunk);
    sealed_.resize(kSealedChunkBytes);
    return sink_(header.data(), header.size()) && sink_(streamHeader, sizeof streamHeader);
}

bool SealedEncoder::Push(bool last) {
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(
        StateIn(state_), sealed_.data(), &length, plain_.data(), plain_.size(), nullptr, 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
             : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    // The wipe comes before clear(), which only sets the size to 0 and leaves the bytes in place.
    sodium_memzero(plain_.data(), plain_.size());
    plain_.clear();
    return sink_(sealed_.data(), static_cast<std::size_t>(length));
}

bool SealedEncoder::Write(const std::uint8_t* data, std::size_t size) {
    while (size) {
        // A full chunk leaves only when more follows: the last one, full or not, is final.
        if (plain_.size() == kSealedChunk && !Push(false))
            return false;
        // With 65,530 bytes held and 10 given, 6 go in now. The next turn finds the chunk full,
        // pushes it and keeps the other 4.
        const std::size_t take = std::min(size, kSealedChunk - plain_.size());
        plain_.insert(plain_.end(), data, data + take);
        data += take;
        size -= take;
    }
    return true;
}

bool SealedEncoder::Finish() {
    // The final chunk is empty only if nothing was written, so even an empty entry has one to
    // authenticate.
    return Push(true);
}

SealedDecoder::SealedDecoder(SealedKeys& keys, ByteSink sink)
    : keys_(keys), sink_(std::move(sink)), state_(sizeof(State)) {}

SealedDecoder::~SealedDecoder() {
    sodium_memzero(plain_.data(), plain_.size());
}

// Bad parameters, a failed key derivation and a refused stream header all come back as Damaged.
SealedDecoder::Status SealedDecoder::Open() {
    std::optional<SealedParams> params = ParseSealedHeader(pending_);
    const SecretBytes* key = params ? keys_.For(*params) : nullptr;
    if (!key || crypto_secretstream_xchacha20poly1305_init_pull(
                    StateIn(state_), pending_.data() + kSealedHeaderBytes, key->data()) != 0)
        return Status::Damaged;
    // From here on pending_ begins at a chunk boundary.
    pending_.erase(pending_.begin(), pending_.begin() + kSealedHeaderBytes + kStreamHeaderBytes);
    plain_.resize(kSealedChunk);
    opened_ = true;
    return Status::Ok;
}

SealedDecoder::Status SealedDecoder::Pull() {
    unsigned long long length = 0;
    unsigned char tag = 0;
    // Write calls this only with more than a full sealed chunk waiting; a shorter last chunk is
    // taken from Finish.
    const std::size_t take = std::min(pending_.size(), kSealedChunkBytes);
    // ended_ refuses anything after the final chunk, and fewer than kTagBytes bytes cannot be a
    // chunk.
    if (ended_ || take < kTagBytes ||
        crypto_secretstream_xchacha20poly1305_pull(StateIn(state_), plain_.data(), &length, &tag,
                                                   pending_.data(), take, nullptr, 0) != 0)
        return Status::Damaged;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(take));
    ended_ = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    if (length && !sink_(plain_.data(), static_cast<std::size_t>(length)))
        return Status::WriteFailed;
    return Status::Ok;
}

SealedDecoder::Status SealedDecoder::Write(const std::uint8_t* data, std::size_t size) {
    // A failure in Write sticks: later calls to Write and Finish answer Damaged, even if the first
    // status was WriteFailed.
    if (failed_)
        return Status::Damaged;
    pending_.insert(pending_.end(), data, data + size);
    Status status = Status::Ok;
    if (!opened_ && pending_.size() >= kSealedHeaderBytes + kStreamHeaderBytes)
        status = Open();
    // A chunk is pulled once more follows it: only then is it known not to be the last.
    while (status == Status::Ok && opened_ && pending_.size() > kSealedChunkBytes)
        status = Pull();
    failed_ = status != Status::Ok;
    return status;
}

SealedDecoder::Status SealedDecoder::Finish() {
    if (failed_ || !opened_)
        return Status::Damaged;
    // After a successful Write at most one sealed chunk is left, so a single Pull empties
    // pending_.
    while (!pending_.empty()) {
        const Status status = Pull();
        if (status != Status::Ok)
            return status;
    }
    // A stream cut exactly between two chunks passes each Pull, and only the missing final tag
    // gives it away.
    return ended_ ? Status::Ok : Status::Damaged;
}

} // namespace vaultine
