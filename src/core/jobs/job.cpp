/*
 * Runs a routine on a worker thread and turns its counters and result into the lines and figures a
 * run page shows. A driver calls Open, then Start, then Tick once a second while it watches with
 * Poll or WaitFor; a driver without an event loop can block in Wait. Final and Close come after
 * the end. The worker stores result_ before it raises finished_; EndLine, reached through Poll or
 * Wait, joins it and picks the end line. With VAULTINE_COMPACT there is no thread, so the routine
 * is already over when Start returns.
 */
#include "core/jobs/job.h"

#include "core/config/app_state.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef VAULTINE_COMPACT
#include <algorithm>
#include <future>
#endif

namespace vaultine {

namespace {

std::string Yes(std::uint32_t flag) {
    return std::string(text::LoadString(flag ? text::kStrYes : text::kStrNo));
}

// The kernel's id of the calling thread, which Linux lets setpriority take to renice that one
// thread and not the whole process.
int CurrentThreadId() {
    return static_cast<int>(::syscall(SYS_gettid));
}

// "Thread Level": 0 lowest, 1 normal, 2 highest. Raising a priority needs privileges here, so
// highest runs at normal; lowest is a nice of 10.
void ApplyThreadLevel(std::uint32_t level) {
    if (level == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), 10);
}

} // namespace

// The + 1 keeps the scaled total within 65,535: 10,000,000 bytes give 152 + 1 = 153, so the range
// is 65,359.
std::uint64_t ProgressScale(std::uint64_t bytesTotal) {
    return bytesTotal <= 65535 ? 1 : bytesTotal / 65535 + 1;
}

// 3,725 seconds give 1, 2 and 5; 90,000 give 25, 0 and 0.
std::string ElapsedText(std::uint64_t s) {
    return text::FormatString(text::kStrElapsed, {s / 3600, (s / 60) % 60, s % 60});
}

std::vector<std::string> SummaryLines(JobKind kind, const Settings& s, std::uint32_t files,
                                      std::uint64_t bytesTotal) {
    std::vector<std::string> lines;
    const std::string bytes = std::to_string(bytesTotal);
    const unsigned long count = files;
    auto wipeLine = [&](std::uint32_t on, std::uint32_t passes, std::uint32_t zeros) {
        return text::FormatString(text::kStrSummaryWipeOnSuccess,
                                  {Yes(on), static_cast<int>(passes), Yes(zeros)});
    };
    std::uint32_t level = 0;
    switch (kind) {
    case JobKind::Encrypt:
        lines.push_back(text::FormatString(text::kStrSummaryEncryption, {count, bytes}));
        lines.push_back(
            s.encryption.outputMode == 0
                ? text::FormatString(text::kStrSummaryOutputPerFile, {s.encryption.extensionName})
                : text::FormatString(text::kStrSummaryOutputSingle, {s.encryption.archiveName}));
        lines.push_back(wipeLine(s.encryption.wipeOnSuccess, s.encryption.wipePasses,
                                 s.encryption.writeZerosAtLastPass));
        level = s.encryption.loggingLevel;
        break;
    case JobKind::Decrypt:
        lines.push_back(text::FormatString(text::kStrSummaryDecryption, {count, bytes}));
        lines.push_back(wipeLine(s.decryption.wipeOnSuccess, s.decryption.wipePasses,
                                 s.decryption.writeZerosAtLastPass));
        level = s.decryption.loggingLevel;
        break;
    case JobKind::Wipe:
        lines.push_back(text::FormatString(text::kStrSummaryWiping, {count, bytes}));
        lines.push_back(
            text::FormatString(text::kStrSummaryWipePasses, {static_cast<int>(s.wipe.wipePasses),
                                                             Yes(s.wipe.writeZerosAtLastPass)}));
        level = s.wipe.loggingLevel;
        break;
    }
    lines.push_back(
        text::FormatString(text::kStrSummaryLog, {s.general.logFile, static_cast<int>(level)}));
    return lines;
}

// Empty when no row matches or the row has no string for this direction (id 0). Every kind but
// Encrypt gets the decryption line.
std::string AlgorithmLine(JobKind kind, std::uint32_t type, std::uint32_t mode,
                          std::uint32_t order) {
    const CipherRow* row = FindCipherNonzero(type, mode, order);
    const int number = !row ? 0 : kind == JobKind::Encrypt ? row->encryptLine : row->decryptLine;
    return number ? std::string(text::LoadString(number)) : std::string();
}

std::string CompressionLine(std::uint32_t type) {
    return std::string(
        text::LoadString(type == 1 ? text::kStrLineCompressionZip : text::kStrLineCompressionNone));
}

// confirmCancel is held by reference, because the question in Abort may switch it off, so it has
// to outlive the job.
JobRun::JobRun(Host& host, JobKind kind, std::uint32_t loggingLevel, std::uint32_t threadLevel,
               std::uint32_t& confirmCancel, FileLog* log)
    : host_(host), kind_(kind), threadLevel_(threadLevel),
      confirmCancel_(confirmCancel), context_{host, counters_} {
    context_.log = log;
    context_.loggingLevel = loggingLevel;
}

JobRun::~JobRun() {
#ifndef VAULTINE_COMPACT
    // Still joinable only when the job was started and EndLine never ran. The worker uses this
    // object's members, so it has to be gone before they are destroyed. No end line is written
    // here.
    if (worker_.joinable()) {
        context_.stop.request_stop();
        // The worker may be waiting for an answer only this thread could give.
        host_.BeginJobTeardown();
        worker_.join();
        host_.EndJobTeardown();
    }
#endif
}

// Has to come before Start, since the worker takes its stop token from context_.stop. finished_,
// result_, ended_ and succeeded_ are not reset, so a JobRun serves one job.
void JobRun::Open(const std::vector<std::string>& summary) {
    ClearAbortRequest();
    context_.stop = std::stop_source(); // a request can't be taken back, so a new one
    counters_.bytesDone = 0;
    elapsed_ = 0;
    waited_ = 0;
    abortedByUser_ = false;
    for (const std::string& line : summary)
        Line(line);
}

// In the threaded build two handshakes order the beginning: the worker reports its id, then waits
// at the gate until this thread has stored the id and written the creation line.
bool JobRun::Start(Routine routine, std::function<void()> ended) {
#ifdef VAULTINE_COMPACT
    context_.threadId = CurrentThreadId();
    running_ = true;
    Line(text::FormatString(text::kStrThreadCreated,
                            {context_.threadId, static_cast<long>(threadLevel_)}));
    {
        StopScope stop(context_.stop.get_token());
        ApplyThreadLevel(threadLevel_);
        result_ = routine(context_) ? 1 : 0;
    }
    finished_ = true;
    if (ended)
        ended();
    return true;
#else
    // Shared, so neither thread can outlive the promise it touches.
    auto started = std::make_shared<std::promise<int>>();
    std::future<int> tid = started->get_future();
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    try {
        worker_ = std::thread(
            [this, routine = std::move(routine), ended = std::move(ended), started, gate] {
                started->set_value(CurrentThreadId());
                gate.wait();
                StopScope stop(context_.stop.get_token());
                ApplyThreadLevel(threadLevel_);
                bool ok = routine(context_);
                // Stored before finished_, so that whoever sees finished_ true reads the final
                // result.
                result_ = ok ? 1 : 0;
                {
                    // The flag changes under the mutex; otherwise a waiter that had just tested
                    // it, and was not yet asleep, could miss the signal.
                    std::lock_guard lock(finishedMutex_);
                    finished_ = true;
                    finishedSignal_.notify_all();
                }
                // Runs outside the lock, and EndLine's join waits for it as well. It must not call
                // Poll or Wait itself: the worker would be joining itself.
                if (ended)
                    ended();
            });
    } catch (const std::system_error&) {
        // No thread could be made. running_ stays false, so Poll answers true at once and Wait
        // returns false.
        return false;
    }
    context_.threadId = tid.get();
    running_ = true;
    Line(text::FormatString(text::kStrThreadCreated,
                            {context_.threadId, static_cast<long>(threadLevel_)}));
    // Only now may the routine begin, so none of its lines can come before the creation line.
    go.set_value();
    return true;
#endif
}

// Does its work once, on the driver's side, after finished_ has been seen true. Clearing running_
// is what lets Close go ahead.
void JobRun::EndLine() {
    if (ended_)
        return;
    ended_ = true;
    running_ = false;
#ifndef VAULTINE_COMPACT
    worker_.join();
#endif
    // Success is tested first: an abort that came too late to stop the routine still ends as
    // completed.
    if (result_ == 1) {
        Line(text::FormatString(text::kStrThreadCompleted, {context_.threadId}));
        succeeded_ = true;
    } else if (abortedByUser_) {
        Line(text::FormatString(text::kStrThreadAborted, {context_.threadId}));
    } else if (!AbortRequested() && !context_.stop.stop_requested()) {
        // Reached only when no stop was requested. A stop that did not come through Abort writes
        // no end line at all.
        const std::string line =
            FormatFailure("OnTimerThread", text::kErrThreadFailed,
                          {context_.threadId, static_cast<long>(GetLastErrorNumber())});
        // A failure the user has just been shown is not told a second time in the list; the
        // log still has the end line.
        if (LastErrorShown()) {
            if (context_.loggingLevel >= 1)
                AddMsgToLog(host_, context_.log, line);
        } else {
            Line(line);
        }
    }
}

bool JobRun::Poll() {
    if (!running_ || !finished_)
        return !running_;
    EndLine();
    return true;
}

bool JobRun::Wait() {
    if (!running_)
        return succeeded_;
#ifndef VAULTINE_COMPACT
    std::unique_lock lock(finishedMutex_);
    finishedSignal_.wait(lock, [this] { return finished_.load(); });
    lock.unlock();
#endif
    EndLine();
    return succeeded_;
}

#ifndef VAULTINE_COMPACT
bool JobRun::WaitFor(std::chrono::milliseconds most) {
    std::unique_lock lock(finishedMutex_);
    return finishedSignal_.wait_for(lock, most, [this] { return finished_.load(); });
}
#endif

bool JobRun::Abort() {
    if (!running_)
        return false;
    bool stand = true;
    if (confirmCancel_)
        stand = host_.AskConfirmCancel(text::LoadString(text::kStrAskAbortThread), confirmCancel_);
    if (!stand)
        return false;
    // The line is written when the worker has stopped (EndLine), after every line it wrote
    // before it saw the request, so the list and the log tell things in the order they happened.
    abortedByUser_ = true;
    context_.stop.request_stop();
    return true;
}

bool JobRun::OpenOutputList(std::string_view folder) {
    outputList_ = CreateFileLog(host_, "", folder);
    context_.outputList = outputList_.get();
    return outputList_ != nullptr;
}

// Does nothing while running_ is set, so Poll or Wait has to see the end first.
void JobRun::Close(std::string_view listFile, bool loggedIn, const StoreMergedName& store) {
    if (running_)
        return;
    ClearAbortRequest();
    // Cleared before the log is moved away below, or the pointer would dangle.
    context_.outputList = nullptr;
    // A job that ended early names only the outputs it completed; when it completed none, the
    // list of the last job stays, rather than an empty one taking its place.
    if (outputList_ && !succeeded_ && outputList_->added == 0)
        DiscardFileLog(host_, std::move(outputList_));
    else if (outputList_)
        MergeAndCloseLogFile(host_, std::move(outputList_), listFile, LogKind::EncryptedList,
                             loggedIn, store);
}

// waited_ grows only together with elapsed_, so the difference cannot wrap; the minimum of 1
// avoids a division by zero. 50,000,000 bytes in 12 seconds, 2 of them spent waiting, give
// 5,000,000.
std::string JobRun::ThroughputText(std::uint64_t done) const {
    // Bytes per second of work: the seconds spent waiting for the user's answers are left out.
    const std::uint64_t working = std::max<std::uint64_t>(1, elapsed_ - waited_);
    return text::FormatString(text::kStrThroughput, {static_cast<unsigned long>(done / working)});
}

// Time is the count of these calls and no clock is read, so the driver has to call it once a
// second.
JobRun::Figures JobRun::Tick(bool waiting) {
    ++elapsed_;
    if (waiting)
        ++waited_;
    Figures f;
    const std::uint64_t total = counters_.bytesTotal, done = counters_.bytesDone;
    f.elapsed = ElapsedText(elapsed_);
    f.bytesLeft =
        text::FormatString(text::kStrBytesLeft, {std::to_string(total > done ? total - done : 0)});
    f.bytesDone = text::FormatString(text::kStrBytesDone, {std::to_string(done)});
    if (done)
        f.throughput = ThroughputText(done);
    f.filesLeft = text::FormatString(text::kStrFilesLeft,
                                     {static_cast<unsigned long>(counters_.filesLeft.load())});
    // Both use one scale: for a total of 200,000 it is 4, so 100,000 bytes done show as 25,000 of
    // 50,000.
    f.progress = done / ProgressScale(total);
    f.range = total / ProgressScale(total);
    return f;
}

JobRun::Figures JobRun::Final() const {
    Figures f;
    const std::uint64_t total = counters_.bytesTotal, done = counters_.bytesDone;
    f.elapsed = ElapsedText(elapsed_);
    f.bytesDone =
        text::FormatString(text::kStrBytesProcessed, {std::to_string(done), std::to_string(total)});
    // elapsed_ is tested too: a job that ended before its first Tick shows no throughput.
    if (done && elapsed_)
        f.throughput = ThroughputText(done);
    // A job that ended early says what it left; a completed one has nothing left.
    const bool left = !succeeded_;
    // After a success this is 0 even where the counters fall short of the total.
    f.bytesLeft = text::FormatString(text::kStrBytesLeft,
                                     {left && total > done ? std::to_string(total - done) : "0"});
    f.filesLeft = text::FormatString(
        text::kStrFilesLeft, {left ? static_cast<unsigned long>(counters_.filesLeft.load()) : 0UL});
    f.progress = done / ProgressScale(total);
    f.range = total / ProgressScale(total);
    return f;
}

} // namespace vaultine
