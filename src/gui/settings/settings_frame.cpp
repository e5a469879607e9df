/*
 * Runs a settings dialog from its table: a tab strip over a scroll area that holds one page at a
 * time, and buttons that act on that page. A change of tab ends in SelectTab, which may let the
 * old page hand over its values before MakePage deletes it and builds the next. Whether it may is
 * decided by mouseOnTabs_, set in the event filter and read when the strip reports the change. The
 * table and the host are held by reference, so both must outlive the dialog.
 */
#include "gui/settings/settings_frame.h"

#include "core/config/app_state.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/login_dialogs.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace vaultine::gui {

SettingsFrame::SettingsFrame(const DialogTable& table, GuiHost& host, QWidget* owner)
    : Dialog(owner), table_(table), host_(host), tabs_(new QTabBar(this)),
      pageArea_(new QScrollArea(this)), save_(new QPushButton(S(text::kStrSaveAmp), this)) {
    setWindowTitle(S(table.caption));
    tabs_->setObjectName(QStringLiteral("tabs"));
    for (const PageTable& p : table.pages) {
        const int i = tabs_->addTab(S(p.tab));
        tabs_->setTabToolTip(i, S(p.tooltip).remove(u'&'));
    }
    tabs_->installEventFilter(this);
    auto* defaults = new QPushButton(S(text::kStrDefaultsAmp), this);
    auto* cancel = new QPushButton(S(text::kStrCancelAmp), this);
    auto* apply = new QPushButton(S(text::kStrApplyAmp), this);
    defaults->setObjectName(QStringLiteral("defaults"));
    cancel->setObjectName(QStringLiteral("cancel"));
    save_->setObjectName(QStringLiteral("save"));
    apply->setObjectName(QStringLiteral("apply"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in one of the
    // page's edits could then press one.
    for (QPushButton* b : {defaults, cancel, save_, apply})
        b->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    pageArea_->setFrameShape(QFrame::NoFrame);
    pageArea_->setWidgetResizable(true);
    layout->addWidget(pageArea_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(defaults, &QPushButton::clicked, this, &SettingsFrame::Defaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &SettingsFrame::Save);
    connect(apply, &QPushButton::clicked, this, &SettingsFrame::Apply);
    // Connected only after the tabs were added, because the first addTab already emits
    // currentChanged. The flag is cleared before SelectTab so that one click counts for one change
    // only.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        const bool byMouse = mouseOnTabs_;
        mouseOnTabs_ = false;
        SelectTab(index, byMouse);
    });
    MakePage(0);
    Refresh();
    // Room for the first page whole where the screen has it; the page scrolls where it has not.
    const QMargins m = layout->contentsMargins();
    // What the dialog needs around the page. With margins of 9 and a spacing of 6 the extra width
    // is 9 + 9 + 12 = 30.
    const QSize chrome(m.left() + m.right() + 2 * layout->spacing(),
                       m.top() + m.bottom() + tabs_->sizeHint().height() +
                           save_->sizeHint().height() + 3 * layout->spacing());
    resize(FitToScreen(this,
                       DialogUnitsToPixels(this, 290, 220).expandedTo(page_->sizeHint() + chrome)));
}

void SettingsFrame::MakePage(int index) {
    // takeWidget gives the old page back to the caller, so it is deleted here; on the first call
    // it returns null, which delete accepts. Edits not applied by now are lost with the page.
    delete pageArea_->takeWidget();
    shown_ = index;
    const PageTable& table = table_.pages.at(static_cast<std::size_t>(index));
    page_ = table.make ? table.make(table, pageArea_) : new SettingsPage(table, pageArea_);
    // Called after construction, so that a page built by `make` can add its own rows before the
    // values are shown.
    page_->Start();
    page_->setObjectName(QStringLiteral("page"));
    pageArea_->setWidget(page_);
    QWidget::setTabOrder(tabs_, page_);
}

void SettingsFrame::SelectTab(int index, bool apply) {
    // The index is -1 when a strip has no tabs. A tab already shown is left alone, since
    // rebuilding it would drop its edits.
    if (index == shown_ || index < 0 || index >= tabs_->count())
        return;
    if (apply)
        page_->Leave();
    MakePage(index);
    // Coming from the strip the index already agrees. Coming from the menu the strip is moved
    // here, with its signal blocked so that it does not report the change back.
    if (tabs_->currentIndex() != index) {
        QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(index);
    }
}

void SettingsFrame::Refresh() {
    save_->setEnabled(App().loggedIn);
}

void SettingsFrame::Defaults() {
    page_->Defaults();
}

void SettingsFrame::Apply() {
    if (page_->Apply())
        accept();
}

void SettingsFrame::Save() {
    if (App().loggedIn)
        page_->Save(host_);
}

void SettingsFrame::Login() {
    // After a login the page takes over the reloaded settings in place of its edits, and Save
    // becomes available.
    if (!LoginAndReload(host_, this))
        return;
    page_->LoggedIn();
    Refresh();
}

bool SettingsFrame::eventFilter(QObject* watched, QEvent* event) {
    // A click on a tab applies the page being left; the keyboard does not.
    if (watched == tabs_ && event->type() == QEvent::MouseButtonPress)
        mouseOnTabs_ = true;
    else if (watched == tabs_ && event->type() == QEvent::KeyPress) {
        // A click on the tab already shown sets the flag without a change that would clear it, so
        // a key press has to.
        mouseOnTabs_ = false;
        if (TabStripKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Plain Tab gives step 0 and returns false, which leaves it to move the focus as usual.
bool SettingsFrame::TabStripKey(QKeyEvent* key) {
    const int count = tabs_->count();
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Tab:
        step = ctrl ? 1 : 0;
        break;
    case Qt::Key_Backtab:
        step = ctrl ? -1 : 0;
        break;
    case Qt::Key_Down:
        page_->FocusFirst();
        return true;
    case Qt::Key_Up:
        // Found by the object name given in the constructor; the two must stay the same.
        findChild<QPushButton*>(QStringLiteral("apply"))->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
    // Adding the count keeps the sum below from going negative: with 3 tabs, left from tab 0 gives
    // (0 - 1 + 3) % 3 = 2.
    if (step == 0 || count == 0)
        return false;
    // Round from the last tab to the first and back.
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
    return true;
}

int SettingsFrame::helpContext() const {
    return table_.pages.at(static_cast<std::size_t>(shown_)).help;
}

void SettingsFrame::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The page's own entries appear only when the click falls within the page area.
    if (pageArea_->rect().contains(pageArea_->mapFromGlobal(event->globalPos()))) {
        page_->FillMenu(menu);
        if (!menu.isEmpty())
            menu.addSeparator();
    }
    for (int i = 0; i < tabs_->count(); ++i) {
        // Passes false, so a tab chosen here drops what was not applied.
        QAction* a = menu.addAction(tabs_->tabText(i), this, [this, i] { SelectTab(i, false); });
        a->setCheckable(true);
        a->setChecked(i == shown_);
    }
    menu.addSeparator();
    menu.addAction(S(text::kStrDefaultsAmp), this, &SettingsFrame::Defaults);
    menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
    menu.addAction(S(text::kStrSaveAmp), this, &SettingsFrame::Save)->setEnabled(App().loggedIn);
    menu.addAction(S(text::kStrApplyAmp), this, &SettingsFrame::Apply);
    menu.addAction(S(text::kStrLogin), this, &SettingsFrame::Login)->setEnabled(!App().loggedIn);
    AddAboutAndHelp(menu);
    menu.exec(event->globalPos());
}

} // namespace vaultine::gui
