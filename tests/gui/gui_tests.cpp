// The desktop program's windows, driven headless.
#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/host/abort_flag.h"
#include "core/io/file_info.h"
#include "core/jobs/job.h"
#include "gui/app/focus_ring.h"
#include "gui/app/main_window.h"
#include "gui/app/open_files.h"
#include "gui/app/program.h"
#include "gui/app/program_arguments.h"
#include "gui/app/tab_page.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/help_window.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/key_dialogs.h"
#include "gui/widgets/login_dialogs.h"
#include "gui/widgets/test_vector_dialog.h"
#include "gui_driver.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtMath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace vaultine;
using namespace vaultine::gui;

using namespace vaultine::testing;

// Drives the main window, the wizards and the dialogs as live Qt widgets and checks what the user
// sees, what the settings receive and what reaches the disk. Around each test function, init and
// cleanup put up and take down a temporary home, so Start meets an empty store unless an earlier
// Start in the same test filled it. A modal window blocks its caller, so a test queues its
// reaction in a ModalDriver before the call that opens the window; message boxes are closed and
// noted in boxes without using up an action. Worker threads get their questions answered by the
// thread running the test, which must keep processing events meanwhile.
class GuiTests : public QObject {
    Q_OBJECT
  private:
    // Owned for the length of one test: init creates it and cleanup drops it. Whatever
    // dereferences it, LogPath included, may only run between those two.
    std::unique_ptr<testing::TempDir> home_;
    // The folder the process stood in before init moved it, kept so that cleanup can go back there
    // before the temporary home goes away.
    QString startFolder_;

    // Built from the temporary home on each call, because a test that calls cleanup and init
    // itself gets a different home and with it a different log.
    QString LogPath() const {
        return QString::fromStdString(*home_ / "state/Holmcrest/Vaultine/VAULX.LOG");
    }

    // Resets the in-memory state first, so a second Start within one test behaves like a new
    // process: it knows only what the first one wrote to the store. The result is empty when the
    // first-run password question is cancelled, so a test of that path must look before it
    // dereferences.
    std::optional<Program> Start(const std::string& line, const LoginPrompts& prompts) {
        ResetAppState();
        return StartProgram(line, prompts);
    }

  private slots:
    // Qt Test calls this once, before the first test function. The focus rings are therefore in
    // place for every window the tests open, and no test has to install them itself.
    void initTestCase() { InstallFocusRings(); }

    // Qt Test calls this before each test function. The environment has to be set before Start,
    // since the store, the desktop entry and the log are looked for below these folders. Two tests
    // also call it by hand, after cleanup, to get a second first run within one function.
    void init() {
        home_ = std::make_unique<testing::TempDir>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*home_ / "config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(*home_ / "data"));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(*home_ / "state"));
        qputenv("TMPDIR", QByteArray::fromStdString(home_->path().string()));
        // Read before the change of folder on the next line; the other way round, cleanup would
        // return to the temporary home instead of the real start folder.
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_->path().string()));
    }
    // Runs after each test function, failed ones included. The order matters: the process leaves
    // the temporary folder and the application state is reset while the folder still exists, and
    // the folder is released last.
    void cleanup() {
        qunsetenv("TMPDIR");
        QDir::setCurrent(startFolder_);
        ResetAppState();
        home_.reset();
    }

    // With an empty home the login goes through the prompt that chooses a password, answered here
    // with "secret". The checks then cover the three places a first run writes to: the store, the
    // user's data folder and the state folder.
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
        // Leaves through the exit action, as a user would, before the log is looked for; the
        // checks below need the file that the run has left behind.
        program->window->exitAction()->trigger();
        // The log lies in the user's state folder, not in the start folder.
        QVERIFY(QFile::exists(LogPath()));
        // The relative name is resolved against the current folder, which init set to the
        // temporary home. A log written beside the start folder's files would be found here.
        QVERIFY(!QFile::exists("VAULX.LOG"));
        QCOMPARE(QFileInfo(LogPath()).dir().path(),
                 QString::fromStdString(*home_ / "state/Holmcrest/Vaultine"));
        // In Qt's permission flags the hexadecimal digits stand for owner, user, group and others.
        // The mask 0x0077 keeps the last two: 0x0070 for the group and 0x0007 for others. A zero
        // result means that neither can read, write or enter the log's folder.
        QCOMPARE(QFileInfo(QFileInfo(LogPath()).dir().path()).permissions() & 0x0077, 0);
    }

    // No password is chosen, so StartProgram gives back no program. The section that a completed
    // first run writes must be absent as well; otherwise the next start would take itself for a
    // later one and ask for a password nobody has set.
    void cancelledFirstRunSaysGoodbye() {
        ModalDriver driver;
        auto program = Start("", Prompts(std::nullopt, std::nullopt));
        QVERIFY(!program);
        QCOMPARE(driver.boxes, QStringList{"Who's John Galt ?"});
        QVERIFY(!ReadRegistryKeys().count(SectionKeyPath("UnInstall")));
    }

    void laterStartsAskForThePassword() {
        {
            // The inner scope ends the first program completely before the second starts. What
            // carries over is the store on disk, and that is what makes the second start a later
            // one.
            auto first = Start("", Prompts("secret", std::nullopt));
            first->window->exitAction()->trigger();
        }
        // The real dialog: a wrong password first, then the right one.
        ModalDriver driver;
        // One action handles the whole dialog. Clicking "ok" with the wrong password brings up a
        // message box and leaves the dialog open, so the second attempt is put on a timer that
        // fires once the box has gone. The dialog is the timer's context object: should it be
        // destroyed first, the lambda does not run.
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
        program->window->exitAction()->trigger();
        // Cancelling runs on the defaults, logged out.
        ModalDriver cancel;
        cancel.actions.push_back([](QWidget* d) { Click(d, "cancel"); });
        auto loggedOut = Start("", DialogPrompts());
        QVERIFY(loggedOut);
        QVERIFY(!App().loggedIn);
        // Cancelling still yields a program, unlike on a first run. Comparing the whole settings
        // object with the defaults shows that nothing from the stored settings is in use without
        // the password.
        QVERIFY(App().current == App().defaults);
        loggedOut->window->exitAction()->trigger();
        // The password never reaches the log.
        QFile log(LogPath());
        // Searches the raw bytes of the log after the starts above, one of which had "secret"
        // typed into the real dialog. An entry that quoted the password anywhere would be caught.
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("secret"));
    }

    // Walks the keyboard order in one go, so each step depends on where the previous one left the
    // focus. The window has to be active first, because QApplication::focusWidget() gives nothing
    // useful for an inactive one.
    void tabKeysWrapAndCtrlTabSwitches() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTabBar* tabs = w.tabBar();
        w.SelectTab(2);
        tabs->setFocus();
        // From tab 2 the first Right goes to tab 3, the last one, and the second wraps round to 0.
        // Left from 0 wraps back to 3, which leaves the selection at the edge for the Ctrl+Tab
        // checks.
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(w.currentTab(), 3);
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(w.currentTab(), 0);
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(w.currentTab(), 3);
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.currentTab(), 0);
        // Qt reports Tab pressed with Shift as Key_Backtab, not as Key_Tab with a modifier.
        // Ctrl+Shift+Tab must therefore be sent in this form to resemble the real key press.
        QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.currentTab(), 3);
        // Tab alone moves into the page, down its buttons to the trackbar, then to "About".
        QTest::keyClick(tabs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.currentPage()->buttons().front());
        // The focus is already on the first button, so a page with n buttons needs n - 1 presses
        // of Down to reach its last one. The separate press after the loop is the one that leaves
        // the buttons for the trackbar.
        for (std::size_t i = 1; i < w.currentPage()->buttons().size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), w.currentPage()->trackbar());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("about"));
        // Up from "About" has to lead back to the trackbar, so the arrow keys also work across the
        // border between the page and the window's own buttons.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w.currentPage()->trackbar());
        w.exitAction()->trigger();
    }

    void escapeEndsTheProgram() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        QVERIFY(w.isVisible());
        // The key goes to a button on the page, not to the window, so Esc has to find its way up
        // from a child widget. The log is read afterwards to show that the program ended in the
        // regular way and was not merely hidden.
        QTest::keyClick(w.currentPage()->buttons().front(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("*** Program stopped at"));
    }

    // Help opens at the context of the current tab: 140 for tab 3. Alt+V then moves to tab 2 with
    // the help already requested, which shows that the Alt keys of the window keep working after
    // it.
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
        w.exitAction()->trigger();
    }

    // The number after -p sets the starting position of the trackbar on all four pages. 0 is
    // accepted as it is, while 12 lies outside the range and leaves the trackbar at 5.
    void commandLineStartsTheTrackbars() {
        for (auto [line, expected] : {std::pair{"-p 12", 5}, std::pair{"-p 0", 0}}) {
            auto program = Start(line, Prompts("secret", std::nullopt));
            MainWindow& w = *program->window;
            for (int tab = 0; tab < 4; ++tab) {
                w.SelectTab(tab);
                QCOMPARE(w.currentPage()->trackbar()->value(), expected);
            }
            w.exitAction()->trigger();
            // Qt Test runs cleanup and init only around the whole function. Calling them here
            // gives the second command line an empty home, so its start is a first run again and
            // the scripted choice of "secret" fits.
            cleanup();
            init();
        }
    }

    // Each tab has a position of its own. Setting tab 1 to 8 must not move tab 2, which is
    // compared with what TabPage remembers for it, and the 8 must be there again on the way back.
    void pagesKeepTheirTrackbarPosition() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.SelectTab(1);
        w.currentPage()->trackbar()->setValue(8);
        w.SelectTab(2);
        QCOMPARE(w.currentPage()->trackbar()->value(), TabPage::RememberedPosition(2));
        w.SelectTab(1);
        QCOMPARE(w.currentPage()->trackbar()->value(), 8);
        // The delay does not grow with the position: 5 gives 128 and 10 gives 1, so the right end
        // of the trackbar is the quick one. Position 0 is a case of its own and gives 0.
        QCOMPARE(TabPage::StepDelay(0), 0);
        QCOMPARE(TabPage::StepDelay(5), 128);
        QCOMPARE(TabPage::StepDelay(10), 1);
        w.exitAction()->trigger();
    }

    // The owner is 200 wide and starts 50 before the right edge, so its centre lies about 50
    // beyond the screen. A window 300 wide centred there would reach from about 100 before the
    // edge to 200 past it. CenterWindow has to push it back, and the same holds for the bottom
    // edge. The frame is checked, not just the contents.
    void centerWindowKeepsWindowsOnScreen() {
        QWidget owner, window;
        const QRect screen = owner.screen()->geometry();
        owner.setGeometry(screen.right() - 50, screen.bottom() - 50, 200, 200);
        window.resize(300, 200);
        CenterWindow(&window, &owner);
        QVERIFY(screen.contains(window.frameGeometry()));
    }

    // Every question hands its setting over by reference, and the answer decides whether it is
    // written. The actions change the "future" box or the check box and then answer; the checks
    // afterwards look at both the returned answer and the variable.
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

        // Starts at 1 and is unticked before "no" is clicked. The result must be 0, so declining
        // the question still stores the changed check box; only a dismissed question drops it.
        std::uint32_t confirm = 1;
        driver.actions.push_back([](QWidget* d) {
            d->findChild<QCheckBox*>("check")->setChecked(false);
            Click(d, "no");
        });
        QVERIFY(!AskConfirmCancel(nullptr, "Do you want to abort the current thread ?", confirm));
        QCOMPARE(confirm, 0u);

        // Both calls share this variable. The cancelled one leaves it at 0, so the 1 found after
        // the second call can only come from index 1 chosen together with "new".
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

        // Skipping the file returns false, yet the mode picked in the box is kept: index 4 arrives
        // as 4. The answer for this file and the rule for the following ones are separate results.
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

    // Two ways out of a dialog, Esc and the close box, are run against five questions. Each must
    // return its refusing answer and leave the setting as it was, even if the user had already
    // changed the choice in the box.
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

            // Starts at 4 instead of 0, while the action selects index 2. A dismissal that wrote
            // the box would leave 2 and one that cleared the setting would leave 0, so both would
            // be noticed.
            std::uint32_t modeOverwrite = 4;
            driver.actions.push_back(changeThenDismiss);
            QVERIFY2(!AskOverwriteFile(nullptr, {"/x", "", ""}, modeOverwrite), how);
            QCOMPARE(modeOverwrite, 4u);

            std::uint32_t confirmWipe = 1;
            // Uses the bare dismissal, because this question has a check box where the earlier
            // ones have the "future" box; changeThenDismiss would find no combo box to change.
            driver.actions.push_back(dismiss);
            QVERIFY2(!AskWipeItem(nullptr, {"/x", "", ""}, confirmWipe), how);
            QCOMPARE(confirmWipe, 1u);

            driver.actions.push_back(dismiss);
            QVERIFY2(
                !AskQuestion(nullptr, "Confirm Folder Creation", "Folder 'x' does not exist !"),
                how);
            // An empty queue proves that each of the five questions really opened. A function that
            // returned its refusing answer without asking would leave its action behind.
            QVERIFY(driver.actions.empty());
        }
    }

    // Adding under a key that does not open a container's entries: the question names the
    // container, and Enter, the default, keeps the container as it is.
    void theOtherKeyQuestionNamesTheContainerAndDefaultsToNo() {
        GuiHost host;
        for (bool clickYes : {false, true}) {
            ModalDriver driver;
            QString shown;
            // Joins the text of all labels, so the check for the container's name does not depend
            // on which label carries it. Return is sent to the dialog itself, without clicking a
            // button, because the default button is what is being tested.
            driver.actions.push_back([&](QWidget* d) {
                for (QLabel* l : d->findChildren<QLabel*>())
                    shown += l->text();
                if (clickYes)
                    Click(d, "yes");
                else
                    QTest::keyClick(d, Qt::Key_Return);
            });
            std::atomic<bool> answered{false};
            // Begins as the opposite of the expected answer. If the worker never stored a result,
            // the comparison below would fail in both rounds instead of passing by chance in one.
            std::atomic<bool> result{!clickYes};
            // The worker blocks in the question while the window thread shows the dialog. The
            // result is stored before answered is set, so once the flag is seen the answer is
            // there.
            std::thread worker([&] {
                result = host.AskAddUnderOtherKey("/data/a.vaulx");
                answered = true;
            });
            // Processes events while waiting, and the dialog needs exactly that to open. Joining
            // the thread straight away would block the only thread that can answer it.
            QTRY_VERIFY_WITH_TIMEOUT(answered.load(), 5000);
            worker.join();
            QCOMPARE(result.load(), clickYes);
            QVERIFY2(shown.contains("The key does not open the files already in /data/a.vaulx."),
                     qPrintable(shown));
        }
    }

    // The two halves use the same host. The first shows that a question holds its worker back
    // until the click; the second shows that status lines do not, and that they keep their order
    // relative to a question.
    void aQuestionFromAWorkerBlocksItUntilAnswered() {
        GuiHost host;
        ModalDriver driver;
        std::atomic<bool> answered{false};
        std::atomic<bool> result{false};
        driver.actions.push_back([&](QWidget* d) {
            // Runs while the dialog is open. If AskQuestion had already returned in the worker,
            // the flag would be set by now, so this is the proof that the worker really waits.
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
        // Status lines from a worker do not wait for this thread: a hundred are queued while it
        // is not looking. They arrive in order, in a few batches, and every line written before
        // a question is shown before the question opens.
        QStringList lines;
        int batches = 0;
        // No context object is given, so the lambda runs directly in the thread that emits the
        // signal. It counts batches and collects lines without any lock, which relies on the
        // signal coming from the window thread.
        connect(&host, &GuiHost::statusLinesArrived, [&](const StatusBatch& b) {
            ++batches;
            QVERIFY(!b.replaceLast);
            for (const std::string& l : b.lines)
                lines << QString::fromStdString(l);
        });
        qsizetype shownBeforeQuestion = -1;
        driver.actions.push_back([&](QWidget* d) {
            // Notes how many lines had been delivered when the question opened. The worker writes
            // 100 lines before asking and 100 after, so the expected value is exactly 100.
            shownBeforeQuestion = lines.size();
            Click(d, "yes");
        });
        std::atomic<bool> queued{false};
        std::thread second([&] {
            for (int i = 0; i < 100; ++i)
                host.AddStatusLine(std::to_string(i));
            // Set after the hundredth line and before the question. The wait below can therefore
            // end while the worker is already blocked in the question, with all 100 lines still
            // undelivered.
            queued = true;
            host.AskQuestion("Caption", "After the lines");
            for (int i = 100; i < 200; ++i)
                host.AddStatusLine(std::to_string(i));
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Sleeps on purpose instead of using a Qt wait. A Qt wait would process events and deliver
        // lines meanwhile, and a worker that depended on the window thread would then get through
        // unnoticed.
        while (!queued && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY2(queued.load(), "the worker waited for the window thread to show its lines");
        // From here on events are processed again: the first 100 lines arrive, the question opens
        // and is answered, and the other 100 follow. The number 200 is reached only if all of that
        // has happened.
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 200, 5000);
        second.join();
        QCOMPARE(shownBeforeQuestion, 100);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(lines[i], QString::number(i));
        // With 200 lines, ten batches mean at least 20 lines in each on average. One signal per
        // line would give 200 batches and fail here.
        QVERIFY2(batches <= 10, qPrintable(QString::number(batches)));
    }

    // A worker blocked in a question waits for the window thread, and destroying its job makes the
    // window thread wait for the worker. The test covers both moments at which this could lock up:
    // the question still queued, and the question open on the screen.
    void destroyingAJobWhoseWorkerWaitsForAnAnswerReturns() {
        GuiHost host;
        std::uint32_t confirmCancel = 1;
        std::uint32_t modeReplace = 0;
        std::atomic<bool> asking{false};
        std::atomic<int> answer{-1};
        std::unique_ptr<JobRun> run;
        // Shared by both halves. It puts the two markers back first, so the -1 in answer means
        // that the worker has not returned from its question in this round. Start is given the
        // worker's code, which notes 1 for yes and 0 for no.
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
        // Yields without processing events, so the question cannot open. The pause that follows
        // covers the short stretch between setting the flag and actually entering the question.
        while (!asking)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            // The guard lives in a scope holding nothing but the reset, so the time it allows
            // applies to the destruction alone and not to the waits around it.
            Watchdog watchdog("destroying a job whose question is queued");
            run.reset();
        }
        // Read straight after the reset, with no wait in between: by then the worker must have
        // come back with "no" for the question that was dropped.
        QCOMPARE(answer.load(), 0);
        QCOMPARE(modeReplace, 0u);
        // Processes events for a moment. A question still sitting in the queue would open now, and
        // the next line would find it.
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget()); // the dropped question never shows

        // The question is open, and the job is destroyed from inside its event loop.
        ModalDriver driver;
        bool openWhileDestroyed = false;
        driver.actions.push_back([&](QWidget* d) {
            // Changes the mode before the job is destroyed and clicks "yes" after it. Neither may
            // have an effect: modeReplace has to stay 0 and the worker must have received a no.
            d->findChild<QComboBox*>("future")->setCurrentIndex(2);
            {
                Watchdog watchdog("destroying a job whose question is open");
                run.reset();
            }
            // Looks at the dialog after the job is gone. Destroying the job from inside the
            // dialog's own event loop must not delete the dialog, because this lambda and that
            // loop are still using it.
            openWhileDestroyed = d->isVisible();
            Click(d, "yes"); // an answer for no one now
        });
        QVERIFY(start());
        // Processing events here opens the dialog, whose action empties run. The wait thus ends
        // only once the nested destruction has taken place.
        QTRY_VERIFY_WITH_TIMEOUT(!run, 5000);
        QVERIFY(openWhileDestroyed);
        QCOMPARE(answer.load(), 0);
        QCOMPARE(modeReplace, 0u);

        // Once the job is gone, questions wait for their answer again.
        driver.actions.push_back([](QWidget* d) { Click(d, "yes"); });
        // The host outlives the job and must not stay in the state where questions are dropped. A
        // new worker asks again and has to get the real "yes", not the automatic no.
        std::atomic<bool> result{false};
        std::thread worker([&] { result = host.AskQuestion("Caption", "After the teardown"); });
        QTRY_VERIFY_WITH_TIMEOUT(driver.actions.empty(), 5000);
        worker.join();
        QVERIFY(result.load());
        // The abort request is not part of any object in this function, so it would outlast it.
        // Clearing it keeps the destroyed jobs from stopping work that later tests start.
        ClearAbortRequest();
    }

    void theWindowAppearsOnlyAfterTheFirstRunQuestions() {
        // Starts as true, so the test also fails if the prompt is never called. Only a call that
        // finds no owner, or a hidden one, turns it to false.
        bool visibleWhileAsked = true;
        LoginPrompts p = Prompts("secret", std::nullopt);
        // Copies the original prompt before the member is replaced. Calling p.choose from inside
        // the wrapper would call the wrapper itself again, without end.
        auto choose = p.choose;
        p.choose = [&, choose](QWidget* owner) {
            visibleWhileAsked = owner && owner->isVisible();
            return choose(owner);
        };
        auto program = Start("", p);
        QVERIFY(program);
        QVERIFY(!visibleWhileAsked);
        QVERIFY(program->window->isVisible());
        program->window->exitAction()->trigger();
    }

    // Goes through every command of the four pages and then the window's own, by each route that
    // leads there: button, context menu, Alt key and, for help, F1. The tables below are the
    // expected result, so a new command needs a row here as well as in the program.
    void buttonsMenusAndAltKeysTriggerTheActionsTheyName() {
        auto program = Start("", Prompts("secret", std::nullopt));
        // The mail dialog opens only when there is a mail program to run.
        App().current.general.mailProgram = "/bin/true";
        MainWindow& w = *program->window;
        ModalDriver driver;
        // Runs `how` once: it must trigger `action` once, and the action does its part.
        auto runs = [&](QAction* action, const QString& how, const std::function<void()>& run,
                        const std::function<bool()>& done) {
            QSignalSpy triggered(action, &QAction::triggered);
            ShowHelp(nullptr, -1);
            run();
            const QString name = action->text() + " by " + how;
            QVERIFY2(triggered.size() == 1, qPrintable(name));
            QVERIFY2(done(), qPrintable(name));
        };
        // Takes the number of boxes seen before the run and returns a check for exactly one more
        // with the expected text. The count must be taken before the command runs, so the caller
        // passes it in.
        auto saysNotYet = [&driver](qsizetype before) {
            return [&driver, before] {
                return driver.boxes.size() == before + 1 &&
                       driver.boxes.back() == "This part of the program is not available yet.";
            };
        };
        // The entries that follow the page's own in each context menu. The empty string in front
        // is the separator, which is an entry without text.
        const QStringList windowEntries = {"", "&About", "E&xit", "&Help"};
        const QHash<int, QString> wizards = {
            {2020, "Encryption Wizard (Step 1 of 4) - File Selection"},
            {2021, "Decryption Wizard (Step 1 of 4) - File Selection"},
            {2022, "Wipe Wizard (Step 1 of 3) - File Selection"},
            {2030, "Encryption Settings"},
            {2031, "Decryption Settings"},
            {2032, "Wipe Settings"},
            {2033, "View Login Password"},
            {2034, "Key File"},
            {2040, "View Logfile"},
            {2041, "View, Import, and Export Registry Entries"},
            {2052, "Order Form"},
            {2053, "Bug and Suggestion Report"},
            {2054, "Updates from Internet"},
            {2947, "Send item(s) via electronic Mail"}};
        QString opened;

        // Each page's commands, its buttons' first, with their Alt+letter (0: the window's own).
        const std::vector<std::pair<int, int>> pages[] = {
            {{2020, Qt::Key_E}, {2021, Qt::Key_D}, {2022, Qt::Key_W}, {2947, Qt::Key_M}},
            {{2030, Qt::Key_E},
             {2031, Qt::Key_D},
             {2032, Qt::Key_W},
             {2033, Qt::Key_L},
             {2034, Qt::Key_K}},
            {{2040, Qt::Key_L}, {2041, Qt::Key_R}},
            {{2050, 0}, {2052, Qt::Key_F}, {2053, Qt::Key_B}, {2054, Qt::Key_U}}};
        for (int tab = 0; tab < 4; ++tab) {
            w.SelectTab(tab);
            TabPage* page = w.currentPage();
            const std::vector<QAction*>& actions = w.pageActions(tab);
            QCOMPARE(actions.size(), pages[tab].size());
            QStringList pageEntries;
            for (std::size_t i = 0; i < page->buttons().size(); ++i)
                pageEntries << actions[i]->text();
            pageEntries << windowEntries;
            for (std::size_t i = 0; i < actions.size(); ++i) {
                QAction* action = actions[i];
                const auto [command, key] = pages[tab][i];
                QCOMPARE(action->data().toInt(), command);
                // A factory, not a check: each call prepares one run and returns the condition for
                // it. For commands with a window it also queues the action that notes the title
                // and closes it. As an argument it is evaluated before runs starts, so the action
                // is waiting when the window opens; a check used for two runs would find no action
                // the second time.
                auto done = [&, command = command]() -> std::function<bool()> {
                    if (command == TabPage::kHelpContents)
                        return [] { return LastHelpContext() == 0; };
                    if (wizards.contains(command)) {
                        // The wizard's first page or the dialog opens; "&Cancel" closes it.
                        // The wizard's first page (or the window) opens; its "&Cancel" closes
                        // the wizard, "OK" the window.
                        opened.clear();
                        driver.actions.push_back([&opened](QWidget* d) {
                            opened = d->windowTitle();
                            // Wizards and dialogs with a "cancel" button are left through it.
                            // Windows that are only looked at have none, and findChild then gives
                            // null, so "ok" is used.
                            Click(d, d->findChild<QPushButton*>("cancel") ? "cancel" : "ok");
                        });
                        return [&opened, caption = wizards.value(command)] {
                            return opened == caption;
                        };
                    }
                    return saysNotYet(driver.boxes.size());
                };
                // Buttons are found by a name made from the command number, for example "cmd2020".
                // A page may have more commands than buttons; the comparison demands a button for
                // the first ones and none for the rest.
                auto* button = page->findChild<QToolButton*>(QStringLiteral("cmd%1").arg(command));
                QCOMPARE(button != nullptr, i < page->buttons().size());
                if (button) {
                    // The action's text carries the & that marks its letter. The name for
                    // assistive programs is the same text without it, so "E&xit" would have to
                    // read "Exit".
                    QCOMPARE(button->accessibleName(), QString(action->text()).remove('&'));
                    runs(
                        action, "button", [button] { button->click(); }, done());
                    runs(
                        action, "menu",
                        [&] { QCOMPARE(ChooseInContextMenu(page, action->text()), pageEntries); },
                        done());
                }
                if (key)
                    runs(
                        action, "Alt key",
                        [&] { QTest::keyClick(w.tabBar(), Qt::Key(key), Qt::AltModifier); },
                        done());
                else
                    QVERIFY(action->shortcuts().isEmpty());
            }
        }

        // The window's own: the tabs, About and Help by menu, Alt+letter and button (F1 too).
        const QString tabEntries[] = {"Wi&zards", "&Options", "&View", "&Info"};
        // Kept apart from the texts because the key cannot be read from the &: "&Options" is
        // reached with Alt+S. The letters must also not collide with those of the pages; Alt+W,
        // for one, belongs to the wipe commands, and the first tab uses Z.
        const Qt::Key tabKeys[] = {Qt::Key_Z, Qt::Key_S, Qt::Key_V, Qt::Key_I};
        // The order ends with tab 1 on purpose or not, but the code below depends on it: About and
        // Help are run on that tab, and help is expected at its context.
        for (int tab : {2, 0, 3, 1}) {
            auto selected = [&w, tab] {
                return w.currentTab() == tab && w.tabAction(tab)->isChecked();
            };
            // Moves to another tab first, so that the action has something to change. For tab 3
            // that is (3 + 1) % 4 = 0; without the remainder it would ask for a fifth tab.
            w.SelectTab((tab + 1) % 4);
            runs(
                w.tabAction(tab), "menu",
                [&] {
                    QCOMPARE(ChooseInContextMenu(&w, tabEntries[tab]),
                             QStringList(std::begin(tabEntries), std::end(tabEntries)) +
                                 windowEntries);
                },
                selected);
            w.SelectTab((tab + 1) % 4);
            runs(
                w.tabAction(tab), "Alt key",
                [&] { QTest::keyClick(w.tabBar(), tabKeys[tab], Qt::AltModifier); }, selected);
        }
        const struct {
            QAction* action;
            Qt::Key key;
            const char* button;
        } commands[] = {{w.aboutAction(), Qt::Key_A, "about"}, {w.helpAction(), Qt::Key_H, "help"}};
        // All three routes share one signature so that the loop can treat them alike. Each uses
        // just one of the arguments: the menu the text, the Alt key the key, and the button its
        // object name.
        const std::pair<QString, std::function<void(const char*, Qt::Key, const QString&)>>
            routes[] = {
                {"menu", [&](const char*, Qt::Key,
                             const QString& text) { ChooseInContextMenu(w.currentPage(), text); }},
                {"Alt key",
                 [&](const char*, Qt::Key key, const QString&) {
                     QTest::keyClick(w.tabBar(), key, Qt::AltModifier);
                 }},
                {"button", [&](const char* button, Qt::Key,
                               const QString&) { w.findChild<QPushButton*>(button)->click(); }},
            };
        for (const auto& c : commands)
            for (const auto& [how, route] : routes) {
                // About opens a modal box and Help does not. Only About therefore queues an
                // action, and it counts as done when that action was used up; Help is judged by
                // the context it asked for.
                const bool about = c.action == w.aboutAction();
                if (about)
                    driver.actions.push_back([](QWidget* d) { Click(d, "ok"); });
                runs(
                    c.action, how, [&] { route(c.button, c.key, c.action->text()); },
                    [&] {
                        return about ? driver.actions.empty()
                                     : LastHelpContext() == MainWindow::HelpContext(1);
                    });
            }
        runs(
            w.helpAction(), "F1", [&] { QTest::keyClick(w.currentPage()->trackbar(), Qt::Key_F1); },
            [] { return LastHelpContext() == MainWindow::HelpContext(1); });
        // Comes last in this program, because it closes the window that all the routes above need.
        runs(
            w.exitAction(), "menu",
            [&] { ChooseInContextMenu(w.currentPage(), w.exitAction()->text()); },
            [&w] { return !w.isVisible(); });
        // And Alt+X, in a program of its own.
        cleanup();
        // A second start needs an empty home again, or it would ask for the stored password
        // instead of letting "secret" be chosen. The first window is closed by now, and its
        // variable must not be used any more.
        init();
        auto again = Start("", Prompts("secret", std::nullopt));
        MainWindow& w2 = *again->window;
        runs(
            w2.exitAction(), "Alt key",
            [&] { QTest::keyClick(w2.tabBar(), Qt::Key_X, Qt::AltModifier); },
            [&w2] { return !w2.isVisible(); });
    }

    // F1 has to give the same answer wherever the focus is, so it is sent to four different
    // widgets on each tab. The expected contexts by tab are 10, 50, 110 and 140.
    void f1ShowsHelpForTheCurrentTab() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const int contexts[] = {10, 50, 110, 140};
        for (int tab = 0; tab < 4; ++tab) {
            w.SelectTab(tab);
            // From the tab bar, a page button, the trackbar and the Help button alike.
            QWidget* from[] = {w.tabBar(), w.currentPage()->buttons().back(),
                               w.currentPage()->trackbar(), w.findChild<QPushButton*>("help")};
            for (QWidget* widget : from) {
                // Overwrites the context from the previous widget. All four presses on one tab
                // expect the same number, so an F1 that did nothing would otherwise go unnoticed
                // from the second one on.
                ShowHelp(nullptr, -1);
                QTest::keyClick(widget, Qt::Key_F1);
                QCOMPARE(LastHelpContext(), contexts[tab]);
            }
        }
        w.exitAction()->trigger();
    }

    void aDialogShowsTheHelpOfItsContextAndEndsItsMenuWithAboutAndHelp() {
        // A dialog with pages, as the registry and settings dialogs are: the help of the page
        // shown.
        class Paged : public Dialog {
          public:
            // The context given to the base class is 60. The override answers 61 for page 1 and
            // falls back to the base for other pages, so the loop can expect 60 + page.
            Paged() : Dialog(nullptr, 60) {}
            int helpContext() const override { return page == 1 ? 61 : Dialog::helpContext(); }
            // Gives the test a public way to the function with which a dialog ends its own menu.
            // The test can then look at the entries without opening the menu.
            void FillMenu(QMenu& menu) { AddAboutAndHelp(menu); }
            int page = 0;
        };
        Paged d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy rejected(&d, &QDialog::rejected);
        for (int page : {0, 1}) {
            d.page = page;
            ShowHelp(nullptr, -1);
            d.activateWindow();
            QTest::keyClick(&d, Qt::Key_F1);
            QCOMPARE(LastHelpContext(), 60 + page);
        }
        QMenu menu;
        d.FillMenu(menu);
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        QCOMPARE(texts, QStringList({"About", "Help"}));
        d.page = 0;
        ShowHelp(nullptr, -1);
        // Takes the second entry, Help, after the page was set back to 0. It must ask for 60,
        // which shows that the menu reads the page at the moment of the click, like F1.
        menu.actions().at(1)->trigger();
        QCOMPARE(LastHelpContext(), 60);
        // The help window may or may not be there, so the pointer is checked. It is closed so that
        // the dialog can be activated again for the Esc check.
        if (QWidget* help = OpenHelpWindow())
            help->close();
        // Esc cancels, once.
        d.activateWindow();
        QTest::keyClick(&d, Qt::Key_Escape);
        // The spy has been listening since before the F1 presses. One signal in total means that
        // neither the help nor the menu cancelled the dialog, and that Esc was not handled twice.
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void theFocusedControlHasAVisibleRing() {
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.tabBar()->setFocus();
        QTest::keyClick(w.tabBar(), Qt::Key_Tab);
        QToolButton* first = w.currentPage()->buttons().front();
        QCOMPARE(QApplication::focusWidget(), first);
        const QColor highlight = w.palette().color(QPalette::Active, QPalette::Highlight);
        // Answers for one control whether the ring is visible, belongs to it, reaches beyond it
        // and is really painted. It returns at the first condition that fails, so the picture is
        // taken only when the geometry is right.
        auto ringAround = [&](QWidget* control) {
            FocusRing* ring = FocusRingOf(&w);
            if (!ring || !ring->isVisible() || ring->target() != control)
                return false;
            // The control's rectangle is moved into the window's coordinates, because the ring is
            // placed there. Containing it is not enough: an equal rectangle would put the ring on
            // the control's own edge, where it could not be told apart.
            const QRect inner(control->mapTo(&w, QPoint(0, 0)), control->size());
            if (!ring->geometry().contains(inner) || ring->geometry() == inner)
                return false;
            // The ring's pixels are drawn: the middle of each side of the ring has its colour.
            const QImage shot = w.grab().toImage();
            // The picture is in device pixels and the geometry in logical ones. At a ratio of 2, a
            // ring side at x = 100 is looked up at 200 in the picture.
            const qreal r = shot.devicePixelRatio();
            const QRect g = ring->geometry();
            const QPoint sides[] = {{g.center().x(), g.top()},
                                    {g.center().x(), g.bottom()},
                                    {g.left(), g.center().y()},
                                    {g.right(), g.center().y()}};
            for (QPoint pt : sides)
                if (shot.pixelColor(QPoint(pt.x() * r, pt.y() * r)) != highlight)
                    return false;
            return true;
        };
        QVERIFY(ringAround(first));
        QTest::keyClick(first, Qt::Key_Down);
        QVERIFY(ringAround(w.currentPage()->buttons()[1]));
        // One Down has already moved the focus to button 1, so counting starts at 2 to end on the
        // last button. The next press reaches the trackbar.
        for (std::size_t i = 2; i < w.currentPage()->buttons().size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(ringAround(w.currentPage()->trackbar()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(ringAround(w.findChild<QPushButton*>("about")));
        w.exitAction()->trigger();
    }

    // Applies only where the screen cannot be copied and is skipped elsewhere. The view must then
    // show a picture of its own, made up of the panel's and the emblem's colours, and never
    // whatever happens to be in memory.
    void theMovingViewShowsADefinedPictureWhereTheScreenCannotBeCopied() {
        if (TabPage::CanGrabScreen())
            QSKIP("this platform copies the screen");
        auto program = Start("-p 10", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        TabPage* page = w.currentPage();
        QTest::qWait(300); // many steps at the fastest speed
        const QPixmap shown = page->view()->pixmap();
        QVERIFY(!shown.isNull());
        const qreal r = shown.devicePixelRatio();
        const QImage image = shown.toImage();
        // The part of the view within its border. Pixels outside it belong to the frame and may
        // have other colours, so the comparison is limited to this rectangle.
        const QRect inside = page->viewInside();
        // Every colour the picture can hold: the panel's and those of the emblem drawn on it.
        const QImage reference = TabPage::DefinedPicture(inside.size(), QPoint(0, 0), r);
        QSet<QRgb> known;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                known.insert(reference.pixel(x, y));
        int panel = 0, emblem = 0;
        // Counts only device pixels that lie wholly inside. QRect::bottom() is the last row
        // itself, hence the + 1. With a ratio of 1.5, top 3 and bottom 9, the rows run from
        // ceil(4.5) = 5 up to but not including floor(15) = 15.
        for (int y = qCeil(inside.top() * r); y < qFloor((inside.bottom() + 1) * r); ++y)
            for (int x = qCeil(inside.left() * r); x < qFloor((inside.right() + 1) * r); ++x) {
                const QRgb pixel = image.pixel(x, y);
                QVERIFY2(
                    known.contains(pixel),
                    qPrintable(
                        QStringLiteral("(%1,%2) #%3").arg(x).arg(y).arg(pixel, 8, 16, QChar('0'))));
                (pixel == TabPage::PanelColour().rgb() ? panel : emblem)++;
            }
        // Both counters have to be above zero. A view filled with the panel's colour alone would
        // pass the colour check, but it would show no emblem.
        QVERIFY(panel > 0);
        QVERIFY(emblem > 0);
        w.exitAction()->trigger();
    }

    void everyWindowFitsTheScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect room = screen->availableGeometry();
        qInfo("screen %dx%d at device pixel ratio %g", room.width(), room.height(),
              screen->devicePixelRatio());
        QStringList seen;
        // Waits first, longer on a real platform, because a window manager adds its frame and
        // settles the position after the window is shown. It also adds the title to seen, and
        // callers that call it twice have to allow for that.
        auto fits = [&](QWidget* window) {
            QTest::qWait(QGuiApplication::platformName() == "offscreen" ? 20 : 300);
            seen << window->windowTitle();
            const QRect frame = window->frameGeometry();
            // The contents are laid out within the window, not beyond it.
            const QSize needed = window->layout() ? window->layout()->minimumSize() : QSize();
            return room.contains(frame) && window->width() >= needed.width() &&
                   window->height() >= needed.height();
        };
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        for (int tab = 0; tab < 4; ++tab) {
            w.SelectTab(tab);
            QVERIFY2(fits(&w), qPrintable(QStringLiteral("main window, tab %1").arg(tab)));
            for (QToolButton* b : w.currentPage()->buttons())
                QVERIFY(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())));
        }
        bool allFit = true;
        ModalDriver driver;
        // Makes the action for one dialog. The argument names the button that closes it; an empty
        // string stands for closing the window itself, for the folder browsers.
        auto check = [&](const char* close) {
            return [&, close](QWidget* d) {
                // The call stands on the left of &&, so it runs even after an earlier dialog
                // failed, and its title still reaches the list. That title is then removed, since
                // the second call adds it again.
                allFit = fits(d) && allFit;
                seen.removeLast();
                if (!fits(d))
                    qWarning("does not fit: %s %d,%d %dx%d in %dx%d", qPrintable(d->windowTitle()),
                             d->frameGeometry().x(), d->frameGeometry().y(),
                             d->frameGeometry().width(), d->frameGeometry().height(), room.width(),
                             room.height());
                if (*close)
                    Click(d, close);
                else
                    d->close();
            };
        };
        driver.actions.push_back(check("ok"));
        w.aboutAction()->trigger();
        std::uint32_t mode = 0;
        driver.actions.push_back(check("yes"));
        AskReplaceItem(&w, {"/a/b/c/report.txt", "Date: 1, Size: 2", "Date: 3, Size: 4"}, mode);
        driver.actions.push_back(check("add"));
        AskOutputExists(&w, {"/a.vaulx", "Date: 1, Size: 2", ""}, mode);
        driver.actions.push_back(check("yes"));
        AskOverwriteFile(&w, {"/x", "Date: 1", "Date: 2"}, mode);
        driver.actions.push_back(check(""));
        BrowseOutputFolder(&w, "", QDir::currentPath(), 1);
        driver.actions.push_back(check(""));
        BrowseAddFolder(&w, 0, QDir::currentPath());
        driver.actions.push_back(check("cancel"));
        AskLoginPassword(&w, "");
        // All the dialogs above must have used up their action before allFit means anything; it
        // starts as true and would stay so if none had opened.
        QVERIFY(driver.actions.empty());
        QVERIFY2(allFit, qPrintable(seen.join(", ")));
        // Help is checked by itself, outside the driver: the action returns at once and the window
        // is fetched afterwards, so it can be measured and closed directly.
        w.helpAction()->trigger();
        QWidget* help = OpenHelpWindow();
        QVERIFY(help);
        QVERIFY(fits(help));
        help->close();
        w.exitAction()->trigger();
    }

    // Options are read up to the first word that is a file, and everything after that is a file,
    // even "-p". Words for the engine are joined again into one string: "-p" and "7" become "-p
    // 7". The route defaults to ByKind, so most rows leave it out.
    void programArgumentsSplitIntoOptionsAndFiles() {
        const struct {
            QStringList words;
            std::string options;
            QStringList files;
            bool help, version;
            FileRoute route = FileRoute::ByKind;
        } cases[] = {
            {{"--encrypt", "a.vaulx", "-p"},
             "",
             {"a.vaulx", "-p"},
             false,
             false,
             FileRoute::Encrypt},
            {{"-p", "2", "--decrypt", "a b.vaulx"},
             "-p 2",
             {"a b.vaulx"},
             false,
             false,
             FileRoute::Decrypt},
            {{"x", "--decrypt"}, "", {"x", "--decrypt"}, false, false}, // a file, after a file
            {{}, "", {}, false, false},
            {{"a.vaulx", "b.txt"}, "", {"a.vaulx", "b.txt"}, false, false},
            {{"-p", "7", "a b.vaulx"}, "-p 7", {"a b.vaulx"}, false, false},
            {{"-lp3", "x"}, "-lp3", {"x"}, false, false},
            {{"-d", "v", "x", "-p"}, "-d v", {"x", "-p"}, false, false},
            {{"-q", "x"}, "", {"x"}, false, false}, // an unknown option ends the options
            {{"--", "-p"}, "", {"-p"}, false, false},
            {{"-p"}, "", {}, false, false},
            {{"--help"}, "", {}, true, false},
            {{"-p", "3", "-h"}, "-p 3", {}, true, false},
            {{"--version", "x"}, "", {}, false, true},
        };
        for (const auto& c : cases) {
            // A "-p" without a value is dropped, "--" ends the options and is not kept, and a
            // request for help or the version leaves the list of files empty, as "--version x"
            // shows.
            const ProgramArguments args = SplitProgramArguments(c.words);
            const QString name = c.words.join(' ');
            QVERIFY2(args.options == c.options, qPrintable(name));
            QVERIFY2(args.files == c.files, qPrintable(name));
            QVERIFY2(args.help == c.help && args.version == c.version, qPrintable(name));
            QVERIFY2(args.route == c.route, qPrintable(name));
        }
    }

    // Covers two layers: RouteFiles, which only sorts names into lists, and OpenFiles, which acts
    // on them. The container has to be a real one, because a file is sorted by what it is and not
    // only by its ending.
    void givenFilesOpenTheWizardOfTheirKind() {
        auto program = Start("", Prompts("secret", std::nullopt));
        // A real container, written by the engine's tool, and a plain file.
        const QString container = QString::fromStdString(*home_ / "docs.vaulx");
        const QString plain = QString::fromStdString(*home_ / "notes.txt");
        const QString missing = QString::fromStdString(*home_ / "gone.vaulx");
        testing::WriteFile(plain.toStdString(), "plain text\n");
        QProcess tool;
        tool.start(QString(VAULTINE_CLI), {"encrypt", plain, "-o", container, "--key-stdin"});
        // The key is passed on the tool's standard input. Closing the channel then tells the tool
        // that nothing more will come, so it cannot wait for further input.
        tool.write("key\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        // The container is given by its bare name here and expected with its full path. That works
        // because init made the temporary home the current folder, and it shows that routing turns
        // relative names into absolute ones.
        const FileRouting routing = RouteFiles({"docs.vaulx", plain, missing});
        QCOMPARE(routing.decrypt, QStringList{container});
        QCOMPARE(routing.encrypt, QStringList{plain});
        QCOMPARE(routing.missing, QStringList{missing});
        // The file manager's actions: --encrypt takes a container as any file, --decrypt refuses
        // what is no container.
        const FileRouting encrypting = RouteFiles({container, plain}, FileRoute::Encrypt);
        QCOMPARE(encrypting.encrypt, (QStringList{container, plain}));
        QVERIFY(encrypting.decrypt.isEmpty());
        const FileRouting decrypting = RouteFiles({container, plain, missing}, FileRoute::Decrypt);
        QCOMPARE(decrypting.decrypt, QStringList{container});
        QCOMPARE(decrypting.refused, QStringList{plain});
        QCOMPARE(decrypting.missing, QStringList{missing});
        QVERIFY(decrypting.encrypt.isEmpty());

        ModalDriver driver;
        QStringList rows;
        auto firstPage = [&rows](QWidget* d) {
            rows << d->windowTitle();
            auto* list = d->findChild<QTreeView*>();
            // The list is filled some time after the page appears, so the row count is polled
            // before the first row is read.
            QTRY_COMPARE(list->model()->rowCount(), 1);
            rows << list->model()->index(0, 0).data().toString();
            // A container given to the program is chosen: Next goes on at once.
            if (rows.first().startsWith("Decryption")) {
                QTRY_VERIFY(d->findChild<QPushButton*>("next")->isEnabled());
            }
            Click(d, "cancel");
        };
        // Queued twice because one call opens two wizards, one after the other. The order in rows
        // then shows that the one for containers comes first.
        driver.actions.push_back(firstPage);
        driver.actions.push_back(firstPage);
        OpenFiles(program->window.get(), {container, plain, missing});
        // The missing file is reported in one message box and does not keep the two others from
        // being opened.
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes.front().contains(missing));
        QCOMPARE(rows, QStringList({"Decryption Wizard (Step 1 of 4) - File Selection", container,
                                    "Encryption Wizard (Step 1 of 4) - File Selection", plain}));
        OpenFiles(program->window.get(), {});
        QCOMPARE(driver.boxes.size(), 1);                              // no files, no message
        OpenFiles(program->window.get(), {plain}, FileRoute::Decrypt); // no wizard opens
        QCOMPARE(driver.boxes.size(), 2);
        QVERIFY(driver.boxes.back().contains("no containers of this program"));
        QVERIFY(driver.boxes.back().contains(plain));
        program->window->exitAction()->trigger();
    }

    // The limit is 50 characters. The long path has 71; dropping the two folders before the file
    // name leaves 47, while keeping "Quarterly reports" as well would go over. A file name is
    // never cut, even if it is longer than the limit by itself.
    void shortenedPathsUseAnEllipsis() {
        const struct {
            QString path, expected;
        } cases[] = {
            {"/home/u/short.txt", "/home/u/short.txt"},
            {"/home/user/Documents/Projects/2024/Quarterly reports/Finance/report.txt",
             "/home/user/Documents/Projects/2024/\u2026/report.txt"},
            {"/a/" + QString(60, 'n') + ".txt", "/a/\u2026/" + QString(60, 'n') + ".txt"},
            {QString(60, 'x'), QString(60, 'x')}, // no folder to shorten
        };
        for (const auto& c : cases) {
            const QString shown = ElidePath(c.path, 50);
            QCOMPARE(shown, c.expected);
            // The sign for what was left out must not look like a path to the parent folder, or
            // the shown path could be read as a different, valid one.
            QVERIFY(!shown.contains("/../"));
        }
    }

    // The start folder lies three levels deep, so the tree has to be opened and scrolled to show
    // it. The free space is read from its label and compared with the file system's own figure.
    void theFolderBrowserShowsItsStartFolderAndTheFreeSpace() {
        const QString start = QString::fromStdString(*home_ / "deep/er/start");
        QDir().mkpath(start);
        ModalDriver driver;
        QString current, spaceText;
        bool visible = false;
        driver.actions.push_back([&](QWidget* d) {
            auto* tree = d->findChild<QTreeView*>();
            // The file system model reads folders in the background, so the selection is polled.
            // After a further pause it is read again, because folders that load late could still
            // move the selection or scroll it out of view.
            QTRY_VERIFY_WITH_TIMEOUT(
                tree->currentIndex().data(QFileSystemModel::FilePathRole).toString() == start,
                5000);
            QTest::qWait(200);
            current = tree->currentIndex().data(QFileSystemModel::FilePathRole).toString();
            visible = tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex()));
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->text().endsWith(" free"))
                    spaceText = l->text();
            d->close();
        });
        QVERIFY(!BrowseOutputFolder(nullptr, "", start, 10));
        QCOMPARE(current, start);
        QVERIFY(visible);
        // Kilobytes free, as the file system counts them (others may write meanwhile: within a
        // hundredth).
        QVERIFY2(spaceText.contains(QRegularExpression("^[0-9][0-9.,\u00a0\u202f ]* KB free$")),
                 qPrintable(spaceText));
        // Cuts the text at " KB" and removes everything that is not a digit, so "1.234.567 KB
        // free" becomes 1234567 in any locale.
        const double shown =
            spaceText.section(" KB", 0, 0).remove(QRegularExpression("\\D")).toDouble();
        const double kb = static_cast<double>(GetFreeDiskSpace(start.toStdString()) / 1024);
        // The allowance is one hundredth plus 1. The 1 keeps the check meaningful on an almost
        // full disk, where a hundredth would be less than a single kilobyte.
        QVERIFY2(std::abs(shown - kb) <= kb / 100 + 1, qPrintable(spaceText));
    }

    void theFolderBrowsersIndicatorAndMenus() {
        // Green where the selection fits, red where it does not; "OK" while there is room.
        const QString start = QString::fromStdString(home_->path().string());
        // The second amount is two below the largest 64-bit value, which no disk can offer. The
        // test gets its red case this way without having to fill anything.
        for (const std::uint64_t needed : {std::uint64_t{10}, ~std::uint64_t{0} - 2}) {
            ModalDriver driver;
            QVariant fits;
            QStringList entries;
            driver.actions.push_back([&](QWidget* d) {
                // Left without a value until the action runs, so it equals neither true nor false
                // if the dialog never opens. The colour itself is not examined, only the property
                // behind it.
                fits = d->findChild<QLabel*>("indicator")->property("fits");
                QVERIFY(!d->findChild<QLabel*>("indicator")->pixmap().isNull());
                entries = ChooseInContextMenu(d, "OK");
            });
            const auto chosen = BrowseOutputFolder(nullptr, "", start, needed);
            QCOMPARE(fits, QVariant(needed == 10));
            QCOMPARE(entries, QStringList({"&Cancel", "OK", "About"}));
            // The chosen folder comes back for both amounts, so it is the property above, not the
            // result, that tells the two cases apart.
            QCOMPARE(chosen, std::optional<QString>(start));
        }
        ModalDriver driver;
        QStringList entries;
        driver.actions.push_back(
            [&entries](QWidget* d) { entries = ChooseInContextMenu(d, "&Cancel"); });
        QVERIFY(!BrowseAddFolder(nullptr, 1, start));
        QCOMPARE(entries, QStringList({"&Cancel", "OK", "About"}));
    }

    void theQuestionsMenusCarryTheSettingsTheyShow() {
        const ItemQuestion q{"/home/user/report.txt", "old", "new"};
        // The replace and overwrite modes: the current one checked; choosing one sets it, and the
        // answer writes it.
        const struct {
            std::function<bool(std::uint32_t&)> ask;
            QStringList modes;
            const char* answer;
        } combos[] = {
            {[&q](std::uint32_t& m) { return AskReplaceItem(nullptr, q, m); },
             {"Ask for action to take", "Never replace file", "Always replace file",
              "Replace if file newer", "Replace if file older"},
             "&Yes"},
            {[&q](std::uint32_t& m) { return AskOverwriteFile(nullptr, q, m); },
             {"Ask User", "Never", "Always", "If Newer", "If Older"},
             "&Skip"},
        };
        for (const auto& c : combos) {
            ModalDriver driver;
            QStringList entries;
            QString checked;
            driver.actions.push_back([&](QWidget* d) {
                // Queued before the menu opens and run by the menu's own event loop. That is the
                // only moment at which the menu is the active popup and its check mark can be
                // read.
                QTimer::singleShot(0, d, [&checked] {
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                        for (QAction* a : menu->actions())
                            if (a->isChecked())
                                checked += a->text();
                });
                // Choosing a mode closes the menu but leaves the question open. A second menu is
                // needed for the answer, and only that answer writes the mode.
                entries = ChooseInContextMenu(d, c.modes[3]);
                ChooseInContextMenu(d, c.answer);
            });
            // Starts at 1 so that the checked entry has to be the second one. Entry 3 is then
            // chosen, and the variable must end as 3 after the answer, including after "&Skip".
            std::uint32_t mode = 1;
            c.ask(mode);
            QCOMPARE(entries.mid(0, 5), c.modes);
            // After the five modes come the answers. The filter keeps entries with at least one
            // character and so leaves out the separators.
            QCOMPARE(entries.mid(5).filter(QRegularExpression(".")),
                     QStringList({"&Skip", "&Yes", "About"}));
            QCOMPARE(checked, c.modes[1]);
            QCOMPARE(mode, 3U);
        }
        // The check boxes: the entry toggles the box, and the box writes the setting.
        {
            ModalDriver driver;
            QStringList entries;
            driver.actions.push_back([&](QWidget* d) {
                entries = ChooseInContextMenu(d, "&Confirm each item");
                ChooseInContextMenu(d, "&Yes");
            });
            std::uint32_t confirmWipe = 1;
            QVERIFY(AskWipeItem(nullptr, q, confirmWipe));
            QCOMPARE(entries.filter(QRegularExpression(".")),
                     QStringList({"&Confirm each item", "&No", "&Yes", "About"}));
            QCOMPARE(confirmWipe, 0U);
        }
        {
            ModalDriver driver;
            QStringList entries;
            driver.actions.push_back([&](QWidget* d) {
                entries = ChooseInContextMenu(d, "Confirm Cancel");
                ChooseInContextMenu(d, "&No");
            });
            // The entry turns the ticked box off, and "&No" writes that as 0 although the question
            // itself is declined.
            std::uint32_t confirmCancel = 1;
            QVERIFY(!AskConfirmCancel(nullptr, "Stop?", confirmCancel));
            QCOMPARE(entries.first(), QString("Confirm Cancel"));
            QCOMPARE(confirmCancel, 0U);
        }
    }

    // Looks at pages 1 and 3. The paths go into a set, which drops duplicates, so its size equals
    // the number of buttons only if no two share an icon.
    void theSettingsAndInfoButtonsHaveIconsOfTheirOwn() {
        for (int page : {1, 3}) {
            QSet<QString> icons;
            for (const PageButton& b : TabPage::ButtonsOf(page)) {
                QVERIFY(QFile::exists(b.icon));
                icons.insert(b.icon);
            }
            QCOMPARE(icons.size(), static_cast<qsizetype>(TabPage::ButtonsOf(page).size()));
        }
        auto program = Start("", Prompts("secret", std::nullopt));
        QSlider* trackbar = program->window->currentPage()->trackbar();
        QVERIFY(!trackbar->accessibleName().isEmpty());
        QVERIFY(!trackbar->toolTip().isEmpty());
        auto* label = program->window->currentPage()->findChild<QLabel*>("speedLabel");
        // As the trackbar's buddy, the label is tied to it for keyboard and assistive use. Its
        // presence alone would not be enough, so the link and the visibility are checked too.
        QVERIFY(label && label->buddy() == trackbar && label->isVisible());
        program->window->exitAction()->trigger();
    }

    void theMouseWorksThroughTheMainWindowAndADialog() {
        if (QGuiApplication::platformName() != "xcb" ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs an X server and xdotool");
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(300);
        // Real pointer events through the X server and its window manager.
        auto click = [](QWidget* widget, QPoint at) {
            const QPoint global = widget->mapToGlobal(at);
            const qreal r = widget->devicePixelRatioF();
            return QProcess::execute("xdotool",
                                     {"mousemove", QString::number(qRound(global.x() * r)),
                                      QString::number(qRound(global.y() * r)), "click", "1"}) == 0;
        };
        QTabBar* tabs = w.tabBar();
        QVERIFY(click(tabs, tabs->tabRect(2).center()));
        QTRY_COMPARE_WITH_TIMEOUT(w.currentTab(), 2, 3000);
        QVERIFY(click(tabs, tabs->tabRect(1).center()));
        QTRY_COMPARE_WITH_TIMEOUT(w.currentTab(), 1, 3000);
        // "About" opens its box, whose "OK" is clicked with the mouse too.
        QPointer<QWidget> box;
        bool opened = false, closedByMouse = false;
        // Put on a timer so that the click happens while the wait below processes events. The box
        // then opens inside that wait, in an event loop of its own.
        QTimer::singleShot(0, [&] {
            QVERIFY(click(w.findChild<QPushButton*>("about"),
                          w.findChild<QPushButton*>("about")->rect().center()));
        });
        QTimer poll;
        poll.setInterval(50);
        // Keeps firing inside the box's event loop, which is how the test gets hold of it. Once
        // box is set, further ticks return at once, so "OK" is clicked a single time.
        connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || box)
                return;
            box = modal;
            opened = true;
            // Gives the window manager time to place the box. A click sent earlier could be aimed
            // at a position the button has not yet reached.
            QTimer::singleShot(300, [&] {
                auto* ok = box->findChild<QPushButton*>("ok");
                closedByMouse = click(ok, ok->rect().center());
            });
        });
        poll.start();
        // The box is gone once closed.
        QTRY_VERIFY_WITH_TIMEOUT(opened && (!box || !box->isVisible()), 5000);
        QVERIFY(closedByMouse);
        poll.stop();
        QVERIFY(w.isVisible());
        QVERIFY(click(w.findChild<QPushButton*>("exit"),
                      w.findChild<QPushButton*>("exit")->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 3000);
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("*** Program stopped at"));
    }

    void aDialogOpensCentredOverTheWindowThatOpenedIt() {
        // The opener is a control inside a window away from the screen's centre, as the buttons
        // of the pages and wizards are.
        QWidget owner;
        const QRect area = owner.screen()->availableGeometry();
        // Moves only the left and top edges inwards, which shifts the centre by a tenth of the
        // width and a twelfth of the height. On an area of 800 by 600 that is 80 and 50, well
        // beyond the 40 allowed below, so a dialog centred on the screen would fail.
        owner.setGeometry(area.adjusted(area.width() / 5, area.height() / 6, 0, 0));
        auto* control = new QPushButton("open", &owner);
        // Small and in the corner, so that a dialog centred over the control itself would also be
        // clearly off. The parent has to be traced up to its window.
        control->setGeometry(5, 5, 80, 24);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QPoint centre = owner.frameGeometry().center();
        QMap<QString, QPoint> opened;
        ModalDriver driver;
        // Queues an action that notes the centre of the next dialog under a name and closes it
        // with result 0. It must be called before each dialog; the count of 4 afterwards shows
        // that every one opened.
        auto record = [&](const char* name) {
            driver.actions.push_back([&opened, name](QWidget* d) {
                opened[name] = d->frameGeometry().center();
                qobject_cast<QDialog*>(d)->done(0);
            });
        };
        record("dialog");
        Dialog plain(control);
        plain.resize(240, 120);
        plain.exec();
        record("test vectors");
        RunTestVectors(control, 1);
        record("wipe question");
        std::uint32_t confirmWipe = 1;
        AskWipeItem(control, {"/home/user/report.txt", "a", "b"}, confirmWipe);
        record("folder browser");
        BrowseOutputFolder(control, "", QDir::currentPath(), 1000);
        QCOMPARE(opened.size(), 4);
        for (auto it = opened.cbegin(); it != opened.cend(); ++it)
            QVERIFY2((it.value() - centre).manhattanLength() <= 40,
                     qPrintable(QString("%1 at (%2,%3), the window's centre (%4,%5)")
                                    .arg(it.key())
                                    .arg(it.value().x())
                                    .arg(it.value().y())
                                    .arg(centre.x())
                                    .arg(centre.y())));
    }

    // Closing a dialog can happen through several functions of QDialog, and each of them has to
    // give the focus back. The line edit is first in the layout, so a window that merely focused
    // its first control would not pass for the button.
    void closingADialogGivesTheFocusBackWhicheverWay() {
        QWidget main;
        auto* layout = new QVBoxLayout(&main);
        auto* field = new QLineEdit(&main);
        auto* button = new QPushButton("&Go", &main);
        layout->addWidget(field);
        layout->addWidget(button);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const struct {
            const char* way;
            std::function<void(QDialog*)> close;
        } ways[] = {
            {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
            {"close box", [](QDialog* d) { d->close(); }},
            {"OK", [](QDialog* d) { d->accept(); }},
            {"a result of its own", [](QDialog* d) { d->done(7); }},
        };
        for (const auto& w : ways) {
            main.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &main);
            button->setFocus();
            QCOMPARE(QApplication::focusWidget(), button);
            ModalDriver driver;
            driver.actions.push_back([&w](QWidget* d) {
                d->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), d);
                // The window manager gives the focus to no window when one closes.
                QApplication::setActiveWindow(nullptr);
                w.close(qobject_cast<QDialog*>(d));
            });
            Dialog dialog(button);
            // Takes the focus inside the dialog. Without it the button might simply never have
            // lost the focus, and the check would prove nothing.
            auto* inside = new QLineEdit(&dialog);
            inside->setFocus();
            dialog.exec();
            QTRY_COMPARE(QApplication::activeWindow(), &main);
            QVERIFY2(QApplication::focusWidget() == button, w.way);
        }
    }

    // The two halves belong to the two password dialogs: the one that chooses a first password and
    // lists its rules, and the one that asks for an existing password and lets the user try again.
    void theFirstPasswordShowsItsRulesAndAWrongPasswordStaysSelected() {
        // The rules under the field, before anything was typed: each rule that is set.
        const struct {
            // The first flag turns the minimum length on, the second the demand for other
            // characters. In the second row the flag is off, so the 6 is ignored and only the
            // upper limit of 32 is shown.
            PasswordRules rules;
            QStringList lines;
        } cases[] = {
            {{true, 6, false, 0}, {"The password has 6 to 32 characters."}},
            {{false, 6, false, 0}, {"The password has at most 32 characters."}},
            {{true, 8, true, 2},
             {"The password has 8 to 32 characters.",
              "At least 2 of its characters are not letters A to Z."}},
        };
        for (const auto& c : cases) {
            ModalDriver driver;
            QString shown;
            driver.actions.push_back([&shown](QWidget* d) {
                shown = d->findChild<QLabel*>("rules")->text();
                qobject_cast<QDialog*>(d)->reject();
            });
            QVERIFY(!ChooseLoginPassword(nullptr, c.rules));
            QCOMPARE(shown.split('\n'), c.lines);
        }

        // A wrong password: "Wrong Login Key", and the text stays in the field, wholly selected;
        // the right one then logs in.
        const std::string check = *LoginCheckValue(LoginKeyFromPassword("secret"));
        ModalDriver driver;
        bool selected = false, focused = false;
        driver.actions.push_back([](QWidget* d) {
            Type(d, "password", "secrte");
            Click(d, "ok");
        });
        // Handles the same dialog a second time, after the message box has gone. The selected text
        // must equal the whole field, so that typing at once replaces the wrong password.
        driver.actions.push_back([&](QWidget* d) {
            auto* field = d->findChild<QLineEdit*>("password");
            selected = field->text() == "secrte" && field->selectedText() == "secrte";
            focused = QApplication::focusWidget() == field;
            field->setText("secret");
            Click(d, "ok");
        });
        const auto key = AskLoginPassword(nullptr, check);
        QCOMPARE(driver.boxes, QStringList({"Wrong Login Key"}));
        QVERIFY(selected);
        QVERIFY(focused);
        QVERIFY(key);
        QCOMPARE(*key, LoginKeyFromPassword("secret"));
    }

    void bothLoginDialogsHaveTheLoginMenu() {
        const std::string check = *LoginCheckValue(LoginKeyFromPassword("secret"));
        // Wraps both dialogs as functions that tell whether a key came back. Cancelling must yield
        // none from either, so one loop can check both.
        const std::function<bool()> dialogs[] = {
            [&check] { return AskLoginPassword(nullptr, check).has_value(); },
            [] {
                return ChooseLoginPassword(nullptr, {true, 6, false, 0}).has_value();
            },
        };
        for (const auto& run : dialogs) {
            ModalDriver driver;
            QStringList entries;
            driver.actions.push_back(
                [&entries](QWidget* d) { entries = ChooseInContextMenu(d, "&Cancel"); });
            QVERIFY(!run());
            QCOMPARE(entries, QStringList({"&Cancel", "OK", "About", "Help"}));
        }
        // "OK" of the menu is the button's: the right password logs in.
        ModalDriver driver;
        // The password is typed before the menu is used, since the menu's "OK" goes through the
        // same check as the button and a wrong one would keep the dialog open.
        driver.actions.push_back([](QWidget* d) {
            Type(d, "password", "secret");
            ChooseInContextMenu(d, "OK");
        });
        QVERIFY(AskLoginPassword(nullptr, check));
    }

    void aWorkerWaitingForAnAnswerIsKnownToTheRunPage() {
        // The run page leaves the seconds of an open question out of the throughput: the host
        // says when a worker waits for the user.
        GuiHost host;
        std::atomic<bool> answered{false};
        bool waitingWhileOpen = false;
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            // Read in the window thread while the dialog is open and the worker is blocked. The
            // checks before and after make sure the host does not report waiting all the time.
            waitingWhileOpen = host.waitingForUser();
            Click(d, "yes");
        });
        QVERIFY(!host.waitingForUser());
        std::thread worker([&] {
            host.AskQuestion("Caption", "Go on?");
            answered = true;
        });
        QTRY_VERIFY(answered.load());
        worker.join();
        QVERIFY(waitingWhileOpen);
        QVERIFY(!host.waitingForUser());
    }

    void aFailingGeneratorLeavesTheKeyAndSaysSo() {
        // Replaces the source of random bytes by one that fails with an input/output error, and
        // keeps the previous one. The replacement holds for the whole process, so it has to be put
        // back.
        const RandomSource before = SetRandomSource([](void*, std::size_t, unsigned) -> ssize_t {
            errno = EIO;
            return -1;
        });
        ModalDriver driver;
        QString kept;
        driver.actions.push_back([&kept](QWidget* d) {
            Click(d, "random");
            kept = d->findChild<QPlainTextEdit*>("key")->toPlainText();
            Click(d, "ok");
        });
        // Sixteen hexadecimal digits, which is a key of 8 bytes. The field must still hold them
        // after the failed attempt, and "ok" must hand back the same key rather than an empty or
        // partly filled one.
        SecretString hex("0123456789ABCDEF");
        const bool edited = EditKey(nullptr, 1, 8, hex, true);
        // Restored before the first check, because a failing check leaves the function at once and
        // the following tests would then run with the broken source.
        SetRandomSource(before);
        QVERIFY(edited);
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes[0].contains("random number generator failed"),
                 qPrintable(driver.boxes[0]));
        QCOMPARE(kept, QString("0123456789ABCDEF"));
        QCOMPARE(std::string(hex.view()), std::string("0123456789ABCDEF"));
    }

    void theKeyConfirmationHasItsMenu() {
        ModalDriver driver;
        QStringList entries;
        driver.actions.push_back([&entries](QWidget* d) {
            // The eight letters are the characters behind the expected key: "a" is 61 in
            // hexadecimal, "b" is 62, up to "h" with 68. The typed text therefore matches although
            // it looks different from the digits.
            d->findChild<QLineEdit*>("key")->setText("abcdefgh");
            entries = ChooseInContextMenu(d, "OK");
        });
        const bool confirmed = ConfirmKey(nullptr, 1, 8, "6162636465666768", true);
        QCOMPARE(entries, QStringList({"&Default", "&Hex", "&Cancel", "OK", "About"}));
        QVERIFY(confirmed);
        driver.actions.push_back([](QWidget* d) { ChooseInContextMenu(d, "&Cancel"); });
        QVERIFY(!ConfirmKey(nullptr, 1, 8, "6162636465666768", true));
    }

    // Produces pictures for a person to look at and runs only when the variable names a folder. It
    // checks little more than that the tab pictures could be saved.
    void screenshotsOfEveryTab() {
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set VAULTINE_SCREENSHOTS to a folder to keep screenshots");
        auto program = Start("", Prompts("secret", std::nullopt));
        MainWindow& w = *program->window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The ratio becomes part of the file names, for example "1x" or "2x". Runs at different
        // scales can then share a folder without overwriting each other.
        const QString scale = QStringLiteral("%1x").arg(w.devicePixelRatioF());
        const char* names[] = {"wizards", "settings", "view", "info"};
        for (int tab = 0; tab < 4; ++tab) {
            w.SelectTab(tab);
            // Puts the focus on the first button, so the picture also shows how a focused control
            // looks. The short wait lets the page finish painting.
            w.currentPage()->buttons().front()->setFocus();
            QTest::qWait(150);
            QVERIFY(w.grab().save(
                QString("%1/main-%2-%3.png").arg(QString(folder), names[tab], scale)));
        }
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            QTest::qWait(50);
            d->grab().save(QString("%1/question-%2.png").arg(QString(folder), scale));
            Click(d, "yes");
        });
        std::uint32_t mode = 0;
        AskReplaceItem(&w,
                       {"/home/user/Documents/Projects/2024/Quarterly reports/Finance/report.txt",
                        "Date: 01.02.24  10:00:00, Size: 1234 bytes",
                        "Date: 02.02.24  11:00:00, Size: 2345 bytes"},
                       mode);
        driver.actions.push_back([&](QWidget* d) {
            QTest::qWait(300);
            d->grab().save(QString("%1/folders-%2.png").arg(QString(folder), scale));
            d->close();
        });
        BrowseOutputFolder(&w, "", QDir::currentPath(), 1000);
        w.exitAction()->trigger();
    }
};

// Provides the main function: it creates the QApplication and runs the private slots in the order
// of their declaration. The include after it brings in the generated meta-object code, which a
// class with Q_OBJECT defined in a source file needs.
QTEST_MAIN(GuiTests)
#include "gui_tests.moc"
