// The line reader of list files: any bytes, any limit; no line may keep more than its limit.
#include "core/jobs/list_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the limit, so short limits and cut lines are reached often.
    const std::size_t limit = data[0] == 0 ? 4095 : data[0];
    ++data;
    --size;
    std::FILE* file =
        size ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "r") : std::tmpfile();
    if (!file)
        return 0;
    std::size_t consumed = 0;
    while (auto line = vaultine::ReadListLine(file, limit)) {
        if (line->text.size() > limit)
            std::abort();
        if (!line->text.empty() && (line->text.back() == ' ' || line->text.back() == '\t'))
            std::abort();
        if (++consumed > size + 1) // every line takes at least one byte
            std::abort();
    }
    std::fclose(file);
    return 0;
}
