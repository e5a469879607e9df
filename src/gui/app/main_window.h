#pragma once
// The main window: four tabs (Wizards, Settings, View, Info) whose pages are made afresh on every
// change, and "&About", "E&xit" and "&Help" below. Keyboard focus moves along a fixed ring, the
// tab control switches tabs with the arrow keys, and Alt+letter reaches every command.
#include "gui/app/tab_page.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTabBar;
class QTabWidget;

namespace vaultine::gui {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Shows the pages (after the settings and the log are ready).
    void InitTabPages();
    void SelectTab(int index);
    int currentTab() const;
    TabPage* currentPage() const { return page_; }
    QTabBar* tabBar() const { return tabs_; }

    // The help context of a tab: Wizards 10, Settings 50, View 110, Info 140.
    static int HelpContext(int tab);

    // The window's commands, made once; buttons, menus and Alt+letter all trigger these.
    QAction* exitAction() const { return exitAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    QAction* helpAction() const { return helpAction_; }
    QAction* helpContentsAction() const { return helpContentsAction_; }
    QAction* tabAction(int tab) const { return tabActions_.at(tab); }
    // A page's commands: one per button in the order of TabPage::ButtonsOf, then those that
    // only a key reaches.
    const std::vector<QAction*>& pageActions(int tab) const { return pageActions_.at(tab); }

    // Called when the window is told to exit, before it closes.
    std::function<void()> onExit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    bool HandleKey(QObject* watched, QKeyEvent* key);
    QAction* ActionForAltKey(int key) const;
    void ShowPageMenu(const QPoint& at);
    void AddWindowCommands(QMenu& menu) const;
    void Exit();
    void MakeActions();
    std::vector<QAction*> WindowActions() const;

    QTabWidget* tabWidget_;
    QTabBar* tabs_;
    std::vector<QWidget*> holders_; // one page holder per tab
    QPointer<TabPage> page_;
    QPushButton* about_;
    QPushButton* exit_;
    QPushButton* help_;
    QAction* exitAction_;
    QAction* aboutAction_;
    QAction* helpAction_;
    QAction* helpContentsAction_;
    std::array<QAction*, 4> tabActions_;
    std::array<std::vector<QAction*>, 4> pageActions_;
    bool exiting_ = false;
};

} // namespace vaultine::gui
