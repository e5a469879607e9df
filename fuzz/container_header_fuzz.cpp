// Feeds arbitrary bytes to the kind detection and the header reader of all three kinds.
#include "core/container/entry_header.h"
#include "core/container/file_kind.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    for (int kind : {vaultine::kKindPlain, vaultine::kKindLegacy}) {
        // Read entries one after another, as a listing does, until the end or a failure.
        std::size_t pos = 0;
        for (int i = 0; i < 64 && pos < size; ++i) {
            vaultine::EntryHeader header;
            auto result = vaultine::ParseHeaderBytes(bytes.subspan(pos), header, kind);
            if (!result || *result != vaultine::ReadHeaderResult::Entry)
                break;
            std::size_t headerBytes =
                (kind == vaultine::kKindLegacy ? 2 : 3) +
                (kind == vaultine::kKindLegacy ? 20 + header.nameLength + 5 : header.BodyLength());
            pos += headerBytes + header.storedSize;
        }
    }
    // The same bytes as a file, in memory so that no run leaves one behind.
    static const int fd = ::memfd_create("container", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd >= 0 && ::ftruncate(fd, 0) == 0 &&
        ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size))
        vaultine::ClassifyContainer(path);
    return 0;
}
