// vaultine: the desktop program.
#include "gui/app/program.h"

int main(int argc, char** argv) {
    return vaultine::gui::RunProgram(argc, argv);
}
