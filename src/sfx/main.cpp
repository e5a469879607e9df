// The program in front of a self-extracting container: it reads the container that follows it
// in its own file and extracts it, through a short dialogue at the terminal or by its flags.
#include "core/config/key_set.h"
#include "core/config/setting_codes.h"
#include "core/config/settings.h"
#include "core/container/decode.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/container/listing.h"
#include "core/host/abort_flag.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/jobs/decryption.h"
#include "core/text/string_ids.h"
#include "term/core_dumps.h"
#include "term/exit_codes.h"
#include "term/job_progress.h"
#include "term/key_input.h"
#include "term/terminal_host.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace vaultine;
using namespace vaultine::cli;

namespace {

#ifdef _WIN32
const char* const kSelf = vaultine_own_path();
#else
// The kernel's link to the running program, which holds whatever argv[0] says and whichever folder
// is current.
constexpr const char* kSelf = "/proc/self/exe";
#endif

// The current folder with '/' as its separator; "." when it cannot be read.
std::string CurrentFolder() {
    std::vector<char> buffer(32768);
#ifdef _WIN32
    const char* folder = vaultine_current_folder(buffer.data(), buffer.size());
#else
    const char* folder = ::getcwd(buffer.data(), buffer.size());
#endif
    return folder ? folder : ".";
}

// The folder the user named, made absolute and canonical; nothing for a name that is no folder
// path here (on Windows one with a colon other than a drive's, such as "D:out").
std::optional<std::string> OutputFolderOf(std::string named) {
#ifdef _WIN32
    // One separator from here on, so that the tests below need to know '/' alone.
    for (char& c : named)
        if (c == '\\')
            c = '/';
    const std::size_t colon = named.find(':');
    // A colon passes only as the second character and with a root of three characters: "D:/out"
    // goes on, while "D:out" and "a/b:c" are refused.
    if (colon != std::string::npos && (colon != 1 || PathRootLength(named) != 3))
        return std::nullopt;
#endif
    std::optional<std::string> folder = PathCombine(CurrentFolder(), named.empty() ? "." : named);
    // One trailing '/' is dropped, as from "/home/x/", but a path that is nothing more than its
    // root keeps it.
    if (folder && folder->size() > PathRootLength(*folder) && folder->ends_with('/'))
        folder->pop_back();
    return folder;
}

// Raises the request and does nothing else: a signal can arrive in the middle of any call, so
// little may be done here.
void OnInterrupt(int) {
    RequestAbort();
}

// The position of a name is the code stored in the settings, so the order must stay that of the
// codes: "maximal" is stored as 1, "newer" as 3.
const char* const kRestoreNames[] = {"minimal", "maximal", "none", "complete"};
const char* const kOverwriteNames[] = {"ask", "never", "always", "newer", "older"};

// The comparison is exact, case included; -1 means the name is unknown.
int IndexOf(const std::string& value, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (value == names[i])
            return i;
    return -1;
}

void Usage() {
    std::fputs("Usage: this file [--list] [--verify] [--to DIR] [--restore minimal|maximal|none|"
               "complete]\n       [--overwrite ask|never|always|newer|older] [--key-stdin] [-q]\n"
               "Extracts the encrypted files this program carries. Without --to it asks for the\n"
               "output folder, the folder structure and the key at the terminal.\n",
               stderr);
}

// An empty line or a failed read gives the fallback. The question goes to stderr, which leaves
// stdout to the listing and the results of verifying.
std::string AskLine(const std::string& question, const std::string& fallback) {
    std::fprintf(stderr, "%s [%s]: ", question.c_str(), fallback.c_str());
    std::fflush(stderr);
    std::string line;
    if (!ReadLine(line) || line.empty())
        return fallback;
    return line;
}

// A failure is read from the last error number, so call this before anything else can change that
// number.
int ExitFor(bool ok) {
    return ok ? kExitOk : ExitForFailure(GetLastErrorNumber());
}

} // namespace

// Takes the flags, checks that a container is attached, settles the folder and rules, then plans.
// Listing ends before the key is asked for; verifying and extracting come after it.
int RunStub(int argc, char** argv) {
    bool list = false, verify = false, quiet = false, verbose = false;
    std::string to, restore = "minimal", overwrite = "ask";
    KeyOptions key;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value, even one that begins with a dash, and moves `i`
        // past it. It returns false when the flag is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--list")
            list = true;
        else if (a == "--verify")
            verify = true;
        else if (a == "--key-stdin")
            key.fromStdin = true;
        else if (a == "-q" || a == "--quiet")
            quiet = true;
        else if (a == "-v" || a == "--verbose")
            verbose = true;
        else if (a == "--to")
            ok = value(to);
        else if (a == "--restore")
            ok = value(restore) && IndexOf(restore, kRestoreNames, 4) >= 0;
        else if (a == "--overwrite")
            ok = value(overwrite) && IndexOf(overwrite, kOverwriteNames, 5) >= 0;
        else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else
            ok = false;
        if (!ok) {
            Usage();
            return kExitUsage;
        }
    }
#ifdef _WIN32
    std::signal(SIGINT, OnInterrupt);
#else
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &sa, nullptr);
#endif

    TerminalHost host;
    host.verbose = verbose;
    // With --key-stdin the input carries the key, so no question may read from it, even at a
    // terminal.
    host.interactive = StdinIsTerminal() && !key.fromStdin;
    // Tested before the dialogue, so that nobody answers questions for a program that carries
    // nothing.
    if (ClassifyContainer(kSelf).kind != kKindSfx) {
        std::fputs("error: no encrypted files are attached to this program\n", stderr);
        return kExitFailed;
    }
    // The decryption defaults alone: the stub keeps no settings, and the rest would not fit in it.
    DecryptionSettings s =
        DefaultDecryptionSettings({CurrentFolder(), GetTempFolder(), SystemTime{}});
    // --to skips all three questions. Without it, values given by --restore and --overwrite become
    // the answers offered in brackets.
    if (!list && !verify && to.empty() && host.interactive) {
        to = AskLine("Output folder", CurrentFolder());
        do
            restore = AskLine("Folders: minimal, maximal, none or complete", restore);
        while (IndexOf(restore, kRestoreNames, 4) < 0);
        do
            overwrite = AskLine("Existing files: ask, never, always, newer or older", overwrite);
        while (IndexOf(overwrite, kOverwriteNames, 5) < 0);
    }
    // With no folder given and no dialogue, `to` is empty here and stands for the current folder.
    std::optional<std::string> folder = OutputFolderOf(to);
    if (!folder) {
        std::fprintf(stderr, "error: %s is not a folder path\n", to.c_str());
        return kExitUsage;
    }
    s.outputFolder = *folder;
    // Neither index can be -1 here: the flags and the dialogue let only listed names through. A -1
    // would turn into a huge unsigned code.
    s.createFolder = static_cast<std::uint32_t>(IndexOf(restore, kRestoreNames, 4));
    s.modeOverwrite = static_cast<std::uint32_t>(IndexOf(overwrite, kOverwriteNames, 5));
    // Nobody is there to answer "ask", so existing files are kept.
    if (!host.interactive && CodeAs<ExistingItemRule>(s.modeOverwrite) == ExistingItemRule::Ask)
        s.modeOverwrite = StoredCode(ExistingItemRule::Never);
    s.wipeOnSuccess = 0;
    s.loggingLevel = 0;

    // One plan serves every command (listing and verifying ignore the kept parts of names).
    const std::string self[] = {kSelf};
    const std::optional<DecryptionPlan> plan =
        PlanDecryption(host, self, list || verify ? kRestoreMinimal : s.createFolder);
    if (!plan)
        return ExitFor(false);
    // Listing needs the plan alone, so it works without the key.
    if (list) {
        for (const ArcEntry& e : plan->entries)
            std::printf("%-40s %s %12u %s %s\n", EscapeForTerminal(NativeEntryName(e.name)).c_str(),
                        e.dateText.c_str(), e.originalSize, e.encryptionText.c_str(),
                        e.compressionText.c_str());
        return 0;
    }
    JobRun run(host, JobKind::Decrypt, 0, 1, s.confirmCancel, nullptr);
    JobContext& ctx = run.context();
    bool needsKey = false;
    // One encrypted entry is enough to need the key; a container without any is extracted without
    // asking.
    for (const ArcEntry& e : plan->entries)
        needsKey = needsKey || e.encryptionType != 0;
    if (needsKey) {
        std::optional<SecretBytes> k = ObtainKey(host, key, 56, false);
        if (!k)
            return kExitUsage;
        // Must be in the context before verifying or extracting, which both work from it.
        ctx.key = std::move(*k);
    }
    if (verify) {
        bool ok = VerifyContainer(ctx, kSelf, [&](const EntryHeader& h, bool good) {
            std::printf("%s %s\n", good ? "ok     " : "FAILED ",
                        EscapeForTerminal(NativeEntryName(h.name)).c_str());
        });
        return ExitFor(ok);
    }
    bool ok =
        RunJob(host, run, quiet, [&](JobContext& c) { return DecryptContainers(c, *plan, s); });
    // The job can succeed and still leave entries out; that gets an exit code of its own.
    if (ok && run.context().outcome.notRestored)
        return kExitIncomplete; // each entry not restored was named
    return ExitFor(ok);
}

#ifdef _WIN32
// The arguments arrive as UTF-16 and leave as UTF-8, the engine's encoding; the console shows and
// takes UTF-8 while the stub runs.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args = vaultine_utf8_arguments(argc, argv);
    std::vector<char*> pointers;
    // By reference: the pointers must lead into the strings of `args`, which live until RunStub
    // returns.
    for (std::string& a : args)
        pointers.push_back(a.data());
    // argv ends with a null pointer by convention; argc does not count it.
    pointers.push_back(nullptr);
    vaultine_console_utf8();
    return RunStub(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
    // A C program starts in the "C" locale; this takes the user's from the environment.
    std::setlocale(LC_ALL, "");
    cli::ForbidCoreDumps(); // it holds the key of its payload
    return RunStub(argc, argv);
}
#endif
