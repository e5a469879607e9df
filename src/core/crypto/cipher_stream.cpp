#include "core/crypto/cipher_stream.h"

#include "core/io/crc32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string.h>

namespace vaultine {

namespace {

// The count stays 32-bit like the format's sizes; callers refuse inputs of 4 GiB or more.
void Count(RunRecord& r, const std::uint8_t* data, std::size_t size) {
    r.crc = Crc32(r.crc, data, size);
    r.count += static_cast<std::uint32_t>(size);
}

// A stream laid out as an encoder writes it, before enciphering: the data, the last block filled
// up, the count byte. Returns the length to encipher.
std::size_t Lay(WholeStream& s) {
    Count(s.record, s.data, s.size);
    const std::size_t full = s.size / kCipherWorkBuffer * kCipherWorkBuffer; // in whole loads
    const std::size_t last = s.size - full;                                  // the last load's
    const std::size_t padded = full + (last + 7) / 8 * 8;
    s.out.assign(padded + 1, 0);
    if (s.size)
        std::memcpy(s.out.data(), s.data, s.size);
    s.out[padded] = static_cast<std::uint8_t>(s.size == 0 ? 0 : s.size % 8 ? s.size % 8 : 8);
    return padded;
}

// The filler of the last block: zeros within the first load (as laid), else what the previous
// load left in the encoder's buffer, its ciphertext at those places, which is there by now.
void Fill(WholeStream& s) {
    const std::size_t full = s.size / kCipherWorkBuffer * kCipherWorkBuffer;
    const std::size_t last = s.size - full;
    if (full == 0 || last % 8 == 0)
        return;
    std::uint8_t* at = s.out.data() + full + last;
    std::memcpy(at, at - kCipherWorkBuffer, 8 - last % 8);
}

} // namespace

CipherStreamEncoder::CipherStreamEncoder(BlockCipher& cipher, ByteSink sink)
    : cipher_(cipher), sink_(std::move(sink)), buffer_(kCipherWorkBuffer, 0) {}

CipherStreamEncoder::~CipherStreamEncoder() {
    explicit_bzero(buffer_.data(), buffer_.size());
}

bool CipherStreamEncoder::Write(const std::uint8_t* data, std::size_t size) {
    Count(record_, data, size);
    while (size) {
        std::size_t take = std::min(size, buffer_.size() - fill_);
        std::memcpy(buffer_.data() + fill_, data, take);
        fill_ += take;
        data += take;
        size -= take;
        if (fill_ == buffer_.size()) {
            cipher_.Encrypt(buffer_.data(), fill_);
            if (!sink_(buffer_.data(), fill_))
                return false;
            fill_ = 0;
        }
    }
    return true;
}

bool CipherStreamEncoder::Finish() {
    std::uint8_t r = 0;
    if (fill_) {
        r = static_cast<std::uint8_t>(fill_ % 8 ? fill_ % 8 : 8);
        std::size_t padded = (fill_ + 7) / 8 * 8;
        cipher_.Encrypt(buffer_.data(), padded);
        if (!sink_(buffer_.data(), padded))
            return false;
    } else if (record_.count) {
        r = 8; // the plaintext ended on a load boundary
    }
    fill_ = 0;
    return sink_(&r, 1);
}

void EncipherSideBySide(std::span<WholeStream* const> streams) {
    // BlockCipher::kSideBySide lanes; a lane whose stream has only its last block left finishes it
    // (its filler is known once the blocks before are enciphered) and takes the next stream.
    struct Lane {
        WholeStream* s = nullptr;
        std::size_t head = 0, padded = 0, done = 0; // every block but the last; all; enciphered
    };
    auto finish = [](const Lane& lane) {
        Fill(*lane.s);
        lane.s->cipher.Encrypt(lane.s->out.data() + lane.head, lane.padded - lane.head);
    };
    std::size_t next = 0;
    auto take = [&](Lane& lane) {
        lane = Lane{};
        while (next < streams.size()) {
            Lane taken{streams[next++]};
            taken.padded = Lay(*taken.s);
            taken.head = taken.padded ? taken.padded - 8 : 0;
            if (taken.head) {
                lane = taken;
                return;
            }
            finish(taken);
        }
    };
    Lane lanes[BlockCipher::kSideBySide];
    for (Lane& lane : lanes)
        take(lane);
    for (;;) {
        BlockCipher::Lane step[BlockCipher::kSideBySide];
        std::size_t count = 0, n = SIZE_MAX;
        for (const Lane& lane : lanes)
            if (lane.s)
                n = std::min(n, lane.head - lane.done);
        for (const Lane& lane : lanes)
            if (lane.s)
                step[count++] = {&lane.s->cipher, lane.s->out.data() + lane.done, n};
        if (count == 0)
            return;
        BlockCipher::EncryptSideBySide(std::span(step, count));
        for (Lane& lane : lanes) {
            if (!lane.s)
                continue;
            lane.done += n;
            if (lane.done == lane.head) {
                finish(lane);
                take(lane);
            }
        }
    }
}

CipherStreamDecoder::CipherStreamDecoder(BlockCipher& cipher, ByteSink sink)
    : cipher_(&cipher), sink_(std::move(sink)) {
    pending_.reserve(kCipherWorkBuffer + 16);
}

CipherStreamDecoder::CipherStreamDecoder(ByteSink sink) : cipher_(nullptr), sink_(std::move(sink)) {
    pending_.reserve(kCipherWorkBuffer + 16);
}

CipherStreamDecoder::~CipherStreamDecoder() {
    explicit_bzero(pending_.data(), pending_.size());
}

bool CipherStreamDecoder::Emit(const std::uint8_t* data, std::size_t size) {
    Count(record_, data, size);
    return size == 0 || sink_(data, size);
}

CipherStreamDecoder::Status CipherStreamDecoder::Write(const std::uint8_t* data, std::size_t size) {
    total_ += size;
    while (size) {
        std::size_t take = std::min(size, kCipherWorkBuffer);
        pending_.insert(pending_.end(), data, data + take);
        data += take;
        size -= take;
        // Keep the last 9 bytes: they may be the final block and its count byte.
        if (pending_.size() < 8 + 9)
            continue;
        std::size_t ready = (pending_.size() - 9) / 8 * 8;
        if (cipher_)
            cipher_->Decrypt(pending_.data(), ready);
        bool ok = Emit(pending_.data(), ready);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(ready));
        if (!ok)
            return Status::WriteFailed;
    }
    return Status::Ok;
}

CipherStreamDecoder::Status CipherStreamDecoder::Finish() {
    if (pending_.empty() || pending_.size() % 8 != 1)
        return Status::Malformed;
    countByte_ = pending_.back();
    std::size_t blocks = pending_.size() - 1;
    bool empty = total_ == 1;
    if ((empty && countByte_ != 0) || (!empty && (countByte_ < 1 || countByte_ > 8)))
        return Status::Malformed;
    if (blocks == 0)
        return Status::Ok;
    if (cipher_)
        cipher_->Decrypt(pending_.data(), blocks);
    std::size_t keep = blocks - 8 + static_cast<std::size_t>(countByte_);
    bool ok = Emit(pending_.data(), keep);
    explicit_bzero(pending_.data(), pending_.size());
    pending_.clear();
    return ok ? Status::Ok : Status::WriteFailed;
}

} // namespace vaultine
