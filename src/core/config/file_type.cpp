/*
 * Registers the program's file type for the current user. RegisterFileType writes a MIME
 * description, a desktop entry and, when one is given, an icon below DataHome, then runs the two
 * tools that rebuild the desktop's databases from those folders. Writing stops at the first
 * failure, which WriteTextFile has already reported, and files written before it stay in place. A
 * program installed with its package skips all of this.
 */
#include "core/config/file_type.h"

#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vaultine {

namespace {

// Runs a tool by absolute path with fixed arguments (no shell), waiting for it; a missing tool
// is fine.
void RunTool(const char* path, const std::string& argument) {
    if (::access(path, X_OK) != 0)
        return;
    const char* argv[] = {path, argument.c_str(), nullptr};
    pid_t pid = 0;
    // The child gets this program's environment. Waiting reaps it, so no zombie remains; its exit
    // status has no effect on the registration.
    if (::posix_spawn(&pid, path, nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

bool WriteTextFile(Host& host, const std::string& path, const std::string& text) {
    std::error_code ec;
    // The error code is not checked here: a folder that could not be made shows up as a failure
    // when the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    AtomicFile out;
    int err = out.OpenFor(path);
    if (!err && !WriteAll(out.fd(), text.data(), text.size()))
        err = errno ? errno : EIO;
    if (!err)
        err = out.Commit(path, CreationMode());
    bool ok = err == 0;
    if (!ok) {
        return ReportFailure(host, "CreateRegKey", LogPolicy::Log, text::kErrRegCreateKey,
                             {path, static_cast<long>(err)});
    }
    return true;
}

} // namespace

std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the base directory specification asks. Without a
    // home folder either, the result is empty, which the caller must check.
    if (xdg && *xdg == '/')
        return xdg;
    std::optional<std::string> home = GetHomeFolder();
    return home ? *home + "/.local/share" : std::string();
}

std::string DesktopExecLine(std::string_view programPath) {
    // Inside a quoted argument '"', '`', '$' and '\' are escaped with a backslash; the file's
    // own backslashes are then doubled once more by the key-file string escaping.
    std::string quoted = "\"";
    // In the file a backslash becomes four, and '$' gets two in front: /opt/a$b is written as
    // "/opt/a\\$b" %f.
    for (char c : programPath) {
        if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '%')
            quoted += "%%"; // field codes start with '%'
        else
            quoted += c;
    }
    quoted += '"';
    // %f, the file to open, stays outside the quotes because field codes are not allowed in a
    // quoted argument.
    return quoted + " %f";
}

// For /usr/bin/vaultine this looks for /usr/share/applications/vaultine.desktop. With the error
// code overload, a path that can't be examined gives false instead of throwing.
bool InstalledWithPackage(std::string_view programPath) {
    const std::filesystem::path bin = std::filesystem::path(programPath).parent_path();
    std::error_code ec;
    return bin.filename() == "bin" &&
           std::filesystem::is_regular_file(
               bin.parent_path() / "share/applications/vaultine.desktop", ec);
}

bool RegisterFileType(Host& host, std::string_view programPath, std::string_view iconSvg) {
    const std::string data = DataHome();
    if (data.empty())
        return Report(host, NoHomeFolderFailure("RegisterFileType"));
    // A per-user entry would take precedence over the package's own, so none is written.
    if (InstalledWithPackage(programPath)) {
        SetLastErrorNumber(0);
        return true;
    }
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(kMimeType) +
        "\">\n"
        "    <comment>Vaultine File</comment>\n"
        "    <glob pattern=\"*.vaulx\"/>\n"
        "    <icon name=\"vaultine\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Vaultine\n"
                                "Comment=Encrypt, decrypt and wipe files\n"
                                "Exec=" +
                                DesktopExecLine(programPath) +
                                "\n"
                                "Icon=vaultine\n"
                                "Terminal=false\n"
                                "MimeType=" +
                                kMimeType +
                                ";\n"
                                "Categories=Utility;Security;\n";
    if (!WriteTextFile(host, data + "/mime/packages/vaultine.xml", mime) ||
        !WriteTextFile(host, data + "/applications/vaultine.desktop", desktop))
        return false;
    if (!iconSvg.empty() && !WriteTextFile(host, data + "/icons/hicolor/scalable/apps/vaultine.svg",
                                           std::string(iconSvg)))
        return false;
    // Run only once the files are in place, since the tools build their databases from what they
    // find there.
    RunTool("/usr/bin/update-mime-database", data + "/mime");
    RunTool("/usr/bin/update-desktop-database", data + "/applications");
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
