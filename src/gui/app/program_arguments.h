#pragma once
// The desktop program's arguments: the classic options ("d:p:l"), the files after them, and the
// two requests answered without a display.
#include <QStringList>
#include <string>

namespace vaultine::gui {

// Which wizard given files open: the one of their kind, or the one the file manager's action
// asked for ("--encrypt", "--decrypt").
enum class FileRoute { ByKind, Encrypt, Decrypt };

struct ProgramArguments {
    std::string options; // the option words, joined for the start-up's own parser
    QStringList files;   // the words after the options: files to open
    FileRoute route = FileRoute::ByKind;
    bool help = false; // -h or --help
    bool version = false;
};

// Options end as the classic parser ends them: at the first word that is no option, at "--", at
// an unknown option or after -d's value. Every word after that, except an unknown option itself,
// is a file. "--help", "-h" and "--version" are understood before the options; "--encrypt" and
// "--decrypt" end them, every word after them being a file.
ProgramArguments SplitProgramArguments(const QStringList& words);

} // namespace vaultine::gui
