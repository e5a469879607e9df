/*
 * Gives the wizard pages their frame, their list filling and the way they hand over to each other.
 * The constructor builds a scrolling body above a fixed strip whose buttons call the virtual
 * Cancel(), Back() and Next(). Follow() and RunJobAndEnd() run the next dialog in a nested exec()
 * and turn its result into staying open or closing. The host holds one owner window, which a page
 * claims when shown and again after a nested dialog. AddStatusLine() must have run before
 * FillFromSelection(), which writes to its labels and bar.
 */
#include "gui/wizard/wizard_page.h"

#include "core/config/app_state.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/item_rows.h"
#include "gui/wizard/run_page.h"
#include "gui/wizard/wizard_session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace vaultine::gui {

WizardPage::WizardPage(WizardSession& session, QWidget* owner, int caption, int helpContext,
                       Last last)
    : Dialog(owner, helpContext), session_(session), body_(new QVBoxLayout),
      outer_(new QVBoxLayout(this)), cancel_(new QPushButton(S(text::kStrCancelAmp), this)),
      back_(new QPushButton(S(text::kStrBackBtn), this)),
      next_(new QPushButton(S(last == Last::Yes ? text::kStrFinalBtn : text::kStrNextBtn), this)) {
    setWindowTitle(S(caption));
    setModal(true);
    cancel_->setObjectName(QStringLiteral("cancel"));
    back_->setObjectName(QStringLiteral("back"));
    next_->setObjectName(QStringLiteral("next"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from the next button.
    for (QPushButton* b : {cancel_, back_, next_})
        b->setAutoDefault(false);
    next_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    connect(next_, &QPushButton::clicked, this, [this] { Next(); });

    // The page's controls scroll where the screen is too small for them; the status line and
    // the bottom strip always show.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setLayout(body_);
    body_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(inner);
    outer_->addWidget(scroll, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer_->addWidget(line);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(cancel_);
    strip->addSpacing(12);
    strip->addWidget(back_);
    strip->addWidget(next_);
    outer_->addLayout(strip);
    // Wider than the pages have always been, so that paths show whole more often.
    resize(FitToScreen(this, DialogUnitsToPixels(this, 380, 260)));
}

void WizardPage::AddStatusLine() {
    auto* status = new QHBoxLayout;
    filesText_ = new QLabel(this);
    bytesText_ = new QLabel(this);
    filesText_->setObjectName(QStringLiteral("files"));
    bytesText_->setObjectName(QStringLiteral("bytes"));
    for (QLabel* l : {filesText_, bytesText_}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(DialogUnitsToPixels(this, 70, 0).width());
    }
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    // A range of 0 to 1 at value 0 is an empty bar at rest; with 0 to 0 Qt would show its busy
    // animation.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status->addWidget(filesText_);
    status->addWidget(bytesText_);
    status->addWidget(progress_, 1);
    // Above the separator of the bottom strip.
    outer_->insertLayout(1, status);
}

// `stop` is asked only after a full group of 50, so a selection of 49 items goes through without a
// question. After a stop the rows added so far stay, and the closing texts count just those.
void WizardPage::FillFromSelection(ItemListView& view, const std::function<bool()>& stop) {
    SetBusy(true);
    const std::uint64_t all = session_.selection.size();
    // The bar takes an int, so a larger count is capped.
    progress_->setRange(0, static_cast<int>(std::min<std::uint64_t>(all, INT_MAX)));
    std::uint64_t files = 0, bytes = 0;
    for (const FileListItem& item : session_.selection) {
        AddItemRow(view, item);
        bytes += static_cast<std::uint32_t>(item.size);
        // The bar and the texts every 50 items: a bar set for each item repaints itself for each.
        if (++files % 50 == 0) {
            // With 120 items this runs at 50 and 100; the last 20 appear in the texts after the
            // loop.
            progress_->setValue(static_cast<int>(files));
            filesText_->setText(F(text::kStrAddingFiles, {files, all}));
            bytesText_->setText(F(text::kStrBytes, {std::to_string(bytes)}));
            // Button clicks are handled here, so a command of the page can run in the middle of
            // this loop.
            QApplication::processEvents();
            if (stop())
                break;
        }
    }
    // The rows show when the status line says they are there.
    view.ShowAdded();
    filesText_->setText(F(text::kStrCompleted, {files}));
    bytesText_->setText(F(text::kStrBytes, {std::to_string(bytes)}));
    progress_->setValue(0);
    SetBusy(false);
    next_->setFocus();
}

// Does nothing on a page that has no status line.
void WizardPage::ShowCounts(std::uint64_t files, std::uint64_t bytes) {
    if (!filesText_)
        return;
    filesText_->setText(F(text::kStrFileCount, {files}));
    bytesText_->setText(F(text::kStrBytes, {std::to_string(bytes)}));
}

void WizardPage::SetBusy(bool busy) {
    // Set before the hook is called, so that an override of BusyChanged() reads the new state.
    busy_ = busy;
    BusyChanged();
}

// The nested page made itself the host's owner when it was shown, so this page takes that back
// first. done() does not stop the caller: code after Follow() still runs and must look at the
// result.
int WizardPage::Follow(WizardPage& next) {
    const int result = next.exec();
    session_.host.setOwner(this);
    if (result == kCancelled)
        done(kCancelled);
    return result;
}

bool WizardPage::RunJobAndEnd() {
    RunPage run(session_, this);
    const int result = run.exec();
    session_.host.setOwner(this);
    if (result == RunPage::kRetryKey)
        return false;
    // A finished job ends with kCancelled too, because that is the result that makes each page
    // waiting in Follow() close in turn.
    done(kCancelled);
    return true;
}

void WizardPage::FillPageMenu(QMenu& menu) {
    AddStripEntries(menu, *this, false);
}

// Each entry copies its button's enabled state when the menu is built, so a command the page has
// disabled is grey here as well.
void AddStripEntries(QMenu& menu, WizardPage& page, bool last) {
    menu.addAction(S(text::kStrCancelAmp), &page, [&page] { page.Cancel(); })
        ->setEnabled(page.cancelButton()->isEnabled());
    menu.addAction(S(text::kStrMenuBack), &page, [&page] { page.Back(); })
        ->setEnabled(page.backButton()->isEnabled());
    menu.addAction(S(last ? text::kStrMenuFinalN : text::kStrMenuNext), &page,
                   [&page] { page.Next(); })
        ->setEnabled(page.nextButton()->isEnabled());
}

void WizardPage::closeEvent(QCloseEvent* event) {
    // The close box is "&Cancel"; the page closes through done().
    event->ignore();
    if (cancel_->isEnabled())
        Cancel();
}

void WizardPage::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    FillPageMenu(menu);
    menu.addSeparator();
    AddAboutAndHelp(menu);
    menu.exec(event->globalPos());
}

void WizardPage::changeEvent(QEvent* event) {
    // Minimising a page minimises the program: the main window takes the chain with it.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QWidget* top = parentWidget();
        while (top && top->parentWidget())
            top = top->parentWidget();
        if (top) {
            // The page drops its own minimised state before the topmost window is minimised. The
            // state change this causes finds isMinimized() false, so it does not come through here
            // again.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            top->showMinimized();
        }
    }
    QDialog::changeEvent(event);
}

void WizardPage::showEvent(QShowEvent* event) {
    // A page is not shown anew when a nested dialog closes, which is why Follow() and
    // RunJobAndEnd() set the owner themselves.
    session_.host.setOwner(this);
    CenterWindow(this, parentWidget());
    QDialog::showEvent(event);
}

QMetaObject::Connection ShowListingOn(GuiHost& host, QProgressBar* bar) {
    bar->setRange(0, 1000);
    bar->setValue(0);
    return QObject::connect(&host, &GuiHost::listingProgressed, bar,
                            [bar](quint64 done, quint64 total) {
                                // 3 of 8 gives 375. A total of 0 leaves the bar empty and avoids a
                                // division by zero.
                                bar->setValue(total ? static_cast<int>(done * 1000 / total) : 0);
                            });
}

QLineEdit* LogFileField(QWidget* parent) {
    const QString path = QString::fromStdString(App().current.general.logFile);
    auto* field = new QLineEdit(path, parent);
    field->setObjectName(QStringLiteral("logFile"));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setToolTip(path);
    // A line edit scrolls to keep its cursor visible, which brings the end of a long path into
    // view.
    field->setCursorPosition(static_cast<int>(path.size()));
    return field;
}

} // namespace vaultine::gui
