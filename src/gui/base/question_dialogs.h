#pragma once
// The small modal questions of the wizards and jobs. Several change, on the spot, the setting
// that decides whether they are asked again. Esc and the close box give the safe answer (no,
// skip, cancel) and leave the choice for the rest of the job as it was.
#include "core/host/host.h"

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace vaultine::gui {

// `yesByDefault` false makes No the default button, for a question whose yes loses something.
bool AskQuestion(QWidget* owner, const QString& caption, const QString& message,
                 bool yesByDefault = true);
bool AskConfirmCancel(QWidget* owner, const QString& message, std::uint32_t& confirmCancel);
bool AskReplaceItem(QWidget* owner, const ItemQuestion& q, std::uint32_t& modeReplace);
bool AskOverwriteFile(QWidget* owner, const ItemQuestion& q, std::uint32_t& modeOverwrite);
bool AskWipeItem(QWidget* owner, const ItemQuestion& q, std::uint32_t& confirmWipe);
OutputExistsAnswer AskOutputExists(QWidget* owner, const ItemQuestion& q,
                                   std::uint32_t& modeOverwrite);

// Folder browsers: the chosen folder, or nothing when cancelled. The add-folder browser's caption
// follows the wizard kind (0 encryption, 1 decryption, 2 wipe); the output-folder browser shows
// the free space of the selected folder against `needed` bytes.
std::optional<QString> BrowseAddFolder(QWidget* owner, int wizardKind, const QString& start);
std::optional<QString> BrowseOutputFolder(QWidget* owner, const QString& caption,
                                          const QString& start, std::uint64_t needed);

} // namespace vaultine::gui
