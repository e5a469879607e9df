// Throughput of our ciphers beside OpenSSL's EVP for the same cipher and mode, on 16 KiB buffers,
// the work-buffer size of the file drivers. OpenSSL has no EEE order; its three-key EDE does the
// same 48 rounds and stands in for it.
//
// The "file/" cases run whole files: the drivers des() and bf() on a 64 MiB file, beside a plain
// OpenSSL loop doing the same file-to-file work (read 16 KiB, EVP_CipherUpdate, write). Each side
// decrypts a file its own encryption made. Times are wall-clock, since the work includes the file
// system; the files live in a temporary folder removed at exit.

#include "core/container/file_driver.h"
#include "core/crypto/blowfish.h"
#include "core/crypto/des.h"
#include "core/crypto/des3.h"
#include "core/host/quiet_host.h"
#include "core/io/hex_text.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vaultine;

// Must stay a multiple of the 8-byte block: the in-memory runs use no padding and never finish a
// partial block.
constexpr std::size_t kBufferSize = 16384;

enum class Cipher { Des, Ede, Eee, Blowfish };

// One cipher under both names it needs: `name` goes into the benchmark names, the two OpenSSL
// names into EVP_CIPHER_fetch. `keySize` is in bytes and, for the DES family, also sets how many
// schedules BenchOurs fills: 8, 16 and 24 bytes give 1, 2 and 3.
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

// Repeatable bytes, so both sides get the same key and data. The cast keeps the value modulo 256:
// with seed 7 the bytes start 7, 138, 13 (269 - 256). As 131 is odd, the sequence repeats after
// 256 bytes.
std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + seed);
    }
    return bytes;
}

// Times the cipher calls alone: the key schedules are built before the loop. The buffer is worked
// on in place, so each iteration takes the previous one's output as its input, in BenchOpenssl
// too.
void BenchOurs(benchmark::State& state, const CipherInfo& info, bool cbc, bool encrypt) {
    const auto key = Pattern(info.keySize, 7);
    std::vector<std::uint8_t> buffer = Pattern(kBufferSize, 1);
    std::uint8_t chain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DesSchedule k[3];
    BlowfishSchedule bf;
    if (info.cipher == Cipher::Blowfish) {
        bf_set_key(key.data(), key.size(), bf);
    } else {
        // Each 8 bytes of the key make one schedule: bytes 0-7 go to k[0], 8-15 to k[1] and 16-23
        // to k[2]. Schedules past the key's size stay unset, and the switch below does not use
        // them.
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
        // Nothing reads the buffer afterwards, so these two keep the compiler from treating the
        // work as dead.
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

// The same key, start vector and data as BenchOurs, through one context set up before the timing
// starts. In CBC the context carries the chain from one iteration to the next.
void BenchOpenssl(benchmark::State& state, const CipherInfo& info, bool cbc, bool encrypt) {
    const auto key = Pattern(info.keySize, 7);
    const std::uint8_t iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> buffer = Pattern(kBufferSize, 1);
    // Fetched once here, so the provider lookup is not part of the measured time.
    EVP_CIPHER* cipher =
        EVP_CIPHER_fetch(nullptr, cbc ? info.opensslCbc : info.opensslEcb, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The order matters: the cipher is chosen first, then the key length, and only then the key is
    // given, since it is read at the length set by then. Blowfish needs this, as its 56 bytes are
    // not OpenSSL's default of 16. Padding goes off so that decryption does not hold back the last
    // block.
    if (cipher == nullptr ||
        EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        // No return is needed: after SkipWithError the loop below runs no iterations, and control
        // goes on to the two frees.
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

// 67,108,864 bytes, a multiple of both the 8-byte block and the 1 MiB piece the plaintext is
// written in.
constexpr std::size_t kFileSize = 64 << 20;
// Used by both sides: RunDriver passes it as hex text, OpensslFile as raw bytes.
const std::uint8_t kFileIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The temporary folder with the 64 MiB plaintext, made on first use.
class BenchFiles {
  public:
    // Built on the first call, so a run that selects no file case does not write the plaintext.
    // The static is destroyed at normal exit, which removes the folder.
    static BenchFiles& Get() {
        static BenchFiles files;
        return files;
    }
    ~BenchFiles() {
        // The error_code overload reports a failure instead of throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    const std::string& plain() const { return plain_; }

    // The input of a decryption case, made by `make` on its first use. Only the latest is kept:
    // a case's runs follow each other, and 64 MiB a case would add up.
    const std::string& Prepared(const std::string& name,
                                const std::function<bool(const std::string&)>& make) {
        // The library may call a benchmark function several times, for instance to find the
        // iteration count; a matching name reuses the file instead of encrypting 64 MiB again.
        if (name != preparedName_) {
            std::error_code ec;
            std::filesystem::remove(prepared_, ec);
            prepared_ = Path(name);
            // A failed `make` leaves the name empty, so preparedOk() turns false and the next
            // request tries again.
            preparedName_ = make(prepared_) ? name : std::string();
        }
        // The path comes back even after a failure, so callers check preparedOk() before using it.
        // The next Prepared() with another name changes the string behind this reference; the
        // callers here keep a copy.
        return prepared_;
    }
    // Speaks for the latest Prepared() call only.
    bool preparedOk() const { return !preparedName_.empty(); }

  private:
    BenchFiles() {
        // mkdtemp writes the folder's final name over the X characters, so the string has to be
        // modifiable.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vaultine-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder_ = pattern;
        plain_ = Path("plain");
        const std::vector<std::uint8_t> piece = Pattern(1 << 20, 3);
        FILE* file = std::fopen(plain_.c_str(), "wb");
        // A null `file` marks failure, whether the open or a write failed, so the check after the
        // loop covers both. With 1 MiB pieces the loop runs 64 times.
        for (std::size_t done = 0; file != nullptr && done < kFileSize; done += piece.size()) {
            if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
                std::fclose(file);
                file = nullptr;
            }
        }
        // The close counts as well: buffered bytes may be written only then, and a short plaintext
        // would falsify every file case.
        if (file == nullptr || std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", plain_.c_str());
            std::exit(1);
        }
    }

    std::filesystem::path folder_;
    std::string plain_;
    std::string prepared_;
    std::string preparedName_;
};

// Turns a table entry into a driver call. The key is the same pattern that OpensslFile uses, so
// both sides do the same work; the driver takes key and start vector as text.
bool RunDriver(Host& host, const CipherInfo& info, bool cbc, bool encrypt, const std::string& input,
               const std::string& output) {
    const std::string key = BytesToHex(Pattern(info.keySize, 7));
    const std::string iv = BytesToHex(kFileIv);
    const int mode = cbc ? kModeCbc : kModeEcb;
    const int direction = encrypt ? kEncrypt : kDecrypt;
    switch (info.cipher) {
    case Cipher::Des:
        return des(host, input, output, key, iv, 1, mode, 0, direction);
    case Cipher::Ede:
        // The two triple orders pass the same 2 here and differ only in the argument after `mode`:
        // 0 for EDE, 1 for EEE.
        return des(host, input, output, key, iv, 2, mode, 0, direction);
    case Cipher::Eee:
        return des(host, input, output, key, iv, 2, mode, 1, direction);
    case Cipher::Blowfish:
        return bf(host, input, output, key, iv, mode, direction);
    }
    return false;
}

// write() may take only part of the data, so the loop moves on by what was taken. A size of 0
// succeeds without a call, which happens when EVP has no output to give. An error or a write of
// nothing ends it with false.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// What a program using OpenSSL would do to encrypt or decrypt a file.
bool OpensslFile(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const CipherInfo& info,
                 bool encrypt, const std::string& input, const std::string& output) {
    const auto key = Pattern(info.keySize, 7);
    // The context is reused from file to file, so each call sets cipher, key and start vector
    // anew; otherwise CBC would go on from the previous file's last block.
    if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), kFileIv, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        return false;
    }
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // OpenSSL asks for room for the input plus a block less one byte, here 16384 + 7, because an
    // earlier read may have left part of a block in the context.
    std::vector<std::uint8_t> readBuffer(kBufferSize), writeBuffer(kBufferSize + 8);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t got = ::read(in, readBuffer.data(), kBufferSize);
        if (got <= 0) {
            // Zero is the end of the file and leaves `ok` true; a negative count is a read error.
            ok = got == 0;
            break;
        }
        int length = 0;
        ok = EVP_CipherUpdate(ctx, writeBuffer.data(), &length, readBuffer.data(),
                              static_cast<int>(got)) == 1 &&
             WriteAll(out, writeBuffer.data(), static_cast<std::size_t>(length));
    }
    // With padding off this yields no bytes, but it fails if the input was not a whole number of
    // blocks.
    int length = 0;
    ok = ok && EVP_CipherFinal_ex(ctx, writeBuffer.data(), &length) == 1 &&
         WriteAll(out, writeBuffer.data(), static_cast<std::size_t>(length));
    if (in >= 0) {
        ::close(in);
    }
    // Closing the output can still report a write error, so it decides the result; the input was
    // only read.
    if (out >= 0 && ::close(out) != 0) {
        ok = false;
    }
    return ok;
}

// Ends in a slash for the side to follow: "file/DES-CBC/encrypt/" plus "vaultine". The ratio table
// splits at the last slash, so both sides of a case must share all that comes before it.
std::string FileCaseName(const CipherInfo& info, bool cbc, bool encrypt) {
    return std::string("file/") + info.name + (cbc ? "-CBC/" : "-ECB/") +
           (encrypt ? "encrypt/" : "decrypt/");
}

// The file a side's encryption made, for its decryption case.
std::string EncryptedName(const CipherInfo& info, bool cbc, const char* side) {
    // Gives for example "DES-CBC.vaultine". The side is part of the name so that neither side is
    // handed the other's file.
    return std::string(info.name) + (cbc ? "-CBC." : "-ECB.") + side;
}

// Times whole driver calls, including opening, reading and writing the files. Encryption reads the
// shared plaintext; decryption reads a file prepared before the loop, outside the measured time.
void BenchFileOurs(benchmark::State& state, const CipherInfo& info, bool cbc, bool encrypt) {
    BenchFiles& files = BenchFiles::Get();
    QuietHost host;
    std::string input = files.plain();
    if (!encrypt) {
        input = files.Prepared(EncryptedName(info, cbc, "vaultine"), [&](const std::string& path) {
            return RunDriver(host, info, cbc, true, files.plain(), path);
        });
        if (!files.preparedOk()) {
            state.SkipWithError(("preparing failed: " + host.lastError).c_str());
            return;
        }
    }
    // Every iteration and both sides write to this one path, so outputs do not pile up.
    const std::string output = files.Path("output");
    for (auto _ : state) {
        if (!RunDriver(host, info, cbc, encrypt, input, output)) {
            state.SkipWithError(host.lastError.c_str());
            // SkipWithError does not leave a running loop by itself, hence the break.
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The OpenSSL side of BenchFileOurs. Cipher and context are made once for all iterations, while
// OpensslFile sets the key again for each file. Every path reaches the two frees at the end, which
// accept null.
void BenchFileOpenssl(benchmark::State& state, const CipherInfo& info, bool cbc, bool encrypt) {
    BenchFiles& files = BenchFiles::Get();
    EVP_CIPHER* cipher =
        EVP_CIPHER_fetch(nullptr, cbc ? info.opensslCbc : info.opensslEcb, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string input = files.plain();
    if (!encrypt) {
        input = files.Prepared(EncryptedName(info, cbc, "openssl"), [&](const std::string& path) {
            // The cipher is tested here too, since this runs before the check below; a null one
            // counts as a failed preparation.
            return cipher != nullptr && OpensslFile(ctx, cipher, info, true, files.plain(), path);
        });
    }
    const std::string output = files.Path("output");
    if (cipher == nullptr || (!encrypt && !files.preparedOk())) {
        state.SkipWithError("OpenSSL cipher not available");
    } else {
        for (auto _ : state) {
            if (!OpensslFile(ctx, cipher, info, encrypt, input, output)) {
                state.SkipWithError("OpenSSL file run failed");
                break;
            }
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The value serves only to run this lambda before main, so the benchmarks are registered by the
// time main starts the library. The default provider is loaded by name because OpenSSL stops
// loading it by itself once another provider has been loaded explicitly.
const bool kRegistered = [] {
    // DES and Blowfish live in the legacy provider.
    if (OSSL_PROVIDER_load(nullptr, "legacy") == nullptr ||
        OSSL_PROVIDER_load(nullptr, "default") == nullptr) {
        // Only a message: registration goes on, and a case whose cipher cannot be fetched is
        // skipped when it runs.
        std::fprintf(stderr, "OpenSSL legacy provider not available\n");
    }
    // Four ciphers, two modes, two directions and two sides make 32 in-memory benchmarks, named
    // like "DES-CBC/encrypt/vaultine".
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
    // The same 32 combinations on files. They go by wall-clock time, because CPU time would leave
    // out the waits for the file system.
    for (const CipherInfo& info : kCiphers) {
        for (bool cbc : {false, true}) {
            for (bool encrypt : {true, false}) {
                const std::string name = FileCaseName(info, cbc, encrypt);
                benchmark::RegisterBenchmark((name + "vaultine").c_str(), BenchFileOurs, info, cbc,
                                             encrypt)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((name + "openssl").c_str(), BenchFileOpenssl, info,
                                             cbc, encrypt)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

} // namespace
