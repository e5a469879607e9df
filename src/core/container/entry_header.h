#pragma once
// One entry header of a container: its in-memory record and its byte layout (little-endian
// whatever the host), the header sum, and reading and writing one header at a file position.
#include "core/config/settings.h"
#include "core/crypto/cipher_table.h"
#include "core/io/buffered_reader.h"
#include "core/io/failure.h"
#include "core/io/fd_io.h"
#include "core/io/file_times.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vaultine {

class Host;

inline constexpr std::uint32_t kEntryMagic = 0x10071937;
inline constexpr std::uint32_t kHeaderFixedSize = 64; // body bytes before the name
inline constexpr std::uint8_t kHostSystemWindows9x = 1;
inline constexpr std::uint8_t kHostSystemNt = 2; // what this program writes
// The piece by which an entry's data is copied between a container and a file, either way.
inline constexpr std::size_t kCopyPiece = 32768;

enum CompressionType : std::uint8_t { kCompNone = 0, kCompZip = 1 };

// The three kinds of readable file.
enum ArcFileKind : int { kKindUnknown = 0, kKindPlain = 1, kKindSfx = 2, kKindLegacy = 3 };

struct EntryHeader {
    std::uint32_t magic = kEntryMagic;
    std::uint8_t hostSystem = kHostSystemNt;
    std::uint8_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    std::uint8_t compressionType = kCompNone;
    std::uint8_t encryptionType = kEncNone;
    std::uint8_t encryptionMode = 0;
    std::uint8_t encryptionOrder = 0;
    FileTime lastAccess = 0;
    FileTime creation = 0;
    FileTime lastWrite = 0;
    std::uint32_t attributes = 0;
    std::uint32_t checkValue = 0;
    std::uint32_t storedSize = 0;
    std::uint32_t originalSize = 0;
    std::uint32_t nameLength = 0; // stored name bytes: with the terminating zero in own entries
    std::uint32_t extraLength = 0;
    std::array<std::uint8_t, 8> iv{};
    std::string name; // the stored name without its terminating zero
    std::vector<std::uint8_t> extra;

    // L: the body length this header is written with.
    std::uint32_t BodyLength() const { return kHeaderFixedSize + nameLength + extraLength; }
};

// The header sum: the sum of the body bytes modulo 256.
std::uint8_t calc_headersum(std::span<const std::uint8_t> body);

// The bytes write_header writes: two length bytes, the sum byte, the body.
std::vector<std::uint8_t> BuildHeaderBytes(const EntryHeader& header);

// Opens an input to encode (never waiting on a pipe); reports as GetHeader.
UniqueFd OpenInput(Host& host, std::string_view path);

// Fills a header for `path`, open as `fd`: its stored name (StoredEntryName), and the times and
// attributes of the very file that is read, and the types from `settings`. Sizes and check value
// stay 0. Refuses files of 4 GiB or more. `status` receives what the file's status said of its type
// and size.
bool GetHeader(Host& host, EntryHeader& header, std::string_view path, int fd,
               const EncryptionSettings& settings, struct stat* status = nullptr);
// The same, opening `path` for the purpose.
bool GetHeader(Host& host, EntryHeader& header, std::string_view path,
               const EncryptionSettings& settings);

// Writes the header at the file's current position; a failed write comes back for the caller to
// report, as "write_header()".
Status write_header(int fd, const EntryHeader& header);

enum class ReadHeaderResult { Entry, End, Failed };

// Reads one header at the file's current position (own kinds 1 and 2, or legacy kind 3): Entry,
// End for the end marker, or the failure (never Failed). `headerLength` receives L.
Result<ReadHeaderResult> ReadHeader(int fd, EntryHeader& header, std::uint32_t& headerLength,
                                    int kind);
// The same through a buffered reader, which then stands at the entry's data.
Result<ReadHeaderResult> ReadHeader(BufferedReader& reader, EntryHeader& header,
                                    std::uint32_t& headerLength, int kind);
// The same from a byte string that holds the header whole.
Result<ReadHeaderResult> ParseHeaderBytes(std::span<const std::uint8_t> bytes, EntryHeader& header,
                                          int kind);

// A header read as its reporting callers take it: Failed once the failure has been reported,
// else the last-error number is 0.
ReadHeaderResult ReportedHeader(Host& host, const Result<ReadHeaderResult>& read);
// ReadHeader, reported.
ReadHeaderResult read_header(Host& host, int fd, EntryHeader& header, std::uint32_t& headerLength,
                             int kind);

// True for the encryption types this program can decode (0 to 6); otherwise shows 2551.
bool ValidEncryptionType(Host& host, std::string_view name, std::uint32_t type);
// True for compression types 0 and 1; otherwise shows 2552.
bool ValidCompressionType(Host& host, std::string_view name, std::uint32_t type);

} // namespace vaultine
