#pragma once
// The decompression stage as a stream, so an entry's stages can run one after the other in
// memory.
#include "core/crypto/cipher_stream.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vaultine {

class GzipInflater {
  public:
    enum class Status { Ok, WriteFailed, Damaged };
    explicit GzipInflater(ByteSink sink);
    ~GzipInflater();
    Status Write(const std::uint8_t* data, std::size_t size);
    // Damaged when the stream's last member (its trailer included) did not end.
    Status Finish();
    std::uint64_t written() const { return written_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    ByteSink sink_;
    bool ended_ = false;    // a member ended
    bool inMember_ = false; // a member has begun and not ended
    bool ignoring_ = false; // what follows the last member is not part of the stream
    std::uint64_t memberProduced_ = 0;
    std::uint64_t written_ = 0;
};

#ifndef VAULTINE_COMPACT
// A gzip stream held whole, inflated at once into `out` (`room` bytes) by libdeflate, a fifth
// faster than streaming it and without the streaming state's set-up per entry: the bytes it
// produced when every member decoded cleanly and fit, where bytes after a member that do not
// begin another end the stream as GzipInflater ends it. Nothing for anything else (damage, no
// room, a member that is not one), which the caller gives to a GzipInflater to decide.
std::optional<std::size_t> InflateWhole(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                        std::size_t room);
#endif

} // namespace vaultine
