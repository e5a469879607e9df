#pragma once
// Fetching over HTTP and HTTPS with libcurl: a small text into memory (the update index, the
// news) or a file to disk (the installation file), with the certificate always checked, few
// redirects and only to http or https (https only from an https address), a size limit, a stall
// time-out, reads that failed resumed where they stopped, and progress with the throughput. A file
// reaches its name only when complete; an aborted or failed download leaves nothing behind.
#include "core/io/failure.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vaultine {

struct TransferOptions {
    std::uint64_t maxBytes = 0; // 0: no limit
    long stallSeconds = 30;     // nothing received for this long ends the transfer
    long connectSeconds = 30;
    long maxRedirects = 5;
    int attempts = 11; // a read that fails is tried this many times in all
    std::string agent; // the User-Agent sent
};

struct TransferProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0; // 0 while the size is not known
    std::uint64_t bytesPerSecond = 0;
};

// Called while a transfer runs (at least once a second, and after data arrived); false asks to
// stop. Time spent in it does not count as a stall.
using TransferWatch = std::function<bool(const TransferProgress&)>;

// Whether libcurl can fetch http and https addresses here.
bool InternetAvailable();

// Bytes received divided by the whole seconds elapsed; 0 while no whole second has elapsed.
std::uint64_t Throughput(std::uint64_t received, std::int64_t wholeSeconds);

// The text at `url`. Failures, for `operation`: stopped by `watch` (number 2581, no text), longer
// than the limit (7752), stalled (7750), certificate or TLS failure (7751), an HTTP error status
// (7753), not http or https (7755), a read that failed every attempt (2044), any other failure to
// reach the address (2045); libcurl's own description follows on a second line.
Result<std::string> FetchText(std::string_view operation, const std::string& url,
                              const TransferOptions& limits, const TransferWatch& watch = {});

// The file at `url` saved as `target` (mode 0644 minus the umask, never executable), replacing it
// only when complete. Failures as FetchText, and 2000 when the file cannot be written.
Status DownloadFile(std::string_view operation, const std::string& url, const std::string& target,
                    const TransferOptions& limits, const TransferWatch& watch = {});

} // namespace vaultine
