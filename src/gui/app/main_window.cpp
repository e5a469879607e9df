/*
 * Builds the fixed-size main window: four tabs of command buttons with About, Exit and Help
 * beneath them. Commands are QAction objects made once in MakeActions, and the pages, context
 * menus and Alt keys all work through them. The constructor leaves the tab row empty; InitTabPages
 * adds the tabs and has SelectTab build the first page, and later tab changes replace that page.
 * Key presses on the controls pass through eventFilter to HandleKey, which runs commands and moves
 * the focus in a closed ring.
 */
#include "gui/app/main_window.h"

#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/app/tab_page.h"
#include "gui/base/about_box.h"
#include "gui/base/help_window.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/info/info_forms.h"
#include "gui/net/update_dialog.h"
#include "gui/settings/settings_frame.h"
#include "gui/ui/registry_dialog.h"
#include "gui/widgets/mail_dialog.h"
#include "gui/wizard/wizards.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

// Keypad digits act as arrows, Home and End.
int NormalisedKey(const QKeyEvent* key) {
    // A keypad 2 becomes Down, while a 2 from the main row stays a 2. Keypad keys without a case
    // below, Enter among them, keep their own code.
    if (!(key->modifiers() & Qt::KeypadModifier))
        return key->key();
    switch (key->key()) {
    case Qt::Key_2:
        return Qt::Key_Down;
    case Qt::Key_8:
        return Qt::Key_Up;
    case Qt::Key_4:
        return Qt::Key_Left;
    case Qt::Key_6:
        return Qt::Key_Right;
    case Qt::Key_1:
        return Qt::Key_End;
    case Qt::Key_7:
        return Qt::Key_Home;
    default:
        return key->key();
    }
}

// The key of a text's underlined letter ("&Key File": K), or 0 when it has none.
int UnderlinedKey(const QString& text) {
    // A doubled && stands for a literal ampersand, so the search resumes two characters on. In "A
    // && &B" the pair at index 2 is skipped and the & at 5 gives B. A lone & at the end ends the
    // loop and gives 0.
    for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size();
         i = text.indexOf('&', i + 2)) {
        const QChar letter = text.at(i + 1).toUpper();
        if (letter != '&')
            return letter.unicode();
    }
    return 0;
}

QKeySequence AltKey(int key) {
    return QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key)));
}

// The owner settles the lifetime only: parenting an action to a widget does not add it to that
// widget. The shortcuts set here are also what ActionForAltKey searches when a key press reaches
// the window's filter.
QAction* NewAction(QObject* owner, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, owner);
    action->setShortcuts(keys);
    // The underlined letter already names the key; the menus stay as plain as they were.
    action->setShortcutVisibleInContextMenu(false);
    return action;
}

} // namespace

namespace {

// Four tabs of the same width, a quarter of the tab widget's width each.
class EvenTabBar : public QTabBar {
  public:
    using QTabBar::QTabBar;
    // A minimum rather than a fixed width: a tab whose label needs more room keeps its own size. 0
    // leaves the style's sizes alone.
    int tabWidth = 0;

  protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        if (tabWidth > size.width())
            size.setWidth(tabWidth);
        return size;
    }
};

class PageTabs : public QTabWidget {
  public:
    // setTabBar is protected in QTabWidget, which is why a subclass is needed, and it has to be
    // called before the first tab is added.
    explicit PageTabs(QWidget* parent) : QTabWidget(parent), bar_(new EvenTabBar(this)) {
        setTabBar(bar_);
    }
    EvenTabBar* bar() const { return bar_; }

  private:
    EvenTabBar* bar_;
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    // Must come first: the buttons below are connected to the actions made here.
    MakeActions();
    setWindowTitle(S(text::kStrProductName));
    setWindowIcon(QIcon(":/icons/vaultine.svg"));
    setObjectName("main");
    const QSize size = FitToScreen(this, DialogUnitsToPixels(this, 320, 270));
    // Fixed before the tab width is worked out from the same size, so the tabs need no adjusting
    // later.
    setFixedSize(size);
    const QSize margin = DialogUnitsToPixels(this, 5, 5);

    auto* pageTabs = new PageTabs(this);
    tabWidget_ = pageTabs;
    tabWidget_->setObjectName("tabWidget");
    tabs_ = pageTabs->bar();
    tabs_->setObjectName("tabs");
    tabs_->setFocusPolicy(Qt::StrongFocus);
    // Integer division rounds down and the extra pixel leaves some slack, so four tabs fit in the
    // row. With a width of 640 and margins of 10, 620 / 4 - 1 = 154, and four tabs take 616 of the
    // 620 pixels.
    pageTabs->bar()->tabWidth = (size.width() - 2 * margin.width()) / 4 - 1;

    about_ = new QPushButton(S(text::kStrAboutAmp), this);
    about_->setObjectName("about");
    exit_ = new QPushButton(S(text::kStrExitAmp), this);
    exit_->setObjectName("exit");
    help_ = new QPushButton(S(text::kStrHelpAmp), this);
    help_->setObjectName("help");
    // Clicks go through the action, so a button, its menu entry and its key run the same command.
    connect(about_, &QPushButton::clicked, aboutAction_, &QAction::trigger);
    connect(exit_, &QPushButton::clicked, exitAction_, &QAction::trigger);
    connect(help_, &QPushButton::clicked, helpAction_, &QAction::trigger);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
    layout->setSpacing(0);
    layout->addWidget(tabWidget_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addSpacing(margin.height());
    layout->addWidget(line);
    layout->addSpacing(margin.height());
    auto* row = new QHBoxLayout;
    // The buttons stand 10 dialog units apart, as on the design grid.
    row->setSpacing(DialogUnitsToPixels(this, 10, 0).width());
    row->addStretch();
    const QSize buttonSize = DialogUnitsToPixels(this, 50, 14);
    for (QPushButton* b : {about_, exit_, help_}) {
        b->setMinimumSize(buttonSize);
        b->setAutoDefault(false);
        b->installEventFilter(this);
        row->addWidget(b);
    }
    layout->addLayout(row);
    tabs_->installEventFilter(this);
    // currentChanged is the path by which a mouse click on a tab reaches SelectTab.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });
    CenterWindow(this, nullptr);
}

void MainWindow::MakeActions() {
    exitAction_ = NewAction(this, S(text::kStrExitAmp), {AltKey(Qt::Key_X)});
    exitAction_->setObjectName("exit");
    connect(exitAction_, &QAction::triggered, this, &MainWindow::Exit);
    aboutAction_ = NewAction(this, S(text::kStrAboutAmp), {AltKey(Qt::Key_A)});
    aboutAction_->setObjectName("about");
    connect(aboutAction_, &QAction::triggered, this, [this] { ShowAboutBox(this); });
    helpAction_ =
        NewAction(this, S(text::kStrHelpAmp), {AltKey(Qt::Key_H), QKeySequence(Qt::Key_F1)});
    helpAction_->setObjectName("help");
    connect(helpAction_, &QAction::triggered, this,
            [this] { ShowHelp(this, HelpContext(currentTab())); });

    // The menu has always called the settings tab "Options"; Alt+S follows the tab's own label.
    const std::pair<int, Qt::Key> tabs[] = {{text::kStrTabWizards, Qt::Key_Z},
                                            {text::kStrOptionsAmp, Qt::Key_S},
                                            {text::kStrTabView, Qt::Key_V},
                                            {text::kStrTabInfo, Qt::Key_I}};
    // An action group is exclusive by default, so checking the new tab's action in SelectTab
    // unchecks the previous one.
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        QAction* tab = NewAction(this, S(tabs[i].first), {AltKey(tabs[i].second)});
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        tab->setCheckable(true);
        group->addAction(tab);
        connect(tab, &QAction::triggered, this, [this, i] { SelectTab(i); });
        tabActions_[i] = tab;
    }

    auto pageAction = [this](const QString& text, int command, QList<QKeySequence> keys) {
        QAction* action = NewAction(this, text, keys);
        action->setObjectName(QStringLiteral("cmd%1").arg(command));
        action->setData(command);
        return action;
    };
    // Made once, ahead of the loop: a page that has this button shares the action instead of
    // getting its own.
    helpContentsAction_ = pageAction(S(text::kStrBtnHelpContents), TabPage::kHelpContents, {});
    connect(helpContentsAction_, &QAction::triggered, this, [this] { ShowHelp(this, 0); });
    // The wizards, settings dialogs, viewers and forms arrive with their own windows.
    auto notAvailable = [this] {
        QMessageBox::information(this, S(text::kStrProductName), S(text::kStrNotAvailableYet));
    };
    // Taken after the tab actions exist, because WindowActions copies them and the page titles
    // below must not claim their letters.
    const std::vector<QAction*> window = WindowActions();
    auto heldByWindow = [&window](int key) {
        return std::any_of(window.begin(), window.end(), [key](const QAction* a) {
            return a->shortcuts().contains(AltKey(key));
        });
    };
    for (int tab = 0; tab < 4; ++tab) {
        for (const PageButton& b : TabPage::ButtonsOf(tab)) {
            if (b.command == TabPage::kHelpContents) {
                pageActions_[tab].push_back(helpContentsAction_);
                continue;
            }
            // Alt and the title's underlined letter, unless a command of the window holds it.
            const QString title = S(b.titleString);
            // A title whose underlined letter is S gets no shortcut, since Alt+S already selects a
            // tab; its action still works from the button and the menu. A title without an
            // underlined letter gives 0 and likewise gets none.
            const int key = UnderlinedKey(title);
            QAction* action =
                pageAction(title, b.command,
                           key && !heldByWindow(key) ? QList{AltKey(key)} : QList<QKeySequence>{});
            // The cases must match the command numbers in TabPage's button list. A command without
            // a case still gets an action, which shows the not-available message.
            switch (b.command) {
            case 2020:
                connect(action, &QAction::triggered, this, [this] { RunEncryptionWizard(this); });
                break;
            case 2021:
                connect(action, &QAction::triggered, this, [this] { RunDecryptionWizard(this); });
                break;
            case 2022:
                connect(action, &QAction::triggered, this, [this] { RunWipeWizard(this); });
                break;
            case 2030:
                connect(action, &QAction::triggered, this, [this] { RunEncryptionSettings(this); });
                break;
            case 2031:
                connect(action, &QAction::triggered, this, [this] { RunDecryptionSettings(this); });
                break;
            case 2032:
                connect(action, &QAction::triggered, this, [this] { RunWipeSettings(this); });
                break;
            case 2033:
                connect(action, &QAction::triggered, this, [this] { RunLoginSettings(this); });
                break;
            case 2034:
                connect(action, &QAction::triggered, this, [this] { RunKeyFileSettings(this); });
                break;
            case 2040:
                connect(action, &QAction::triggered, this, [this] { RunLogViewer(this); });
                break;
            case 2041:
                connect(action, &QAction::triggered, this, [this] { RunRegistryDialog(this); });
                break;
            case 2052:
                connect(action, &QAction::triggered, this,
                        [this] { RunInfoForm(this, InfoForm::Order); });
                break;
            case 2053:
                connect(action, &QAction::triggered, this,
                        [this] { RunInfoForm(this, InfoForm::Report); });
                break;
            case 2054:
                connect(action, &QAction::triggered, this, [this] { RunUpdateDialog(this); });
                break;
            default:
                connect(action, &QAction::triggered, this, notAvailable);
            }
            pageActions_[tab].push_back(action);
        }
    }
    // Alt+M on the wizards page opens the mail dialog, which has no button there.
    QAction* keyOnly = pageAction(QString(), 2947, {AltKey(Qt::Key_M)});
    connect(keyOnly, &QAction::triggered, this, [this] { RunMailDialog(this); });
    // Added after the button actions so that their positions still match the page's buttons.
    // ShowPageMenu relies on this and stops before the extra entry.
    pageActions_[0].push_back(keyOnly);
}

std::vector<QAction*> MainWindow::WindowActions() const {
    std::vector<QAction*> all{aboutAction_, exitAction_, helpAction_};
    all.insert(all.end(), tabActions_.begin(), tabActions_.end());
    return all;
}

// Falls back to the first tab's context for an index outside 0 to 3, such as the -1 a tab bar
// reports while it has no tabs.
int MainWindow::HelpContext(int tab) {
    static constexpr int kContexts[] = {10, 50, 110, 140};
    return tab >= 0 && tab < 4 ? kContexts[tab] : 10;
}

void MainWindow::InitTabPages() {
    // Adding the first tab makes it current, and the signal would run SelectTab at once. Blocked,
    // the first page is built a single time, by the explicit call at the end.
    QSignalBlocker block(tabs_);
    const int tips[] = {text::kStrTipWizards, text::kStrTipWizards + 1, text::kStrTipWizards + 2,
                        text::kStrTipWizards + 3};
    for (int i = 0; i < 4; ++i) {
        auto* holder = new QWidget(tabWidget_);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        // Stored in tab order, since SelectTab looks up the holder by tab index.
        holders_.push_back(holder);
        tabWidget_->addTab(holder, S(text::kStrTabWizards + i));
        tabs_->setTabToolTip(i, S(tips[i]));
    }
    tabs_->setCurrentIndex(0);
    block.unblock();
    // The bar already stands at 0, so this call goes past the index check and builds the page.
    SelectTab(0);
}

int MainWindow::currentTab() const {
    return tabs_->currentIndex();
}

// Index must be 0 to 3 and InitTabPages must have made the holders. Selecting the tab that is
// already current rebuilds its page from scratch.
void MainWindow::SelectTab(int index) {
    if (tabs_->currentIndex() != index) {
        // The return is needed because the nested call has already built the page by the time this
        // one continues; going on would build it twice.
        tabs_->setCurrentIndex(index); // comes back here through currentChanged
        return;
    }
    // setChecked emits toggled but not triggered, so this does not call SelectTab again.
    tabActions_.at(index)->setChecked(true);
    // Only the current page exists at a time. The actions belong to the window, so they outlive
    // the page and are handed to the next one.
    delete page_;
    page_ = new TabPage(index, pageActions_.at(index), holders_.at(index));
    holders_.at(index)->layout()->addWidget(page_);
    connect(page_, &TabPage::contextMenuRequested, this, &MainWindow::ShowPageMenu);
    // The controls are new with each page, so the filter has to be installed again or their keys
    // would bypass HandleKey.
    for (QToolButton* b : page_->buttons())
        b->installEventFilter(this);
    page_->trackbar()->installEventFilter(this);
    page_->show();
    // The control that had the focus may have gone with the old page, so the keyboard starts again
    // from the tab row.
    tabs_->setFocus();
}

// Runs onExit before the window closes. The flag is set first, so a second Exit from within onExit
// returns at once and closeEvent does not run the callback again.
void MainWindow::Exit() {
    if (exiting_)
        return;
    exiting_ = true;
    if (onExit)
        onExit();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Reached with the flag unset when the window is closed without Exit, for instance from its
    // title bar; onExit then runs here instead.
    if (!exiting_) {
        exiting_ = true;
        if (onExit)
            onExit();
    }
    event->accept();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The menu borrows the actions: QMenu does not take ownership of an action added this way, so
    // destroying the menu leaves them intact.
    QMenu menu(this);
    for (QAction* tab : tabActions_)
        menu.addAction(tab);
    AddWindowCommands(menu);
    menu.exec(event->globalPos());
}

void MainWindow::ShowPageMenu(const QPoint& at) {
    if (!page_)
        return;
    QMenu menu(this);
    const std::vector<QAction*>& actions = pageActions_.at(page_->index());
    // Counts buttons, not actions, which leaves out the key-only mail command on the wizards page.
    // Entry i of both lists must stand for the same command.
    for (std::size_t i = 0; i < page_->buttons().size(); ++i)
        menu.addAction(actions.at(i));
    AddWindowCommands(menu);
    menu.exec(at);
}

void MainWindow::AddWindowCommands(QMenu& menu) const {
    menu.addSeparator();
    menu.addAction(aboutAction_);
    menu.addAction(exitAction_);
    menu.addAction(helpAction_);
}

// The window's actions come first, then those of the current tab, so a page letter applies only
// while its page is showing. Within a list the first match wins, and null means that nobody holds
// the key.
QAction* MainWindow::ActionForAltKey(int key) const {
    auto holds = [key](const QAction* a) { return a->shortcuts().contains(AltKey(key)); };
    for (QAction* action : WindowActions())
        if (holds(action))
            return action;
    // With no current tab the index is -1, which at() would reject with an exception, so the first
    // page's list is searched instead.
    for (QAction* action : pageActions_.at(currentTab() < 0 ? 0 : currentTab()))
        if (holds(action))
            return action;
    return nullptr;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Covers F1 when it reaches the window itself; on the filtered controls HandleKey deals with
    // it first.
    if (event->key() == Qt::Key_F1) {
        helpAction_->trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Every control of the ring asks for all keys.
        event->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return HandleKey(watched, static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up, which keeps it from the control, and false to let the
// control handle it. Alt keys, Escape and F1 are tested before anything that depends on which
// control has the focus.
bool MainWindow::HandleKey(QObject* watched, QKeyEvent* key) {
    if (key->modifiers() & Qt::AltModifier) {
        QAction* action = ActionForAltKey(key->key());
        // An Alt key that no action holds goes on to the control and does not fall through to the
        // navigation below.
        if (!action)
            return false;
        action->trigger();
        // A command started from the tab row gives the focus back to the row; from other controls
        // the focus stays wherever the command left it.
        if (watched == tabs_)
            tabs_->setFocus();
        return true;
    }
    const int k = NormalisedKey(key);
    if (k == Qt::Key_Escape) {
        exitAction_->trigger();
        return true;
    }
    if (k == Qt::Key_F1) {
        helpAction_->trigger();
        return true;
    }
    if (!page_)
        return false;
    const auto& buttons = page_->buttons();
    QSlider* trackbar = page_->trackbar();
    const bool forward = k == Qt::Key_Tab || k == Qt::Key_Down;
    const bool backward = k == Qt::Key_Backtab || k == Qt::Key_Up;
    // Adding 4 keeps the sum from going negative: from tab 0 a step of -1 gives (0 - 1 + 4) % 4 =
    // 3, and from tab 3 a step of 1 gives 8 % 4 = 0.
    auto nextTab = [this](int delta) { SelectTab((currentTab() + delta + 4) % 4); };

    if (watched == tabs_) {
        // Has to come before the forward and backward tests, which would take Ctrl+Tab for a plain
        // Tab. Qt normally reports Shift+Tab as Backtab, so either sign of Shift means one tab
        // back.
        if (key->modifiers() & Qt::ControlModifier &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            nextTab(key->modifiers() & Qt::ShiftModifier || key->key() == Qt::Key_Backtab ? -1 : 1);
            return true;
        }
        if (forward) {
            // On a page without buttons the key is still used up and the focus stays on the tabs.
            if (!buttons.empty())
                buttons.front()->setFocus();
            return true;
        }
        if (backward) {
            help_->setFocus();
            return true;
        }
        // Left and Right change the tab here, whereas in the bottom row they move between the
        // buttons.
        if (k == Qt::Key_Left || k == Qt::Key_Right) {
            nextTab(k == Qt::Key_Left ? -1 : 1);
            return true;
        }
        return false;
    }
    // The ring runs from the tabs through the page's buttons in order, then the trackbar, About,
    // Exit and Help, and back to the tabs. The first and last buttons link to its neighbouring
    // parts.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (watched != buttons[i])
            continue;
        if (forward) {
            if (i + 1 < buttons.size())
                buttons[i + 1]->setFocus();
            else
                trackbar->setFocus();
            return true;
        }
        if (backward) {
            if (i > 0)
                buttons[i - 1]->setFocus();
            else
                tabs_->setFocus();
            return true;
        }
        if (k == Qt::Key_Space) {
            buttons[i]->click();
            return true;
        }
        // Return and Enter are used up without a click, so on a page button Space is the key that
        // presses it. Other keys go on to the button.
        return k == Qt::Key_Return || k == Qt::Key_Enter;
    }
    if (watched == trackbar) {
        // Up and Down arrive here as backward and forward, so they leave the trackbar; Left and
        // Right are among the keys that still reach the slider.
        if (forward) {
            about_->setFocus();
            return true;
        }
        if (backward) {
            if (!buttons.empty())
                buttons.back()->setFocus();
            return true;
        }
        return false; // the slider moves; the page's poll makes the step
    }
    // Each row holds a button with its next and previous neighbour. The two directions must stay
    // mirror images: About leads to Exit, so Exit's previous is About.
    struct Ring {
        QPushButton* self;
        QWidget* next;
        QWidget* previous;
    } const ring[] = {{about_, exit_, trackbar}, {exit_, help_, about_}, {help_, tabs_, exit_}};
    for (const Ring& r : ring) {
        if (watched != r.self)
            continue;
        if (forward || k == Qt::Key_Right) {
            r.next->setFocus();
            return true;
        }
        if (backward || k == Qt::Key_Left) {
            r.previous->setFocus();
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
            r.self->click();
            return true;
        }
    }
    return false;
}

} // namespace vaultine::gui
