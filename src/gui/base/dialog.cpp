#include "gui/base/dialog.h"

#include "core/text/string_ids.h"
#include "gui/base/about_box.h"
#include "gui/base/help_window.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QApplication>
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
    connect(key, &QShortcut::activated, this, [this] { Help(); });
}

void Dialog::Help() {
    if (helpContext() != kNoHelpContext)
        ShowHelp(this, helpContext());
}

void Dialog::setVisible(bool visible) {
    if (visible == isVisible()) {
        QDialog::setVisible(visible);
        return;
    }
    if (visible) {
        QWidget* focus = QApplication::focusWidget();
        focusBefore_ = focus && focus->window() != this ? focus : nullptr;
        QDialog::setVisible(true);
        return;
    }
    QDialog::setVisible(false);
    GiveFocusBack(focusBefore_, parentWidget());
}

void Dialog::showEvent(QShowEvent* event) {
    // Once, with the size the dialog shows at: a later showing keeps where the user put it.
    if (!placed_) {
        placed_ = true;
        CenterWindow(this, parentWidget());
    }
    QDialog::showEvent(event);
}

void Dialog::AddAboutAndHelp(QMenu& menu) {
    AddAboutItem(menu, this);
    menu.addAction(S(text::kStrHelp), this, [this] { Help(); })
        ->setEnabled(helpContext() != kNoHelpContext);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        Help();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vaultine::gui
