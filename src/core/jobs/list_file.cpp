/*
 * Writes a file list as text, one path a line, and reads such a text back. Saving builds the whole
 * content first and hands it to ReplaceFileWith, which fills an AtomicFile before committing it to
 * the target. Loading has two passes: lines from ReadListLine go into the list, then the list goes
 * item by item to the view's callbacks. An abort in the first pass keeps what was read; in the
 * second it drops the items not yet shown and fails the load.
 */
#include "core/jobs/list_file.h"

#include "core/config/app_state.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/io/text_file.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

// A path that a list file gives back as itself.
bool Representable(std::string_view path) {
    // A line break would split the path, and ReadListLine drops trailing blanks, so "a b" passes
    // but "a " does not. The empty test has to come before back().
    return path.find_first_of("\r\n") == std::string_view::npos && !path.empty() &&
           !IsBlank(static_cast<unsigned char>(path.back()));
}

// The "Confirm Cancel" setting of the running wizard, which the question may switch off.
std::uint32_t& ConfirmCancelSetting() {
    Settings& s = App().current;
    switch (App().wizardKind) {
    case WizardKind::Decrypt:
        return s.decryption.confirmCancel;
    case WizardKind::Wipe:
        return s.wipe.confirmCancel;
    default:
        return s.encryption.confirmCancel;
    }
}

// Lets the user interface breathe, then decides on an abort request: true to stop. With the
// confirmation on, a "no" withdraws the request.
bool StopRequested(Host& host, int question) {
    // Comes first, so that a request made during it is seen at once. When the answer is true the
    // request is still set, and the caller clears it.
    host.Breathe();
    if (!AbortRequested())
        return false;
    std::uint32_t& confirm = ConfirmCancelSetting();
    if (!confirm || host.AskConfirmCancel(text::LoadString(question), confirm))
        return true;
    ClearAbortRequest();
    return false;
}

template <class F, class... A> void Call(const F& f, A&&... args) {
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace

ReplaceFailure ReplaceFileWith(std::string_view path, std::string_view content, int& error) {
    std::string target(path);
    struct stat st {};
    // Through a link the file it points to is replaced and the link stays; a link that does not
    // resolve leaves target as given.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr),
                                                         &std::free);
        if (real)
            target = real.get();
    }
    AtomicFile file;
    if ((error = file.OpenFor(target)) != 0)
        return ReplaceFailure::Create;
    if (!WriteAll(file.fd(), content.data(), content.size())) {
        error = errno;
        return ReplaceFailure::Write;
    }
    // Commit can still run out of room or fail on the disk, which counts as a write failure:
    // ENOSPC gives Write, EACCES gives Create.
    if ((error = file.Commit(target, CreationMode())) != 0)
        return error == EIO || error == ENOSPC || error == EDQUOT ? ReplaceFailure::Write
                                                                  : ReplaceFailure::Create;
    return ReplaceFailure::None;
}

// Paths that could not be read back are left out and counted, and the save still succeeds. An
// empty list writes an empty file.
bool SaveListToFile(Host& host, std::string_view path, const FileList& list) {
    std::string content;
    unsigned long leftOut = 0;
    for (const FileListItem& item : list) {
        if (!Representable(item.path)) {
            ++leftOut;
            continue;
        }
        content += item.path;
        content += '\n';
    }
    int error = 0;
    switch (ReplaceFileWith(path, content, error)) {
    case ReplaceFailure::Create:
        return ReportFailure(host, "SaveListToFile", LogPolicy::Log, text::kErrCreateFileWrite,
                             {path, static_cast<long>(error)});
    case ReplaceFailure::Write:
        return ReportFailure(
            host, "SaveListToFile", LogPolicy::Log, text::kErrWriteFile,
            {static_cast<unsigned long>(content.size()), static_cast<long>(error)});
    case ReplaceFailure::None:
        break;
    }
    if (leftOut)
        host.ShowInfo("SaveListToFile()",
                      text::FormatString(text::kStrListItemsLeftOut, {leftOut, path}));
    SetLastErrorNumber(0);
    return true;
}

// No value means the end of the file; an empty line comes back as a line with empty text.
std::optional<ListLine> ReadListLine(std::FILE* file, std::size_t limit) {
    int c = std::getc(file);
    if (c == EOF)
        return std::nullopt;
    ListLine line;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (c == '\r') {
            // LF, CR LF and a lone CR each end a line. After a lone CR the character read ahead is
            // put back, so "a", CR, "b" gives "a", then "b".
            int next = std::getc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            break;
        }
        // With a limit of 3, "abc " gives "abc", while "abcd" gives "abc" with tooLong set.
        if (line.text.size() < limit)
            line.text += static_cast<char>(c);
        else if (!IsBlank(c))
            line.tooLong = true; // blanks past the limit would have been dropped anyway
    }
    while (!line.text.empty() && IsBlank(static_cast<unsigned char>(line.text.back())))
        line.text.pop_back();
    return line;
}

bool GetListFromFile(Host& host, std::string_view path, FileList& list, bool sorted,
                     const ListLoadView& view) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(std::string(path).c_str(), "r"));
    if (!file)
        return false;
    Call(view.begin);
    long lines = CountTextLines(file.get());
    Call(view.setBytesText, text::FormatString(text::kStrListFileCount,
                                               {PathFindFileName(path), lines < 0 ? 0L : lines}));

    const std::size_t limit = PathLimit() - 1;
    unsigned long found = 0;
    while (std::optional<ListLine> line = ReadListLine(file.get(), limit)) {
        // Lines that are too long or refused by AddFileListItem are passed over without a message;
        // found counts only the accepted ones.
        if (!line->tooLong && AddFileListItem(line->text, list, sorted)) {
            if (++found % 50 == 0)
                Call(view.setFilesText, text::FormatString(text::kStrReadingFiles, {found}));
        }
        if (StopRequested(host, text::kStrAskAbortRead))
            break;
    }
    Call(view.setBytesText, text::LoadString(text::kStrZeroByte));
    // Without this the request that ended the reading would also count at the first check of the
    // second pass.
    ClearAbortRequest();
    file.reset();

    if (!found) {
        host.ShowInfo("GetListFromFile()",
                      text::FormatString(text::kStrNoListedFileExists, {path}));
        return false;
    }

    Call(view.resetView);
    Call(view.progressRange, list.size());
    std::size_t shown = 0;
    // Goes over the whole list, so items it held before the call reach addItem too.
    for (auto it = list.begin(); it != list.end();) {
        Call(view.addItem, *it);
        Call(view.progressStep);
        // Moved on before the check, so the erasing starts at the first item not shown: a stop
        // after 50 of 120 leaves exactly those 50.
        ++it;
        if (++shown % 50 == 0 && StopRequested(host, text::kStrAskAbortAdd)) {
            while (it != list.end())
                it = list.Erase(it);
            Call(view.progressReset);
            ClearAbortRequest();
            SetLastErrorNumber(kUserAbort);
            return false;
        }
    }
    Call(view.progressReset);
    Call(view.focusFirstItem);
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
