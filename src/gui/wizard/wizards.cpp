/*
 * Runs the encryption, decryption and wipe wizards through one template, in which just the type of
 * the second page differs. The session is a local of that template and both pages are handed it,
 * so it has to outlive them. Each run puts its kind into the application state and gives the
 * former one back when the pages have closed.
 */
#include "gui/wizard/wizards.h"

#include "core/config/app_state.h"
#include "gui/base/window_utils.h"
#include "gui/wizard/decrypt_pages.h"
#include "gui/wizard/encrypt_pages.h"
#include "gui/wizard/selection_page.h"
#include "gui/wizard/wipe_pages.h"
#include "gui/wizard/wizard_session.h"

namespace vaultine::gui {

namespace {

template <class SecondPage>
void RunWizard(QWidget* owner, WizardKind kind, const QStringList& given) {
    AppState& app = App();
    const WizardKind before = app.wizardKind;
    app.wizardKind = kind;
    {
        // Declared before the first page, so it is destroyed after it.
        WizardSession session(kind);
        SelectionPage first(
            session, owner,
            [&session](SelectionPage& page) {
                // Built when the first page calls back; it lives until Follow returns.
                SecondPage second(session, &page);
                return page.Follow(second);
            },
            given);
        first.exec();
    }
    app.wizardKind = before;
    ReturnFreedMemory(); // the pages and the session's lists are gone
}

} // namespace

void RunEncryptionWizard(QWidget* owner, const QStringList& given) {
    RunWizard<OutputPage>(owner, WizardKind::Encrypt, given);
}

void RunDecryptionWizard(QWidget* owner, const QStringList& given) {
    RunWizard<EntriesPage>(owner, WizardKind::Decrypt, given);
}

void RunWipeWizard(QWidget* owner) {
    RunWizard<WipeOptionsPage>(owner, WizardKind::Wipe, {});
}

} // namespace vaultine::gui
