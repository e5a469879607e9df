/*
 * Starts a job, blocks until Poll reports its end and returns whether it succeeded. The full build
 * wakes about every 100 ms to turn the job's counters into a progress line on the host; the
 * compact build polls once and draws nothing.
 */
#include "term/job_progress.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace vaultine::cli {

#ifndef VAULTINE_COMPACT
namespace {

// Divides by 1024 until the value drops below 1024 or the unit is TiB: 1536 gives "1.5 KiB", 1000
// gives "1000 B".
std::string Human(std::uint64_t bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    while (v >= 1024 && u < 4) {
        v /= 1024;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, u ? "%.1f %s" : "%.0f %s", v, units[u]);
    return buf;
}

} // namespace
#endif

bool RunJob(TerminalHost& host, JobRun& run, bool quiet, JobRun::Routine routine) {
    run.Open({});
    if (!run.Start(std::move(routine)))
        return false;
#ifdef VAULTINE_COMPACT
    // The stub's job has ended when Start returns; Poll writes its end line.
    (void)host;
    (void)quiet;
    run.Poll();
    return run.succeeded();
#else
    const bool showProgress = !quiet && StderrIsTerminal();
    auto started = std::chrono::steady_clock::now();
    while (!run.Poll()) {
        // The wait comes before the showProgress test, so a quiet run still pauses here instead of
        // spinning on Poll.
        if (run.WaitFor(std::chrono::milliseconds(100)) || !showProgress)
            continue;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        JobCounters& c = run.counters();
        std::uint64_t done = c.bytesDone, total = c.bytesTotal;
        char line[256];
        // The rate is the average since the start, and 3725 seconds show as 01:02:05.
        std::snprintf(line, sizeof line, "%s of %s, %s/s, %u file(s) left, %02d:%02d:%02d",
                      Human(done).c_str(), Human(total).c_str(),
                      Human(seconds > 0 ? static_cast<std::uint64_t>(done / seconds) : 0).c_str(),
                      c.filesLeft.load(), static_cast<int>(seconds) / 3600,
                      static_cast<int>(seconds) / 60 % 60, static_cast<int>(seconds) % 60);
        host.Progress(line);
    }
    if (showProgress)
        host.Print("");
    return run.succeeded();
#endif
}

} // namespace vaultine::cli
