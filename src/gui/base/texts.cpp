/*
 * Fetches texts from the engine's string table by number and converts them from UTF-8 to Qt
 * strings.
 */
#include "gui/base/texts.h"

#include "core/text/string_table.h"

namespace vaultine::gui {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString S(int number) {
    return Q(text::LoadString(number));
}

QStringList Parts(int number) {
    return S(number).split(QChar(u'\0'));
}

QString FileDialogFilter(int number) {
    const QStringList parts = Parts(number);
    QStringList filters;
    // Steps over description and pattern pairs; a last part without a partner is dropped, so five
    // parts give entries 0 and 2.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i]; // the description carries its patterns in parentheses
    return filters.join(QStringLiteral(";;"));
}

QString F(int number, std::initializer_list<text::FormatArg> args) {
    return Q(text::FormatText(text::LoadString(number), {args.begin(), args.size()}));
}

} // namespace vaultine::gui
