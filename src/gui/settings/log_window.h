#pragma once
// The log file shown to the user: in the desktop's viewer for its type where the desktop has
// one, else in a read-only window of the program's own that searches (Ctrl+F) and follows the
// end of the file as it grows.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace vaultine::gui {

// Opens a file in the desktop's program for it; false when there is none.
using DesktopOpener = std::function<bool(const QUrl&)>;

// Shows `file`: `open` first, the own viewer (modal over `owner`) when that fails. A file that
// cannot be read is said in a message instead; one that does not exist yet shows empty until it
// appears.
void ShowLogFile(QWidget* owner, const QString& file, const DesktopOpener& open = {});

} // namespace vaultine::gui
