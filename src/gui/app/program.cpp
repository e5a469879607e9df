/*
 * Runs the desktop program from its argument words to its exit code. RunProgram answers help and
 * version requests and checks for a display before it creates the QApplication; StartProgram then
 * runs its steps in order and gives up at the first one that reports failure. The steps share the
 * state behind App(), so later ones rely on what earlier ones put there, such as the settings and
 * the open log. Given files are opened once the event loop runs, and ShutdownProgram is tied to
 * the window's onExit.
 */
#include "gui/app/program.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/config/settings_store.h"
#include "core/log/file_log.h"
#include "core/net/download.h"
#include "core/net/mail_transport.h"
#include "core/select/add_items.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/app/focus_ring.h"
#include "gui/app/main_window.h"
#include "gui/app/open_files.h"
#include "gui/app/program_arguments.h"
#include "gui/base/gui_host.h"
#include "gui/widgets/login_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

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
    // The host is built on the window, so the window comes first. Program declares them the other
    // way round, so the window is destroyed before the host that its onExit refers to.
    program.window = std::make_unique<MainWindow>();
    program.host = std::make_unique<GuiHost>(program.window.get());
    AppState& app = App();
    if (!PrepareApplication(app, commandLine))
        return std::nullopt;
    UseStateFolderForTheLog(app);
    QFile icon(":/icons/vaultine.svg");
    if (icon.open(QIODevice::ReadOnly))
        app.programIcon = icon.readAll().toStdString();
    GuiHost& host = *program.host;
    QWidget* owner = program.window.get();
    if (!InitUser(host, app,
                  [&] { return FirstRunSetup(host, app, [&] { return prompts.choose(owner); }); }))
        return std::nullopt;
    // Has to come before the mail check below, which reads the mail program from the current
    // settings.
    if (!LoginAndLoadSettings(
            host, app, [&](const std::string& check) { return prompts.login(owner, check); }))
        return std::nullopt;
    TakeStoredFilter(app);
    // Mail goes through the mail program of the settings; downloads through libcurl.
    app.mailAvailable = MailProgramAvailable(app.current.general.mailProgram);
    app.internetAvailable = InternetAvailable();
    if (!OpenProgramLog(host, app))
        return std::nullopt;
    // Needs the log opened just above, since the keys are written to it.
    if (app.loggedIn)
        LogStoredKeys(host, app.programLog.get());
    // Shown only now, so the password dialogs of the first run and of the login do not stand in
    // front of an empty frame.
    program.window->InitTabPages();
    program.window->show();
    // The reference is to the GuiHost on the heap, not to the local Program, so it stays valid
    // when the Program is moved out to the caller.
    program.window->onExit = [&host = *program.host] { ShutdownProgram(host); };
    return program;
}

void ShutdownProgram(GuiHost& host) {
    AppState& app = App();
    // The callback stores a log's name under its own setting: the program log goes to
    // General/LogFile, any other kind to Decryption/ListFile.
    CloseProgramLog(host, app, [&host](LogKind kind, const std::string& name) {
        SaveRegValue(host, RegRoot::App, kind == LogKind::ProgramLog ? "General" : "Decryption",
                     kind == LogKind::ProgramLog ? "LogFile" : "ListFile", RegString(name));
    });
}

namespace {

// While the application object opens the display, Qt's messages are held back: a display that
// cannot be opened ends the program with one line instead of Qt's abort and its advice.
bool openingDisplay = false;
// The handler that was installed before ours; messages reach it directly or, if held, after the
// display has opened.
QtMessageHandler qtHandler = nullptr;
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
std::vector<HeldMessage> heldMessages;

// Passes messages straight on unless openingDisplay is set. While it is set, a fatal message ends
// the process here and any other is queued for RunProgram to replay.
void OpeningDisplayHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (!openingDisplay) {
        qtHandler(type, context, message);
        return;
    }
    if (type == QtFatalMsg) {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* display = std::getenv("DISPLAY");
        const std::string chosen = platform && *platform ? platform : "";
        // Picks what the error line names. With no platform chosen and DISPLAY=:1 it is ":1"; with
        // "offscreen" it is "offscreen"; with "xcb" and no DISPLAY it is empty at first and falls
        // back to "xcb".
        std::string name = chosen.starts_with("wayland") ? (wayland && *wayland ? wayland : "")
                           : chosen.empty() || chosen.starts_with("xcb") ? (display ? display : "")
                                                                         : chosen;
        if (name.empty())
            name = chosen;
        std::fprintf(stderr, "%s\n", text::FormatString(text::kStrNoDisplay, {name}).c_str());
        std::fflush(stderr);
        // Must not return, because Qt aborts after a fatal message. _Exit also skips static
        // destructors and exit handlers, which would otherwise run with the application object
        // half built.
        std::_Exit(1);
    }
    // The context's texts point into the caller's frame; keep copies.
    heldMessages.push_back(
        {type, context.file, context.function, context.category, context.line, message});
}

void PrintText(int number) {
    std::fputs(text::LoadString(number).data(), stdout);
}

} // namespace

void UseStateFolderForTheLog(AppState& app) {
    const std::string folder = DefaultLogFolder();
    if (folder.empty())
        return;
    // Errors go into ec instead of being thrown and do not stop the start; the log name is set
    // either way.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Replaces the mode on every start, so a folder that already existed also ends up open to its
    // owner alone.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // No separator is added, so the folder's name has to end with one. Defaults and current
    // settings both get the path and agree until settings are loaded.
    app.defaults.general.logFile = folder + "VAULX.LOG";
    app.current.general.logFile = app.defaults.general.logFile;
}

int RunProgram(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const ProgramArguments args = SplitProgramArguments(words);
    if (args.help) {
        PrintText(text::kStrUsage);
        return 0;
    }
    if (args.version) {
        std::printf("%s\n", VersionLine().c_str());
        return 0;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset. A platform alone is enough, so
    // QT_QPA_PLATFORM=offscreen passes without any display.
    if (!(platform && *platform) && !(display && *display) && !(wayland && *wayland)) {
        std::fputs("vaultine: no display to show the program on (DISPLAY and WAYLAND_DISPLAY are "
                   "unset); the command-line tool vaultine-cli works without one\n",
                   stderr);
        return 1;
    }
    // The handler stays installed for the whole run, but holds messages only while the flag is up,
    // which is just for the QApplication constructor.
    qtHandler = qInstallMessageHandler(OpeningDisplayHandler);
    openingDisplay = true;
    QApplication application(argc, argv);
    openingDisplay = false;
    // Replays the held messages in the order they came, calling the earlier handler directly.
    for (const HeldMessage& m : heldMessages)
        qtHandler(m.type,
                  QMessageLogContext(m.file.constData(), m.line, m.function.constData(),
                                     m.category.constData()),
                  m.text);
    heldMessages.clear();
    InstallFocusRings();
    // Declared after the application, so the window and its widgets are destroyed before the
    // QApplication they depend on.
    std::optional<Program> program = StartProgram(args.options, DialogPrompts());
    if (!program)
        return 0; // a failed start ends the program; its step has said why
    // Runs from the event loop, so message boxes and wizards open over a window that is already
    // shown. The window is the timer's context: if it is gone by then, the call is dropped.
    QTimer::singleShot(0, program->window.get(),
                       [window = program->window.get(), files = args.files, route = args.route] {
                           OpenFiles(window, files, route);
                       });
    return application.exec();
}

} // namespace vaultine::gui
