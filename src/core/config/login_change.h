#pragma once
// Changing the login password: the old password is confirmed against the stored check value, the
// new one checked against the rules and its confirmation, every stored key re-protected under the
// new login key (all or nothing), and the change written to the program log.
#include "core/config/login_key.h"

#include <string_view>

namespace vaultine {

struct AppState;
class Host;

// The field a refused change points the user at.
enum class LoginChangeField { None, OldPassword, NewPassword, Confirmation };

struct LoginChangeResult {
    bool changed = false;
    LoginChangeField focus = LoginChangeField::None; // where the refusal sends the focus
};

// The passwords as typed (bytes; only the first 32 count). A refusal is shown through the host
// with the caption "OnChange()"; success makes the new login key current and says so ("Info").
// A store that cannot be read or written stops the change with the store's own message; the
// section then still opens with the old password.
LoginChangeResult ChangeLoginPassword(Host& host, AppState& app, std::string_view oldPassword,
                                      std::string_view newPassword, std::string_view confirmation,
                                      const PasswordRules& rules);

} // namespace vaultine
