// The three wizards driven end to end, headless, against what the command-line tool makes.
#include "core/config/app_state.h"
#include "core/host/abort_flag.h"
#include "gui/app/gui_host.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/ui/question_dialogs.h"
#include "gui/wizard/decrypt_pages.h"
#include "gui/wizard/encrypt_pages.h"
#include "gui/wizard/item_list_view.h"
#include "gui/wizard/key_dialogs.h"
#include "gui/wizard/page_controls.h"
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
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>
#include <QUrl>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

namespace {

template <class Page> Page* As(QWidget* w) {
    auto* page = qobject_cast<Page*>(w);
    if (!page)
        qFatal("expected %s, got %s", Page::staticMetaObject.className(),
               w ? w->metaObject()->className() : "nothing");
    return page;
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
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
void Drop(ItemListView* view, const QStringList& paths) {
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

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every file below `folder`, by its path relative to it, with its bytes.
QMap<QString, QByteArray> Tree(const QString& folder) {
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
        const timespec times[2] = {{1700000000, 0}, {0, UTIME_OMIT}};
        ::utimensat(AT_FDCWD, it.next().toLocal8Bit().constData(), times, 0);
    }
}

// Runs the tool with `args`, the key on its standard input.
int Tool(const QStringList& args, const QByteArray& key) {
    QProcess tool;
    tool.start(QString(VAULTINE_CLI), args);
    tool.write(key + "\n");
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000))
        return -1;
    if (tool.exitCode() != 0)
        qWarning("%s", tool.readAllStandardError().constData());
    return tool.exitCode();
}

// Waits on the run page for the job's end and closes the page with "OK".
void FinishRun(QWidget* w, bool* succeeded = nullptr) {
    auto* run = As<RunPage>(w);
    if (!WaitFor([run] { return run->ended(); }))
        qFatal("the job did not end");
    if (succeeded)
        *succeeded = run->run().succeeded();
    if (!run->run().succeeded())
        for (int i = 0; i < run->statusList()->count(); ++i)
            qWarning("%s", qPrintable(run->statusList()->item(i)->text()));
    run->abortButton()->click();
}

} // namespace

class WizardTests : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<TempDir> home_;
    std::optional<Program> program_;
    QString startFolder_;

    QString At(const char* name) const { return QString::fromStdString(*home_ / name); }

    // A small tree: two levels of folders, text and binary files.
    QString MakeTree(const char* name) {
        const QString root = At(name);
        QDir().mkpath(root + "/sub/deeper");
        WriteFile((root + "/a.txt").toStdString(), "first file\n");
        std::string binary(70000, '\0');
        for (std::size_t i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 7919) >> 3);
        WriteFile((root + "/sub/b.bin").toStdString(), binary);
        WriteFile((root + "/sub/deeper/c.txt").toStdString(), std::string(5000, 'c'));
        return root;
    }

  private slots:
    void init() {
        home_ = std::make_unique<TempDir>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*home_ / "config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(*home_ / "data"));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(*home_ / "state"));
        qputenv("TMPDIR", QByteArray::fromStdString(home_->path().string()));
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_->path().string()));
        ResetAppState();
        program_ = StartProgram("", Prompts("secret", std::nullopt));
        QVERIFY(program_);
    }
    void cleanup() {
        if (program_)
            program_->window->exitAction()->trigger();
        program_.reset();
        qunsetenv("TMPDIR");
        QDir::setCurrent(startFolder_);
        ResetAppState();
        home_.reset();
    }

    void encryptDecryptAndWipeMatchTheTool() {
        const QString tree = MakeTree("tree");
        const QString archive = At("gui.vaulx");
        MainWindow* w = program_->window.get();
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
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->singleRadio()->click();
            page->sfxBox()->setChecked(false);
            page->nameField()->setText(archive);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            page->typeCombo()->setCurrentIndex(3);
            page->modeCombo()->setCurrentIndex(1);
            d->findChild<QCheckBox*>("confirm")->setChecked(false);
            page->key()->field()->setText("a key of ours");
            page->ivField()->setText("12345678");
            page->nextButton()->click();
        });
        bool encrypted = false;
        driver.actions.push_back([&](QWidget* d) { FinishRun(d, &encrypted); });
        App().current.encryption.compressionType = 1;
        App().current.encryption.sortListView = 0; // the tool keeps the order of the scan
        ResetAccessTimes(tree);
        RunEncryptionWizard(w);
        QVERIFY(encrypted);
        QVERIFY(driver.boxes.isEmpty());
        const QString byTool = At("tool.vaulx");
        ResetAccessTimes(tree);
        QCOMPARE(Tool({"encrypt", tree, "-o", byTool, "--recurse", "--cipher", "blowfish", "--mode",
                       "cbc", "--iv", "12345678", "--key-stdin", "-q"},
                      "a key of ours"),
                 0);
        QCOMPARE(Read(archive), Read(byTool));

        // Decryption in each restore mode gives what the tool restores in that mode.
        const char* modes[] = {"minimal", "maximal", "none", "complete"};
        for (int mode = 0; mode < 3; ++mode) {
            const QString out = At(qPrintable(QStringLiteral("gui-%1").arg(mode)));
            const QString toolOut = At(qPrintable(QStringLiteral("tool-%1").arg(mode)));
            QDir().mkpath(toolOut);
            driver.actions.push_back([&](QWidget* d) {
                auto* page = As<SelectionPage>(d);
                QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
                QVERIFY(!page->nextButton()->isEnabled()); // no row marked
                page->view()->SelectAll();
                QVERIFY(page->nextButton()->isEnabled());
                page->nextButton()->click();
            });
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
                QCOMPARE(page->typeCombo()->currentIndex(), 3);
                QCOMPARE(page->key()->length(), std::size_t{56});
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
            QCOMPARE(gui.size(), 3);
            QVERIFY2(gui == tool, modes[mode]);
        }

        // Wiping the originals, then the fourth mode restores them where they were.
        const auto original = Tree(tree);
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
};

QTEST_MAIN(WizardTests)
#include "wizard_tests.moc"
