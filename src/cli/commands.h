#pragma once
// The command-line tool's commands over the engine.
#include "core/crypto/cipher_table.h"
#include "term/exit_codes.h"
#include "term/key_input.h"
#include "term/terminal_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vaultine::cli {

struct CommonOptions {
    bool quiet = false;
    bool verbose = false;
    KeyOptions key;
};

struct EncryptOptions {
    std::vector<std::string> paths;
    std::string output;
    bool perFile = false;
    std::string extension = "vaulx";
    std::string cipher = kEncryptionTypeNames[kEncBlowfish];
    std::string mode = kCipherModeNames[kModeCbc];
    std::string order = kCipherOrderNames[kOrderEee];
    bool noCompress = false;
    unsigned threads = 0; // 0: one per core
    bool sfx = false;
    std::string sfxFor = "linux";
    std::string ivText, ivHex;
    std::string onExists = "ask";
    std::string replace = "ask";
    bool mixedKeys = false;
    bool wipe = false;
    std::uint32_t passes = 3;
    bool noZeros = false;
    bool hardLinks = false;
    bool recurse = false;
    std::string filter;
    std::string listFile;
};

struct DecryptOptions {
    std::vector<std::string> containers;
    std::string to;
    std::string restore = "minimal";
    std::string overwrite = "ask";
    std::string fileTime = "keep";
    std::vector<std::string> only;
    unsigned threads = 0; // 0: one per core
    bool wipe = false;
    std::uint32_t passes = 3;
    bool noZeros = false;
    bool hardLinks = false;
};

struct WipeOptions {
    std::vector<std::string> paths;
    std::uint32_t passes = 3;
    bool noZeros = false;
    bool hardLinks = false;
    bool keepFolders = false;
    bool recurse = false;
    bool yes = false;
};

int Encrypt(const CommonOptions& common, const EncryptOptions& o);
int Decrypt(const CommonOptions& common, const DecryptOptions& o);
int List(const CommonOptions& common, const std::vector<std::string>& containers, bool json);
int Verify(const CommonOptions& common, const std::vector<std::string>& containers);
int Wipe(const CommonOptions& common, const WipeOptions& o);
// `count` is 1 to kMaxKeyFileKeys (the option's check). An existing key file is replaced only
// with `replace`, a read-only one never.
int KeyFileCreate(const CommonOptions& common, const std::string& file, const std::string& data,
                  std::uint64_t count, bool replace);
int KeyFileGet(const CommonOptions& common, const std::string& file, std::uint64_t number,
               std::size_t length);

// The stored settings to a registry file (only the protected keys unless `all`), and a registry
// file's settings into the store.
int ExportSettings(const CommonOptions& common, const std::string& file, bool all);
int ImportSettings(const CommonOptions& common, const std::string& file);

// Ctrl+C sets the engine's abort request; the current entry then writes no output.
void InstallInterruptHandler();
bool Interrupted();

} // namespace vaultine::cli
