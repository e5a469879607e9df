// Times the desktop program's windows on real folders, each driven through the code path a
// user's clicks take (the pages' own buttons, the Add Items dialog, the run page), beside the
// tool doing the same job as a process, start to exit: Add Items of a source tree, encrypting it
// into one container, listing, sorting and decrypting a container of 100,000 small entries, the
// contents viewer of it, and the memory those lists hold while shown and after they close. Each
// step runs three times, alternating with the tool's, and the medians are compared.
//
//   vaultine_window_bench [--tree DIR] [--entries N]
//
// Without --tree, a copy of /usr/include (cp -rL) is made in $TMPDIR; the corpora are removed at
// the end. Runs on any Qt platform; the offscreen one needs no display.
#include "core/config/app_state.h"
#include "core/host/quiet_host.h"
#include "core/jobs/decryption.h"
#include "gui/app/main_window.h"
#include "gui/base/gui_host.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/page_controls.h"
#include "gui/wizard/add_items_dialog.h"
#include "gui/wizard/contents_viewer.h"
#include "gui/wizard/decrypt_pages.h"
#include "gui/wizard/encrypt_pages.h"
#include "gui/wizard/folder_contents_model.h"
#include "gui/wizard/run_page.h"
#include "gui/wizard/selection_page.h"
#include "gui/wizard/wizards.h"
#include "gui_driver.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

namespace {

const char* kKey = "a key of ours";

void WaitFor(const std::function<bool()>& done, const char* what) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 30 * 60 * 1000)
            qFatal("%s did not happen within 30 minutes", what);
        QTest::qWait(5);
    }
}

// The memory this process holds now, in MiB: resident, once what was freed has gone back to the
// system (as the program gives it back when a window closes).
double ResidentMiB() {
    ReturnFreedMemory();
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Runs the tool with `args`, the key on its standard input; milliseconds from start to exit.
double Tool(const QStringList& args) {
    QProcess tool;
    QElapsedTimer clock;
    clock.start();
    tool.start(QStringLiteral(VAULTINE_CLI), args);
    tool.write(QByteArray(kKey) + "\n");
    tool.closeWriteChannel();
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        qFatal("the tool failed: %s", tool.readAllStandardError().constData());
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int CountFiles(const QString& folder) {
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Row {
    std::string what;
    double ours = 0;  // ms
    double tool = -1; // ms; negative when the tool has no such step
    std::string goal; // as the issue states it
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString treeArg;
    int entries = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        if (name == "--tree")
            treeArg = QString::fromLocal8Bit(argv[i + 1]);
        else if (name == "--entries")
            entries = std::atoi(argv[i + 1]);
    }

    TempDir corpora;
    const QString base = QString::fromStdString(corpora.path().string());
    QString tree = treeArg;
    if (tree.isEmpty()) {
        tree = base + "/include";
        std::printf("copying /usr/include to %s ...\n", qPrintable(tree));
        std::fflush(stdout);
        if (QProcess::execute("cp", {"-rL", "/usr/include", tree}) < 0)
            qFatal("cp failed");
    }
    const int treeFiles = CountFiles(tree);
    if (treeFiles == 0)
        qFatal("no files in %s", qPrintable(tree));
    // The container of many small entries, made by the tool from files removed again.
    const QString small = base + "/small", container = base + "/small.vaulx";
    for (int i = 0; i < entries; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(small).arg(i / 1000, 3, 10, QChar('0'));
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile f(QStringLiteral("%1/f%2.txt").arg(folder).arg(i, 6, 10, QChar('0')));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the small files");
        f.write(QByteArray("entry ") + QByteArray::number(i) + "\n");
    }
    Tool({"encrypt", small, "--recurse", "-o", container, "--key-stdin", "-q"});
    QDir(small).removeRecursively();

    std::vector<Row> rows;
    ProgramHome home;
    MainWindow* w = home.program->window.get();
    Settings& s = App().current;
    s.encryption.compressionType = 1;
    s.encryption.encryptionType = 3; // Blowfish CBC, as the tool's default
    s.encryption.encryptionMode = 1;
    s.encryption.confirmPassword = 0;
    s.encryption.sortListView = 0;
    s.encryption.addFolder = QFileInfo(tree).absolutePath().toStdString();
    s.encryption.recurseFolder = 1;
    s.decryption.confirmPassword = 0;
    s.decryption.sortListView = 0;

    // Each step runs kRuns times, the desktop program's and the tool's turns alternating (the
    // machine's speed drifts), and the median of each stands for it.
    constexpr int kRuns = 3;
    ModalDriver driver;
    QElapsedTimer clock;
    auto elapsed = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };

    // --- Add Items, then encryption through the wizard ---
    std::vector<double> addMs, encryptMs, toolEncryptMs;
    for (int run = 0; run < kRuns; ++run) {
        const QString archive = QStringLiteral("%1/tree-%2.vaulx").arg(base).arg(run);
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            page->findChild<QPushButton*>("add")->click();
            WaitFor([&] { return page->view()->rowCount() == treeFiles; }, "the selection");
            addMs.push_back(elapsed());
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* dialog = qobject_cast<AddItemsDialog*>(d);
            if (!dialog)
                qFatal("expected the Add Items dialog");
            dialog->SelectFolder(QFileInfo(tree).absolutePath());
            dialog->findChild<QCheckBox*>("recursive")->setChecked(true);
            FolderContentsModel* model = dialog->contentsModel();
            const QString name = QFileInfo(tree).fileName();
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->data(model->index(r, 0), Qt::DisplayRole).toString() == name)
                    dialog->contents()->selectionModel()->select(
                        model->index(r, 0),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            clock.start();
            dialog->AddRows(AddChoice::Marked);
            dialog->okButton()->click();
        });
        driver.actions.push_back([&, archive](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->singleRadio()->click();
            page->sfxBox()->setChecked(false);
            page->nameField()->setText(archive);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            page->key()->field()->setText(kKey);
            clock.start();
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            WaitFor([run] { return run->ended(); }, "the encryption");
            encryptMs.push_back(elapsed());
            if (!run->run().succeeded())
                qFatal("the encryption failed");
            run->abortButton()->click();
        });
        RunEncryptionWizard(w);
        QFile::remove(archive);
        const QString byTool = QStringLiteral("%1/tool-%2.vaulx").arg(base).arg(run);
        toolEncryptMs.push_back(
            Tool({"encrypt", tree, "--recurse", "-o", byTool, "--key-stdin", "-q"}));
        QFile::remove(byTool);
    }
    rows.push_back({QStringLiteral("Add Items, recursive, %1 files").arg(treeFiles).toStdString(),
                    Median(addMs), -1, "under 2 s"});
    rows.push_back({"encrypt them into one container", Median(encryptMs), Median(toolEncryptMs),
                    "within 1.25x the tool"});

    // --- The decryption wizard over the container of small entries ---
    // What the engine's plan of the container holds by itself (the tool's decryption holds it too).
    double planMiB = 0;
    {
        const double before = ResidentMiB();
        QuietHost quiet;
        const std::vector<std::string> one = {container.toStdString()};
        std::optional<DecryptionPlan> plan =
            PlanDecryption(quiet, one, kRestoreMinimal, {}, {}, false);
        planMiB = ResidentMiB() - before;
    }
    const double idle = ResidentMiB();
    double listedMiB = 0, afterWizard = 0;
    std::vector<double> listMs, sortMs, decryptMs, toolListMs, toolDecryptMs;
    for (int run = 0; run < kRuns; ++run) {
        const QString out = QStringLiteral("%1/restored-%2").arg(base).arg(run);
        QDir().mkpath(out);
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            // The row given, beside those of the list file the encryption left.
            WaitFor([&] { return page->view()->names().contains(container); },
                    "the container's row");
            page->view()->SelectRow(static_cast<int>(page->view()->names().indexOf(container)));
            clock.start();
            page->nextButton()->click();
        });
        driver.actions.push_back([&, out, run](QWidget* d) {
            auto* page = As<EntriesPage>(d);
            WaitFor([page] { return page->nextButton()->isEnabled(); }, "the entry list");
            WaitFor([page, entries] { return page->view()->rowCount() == entries; }, "the rows");
            listMs.push_back(elapsed());
            if (run == 0)
                listedMiB = ResidentMiB() - idle;
            clock.start();
            page->view()->SortBy(0, Qt::DescendingOrder); // by name: text keys, the slowest
            sortMs.push_back(elapsed());
            page->folderField()->setText(out);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<DecryptKeyPage>(d);
            page->key()->field()->setText(kKey);
            clock.start();
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            WaitFor([run] { return run->ended(); }, "the decryption");
            decryptMs.push_back(elapsed());
            if (!run->run().succeeded())
                qFatal("the decryption failed");
            run->abortButton()->click();
        });
        RunDecryptionWizard(w, {container});
        if (run == 0)
            afterWizard = ResidentMiB() - idle;
        QDir(out).removeRecursively();
        const QString toolOut = QStringLiteral("%1/tool-restored-%2").arg(base).arg(run);
        QDir().mkpath(toolOut);
        toolListMs.push_back(Tool({"list", container}));
        toolDecryptMs.push_back(Tool({"decrypt", container, "--to", toolOut, "--key-stdin", "-q"}));
        QDir(toolOut).removeRecursively();
    }
    const QString n = QString::number(entries);
    rows.push_back({QStringLiteral("decryption wizard: list of %1 entries").arg(n).toStdString(),
                    Median(listMs), Median(toolListMs), "under 2 s"});
    rows.push_back({QStringLiteral("sort %1 rows by name").arg(n).toStdString(), Median(sortMs), -1,
                    "under 0.3 s"});
    rows.push_back({QStringLiteral("decrypt the %1 entries").arg(n).toStdString(),
                    Median(decryptMs), Median(toolDecryptMs), "within 1.5x the tool"});

    // --- The contents viewer ---
    const double beforeViewer = ResidentMiB();
    double viewerMiB = 0, afterViewer = 0;
    std::vector<double> viewerMs;
    for (int run = 0; run < kRuns; ++run) {
        driver.actions.push_back([&, run](QWidget* d) {
            auto* ok = d->findChild<QPushButton*>("ok");
            auto* list = d->findChild<ItemListView*>("list");
            WaitFor([&] { return list->rowCount() == entries && ok->text() == "OK"; },
                    "the viewer's list");
            viewerMs.push_back(elapsed());
            if (run == 0)
                viewerMiB = ResidentMiB() - beforeViewer;
            ok->click();
        });
        clock.start();
        ShowContents(w, {container.toStdString()});
        if (run == 0)
            afterViewer = ResidentMiB() - beforeViewer;
    }
    rows.push_back({QStringLiteral("contents viewer, %1 entries").arg(n).toStdString(),
                    Median(viewerMs), Median(toolListMs), "under 2 s"});

    std::printf("\n%-46s %12s %12s %8s  %s\n", "window action", "desktop ms", "tool ms", "ratio",
                "goal");
    for (const Row& r : rows) {
        if (r.tool >= 0)
            std::printf("%-46s %12.0f %12.0f %8.2f  %s\n", r.what.c_str(), r.ours, r.tool,
                        r.ours / r.tool, r.goal.c_str());
        else
            std::printf("%-46s %12.0f %12s %8s  %s\n", r.what.c_str(), r.ours, "-", "-",
                        r.goal.c_str());
    }
    std::printf("\n%-46s %12s  %s\n", "memory above the program's idle size", "MiB", "goal");
    std::printf("%-46s %12.1f  %s\n", "decryption wizard, entries listed", listedMiB,
                "under 48 MiB");
    std::printf("%-46s %12.0f\n", "  per entry, bytes", listedMiB * 1024 * 1024 / entries);
    std::printf("%-46s %12.0f  %s\n", "  the window's part (rows, views), bytes",
                (listedMiB - planMiB) * 1024 * 1024 / entries, "about 300 at most");
    std::printf("%-46s %12.0f\n", "  the engine's plan (headers, names), bytes",
                planMiB * 1024 * 1024 / entries);
    std::printf("%-46s %12.1f  %s\n", "after the wizard closed", afterWizard, "released");
    std::printf("%-46s %12.1f\n", "contents viewer, entries listed", viewerMiB);
    std::printf("%-46s %12.1f  %s\n", "after the viewer closed", afterViewer, "released");
    return 0;
}
