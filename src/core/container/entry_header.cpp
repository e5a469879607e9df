/*
 * Converts entry headers between their stored bytes and EntryHeader, and fills a new header from a
 * file's metadata. A stored header is a little-endian body length, a one-byte sum of the body,
 * then the body itself. Reading from a descriptor, a buffered reader or memory runs through one
 * template, which checks the sum before it parses, so the sources share the same rules. Writing
 * goes through BuildHeaderBytes, whose field offsets must match those in ParseOwnBody. The
 * Result-returning readers report nothing themselves; ReportedHeader turns their failures into a
 * report and a plain status.
 */
#include "core/container/entry_header.h"

#include "core/container/entry_names.h"
#include "core/container/legacy_header.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/byte_order.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace vaultine {

namespace {

constexpr const char* kReadHeader = "read_header";

// Fills the record from an own-format body; false when its lengths contradict each other.
bool ParseOwnBody(std::span<const std::uint8_t> body, EntryHeader& h) {
    // The fixed fields below reach up to byte 63, so this check has to come before any of them is
    // loaded.
    if (body.size() < kHeaderFixedSize)
        return false;
    const std::uint8_t* b = body.data();
    h.magic = detail::LoadLe32(b);
    h.reserved1 = b[4];
    h.hostSystem = b[5];
    h.reserved2 = detail::LoadLe16(b + 6);
    h.encryptionType = b[8];
    h.compressionType = b[9];
    h.encryptionOrder = b[10];
    h.encryptionMode = b[11];
    h.lastAccess = detail::LoadLe64(b + 12);
    h.creation = detail::LoadLe64(b + 20);
    h.lastWrite = detail::LoadLe64(b + 28);
    h.attributes = detail::LoadLe32(b + 36);
    h.checkValue = detail::LoadLe32(b + 40);
    h.storedSize = detail::LoadLe32(b + 44);
    h.originalSize = detail::LoadLe32(b + 48);
    h.nameLength = detail::LoadLe16(b + 52);
    h.extraLength = detail::LoadLe16(b + 54);
    std::memcpy(h.iv.data(), b + 56, 8);
    // The name must fit and carry its terminating zero; the extra block must fit after it.
    if (h.nameLength == 0 || kHeaderFixedSize + h.nameLength + h.extraLength > body.size() ||
        b[kHeaderFixedSize + h.nameLength - 1] != 0)
        return false;
    // The name ends at its trailing zeros; a zero with more of the name after it stays in, so such
    // an entry is refused by its name rather than restored under a shorter one.
    const char* name = reinterpret_cast<const char*>(b + kHeaderFixedSize);
    // For example, a six-byte field holding "ab" and four zeros gives "ab", while "a", zero, "b",
    // zero keeps three bytes. nameLength itself stays at the field's full size, because the extra
    // block is located by it and not by the trimmed name.
    std::size_t nameBytes = h.nameLength;
    while (nameBytes && name[nameBytes - 1] == 0)
        --nameBytes;
    h.name.assign(name, nameBytes);
    const std::uint8_t* extra = b + kHeaderFixedSize + h.nameLength;
    h.extra.assign(extra, extra + h.extraLength);
    return true;
}

// Reads one header through `read`, which behaves like ReadFull.
template <class Read>
Result<ReadHeaderResult> ReadHeaderWith(Read&& read, EntryHeader& header,
                                        std::uint32_t& headerLength, int kind) {
    // errno means something only after a negative return; a short count is the end of the input,
    // so it is reported with error 0 instead of a stale number.
    auto shortRead = [&](std::size_t wanted, ssize_t got) {
        return ReadFailure(kReadHeader, static_cast<unsigned long>(wanted),
                           got < 0 ? static_cast<long>(errno) : 0);
    };
    // The legacy format has a one-byte length, the own format two.
    const std::size_t lengthBytes = kind == kKindLegacy ? 1 : 2;
    std::uint8_t prefix[2] = {0, 0};
    for (std::size_t i = 0; i < lengthBytes; ++i)
        if (ssize_t n = read(&prefix[i], 1); n != 1)
            return shortRead(1, n);
    // With the legacy kind the second byte is still zero, so the same load serves both: 50 01
    // (hex) gives 336, a lone 50 gives 80. At most 65535 can come out, which bounds the body's
    // allocation.
    const std::uint32_t length = detail::LoadLe16(prefix);
    headerLength = length;
    // A zero length marks the end of the entries, and no sum byte is read after it. Input that
    // stops without this mark is a failure, not an end.
    if (length == 0)
        return ReadHeaderResult::End;
    std::uint8_t sum = 0;
    if (ssize_t n = read(&sum, 1); n != 1)
        return shortRead(1, n);
    std::vector<std::uint8_t> body(length);
    if (ssize_t n = read(body.data(), length); n != static_cast<ssize_t>(length))
        return shortRead(length, n);
    if (calc_headersum(body) != sum)
        return MakeFailure(kReadHeader, LogPolicy::Log, text::kErrHeaderSum,
                           {static_cast<unsigned>(sum)});
    // Clears whatever a previous entry left behind. Up to this point the caller's header is
    // untouched, so End, a short read or a wrong sum leaves its old contents in place.
    header = EntryHeader{};
    bool ok = kind == kKindLegacy ? ParseLegacyBody(body, header) : ParseOwnBody(body, header);
    if (!ok) {
        // Built before the header is cleared, since the message takes its lengths and name from
        // the rejected header.
        Failure failure = MakeFailure(
            kReadHeader, LogPolicy::Log, text::kErrInconsistentHeader,
            {static_cast<unsigned long>(length), static_cast<unsigned long>(header.nameLength),
             static_cast<unsigned long>(header.extraLength), header.name});
        header = EntryHeader{};
        return failure;
    }
    return ReadHeaderResult::Entry;
}

} // namespace

// Adds the bytes modulo 256: 200 and 100 give 300, stored as 44. An empty body gives 0.
std::uint8_t calc_headersum(std::span<const std::uint8_t> body) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : body)
        sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

std::vector<std::uint8_t> BuildHeaderBytes(const EntryHeader& h) {
    const std::uint32_t length = h.BodyLength();
    // Two length bytes and one sum byte come before the body. Zero filling also supplies the
    // name's terminator and padding when the name is shorter than nameLength.
    std::vector<std::uint8_t> out(3 + length, 0);
    std::uint8_t* b = out.data() + 3;
    detail::StoreLe32(b, h.magic);
    b[4] = h.reserved1;
    b[5] = h.hostSystem;
    detail::StoreLe16(b + 6, h.reserved2);
    b[8] = h.encryptionType;
    b[9] = h.compressionType;
    b[10] = h.encryptionOrder;
    b[11] = h.encryptionMode;
    detail::StoreLe64(b + 12, h.lastAccess);
    detail::StoreLe64(b + 20, h.creation);
    detail::StoreLe64(b + 28, h.lastWrite);
    detail::StoreLe32(b + 36, h.attributes);
    detail::StoreLe32(b + 40, h.checkValue);
    detail::StoreLe32(b + 44, h.storedSize);
    detail::StoreLe32(b + 48, h.originalSize);
    detail::StoreLe16(b + 52, h.nameLength);
    detail::StoreLe16(b + 54, h.extraLength);
    std::memcpy(b + 56, h.iv.data(), 8);
    // The name field is nameLength bytes: the name, then zeros up to its end.
    std::memcpy(b + kHeaderFixedSize, h.name.data(),
                std::min<std::size_t>(h.name.size(), h.nameLength));
    // (copy_n: an empty vector's data() may be null, which memcpy must not see even for 0 bytes)
    std::copy_n(h.extra.begin(), std::min<std::size_t>(h.extra.size(), h.extraLength),
                b + kHeaderFixedSize + h.nameLength);
    // The length field has 16 bits, so BodyLength() must not exceed 65535. The sum goes in last
    // because it covers every body byte written above.
    detail::StoreLe16(out.data(), length);
    out[2] = calc_headersum({b, length});
    return out;
}

UniqueFd OpenInput(Host& host, std::string_view path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The copy into a
    // string provides the terminating zero that a string_view need not have.
    UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        ReportFailure(host, "GetHeader", LogPolicy::Log, text::kErrCreateFileRead,
                      {path, static_cast<long>(errno)});
    return fd;
}

bool GetHeader(Host& host, EntryHeader& header, std::string_view path,
               const EncryptionSettings& settings) {
    UniqueFd fd = OpenInput(host, path);
    // A failed open was already reported by OpenInput, so it only yields false here.
    return fd && GetHeader(host, header, path, fd.get(), settings);
}

bool GetHeader(Host& host, EntryHeader& header, std::string_view path, int fd,
               const EncryptionSettings& settings, struct stat* status) {
    const char* op = "GetHeader";
    std::string file(path);
    struct stat st {};
    std::optional<FileTimes> times = GetFileTimesOf(fd, &st); // one call for all of it
    if (!times)
        return ReportFailure(host, op, LogPolicy::Log, text::kErrGetFileTime,
                             {static_cast<long>(errno)});
    // The header's size fields are 32 bits wide: 4294967295 bytes is the largest size accepted.
    if (static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFULL)
        return ReportFailure(host, op, LogPolicy::Log, text::kErrFileTooLarge, {path});
    // Filled once the times and size have passed, so a caller may find it set even when the name
    // is then refused as too long.
    if (status)
        *status = st;
    const std::uint32_t attributes = AttributesOf(st, file);
    std::string stored = StoredEntryName(path);
    // The body, with the name's terminating zero, has to fit the 16-bit length field.
    if (kHeaderFixedSize + stored.size() + 1 > 0xFFFF)
        return ReportFailure(host, op, LogPolicy::Log, text::kErrNameTooLong, {path});
    // All checks are done by now, so a failed call leaves the caller's header as it was. The check
    // value, both sizes, the IV and the extra block keep their EntryHeader{} defaults.
    header = EntryHeader{};
    // Counts the terminating zero, and must be taken before the string is moved from.
    header.nameLength = static_cast<std::uint32_t>(stored.size() + 1);
    header.name = std::move(stored);
    header.compressionType = static_cast<std::uint8_t>(settings.compressionType);
    header.encryptionType = static_cast<std::uint8_t>(settings.encryptionType);
    header.encryptionMode = static_cast<std::uint8_t>(settings.encryptionMode);
    header.encryptionOrder = static_cast<std::uint8_t>(settings.encryptionOrder);
    header.lastAccess = times->lastAccess;
    header.creation = times->creation;
    header.lastWrite = times->lastWrite;
    header.attributes = attributes;
    SetLastErrorNumber(0);
    return true;
}

Status write_header(int fd, const EntryHeader& header) {
    std::vector<std::uint8_t> bytes = BuildHeaderBytes(header);
    if (!WriteAll(fd, bytes.data(), bytes.size()))
        return MakeFailure("write_header", LogPolicy::Log, text::kErrWriteFile,
                           {static_cast<unsigned long>(bytes.size()), static_cast<long>(errno)});
    return {};
}

Result<ReadHeaderResult> ReadHeader(int fd, EntryHeader& header, std::uint32_t& headerLength,
                                    int kind) {
    // Takes exactly the header's bytes when it succeeds, leaving the descriptor at the first byte
    // after the body.
    return ReadHeaderWith([fd](void* p, std::size_t n) { return ReadFull(fd, p, n); }, header,
                          headerLength, kind);
}

Result<ReadHeaderResult> ReadHeader(BufferedReader& reader, EntryHeader& header,
                                    std::uint32_t& headerLength, int kind) {
    return ReadHeaderWith([&reader](void* p, std::size_t n) { return reader.Read(p, n); }, header,
                          headerLength, kind);
}

ReadHeaderResult ReportedHeader(Host& host, const Result<ReadHeaderResult>& read) {
    if (!read) {
        Report(host, read.failure());
        return ReadHeaderResult::Failed;
    }
    // Reached for End as well as Entry, so neither leaves an earlier error number standing.
    SetLastErrorNumber(0);
    return *read;
}

ReadHeaderResult read_header(Host& host, int fd, EntryHeader& header, std::uint32_t& headerLength,
                             int kind) {
    return ReportedHeader(host, ReadHeader(fd, header, headerLength, kind));
}

Result<ReadHeaderResult> ParseHeaderBytes(std::span<const std::uint8_t> bytes, EntryHeader& header,
                                          int kind) {
    std::size_t pos = 0;
    auto read = [&](void* p, std::size_t n) {
        // pos never passes the end, so the subtraction cannot wrap. Input that is too short gives
        // a short count: with 10 bytes and an own-format length of 20, the body gets 7 and the
        // call fails as a short read of 20. Bytes after the header are ignored.
        std::size_t take = std::min(n, bytes.size() - pos);
        std::memcpy(p, bytes.data() + pos, take);
        pos += take;
        return static_cast<ssize_t>(take);
    };
    std::uint32_t length = 0;
    return ReadHeaderWith(read, header, length, kind);
}

bool ValidEncryptionType(Host& host, std::string_view name, std::uint32_t type) {
    if (IsDecodableType(type))
        return true;
    return ReportFailure(host, "ValidEncryptionType", LogPolicy::ShowOnly,
                         text::kErrUnknownEncryptionType, {name});
}

bool ValidCompressionType(Host& host, std::string_view name, std::uint32_t type) {
    // Types run from 0 to kCompZip without gaps; being unsigned, the value needs no lower check.
    if (type <= kCompZip)
        return true;
    return ReportFailure(host, "ValidCompressionType", LogPolicy::ShowOnly,
                         text::kErrUnknownCompressionType, {name});
}

} // namespace vaultine
