/*
 * Shows the selection again beside the wipe settings and starts the job. The constructor builds
 * the controls and leaves the rows to a timer, so the list fills once the event loop runs. Next()
 * and Back() both store the number of passes before they leave the page. The page menu works on
 * the page's own combo boxes and check boxes, which it finds by object name.
 */
#include "gui/wizard/wipe_pages.h"

#include "core/config/app_state.h"
#include "core/host/abort_flag.h"
#include "core/text/string_ids.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/page_controls.h"
#include "gui/wizard/selection_page.h"
#include "gui/wizard/wizard_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

namespace vaultine::gui {

namespace {

// Returned by reference, so a write through it changes the program's shared settings at once.
WipeSettings& Wipe() {
    return App().current.wipe;
}

// One check box with its menu entry: the string ids of both, the settings member behind them and
// the bit used there. The member pointer lets one loop serve options kept in different members.
struct Option {
    int box, menu;
    std::uint32_t WipeSettings::*setting;
    std::uint32_t bit;
};

// The position counts: the constructor names the boxes option0, option1 and so on in this order,
// and FillPageMenu() looks them up the same way. The last three entries share attributesWipe with
// a bit each, so 5 (1 + 4) means read-only and system.
constexpr Option kOptions[] = {
    {text::kStrZerosOnLastPass, text::kStrMenuZerosAtLastPassAmp,
     &WipeSettings::writeZerosAtLastPass, 0},
    {text::kStrConfirmEachItemBefore, text::kStrMenuConfirmEachItemO, &WipeSettings::confirmWipe,
     0},
    {text::kStrKeepEmptySubFolder, text::kStrMenuKeepEmptySubfolder, &WipeSettings::wipeSubfolder,
     0},
    {text::kStrKeepReadOnly, text::kStrMenuKeepReadOnly, &WipeSettings::attributesWipe, 1},
    {text::kStrKeepHidden, text::kStrMenuKeepHidden, &WipeSettings::attributesWipe, 2},
    {text::kStrKeepSystem, text::kStrMenuKeepSystem, &WipeSettings::attributesWipe, 4},
};

} // namespace

WipeOptionsPage::WipeOptionsPage(WizardSession& session, QWidget* owner)
    : WizardPage(session, owner, text::kStrWw2Caption, 41, Last::Yes),
      view_(new ItemListView({{text::kStrColName, 220},
                              {text::kStrColModified, 110, false, ItemListView::Compare::Number},
                              {text::kStrColSize, 75, true, ItemListView::Compare::Number},
                              {text::kStrColType, 120}},
                             this)),
      passes_(PassesSpin(this, Wipe().wipePasses)) {
    view_->setObjectName(QStringLiteral("list"));
    passes_->setObjectName(QStringLiteral("passes"));
    QLineEdit* logFile = LogFileField(this);
    auto* form = new QFormLayout;
    QComboBox* logLevel = SettingCombo(this, text::kStrComboLogLevel, Wipe().loggingLevel);
    QComboBox* threadLevel = SettingCombo(this, text::kStrComboThreadLevel, Wipe().threadLevel);
    // FillPageMenu() looks for these two names, so they must change in both places.
    logLevel->setObjectName(QStringLiteral("logLevel"));
    threadLevel->setObjectName(QStringLiteral("threadLevel"));
    form->addRow(S(text::kStrLogLevelLabel), logLevel);
    form->addRow(logFile); // the whole width: the path is long
    form->addRow(S(text::kStrThreadPriorityLabel), threadLevel);
    form->addRow(S(text::kStrWipePassesColon), passes_);
    auto* boxes = new QGridLayout;
    int i = 0;
    for (const Option& o : kOptions) {
        // For option4 this picks attributesWipe with bit 2.
        QCheckBox* box = SettingCheck(this, o.box, Wipe().*o.setting, o.bit);
        box->setObjectName(QStringLiteral("option%1").arg(i));
        // One column: two side by side leave the second cut on narrow screens.
        boxes->addWidget(box, i, 0);
        ++i;
    }
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addLayout(boxes);
    body()->addLayout(top);
    body()->addWidget(view_, 1);
    AddStatusLine();
    connect(view_, &ItemListView::menuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        AddViewAndSortMenus(menu, *view_, FileSorts(true));
        menu.exec(at);
    });
    // The fill loop handles events itself, so it must not run inside the constructor. With the
    // page as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(50, this, &WipeOptionsPage::Fill);
}

void WipeOptionsPage::Fill() {
    FillFromSelection(*view_, [this] {
        // "<< &Back" asks to stop; with "Confirm Cancel" the user may still go on.
        const bool stop = AbortRequested() &&
                          (!Wipe().confirmCancel ||
                           AskConfirmCancel(this, S(text::kStrAskAbortAdd), Wipe().confirmCancel));
        // Cleared whatever the answer was: a request left standing would bring up the question
        // again 50 rows later.
        ClearAbortRequest();
        return stop;
    });
}

void WipeOptionsPage::Next() {
    // Stored before the job starts. When RunJobAndEnd() returns false the page just stays open, so
    // its result needs no handling here.
    Wipe().wipePasses = static_cast<std::uint32_t>(passes_->value());
    RunJobAndEnd();
}

void WipeOptionsPage::Back() {
    // Fill() may still be running below this call, since its loop handles events; it sees the
    // request as soon as the event handling returns.
    RequestAbort();
    Wipe().wipePasses = static_cast<std::uint32_t>(passes_->value());
    done(kBack);
}

void WipeOptionsPage::FillPageMenu(QMenu& menu) {
    // The menu's choices go through the combo boxes, which write the settings.
    AddLoggingAndThreading(menu, findChild<QComboBox*>(QStringLiteral("logLevel")),
                           findChild<QComboBox*>(QStringLiteral("threadLevel")));
    QMenu* options = menu.addMenu(S(text::kStrMenuOptions));
    int i = 0;
    for (const Option& o : kOptions)
        AddToggleEntry(*options, o.menu,
                       findChild<QCheckBox*>(QStringLiteral("option%1").arg(i++)));
    menu.addSeparator();
    AddStripEntries(menu, *this, true);
}

} // namespace vaultine::gui
