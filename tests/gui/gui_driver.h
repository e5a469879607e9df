#pragma once
// What the window tests share: a driver that answers modal windows as they appear, a watchdog
// for steps that must return, and small helpers to type, click and choose from menus.
#include "core/config/app_state.h"
#include "core/config/login_key.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/widgets/item_list_view.h"
#include "support/temp_dir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vaultine::testing {

// Answers modal windows as they appear: message boxes are recorded and closed; the next
// scripted action runs on any other modal dialog. A dialog that comes back to the front after
// one above it closed gets the next action only when it stays there: the program often opens
// the next dialog from it a moment later, and under load the driver's timer can fire between.
class ModalDriver : public QObject {
  public:
    QStringList boxes;
    std::vector<std::function<void(QWidget*)>> actions;
    // When set, each message box goes here first (after its text was recorded); true when it
    // has been answered, else it is closed with OK.
    std::function<bool(QMessageBox*)> onBox;

    ModalDriver() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
        timer_.start();
    }

  private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        // After a failed check the windows still open are closed, so the test ends instead of
        // waiting for them.
        if (modal && QTest::currentTestFailed()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(0);
            return;
        }
        if (!modal || modal == last_)
            return;
        if (std::find(seen_.begin(), seen_.end(), modal) != seen_.end()) {
            if (modal != returning_) {
                returning_ = modal;
                since_.start();
                return;
            }
            if (since_.elapsed() < 500)
                return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            last_ = box;
            if (!onBox || !onBox(box))
                box->done(QMessageBox::Ok);
            return;
        }
        if (!actions.empty()) {
            last_ = modal;
            seen_.push_back(modal);
            auto action = actions.front();
            actions.erase(actions.begin());
            // Outside this timer's slot, so the driver keeps watching while the action waits.
            QTimer::singleShot(0, modal, [action, modal] { action(modal); });
        }
    }
    QTimer timer_;
    QPointer<QWidget> last_;
    std::vector<QPointer<QWidget>> seen_;
    QPointer<QWidget> returning_;
    QElapsedTimer since_;
};

// The window in front as the page or dialog a step expects; ends the run when it is another.
template <class Page> Page* As(QWidget* w) {
    auto* page = qobject_cast<Page*>(w);
    if (!page)
        qFatal("expected %s, got %s", Page::staticMetaObject.className(),
               w ? w->metaObject()->className() : "nothing");
    return page;
}

// Ends the test run when a step that must return does not, rather than hanging with it.
class Watchdog {
  public:
    explicit Watchdog(const char* step)
        : thread_([this, step] {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; }))
                  qFatal("%s did not return", step);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Runs the event loop until `done` holds; false when it did not within `ms`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Drops paths on a list view the way a file manager does.
inline void Drop(vaultine::gui::ItemListView* view, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    auto* data = new QMimeData;
    data->setUrls(urls);
    QWidget* target = view->current()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete data;
}

inline void Type(QWidget* dialog, const char* field, const QString& text) {
    dialog->findChild<QLineEdit*>(field)->setText(text);
}
inline void Click(QWidget* dialog, const char* button) {
    dialog->findChild<QPushButton*>(button)->click();
}

inline vaultine::gui::LoginPrompts Prompts(std::optional<std::string> chosen,
                                           std::optional<std::string> login) {
    vaultine::gui::LoginPrompts p;
    p.choose = [chosen](QWidget*) {
        return chosen ? std::optional<std::string>(vaultine::LoginKeyFromPassword(*chosen))
                      : std::nullopt;
    };
    p.login = [login](QWidget*, const std::string&) {
        return login ? std::optional<std::string>(vaultine::LoginKeyFromPassword(*login))
                     : std::nullopt;
    };
    return p;
}

// The help window when it is open, else null.
inline QWidget* OpenHelpWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "Vaultine Help")
            return top;
    return nullptr;
}

// Opens the context menu of `target`, chooses the entry named `entry` with the keyboard and
// gives back the texts of the menu's entries.
inline QStringList ChooseInContextMenu(QWidget* target, const QString& entry) {
    QStringList entries;
    QTimer::singleShot(0, target, [&entries, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            entries << a->text();
            if (a->text() == entry)
                chosen = a;
        }
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(1, 1),
                           target->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(target, &open);
    return entries;
}

// A started program in a home of its own: the configuration, data and state folders, the
// temporary folder and the current folder lie in a fresh temporary folder, and the user has
// chosen the login password "secret" in the first run. Everything is put back on destruction.
class ProgramHome {
  public:
    ProgramHome() : startFolder_(QDir::currentPath()) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "data"));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir / "state"));
        qputenv("TMPDIR", QByteArray::fromStdString(dir.path().string()));
        QDir::setCurrent(QString::fromStdString(dir.path().string()));
        vaultine::ResetAppState();
        program = vaultine::gui::StartProgram("", Prompts("secret", std::nullopt));
    }
    ~ProgramHome() {
        if (program)
            program->window->exitAction()->trigger();
        program.reset();
        qunsetenv("TMPDIR");
        QDir::setCurrent(startFolder_);
        vaultine::ResetAppState();
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    QString At(const char* name) const { return QString::fromStdString(dir / name); }

    TempDir dir;
    std::optional<vaultine::gui::Program> program;

  private:
    QString startFolder_;
};

} // namespace vaultine::testing
