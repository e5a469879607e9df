/*
 * Turns a legacy entry body into the common header record. Sizes, time and name length sit at
 * fixed places, the name starts at byte 20, and the check value is counted from the body's end. A
 * false return can leave the record partly filled.
 */
#include "core/container/legacy_header.h"

#include "core/io/byte_order.h"
#include "core/io/file_times.h"

#include <cstring>

namespace vaultine {

namespace {

constexpr std::size_t kLegacyNameOffset = 20;
constexpr std::size_t kLegacyTrailer = 5; // check value, one unread byte, an unused value

} // namespace

std::tm ShiftLegacyHour(std::tm local) {
    // Adding 18 rather than subtracting 6 avoids a negative hour: 14 becomes 8, and 3 becomes 21.
    local.tm_hour = (local.tm_hour + 18) % 24;
    return local;
}

bool ParseLegacyBody(std::span<const std::uint8_t> body, EntryHeader& h) {
    if (body.size() < kLegacyNameOffset + kLegacyTrailer)
        return false;
    const std::uint8_t* b = body.data();
    h.magic = 0;
    h.hostSystem = 0;
    h.reserved1 = 0;
    h.reserved2 = 0;
    h.compressionType = kCompNone;
    h.encryptionMode = 0;
    h.encryptionOrder = 1;
    h.attributes = 0x80;
    h.encryptionType = kEncLegacyXor;
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(b, kLegacyMarkers[i], 5) == 0)
            h.encryptionType = static_cast<std::uint8_t>(kEncLegacyDes1 + i);
    h.storedSize = detail::LoadLe32(b + 5);
    h.originalSize = detail::LoadLe32(b + 9);
    h.nameLength = b[19];
    h.extraLength = 0;
    const std::size_t length = body.size();
    // The size test above keeps this subtraction from wrapping; a 10-byte name needs a body of at
    // least 35 bytes.
    if (kLegacyNameOffset + h.nameLength > length - kLegacyTrailer)
        return false;
    h.checkValue = detail::LoadLe16(b + length - 5);
    h.name.assign(reinterpret_cast<const char*>(b + kLegacyNameOffset), h.nameLength);

    std::time_t stored = static_cast<std::time_t>(detail::LoadLe32(b + 13));
    std::tm local{};
    localtime_r(&stored, &local);
    std::tm shifted = ShiftLegacyHour(local);
    // The shifted hour may lie across a clock change, so mktime must determine daylight saving
    // anew.
    shifted.tm_isdst = -1;
    std::time_t when = std::mktime(&shifted);
    FileTime ft = FileTimeFromTimespec(timespec{when, 0});
    h.lastAccess = h.creation = h.lastWrite = ft;
    return true;
}

} // namespace vaultine
