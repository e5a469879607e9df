#pragma once
// The frame of every settings dialog: a tab strip whose tabs are pages (only the page in view
// exists), and "&Defaults", "&Cancel", "&Save" and "Appl&y". Apply applies the page in view and
// closes the dialog; Save stores the page in view only (logged in only) and stays; Cancel
// closes and reverts nothing applied before. A tab changed by the mouse applies the page it
// leaves; a tab changed by the keyboard or a command does not.
#include "gui/base/dialog.h"
#include "gui/settings/settings_page.h"

#include <vector>

class QPushButton;
class QKeyEvent;
class QTabBar;
class QPrinter;
class QScrollArea;

namespace vaultine::gui {

class GuiHost;

struct DialogTable {
    int caption;
    std::vector<PageTable> pages;
};

class SettingsFrame : public Dialog {
    Q_OBJECT
  public:
    SettingsFrame(const DialogTable& table, GuiHost& host, QWidget* owner);

    SettingsPage* page() const { return page_; }
    // The help of the page shown.
    int helpContext() const override;
    QTabBar* tabBar() const { return tabs_; }
    // Shows tab `index`; `apply` makes the page being left apply its values first.
    void SelectTab(int index, bool apply);

    void Defaults();
    void Apply();
    void Save();
    void Login();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The tab strip's keys: Right and Ctrl+Tab the next tab, Left and Ctrl+Shift+Tab the one
    // before, both round; Down into the page, Up to "Appl&y". True when the key was one of them.
    bool TabStripKey(QKeyEvent* key);
    void MakePage(int index);
    void Refresh();

    const DialogTable& table_;
    GuiHost& host_;
    QTabBar* tabs_;
    QScrollArea* pageArea_; // the page scrolls where the screen is too small for it
    SettingsPage* page_ = nullptr;
    QPushButton* save_;
    bool mouseOnTabs_ = false;
    int shown_ = -1;
};

// The settings dialogs of the Settings tab, each run modally over `owner`.
void RunEncryptionSettings(QWidget* owner);
void RunDecryptionSettings(QWidget* owner);
void RunWipeSettings(QWidget* owner);
void RunLoginSettings(QWidget* owner);
void RunKeyFileSettings(QWidget* owner);
// "View Logfile" of the View tab.
void RunLogViewer(QWidget* owner);
// Their tables, for the tests.
const DialogTable& EncryptionSettingsFrame();
const DialogTable& DecryptionSettingsFrame();
const DialogTable& LoginSettingsFrame();
const DialogTable& KeyFileSettingsFrame();
const DialogTable& WipeSettingsFrame();
const DialogTable& LogViewerFrame();
// Prints the working copy of the program log, with this run's lines; false without one.
bool PrintProgramLog(QPrinter& printer);

} // namespace vaultine::gui
