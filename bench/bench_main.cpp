// Runs the benchmarks and ends with a table that sets each of our benchmarks beside the reference
// measured in the same run. A benchmark named "<case>/vaultine" is ours; "<case>/<anything else>"
// is the reference for the same case (OpenSSL, a command-line pipeline...). Runs with a
// "peak_rss_MiB" counter (measured in a child process, see child_task.h) are listed after it.

#include "child_task.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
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
            const auto rss = run.counters.find("peak_rss_MiB");
            if (!run.error_occurred && rss != run.counters.end() &&
                run.run_type == Run::RT_Iteration) {
                peaks_[run.run_name.function_name] = rss->second.value;
            }
            const auto rate = run.counters.find("bytes_per_second");
            if (run.error_occurred || rate == run.counters.end()) {
                continue;
            }
            // With repetitions, the median stands for the case; otherwise the single run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            Row& row = rows_[name.substr(0, slash)];
            const std::string who = name.substr(slash + 1);
            Measure& m = who == "vaultine" ? row.ours : row.reference;
            if (who != "vaultine") {
                row.referenceName = who;
            }
            if (median || !m.fromMedian) {
                m.bytesPerSecond = rate->second.value;
                m.fromMedian = median;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %12s %12s %-18s %7s\n", "case", "ours MB/s", "ref MB/s", "reference",
                    "ratio");
        for (const auto& [name, row] : rows_) {
            if (row.ours.bytesPerSecond <= 0 || row.reference.bytesPerSecond <= 0) {
                continue;
            }
            std::printf("%-34s %12.1f %12.1f %-18s %7.2f\n", name.c_str(),
                        row.ours.bytesPerSecond / 1e6, row.reference.bytesPerSecond / 1e6,
                        row.referenceName.c_str(),
                        row.ours.bytesPerSecond / row.reference.bytesPerSecond);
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
        bool fromMedian = false;
    };
    struct Row {
        Measure ours;
        Measure reference;
        std::string referenceName;
    };
    std::map<std::string, Row> rows_;
    std::map<std::string, double> peaks_;
};

} // namespace

int main(int argc, char** argv) {
    if (const int status = vaultine::bench::RunChildTask(argc, argv); status >= 0) {
        return status;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
