#pragma once
// The encrypted stream every driver run writes: the plaintext's 8-byte blocks enciphered, then one
// count byte r (bytes of the last block that carry data, 1 to 8; 0 for an empty plaintext). The
// encoder mirrors the drivers' 16 KiB work buffer exactly, so the filler of the last block is the
// same: zeros within the first load, else what the previous load left in the buffer. Both sides
// count the plaintext and keep its CRC-32.
#include "core/crypto/block_cipher.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vaultine {

inline constexpr std::size_t kCipherWorkBuffer = 16384;

// Receives output bytes; false stops the run (a write failure).
using ByteSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

struct RunRecord {
    std::uint32_t count = 0; // plaintext bytes
    std::uint32_t crc = 0;   // CRC-32 of the plaintext, as zlib computes it
};

class CipherStreamEncoder {
  public:
    CipherStreamEncoder(BlockCipher& cipher, ByteSink sink);
    ~CipherStreamEncoder();
    // Plaintext in any pieces; the output leaves in whole work-buffer loads.
    bool Write(const std::uint8_t* data, std::size_t size);
    // The last load, its filled-up block and the count byte.
    bool Finish();
    const RunRecord& record() const { return record_; }

  private:
    BlockCipher& cipher_;
    ByteSink sink_;
    std::vector<std::uint8_t> buffer_;
    std::size_t fill_ = 0;
    RunRecord record_;
};

// A whole stream in memory, for EncipherSideBySide.
struct WholeStream {
    BlockCipher& cipher;
    const std::uint8_t* data;
    std::size_t size;
    std::vector<std::uint8_t> out; // the stream as an encoder writes it
    RunRecord record;              // what that encoder keeps
};

// Such streams enciphered kBfCbcLanes at a time (BlockCipher::EncryptSideBySide), the next one
// taking the place of one that ends, so CBC's wait on each block is filled by another stream nearly
// all along; each comes out exactly as an encoder given its data and finished writes it.
void EncipherSideBySide(std::span<WholeStream* const> streams);

class CipherStreamDecoder {
  public:
    enum class Status { Ok, WriteFailed, Malformed };

    CipherStreamDecoder(BlockCipher& cipher, ByteSink sink);
    // A stream whose blocks were deciphered elsewhere (several parts of it at once): everything
    // else is as above, the count byte still as it was stored.
    explicit CipherStreamDecoder(ByteSink sink);
    ~CipherStreamDecoder();
    // Cipher stream in any pieces. The last block and the byte after it are held back until the
    // end shows whether that byte is the count.
    Status Write(const std::uint8_t* data, std::size_t size);
    // Checks the stream's shape and writes the last block's r bytes.
    Status Finish();
    const RunRecord& record() const { return record_; }
    std::uint64_t streamLength() const { return total_; }
    int countByte() const { return countByte_; }

  private:
    bool Emit(const std::uint8_t* data, std::size_t size);

    BlockCipher* cipher_; // none: the blocks come deciphered
    ByteSink sink_;
    std::vector<std::uint8_t> pending_;
    std::uint64_t total_ = 0;
    int countByte_ = -1;
    RunRecord record_;
};

} // namespace vaultine
