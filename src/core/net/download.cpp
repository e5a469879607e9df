/*
 * Runs HTTP transfers through libcurl and hands the bytes to a sink, which is a string for a text
 * and a not yet named file for a download. The callbacks and the retry loop share one Transfer: a
 * callback that wants to end the transfer sets a flag there and returns the value that makes
 * libcurl give up. After the loop the flags are looked at before libcurl's own code, which would
 * tell only that a callback had refused. A partial result never reaches the caller, because the
 * text is returned and the file committed only after success.
 */
#include "core/net/download.h"

#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace vaultine {

namespace {

using Clock = std::chrono::steady_clock;

// Where received data goes: appended, or dropped to start again when a server ignored a resume.
struct Sink {
    // Must take all the bytes or return false with errno set, since OnData reads errno straight
    // afterwards.
    std::function<bool(const char*, std::size_t)> write;
    // Must forget everything written so far; false ends the transfer.
    std::function<bool()> restart;
};

// The state of one Run call over all its attempts. The flags are never cleared, as each of them
// also ends the retry loop.
struct Transfer {
    const TransferOptions* limits = nullptr;
    const TransferWatch* watch = nullptr;
    const Sink* sink = nullptr;
    std::uint64_t offset = 0;   // bytes kept from earlier attempts
    std::uint64_t received = 0; // bytes kept in all
    bool tooLarge = false;
    bool stalled = false;
    bool stopped = false;
    bool writeFailed = false;
    int writeErrno = 0;
    Clock::time_point start;
    // When OnProgress last saw `received` differ from `lastCount`; the stall time is measured from
    // here.
    Clock::time_point lastData;
    std::uint64_t lastCount = 0;
};

// libcurl takes a return value other than the size it offered as a failure. The limit is tested
// before the write, so the sink never holds more than allowed: with a limit of 100 and 90 bytes
// received, a block of 20 is refused whole, while one of 10 still fits.
std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t.limits->maxBytes && t.received + n > t.limits->maxBytes) {
        t.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (!t.sink->write(data, n)) {
        t.writeFailed = true;
        t.writeErrno = errno;
        return CURL_WRITEFUNC_ERROR;
    }
    t.received += n;
    return n;
}

// libcurl calls this about once a second even when nothing arrives, which is what lets a silent
// server be noticed. The stall clock starts in Run before the first attempt, so waiting for the
// connection and the first byte counts too. A return value other than 0 aborts the transfer.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    const Clock::time_point at = Clock::now();
    if (t.received != t.lastCount) {
        t.lastCount = t.received;
        t.lastData = at;
    } else if (at - t.lastData >= std::chrono::seconds(t.limits->stallSeconds)) {
        t.stalled = true;
        return 1;
    }
    (void)now;
    // `total` covers only the current attempt and is 0 while unknown. After a resume at 400 with
    // 600 bytes still to come, the whole is 1000, and that sum is held against the limit.
    if (t.limits->maxBytes && total > 0 &&
        t.offset + static_cast<std::uint64_t>(total) > t.limits->maxBytes) {
        t.tooLarge = true;
        return 1;
    }
    if (*t.watch) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at - t.start).count();
        TransferProgress p{t.received, total > 0 ? t.offset + static_cast<std::uint64_t>(total) : 0,
                           Throughput(t.received, seconds)};
        const bool goOn = (*t.watch)(p);
        // Time the watch took (a question to the user, say) is not the server's stall.
        t.lastData += Clock::now() - at;
        if (!goOn) {
            t.stopped = true;
            return 1;
        }
    }
    return 0;
}

// call_once lets several threads begin their first transfer together while libcurl is set up a
// single time.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These codes choose the TLS message in Run. None of them counts as a broken read, so a
// certificate that was refused is not tried again.
bool IsTlsFailure(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

// A failed read that may go on where it stopped.
bool IsBrokenRead(CURLcode code) {
    // Failures to resolve or connect are not among these, so they end the transfer at the first
    // attempt.
    return code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE || code == CURLE_GOT_NOTHING ||
           code == CURLE_SEND_ERROR;
}

Failure WithDetail(Failure f, const char* detail) {
    if (detail && *detail)
        f.message += "\n" + std::string(detail);
    return f;
}

// Performs the transfer for both public functions. When it fails, the sink may already hold part
// of the data, and dropping that is left to the caller.
Status Run(std::string_view operation, const std::string& url, const TransferOptions& limits,
           const TransferWatch& watch, const Sink& sink) {
    // Only lower-case schemes pass, so the redirect rule below, which tests the same prefix,
    // cannot miss an https address spelled another way.
    if (!(url.starts_with("http://") || url.starts_with("https://")))
        return MakeFailure(operation, LogPolicy::Log, text::kStrNetNotHttp, {url});
    GlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return MakeFailure(operation, LogPolicy::Log, text::kErrInternetOpen,
                           {static_cast<long>(ENOMEM)});
    Transfer t;
    t.limits = &limits;
    t.watch = &watch;
    t.sink = &sink;
    t.start = t.lastData = Clock::now();
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (!limits.agent.empty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, limits.agent.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     url.starts_with("https://") ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host asked for; the peer check alone would accept a
    // valid certificate of some other host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this the body of an error page, for a 404 say, would reach the sink as if it were
    // the content.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // Refuses early when the server announces its size; OnData covers a server that does not.
    if (limits.maxBytes)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // libcurl leaves the progress callback uncalled unless this is 0, and with it the stall check
    // and `watch`.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    CURLcode code = CURLE_OK;
    // At least one attempt is made even when `attempts` is 0 or negative.
    for (int attempt = 1; attempt <= std::max(1, limits.attempts); ++attempt) {
        error[0] = 0;
        // The next attempt asks for what follows the bytes already kept: after 4096 received bytes
        // it starts at byte 4096, and at 0 it is an ordinary request.
        t.offset = t.received;
        curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t.offset));
        code = curl_easy_perform(c);
        if (code == CURLE_RANGE_ERROR && t.offset > 0) {
            // The server cannot resume: start again from the first byte.
            if (!sink.restart())
                break;
            // Both go back together; if only `received` did, OnProgress would take the difference
            // for new data and restart the stall clock. Starting again uses up an attempt like any
            // other failure.
            t.received = t.lastCount = 0;
            continue;
        }
        if (!IsBrokenRead(code) || t.stopped || t.stalled || t.tooLarge || t.writeFailed)
            break;
    }
    if (t.stopped) {
        SetLastErrorNumber(kUserAbort);
        return AbortFailure(operation);
    }
    // libcurl's largest block is reported as the size, not the size of the block that failed.
    if (t.writeFailed)
        return Failure{MakeFailure(
            operation, LogPolicy::Log, text::kErrWriteFile,
            {static_cast<unsigned long>(CURL_MAX_WRITE_SIZE), static_cast<long>(t.writeErrno)})};
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return MakeFailure(operation, LogPolicy::Log, text::kStrNetTooLarge,
                           {url, static_cast<unsigned long>(limits.maxBytes)});
    // A connection that could not be made in time also ends here.
    if (t.stalled || code == CURLE_OPERATION_TIMEDOUT)
        return MakeFailure(operation, LogPolicy::Log, text::kStrNetStalled,
                           {url, static_cast<unsigned long>(limits.stallSeconds)});
    if (code == CURLE_OK)
        return {};
    if (IsTlsFailure(code))
        return MakeFailure(operation, LogPolicy::Log, text::kStrNetTlsFailed,
                           {url, *error ? error : curl_easy_strerror(code)});
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        return MakeFailure(operation, LogPolicy::Log, text::kStrNetHttpStatus, {url, status});
    }
    if (code == CURLE_UNSUPPORTED_PROTOCOL)
        return WithDetail(MakeFailure(operation, LogPolicy::Log, text::kStrNetNotHttp, {url}),
                          error);
    if (IsBrokenRead(code))
        return WithDetail(MakeFailure(operation, LogPolicy::Log, text::kErrInternetReadFile,
                                      {4096UL, static_cast<long>(code)}),
                          *error ? error : curl_easy_strerror(code));
    return WithDetail(MakeFailure(operation, LogPolicy::Log, text::kErrInternetOpenUrl,
                                  {url, static_cast<long>(code)}),
                      *error ? error : curl_easy_strerror(code));
}

} // namespace

// libcurl can be built without some protocols, so its null-terminated list of supported ones is
// searched for both names.
bool InternetAvailable() {
    GlobalInit();
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info || !info->protocols)
        return false;
    bool http = false, https = false;
    for (const char* const* p = info->protocols; *p; ++p) {
        http = http || std::string_view(*p) == "http";
        https = https || std::string_view(*p) == "https";
    }
    return http && https;
}

// The division rounds down: 2500 bytes in 2 seconds give 1250. Zero or negative seconds are caught
// first, which also avoids dividing by zero.
std::uint64_t Throughput(std::uint64_t received, std::int64_t wholeSeconds) {
    return wholeSeconds <= 0 ? 0 : received / static_cast<std::uint64_t>(wholeSeconds);
}

Result<std::string> FetchText(std::string_view operation, const std::string& url,
                              const TransferOptions& limits, const TransferWatch& watch) {
    std::string text;
    const Sink sink{[&text](const char* data, std::size_t n) {
                        text.append(data, n);
                        return true;
                    },
                    [&text] {
                        text.clear();
                        return true;
                    }};
    if (Status s = Run(operation, url, limits, watch, sink); !s)
        return s.failure();
    return text;
}

Status DownloadFile(std::string_view operation, const std::string& url, const std::string& target,
                    const TransferOptions& limits, const TransferWatch& watch) {
    AtomicFile out;
    if (int err = out.OpenFor(target))
        return MakeFailure(operation, LogPolicy::Log, text::kErrCreateFileWrite,
                           {target, static_cast<long>(err)});
    // Cutting the file leaves the write position where it was, so the restart must also seek to 0;
    // otherwise the new data would follow a gap of zero bytes.
    const Sink sink{
        [&out](const char* data, std::size_t n) { return WriteAll(out.fd(), data, n); },
        [&out] { return ::ftruncate(out.fd(), 0) == 0 && ::lseek(out.fd(), 0, SEEK_SET) == 0; }};
    if (Status s = Run(operation, url, limits, watch, sink); !s)
        return s; // the unnamed file goes with `out`
    if (int err = out.Commit(target, CreationMode(0666)))
        return MakeFailure(operation, LogPolicy::Log, text::kErrCreateFileWrite,
                           {target, static_cast<long>(err)});
    return {};
}

} // namespace vaultine
