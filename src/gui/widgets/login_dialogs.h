#pragma once
// The two login password dialogs. They hand back the login key (64 hex digits), never the
// password, and clear the fields that held it.
#include "core/config/login_key.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

class QLineEdit;
class QWidget;

namespace vaultine::gui {

// A password field's text as the bytes the login key is made of.
QByteArray PasswordBytes(const QLineEdit* field);

// "Enter your Login Password": asks until the password matches `storedCheckValue` or the user
// cancels; a wrong one shows "Wrong Login Key" (caption "OnOK()") and may be tried again.
std::optional<std::string> AskLoginPassword(QWidget* owner, const std::string& storedCheckValue);

// "Please choose your Login Password": the password typed twice, checked against the rules.
std::optional<std::string> ChooseLoginPassword(QWidget* owner, const PasswordRules& rules);

} // namespace vaultine::gui

namespace vaultine::gui {
class GuiHost;
// "Login" of a page menu: asks for the login password and, once logged in, reloads every setting
// and key. True when the user is logged in afterwards.
bool LoginAndReload(GuiHost& host, QWidget* owner);
} // namespace vaultine::gui
