#include "core/jobs/encryption.h"

#include "support/containers.h"
#include "support/job_fixture.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vaultine {
namespace {

namespace fs = std::filesystem;
using testing::Enc;
using testing::JobFixture;
using testing::kKey;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// An output of a job per input that is also one of its inputs, by name or as the same file under
// another name, is never written, however an existing output is to be treated: the input it
// belongs to is left out with a line naming both, the job's outcome counts it, and every other
// input is encrypted.
TEST(EncryptPerFile, AnOutputThatIsAnInputOfTheJobIsNotWritten) {
    struct Case {
        const char* name;
        std::uint32_t onExists; // 1: add to it, 2: make it anew
        bool hardLink;          // the output is another input's second name, not that input
    };
    const Case cases[] = {
        {"same name, make anew", 2, false},
        {"same name, add", 1, false},
        {"second name, make anew", 2, true},
        {"second name, add", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string a = dir / "a", clashing = dir / "a.vaulx", other = dir / "b";
        WriteFile(a, "the input whose output clashes");
        WriteFile(c.hardLink ? other : clashing, "precious, not a container");
        if (c.hardLink)
            fs::create_hard_link(other, clashing);
        JobFixture f;
        f.SetKey(kKey);
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.modeOverwrite = c.onExists;
        const std::string second = c.hardLink ? other : clashing;
        ASSERT_TRUE(EncryptPerFile(f.ctx, f.Select({a, second}), s))
            << (f.host.errors.empty() ? "" : f.host.errors.back().text);
        EXPECT_EQ(ReadFile(second), "precious, not a container");
        EXPECT_EQ(ReadFile(clashing), "precious, not a container");
        EXPECT_TRUE(
            f.HasLine(a + ": not encrypted, its output " + clashing + " is an input of this job"));
        EXPECT_EQ(f.ctx.outcome.notEncrypted, 1U);
        EXPECT_EQ(f.created, std::vector<std::string>{second + ".vaulx"});
        EXPECT_EQ(f.counters.filesLeft, 0U);
    }
}

// Outputs that exist but are no input are treated as before: replaced, and nothing is counted.
TEST(EncryptPerFile, ExistingOutputsThatAreNoInputAreReplaced) {
    TempDir dir;
    const std::string a = dir / "a";
    WriteFile(a, "data");
    WriteFile(dir / "a.vaulx", "an old output");
    JobFixture f;
    f.SetKey(kKey);
    EncryptionSettings s = Enc(3, 1, 0, 1);
    ASSERT_TRUE(EncryptPerFile(f.ctx, f.Select({a}), s));
    EXPECT_NE(ReadFile(dir / "a.vaulx"), "an old output");
    EXPECT_EQ(f.ctx.outcome.notEncrypted, 0U);
}

// What the format's ciphers do not protect against is said once per job, in a line each, and
// the job goes on.
TEST(EncryptSelection, WarnsOnceOfDesAloneAndOfEcb) {
    struct Case {
        std::uint32_t type, mode;
        bool des, ecb;
    } const cases[] = {{1, 0, true, true},  {1, 1, true, false},  {2, 0, false, true},
                       {3, 0, false, true}, {3, 1, false, false}, {2, 1, false, false},
                       {0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " mode " << c.mode);
        TempDir dir;
        JobFixture f;
        f.SetKey(kKey);
        WriteFile(dir / "a", "a");
        WriteFile(dir / "b", "b");
        EncryptionSettings s = Enc(c.type, c.mode, 0, 1);
        s.outputMode = 1; // one container
        s.archiveName = dir / "out.vaulx";
        FileList both = f.Select({dir / "a", dir / "b"});
        ASSERT_TRUE(EncryptSelection(f.ctx, both, s));
        auto count = [&](std::string_view start) {
            return std::count_if(f.host.statusLines.begin(), f.host.statusLines.end(),
                                 [&](const std::string& l) { return l.starts_with(start); });
        };
        EXPECT_EQ(count("DES alone has a 56-bit key"), c.des ? 1 : 0);
        EXPECT_EQ(count("ECB mode enciphers equal blocks alike"), c.ecb ? 1 : 0);
        EXPECT_EQ(count("%lu GiB under one key"), 0);
        EXPECT_TRUE(std::filesystem::exists(s.archiveName));
    }
}

} // namespace
} // namespace vaultine
