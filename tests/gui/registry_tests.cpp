// The registry dialog: the tree of stored values, export and import, keys and menus.
#include "core/config/app_state.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/config/settings_store.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/base/help_window.h"
#include "gui/ui/registry_dialog.h"
#include "gui_driver.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <unistd.h>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

namespace {

// A wrong window ends the whole run with its class name, since the steps that follow would
// otherwise work on a null pointer.
RegistryDialog* AsDialog(QWidget* w) {
    auto* dialog = qobject_cast<RegistryDialog*>(w);
    if (!dialog)
        qFatal("expected the registry dialog, got %s",
               w ? w->metaObject()->className() : "nothing");
    return dialog;
}

// Direct children only, from top to bottom, which lets callers compare the order as well as the
// texts.
QStringList Children(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

} // namespace

// Every test opens the dialog through WithDialog() and does its checks while the window is modal.
// The registry file belongs to the program home that init() makes anew, so an import or a deleted
// store does not reach the next test.
class RegistryTests : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<ProgramHome> run_;

    QString At(const char* name) const { return run_->At(name); }

    // Opens the dialog from its button on the View tab and runs `steps` on it.
    void WithDialog(ModalDriver& driver, std::function<void(RegistryDialog*)> steps) {
        // Queued before the trigger, because the dialog runs modally inside it. A check that fails
        // within `steps` leaves only that function, so the Escape after it still closes the window
        // and the trigger can return. Steps that close the dialog themselves are noticed by its
        // visibility.
        driver.actions.push_back([steps](QWidget* d) {
            steps(AsDialog(d));
            if (d->isVisible())
                QTest::keyClick(d, Qt::Key_Escape);
        });
        auto* button = run_->program->window->findChild<QAction*>("cmd2041");
        QVERIFY(button);
        button->trigger();
        // Shows that the dialog and any box above it are gone before the test goes on.
        QVERIFY(!QApplication::activeModalWidget());
    }

  private slots:
    void init() {
        run_ = std::make_unique<ProgramHome>();
        QVERIFY(run_->program);
    }
    void cleanup() { run_.reset(); }

    void theTreeAfterAFirstRunShowsEveryValue() {
        ModalDriver driver;
        // Set as the last step. A check that fails earlier, or a dialog that never opens, leaves
        // it false.
        bool checked = false;
        WithDialog(driver, [&](RegistryDialog* d) {
            QCOMPARE(d->page(), int(RegistryDialog::kView));
            QTreeWidget* tree = d->tree();
            QCOMPARE(tree->topLevelItemCount(), 1);
            QTreeWidgetItem* at = tree->topLevelItem(0);
            // Walks down one level per turn. Each key on the way has exactly one child, so after
            // the fourth turn `at` is CurrentVersion.
            for (const char* key : {"HKEY_CURRENT_USER", "Software", "Holmcrest", "Vaultine"}) {
                QCOMPARE(at->text(0), QString(key));
                QCOMPARE(at->childCount(), 1);
                at = at->child(0);
            }
            QCOMPARE(at->text(0), QString("CurrentVersion"));
            QCOMPARE(Children(at), QStringList({"UnInstall", "Passwords", "Filter Name",
                                                "Filter Date", "Filter Size", "Filter Attribute",
                                                "Wipe", "Decryption", "Encryption", "General"}));
            // Compares every section with the settings schema: as many lines as fields, and each
            // field's name exactly once. A value missing from the store and one shown twice are
            // both caught.
            for (int i = 0; i < at->childCount(); ++i) {
                QTreeWidgetItem* section = at->child(i);
                const auto fields = SectionFields(section->text(0).toStdString());
                QCOMPARE(section->childCount(), int(fields.size()));
                for (const SettingField& f : fields) {
                    // Built from pointer and length, so the name need not end in a zero byte.
                    const QString name = QString::fromUtf8(f.valueName.data(), f.valueName.size());
                    int found = 0;
                    // Adds 1 for each line that starts with the name and " = ". The separator
                    // keeps a name that is merely the beginning of a longer one from counting
                    // twice.
                    for (const QString& line : Children(section))
                        found += line.startsWith(name + " = ");
                    QVERIFY2(found == 1, qPrintable(section->text(0) + "/" + name));
                }
                QVERIFY(!section->icon(0).isNull());
                QVERIFY(!section->child(0)->icon(0).isNull());
            }
            // The last inserted value on top.
            QTreeWidgetItem* general = at->child(at->childCount() - 1);
            QCOMPARE(general->child(0)->text(0), QString("Maximal LogFile Size = 32767"));
            QCOMPARE(at->child(0)->child(0)->text(0), QString("Installed = 1"));
            // A value changed while the dialog is open shows when the view is made again.
            QVERIFY(SaveRegValue(*run_->program->host, RegRoot::App, "General",
                                 "Maximal LogFile Size", RegDword(60)));
            // Leaving the page and coming back makes the view again. The items are then looked up
            // from the root, since pointers into the former tree must not be used any more.
            d->ShowPage(RegistryDialog::kExport);
            d->ShowPage(RegistryDialog::kView);
            at = d->tree()->topLevelItem(0)->child(0)->child(0)->child(0)->child(0);
            QCOMPARE(at->child(at->childCount() - 1)->child(0)->text(0),
                     QString("Maximal LogFile Size = 60"));
            checked = true;
        });
        QVERIFY(checked);
        QVERIFY(driver.boxes.isEmpty());
    }

    void exportingWithAnEmptyNameShowsTheMessage() {
        ModalDriver driver;
        WithDialog(driver, [&](RegistryDialog* d) {
            // Alt and the underlined letter have to switch pages from the keyboard.
            QTest::keyClick(d, Qt::Key_E, Qt::AltModifier);
            QCOMPARE(d->page(), int(RegistryDialog::kExport));
            QVERIFY(d->exportName()->text().isEmpty());
            // "Keys Only" is on after a first run, which is why the round trip test below has to
            // switch it off.
            QVERIFY(d->keysOnly()->isChecked());
            Click(d, "export");
            QCOMPARE(driver.boxes, QStringList{"Please enter an output filename !"});
            // (The window's focus: the box in front may still hold the application's.)
            QCOMPARE(d->focusWidget(), d->exportName());
            d->activateWindow(); // as the window manager does when the box goes
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::keyClick(d, Qt::Key_I, Qt::AltModifier);
            QCOMPARE(d->page(), int(RegistryDialog::kImport));
            Click(d, "import");
            QCOMPARE(driver.boxes.last(), QString("Please enter an input filename !"));
        });
        QCOMPARE(driver.boxes.size(), 2);
        // Neither attempt may leave a file behind, not even one without a proper name.
        QCOMPARE(QDir(At("")).entryList({"*.reg"}, QDir::Files), QStringList());
    }

    void anExportImportedOnAFreshStoreGivesTheSameSettings() {
        // Taken before anything is exported; the last line compares the imported store with it as
        // a whole.
        const RegKeys original = ReadRegistryKeys();
        const QString file = At("all.reg");
        ModalDriver driver;
        WithDialog(driver, [&](RegistryDialog* d) {
            d->ShowPage(RegistryDialog::kExport);
            // The file is handed out only when the dialog asks for a name to save to. Were the
            // button to ask for one to open, the name would stay empty and the check below would
            // fail.
            d->chooseFile = [&](QWidget*, bool save, const QString&) {
                return save ? file : QString();
            };
            QTest::mouseClick(d->findChild<QPushButton*>("exportBrowse"), Qt::LeftButton);
            QCOMPARE(d->exportName()->text(), file);
            // With keys alone the file would lack the values, and the settings could not come back
            // from it.
            d->keysOnly()->setChecked(false);
            Click(d, "export");
            QCOMPARE(driver.boxes, QStringList{"Registry information exported"});
        });
        QVERIFY(QFile::exists(file));

        // Deletes the store, so what is read at the end can only come from the import. The result
        // 0 also shows that the file was there.
        QCOMPARE(::unlink(RegistryFilePath().c_str()), 0);
        WithDialog(driver, [&](RegistryDialog* d) {
            // The names and "Keys Only" were kept from the last time.
            QCOMPARE(d->exportName()->text(), file);
            QVERIFY(!d->keysOnly()->isChecked());
            d->ShowPage(RegistryDialog::kImport);
            QVERIFY(d->importName()->isReadOnly());
            // The other way round from the export: a file is given for opening and none for
            // saving.
            d->chooseFile = [&](QWidget*, bool save, const QString&) {
                return save ? QString() : file;
            };
            Click(d, "importBrowse");
            QCOMPARE(d->importName()->text(), file);
            Click(d, "import");
            QVERIFY(driver.boxes.last().startsWith("Registry information imported: "));
            d->ShowPage(RegistryDialog::kView);
            // 10 is the number of sections under CurrentVersion, as listed in the first test.
            QCOMPARE(
                d->tree()->topLevelItem(0)->child(0)->child(0)->child(0)->child(0)->childCount(),
                10);
        });
        QCOMPARE(ReadRegistryKeys(), original);
    }

    void anImportThatReplacesTheLoginPasswordSaysSo() {
        const QString file = At("other.reg");
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        // A file with a single value: the check value for the password "another", made by the
        // program's own functions so that a login with that password can succeed later.
        other.write(
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Holmcrest\\Vaultine\\CurrentVersion"
            "\\Passwords]\r\n\"Login Key\"=\"" +
            QByteArray::fromStdString(*LoginCheckValue(LoginKeyFromPassword("another"))) +
            "\"\r\n\r\n");
        // Closing writes out what is still buffered, so the dialog reads the whole file.
        other.close();
        ModalDriver driver;
        WithDialog(driver, [&](RegistryDialog* d) {
            d->ShowPage(RegistryDialog::kImport);
            d->chooseFile = [&](QWidget*, bool, const QString&) { return file; };
            Click(d, "importBrowse");
            Click(d, "import");
        });
        QCOMPARE(driver.boxes.size(), 1);
        // The start and the end are compared, and what stands between them is left open.
        QVERIFY2(driver.boxes[0].startsWith("Registry information imported: ") &&
                     driver.boxes[0].endsWith(
                         "\nThe login password is now the one of the imported file."),
                 qPrintable(driver.boxes[0]));
        // The run's login key no longer opens the stored keys: it is logged out, with the
        // defaults, until the imported password logs it in.
        QVERIFY(!App().loggedIn);
        QVERIFY(App().loginKey.empty());
        // With no key to open the stored ones, the run falls back to the default keys.
        QCOMPARE(App().current.passwords.keys, App().defaults.passwords.keys);
        // The callback plays the user who types the new password. It returns the key derived from
        // "another", which fits the check value just imported.
        QVERIFY(LoginLater(*run_->program->host, App(), [](const std::string&) {
            return std::optional<std::string>(LoginKeyFromPassword("another"));
        }));
        QVERIFY(App().loggedIn);
    }

    void aBadImportFileIsRefusedWithItsReason() {
        const QString file = At("cut.reg");
        QFile cut(file);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The text stops after four of the eight digits of a dword and has no line end, as if the
        // file had been cut off while being copied.
        cut.write(
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Holmcrest\\Vaultine\\CurrentVersion"
            "\\Wipe]\r\n\"Wipe Passes\"=dword:0000");
        cut.close();
        const RegKeys before = ReadRegistryKeys();
        ModalDriver driver;
        WithDialog(driver, [&](RegistryDialog* d) {
            d->ShowPage(RegistryDialog::kImport);
            d->chooseFile = [&](QWidget*, bool, const QString&) { return file; };
            Click(d, "importBrowse");
            Click(d, "import");
        });
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes[0].contains("ends in the middle of a line"),
                 qPrintable(driver.boxes[0]));
        // A refused file must change nothing, so the store is compared in full rather than by the
        // one value.
        QCOMPARE(ReadRegistryKeys(), before);
    }

    void keysHelpAndMenus() {
        ModalDriver driver;
        WithDialog(driver, [&](RegistryDialog* d) {
            QList<int> contexts;
            // Each letter is paired with the number of the page it opens: 1 for export, 2 for
            // import, 0 for the view.
            for (auto [key, page] : {std::pair{Qt::Key_E, 1}, {Qt::Key_I, 2}, {Qt::Key_V, 0}}) {
                QTest::keyClick(d, key, Qt::AltModifier);
                QCOMPARE(d->page(), page);
                QTest::keyClick(d, Qt::Key_F1);
                // The context is that of the last help shown. On the view page F1 shows none, so
                // the third entry is still the 132 from the import page.
                contexts << LastHelpContext();
            }
            // The view page has no help: F1 there shows nothing, and the Help item is greyed.
            QCOMPARE(contexts, QList<int>({131, 132, 132}));
            // Set to a known state, so the tick in the page menu can be compared and then seen to
            // go away.
            d->keysOnly()->setChecked(true);
            // Made while the view page is in front, so "&View" carries the tick and Help is
            // disabled.
            std::unique_ptr<QMenu> menu = d->MakeDialogMenu();
            QStringList texts;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    texts << a->text();
            QCOMPARE(texts, QStringList({"&View", "&Export", "&Import", "OK", "About", "Help"}));
            QVERIFY(menu->actions().at(0)->isChecked());
            QVERIFY(!menu->actions().last()->isEnabled());
            d->ShowPage(RegistryDialog::kExport);
            menu = d->MakePageMenu();
            QCOMPARE(menu->actions().at(1)->text(), QString("Export Keys Only"));
            QVERIFY(menu->actions().at(1)->isChecked());
            // The menu item and the check box stand for the same setting: triggering the one
            // clears the other.
            menu->actions().at(1)->trigger();
            QVERIFY(!d->keysOnly()->isChecked());
            // Tab walks the page's controls with a visible focus and reaches OK.
            d->exportName()->setFocus();
            QList<QWidget*> seen;
            // Every Tab goes to the widget that has the focus at that moment, because the previous
            // one has moved it on. Four steps from the export name must pass "Keys Only" and OK.
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen << QApplication::focusWidget();
            }
            QVERIFY(seen.contains(d->keysOnly()));
            QVERIFY(seen.contains(d->okButton()));
            // Closes the dialog within the steps, so WithDialog() finds it hidden and sends no
            // Escape of its own.
            QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        });
    }

    void screenshotsOfTheDialog() {
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set VAULTINE_SCREENSHOTS to a folder to keep screenshots");
        ModalDriver driver;
        WithDialog(driver, [&](RegistryDialog* d) {
            const QString scale = QStringLiteral("%1x").arg(d->devicePixelRatioF());
            // Waits for the page to be painted, then saves it under its name and scale, for
            // example registry-view-1x.png.
            auto shot = [&](const char* name) {
                QTest::qWait(200);
                QVERIFY(d->grab().save(QString("%1/%2-%3.png").arg(QString(folder), name, scale)));
            };
            QTreeWidgetItem* at =
                d->tree()->topLevelItem(0)->child(0)->child(0)->child(0)->child(0);
            // Opens General, the last section, and selects its second value, so the picture shows
            // values and a selection.
            at->child(at->childCount() - 1)->setExpanded(true);
            d->tree()->setCurrentItem(at->child(at->childCount() - 1)->child(1));
            d->tree()->setFocus();
            shot("registry-view");
            d->ShowPage(RegistryDialog::kExport);
            d->exportName()->setText(At("settings.reg"));
            // The focus is placed on purpose, so the picture shows how the focused field looks.
            d->exportName()->setFocus();
            shot("registry-export");
            d->ShowPage(RegistryDialog::kImport);
            d->importName()->setText(At("settings.reg"));
            d->findChild<QPushButton*>("import")->setFocus();
            shot("registry-import");
        });
    }
};

// Makes the QApplication and runs the slots above; the .moc file below holds the code Qt generates
// for the class in this source file.
QTEST_MAIN(RegistryTests)
#include "registry_tests.moc"
