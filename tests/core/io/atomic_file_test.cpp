/*
 * Exercises replacing a file in one step on a real temporary folder. A test opens an AtomicFile
 * for a target or a folder descriptor, writes through its descriptor, then commits it under a name
 * or drops it. The checks look at content, mode bits and the number of folder entries, the last
 * showing that no temporary name is left behind.
 */
#include "core/io/atomic_file.h"

#include "core/io/fd_io.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Iterates without descending and without "." and "..", so an empty folder gives 0. Links count as
// entries themselves, whether or not their targets exist.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, NewFileReplacedFileAndReplacedLink) {
    TempDir dir, outside;
    WriteFile(outside / "target", "the link's target");
    WriteFile(dir / "old", "old content");
    fs::create_symlink(outside / "target", dir / "link");
    struct Case {
        const char* name;
    } const cases[] = {{"new"}, {"old"}, {"link"}};
    for (const Case& c : cases) {
        const std::string target = dir / c.name;
        // Counted ahead of the opening, so that a helper file with a visible name would show up as
        // one entry more.
        const std::size_t before = EntriesIn(dir.path());
        AtomicFile file;
        ASSERT_EQ(file.OpenFor(target), 0) << c.name;
        ASSERT_TRUE(WriteAll(file.fd(), "fresh", 5));
        // Until the commit the target is what it was, and no other name has appeared.
        EXPECT_EQ(fs::exists(fs::symlink_status(target)), std::string(c.name) != "new");
        EXPECT_EQ(EntriesIn(dir.path()), before) << c.name;
        ASSERT_EQ(file.Commit(target, 0640), 0) << c.name;
        // The commit replaces the link itself instead of writing through it. This has to be
        // checked apart from the content, since ReadFile and stat would follow a link and look the
        // same either way.
        EXPECT_FALSE(fs::is_symlink(target)) << c.name;
        EXPECT_EQ(ReadFile(target), "fresh") << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits along with the
        // permissions, so a stray special bit fails the comparison too.
        EXPECT_EQ(st.st_mode & 07777, 0640U) << c.name;
    }
    EXPECT_EQ(ReadFile(outside / "target"), "the link's target");
    EXPECT_EQ(EntriesIn(dir.path()), 3U); // new, old, link: nothing left over
}

TEST(AtomicFile, DroppedOrFailedFileLeavesTheTargetAndNothingElse) {
    TempDir dir;
    WriteFile(dir / "keep", "precious");
    {
        // The inner scope ends the object's life before the checks, so they see what its
        // destructor leaves behind.
        AtomicFile file;
        ASSERT_EQ(file.OpenFor(dir / "keep"), 0);
        ASSERT_TRUE(WriteAll(file.fd(), "half", 4));
    } // dropped without a commit
    EXPECT_EQ(ReadFile(dir / "keep"), "precious");
    EXPECT_EQ(EntriesIn(dir.path()), 1U);

    fs::create_directory(dir / "folder");
    AtomicFile file;
    ASSERT_EQ(file.OpenFor(dir / "folder"), 0);
    EXPECT_NE(file.Commit(dir / "folder", 0644), 0); // a folder is never replaced by a file
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    // After the refused commit the object still exists, so it is discarded explicitly before
    // counting; the two entries left are "keep" and "folder".
    file.Discard();
    EXPECT_EQ(EntriesIn(dir.path()), 2U);
    // The opening already fails when the parent folder does not exist, before there is anything to
    // write or commit.
    EXPECT_NE(AtomicFile().OpenFor(dir / "missing/x"), 0);
}

TEST(AtomicFile, CommitNewNeverTakesANameThatExists) {
    TempDir dir;
    WriteFile(dir / "taken", "first");
    for (const char* name : {"taken", "free"}) {
        const std::string target = dir / name;
        AtomicFile file;
        ASSERT_EQ(file.OpenFor(target), 0);
        ASSERT_TRUE(WriteAll(file.fd(), "second", 6));
        const bool taken = std::string(name) == "taken";
        // A taken name is reported as EEXIST in the return value, and the file there keeps its
        // content. With a free name the same call returns 0 and puts the new content in place.
        EXPECT_EQ(file.CommitNew(target, 0600), taken ? EEXIST : 0) << name;
        EXPECT_EQ(ReadFile(target), taken ? "first" : "second") << name;
    }
    EXPECT_EQ(EntriesIn(dir.path()), 2U);
}

TEST(AtomicFile, ModeComesFromTheUmaskNeverFromTheOldFile) {
    TempDir dir;
    const std::string target = dir / "tool";
    WriteFile(target, "old");
    // The old file gets mode bits that the result must not have: set-user-ID, and read and execute
    // for others.
    ASSERT_EQ(::chmod(target.c_str(), 04755), 0);
    // The umask belongs to the whole process, so it is changed just for this stretch. The expected
    // 0640 is 0666 without the bits of 027.
    mode_t old = ::umask(027);
    AtomicFile file;
    ASSERT_EQ(file.OpenFor(target), 0);
    ASSERT_EQ(file.Commit(target, CreationMode()), 0);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
}

// A mode given at the opening is the one the committed file has, new or replacing; without one
// the file stays private until a commit gives it a mode.
TEST(AtomicFile, AModeGivenAtTheOpeningIsTheFilesWhenCommitted) {
    TempDir dir;
    WriteFile(dir / "old", "old content");
    // The opening and the commit both work relative to this descriptor, so the commit takes a bare
    // name instead of a path.
    UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const mode_t old = ::umask(022);
    struct Case {
        const char* name;
        mode_t opened, expected;
    } const cases[] = {{"new", 0640, 0640}, {"old", 0604, 0604}, {"private", kModeAsSet, 0600}};
    for (const Case& c : cases) {
        AtomicFile file;
        ASSERT_EQ(file.OpenAt(folder.get(), c.opened), 0) << c.name;
        ASSERT_TRUE(WriteAll(file.fd(), "fresh", 5));
        ASSERT_EQ(file.CommitAt(folder.get(), c.name, kModeAsSet), 0) << c.name;
        struct stat st {};
        ASSERT_EQ(::stat((dir / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
        EXPECT_EQ(ReadFile(dir / c.name), "fresh") << c.name;
    }
    ::umask(old);
}

} // namespace
} // namespace vaultine
