// vaultine-cli: the engine from a terminal.
#include "core/app/startup.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"Vaultine: encrypt, decrypt and wipe files from the command line.",
                 "vaultine-cli"};
    bool version = false;
    app.add_flag("--version", version, "Print the version and exit");
    app.require_subcommand(0);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (version) {
        std::cout << vaultine::VersionLine() << '\n';
        return 0;
    }
    std::cout << app.help();
    return 0;
}
