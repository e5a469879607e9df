// The authenticated entry type's data: any bytes are refused or read without harm. A version
// header that is read writes back as the same bytes; one whose cost is small enough to derive
// quickly is also fed whole to a decoder, which may only accept what it authenticated.
#include "core/crypto/sealed_stream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vaultine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<SealedParams> params = ParseSealedHeader(std::span(data, size));
    if (!params)
        return 0;
    const auto again = SealedHeaderBytes(*params);
    if (std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    if (params->memoryKiB > 256 || params->passes > 2)
        return 0;
    const std::uint8_t text[] = {'k', 'e', 'y'};
    const SecretBytes key(text);
    SealedKeys keys(key);
    std::size_t out = 0;
    SealedDecoder decoder(keys, [&](const std::uint8_t*, std::size_t n) {
        out += n;
        return true;
    });
    SealedDecoder::Status status = decoder.Write(data, size);
    if (status == SealedDecoder::Status::Ok)
        status = decoder.Finish();
    // Whatever was let out came through authenticated chunks, each at most a chunk long.
    if (status == SealedDecoder::Status::Ok && out > size)
        std::abort();
    return 0;
}
