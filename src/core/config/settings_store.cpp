/*
 * Moves settings between memory and the registry-style store, and ties loading them to a password
 * login. StoredValue and ApplyStoredValue convert one field each way, driven by its schema entry,
 * and the loops over sections and names build on them. First run computes a check value from the
 * new password and writes the defaults. Later logins confirm a password against that value, put it
 * in app.loginKey, and only then load, because the stored keys are unprotected with it. Until a
 * login succeeds, and again after logging out, app.current holds the defaults.
 */
#include "core/config/settings_store.h"

#include "core/config/app_state.h"
#include "core/config/file_type.h"
#include "core/config/key_set.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/byte_order.h"
#include "core/io/last_error.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vaultine {

namespace {

// Where a walk departs from the table order: the names that move, in their new order, and the
// name they go before (none: the end).
struct Reorder {
    std::string_view section;
    FieldOrder order;
    // Each name must be a value of `section` and appear once: the walk removes it from the list
    // and does not check that it was found.
    std::vector<std::string_view> moved;
    std::string_view before;
};

// Entries for the same section and order are applied from top to bottom, each to the result of the
// one before. In the General view, "Limit LogFile Size" first moves ahead of "Maximal LogFile
// Size", then the six texts go ahead of "Limit LogFile Size", so swapping the two entries would
// change the outcome.
const std::vector<Reorder>& Reorders() {
    static const std::vector<Reorder> reorders = {
        {kSectionGeneral, FieldOrder::FirstRun, {"KeyFile"}, "LogFile"},
        {kSectionDecryption, FieldOrder::FirstRun, {"Add Folder", "Temporary Folder"}, "ListFile"},
        {kSectionFilterDate, FieldOrder::Load, {"Month", "Day"}, "From"},
        // The registry view lists the numbers of a section before its texts, in the order the
        // program has always shown them.
        {kSectionGeneral, FieldOrder::View, {"Limit LogFile Size"}, "Maximal LogFile Size"},
        {kSectionGeneral,
         FieldOrder::View,
         {"Mail Program", "Mail Sender", "Update Server", "Home Page", "Order Address",
          "Report Address"},
         "Limit LogFile Size"},
        {kSectionEncryption,
         FieldOrder::View,
         {"Extension Name", "Archive Name", "Add Folder", "Temporary Folder", "ListFile"},
         {}},
        {kSectionDecryption,
         FieldOrder::View,
         {"Output Folder", "ListFile", "Add Folder", "Temporary Folder"},
         {}},
        {kSectionWipe, FieldOrder::View, {"Confirm Cancel"}, "Recurse SubFolder"},
        {kSectionWipe, FieldOrder::View, {"ListFile", "Add Folder"}, {}},
        {kSectionFilterName, FieldOrder::View, {"Name"}, {}},
        {kSectionPasswords, FieldOrder::View, {"Login Key"}, "Needs min Len"},
        {kSectionPasswords, FieldOrder::View, {"BF   IV"}, {}},
    };
    return reorders;
}

// The index into passwords.keys, or -1 for a field that is not a stored key. The keys are the
// kStoredKeyCount entries from position 5 of the Passwords section, so adding or moving a schema
// entry before them shifts this mapping. Entries are compared by address, so `field` must be the
// schema's own entry and not a copy.
int StoredKeyIndex(const SettingField& field) {
    auto fields = SectionFields(kSectionPasswords);
    for (int i = 0; i < kStoredKeyCount; ++i)
        if (&fields[5 + i] == &field)
            return i;
    return -1;
}

// A loaded number the program cannot act on (a hand-edited store, an imported file) would send the
// engine down a branch it does not have; the field takes its default and the log says so.
void KeepInRange(Host& host, AppState& app, const SettingField& field) {
    // `ref` holds a pointer into app.current, so writing through `number` changes the loaded
    // settings; the stored value stays as it is.
    FieldRef ref = field.Get(app.current);
    std::uint32_t** number = std::get_if<std::uint32_t*>(&ref);
    if (!number || field.Accepts(**number))
        return;
    const std::uint32_t fallback =
        *std::get<const std::uint32_t*>(field.Get(std::as_const(app.defaults)));
    // Logged before the assignment, because the line quotes the rejected number as well as its
    // replacement.
    AddProgramLogLine(host,
                      text::FormatString(text::kStrSettingOutOfRange,
                                         {field.section, field.valueName, **number, fallback}));
    **number = fallback;
}

} // namespace

// Starts from table order and applies the matching Reorders. The pointers refer to the schema
// entries themselves, which StoredKeyIndex relies on.
std::vector<const SettingField*> SectionFieldsInOrder(std::string_view section, FieldOrder order) {
    std::vector<const SettingField*> out;
    for (const SettingField& f : SectionFields(section))
        out.push_back(&f);
    for (const Reorder& r : Reorders()) {
        if (r.section != section || r.order != order)
            continue;
        std::vector<const SettingField*> moved;
        for (std::string_view name : r.moved) {
            auto it = std::find_if(out.begin(), out.end(),
                                   [&](const SettingField* f) { return f->valueName == name; });
            moved.push_back(*it);
            out.erase(it);
        }
        // Looked up only after the moved names are out, since erasing shifts positions. An empty
        // `before` matches no value name, so the search gives the end and the names are appended.
        auto at = std::find_if(out.begin(), out.end(),
                               [&](const SettingField* f) { return f->valueName == r.before; });
        out.insert(at, moved.begin(), moved.end());
    }
    return out;
}

RegData StoredValue(const SettingField& field, const Settings& s) {
    ConstFieldRef ref = field.Get(s);
    if (auto* n = std::get_if<const std::uint32_t*>(&ref))
        return RegDword(**n);
    if (auto* t = std::get_if<const SystemTime*>(&ref)) {
        const SystemTime& st = **t;
        // The word order is the layout of SYSTEMTIME, with the day of the week ahead of the day.
        // Each word is stored low byte first: the year 2024 (0x07E8) becomes E8 07.
        const std::uint16_t words[8] = {st.year, st.month,  st.dayOfWeek, st.day,
                                        st.hour, st.minute, st.second,    st.milliseconds};
        std::uint8_t bytes[16];
        for (int i = 0; i < 8; ++i) {
            detail::StoreLe16(bytes + 2 * i, words[i]);
        }
        return RegBinary(bytes, 16);
    }
    const std::string& text = **std::get_if<const std::string*>(&ref);
    // One byte of the size is kept for the NUL, so a path field of size 260 stores at most 259
    // characters and a longer text is cut.
    return RegString(std::string_view(text).substr(0, field.size - 1));
}

// The reverse of StoredValue. A number or time of the wrong length returns false and leaves the
// field untouched; a text is always accepted. Ranges are not checked here, LoadSettings does that
// through KeepInRange.
bool ApplyStoredValue(const SettingField& field, const RegData& data, Settings& s) {
    FieldRef ref = field.Get(s);
    if (auto* n = std::get_if<std::uint32_t*>(&ref)) {
        if (data.bytes.size() != 4)
            return false;
        **n = detail::LoadLe32(data.bytes.data());
        return true;
    }
    if (auto* t = std::get_if<SystemTime*>(&ref)) {
        if (data.bytes.size() != 16)
            return false;
        std::uint16_t w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = detail::LoadLe16(data.bytes.data() + 2 * i);
        **t = SystemTime{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
        return true;
    }
    std::string text(data.bytes.begin(), data.bytes.end());
    // The text ends at its first NUL, or at the end of the data if there is none: the four bytes
    // "abc" and NUL give a length of 3.
    text.resize(::strnlen(text.c_str(), text.size()));
    **std::get_if<std::string*>(&ref) = std::move(text);
    return true;
}

// app.loginKey must already be set, or the stored keys cannot be unprotected. Resetting first is
// what lets every skipped section or value fall back to its default. Unreadable values do not make
// the load fail; the result is true either way.
bool LoadSettings(Host& host, AppState& app) {
    ResetSettings(app.defaults, app.current);
    static constexpr std::string_view kLoadOrder[] = {
        kSectionPasswords,  kSectionGeneral,    kSectionEncryption,
        kSectionDecryption, kSectionWipe,       kSectionFilterName,
        kSectionFilterDate, kSectionFilterSize, kSectionFilterAttribute};
    for (std::string_view section : kLoadOrder) {
        RegKey key;
        if (!OpenRegKey(host, key, section))
            continue; // reported; the whole section keeps its defaults
        for (const SettingField* field : SectionFieldsInOrder(section, FieldOrder::Load)) {
            if (section == kSectionPasswords && field->valueName == "Login Key")
                continue; // read and checked by the login, not loaded
            RegData data;
            if (!QueryRegValue(host, key, field->valueName, field->regType(), field->size, data))
                continue; // reported; the field keeps its default
            int keyIndex = StoredKeyIndex(*field);
            if (keyIndex < 0) {
                if (ApplyStoredValue(*field, data, app.current))
                    KeepInRange(host, app, *field);
                continue;
            }
            // A stored key that does not unprotect stays empty, like an unreadable value.
            Settings scratch;
            // The protected form goes into a scratch copy, so app.current only ever receives the
            // unprotected key or an empty one.
            ApplyStoredValue(*field, data, scratch);
            std::optional<std::string> plain = UnprotectKey(
                app.loginKey, scratch.passwords.keys[keyIndex], CodeOfStoredKey(keyIndex));
            app.current.passwords.keys[keyIndex] = plain ? *plain : std::string();
        }
    }
    SetLastErrorNumber(0);
    return true;
}

// Returns false when the password choice is cancelled, before anything is written, or when the
// check value or a section fails. Sections closed before a failure stay stored.
bool FirstRunSetup(Host& host, AppState& app, const ChoosePassword& choosePassword) {
    std::optional<std::string> loginKey = choosePassword ? choosePassword() : std::nullopt;
    if (!loginKey) {
        host.ShowInfo(text::LoadString(text::kStrFirstRunCancelledCaption),
                      text::LoadString(text::kStrFirstRunCancelled));
        return false;
    }
    std::optional<std::string> check = LoginCheckValue(*loginKey);
    if (!check)
        return false;
    // The key is copied and the check value computed before the local copy is cleared; neither
    // could be had afterwards.
    app.loginKey = *loginKey;
    app.loggedIn = true;
    ClearSecret(*loginKey);

    Settings written = app.defaults;
    written.passwords.loginKey = *check;
    written.installed = 1;
    static constexpr std::string_view kWriteOrder[] = {
        kSectionGeneral,         kSectionEncryption, kSectionDecryption, kSectionWipe,
        kSectionPasswords,       kSectionFilterName, kSectionFilterDate, kSectionFilterSize,
        kSectionFilterAttribute, kSectionUnInstall};
    for (std::string_view section : kWriteOrder) {
        RegKey key;
        if (!CreateRegKey(host, key, RegRoot::App, section))
            return false;
        bool ok = true;
        // After the first failed write the remaining fields are skipped, but the key is still
        // closed below, because CloseRegKey is evaluated before `ok`.
        for (const SettingField* field : SectionFieldsInOrder(section, FieldOrder::FirstRun))
            ok = ok && SetRegValue(host, key, field->valueName, StoredValue(*field, written));
        // Each section reaches the file before the next is begun, so "Installed" is last.
        if (!CloseRegKey(host, key) || !ok)
            return false;
    }
    // `installed` was set only in the written copy; the running settings take the defaults plus
    // the check value.
    app.current = app.defaults;
    app.current.passwords.loginKey = *check;
    RegisterFileType(host, app.programPath, app.programIcon);
    SetLastErrorNumber(0);
    return true;
}

namespace {

// The stored "Login Key" (the check value a password is confirmed against), in `scratch`.
bool ReadLoginCheck(Host& host, Settings& scratch) {
    RegKey key;
    if (!OpenRegKey(host, key, kSectionPasswords))
        return false;
    const SettingField* field = FindSetting(kSectionPasswords, "Login Key");
    RegData stored;
    if (!QueryRegValue(host, key, field->valueName, kRegSz, field->size, stored))
        return false;
    ApplyStoredValue(*field, stored, scratch);
    return true;
}

} // namespace

// Null means the value could not be read, which differs from a stored value that is empty.
std::optional<std::string> ReadStoredLoginCheck(Host& host) {
    Settings scratch;
    if (!ReadLoginCheck(host, scratch))
        return std::nullopt;
    return scratch.passwords.loginKey;
}

// False means only that the check value could not be read. A cancelled or wrong password still
// returns true, with the defaults in place, so callers must look at app.loggedIn. On a first run
// nobody is asked again, and the loggedIn state already set decides.
bool LoginAndLoadSettings(Host& host, AppState& app, const AskLogin& login) {
    Settings scratch;
    if (!ReadLoginCheck(host, scratch))
        return false;
    if (!app.firstRun) {
        app.loggedIn = false;
        std::optional<std::string> loginKey =
            login ? login(scratch.passwords.loginKey) : std::nullopt;
        if (loginKey && IsLoginKey(*loginKey, scratch.passwords.loginKey)) {
            app.loginKey = *loginKey;
            app.loggedIn = true;
        }
        if (loginKey)
            ClearSecret(*loginKey);
    }
    if (app.loggedIn) {
        LoadSettings(host, app);
        // LoadSettings has reset this field and skips "Login Key", so the check value is put back
        // after it.
        app.current.passwords.loginKey = scratch.passwords.loginKey;
    } else {
        ResetSettings(app.defaults, app.current);
    }
    SetLastErrorNumber(0);
    return true;
}

// For a login after startup. Unlike LoginAndLoadSettings, it returns true only when logged in, and
// a cancelled or wrong password leaves the current settings as they were.
bool LoginLater(Host& host, AppState& app, const AskLogin& login) {
    if (app.loggedIn)
        return true;
    Settings scratch;
    if (!ReadLoginCheck(host, scratch))
        return false;
    std::optional<std::string> loginKey = login ? login(scratch.passwords.loginKey) : std::nullopt;
    if (!loginKey)
        return false;
    const bool confirmed = IsLoginKey(*loginKey, scratch.passwords.loginKey);
    if (confirmed) {
        app.loginKey = *loginKey;
        app.loggedIn = true;
        LoadSettings(host, app);
        app.current.passwords.loginKey = scratch.passwords.loginKey;
    }
    ClearSecret(*loginKey);
    SetLastErrorNumber(0);
    return confirmed;
}

// Values pass through their stored form, so a text too long for its field arrives cut just as it
// would after saving and loading. Unknown names are skipped.
void CopySettingValues(std::string_view section, std::span<const std::string_view> names,
                       const Settings& from, Settings& to) {
    for (std::string_view name : names)
        if (const SettingField* field = FindSetting(section, name))
            ApplyStoredValue(*field, StoredValue(*field, from), to);
}

// Stops at the first unknown name or failed save; values saved before that stay stored.
// StoredValue does not protect keys, so for those `from` must already hold the protected form that
// LoadSettings expects.
bool StoreSettingValues(Host& host, std::string_view section,
                        std::span<const std::string_view> names, const Settings& from) {
    for (std::string_view name : names) {
        const SettingField* field = FindSetting(section, name);
        if (!field ||
            !SaveRegValue(host, RegRoot::App, section, field->valueName, StoredValue(*field, from)))
            return false;
    }
    return true;
}

void LogOut(AppState& app) {
    app.loggedIn = false;
    // Wiped before clear(), which only sets the length to zero and would leave the characters in
    // the buffer. The reset then replaces the unprotected keys in app.current.
    ClearSecret(app.loginKey);
    app.loginKey.clear();
    ResetSettings(app.defaults, app.current);
}

} // namespace vaultine
