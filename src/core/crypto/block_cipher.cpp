#include "core/crypto/block_cipher.h"

#include "core/crypto/cipher_table.h"
#include "core/crypto/des3.h"
#include "core/crypto/secret_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string.h>
#include <type_traits>

namespace vaultine {

namespace {

// A key schedule lives, like the key it is made from, on pages kept out of swap and core dumps,
// wiped and given back when the last cipher that shares it ends.
template <class Schedule> std::shared_ptr<Schedule> SecretSchedule() {
    static_assert(std::is_trivially_destructible_v<Schedule>);
    auto pages = std::make_shared<SecretBytes>(sizeof(Schedule));
    return std::shared_ptr<Schedule>(pages, new (pages->data()) Schedule{});
}

} // namespace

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
    des_ = keyed.des_;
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
        std::shared_ptr<BlowfishSchedule> made = SecretSchedule<BlowfishSchedule>();
        bf_set_key(key, 56, *made);
        bf_ = std::move(made);
    } else {
        std::shared_ptr<DesSchedules> made = SecretSchedule<DesSchedules>();
        for (std::size_t i = 0; i < KeyBytesOf(kind_) / 8; ++i)
            des_set_key(key + 8 * i, (*made)[i]);
        des_ = std::move(made);
    }
    SetMode(cbc_, iv);
}

BlockCipher::~BlockCipher() {
    explicit_bzero(chain_, sizeof chain_);
}

void BlockCipher::Encrypt(std::uint8_t* b, std::size_t n) {
    switch (kind_) {
    case CipherKind::Des:
        cbc_ ? des_cbc_encrypt(b, b, n, (*des_)[0], chain_) : des_ecb_encrypt(b, b, n, (*des_)[0]);
        break;
    case CipherKind::TripleDesEde:
        cbc_ ? des3_ede_cbc_encrypt(b, b, n, (*des_)[0], (*des_)[1], chain_)
             : des3_ede_ecb_encrypt(b, b, n, (*des_)[0], (*des_)[1]);
        break;
    case CipherKind::TripleDesEee:
        cbc_ ? des3_eee_cbc_encrypt(b, b, n, (*des_)[0], (*des_)[1], (*des_)[2], chain_)
             : des3_eee_ecb_encrypt(b, b, n, (*des_)[0], (*des_)[1], (*des_)[2]);
        break;
    case CipherKind::Blowfish:
        cbc_ ? bf_cbc_encrypt(b, b, n, *bf_, chain_) : bf_ecb_encrypt(b, b, n, *bf_);
        break;
    default:
        break; // the legacy kinds only decrypt; the drivers refuse them before this
    }
}

bool BlockCipher::SharesBlowfishCbc(const BlockCipher& other) const {
    return kind_ == CipherKind::Blowfish && other.kind_ == CipherKind::Blowfish && cbc_ &&
           other.cbc_ &&
           (bf_ == other.bf_ || std::memcmp(bf_.get(), other.bf_.get(), sizeof *bf_) == 0);
}

void BlockCipher::EncryptSideBySide(std::span<const Lane> lanes) {
    if (lanes.empty())
        return;
    const bool together = std::all_of(lanes.begin(), lanes.end(), [&](const Lane& lane) {
        return lanes.front().cipher->SharesBlowfishCbc(*lane.cipher);
    });
    if (!together) {
        for (const Lane& lane : lanes)
            lane.cipher->Encrypt(lane.buffer, lane.length);
        return;
    }
    for (std::size_t at = 0; at < lanes.size(); at += kBfCbcLanes) {
        BfCbcLane some[kBfCbcLanes];
        const std::size_t count = std::min(kBfCbcLanes, lanes.size() - at);
        for (std::size_t i = 0; i < count; ++i) {
            const Lane& lane = lanes[at + i];
            some[i] = BfCbcLane{lane.buffer, lane.length, lane.cipher->chain_};
        }
        bf_cbc_encrypt_side_by_side(std::span(some, count), *lanes.front().cipher->bf_);
    }
}

void BlockCipher::Decrypt(std::uint8_t* b, std::size_t n) {
    switch (kind_) {
    case CipherKind::Des:
    case CipherKind::LegacyDes1:
        cbc_ ? des_cbc_decrypt(b, b, n, (*des_)[0], chain_) : des_ecb_decrypt(b, b, n, (*des_)[0]);
        break;
    case CipherKind::TripleDesEde:
        cbc_ ? des3_ede_cbc_decrypt(b, b, n, (*des_)[0], (*des_)[1], chain_)
             : des3_ede_ecb_decrypt(b, b, n, (*des_)[0], (*des_)[1]);
        break;
    case CipherKind::TripleDesEee:
    case CipherKind::LegacyDes3:
        cbc_ ? des3_eee_cbc_decrypt(b, b, n, (*des_)[0], (*des_)[1], (*des_)[2], chain_)
             : des3_eee_ecb_decrypt(b, b, n, (*des_)[0], (*des_)[1], (*des_)[2]);
        break;
    case CipherKind::LegacyDes2:
        des2_ecb_decrypt(b, b, n, (*des_)[0], (*des_)[1]);
        break;
    case CipherKind::Blowfish:
        cbc_ ? bf_cbc_decrypt(b, b, n, *bf_, chain_) : bf_ecb_decrypt(b, b, n, *bf_);
        break;
    }
}

} // namespace vaultine
