/*
 * Writes messages, progress and questions to standard error and reads answers and secrets from
 * standard input. Messages end in Print, which escapes them and writes one line. Print, Progress
 * and Ask share a mutex and the progressShown_ flag, so a progress line is erased before other
 * text takes its place. The yes-or-no and output questions settle on a fixed answer when
 * interactive is false, and otherwise go through Ask.
 */
#include "term/terminal_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace vaultine::cli {

bool StdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}
bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Three digits are always written, so a digit that follows in the text cannot be read as part
    // of the escape: ESC gives \033.
    auto octal = [&](unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            octal(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A whole UTF-8 sequence is shown as it is, except U+0080..U+009F, which some
            // terminals obey as well; a byte outside any (a name not in UTF-8) is escaped, so
            // what is shown stays one text and tells the bytes apart.
            std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                 : c >= 0xE0 && c <= 0xEF ? 3
                                 : c >= 0xF0 && c <= 0xF4 ? 4
                                                          : 0;
            // A sequence cut short or with a wrong continuation byte sets length to 0, which also
            // ends this loop. Only the lead byte is then escaped, and the rest are judged in their
            // turn: E2 82 at the end of the text gives \342\202.
            for (std::size_t k = 1; k < length; ++k)
                if (i + k >= text.size() ||
                    (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                    length = 0;
            // The length test comes first because only then is text[i + 1] known to exist. C2 9B,
            // for example, is written as \302\233.
            const bool control =
                length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            if (length == 0 || control) {
                for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k)
                    octal(static_cast<unsigned char>(text[i + k]));
            } else {
                out.append(text.substr(i, length));
            }
            // The loop's own ++i takes the last step; the minimum of 1 keeps a length of 0 from
            // wrapping round.
            i += std::max<std::size_t>(length, 1) - 1;
        }
    }
    return out;
}

bool ReadLine(std::string& line) {
    line.clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A last line without a line end still counts; the call after it returns false.
    return c != EOF || !line.empty();
}

std::optional<SecretString> ReadSecret(const std::string& prompt) {
    if (!StdinIsTerminal())
        return std::nullopt;
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    termios old{};
    // The settings are changed, and later put back, only if they could be read; otherwise old
    // holds zeros that must not be applied.
    bool restored = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (restored) {
        termios quiet = old;
        // TCSAFLUSH below also drops input typed before echo went off.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    SecretString line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const bool ok = c != EOF || !line.empty();
    if (restored)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed, so the cursor is still on the prompt's line.
    std::fprintf(stderr, "\n");
    if (!ok)
        return std::nullopt;
    return line;
}

void TerminalHost::Print(std::string_view line) {
    std::lock_guard g(mutex_);
    if (progressShown_) {
        std::fprintf(stderr, "\r\033[K");
        progressShown_ = false;
    }
    std::string shown = EscapeForTerminal(line);
    std::fprintf(stderr, "%s\n", shown.c_str());
}

void TerminalHost::Progress(std::string_view line) {
    std::lock_guard g(mutex_);
    // The length is passed because a string_view need not end in a null; no line end follows, so
    // the next call can redraw the same line.
    std::fprintf(stderr, "\r\033[K%.*s", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
    progressShown_ = true;
}

void TerminalHost::ShowError(std::string_view, std::string_view text) {
    // The numbered messages give the system's error number; its text says more to a reader.
    std::string line = "error: " + std::string(text);
    // The last "errno " counts, and 6 is its length: "errno 2" adds " (No such file or
    // directory)". Zero or text that is no number adds nothing.
    std::size_t at = text.rfind("errno ");
    if (at != std::string_view::npos) {
        int number = std::atoi(std::string(text.substr(at + 6)).c_str());
        if (number > 0)
            line += std::string(" (") + std::strerror(number) + ")";
    }
    Print(line);
}

void TerminalHost::ShowInfo(std::string_view, std::string_view text) {
    PrintLines(text);
}

void TerminalHost::PrintLines(std::string_view text) {
    // A message of several lines keeps its line breaks; only what a line holds is escaped.
    for (;;) {
        const std::size_t end = text.find('\n');
        // On the last line end is npos, so substr takes all that remains; text that ends in a line
        // break therefore prints a final empty line.
        Print(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

void TerminalHost::AddStatusLine(std::string_view line) {
    if (verbose)
        Print(line);
}

void TerminalHost::AddWarningLine(std::string_view line) {
    Print(std::string("warning: ") + std::string(line));
}

void TerminalHost::ReplaceStatusLine(std::string_view line) {
    if (verbose)
        Print(line);
}

char TerminalHost::Ask(const std::string& question, const std::string& choices) {
    // The lock is held until an answer arrives, so Print and Progress on other threads wait.
    // Calling either from here would deadlock, hence the direct writes.
    std::lock_guard g(mutex_);
    if (progressShown_) {
        std::fprintf(stderr, "\r\033[K");
        progressShown_ = false;
    }
    for (;;) {
        std::fprintf(stderr, "%s [", question.c_str());
        // The default is shown in upper case: "can" appears as [C/a/n]. Choices must be lower
        // case, since the answer is lowered before the search, and must not be empty.
        for (std::size_t i = 0; i < choices.size(); ++i)
            std::fprintf(stderr, "%s%c", i ? "/" : "", i ? choices[i] : std::toupper(choices[i]));
        std::fprintf(stderr, "] ");
        std::fflush(stderr);
        std::string answer;
        // End of input takes the default too; asking again would loop for ever.
        if (!ReadLine(answer))
            return choices[0];
        if (answer.empty())
            return choices[0];
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
        if (choices.find(c) != std::string::npos)
            return c;
    }
}

bool TerminalHost::AskQuestion(std::string_view caption, std::string_view message) {
    if (!interactive)
        return false;
    return Ask(std::string(caption) + ": " + std::string(message), "ny") == 'y';
}

bool TerminalHost::AskConfirmCancel(std::string_view message, std::uint32_t&) {
    if (!interactive)
        return true; // a Ctrl+C from a script means stop
    // Yes comes first here, so a bare Enter confirms the cancel, unlike the questions below.
    return Ask(std::string(message), "yn") == 'y';
}

bool TerminalHost::AskReplaceItem(const ItemQuestion& q, std::uint32_t&) {
    if (!interactive)
        return false;
    return Ask("Replace " + q.path + " in the archive (archived: " + q.existing +
                   "; new: " + q.incoming + ")?",
               "ny") == 'y';
}

bool TerminalHost::AskOverwriteFile(const ItemQuestion& q, std::uint32_t&) {
    if (!interactive)
        return false;
    return Ask("Overwrite " + q.path + " (existing: " + q.existing + "; entry: " + q.incoming +
                   ")?",
               "ny") == 'y';
}

bool TerminalHost::AskWipeItem(const ItemQuestion& q, std::uint32_t&) {
    // Tested before interactive, so the flag also works without a terminal.
    if (assumeYes)
        return true;
    if (!interactive)
        return false;
    return Ask("Wipe " + q.path + " (" + q.existing + ")?", "ny") == 'y';
}

OutputExistsAnswer TerminalHost::AskOutputExists(const ItemQuestion& q, std::uint32_t&) {
    if (!interactive)
        return OutputExistsAnswer::Cancel;
    char c =
        Ask(q.path + " exists (" + q.existing + "): add to it, make a new one, or cancel?", "can");
    // Enter, end of input and 'c' all lead to Cancel.
    return c == 'a'   ? OutputExistsAnswer::Add
           : c == 'n' ? OutputExistsAnswer::New
                      : OutputExistsAnswer::Cancel;
}

std::optional<std::string> TerminalHost::AskSaveFileName(const SaveFileRequest&) {
    return std::nullopt;
}

} // namespace vaultine::cli
