/*
 * Passes a job's lines and run texts to its host, logs the lines its logging level admits, and
 * hands out cipher streams. Run texts are not even formatted for a host that shows none. The
 * streams are copied from a cache that holds one keyed cipher per kind and is tied to the key's
 * bytes.
 */
#include "core/host/job_context.h"

#include "core/host/host.h"
#include "core/io/paths.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>

namespace vaultine {

void JobContext::Status(std::string_view line, std::uint32_t level) const {
    host.AddStatusLine(line);
    if (loggingLevel >= level)
        AddMsgToLog(host, log, line);
}

void JobContext::Warn(std::string_view line) const {
    host.AddWarningLine(line);
    if (loggingLevel >= 1)
        AddMsgToLog(host, log, line);
}

void JobContext::ReplaceStatus(std::string_view line, std::uint32_t level) const {
    host.ReplaceStatusLine(line);
    if (loggingLevel >= level)
        AddMsgToLog(host, log, line);
}

bool JobContext::WantsStatus(std::uint32_t level) const {
    // Without an open log the level does not matter: only the host can then want the line.
    return host.ShowsStatusLines() || (log && loggingLevel >= level);
}

void JobContext::ShowPath(RunText which, int format, std::string_view path) const {
    if (host.ShowsRunTexts())
        host.SetRunText(which, text::FormatString(format, {AbbreviatePath(path, 50)}));
}

void JobContext::ShowFilesLeft() const {
    if (!host.ShowsRunTexts())
        return;
    host.SetRunText(RunText::FilesLeft,
                    text::FormatString(text::kStrFilesLeft,
                                       {static_cast<unsigned long>(counters.filesLeft.load())}));
}

std::unique_ptr<BlockCipher> JobContext::Cipher(CipherKind kind, bool cbc, const std::uint8_t* iv) {
    const std::span<const std::uint8_t> now = key.bytes();
    const std::span<const std::uint8_t> made = keyed->key.bytes();
    // Length and content are both compared, and any difference drops the schedules of every kind
    // at once, so none outlives a change of key.
    if (!std::equal(now.begin(), now.end(), made.begin(), made.end()))
        *keyed = KeyedCiphers{key, {}};
    std::shared_ptr<const BlockCipher>& base = keyed->byKind.at(static_cast<std::size_t>(kind));
    // The cached cipher is made on first use, in ECB mode and without a vector; each copy gets its
    // own mode and `iv`.
    if (!base)
        base = std::make_shared<const BlockCipher>(kind, false, key.bytes(), nullptr);
    return std::make_unique<BlockCipher>(*base, cbc, iv);
}

} // namespace vaultine
