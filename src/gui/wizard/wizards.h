#pragma once
// The three wizards, from their first page to the run page.
#include <QStringList>

class QWidget;

namespace vaultine::gui {

// Each returns when its chain of pages has closed. `given` are taken into the first page as if
// they had been dropped on it.
void RunEncryptionWizard(QWidget* owner, const QStringList& given = {});
void RunDecryptionWizard(QWidget* owner, const QStringList& given = {});
void RunWipeWizard(QWidget* owner);

} // namespace vaultine::gui
