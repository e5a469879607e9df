#pragma once
// The "File Filter Settings" group of the Add Items dialog: the four filter pages in their tab
// control and the column of filter buttons beside them ("&Filter", "Defa&ults", "&Save",
// "A&pply", "&Load", "Sa&ve As", "&Recursive"). It keeps the working filter set in step with the
// pages and tells the dialog when the folder must be listed again.
#include "core/select/add_items.h"

#include <QGroupBox>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QTabWidget;

namespace vaultine::gui {

class FilterPageWidget;
class GuiHost;

class FilterControls : public QGroupBox {
    Q_OBJECT
  public:
    // Key presses of every control go to `keys` first (the dialog walks the focus).
    FilterControls(GuiHost& host, QObject* keys, QWidget* parent);

    QTabWidget* tabs() const { return tabs_; }
    FilterPageWidget* page(FilterPage p) const { return pages_[static_cast<std::size_t>(p)]; }
    FilterPageWidget* currentPage() const;
    QCheckBox* filter() const { return filter_; }
    QCheckBox* recursive() const { return recursive_; }
    QPushButton* defaults() const { return defaults_; }
    // The column of buttons in focus order.
    std::vector<QWidget*> column() const;

    // Where the file dialogs of "&Load" and "Sa&ve As" start.
    void setFolder(const QString& folder) { folder_ = folder; }
    // Asks for the login password ("Login" of the menu).
    std::function<std::optional<std::string>(const std::string&)> askLogin;

    void SetBusy(bool busy);
    void Apply();
    bool LoadFile(const QString& path);
    bool SaveFileAs(const QString& path);
    void ChooseLoad();
    void ChooseSaveAs();
    void Login();
    // The filter items of the dialog's menu.
    void FillMenu(QMenu& menu);
    std::unique_ptr<QMenu> MakePageMenu(FilterPageWidget* page);
    // Alt and a letter of the filter area; false when the letter has none here.
    bool AltCommand(int key);
    // Tab, arrows and Ctrl+Tab on the tab strip and in the current page. `before` takes the
    // focus back from the strip, `after` on from the page's last control.
    bool HandleKey(QWidget* watched, int key, Qt::KeyboardModifiers mods, QWidget* before,
                   QWidget* after);

  signals:
    // The folder must be listed again (the filter changed).
    void relist();
    // "&Load" and "Sa&ve As" run: the dialog is busy meanwhile.
    void busyWanted(bool busy);

  private:
    void OnTabChange(int index);
    void Refresh();

    GuiHost& host_;
    QString folder_;
    bool busy_ = false;
    QTabWidget* tabs_ = nullptr;
    std::array<FilterPageWidget*, 4> pages_{};
    int shownPage_ = 0;
    QCheckBox* filter_ = nullptr;
    QPushButton* defaults_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* saveAs_ = nullptr;
    QCheckBox* recursive_ = nullptr;
};

} // namespace vaultine::gui
