// Listing a container of 100,000 entries: reading its headers into the unsorted and the sorted
// entry list (GetArcFiles), and the decryption wizard's listing (ListArcFiles), which also fills
// the container's group and sets the kept-part offsets. The tool's listing (each entry read and
// printed as a line) beside `tar -tvf` on a tar of the same names. And the peak memory of the
// wizard's listing, in a process of its own. The entries store no data, so only the headers are
// read. The container and the tar are written once in the temporary folder and removed at exit.
#include "child_task.h"
#include "core/container/entry_header.h"
#include "core/container/listing.h"
#include "core/container/output_groups.h"
#include "core/host/quiet_host.h"
#include "core/jobs/decryption.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace vaultine;
namespace fs = std::filesystem;

constexpr std::size_t kEntries = 100000;

std::string EntryName(std::size_t i) {
    // A fixed shuffle of the names, so a sorted list does not receive them in order.
    const std::size_t n = i * 7919 % kEntries;
    return "/data/folder " + std::to_string(n / 1000) + "/document-" + std::to_string(n) + ".txt";
}

// One ustar header of an empty regular file.
void WriteTarHeader(std::ofstream& out, const std::string& name, std::uint64_t mtime) {
    char h[512] = {};
    std::memcpy(h, name.data(), std::min<std::size_t>(name.size(), 99));
    std::snprintf(h + 100, 8, "%07o", 0644);
    std::snprintf(h + 108, 8, "%07o", 0);
    std::snprintf(h + 116, 8, "%07o", 0);
    std::snprintf(h + 124, 12, "%011o", 0);
    std::snprintf(h + 136, 12, "%011llo", static_cast<unsigned long long>(mtime));
    std::memset(h + 148, ' ', 8);
    h[156] = '0';
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    std::snprintf(h + 148, 8, "%06o", sum);
    out.write(h, sizeof h);
}

struct BigContainer {
    fs::path path;
    fs::path tar; // the same names in a tar, for tar -tvf

    BigContainer() {
        path = fs::temp_directory_path() /
               ("vaultine-container-bench-" + std::to_string(::getpid()) + ".vaulx");
        tar = path;
        tar.replace_extension(".tar");
        std::ofstream out(path, std::ios::binary);
        std::ofstream tarOut(tar, std::ios::binary);
        for (std::size_t i = 0; i < kEntries; ++i) {
            const std::size_t n = i * 7919 % kEntries;
            EntryHeader h;
            h.name = EntryName(i);
            WriteTarHeader(tarOut, h.name.substr(1), 1700000000 + n);
            h.nameLength = static_cast<std::uint32_t>(h.name.size() + 1);
            h.lastWrite = h.creation = h.lastAccess = 133000000000000000ULL + n * 10000000ULL;
            h.attributes = 0x20;
            const std::vector<std::uint8_t> bytes = BuildHeaderBytes(h);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        out.write("\0\0", 2); // the end: a header length of zero
        const char end[1024] = {};
        tarOut.write(end, sizeof end);
    }
    ~BigContainer() {
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(tar, ec);
    }
};

const BigContainer& Big() {
    static BigContainer container;
    return container;
}

const fs::path& Container() {
    return Big().path;
}

// The tool's listing: every entry read and made into the line the tool prints.
void BM_ListLines(benchmark::State& state) {
    const std::string container = Container().string();
    QuietHost host;
    std::FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        std::size_t rows = 0;
        bool ok = ForEachArcEntry(host, container, [&](const ArcEntry& e) {
            std::fprintf(null, "%-40s %s %12u %12u %s %-9s %s\n", e.name.c_str(),
                         e.dateText.c_str(), e.originalSize, e.storedSize, e.checkValueText.c_str(),
                         e.encryptionText.c_str(), e.compressionText.c_str());
            ++rows;
        });
        if (!ok || rows != kEntries) {
            state.SkipWithError(("ForEachArcEntry failed: " + host.lastError).c_str());
            break;
        }
    }
    std::fclose(null);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
    // Items per second stand for bytes in the ratio table.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}

// tar -tvf on the same names, its output thrown away.
void BM_TarList(benchmark::State& state) {
    const std::string script = "exec tar -tvf '" + Big().tar.string() + "' > /dev/null";
    for (auto _ : state) {
        std::string shell = "/bin/sh", flag = "-c", body = script;
        char* argv[] = {shell.data(), flag.data(), body.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tar -tvf failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}

// The wizard's listing; the number of entries listed, or 0 after a failure.
std::size_t ListLikeTheWizard(QuietHost& host, const std::string& container) {
    const std::string containers[] = {container};
    std::size_t rows = 0;
    if (!PlanDecryption(host, containers, kRestoreMinimal, {}, [&](const ArcEntry&) { ++rows; }))
        return 0;
    return rows;
}

void BM_GetArcFiles(benchmark::State& state, bool sorted) {
    const std::string container = Container().string();
    QuietHost host;
    for (auto _ : state) {
        ArcEntryList list;
        if (!GetArcFiles(host, list, container, sorted) || list.size() != kEntries) {
            state.SkipWithError(("GetArcFiles failed: " + host.lastError).c_str());
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}

void BM_ListArcFiles(benchmark::State& state) {
    const std::string container = Container().string();
    QuietHost host;
    for (auto _ : state) {
        if (ListLikeTheWizard(host, container) != kEntries) {
            state.SkipWithError(("ListArcFiles failed: " + host.lastError).c_str());
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntries));
}

int ListInChild(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return 2;
    QuietHost host;
    if (ListLikeTheWizard(host, args[0]) != kEntries) {
        std::fprintf(stderr, "listing failed: %s\n", host.lastError.c_str());
        return 1;
    }
    return 0;
}

const bool kChildTask = bench::RegisterChildTask("list", ListInChild);

void BM_PeakMemoryList(benchmark::State& state) {
    const std::string container = Container().string();
    for (auto _ : state) {
        bench::ChildRun run = bench::SpawnChildTask("list", {container});
        if (!run.ok) {
            state.SkipWithError("listing in the child process failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MiB"] = run.peakRssKiB / 1024.0;
    }
}

BENCHMARK_CAPTURE(BM_GetArcFiles, unsorted, false)
    ->Name("list-100000/GetArcFiles-unsorted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetArcFiles, sorted, true)
    ->Name("list-100000/GetArcFiles-sorted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListArcFiles)->Name("list-100000/ListArcFiles")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLines)
    ->Name("list-100000/lines/vaultine")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarList)
    ->Name("list-100000/lines/tar-tvf")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryList)
    ->Name("peak-memory/list-100000-entries")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
