#pragma once
// A page of a settings dialog, made from a table of its controls: each control edits one stored
// value of the page's section in the page's working copy of the settings. The page answers the
// frame's commands: Defaults, Apply, Save, leaving by mouse and a login.
#include "core/config/settings.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <string_view>
#include <vector>

class QGridLayout;
class QMenu;

namespace vaultine::gui {

class GuiHost;

struct PageControl {
    enum Kind {
        Combo,   // a drop-down list of the parts of `parts`, its position the code
        Check,   // a box: 1 checked, 0 cleared
        Bit,     // a box for the flag value `bit` of the value
        Spin,    // a number from `min` to `max`, its arrows wrapping round
        Path,    // an edit with a "Browse" button of kind `browse`
        Heading, // a label of its own ("Do not wipe out:")
        Button,  // a button that runs the page's action `action`
        Radio,   // one of a group of buttons: choosing it sets the value to `bit`
    };
    enum Browse { NoBrowse, ListFile, AddFolder, TempFolder, OutputFolder, LogFile, OutputFile };
    Kind kind;
    int text;                       // label, box title or group title
    std::string_view value = {};    // the stored value's name in the page's section
    int parts = 0;                  // Combo: the list text
    std::uint32_t bit = 0;          // Bit: its flag value
    std::uint32_t min = 0, max = 0; // Spin: its range; Combo: the last code offered, if set
    Browse browse = NoBrowse;
    int browseTitle = 0;                 // the file or folder dialog's title
    int browseFilter = 0;                // the file dialog's filter text
    const char* extension = "";          // the file dialog's default extension
    std::string_view enabledBy = {};     // enabled only while this value is not 0
    int action = 0;                      // Button: what it does
    bool enabledWhenClear = false;       // enabled while `enabledBy` is 0 instead
    std::string_view clears = {};        // Radio: choosing it also sets this value to 0
    std::string_view extensionFrom = {}; // OutputFile: the extension added to a name without one
    bool saving = false;                 // ListFile: the save dialog instead of the open one
};

class SettingsPage;

struct PageTable {
    int tab;     // tab caption
    int tooltip; // its tool tip
    int help;    // help context
    std::string_view section;
    std::vector<PageControl> controls;
    std::vector<std::string_view> saveOrder; // the values Save stores, in this order
    // What the page's buttons do, with the working copy as it stands.
    void (*act)(QWidget* page, const Settings& working, int action) = nullptr;
    // A page with controls of its own beyond the table's; null makes a plain SettingsPage.
    SettingsPage* (*make)(const PageTable& table, QWidget* parent) = nullptr;
};

class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    SettingsPage(const PageTable& table, QWidget* parent);
    // Shows the working copy once the page is made whole.
    void Start();

    const PageTable& table() const { return table_; }
    const Settings& working() const { return working_; }

    virtual void Defaults();          // the defaults of the page's values, shown, nothing applied
    virtual void Leave();             // the working copy becomes current
    virtual bool Apply();             // the same; true when accepted
    virtual bool Save(GuiHost& host); // stores the page's values, then makes them current
    virtual void LoggedIn();          // shows the current values again
    void FocusFirst();
    virtual void FillMenu(QMenu& menu);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Shows the working copy in every control; Refresh also runs after every change.
    void Show();
    virtual void Refresh();
    QGridLayout* grid() const { return grid_; }
    int NextRow() { return row_++; }
    Settings& working() { return working_; }
    std::uint32_t* Number(std::string_view value);
    std::string* Text(std::string_view value);

  private:
    void Browse(const PageControl& c, QWidget* edit);

    const PageTable& table_;
    Settings working_;
    QGridLayout* grid_;
    int row_ = 0;
    std::vector<QWidget*> widgets_;            // one per control (the edit for a path)
    QHash<QWidget*, QList<QWidget*>> buddies_; // a control's label and Browse, enabled with it
};

} // namespace vaultine::gui
