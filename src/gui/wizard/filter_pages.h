#pragma once
// The four filter pages of the Add Items dialog ("&Name", "&Date", "S&ize", "&Attributes"). Each
// edits its member of the working filter set: every click on a radio button or check box changes
// the set at once; the fields are read into it when the dialog asks the page to take its values.
#include "core/select/add_items.h"

#include <QWidget>
#include <vector>

class QMenu;

namespace vaultine::gui {

class FilterPageWidget : public QWidget {
    Q_OBJECT
  public:
    FilterPageWidget(FilterPage page, FilterSet& working, QWidget* parent);

    FilterPage page() const { return page_; }
    // The help context of the page: 214 name, 215 date, 216 size, 217 attributes.
    int helpContext() const { return 214 + static_cast<int>(page_); }

    // Shows the working set's member in the controls and enables them to match.
    virtual void Show() = 0;
    // Reads the fields into the working set (a value that cannot be read keeps the current one).
    virtual void Take() = 0;
    // The page's own context menu items, checked as the values stand.
    virtual void FillMenu(QMenu& menu) = 0;

    // Every control of the page, in focus order.
    const std::vector<QWidget*>& controls() const { return chain_; }
    // The page's enabled controls that take the focus, in order.
    std::vector<QWidget*> FocusChain() const;
    QWidget* firstControl() const;
    QWidget* lastControl() const;

    // "Defa&ults": this page's member of the working set back to its defaults.
    void Defaults();
    // The user has just logged in: this page's member of the current set into the working set.
    void TakeCurrent(const FilterSet& current);

  signals:
    // Right click on the page: the dialog opens the page's menu followed by its own items.
    void menuRequested(const QPoint& globalPos);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Controls in focus order; the page adds each one it makes.
    template <class W> W* Control(W* widget, const char* name) {
        widget->setObjectName(name);
        chain_.push_back(widget);
        return widget;
    }

    FilterSet& working_;

  private:
    FilterPage page_;
    std::vector<QWidget*> chain_;
};

// Makes the page of `page`, parented to `parent`.
FilterPageWidget* MakeFilterPage(FilterPage page, FilterSet& working, QWidget* parent);

} // namespace vaultine::gui
