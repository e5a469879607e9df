#pragma once
// The wipe wizard's second page: the items once more and the wipe options.
#include "gui/wizard/wizard_page.h"

class QCheckBox;
class QSpinBox;

namespace vaultine::gui {

class ItemListView;

class WipeOptionsPage : public WizardPage {
    Q_OBJECT
  public:
    WipeOptionsPage(WizardSession& session, QWidget* owner);
    void Next() override;
    void Back() override;
    QSpinBox* passes() const { return passes_; }
    ItemListView* view() const { return view_; }

  protected:
    void FillPageMenu(QMenu& menu) override;

  private:
    void Fill();
    ItemListView* view_;
    QSpinBox* passes_;
};

} // namespace vaultine::gui
