/*
 * Starts a sendmail-style program, feeds it a finished message and turns the way it ends into a
 * Status. The program name is first resolved to an executable path; a socket pair then carries the
 * message to the child while an unnamed file collects its standard error. The order of the steps
 * carries the design: the child's end is closed here right after the spawn, our end before the
 * wait, and the error file is read only once the child has been waited for.
 */
#include "core/net/mail_transport.h"

#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vaultine {

namespace {

// stat follows symbolic links, so a link to a regular file counts. The file type is tested as well
// because access with X_OK also succeeds on a folder that may be searched.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// What the program wrote to its standard error, at most this much of it.
constexpr std::size_t kErrorTextLimit = 4096;

// The child writes through a duplicate of this descriptor, and duplicates share one file offset,
// so the offset stands behind the child's last byte until it is set back to 0.
std::string ReadBack(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[1024];
    ssize_t n;
    while (text.size() < kErrorTextLimit && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    // A short read can take the size off the 1024 grid: 4000 bytes plus a full chunk make 5024,
    // which is cut to 4096 here.
    if (text.size() > kErrorTextLimit)
        text.resize(kErrorTextLimit);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// An unnamed file for the program's standard error, read back when it has ended.
UniqueFd ErrorFile() {
    const std::string folder = GetTempFolder();
    UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd)
        return fd;
    // Not every file system supports O_TMPFILE, so a named file is made instead and its name
    // removed at once; the open descriptor keeps the data reachable. No "/" is put between the
    // parts, so the folder text has to end in one.
    std::string name = folder + "vaultine-mail-XXXXXX";
    fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd)
        ::unlink(name.c_str());
    return fd;
}

} // namespace

std::string ResolveMailProgram(std::string_view program) {
    if (program.empty())
        return {};
    // A name with a "/" is a path and skips PATH; a relative one counts from the current folder.
    if (program.find('/') != std::string_view::npos) {
        std::string path(program);
        return IsExecutableFile(path) ? path : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // "/a::/b" is taken as "/a", "" and "/b". An empty element is passed over, so it does not
    // stand for the current folder as it would in a shell.
    while (true) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (!folder.empty()) {
            std::string candidate = folder + "/" + std::string(program);
            if (IsExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        folders.remove_prefix(colon + 1);
    }
}

std::string FindMailProgram() {
    std::string found = ResolveMailProgram("sendmail");
    return found.empty() ? "/usr/sbin/sendmail" : found;
}

Status SendMailMessage(std::string_view operation, std::string_view program,
                       std::string_view message) {
    const std::string path = ResolveMailProgram(program);
    if (path.empty())
        return MakeFailure(operation, LogPolicy::Log, text::kStrMailNoProgram,
                           {program, std::strerror(ENOENT)});
    // A socket rather than a pipe, so a program that ends early makes the write fail with EPIPE
    // instead of raising SIGPIPE in the whole process.
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return MakeFailure(operation, LogPolicy::Log, text::kStrMailNoProgram,
                           {program, std::strerror(errno)});
    UniqueFd ours(sockets[0]), theirs(sockets[1]);
    // This may come back empty. The child then keeps the standard error of this process, and a
    // failure carries no program output.
    UniqueFd errors = ErrorFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both sockets are close-on-exec; the copy made by dup2 is not, so the child is left with
    // descriptor 0 alone.
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errors)
        posix_spawn_file_actions_adddup2(&actions, errors.get(), 2);
    std::string arg0 = path;
    char dashT[] = "-t";
    char dashI[] = "-i";
    char* argv[] = {arg0.data(), dashT, dashI, nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the failure text is built from `spawned` and
    // not from errno.
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy stays open, a child that ends early would not make the send below fail, and
    // a full buffer could block it for good.
    theirs.reset();
    if (spawned != 0)
        return MakeFailure(operation, LogPolicy::Log, text::kStrMailNoProgram,
                           {program, std::strerror(spawned)});

    std::size_t sent = 0;
    while (sent < message.size()) {
        // One call may take only part of the message, so `sent` moves on by what was accepted.
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE here.
        const ssize_t n =
            ::send(ours.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the program stopped reading; its status tells why
        sent += static_cast<std::size_t>(n);
    }
    // Closing our end is what gives the program its end of input; waiting first could leave both
    // sides waiting for each other.
    ours.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string said = errors ? ReadBack(errors.get()) : std::string();
    auto withOutput = [&said](Failure f) {
        if (!said.empty())
            f.message +=
                "\n" + std::string(text::LoadString(text::kStrMailProgramSaid)) + "\n" + said;
        return f;
    };
    // A signal is tested first because there is no exit status to report in that case.
    if (WIFSIGNALED(status))
        return withOutput(MakeFailure(operation, LogPolicy::Log, text::kStrMailSignal,
                                      {program, static_cast<long>(WTERMSIG(status))}));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return withOutput(MakeFailure(operation, LogPolicy::Log, text::kErrMapiSendMail,
                                      {static_cast<long>(WEXITSTATUS(status))}));
    if (sent < message.size()) // ended well without taking the whole message
        return withOutput(MakeFailure(operation, LogPolicy::Log, text::kErrMapiSendMail,
                                      {static_cast<long>(EPIPE)}));
    return {};
}

} // namespace vaultine
