#include "core/jobs/job.h"

#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "core/text/string_ids.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vaultine {
namespace {

// Questions wait, as a window's would, until the driver answers them or a teardown releases them.
class WaitingHost : public testing::RecordingHost {
  public:
    bool AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) override {
        std::unique_lock lock(mutex_);
        NoteLocked("asked " + q.path);
        wake_.wait(lock, [&] { return released_ || answer_; });
        if (released_)
            return false;
        modeReplace = 2;
        return *answer_;
    }
    void BeginJobTeardown() override {
        std::lock_guard lock(mutex_);
        NoteLocked("teardown begins");
        released_ = true;
        wake_.notify_all();
    }
    void EndJobTeardown() override {
        std::lock_guard lock(mutex_);
        NoteLocked("teardown ends");
        released_ = false;
    }
    // The driver's own answer; the way out should a teardown never come.
    void Answer(bool yes) {
        std::lock_guard lock(mutex_);
        answer_ = yes;
        wake_.notify_all();
    }
    bool WaitUntilAsked() {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, std::chrono::seconds(10), [&] { return !events_.empty(); });
    }
    void Note(const std::string& event) {
        std::lock_guard lock(mutex_);
        NoteLocked(event);
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    void NoteLocked(const std::string& event) {
        events_.push_back(event);
        wake_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::optional<bool> answer_;
    std::vector<std::string> events_;
};

TEST(JobRunTest, DestroyingAJobWhoseWorkerWaitsForAnAnswerReleasesIt) {
    WaitingHost host;
    std::uint32_t confirmCancel = 1;
    std::uint32_t modeReplace = 0;
    auto run = std::make_unique<JobRun>(host, JobKind::Encrypt, 0, 1, confirmCancel, nullptr);
    run->Open({});
    ASSERT_TRUE(run->Start([&](JobContext& c) {
        bool replace = c.host.AskReplaceItem({"/a/x", "", ""}, modeReplace);
        host.Note(replace ? "worker replaces" : "worker skips");
        host.Note(AbortRequested() ? "worker stops" : "worker goes on");
        return true;
    }));
    ASSERT_TRUE(host.WaitUntilAsked());

    // Destroyed on a thread of its own, so a deadlock fails the test instead of hanging it.
    std::future<void> destroyed = std::async(std::launch::async, [&] { run.reset(); });
    if (destroyed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        host.Answer(false);
        destroyed.wait();
        FAIL() << "the destructor waited for a worker that waited for an answer";
    }
    EXPECT_EQ(host.Events(),
              (std::vector<std::string>{"asked /a/x", "teardown begins", "worker skips",
                                        "worker stops", "teardown ends"}));
    EXPECT_EQ(modeReplace, 0U);
    EXPECT_FALSE(AbortRequested()); // the job's own stop, not the whole program's
}

// A driver told that the worker ended (on the worker) finds it ended, and an aborted job's end
// figures say what it left while a completed job's say nothing is left.
TEST(JobRunTest, TheEndIsToldWhenPollSeesItAndTheFiguresSayWhatWasLeft) {
    testing::RecordingHost host;
    std::uint32_t confirmCancel = 0;
    for (const bool abort : {false, true}) {
        JobRun run(host, JobKind::Encrypt, 0, 1, confirmCancel, nullptr);
        run.Open({});
        std::promise<bool> told;
        std::atomic<bool> going{false};
        ASSERT_TRUE(run.Start(
            [&](JobContext& c) {
                c.counters.bytesTotal = 1000;
                c.counters.filesLeft = 10;
                c.counters.bytesDone = 300;
                c.counters.filesLeft = 7;
                going = true;
                while (abort && !AbortSeen())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return !abort;
            },
            [&] { told.set_value(run.WaitFor(std::chrono::milliseconds(0))); }));
        while (!going)
            std::this_thread::yield();
        if (abort) {
            ASSERT_TRUE(run.Abort());
        }
        EXPECT_TRUE(told.get_future().get()); // ended when told so
        EXPECT_TRUE(run.Poll());
        EXPECT_EQ(run.succeeded(), !abort);
        const JobRun::Figures f = run.Final();
        EXPECT_EQ(f.filesLeft, abort ? "7 file(s) left " : "0 file(s) left ");
        EXPECT_EQ(f.bytesLeft, abort ? "700 byte(s) left " : "0 byte(s) left ");
    }
}

// The throughput is the bytes done over the seconds worked: the seconds the worker spent waiting
// for the user's answer are left out, in the running figures and the final ones.
TEST(JobRunTest, TheThroughputLeavesOutTheSecondsSpentWaitingForAnAnswer) {
    const struct {
        std::vector<bool> seconds; // each second: spent waiting?
        const char* throughput;
    } cases[] = {
        {{false, false, false, false}, "Throughput: 750 bytes/s "},
        {{true, true, true, false}, "Throughput: 3000 bytes/s "},
        {{false, true, false, true}, "Throughput: 1500 bytes/s "},
        {{true}, "Throughput: 3000 bytes/s "}, // nothing but waiting: as in the first second
    };
    for (const auto& c : cases) {
        testing::RecordingHost host;
        std::uint32_t confirmCancel = 0;
        JobRun run(host, JobKind::Wipe, 0, 1, confirmCancel, nullptr);
        run.Open({});
        std::promise<void> go;
        std::shared_future<void> gate = go.get_future().share();
        std::atomic<bool> done{false};
        ASSERT_TRUE(run.Start([&](JobContext& ctx) {
            ctx.counters.bytesTotal = 6000;
            ctx.counters.bytesDone = 3000;
            done = true;
            gate.wait();
            return true;
        }));
        while (!done)
            std::this_thread::yield();
        JobRun::Figures last;
        for (const bool waiting : c.seconds)
            last = run.Tick(waiting);
        go.set_value();
        run.Wait();
        EXPECT_EQ(last.throughput, c.throughput);
        EXPECT_EQ(run.Final().throughput, c.throughput);
    }
}

// A job that ends on a failure the user has just been shown does not say so again in the list;
// the log keeps its end line. A failure no one was shown is said in the list as before.
TEST(JobRunTest, TheEndOfAFailedJobIsNotToldAgainAfterItsMessage) {
    for (const bool shown : {true, false}) {
        testing::TempDir dir;
        testing::RecordingHost host;
        auto log = CreateFileLog(host, "", dir.path().string());
        ASSERT_TRUE(log);
        std::uint32_t confirmCancel = 0;
        JobRun run(host, JobKind::Decrypt, 1, 1, confirmCancel, log.get());
        run.Open({});
        ASSERT_TRUE(run.Start([&](JobContext& ctx) {
            if (shown)
                return ReportFailure(ctx.host, "extract", LogPolicy::ShowOnly, text::kErrCrc,
                                     {1u, 2u, "/out/a.txt"});
            SetLastErrorNumber(text::kErrCrc);
            return false;
        }));
        EXPECT_FALSE(run.Wait());
        EXPECT_EQ(host.errors.size(), shown ? 1U : 0U);
        const std::string end = "OnTimerThread() : Thread " + std::to_string(run.threadId()) +
                                " failed with errno 2559";
        int inList = 0;
        for (const std::string& line : host.statusLines)
            inList += line == end;
        EXPECT_EQ(inList, shown ? 0 : 1);
        std::ifstream in(log->workingName, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(end + "\r\n"), std::string::npos) << text.str();
    }
}

TEST(JobRunTest, TwoJobsInOneProcessStopOneAtATime) {
    testing::RecordingHost host;
    std::uint32_t confirmCancel = 0;
    JobRun a(host, JobKind::Encrypt, 0, 1, confirmCancel, nullptr);
    JobRun b(host, JobKind::Decrypt, 0, 1, confirmCancel, nullptr);
    std::atomic<bool> aRunning{false}, bRunning{false};
    // Each worker polls as the engine's loops do, until its own job is stopped (or a minute).
    auto routine = [](std::atomic<bool>& running) {
        return [&running](JobContext&) {
            running = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (std::chrono::steady_clock::now() < end)
                if (AbortSeen())
                    return false;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        };
    };
    a.Open({});
    b.Open({});
    ASSERT_TRUE(a.Start(routine(aRunning)));
    ASSERT_TRUE(b.Start(routine(bRunning)));
    while (!aRunning || !bRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ASSERT_TRUE(a.Abort());
    EXPECT_FALSE(a.Wait());
    EXPECT_TRUE(a.stopRequested());
    EXPECT_FALSE(b.stopRequested());
    EXPECT_FALSE(b.Poll()); // still working
    EXPECT_FALSE(AbortRequested());

    ASSERT_TRUE(b.Abort());
    EXPECT_FALSE(b.Wait());
    // Stopped by the user: each says so, and neither writes the line of a failed worker.
    int aborted = 0;
    for (const std::string& line : host.statusLines) {
        EXPECT_EQ(line.find("failed with errno"), std::string::npos) << line;
        aborted += line.find("aborted by user") != std::string::npos;
    }
    EXPECT_EQ(aborted, 2);
}

} // namespace
} // namespace vaultine
