#pragma once
// Measurements that need a process of their own, such as a peak resident set size that must not
// include what the benchmarks before it allocated: the benchmark program starts itself again to
// run one task instead of the benchmarks.
//
// Linux keeps the largest resident set a process had before exec() in its ru_maxrss, and a child
// made by fork() or posix_spawn() starts from its parent's. So the task does not run in a direct
// child of the (large) benchmark process: that child, `vaultine_bench --measure <task> ...`, is
// fresh and small; it forks and executes `vaultine_bench --child <task> ...`, waits for it, and
// writes its ru_maxrss and time to its standard output.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vaultine::bench {

// A task returns the process's exit status: 0 for success.
using ChildTask = int (*)(const std::vector<std::string>& args);

// Registers a task under its name; meant for a namespace-scope initialiser.
bool RegisterChildTask(const std::string& name, ChildTask task);

// When the command line is one of the two above, does what it asks and returns the exit status;
// otherwise returns -1.
int RunChildTask(int argc, char** argv);

struct ChildRun {
    bool ok = false;     // started, and the task exited with status 0
    long peakRssKiB = 0; // ru_maxrss of the task's process
    double seconds = 0;  // wall-clock time from its start to its exit
};

// Runs a registered task in a fresh process of this program and waits for it.
ChildRun SpawnChildTask(const std::string& task, const std::vector<std::string>& args);

// Each iteration of `state`, the task in a fresh process: its time and its peak memory as the
// benchmark's ("peak_rss_MiB"). False, with the benchmark skipped with `failure`, when a run
// failed.
bool MeasureChildTask(benchmark::State& state, const std::string& task,
                      const std::vector<std::string>& args, const char* failure);

} // namespace vaultine::bench
