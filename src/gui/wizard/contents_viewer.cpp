/*
 * Lists the entries of a set of containers in a modal window without decrypting them. A timer
 * starts the listing once the window's event loop runs; it builds a decryption plan and turns each
 * chosen entry into a row, then shows the totals. One button serves two ends, stopping the listing
 * while it runs and closing the window afterwards, and the busy flag decides which. The column set
 * is made by a function that the decryption wizard's page uses too.
 */
#include "gui/wizard/contents_viewer.h"

#include "core/container/output_groups.h"
#include "core/host/abort_flag.h"
#include "core/jobs/decryption.h"
#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/item_list_view.h"
#include "gui/wizard/wizard_page.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vaultine::gui {

// The viewer has more width to give: the name gets 180 against 140 in the wizard's list and the
// two sizes 60 against 50. The other columns are equal in both.
ItemListView* NewEntryListView(QWidget* parent, bool viewer) {
    using C = ItemListView::Compare;
    // The date takes its whole text in both lists ("12/18/26  06:40:18").
    const int name = viewer ? 180 : 140, date = 110, size = viewer ? 60 : 50;
    auto* view = new ItemListView({{text::kStrColName, name},
                                   {text::kStrColModified, date, false, C::Number},
                                   {text::kStrColOrgSize, size, true, C::Number},
                                   {text::kStrColArcSize, size, true, C::Number},
                                   {text::kStrColCrc, viewer ? 50 : 50, true, C::Number},
                                   {text::kStrColEncryption, 75, true},
                                   {text::kStrColCompression, 75, true}},
                                  parent);
    return view;
}

namespace {

// Every way of closing leads through Press. That keeps the object alive while List is still on the
// stack, since the host's progress and the view are in use there.
class ContentsViewer : public Dialog {
  public:
    static constexpr int kHelp = 34;
    ContentsViewer(QWidget* owner, std::vector<std::string> containers)
        : Dialog(owner, kHelp), containers_(std::move(containers)), host_(this),
          view_(NewEntryListView(this, true)), files_(new QLabel(this)), bytes_(new QLabel(this)),
          progress_(new QProgressBar(this)), button_(new QPushButton(S(text::kStrOk), this)) {
        setWindowTitle(S(text::kStrViewerCaption));
        view_->setObjectName(QStringLiteral("list"));
        button_->setObjectName(QStringLiteral("ok"));
        progress_->setObjectName(QStringLiteral("progress"));
        progress_->setTextVisible(false);
        // A range of 0 to 1 at value 0 draws an empty bar; a range of 0 to 0 would show Qt's
        // moving busy indicator.
        progress_->setRange(0, 1);
        progress_->setValue(0);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(view_, 1);
        auto* bottom = new QHBoxLayout;
        for (QLabel* l : {files_, bytes_}) {
            l->setFrameShape(QFrame::StyledPanel);
            l->setFrameShadow(QFrame::Sunken);
            bottom->addWidget(l);
        }
        bottom->addWidget(progress_, 1);
        bottom->addWidget(button_);
        layout->addLayout(bottom);
        resize(FitToScreen(this, DialogUnitsToPixels(this, 300, 250)));
        connect(button_, &QPushButton::clicked, this, &ContentsViewer::Press);
        connect(view_, &ItemListView::menuRequested, this, [this](const QPoint& at) {
            QMenu menu(this);
            AddViewAndSortMenus(menu, *view_, EntrySorts(), text::kStrMenuDetailsViewer);
            menu.exec(at);
        });
        // The delay lets the window appear before the listing takes over the thread.
        QTimer::singleShot(100, this, &ContentsViewer::List);
    }

    bool busy() const { return busy_; }

    // During a listing this merely asks for a stop, and the window stays open. List then finishes
    // and turns the button back to "OK", so closing takes a second press.
    void Press() {
        if (busy_)
            RequestAbort();
        else
            accept();
    }

  protected:
    // QDialog sends Escape and the window's close button here, so both follow the same rule as the
    // button. An idle viewer therefore ends as accepted, not rejected.
    void reject() override { Press(); }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        // The entry takes the button's present text, so it reads as cancel during a listing and as
        // OK otherwise.
        menu.addAction(button_->text(), this, &ContentsViewer::Press);
        AddAboutAndHelp(menu);
        menu.exec(event->globalPos());
    }

  private:
    // Sets busy_ before the plan is made and clears it after the last row, so that Press asks for
    // an abort during that whole time.
    void List() {
        busy_ = true;
        button_->setText(S(text::kStrCancel));
        std::uint64_t files = 0, bytes = 0;
        // The listing tells its progress as run texts; the rows are the plan's own headers, which
        // stay while the viewer is open, so the plan makes no entry list of its own.
        const QMetaObject::Connection progress =
            connect(&host_, &GuiHost::runTextChanged, this, [this](int which, const QString& text) {
                if (which == static_cast<int>(RunText::FilesLeft))
                    files_->setText(text);
            });
        const QMetaObject::Connection bar = ShowListingOn(host_, progress_);
        plan_ = PlanDecryption(host_, containers_, kRestoreComplete, {}, {}, false);
        disconnect(progress);
        disconnect(bar);
        progress_->setRange(0, 1);
        progress_->setValue(0);
        // The listing is over, so a request to stop it is used up; left standing, it could stop
        // the next job that looks for one.
        ClearAbortRequest();
        // Without a plan no rows are added and both totals read 0. Otherwise entries of 100 and
        // 250 bytes, for instance, are shown as 2 files and 350 bytes.
        if (plan_)
            ForEachChosenEntry(*plan_, [&](const EntryHeader& e, std::int32_t offset) {
                AddEntryRow(*view_, e, offset);
                bytes += e.originalSize;
                ++files;
            });
        view_->ShowAdded();
        files_->setText(F(text::kStrFileCount, {files}));
        bytes_->setText(F(text::kStrBytes, {std::to_string(bytes)}));
        view_->FocusFirstRow();
        view_->setFocus();
        busy_ = false;
        button_->setText(S(text::kStrOk));
    }

    std::vector<std::string> containers_;
    std::optional<DecryptionPlan> plan_;
    GuiHost host_;
    ItemListView* view_;
    QLabel* files_;
    QLabel* bytes_;
    QProgressBar* progress_;
    QPushButton* button_;
    bool busy_ = false;
};

} // namespace

// The inner block destroys the viewer, and with it the plan and its headers, before the freed
// memory is handed back; without the block they would still be held at that point.
void ShowContents(QWidget* owner, const std::vector<std::string>& containers) {
    {
        ContentsViewer viewer(owner, containers);
        viewer.exec();
    }
    ReturnFreedMemory();
}

} // namespace vaultine::gui
