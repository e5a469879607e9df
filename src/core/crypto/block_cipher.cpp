#include "core/crypto/block_cipher.h"

#include "core/crypto/cipher_table.h"
#include "core/crypto/des3.h"
#include "core/crypto/secret_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string.h>

namespace vaultine {

BlockCipher::BlockCipher(CipherKind kind, bool cbc, const std::uint8_t* key, const std::uint8_t* iv)
    : kind_(kind), cbc_(cbc) {
    Init(key, iv);
}

BlockCipher::BlockCipher(CipherKind kind, bool cbc, std::span<const std::uint8_t> key,
                         const std::uint8_t* iv)
    : kind_(kind), cbc_(cbc) {
    if (key.size() >= KeyBytesOf(kind)) {
        Init(key.data(), iv);
        return;
    }
    std::array<std::uint8_t, kMaxKeyBytes> padded{};
    std::copy(key.begin(), key.end(), padded.begin());
    Init(padded.data(), iv);
    explicit_bzero(padded.data(), padded.size());
}

BlockCipher::BlockCipher(const BlockCipher& keyed, bool cbc, const std::uint8_t* iv)
    : kind_(keyed.kind_), cbc_(cbc) {
    std::memcpy(des_, keyed.des_, sizeof des_);
    bf_ = keyed.bf_;
    SetMode(cbc, iv);
}

void BlockCipher::SetMode(bool cbc, const std::uint8_t* iv) {
    // The predecessor's ciphers had no CBC form.
    cbc_ = cbc && kind_ != CipherKind::LegacyDes1 && kind_ != CipherKind::LegacyDes2 &&
           kind_ != CipherKind::LegacyDes3;
    std::memset(chain_, 0, sizeof chain_);
    if (cbc_ && iv)
        std::memcpy(chain_, iv, 8);
}

void BlockCipher::Init(const std::uint8_t* key, const std::uint8_t* iv) {
    if (kind_ == CipherKind::Blowfish) {
        auto made =
            std::shared_ptr<BlowfishSchedule>(new BlowfishSchedule, [](BlowfishSchedule* p) {
                explicit_bzero(p, sizeof *p);
                delete p;
            });
        bf_set_key(key, 56, *made);
        bf_ = std::move(made);
    } else {
        for (std::size_t i = 0; i < KeyBytesOf(kind_) / 8; ++i)
            des_set_key(key + 8 * i, des_[i]);
    }
    SetMode(cbc_, iv);
}

BlockCipher::~BlockCipher() {
    explicit_bzero(des_, sizeof des_);
    explicit_bzero(chain_, sizeof chain_);
}

void BlockCipher::Encrypt(std::uint8_t* b, std::size_t n) {
    switch (kind_) {
    case CipherKind::Des:
        cbc_ ? des_cbc_encrypt(b, b, n, des_[0], chain_) : des_ecb_encrypt(b, b, n, des_[0]);
        break;
    case CipherKind::TripleDesEde:
        cbc_ ? des3_ede_cbc_encrypt(b, b, n, des_[0], des_[1], chain_)
             : des3_ede_ecb_encrypt(b, b, n, des_[0], des_[1]);
        break;
    case CipherKind::TripleDesEee:
        cbc_ ? des3_eee_cbc_encrypt(b, b, n, des_[0], des_[1], des_[2], chain_)
             : des3_eee_ecb_encrypt(b, b, n, des_[0], des_[1], des_[2]);
        break;
    case CipherKind::Blowfish:
        cbc_ ? bf_cbc_encrypt(b, b, n, *bf_, chain_) : bf_ecb_encrypt(b, b, n, *bf_);
        break;
    default:
        break; // the legacy kinds only decrypt; the drivers refuse them before this
    }
}

void BlockCipher::EncryptPair(BlockCipher& a, std::uint8_t* bufferA, std::size_t lengthA,
                              BlockCipher& b, std::uint8_t* bufferB, std::size_t lengthB) {
    if (a.kind_ == CipherKind::Blowfish && b.kind_ == CipherKind::Blowfish && a.cbc_ && b.cbc_ &&
        (a.bf_ == b.bf_ || std::memcmp(a.bf_.get(), b.bf_.get(), sizeof *a.bf_) == 0)) {
        bf_cbc_encrypt2(bufferA, lengthA, a.chain_, bufferB, lengthB, b.chain_, *a.bf_);
        return;
    }
    a.Encrypt(bufferA, lengthA);
    b.Encrypt(bufferB, lengthB);
}

void BlockCipher::Decrypt(std::uint8_t* b, std::size_t n) {
    switch (kind_) {
    case CipherKind::Des:
    case CipherKind::LegacyDes1:
        cbc_ ? des_cbc_decrypt(b, b, n, des_[0], chain_) : des_ecb_decrypt(b, b, n, des_[0]);
        break;
    case CipherKind::TripleDesEde:
        cbc_ ? des3_ede_cbc_decrypt(b, b, n, des_[0], des_[1], chain_)
             : des3_ede_ecb_decrypt(b, b, n, des_[0], des_[1]);
        break;
    case CipherKind::TripleDesEee:
    case CipherKind::LegacyDes3:
        cbc_ ? des3_eee_cbc_decrypt(b, b, n, des_[0], des_[1], des_[2], chain_)
             : des3_eee_ecb_decrypt(b, b, n, des_[0], des_[1], des_[2]);
        break;
    case CipherKind::LegacyDes2:
        des2_ecb_decrypt(b, b, n, des_[0], des_[1]);
        break;
    case CipherKind::Blowfish:
        cbc_ ? bf_cbc_decrypt(b, b, n, *bf_, chain_) : bf_ecb_decrypt(b, b, n, *bf_);
        break;
    }
}

} // namespace vaultine
