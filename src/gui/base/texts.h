#pragma once
// The string table as the windows use it: texts, the parts of a list text (combo box entries,
// file dialog filters), and filled-in formats.
#include "core/text/format.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string_view>

namespace vaultine::gui {

QString S(int number);
// The parts of a text whose parts are separated by NUL characters.
QStringList Parts(int number);
// A file dialog filter for Qt from a filter text ("Files (*.x)", "*.x", "All (*.*)", "*.*").
QString FileDialogFilter(int number);
// The text `number` filled in with `args` by the engine's checked formatter.
QString F(int number, std::initializer_list<text::FormatArg> args);
QString Q(std::string_view text);

} // namespace vaultine::gui
