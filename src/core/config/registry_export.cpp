#include "core/config/registry_export.h"

#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vaultine {

namespace {

std::string MakerBranch() {
    return std::string("HKEY_CURRENT_USER\\Software\\") + kMakerName;
}

bool UnderBranch(std::string_view key) {
    std::string branch = MakerBranch();
    if (key.size() < branch.size())
        return false;
    RegNameLess less;
    std::string_view head = key.substr(0, branch.size());
    return !less(head, branch) && !less(branch, head) &&
           (key.size() == branch.size() || key[branch.size()] == '\\');
}

void Info(Host& host, std::string_view message) {
    host.ShowInfo(text::LoadString(text::kStrCaptionInfo), message);
}

} // namespace

bool ExportRegistry(Host& host, std::string_view file, bool keysOnly) {
    if (file.empty()) {
        Info(host, text::LoadString(text::kStrEnterOutputName));
        return false;
    }
    std::string root = keysOnly ? SectionKeyPath(kSectionPasswords) : MakerBranch();
    std::string content = WriteRegistryText(ReadRegistryKeys(), root);
    // Written beside the target, then put in place whole.
    AtomicFile out;
    int err = out.OpenFor(file);
    if (!err && !WriteAll(out.fd(), content.data(), content.size()))
        err = errno ? errno : EIO;
    if (!err)
        err = out.Commit(file, CreationMode());
    if (err)
        return ReportFailure(host, "ExportRegistry", LogPolicy::Log, text::kErrCreateFileWrite,
                             {file, static_cast<long>(err)});
    Info(host, text::LoadString(text::kStrRegistryExported));
    SetLastErrorNumber(0);
    return true;
}

bool ImportRegistry(Host& host, std::string_view file, ImportResult* result) {
    if (file.empty()) {
        Info(host, text::LoadString(text::kStrEnterInputName));
        return false;
    }
    UniqueFd fd(::open(std::string(file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrCreateFileRead,
                             {file, static_cast<long>(errno)});
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ReadFull(fd.get(), buffer, sizeof buffer);
        if (n < 0)
            return ReportFailure(
                host, "ImportRegistry", LogPolicy::Log, text::kErrReadFile,
                {static_cast<unsigned long>(sizeof buffer), static_cast<long>(errno)});
        content.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buffer)
            break;
    }
    RegistryText parsed = ParseRegistryText(content);
    ImportResult counts;
    counts.skipped = parsed.skippedLines;
    int err = UpdateRegistryKeys([&](RegKeys& keys) {
        for (auto& [path, values] : parsed.keys) {
            if (!UnderBranch(path)) {
                counts.skipped += values.empty() ? 1 : values.size();
                continue;
            }
            RegValues& into = keys[path];
            for (auto& [name, data] : values) {
                into[name] = data;
                ++counts.values;
            }
        }
    });
    if (err)
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrRegSetValue,
                             {BranchPath(), static_cast<long>(err)});
    if (result)
        *result = counts;
    Info(host, text::FormatString(text::kStrRegistryImported,
                                  {static_cast<unsigned long>(counts.values),
                                   static_cast<unsigned long>(counts.skipped)}));
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
