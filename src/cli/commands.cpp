#include "cli/commands.h"
#include "term/job_progress.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/key_file.h"
#include "core/config/key_set.h"
#include "core/config/setting_codes.h"
#include "core/container/decode.h"
#include "core/container/encode.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/container/listing.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/jobs/decryption.h"
#include "core/jobs/encryption.h"
#include "core/jobs/list_file.h"
#include "core/jobs/wipe.h"
#include "core/select/filter.h"
#include "core/select/folder_scan.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <set>
#include <span>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vaultine::cli {

namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
    interrupted.store(true);
    RequestAbort();
}

// The program's defaults, as the desktop program starts without a login.
Settings& Defaults() {
    AppState& app = App();
    if (app.startFolder.empty())
        PrepareApplication(app, "");
    return app.current;
}

int ExitFor(bool ok);

// The exit code after a job, telling what it left undone: each item left in place by a wipe is
// named; a job that did not restore every chosen entry, or left out an input whose output is an
// input too, has a code of its own (an encryption whose wipe left items in place fails first).
int ExitAfter(TerminalHost& host, const JobContext& ctx, bool ok) {
    for (const std::string& path : ctx.outcome.notWiped)
        host.Print(text::FormatString(text::kStrNotWiped, {path}));
    if (!ok)
        return ExitFor(false);
    if (ctx.outcome.notRestored)
        return kExitIncomplete;
    if (!ctx.outcome.notWiped.empty())
        return kExitFailed;
    return ctx.outcome.notEncrypted ? kExitIncomplete : kExitOk;
}

int ExitFor(bool ok) {
    if (ok)
        return kExitOk;
    return interrupted ? kExitAborted : ExitForFailure(GetLastErrorNumber());
}

// The errno that keeps a container from being read, or 0.
int Unreadable(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::uint32_t Choice(const std::string& value, std::span<const char* const> names) {
    std::uint32_t i = 0;
    for (const char* n : names) {
        if (value == n)
            return i;
        ++i;
    }
    return 0;
}

std::uint32_t Choice(const std::string& value, std::initializer_list<const char*> names) {
    return Choice(value, std::span(names.begin(), names.size()));
}

void SetupHost(TerminalHost& host, const CommonOptions& common) {
    host.verbose = common.verbose;
    host.interactive = StdinIsTerminal() && !common.key.fromStdin;
}

// Adds a path to the selection: a file as it is, a folder's files (and, recursing, its
// subfolders' files), through the name filter when one is given.
bool SelectPath(TerminalHost& host, const std::string& path, FileList& selection, bool recurse,
                const std::string& pattern, bool wipe = false) {
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) {
        host.Print("error: " + path + " does not exist");
        return false;
    }
    // A link named on the command line is taken for what it leads to.
    if (S_ISLNK(st.st_mode) && !wipe && ::stat(full.c_str(), &st) != 0) {
        host.AddWarningLine(text::FormatString(text::kStrDanglingLinkLeftOut, {path}));
        return true;
    }
    // Wiping reports such an item as not wiped; anything else leaves it out here.
    if (!wipe && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        host.AddWarningLine(text::FormatString(text::kStrNotRegularLeftOut, {path}));
        return true;
    }
    if (!S_ISDIR(st.st_mode) || (wipe && S_ISLNK(st.st_mode))) {
        // A filter chooses among a folder's files; a file named directly was chosen already.
        if (!pattern.empty()) {
            host.Print("error: --filter chooses among the files of folders; " + path +
                       " is named directly");
            return false;
        }
        AddFileListItem(full, selection, false);
        return true;
    }
    if (!recurse) {
        host.Print("error: " + path + " is a folder; add --recurse to take its files");
        return false;
    }
    FilterSet filter = DefaultFilterSet(UtcSystemTimeNow());
    if (!pattern.empty()) {
        filter.name.fAll = 0;
        filter.name.pszName = pattern;
        filter.name.fCase = 1;
    }
    ScanRecord scan;
    scan.selection = &selection;
    scan.filter = &filter;
    scan.recurse = true;
    scan.applyFilter = !pattern.empty();
    return ScanFolder(host, full, scan);
}

} // namespace

void InstallInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

bool Interrupted() {
    return interrupted;
}

int Encrypt(const CommonOptions& common, const EncryptOptions& o) {
    TerminalHost host;
    SetupHost(host, common);
    host.mixedKeys = o.mixedKeys;
    Settings& settings = Defaults();
    EncryptionSettings s = settings.encryption;
    s.encryptionType = Choice(o.cipher, kEncryptionTypeNames);
    s.encryptionMode = Choice(o.mode, kCipherModeNames);
    s.encryptionOrder = Choice(o.order, kCipherOrderNames);
    s.compressionType = o.noCompress ? 0 : 1;
    s.convertToSfx = o.sfx ? 1 : 0;
    s.sfxTarget = Choice(o.sfxFor, {"linux", "windows"});
    s.outputMode = o.perFile ? 0 : 1;
    s.extensionName = o.extension;
    s.modeOverwrite = Choice(o.onExists, {"ask", "add", "new"});
    s.modeReplace = Choice(o.replace, {"ask", "never", "always", "newer", "older"});
    if (!host.interactive && CodeAs<ExistingItemRule>(s.modeReplace) == ExistingItemRule::Ask)
        s.modeReplace = StoredCode(ExistingItemRule::Never); // unattended: never replace
    s.wipeOnSuccess = o.wipe ? 1 : 0;
    s.wipePasses = o.passes;
    s.writeZerosAtLastPass = o.noZeros ? 0 : 1;
    s.wipeHardLinks = o.hardLinks ? 1 : 0;
    s.loggingLevel = 0;
    if (!o.perFile) {
        std::error_code ec;
        s.archiveName = std::filesystem::absolute(o.output, ec).lexically_normal().string();
    }

    FileList selection;
    for (const std::string& p : o.paths)
        if (!SelectPath(host, p, selection, o.recurse, o.filter))
            return kExitUsage;
    if (!o.listFile.empty() && !GetListFromFile(host, o.listFile, selection, false))
        return kExitFailed;
    if (selection.empty()) {
        host.Print("error: nothing to encrypt");
        return kExitUsage;
    }
    if (!host.interactive &&
        CodeAs<ExistingOutputRule>(s.modeOverwrite) == ExistingOutputRule::Ask) {
        // Unattended, an existing output is never touched unless a flag says how.
        std::vector<std::string> outputs;
        if (o.perFile)
            for (const FileListItem& item : selection)
                outputs.push_back(OutputPathOf(item.path + "." + o.extension, s));
        else
            outputs.push_back(OutputPathOf(s.archiveName, s));
        for (const std::string& out : outputs)
            if (FileExists(out)) {
                host.Print("error: " + out + " exists; use --on-exists add or --on-exists new");
                return kExitUsage;
            }
    }

    JobRun run(host, JobKind::Encrypt, 0, settings.encryption.threadLevel, s.confirmCancel,
               nullptr);
    JobContext& ctx = run.context();
    std::vector<std::string> created;
    ctx.createdOutputs = &created;
    // Unattended, a run waiting for another one writing the same container gives up in time.
    ctx.lockWaitSeconds = host.interactive ? 0 : 120;
    ctx.threads = o.threads;
    if (s.encryptionType != 0) {
        const CipherRow* row = FindCipher(s.encryptionType, s.encryptionMode, s.encryptionOrder);
        std::optional<SecretBytes> key = ObtainKey(host, common.key, row ? row->keyBytes : 0, true);
        if (!key)
            return kExitUsage;
        ctx.key = std::move(*key);
    }
    if (!o.ivHex.empty()) {
        const std::optional<SecretString> iv = KeyTextToHex(o.ivHex, 8, true);
        if (!iv) {
            host.Print("error: --iv-hex takes at most 16 hexadecimal digits");
            return kExitUsage;
        }
        HexToBytes(iv->view(), ctx.iv);
    } else if (const std::optional<SecretString> typed = KeyTextToHex(o.ivText, 8, false)) {
        HexToBytes(typed->view(), ctx.iv);
    } else {
        // A fresh IV for every run.
        std::optional<std::vector<std::uint8_t>> iv = RandomKeyBytes(8);
        if (!iv) {
            host.Print("error: the system's random number generator failed, so there is no "
                       "initial vector; give one with --iv-hex");
            return kExitFailed;
        }
        std::copy(iv->begin(), iv->end(), ctx.iv.begin());
    }
    bool ok = RunJob(host, run, common.quiet,
                     [&](JobContext& c) { return EncryptSelection(c, selection, s); });
    if (!ok && GetLastErrorNumber() == text::kErrKeyDoesNotOpen)
        host.Print("hint: give --mixed-keys to add under this key anyway");
    if (ok && !common.quiet)
        for (const std::string& out : created)
            std::cout << EscapeForTerminal(out) << '\n';
    return ExitAfter(host, ctx, ok);
}

int Decrypt(const CommonOptions& common, const DecryptOptions& o) {
    TerminalHost host;
    SetupHost(host, common);
    Settings& settings = Defaults();
    DecryptionSettings s = settings.decryption;
    std::error_code ec;
    s.outputFolder =
        std::filesystem::absolute(o.to.empty() ? "." : o.to, ec).lexically_normal().string();
    if (s.outputFolder.size() > 1 && s.outputFolder.ends_with('/'))
        s.outputFolder.pop_back();
    s.createFolder = Choice(o.restore, {"minimal", "maximal", "none", "complete"});
    s.modeOverwrite = Choice(o.overwrite, {"ask", "never", "always", "newer", "older"});
    if (!host.interactive && CodeAs<ExistingItemRule>(s.modeOverwrite) == ExistingItemRule::Ask)
        s.modeOverwrite = StoredCode(ExistingItemRule::Never); // unattended: never overwrite
    s.restoreFileTime = o.fileTime == "now" ? 1 : 0;
    s.wipeOnSuccess = o.wipe ? 1 : 0;
    s.wipePasses = o.passes;
    s.writeZerosAtLastPass = o.noZeros ? 0 : 1;
    s.wipeHardLinks = o.hardLinks ? 1 : 0;
    s.loggingLevel = 0;
    s.temporaryFolder = settings.decryption.temporaryFolder;

    std::vector<std::string> containers;
    for (const std::string& c : o.containers) {
        std::string full = std::filesystem::absolute(c, ec).lexically_normal().string();
        if (int err = Unreadable(full)) {
            host.Print("error: " + c + ": " + std::strerror(err));
            return kExitFailed;
        }
        const int kind = ClassifyContainer(full).kind;
        if (kind == kKindUnknown) {
            host.Print("error: " + c + " is not a container this program can read");
            return kExitFailed;
        }
        containers.push_back(full);
    }
    // No entry list, no names kept: nothing here shows them, and a container of a million
    // entries is decrypted in the memory of one.
    std::optional<DecryptionPlan> plan =
        PlanDecryptionAsRead(host, containers, s.createFolder, o.only);
    if (!plan)
        return ExitFor(false);

    // A key file's key depends on its length: by default that of the first enciphered entry
    // (Triple-DES counted with three keys unless --key-length says otherwise).
    std::size_t keyBytes = plan->keyBytes;
    if (common.key.length)
        keyBytes = common.key.length;
    JobRun run(host, JobKind::Decrypt, 0, settings.decryption.threadLevel, s.confirmCancel,
               nullptr);
    JobContext& ctx = run.context();
    ctx.threads = o.threads;
    if (keyBytes) {
        // Text keys fill every length alike, so the longest serves every entry.
        std::size_t n = common.key.keyFile.empty() ? 56 : keyBytes;
        std::optional<SecretBytes> key = ObtainKey(host, common.key, n, false);
        if (!key)
            return kExitUsage;
        ctx.key = std::move(*key);
    }
    for (const std::string& name : plan->unmatched)
        host.AddWarningLine(name + ": no entry of that name, nothing restored for it");
    bool ok = RunJob(host, run, common.quiet,
                     [&](JobContext& c) { return DecryptContainers(c, *plan, s); });
    return ExitAfter(host, run.context(), ok);
}

int List(const CommonOptions& common, const std::vector<std::string>& containers, bool json) {
    TerminalHost host;
    SetupHost(host, common);
    int result = kExitOk;
    if (json)
        std::cout << "[";
    bool first = true;
    for (const std::string& c : containers) {
        if (int err = Unreadable(c)) {
            host.Print("error: " + c + ": " + std::strerror(err));
            result = kExitFailed;
            continue;
        }
        // Each entry is printed as it is read: no list of them is kept.
        auto print = [&](const ArcEntry& e) {
            // The name decrypting gives the entry, always UTF-8.
            const std::string name = NativeEntryName(e.name);
            if (json) {
                // JSON is UTF-8: a path that is not is read as decrypting reads such names.
                auto quote = [](const std::string& s) {
                    std::string q = "\"";
                    for (unsigned char ch : IsValidUtf8(s) ? s : Windows1252ToUtf8(s)) {
                        if (ch == '"' || ch == '\\')
                            q += '\\', q += static_cast<char>(ch);
                        else if (ch < 0x20) {
                            char buf[8];
                            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                            q += buf;
                        } else
                            q += static_cast<char>(ch);
                    }
                    return q + "\"";
                };
                std::cout << (first ? "" : ",") << "\n  {\"container\": " << quote(c)
                          << ", \"name\": " << quote(name)
                          << ", \"modified\": " << quote(e.dateText)
                          << ", \"size\": " << e.originalSize << ", \"stored\": " << e.storedSize
                          << ", \"crc\": " << quote(e.checkValueText)
                          << ", \"encryption\": " << quote(e.encryptionText)
                          << ", \"compression\": " << quote(e.compressionText) << "}";
                first = false;
            } else {
                std::printf("%-40s %s %12u %12u %s %-9s %s\n", EscapeForTerminal(name).c_str(),
                            e.dateText.c_str(), e.originalSize, e.storedSize,
                            e.checkValueText.c_str(), e.encryptionText.c_str(),
                            e.compressionText.c_str());
            }
        };
        if (!ForEachArcEntry(host, c, print)) {
            if (GetLastErrorNumber() == 0)
                host.Print("error: " + c + " is not a container this program can read");
            result = ExitFor(false);
            continue;
        }
    }
    if (json)
        std::cout << "\n]\n";
    return result;
}

int Verify(const CommonOptions& common, const std::vector<std::string>& containers) {
    TerminalHost host;
    SetupHost(host, common);
    Defaults();
    JobCounters counters;
    JobContext ctx{host, counters};
    bool keyRead = false;
    for (const std::string& c : containers) {
        if (int err = Unreadable(c)) {
            host.Print("error: " + c + ": " + std::strerror(err));
            return kExitFailed;
        }
        // The headers are read once before the data only to learn whether a key is needed; no
        // list of them is kept.
        bool needsKey = false;
        if (!ForEachArcEntry(host, c, [&](const ArcEntry& e) {
                needsKey = needsKey || e.encryptionType != 0;
            })) {
            if (GetLastErrorNumber() == 0)
                host.Print("error: " + c + " is not a container this program can read");
            return ExitFor(false);
        }
        if (needsKey && !keyRead) {
            std::optional<SecretBytes> key = ObtainKey(host, common.key, 56, false);
            if (!key)
                return kExitUsage;
            ctx.key = std::move(*key);
            keyRead = true;
        }
        bool ok = VerifyContainer(ctx, c, [&](const EntryHeader& h, bool good) {
            std::cout << (good ? "ok      " : "FAILED  ") << EscapeForTerminal(c) << ": "
                      << EscapeForTerminal(NativeEntryName(h.name)) << '\n';
        });
        if (!ok)
            return ExitFor(false);
    }
    return kExitOk;
}

int Wipe(const CommonOptions& common, const WipeOptions& o) {
    TerminalHost host;
    SetupHost(host, common);
    host.assumeYes = o.yes;
    Settings& settings = Defaults();
    WipeSettings s = settings.wipe;
    s.wipePasses = o.passes;
    s.writeZerosAtLastPass = o.noZeros ? 0 : 1;
    s.wipeSubfolder = o.keepFolders ? 1 : 0;
    s.wipeHardLinks = o.hardLinks ? 1 : 0;
    s.confirmWipe = o.yes ? 0 : 1;
    s.loggingLevel = 0;
    if (!o.yes && !host.interactive) {
        host.Print("error: wiping without a terminal needs --yes");
        return kExitUsage;
    }
    FileList selection;
    for (const std::string& p : o.paths)
        if (!SelectPath(host, p, selection, o.recurse, "", true))
            return kExitUsage;
    JobRun run(host, JobKind::Wipe, 0, s.threadLevel, s.confirmCancel, nullptr);
    std::uint64_t bytes = 0;
    for (const FileListItem& item : selection)
        bytes += static_cast<std::uint32_t>(item.size);
    run.counters().bytesTotal = bytes;
    bool ok =
        RunJob(host, run, common.quiet, [&](JobContext& c) { return WipeJob(c, selection, s); });
    return ExitAfter(host, run.context(), ok);
}

int KeyFileCreate(const CommonOptions& common, const std::string& file, const std::string& data,
                  std::uint64_t count, bool replace) {
    TerminalHost host;
    SetupHost(host, common);
    Defaults();
    std::optional<SecretBytes> key = ObtainKey(host, common.key, 8, false);
    if (!key)
        return kExitUsage;
    const std::string_view keyText(reinterpret_cast<const char*>(key->data()), key->size());
    bool ok = CreateKeyFile(host, file, data, keyText, "", count,
                            replace ? KeyFileTarget::Replace : KeyFileTarget::New);
    if (ok)
        return kExitOk;
    // As with an existing container: unattended, only a flag says an old file may go.
    if (GetLastErrorNumber() == text::kErrKeyFileExists) {
        host.Print("error: add --replace to replace " + file);
        return kExitUsage;
    }
    // A data file that cannot be read is no sign of a wrong key or damaged data.
    return Interrupted() || GetLastErrorNumber() == kUserAbort ? kExitAborted : kExitFailed;
}

int KeyFileGet(const CommonOptions& common, const std::string& file, std::uint64_t number,
               std::size_t length) {
    TerminalHost host;
    SetupHost(host, common);
    auto key = GetKeyFilePassword(host, file, number, length);
    if (!key) {
        // The engine has said why it could not read the file; a key past its end it leaves to us.
        if (GetLastErrorNumber() == 0)
            host.Print("error: " + file + " holds no key number " + std::to_string(number) +
                       " of " + std::to_string(length) + " bytes (it holds " +
                       std::to_string(KeyFileKeyCount(file, length)) + ")");
        return kExitFailed;
    }
    std::cout << key->view() << '\n';
    return kExitOk;
}

} // namespace vaultine::cli
