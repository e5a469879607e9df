/*
 * Puts up the modal questions and the folder browsers and turns the user's action into a return
 * value. Each Ask function builds a dialog on the stack, adds texts, settings and buttons in the
 * order they are to appear, and calls Run last, which blocks until a button's number or kDismissed
 * comes back. The setting shown in the dialog then goes back to the caller through the reference
 * parameter. The Browse functions do the same with a folder tree whose current row feeds a
 * read-only path line, and that line is what they return. These are widgets, so the functions
 * belong on the user-interface thread.
 */
#include "gui/base/question_dialogs.h"

#include "core/io/file_info.h"
#include "core/io/paths.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/dialog.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace vaultine::gui {

namespace {

// ElidePath leaves a path under 50 characters as it is. With a longer path and a 10-character file
// name it keeps at most the first 50 - 10 - 3 = 37 characters of the folder, cut back to a whole
// folder name. The file name itself is not shortened, so a very long one still exceeds 50.
QString Short(const std::string& path) {
    return ElidePath(Q(path), 50);
}

// These are the numbers the buttons pass to done(), and so what Run returns.
constexpr int kNo = 0, kYes = 1, kThird = 2;
// Esc and the close box: no button's answer, so each question gives its safe one and keeps the
// settings it shows as they were.
constexpr int kDismissed = -1;

// One question: the question picture at the top left, the texts, buttons in a row, and a context
// menu that mirrors the buttons. A button's result is the number it was added with.
class QuestionDialog : public Dialog {
  public:
    // The button row is only created here; Run puts it into the body, so that it ends up below
    // everything added in between. Its leading stretch pushes the buttons to the right. The size
    // is given in dialog units and grows with the font.
    QuestionDialog(QWidget* owner, const QString& caption, int widthDu, int heightDu)
        : Dialog(owner) {
        setWindowTitle(caption);
        auto* outer = new QHBoxLayout(this);
        auto* picture = new QLabel(this);
        picture->setPixmap(QIcon(":/icons/question.svg").pixmap(40, 40));
        picture->setAlignment(Qt::AlignTop);
        outer->addWidget(picture);
        body_ = new QVBoxLayout;
        outer->addLayout(body_, 1);
        buttons_ = new QHBoxLayout;
        buttons_->addStretch();
        minimum_ = DialogUnitsToPixels(this, widthDu, heightDu);
    }
    void AddText(const QString& text, bool strong = false) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        if (strong) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        body_->addWidget(label);
    }
    // The list text holds its entries separated by NUL characters, and the index of an entry is
    // the value of the setting, so the order of the text must match the values. A value past the
    // end selects the first entry: with three entries, 5 shows entry 0.
    QComboBox* AddCombo(const QString& label, int listString, std::uint32_t current) {
        AddText(label);
        auto* combo = new QComboBox(this);
        combo->setObjectName("future");
        combo->addItems(S(listString).split(QChar(0)));
        combo->setCurrentIndex(
            static_cast<int>(current) < combo->count() ? static_cast<int>(current) : 0);
        body_->addWidget(combo);
        return combo;
    }
    QCheckBox* AddCheck(const QString& label, bool checked) {
        auto* box = new QCheckBox(label, this);
        box->setObjectName("check");
        box->setChecked(checked);
        body_->addWidget(box);
        return box;
    }
    // The order of the calls gives both the order from left to right and the order in the context
    // menu. The result is captured by value because the click comes long after this call has
    // returned.
    QPushButton* AddButton(const QString& text, const char* name, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons_->addWidget(b);
        menuItems_.push_back({text, result});
        return b;
    }
    // Call this once, after all the Add calls: the stretch and the button row close the body, and
    // a text added later would land below the buttons. The size is settled before centring, which
    // works from the window's size. The button given as `focus` also becomes the one that Enter
    // presses.
    int Run(QPushButton* focus) {
        body_->addStretch();
        body_->addLayout(buttons_);
        setMinimumSize(FitToScreen(this, minimum_));
        adjustSize();
        CenterWindow(this, parentWidget());
        if (focus) {
            focus->setDefault(true);
            focus->setFocus();
        }
        return exec();
    }

    // While this is set, reject() does nothing, so the dialog ends only through a button or its
    // menu entry.
    bool ignoreEscape = false;

    // The context menu's own entries before those of the buttons: the settings the dialog shows.
    // A check box's entry toggles it.
    void AddMenuCheck(QCheckBox* box) {
        // Stored as a function and run each time the menu opens, so the tick shows the state of
        // the box at that moment. Toggling goes through the box itself, so whatever is connected
        // to its signal hears of it too.
        menuFront_.push_back([box](QMenu& menu) {
            QAction* a = menu.addAction(box->text(), box, &QCheckBox::toggle);
            a->setCheckable(true);
            a->setChecked(box->isChecked());
        });
    }
    // The entries `first` onwards, one for each entry of `combo`: choosing one selects it there.
    void AddMenuModes(QComboBox* combo, int first) {
        // The menu texts are looked up as `first` + i, so they need consecutive numbers in the
        // order of the combo's entries: entry 2 takes its text from `first` + 2.
        menuFront_.push_back([combo, first](QMenu& menu) {
            for (int i = 0; i < combo->count(); ++i) {
                QAction* a =
                    menu.addAction(S(first + i), combo, [combo, i] { combo->setCurrentIndex(i); });
                a->setCheckable(true);
                a->setChecked(combo->currentIndex() == i);
            }
            menu.addSeparator();
        });
    }

  protected:
    // QDialog's own reject() would finish with 0, which is kNo here, and the callers would take
    // Esc for a pressed button and store the setting.
    void reject() override {
        if (!ignoreEscape)
            done(kDismissed);
    }
    // Settings come first, then the buttons, then the About entry. A button's entry ends the
    // dialog with the same number as the button, so the callers cannot tell the two apart and need
    // not.
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        for (const auto& add : menuFront_)
            add(menu);
        // The result is copied into `r` because a lambda cannot portably capture a structured
        // binding by name.
        for (auto& [text, result] : menuItems_)
            menu.addAction(text, this, [this, r = result] { done(r); });
        menu.addSeparator();
        AddAboutItem(menu, this);
        menu.exec(event->globalPos());
    }

  private:
    QVBoxLayout* body_;
    QHBoxLayout* buttons_;
    QSize minimum_;
    std::vector<std::pair<QString, int>> menuItems_;
    std::vector<std::function<void(QMenu&)>> menuFront_;
};

} // namespace

// Only the Yes button gives true; kDismissed differs from kYes, so Esc counts as no.
// `yesByDefault` moves the focus and the Enter key but not the buttons.
bool AskQuestion(QWidget* owner, const QString& caption, const QString& message,
                 bool yesByDefault) {
    QuestionDialog d(owner, caption, 270, 120);
    d.AddText(message);
    QPushButton* no = d.AddButton(S(text::kStrNoAmp), "no", kNo);
    QPushButton* yes = d.AddButton(S(text::kStrYesAmp), "yes", kYes);
    return d.Run(yesByDefault ? yes : no) == kYes;
}

// The box is written back after a No as well as a Yes, which is sound because the dialog cannot be
// dismissed without an answer. The setting comes out as 0 or 1 whatever nonzero value it had
// before.
bool AskConfirmCancel(QWidget* owner, const QString& message, std::uint32_t& confirmCancel) {
    QuestionDialog d(owner, S(text::kStrConfirmCancel), 170, 120);
    d.AddText(message);
    QCheckBox* box = d.AddCheck(S(text::kStrConfirmCancel), confirmCancel != 0);
    d.AddMenuCheck(box);
    QPushButton* yes = d.AddButton(S(text::kStrYesAmp), "yes", kYes);
    d.AddButton(S(text::kStrNoAmp), "no", kNo);
    d.ignoreEscape = true; // only an answer closes this question
    int result = d.Run(yes);
    confirmCancel = box->isChecked() ? 1 : 0;
    return result == kYes;
}

// Yes and Skip both store the selected entry, as both are answers. If `modeReplace` is 0 and the
// user picks entry 2 and presses Skip, it becomes 2 and the result is false. After Esc the result
// is false too, but `modeReplace` stays 0.
bool AskReplaceItem(QWidget* owner, const ItemQuestion& q, std::uint32_t& modeReplace) {
    QuestionDialog d(owner, S(text::kStrConfirmItemReplace), 300, 126);
    d.AddText(S(text::kStrReplaceIntro));
    d.AddText(Short(q.path), true);
    d.AddText(Q(q.existing));
    d.AddText(S(text::kStrReplaceQuestion));
    d.AddText(Q(q.incoming));
    QComboBox* future =
        d.AddCombo(S(text::kStrReplaceFuture), text::kStrComboModeReplace, modeReplace);
    d.AddMenuModes(future, text::kStrQuestionReplaceAsk);
    d.AddButton(S(text::kStrSkipAmp), "skip", kNo);
    QPushButton* yes = d.AddButton(S(text::kStrYesAmp), "yes", kYes);
    int result = d.Run(yes);
    if (result == kYes || result == kNo)
        modeReplace = static_cast<std::uint32_t>(future->currentIndex());
    return result == kYes;
}

// Follows the same pattern as AskReplaceItem: the selected entry is stored after Yes or Skip, and
// the return value says only whether this one file may be overwritten.
bool AskOverwriteFile(QWidget* owner, const ItemQuestion& q, std::uint32_t& modeOverwrite) {
    QuestionDialog d(owner, S(text::kStrConfirmFileOverwrite), 300, 135);
    d.AddText(S(text::kStrOverwriteIntro));
    d.AddText(Short(q.path), true);
    d.AddText(Q(q.existing));
    d.AddText(S(text::kStrOverwriteQuestion));
    d.AddText(Q(q.incoming));
    QComboBox* future = d.AddCombo(S(text::kStrInTheFuture), 1944, modeOverwrite);
    d.AddMenuModes(future, text::kStrQuestionOverwriteAsk);
    d.AddButton(S(text::kStrSkipAmp), "skip", kNo);
    QPushButton* yes = d.AddButton(S(text::kStrYesAmp), "yes", kYes);
    int result = d.Run(yes);
    if (result == kYes || result == kNo)
        modeOverwrite = static_cast<std::uint32_t>(future->currentIndex());
    return result == kYes;
}

bool AskWipeItem(QWidget* owner, const ItemQuestion& q, std::uint32_t& confirmWipe) {
    QuestionDialog d(owner, S(text::kStrConfirmItemWipe), 300, 105);
    d.AddText(S(text::kStrWipeQuestion));
    d.AddText(Short(q.path), true);
    d.AddText(Q(q.existing));
    // AddCheck sets the tick before the handler below is connected, so merely opening the question
    // does not write to `confirmWipe`. The handler holds a reference to the caller's variable,
    // which outlives this local dialog.
    QCheckBox* box = d.AddCheck(S(text::kStrConfirmEachItemAmp), confirmWipe != 0);
    d.AddMenuCheck(box);
    // The box takes effect at once: unchecking it lets the rest of the job go on unasked.
    QObject::connect(box, &QCheckBox::toggled, [&confirmWipe](bool on) { confirmWipe = on; });
    d.AddButton(S(text::kStrNoAmp), "no", kNo);
    QPushButton* yes = d.AddButton(S(text::kStrYesAmp), "yes", kYes);
    return d.Run(yes) == kYes;
}

// The one question here with three outcomes. Add and New store the selected entry; Cancel and Esc
// both end as OutputExistsAnswer::Cancel and leave `modeOverwrite` alone, since nothing was
// decided for later files.
OutputExistsAnswer AskOutputExists(QWidget* owner, const ItemQuestion& q,
                                   std::uint32_t& modeOverwrite) {
    QuestionDialog d(owner, S(text::kStrOutputExists), 300, 111);
    d.AddText(S(text::kStrOutputExistsIntro));
    d.AddText(Short(q.path), true);
    d.AddText(Q(q.existing));
    d.AddText(S(text::kStrOutputExistsQuestion));
    QComboBox* future =
        d.AddCombo(S(text::kStrInTheFuture), text::kStrComboModeOverwrite, modeOverwrite);
    d.AddButton(S(text::kStrNewAmp), "new", kNo);
    d.AddButton(S(text::kStrCancelAmp), "cancel", kThird);
    QPushButton* add = d.AddButton(S(text::kStrAddAmp), "add", kYes);
    int result = d.Run(add);
    if (result == kYes || result == kNo)
        modeOverwrite = static_cast<std::uint32_t>(future->currentIndex());
    return result == kYes  ? OutputExistsAnswer::Add
           : result == kNo ? OutputExistsAnswer::New
                           : OutputExistsAnswer::Cancel;
}

namespace {

// A folder tree with the chosen path beneath it; the output browser also shows the free space.
class FolderBrowser : public Dialog {
  public:
    // The connection to the tree's selection is made before the first Reveal, so that a row
    // selected there already reaches Select.
    FolderBrowser(QWidget* owner, const QString& caption, const QString& start, bool showSpace,
                  std::uint64_t needed)
        : Dialog(owner), showSpace_(showSpace), needed_(needed) {
        setWindowTitle(caption);
        model_.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        model_.setRootPath("/");
        tree_ = new QTreeView(this);
        tree_->setModel(&model_);
        // Column 0 holds the folder name and stays; the other columns of the file model are
        // hidden.
        for (int c = 1; c < model_.columnCount(); ++c)
            tree_->hideColumn(c);
        tree_->header()->hide();
        path_ = new QLineEdit(this);
        path_->setReadOnly(true);
        path_->setObjectName("path");
        space_ = new QLabel(this);
        space_->setObjectName("space");
        indicator_ = new QLabel(this);
        indicator_->setObjectName("indicator");
        ok_ = new QPushButton(QString::fromUtf8(text::LoadString(text::kStrOk).data()), this);
        ok_->setObjectName("ok");
        auto* cancel =
            new QPushButton(QString::fromUtf8(text::LoadString(text::kStrCancelAmp).data()), this);
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tree_, 1);
        layout->addWidget(path_);
        if (showSpace_) {
            // The free space, centred, with the round indicator before it.
            auto* space = new QHBoxLayout;
            space->addStretch();
            space->addWidget(indicator_);
            space->addWidget(space_);
            space->addStretch();
            layout->addLayout(space);
        } else {
            space_->hide();
            indicator_->hide();
        }
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(cancel);
        row->addWidget(ok_);
        layout->addLayout(row);
        connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& index) { Select(model_.filePath(index)); });
        // The deepest existing part of the start folder is selected and shown, once the model
        // has read the folders on its way (it reads them in the background).
        QDir dir(start.isEmpty() ? QDir::homePath() : start);
        while (!dir.exists() && dir.cdUp()) {
        }
        start_ = dir.absolutePath();
        Reveal();
        // Each folder read may make the start folder reachable, so Reveal is tried again. For
        // "/home/a/b", a loaded "/home/a" matches but "/home/ab" does not, thanks to the added
        // slash. The root needs its own test because "/" plus a slash would match nothing.
        connect(&model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
            if (!revealed_ &&
                (start_ == loaded || start_.startsWith(loaded + '/') || loaded == "/"))
                Reveal();
        });
        connect(tree_, &QTreeView::pressed, this, [this] { revealed_ = true; });
        tree_->installEventFilter(this);
        // Fills the path line, and the free space if shown, even if Reveal found no valid index
        // yet.
        Select(start_);
        resize(FitToScreen(this, DialogUnitsToPixels(this, 270, 180)));
        CenterWindow(this, owner);
    }
    QString chosen() const { return path_->text(); }

  protected:
    // "FOLDERADD" and "FOLDEROUT": "&Cancel", "OK", "About".
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
        // The entry copies the button's state, so the menu cannot accept a folder for which OK is
        // disabled.
        menu.addAction(S(text::kStrOk), this, &QDialog::accept)->setEnabled(ok_->isEnabled());
        AddAboutItem(menu, this);
        menu.exec(event->globalPos());
    }
    // Only takes note that the user has begun to act in the tree; the event is passed on and has
    // its normal effect.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == tree_ &&
            (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel))
            revealed_ = true;
        return QDialog::eventFilter(watched, event);
    }

  private:
    // May run several times while the model loads, and gives up quietly when the start folder has
    // no index yet. Expanding the ancestors makes the tree ask for their contents, which in turn
    // brings further directoryLoaded signals.
    void Reveal() {
        const QModelIndex index = model_.index(start_);
        if (!index.isValid())
            return;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            tree_->expand(up);
        tree_->setCurrentIndex(index);
        tree_->setFocus();
        // Scrolled once the tree has laid out the rows just read.
        QTimer::singleShot(50, this, [this] {
            // Checked again because the user may have acted during the 50 ms. The index is looked
            // up afresh, since a plain QModelIndex must not be kept while the model changes. With
            // `this` as the timer's context, nothing runs once the dialog is gone.
            if (!revealed_)
                tree_->scrollTo(model_.index(start_), QAbstractItemView::PositionAtCenter);
        });
    }
    // Runs for every change of the current row. Without the space display it stops after the path,
    // so OK stays enabled throughout.
    void Select(const QString& folder) {
        path_->setText(folder);
        if (!showSpace_)
            return;
        // Whole kilobytes, rounded down: 2560 free bytes are shown as 2.
        std::uint64_t free = GetFreeDiskSpace(folder.toStdString());
        // Kilobytes, grouped as the user's locale groups digits.
        space_->setText(
            F(text::kStrKbFree,
              {QLocale().toString(static_cast<qulonglong>(free / 1024)).toStdString()}));
        // Green when the selection fits with a byte to spare, else red.
        const bool fits = free > needed_ + 1;
        indicator_->setProperty("fits", fits);
        // The disc is as high as a line of the text beside it. The circle is inset by one pixel so
        // that its smoothed outline is not clipped: a size of 16 gives a circle 14 across.
        const int size = space_->fontMetrics().height();
        QPixmap round(size, size);
        round.fill(Qt::transparent);
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setBrush(fits ? QColor(Qt::green) : QColor(Qt::red));
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        // The painter has to let go of the pixmap before the label takes it.
        painter.end();
        indicator_->setPixmap(round);
        // The colour only informs: a red disc does not block OK, a reported free space of 0 does.
        ok_->setEnabled(free != 0);
    }
    QFileSystemModel model_;
    QString start_;
    bool revealed_ = false; // the user chose a folder: the tree stays where it is
    QTreeView* tree_;
    QLineEdit* path_;
    QLabel* space_;
    QLabel* indicator_;
    QPushButton* ok_;
    bool showSpace_;
    std::uint64_t needed_;
};

} // namespace

// The three captions have consecutive numbers, so kind 2 takes the third; a kind outside 0 to 2,
// such as -1, falls back to the first.
std::optional<QString> BrowseAddFolder(QWidget* owner, int wizardKind, const QString& start) {
    int caption =
        text::kStrBrowseAddFolderEnc + (wizardKind >= 0 && wizardKind <= 2 ? wizardKind : 0);
    FolderBrowser browser(owner, S(caption), start, false, 0);
    if (browser.exec() != QDialog::Accepted)
        return std::nullopt;
    return browser.chosen();
}

// An empty `caption` selects the general one. `needed` affects only the colour of the indicator,
// so a folder with too little room can still be returned.
std::optional<QString> BrowseOutputFolder(QWidget* owner, const QString& caption,
                                          const QString& start, std::uint64_t needed) {
    FolderBrowser browser(owner, caption.isEmpty() ? S(text::kStrBrowseForFolder) : caption, start,
                          true, needed);
    if (browser.exec() != QDialog::Accepted)
        return std::nullopt;
    return browser.chosen();
}

} // namespace vaultine::gui
