// The whole encode and decode paths of the engine beside the command-line pipelines a user would
// run instead, in the same run: Blowfish CBC with and without compression, on a real tree (a copy
// of /usr/include taken with `cp -rL`), on 256 MiB of real binaries (the programs and libraries
// installed here), on the same 256 MiB as one file, on a synthetic 256 MiB corpus (half
// word-like text, half incompressible, in 16 MiB files) and on 10,000 small files.
//
// The engine writes one container of the folder's files with EncryptSelection and extracts it
// again with DecryptContainers, on one thread per core. Beside it the tool as a user runs it, a
// process from its start to its exit: `vaultine-cli encrypt FOLDER --recurse -o X`, its own walk
// of the folder, the key from standard input, and `vaultine-cli decrypt X --to FOLDER`. The
// pipelines bundle the same folder with tar, then run `gzip -6 | openssl enc -bf-cbc` or `openssl
// enc -bf-cbc` alone, and with compression also `gpg -c` (AES-256, zlib) and `zstd | age`, and the
// reverse. The pipelines sync what the engine syncs, inside the timing: the container it writes
// (extracted files are synced by neither). Times are wall-clock, since the pipelines run in other
// processes.
//
// Also the peak memory of encoding a 2 GiB sparse file and the real tree, each measured in a
// process of its own.
//
// The corpora are made once in the temporary folder and removed at exit.
#include "child_task.h"
#include "core/container/decode.h"
#include "core/container/encode.h"
#include "core/container/entry_header.h"
#include "core/container/file_list.h"
#include "core/container/listing.h"
#include "core/container/output_groups.h"
#include "core/container/work_pool.h"
#include "core/host/quiet_host.h"
#include "core/io/hex_text.h"
#include "core/jobs/decryption.h"
#include "core/jobs/encryption.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace vaultine;
namespace fs = std::filesystem;

// A Blowfish key of the engine's full 56 bytes, and the 16 bytes OpenSSL's bf-cbc takes by default
// (the key length does not change Blowfish's speed, only its set-up).
const std::string kKeyHex = std::string(112, 'A').replace(0, 16, "0123456789ABCDEF");
const std::string kOpensslKeyHex = kKeyHex.substr(0, 32);
const std::string kIvHex = "0011223344556677";

constexpr std::uint64_t kMiB = 1024 * 1024;

// splitmix64: fast and good enough to make bytes that do not compress.
struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

// Words in random order, lines of about ten words: compresses about as well as prose.
std::string TextLike(std::size_t size, std::uint64_t seed) {
    static const char* const kWords[] = {
        "the",     "invoice", "of",     "march",    "was",     "sent",     "to",      "our",
        "client",  "and",     "paid",   "within",   "thirty",  "days",     "report",  "project",
        "budget",  "meeting", "notes",  "draft",    "final",   "version",  "summary", "total",
        "amount",  "account", "number", "address",  "street",  "2024",     "page",    "figure",
        "table",   "section", "please", "review",   "before",  "friday",   "thanks",  "regards",
        "minutes", "agenda",  "item",   "approved", "pending", "delivery", "order",   "customer"};
    Random rng{seed};
    std::string text;
    text.reserve(size + 16);
    int column = 0;
    while (text.size() < size) {
        text += kWords[rng.Next() % std::size(kWords)];
        text += ++column % 10 == 0 ? '\n' : ' ';
    }
    text.resize(size);
    return text;
}

std::string Incompressible(std::size_t size, std::uint64_t seed) {
    Random rng{seed};
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t v = rng.Next();
        for (std::size_t j = 0; j < 8 && i + j < size; ++j)
            bytes[i + j] = static_cast<char>(v >> (8 * j));
    }
    return bytes;
}

// A folder of files to encrypt, with a work folder beside it for outputs.
struct Corpus {
    fs::path root;  // removed at exit
    fs::path input; // root/in: the files
    fs::path work;  // root/work: containers and extracted folders
    std::vector<std::string> files;
    std::uint64_t bytes = 0;

    // `fill` adds the files.
    Corpus(const std::string& name, void (*fill)(Corpus&)) {
        root = fs::temp_directory_path() /
               ("vaultine-encode-bench-" + name + "-" + std::to_string(::getpid()));
        input = root / "in";
        work = root / "work";
        fs::create_directories(input);
        fs::create_directories(work);
        fill(*this);
    }
    ~Corpus() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Corpus(const Corpus&) = delete;
    Corpus& operator=(const Corpus&) = delete;

    void Add(const fs::path& relative, const std::string& content) {
        const fs::path path = input / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        files.push_back(path.string());
        bytes += content.size();
    }
};

// 256 MiB: eight text-like and eight incompressible files of 16 MiB.
Corpus& Mixed() {
    static Corpus corpus("mixed", [](Corpus& c) {
        for (int i = 0; i < 16; ++i) {
            const std::size_t size = 16 * kMiB;
            c.Add("file-" + std::to_string(i) + (i % 2 ? ".bin" : ".txt"),
                  i % 2 ? Incompressible(size, i) : TextLike(size, i));
        }
    });
    return corpus;
}

// 10,000 files of 256 bytes to 8 KiB in 100 folders, text-like and incompressible by turns.
Corpus& Small() {
    static Corpus corpus("small", [](Corpus& c) {
        for (int i = 0; i < 10000; ++i) {
            const std::size_t size = 256 + (static_cast<std::size_t>(i) * 7919) % 7937;
            c.Add(fs::path("folder-" + std::to_string(i / 100)) /
                      ("file-" + std::to_string(i) + (i % 2 ? ".bin" : ".txt")),
                  i % 2 ? Incompressible(size, i) : TextLike(size, i));
        }
    });
    return corpus;
}

// A real tree: /usr/include with its links followed, about 10,000 files of source text.
Corpus& Tree() {
    static Corpus corpus("usr-include", [](Corpus& c) {
        c.input = c.root / "in";
        fs::remove_all(c.input);
        if (std::system(("cp -rL /usr/include " + c.input.string() + " 2>/dev/null").c_str()) < 0)
            return;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(c.input))
            if (e.is_regular_file()) {
                c.files.push_back(e.path().string());
                c.bytes += e.file_size();
            }
    });
    return corpus;
}

// Real binaries: the first 256 MiB of the programs and libraries installed here, in path order,
// copied flat under names made of their paths (links skipped, so nothing is taken twice).
Corpus& Binaries() {
    static Corpus corpus("binaries", [](Corpus& c) {
        constexpr std::uint64_t kLimit = 256 * kMiB;
        std::vector<fs::path> found;
        for (const char* root :
             {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/bin", "/usr/libexec"}) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end;
                 it.increment(ec))
                if (!it->is_symlink() && it->is_regular_file())
                    found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (const fs::path& path : found) {
            std::error_code ec;
            const std::uint64_t size = fs::file_size(path, ec);
            if (ec || size == 0 || c.bytes + size > kLimit)
                continue;
            std::string name = path.relative_path().string();
            std::replace(name.begin(), name.end(), '/', '_');
            if (!fs::copy_file(path, c.input / name, ec))
                continue;
            c.files.push_back((c.input / name).string());
            c.bytes += size;
            if (c.bytes + 4096 > kLimit)
                break;
        }
    });
    return corpus;
}

// The same bytes as one file: an entry as large as a disk image or a video, which only
// spreads over the cores inside itself.
Corpus& OneFile() {
    static Corpus corpus("binaries-one-file", [](Corpus& c) {
        const Corpus& parts = Binaries();
        const fs::path path = c.input / "binaries.img";
        {
            std::ofstream out(path, std::ios::binary);
            for (const std::string& part : parts.files)
                out << std::ifstream(part, std::ios::binary).rdbuf();
        }
        c.files.push_back(path.string());
        c.bytes = fs::file_size(path);
    });
    return corpus;
}

// An empty one, for the sparse file.
Corpus& Scratch() {
    static Corpus corpus("scratch", [](Corpus&) {});
    return corpus;
}

// ---- the engine ----

std::optional<std::string> EngineEncode(const std::vector<std::string>& files,
                                        const std::string& container, bool compress) {
    QuietHost host;
    JobCounters counters;
    JobContext ctx{host, counters};
    ctx.key = SecretBytes::FromHex(kKeyHex, kMaxKeyBytes);
    HexToBytes(kIvHex, ctx.iv);
    FileList selection;
    for (const std::string& path : files)
        AddFileListItem(path, selection, false);
    EncryptionSettings s;
    s.encryptionType = kEncBlowfish;
    s.encryptionMode = 1; // CBC
    s.compressionType = compress ? kCompZip : kCompNone;
    s.outputMode = 1; // one container
    s.archiveName = container;
    s.extensionName = "vaulx";
    s.modeOverwrite = 2;
    if (!EncryptSelection(ctx, selection, s))
        return host.lastError.empty() ? "EncryptSelection failed" : host.lastError;
    return std::nullopt;
}

std::optional<std::string> EngineDecode(const std::string& container, const fs::path& output) {
    QuietHost host;
    JobCounters counters;
    JobContext ctx{host, counters};
    ctx.key = SecretBytes::FromHex(kKeyHex, kMaxKeyBytes);
    HexToBytes(kIvHex, ctx.iv);
    const std::string containers[] = {container};
    // As the tool plans it: without the entry list, which only the windows show, nor the names.
    std::optional<DecryptionPlan> plan = PlanDecryptionAsRead(host, containers, kRestoreMinimal);
    if (!plan)
        return "PlanDecryption failed: " + host.lastError;
    DecryptionSettings s;
    s.outputFolder = output.string();
    s.createFolder = kRestoreMinimal;
    s.modeOverwrite = 2;
    s.temporaryFolder = fs::temp_directory_path().string();
    if (!DecryptContainers(ctx, *plan, s))
        return "DecryptContainers failed: " + host.lastError;
    return std::nullopt;
}

// ---- the tool, as a process ----

// The key goes to the tool's standard input as hexadecimal digits: the same 56 bytes the engine
// takes.
std::string Tool(const std::string& command) {
    return "printf '%s\\n' " + kKeyHex + " | " + VAULTINE_CLI + " " + command +
           " --key-stdin --key-hex -q";
}

// ---- the pipelines ----

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'"; // the temporary folders hold no quote characters
}

bool RunShell(const std::string& script) {
    std::string shell = "/bin/bash", flag = "-c", body = "set -o pipefail; " + script;
    char* argv[] = {shell.data(), flag.data(), body.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The key goes on the command line here only because it is a fixed benchmark key.
std::string OpensslEnc(bool decrypt) {
    return std::string("openssl enc ") + (decrypt ? "-d " : "-e ") +
           "-bf-cbc -provider legacy -provider default -K " + kOpensslKeyHex + " -iv " + kIvHex;
}

bool ToolEncode(const Corpus& c, const fs::path& output, bool compress) {
    return RunShell(Tool("encrypt " + Quoted(c.input) + " --recurse -o " + Quoted(output) +
                         " --iv-hex " + kIvHex + (compress ? "" : " --no-compress")));
}

bool ToolDecode(const fs::path& encrypted, const fs::path& output) {
    return RunShell(Tool("decrypt " + Quoted(encrypted) + " --to " + Quoted(output)));
}

bool PipelineEncode(const Corpus& c, const fs::path& output, bool compress) {
    return RunShell("tar -cf - -C " + Quoted(c.root) + " in | " + (compress ? "gzip -6 | " : "") +
                    OpensslEnc(false) + " -out " + Quoted(output));
}

bool PipelineDecode(const fs::path& encrypted, const fs::path& output, bool compress) {
    return RunShell(OpensslEnc(true) + " -in " + Quoted(encrypted) + " | " +
                    (compress ? "gzip -d | " : "") + "tar -xf - -C " + Quoted(output));
}

// gpg with a home of its own in the work folder and a fixed benchmark passphrase: AES-256, zlib
// at gpg's default level (6).
std::string Gpg(const Corpus& c) {
    const fs::path home = c.work / "gnupg";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
    return "gpg --homedir " + Quoted(home) +
           " --batch --yes --quiet --pinentry-mode loopback --passphrase vaultine-bench ";
}

// age with a key made once in the work folder (a passphrase would need a terminal).
fs::path AgeKey(const Corpus& c) {
    const fs::path key = c.work / "age-key.txt";
    if (!fs::exists(key))
        RunShell("age-keygen -o " + Quoted(key) + " 2>/dev/null");
    return key;
}

bool GpgEncode(const Corpus& c, const fs::path& output) {
    return RunShell("tar -cf - -C " + Quoted(c.root) + " in | " + Gpg(c) +
                    "-c --cipher-algo AES256 --compress-algo zlib -o " + Quoted(output));
}

bool GpgDecode(const Corpus& c, const fs::path& encrypted, const fs::path& output) {
    return RunShell(Gpg(c) + "-d " + Quoted(encrypted) + " | tar -xf - -C " + Quoted(output));
}

bool ZstdAgeEncode(const Corpus& c, const fs::path& output) {
    return RunShell("tar -cf - -C " + Quoted(c.root) +
                    " in | zstd -q -3 | age -r \"$(age-keygen -y " + Quoted(AgeKey(c)) + ")\" -o " +
                    Quoted(output));
}

bool ZstdAgeDecode(const Corpus& c, const fs::path& encrypted, const fs::path& output) {
    return RunShell("age -d -i " + Quoted(AgeKey(c)) + " " + Quoted(encrypted) +
                    " | zstd -q -d | tar -xf - -C " + Quoted(output));
}

bool SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The number and total size of the regular files below a folder.
std::pair<std::size_t, std::uint64_t> Contents(const fs::path& folder) {
    std::size_t count = 0;
    std::uint64_t bytes = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            ++count;
            bytes += e.file_size();
        }
    return {count, bytes};
}

// ---- the cases ----

enum class Who { Engine, Pipeline, Gpg, ZstdAge, Tool };

struct Case {
    Corpus& (*corpus)();
    bool compress;
    Who who;

    std::string Tag() const {
        static const char* const kTags[] = {"-engine", "-pipe", "-gpg", "-zstd-age", "-tool"};
        return std::string(compress ? "zip" : "plain") + kTags[static_cast<int>(who)];
    }
    fs::path Encrypted() const {
        return corpus().work /
               (Tag() + (who == Who::Engine || who == Who::Tool ? ".vaulx" : ".out"));
    }
    std::optional<std::string> Encode() const {
        Corpus& c = corpus();
        if (who == Who::Engine)
            return EngineEncode(c.files, Encrypted().string(), compress);
        if (who == Who::Tool) // the tool syncs its container itself
            return ToolEncode(c, Encrypted(), compress)
                       ? std::nullopt
                       : std::optional<std::string>("the tool failed");
        const bool ok = who == Who::Gpg       ? GpgEncode(c, Encrypted())
                        : who == Who::ZstdAge ? ZstdAgeEncode(c, Encrypted())
                                              : PipelineEncode(c, Encrypted(), compress);
        if (!ok || !SyncFile(Encrypted()))
            return "pipeline failed";
        return std::nullopt;
    }
    std::optional<std::string> Decode(const fs::path& output) const {
        if (who == Who::Engine)
            return EngineDecode(Encrypted().string(), output);
        Corpus& c = corpus();
        const bool ok = who == Who::Gpg       ? GpgDecode(c, Encrypted(), output)
                        : who == Who::ZstdAge ? ZstdAgeDecode(c, Encrypted(), output)
                        : who == Who::Tool    ? ToolDecode(Encrypted(), output)
                                              : PipelineDecode(Encrypted(), output, compress);
        if (!ok)
            return "pipeline failed";
        return std::nullopt;
    }
};

// What gzip -6 makes of each file alone, as the format compresses them: zlib at level 6 with a
// gzip wrapper, summed over the corpus (made once per corpus).
double Gzip6PerFileMiB(const Corpus& corpus) {
    static std::map<const Corpus*, double> made;
    if (auto it = made.find(&corpus); it != made.end())
        return it->second;
    std::uint64_t total = 0;
    std::vector<unsigned char> out;
    for (const std::string& path : corpus.files) {
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), {});
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        out.resize(deflateBound(&z, data.size()) + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        total += z.total_out;
        deflateEnd(&z);
    }
    return made[&corpus] = static_cast<double>(total) / kMiB;
}

// The entries' stored data of a container (compressed and enciphered, without the headers).
double StoredMiB(const fs::path& container) {
    QuietHost host;
    ArcEntryList list;
    if (!GetArcFiles(host, list, container.string(), false))
        return 0;
    std::uint64_t total = 0;
    for (const ArcEntry& e : list)
        total += e.storedSize;
    return static_cast<double>(total) / kMiB;
}

void BM_Encode(benchmark::State& state, Case c) {
    const Corpus& corpus = c.corpus();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(c.Encrypted(), ec);
        state.ResumeTiming();
        if (std::optional<std::string> error = c.Encode()) {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
    state.counters["output_MiB"] = static_cast<double>(fs::file_size(c.Encrypted())) / kMiB;
    if (c.who == Who::Engine)
        state.counters["threads"] = DefaultThreadCount();
    if ((c.who == Who::Engine || c.who == Who::Tool) && c.compress) {
        state.counters["stored_MiB"] = StoredMiB(c.Encrypted());
        state.counters["gzip6_per_file_MiB"] = Gzip6PerFileMiB(corpus);
    }
}

void BM_Decode(benchmark::State& state, Case c) {
    const Corpus& corpus = c.corpus();
    if (!fs::exists(c.Encrypted())) {
        if (std::optional<std::string> error = c.Encode()) {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    const fs::path output = corpus.work / (c.Tag() + "-out");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(output);
        fs::create_directories(output);
        state.ResumeTiming();
        if (std::optional<std::string> error = c.Decode(output)) {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    // Everything must have come back, or the figure means nothing.
    if (Contents(output) != std::pair(corpus.files.size(), corpus.bytes))
        state.SkipWithError("the extracted files differ in number or size from the corpus");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
}

// ---- peak memory of a 2 GiB sparse file, in a process of its own ----

int EncodeInChild(const std::vector<std::string>& args) {
    if (args.size() != 3)
        return 2;
    // A folder stands for its files.
    std::vector<std::string> files;
    if (fs::is_directory(args[0])) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(args[0]))
            if (e.is_regular_file())
                files.push_back(e.path().string());
    } else {
        files.push_back(args[0]);
    }
    std::optional<std::string> error = EngineEncode(files, args[1], args[2] == "1");
    if (error)
        std::fprintf(stderr, "%s\n", error->c_str());
    return error ? 1 : 0;
}

int IdleChild(const std::vector<std::string>&) {
    return 0;
}

const bool kChildTasks = bench::RegisterChildTask("encode", EncodeInChild) &&
                         bench::RegisterChildTask("idle", IdleChild);

void BM_PeakMemoryIdle(benchmark::State& state) {
    for (auto _ : state) {
        bench::ChildRun run = bench::SpawnChildTask("idle", {});
        if (!run.ok) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MiB"] = run.peakRssKiB / 1024.0;
    }
}

// Encodes `input` (a file, or a folder's files) into `container` in a process of its own, each
// iteration, and records the time and the peak memory; the container is removed afterwards.
void EncodeInChildProcess(benchmark::State& state, const fs::path& input, const fs::path& container,
                          bool compress) {
    bench::MeasureChildTask(state, "encode",
                            {input.string(), container.string(), compress ? "1" : "0"},
                            "encoding in the child process failed");
    std::error_code ec;
    fs::remove(container, ec);
}

void BM_PeakMemorySparseEncode(benchmark::State& state, bool compress) {
    constexpr std::uint64_t kSize = 2048 * kMiB;
    Corpus& scratch = Scratch();
    const fs::path sparse = scratch.work / "sparse-2GiB";
    { std::ofstream{sparse}; }
    fs::resize_file(sparse, kSize);
    EncodeInChildProcess(state, sparse, scratch.work / "sparse-2GiB.vaulx", compress);
    std::error_code ec;
    fs::remove(sparse, ec);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_PeakMemoryTreeEncode(benchmark::State& state) {
    Corpus& tree = Tree();
    EncodeInChildProcess(state, tree.input, tree.work / "peak-tree.vaulx", true);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

const bool kRegistered = [] {
    struct Set {
        const char* name;
        Corpus& (*corpus)();
        int repetitions;
    };
    // The two real corpora, whose ratios are the ones to watch, get five runs each.
    for (const Set& set : {Set{"usr-include", Tree, 5}, Set{"binaries-256MiB", Binaries, 5},
                           Set{"binaries-one-256MiB-file", OneFile, 5},
                           Set{"mixed-256MiB", Mixed, 3}, Set{"small-10000", Small, 3}}) {
        for (bool compress : {true, false}) {
            const std::string cipher = compress ? "/BF-CBC+zip" : "/BF-CBC";
            for (bool encode : {true, false}) {
                const std::string name = set.name + cipher + (encode ? "/encode/" : "/decode/");
                for (Who who : {Who::Engine, Who::Tool, Who::Pipeline, Who::Gpg, Who::ZstdAge}) {
                    // gpg and zstd compress: they stand beside our compressed runs.
                    if (!compress && (who == Who::Gpg || who == Who::ZstdAge))
                        continue;
                    // The tool's rows are for the real corpora, whose goals are the tool's.
                    if (who == Who::Tool && set.repetitions < 5)
                        continue;
                    static const char* const kNames[] = {"vaultine", nullptr, "tar-gpg",
                                                         "tar-zstd-age", "vaultine-cli"};
                    const std::string whoName =
                        who == Who::Pipeline ? (compress ? "tar-gzip-openssl" : "tar-openssl")
                                             : kNames[static_cast<int>(who)];
                    const Case c{set.corpus, compress, who};
                    benchmark::RegisterBenchmark((name + whoName).c_str(),
                                                 encode ? BM_Encode : BM_Decode, c)
                        ->Iterations(1)
                        ->Repetitions(set.repetitions)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    benchmark::RegisterBenchmark("peak-memory/idle-process", BM_PeakMemoryIdle)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (bool compress : {false, true})
        benchmark::RegisterBenchmark(compress ? "peak-memory/encode-2GiB-sparse/BF-CBC+zip"
                                              : "peak-memory/encode-2GiB-sparse/BF-CBC",
                                     BM_PeakMemorySparseEncode, compress)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("peak-memory/encode-usr-include/BF-CBC+zip",
                                 BM_PeakMemoryTreeEncode)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
