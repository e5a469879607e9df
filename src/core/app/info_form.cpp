/*
 * Builds the plain text of a form and writes it to disk. FormLabel reduces a dialog title to a
 * bare label, ComposeInfoForm sets labels and values in two columns, and SaveFormText puts the
 * finished text in a file. Failures are returned as a Status, not shown here.
 */
#include "core/app/info_form.h"

#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/utsname.h>

namespace vaultine {

std::string ComposeInfoForm(std::string_view heading, const std::vector<FormField>& fields) {
    std::string out(heading);
    out += "\n" + std::string(heading.size(), '=') + "\n\n";
    std::size_t width = 0;
    for (const FormField& f : fields)
        width = std::max(width, f.label.size());
    for (const FormField& f : fields) {
        std::string label = f.label;
        label.resize(width, ' ');
        std::string value = f.value;
        // Trailing line ends go first, so a value made only of them counts as empty and none
        // leaves an indented blank line behind.
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        if (value.empty()) {
            out += label + " :\n";
            continue;
        }
        std::string indented;
        for (char c : value) {
            if (c == '\r')
                continue;
            indented += c;
            // The 3 is the length of " : ": with a widest label of 7, further lines start after 10
            // spaces.
            if (c == '\n')
                indented += std::string(width + 3, ' ');
        }
        out += label + " : " + indented + "\n";
    }
    return out;
}

std::string SystemDescription() {
    struct utsname u {};
    std::string out = "unknown system";
    if (::uname(&u) == 0)
        out = std::string(u.sysname) + " " + u.release + " " + u.machine;
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (!line.starts_with("PRETTY_NAME="))
            continue;
        // 12 is the length of "PRETTY_NAME=".
        std::string name = line.substr(12);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (!name.empty())
            out += " (" + name + ")";
        break;
    }
    return out;
}

std::string FormLabel(std::string_view title) {
    std::string out;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // Of a doubled "&&" the first is kept and the second dropped, so "Save && Close" becomes
        // "Save & Close".
        if (title[i] == '&' && i + 1 < title.size() && title[i + 1] != '&')
            continue;
        out += title[i];
    }
    while (!out.empty() && (out.back() == ':' || out.back() == ' '))
        out.pop_back();
    return out;
}

Status SaveFormText(std::string_view operation, const std::string& path, std::string_view text) {
    AtomicFile out;
    int err = out.OpenFor(path);
    // errno is taken at once, before another call can change it.
    if (err == 0 && !WriteAll(out.fd(), text.data(), text.size()))
        err = errno;
    if (err == 0)
        err = out.Commit(path, CreationMode(0666));
    if (err != 0)
        return MakeFailure(operation, LogPolicy::Log, text::kErrCreateFileWrite,
                           {path, static_cast<long>(err)});
    return {};
}

} // namespace vaultine
