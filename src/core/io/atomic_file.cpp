#include "core/io/atomic_file.h"

#include "core/io/file_info.h"
#include "core/io/paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {

namespace {

// `prefix`, twelve random letters and `suffix`: a name no other program is likely to hold.
std::string UniqueName(std::string_view prefix, std::string_view suffix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // The name only has to be unlikely; O_EXCL settles a clash.
        std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 2654435761ULL ^
                             static_cast<std::uint64_t>(::time(nullptr)) ^
                             reinterpret_cast<std::uintptr_t>(&bytes);
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(seed >> 33);
        }
    }
    std::string name(prefix);
    for (unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    return name.append(suffix);
}

// A hidden name for a file on its way in.
std::string HiddenName() {
    return UniqueName(".vaulx-", "");
}

int DupFolder(int folderFd) {
    return ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
}

// Gives the unnamed file open as `fd` the name `name` in `folder`; 0 or the errno.
int LinkUnnamed(int fd, int folder, const std::string& name) {
    // The descriptor itself first: Linux 6.10 and later let the process that made the file link
    // it, as older ones let a privileged process; it spares the lookup of a /proc path per file.
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    int err = errno;
    if (err != ENOENT && err != EPERM && err != EINVAL)
        return err;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

} // namespace

std::string FolderOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    const std::size_t root = PathRootLength(path);
    return std::string(path.substr(0, slash < root ? root : slash));
}

mode_t CreationMode(mode_t bits) {
    return bits & ~CurrentUmask() & 07777;
}

int AtomicFile::Open(std::string_view folder) {
    Discard();
    folderName_ = folder.empty() ? "." : std::string(folder);
    UniqueFd dir(::open(folderName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return errno;
    return OpenAt(dir.get());
}

int AtomicFile::OpenFor(std::string_view target) {
    return Open(FolderOf(target));
}

int AtomicFile::OpenAt(int folderFd, mode_t mode) {
    if (fd_)
        fd_.reset();
    folder_.reset();
    openMode_ = kModeAsSet;
    // An unnamed file needs no folder of its own: it is linked into the one CommitAt is given.
    // Nobody else can open it before then, so it may be made with its final mode.
    fd_.reset(
        ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode == kModeAsSet ? 0600 : mode));
    if (fd_)
        return 0;
    int err = errno;
    // File systems without unnamed files answer one of these; anything else is a real failure.
    if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT)
        return err;
    // A named temporary file is renamed from its folder, which it keeps open for that.
    folder_.reset(DupFolder(folderFd));
    if (!folder_)
        return errno;
    std::string name;
    fd_ = CreateUniqueFile(folder_.get(), ".vaulx-", "", name);
    if (!fd_)
        return errno;
    tempName_ = std::move(name);
    openMode_ = mode;
    return 0;
}

UniqueFd CreateUniqueFile(int folderFd, std::string_view prefix, std::string_view suffix,
                          std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = UniqueName(prefix, suffix);
        UniqueFd fd(::openat(folderFd, name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

std::string AtomicFile::TempName() const {
    std::string folder = folderName_.empty() ? "." : folderName_;
    if (!folder.ends_with('/'))
        folder += '/';
    return folder + (tempName_.empty() ? "(new file)" : tempName_);
}

int AtomicFile::CommitAt(int folderFd, std::string_view name, mode_t mode, Durability durability) {
    return CommitTo(folderFd, name, mode, durability, true);
}

int AtomicFile::CommitNew(std::string_view target, mode_t mode) {
    return CommitTo(AT_FDCWD, target, mode, Durability::Sync, false);
}

int AtomicFile::CommitTo(int folderFd, std::string_view nameView, mode_t mode,
                         Durability durability, bool replace) {
    if (!fd_)
        return EBADF;
    std::string name(nameView);
    UniqueFd ownFolder;
    if (folderFd == AT_FDCWD) {
        ownFolder.reset(::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!ownFolder)
            return errno;
        folderFd = ownFolder.get();
        std::size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
    }
    if (name.empty() || name == "." || name == "..")
        return EINVAL;
    if (mode == kModeAsSet)
        mode = openMode_;
    if (mode != kModeAsSet && ::fchmod(fd_.get(), mode) != 0)
        return errno;
    if (durability == Durability::Sync && ::fsync(fd_.get()) != 0)
        return errno;

    if (tempName_.empty()) {
        int err = LinkUnnamed(fd_.get(), folderFd, name);
        if (err == EEXIST && replace) {
            // Replacing: a hidden name first, then one rename over the old file.
            std::string hidden;
            for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
                hidden = HiddenName();
                err = LinkUnnamed(fd_.get(), folderFd, hidden);
            }
            if (err)
                return err;
            if (::renameat(folderFd, hidden.c_str(), folderFd, name.c_str()) != 0) {
                err = errno;
                ::unlinkat(folderFd, hidden.c_str(), 0);
                return err;
            }
        } else if (err) {
            return err;
        }
    } else {
#ifdef RENAME_NOREPLACE
        if (::renameat2(folder_.get(), tempName_.c_str(), folderFd, name.c_str(),
                        replace ? 0 : RENAME_NOREPLACE) != 0)
            return errno;
#else
        // The Windows stub's layer has no renameat2; nothing there commits without replacing.
        if (!replace)
            return ENOTSUP;
        if (::renameat(folder_.get(), tempName_.c_str(), folderFd, name.c_str()) != 0)
            return errno;
#endif
        tempName_.clear();
    }
    fd_.reset();
    folder_.reset();
    // The new name itself must survive a crash too.
    if (durability == Durability::Sync && ::fsync(folderFd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

void AtomicFile::Discard() {
    fd_.reset();
    if (!tempName_.empty() && folder_)
        ::unlinkat(folder_.get(), tempName_.c_str(), 0);
    tempName_.clear();
    folder_.reset();
}

} // namespace vaultine
