#pragma once
// Files the program is given on its command line or by the file manager: containers and
// self-extracting files go to the Decryption Wizard, everything else to the Encryption Wizard.
#include <QStringList>

class QWidget;

namespace vaultine::gui {

struct FileRouting {
    QStringList decrypt; // containers, self-extracting and legacy files
    QStringList encrypt; // any other file or folder
    QStringList missing; // names that lead nowhere
};

// Sorts the files by what opens them; names become absolute.
FileRouting RouteFiles(const QStringList& files);

// The one way in for given files: names that lead nowhere are shown, then the Decryption Wizard
// opens with the containers and the Encryption Wizard with everything else.
void OpenFiles(QWidget* owner, const QStringList& files);

} // namespace vaultine::gui
