#pragma once
// Files the program is given on its command line or by the file manager: containers and
// self-extracting files go to the Decryption Wizard, everything else to the Encryption Wizard.
#include "gui/app/program_arguments.h"

#include <QStringList>

class QWidget;

namespace vaultine::gui {

struct FileRouting {
    QStringList decrypt; // containers, self-extracting and legacy files
    QStringList encrypt; // any other file or folder
    QStringList missing; // names that lead nowhere
    QStringList refused; // asked to be decrypted, but no container
};

// Sorts the files by what opens them, or as `route` asks; names become absolute.
FileRouting RouteFiles(const QStringList& files, FileRoute route = FileRoute::ByKind);

// The one way in for given files: names that lead nowhere (and files asked to be decrypted that
// are no containers) are shown, then the Decryption Wizard opens with the containers, chosen, and
// the Encryption Wizard with everything else.
void OpenFiles(QWidget* owner, const QStringList& files, FileRoute route = FileRoute::ByKind);

} // namespace vaultine::gui
