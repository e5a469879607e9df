#include "gui/base/dialog.h"

#include "core/text/string_ids.h"
#include "gui/base/about_box.h"
#include "gui/base/help_window.h"
#include "gui/base/texts.h"

#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

namespace vaultine::gui {

void AddAboutItem(QMenu& menu, QWidget* owner) {
    menu.addAction(S(text::kStrAbout), owner, [owner] { ShowAboutBox(owner); });
}

void AddAboutAndHelpItems(QMenu& menu, QWidget* owner, int context) {
    AddAboutItem(menu, owner);
    menu.addAction(S(text::kStrHelp), owner, [owner, context] { ShowHelp(owner, context); });
}

Dialog::Dialog(QWidget* owner, int helpContext) : QDialog(owner), helpContext_(helpContext) {
    // F1 anywhere in the window; the key press below takes it when the window is not the active
    // one (a key sent to it directly).
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(key, &QShortcut::activated, this, [this] { ShowHelp(this, this->helpContext()); });
}

void Dialog::AddAboutAndHelp(QMenu& menu) {
    AddAboutItem(menu, this);
    menu.addAction(S(text::kStrHelp), this, [this] { ShowHelp(this, helpContext()); });
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelp(this, helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vaultine::gui
