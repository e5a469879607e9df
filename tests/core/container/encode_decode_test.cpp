/*
 * Runs encryption and decryption jobs on real files in temporary folders and checks the
 * containers, restored files, error numbers and messages they leave. A test usually selects files
 * through a JobFixture, sets up Enc settings, encrypts to one container or one per file, and reads
 * the result back through the listing or DecryptAll. The recording host supplies answers queued
 * beforehand and keeps the questions, errors and status lines. Stub sources and the abort request
 * are shared by the whole process, so tests that set them put them back, and the last error number
 * is read soon after the call that failed.
 */
#include "core/config/setting_codes.h"
#include "core/container/decode.h"
#include "core/container/encode.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/container/listing.h"
#include "core/container/sfx_stub.h"
#include "core/io/hex_text.h"
#include "core/jobs/decryption.h"
#include "core/jobs/encryption.h"
#include "core/log/file_log.h"

#include "core/host/abort_flag.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"
#include "support/containers.h"
#include "support/job_fixture.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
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
using testing::HandContainer;
using testing::JobFixture;
using testing::kKey;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A stand-in stub of the right size, as one gzip member, beginning with `magic`.
std::vector<std::uint8_t> PlaceholderStub(std::string_view magic) {
    // The stub is all zero bytes apart from the magic at its start, so it has the exact size a
    // container expects and packs into very little.
    std::string stub(kSfxStubSize, '\0');
    stub.replace(0, magic.size(), magic);
    // compressBound allows for zlib's own wrapper; the extra 64 bytes cover the larger gzip one,
    // so that a single deflate call can finish.
    uLongf size = compressBound(stub.size()) + 64;
    std::vector<std::uint8_t> out(size);
    // Zeroed fields make zlib use its default allocation functions.
    z_stream z{};
    // A window size of 31 is 15 plus 16, which tells zlib to write a gzip header and trailer
    // instead of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(stub.data());
    z.avail_in = static_cast<uInt>(stub.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to the bytes deflate really produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The first bytes of each system's stand-in: a program header of that system.
constexpr std::string_view kLinuxMagic = "\x7f"
                                         "ELF";
constexpr std::string_view kWindowsMagic = "MZ";

struct StubScope {
    StubScope() {
        SetSfxStubSource(SfxTarget::Linux, [] { return PlaceholderStub(kLinuxMagic); });
        SetSfxStubSource(SfxTarget::Windows, [] { return PlaceholderStub(kWindowsMagic); });
    }
    ~StubScope() {
        SetSfxStubSource(SfxTarget::Linux, {});
        SetSfxStubSource(SfxTarget::Windows, {});
    }
};

// Gives the names in the order the entries have in the container, first entry first. A container
// that cannot be listed marks the test as failed without stopping it.
std::vector<std::string> EntryNames(JobFixture& f, const std::string& container) {
    ArcEntryList list;
    EXPECT_TRUE(GetArcFiles(f.host, list, container, false));
    std::vector<std::string> names;
    for (const ArcEntry& e : list)
        names.push_back(NativeEntryName(e.name)); // as listing shows them
    std::reverse(names.begin(), names.end());     // the unsorted list adds at the front
    return names;
}

TEST(EncodeDecode, RoundTripsEveryCipherModeCompressionOutputModeAndStub) {
    StubScope stub;
    // Nine combinations of type, mode and order, each run with two compressions, two output modes
    // and with or without a stub: 72 jobs. The order is varied for type 2 alone.
    struct Cipher {
        std::uint32_t type, mode, order;
    } const ciphers[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0},
                         {2, 0, 1}, {2, 1, 1}, {3, 0, 0}, {3, 1, 0}};
    for (const Cipher& c : ciphers)
        for (std::uint32_t compression : {0u, 1u})
            for (std::uint32_t outputMode : {0u, 1u})
                for (std::uint32_t sfx : {0u, 1u}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "type " << c.type << " mode " << c.mode << " order " << c.order
                                 << " zip " << compression << " output " << outputMode << " sfx "
                                 << sfx);
                    // Folder and fixture are new for each combination, so the list of created
                    // files and the errors belong to this job alone.
                    TempDir dir;
                    JobFixture f;
                    f.SetKey(kKey);
                    fs::create_directories(dir.path() / "in/sub");
                    const std::string a = dir / "in/a.txt", b = dir / "in/sub/b.bin",
                                      e = dir / "in/empty";
                    WriteFile(a, Content(40000, 1, true));
                    WriteFile(b, Content(20001, 2, false));
                    WriteFile(e, "");
                    FileList selection = f.Select({a, b, e});
                    EncryptionSettings s = Enc(c.type, c.mode, c.order, compression);
                    s.outputMode = outputMode;
                    s.convertToSfx = sfx;
                    s.archiveName = dir / "archive.vaulx";
                    ASSERT_TRUE(EncryptSelection(f.ctx, selection, s))
                        << (f.host.errors.empty() ? "" : f.host.errors[0].text);
                    // A copy, so the loop below does not depend on what decryption does to the
                    // fixture's own list.
                    std::vector<std::string> outputs = f.created;
                    // Output mode 1 puts the three files into one container; mode 0 makes one for
                    // each.
                    ASSERT_EQ(outputs.size(), outputMode ? 1U : 3U);
                    for (const std::string& out : outputs) {
                        // Kind 2 is a container behind a stub, kind 1 a plain one.
                        EXPECT_EQ(GetArcFileKind(out), sfx ? 2 : 1);
                        struct stat st {};
                        ::stat(out.c_str(), &st);
                        // 0100 is the owner's execute bit, which must be set for self-extracting
                        // output and clear for the rest.
                        EXPECT_EQ((st.st_mode & 0100) != 0, sfx != 0);
                        ASSERT_TRUE(DecryptAll(f, out, Dec(dir / "out", kRestoreMinimal)))
                            << (f.host.errors.empty() ? "" : f.host.errors.back().text);
                    }
                    fs::path out = dir.path() / "out";
                    // Minimal restore keeps the last common folder: "in" for all three, each
                    // file's own folder for one alone.
                    if (outputMode) {
                        // Comparing inside EXPECT_TRUE keeps a failure from printing tens of
                        // thousands of bytes.
                        EXPECT_TRUE(ReadFile((out / "in/a.txt").string()) == ReadFile(a));
                        EXPECT_TRUE(ReadFile((out / "in/sub/b.bin").string()) == ReadFile(b));
                        EXPECT_TRUE(fs::exists(out / "in/empty"));
                    } else {
                        EXPECT_TRUE(ReadFile((out / "in/a.txt").string()) == ReadFile(a));
                        // Restored on its own, in/sub/b.bin keeps only its nearest folder, so it
                        // lands in out/sub and not in out/in/sub.
                        EXPECT_TRUE(ReadFile((out / "sub/b.bin").string()) == ReadFile(b));
                    }
                    // The message is built only when the check fails, and then there is a first
                    // error to show.
                    EXPECT_TRUE(f.host.errors.empty()) << f.host.errors[0].text;
                }
}

TEST(EncodeDecode, PerFileOutputNamesAndSelfExtractingNames) {
    // A stub adds its system's ending unless the name has it already in any case: setup.EXE stays,
    // but for Linux setup.exe becomes setup.exe.run. Without a stub the target changes nothing.
    // The ending must close the name, so a folder called "my.run files" does not count.
    struct Case {
        const char* group;
        bool sfx;
        SfxTarget target;
        const char* output;
    } const cases[] = {
        {"/docs/a.txt.vaulx", false, SfxTarget::Linux, "/docs/a.txt.vaulx"},
        {"/docs/a.txt.vaulx", false, SfxTarget::Windows, "/docs/a.txt.vaulx"},
        {"/docs/a.txt.vaulx", true, SfxTarget::Windows, "/docs/a.txt.vaulx.exe"},
        {"/out/setup.EXE", true, SfxTarget::Windows, "/out/setup.EXE"},
        {"/out/setup.exe", true, SfxTarget::Windows, "/out/setup.exe"},
        {"/out/setup.run", true, SfxTarget::Windows, "/out/setup.run.exe"},
        {"/docs/a.txt.vaulx", true, SfxTarget::Linux, "/docs/a.txt.vaulx.run"},
        {"/out/setup.run", true, SfxTarget::Linux, "/out/setup.run"},
        {"/out/setup.RUN", true, SfxTarget::Linux, "/out/setup.RUN"},
        {"/out/setup.exe", true, SfxTarget::Linux, "/out/setup.exe.run"},
        {"/out/my.run files/a", true, SfxTarget::Linux, "/out/my.run files/a.run"},
    };
    for (const Case& c : cases) {
        EncryptionSettings s;
        s.convertToSfx = c.sfx;
        s.sfxTarget = StoredCode(c.target);
        EXPECT_EQ(OutputPathOf(c.group, s), c.output) << c.group << " " << s.sfxTarget;
    }
}

TEST(EncodeDecode, SelfExtractingOutputCarriesTheChosenSystemsStub) {
    StubScope stub;
    for (SfxTarget target : {SfxTarget::Linux, SfxTarget::Windows}) {
        SCOPED_TRACE(StoredCode(target));
        TempDir dir;
        JobFixture f;
        f.SetKey(kKey);
        const std::string a = dir / "a.txt";
        WriteFile(a, Content(3000, 5, true));
        FileList selection = f.Select({a});
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.outputMode = 1;
        s.convertToSfx = 1;
        s.sfxTarget = StoredCode(target);
        s.archiveName = dir / "archive.vaulx";
        ASSERT_TRUE(EncryptSelection(f.ctx, selection, s));
        ASSERT_EQ(f.created.size(), 1U);
        const std::string out = f.created[0];
        // The name given in the settings lacks the system's ending, so the file is created under a
        // longer name than archiveName.
        EXPECT_EQ(out,
                  dir / (target == SfxTarget::Windows ? "archive.vaulx.exe" : "archive.vaulx.run"));
        const std::string bytes = ReadFile(out);
        const std::string_view magic = target == SfxTarget::Windows ? kWindowsMagic : kLinuxMagic;
        // The stub alone has kSfxStubSize bytes, so a larger file shows that a container follows
        // it.
        ASSERT_GT(bytes.size(), kSfxStubSize);
        // The source delivers the stub compressed, but the file must begin with the program header
        // and not with gzip's, or the system could not start it.
        EXPECT_EQ(bytes.substr(0, magic.size()), magic);
        EXPECT_EQ(GetArcFileKind(out), 2);
        ASSERT_TRUE(DecryptAll(f, out, Dec(dir / "out", kRestoreNone)));
        EXPECT_TRUE(ReadFile(dir / "out/a.txt") == ReadFile(a));
    }
}

TEST(EncodeDecode, SelfExtractingOutputFailsWithoutTheChosenSystemsStub) {
    TempDir dir;
    JobFixture f;
    f.SetKey(kKey);
    // This source exists but returns no bytes, which must fail the job instead of writing a
    // container without a stub.
    SetSfxStubSource(SfxTarget::Windows, [] { return std::vector<std::uint8_t>(); });
    const std::string a = dir / "a.txt";
    WriteFile(a, "x");
    FileList selection = f.Select({a});
    EncryptionSettings s = Enc(3, 1, 0, 1);
    s.outputMode = 1;
    s.convertToSfx = 1;
    s.sfxTarget = StoredCode(SfxTarget::Windows);
    s.archiveName = dir / "archive.vaulx";
    EXPECT_FALSE(EncryptSelection(f.ctx, selection, s));
    // Put back before the first ASSERT, which could leave the test early and keep the empty source
    // in place for later ones.
    SetSfxStubSource(SfxTarget::Windows, {});
    ASSERT_FALSE(f.host.errors.empty());
    EXPECT_EQ(GetLastErrorNumber(), text::kErrCannotCreateSfx);
    // Nothing beside the input: no output and no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(EncodeDecode, EmptyInputStoresZeroOrOneByte) {
    TempDir dir;
    // With type 0 nothing is stored for an empty file, while type 3 stores one byte.
    for (std::uint32_t type : {0u, 3u}) {
        JobFixture f;
        f.SetKey(kKey);
        WriteFile(dir / "empty", "");
        FileList sel = f.Select({dir / "empty"});
        EncryptionSettings s = Enc(type, 1, 0, 0);
        s.archiveName = dir / ("e" + std::to_string(type) + ".vaulx");
        ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
        ArcEntryList list;
        ASSERT_TRUE(GetArcFiles(f.host, list, s.archiveName, false));
        EXPECT_EQ(list.begin()->storedSize, type ? 1U : 0U);
        // The check value is that of the empty content, 0, even where one byte is stored.
        EXPECT_EQ(list.begin()->checkValue, 0U);
    }
}

TEST(EncodeDecode, ReplaceAlwaysPutsTheNewEntryFirst) {
    TempDir dir;
    JobFixture f;
    f.SetKey(kKey);
    const std::string x = dir / "x", y = dir / "y";
    WriteFile(x, "x data");
    WriteFile(y, "old y");
    EncryptionSettings s = Enc(3, 1, 0, 1);
    s.archiveName = dir / "a.vaulx";
    FileList both = f.Select({x, y}); // front insertion, then reversed by the group: x, y
    ASSERT_TRUE(EncryptToArchive(f.ctx, both, s));
    // Shows the starting order, so that the change after the replacement can be told from it.
    EXPECT_EQ(EntryNames(f, s.archiveName), (std::vector<std::string>{x, y}));

    WriteFile(y, "new y");
    s.modeOverwrite = 1; // add
    s.modeReplace = 2;   // always
    FileList justY = f.Select({y});
    ASSERT_TRUE(EncryptToArchive(f.ctx, justY, s));
    // The old y is gone instead of standing beside the new one, and the new entry goes in front of
    // the x that was kept.
    EXPECT_EQ(EntryNames(f, s.archiveName), (std::vector<std::string>{y, x}));
    // With the source file removed, the text read below can only come from the container.
    fs::remove(y);
    ASSERT_TRUE(DecryptAll(f, s.archiveName, Dec(dir / "out")));
    EXPECT_EQ(ReadFile(dir / "out/y"), "new y");
    EXPECT_EQ(ReadFile(dir / "out/x"), "x data");
    // The replacement is announced in a status line that carries the short name and not the full
    // path.
    EXPECT_NE(std::find_if(f.host.statusLines.begin(), f.host.statusLines.end(),
                           [](const std::string& l) { return l.starts_with("Replacing y ("); }),
              f.host.statusLines.end());
}

// Adding to a container under a key that does not open its entries of that type is asked first
// (No keeps the container as it was); the same key, or entries of another type, ask nothing.
TEST(EncodeDecode, AddingUnderAnotherKeyIsAskedFirst) {
    struct Case {
        std::uint32_t type, mode, order, compression;
    } const cases[] = {{1, 1, 0, 0}, {2, 0, 1, 1}, {2, 1, 0, 0}, {3, 1, 0, 1}, {3, 0, 0, 0}};
    // As long as the other test keys but with different digits, so length cannot be what tells the
    // two keys apart.
    const std::string otherKey(112, 'C');
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << " mode " << c.mode << " zip " << c.compression);
        TempDir dir;
        JobFixture f;
        f.SetKey(kKey);
        WriteFile(dir / "big", Content(300000, 1, false));
        WriteFile(dir / "small", Content(700, 2, true));
        WriteFile(dir / "empty", "");
        WriteFile(dir / "new", "new");
        EncryptionSettings s = Enc(c.type, c.mode, c.order, c.compression);
        s.archiveName = dir / "a.vaulx";
        // An empty entry decodes under any key; it must not be the one tried.
        FileList first = f.Select({dir / "big", dir / "small", dir / "empty"});
        ASSERT_TRUE(EncryptToArchive(f.ctx, first, s));
        // Kept whole, so that a refused addition can be compared byte for byte.
        const std::string before = ReadFile(s.archiveName);

        s.modeOverwrite = StoredCode(ExistingOutputRule::Add);
        f.SetKey(otherKey);
        FileList added = f.Select({dir / "new"});
        // The answer must be queued before the job runs, because the host replies from this list.
        f.host.yesNoAnswers = {false};
        EXPECT_FALSE(EncryptToArchive(f.ctx, added, s));
        EXPECT_EQ(GetLastErrorNumber(), text::kErrKeyDoesNotOpen);
        // The host records the container's path as the question, and exactly one is expected.
        EXPECT_EQ(f.host.questions, std::vector<std::string>{s.archiveName});
        EXPECT_EQ(ReadFile(s.archiveName), before);

        // The same key as the entries': no question.
        f.SetKey(kKey);
        // The host goes on collecting questions, so the earlier one is removed before checking
        // that none is asked.
        f.host.questions.clear();
        ASSERT_TRUE(EncryptToArchive(f.ctx, added, s));
        EXPECT_TRUE(f.host.questions.empty());
        // Three first entries and one new one: the refused attempt added nothing.
        EXPECT_EQ(EntryNames(f, s.archiveName).size(), 4U);

        // Yes adds: the container then holds entries under two keys.
        WriteFile(dir / "newer", "newer");
        FileList more = f.Select({dir / "newer"});
        f.SetKey(otherKey);
        f.host.yesNoAnswers = {true};
        ASSERT_TRUE(EncryptToArchive(f.ctx, more, s));
        // The list was emptied before the addition under the same key, so this one question comes
        // from the addition under the other key.
        EXPECT_EQ(f.host.questions.size(), 1U);
        EXPECT_EQ(EntryNames(f, s.archiveName).size(), 5U);

        // Entries of another type are not tried: that key was never theirs.
        EncryptionSettings blowfish = Enc(c.type == 3 ? 1 : 3, 1, 0, 0);
        blowfish.archiveName = s.archiveName;
        blowfish.modeOverwrite = s.modeOverwrite;
        WriteFile(dir / "last", "last");
        FileList last = f.Select({dir / "last"});
        f.host.questions.clear();
        ASSERT_TRUE(EncryptToArchive(f.ctx, last, blowfish));
        EXPECT_TRUE(f.host.questions.empty());
    }
}

// Adding without asking for a new stub keeps the one the file has, and its execute permission;
// the file stays self-extracting.
TEST(EncodeDecode, AddingToASelfExtractingFileKeepsItsStub) {
    StubScope stub;
    for (SfxTarget target : {SfxTarget::Linux, SfxTarget::Windows}) {
        SCOPED_TRACE(StoredCode(target));
        TempDir dir;
        JobFixture f;
        f.SetKey(kKey);
        WriteFile(dir / "a", Content(3000, 5, true));
        WriteFile(dir / "b", Content(2000, 6, true));
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.convertToSfx = 1;
        s.sfxTarget = StoredCode(target);
        // The name already carries the system's ending, so the container is created under exactly
        // this path.
        s.archiveName = dir / (target == SfxTarget::Windows ? "x.exe" : "x.run");
        FileList a = f.Select({dir / "a"});
        ASSERT_TRUE(EncryptToArchive(f.ctx, a, s));
        // The stub takes up the first kSfxStubSize bytes of the file, and the container follows
        // it.
        const std::string stubBytes = ReadFile(s.archiveName).substr(0, kSfxStubSize);

        // Asks for no stub in the second job; the one already in the file has to be carried over.
        s.convertToSfx = 0;
        s.modeOverwrite = StoredCode(ExistingOutputRule::Add);
        FileList b = f.Select({dir / "b"});
        ASSERT_TRUE(EncryptToArchive(f.ctx, b, s));
        EXPECT_EQ(GetArcFileKind(s.archiveName), 2);
        EXPECT_TRUE(ReadFile(s.archiveName).substr(0, kSfxStubSize) == stubBytes);
        struct stat st {};
        ASSERT_EQ(::stat(s.archiveName.c_str(), &st), 0);
        // The file is written anew when entries are added, so the execute bit has to be carried
        // over too, or it could no longer be started.
        EXPECT_NE(st.st_mode & S_IXUSR, 0U);
        // Added entries go in front of those already there.
        EXPECT_EQ(EntryNames(f, s.archiveName), (std::vector<std::string>{dir / "b", dir / "a"}));
        ASSERT_TRUE(DecryptAll(f, s.archiveName, Dec(dir / "out")));
        EXPECT_TRUE(ReadFile(dir / "out/a") == ReadFile(dir / "a"));
        EXPECT_TRUE(ReadFile(dir / "out/b") == ReadFile(dir / "b"));
    }
}

TEST(EncodeDecode, ReplaceNeverLeavesTheArchiveUntouched) {
    TempDir dir;
    JobFixture f;
    f.SetKey(kKey);
    WriteFile(dir / "x", "x data");
    EncryptionSettings s = Enc(1, 0, 0, 0);
    s.archiveName = dir / "a.vaulx";
    FileList sel = f.Select({dir / "x"});
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    const std::string before = ReadFile(s.archiveName);
    s.modeOverwrite = 1;
    // Together with the add mode above, this keeps an entry that already has the selected name.
    // The only selected file is already stored, so no entry is left to write, yet the job
    // succeeds.
    s.modeReplace = 1;
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    EXPECT_EQ(ReadFile(s.archiveName), before);
    // A third item here would be a temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2); // x and the archive
}

TEST(EncodeDecode, OutputExistsQuestionAddsNewOrCancels) {
    TempDir dir;
    JobFixture f;
    f.SetKey(kKey);
    WriteFile(dir / "x", "x");
    WriteFile(dir / "y", "y");
    EncryptionSettings s = Enc(3, 0, 0, 0);
    s.archiveName = dir / "a.vaulx";
    FileList x = f.Select({dir / "x"});
    ASSERT_TRUE(EncryptToArchive(f.ctx, x, s));
    // Mode 0 asks the host what to do when the container already exists.
    s.modeOverwrite = 0;
    FileList y = f.Select({dir / "y"});
    f.host.outputExistsAnswers = {OutputExistsAnswer::New};
    ASSERT_TRUE(EncryptToArchive(f.ctx, y, s));
    // New starts over, so the x stored before is gone.
    EXPECT_EQ(EntryNames(f, s.archiveName), (std::vector<std::string>{dir / "y"}));
    f.host.outputExistsAnswers = {OutputExistsAnswer::Add};
    ASSERT_TRUE(EncryptToArchive(f.ctx, x, s));
    // Add keeps y and puts x in front of it.
    EXPECT_EQ(EntryNames(f, s.archiveName), (std::vector<std::string>{dir / "x", dir / "y"}));

    const std::string before = ReadFile(s.archiveName);
    f.host.outputExistsAnswers = {OutputExistsAnswer::Cancel};
    // With 0 the cancel takes effect at once; with 1, below, the host is first asked to confirm
    // it.
    s.confirmCancel = 0;
    EXPECT_FALSE(EncryptToArchive(f.ctx, y, s));
    // A cancel ends like an abort, with the same number 2581, and the request has to be cleared
    // before the next job runs.
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_EQ(ReadFile(s.archiveName), before);

    // A cancel taken back asks again instead of starting a new container.
    s.confirmCancel = 1;
    // Two answers, taken in turn: the cancel that is then taken back, and the answer to the
    // repeated question.
    f.host.outputExistsAnswers = {OutputExistsAnswer::Cancel, OutputExistsAnswer::Add};
    // The No goes to the question whether to abort, so the job carries on.
    f.host.yesNoAnswers = {false};
    f.host.questions.clear();
    WriteFile(dir / "z", "z");
    FileList z = f.Select({dir / "z"});
    ASSERT_TRUE(EncryptToArchive(f.ctx, z, s));
    EXPECT_EQ(f.host.questions.size(), 3U); // output exists, abort?, output exists
    EXPECT_EQ(EntryNames(f, s.archiveName),
              (std::vector<std::string>{dir / "z", dir / "x", dir / "y"}));
}

// A host that requests an abort when the run page shows a given output.
class AbortOnOutput : public testing::RecordingHost {
  public:
    std::string trigger;
    void SetRunText(RunText which, std::string_view text) override {
        RecordingHost::SetRunText(which, text);
        if (which == RunText::Input && text.find(trigger) != std::string_view::npos)
            RequestAbort();
    }
};

TEST(EncodeDecode, AbortDuringTheSecondOutputKeepsTheFirstAndWritesNoSecond) {
    TempDir dir;
    AbortOnOutput host;
    host.trigger = "two";
    JobCounters counters;
    // The context is built by hand because the job needs this special host instead of the
    // fixture's own.
    JobContext ctx{host, counters};
    ctx.key = SecretBytes::FromHex(kKey, kMaxKeyBytes);
    // Sixteen hex digits give the eight bytes of the initial vector.
    HexToBytes("0011223344556677", ctx.iv);
    for (const char* name : {"one", "two", "three"})
        WriteFile(dir / name, Content(100000, 3, false));
    FileList sel;
    for (const char* name : {"one", "two", "three"})
        AddFileListItem(dir / name, sel, false); // list three, two, one; outputs one, two, three
    EncryptionSettings s = Enc(3, 1, 0, 1);
    EXPECT_FALSE(EncryptPerFile(ctx, sel, s));
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    // The first output was finished before the abort and stays; the second is withdrawn and the
    // third is not started.
    EXPECT_TRUE(fs::exists(dir / "one.vaulx"));
    EXPECT_FALSE(fs::exists(dir / "two.vaulx"));
    EXPECT_FALSE(fs::exists(dir / "three.vaulx"));
    // Names beginning with .vaulx- are temporary outputs, and an aborted job must not leave one.
    for (auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vaulx-")) << entry.path();
}

TEST(EncodeDecode, WrongKeyGivesCrcErrorAndNoOutput) {
    TempDir dir;
    JobFixture f;
    f.SetKey(kKey);
    WriteFile(dir / "x", Content(5000, 4, true));
    EncryptionSettings s = Enc(2, 1, 1, 1);
    s.archiveName = dir / "a.vaulx";
    FileList sel = f.Select({dir / "x"});
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    // A second fixture with another key, so the errors recorded in it come from decryption alone.
    JobFixture g;
    g.SetKey(std::string(112, 'B'));
    DecryptionSettings d = Dec(dir / "out");
    // Asks for the container to be removed after success, which makes its survival below a real
    // check.
    d.wipeOnSuccess = 1;
    EXPECT_FALSE(DecryptAll(g, s.archiveName, d));
    // The entry is compressed, and a wrong key also ruins its gzip stream, but the job must report
    // 2559 and not the 2555 of the gzip stage.
    EXPECT_EQ(GetLastErrorNumber(), 2559);
    EXPECT_FALSE(fs::exists(dir / "out/x"));
    EXPECT_TRUE(fs::exists(s.archiveName)); // not wiped
    ASSERT_FALSE(g.host.errors.empty());
    EXPECT_EQ(g.host.errors.back().caption, "extract()");
}

TEST(EncodeDecode, RestoreModesOnOwnAndWindowsNames) {
    struct Case {
        std::uint32_t mode;
        std::vector<std::string> names;
        std::vector<std::string> expected; // below the output folder
    } const cases[] = {
        {kRestoreMinimal, {"/data/a/x.txt", "/data/b/y.txt"}, {"a/x.txt", "b/y.txt"}},
        {kRestoreMaximal, {"/data/a/x.txt", "/data/b/y.txt"}, {"data/a/x.txt", "data/b/y.txt"}},
        {kRestoreNone, {"/data/a/x.txt", "/data/b/y.txt"}, {"x.txt", "y.txt"}},
        {kRestoreMinimal, {"C:\\data\\a\\x.txt", "C:\\data\\b\\y.txt"}, {"a/x.txt", "b/y.txt"}},
        {kRestoreMaximal,
         {"C:\\data\\a\\x.txt", "\\\\srv\\share\\y.txt"},
         {"data/a/x.txt", "srv/share/y.txt"}},
        // A single entry keeps its last folder; a network name keeps server and share.
        {kRestoreMinimal, {"C:\\a\\b\\x.txt"}, {"b/x.txt"}},
        {kRestoreMaximal, {"\\\\server\\share\\x"}, {"server/share/x"}},
        {kRestoreComplete, {"C:\\data\\x.txt", "D:\\y.txt"}, {"data/x.txt", "y.txt"}},
        {kRestoreNone, {"C:\\data\\x.txt", "rel\\y.txt"}, {"x.txt", "y.txt"}},
        // Paths written here: backslashes and a leading one for the root.
        {kRestoreMinimal, {"\\data\\a\\x.txt", "\\data\\b\\y.txt"}, {"a/x.txt", "b/y.txt"}},
        {kRestoreMaximal,
         {"\\data\\a\\x.txt", "\\data\\b\\y.txt"},
         {"data/a/x.txt", "data/b/y.txt"}},
        {kRestoreNone, {"\\data\\a\\x.txt", "\\data\\b\\y.txt"}, {"x.txt", "y.txt"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // No key is set, since these hand-made containers open without one.
        JobFixture f;
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& n : c.names)
            entries.push_back({n, "data of " + n});
        HandContainer(dir / "c.vaulx", entries);
        ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out", c.mode)));
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(ReadFile(dir / ("out/" + c.expected[i])), "data of " + c.names[i])
                << "mode " << c.mode << " " << c.names[i];
    }
}

TEST(EncodeDecode, CompleteModeWritesOwnNamesBackWhereTheyWere) {
    TempDir dir, elsewhere;
    JobFixture f;
    // Both paths lie outside the output folder, in a folder that does not exist yet and that the
    // restore has to create.
    const std::string original = elsewhere / "deep/x.txt", written = elsewhere / "deep/y.txt";
    // As earlier builds stored it, and as it is stored now.
    HandContainer(dir / "c.vaulx", {{original, "back home"}, {StoredEntryName(written), "too"}});
    ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out", kRestoreComplete)));
    EXPECT_EQ(ReadFile(original), "back home");
    EXPECT_EQ(ReadFile(written), "too");
}

// A name no file can have is refused on its own, with a line; the entries after it are restored
// and the job tells that not every entry came back.
TEST(EncodeDecode, NamesNoFileCanHaveAreRefusedOneByOne) {
    // The length 7 is given for the name with a zero byte because the constructor would otherwise
    // stop after the a. A part of 256 characters is one over the usual limit of 255 for a file
    // name.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "empty"},
        {"\\\\\\", "only separators"},
        {"///", "only separators"},
        {std::string("a\0b.txt", 7), "a zero byte"},
        {std::string(256, 'n'), "a part too long"},
        {"d\\" + std::string(65400, 'n'), "64 KiB"},
    };
    for (std::uint32_t mode : {kRestoreMaximal, kRestoreComplete}) {
        TempDir dir;
        JobFixture f;
        std::vector<std::pair<std::string, std::string>> entries = bad;
        // This name counts as not restored as well, but with a different line, so it must not be
        // in the list of bad names used for counting below.
        entries.push_back({"..", "climbs"}); // refused as leading out
        entries.push_back({"ok.txt", "good"});
        HandContainer(dir / "c.vaulx", entries);
        // The job as a whole succeeds; the refused entries show up only in the outcome and the
        // status lines.
        ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out", mode)))
            << (f.host.errors.empty() ? "" : f.host.errors.back().text);
        EXPECT_EQ(ReadFile(dir / "out/ok.txt"), "good");
        // Six bad names and the one that climbs make 7, while only the six carry the line counted
        // below.
        EXPECT_EQ(f.ctx.outcome.notRestored, bad.size() + 1) << mode;
        const auto refused = std::count_if(
            f.host.statusLines.begin(), f.host.statusLines.end(), [](const std::string& line) {
                return line.ends_with(": not restored, no file can have that name");
            });
        EXPECT_EQ(refused, static_cast<std::ptrdiff_t>(bad.size())) << mode;
        EXPECT_TRUE(
            f.HasLine(std::string(256, 'n') + ": not restored, no file can have that name"));
        std::size_t entriesInOut = 0;
        for ([[maybe_unused]] auto& e : fs::recursive_directory_iterator(dir / "out"))
            ++entriesInOut;
        // The count goes into subfolders, so it would also find the folder d if that had been made
        // for a refused name.
        EXPECT_EQ(entriesInOut, 1u) << mode; // ok.txt alone
    }
}

TEST(EncodeDecode, ClimbingNamesAreNeverWrittenOutsideTheOutputFolder) {
    TempDir dir;
    JobFixture f;
    // Two levels up from out/inner is the test folder itself and one level up is out; evil3 goes
    // down one and up two, so it would land in out. The checks below look in these places.
    HandContainer(dir / "c.vaulx", {{"C:\\..\\..\\evil.txt", "bad"},
                                    {"../../evil2.txt", "bad"},
                                    {"sub/../../evil3.txt", "bad"},
                                    {"ok.txt", "good"}});
    for (std::uint32_t mode : {kRestoreMinimal, kRestoreMaximal, kRestoreComplete}) {
        // The output folder is nested twice so that a name that climbs would still land inside the
        // test folder, where it can be found.
        ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out/inner", mode)));
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "out/evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "evil2.txt"));
        EXPECT_FALSE(fs::exists(dir / "out/evil2.txt"));
        EXPECT_FALSE(fs::exists(dir / "out/evil3.txt"));
    }
    EXPECT_EQ(ReadFile(dir / "out/inner/ok.txt"), "good");
}

TEST(EncodeDecode, LinksInTheOutputFolderAreReplacedNotFollowed) {
    TempDir dir, outside;
    JobFixture f;
    WriteFile(outside / "target", "keep me");
    fs::create_directories(dir.path() / "out");
    // One link stands where a file is to be written and the other where a folder is needed; both
    // point out of the output folder.
    fs::create_symlink(outside / "target", dir.path() / "out/x.txt");
    fs::create_directory_symlink(outside.path(), dir.path() / "out/sub");
    HandContainer(dir / "c.vaulx", {{"x.txt", "new"}, {"sub/y.txt", "escape"}});
    ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out", kRestoreMaximal)));
    // Writing through the link would have changed this file.
    EXPECT_EQ(ReadFile(outside / "target"), "keep me");
    // The restored entry is a file of its own that took the link's place.
    EXPECT_FALSE(fs::is_symlink(dir.path() / "out/x.txt"));
    EXPECT_EQ(ReadFile(dir / "out/x.txt"), "new");
    // The link called sub must not carry y.txt into the folder it points to.
    EXPECT_FALSE(fs::exists(outside / "y.txt"));
}

TEST(EncodeDecode, OverwriteRulesAndRestoredTimes) {
    TempDir dir;
    HandContainer(dir / "c.vaulx", {{"x.txt", "from archive"}}); // stored 1999-01-01
    // The stored time is 1999. Rule 1 keeps the existing file and rule 2 replaces it. Rule 3
    // replaces the one from 2020 but not the one from 1990, and rule 4 does the reverse.
    struct Case {
        std::uint32_t rule;
        int existingYear; // the existing file's last write
        bool overwritten;
    } const cases[] = {{1, 2020, false}, {2, 2020, true}, {3, 2020, true},
                       {3, 1990, false}, {4, 1990, true}, {4, 2020, false}};
    for (const Case& c : cases) {
        JobFixture f;
        fs::create_directories(dir.path() / "out");
        WriteFile(dir / "out/x.txt", "existing");
        std::tm t{};
        t.tm_year = c.existingYear - 1900;
        // The day must be set because a zeroed one means the last day of the month before; the
        // zero month is already January.
        t.tm_mday = 1;
        // Sets access and write time alike. timegm reads the date as UTC, so the local time zone
        // does not shift it.
        timespec times[2] = {{timegm(&t), 0}, {timegm(&t), 0}};
        ::utimensat(AT_FDCWD, (dir / "out/x.txt").c_str(), times, 0);
        DecryptionSettings d = Dec(dir / "out");
        d.modeOverwrite = c.rule;
        ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", d));
        EXPECT_EQ(ReadFile(dir / "out/x.txt"), c.overwritten ? "from archive" : "existing")
            << "rule " << c.rule << " year " << c.existingYear;
    }
    // Retained times come from the header; "today" gives the current time.
    JobFixture f;
    // Removed so that the entry is restored whatever the overwrite rule in Dec is.
    fs::remove(dir.path() / "out/x.txt");
    ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", Dec(dir / "out")));
    struct stat st {};
    ::stat((dir / "out/x.txt").c_str(), &st);
    // This is 1999-01-01 00:00:00 UTC in seconds since 1970.
    EXPECT_EQ(st.st_mtim.tv_sec, 915148800);
    DecryptionSettings today = Dec(dir / "out");
    today.restoreFileTime = 1;
    // The file from the restore above is replaced, so its time must move from 1999 to now.
    ASSERT_TRUE(DecryptAll(f, dir / "c.vaulx", today));
    ::stat((dir / "out/x.txt").c_str(), &st);
    // Leaves 100 seconds for a slow run instead of asking for the exact time.
    EXPECT_GT(st.st_mtim.tv_sec, std::time(nullptr) - 100);
}

TEST(EncodeDecode, BadSecondHeaderExtractsTheFirstAndKeepsTheContainer) {
    TempDir dir;
    JobFixture f;
    HandContainer(dir / "c.vaulx", {{"one.txt", "1"}, {"two.txt", "2"}}, true);
    // Both entries are selected by name, so the job has to get past the first and reach the
    // damaged second header.
    OutputGroups selection;
    OutputGroup* g = AddOutputGroup(dir / "c.vaulx", selection, false);
    AddGroupName("one.txt", *g, false);
    AddGroupName("two.txt", *g, false);
    DecryptionSettings d = Dec(dir / "out", kRestoreComplete);
    d.wipeOnSuccess = 1;
    EXPECT_FALSE(DecryptJob(f.ctx, selection, d));
    EXPECT_EQ(GetLastErrorNumber(), 2550);
    // An entry restored before the damage was met is kept, although the job fails.
    EXPECT_EQ(ReadFile(dir / "out/one.txt"), "1");
    // Removal was requested, but a job that failed must not delete the only copy of what it could
    // not restore.
    EXPECT_TRUE(fs::exists(dir / "c.vaulx"));
}

TEST(EncodeDecode, VerifyChecksEveryEntryWithoutWriting) {
    TempDir dir;
    JobFixture f;
    f.SetKey(kKey);
    WriteFile(dir / "x", Content(30000, 5, true));
    EncryptionSettings s = Enc(3, 1, 0, 1);
    s.archiveName = dir / "a.vaulx";
    FileList sel = f.Select({dir / "x"});
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    int checked = 0;
    EXPECT_TRUE(
        VerifyContainer(f.ctx, s.archiveName, [&](const EntryHeader&, bool ok) { checked += ok; }));
    EXPECT_EQ(checked, 1);
    JobFixture g;
    g.SetKey(std::string(112, '7'));
    EXPECT_FALSE(VerifyContainer(g.ctx, s.archiveName, [](const EntryHeader&, bool) {}));
    EXPECT_EQ(GetLastErrorNumber(), 2559);
    // Only x and the container are there after both runs, the failed one included.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
}

// A total of 100 needs no scaling, while 1000000 is divided by 16 and becomes 62500. 3725 seconds
// are 1 hour, 2 minutes and 5 seconds, and the hours go past 24 without turning into days.
TEST(JobFigures, ScaleRangeAndElapsedText) {
    EXPECT_EQ(ProgressScale(100), 1U);
    EXPECT_EQ(ProgressScale(1000000), 16U);
    EXPECT_EQ(1000000 / ProgressScale(1000000), 62500U);
    EXPECT_EQ(ElapsedText(3725), "Time: 01:02:05 elapsed ");
    EXPECT_EQ(ElapsedText(90000), "Time: 25:00:00 elapsed ");
}

// A host that shows neither run texts nor status lines is given none about each file unless the
// log takes them, which it still does at its level (and not below it); the files come back
// either way.
TEST(EncodeDecode, AHostThatShowsNoStatusLinesLeavesThemToTheLog) {
    struct Silent : testing::RecordingHost {
        bool ShowsRunTexts() const override { return false; }
        bool ShowsStatusLines() const override { return false; }
    };
    TempDir dir, work;
    WriteFile(dir / "a.txt", Content(5000, 1, true));
    // Level 0 must leave the lines about the file out of the log, and level 2 must put them in.
    for (std::uint32_t level : {0U, 2U}) {
        SCOPED_TRACE(level);
        Silent host;
        JobCounters counters;
        JobContext ctx{host, counters};
        ctx.key = SecretBytes::FromHex(kKey, kMaxKeyBytes);
        const std::string logName = dir / ("log" + std::to_string(level) + ".txt");
        std::unique_ptr<FileLog> log = CreateFileLog(host, logName, work.path().string());
        ASSERT_TRUE(log);
        ctx.log = log.get();
        ctx.loggingLevel = level;
        FileList selection;
        ASSERT_TRUE(AddFileListItem(dir / "a.txt", selection, false));
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.outputMode = 1;
        s.archiveName = dir / "c.vaulx";
        // The second round writes to the same container name, and rule 2 replaces the first one
        // without a question.
        s.modeOverwrite = 2;
        ASSERT_TRUE(EncryptSelection(ctx, selection, s));
        const std::string out = dir / ("out" + std::to_string(level));
        fs::create_directories(out);
        const std::string containers[] = {s.archiveName};
        std::optional<DecryptionPlan> plan = PlanDecryption(host, containers, kRestoreNone);
        ASSERT_TRUE(plan);
        DecryptionSettings d = Dec(out);
        ASSERT_TRUE(DecryptContainers(ctx, *plan, d));
        EXPECT_EQ(ReadFile(out + "/a.txt"), ReadFile(dir / "a.txt"));
        // The context holds a plain pointer to the log, so it is cleared before the log is given
        // away and closed.
        ctx.log = nullptr;
        // The log is read below only after this call, which brings it together under its final
        // name.
        ASSERT_TRUE(MergeAndCloseLogFile(host, std::move(log), logName, LogKind::ProgramLog));
        // Without a log that takes them, nothing about the file itself was made for the host.
        for (const std::string& call : host.calls) {
            // Checked for level 0 alone, because at level 2 the texts are made for the log and may
            // reach the host as well.
            if (level == 0) {
                EXPECT_EQ(call.find("a.txt"), std::string::npos) << call;
            }
        }
        const std::string logged = ReadFile(logName);
        // Compares two truth values, so the line must be present at level 2 and absent at level 0.
        EXPECT_EQ(logged.find("Compressing a.txt using ZIP, Ratio: ") != std::string::npos,
                  level == 2)
            << logged;
        EXPECT_EQ(logged.find("Decompressing a.txt") != std::string::npos, level == 2) << logged;
    }
}

} // namespace
} // namespace vaultine

namespace vaultine {
namespace {

TEST(JobRunTest, RunsOnAWorkerAndListsItsOutputsWhenClosed) {
    TempDir dir;
    testing::RecordingHost host;
    std::uint32_t confirmCancel = 1;
    WriteFile(dir / "a", "first");
    WriteFile(dir / "b", "second");
    FileList selection;
    // The list adds at the front and so holds b, a; the outputs are still made as a, b, as the
    // file checked at the end shows.
    AddFileListItem(dir / "a", selection, false);
    AddFileListItem(dir / "b", selection, false);
    EncryptionSettings s = Enc(3, 1, 0, 1);
    JobRun run(host, JobKind::Encrypt, 2, 1, confirmCancel, nullptr);
    // The list is opened before the worker starts, so that the first output is already recorded in
    // it.
    ASSERT_TRUE(run.OpenOutputList(dir.path().string()));
    run.context().key = SecretBytes::FromHex(kKey, kMaxKeyBytes);
    HexToBytes("0011223344556677", run.context().iv);
    run.counters().files = 2;
    run.counters().filesLeft = 2;
    // The 11 bytes are the five of "first" and the six of "second"; they return in the opening
    // status line.
    run.Open(SummaryLines(JobKind::Encrypt, Settings{}, 2, 11));
    // The worker uses the selection and settings by reference, so they must stay alive and
    // unchanged until Wait returns.
    ASSERT_TRUE(run.Start([&](JobContext& c) { return EncryptPerFile(c, selection, s); }));
    // Wait joins in the result of the function given to Start, and the closing line is read only
    // after it.
    EXPECT_TRUE(run.Wait());
    EXPECT_TRUE(host.statusLines.front().starts_with("Encryption of 2 files, 11 bytes ..."));
    EXPECT_EQ(host.statusLines.back(),
              "Thread " + std::to_string(run.threadId()) + " successfully completed !");
    run.Close(dir / "VAULX.DEC", false);
    // One full path for each output, in the order they were made, each ended by a carriage return
    // and a line feed.
    EXPECT_EQ(ReadFile(dir / "VAULX.DEC"), (dir / "a.vaulx") + "\r\n" + (dir / "b.vaulx") + "\r\n");
}

TEST(JobRunTest, AFailedWorkerEndsWithItsErrorNumber) {
    testing::RecordingHost host;
    std::uint32_t confirmCancel = 0;
    JobRun run(host, JobKind::Decrypt, 1, 1, confirmCancel, nullptr);
    run.Open({});
    ASSERT_TRUE(run.Start([](JobContext&) {
        // The number is set inside the worker and must reach the closing status line, which the
        // host receives for a failed job.
        SetLastErrorNumber(2559);
        return false;
    }));
    EXPECT_FALSE(run.Wait());
    EXPECT_EQ(host.statusLines.back(), "OnTimerThread() : Thread " +
                                           std::to_string(run.threadId()) +
                                           " failed with errno 2559");
}

// A job keeps its key schedules between entries; a key given anew makes them anew.
TEST(EncodeDecode, OneContextWithAnotherKeyUsesTheNewKey) {
    TempDir dir;
    WriteFile(dir / "x", Content(5000, 9, true));
    JobFixture f;
    f.SetKey(kKey);
    EncryptionSettings s = Enc(3, 1, 0, 0);
    s.archiveName = dir / "a.vaulx";
    FileList sel = f.Select({dir / "x"});
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));
    const std::string other = std::string(112, 'C');
    // The same context has already encrypted under the first key, so schedules kept from that job
    // would be wrong from here on.
    f.SetKey(other);
    s.archiveName = dir / "b.vaulx";
    ASSERT_TRUE(EncryptToArchive(f.ctx, sel, s));

    // A fresh fixture has no schedules from the encryption, so b.vaulx opens only if it was really
    // written under the new key.
    JobFixture g;
    g.SetKey(other);
    ASSERT_TRUE(DecryptAll(g, dir / "b.vaulx", Dec(dir / "out")));
    EXPECT_EQ(ReadFile(dir / "out/x"), ReadFile(dir / "x"));
    // The same check for decryption: this fixture now holds schedules for the other key and must
    // make new ones for a.vaulx.
    g.SetKey(kKey);
    ASSERT_TRUE(DecryptAll(g, dir / "a.vaulx", Dec(dir / "out2")));
    EXPECT_EQ(ReadFile(dir / "out2/x"), ReadFile(dir / "x"));
}

} // namespace
} // namespace vaultine
