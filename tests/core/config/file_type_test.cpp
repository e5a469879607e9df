#include "core/config/file_type.h"

#include "support/config_home.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

// A program run from its build folder registers its file type for the user; one installed by a
// package leaves that to the package's own desktop entry and MIME type.
TEST(FileType, OnlyAProgramWithoutPackageWritesItsDesktopEntry) {
    ScopedEnv saved("XDG_DATA_HOME");
    TempDir prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    std::filesystem::create_directories(prefix.path() / "share/applications");
    std::filesystem::create_directories(prefix.path() / "build");
    WriteFile(prefix / "share/applications/vaultine.desktop", "[Desktop Entry]\n");
    const struct {
        std::string program;
        bool installed;
    } cases[] = {
        {prefix / "bin/vaultine", true},
        {prefix / "build/vaultine", false},          // a build folder, not PREFIX/bin
        {"/nonexistent-prefix/bin/vaultine", false}, // no entry beside it
    };
    for (const auto& c : cases) {
        TempDir data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        RecordingHost host;
        EXPECT_EQ(InstalledWithPackage(c.program), c.installed) << c.program;
        EXPECT_TRUE(RegisterFileType(host, c.program, "<svg/>")) << c.program;
        EXPECT_EQ(std::filesystem::exists(data.path() / "applications/vaultine.desktop"),
                  !c.installed)
            << c.program;
        EXPECT_EQ(std::filesystem::exists(data.path() / "mime/packages/vaultine.xml"), !c.installed)
            << c.program;
        EXPECT_TRUE(host.errors.empty());
    }
}

} // namespace
} // namespace vaultine
