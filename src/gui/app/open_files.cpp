/*
 * Sorts the given files into four lists by existence, kind and route, then acts on them. OpenFiles
 * gets the lists from RouteFiles, warns about missing and refused names first, and then starts the
 * Decryption Wizard and after it the Encryption Wizard, passing over a list that is empty.
 */
#include "gui/app/open_files.h"

#include "core/container/file_kind.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/texts.h"
#include "gui/wizard/wizards.h"

#include <QFileInfo>
#include <QMessageBox>

namespace vaultine::gui {

namespace {

// A heading and the names under it, at most ten of them.
QString Section(int heading, const QStringList& names) {
    constexpr qsizetype kShown = 10;
    QString text = S(heading);
    for (qsizetype i = 0; i < names.size() && i < kShown; ++i)
        text += "\n    " + names[i];
    // Twelve names give ten lines and a last one ending in (+2); exactly ten give no such line.
    if (names.size() > kShown)
        text += QStringLiteral("\n    \u2026 (+%1)").arg(names.size() - kShown);
    return text;
}

} // namespace

FileRouting RouteFiles(const QStringList& files, FileRoute route) {
    FileRouting routing;
    for (const QString& file : files) {
        QFileInfo info(file);
        const QString name = info.absoluteFilePath();
        // The encrypt route skips ClassifyContainer, so a container can itself be encrypted like
        // any other file. The isFile test keeps folders from being classified, so a folder on the
        // decrypt route ends up refused.
        const bool container = route != FileRoute::Encrypt && info.isFile() &&
                               ClassifyContainer(name.toStdString()).kind != 0;
        if (!info.exists())
            routing.missing << name;
        else if (container)
            routing.decrypt << name;
        else if (route == FileRoute::Decrypt)
            routing.refused << name;
        else
            routing.encrypt << name;
    }
    return routing;
}

void OpenFiles(QWidget* owner, const QStringList& files, FileRoute route) {
    if (files.isEmpty())
        return;
    const FileRouting routing = RouteFiles(files, route);
    for (const auto& [heading, names] :
         {std::pair{text::kStrFileMissing, &routing.missing},
          std::pair{text::kStrNotAContainerGiven, &routing.refused}}) {
        if (names->isEmpty())
            continue;
        QMessageBox box(QMessageBox::Warning, S(text::kStrProductName), Section(heading, *names),
                        QMessageBox::Ok, owner);
        box.exec();
    }
    if (!routing.decrypt.isEmpty())
        RunDecryptionWizard(owner, routing.decrypt);
    if (!routing.encrypt.isEmpty())
        RunEncryptionWizard(owner, routing.encrypt);
}

} // namespace vaultine::gui
