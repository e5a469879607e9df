#include "gui/app/program.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/config/settings_store.h"
#include "gui/app/gui_host.h"
#include "gui/app/main_window.h"
#include "gui/ui/login_dialogs.h"

#include <QApplication>
#include <QFile>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vaultine::gui {

LoginPrompts DialogPrompts() {
    LoginPrompts p;
    p.choose = [](QWidget* owner) {
        // The length rule comes from the defaults; the non-letter rule from the current settings,
        // which are still empty at the first run, so it is off then.
        const Settings& d = App().defaults;
        PasswordRules rules{d.passwords.needsMinLen != 0, d.passwords.minKeyLen, false, 0};
        return ChooseLoginPassword(owner, rules);
    };
    p.login = [](QWidget* owner, const std::string& check) {
        return AskLoginPassword(owner, check);
    };
    return p;
}

std::optional<Program> StartProgram(const std::string& commandLine, const LoginPrompts& prompts) {
    Program program;
    program.window = std::make_unique<MainWindow>();
    program.host = std::make_unique<GuiHost>(program.window.get());
    program.window->show();
    AppState& app = App();
    // Mail goes through a sendmail-compatible program; downloads have no service yet.
    app.mailAvailable = ::access("/usr/sbin/sendmail", X_OK) == 0;
    app.internetAvailable = false;
    if (!PrepareApplication(app, commandLine))
        return std::nullopt;
    QFile icon(":/icons/vaultine.svg");
    if (icon.open(QIODevice::ReadOnly))
        app.programIcon = icon.readAll().toStdString();
    GuiHost& host = *program.host;
    QWidget* owner = program.window.get();
    if (!InitUser(host, app,
                  [&] { return FirstRunSetup(host, app, [&] { return prompts.choose(owner); }); }))
        return std::nullopt;
    if (!LoginAndLoadSettings(
            host, app, [&](const std::string& check) { return prompts.login(owner, check); }))
        return std::nullopt;
    if (!OpenProgramLog(host, app))
        return std::nullopt;
    if (app.loggedIn)
        LogStoredKeys(host, app.programLog.get());
    program.window->InitTabPages();
    program.window->onExit = [&host = *program.host] { ShutdownProgram(host); };
    return program;
}

void ShutdownProgram(GuiHost& host) {
    AppState& app = App();
    CloseProgramLog(host, app, [&host](LogKind kind, const std::string& name) {
        SaveRegValue(host, RegRoot::App, kind == LogKind::ProgramLog ? "General" : "Decryption",
                     kind == LogKind::ProgramLog ? "LogFile" : "ListFile", RegString(name));
    });
}

int RunProgram(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(platform && *platform) && !(display && *display) && !(wayland && *wayland)) {
        std::fputs("vaultine: no display to show the program on (DISPLAY and WAYLAND_DISPLAY are "
                   "unset); the command-line tool vaultine-cli works without one\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(i > 1 ? " " : "") + argv[i];
    std::optional<Program> program = StartProgram(commandLine, DialogPrompts());
    if (!program)
        return 0; // a failed start ends the program; its step has said why
    return application.exec();
}

} // namespace vaultine::gui
