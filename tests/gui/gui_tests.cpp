// The desktop program's windows, driven headless.
#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/host/abort_flag.h"
#include "core/jobs/job.h"
#include "gui/app/gui_host.h"
#include "gui/app/help_window.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/app/tab_page.h"
#include "gui/app/window_utils.h"
#include "gui/ui/login_dialogs.h"
#include "gui/ui/question_dialogs.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace vaultine;
using namespace vaultine::gui;

namespace {

// Answers modal windows as they appear: message boxes are recorded and closed; the next
// scripted action runs on any other modal dialog.
class ModalDriver : public QObject {
  public:
    QStringList boxes;
    std::vector<std::function<void(QWidget*)>> actions;

    ModalDriver() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
        timer_.start();
    }

  private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            last_ = box;
            box->done(QMessageBox::Ok);
            return;
        }
        if (!actions.empty()) {
            last_ = modal;
            auto action = actions.front();
            actions.erase(actions.begin());
            // Outside this timer's slot, so the driver keeps watching while the action waits.
            QTimer::singleShot(0, modal, [action, modal] { action(modal); });
        }
    }
    QTimer timer_;
    QPointer<QWidget> last_;
};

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

void Type(QWidget* dialog, const char* field, const QString& text) {
    dialog->findChild<QLineEdit*>(field)->setText(text);
}
void Click(QWidget* dialog, const char* button) {
    dialog->findChild<QPushButton*>(button)->click();
}

LoginPrompts Prompts(std::optional<std::string> chosen, std::optional<std::string> login) {
    LoginPrompts p;
    p.choose = [chosen](QWidget*) {
        return chosen ? std::optional<std::string>(LoginKeyFromPassword(*chosen)) : std::nullopt;
    };
    p.login = [login](QWidget*, const std::string&) {
        return login ? std::optional<std::string>(LoginKeyFromPassword(*login)) : std::nullopt;
    };
    return p;
}

} // namespace

class GuiTests : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<testing::TempDir> home_;
    QString startFolder_;

    std::optional<Program> Start(const std::string& line, const LoginPrompts& prompts) {
        ResetAppState();
        return StartProgram(line, prompts);
    }

  private slots:
    void init() {
        home_ = std::make_unique<testing::TempDir>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*home_ / "config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(*home_ / "data"));
        qputenv("TMPDIR", QByteArray::fromStdString(home_->path().string()));
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_->path().string()));
    }
    void cleanup() {
        qunsetenv("TMPDIR");
        QDir::setCurrent(startFolder_);
        ResetAppState();
        home_.reset();
    }

    void firstRunWritesTheStoreAndLogsIn() {
        auto program = Start("", Prompts("secret", std::nullopt));
        QVERIFY(program);
        QVERIFY(App().firstRun);
        QVERIFY(App().loggedIn);
        RegKeys keys = ReadRegistryKeys();
        QVERIFY(keys.count(SectionKeyPath("UnInstall")));
        QCOMPARE(program->window->currentTab(), 0);
        // The desktop entry and its icon went to the user's data folder.
        QVERIFY(
            QFile::exists(QString::fromStdString(*home_ / "data/applications/vaultine.desktop")));
        QVERIFY(QFile::exists(
            QString::fromStdString(*home_ / "data/icons/hicolor/scalable/apps/vaultine.svg")));
        program->window->Command(2998);
        QVERIFY(QFile::exists("VAULX.LOG"));
    }

    void cancelledFirstRunSaysGoodbye() {
        ModalDriver driver;
        auto program = Start("", Prompts(std::nullopt, std::nullopt));
        QVERIFY(!program);
        QCOMPARE(driver.boxes, QStringList{"Who's John Galt ?"});
        QVERIFY(!ReadRegistryKeys().count(SectionKeyPath("UnInstall")));
    }

    void laterStartsAskForThePassword() {
        {
            auto first = Start("", Prompts("secret", std::nullopt));
            first->window->Command(2998);
        }
        // The real dialog: a wrong password first, then the right one.
        ModalDriver driver;
        driver.actions.push_back([](QWidget* d) {
            Type(d, "password", "wrong");
            Click(d, "ok");
            // The box that follows is closed by the driver; then the right password.
            QTimer::singleShot(200, d, [d] {
                Type(d, "password", "secret");
                Click(d, "ok");
            });
        });
        auto program = Start("", DialogPrompts());
        QVERIFY(program);
        QVERIFY(App().loggedIn);
        QVERIFY(!App().firstRun);
        QCOMPARE(driver.boxes, QStringList{"Wrong Login Key"});
        program->window->Command(2998);
        // Cancelling runs on the defaults, logged out.
        ModalDriver cancel;
        cancel.actions.push_back([](QWidget* d) { Click(d, "cancel"); });
        auto loggedOut = Start("", DialogPrompts());
        QVERIFY(loggedOut);
        QVERIFY(!App().loggedIn);
        QVERIFY(App().current == App().defaults);
        loggedOut->window->Command(2998);
        // The password never reaches the log.
        QFile log("VAULX.LOG");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("secret"));
    }

    void tabKeysWrapAndCtrlTabSwitches() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTabBar* tabs = w.tabBar();
        w.SelectTab(2);
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(w.currentTab(), 3);
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(w.currentTab(), 0);
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(w.currentTab(), 3);
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.currentTab(), 0);
        QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.currentTab(), 3);
        // Tab alone moves into the page, down its buttons to the trackbar, then to "About".
        QTest::keyClick(tabs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.currentPage()->buttons().front());
        for (std::size_t i = 1; i < w.currentPage()->buttons().size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w.currentPage()->trackbar());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("about"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w.currentPage()->trackbar());
        w.Command(2998);
    }

    void escapeEndsTheProgram() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        QVERIFY(w.isVisible());
        QTest::keyClick(w.currentPage()->buttons().front(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QFile log("VAULX.LOG");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("*** Program stopped at"));
    }

    void altHOnInfoAsksHelpContext140() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.SelectTab(3);
        QTest::keyClick(w.tabBar(), Qt::Key_H, Qt::AltModifier);
        QCOMPARE(LastHelpContext(), 140);
        QTest::keyClick(w.tabBar(), Qt::Key_V, Qt::AltModifier);
        QCOMPARE(w.currentTab(), 2);
        QCOMPARE(MainWindow::HelpContext(0), 10);
        QCOMPARE(MainWindow::HelpContext(1), 50);
        w.Command(2998);
    }

    void commandLineStartsTheTrackbars() {
        for (auto [line, expected] : {std::pair{"-p 12", 5}, std::pair{"-p 0", 0}}) {
            auto program = Start(line, Prompts("secret", std::nullopt));
            MainWindow& w = *program->window;
            for (int tab = 0; tab < 4; ++tab) {
                w.SelectTab(tab);
                QCOMPARE(w.currentPage()->trackbar()->value(), expected);
            }
            w.Command(2998);
            cleanup();
            init();
        }
    }

    void pagesKeepTheirTrackbarPosition() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.SelectTab(1);
        w.currentPage()->trackbar()->setValue(8);
        w.SelectTab(2);
        QCOMPARE(w.currentPage()->trackbar()->value(), TabPage::RememberedPosition(2));
        w.SelectTab(1);
        QCOMPARE(w.currentPage()->trackbar()->value(), 8);
        QCOMPARE(TabPage::StepDelay(0), 0);
        QCOMPARE(TabPage::StepDelay(5), 128);
        QCOMPARE(TabPage::StepDelay(10), 1);
        w.Command(2998);
    }

    void centerWindowKeepsWindowsOnScreen() {
        QWidget owner, window;
        const QRect screen = owner.screen()->geometry();
        owner.setGeometry(screen.right() - 50, screen.bottom() - 50, 200, 200);
        window.resize(300, 200);
        CenterWindow(&window, &owner);
        QVERIFY(screen.contains(window.frameGeometry()));
    }

    void questionDialogsAnswerAndWriteTheirSettings() {
        ModalDriver driver;
        std::uint32_t modeReplace = 0;
        driver.actions.push_back([](QWidget* d) {
            d->findChild<QComboBox*>("future")->setCurrentIndex(2);
            Click(d, "yes");
        });
        QVERIFY(
            AskReplaceItem(nullptr, {"/a/x", "Date: 1, Size: 2 bytes", "Date: 3"}, modeReplace));
        QCOMPARE(modeReplace, 2u);

        std::uint32_t confirm = 1;
        driver.actions.push_back([](QWidget* d) {
            d->findChild<QCheckBox*>("check")->setChecked(false);
            Click(d, "no");
        });
        QVERIFY(!AskConfirmCancel(nullptr, "Do you want to abort the current thread ?", confirm));
        QCOMPARE(confirm, 0u);

        std::uint32_t overwrite = 0;
        driver.actions.push_back([](QWidget* d) { Click(d, "cancel"); });
        QCOMPARE(AskOutputExists(nullptr, {"/a.vaulx", "", ""}, overwrite),
                 OutputExistsAnswer::Cancel);
        QCOMPARE(overwrite, 0u);
        driver.actions.push_back([](QWidget* d) {
            d->findChild<QComboBox*>("future")->setCurrentIndex(1);
            Click(d, "new");
        });
        QCOMPARE(AskOutputExists(nullptr, {"/a.vaulx", "", ""}, overwrite),
                 OutputExistsAnswer::New);
        QCOMPARE(overwrite, 1u);

        std::uint32_t modeOverwrite = 0;
        driver.actions.push_back([](QWidget* d) {
            d->findChild<QComboBox*>("future")->setCurrentIndex(4);
            Click(d, "skip");
        });
        QVERIFY(!AskOverwriteFile(nullptr, {"/x", "", ""}, modeOverwrite));
        QCOMPARE(modeOverwrite, 4u);

        std::uint32_t confirmWipe = 1;
        driver.actions.push_back([](QWidget* d) {
            d->findChild<QCheckBox*>("check")->setChecked(false);
            Click(d, "yes");
        });
        QVERIFY(AskWipeItem(nullptr, {"/x", "", ""}, confirmWipe));
        QCOMPARE(confirmWipe, 0u);

        driver.actions.push_back([](QWidget* d) { Click(d, "yes"); });
        QVERIFY(AskQuestion(nullptr, "Confirm Folder Creation", "Folder 'x' does not exist !"));
    }

    void escapeAndTheCloseBoxGiveTheSafeAnswer() {
        const std::pair<const char*, std::function<void(QWidget*)>> dismissals[] = {
            {"Esc", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
            {"close box", [](QWidget* d) { d->close(); }},
        };
        for (const auto& [how, dismiss] : dismissals) {
            ModalDriver driver;
            // The choice for the rest of the job is changed, then dropped with the question.
            auto changeThenDismiss = [dismiss = dismiss](QWidget* d) {
                d->findChild<QComboBox*>("future")->setCurrentIndex(2);
                dismiss(d);
            };
            std::uint32_t outputMode = 0;
            driver.actions.push_back(changeThenDismiss);
            QCOMPARE(AskOutputExists(nullptr, {"/a.vaulx", "", ""}, outputMode),
                     OutputExistsAnswer::Cancel);
            QCOMPARE(outputMode, 0u);

            std::uint32_t modeReplace = 0;
            driver.actions.push_back(changeThenDismiss);
            QVERIFY2(!AskReplaceItem(nullptr, {"/a/x", "", ""}, modeReplace), how);
            QCOMPARE(modeReplace, 0u);

            std::uint32_t modeOverwrite = 4;
            driver.actions.push_back(changeThenDismiss);
            QVERIFY2(!AskOverwriteFile(nullptr, {"/x", "", ""}, modeOverwrite), how);
            QCOMPARE(modeOverwrite, 4u);

            std::uint32_t confirmWipe = 1;
            driver.actions.push_back(dismiss);
            QVERIFY2(!AskWipeItem(nullptr, {"/x", "", ""}, confirmWipe), how);
            QCOMPARE(confirmWipe, 1u);

            driver.actions.push_back(dismiss);
            QVERIFY2(
                !AskQuestion(nullptr, "Confirm Folder Creation", "Folder 'x' does not exist !"),
                how);
            QVERIFY(driver.actions.empty());
        }
    }

    void aQuestionFromAWorkerBlocksItUntilAnswered() {
        GuiHost host;
        ModalDriver driver;
        std::atomic<bool> answered{false};
        std::atomic<bool> result{false};
        driver.actions.push_back([&](QWidget* d) {
            QVERIFY(!answered);
            Click(d, "yes");
        });
        std::thread worker([&] {
            result = host.AskQuestion("Caption", "Worker question");
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered.load(), 5000);
        worker.join();
        QVERIFY(result.load());
        // Status lines from a worker arrive in order.
        QStringList lines;
        connect(&host, &GuiHost::statusLineAdded, [&](const QString& l) { lines << l; });
        std::thread second([&] {
            for (int i = 0; i < 100; ++i)
                host.AddStatusLine(std::to_string(i));
        });
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 100, 5000);
        second.join();
        for (int i = 0; i < 100; ++i)
            QCOMPARE(lines[i], QString::number(i));
    }

    void destroyingAJobWhoseWorkerWaitsForAnAnswerReturns() {
        GuiHost host;
        std::uint32_t confirmCancel = 1;
        std::uint32_t modeReplace = 0;
        std::atomic<bool> asking{false};
        std::atomic<int> answer{-1};
        std::unique_ptr<JobRun> run;
        auto start = [&] {
            asking = false;
            answer = -1;
            run = std::make_unique<JobRun>(host, JobKind::Encrypt, 0, 1, confirmCancel, nullptr);
            run->Open({});
            return run->Start([&](JobContext& c) {
                asking = true;
                answer = c.host.AskReplaceItem({"/a/x", "", ""}, modeReplace) ? 1 : 0;
                c.Status("after the question", 1); // nor may a line wait now
                return true;
            });
        };

        // The question is still queued for this thread, which is busy destroying the job.
        QVERIFY(start());
        while (!asking)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            Watchdog watchdog("destroying a job whose question is queued");
            run.reset();
        }
        QCOMPARE(answer.load(), 0);
        QCOMPARE(modeReplace, 0u);
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget()); // the dropped question never shows

        // The question is open, and the job is destroyed from inside its event loop.
        ModalDriver driver;
        bool openWhileDestroyed = false;
        driver.actions.push_back([&](QWidget* d) {
            d->findChild<QComboBox*>("future")->setCurrentIndex(2);
            {
                Watchdog watchdog("destroying a job whose question is open");
                run.reset();
            }
            openWhileDestroyed = d->isVisible();
            Click(d, "yes"); // an answer for no one now
        });
        QVERIFY(start());
        QTRY_VERIFY_WITH_TIMEOUT(!run, 5000);
        QVERIFY(openWhileDestroyed);
        QCOMPARE(answer.load(), 0);
        QCOMPARE(modeReplace, 0u);

        // Once the job is gone, questions wait for their answer again.
        driver.actions.push_back([](QWidget* d) { Click(d, "yes"); });
        std::atomic<bool> result{false};
        std::thread worker([&] { result = host.AskQuestion("Caption", "After the teardown"); });
        QTRY_VERIFY_WITH_TIMEOUT(driver.actions.empty(), 5000);
        worker.join();
        QVERIFY(result.load());
        ClearAbortRequest();
    }

    void screenshotsOfEveryTab() {
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set VAULTINE_SCREENSHOTS to a folder to keep screenshots");
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        const char* names[] = {"wizards", "settings", "view", "info"};
        for (int tab = 0; tab < 4; ++tab) {
            w.SelectTab(tab);
            QTest::qWait(100);
            QVERIFY(w.grab().save(QString("%1/main-%2.png").arg(QString(folder), names[tab])));
        }
        w.Command(2998);
    }
};

QTEST_MAIN(GuiTests)
#include "gui_tests.moc"
