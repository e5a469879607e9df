/*
 * Runs registered tasks in processes of their own and brings their peak memory and time back to
 * the benchmark. SpawnChildTask starts this program again with --measure; there RunChildTask hands
 * over to Measure, which starts it once more with --child, and that last process looks the task up
 * in the map and calls it. The figures travel back as one line of text through a pipe. Tasks have
 * to be registered before main calls RunChildTask.
 */
#include "child_task.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vaultine::bench {

namespace {

constexpr const char* kChildFlag = "--child";
constexpr const char* kMeasureFlag = "--measure";
constexpr const char* kSelf = "/proc/self/exe";

// A static inside a function, because tasks register from initialisers in other files, which may
// run before a map at namespace scope here would exist.
std::map<std::string, ChildTask>& Tasks() {
    static std::map<std::string, ChildTask> tasks;
    return tasks;
}

// The pointers lead into the strings of `words`, so `words` must outlive the result and stay
// unchanged. The exec and spawn calls need the closing null.
std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// The middle process: runs the task as its own child and reports "<ru_maxrss KiB> <seconds>".
int Measure(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    // Only the flag changes: "--measure list x" becomes "--child list x".
    words[1] = kChildFlag;
    std::vector<char*> childArgv = Argv(words);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        ::execv(kSelf, childArgv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The task inherits this standard output, so whatever it prints there lands before the report
    // and spoils the parse in SpawnChildTask.
    std::printf("%ld %.6f\n", usage.ru_maxrss, seconds);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

} // namespace

bool RegisterChildTask(const std::string& name, ChildTask task) {
    return Tasks().emplace(name, task).second;
}

int RunChildTask(int argc, char** argv) {
    if (argc < 3)
        return -1;
    const std::string flag = argv[1];
    if (flag == kMeasureFlag)
        return Measure(argc, argv);
    if (flag != kChildFlag)
        return -1;
    const auto task = Tasks().find(argv[2]);
    if (task == Tasks().end()) {
        std::fprintf(stderr, "no child task named %s\n", argv[2]);
        return 2;
    }
    return task->second(std::vector<std::string>(argv + 3, argv + argc));
}

ChildRun SpawnChildTask(const std::string& task, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"vaultine_bench", kMeasureFlag, task};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = Argv(words);

    ChildRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const bool started = ::posix_spawn(&pid, kSelf, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string report;
    char buffer[256];
    // The loop ends once every write end of the pipe is closed, which is why the parent closes its
    // own copy first.
    for (ssize_t n; started && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (!started || ::waitpid(pid, &status, 0) != pid)
        return run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             std::sscanf(report.c_str(), "%ld %lf", &run.peakRssKiB, &run.seconds) == 2;
    return run;
}

bool MeasureChildTask(benchmark::State& state, const std::string& task,
                      const std::vector<std::string>& args, const char* failure) {
    for (auto _ : state) {
        ChildRun run = SpawnChildTask(task, args);
        if (!run.ok) {
            state.SkipWithError(failure);
            return false;
        }
        state.SetIterationTime(run.seconds);
        // Each iteration overwrites the counter, so the last one stands; 51200 KiB gives 50.0.
        state.counters["peak_rss_MiB"] = run.peakRssKiB / 1024.0;
    }
    return true;
}

} // namespace vaultine::bench
