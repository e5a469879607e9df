#pragma once
// The per-user registry branch, kept as one registry-text file under
// $XDG_CONFIG_HOME/Holmcrest/Vaultine/ (folder 0700, file 0600). A key handle reads a snapshot;
// its writes reach the file on flush or close, which re-reads the file under an exclusive lock,
// applies them and replaces the file whole (temporary file, fsync, rename), so a reader never
// sees half a file and two running copies never lose each other's values.
#include "core/config/registry_file.h"

#include <functional>
#include <string>
#include <string_view>

namespace vaultine {

class Host;
struct AppState;

inline constexpr const char* kMakerName = "Holmcrest";
inline constexpr const char* kProductName = "Vaultine";

enum class RegRoot { App = 0, ClassesRoot = 1 };

struct RegKey {
    RegRoot root = RegRoot::App;
    std::string path;        // the key's full path in the file
    std::string displayPath; // the path messages name ("Software\...\CurrentVersion\General")
    RegValues snapshot;      // values when opened, with this handle's writes applied
    RegValues pending;       // writes not yet flushed
    bool created = false;    // the key must exist after the next flush
    bool open = false;
};

// The folder and file of the store; empty when the user has no home folder (see GetHomeFolder),
// and then every write fails.
std::string RegistryFolder();
std::string RegistryFilePath();

// "Software\Holmcrest\Vaultine\CurrentVersion" and the key path of a section under it.
std::string BranchPath();
std::string SectionKeyPath(std::string_view section);

// Creates or opens section `name` of the branch (or key `name` under the classes root).
bool CreateRegKey(Host& host, RegKey& key, RegRoot root, std::string_view name);
// Writes one value into an open key; an empty name writes the key's default value.
bool SetRegValue(Host& host, RegKey& key, std::string_view valueName, const RegData& data);
// Opens an existing section of the branch for reading.
bool OpenRegKey(Host& host, RegKey& key, std::string_view section);
// Reads one value; fails like a missing value when its type differs from `expectedType` or it
// is longer than `bufferSize`.
bool QueryRegValue(Host& host, const RegKey& key, std::string_view valueName,
                   std::uint32_t expectedType, std::uint32_t bufferSize, RegData& out);
// Writes the key's pending values to the file.
bool FlushRegKey(Host& host, RegKey& key);
// Flushes and closes the key.
bool CloseRegKey(Host& host, RegKey& key);
// Create, set, flush and close in one step.
bool SaveRegValue(Host& host, RegRoot root, std::string_view section, std::string_view valueName,
                  const RegData& data);

// Whole-file access for export and import. Readers need no lock.
RegKeys ReadRegistryKeys();
// Applies `change` to the keys under the exclusive lock and writes the file; returns 0 or errno.
int UpdateRegistryKeys(const std::function<void(RegKeys&)>& change);

// Holds the exclusive lock of the store (the per-user set-up mutex); re-entrant in a process.
class StoreLock {
  public:
    StoreLock();
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool locked() const { return locked_; }

  private:
    bool locked_ = false;
};

// The installation check: under the per-user lock, reads "Installed" of "UnInstall"; when it is
// missing, marks a first run and calls `firstRunSetup`. Fails when the set-up fails, and when
// the lock cannot be had (reported when the user has no home folder).
bool InitUser(Host& host, AppState& app, const std::function<bool()>& firstRunSetup);

// Whether the program runs with administrator rights (root). Per-user registration needs none.
bool IsAdministrator();

} // namespace vaultine
