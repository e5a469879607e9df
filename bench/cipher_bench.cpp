// Throughput of our ciphers beside OpenSSL's EVP for the same cipher and mode, on 16 KiB buffers,
// the work-buffer size of the file drivers. OpenSSL has no EEE order; its three-key EDE does the
// same 48 rounds and stands in for it.

#include "core/crypto/blowfish.h"
#include "core/crypto/des.h"
#include "core/crypto/des3.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vaultine;

constexpr std::size_t kBufferSize = 16384;

enum class Cipher { Des, Ede, Eee, Blowfish };

struct CipherInfo {
    Cipher cipher;
    const char* name;
    std::size_t keySize;
    const char* opensslEcb;
    const char* opensslCbc;
};

constexpr CipherInfo kCiphers[] = {
    {Cipher::Des, "DES", 8, "DES-ECB", "DES-CBC"},
    {Cipher::Ede, "3DES-EDE", 16, "DES-EDE", "DES-EDE-CBC"},
    {Cipher::Eee, "3DES-EEE", 24, "DES-EDE3", "DES-EDE3-CBC"},
    {Cipher::Blowfish, "BF", 56, "BF-ECB", "BF-CBC"},
};

std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + seed);
    }
    return bytes;
}

void BenchOurs(benchmark::State& state, const CipherInfo& info, bool cbc, bool encrypt) {
    const auto key = Pattern(info.keySize, 7);
    std::vector<std::uint8_t> buffer = Pattern(kBufferSize, 1);
    std::uint8_t chain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DesSchedule k[3];
    BlowfishSchedule bf;
    if (info.cipher == Cipher::Blowfish) {
        bf_set_key(key.data(), key.size(), bf);
    } else {
        for (std::size_t i = 0; i < info.keySize / 8; ++i) {
            des_set_key(key.data() + 8 * i, k[i]);
        }
    }
    std::uint8_t* data = buffer.data();
    for (auto _ : state) {
        switch (info.cipher) {
        case Cipher::Des:
            cbc ? (encrypt ? des_cbc_encrypt(data, data, kBufferSize, k[0], chain)
                           : des_cbc_decrypt(data, data, kBufferSize, k[0], chain))
                : (encrypt ? des_ecb_encrypt(data, data, kBufferSize, k[0])
                           : des_ecb_decrypt(data, data, kBufferSize, k[0]));
            break;
        case Cipher::Ede:
            cbc ? (encrypt ? des3_ede_cbc_encrypt(data, data, kBufferSize, k[0], k[1], chain)
                           : des3_ede_cbc_decrypt(data, data, kBufferSize, k[0], k[1], chain))
                : (encrypt ? des3_ede_ecb_encrypt(data, data, kBufferSize, k[0], k[1])
                           : des3_ede_ecb_decrypt(data, data, kBufferSize, k[0], k[1]));
            break;
        case Cipher::Eee:
            cbc ? (encrypt ? des3_eee_cbc_encrypt(data, data, kBufferSize, k[0], k[1], k[2], chain)
                           : des3_eee_cbc_decrypt(data, data, kBufferSize, k[0], k[1], k[2], chain))
                : (encrypt ? des3_eee_ecb_encrypt(data, data, kBufferSize, k[0], k[1], k[2])
                           : des3_eee_ecb_decrypt(data, data, kBufferSize, k[0], k[1], k[2]));
            break;
        case Cipher::Blowfish:
            cbc ? (encrypt ? bf_cbc_encrypt(data, data, kBufferSize, bf, chain)
                           : bf_cbc_decrypt(data, data, kBufferSize, bf, chain))
                : (encrypt ? bf_ecb_encrypt(data, data, kBufferSize, bf)
                           : bf_ecb_decrypt(data, data, kBufferSize, bf));
            break;
        }
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void BenchOpenssl(benchmark::State& state, const CipherInfo& info, bool cbc, bool encrypt) {
    const auto key = Pattern(info.keySize, 7);
    const std::uint8_t iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> buffer = Pattern(kBufferSize, 1);
    EVP_CIPHER* cipher =
        EVP_CIPHER_fetch(nullptr, cbc ? info.opensslCbc : info.opensslEcb, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (cipher == nullptr ||
        EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        state.SkipWithError("OpenSSL cipher not available");
    }
    for (auto _ : state) {
        int length = 0;
        EVP_CipherUpdate(ctx, buffer.data(), &length, buffer.data(), kBufferSize);
        benchmark::DoNotOptimize(length);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

const bool kRegistered = [] {
    // DES and Blowfish live in the legacy provider.
    if (OSSL_PROVIDER_load(nullptr, "legacy") == nullptr ||
        OSSL_PROVIDER_load(nullptr, "default") == nullptr) {
        std::fprintf(stderr, "OpenSSL legacy provider not available\n");
    }
    for (const CipherInfo& info : kCiphers) {
        for (bool cbc : {false, true}) {
            for (bool encrypt : {true, false}) {
                const std::string name = std::string(info.name) + (cbc ? "-CBC/" : "-ECB/") +
                                         (encrypt ? "encrypt/" : "decrypt/");
                benchmark::RegisterBenchmark((name + "vaultine").c_str(), BenchOurs, info, cbc,
                                             encrypt);
                benchmark::RegisterBenchmark((name + "openssl").c_str(), BenchOpenssl, info, cbc,
                                             encrypt);
            }
        }
    }
    return true;
}();

} // namespace
