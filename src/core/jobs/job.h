#pragma once
// A job: one worker thread running the engine over a selection, its shared counters, and what its
// run page (desktop or terminal) shows: summary and fixed lines, the one-second figures, the end
// line. The worker writes only the counters and the last-error number; the driver polls.
#include "core/config/settings.h"
#include "core/host/job_context.h"
#include "core/log/file_log.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vaultine {

class Host;

enum class JobKind { Encrypt, Decrypt, Wipe };

// The progress bar's scale: 1 up to 65,535 bytes, else total / 65,535 + 1.
std::uint64_t ProgressScale(std::uint64_t bytesTotal);
// "Time: HH:MM:SS elapsed " (hours not wrapped).
std::string ElapsedText(std::uint64_t seconds);

// The summary lines a run page writes when it opens.
std::vector<std::string> SummaryLines(JobKind kind, const Settings& s, std::uint32_t files,
                                      std::uint64_t bytesTotal);
// The algorithm line (" Encryption: ..." / " Decryption: ...") and the compression line.
std::string AlgorithmLine(JobKind kind, std::uint32_t type, std::uint32_t mode,
                          std::uint32_t order);
std::string CompressionLine(std::uint32_t type);

// One job's worker and what its run page does with it.
class JobRun {
  public:
    using Routine = std::function<bool(JobContext&)>;

    JobRun(Host& host, JobKind kind, std::uint32_t loggingLevel, std::uint32_t threadLevel,
           std::uint32_t& confirmCancel, FileLog* log);
    ~JobRun();
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    JobCounters& counters() { return counters_; }
    JobContext& context() { return context_; }

    // Clears the abort request and the figures, writes the summary lines (logged at level 1).
    void Open(const std::vector<std::string>& summary);
    // Creates the worker at the job's priority and writes "Thread %d at priority %ld created".
    // The self-extracting stub's build (VAULTINE_COMPACT) runs the routine to its end on the
    // calling thread instead: a thread would link the thread library, more than the stub can hold.
    // `ended`, when given, is called on the worker once it has ended (Poll then sees it), for a
    // driver that would rather not wait for its next watch.
    bool Start(Routine routine, std::function<void()> ended = {});
    // The 100 ms watch: true once the worker has ended; then the end line has been written.
    bool Poll();
    JobKind kind() const { return kind_; }
    bool running() const { return running_; }
    bool succeeded() const { return succeeded_; }
    int threadId() const { return context_.threadId; }
    // The user's abort of this job alone: asks first when "Confirm Cancel" is on; true when the
    // request stands.
    bool Abort();
    bool stopRequested() const { return context_.stop.stop_requested(); }
    // Waits for the worker (for drivers without an event loop) and writes the end line.
    bool Wait();
#ifndef VAULTINE_COMPACT
    // Waits at most `most` for the worker to end; true when it has (Poll then writes the end
    // line). A driver that shows progress wakes at the end, not at its next tick.
    bool WaitFor(std::chrono::milliseconds most);
#endif

    // Encryption: the list of the outputs the job writes, started empty with its working copy in
    // `folder`. False when it cannot be made (the run page then does not open).
    bool OpenOutputList(std::string_view folder);
    // Closing the page of an ended job: the output list goes over `listFile` (the decryption
    // wizard's list file), asking for another name if that fails. A job that did not succeed and
    // completed no output leaves `listFile` as it was.
    void Close(std::string_view listFile, bool loggedIn, const StoreMergedName& store = {});

    // The one-second figures and the final ones, as the texts a run page shows.
    struct Figures {
        std::string elapsed, bytesLeft, bytesDone, throughput, filesLeft;
        std::uint64_t progress = 0; // bytes done / scale
        std::uint64_t range = 0;    // bytes total / scale
    };
    // One more second elapsed; `waiting` when the worker spent it waiting for the user's answer,
    // a second the throughput leaves out.
    Figures Tick(bool waiting = false);
    // The end figures: nothing left after a job that succeeded, else what the counters say.
    Figures Final() const;
    std::uint64_t elapsedSeconds() const {
        return elapsed_;
    }

  private:
    void Line(std::string_view line) const {
        context_.Status(line, 1);
    }
    void EndLine();

    Host& host_;
    JobKind kind_;
    std::uint32_t threadLevel_;
    std::uint32_t& confirmCancel_;
    JobCounters counters_;
    JobContext context_;
#ifndef VAULTINE_COMPACT
    std::thread worker_;
    std::mutex finishedMutex_;
    std::condition_variable finishedSignal_;
#endif
    std::atomic<bool> finished_{false};
    std::atomic<int> result_{0};
    bool running_ = false;
    bool succeeded_ = false;
    bool ended_ = false;
    bool abortedByUser_ = false; // Abort() stood: EndLine says so
    std::uint64_t elapsed_ = 0;
    std::uint64_t waited_ = 0; // of elapsed_, seconds the worker waited for an answer
    std::string ThroughputText(std::uint64_t done) const;
    std::unique_ptr<FileLog> outputList_;
};

} // namespace vaultine
