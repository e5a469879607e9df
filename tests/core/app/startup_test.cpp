/*
 * Runs the program's start and shutdown steps against a host that records messages instead of
 * showing them. PrepareApplication fills the shared state behind App(), the tests then redirect
 * the log and its temporary folder, and OpenProgramLog and CloseProgramLog write and finish the
 * log. The ReportFailure tests check how failures, warnings and user stops reach the host and the
 * last error number.
 */
#include "core/app/startup.h"

#include "core/config/app_state.h"
#include "core/host/report.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "core/text/string_ids.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;

// App() is one state for the whole process, so it is reset on both sides of a test; otherwise
// paths or an open log would leak into the next one.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAppState(); }
    void TearDown() override { ResetAppState(); }
};

TEST_F(StartupTest, PrepareFillsPathsAndDefaults) {
    AppState& app = App();
    ASSERT_TRUE(PrepareApplication(app, "-p 7"));
    EXPECT_EQ(app.pageSliderStart, 7);
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    EXPECT_EQ(app.startFolder, cwd);
    EXPECT_FALSE(app.programPath.empty());
    EXPECT_EQ(app.defaults.general.logFile, std::string(cwd) + "/VAULX.LOG");
    // The current settings start as a copy of the defaults, which is why the tests below change
    // app.current only after PrepareApplication.
    EXPECT_EQ(app.current, app.defaults);
    EXPECT_EQ(app.defaults.encryption.temporaryFolder.back(), '/');
}

TEST_F(StartupTest, ProgramLogHasStartVersionAndStopLines) {
    TempDir dir;
    RecordingHost host;
    AppState& app = App();
    ASSERT_TRUE(PrepareApplication(app, ""));
    app.current.general.logFile = dir / "VAULX.LOG";
    app.current.encryption.temporaryFolder = dir.path().string() + "/";
    ASSERT_TRUE(OpenProgramLog(host, app));
    // Both reports reach the host, but only the one with LogPolicy::Log adds a line to the log.
    // That gives four lines: start, version, "encode" and stop.
    ReportFailure(host, "encode", LogPolicy::Log, 2017, {"/x"});
    ReportFailure(host, "bf", LogPolicy::ShowOnly, 2017, {"/y"});
    CloseProgramLog(host, app);
    EXPECT_FALSE(app.programLog);

    std::string log = ReadFile(dir / "VAULX.LOG");
    std::vector<std::string> lines;
    // Splits the log at each CR LF; text after the last one would not be counted, so four lines
    // also means that the stop line is terminated.
    for (std::size_t pos = 0, end; (end = log.find("\r\n", pos)) != std::string::npos;
         pos = end + 2)
        lines.push_back(log.substr(pos, end - pos));
    ASSERT_EQ(lines.size(), 4U) << log;
    EXPECT_TRUE(lines[0].starts_with("*** Program started at ")) << lines[0];
    EXPECT_EQ(lines[1], "Vaultine, Version: 1.0.0005");
    EXPECT_EQ(lines[2], "encode() : fopen() failed for /x");
    EXPECT_TRUE(lines[3].starts_with("*** Program stopped at ")) << lines[3];
    EXPECT_EQ(host.errors.size(), 2U);
    EXPECT_EQ(host.errors[1].caption, "bf()");
    EXPECT_EQ(GetLastErrorNumber(), 0);
}

TEST_F(StartupTest, LimitAppliesAtShutdownWhenOn) {
    TempDir dir;
    RecordingHost host;
    AppState& app = App();
    ASSERT_TRUE(PrepareApplication(app, ""));
    app.current.general.logFile = dir / "VAULX.LOG";
    // The old log of 5000 bytes is already past the limit of 1, which stands for 1024 bytes as the
    // final size shows. The end of the text is kept, so the stop line survives the cut.
    testing::WriteFile(app.current.general.logFile, std::string(5000, 'z'));
    app.current.encryption.temporaryFolder = dir.path().string();
    app.current.general.limitLogFileSize = 1;
    app.current.general.maximalLogFileSize = 1;
    ASSERT_TRUE(OpenProgramLog(host, app));
    CloseProgramLog(host, app);
    std::string log = ReadFile(app.current.general.logFile);
    EXPECT_EQ(log.size(), 1024U);
    EXPECT_TRUE(log.ends_with(" ***\r\n"));
}

TEST_F(StartupTest, UnopenableLogFailsAndWritesNothing) {
    RecordingHost host;
    AppState& app = App();
    ASSERT_TRUE(PrepareApplication(app, ""));
    // The log file's own path stays usable here. An unusable temporary folder is enough to make
    // opening fail, because the log is first written there.
    app.current.encryption.temporaryFolder = "/nonexistent-vaultine-folder/";
    EXPECT_FALSE(OpenProgramLog(host, app));
    EXPECT_FALSE(app.programLog);
    EXPECT_EQ(host.errors.size(), 1U);
}

TEST(ReportFailure, FormatsShowsSetsLastErrorAndReturnsFalse) {
    RecordingHost host;
    SetLastErrorNumber(0);
    EXPECT_FALSE(ReportFailure(host, "read_header", LogPolicy::Log, 2550, {7U}));
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].caption, "read_header()");
    EXPECT_EQ(host.errors[0].text, "read_header() : calc_headersum() failed for headersum 7");
    EXPECT_EQ(GetLastErrorNumber(), 2550);
    // A message without the operation's placeholder is shown as it stands.
    EXPECT_EQ(FormatFailure("OnOK", 2567, {}), "Wrong Login Key");
}

// A warning is a line of its own and the operation goes on; a stop shows nothing. Neither is taken
// for the operation's failure.
TEST(ReportFailure, WarningsAddALineAndStopsShowNothing) {
    RecordingHost host;
    SetLastErrorNumber(0);
    const Failure warning = MakeWarning(text::kStrWarnManyBlocks, {5UL});
    EXPECT_EQ(warning.severity, Severity::Warning);
    EXPECT_TRUE(Report(host, warning));
    EXPECT_TRUE(host.errors.empty());
    ASSERT_EQ(host.statusLines.size(), 1U);
    EXPECT_EQ(host.statusLines[0], warning.message);
    // The argument 5 must have been put into the message text.
    EXPECT_NE(warning.message.find('5'), std::string::npos) << warning.message;
    EXPECT_EQ(GetLastErrorNumber(), 0);

    const Failure stop = AbortFailure("zip");
    EXPECT_TRUE(IsUserAbort(stop));
    EXPECT_EQ(stop.severity, Severity::Fatal);
    // The result tells the caller whether to go on: true for the warning above, false for a stop.
    // A stop still sets the last error number although nothing is shown.
    EXPECT_FALSE(Report(host, stop));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_FALSE(IsUserAbort(MakeFailure("zip", LogPolicy::ShowOnly, 2017, {"/x"})));
}

} // namespace
} // namespace vaultine
