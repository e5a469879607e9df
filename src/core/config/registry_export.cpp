/*
 * Moves settings between the store and registry files. An export checks its target, turns the
 * stored keys into text and puts the file in place only when the text is complete. An import runs
 * the other way: the whole file is read within a size limit, CheckSettingsImport judges it, and
 * only an accepted result is merged, in one UpdateRegistryKeys call. Every check therefore comes
 * before the first change to the store, and a refusal needs no undoing. Failures go through
 * ReportFailure.
 */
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
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {

namespace {

constexpr const char* kImport = "ImportRegistry";
constexpr const char* kExport = "ExportRegistry";

// One level above the product's own branch, so a full export takes every key stored under the
// maker. There is no trailing backslash, because WriteRegistryText looks for the separator itself.
std::string MakerBranch() {
    return std::string("HKEY_CURRENT_USER\\Software\\") + kMakerName;
}

void Info(Host& host, std::string_view message) {
    host.ShowInfo(text::LoadString(text::kStrCaptionInfo), message);
}

// An export goes to a new name or replaces a regular file, never the store it is taken from (it
// would lose every setting the export leaves out) and never a pipe or device, which the new file
// would replace.
bool ExportTargetAllowed(Host& host, std::string_view file) {
    const std::string path(file);
    const std::string store = RegistryFilePath();
    struct stat target {};
    struct stat stored {};
    // stat follows links, so comparing device and inode below finds the store behind a symbolic
    // link, a hard link or another spelling of its path. The plain path comparison covers a store
    // that does not exist yet and so has no inode.
    const bool exists = ::stat(path.c_str(), &target) == 0;
    const bool storeExists = !store.empty() && ::stat(store.c_str(), &stored) == 0;
    if ((exists && storeExists && target.st_dev == stored.st_dev &&
         target.st_ino == stored.st_ino) ||
        (!store.empty() && path == store))
        return ReportFailure(host, kExport, LogPolicy::Log, text::kErrExportOntoStore, {file});
    // lstat judges the name itself, which refuses a pipe, device or folder. A symbolic link passes
    // here and is judged by what it points to in the next test.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && !S_ISLNK(link.st_mode) && !S_ISREG(link.st_mode))
        return ReportFailure(host, kExport, LogPolicy::Log, text::kErrNotRegularFile, {file});
    if (exists && !S_ISREG(target.st_mode))
        return ReportFailure(host, kExport, LogPolicy::Log, text::kErrNotRegularFile, {file});
    return true;
}

// The whole file, or nothing after a message: at most kMaxSettingsImportBytes, checked before
// reading where the size is known and while reading where it is not.
std::optional<std::string> ReadImportFile(Host& host, std::string_view file) {
    UniqueFd fd(::open(std::string(file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        ReportFailure(host, kImport, LogPolicy::Log, text::kErrCreateFileRead,
                      {file, static_cast<long>(errno)});
        return std::nullopt;
    }
    // Zeroed so that a failed fstat leaves a mode that is neither folder nor regular file; the
    // size is then checked only by the reading loop.
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be caught here to be reported as a file
    // that cannot be opened.
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ReportFailure(host, kImport, LogPolicy::Log, text::kErrCreateFileRead,
                      {file, static_cast<long>(EISDIR)});
        return std::nullopt;
    }
    auto tooLarge = [&] {
        ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportTooLarge,
                      {file, static_cast<unsigned long>(kMaxSettingsImportBytes)});
        return std::nullopt;
    };
    // A file of exactly the limit is accepted. Pipes and devices have no useful size and go on to
    // the loop.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxSettingsImportBytes)
        return tooLarge();
    std::string content;
    char buffer[65536];
    for (;;) {
        // A count below the buffer size marks the end. A file of exactly 65536 bytes takes two
        // rounds: the first fills the buffer, the second returns 0 and ends the loop.
        ssize_t n = ReadFull(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            ReportFailure(host, kImport, LogPolicy::Log, text::kErrReadFile,
                          {static_cast<unsigned long>(sizeof buffer), static_cast<long>(errno)});
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        // Checked after each block, so at most one buffer beyond the limit is ever held in memory.
        if (content.size() > kMaxSettingsImportBytes)
            return tooLarge();
        if (static_cast<std::size_t>(n) < sizeof buffer)
            break;
    }
    return content;
}

} // namespace

bool ExportRegistry(Host& host, std::string_view file, bool keysOnly) {
    if (file.empty()) {
        Info(host, text::LoadString(text::kStrEnterOutputName));
        return false;
    }
    if (!ExportTargetAllowed(host, file))
        return false;
    std::string root = keysOnly ? SectionKeyPath(kSectionPasswords) : MakerBranch();
    std::string content = WriteRegistryText(ReadRegistryKeys(), root);
    // The writer puts out its header line even when no key matches, so the text is never empty.
    // Parsing it back tells whether it holds a key; a key without values is enough.
    if (ParseRegistryText(content).keys.empty())
        return ReportFailure(host, kExport, LogPolicy::Log, text::kErrExportNothingStored);
    // Written beside the target, then put in place whole.
    AtomicFile out;
    int err = out.OpenFor(file);
    // Each step runs only while err is 0, so Commit never puts a partly written file in place. EIO
    // stands in when errno is 0, since a failed write would otherwise pass as success.
    if (!err && !WriteAll(out.fd(), content.data(), content.size()))
        err = errno ? errno : EIO;
    // The export holds the login check value and the protected keys: for its owner alone.
    if (!err)
        err = out.Commit(file, 0600);
    if (err)
        return ReportFailure(host, kExport, LogPolicy::Log, text::kErrCreateFileWrite,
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
    const std::optional<std::string> content = ReadImportFile(host, file);
    if (!content)
        return false;
    const SettingsImport checked = CheckSettingsImport(*content);
    using Outcome = SettingsImport::Outcome;
    // Every outcome but Accepted returns from here, before the store is opened for writing.
    switch (checked.outcome) {
    case Outcome::NotAnExport:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportNotRegistryFile,
                             {file});
    case Outcome::Truncated:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportTruncated, {file});
    case Outcome::Unreadable:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportUnreadableLine,
                             {static_cast<unsigned long>(checked.line), file});
    case Outcome::BadValue:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportBadValue,
                             {file, checked.where});
    case Outcome::BadKey:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportBadKey,
                             {file, checked.where});
    case Outcome::NulInText:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportNulInText,
                             {file, checked.where});
    case Outcome::NoValues:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportNoValues, {file});
    case Outcome::NoSettings:
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrImportNoSettings, {file});
    case Outcome::Accepted:
        break;
    }
    const std::string passwords = SectionKeyPath(kSectionPasswords);
    bool loginChanged = false;
    // Runs on the keys as UpdateRegistryKeys has just read them under the store lock, so the
    // comparison is with the current login check value. A missing key is created by the lookup,
    // and stored values that the file does not name stay as they are.
    int err = UpdateRegistryKeys([&](RegKeys& keys) {
        for (const auto& [path, values] : checked.values) {
            RegValues& into = keys[path];
            for (const auto& [name, data] : values) {
                // Must be looked up before the assignment below, which would make old and new
                // equal. A check value that was missing counts as changed; importing the same one
                // again does not.
                auto old = into.find(name);
                if (path == passwords && name == "Login Key" &&
                    (old == into.end() || old->second != data))
                    loginChanged = true;
                into[name] = data;
            }
        }
    });
    if (err)
        return ReportFailure(host, kImport, LogPolicy::Log, text::kErrRegSetValue,
                             {BranchPath(), static_cast<long>(err)});
    // Filled only once the store has been written; after any failure the caller's struct keeps its
    // earlier contents.
    if (result)
        *result = {checked.valueCount, checked.leftOut.size(), checked.clamped.size(),
                   loginChanged};
    // The message names what did not go in as it was; the program log keeps the replacements.
    std::string message = text::FormatString(text::kStrRegistryImported,
                                             {static_cast<unsigned long>(checked.valueCount),
                                              static_cast<unsigned long>(checked.leftOut.size())});
    // Caps the list in the message: with 12 entries left out, ten are named and "..." follows;
    // with exactly ten there are no dots. The count in the first line is always the full one.
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < checked.leftOut.size() && i < kNamed; ++i)
        message += "\n" + text::FormatString(text::kStrImportLeftOut, {checked.leftOut[i]});
    if (checked.leftOut.size() > kNamed)
        message += "\n...";
    // Not capped, unlike the entries left out, because each line tells of a setting that now
    // differs from the file.
    for (const std::string& line : checked.clamped) {
        message += "\n" + line;
        AddProgramLogLine(host, line);
    }
    // Whoever imports must know which password now opens the stored keys.
    if (loginChanged) {
        const std::string line(text::LoadString(text::kStrImportLoginChanged));
        message += "\n" + line;
        AddProgramLogLine(host, line);
    }
    Info(host, message);
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
