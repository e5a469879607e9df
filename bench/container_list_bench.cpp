// Listing a container of 100,000 entries: reading its headers into the unsorted and the sorted
// entry list (GetArcFiles), and the decryption wizard's listing (ListArcFiles), which also fills
// the container's group and sets the kept-part offsets. And the peak memory of that listing, in
// a process of its own. The entries store no data, so only the headers are read. The container
// is written once, header by header, in the temporary folder and removed at exit.
#include "child_task.h"
#include "core/container/entry_header.h"
#include "core/container/listing.h"
#include "core/container/output_groups.h"
#include "core/host/quiet_host.h"
#include "core/jobs/decryption.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vaultine;
namespace fs = std::filesystem;

constexpr std::size_t kEntries = 100000;

struct BigContainer {
    fs::path path;

    BigContainer() {
        path = fs::temp_directory_path() /
               ("vaultine-container-bench-" + std::to_string(::getpid()) + ".vaulx");
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < kEntries; ++i) {
            // A fixed shuffle of the names, so a sorted list does not receive them in order.
            const std::size_t n = i * 7919 % kEntries;
            EntryHeader h;
            h.name = "/data/folder " + std::to_string(n / 1000) + "/document-" + std::to_string(n) +
                     ".txt";
            h.nameLength = static_cast<std::uint32_t>(h.name.size() + 1);
            h.lastWrite = h.creation = h.lastAccess = 133000000000000000ULL + n * 10000000ULL;
            h.attributes = 0x20;
            const std::vector<std::uint8_t> bytes = BuildHeaderBytes(h);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        out.write("\0\0", 2); // the end: a header length of zero
    }
    ~BigContainer() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

const fs::path& Container() {
    static BigContainer container;
    return container.path;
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
BENCHMARK(BM_PeakMemoryList)
    ->Name("peak-memory/list-100000-entries")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
