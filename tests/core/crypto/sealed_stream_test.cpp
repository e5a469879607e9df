/*
 * Exercises the sealed stream from both ends: an encoder turns plain bytes into headers and tagged
 * chunks, and a decoder turns them back or reports damage. Both take their key from a SealedKeys
 * object, which stretches a key text according to salt and cost and counts how often it had to do
 * so. The helpers Seal and Open drive a whole stream in pieces of a chosen size. The tests use
 * them to check sizes, key reuse, header limits and the refusal of altered streams.
 */
#include "core/crypto/sealed_stream.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vaultine {
namespace {

using Bytes = std::vector<std::uint8_t>;

SecretBytes KeyText(std::string_view text) {
    return SecretBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A cheap cost, so the tests derive keys quickly; the format is the same at any cost.
SealedParams Cheap(std::uint8_t saltByte = 7) {
    // The salt is fixed by the argument, so two calls with the same byte ask for the same derived
    // key and another byte asks for a new one.
    SealedParams p;
    p.passes = 1;
    p.memoryKiB = 64;
    p.salt.fill(saltByte);
    return p;
}

Bytes Random(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Runs Start, any number of Write calls and Finish, in that order. The sink appends whatever it is
// given and returns true. For empty data the loop makes no Write call, so Finish alone has to
// complete a valid stream.
Bytes Seal(SealedKeys& keys, const SealedParams& params, const Bytes& plain,
           std::size_t piece = 32768) {
    Bytes out;
    SealedEncoder enc(keys, params, [&](const std::uint8_t* d, std::size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
    });
    EXPECT_TRUE(enc.Start());
    for (std::size_t at = 0; at < plain.size(); at += piece)
        EXPECT_TRUE(enc.Write(plain.data() + at, std::min(piece, plain.size() - at)));
    EXPECT_TRUE(enc.Finish());
    return out;
}

struct Opened {
    SealedDecoder::Status status;
    Bytes plain;
};

// Stops feeding at the first status that is not Ok, and calls Finish only if every piece was
// accepted; a stream that ends too early can be noticed there. The plain bytes delivered before a
// failure stay in the result, so tests can look at them.
Opened Open(SealedKeys& keys, const Bytes& sealed, std::size_t piece = 32768) {
    Opened r{SealedDecoder::Status::Ok, {}};
    SealedDecoder dec(keys, [&](const std::uint8_t* d, std::size_t n) {
        r.plain.insert(r.plain.end(), d, d + n);
        return true;
    });
    for (std::size_t at = 0; at < sealed.size() && r.status == SealedDecoder::Status::Ok;
         at += piece)
        r.status = dec.Write(sealed.data() + at, std::min(piece, sealed.size() - at));
    if (r.status == SealedDecoder::Status::Ok)
        r.status = dec.Finish();
    return r;
}

TEST(SealedStream, RoundTripsEverySizeInAnyPieces) {
    const SecretBytes text = KeyText("correct horse");
    for (std::size_t size : {0UL, 1UL, 65535UL, 65536UL, 65537UL, 131072UL, 200000UL}) {
        for (std::size_t piece : {1UL, 4096UL, 32768UL, 100000UL}) {
            // Single bytes are slow for the large sizes. 65537 bytes still run this way.
            if (piece == 1 && size > 70000)
                continue;
            SCOPED_TRACE(::testing::Message() << size << " bytes in pieces of " << piece);
            SealedKeys keys(text);
            const Bytes plain = Random(size, static_cast<unsigned>(size));
            const Bytes sealed = Seal(keys, Cheap(), plain, piece);
            // The headers, then each chunk with its 17-byte tag; a last chunk even when empty.
            const std::size_t chunks = size == 0 ? 1 : (size + kSealedChunk - 1) / kSealedChunk;
            EXPECT_EQ(sealed.size(), kSealedHeaderBytes + 24 + size + 17 * chunks);
            const Opened back = Open(keys, sealed, piece);
            EXPECT_EQ(back.status, SealedDecoder::Status::Ok);
            EXPECT_TRUE(back.plain == plain);
        }
    }
}

TEST(SealedStream, OneDerivationPerSaltAndCostAndAFreshStreamHeaderPerEntry) {
    const SecretBytes text = KeyText("k");
    SealedKeys keys(text);
    const Bytes plain = Random(1000, 1);
    const Bytes a = Seal(keys, Cheap(), plain), b = Seal(keys, Cheap(), plain);
    // The second stream found the key that the first one had derived.
    EXPECT_EQ(keys.derivations(), 1U);
    // Same key, same data: the streams differ from their random header on.
    EXPECT_NE(Bytes(a.begin() + kSealedHeaderBytes, a.begin() + kSealedHeaderBytes + 24),
              Bytes(b.begin() + kSealedHeaderBytes, b.begin() + kSealedHeaderBytes + 24));
    // Same key text and cost but another salt, so the stored key does not fit and a second
    // derivation is due.
    Seal(keys, Cheap(9), plain);
    EXPECT_EQ(keys.derivations(), 2U);
    // A new object starts without any derived key. Both streams carry the same salt and cost, so
    // opening the two costs it one derivation.
    SealedKeys reader(text);
    EXPECT_TRUE(Open(reader, a).plain == plain);
    EXPECT_TRUE(Open(reader, b).plain == plain);
    EXPECT_EQ(reader.derivations(), 1U);
}

TEST(SealedStream, DefaultCostAndFreshSalts) {
    // The default memory cost is 64 * 1024 KiB, which is 64 MiB, with 3 passes. The salt is drawn
    // anew by each call.
    const SealedParams a = FreshSealedParams(), b = FreshSealedParams();
    EXPECT_EQ(a.passes, 3U);
    EXPECT_EQ(a.memoryKiB, 64U * 1024);
    EXPECT_NE(a.salt, b.salt);
    const SecretBytes text = KeyText("default");
    SealedKeys keys(text);
    const Bytes plain = Random(70000, 2);
    SealedKeys reader(text);
    EXPECT_TRUE(Open(reader, Seal(keys, a, plain)).plain == plain);
}

TEST(SealedStream, HeadersOutOfBoundsAreRefusedBeforeAnyDerivation) {
    const auto good = SealedHeaderBytes(Cheap());
    ASSERT_TRUE(ParseSealedHeader(good));
    EXPECT_EQ(*ParseSealedHeader(good), Cheap());
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value; // little-endian at `at` (one byte for the version)
    } const cases[] = {
        {"version 0", 0, 0},
        {"version 2", 0, 2},
        {"no passes", 1, 0},
        {"17 passes", 1, 17},
        {"7 KiB", 5, 7},
        {"over 1 GiB", 5, 1024 * 1024 + 1},
        {"a huge memory", 5, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        if (c.at == 0) {
            bytes[0] = static_cast<std::uint8_t>(c.value);
        } else {
            // Passes and memory are 4-byte numbers at offsets 1 and 5, lowest byte first. The
            // value 1024 * 1024 + 1 is 0x100001 and is stored as 01 00 10 00.
            for (int i = 0; i < 4; ++i)
                bytes[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        }
        EXPECT_FALSE(ParseSealedHeader(bytes)) << c.what;
        // A decoder refuses it the same way, without stretching a key for it.
        const SecretBytes text = KeyText("k");
        SealedKeys keys(text);
        Bytes sealed(bytes.begin(), bytes.end());
        // Adds room for a stream header and one empty chunk, so the input is as long as the
        // shortest complete stream and is not refused for its length. The zero bytes would fail as
        // a chunk too, which is why the derivation count is checked as well: it shows that the
        // refusal came before any key was made.
        sealed.resize(sealed.size() + 24 + 17);
        EXPECT_EQ(Open(keys, sealed).status, SealedDecoder::Status::Damaged) << c.what;
        EXPECT_EQ(keys.derivations(), 0U) << c.what;
    }
    EXPECT_FALSE(ParseSealedHeader(std::span(good.data(), good.size() - 1)));
}

// Every change to a stream is found: a flipped bit anywhere, a chunk dropped, added or moved, a
// stream cut short, another key.
TEST(SealedStream, EveryChangeIsRefused) {
    const SecretBytes text = KeyText("right");
    SealedKeys keys(text);
    // Three full chunks and a short one of 500 bytes, which takes up 517 bytes with its tag.
    const Bytes plain = Random(3 * kSealedChunk + 500, 3);
    const Bytes sealed = Seal(keys, Cheap(), plain);
    const std::size_t first = kSealedHeaderBytes + 24, chunk = kSealedChunk + 17;
    ASSERT_EQ(Open(keys, sealed).status, SealedDecoder::Status::Ok);

    std::vector<std::pair<std::string, Bytes>> changed;
    // The offsets touch the first header, the stream header, and the starts, insides and ends of
    // chunks. With the cheap cost, a flip at offset 1 turns 1 pass into 0 or 129, and one at
    // offset 5 turns 64 KiB into 65 or 192.
    for (std::size_t at : {1UL, 5UL, 9UL, 24UL, kSealedHeaderBytes, first - 1, first, first + 1,
                           first + 100, first + chunk - 1, first + chunk, first + 2 * chunk + 8,
                           sealed.size() - 17, sealed.size() - 1})
        for (std::uint8_t bit : {0x01, 0x80}) {
            Bytes b = sealed;
            b[at] ^= bit;
            changed.emplace_back("bit at " + std::to_string(at), b);
        }
    // What remains is a run of intact chunks, so the refusal has to come from the missing last
    // one.
    changed.emplace_back("last chunk dropped", Bytes(sealed.begin(), sealed.end() - 517));
    changed.emplace_back("cut inside a chunk", Bytes(sealed.begin(), sealed.begin() + first + 70));
    // Even an empty stream has one chunk, so headers alone are an unfinished stream.
    changed.emplace_back("headers only", Bytes(sealed.begin(), sealed.begin() + first));
    Bytes appended = sealed;
    appended.insert(appended.end(), sealed.begin() + first, sealed.begin() + first + chunk);
    changed.emplace_back("a chunk appended", appended);
    Bytes oneMore = sealed;
    oneMore.push_back(0);
    changed.emplace_back("one byte appended", oneMore);
    Bytes swapped = sealed;
    // Both chunks are full ones, so every length stays right and only their order is wrong.
    std::swap_ranges(swapped.begin() + first, swapped.begin() + first + chunk,
                     swapped.begin() + first + chunk);
    changed.emplace_back("two chunks swapped", swapped);
    for (const auto& [what, bytes] : changed) {
        // A new reader for each change, so that no key derived for an earlier stream can play a
        // part.
        SealedKeys reader(text);
        EXPECT_EQ(Open(reader, bytes).status, SealedDecoder::Status::Damaged) << what;
    }
    const SecretBytes wrong = KeyText("wrong");
    SealedKeys other(wrong);
    const Opened underWrongKey = Open(other, sealed);
    EXPECT_EQ(underWrongKey.status, SealedDecoder::Status::Damaged);
    // A chunk must pass its check before any of it reaches the sink, so a wrong key yields no
    // bytes at all.
    EXPECT_TRUE(underWrongKey.plain.empty());
}

} // namespace
} // namespace vaultine
