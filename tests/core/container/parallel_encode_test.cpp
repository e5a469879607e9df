// Entries made on several threads: the container must not depend on the number of threads, and
// every compressed entry must be a gzip stream that zlib's own gzip-file reader reads back.
#include "core/container/encode.h"
#include "core/container/entry_encoder.h"
#include "core/container/entry_names.h"
#include "core/host/abort_flag.h"
#include "core/io/atomic_file.h"
#include "core/io/last_error.h"
#include "core/jobs/decryption.h"
#include "core/jobs/encryption.h"
#include "support/containers.h"
#include "support/job_fixture.h"
#include "support/temp_dir.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vaultine {
namespace {

namespace fs = std::filesystem;
using testing::Content;
using testing::Dec;
using testing::DecryptAll;
using testing::Enc;
using testing::JobFixture;
using testing::kKey;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Small and empty files, text and noise, and files past the size compressed whole, so both ways
// of making an entry are in one container (and chunks of several lengths, whose buffers are
// handed on from one chunk to the next).
std::vector<std::string> MakeInputs(const TempDir& dir) {
    fs::create_directories(dir.path() / "in/sub");
    std::vector<std::string> paths;
    auto add = [&](const std::string& name, const std::string& content) {
        paths.push_back(dir / ("in/" + name));
        WriteFile(paths.back(), content);
    };
    add("empty", "");
    add("one", "x");
    for (unsigned i = 0; i < 24; ++i)
        add("sub/f" + std::to_string(i), Content(100 + i * 3001, i, i % 3 != 0));
    add("large.txt", Content(kWholeEntryMax + 300000, 99, true));
    add("after-large", Content(5000, 100, true));
    add("large.bin", Content(2 * kWholeEntryMax + 5000, 101, false));
    add("after-large.bin", Content(7000, 102, false));
    return paths;
}

// `fixed`: an input whose times cannot be set (a kernel file), left as they are.
std::string Encrypt(const std::vector<std::string>& inputs, const std::string& container,
                    std::uint32_t type, std::uint32_t compression, unsigned threads,
                    std::string_view fixed = {}) {
    // The same times before each run: a run's reads may set the access time the header stores.
    const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
    for (const std::string& p : inputs) {
        if (p != fixed) {
            EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        }
    }
    JobFixture f;
    f.SetKey(kKey);
    f.ctx.threads = threads;
    FileList selection = f.Select(inputs);
    EncryptionSettings s = Enc(type, 1, 0, compression);
    s.outputMode = 1;
    s.archiveName = container;
    EXPECT_TRUE(EncryptSelection(f.ctx, selection, s))
        << (f.host.errors.empty() ? "" : f.host.errors[0].text);
    return ReadFile(container);
}

// Stored data past what the decoder reads whole (8 MiB): such an entry is read by position.
constexpr std::size_t kReadByPosition = (8 << 20) + 200000;

// A job on `threads` threads under the test key, and an empty output folder named for them.
struct ThreadedRun {
    JobFixture f;
    std::string out;
    ThreadedRun(const TempDir& dir, const std::string& prefix, unsigned threads)
        : out(dir / (prefix + std::to_string(threads))) {
        f.SetKey(kKey);
        f.ctx.threads = threads;
        fs::create_directories(out);
    }
};

TEST(ParallelEncode, TheContainerIsTheSameWithOneThreadAndWithFour) {
    TempDir dir;
    const std::vector<std::string> inputs = MakeInputs(dir);
    struct Case {
        std::uint32_t type, compression;
    } const cases[] = {{3, 1}, {3, 0}, {0, 1}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " zip " << c.compression);
        const std::string one = Encrypt(inputs, dir / "one.vaulx", c.type, c.compression, 1);
        const std::string four = Encrypt(inputs, dir / "four.vaulx", c.type, c.compression, 4);
        ASSERT_FALSE(one.empty());
        EXPECT_TRUE(one == four) << "sizes " << one.size() << " and " << four.size();

        // And it decrypts to the inputs, its small entries on four threads.
        JobFixture f;
        f.SetKey(kKey);
        f.ctx.threads = 4;
        const std::string out = dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        ASSERT_TRUE(DecryptAll(f, dir / "four.vaulx", Dec(out, kRestoreMinimal)));
        for (const std::string& input : inputs) {
            // Minimal restoring keeps the folder above the common one, "in".
            const std::string restored = out + "/" + fs::relative(input, dir.path()).string();
            EXPECT_EQ(ReadFile(restored), ReadFile(input)) << input;
        }
    }
}

// Every compressed entry of an unenciphered container, given to gzread as a file of its own,
// gives back the original file, and the header's check value is the CRC of that file.
TEST(ParallelEncode, ZlibsGzipReaderReadsEveryEntry) {
    TempDir dir;
    const std::vector<std::string> inputs = MakeInputs(dir);
    const std::string container = dir / "c.vaulx";
    Encrypt(inputs, container, 0, 1, 4);
    JobFixture f;
    UniqueFd fd(::open(container.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    std::size_t entries = 0;
    for (;;) {
        EntryHeader h;
        std::uint32_t length = 0;
        ReadHeaderResult r = read_header(f.host, fd.get(), h, length, 1);
        ASSERT_NE(r, ReadHeaderResult::Failed);
        if (r == ReadHeaderResult::End)
            break;
        SCOPED_TRACE(h.name);
        ++entries;
        std::string stored(h.storedSize, '\0');
        ASSERT_EQ(ReadFull(fd.get(), stored.data(), stored.size()),
                  static_cast<ssize_t>(stored.size()));
        const std::string gz = dir / "entry.gz";
        WriteFile(gz, stored);
        gzFile in = gzopen(gz.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::string plain;
        char buffer[65536];
        int n = 0;
        while ((n = gzread(in, buffer, sizeof buffer)) > 0)
            plain.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(n, 0);
        EXPECT_FALSE(gzdirect(in));
        int err = Z_OK;
        gzerror(in, &err);
        EXPECT_TRUE(err == Z_OK || err == Z_STREAM_END);
        gzclose(in);
        EXPECT_EQ(plain, ReadFile(NativeEntryName(h.name)));
        EXPECT_EQ(h.originalSize, plain.size());
        EXPECT_EQ(h.checkValue,
                  static_cast<std::uint32_t>(
                      crc32_z(0, reinterpret_cast<const Bytef*>(plain.data()), plain.size())));
    }
    EXPECT_EQ(entries, inputs.size());
}

// The container's file may not grow past a limit: the write that crosses it fails, the job says
// so with the write's message, and no container is left as if it were complete, with entries
// written as soon as they are made (four threads) as with one.
TEST(ParallelEncode, AWriteThatFailsEndsTheJobAndLeavesNoContainer) {
    TempDir dir;
    std::vector<std::string> inputs;
    fs::create_directories(dir.path() / "in");
    for (unsigned i = 0; i < 30; ++i) {
        inputs.push_back(dir / ("in/f" + std::to_string(i)));
        WriteFile(inputs.back(), Content(4000 + i * 50, i, false));
    }
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0); // EFBIG instead of the signal
    rlimit limit{}, saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        const std::string container = dir / ("c" + std::to_string(threads) + ".vaulx");
        JobFixture f;
        f.SetKey(kKey);
        f.ctx.threads = threads;
        FileList selection = f.Select(inputs);
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.outputMode = 1;
        s.archiveName = container;
        limit = saved;
        limit.rlim_cur = 60000; // about half the container
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool ok = EncryptSelection(f.ctx, selection, s);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_FALSE(ok);
        // One message, for the entry whose write crossed the limit.
        ASSERT_EQ(f.host.errors.size(), 1u);
        EXPECT_NE(f.host.errors[0].text.find("CopyTmpFile2ArcFile"), std::string::npos)
            << f.host.errors[0].text;
        EXPECT_EQ(GetLastErrorNumber(), 2001);
        EXPECT_FALSE(fs::exists(container));
    }
    ::sigaction(SIGXFSZ, &old, nullptr);
}

// A file that holds more than it said when it was opened (a kernel file says 0 bytes) among small
// files made together: the ones before it are made, it is streamed, the ones after follow, the
// container is the same with one thread as with four, and everything comes back whole.
TEST(ParallelEncode, AFileLargerThanItSaidAmongSmallOnesIsStreamedAndComesBack) {
    const std::string grown = "/proc/kallsyms";
    struct stat st {};
    const std::string content = ::stat(grown.c_str(), &st) == 0 ? ReadFile(grown) : std::string();
    if (st.st_size != 0 || content.size() <= kWholeEntryMax)
        GTEST_SKIP() << grown << " does not say 0 bytes while holding more than " << kWholeEntryMax;
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < 7; ++i) {
        if (i == 3)
            inputs.push_back(grown);
        inputs.push_back(dir / ("in/f" + std::to_string(i)));
        WriteFile(inputs.back(), Content(300 + i * 997, i, i % 2 == 0));
    }
    const std::string one = dir / "c1.vaulx", four = dir / "c4.vaulx";
    EXPECT_EQ(Encrypt(inputs, one, 3, 1, 1, grown), Encrypt(inputs, four, 3, 1, 4, grown));
    ThreadedRun run(dir, "out", 4);
    ASSERT_TRUE(DecryptAll(run.f, four, Dec(run.out, kRestoreNone)));
    EXPECT_EQ(ReadFile(run.out + "/kallsyms"), content);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(ReadFile(run.out + "/f" + std::to_string(i)),
                  ReadFile(dir / ("in/f" + std::to_string(i))));
}

// An entry that fails its check in the middle of entries decoded on the pool: the entries before
// it are restored, it and every entry after it are not, and the job ends with the check's
// number, as when the entries are decoded one after the other.
TEST(ParallelDecode, AFailedEntryStopsTheJobWhereOneThreadWouldStop) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < 40; ++i) {
        inputs.push_back(dir / ("in/f" + std::to_string(100 + i)));
        WriteFile(inputs.back(), Content(3000 + i * 97, i, i % 2 == 0));
    }
    const std::string container = dir / "c.vaulx";
    Encrypt(inputs, container, 3, 1, 2);

    // Spoil one byte of the data of the twentieth entry.
    std::string bytes = ReadFile(container);
    {
        JobFixture f;
        UniqueFd fd(::open(container.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        for (int i = 0; i < 20; ++i) {
            EntryHeader h;
            std::uint32_t length = 0;
            ASSERT_EQ(read_header(f.host, fd.get(), h, length, 1), ReadHeaderResult::Entry);
            const off_t data = ::lseek(fd.get(), 0, SEEK_CUR);
            if (i == 19)
                bytes[static_cast<std::size_t>(data) + h.storedSize / 2] ^= 0x20;
            ::lseek(fd.get(), h.storedSize, SEEK_CUR);
        }
    }
    WriteFile(container, bytes);

    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        ThreadedRun run(dir, "out", threads);
        JobFixture& f = run.f;
        const std::string& out = run.out;
        EXPECT_FALSE(DecryptAll(f, container, Dec(out, kRestoreNone)));
        EXPECT_EQ(GetLastErrorNumber(), 2559);
        for (unsigned i = 0; i < inputs.size(); ++i) {
            const std::string restored = out + "/f" + std::to_string(100 + i);
            if (i < 19)
                EXPECT_EQ(ReadFile(restored), ReadFile(inputs[i])) << i;
            else
                EXPECT_FALSE(fs::exists(restored)) << i;
        }
        // Nothing else was left in the folder (an unnamed file has no name to leave).
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator{}), 19);
    }
}

// A large entry is decoded on the pool, reading the container by position: a container cut short
// inside it fails with the same number as on one thread and leaves nothing, and the job's stop
// reaches the task in the middle of the entry.
TEST(ParallelDecode, ALargeEntryOnThePoolFailsAndStopsAsOnOneThread) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const std::vector<std::string> inputs = {dir / "in/large", dir / "in/after"};
    WriteFile(inputs[0], Content(kReadByPosition * 3, 5, false));
    WriteFile(inputs[1], Content(1000, 6, true));
    const std::string container = dir / "c.vaulx";
    Encrypt(inputs, container, 3, 1, 2);
    const std::string whole = ReadFile(container);
    const std::string cut = dir / "cut.vaulx";
    WriteFile(cut, whole.substr(0, whole.size() / 2));

    int numbers[2] = {};
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        ThreadedRun run(dir, "cut", threads);
        JobFixture& f = run.f;
        const std::string& out = run.out;
        EXPECT_FALSE(DecryptAll(f, cut, Dec(out, kRestoreNone)));
        numbers[threads == 1 ? 0 : 1] = GetLastErrorNumber();
        EXPECT_TRUE(fs::is_empty(out));
    }
    EXPECT_NE(numbers[0], 0);
    EXPECT_EQ(numbers[0], numbers[1]);

    // The stop comes as the job starts waiting for the large entry, which then is not finished.
    class StopOnOutput : public testing::RecordingHost {
      public:
        std::stop_source* stop = nullptr;
        void SetRunText(RunText which, std::string_view text) override {
            RecordingHost::SetRunText(which, text);
            if (which == RunText::Output && text.find("large") != std::string_view::npos)
                stop->request_stop();
        }
    } host;
    JobCounters counters;
    JobContext ctx{host, counters};
    ctx.key = SecretBytes::FromHex(kKey, kMaxKeyBytes);
    ctx.threads = 2;
    host.stop = &ctx.stop;
    StopScope scope(ctx.stop.get_token());
    const std::string out = dir / "stopped";
    fs::create_directories(out);
    const std::string containers[] = {container};
    std::optional<DecryptionPlan> plan = PlanDecryption(host, containers, false);
    ASSERT_TRUE(plan);
    DecryptionSettings settings = Dec(out, kRestoreNone);
    EXPECT_FALSE(DecryptContainers(ctx, *plan, settings));
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_LT(counters.stage.runningBytes, kReadByPosition * 3);
    EXPECT_TRUE(fs::is_empty(out));
}

// A large entry made of several gzip members is deciphered on every thread and comes back the same
// as on one thread; with a byte spoiled in one of its middle members both fail alike (the same
// message) and leave nothing behind.
TEST(ParallelDecode, ALargeEntryOfManyMembersComesBackAndFailsAsOnOneThread) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const std::string input = dir / "in/large";
    // Text and noise by turns, members of several compressed lengths.
    std::string content;
    for (unsigned i = 0; content.size() < 2 * kReadByPosition; ++i)
        content += Content(kWholeEntryMax / 2 + i * 4099, 40 + i, i % 3 == 0);
    WriteFile(input, content);
    struct Case {
        std::uint32_t type, mode;
    } const cases[] = {{3, 1}, {2, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " mode " << c.mode);
        const std::string container = dir / "c.vaulx";
        {
            JobFixture e;
            e.SetKey(kKey);
            EncryptionSettings s = Enc(c.type, c.mode, 0, 1);
            s.outputMode = 1;
            s.archiveName = container;
            ASSERT_TRUE(EncryptSelection(e.ctx, e.Select({input}), s));
        }
        std::string bytes = ReadFile(container);
        std::uint32_t stored = 0;
        {
            JobFixture f;
            UniqueFd fd(::open(container.c_str(), O_RDONLY | O_CLOEXEC));
            EntryHeader h;
            std::uint32_t length = 0;
            ASSERT_EQ(read_header(f.host, fd.get(), h, length, 1), ReadHeaderResult::Entry);
            stored = h.storedSize;
            ASSERT_GT(stored, kReadByPosition); // read by position, on the pool
            // One byte in the middle of the data: a member past the first slices.
            const off_t data = ::lseek(fd.get(), 0, SEEK_CUR);
            bytes[static_cast<std::size_t>(data) + stored / 2 + 3] ^= 0x08;
        }
        const std::string spoiled = dir / "spoiled.vaulx";
        WriteFile(spoiled, bytes);

        std::string messages[2];
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            ThreadedRun run(dir, "whole", threads);
            ASSERT_TRUE(DecryptAll(run.f, container, Dec(run.out, kRestoreNone)));
            EXPECT_TRUE(ReadFile(run.out + "/large") == content);

            ThreadedRun bad(dir, "spoiled", threads);
            EXPECT_FALSE(DecryptAll(bad.f, spoiled, Dec(bad.out, kRestoreNone)));
            EXPECT_EQ(GetLastErrorNumber(), 2559);
            ASSERT_FALSE(bad.f.host.errors.empty());
            // The message names the output file, whose folder is named for the run.
            std::string message = bad.f.host.errors.back().text;
            if (const std::size_t at = message.find(bad.out); at != std::string::npos)
                message.replace(at, bad.out.size(), "OUT");
            messages[threads == 1 ? 0 : 1] = message;
            EXPECT_TRUE(fs::is_empty(bad.out));
            fs::remove_all(run.out);
            fs::remove_all(bad.out);
        }
        EXPECT_EQ(messages[0], messages[1]);
    }
}

// A container read header by header (no listing made before): the entries on the pool, a large
// one among them, leave the container's position after their data for the next header.
TEST(ParallelDecode, AContainerReadHeaderByHeaderDecodesOnThePoolToo) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < 30; ++i) {
        inputs.push_back(dir / ("in/f" + std::to_string(100 + i)));
        WriteFile(inputs.back(), i == 12 ? Content(kReadByPosition, i, false)
                                         : Content(500 + i * 211, i, i % 2 == 0));
    }
    const std::string container = dir / "c.vaulx";
    Encrypt(inputs, container, 3, 1, 2);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        ThreadedRun run(dir, "out", threads);
        const std::string containers[] = {container};
        std::optional<DecryptionPlan> plan = PlanDecryption(run.f.host, containers, kRestoreNone);
        ASSERT_TRUE(plan);
        DecryptionSettings d = Dec(run.out, kRestoreNone);
        ASSERT_TRUE(DecryptJob(run.f.ctx, plan->groups, d))
            << (run.f.host.errors.empty() ? "" : run.f.host.errors[0].text);
        for (unsigned i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(ReadFile(run.out + "/f" + std::to_string(100 + i)), ReadFile(inputs[i])) << i;
    }
}

// Entries of many folders taking turns, more folders than the decoder keeps open: each file comes
// back in its own folder with its time and mode, with one thread as with four, and nothing else
// is left.
TEST(ParallelDecode, EntriesOfManyFoldersTakingTurnsComeBackInTheirFolders) {
    TempDir dir;
    std::vector<std::string> inputs;
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned i = 0; i < 70; ++i) {
            const fs::path folder = dir.path() / "in" / ("d" + std::to_string(i));
            fs::create_directories(folder);
            inputs.push_back((folder / ("f" + std::to_string(j))).string());
            WriteFile(inputs.back(), Content(200 + i * 31 + j, i * 3 + j, j != 1));
        }
    const std::string container = dir / "c.vaulx";
    Encrypt(inputs, container, 3, 1, 2);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        ThreadedRun run(dir, "out", threads);
        JobFixture& f = run.f;
        const std::string& out = run.out;
        ASSERT_TRUE(DecryptAll(f, container, Dec(out, kRestoreMinimal)));
        std::size_t files = 0;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(out))
            files += e.is_regular_file();
        EXPECT_EQ(files, inputs.size());
        for (const std::string& input : inputs) {
            const fs::path p(input);
            const fs::path restored = fs::path(out) / p.parent_path().filename() / p.filename();
            EXPECT_EQ(ReadFile(restored.string()), ReadFile(input)) << restored;
            // The stored last write time and the mode of a new file.
            struct stat st {};
            ASSERT_EQ(::stat(restored.c_str(), &st), 0);
            EXPECT_EQ(st.st_mtim.tv_sec, 1600000000) << restored;
            EXPECT_EQ(st.st_mode & 07777, CreationMode()) << restored;
        }
    }
}

// A tree deeper and wider than the folders the decoder keeps open, files only in some of its
// folders, in an output folder that has some of it already: a folder link below a folder walked
// to before is refused as one below the output folder is, an existing file is replaced, and
// everything else comes back where it belongs, with one thread as with four.
TEST(ParallelDecode, ADeepTreeComesBackInItsFoldersAndALinkInItLeadsNowhere) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> entries;
    for (unsigned i = 0; i < 3; ++i) {
        const std::string top = "t" + std::to_string(i);
        entries.emplace_back(top + "/f", top);
        for (unsigned j = 0; j < 5; ++j)
            for (unsigned k = 0; k < 6; ++k) {
                const std::string name = top + "/u" + std::to_string(j) + "/v" + std::to_string(k);
                entries.emplace_back(name + "/f", name);
            }
    }
    const std::string container = dir / "c.vaulx";
    testing::HandContainer(container, entries);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        TempDir outside;
        ThreadedRun run(dir, "out", threads);
        const fs::path out = run.out;
        fs::create_directories(out / "t0");
        fs::create_directory_symlink(outside.path(), out / "t0/u1");
        fs::create_directories(out / "t1/u0/v0");
        WriteFile((out / "t1/u0/v0/f").string(), "old");
        ASSERT_TRUE(DecryptAll(run.f, container, Dec(run.out, kRestoreMaximal)));
        EXPECT_TRUE(fs::is_empty(outside.path()));
        for (const auto& [name, content] : entries) {
            if (name.starts_with("t0/u1/")) {
                EXPECT_TRUE(run.f.HasLine(name + ": not restored, u1 is a link or not a folder"));
                continue;
            }
            EXPECT_EQ(ReadFile((out / name).string()), content) << name;
        }
        EXPECT_EQ(run.f.ctx.outcome.notRestored, 6U);
    }
}

} // namespace
} // namespace vaultine
