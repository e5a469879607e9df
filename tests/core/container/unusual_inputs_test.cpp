// Inputs and containers that are not what they seem: pipes and links among the inputs, links in
// the output folder, entries that inflate past their size, cipher choices that cannot be written.
#include "core/container/decode.h"
#include "core/container/encode.h"
#include "core/container/entry_names.h"
#include "core/container/listing.h"
#include "core/jobs/encryption.h"

#include "core/container/file_kind.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/select/folder_scan.h"
#include "core/text/string_ids.h"
#include "support/containers.h"
#include "support/job_fixture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vaultine {
namespace {

namespace fs = std::filesystem;
using testing::Dec;
using testing::DecryptAll;
using testing::Enc;
using testing::Gzip;
using testing::HandContainer;
using testing::JobFixture;
using testing::kKey;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> StoredNames(JobFixture& f, const std::string& container) {
    ArcEntryList list;
    EXPECT_TRUE(GetArcFiles(f.host, list, container, false));
    std::vector<std::string> names;
    for (const ArcEntry& e : list)
        names.push_back(NativeEntryName(e.name)); // as listing shows them
    std::sort(names.begin(), names.end());
    return names;
}

bool HasLine(const JobFixture& f, const std::string& line) {
    return f.HasLine(line);
}

TEST(UnusualInputs, ATreeWithLinksAndAPipeEncryptsWhatIsAFile) {
    TempDir dir, elsewhere;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub");
    WriteFile((tree / "file.txt").string(), "plain file");
    WriteFile(elsewhere / "target.txt", "reached through a link");
    fs::create_symlink(elsewhere / "target.txt", tree / "link-to-file");
    fs::create_directory_symlink(tree / "sub", tree / "link-to-folder");
    fs::create_symlink(tree / "nowhere", tree / "dangling");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    WriteFile((tree / "sub/inner.txt").string(), "inner");

    JobFixture f;
    f.SetKey(kKey);
    FileList selection;
    ScanRecord scan;
    scan.selection = &selection;
    scan.recurse = true;
    ASSERT_TRUE(ScanFolder(f.host, tree.string(), scan));
    EXPECT_TRUE(HasLine(f, (tree / "pipe").string() +
                               ": not a regular file (a pipe, device or socket), left out"));
    f.counters.files = f.counters.filesLeft = static_cast<std::uint32_t>(selection.size());
    EncryptionSettings s = Enc(3, 1, 0, 1);
    s.archiveName = dir / "tree.vaulx";
    ASSERT_TRUE(EncryptToArchive(f.ctx, selection, s))
        << (f.host.errors.empty() ? "" : f.host.errors.back().text);
    EXPECT_TRUE(HasLine(f, (tree / "link-to-folder").string() + ": a link to a folder, left out"));
    EXPECT_TRUE(HasLine(f, (tree / "dangling").string() + ": a link to nothing, left out"));
    EXPECT_EQ(
        StoredNames(f, s.archiveName),
        (std::vector<std::string>{(tree / "file.txt").string(), (tree / "link-to-file").string(),
                                  (tree / "sub/inner.txt").string()}));
    JobFixture g;
    g.SetKey(kKey);
    ASSERT_TRUE(DecryptAll(g, s.archiveName, Dec(dir / "out")));
    EXPECT_EQ(ReadFile(dir / "out/link-to-file"), "reached through a link");
}

// The container a job writes, named among its inputs itself or through a link, is passed over
// with a line saying so when the job adds to it, and the other inputs go in; made anew, it would
// replace one of its inputs, so it is not written at all and every input says why.
TEST(UnusualInputs, TheJobsOwnOutputAmongItsInputsIsPassedOver) {
    for (std::uint32_t rule : {1u, 2u}) { // add to the existing container, or make it anew
        SCOPED_TRACE(::testing::Message() << "rule " << rule);
        TempDir dir;
        const std::string input = dir / "a.txt", container = dir / "c.vaulx",
                          link = dir / "link-to-c";
        WriteFile(input, "some text");
        {
            JobFixture f;
            f.SetKey(kKey);
            EncryptionSettings s = Enc(3, 1, 0, 1);
            s.archiveName = container;
            ASSERT_TRUE(EncryptToArchive(f.ctx, f.Select({input}), s));
        }
        fs::create_symlink(container, link);
        const std::string before = ReadFile(container);
        JobFixture f;
        f.SetKey(kKey);
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.archiveName = container;
        s.modeOverwrite = rule;
        s.modeReplace = 2; // always replace an entry of the same name
        ASSERT_TRUE(EncryptToArchive(f.ctx, f.Select({container, input, link}), s))
            << (f.host.errors.empty() ? "" : f.host.errors.back().text);
        EXPECT_TRUE(HasLine(f, container + ": not encrypted, it is " + container +
                                   ", the output of this job"));
        EXPECT_TRUE(
            HasLine(f, link + ": not encrypted, it is " + container + ", the output of this job"));
        if (rule == 1) {
            EXPECT_EQ(f.ctx.outcome.notEncrypted, 2u); // the job tells it did not do everything
            EXPECT_EQ(StoredNames(f, container), std::vector<std::string>{input});
        } else {
            // A new container would replace an input: nothing is written, and every input says
            // why it was not encrypted.
            EXPECT_TRUE(HasLine(f, input + ": not encrypted, its output " + container +
                                       " is an input of this job"));
            EXPECT_EQ(f.ctx.outcome.notEncrypted, 3u);
            EXPECT_EQ(ReadFile(container), before);
        }
    }
}

// Every name that can come back does, byte for byte; a name with a backslash or one that is not
// UTF-8 is left out with a line, and the job tells that not everything was taken.
TEST(UnusualInputs, NamesComeBackAsTheyWereOrAreLeftOutByName) {
    const std::vector<std::string> kept = {
        "plain.txt",
        "caf\xc3\xa9.txt",              // Windows-1252 when stored
        "\xe2\x82\xac 5.txt",           // the euro sign too
        "\xe6\x97\xa5\xe6\x9c\xac.txt", // no Windows-1252 form: UTF-8
        "\xf0\x9f\x94\x91.txt",
        "\xc3\x83\xc2\xa9.txt", // its Windows-1252 bytes would read as UTF-8: UTF-8
    };
    const std::string backslash = "a\\b.txt", notUtf8 = "caf\xe9.txt";
    TempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub");
    std::vector<std::string> inputs;
    for (const std::string& name : kept) {
        WriteFile(tree / "sub" / name, "data of " + name);
        inputs.push_back(tree / "sub" / name);
    }
    for (const std::string& name : {backslash, notUtf8}) {
        WriteFile(tree / "sub" / name, "never stored");
        inputs.push_back(tree / "sub" / name);
    }
    const std::string container = dir / "c.vaulx";
    {
        JobFixture f;
        f.SetKey(kKey);
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.archiveName = container;
        ASSERT_TRUE(EncryptToArchive(f.ctx, f.Select(inputs), s));
        EXPECT_EQ(f.ctx.outcome.notEncrypted, 2u);
        EXPECT_TRUE(HasLine(f, (tree / "sub" / backslash).string() +
                                   ": left out, its name holds a backslash"));
        EXPECT_TRUE(
            HasLine(f, (tree / "sub" / notUtf8).string() + ": left out, its name is not UTF-8"));
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < kept.size(); ++i)
            expected.push_back(inputs[i]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(StoredNames(f, container), expected);
        // The stored bytes themselves: backslashes, and "é" as the single byte E9.
        const std::string bytes = ReadFile(container);
        EXPECT_EQ(bytes.find(tree.string()), std::string::npos);
        EXPECT_NE(bytes.find("\\sub\\caf\xe9.txt"), std::string::npos);
    }
    JobFixture f;
    f.SetKey(kKey);
    ASSERT_TRUE(DecryptAll(f, container, Dec(dir / "out", kRestoreMinimal)));
    std::vector<std::string> restored;
    for (const auto& e : fs::directory_iterator(dir / "out/sub"))
        restored.push_back(e.path().filename());
    std::vector<std::string> sortedKept = kept;
    std::sort(sortedKept.begin(), sortedKept.end());
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored, sortedKept);
    for (const std::string& name : kept)
        EXPECT_EQ(ReadFile(dir / ("out/sub/" + name)), "data of " + name);
}

// An entry's times, size and attributes describe the file whose data it stores: through a link,
// the file the link leads to (its data, its time, its size), not the link.
TEST(UnusualInputs, ALinkedInputStoresTheTimesAndSizeOfTheFileItReads) {
    TempDir dir;
    WriteFile(dir / "target.txt", "the data behind the link");
    const timespec old[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "target.txt").c_str(), old, 0), 0);
    ASSERT_EQ(::chmod((dir / "target.txt").c_str(), 0400), 0);
    fs::create_symlink(dir / "target.txt", dir / "link.txt");
    JobFixture f;
    f.SetKey(kKey);
    FileList sel = f.Select({dir / "link.txt"});
    EncryptionSettings s = Enc(1, 0, 0, 0);
    s.archiveName = dir / "c.vaulx";
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    ArcEntryList list;
    ASSERT_TRUE(GetArcFiles(f.host, list, s.archiveName, false));
    ASSERT_EQ(list.size(), 1U);
    const ArcEntry& e = *list.begin();
    EXPECT_EQ(NativeEntryName(e.name), dir / "link.txt");
    EXPECT_EQ(e.originalSize, 24U);
    EXPECT_EQ(e.time, 978307200U);
    EntryHeader h;
    UniqueFd fd(::open(s.archiveName.c_str(), O_RDONLY));
    std::uint32_t length = 0;
    ASSERT_EQ(read_header(f.host, fd.get(), h, length, kKindPlain), ReadHeaderResult::Entry);
    EXPECT_EQ(h.attributes, kAttrArchive | kAttrReadOnly); // the file's, not the link's
}

TEST(UnusualInputs, APipeNamedAsAnInputIsLeftOutWithoutWaiting) {
    TempDir dir;
    WriteFile(dir / "real", "real");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    JobFixture f;
    f.SetKey(kKey);
    FileList sel = f.Select({dir / "pipe", dir / "real"});
    EncryptionSettings s = Enc(1, 0, 0, 0);
    s.archiveName = dir / "c.vaulx";
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    EXPECT_TRUE(
        HasLine(f, (dir / "pipe") + ": not a regular file (a pipe, device or socket), left out"));
    EXPECT_EQ(StoredNames(f, s.archiveName), std::vector<std::string>{dir / "real"});
}

TEST(UnusualInputs, AFolderLinkInTheOutputFolderLeadsNothingOutside) {
    TempDir dir, outside;
    fs::create_directories(dir.path() / "out");
    fs::create_directory_symlink(outside.path(), dir.path() / "out/sub");
    HandContainer(dir / "c.vaulx", {{"sub/new/y.txt", "escape"}, {"ok/z.txt", "fine"}});
    JobFixture f;
    ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out", kRestoreMaximal)));
    EXPECT_TRUE(fs::is_empty(outside.path())); // not even a folder
    EXPECT_TRUE(HasLine(f, "sub/new/y.txt: not restored, sub is a link or not a folder"));
    EXPECT_EQ(ReadFile(dir / "out/ok/z.txt"), "fine");
    EXPECT_EQ(f.ctx.outcome.notRestored, 1U);
}

TEST(UnusualInputs, AnEntryThatInflatesPastItsSizeIsRefusedAsDamaged) {
    TempDir dir;
    const std::string big(1 << 20, '\0');
    HandContainer(dir / "c.vaulx", {{"bomb.bin", Gzip(big)}}, false,
                  [](EntryHeader& h, std::size_t) {
                      h.compressionType = kCompZip;
                      h.originalSize = 1000;
                  });
    JobFixture f;
    EXPECT_FALSE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out")));
    EXPECT_EQ(GetLastErrorNumber(), text::kErrInflatesPastSize);
    EXPECT_FALSE(fs::exists(dir / "out/bomb.bin"));
    // The same data stating its true size comes back.
    HandContainer(dir / "c.vaulx", {{"bomb.bin", Gzip(big)}}, false,
                  [&](EntryHeader& h, std::size_t) {
                      h.compressionType = kCompZip;
                      h.originalSize = static_cast<std::uint32_t>(big.size());
                  });
    ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out")));
    EXPECT_EQ(fs::file_size(dir / "out/bomb.bin"), big.size());
}

// Gives the container's first entry another original size in its header (with a matching sum).
void StateOriginalSize(JobFixture& f, const std::string& container, std::uint32_t size) {
    UniqueFd fd(::open(container.c_str(), O_RDWR));
    EntryHeader h;
    std::uint32_t length = 0;
    ASSERT_EQ(read_header(f.host, fd.get(), h, length, kKindPlain), ReadHeaderResult::Entry);
    h.originalSize = size;
    const std::vector<std::uint8_t> bytes = BuildHeaderBytes(h);
    ASSERT_EQ(bytes.size(), 3 + length); // the length and the sum, then the body
    ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
}

// An enciphered entry whose data comes out longer than its header says is damaged, compressed or
// not: verifying and decrypting refuse it alike, with the same message, and nothing is written.
TEST(UnusualInputs, AnEntryLongerThanItsStatedSizeFailsVerifyingAndDecrypting) {
    struct Case {
        const char* name;
        std::uint32_t compression;
        int error;
    };
    const Case cases[] = {
        {"stored", 0, text::kErrLongerThanStated},
        {"compressed", 1, text::kErrInflatesPastSize},
    };
    for (const Case& c : cases)
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", threads " << threads);
            TempDir dir;
            const std::string input = dir / "data.bin", container = dir / "c.vaulx";
            WriteFile(input, testing::Content(100000, 7, true));
            {
                JobFixture e;
                e.SetKey(kKey);
                EncryptionSettings s = Enc(3, 1, 0, c.compression);
                s.archiveName = container;
                ASSERT_TRUE(EncryptToArchive(e.ctx, e.Select({input}), s));
            }
            JobFixture v;
            StateOriginalSize(v, container, 10);
            v.SetKey(kKey);
            std::vector<bool> verdicts;
            EXPECT_FALSE(VerifyContainer(v.ctx, container, [&](const EntryHeader&, bool good) {
                verdicts.push_back(good);
            }));
            EXPECT_EQ(GetLastErrorNumber(), c.error);
            EXPECT_EQ(verdicts, std::vector<bool>{false});
            JobFixture d;
            d.SetKey(kKey);
            d.ctx.threads = threads;
            EXPECT_FALSE(DecryptAll(d, container, Dec(dir / "out")));
            EXPECT_EQ(GetLastErrorNumber(), c.error);
            EXPECT_FALSE(fs::exists(dir / "out/data.bin"));
            ASSERT_FALSE(v.host.errors.empty());
            ASSERT_FALSE(d.host.errors.empty());
            EXPECT_EQ(v.host.errors.back().text, d.host.errors.back().text);
        }
}

TEST(UnusualInputs, CipherChoicesThatCannotBeWrittenAreRefused) {
    struct Case {
        std::uint32_t type, mode, order;
        int error;
    } const cases[] = {
        {4, 0, 0, text::kErrCannotEncrypt},   {5, 0, 0, text::kErrCannotEncrypt},
        {6, 0, 0, text::kErrCannotEncrypt},   {9, 0, 0, text::kErrCannotEncrypt},
        {3, 2, 0, text::kErrBadCipherChoice}, {2, 1, 3, text::kErrBadCipherChoice},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "x", "secret");
        JobFixture f;
        f.SetKey(kKey);
        FileList sel = f.Select({dir / "x"});
        EncryptionSettings s = Enc(c.type, c.mode, c.order, 1);
        s.archiveName = dir / "c.vaulx";
        EXPECT_FALSE(EncryptToArchive(f.ctx, sel, s)) << c.type << c.mode << c.order;
        EXPECT_EQ(GetLastErrorNumber(), c.error);
        EXPECT_FALSE(fs::exists(dir / "c.vaulx"));
    }
}

} // namespace
} // namespace vaultine
