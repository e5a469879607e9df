/*
 * Carries out a login password change from the typed fields to the store, the running state and
 * the log. The checks run in order: old password, rules for the new one, confirmation; the first
 * that fails ends the change with a message and the field to focus. Then the stored keys are
 * re-protected, and after that succeeds the application state takes the new login key.
 */
#include "core/config/login_change.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/config/settings_store.h"
#include "core/host/host.h"
#include "core/io/date_text.h"
#include "core/io/failure.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <ctime>

namespace vaultine {

namespace {

constexpr std::string_view kHandler = "OnChange";

LoginChangeResult Refuse(Host& host, LoginChangeField focus, const std::string& message) {
    host.ShowError("OnChange()", message);
    return {false, focus};
}

// "%s : About changing the login key" takes the date and time of the change.
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return GetShortDateText(local) + " " + time;
}

} // namespace

LoginChangeResult ChangeLoginPassword(Host& host, AppState& app, std::string_view oldPassword,
                                      std::string_view newPassword, std::string_view confirmation,
                                      const PasswordRules& rules) {
    std::optional<std::string> stored = ReadStoredLoginCheck(host);
    if (!stored)
        return {}; // the store has said why
    std::string oldKey = LoginKeyFromPassword(oldPassword);
    if (!IsLoginKey(oldKey, *stored)) {
        ClearSecret(oldKey);
        return Refuse(host, LoginChangeField::OldPassword,
                      std::string(text::LoadString(text::kErrWrongLoginKey)));
    }
    if (std::string message = PasswordRuleMessage(kHandler, newPassword, rules); !message.empty()) {
        ClearSecret(oldKey);
        return Refuse(host, LoginChangeField::NewPassword, message);
    }
    // Compares what the login key is made from: two entries that differ first at byte 33 count as
    // equal.
    if (newPassword.substr(0, kMaxPasswordLength) != confirmation.substr(0, kMaxPasswordLength)) {
        ClearSecret(oldKey);
        return Refuse(host, LoginChangeField::Confirmation,
                      FormatFailure(kHandler, text::kErrKeysNotSame, {}));
    }
    std::string newKey = LoginKeyFromPassword(newPassword);
    FileLog* log = app.programLog.get();
    // Common exit once both keys exist: it wipes the local copies, while the copy given to the
    // application state stays.
    auto done = [&](bool changed) {
        ClearSecret(oldKey);
        ClearSecret(newKey);
        return LoginChangeResult{changed, LoginChangeField::None};
    };
    if (log) {
        AddMsgToLog(host, log, text::FormatString(text::kStrLogAboutChangingLoginKey, {NowText()}));
        AddMsgToLog(host, log, text::LoadString(text::kStrOldKeys));
        // The old values are logged before anything is changed, so a failure here ends the attempt
        // with the old password still valid.
        if (!LogStoredKeys(host, log))
            return done(false);
    }
    if (!ReprotectStoredKeys(host, oldKey, newKey))
        return done(false);
    // Set after the store has been updated; the other order would leave the session with a key
    // that does not match the stored values if the update failed.
    app.loginKey = newKey;
    app.loggedIn = true;
    if (std::optional<std::string> check = LoginCheckValue(newKey))
        app.current.passwords.loginKey = *check;
    if (log) {
        AddMsgToLog(host, log, text::LoadString(text::kStrNewKeys));
        // By now the new key is in force, so a failure to log still reports the change as made,
        // though without the closing message.
        if (!LogStoredKeys(host, log))
            return done(true);
    }
    host.ShowInfo("Info", text::LoadString(text::kStrLoginKeyChanged));
    return done(true);
}

} // namespace vaultine
