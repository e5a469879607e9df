#include "core/container/sfx_stub.h"

#include "core/container/file_kind.h"
#include "core/container/gzip_stream.h"
#include "core/host/report.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace vaultine {

// Defined by the build when it embeds the stub program; absent otherwise.
extern "C" {
[[gnu::weak]] extern const std::uint8_t vaultine_sfx_stub_gz[];
[[gnu::weak]] extern const std::size_t vaultine_sfx_stub_gz_size;
}

namespace {

std::mutex sourceMutex;
std::function<std::vector<std::uint8_t>()> stubSource;
std::vector<std::uint8_t> stubCopy;

} // namespace

std::span<const std::uint8_t> SfxStubMember() {
    std::lock_guard lock(sourceMutex);
    if (stubSource) {
        stubCopy = stubSource();
        return stubCopy;
    }
    if (&vaultine_sfx_stub_gz_size == nullptr || vaultine_sfx_stub_gz == nullptr)
        return {};
    return {vaultine_sfx_stub_gz, vaultine_sfx_stub_gz_size};
}

void SetSfxStubSource(std::function<std::vector<std::uint8_t>()> source) {
    std::lock_guard lock(sourceMutex);
    stubSource = std::move(source);
    stubCopy.clear();
}

bool WriteSfxStub(Host& host, std::string_view path) {
    std::span<const std::uint8_t> member = SfxStubMember();
    UniqueFd fd(::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (member.empty() || !fd || !WriteAll(fd.get(), member.data(), member.size()))
        return ReportFailure(host, "WriteSfxStub", LogPolicy::Log, text::kErrCannotCreateSfx,
                             {path});
    SetLastErrorNumber(0);
    return true;
}

bool AppendSfxStub(int fd) {
    std::span<const std::uint8_t> member = SfxStubMember();
    if (member.empty())
        return false;
    GzipInflater inflater(
        [fd](const std::uint8_t* data, std::size_t size) { return WriteAll(fd, data, size); });
    return inflater.Write(member.data(), member.size()) == GzipInflater::Status::Ok &&
           inflater.Finish() == GzipInflater::Status::Ok && inflater.written() == kSfxStubSize;
}

} // namespace vaultine
