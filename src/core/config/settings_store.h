#pragma once
// Filling the current settings from the store, writing every default on the first run, and the
// start-up step that logs in and loads (or runs on the defaults).
#include "core/config/registry_file.h"
#include "core/config/settings_schema.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vaultine {

class Host;
struct AppState;

// Why a section's values are walked: loading, first-run writing and the registry view each use
// their own order.
enum class FieldOrder { Load, FirstRun, View };

// The fields of a section in the order the walk needs.
std::vector<const SettingField*> SectionFieldsInOrder(std::string_view section, FieldOrder order);

// The stored form of one field of `s` (keys in "Passwords" are written as the caller gives them).
RegData StoredValue(const SettingField& field, const Settings& s);
// Puts a stored value into the field; false when it does not fit the field's type.
bool ApplyStoredValue(const SettingField& field, const RegData& data, Settings& s);

// The values `names` of `section`, copied from one record to another (a settings page's working
// copy and the current settings).
void CopySettingValues(std::string_view section, std::span<const std::string_view> names,
                       const Settings& from, Settings& to);
// Stores the values `names` of `section` of `from`, in that order; false at the first that
// fails (reported), the values before it stored and the rest not.
bool StoreSettingValues(Host& host, std::string_view section,
                        std::span<const std::string_view> names, const Settings& from);

// Reads every stored value into `app.current`, the defaults kept for each that cannot be read;
// a number outside its field's range takes the default, with a line for the program log. The
// stored keys are unprotected under `app.loginKey`.
bool LoadSettings(Host& host, AppState& app);

// Asks for the first login password through `choosePassword` (nothing when cancelled), writes
// every default section by section and "Installed" = 1 last, then registers the file type.
using ChoosePassword = std::function<std::optional<std::string>()>; // returns the login key
bool FirstRunSetup(Host& host, AppState& app, const ChoosePassword& choosePassword);

// The stored "Login Key", the check value a password is confirmed against; nothing after the
// store reported why it could not be read.
std::optional<std::string> ReadStoredLoginCheck(Host& host);

// Reads "Login Key"; unless this run did the first-run set-up, asks `login` (which gets the
// stored check value and returns the confirmed login key, or nothing when cancelled); then loads
// the stored settings when logged in, or takes the defaults.
using AskLogin = std::function<std::optional<std::string>(const std::string& storedCheckValue)>;
bool LoginAndLoadSettings(Host& host, AppState& app, const AskLogin& login);

// Logging in later in the run (a window's "Login"): unless already logged in, asks `login` and,
// when it returns the confirmed key, marks the run logged in and reloads every stored setting.
// A cancelled or wrong login changes nothing. True when the run is logged in afterwards.
bool LoginLater(Host& host, AppState& app, const AskLogin& login);

// After the store took another login password (an import): the run is logged out, its login key
// forgotten and the current settings are the defaults, so nothing is stored under the password
// that no longer opens the stored keys; a login with the new password loads everything again.
void LogOut(AppState& app);

} // namespace vaultine
