/*
 * Supplies the self-extractor stub for a target and writes it out, packed or unpacked.
 * SfxStubMember chooses the bytes, a source set through SetSfxStubSource going before the built-in
 * array. WriteSfxStub stores that gzip member unchanged in a new or emptied file, while
 * AppendSfxStub inflates it into an open descriptor.
 */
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

// Defined by the build when it embeds the stubs; absent otherwise.
extern "C" {
// Weak symbols let the program link without a definition; their address is then null, which
// BuiltIn tests.
[[gnu::weak]] extern const std::uint8_t vaultine_sfx_stub_gz[];
[[gnu::weak]] extern const std::size_t vaultine_sfx_stub_gz_size;
[[gnu::weak]] extern const std::uint8_t vaultine_sfx_stub_windows_gz[];
[[gnu::weak]] extern const std::size_t vaultine_sfx_stub_windows_gz_size;
}

namespace {

constexpr std::size_t kTargets = 2;

std::mutex sourceMutex;
std::function<std::vector<std::uint8_t>()> stubSource[kTargets];
// Owns the bytes behind the span SfxStubMember returns. The next call for that target, or a new
// source, ends the earlier span.
std::vector<std::uint8_t> stubCopy[kTargets];

std::size_t IndexOf(SfxTarget target) {
    return target == SfxTarget::Windows ? 1 : 0;
}

std::span<const std::uint8_t> BuiltIn(SfxTarget target) {
    const std::uint8_t* data = vaultine_sfx_stub_gz;
    // Takes the address only, since reading the value of an undefined symbol would go through
    // null.
    const std::size_t* size = &vaultine_sfx_stub_gz_size;
    if (target == SfxTarget::Windows) {
        data = vaultine_sfx_stub_windows_gz;
        size = &vaultine_sfx_stub_windows_gz_size;
    }
    if (size == nullptr || data == nullptr)
        return {};
    return {data, *size};
}

} // namespace

std::span<const std::uint8_t> SfxStubMember(SfxTarget target) {
    std::lock_guard lock(sourceMutex);
    const std::size_t i = IndexOf(target);
    if (stubSource[i]) {
        // The source runs under the lock, which is not recursive, so it must not call
        // SfxStubMember or SetSfxStubSource.
        stubCopy[i] = stubSource[i]();
        return stubCopy[i];
    }
    return BuiltIn(target);
}

void SetSfxStubSource(SfxTarget target, std::function<std::vector<std::uint8_t>()> source) {
    std::lock_guard lock(sourceMutex);
    const std::size_t i = IndexOf(target);
    // An empty function brings the built-in stub back.
    stubSource[i] = std::move(source);
    stubCopy[i].clear();
}

bool WriteSfxStub(Host& host, std::string_view path, SfxTarget target) {
    std::span<const std::uint8_t> member = SfxStubMember(target);
    UniqueFd fd(::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (member.empty() || !fd || !WriteAll(fd.get(), member.data(), member.size()))
        return ReportFailure(host, "WriteSfxStub", LogPolicy::Log, text::kErrCannotCreateSfx,
                             {path});
    SetLastErrorNumber(0);
    return true;
}

bool AppendSfxStub(int fd, SfxTarget target) {
    std::span<const std::uint8_t> member = SfxStubMember(target);
    if (member.empty())
        return false;
    GzipInflater inflater(
        [fd](const std::uint8_t* data, std::size_t size) { return WriteAll(fd, data, size); });
    // The length is checked as well, so a sound stream of another size is refused. Output reaches
    // `fd` while it is unpacked: after a false, part of the stub may already be there.
    return inflater.Write(member.data(), member.size()) == GzipInflater::Status::Ok &&
           inflater.Finish() == GzipInflater::Status::Ok && inflater.written() == kSfxStubSize;
}

} // namespace vaultine
