/*
 * Computes RIPEMD-160 over a block of memory or a file's content. Both entry points keep a state
 * on the stack and feed it through Update, which holds back a partial block and compresses each
 * full 64-byte one. Finish sends the padding through Update as well and then writes the five
 * chaining words out little-endian. That changes the state, so a state yields one digest and takes
 * no input afterwards.
 */
#include "core/crypto/ripemd160.h"

#include "core/io/byte_order.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {
namespace {

// Message word order, rotation amounts and constants of the left and right lines.
constexpr std::uint8_t kLeftWord[80] = {
    0,  1, 2,  3, 4,  5,  6, 7,  8, 9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
    10, 6, 15, 3, 12, 0,  9, 5,  2, 14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,
    2,  7, 0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15,
    14, 5, 6,  2, 4,  0,  5, 9,  7, 12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
constexpr std::uint8_t kRightWord[80] = {
    5,  14, 7,  0,  9,  2,  11, 4,  13, 6, 15, 8, 1,  10, 3,  12, 6, 11, 3, 7,
    0,  13, 5,  10, 14, 15, 8,  12, 4,  9, 1,  2, 15, 5,  1,  3,  7, 14, 6, 9,
    11, 8,  12, 2,  10, 0,  4,  13, 8,  6, 4,  1, 3,  11, 15, 0,  5, 12, 2, 13,
    9,  7,  10, 14, 12, 15, 10, 4,  1,  5, 8,  7, 6,  2,  13, 14, 0, 3,  9, 11};
constexpr std::uint8_t kLeftShift[80] = {
    11, 14, 15, 12, 5, 8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13,
    11, 9,  7,  15, 7, 12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15,
    14, 8,  13, 6,  5, 12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,
    8,  6,  5,  12, 9, 15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr std::uint8_t kRightShift[80] = {
    8,  9,  9,  11, 13, 15, 15, 5, 7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,
    12, 8,  9,  11, 7,  7,  12, 7, 6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14,
    12, 13, 5,  14, 13, 13, 7,  5, 15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,
    12, 5,  15, 8,  8,  5,  12, 9, 12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
constexpr std::uint32_t kLeftK[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu,
                                     0xA953FD4Eu};
constexpr std::uint32_t kRightK[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u,
                                      0x00000000u};

// Numbered as the left line uses them, with round 4 in the default case. The right line passes 4 -
// round, so its first sixteen steps take the default case and its last sixteen case 0.
inline std::uint32_t Boolean(int round, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    switch (round) {
    case 0:
        return x ^ y ^ z;
    case 1:
        return (x & y) | (~x & z);
    case 2:
        return (x | ~y) ^ z;
    case 3:
        return (x & z) | (y & ~z);
    default:
        return x ^ (y | ~z);
    }
}

// Between calls pendingCount is 0 to 63, because Update compresses a block as soon as it is full.
// Only that many bytes of `pending` mean anything; the array starts uninitialised.
struct Ripemd160State {
    std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::uint8_t pending[64];
    std::size_t pendingCount = 0;
    std::uint64_t total = 0;
};

// Mixes one 64-byte block into h. Two lines of 80 steps start from the same five words and do not
// touch each other until the sums at the end. The additions are meant to wrap modulo 2^32.
void Compress(std::uint32_t* h, const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = detail::LoadLe32(block + 4 * i);
    }
    std::uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3], el = h[4];
    std::uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
#pragma GCC unroll 80
    for (int j = 0; j < 80; ++j) {
        // The round changes every 16 steps, so j = 16 starts round 1, although the tables are laid
        // out 20 to a row.
        const int round = j / 16;
        std::uint32_t t =
            std::rotl(al + Boolean(round, bl, cl, dl) + x[kLeftWord[j]] + kLeftK[round],
                      kLeftShift[j]) +
            el;
        al = el;
        el = dl;
        dl = std::rotl(cl, 10);
        cl = bl;
        bl = t;
        // The right line uses the boolean functions in the opposite order.
        t = std::rotl(ar + Boolean(4 - round, br, cr, dr) + x[kRightWord[j]] + kRightK[round],
                      kRightShift[j]) +
            er;
        ar = er;
        er = dr;
        dr = std::rotl(cr, 10);
        cr = br;
        br = t;
    }
    // Each new word adds an old chaining word, a left and a right one, each taken from a different
    // place. The sum for h[0] waits in t: it needs the old h[1], which the next line overwrites,
    // while h[4] still needs the old h[0].
    const std::uint32_t t = h[1] + cl + dr;
    h[1] = h[2] + dl + er;
    h[2] = h[3] + el + ar;
    h[3] = h[4] + al + br;
    h[4] = h[0] + bl + cr;
    h[0] = t;
}

void Update(Ripemd160State& state, const std::uint8_t* bytes, std::size_t count) {
    // Keeps a null pointer that comes with a count of 0 away from memcpy.
    if (count == 0) {
        return;
    }
    state.total += count;
    if (state.pendingCount != 0) {
        // With 60 bytes pending and 10 arriving, take is 4: the block fills and is compressed, and
        // the other 6 go on to the code below.
        const std::size_t take = std::min(count, 64 - state.pendingCount);
        std::memcpy(state.pending + state.pendingCount, bytes, take);
        state.pendingCount += take;
        bytes += take;
        count -= take;
        if (state.pendingCount < 64) {
            return;
        }
        Compress(state.h, state.pending);
        state.pendingCount = 0;
    }
    for (; count >= 64; count -= 64, bytes += 64) {
        Compress(state.h, bytes);
    }
    // Fewer than 64 bytes are left and nothing is pending here, so they go to the start of the
    // buffer.
    std::memcpy(state.pending, bytes, count);
    state.pendingCount = count;
}

Ripemd160Digest Finish(Ripemd160State& state) {
    // Padding: a 1 bit, zeros up to 56 bytes mod 64, then the bit length little-endian.
    const std::uint64_t bits = state.total * 8;
    // 72 bytes hold the longest case: 56 bytes pending need 64 of padding, and the length takes 8
    // more.
    std::uint8_t tail[72] = {0x80};
    // With 3 bytes pending the padding is 53, and 3 + 53 + 8 fills one block. With 60 pending the
    // length no longer fits, so the padding is 60 and 60 + 60 + 8 fills two.
    const std::size_t padding = (state.pendingCount < 56 ? 56 : 120) - state.pendingCount;
    for (int i = 0; i < 8; ++i) {
        tail[padding + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    // Update adds these bytes to `total` too, which is why the bit length was taken first. The
    // input now ends on a block boundary, so h is final.
    Update(state, tail, padding + 8);
    Ripemd160Digest digest;
    for (int i = 0; i < 5; ++i) {
        detail::StoreLe32(digest.data() + 4 * i, state.h[i]);
    }
    return digest;
}

} // namespace

Ripemd160Digest ripemd160(const void* bytes, std::size_t count) {
    Ripemd160State state;
    Update(state, static_cast<const std::uint8_t*>(bytes), count);
    return Finish(state);
}

std::optional<Ripemd160Digest> ripemd160_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A folder opens for reading here, but it is no file to hash.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd);
        // Turns a failed fstat and a folder into a failed open, so that one branch reports all
        // three.
        fd = -1;
    }
    if (fd < 0) {
        SetLastErrorNumber(text::kErrCreateFileRead);
        return std::nullopt;
    }
    Ripemd160State state;
    std::uint8_t piece[1024];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        // A signal that interrupts the read is not the end of the file, so the read is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        Update(state, piece, static_cast<std::size_t>(got));
    }
    ::close(fd);
    SetLastErrorNumber(0);
    return Finish(state);
}

} // namespace vaultine
