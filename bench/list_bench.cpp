// Selections of 100,000 files: adding to a sorted selection and finding each path again, and
// scanning a tree of 100,000 files into a selection. The tree is made once in the temporary
// folder and removed at exit.
#include "core/container/file_list.h"
#include "core/host/quiet_host.h"
#include "core/select/folder_scan.h"

#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vaultine;
namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

// The tree of 100,000 files and their paths in a shuffled order.
struct Tree {
    fs::path root;
    std::vector<std::string> paths;

    Tree() {
        root = fs::temp_directory_path() / ("vaultine-list-bench-" + std::to_string(::getpid()));
        for (int f = 0; f < kFolders; ++f) {
            fs::path folder = root / ("folder " + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                fs::path file = folder / ("document-" + std::to_string(i * 7919 % 100003) + ".txt");
                std::ofstream(file) << i;
                paths.push_back(file.string());
            }
        }
        // A fixed shuffle, so additions do not arrive in collation order.
        for (std::size_t i = paths.size() - 1; i > 0; --i)
            std::swap(paths[i], paths[(i * 2654435761u) % (i + 1)]);
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

void SetCollation(const benchmark::State& state) {
    std::setlocale(LC_COLLATE, state.range(0) ? "C.UTF-8" : "C");
}

// The list operations alone: items made beforehand, inserted sorted, then each one found.
void BM_SortedListInsertFind(benchmark::State& state) {
    SetCollation(state);
    const std::vector<std::string>& paths = TheTree().paths;
    for (auto _ : state) {
        FileList list;
        for (const std::string& p : paths) {
            FileListItem item;
            item.path = p;
            list.Insert(std::move(item), true);
        }
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(list.Find(p));
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_SortedListInsertFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// As a wizard does it: AddFileListItem (which examines each file) and FindFileListItem.
void BM_SortedSelectionAddFind(benchmark::State& state) {
    SetCollation(state);
    const std::vector<std::string>& paths = TheTree().paths;
    for (auto _ : state) {
        FileList list;
        for (const std::string& p : paths)
            AddFileListItem(p, list, true);
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(FindFileListItem(p, list));
        if (list.size() != paths.size())
            state.SkipWithError("items missing");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_SortedSelectionAddFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScanFolder(benchmark::State& state) {
    SetCollation(state);
    Tree& tree = TheTree();
    QuietHost host;
    for (auto _ : state) {
        FileList list;
        ScanRecord scan;
        scan.selection = &list;
        scan.recurse = true;
        scan.sorted = true;
        ScanFolder(host, tree.root.string(), scan);
        if (list.size() != tree.paths.size())
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tree.paths.size()));
}
BENCHMARK(BM_ScanFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
