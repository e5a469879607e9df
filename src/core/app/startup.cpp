/*
 * Carries the program from bare process to open log and back. PrepareApplication must come first,
 * as it fills the paths and the default and current settings. OpenProgramLog takes the log file
 * and working folder from the current settings, then writes out the lines queued in the AppState.
 * CloseProgramLog ends the run on the same settings and does nothing if no log was opened.
 */
#include "core/app/startup.h"

#include "core/app/command_line.h"
#include "core/config/app_state.h"
#include "core/io/date_text.h"
#include "core/io/file_info.h"
#include "core/net/mail_transport.h"
#include "core/select/add_items.h"
#include "core/select/filter.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <climits>
#include <ctime>
#include <unistd.h>

namespace vaultine {

namespace {

SystemTime UtcNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    SystemTime st;
    // gmtime_r counts years from 1900 and months from 0, so January 2024 arrives as 124 and 0.
    st.year = static_cast<std::uint16_t>(t.tm_year + 1900);
    st.month = static_cast<std::uint16_t>(t.tm_mon + 1);
    st.dayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
    st.day = static_cast<std::uint16_t>(t.tm_mday);
    st.hour = static_cast<std::uint16_t>(t.tm_hour);
    st.minute = static_cast<std::uint16_t>(t.tm_min);
    st.second = static_cast<std::uint16_t>(t.tm_sec);
    return st;
}

} // namespace

std::string VersionLine() {
    return text::FormatString(text::kStrVersionLine, {kProgramVersion, kProgramBuild});
}

bool PrepareApplication(AppState& app, std::string_view commandLine) {
    app.update = {};
    app.pageSliderStart = ParseCommandLine(commandLine).pageSliderStart;

    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    // readlink adds no terminating zero, so the returned length bounds the string; the copy is
    // made before getcwd reuses the buffer.
    app.programPath.assign(buffer, static_cast<std::size_t>(n));
    if (!::getcwd(buffer, sizeof buffer))
        return false;
    app.startFolder = buffer;
    app.tempFolder = GetTempFolder();

    ComputeDefaultSettings({app.startFolder, app.tempFolder, UtcNow()}, app.defaults);
    // The mail program's default depends on the machine: the first sendmail on the path.
    app.defaults.general.mailProgram = FindMailProgram();
    // Must follow the mail program line above, or the current settings would start without that
    // default.
    ResetSettings(app.defaults, app.current);
    // The three filter sets of the Add Items dialog: the current one from the (default) settings.
    app.workingFilter = app.appliedFilter = DefaultFilterSet(UtcSystemTimeNow());
    TakeStoredFilter(app);
    return true;
}

bool OpenProgramLog(Host& host, AppState& app) {
    app.programLog =
        CreateFileLog(host, app.current.general.logFile, app.current.encryption.temporaryFolder);
    if (!app.programLog)
        return false;
    AddMsgToLog(host, app.programLog.get(),
                text::FormatString(text::kStrProgramStarted, {GetDateTimeText()}));
    AddMsgToLog(host, app.programLog.get(), VersionLine());
    // Queued lines come after the start and version lines, in the order they were added; clearing
    // the queue keeps a later open from writing them again.
    for (const std::string& line : app.pendingLogLines)
        AddMsgToLog(host, app.programLog.get(), line);
    app.pendingLogLines.clear();
    return true;
}

void CloseProgramLog(Host& host, AppState& app, const StoreMergedName& store) {
    if (!app.programLog)
        return;
    AddMsgToLog(host, app.programLog.get(),
                text::FormatString(text::kStrProgramStopped, {GetDateTimeText()}));
    MergeAndCloseLogFile(host, std::move(app.programLog), app.current.general.logFile,
                         LogKind::ProgramLog, app.loggedIn, store);
    // The size limit comes after the merge, so that it also covers the lines this run has just
    // added.
    if (app.current.general.limitLogFileSize)
        LimitLogFileSize(host, app.current.general.logFile, app.current.general.maximalLogFileSize);
}

} // namespace vaultine
