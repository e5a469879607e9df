// Filter files: the parser must refuse or accept without harm, never change the set it refuses,
// and what it accepts must be written back and read again as the same set (when it still fits). The
// same bytes also go through LoadFilterFromFile as a file.
#include "core/select/filter_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace vaultine;

namespace {

void Check(std::string_view bytes) {
    FilterSet set;
    const FilterSet before = set;
    FilterFileParse parse = ParseFilterFile(bytes, set);
    if (parse.result != FilterFileParse::Ok) {
        if (!(set == before))
            std::abort();
    } else if (FormatFilterBody(set).size() <= kFilterBodyLimit) {
        // (A number written in a longer form than it was read, such as a year, can push a body
        // that was at the limit past it.)
        FilterSet again = before;
        if (ParseFilterFile(FormatFilterFile(set), again).result != FilterFileParse::Ok ||
            !(again == set))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    // The input again as a body under a matching CRC line, so the body reader is reached too.
    const std::string_view body =
        bytes.substr(bytes.find('\n') == std::string_view::npos ? 0 : bytes.find('\n') + 1);
    FilterSet scratch;
    const std::uint32_t crc = ParseFilterFile("CRC=0\n" + std::string(body), scratch).computedCrc;
    char line[32];
    std::snprintf(line, sizeof line, "CRC=%x\n", crc);
    Check(line + std::string(body));

    int fd = ::memfd_create("filter", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        FilterSet loaded;
        const Status read = ReadFilterFile("/proc/self/fd/" + std::to_string(fd), loaded);
        if (read.ok() != (ParseFilterFile(bytes, scratch).result == FilterFileParse::Ok) &&
            size <= kFilterBodyLimit)
            std::abort(); // the file reader and the parser disagree on the same bytes
    }
    ::close(fd);
    return 0;
}
