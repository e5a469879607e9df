// The program in front of a self-extracting container: it reads the container that follows it
// in its own file and extracts it, through a short dialogue at the terminal or by its flags.
#include "core/config/key_set.h"
#include "core/config/setting_codes.h"
#include "core/config/settings.h"
#include "core/container/decode.h"
#include "core/container/file_kind.h"
#include "core/container/listing.h"
#include "core/host/abort_flag.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/jobs/decryption.h"
#include "core/text/string_ids.h"
#include "term/job_progress.h"
#include "term/key_input.h"
#include "term/terminal_host.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

using namespace vaultine;
using namespace vaultine::cli;

namespace {

constexpr const char* kSelf = "/proc/self/exe";

void OnInterrupt(int) {
    RequestAbort();
}

const char* const kRestoreNames[] = {"minimal", "maximal", "none", "complete"};
const char* const kOverwriteNames[] = {"ask", "never", "always", "newer", "older"};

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

std::string AskLine(const std::string& question, const std::string& fallback) {
    std::fprintf(stderr, "%s [%s]: ", question.c_str(), fallback.c_str());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line) || line.empty())
        return fallback;
    return line;
}

int ExitFor(bool ok) {
    if (ok)
        return 0;
    int e = GetLastErrorNumber();
    if (e == kUserAbort)
        return 130;
    return e == text::kErrCrc || e == text::kErrHeaderSum || e == text::kErrMalformedStream ||
                   e == text::kErrGzread
               ? 3
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    bool list = false, verify = false, quiet = false, verbose = false;
    std::string to, restore = "minimal", overwrite = "ask";
    KeyOptions key;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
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
            return 2;
        }
    }
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &sa, nullptr);

    TerminalHost host;
    host.verbose = verbose;
    host.interactive = StdinIsTerminal() && !key.fromStdin;
    if (ClassifyContainer(kSelf).kind != kKindSfx) {
        std::fputs("error: no encrypted files are attached to this program\n", stderr);
        return 1;
    }
    // The decryption defaults alone: the stub keeps no settings, and the rest would not fit in it.
    std::error_code cwd;
    DecryptionSettings s = DefaultDecryptionSettings(
        {std::filesystem::current_path(cwd).string(), GetTempFolder(), SystemTime{}});
    if (!list && !verify && to.empty() && host.interactive) {
        to = AskLine("Output folder", std::filesystem::current_path().string());
        do
            restore = AskLine("Folders: minimal, maximal, none or complete", restore);
        while (IndexOf(restore, kRestoreNames, 4) < 0);
        do
            overwrite = AskLine("Existing files: ask, never, always, newer or older", overwrite);
        while (IndexOf(overwrite, kOverwriteNames, 5) < 0);
    }
    std::error_code ec;
    s.outputFolder =
        std::filesystem::absolute(to.empty() ? "." : to, ec).lexically_normal().string();
    if (s.outputFolder.size() > 1 && s.outputFolder.ends_with('/'))
        s.outputFolder.pop_back();
    s.createFolder = static_cast<std::uint32_t>(IndexOf(restore, kRestoreNames, 4));
    s.modeOverwrite = static_cast<std::uint32_t>(IndexOf(overwrite, kOverwriteNames, 5));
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
    if (list) {
        for (const ArcEntry& e : plan->entries)
            std::printf("%-40s %s %12u %s %s\n", e.name.c_str(), e.dateText.c_str(), e.originalSize,
                        e.encryptionText.c_str(), e.compressionText.c_str());
        return 0;
    }
    JobRun run(host, JobKind::Decrypt, 0, 1, s.confirmCancel, nullptr);
    JobContext& ctx = run.context();
    bool needsKey = false;
    for (const ArcEntry& e : plan->entries)
        needsKey = needsKey || e.encryptionType != 0;
    if (needsKey) {
        std::optional<SecretBytes> k = ObtainKey(host, key, 56, false);
        if (!k)
            return 2;
        ctx.key = std::move(*k);
    }
    if (verify) {
        bool ok = VerifyContainer(ctx, kSelf, [&](const EntryHeader& h, bool good) {
            std::printf("%s %s\n", good ? "ok     " : "FAILED ", h.name.c_str());
        });
        return ExitFor(ok);
    }
    bool ok =
        RunJob(host, run, quiet, [&](JobContext& c) { return DecryptContainers(c, *plan, s); });
    if (ok && run.context().outcome.notRestored)
        return 4; // each entry not restored was named
    return ExitFor(ok);
}
