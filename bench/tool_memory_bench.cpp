// The tool's peak memory on a container of 1,000,000 entries of one byte each (Blowfish CBC and
// compression, as the tool writes them): listing, verifying and decrypting it, each in a process of
// its own (`vaultine-cli list|verify|decrypt`, the key on its standard input). What a run keeps
// for each entry shows here a million times over. The container is made once in the temporary
// folder from one entry the tool wrote, copied under a million names, and removed at exit.
#include "child_task.h"
#include "core/container/entry_header.h"
#include "core/host/quiet_host.h"
#include "core/io/fd_io.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vaultine;
namespace fs = std::filesystem;

constexpr std::size_t kEntries = 1000000;
// The benchmarks' fixed Blowfish key, as hexadecimal digits.
const std::string kKeyHex = std::string(112, 'A').replace(0, 16, "0123456789ABCDEF");

struct MillionEntries {
    fs::path folder, container;
    bool ok = false;

    MillionEntries() {
        folder = fs::temp_directory_path() / ("vaultine-million-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        container = folder / "million.vaulx";
        const fs::path one = folder / "one.txt", model = folder / "one.vaulx";
        std::ofstream(one) << 'x';
        const std::string encrypt = "printf '%s\\n' " + kKeyHex + " | " + VAULTINE_CLI +
                                    " encrypt '" + one.string() + "' -o '" + model.string() +
                                    "' --key-stdin --key-hex -q";
        if (std::system(encrypt.c_str()) != 0)
            return;
        QuietHost host;
        UniqueFd in(::open(model.c_str(), O_RDONLY | O_CLOEXEC));
        EntryHeader h;
        std::uint32_t length = 0;
        if (!in || read_header(host, in.get(), h, length, 1) != ReadHeaderResult::Entry)
            return;
        std::string data(h.storedSize, '\0');
        if (ReadFull(in.get(), data.data(), data.size()) != static_cast<ssize_t>(data.size()))
            return;
        std::ofstream out(container, std::ios::binary);
        for (std::size_t i = 0; i < kEntries; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/data/folder-%04zu/file-%07zu.txt", i / 1000, i);
            h.name = name;
            h.nameLength = static_cast<std::uint32_t>(h.name.size() + 1);
            const std::vector<std::uint8_t> bytes = BuildHeaderBytes(h);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
        }
        out.write("\0\0", 2);
        ok = static_cast<bool>(out);
    }
    ~MillionEntries() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const MillionEntries& Million() {
    static MillionEntries made;
    return made;
}

// The tool, run in place of this child process: the key on its standard input, its output
// thrown away.
int ToolInChild(const std::vector<std::string>& args) {
    int key[2];
    if (::pipe(key) != 0)
        return 2;
    const std::string line = kKeyHex + "\n";
    if (::write(key[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 2;
    ::close(key[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(key[0], STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        return 2;
    std::vector<std::string> words = {VAULTINE_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(VAULTINE_CLI, argv.data());
    return 127;
}

const bool kChildTask = bench::RegisterChildTask("tool", ToolInChild);

void BM_ToolPeak(benchmark::State& state, const char* command) {
    const MillionEntries& million = Million();
    if (!million.ok) {
        state.SkipWithError("the container of a million entries could not be made");
        return;
    }
    const fs::path out = million.folder / "out";
    std::vector<std::string> args = {command, million.container.string()};
    if (std::string(command) != "list")
        args.insert(args.end(), {"--key-stdin", "--key-hex"});
    if (std::string(command) == "decrypt")
        args.insert(args.end(), {"--to", out.string(), "-q"});
    fs::remove_all(out);
    fs::create_directories(out);
    bench::MeasureChildTask(state, "tool", args, "the tool failed");
    std::error_code ec;
    fs::remove_all(out, ec);
}

const bool kRegistered = [] {
    for (const char* command : {"list", "verify", "decrypt"})
        benchmark::RegisterBenchmark(
            (std::string("peak-memory/tool-1000000-entries/") + command).c_str(), BM_ToolPeak,
            command)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
