/*
 * Keeps the user's registry branch as one text file in the configuration folder. Reading parses
 * the whole file; writing goes through UpdateRegistryKeys, which reads it again, applies a change
 * and replaces it, all under StoreLock. A RegKey is a buffer over this: it is created or opened
 * first, then queried and set in memory, and its changes reach the file only when it is flushed or
 * closed. The lock nests within a thread, so a caller may hold it around several of these calls.
 */
#include "core/config/registry_store.h"

#include "core/config/app_state.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {

namespace {

constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";
constexpr const char* kClassesRoot = "HKEY_CLASSES_ROOT";

// Creates every missing level of the store's folder with mode 0700.
int EnsureFolder() {
    std::string folder = RegistryFolder();
    if (folder.empty())
        return ENOENT; // no home folder
    // Makes each prefix that ends before a slash, then the whole path: "/a/b" gives "/a" and
    // "/a/b". Starting at 1 skips the leading slash, and levels that already exist are accepted.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i != folder.size() && folder[i] != '/')
            continue;
        std::string part = folder.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    // mkdir gives EEXIST for a plain file of that name as well, so the last level is checked to be
    // a folder.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Returns 0 or an error number. A failed write returns before Commit, so the stored file stays as
// it was.
int WriteStoreFile(const std::string& text) {
    AtomicFile out;
    if (int err = out.Open(RegistryFolder()))
        return err;
    if (!WriteAll(out.fd(), text.data(), text.size()))
        return errno ? errno : EIO;
    return out.Commit(RegistryFilePath(), 0600);
}

// Shared by every StoreLock in the process; the mutex guards the other two. The depth is needed
// because flock treats each open of the file separately: a nested lock that opened it again would
// wait for its own process forever.
std::recursive_mutex lockMutex;
int lockDepth = 0;
int lockFd = -1;

} // namespace

std::string RegistryFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only an absolute path counts; an unset, empty or relative one falls back to the home folder.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else if (std::optional<std::string> home = GetHomeFolder()) {
        base = *home + "/.config";
    } else {
        return {};
    }
    return base + "/" + kMakerName + "/" + kProductName;
}

std::string RegistryFilePath() {
    std::string folder = RegistryFolder();
    // An empty folder stays empty, so that a missing home does not turn into "/registry.reg".
    return folder.empty() ? folder : folder + "/registry.reg";
}

// Without the root name, as messages show it; SectionKeyPath adds the root for lookups.
std::string BranchPath() {
    return std::string("Software\\") + kMakerName + "\\" + kProductName + "\\CurrentVersion";
}

std::string SectionKeyPath(std::string_view section) {
    return std::string(kCurrentUser) + "\\" + BranchPath() + "\\" + std::string(section);
}

StoreLock::StoreLock() {
    lockMutex.lock();
    if (lockDepth == 0) {
        // The lock is on a file of its own because each write replaces the store file, and a lock
        // on the replaced one would not stop a process that opens the new one.
        if (EnsureFolder() == 0)
            lockFd = ::open((RegistryFolder() + "/registry.lock").c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd >= 0) {
            int rc;
            // A signal can interrupt the wait, which is then simply resumed.
            while ((rc = ::flock(lockFd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (rc != 0) {
                ::close(lockFd);
                lockFd = -1;
            }
        }
    }
    // A nested lock takes over the result of the outermost one. The depth rises even after a
    // failure, because the destructor always lowers it.
    locked_ = lockFd >= 0;
    ++lockDepth;
}

StoreLock::~StoreLock() {
    // Only the outermost lock gives up the file, and does so before the mutex is released, so no
    // other thread sees a descriptor about to be closed.
    if (--lockDepth == 0 && lockFd >= 0) {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
        lockFd = -1;
    }
    lockMutex.unlock();
}

// Drops the read error, so a missing store and an unreadable one look alike to the caller. Changes
// must go through UpdateRegistryKeys, which tells them apart.
RegKeys ReadRegistryKeys() {
    int err = 0;
    std::string text = ReadWholeFile(RegistryFilePath(), err);
    return ParseRegistryText(text).keys;
}

// The lock spans reading, changing and writing; otherwise two processes could read the same state
// and the later write would lose the earlier one. `change` runs under the lock. The file is
// rebuilt from the parsed keys, so comment lines in it are not kept.
int UpdateRegistryKeys(const std::function<void(RegKeys&)>& change) {
    if (int err = EnsureFolder())
        return err;
    StoreLock lock;
    if (!lock.locked())
        return errno ? errno : EACCES;
    int err = 0;
    std::string text = ReadWholeFile(RegistryFilePath(), err);
    // A missing file is the normal first write and starts from an empty map.
    if (err && err != ENOENT)
        return err; // never replace a store we could not read
    RegKeys keys = ParseRegistryText(text).keys;
    change(keys);
    return WriteStoreFile(WriteRegistryText(keys));
}

// Writes nothing yet: `created` makes the next flush store the key even if no value is set. Values
// already stored are loaded, so they can be queried at once.
bool CreateRegKey(Host& host, RegKey& key, RegRoot root, std::string_view name) {
    key = RegKey{};
    key.root = root;
    if (root == RegRoot::App) {
        key.path = SectionKeyPath(name);
        key.displayPath = BranchPath() + "\\" + std::string(name);
    } else {
        key.path = std::string(kClassesRoot) + "\\" + std::string(name);
        key.displayPath = key.path;
    }
    if (int err = EnsureFolder())
        return RegistryFolder().empty()
                   ? Report(host, NoHomeFolderFailure("CreateRegKey"))
                   : ReportFailure(host, "CreateRegKey", LogPolicy::Log, text::kErrRegCreateKey,
                                   {key.displayPath, static_cast<long>(err)});
    RegKeys keys = ReadRegistryKeys();
    if (auto it = keys.find(key.path); it != keys.end())
        key.snapshot = it->second;
    key.created = true;
    key.open = true;
    SetLastErrorNumber(0);
    return true;
}

bool SetRegValue(Host& host, RegKey& key, std::string_view valueName, const RegData& data) {
    if (!key.open)
        return ReportFailure(
            host, "SetRegValue", LogPolicy::Log, text::kErrRegSetValue,
            {BranchPath() + "\\" + std::string(valueName), static_cast<long>(EBADF)});
    // `pending` is what the flush will write; the copy in `snapshot` lets QueryRegValue see the
    // new value before that.
    key.pending[std::string(valueName)] = data;
    key.snapshot[std::string(valueName)] = data;
    SetLastErrorNumber(0);
    return true;
}

// Unlike CreateRegKey it needs a stored key and leaves `created` false, so closing it without
// changes does not rewrite the file.
bool OpenRegKey(Host& host, RegKey& key, std::string_view section) {
    key = RegKey{};
    key.path = SectionKeyPath(section);
    key.displayPath = BranchPath() + "\\" + std::string(section);
    RegKeys keys = ReadRegistryKeys();
    auto it = keys.find(key.path);
    if (it == keys.end())
        return ReportFailure(host, "OpenRegKey", LogPolicy::Log, text::kErrRegOpenKey,
                             {key.displayPath, static_cast<long>(ENOENT)});
    key.snapshot = it->second;
    key.open = true;
    SetLastErrorNumber(0);
    return true;
}

bool QueryRegValue(Host& host, const RegKey& key, std::string_view valueName,
                   std::uint32_t expectedType, std::uint32_t bufferSize, RegData& out) {
    std::string where = BranchPath() + "\\" + std::string(valueName);
    // A closed key is treated as one without the value and reports ENOENT.
    auto it = key.open ? key.snapshot.find(valueName) : key.snapshot.end();
    long err = 0;
    if (it == key.snapshot.end())
        err = ENOENT;
    else if (it->second.bytes.size() > bufferSize)
        err = ERANGE;
    // A wrong type is reported with error number 0, as the value does exist. Testing `err` first
    // keeps the iterator from being used when nothing was found. The size limit counts the
    // terminating NUL: "abc" needs 4. `out` is set only on success.
    if (err || it->second.type != expectedType)
        return ReportFailure(host, "QueryRegValue", LogPolicy::Log, text::kErrRegQueryValue,
                             {where, err});
    out = it->second;
    SetLastErrorNumber(0);
    return true;
}

bool FlushRegKey(Host& host, RegKey& key) {
    if (!key.open || (key.pending.empty() && !key.created)) {
        SetLastErrorNumber(0);
        return true;
    }
    // Merges only the pending values into the keys as they are now. Writing the whole snapshot
    // would bring back old data over what another process has stored since.
    int err = UpdateRegistryKeys([&](RegKeys& keys) {
        RegValues& values = keys[key.path];
        for (auto& [name, data] : key.pending)
            values[name] = data;
    });
    if (err) {
        std::string first = key.pending.empty() ? std::string() : key.pending.begin()->first;
        return ReportFailure(host, "SetRegValue", LogPolicy::Log, text::kErrRegSetValue,
                             {BranchPath() + "\\" + first, static_cast<long>(err)});
    }
    key.pending.clear();
    key.created = false;
    SetLastErrorNumber(0);
    return true;
}

// The buffers are cleared even when the flush fails, so unsaved values are gone afterwards and the
// result is the only sign of it.
bool CloseRegKey(Host& host, RegKey& key) {
    bool ok = FlushRegKey(host, key);
    key.open = false;
    key.snapshot.clear();
    key.pending.clear();
    return ok;
}

// Each call can rewrite the whole file; several values for one section are better set on one
// RegKey and flushed together.
bool SaveRegValue(Host& host, RegRoot root, std::string_view section, std::string_view valueName,
                  const RegData& data) {
    RegKey key;
    if (!CreateRegKey(host, key, root, section))
        return false;
    bool ok = SetRegValue(host, key, valueName, data);
    // The key is flushed and closed whatever the write did.
    bool flushed = CloseRegKey(host, key);
    return ok && flushed;
}

bool InitUser(Host& host, AppState& app, const std::function<bool()>& firstRunSetup) {
    // Held until the function returns, including the first-run setup, so a second process waits
    // and then finds what the setup stored. The setup can still write from this thread because the
    // lock nests.
    StoreLock lock;
    if (!lock.locked())
        return RegistryFolder().empty() ? Report(host, NoHomeFolderFailure("InitUser")) : false;
    RegKeys keys = ReadRegistryKeys();
    auto section = keys.find(SectionKeyPath("UnInstall"));
    bool installed = false;
    if (section != keys.end()) {
        auto value = section->second.find("Installed");
        // Looks only at the value's type and length, not its number.
        installed = value != section->second.end() && value->second.type == 4 &&
                    value->second.bytes.size() == 4;
    }
    if (!installed) {
        app.firstRun = true;
        // Without a setup callback a first run fails, and `firstRun` stays set.
        if (!firstRunSetup || !firstRunSetup())
            return false;
    }
    SetLastErrorNumber(0);
    return true;
}

// The effective user decides, so a process started with root rights by an ordinary user counts.
bool IsAdministrator() {
    return ::geteuid() == 0;
}

} // namespace vaultine
