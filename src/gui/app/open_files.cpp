#include "gui/app/open_files.h"

#include "core/container/file_kind.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <QFileInfo>
#include <QMessageBox>

namespace vaultine::gui {

namespace {

QString S(int number) {
    std::string_view s = text::LoadString(number);
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// A heading and the names under it, at most ten of them.
QString Section(int heading, const QStringList& names) {
    constexpr qsizetype kShown = 10;
    QString text = S(heading);
    for (qsizetype i = 0; i < names.size() && i < kShown; ++i)
        text += "\n    " + names[i];
    if (names.size() > kShown)
        text += QStringLiteral("\n    \u2026 (+%1)").arg(names.size() - kShown);
    return text;
}

} // namespace

FileRouting RouteFiles(const QStringList& files) {
    FileRouting routing;
    for (const QString& file : files) {
        QFileInfo info(file);
        const QString name = info.absoluteFilePath();
        if (!info.exists())
            routing.missing << name;
        else if (info.isFile() && ClassifyContainer(name.toStdString()).kind != 0)
            routing.decrypt << name;
        else
            routing.encrypt << name;
    }
    return routing;
}

void OpenFiles(QWidget* owner, const QStringList& files) {
    if (files.isEmpty())
        return;
    const FileRouting routing = RouteFiles(files);
    QStringList sections;
    if (!routing.decrypt.isEmpty())
        sections << Section(text::kStrOpenWithDecryption, routing.decrypt);
    if (!routing.encrypt.isEmpty())
        sections << Section(text::kStrOpenWithEncryption, routing.encrypt);
    if (!routing.missing.isEmpty())
        sections << Section(text::kStrFileMissing, routing.missing);
    if (!routing.decrypt.isEmpty() || !routing.encrypt.isEmpty())
        sections << S(text::kStrOpenNotYet);
    QMessageBox box(routing.decrypt.isEmpty() && routing.encrypt.isEmpty()
                        ? QMessageBox::Warning
                        : QMessageBox::Information,
                    S(text::kStrProductName), sections.join("\n\n"), QMessageBox::Ok, owner);
    box.exec();
}

} // namespace vaultine::gui
