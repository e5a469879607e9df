#pragma once
// The main window: four tabs (Wizards, Settings, View, Info) whose pages are made afresh on every
// change, and "&About", "E&xit" and "&Help" below. Keyboard focus moves along a fixed ring, the
// tab control switches tabs with the arrow keys, and Alt+letter reaches every command.
#include "gui/app/tab_page.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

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

    // Runs a command number of the main window or its pages.
    void Command(int command);

    // Called when the window is told to exit, before it closes.
    std::function<void()> onExit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    bool HandleKey(QObject* watched, QKeyEvent* key);
    bool DispatchAlt(QKeyEvent* key);
    void ShowPageMenu(const QPoint& at);
    void Exit();

    QTabWidget* tabWidget_;
    QTabBar* tabs_;
    std::vector<QWidget*> holders_; // one page holder per tab
    QPointer<TabPage> page_;
    QPushButton* about_;
    QPushButton* exit_;
    QPushButton* help_;
    bool exiting_ = false;
};

} // namespace vaultine::gui
