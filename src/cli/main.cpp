// vaultine-cli: the engine from a terminal.
#include "cli/commands.h"
#include "core/app/startup.h"
#include "core/config/key_file.h"
#include "core/crypto/cipher_table.h"
#include "term/core_dumps.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <iostream>
#include <span>
#include <string>
#include <vector>

using namespace vaultine::cli;
using vaultine::kCipherModeNames;
using vaultine::kCipherOrderNames;
using vaultine::kEncNone;
using vaultine::kEncryptionTypeNames;
using vaultine::kEncTripleDes;

namespace {

// A key number counts from 1; no key file this program makes holds more keys than that.
CLI::Validator KeyNumberRange() {
    // Both ends belong to the range, so 0 is refused; main can therefore read a key number of 0 as
    // "none given".
    return CLI::Range(std::int64_t{1}, static_cast<std::int64_t>(vaultine::kMaxKeyFileKeys));
}

// Every command that calls this binds the same common.key. That works because main accepts at most
// one command per run, so no two of them can write to it.
void AddKeyOptions(CLI::App* command, CommonOptions& common) {
    auto* fromStdin =
        command->add_flag("--key-stdin", common.key.fromStdin, "Read the key from standard input");
    auto* fromFd =
        command->add_option("--key-fd", common.key.fd, "Read the key from this file descriptor");
    auto* keyFile =
        command->add_option("--key-file", common.key.keyFile, "Take the key from this key file");
    // One key: a second source would be read and then silently dropped.
    fromStdin->excludes(fromFd)->excludes(keyFile);
    // CLI11 makes an exclusion hold in both directions, so these three calls cover all three pairs
    // of key sources.
    fromFd->excludes(keyFile);
    // needs() works one way only: a number without a key file is refused here, but a key file
    // without a number gets past the parser, and main checks for that after parsing.
    command->add_option("--key-number", common.key.keyNumber, "Number of the key in the key file")
        ->check(KeyNumberRange())
        ->needs(keyFile);
    // Decrypt lets a length given here override the one its plan found for the entries, which
    // matters because a key file's key depends on its length.
    command
        ->add_option("--key-length", common.key.length,
                     "Length in bytes of a key-file key (8, 16, 24 or 56)")
        ->check(CLI::IsMember({8, 16, 24, 56}))
        ->needs(keyFile);
    command->add_flag("--key-hex", common.key.hex, "The key is given as hexadecimal digits")
        ->excludes(keyFile);
}

// The options belong to the CLI::App that made them; these are plain pointers, handed back so that
// the caller can tie the options to a --wipe flag.
struct WipeOptionSet {
    CLI::Option* passes;
    CLI::Option* noZeros;
    CLI::Option* hardLinks;
};

// The references are written only when main parses the command line, so the variables behind them
// must live until then. A variable whose option is not given keeps its default.
WipeOptionSet AddWipeOptions(CLI::App* command, std::uint32_t& passes, bool& noZeros,
                             bool& hardLinks) {
    WipeOptionSet set;
    set.passes = command->add_option("--passes", passes, "Overwrite passes (1 to 10)")
                     ->check(CLI::Range(1, 10));
    set.noZeros = command->add_flag("--no-zeros", noZeros, "Do not write zeros in the last pass");
    set.hardLinks = command->add_flag(
        "--hard-links", hardLinks,
        "Also wipe files that have other names (their data goes under every name)");
    return set;
}

// Wiping options after encrypting or decrypting mean nothing without --wipe; taking them quietly
// would let a user believe they had an effect.
void WipeOptionsNeed(const WipeOptionSet& set, CLI::Option* wipe) {
    // needs() looks at whether an option was given, not at its value: "--passes 3" without --wipe
    // is refused although 3 is the default anyway.
    set.passes->needs(wipe);
    set.noZeros->needs(wipe);
    set.hardLinks->needs(wipe);
}

// "a, b or c": the help's list of the names an option takes.
std::string Alternatives(std::span<const char* const> names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With three names, the second gets ", " before it (1 + 1 is not 3) and the third " or "
        // (2 + 1 is 3), giving "a, b or c". Two names give "a or b", one stands alone, and an
        // empty list gives an empty text.
        if (i)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The accepted words come from the same tables in which Encrypt later looks up the word's position
// as its code. That lookup answers 0 for a word it does not find, so without this check a
// misspelled cipher would quietly become the table's first entry.
std::vector<std::string> NameList(std::span<const char* const> names) {
    return {names.begin(), names.end()};
}

// Options the chosen cipher has no use for are refused rather than ignored.
void CheckCipherOptions(CLI::App* encrypt, const EncryptOptions& enc, bool keyHex) {
    // This has to run after parsing, when the cipher is settled. It asks count() whether an option
    // was typed, since mode and order have defaults and their values tell nothing. count() throws
    // for a name that was never registered, so the names here must match those in main.
    const std::string none = kEncryptionTypeNames[kEncNone];
    const std::string tripleDes = kEncryptionTypeNames[kEncTripleDes];
    // The default cipher is Blowfish, so --order without any --cipher is refused too.
    if (enc.cipher != tripleDes && encrypt->count("--order"))
        throw CLI::ValidationError("--order",
                                   "applies only to Triple-DES (--cipher " + tripleDes + ")");
    if (enc.cipher == none && encrypt->count("--mode"))
        throw CLI::ValidationError("--mode", "does not apply to --cipher " + none);
    for (const char* iv : {"--iv", "--iv-hex"})
        if (enc.cipher == none && encrypt->count(iv))
            throw CLI::ValidationError(iv, "does not apply to --cipher none");
    // The flag comes in as its own argument because it is kept in the common key options, not in
    // EncryptOptions.
    if (enc.cipher == none && keyHex)
        throw CLI::ValidationError("--key-hex",
                                   "does not apply to --cipher none, which takes no key");
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ForbidCoreDumps(); // every command may come to hold a key
    CLI::App app{"Vaultine: encrypt, decrypt, list, verify and wipe files.", "vaultine-cli"};
    // None is allowed so that --version, or no argument at all, gets through. The upper limit of
    // one is what lets commands share variables and lets the chain of tests at the end pick a
    // single command.
    app.require_subcommand(0, 1);
    // CLI11 copies this setting into a subcommand when the subcommand is added, so it must come
    // before the add_subcommand calls.
    app.fallthrough(); // -q and -v may follow the command too
    CommonOptions common;
    app.add_flag("-q,--quiet", common.quiet, "No progress line and no list of outputs");
    app.add_flag("-v,--verbose", common.verbose, "Show a line for every file");
    bool version = false;
    app.add_flag("--version", version, "Print the version and exit");

    EncryptOptions enc;
    CLI::App* encrypt = app.add_subcommand("encrypt", "Encrypt files and folders");
    // Not marked as required, because --list-file may supply the paths instead; the test after
    // parsing asks for at least one of the two.
    encrypt->add_option("PATH", enc.paths, "Files and folders to encrypt");
    auto* output = encrypt->add_option("-o,--output", enc.output, "The container to write");
    auto* perFile =
        encrypt->add_flag("--per-file", enc.perFile, "One encrypted file beside each input");
    // Together with the test after parsing, this leaves exactly one of the two ways of writing
    // output.
    output->excludes(perFile);
    // Given without its dot: Encrypt puts one in, so "a.txt" with "vaulx" becomes "a.txt.vaulx".
    encrypt->add_option("--extension", enc.extension, "Extension of per-file outputs")
        ->needs(perFile);
    encrypt->add_option("--cipher", enc.cipher, Alternatives(kEncryptionTypeNames))
        ->check(CLI::IsMember(NameList(kEncryptionTypeNames)));
    encrypt->add_option("--mode", enc.mode, Alternatives(kCipherModeNames))
        ->check(CLI::IsMember(NameList(kCipherModeNames)));
    encrypt
        ->add_option("--order", enc.order, "Triple-DES order: " + Alternatives(kCipherOrderNames))
        ->check(CLI::IsMember(NameList(kCipherOrderNames)));
    encrypt->add_flag("--no-compress", enc.noCompress, "Do not compress before encrypting");
    // 0 means one thread per core but cannot be typed; leaving the option out is the way to get
    // it.
    encrypt
        ->add_option("--threads", enc.threads,
                     "Threads that compress and encrypt files at once (default: one per core)")
        ->check(CLI::Range(1u, 64u));
    auto* sfx = encrypt->add_flag("--sfx", enc.sfx, "Make the output self-extracting");
    encrypt
        ->add_option("--sfx-for", enc.sfxFor,
                     "The system the self-extracting output runs on: linux (named .run) or "
                     "windows (named .exe)")
        ->check(CLI::IsMember({"linux", "windows"}))
        ->needs(sfx);
    // Encrypt looks at the hexadecimal form first, so if both were accepted the text would be
    // dropped without a word.
    auto* ivText = encrypt->add_option("--iv", enc.ivText, "Initial vector as text (8 characters)");
    encrypt->add_option("--iv-hex", enc.ivHex, "Initial vector as 16 hexadecimal digits")
        ->excludes(ivText);
    // Encrypt repeats these words in the same order and stores the position: ask is 0, add 1, new
    // 2. A word added only here would be taken as 0, that is, ask. The same holds for the other
    // word lists written out by hand.
    encrypt->add_option("--on-exists", enc.onExists, "An existing output: ask, add or new")
        ->check(CLI::IsMember({"ask", "add", "new"}));
    encrypt
        ->add_option("--replace", enc.replace,
                     "An entry already in the container: ask, never, always, newer, older")
        ->check(CLI::IsMember({"ask", "never", "always", "newer", "older"}));
    // Encrypt's hint after a key that does not open the container names this option, so a new name
    // has to go there as well.
    encrypt->add_flag("--mixed-keys", enc.mixedKeys,
                      "Add to a container even when the key does not open the entries already in "
                      "it (the container then needs two keys)");
    auto* encryptWipe =
        encrypt->add_flag("--wipe", enc.wipe, "Wipe each input after its output is complete");
    WipeOptionsNeed(AddWipeOptions(encrypt, enc.passes, enc.noZeros, enc.hardLinks), encryptWipe);
    encrypt->add_flag("--recurse", enc.recurse, "Take the files of folders, at every level");
    // The pattern applies to files found in folders. SelectPath refuses a file named directly
    // while a filter is set, and paths from --list-file are read without it.
    encrypt->add_option("--filter", enc.filter, "Only files whose names match this pattern");
    encrypt->add_option("--list-file", enc.listFile, "Also take the paths listed in this file");
    AddKeyOptions(encrypt, common);

    DecryptOptions dec;
    CLI::App* decrypt = app.add_subcommand("decrypt", "Decrypt containers");
    decrypt->add_option("CONTAINER", dec.containers, "Containers to decrypt")->required();
    // Left out, it becomes "."; Decrypt makes the path absolute and takes off a trailing slash,
    // except from "/" itself.
    decrypt->add_option("--to", dec.to, "Output folder (default: the current folder)");
    decrypt->add_option("--restore", dec.restore, "Folders: minimal, maximal, none or complete")
        ->check(CLI::IsMember({"minimal", "maximal", "none", "complete"}));
    // When standard input is no terminal, or the key is read from it, nobody can answer, and
    // Decrypt turns ask into never.
    decrypt
        ->add_option("--overwrite", dec.overwrite,
                     "An existing file: ask, never, always, newer, older")
        ->check(CLI::IsMember({"ask", "never", "always", "newer", "older"}));
    decrypt->add_option("--file-time", dec.fileTime, "keep the stored times, or now")
        ->check(CLI::IsMember({"keep", "now"}));
    // A name that matches no entry does not stop the job: Decrypt warns about it and restores the
    // rest.
    decrypt->add_option("--only", dec.only,
                        "Only these entries (full name as listed, or file name)");
    decrypt
        ->add_option("--threads", dec.threads,
                     "Threads that decrypt and decompress files at once (default: one per core)")
        ->check(CLI::Range(1u, 64u));
    auto* decryptWipe =
        decrypt->add_flag("--wipe", dec.wipe, "Wipe each container after it was decrypted");
    WipeOptionsNeed(AddWipeOptions(decrypt, dec.passes, dec.noZeros, dec.hardLinks), decryptWipe);
    AddKeyOptions(decrypt, common);

    std::vector<std::string> listed;
    bool json = false;
    // There are no key options here, since List shows what it reads from the entries without
    // asking for a key.
    CLI::App* list = app.add_subcommand("list", "List the entries of containers");
    list->add_option("CONTAINER", listed, "Containers to list")->required();
    list->add_flag("--json", json, "Write JSON");

    std::vector<std::string> verified;
    CLI::App* verify = app.add_subcommand(
        "verify", "Decipher, decompress and check every entry without writing anything");
    verify->add_option("CONTAINER", verified, "Containers to verify")->required();
    AddKeyOptions(verify, common);

    WipeOptions wipe;
    CLI::App* wipeCmd =
        app.add_subcommand("wipe", "Overwrite files beyond recovery and delete them");
    wipeCmd->add_option("PATH", wipe.paths, "Files and folders to wipe")->required();
    // The result is dropped because wiping is the command itself, so there is no --wipe flag to
    // depend on.
    AddWipeOptions(wipeCmd, wipe.passes, wipe.noZeros, wipe.hardLinks);
    wipeCmd->add_flag("--keep-folders", wipe.keepFolders, "Keep the folders left empty");
    wipeCmd->add_flag("--recurse", wipe.recurse, "Take the files of folders, at every level");
    wipeCmd->add_flag("--yes", wipe.yes, "Do not ask before each item");

    CLI::App* keyfile = app.add_subcommand("keyfile", "Create key files and take keys from them");
    // Without this, a bare "keyfile" would match no test at the end, and would print the help and
    // report success.
    keyfile->require_subcommand(1);
    // Both keyfile subcommands write to the same path variable, which is sound because only one of
    // them can be parsed.
    std::string keyFilePath, dataFile;
    std::uint64_t count = 50000, number = 0;
    std::size_t length = 8;
    bool replaceKeyFile = false;
    CLI::App* create = keyfile->add_subcommand("create", "Create a key file from a data file");
    create->add_option("FILE", keyFilePath, "The key file to create")->required();
    create->add_option("--data", dataFile, "The data the keys are drawn from")->required();
    create->add_option("--count", count, "Number of 8-byte keys (1 to 100000000)")
        ->check(KeyNumberRange());
    create->add_flag("--replace", replaceKeyFile,
                     "Replace an existing key file (never a read-only one)");
    AddKeyOptions(create, common);
    CLI::App* get = keyfile->add_subcommand("get", "Print one key of a key file in hexadecimal");
    get->add_option("FILE", keyFilePath, "The key file")->required();
    get->add_option("--number", number, "The key's number, from 1")
        ->required()
        ->check(KeyNumberRange());
    get->add_option("--length", length, "Key length in bytes")
        ->check(CLI::IsMember({8, 16, 24, 56}));

    CLI::App* settings =
        app.add_subcommand("settings", "Export the stored settings to a file, or import them");
    settings->require_subcommand(1);
    std::string settingsFile;
    bool allSettings = false;
    CLI::App* exportCmd = settings->add_subcommand(
        "export", "Write the stored keys (with --all every stored setting) to a registry file");
    exportCmd->add_option("FILE", settingsFile, "The registry file to write")->required();
    exportCmd->add_flag("--all", allSettings, "Every stored setting, not only the keys");
    CLI::App* importCmd =
        settings->add_subcommand("import", "Merge the settings of a registry file into the store");
    importCmd->add_option("FILE", settingsFile, "The registry file to read")->required();

    try {
        // An option's own check sees only that option, so rules across several options follow
        // here. They throw ValidationError, a kind of ParseError, so that the one handler below
        // reports them like any parsing error.
        app.parse(argc, argv);
        if (encrypt->parsed() && enc.paths.empty() && enc.listFile.empty())
            throw CLI::ValidationError("encrypt", "give the paths to encrypt");
        if (encrypt->parsed() && !enc.perFile && enc.output.empty())
            throw CLI::ValidationError("encrypt", "give --output ARCHIVE or --per-file");
        if (!common.key.keyFile.empty() && common.key.keyNumber == 0)
            throw CLI::ValidationError("--key-file", "needs --key-number");
        if (encrypt->parsed())
            CheckCipherOptions(encrypt, enc, common.key.hex);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives as an exception; exit() prints the help and returns 0 for
        // it. CLI11's other codes are folded into the usage code, so callers see only the tool's
        // own exit codes.
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    // Tested before the commands, so --version wins: with a valid command beside it, only the
    // version is printed.
    if (version) {
        std::cout << vaultine::VersionLine() << '\n';
        return kExitOk;
    }
    // Installed before any command starts, so that Ctrl+C during a job asks it to stop instead of
    // killing the process. Until here the system's default handling applies.
    InstallInterruptHandler();
    if (encrypt->parsed())
        return Encrypt(common, enc);
    if (decrypt->parsed())
        return Decrypt(common, dec);
    if (list->parsed())
        return List(common, listed, json);
    if (verify->parsed())
        return Verify(common, verified);
    if (wipeCmd->parsed())
        return Wipe(common, wipe);
    // For keyfile and settings the inner subcommands are tested, as the outer ones do no work of
    // their own.
    if (create->parsed())
        return KeyFileCreate(common, keyFilePath, dataFile, count, replaceKeyFile);
    if (get->parsed())
        return KeyFileGet(common, keyFilePath, number, length);
    if (exportCmd->parsed())
        return ExportSettings(common, settingsFile, allSettings);
    if (importCmd->parsed())
        return ImportSettings(common, settingsFile);
    // Reached only when no command was given, which counts as success.
    std::cout << app.help();
    return kExitOk;
}
