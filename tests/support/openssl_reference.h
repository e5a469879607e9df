#pragma once
// OpenSSL's libcrypto as an independent reference for the tests: ciphers by name (DES and
// Blowfish come from its legacy provider) and RIPEMD-160.
#include <cstdint>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <stdexcept>
#include <vector>

namespace vaultine::testing {

using Bytes = std::vector<std::uint8_t>;

// Loads the legacy and default providers once; unloaded at exit so leak checkers stay quiet.
inline bool LoadOpensslProviders() {
    struct Providers {
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        ~Providers() {
            if (legacy)
                OSSL_PROVIDER_unload(legacy);
            if (standard)
                OSSL_PROVIDER_unload(standard);
        }
    };
    static const Providers providers;
    return providers.legacy && providers.standard;
}

// One whole-buffer pass of a cipher without padding; throws when OpenSSL refuses.
inline Bytes OpensslCipher(const char* name, const Bytes& key, const Bytes& iv, bool encrypt,
                           const Bytes& in) {
    LoadOpensslProviders();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(in.size() + 16);
    int length = 0, final = 0;
    bool ok =
        cipher && EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt) == 1 &&
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1 &&
        EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                          encrypt) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
        EVP_CipherUpdate(ctx, out.data(), &length, in.data(), static_cast<int>(in.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, out.data() + length, &final) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    if (!ok)
        throw std::runtime_error(std::string("OpenSSL refused ") + name);
    out.resize(static_cast<std::size_t>(length + final));
    return out;
}

inline Bytes OpensslRipemd160(const Bytes& in) {
    LoadOpensslProviders();
    EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
    Bytes out(20);
    unsigned int size = 0;
    bool ok = md && EVP_Digest(in.data(), in.size(), out.data(), &size, md, nullptr) == 1;
    EVP_MD_free(md);
    if (!ok)
        throw std::runtime_error("OpenSSL refused RIPEMD160");
    return out;
}

} // namespace vaultine::testing
