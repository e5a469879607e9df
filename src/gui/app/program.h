#pragma once
// The desktop program's start-up and shutdown, in the order the program has always run them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace vaultine {
struct AppState;
}

namespace vaultine::gui {

class GuiHost;
class MainWindow;

// Where the password dialogs come from; tests replace them.
struct LoginPrompts {
    std::function<std::optional<std::string>(QWidget*)> choose;
    std::function<std::optional<std::string>(QWidget*, const std::string&)> login;
};
LoginPrompts DialogPrompts();

struct Program {
    std::unique_ptr<GuiHost> host;
    std::unique_ptr<MainWindow> window;
};

// Runs start-up up to the message loop: main window, command line, paths, defaults, the
// installation check (first run), login and settings, the program log, the tab pages. Nothing
// when a fatal step failed (it has shown its own message, if any).
std::optional<Program> StartProgram(const std::string& commandLine, const LoginPrompts& prompts);

// The program log's default lies in the user's state folder, not in the start folder, which is
// the home folder when the program is started from a menu. The setting keeps its meaning.
void UseStateFolderForTheLog(AppState& app);

// The shutdown steps: stop line, log merge and limit.
void ShutdownProgram(GuiHost& host);

// The whole program; returns the process's exit code.
int RunProgram(int argc, char** argv);

} // namespace vaultine::gui
