#include "core/config/registry_export.h"

#include "core/config/registry_store.h"
#include "core/config/settings_import.h"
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
    if (ParseRegistryText(content).keys.empty())
        return ReportFailure(host, "ExportRegistry", LogPolicy::Log, text::kErrExportNothingStored);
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
    const SettingsImport checked = CheckSettingsImport(content);
    using Outcome = SettingsImport::Outcome;
    switch (checked.outcome) {
    case Outcome::NotAnExport:
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log,
                             text::kErrImportNotRegistryFile, {file});
    case Outcome::Truncated:
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrImportTruncated,
                             {file});
    case Outcome::Unreadable:
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrImportUnreadableLine,
                             {static_cast<unsigned long>(checked.line), file});
    case Outcome::BadValue:
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrImportBadValue,
                             {file, checked.where});
    case Outcome::NoValues:
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrImportNoValues,
                             {file});
    case Outcome::Accepted:
        break;
    }
    int err = UpdateRegistryKeys([&](RegKeys& keys) {
        for (const auto& [path, values] : checked.values) {
            RegValues& into = keys[path];
            for (const auto& [name, data] : values)
                into[name] = data;
        }
    });
    if (err)
        return ReportFailure(host, "ImportRegistry", LogPolicy::Log, text::kErrRegSetValue,
                             {BranchPath(), static_cast<long>(err)});
    if (result)
        *result = {checked.valueCount, checked.leftOut.size(), checked.clamped.size()};
    // The message names what did not go in as it was; the program log keeps the replacements.
    std::string message = text::FormatString(text::kStrRegistryImported,
                                             {static_cast<unsigned long>(checked.valueCount),
                                              static_cast<unsigned long>(checked.leftOut.size())});
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < checked.leftOut.size() && i < kNamed; ++i)
        message += "\n" + text::FormatString(text::kStrImportLeftOut, {checked.leftOut[i]});
    if (checked.leftOut.size() > kNamed)
        message += "\n...";
    for (const std::string& line : checked.clamped) {
        message += "\n" + line;
        AddProgramLogLine(host, line);
    }
    Info(host, message);
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
