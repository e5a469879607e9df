#include "gui/settings/log_window.h"

#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

constexpr int kLogHelp = 120; // the help of the log viewer's dialog
constexpr int kPollMs = 1000; // a log replaced by rename is no longer watched: it is also polled

class LogWindow : public Dialog {
  public:
    LogWindow(QWidget* owner, const QString& file)
        : Dialog(owner, kLogHelp), file_(file), text_(new QPlainTextEdit(this)),
          find_(new QLineEdit(this)), follow_(new QCheckBox(S(text::kStrLogFollowEnd), this)) {
        setWindowTitle(F(text::kStrLogWindowCaption, {file.toStdString()}));
        text_->setObjectName(QStringLiteral("text"));
        text_->setReadOnly(true);
        text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        find_->setObjectName(QStringLiteral("find"));
        follow_->setObjectName(QStringLiteral("follow"));
        follow_->setChecked(true);
        auto* findLabel = new QLabel(S(text::kStrLogFind), this);
        findLabel->setBuddy(find_);
        QPushButton* next = CommandButton(this, S(text::kStrLogFindNext), "findNext");
        QPushButton* close = CommandButton(this, S(text::kStrOk), "close");
        close->setDefault(true);

        auto* bar = new QHBoxLayout;
        bar->addWidget(findLabel);
        bar->addWidget(find_, 1);
        bar->addWidget(next);
        bar->addSpacing(12);
        bar->addWidget(follow_);
        bar->addStretch();
        bar->addWidget(close);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text_, 1);
        layout->addLayout(bar);

        connect(next, &QPushButton::clicked, this, &LogWindow::FindNext);
        find_->installEventFilter(this); // Enter there finds, rather than closing the window
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                ShowEnd();
        });
        auto* search = new QShortcut(QKeySequence::Find, this);
        connect(search, &QShortcut::activated, this, [this] {
            find_->setFocus(Qt::ShortcutFocusReason);
            find_->selectAll();
        });
        watcher_.addPath(file_);
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LogWindow::ReadMore);
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, &LogWindow::ReadMore);
        poll_.start();
        resize(FitToScreen(this, DialogUnitsToPixels(this, 400, 260)));
    }

    // Reads the file from its start; false when it cannot be read. A log that does not exist yet
    // (the first run writes it when it ends) shows empty until it appears.
    bool Load() {
        text_->clear();
        read_ = 0;
        pending_.clear();
        if (!QFileInfo::exists(file_) && !QFileInfo(file_).isSymLink())
            return true;
        if (!Append())
            return false;
        ShowEnd();
        return true;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == find_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FindNext();
                return true;
            }
        }
        return Dialog::eventFilter(watched, event);
    }
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        // The end is in view once the window has its size.
        if (follow_->isChecked())
            QTimer::singleShot(0, this, &LogWindow::ShowEnd);
    }

  private:
    // What the file holds beyond what was shown: appended, whole lines only; a file that became
    // shorter (replaced, or cut by the size limit) is read again from its start.
    bool Append() {
        QFile f(file_);
        if (QFileInfo(file_).isDir() || !f.open(QIODevice::ReadOnly))
            return false;
        if (f.size() < read_) {
            text_->clear();
            read_ = 0;
            pending_.clear();
        }
        if (!f.seek(read_))
            return false;
        const QByteArray more = f.readAll();
        read_ += more.size();
        pending_ += more;
        const qsizetype end = pending_.lastIndexOf('\n');
        if (end < 0)
            return true;
        QString lines = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        lines.remove(QLatin1Char('\r'));
        text_->appendPlainText(lines);
        return true;
    }

    void ReadMore() {
        if (!watcher_.files().contains(file_) && QFile::exists(file_))
            watcher_.addPath(file_); // the file was replaced: watch the new one
        QScrollBar* bar = text_->verticalScrollBar();
        const int at = bar->value();
        const int cursor = text_->textCursor().position();
        const qint64 before = read_;
        if (!Append() || read_ == before)
            return;
        if (follow_->isChecked()) {
            ShowEnd();
            return;
        }
        // Not following: the view stays where the user is reading.
        QTextCursor keep = text_->textCursor();
        keep.setPosition(std::min(cursor, text_->document()->characterCount() - 1));
        text_->setTextCursor(keep);
        bar->setValue(at);
    }

    void ShowEnd() {
        text_->moveCursor(QTextCursor::End);
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    }

    // The next place of the search text after the cursor, from the top again after the last.
    void FindNext() {
        const QString wanted = find_->text();
        if (wanted.isEmpty())
            return;
        if (!text_->find(wanted)) {
            const QTextCursor from = text_->textCursor();
            text_->moveCursor(QTextCursor::Start);
            if (!text_->find(wanted)) {
                text_->setTextCursor(from);
                QMessageBox::information(this, S(text::kStrProductName),
                                         F(text::kStrLogNotFound, {wanted.toStdString()}));
                find_->setFocus();
                return;
            }
        }
        // Found: reading there, so the view no longer jumps to the end.
        follow_->setChecked(false);
    }

    QString file_;
    QPlainTextEdit* text_;
    QLineEdit* find_;
    QCheckBox* follow_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
    qint64 read_ = 0;    // bytes of the file read so far
    QByteArray pending_; // the start of a line not yet ended
};

} // namespace

void ShowLogFile(QWidget* owner, const QString& file, const DesktopOpener& open) {
    const DesktopOpener opener =
        open ? open : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (opener(QUrl::fromLocalFile(file)))
        return;
    LogWindow window(owner, file);
    if (!window.Load()) {
        QMessageBox::critical(owner, S(text::kStrProductName),
                              F(text::kStrLogUnreadable, {file.toStdString()}));
        return;
    }
    window.exec();
}

} // namespace vaultine::gui
