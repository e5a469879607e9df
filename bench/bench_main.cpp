// Runs the benchmarks and ends with a table that sets each of our benchmarks beside the references
// measured in the same run. A benchmark named "<case>/vaultine" is ours (the engine), and
// "<case>/vaultine-cli" ours too (the tool as a process), each set beside every reference of its
// case in a row of its own; "<case>/<anything else>" is a reference for the same case (OpenSSL, a
// command-line pipeline...), one row each, with the output sizes when the runs report them
// ("output_MiB") and the threads ours ran on ("threads"). Runs with a "peak_rss_MiB" counter
// (measured in a child process, see child_task.h) are listed after it, and runs with "stored_MiB"
// and "gzip6_per_file_MiB" counters in a table of sizes.

#include "child_task.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal: a reporter made here does not follow --benchmark_color.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the case; otherwise the single run (also
            // when only the aggregates are reported).
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) {
                continue;
            }
            const auto rss = run.counters.find("peak_rss_MiB");
            if (rss != run.counters.end()) {
                peaks_[run.run_name.function_name] = rss->second.value;
            }
            const auto stored = run.counters.find("stored_MiB");
            const auto gzip = run.counters.find("gzip6_per_file_MiB");
            if (stored != run.counters.end() && gzip != run.counters.end()) {
                sizes_[run.run_name.function_name] = {stored->second.value, gzip->second.value};
            }
            const auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end()) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            Row& row = rows_[name.substr(0, slash)];
            const std::string who = name.substr(slash + 1);
            Measure& m = who == "vaultine"       ? row.ours
                         : who == "vaultine-cli" ? row.tool
                                                 : row.references[who];
            if (median || !m.fromMedian) {
                m.bytesPerSecond = rate->second.value;
                m.fromMedian = median;
                const auto output = run.counters.find("output_MiB");
                m.outputMiB = output == run.counters.end() ? 0 : output->second.value;
                const auto threads = run.counters.find("threads");
                if (threads != run.counters.end()) {
                    threads_ = static_cast<int>(threads->second.value);
                }
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (threads_) {
            std::printf("\nours on %d thread(s); ratio = our speed / the reference's (their time / "
                        "ours)\n",
                        threads_);
        }
        std::printf("\n%-38s %-18s %10s %10s %7s %9s %9s\n", "case", "reference", "ours MB/s",
                    "ref MB/s", "ratio", "ours MiB", "ref MiB");
        for (const auto& [name, row] : rows_) {
            for (const auto& [ours, label] :
                 {std::pair{&row.ours, name}, std::pair{&row.tool, name + " (tool)"}}) {
                for (const auto& [who, ref] : row.references) {
                    if (ours->bytesPerSecond <= 0 || ref.bytesPerSecond <= 0) {
                        continue;
                    }
                    std::printf("%-38s %-18s %10.1f %10.1f %7.2f", label.c_str(), who.c_str(),
                                ours->bytesPerSecond / 1e6, ref.bytesPerSecond / 1e6,
                                ours->bytesPerSecond / ref.bytesPerSecond);
                    if (ours->outputMiB > 0 && ref.outputMiB > 0) {
                        std::printf(" %9.2f %9.2f", ours->outputMiB, ref.outputMiB);
                    }
                    std::printf("\n");
                }
            }
        }
        if (!sizes_.empty()) {
            std::printf("\n%-46s %12s %16s %7s\n", "compressed size (stored data)", "ours MiB",
                        "gzip -6 per file", "ratio");
        }
        for (const auto& [name, size] : sizes_) {
            std::printf("%-46s %12.2f %16.2f %7.4f\n", name.c_str(), size.first, size.second,
                        size.second > 0 ? size.first / size.second : 0.0);
        }
        if (!peaks_.empty()) {
            std::printf("\n%-52s %14s\n", "peak memory (child process)", "max RSS MiB");
        }
        for (const auto& [name, mib] : peaks_) {
            std::printf("%-52s %14.1f\n", name.c_str(), mib);
        }
    }

  private:
    struct Measure {
        double bytesPerSecond = 0;
        double outputMiB = 0;
        bool fromMedian = false;
    };
    struct Row {
        Measure ours;
        Measure tool;
        std::map<std::string, Measure> references;
    };
    std::map<std::string, Row> rows_;
    int threads_ = 0;
    std::map<std::string, double> peaks_;
    std::map<std::string, std::pair<double, double>> sizes_; // ours, gzip -6 of each file
};

} // namespace

int main(int argc, char** argv) {
    if (const int status = vaultine::bench::RunChildTask(argc, argv); status >= 0) {
        return status;
    }
    // The repetitions of all the cases run in a random order unless told otherwise: this class of
    // machine changes speed by a third within minutes, and a case whose runs all fell into a slow
    // stretch would be compared with references that did not.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        })) {
        args.insert(args.begin() + 1, interleave.data());
    }
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
