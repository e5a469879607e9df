// The three wizards driven end to end, headless, against what the command-line tool makes.
#include "core/config/app_state.h"
#include "core/host/abort_flag.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/base/gui_host.h"
#include "gui/base/help_window.h"
#include "gui/base/question_dialogs.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/key_dialogs.h"
#include "gui/widgets/mail_dialog.h"
#include "gui/widgets/page_controls.h"
#include "gui/wizard/add_items_dialog.h"
#include "gui/wizard/decrypt_pages.h"
#include "gui/wizard/encrypt_pages.h"
#include "gui/wizard/folder_contents_model.h"
#include "gui/wizard/run_page.h"
#include "gui/wizard/selection_page.h"
#include "gui/wizard/wipe_pages.h"
#include "gui/wizard/wizard_session.h"
#include "gui/wizard/wizards.h"
#include "gui_driver.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

namespace {

// Returns the whole file, or the marker "<unreadable>" when it cannot be opened. The marker is not
// empty, so a missing output compared with expected bytes fails instead of passing for an empty
// file, and the marker shows up in the failure message.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every file below `folder`, by its path relative to it, with its bytes.
QMap<QString, QByteArray> Tree(const QString& folder) {
    // A QMap sorts by its keys, so the order in which the directory is walked does not matter: two
    // trees are equal when the same relative paths hold the same bytes. Hidden files are listed as
    // well, but folders are not, so an empty folder left behind does not show in the result.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files.insert(QDir(folder).relativeFilePath(p), Read(p));
    }
    return files;
}

// Gives every file below `folder` the same last-access time, so that two runs that read them
// store the same times.
void ResetAccessTimes(const QString& folder) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The first entry sets the access time to a fixed second and UTIME_OMIT in the second
        // leaves the modification time as it is. Only the access time needs this, because reading
        // the files for one run can change it before the next run looks at them.
        const timespec times[2] = {{1700000000, 0}, {0, UTIME_OMIT}};
        ::utimensat(AT_FDCWD, it.next().toLocal8Bit().constData(), times, 0);
    }
}

// Runs the tool with `args`, the key on its standard input.
int Tool(const QStringList& args, const QByteArray& key) {
    QProcess tool;
    // The arguments go to the process as a list, with no shell between, so paths need no quoting.
    // QProcess buffers the key until the process takes it, and closing the channel afterwards
    // gives the tool the end of its input, so it cannot go on waiting for more.
    tool.start(QString(VAULTINE_CLI), args);
    tool.write(key + "\n");
    tool.closeWriteChannel();
    // A result of -1 stands for a tool that did not start or did not finish within 60 seconds. It
    // differs from an expected exit code of 0, so the callers' QCOMPARE fails on it just as on a
    // real error code.
    if (!tool.waitForFinished(60000))
        return -1;
    // The tool's own error text goes to the test log here, because the caller compares nothing but
    // the exit code and a bare "1 is not 0" would not say what went wrong.
    if (tool.exitCode() != 0)
        qWarning("%s", tool.readAllStandardError().constData());
    return tool.exitCode();
}

// Waits on the run page for the job's end and closes the page with "OK".
void FinishRun(QWidget* w, bool* succeeded = nullptr) {
    auto* run = As<RunPage>(w);
    // When the wait runs out, the status lines and the modal window in front are printed first,
    // since a question nobody answered is a likely reason for a job that hangs. qFatal then ends
    // the whole test program: returning would leave the page open and the wizard call that shows
    // it would not come back.
    if (!WaitFor([run] { return run->ended(); })) {
        for (const std::string& line : run->statusLines())
            qWarning("%s", line.c_str());
        QWidget* modal = QApplication::activeModalWidget();
        qFatal("the job did not end; in front: %s %s",
               modal ? modal->metaObject()->className() : "-",
               modal ? qPrintable(modal->windowTitle()) : "");
    }
    // The result is read before the button is clicked, because the click closes the page. Callers
    // start their flag at the value that would fail their check, so an action that does not get
    // this far is noticed too.
    if (succeeded)
        *succeeded = run->run().succeeded();
    if (!run->run().succeeded())
        for (const std::string& line : run->statusLines())
            qWarning("%s", line.c_str());
    run->abortButton()->click();
}

// The same without waiting inside the driver's action: a message the job shows meanwhile opens
// above the page and is answered first, and the page closes once the job has ended. `lines` takes
// the status list then.
void FinishRunLater(QWidget* w, bool* succeeded, QStringList* lines = nullptr) {
    auto* run = As<RunPage>(w);
    auto* poll = new QTimer(run);
    // The timer is a child of the run page and the page is also the connection's context, so
    // polling ends with the page at the latest. The lambda keeps the raw pointers `succeeded` and
    // `lines`: the variables behind them must outlive the page, which holds for locals of a test
    // that waits for the wizard to return.
    QObject::connect(poll, &QTimer::timeout, run, [run, poll, succeeded, lines] {
        if (!run->ended())
            return;
        // Stopped before the click below, so that a further tick cannot read the result again,
        // append the lines a second time or press the button of a page that is already closing.
        poll->stop();
        *succeeded = run->run().succeeded();
        if (lines)
            for (const std::string& line : run->statusLines())
                *lines << QString::fromStdString(line);
        run->abortButton()->click();
    });
    poll->start(20);
}

// Opens the list menu of `view` and reads the state of the entry `entry` of its "Delete from
// List" submenu; the menu is closed again.
bool DeleteEntryEnabled(ItemListView* view, const QString& entry) {
    bool enabled = false;
    // The reading is queued before the menu is opened, because sendEvent below delivers the event
    // directly and a menu running its own event loop holds it there. The timer then fires inside
    // that loop, finds the menu as the active popup, notes the entry's state and closes it, which
    // lets sendEvent return. This order has to stay: `enabled` is a local captured by reference,
    // so the timer must fire before the function ends.
    QTimer::singleShot(0, view, [&enabled, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Goes down two levels: first the entry that has a submenu and the right text, then the
        // entry inside it. If the menu, the submenu or the entry is not found, the result stays
        // false, so a check that expects false cannot tell a disabled entry from an absent one.
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == "Delete from List")
                for (QAction* b : a->menu()->actions())
                    if (b->text() == entry)
                        enabled = b->isEnabled();
        menu->close();
    });
    // The event goes to the viewport and not to the view, since a Qt item view gets its mouse and
    // context menu events through its viewport. The position is given twice, once in the
    // viewport's coordinates and once mapped to the screen.
    QWidget* viewport = view->current()->viewport();
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(2, 2),
                           viewport->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(viewport, &open);
    return enabled;
}

// Pages 2 and 3 of the encryption wizard as the tool encrypts by default: one container named
// `archive`, Blowfish CBC under "a key of ours" with the IV "12345678", no confirmation; `starting`
// runs just before the job is started.
void ChooseContainerAndKey(ModalDriver& driver, const QString& archive,
                           std::function<void()> starting = {}) {
    // The lambda holds its own copy of `archive`, because it runs long after this function has
    // returned, when the wizard shows its second page. The same goes for `starting` in the next
    // action.
    driver.actions.push_back([archive](QWidget* d) {
        auto* page = As<OutputPage>(d);
        page->singleRadio()->click();
        page->sfxBox()->setChecked(false);
        page->nameField()->setText(archive);
        page->nextButton()->click();
    });
    driver.actions.push_back([starting](QWidget* d) {
        auto* page = As<EncryptKeyPage>(d);
        // The algorithm and the mode come before the key and the IV. Choosing another algorithm
        // clears the key field, and the IV field is enabled only for an algorithm that takes a key
        // in mode 1, as theKeyPageTakesTheTypedKeyAsTheAlgorithmNeedsIt checks, so filling the
        // fields first would lose the key.
        page->typeCombo()->setCurrentIndex(3);
        page->modeCombo()->setCurrentIndex(1);
        d->findChild<QCheckBox*>("confirm")->setChecked(false);
        page->key()->field()->setText("a key of ours");
        page->ivField()->setText("12345678");
        // Called after the fields are filled and right before Next, so a caller can start a clock
        // here that measures the job and not the typing. An empty function is the default and is
        // skipped.
        if (starting)
            starting();
        page->nextButton()->click();
    });
}

// The lines of a log file (CR LF ends each).
QStringList LogLines(const std::string& path) {
    // Splitting at CR LF leaves an empty piece behind the last line, which SkipEmptyParts drops,
    // so the number of entries is the number of lines that hold text.
    return QString::fromUtf8(Read(QString::fromStdString(path)))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The lines of the last job in `all`: those after its "Thread ... created" line, thread and abort
// lines left out (their numbers differ from run to run).
QStringList JobLines(const QStringList& all) {
    QStringList job;
    // A "created" line empties what was gathered so far, so only the last job is left at the end.
    // For example "Thread 7 created", "a", "Thread 7 ended", "Thread 8 created", "b" gives just
    // "b". If there is no "created" line at all, every line but the thread lines is kept.
    for (const QString& line : all) {
        if (line.startsWith("Thread ") && line.contains(" created"))
            job.clear();
        else if (!line.startsWith("Thread ") && !line.startsWith("Current thread "))
            job << line;
    }
    return job;
}

// `count` small text files, a hundred to a folder, below `root`.
void MakeManyFiles(const QString& root, int count) {
    // File 123 goes to folder d1 as f123.txt with 5 + 123 % 20 = 8 lines. The folder is made when
    // its first file comes up, at i = 100, 200 and so on. The lengths run from 5 to 24 lines, so
    // the files differ in size as well as in text.
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        std::string text;
        for (int line = 0; line < 5 + i % 20; ++line)
            text += "line " + std::to_string(line) + " of file " + std::to_string(i) + "\n";
        WriteFile(QStringLiteral("%1/f%2.txt").arg(folder).arg(i).toStdString(), text);
    }
}

} // namespace

// Qt Test calls init() and cleanup() around each test slot, so every test starts with a new
// program and its own folder. A test first queues what is to be done on each window in
// driver.actions, then calls one of the Run...Wizard functions, which returns once the wizard has
// closed, and checks the outcome after that. Settings are changed through App().current and must
// be set before the page or job that reads them.
class WizardTests : public QObject {
    Q_OBJECT
  private:
    // Owns the program under test and the folder that At() names paths in. It is set from init()
    // to cleanup(), so neither it nor At() may be used outside a test.
    std::unique_ptr<ProgramHome> run_;

    QString At(const char* name) const { return run_->At(name); }

    // A small tree: two levels of folders, text and binary files.
    QString MakeTree(const char* name) {
        const QString root = At(name);
        QDir().mkpath(root + "/sub/deeper");
        // The sizes are fixed because other tests count on them: 11 + 70000 + 5000 = 75011 bytes
        // in 3 files, which is what the selection page's labels must show. Changing a file here
        // means changing those figures too.
        WriteFile((root + "/a.txt").toStdString(), "first file\n");
        std::string binary(70000, '\0');
        // The pattern needs no random source, so each run gets the same bytes: i = 0 gives 0, i =
        // 1 gives 7919 >> 3 = 989, cut down to 221. It repeats after 2048 bytes and takes on every
        // byte value within them, zeros and bytes above 127 included, so treating the file as text
        // would damage it.
        for (std::size_t i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 7919) >> 3);
        WriteFile((root + "/sub/b.bin").toStdString(), binary);
        WriteFile((root + "/sub/deeper/c.txt").toStdString(), std::string(5000, 'c'));
        return root;
    }

  private slots:
    // A program that could not be set up fails the test here, before the test reaches for its
    // window through run_->program.
    void init() {
        run_ = std::make_unique<ProgramHome>();
        QVERIFY(run_->program);
    }
    void cleanup() { run_.reset(); }

    // One container goes through the whole cycle: the window makes it and must match the tool byte
    // for byte, both restore it in three modes with equal trees, then the originals are wiped and
    // the window puts them back by their stored paths. The steps depend on one another, since the
    // later ones use the container and the source tree of the first.
    void encryptDecryptAndWipeMatchTheTool() {
        const QString tree = MakeTree("tree");
        const QString archive = At("gui.vaulx");
        MainWindow* w = run_->program->window.get();
        ModalDriver driver;
        // Encryption: the folder dropped on page 1, one archive, Blowfish CBC with ZIP.
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(!page->nextButton()->isEnabled()); // nothing selected yet
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            QVERIFY(page->nextButton()->isEnabled());
            page->nextButton()->click();
        });
        ChooseContainerAndKey(driver, archive);
        bool encrypted = false;
        driver.actions.push_back([&](QWidget* d) { FinishRun(d, &encrypted); });
        // The tool is given no compression option below, so this setting has to agree with the
        // tool's default or the two containers would differ. It may be set after the actions are
        // queued, because none of them runs before the wizard is started.
        App().current.encryption.compressionType = 1;
        App().current.encryption.sortListView = 0; // the tool keeps the order of the scan
        ResetAccessTimes(tree);
        RunEncryptionWizard(w);
        QVERIFY(encrypted);
        QVERIFY(driver.boxes.isEmpty());
        const QString byTool = At("tool.vaulx");
        // The window's run has just read the files, which may have moved their access times. They
        // are put back before the tool reads them, so that both containers can store the same
        // times.
        ResetAccessTimes(tree);
        QCOMPARE(Tool({"encrypt", tree, "-o", byTool, "--recurse", "--cipher", "blowfish", "--mode",
                       "cbc", "--iv", "12345678", "--key-stdin", "-q"},
                      "a key of ours"),
                 0);
        // A comparison of whole containers is possible because whatever could differ is fixed: the
        // order of the files, their access times, the key, and an IV given by hand.
        QCOMPARE(Read(archive), Read(byTool));

        // Decryption in each restore mode gives what the tool restores in that mode.
        const char* modes[] = {"minimal", "maximal", "none", "complete"};
        // The loop stops before "complete", although the list names it: that mode writes to the
        // stored paths, where the originals still are at this point. It is tested after the wipe
        // further down.
        for (int mode = 0; mode < 3; ++mode) {
            const QString out = At(qPrintable(QStringLiteral("gui-%1").arg(mode)));
            const QString toolOut = At(qPrintable(QStringLiteral("tool-%1").arg(mode)));
            // Only the tool's folder is made in advance. The window's folder is left out on
            // purpose, so that the wizard asks whether to create it, and the action that clicks
            // "yes" is there to answer.
            QDir().mkpath(toolOut);
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<SelectionPage>(d);
                QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
                // The container the wizard was given is chosen already.
                QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
                QCOMPARE(page->view()->selectedCount(), 1);
                page->nextButton()->click();
            });
            // The page is filled in only when Next is enabled, as the container has to be read
            // before its three entries can be counted. `mode` is taken by copy and `out` by
            // reference, which is enough because the wizard returns before this round of the loop
            // ends.
            driver.actions.push_back([&, mode](QWidget* d) {
                auto* page = As<EntriesPage>(d);
                QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
                QCOMPARE(page->view()->rowCount(), 3);
                page->restoreCombo()->setCurrentIndex(mode);
                page->folderField()->setText(out);
                page->nextButton()->click();
            });
            driver.actions.push_back([&](QWidget* d) { Click(d, "yes"); }); // create the folder
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<DecryptKeyPage>(d);
                // The user has not chosen anything here: the page must show the container's own
                // algorithm, index 3 as in ChooseContainerAndKey, with its key length of 56 bytes.
                QCOMPARE(page->typeCombo()->currentIndex(), 3);
                QCOMPARE(page->key()->length(), std::size_t{56});
                // The box is picked by its position among the page's check boxes, so adding or
                // moving a check box on that page means adapting the index. With the confirmation
                // left on, the next window would be the confirmation and not the run page the
                // queue expects.
                d->findChildren<QCheckBox*>().at(2)->setChecked(false); // no confirmation
                App().current.decryption.confirmPassword = 0;
                page->key()->field()->setText("a key of ours");
                page->nextButton()->click();
            });
            bool decrypted = false;
            driver.actions.push_back([&](QWidget* d) { FinishRun(d, &decrypted); });
            RunDecryptionWizard(w, {archive});
            QVERIFY2(decrypted, modes[mode]);
            QCOMPARE(Tool({"decrypt", archive, "--to", toolOut, "--restore", modes[mode],
                           "--key-stdin", "-q"},
                          "a key of ours"),
                     0);
            const auto gui = Tree(out), tool = Tree(toolOut);
            // The count is checked on its own, because two empty maps are equal too: without it a
            // run in which neither side restored a file would pass the comparison below.
            QCOMPARE(gui.size(), 3);
            QVERIFY2(gui == tool, modes[mode]);
        }

        // Wiping the originals, then the fourth mode restores them where they were.
        const auto original = Tree(tree);
        // Taken from the disk before the wipe, since afterwards there is nothing left to compare
        // with. The count makes sure that the final comparison is not one of two empty trees.
        QCOMPARE(original.size(), 3);
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<WipeOptionsPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            App().current.wipe.confirmWipe = 0;
            page->nextButton()->click();
        });
        bool wiped = false;
        driver.actions.push_back([&](QWidget* d) { FinishRun(d, &wiped); });
        RunWipeWizard(w);
        QVERIFY(wiped);
        // Tree() lists files only, so this says that the files are gone and says nothing about the
        // folders.
        QVERIFY(Tree(tree).isEmpty());

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->view()->SelectAll();
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EntriesPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            page->restoreCombo()->setCurrentIndex(3);
            QVERIFY(!page->folderField()->isEnabled()); // the stored paths say where
            page->nextButton()->click();
        });
        // No confirmation is queued after this page, because decryption.confirmPassword is still 0
        // from the loop above and this is the same program.
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<DecryptKeyPage>(d);
            page->key()->field()->setText("a key of ours");
            page->nextButton()->click();
        });
        bool restored = false;
        driver.actions.push_back([&](QWidget* d) { FinishRun(d, &restored); });
        RunDecryptionWizard(w, {archive});
        QVERIFY(restored);
        QVERIFY(Tree(tree) == original);
    }

    // Walks one selection page through its states: a file already listed, a path that does not
    // exist, a folder that overlaps the list, then marking and deleting. The labels and buttons
    // must follow the rows at each step, down to an empty list.
    void theSelectionTakesEachItemOnceAndItsMenuFollowsTheMarks() {
        const QString tree = MakeTree("tree");
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree + "/a.txt"});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            // Waiting for a row count is no use where the count is expected to stay the same, as
            // after dropping a file that is listed already. The pause gives the work on the drop
            // time to begin, so that busy() is not found false before it has started.
            auto settled = [page] {
                QTest::qWait(50);
                return WaitFor([page] { return !page->busy(); });
            };
            Drop(page->view(), {tree + "/a.txt", tree + "/gone.txt"});
            QVERIFY(settled());
            QCOMPARE(page->view()->rowCount(), 1);
            Drop(page->view(), {tree}); // brings the other two; a.txt is there already
            QVERIFY(settled());
            QCOMPARE(page->view()->rowCount(), 3);
            QCOMPARE(page->findChild<QLabel*>("files")->text(), QString("3 file(s) "));
            // 11 + 70000 + 5000 bytes from MakeTree; a file counted twice, as when a.txt came in
            // again with its folder, would show here as 75022.
            QCOMPARE(page->findChild<QLabel*>("bytes")->text(), QString("75011 bytes "));
            page->view()->SelectAll();
            // With every row marked there is nothing that "Not Marked" could delete, so the entry
            // must be disabled. Once a single row of the three is marked, both kinds exist and it
            // must be enabled.
            QVERIFY(!DeleteEntryEnabled(page->view(), "Not Marked"));
            QVERIFY(DeleteEntryEnabled(page->view(), "Marked"));
            page->view()->SelectRow(1);
            QVERIFY(DeleteEntryEnabled(page->view(), "Not Marked"));
            // Delete takes the marked row, from the list and the selection.
            const QString marked = page->view()->selectedNames().front();
            QTest::keyClick(page->view()->current(), Qt::Key_Delete);
            QCOMPARE(page->view()->rowCount(), 2);
            QVERIFY(!page->view()->names().contains(marked));
            QCOMPARE(page->findChild<QLabel*>("files")->text(), QString("2 file(s) "));
            page->view()->current()->clearSelection();
            page->DeleteNotMarked(); // nothing marked: everything goes
            QCOMPARE(page->view()->rowCount(), 0);
            QVERIFY(!page->nextButton()->isEnabled());
            QVERIFY(!page->findChild<QPushButton*>("saveAs")->isEnabled());
            Click(d, "cancel");
        });
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(driver.actions.empty());
    }

    // A plain file and a container are dropped together and only the container may stay. Dropping
    // does not mark the row, unlike a container handed to the wizard when it opens, so Next has to
    // wait for the user to mark it.
    void theDecryptionWizardKeepsOnlyEncryptedFiles() {
        const QString plain = At("plain.txt"), container = At("c.vaulx");
        WriteFile(plain.toStdString(), "plain text\n");
        QCOMPARE(Tool({"encrypt", plain, "-o", container, "--key-stdin", "-q"}, "k"), 0);
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {plain, container});
            QVERIFY(WaitFor([page] { return !page->busy(); }));
            // Gives a row that arrives late time to appear, so that the list compared next is the
            // final one and the plain file is really left out, not merely still on its way.
            QTest::qWait(50);
            QCOMPARE(page->view()->names(), QStringList{container});
            QVERIFY(!page->nextButton()->isEnabled()); // a row, but none marked
            page->view()->SelectRow(0);
            QVERIFY(page->nextButton()->isEnabled());
            Click(d, "cancel");
        });
        RunDecryptionWizard(run_->program->window.get());
        QVERIFY(driver.actions.empty());
    }

    // Containers the user adds while none is marked are marked, so Next goes on; one added
    // beside a marked one leaves the choice as it was.
    void containersAddedWhileNoneIsMarkedAreMarked() {
        const QString plain = At("plain.txt"), first = At("first.vaulx"),
                      second = At("second.vaulx");
        WriteFile(plain.toStdString(), "plain text\n");
        QCOMPARE(Tool({"encrypt", plain, "-o", first, "--key-stdin", "-q"}, "k"), 0);
        QCOMPARE(Tool({"encrypt", plain, "-o", second, "--key-stdin", "-q"}, "k"), 0);
        ModalDriver driver;
        // Queues the answer to one "add" dialog and must be called before the click that opens it,
        // because that click returns only when the dialog is closed. The container's path is
        // copied into the action, since the parameter is gone by the time the action runs.
        const auto addFrom = [&](const QString& container) {
            driver.actions.push_back([container](QWidget* w) {
                auto* d = qobject_cast<AddItemsDialog*>(w);
                QVERIFY(d);
                FolderContentsModel* model = d->contentsModel();
                // The model may still be filling when the dialog comes up, so the row is looked up
                // until it exists. Its index is then asked for afresh, as a number kept from
                // earlier could be wrong once more rows have been added.
                QVERIFY(WaitFor([&] { return model->RowOf(container) >= 0; }));
                d->contents()->selectionModel()->select(model->index(model->RowOf(container), 0),
                                                        QItemSelectionModel::ClearAndSelect);
                d->contents()->setFocus();
                QTest::keyClick(d->contents(), Qt::Key_S, Qt::ControlModifier);
                Click(d, "ok");
            });
        };
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(!page->nextButton()->isEnabled());
            addFrom(first);
            Click(d, "add");
            // The two rounds differ in what was marked before: nothing, so the new container gets
            // marked and Next opens; then `first`, so `second` is added unmarked and the list has
            // two rows with one marked.
            QCOMPARE(page->view()->selectedNames(), QStringList{first});
            QVERIFY(page->nextButton()->isEnabled());
            addFrom(second);
            Click(d, "add");
            QCOMPARE(page->view()->names().size(), 2);
            QCOMPARE(page->view()->selectedNames(), QStringList{first});
            Click(d, "cancel");
        });
        // Points the dialog at the folder that holds both containers, so that addFrom finds them
        // by path without having to change folders first.
        App().current.decryption.addFolder = QFileInfo(first).absolutePath().toStdString();
        RunDecryptionWizard(run_->program->window.get());
        QVERIFY(driver.actions.empty());
    }

    // The page is tried out with a table of algorithm, mode and key order, without starting a job.
    // Leaving it with Escape and meeting page 2 again shows that Escape means one step back, and
    // `seen` keeps the two window titles to prove the order.
    void theKeyPageTakesTheTypedKeyAsTheAlgorithmNeedsIt() {
        const QString tree = MakeTree("tree");
        ModalDriver driver;
        QStringList seen;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->multipleRadio()->click();
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            // The typed text fills the key from the front: a short one is padded with zero bytes,
            // a long one cut. "abc" gives 3 bytes and 5 zeros for an 8-byte key, eleven digits are
            // cut to 8, and 60 letters to 56. For type 2 the order decides the length: 2 + 30 = 32
            // digits are 16 bytes, 2 + 46 = 48 digits are 24. Type 0 takes no key, so its text
            // gives an empty string.
            const struct {
                int type, mode, order;
                QString typed, hex;
            } cases[] = {
                {1, 0, 0, "abc", "6162630000000000"},
                {1, 1, 0, "12345678901", "3132333435363738"},
                {2, 0, 0, "k", "6B" + QString(30, '0')},
                {2, 0, 1, "k", "6B" + QString(46, '0')},
                {3, 1, 0, QString(60, 'z'), QString("7A").repeated(56)},
                {0, 0, 0, "ignored", ""},
            };
            // One page serves all cases, so they also check that nothing of the case before is
            // left over. The key is typed after the algorithm is chosen, because a change of
            // algorithm clears the field.
            for (const auto& c : cases) {
                page->typeCombo()->setCurrentIndex(c.type);
                page->modeCombo()->setCurrentIndex(c.mode);
                page->orderCombo()->setCurrentIndex(c.order);
                page->key()->field()->setText(c.typed);
                QCOMPARE(QString::fromStdString(std::string(page->key()->Hex().view())), c.hex);
                QCOMPARE(page->key()->field()->isEnabled(), c.type != 0);
                QCOMPARE(page->ivField()->isEnabled(), c.type != 0 && c.mode == 1);
                QCOMPARE(page->orderCombo()->isEnabled(), c.type == 2);
            }
            // Another algorithm clears the key; choosing the same one again does not.
            page->typeCombo()->setCurrentIndex(1);
            page->key()->field()->setText("secret");
            page->typeCombo()->setCurrentIndex(1);
            QCOMPARE(page->key()->field()->text(), QString("secret"));
            page->typeCombo()->setCurrentIndex(2);
            QVERIFY(page->key()->field()->text().isEmpty());
            QCOMPARE(page->key()->lengthLabel()->text(), QString("Key Length: 16 Bytes"));
            // Up from 10 passes wraps round to 1.
            page->passes()->setValue(10);
            page->passes()->stepUp();
            QCOMPARE(page->passes()->value(), 1);
            seen << d->windowTitle();
            QTest::keyClick(d, Qt::Key_Escape); // back to page 2, not out of the wizard
        });
        driver.actions.push_back([&](QWidget* d) {
            seen << d->windowTitle();
            // The passes were set on page 3, which was left with Escape and not with Next. The
            // wrapped value 1 must have reached the settings all the same.
            QCOMPARE(App().current.encryption.wipePasses, 1U);
            Click(d, "cancel");
        });
        RunEncryptionWizard(run_->program->window.get());
        QCOMPARE(seen, QStringList({"Encryption Wizard (Step 3 of 4) - Enter Encryption Key",
                                    "Encryption Wizard (Step 2 of 4) - Select Output Mode"}));
    }

    // The first half checks the naming rule directly, without a window; the second half takes the
    // page through it, with a missing name, then a name in a folder that does not exist yet.
    void outputNamesAndTheFolderQuestion() {
        App().startFolder = At("start").toStdString();
        // A relative name starts at the start folder and ".." is resolved, so "../up/x" lands
        // beside it. The extension is added when the name has none and the output is not
        // self-extracting. In "/srv/a.b/backup" the dot belongs to a folder, so the name still
        // counts as having no extension.
        const struct {
            QString typed;
            bool sfx;
            QString expected;
        } cases[] = {
            {"backup", false, At("start") + "/backup.vaulx"},
            {"backup", true, At("start") + "/backup"},
            {"out/a.vaulx", false, At("start") + "/out/a.vaulx"},
            {"../up/x", false, At("up") + "/x.vaulx"},
            {"/srv/a.b/backup", false, "/srv/a.b/backup.vaulx"},
        };
        for (const auto& c : cases)
            QCOMPARE(OutputPage::CompleteName(c.typed, "vaulx", c.sfx), c.expected);
        QCOMPARE(OutputFileDialog::Light(0, 100), 0);
        QCOMPARE(OutputFileDialog::Light(101, 100), 1);
        QCOMPARE(OutputFileDialog::Light(202, 100), 2);

        const QString tree = MakeTree("tree");
        ModalDriver driver;
        QString asked;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->singleRadio()->click();
            page->sfxBox()->setChecked(true);
            page->multipleRadio()->click(); // many outputs: not self-extracting
            QVERIFY(!page->sfxBox()->isChecked());
            page->sfxBox()->setChecked(true); // but it may be chosen again
            QVERIFY(page->sfxBox()->isChecked());
            page->singleRadio()->click();
            page->sfxBox()->setChecked(false);
            page->nameField()->clear();
            page->nextButton()->click(); // says that a name is needed and stays
            page->nameField()->setText("out/a");
            page->nextButton()->click();
        });
        // The question about the folder is a dialog of its own and takes an action, while the
        // message about the missing name does not: it is collected in driver.boxes. So there is
        // one action here, although page 2 brought up two windows.
        driver.actions.push_back([&](QWidget* d) {
            asked = d->windowTitle();
            Click(d, "yes");
        });
        driver.actions.push_back([&](QWidget* d) {
            As<EncryptKeyPage>(d);
            Click(d, "cancel");
        });
        RunEncryptionWizard(run_->program->window.get());
        QCOMPARE(driver.boxes, QStringList{"Please enter an output filename !"});
        QCOMPARE(QString::fromStdString(App().current.encryption.archiveName),
                 At("start") + "/out/a.vaulx");
        // The folder was made when the question was answered with "yes", so it is there although
        // the wizard was cancelled on the next page and no job ran.
        QVERIFY(QFileInfo(At("start") + "/out").isDir());
        QCOMPARE(asked, QString("Confirm Folder Creation"));
    }

    // Covers the two key dialogs by themselves, outside a wizard. Both are modal, so the action
    // that answers a dialog is queued before the call that opens it, and the call's result is
    // checked after it has closed.
    void theKeyEditorAndTheConfirmation() {
        QWidget* w = run_->program->window.get();
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* field = d->findChild<QPlainTextEdit*>("key");
            d->findChild<QRadioButton*>("asciiView")->click();
            field->setPlainText("ab");
            d->findChild<QRadioButton*>("hexView")->click();
            QCOMPARE(field->toPlainText(), "6162" + QString(12, '0'));
            field->moveCursor(QTextCursor::End);
            QTest::keyClicks(field, "xyz"); // not hexadecimal digits: swallowed
            QCOMPARE(field->toPlainText(), "6162" + QString(12, '0'));
            QVERIFY(!d->findChild<QPushButton*>("random")->isEnabled()); // decrypting
            Click(d, "ok");
        });
        // Eight bytes written as 16 digits. EditKey changes this string in place, so it carries
        // the starting value in and the edited key out: "ab" typed as text must come back as 6162
        // followed by 12 zeros.
        SecretString hex(std::string(16, '0'));
        QVERIFY(EditKey(w, 1, 8, hex, false));
        QCOMPARE(QString::fromStdString(std::string(hex.view())), "6162" + QString(12, '0'));

        // Random keys fill the whole length and never hold the byte FF.
        driver.actions.push_back([&](QWidget* d) {
            d->findChild<QRadioButton*>("hexView")->click();
            Click(d, "random");
            Click(d, "ok");
        });
        SecretString random(std::string(112, '0'));
        QVERIFY(EditKey(w, 9, 56, random, true));
        QCOMPARE(random.size(), std::size_t{112});
        // The key is text with two digits a byte, so the loop goes in steps of two. Searching the
        // whole string for "FF" would be wrong, as the digits of neighbouring bytes such as 0F F0
        // also put two F side by side.
        for (std::size_t i = 0; i < random.size(); i += 2)
            QVERIFY(random.view().substr(i, 2) != "FF");

        // A different key keeps the confirmation open with its message; Cancel gives up.
        driver.actions.push_back([&](QWidget* d) {
            d->findChild<QLineEdit*>("key")->setText("other");
            Click(d, "ok");
            QVERIFY(d->isVisible());
            Click(d, "cancel");
        });
        QVERIFY(!ConfirmKey(w, 1, 8, TypedKeyHex("secret", 8).view(), true));
        QCOMPARE(driver.boxes, QStringList{"Keys do not match"});
        // The same key typed again is accepted without another message. TypedKeyHex is what turns
        // "secret" into the digits to compare with, padded to 8 bytes like a key typed on the
        // page.
        driver.actions.push_back([&](QWidget* d) {
            d->findChild<QLineEdit*>("key")->setText("secret");
            Click(d, "ok");
        });
        QVERIFY(ConfirmKey(w, 1, 8, TypedKeyHex("secret", 8).view(), true));
    }

    // The key becomes one byte a character, not its UTF-8 bytes: M is 4D, the u with two dots FC,
    // and the euro sign, which has no such byte, turns into 3F, the question mark. Seven
    // characters leave one zero byte at the end of the 8. The tool gets the key as UTF-8 and must
    // arrive at the same bytes, which the check with the hexadecimal key proves.
    void aTypedKeyIsOneByteACharacterInTheWindowAndTheTool() {
        const QString umlauts = QString::fromUtf8("M\u00fcller\u20ac");
        QCOMPARE(QString::fromStdString(std::string(TypedKeyHex(umlauts, 8).view())),
                 QString("4DFC6C6C65723F00"));
        const QString plain = At("p.txt"), out = At("p.vaulx");
        WriteFile(plain.toStdString(), "text\n");
        QCOMPARE(Tool({"encrypt", plain, "-o", out, "--cipher", "des", "--key-stdin", "-q"},
                      umlauts.toUtf8()),
                 0);
        QCOMPARE(Tool({"verify", out, "--key-hex", "--key-stdin"}, "4DFC6C6C65723F00"), 0);
    }

    // The name typed is just "out" both times and the chosen target decides the ending, "out.run"
    // or "out.exe". The tool then verifies either file with the same key, so the extractor in
    // front must not keep it from finding the container.
    void aSelfExtractingOutputForEitherSystem() {
        const QString plain = At("p.txt");
        WriteFile(plain.toStdString(), "text\n");
        const struct {
            int target;
            const char* name;
        } cases[] = {{0, "out.run"}, {1, "out.exe"}};
        for (const auto& c : cases) {
            ModalDriver driver;
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<SelectionPage>(d);
                Drop(page->view(), {plain});
                QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
                page->nextButton()->click();
            });
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<OutputPage>(d);
                page->singleRadio()->click();
                page->sfxBox()->setChecked(true);
                QVERIFY(page->sfxTargetCombo()->isEnabled());
                page->sfxTargetCombo()->setCurrentIndex(c.target);
                page->nameField()->setText(At("out"));
                page->nextButton()->click();
            });
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<EncryptKeyPage>(d);
                App().current.encryption.confirmPassword = 0;
                page->typeCombo()->setCurrentIndex(3);
                page->key()->field()->setText("k");
                page->nextButton()->click();
            });
            bool done = false;
            driver.actions.push_back([&](QWidget* d) { FinishRun(d, &done); });
            RunEncryptionWizard(run_->program->window.get());
            QVERIFY2(done, c.name);
            QCOMPARE(Tool({"verify", At(c.name), "--key-stdin"}, "k"), 0);
        }
    }

    // The job is stopped between two outputs, at the question about the second. The first must be
    // complete and verifiable, the second must keep its old bytes, and no half-written file may
    // stay in the folder.
    void anAbortedJobLeavesTheFinishedOutputAndNoPartOfTheNext() {
        // Sorted, "b-first.txt" comes before "a-second.txt".
        const QString first = At("b-first.txt"), second = At("a-second.txt");
        WriteFile(first.toStdString(), "the first file\n");
        WriteFile(second.toStdString(), std::string(100000, 's'));
        // The second output is there already, so the job stops to ask about it.
        WriteFile((second + ".vaulx").toStdString(), "old");
        // Overwriting is set to 0 so that the job asks about the existing output, and
        // confirmCancel to 0 so that cancelling brings up no further question, for which the queue
        // has no answer.
        App().current.encryption.sortListView = 1;
        App().current.encryption.confirmCancel = 0;
        App().current.encryption.modeOverwrite = 0;
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {second, first});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->multipleRadio()->click();
            page->extensionField()->setText("vaulx");
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            page->typeCombo()->setCurrentIndex(3);
            App().current.encryption.confirmPassword = 0;
            page->key()->field()->setText("k");
            page->nextButton()->click();
        });
        bool succeeded = true;
        // The job asks about the output that is there already, over its run page, and "&Cancel"
        // stops it. Which of the two the driver meets first depends on the timing.
        bool answered = false;
        // The same step is queued three times for the longer order: the run page, the question,
        // the run page again. Met before the answer, the run page is left alone; met after it, it
        // is waited for and closed. If the question comes first, one step is left over, which is
        // why this test does not ask for an empty queue.
        auto step = [&](QWidget* d) {
            if (auto* run = qobject_cast<RunPage*>(d)) {
                if (answered)
                    FinishRun(run, &succeeded);
                return;
            }
            answered = true;
            Click(d, "cancel");
        };
        for (int i = 0; i < 3; ++i)
            driver.actions.push_back(step);
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(!succeeded);
        // "old" still being there shows that the cancelled job neither overwrote nor removed the
        // file it had asked about.
        QCOMPARE(Read(second + ".vaulx"), QByteArray("old"));
        QCOMPARE(Tool({"verify", first + ".vaulx", "--key-stdin"}, "k"), 0);
        // filter() matches ".vaulx" anywhere in a name and hidden files are listed as well, so a
        // temporary file named after an output would raise the count above the two expected.
        QCOMPARE(QDir(At("")).entryList(QDir::Files | QDir::Hidden).filter(".vaulx").size(), 2);
    }

    // Runs the same large job through the window and through the tool, then compares three things:
    // the containers, the lines shown and logged, and the time taken. `guiMs` starts at -1, so a
    // run page that did not reach its end is noticed before any of the figures is used.
    void aJobOfFiveThousandFilesKeepsUpWithTheToolAndShowsEveryLine() {
        const QString tree = At("many");
        MakeManyFiles(tree, 5000);
        const QString archive = At("many.vaulx");
        ModalDriver driver;
        QElapsedTimer clock;
        qint64 guiMs = -1;
        std::vector<std::string> shown;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 5000; }, 60000));
            page->nextButton()->click();
        });
        // The clock is started from the key page, so the time covers the job alone and leaves out
        // scanning 5,000 files and filling in the pages. The tool's time further down includes its
        // start and its scan, as it cannot be split.
        ChooseContainerAndKey(driver, archive, [&clock] { clock.start(); });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            QVERIFY(WaitFor([run] { return run->ended(); }, 120000));
            guiMs = clock.elapsed();
            QVERIFY(run->run().succeeded());
            shown = run->statusLines();
            run->abortButton()->click();
        });
        App().current.encryption.compressionType = 1;
        App().current.encryption.loggingLevel = 2;
        App().current.encryption.sortListView = 0; // the tool keeps the order of the scan
        ResetAccessTimes(tree);
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(guiMs >= 0);
        ResetAccessTimes(tree);

        QProcess tool;
        // With the channels merged, readAll() gives the progress lines and the final output name
        // as one text in the order they came, whichever of the two streams each was written to.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer toolClock;
        toolClock.start();
        tool.start(QString(VAULTINE_CLI),
                   {"-v", "encrypt", tree, "-o", At("tool.vaulx"), "--recurse", "--cipher",
                    "blowfish", "--mode", "cbc", "--iv", "12345678", "--key-stdin"});
        tool.write("a key of ours\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(120000));
        const qint64 toolMs = toolClock.elapsed();
        QCOMPARE(tool.exitCode(), 0);
        QStringList toolLines = QString::fromUtf8(tool.readAll()).split('\n', Qt::SkipEmptyParts);
        // takeLast() checks the line with the output's path and removes it in one go. It has to go
        // before the lines are compared, since the status list is not expected to hold it.
        QCOMPARE(toolLines.takeLast(), At("tool.vaulx")); // the output it wrote
        toolLines = JobLines(toolLines);
        QCOMPARE(toolLines.size(), 15000); // compressing, its ratio, encrypting: for each file
        QCOMPARE(Read(archive), Read(At("tool.vaulx")));

        // The status list shows every line the tool printed, in the same order, where a line
        // that carries on the one before it replaced it; the log (at "All") keeps the same.
        QStringList expected;
        // For example "A" followed by "A, B" leaves just "A, B", while "A" followed by "C" keeps
        // both. The comma and the blank belong to the test: without them a line for a longer name
        // beginning the same way would replace the one before it.
        for (const QString& line : toolLines)
            if (!expected.isEmpty() && line.startsWith(expected.back() + ", "))
                expected.back() = line;
            else
                expected << line;
        QStringList list;
        for (const std::string& line : shown)
            list << QString::fromStdString(line);
        QCOMPARE(JobLines(list), expected);
        QCOMPARE(JobLines(LogLines(App().programLog->workingName)), expected);

        // Paced by its window thread, this job took minutes; the tool takes a fraction of a
        // second as a process, start to exit, printing the same lines. A few times that leaves
        // room for the pages' timers.
        qInfo("5,000 files: desktop program %lld ms, tool %lld ms", guiMs, toolMs);
        // The limit is five times the tool's time, but with at least 200 ms taken for it: a tool
        // run of 120 ms allows 1000 ms, one of 400 ms allows 2000 ms. The lower bound keeps a very
        // fast tool from making the limit too tight for ordinary variation.
        QVERIFY2(guiMs <= 5 * std::max<qint64>(toolMs, 200),
                 qPrintable(QStringLiteral("%1 ms, the tool %2 ms").arg(guiMs).arg(toolMs)));
    }

    // Two aborts with opposite results for the list file. With an output for each input, what is
    // finished stays and the list names it; with a single container nothing is finished, so no
    // output may exist and the list from before must still be there.
    void anAbortedJobCountsWhatItLeftAndListsOnlyWhatItFinished() {
        const QString tree = At("aborted");
        const std::uint32_t count = 1500;
        MakeManyFiles(tree, static_cast<int>(count));
        ModalDriver driver;
        const std::string listFile = At("last.dec").toStdString();
        const QByteArray lastList = "/the/last/list.vaulx\r\n";
        // Known content put in place before either job, so that a list that was rewritten can be
        // told from one left alone. It is written again before the second job, as the first one is
        // expected to replace it.
        WriteFile(listFile, lastList.toStdString());
        App().current.decryption.listFile = listFile;
        App().current.encryption.confirmCancel = 0;
        App().current.encryption.loggingLevel = 2;
        App().current.encryption.compressionType = 1;
        // Queues the first three pages for either job. `name` and `perFile` are copied into the
        // actions, because they are parameters that end with this call while the actions run
        // later; the driver and the test's other locals outlive the wizard and are taken by
        // reference.
        auto choose = [&](bool perFile, const QString& name) {
            driver.actions.push_back([&, name](QWidget* d) {
                auto* page = As<SelectionPage>(d);
                Drop(page->view(), {name});
                QVERIFY(WaitFor([page] { return page->view()->rowCount() > 0; }));
                page->nextButton()->click();
            });
            driver.actions.push_back([&, perFile](QWidget* d) {
                auto* page = As<OutputPage>(d);
                (perFile ? page->multipleRadio() : page->singleRadio())->click();
                page->sfxBox()->setChecked(false);
                if (!perFile)
                    page->nameField()->setText(At("big.vaulx"));
                page->nextButton()->click();
            });
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<EncryptKeyPage>(d);
                d->findChild<QCheckBox*>("confirm")->setChecked(false);
                page->key()->field()->setText("a key of ours");
                page->nextButton()->click();
            });
        };

        // One output a file, each synced on its own: aborted once some are written.
        QString filesLeft, bytesLeft;
        std::uint32_t counted = 0;
        choose(true, tree);
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            // With 1500 files this waits until fewer than 1450 are left, so more than 50 have been
            // handled and there should be finished outputs to list. The check of `counted`
            // afterwards makes sure that the abort also came before the last file.
            QVERIFY(WaitFor([run, count] { return run->run().counters().filesLeft < count - 50; }));
            run->abortButton()->click();
            QVERIFY(WaitFor([run] { return run->ended(); }));
            QVERIFY(!run->run().succeeded());
            // Counter and labels are read between the job's end and the second click. The same
            // button aborts while the job runs and closes the page once it has ended, and after
            // that the labels can no longer be read.
            counted = run->run().counters().filesLeft;
            filesLeft = d->findChild<QLabel*>("filesLeft")->text();
            bytesLeft = d->findChild<QLabel*>("bytesLeft")->text();
            run->abortButton()->click();
        });
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(counted > 0);
        QCOMPARE(filesLeft, QStringLiteral("%1 file(s) left ").arg(counted));
        QVERIFY2(bytesLeft != "0 byte(s) left ", qPrintable(bytesLeft));
        // The abort is told after the last line of the files the worker still handled.
        const QStringList log = LogLines(App().programLog->workingName);
        // A QStringList matches the expression against the whole entry, so both patterns need
        // their ".*" to cover the rest of the line. The position must be after that of the last
        // file line, since the worker may still finish lines after the button was pressed.
        const qsizetype aborted = log.lastIndexOf(QRegularExpression(".* aborted by user !"));
        QVERIFY2(aborted > 0, qPrintable(log.mid(log.size() - 5).join('\n')));
        QVERIFY(log.lastIndexOf(QRegularExpression("(Compressing|Encrypting) .*")) < aborted);
        // The list names exactly the outputs that were written.
        QStringList written;
        QDirIterator it(tree, {"*.vaulx"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next();
        // The two bounds show that the abort fell in the middle: at least one output was written,
        // and fewer than there were inputs. Without the first, two empty lists would pass the
        // comparison below.
        QVERIFY(!written.isEmpty());
        QVERIFY(written.size() < static_cast<qsizetype>(count));
        // Both lists are sorted before they are compared, because a directory walk gives no
        // particular order. What counts is that the same paths are in both, with none missing and
        // none named that was not written.
        QStringList listed = LogLines(App().current.decryption.listFile);
        written.sort();
        listed.sort();
        QCOMPARE(listed, written);

        // One container, aborted before it was complete: no output, and the last list stays.
        WriteFile(listFile, lastList.toStdString());
        App().current.decryption.listFile = listFile;
        App().current.encryption.compressionType = 0;
        const QString big = At("big");
        QDir().mkpath(big);
        WriteFile((big + "/sparse").toStdString(), "");
        // truncate() needs an existing file, hence the empty one written first. It stretches it to
        // 512 * 1048576 = 536870912 bytes without writing them, which is quick to set up but gives
        // the job enough to read that the abort on the run page comes before the end.
        QCOMPARE(::truncate(qPrintable(big + "/sparse"), off_t{512} << 20), 0);
        choose(false, big);
        bool stopped = false;
        // Aborts at once, without waiting for progress, because the container counts as an output
        // only when it is complete. `stopped` is set from the job's result, so a job that finished
        // before the click would fail the test.
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            run->abortButton()->click();
            QVERIFY(WaitFor([run] { return run->ended(); }));
            stopped = !run->run().succeeded();
            run->abortButton()->click();
        });
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(stopped);
        QVERIFY(!QFile::exists(At("big.vaulx")));
        QCOMPARE(Read(QString::fromStdString(listFile)), lastList);
    }

    // The list's own names stay the same while the text in column 0 follows the restore mode, so
    // the test reads the shown text for each name. It ends with an entry removed, which must lower
    // the count as well as the rows.
    void switchingTheRestoreModeShowsTheKeptPartOfTheNames() {
        const QString tree = MakeTree("tree");
        const QString archive = At("t.vaulx");
        QCOMPARE(Tool({"encrypt", tree, "-o", archive, "--recurse", "--key-stdin", "-q"}, "k"), 0);
        App().current.decryption.createFolder = 1;
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->view()->SelectRow(0);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EntriesPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            // Sorted here, so that the comparison does not depend on the order in which the view
            // lists the entries. It is called again after each change of mode and not kept, since
            // the texts change with it.
            auto names = [page] {
                QStringList shown;
                for (const QString& name : page->view()->names())
                    shown << page->view()->textOf(name, 0);
                shown.sort();
                return shown;
            };
            const QString root = tree.mid(1); // maximal: the whole path without its first '/'
            QCOMPARE(names(), QStringList({root + "/a.txt", root + "/sub/b.bin",
                                           root + "/sub/deeper/c.txt"}));
            page->restoreCombo()->setCurrentIndex(2);
            QCOMPARE(names(), QStringList({"a.txt", "b.bin", "c.txt"}));
            QVERIFY(page->folderField()->isEnabled());
            page->restoreCombo()->setCurrentIndex(3);
            QVERIFY(!page->folderField()->isEnabled());
            // Taking an entry out lowers the counts.
            page->view()->SelectRow(0);
            page->DeleteMarked();
            QCOMPARE(page->view()->rowCount(), 2);
            QCOMPARE(page->findChild<QLabel*>("files")->text(), QString("2 file(s) "));
            Click(d, "cancel");
        });
        RunDecryptionWizard(run_->program->window.get(), {archive});
        QVERIFY(driver.actions.empty());
    }

    // Three wizard-page features in a row: saving the list, loading it at the start of the next
    // wizard, and coping with an entry whose file no longer exists. The file is one line a path,
    // hence the three line ends counted after the first wizard.
    void aSavedListOpensAgainAndLoadsItselfWhenAsked() {
        const QString tree = MakeTree("tree");
        const QString list = At("selection.enc");
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            QVERIFY(page->SaveListTo(list));
            QCOMPARE(page->listFileField()->text(), list);
            Click(d, "cancel");
        });
        RunEncryptionWizard(run_->program->window.get());
        QCOMPARE(Read(list).count('\n'), 3);

        // A list naming a file that is gone loads the others; with "Load List" on, the next
        // wizard starts with it.
        QFile::remove(tree + "/a.txt");
        App().current.encryption.loadList = 1;
        App().current.encryption.listFile = list.toStdString();
        QStringList shown;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            shown = page->view()->names();
            QCOMPARE(page->listFileField()->text(), list);
            Click(d, "cancel");
        });
        RunEncryptionWizard(run_->program->window.get());
        shown.sort();
        QCOMPARE(shown, QStringList({tree + "/sub/b.bin", tree + "/sub/deeper/c.txt"}));
    }

    // Each page must open help with its own context number and in a window the modal page does not
    // block. The wizard is cancelled on page 3, so no job runs.
    void f1OnEachPageShowsItsOwnHelp() {
        const QString tree = MakeTree("tree");
        QList<int> contexts;
        ModalDriver driver;
        auto help = [&contexts](QWidget* d) {
            // F1 is a shortcut of the active window. On a real display the window manager may
            // hand the activation back to the page before for a moment after a page opens, so the
            // test does what a user does then: brings the page to the front and presses F1 again.
            QWidget* window = nullptr;
            // Returns false until the page is active and F1 has opened a window, and QTRY_VERIFY
            // calls it again until it returns true or the time is up. After asking for activation
            // it gives up the round at once, because the window system grants it later, through
            // events that are handled between the rounds.
            auto pressF1 = [d, &window] {
                if (!d->isActiveWindow()) {
                    d->activateWindow();
                    return false;
                }
                QTest::keyClick(d, Qt::Key_F1);
                window = OpenHelpWindow();
                return window != nullptr;
            };
            QTRY_VERIFY(pressF1());
            contexts << LastHelpContext();
            // A modal page blocks every window but its own: the help belongs to the page in front.
            QVERIFY(d->windowHandle()->isAncestorOf(window->windowHandle(),
                                                    QWindow::IncludeTransients));
            // Closed again, so that the next page's OpenHelpWindow() cannot find this window and
            // take it for its own.
            window->close();
        };
        driver.actions.push_back([&](QWidget* d) {
            help(d);
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            help(d);
            As<OutputPage>(d)->multipleRadio()->click();
            As<OutputPage>(d)->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            help(d);
            Click(d, "cancel"); // the whole chain closes
        });
        RunEncryptionWizard(run_->program->window.get());
        // The three numbers must come in page order and once each, which also shows that the pages
        // passed the checks inside the helper: a failed one would have left it early.
        QCOMPARE(contexts, QList<int>({20, 21, 22}));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Opens the wizards' pages and the dialogs on them in turn and measures them, cancelling
    // before a job starts. Titles of windows that do not fit are collected and judged at the very
    // end, so one run names all of them and not just the first.
    void everyWizardPageFitsTheScreen() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QStringList tooBig;
        auto fits = [&](QWidget* d) {
            QTest::qWait(QGuiApplication::platformName() == "offscreen" ? 20 : 300);
            // A window fails if its frame leaves the usable part of the screen or if it is smaller
            // than its layout needs, which would cut its contents off. Without a layout the size
            // is QSize(), which is -1 by -1, so only the first condition can fail then.
            const QSize needed = d->layout() ? d->layout()->minimumSize() : QSize();
            if (!room.contains(d->frameGeometry()) || d->width() < needed.width() ||
                d->height() < needed.height())
                tooBig << d->windowTitle();
        };
        const QString tree = MakeTree("tree");
        const QString archive = At("t.vaulx");
        QCOMPARE(Tool({"encrypt", tree, "-o", archive, "--recurse", "--key-stdin", "-q"}, "k"), 0);
        App().current.encryption.confirmPassword = 1;
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            As<OutputPage>(d)->multipleRadio()->click();
            As<OutputPage>(d)->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            As<EncryptKeyPage>(d)->typeCombo()->setCurrentIndex(3);
            As<EncryptKeyPage>(d)->key()->hexButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            Click(d, "cancel");
        });
        // The key page comes to the front again after the key editor has closed and once more
        // after the confirmation is cancelled. Each time it takes the next action from the queue,
        // so it has this one for Next and a later one for Cancel.
        driver.actions.push_back([&](QWidget* d) { As<EncryptKeyPage>(d)->nextButton()->click(); });
        driver.actions.push_back([&](QWidget* d) {
            fits(d); // the confirmation
            Click(d, "cancel");
        });
        driver.actions.push_back([&](QWidget* d) { Click(d, "cancel"); });
        RunEncryptionWizard(run_->program->window.get());

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->view()->SelectAll();
            page->ViewContents();
        });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            Click(d, "ok");
        });
        driver.actions.push_back([&](QWidget* d) { As<SelectionPage>(d)->nextButton()->click(); });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            auto* page = As<EntriesPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            // At("") is the test's own folder and exists already, so no question about creating it
            // comes between this page and the key page.
            page->folderField()->setText(At(""));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            Click(d, "cancel");
        });
        RunDecryptionWizard(run_->program->window.get(), {archive});

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            fits(d);
            Click(d, "cancel");
        });
        RunWipeWizard(run_->program->window.get());
        QVERIFY(driver.actions.empty());
        QVERIFY2(tooBig.isEmpty(), qPrintable(tooBig.join(", ")));
    }

    // Makes pictures of the pages and dialogs with real jobs behind them: encrypt, decrypt, then
    // wipe what was decrypted. It is skipped unless the environment names a folder for them, and
    // that folder must exist, because save() does not create it.
    void screenshotsOfEveryWizardPage() {
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set VAULTINE_SCREENSHOTS to a folder to keep screenshots");
        const QString tree = MakeTree("Documents");
        const QString archive = At("Documents.vaulx");
        MainWindow* w = run_->program->window.get();
        // The screen's scale becomes part of the file name, as in "encrypt-1-1x.png" or
        // "encrypt-1-1.5x.png", so pictures taken at different scales can be kept side by side in
        // one folder.
        const QString scale = QStringLiteral("%1x").arg(w->devicePixelRatioF());
        auto shot = [&](QWidget* d, const char* name) {
            QTest::qWait(200);
            QVERIFY(d->grab().save(QString("%1/%2-%3.png").arg(QString(folder), name, scale)));
        };
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            page->view()->SelectRow(0);
            shot(d, "encrypt-1");
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->singleRadio()->click();
            page->sfxBox()->setChecked(false);
            page->nameField()->setText(archive);
            shot(d, "encrypt-2");
            QTest::keyClick(d, Qt::Key_F1);
            if (QWidget* help = OpenHelpWindow()) {
                shot(help, "help-encrypt-2");
                help->close();
            }
            page->browseButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            shot(d, "encrypt-2-browse");
            d->close();
        });
        // Page 2 again, now that the browse window has been closed without a choice. The name
        // typed before is still in its field, so Next goes on with it.
        driver.actions.push_back([&](QWidget* d) { As<OutputPage>(d)->nextButton()->click(); });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            page->typeCombo()->setCurrentIndex(3);
            page->modeCombo()->setCurrentIndex(1);
            page->key()->field()->setText("a key of ours");
            shot(d, "encrypt-3");
            page->key()->hexButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            shot(d, "key-editor");
            Click(d, "ok");
        });
        driver.actions.push_back([&](QWidget* d) {
            App().current.encryption.confirmPassword = 1;
            As<EncryptKeyPage>(d)->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            d->findChild<QLineEdit*>("key")->setText("a key of ours");
            shot(d, "key-confirmation");
            Click(d, "ok");
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            QVERIFY(WaitFor([run] { return run->ended(); }));
            shot(d, "encrypt-4");
            run->abortButton()->click();
        });
        RunEncryptionWizard(w);

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->view()->SelectAll();
            shot(d, "decrypt-1");
            page->ViewContents();
        });
        driver.actions.push_back([&](QWidget* d) {
            // The button's text is used as the sign that the contents are complete: the picture is
            // taken once it reads "OK".
            QVERIFY(WaitFor([d] { return d->findChild<QPushButton*>("ok")->text() == "OK"; }));
            shot(d, "contents");
            Click(d, "ok");
        });
        driver.actions.push_back([&](QWidget* d) { As<SelectionPage>(d)->nextButton()->click(); });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EntriesPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            page->folderField()->setText(At("Restored"));
            page->view()->SelectRow(0);
            shot(d, "decrypt-2");
            // Made here so that Next does not ask about it, as no action for that question is
            // queued.
            QDir().mkpath(At("Restored"));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<DecryptKeyPage>(d);
            App().current.decryption.confirmPassword = 0;
            page->key()->field()->setText("a key of ours");
            shot(d, "decrypt-3");
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            QVERIFY(WaitFor([run] { return run->ended(); }));
            shot(d, "decrypt-4");
            run->abortButton()->click();
        });
        RunDecryptionWizard(w, {archive});

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            // The wipe is given the restored copies, not the original tree. Its three rows also
            // show that the decryption before it brought back all three files.
            Drop(page->view(), {At("Restored")});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            shot(d, "wipe-1");
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<WipeOptionsPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 3; }));
            App().current.wipe.confirmWipe = 0;
            shot(d, "wipe-2");
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            QVERIFY(WaitFor([run] { return run->ended(); }));
            shot(d, "wipe-3");
            run->abortButton()->click();
        });
        RunWipeWizard(w);
    }

    // Two rounds with the same container and the same wrong key. In the first the message is
    // simply answered and the wizard ends with nothing restored; in the second the retry button
    // leads back to the key page and the right key finishes the job.
    void aWrongKeyIsSaidOnceAndOffersAnotherKey() {
        const QString tree = MakeTree("tree");
        const QString archive = At("keyed.vaulx");
        QCOMPARE(Tool({"encrypt", tree, "-o", archive, "--recurse", "--cipher", "blowfish",
                       "--mode", "cbc", "--iv", "12345678", "--key-stdin", "-q"},
                      "a key of ours"),
                 0);
        MainWindow* w = run_->program->window.get();
        App().current.decryption.loggingLevel = 1;
        App().current.decryption.confirmPassword = 0;
        const QString out = At("out");
        QDir().mkpath(out); // no question about making it
        ModalDriver driver;
        // Queues the pages in front of the key page, for both rounds. The container is passed to
        // the wizard and chosen by it, so the first page needs no marking, only the wait until
        // Next is enabled.
        auto toTheKeyPage = [&] {
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<SelectionPage>(d);
                QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
                page->nextButton()->click();
            });
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<EntriesPage>(d);
                QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
                page->folderField()->setText(out);
                page->nextButton()->click();
            });
        };
        auto typeKey = [&](const char* key) {
            driver.actions.push_back([&, key](QWidget* d) {
                auto* page = As<DecryptKeyPage>(d);
                page->key()->field()->setText(key);
                page->nextButton()->click();
            });
        };

        // The wrong key, and the message answered with OK: one message says it, in the list the
        // job's end is not said again, the log has the end line; the wizard ends.
        toTheKeyPage();
        typeKey("not our key");
        QStringList shownLines;
        bool succeeded = true;
        // The variant that returns at once is needed here: the job stops at its message, and
        // waiting for its end inside this action would keep the driver from answering it.
        driver.actions.push_back([&](QWidget* d) { FinishRunLater(d, &succeeded, &shownLines); });
        RunDecryptionWizard(w, {archive});
        QVERIFY(driver.actions.empty());
        QVERIFY(!succeeded);
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY2(
            driver.boxes[0].contains(" : CRC error (") &&
                driver.boxes[0].contains("or wrong key !") &&
                driver.boxes[0].endsWith("The key does not fit this file, or the file is damaged."),
            qPrintable(driver.boxes[0]));
        QVERIFY2(!shownLines.filter("OnTimerThread()").size(), qPrintable(shownLines.join('\n')));
        const QStringList log = LogLines(App().programLog->workingName);
        QVERIFY2(log.filter(QRegularExpression("^OnTimerThread\\(\\) : Thread \\d+ failed with "
                                               "errno 2559$"))
                         .size() == 1,
                 qPrintable(log.join('\n')));
        // A wrong key must leave no file behind, not even a damaged one. It also means that
        // whatever is found in the folder after the second round came from the right key.
        QVERIFY(Tree(out).isEmpty());

        // Again, and "Retry with another key": back on the key page with the choices kept and
        // the key ready to retype; the right key then restores the files.
        driver.boxes.clear();
        // Decides by its result who answers a message box: true says that it has pressed the retry
        // button itself, false that the box has no such button and is left to the driver. It stays
        // set for the rest of the test.
        driver.onBox = [](QMessageBox* box) {
            auto* retry = box->findChild<QPushButton*>("retry");
            if (!retry)
                return false;
            retry->click();
            return true;
        };
        toTheKeyPage();
        typeKey("not our key");
        // Kept under a name because it is used in two ways below. The field must still hold the
        // wrong key, all of it selected and with the focus, so that a user can type the new key
        // straight over it.
        std::function<void(QWidget*)> again = [&](QWidget* d) {
            auto* page = As<DecryptKeyPage>(d);
            QCOMPARE(page->typeCombo()->currentIndex(), 3);
            QLineEdit* field = page->key()->field();
            QCOMPARE(field->text(), QString("not our key"));
            QCOMPARE(field->selectedText(), field->text());
            QTRY_COMPARE(QApplication::focusWidget(), field);
            field->setText("a key of ours");
            page->nextButton()->click();
        };
        // The run page closes by itself once its job has ended; the driver may see it first.
        driver.actions.push_back([&](QWidget* d) {
            // If the run page is still there, its turn has been used up by this action, so `again`
            // is put at the front of the queue, ahead of the action for the second run page. If
            // the key page is there already, `again` runs at once. In both orders the queue is
            // empty at the end.
            if (qobject_cast<RunPage*>(d))
                driver.actions.insert(driver.actions.begin(), again);
            else
                again(d);
        });
        succeeded = false;
        driver.actions.push_back([&](QWidget* d) { FinishRunLater(d, &succeeded); });
        RunDecryptionWizard(w, {archive});
        QVERIFY(driver.actions.empty());
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(succeeded);
        // Only the contents are compared, because the restored files may lie under other relative
        // paths than in the tree. values() follows the order of the paths, so both lists are
        // sorted by content first.
        auto restored = Tree(out).values(), original = Tree(tree).values();
        std::sort(restored.begin(), restored.end());
        std::sort(original.begin(), original.end());
        QCOMPARE(restored, original);
    }

    // The first of two files is encrypted and the second is gone when its turn comes. The job
    // counts as failed, but the output it did finish must be there and must be offered for
    // mailing, and nothing else with it.
    void theOutputsOfAJobThatFailedLaterCanStillBeMailed() {
        const QString folder = At("two");
        QDir().mkpath(folder);
        WriteFile((folder + "/a.txt").toStdString(), "first\n");
        WriteFile((folder + "/b.txt").toStdString(), "second\n");
        MainWindow* w = run_->program->window.get();
        // The job must take a.txt before b.txt: if it began with the missing file, there might be
        // no finished output to look for.
        App().current.encryption.sortListView = 0;
        // The list belongs to the program and not to this test, so it is emptied first; otherwise
        // entries put there earlier would spoil the exact comparison at the end.
        FreeFileList(MailList());
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {folder + "/a.txt", folder + "/b.txt"});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->multipleRadio()->click();
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            d->findChild<QCheckBox*>("confirm")->setChecked(false);
            page->key()->field()->setText("a key of ours");
            // The second input goes before the job reaches it.
            QFile::remove(folder + "/b.txt");
            page->nextButton()->click();
        });
        bool succeeded = true;
        driver.actions.push_back([&](QWidget* d) { FinishRunLater(d, &succeeded); });
        RunEncryptionWizard(w);
        QVERIFY(driver.actions.empty());
        QVERIFY(!succeeded);
        QVERIFY(QFile::exists(folder + "/a.txt.vaulx"));
        QStringList mailed;
        for (const FileListItem& item : MailList())
            mailed << QString::fromStdString(item.path);
        QCOMPARE(mailed, QStringList({folder + "/a.txt.vaulx"}));
    }

    // The page is measured when it opens and again with the longest figures filled in by hand.
    // Labels that asked for more room as their text grew would widen the window in the middle of a
    // job.
    void theRunPageKeepsItsWidthAsItsFiguresAppear() {
        const QString file = At("one.txt");
        WriteFile(file.toStdString(), std::string(3000, 'x'));
        MainWindow* w = run_->program->window.get();
        App().current.wipe.confirmWipe = 0;
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {file});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<WipeOptionsPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            page->nextButton()->click();
        });
        int opened = 0, ended = 0;
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            opened = run->width();
            QVERIFY(WaitFor([run] { return run->ended(); }));
            // The end figures show whole.
            for (const char* name : {"filesLeft", "bytesLeft", "elapsed"}) {
                auto* label = run->findChild<QLabel*>(name);
                QVERIFY2(!label->text().isEmpty() &&
                             label->contentsRect().width() >=
                                 label->fontMetrics().horizontalAdvance(label->text()),
                         name);
            }
            // The longest figures a job shows, as a long job would show them.
            run->findChild<QLabel*>("throughput")
                ->setText("Throughput: 18446744073709551615 bytes/s ");
            run->findChild<QLabel*>("bytesDone")
                ->setText(" 18446744073709551615 of 18446744073709551615 bytes processed ");
            run->findChild<QLabel*>("input")->setText(QString(300, 'i'));
            QTest::qWait(50);
            ended = run->width();
            run->abortButton()->click();
        });
        RunWipeWizard(w);
        QVERIFY(driver.actions.empty());
        // Both widths start at 0 and would be equal if the run page had not been reached, so the
        // first is checked before the two are compared.
        QVERIFY(opened > 0);
        QCOMPARE(ended, opened);
    }
};

// Makes main() with the application object and runs the slots of the class. The .moc file has to
// be included below because a class with Q_OBJECT that is defined in a .cpp file gets its
// generated code there; without it the program does not link.
QTEST_MAIN(WizardTests)
#include "wizard_tests.moc"
