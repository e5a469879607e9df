// The Add Items dialog's keyboard: Alt and the underlined letters, and the walk of the focus
// through the filter area, the button column, the folder tree and the contents list.
#include "gui/wizard/add_items_dialog.h"

#include "gui/wizard/filter_controls.h"
#include "gui/wizard/filter_pages.h"
#include "gui/wizard/folder_tree.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace vaultine::gui {

namespace {

// Keypad digits act as the arrows they carry.
int KeyOf(const QKeyEvent* key) {
    // A digit from the main row carries no keypad modifier and stays a digit: keypad 8 becomes
    // Key_Up, while a plain 8 stays Key_8.
    if (key->modifiers() & Qt::KeypadModifier) {
        switch (key->key()) {
        case Qt::Key_2:
            return Qt::Key_Down;
        case Qt::Key_4:
            return Qt::Key_Left;
        case Qt::Key_6:
            return Qt::Key_Right;
        case Qt::Key_8:
            return Qt::Key_Up;
        default:
            break;
        }
    }
    return key->key();
}

// The Tab reason makes the target react as if the user had tabbed into it; a line edit, for
// instance, selects its text. Null is ignored.
void Focus(QWidget* w) {
    if (w)
        w->setFocus(Qt::TabFocusReason);
}

} // namespace

// Runs for keys that the focused child left unused. Alt must be the sole modifier apart from the
// keypad bit, so Ctrl+Alt or Shift+Alt goes on to the base class.
void AddItemsDialog::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && AltCommand(event->key()))
        return;
    Dialog::keyPressEvent(event);
}

// The filter area gets the key first, so a letter it takes does not reach Help or X. True means
// the key is used up; both keyPressEvent and HandleKey rely on that to stop.
bool AddItemsDialog::AltCommand(int key) {
    if (filters_->AltCommand(key))
        return true;
    if (key == Qt::Key_H && help_->isEnabled()) {
        help_->setFocus(Qt::ShortcutFocusReason);
        help_->animateClick();
        return true;
    }
    if (key == Qt::Key_X) {
        reject();
        return true;
    }
    return false;
}

// The order of this vector is the order in which Neighbour walks: the filter controls, then "Add",
// "OK" and "Help".
std::vector<QWidget*> AddItemsDialog::Column() const {
    std::vector<QWidget*> column = filters_->column();
    column.insert(column.end(), {add_, ok_, help_});
    return column;
}

// Steps from `from` until it meets an enabled widget, without wrapping round. From index 2 with
// step -1 it tries 1 and 0, then stops at -1 with null; the index has to be signed for that. A
// widget outside the column also gives null.
QWidget* AddItemsDialog::Neighbour(QWidget* from, int step) const {
    const std::vector<QWidget*> column = Column();
    auto at = std::find(column.begin(), column.end(), from);
    if (at == column.end())
        return nullptr;
    for (auto i = at - column.begin() + step; i >= 0 && i < static_cast<long>(column.size());
         i += step)
        if (column[static_cast<std::size_t>(i)]->isEnabled())
            return column[static_cast<std::size_t>(i)];
    return nullptr;
}

bool AddItemsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && HandleKey(w, static_cast<QKeyEvent*>(event)))
            return true;
    return QDialog::eventFilter(watched, event);
}

bool AddItemsDialog::HandleKey(QWidget* watched, QKeyEvent* key) {
    const int k = KeyOf(key);
    // Keypad arrows arrive with the keypad bit set; without it they count as unmodified keys.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && AltCommand(k))
        return true;
    const bool plain = mods == Qt::NoModifier;
    // Qt usually reports Shift+Tab as Key_Backtab with Shift still set, so it fails the `plain`
    // test and is accepted on its own here.
    const bool backTab = k == Qt::Key_Backtab || (k == Qt::Key_Tab && mods == Qt::ShiftModifier);
    const bool forward = plain && (k == Qt::Key_Tab || k == Qt::Key_Down || k == Qt::Key_Right);
    const bool backward = backTab || (plain && (k == Qt::Key_Up || k == Qt::Key_Left));
    QWidget* recursive = filters_->recursive();
    // After the list "Add" when it can add, otherwise "OK".
    QWidget* afterList = add_->isEnabled() ? static_cast<QWidget*>(add_) : ok_;

    if (filters_->HandleKey(watched, k, mods, help_, filters_->filter()))
        return true;
    if (watched == tree_) {
        if (plain && k == Qt::Key_Tab) {
            Focus(list_->isEnabled() ? static_cast<QWidget*>(contents()) : afterList);
            return true;
        }
        if (backTab) {
            Focus(recursive);
            return true;
        }
        // Arrows and other keys go back to the tree, which needs them to move among its folders.
        return false;
    }
    const std::vector<QAbstractItemView*> views = list_->views();
    if (std::find(views.begin(), views.end(), watched) != views.end()) {
        if (k == Qt::Key_S && mods == Qt::ControlModifier) {
            AddRows(AddChoice::Marked);
            return true;
        }
        if (plain && k == Qt::Key_Tab) {
            Focus(afterList);
            return true;
        }
        if (backTab) {
            Focus(tree_);
            return true;
        }
        return false;
    }
    const std::vector<QWidget*> column = Column();
    if (std::find(column.begin(), column.end(), watched) == column.end())
        return false;
    if (!forward && !backward)
        return false;
    QWidget* tabBar = tabs()->tabBar();
    // Neighbour ends at the column's edge, so the way round from the last button to the top is
    // made here.
    if (forward && watched == help_) {
        Focus(tabBar->isEnabled() ? tabBar : filters_->defaults());
        return true;
    }
    // Tab leads from "&Recursive" into the folders and their contents, and back.
    if (plain && k == Qt::Key_Tab && watched == recursive && tree_->isEnabled()) {
        Focus(tree_);
        return true;
    }
    if (backTab && watched == afterList && list_->isEnabled()) {
        Focus(contents());
        return true;
    }
    // With the arrows, "OK" leads to an enabled "Add", and from either button the next stop back
    // is the contents list, or "Recursive" when the list is disabled. Shift+Tab has its own case
    // above.
    if (backward && (watched == ok_ || watched == add_) && !backTab) {
        QWidget* before = watched == ok_ && add_->isEnabled() ? static_cast<QWidget*>(add_)
                          : list_->isEnabled()                ? static_cast<QWidget*>(contents())
                                                              : recursive;
        Focus(before);
        return true;
    }
    if (backward && watched == filters_->filter()) {
        QWidget* last = currentPage()->lastControl();
        Focus(last ? last : tabBar);
        return true;
    }
    if (QWidget* next = Neighbour(watched, forward ? 1 : -1)) {
        Focus(next);
        return true;
    }
    // No enabled neighbour is left in this direction, so the widget gets the key itself.
    return false;
}

} // namespace vaultine::gui
