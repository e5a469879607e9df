// The Add Items dialog, driven headless.
#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/config/settings_store.h"
#include "core/select/filter_file.h"
#include "gui/app/focus_ring.h"
#include "gui/base/gui_host.h"
#include "gui/base/help_window.h"
#include "gui/wizard/add_items_dialog.h"
#include "gui/wizard/filter_pages.h"
#include "gui/wizard/folder_contents_model.h"
#include "support/temp_dir.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace vaultine;
using namespace vaultine::gui;
namespace fs = std::filesystem;

namespace {

// Closes message boxes as they appear, keeping their texts, and runs the next scripted action
// on any other modal dialog.
class ModalDriver : public QObject {
  public:
    // The texts in the order the boxes appeared. Tests also compare the count, to show that no
    // further box came up.
    QStringList boxes;
    // One action is used up per dialog, the first one first. A dialog that finds the list empty is
    // counted and left open, so a test has to supply an action for each dialog it expects.
    std::vector<std::function<void(QWidget*)>> actions;
    // Counts modal dialogs other than message boxes.
    int dialogs = 0;

    ModalDriver() {
        // The timer also fires inside the event loop of a modal dialog, so the driver can act
        // while the test's own call is still waiting for that dialog to close.
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
        timer_.start();
    }

  private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        // The same dialog stays active over many ticks, and comparing it with last_ makes sure it
        // is handled once.
        if (!modal || modal == last_)
            return;
        last_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            // Ends the box as if "OK" had been chosen, which lets the code that opened it go on.
            box->done(QMessageBox::Ok);
            return;
        }
        ++dialogs;
        if (!actions.empty()) {
            // The action is copied and taken off the list before it runs, so a further dialog
            // opened by it gets the next one.
            auto action = actions.front();
            actions.erase(actions.begin());
            // The tick returns before the action starts. With the dialog as context, the call is
            // dropped if the dialog is destroyed first.
            QTimer::singleShot(0, modal, [action, modal] { action(modal); });
        }
    }
    QTimer timer_;
    // Becomes null when the dialog is destroyed, so a later dialog at the same address is not
    // taken for one already handled.
    QPointer<QWidget> last_;
};

// Finds push buttons, radio buttons and check boxes alike by object name. A missing button fails
// the test but returns only from this function, so the caller goes on.
void ClickChild(QWidget* parent, const char* name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    QVERIFY2(button, name);
    button->click();
}

// Gives the first column in the model's current order, so comparisons with it test the sorting as
// well as the contents.
QStringList Rows(const FolderContentsModel* model) {
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names << model->data(model->index(r, 0), Qt::DisplayRole).toString();
    return names;
}

// Searches submenus depth first. The text must match exactly, including any "&" and shortcut, and
// null means there is no such item.
QAction* Find(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = Find(a->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

// Before each test function and each data row, init makes a new home folder, application state and
// file tree. A test then changes settings or files as it needs and calls Open, which creates the
// dialog from them. Results are read from the widgets, from App(), and from selection_ and shown_.
class AddItemsTests : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFocusRings(); }

    void init() {
        home_ = std::make_unique<testing::TempDir>();
        // Set before the application is prepared, so settings and state go to the temporary home
        // and not to that of the user running the tests.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*home_ / "config"));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(*home_ / "state"));
        // The application state is shared by the whole process; without this a login or filter
        // from an earlier test would carry over.
        ResetAppState();
        QVERIFY(PrepareApplication(App(), ""));
        // A small tree: top/{a.txt, b.dat (3 KiB), sub/{c.txt, deeper/d.txt}}
        top_ = *home_ / "files";
        fs::create_directories(top_ + "/sub/deeper");
        testing::WriteFile(top_ + "/a.txt", "a");
        testing::WriteFile(top_ + "/b.dat", std::string(3000, 'b'));
        testing::WriteFile(top_ + "/sub/c.txt", "c");
        testing::WriteFile(top_ + "/sub/deeper/d.txt", "d");
        App().current.encryption.addFolder = top_;
        // With 0 an abort asks no question, so only the tests that switch it on need to answer a
        // dialog.
        App().current.encryption.confirmCancel = 0;
        App().current.encryption.applyFilter = 0;
        App().current.encryption.recurseFolder = 0;
        selection_.Clear();
        shown_.clear();
    }
    void cleanup() {
        // The dialog goes first, while the host, the state and the folder it works with still
        // exist.
        dialog_.reset();
        ResetAppState();
        home_.reset();
    }

    void opensOnTheWizardsFolderWithItsSettings() {
        // Changed before Open, because the check boxes take their state from the settings when the
        // dialog is made.
        App().current.encryption.recurseFolder = 1;
        Open();
        QCOMPARE(dialog_->windowTitle(), QString("Add the item's which you want to encrypt"));
        QCOMPARE(dialog_->currentFolder(), QString::fromStdString(top_));
        QCOMPARE(Rows(dialog_->contentsModel()), (QStringList{"a.txt", "b.dat", "sub"}));
        QVERIFY(Child<QCheckBox>("recursive")->isChecked());
        QVERIFY(!Child<QCheckBox>("filter")->isChecked());
        QCOMPARE(Child<QLineEdit>("path")->text(),
                 QString(" Contents of '%1'").arg(QString::fromStdString(top_)));
        // A start folder that is gone leaves its deepest existing folder selected.
        dialog_->SelectFolder(QString::fromStdString(top_ + "/sub/gone/away"));
        QCOMPARE(dialog_->currentFolder(), QString::fromStdString(top_ + "/sub"));
        QCOMPARE(Rows(dialog_->contentsModel()), (QStringList{"c.txt", "deeper"}));
    }

    void applyListsTheFolderAgainThroughTheFilter() {
        Open();
        QVERIFY(!Child<QPushButton>("apply")->isEnabled()); // the filter is off
        Child<QCheckBox>("filter")->click();
        QVERIFY(Child<QPushButton>("apply")->isEnabled());
        Child<QRadioButton>("nameMatch")->click();
        Child<QLineEdit>("namePattern")->setText("*.TXT");
        // Editing the page does not touch the applied filter: it still passes all names until
        // "Apply" is pressed.
        QCOMPARE(App().appliedFilter.name.fAll, 1u);
        ClickChild(dialog_.get(), "apply");
        // Folders pass a name test that matches file names only.
        QCOMPARE(Rows(dialog_->contentsModel()), (QStringList{"a.txt", "sub"}));
        QCOMPARE(App().workingFilter.name.pszName, std::string("*.TXT"));
        QCOMPARE(App().appliedFilter.name, App().workingFilter.name);
        // The size page takes part too: at least 2 KiB leaves only b.dat.
        Child<QRadioButton>("nameAll")->click();
        dialog_->tabs()->setCurrentIndex(2);
        Child<QRadioButton>("sizeAtLeast")->click();
        Child<QSpinBox>("sizeAtLeastCount")->setValue(2);
        ClickChild(dialog_.get(), "apply");
        // b.dat has 3000 bytes, which count as 2 KiB and just meet the bound. The folder passes a
        // name test but not this one.
        QCOMPARE(Rows(dialog_->contentsModel()), (QStringList{"b.dat"}));
        // Typing 0 keeps the value that was there.
        Child<QSpinBox>("sizeAtLeastCount")->setValue(0);
        ClickChild(dialog_.get(), "apply");
        QCOMPARE(App().workingFilter.size.dwAtLeast, 2u);
        // Without the filter the list shows everything again, and with it the filter again.
        Child<QCheckBox>("filter")->click();
        QCOMPARE(Rows(dialog_->contentsModel()), (QStringList{"a.txt", "b.dat", "sub"}));
        Child<QCheckBox>("filter")->click();
        QCOMPARE(Rows(dialog_->contentsModel()), (QStringList{"b.dat"}));
    }

    void foldersAddTheirFilesOnlyWhenRecursive_data() {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("recursive off") << false << false << QStringList{};
        QTest::newRow("recursive on")
            << true << false << QStringList{"/sub/c.txt", "/sub/deeper/d.txt"};
        // The pattern is "c*", so d.txt is left out. The folder sub does not match it either, but
        // it stays in the list and can be marked, because folders pass a test on the file name
        // alone.
        QTest::newRow("recursive, filtered") << true << true << QStringList{"/sub/c.txt"};
    }
    void foldersAddTheirFilesOnlyWhenRecursive() {
        QFETCH(bool, recursive);
        QFETCH(bool, filter);
        QFETCH(QStringList, added);
        App().current.filter.name = "c*";
        App().current.filter.nameAll = 0;
        // Takes the filter just written to the settings into the application's filter sets before
        // the dialog is opened.
        TakeStoredFilter(App());
        Open();
        Child<QCheckBox>("recursive")->setChecked(recursive);
        Child<QCheckBox>("filter")->setChecked(filter);
        Mark({"sub"});
        dialog_->AddRows(AddChoice::Marked);
        QCOMPARE(Selected(), added);
        // The callback must have run once for each item that entered the selection.
        QCOMPARE(shown_.size(), added.size());
        // A run that adds nothing still ends as completed.
        QVERIFY(Child<QLabel>("filesText")->text().startsWith("Completed, "));
    }

    void anItemAlreadyInTheSelectionIsAddedOnce() {
        Open();
        Mark({"a.txt"});
        QAbstractItemView* list = dialog_->contents();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
        // The second press and the double click below try to add the same file again by two
        // routes.
        QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
        const QModelIndex a = dialog_->contentsModel()->index(0, 0);
        // Item views receive mouse events on their viewport, and visualRect gives positions in its
        // coordinates.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(a).center());
        QCOMPARE(Selected(), QStringList{"/a.txt"});
        QCOMPARE(shown_.size(), 1);
        // The last run added nothing, yet the line says 1: the figure is the size of the
        // selection, not what the run added.
        QCOMPARE(Child<QLabel>("filesText")->text(), QString("Completed, 1 file(s) "));
        // "Not Marked" adds the other rows (the folder adds nothing without recursion).
        dialog_->AddRows(AddChoice::NotMarked);
        QCOMPARE(Selected(), (QStringList{"/a.txt", "/b.dat"}));
    }

    void theAddMenuFollowsTheMarkedRows() {
        Open();
        struct Case {
            QStringList marked;
            bool markedOn, notMarkedOn;
        };
        // "Marked" needs at least one marked row and "Not Marked" at least one that is unmarked,
        // so with all three rows marked only the first is enabled.
        for (const Case& c : {Case{{}, false, true}, Case{{"a.txt"}, true, true},
                              Case{{"a.txt", "b.dat", "sub"}, true, false}}) {
            Mark(c.marked);
            // The menu is made again for each case, as its items are enabled according to the
            // marks at that moment.
            std::unique_ptr<QMenu> menu = dialog_->MakeContentsMenu();
            QCOMPARE(Find(menu.get(), "All")->isEnabled(), true);
            QCOMPARE(Find(menu.get(), "Marked (CTRL-S)")->isEnabled(), c.markedOn);
            QCOMPARE(Find(menu.get(), "Not Marked")->isEnabled(), c.notMarkedOn);
        }
        // The sort items reorder the rows.
        std::unique_ptr<QMenu> menu = dialog_->MakeContentsMenu();
        Find(menu.get(), "by Size")->trigger();
        Find(menu.get(), "Descending")->trigger();
        // b.dat is the largest entry, so it comes first once the order is descending.
        QCOMPARE(Rows(dialog_->contentsModel()).first(), QString("b.dat"));
        Find(menu.get(), "Details")->trigger();
        QCOMPARE(dialog_->view(), AddItemsDialog::View::Details);
    }

    void saveIsOfferedOnlyOnceLoggedIn() {
        GuiHost host;
        const std::string key = LoginKeyFromPassword("secret");
        // A store as the first run leaves it, with a stored name filter.
        Settings stored = App().defaults;
        // The store gets a check value computed from the key, not the key itself. Login has to
        // accept the key on the strength of this value.
        stored.passwords.loginKey = *LoginCheckValue(key);
        stored.filter.name = "*.odt";
        stored.filter.nameAll = 0;
        // Writes one value for every field in the schema, so the login meets a complete store. The
        // result 0 means that the update succeeded.
        QCOMPARE(UpdateRegistryKeys([&](RegKeys& keys) {
                     for (const SettingField& field : SettingsSchema())
                         keys[SectionKeyPath(field.section)][std::string(field.valueName)] =
                             StoredValue(field, stored);
                 }),
                 0);
        Open();
        QVERIFY(!Child<QPushButton>("save")->isEnabled());
        QVERIFY(!Find(dialog_->MakeDialogMenu().get(), "&Save")->isEnabled());
        int asked = 0;
        // Stands in for the password dialog: the first call acts as a cancel and the second
        // returns the right key. The counter shows that each login asked once.
        dialog_->askLogin = [&](QWidget*, const std::string&) -> std::optional<std::string> {
            ++asked;
            return asked == 1 ? std::nullopt : std::optional<std::string>(key);
        };
        dialog_->Login(); // cancelled
        QVERIFY(!Child<QPushButton>("save")->isEnabled());
        // The menu is built anew here, and its "Login" item must lead to the same question as the
        // direct call above.
        Find(dialog_->MakeDialogMenu().get(), "Login")->trigger();
        QCOMPARE(asked, 2);
        QVERIFY(App().loggedIn);
        QVERIFY(Child<QPushButton>("save")->isEnabled());
        // The page shows the stored filter it was told about.
        QCOMPARE(Child<QLineEdit>("namePattern")->text(), QString("*.odt"));
        QVERIFY(Child<QRadioButton>("nameMatch")->isChecked());
        // Saving stores the page's member.
        Child<QLineEdit>("namePattern")->setText("*.pdf");
        ClickChild(dialog_.get(), "save");
        RegKey section;
        RegData name;
        // Reads the value back from the store itself, since App() would show the new pattern even
        // if nothing had been written.
        QVERIFY(OpenRegKey(host, section, "Filter Name"));
        QVERIFY(QueryRegValue(host, section, "Name", kRegSz, 260, name));
        // The text is taken up to its first NUL, so a terminator stored with it does not count.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(name.bytes.data())), QByteArray("*.pdf"));
    }

    void aDamagedFilterFileIsRefusedAndTheWorkingSetKept() {
        Open();
        FilterSet saved = App().workingFilter;
        saved.name = {0, "*.keep me", 0, 0};
        const std::string good = *home_ / "good.flt";
        // The formatted text carries a CRC over its contents. The change made below keeps length
        // and layout, so nothing but the CRC can give it away.
        std::string bytes = FormatFilterFile(saved);
        testing::WriteFile(good, bytes);
        const std::string bad = *home_ / "bad.flt";
        bytes[bytes.find("keep")] = 'K'; // edited by hand: the CRC no longer fits
        testing::WriteFile(bad, bytes);
        const std::string notOne = *home_ / "notes.flt";
        testing::WriteFile(notOne, "shopping list\n");

        const FilterSet before = App().workingFilter;
        // A refused file brings up a message box, which would block the test without a driver to
        // close it.
        ModalDriver driver;
        QVERIFY(!dialog_->LoadFilterFile(QString::fromStdString(bad)));
        QVERIFY(!dialog_->LoadFilterFile(QString::fromStdString(notOne)));
        QCOMPARE(driver.boxes.size(), 2);
        QVERIFY2(driver.boxes[0].contains("CRC error"), qPrintable(driver.boxes[0]));
        QVERIFY2(driver.boxes[1].contains("is not a valid filter file"),
                 qPrintable(driver.boxes[1]));
        QVERIFY(App().workingFilter == before);
        // A refusal must also end the busy state, or the dialog would stay locked after a bad
        // file.
        QVERIFY(!dialog_->busy());

        QVERIFY(dialog_->LoadFilterFile(QString::fromStdString(good)));
        QCOMPARE(Child<QLineEdit>("namePattern")->text(), QString("*.keep me"));
        QVERIFY(Child<QLineEdit>("namePattern")->isEnabled());
        // Saving writes what the page shows, and loading it back gives the same set.
        Child<QLineEdit>("namePattern")->setText("with spaces *.x");
        const std::string again = *home_ / "again.flt";
        QVERIFY(dialog_->SaveFilterFileAs(QString::fromStdString(again)));
        // Starts from a set with another name pattern, so the comparison below proves that the
        // file supplied it.
        FilterSet reread = before;
        QVERIFY(ReadFilterFile(again, reread).ok());
        QCOMPARE(reread.name.pszName, std::string("with spaces *.x"));
        // Still the two boxes from the refused files: loading and saving a good file shows none.
        QCOMPARE(driver.boxes.size(), 2);
    }

    void abortStopsALargeAdd_data() {
        QTest::addColumn<bool>("confirm");
        // The object name of the button to press in the question; empty where no question is
        // expected.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stops");
        QTest::newRow("no question") << false << QString() << true;
        QTest::newRow("confirmed") << true << QString("yes") << true;
        QTest::newRow("declined") << true << QString("no") << false;
    }
    void abortStopsALargeAdd() {
        QFETCH(bool, confirm);
        QFETCH(QString, answer);
        QFETCH(bool, stops);
        // Large enough that plenty of files remain when the abort comes after the first hundred.
        constexpr int kFiles = 1500;
        fs::create_directories(top_ + "/big");
        for (int i = 0; i < kFiles; ++i)
            testing::WriteFile(top_ + "/big/f" + std::to_string(i), "x");
        App().current.encryption.confirmCancel = confirm ? 1 : 0;
        Open();
        // Without recursion a marked folder adds nothing and there would be no run to abort.
        Child<QCheckBox>("recursive")->setChecked(true);
        ModalDriver driver;
        if (confirm)
            driver.actions.push_back(
                [answer](QWidget* d) { ClickChild(d, answer.toUtf8().constData()); });
        bool pressed = false;
        bool abortShown = false;
        QPushButton* ok = dialog_->okButton();
        // The user presses "Abort" once a hundred files are in.
        onItem_ = [&] {
            if (shown_.size() == 100 && !pressed) {
                pressed = true;
                // While files are being added the "OK" button serves as "Abort"; its text must be
                // back once AddRows returns.
                abortShown = ok->text() == "Abort";
                // The click is queued, not made here. It arrives only if AddRows handles events
                // while it works, which is what makes aborting possible at all.
                QTimer::singleShot(0, ok, [ok] { ok->click(); });
            }
        };
        Mark({"big"});
        dialog_->AddRows(AddChoice::Marked);
        // The callback refers to local variables of this test, so it is removed before they go out
        // of scope.
        onItem_ = nullptr;
        QVERIFY(pressed);
        QVERIFY(abortShown);
        QCOMPARE(ok->text(), QString("OK"));
        QVERIFY(!dialog_->busy());
        QVERIFY(dialog_->isVisible()); // an abort never closes the dialog
        // One press brings one question, also when the answer is no and the run goes on.
        QCOMPARE(driver.dialogs, confirm ? 1 : 0);
        const QString status = Child<QLabel>("filesText")->text();
        if (stops) {
            // The exact count depends on when the click is handled, so the test only asks for
            // fewer than all files.
            QVERIFY2(selection_.size() < static_cast<std::size_t>(kFiles), qPrintable(status));
            QCOMPARE(status, QString("Aborted, %1 file(s) ").arg(selection_.size()));
        } else {
            QCOMPARE(selection_.size(), static_cast<std::size_t>(kFiles));
            // A declined abort must lose nothing: the run continues to the last of the 1500 files.
            QCOMPARE(status, QString("Completed, %1 file(s) ").arg(kFiles));
        }
        QCOMPARE(shown_.size(), static_cast<qsizetype>(selection_.size()));
    }

    void aRowThatVanishedIsNamedAndNothingElseLost() {
        Open();
        Mark({"a.txt", "b.dat"});
        // Removed after the dialog has listed it, so the row is still there and marked while the
        // file is gone.
        fs::remove(top_ + "/a.txt");
        ModalDriver driver;
        dialog_->AddRows(AddChoice::Marked);
        QCOMPARE(Selected(), QStringList{"/b.dat"});
        // One box names the missing file, and b.dat, which comes after it, is still added.
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes[0].contains(QString::fromStdString(top_ + "/a.txt")));
    }

    void anUnreadableFolderSaysSo() {
        const std::string locked = top_ + "/locked";
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::none);
        // Gives the rights back however the test ends, since a failing check returns early and the
        // temporary folder still has to be cleared away.
        struct Unlock {
            std::string path;
            ~Unlock() { fs::permissions(path, fs::perms::owner_all); }
        } unlock{locked};
        // A user such as root can read the folder in spite of its permissions, and the message
        // under test would not appear.
        if (::access(locked.c_str(), R_OK) == 0)
            QSKIP("running with rights that read every folder");
        Open();
        dialog_->SelectFolder(QString::fromStdString(locked));
        QCOMPARE(dialog_->contentsModel()->rowCount(), 0);
        QCOMPARE(Child<QLabel>("filesText")->text(),
                 QString("The folder %1 cannot be read").arg(QString::fromStdString(locked)));
    }

    void theKeyboardWalksTheDialog() {
        // "Apply" is enabled only while the filter is on, and the walk down the button column
        // below expects to stop there.
        App().current.encryption.applyFilter = 1;
        Open();
        QTabBar* bar = dialog_->tabs()->tabBar();
        bar->setFocus();
        QCOMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(dialog_->tabs()->currentIndex(), 1);
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(dialog_->tabs()->currentIndex(), 2);
        QTest::keyClick(bar, Qt::Key_4, Qt::KeypadModifier); // keypad 4: the previous tab
        QCOMPARE(dialog_->tabs()->currentIndex(), 1);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(dialog_->tabs()->currentIndex(), 0);
        // Into the name page: its enabled controls in turn, then the button column.
        QTest::keyClick(bar, Qt::Key_Down);
        QCOMPARE(Focused(), QString("nameAll"));
        // Each key goes to whichever widget has the focus now, as the key before it may have moved
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Focused(), QString("nameMatch"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The pattern line is passed over, because it is disabled while "all names" is chosen.
        QCOMPARE(Focused(), QString("filter"));
        // The column skips "&Save" (not logged in).
        const QStringList column{"defaults", "apply", "load", "saveAs", "recursive", "ok", "help"};
        for (const QString& next : column) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(Focused(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // From "help", the end of the column, Tab goes round to the tab bar again.
        QCOMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(bar, Qt::Key_Up); // the page's last control
        QCOMPARE(Focused(), QString("nameMatch"));
        dialog_->okButton()->setFocus();
        QTest::keyClick(dialog_->okButton(), Qt::Key_Up);
        // Up from "OK" leads to the list, not back to "recursive", from which Down came.
        QCOMPARE(QApplication::focusWidget(), dialog_->contents());
        QTest::keyClick(dialog_->contents(), Qt::Key_Tab);
        // No row is marked, so "Add" is disabled and Tab goes straight to "OK".
        QCOMPARE(Focused(), QString("ok"));
        dialog_->tree()->setFocus();
        QTest::keyClick(dialog_->tree(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog_->contents());
        // Alt+R toggles "&Recursive", F1 shows the dialog's help.
        QTest::keyClick(dialog_->contents(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(Child<QCheckBox>("recursive")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QCOMPARE(dialog_->tabs()->currentIndex(), 2);
        QTest::keyClick(dialog_->contents(), Qt::Key_F1);
        QCOMPARE(LastHelpContext(), 209);
        // Esc closes the dialog; the folder and the check boxes stay in the settings.
        dialog_->SelectFolder(QString::fromStdString(top_ + "/sub"));
        // The help window may have become the active one, so the dialog is made active before it
        // gets the Escape key.
        dialog_->activateWindow();
        dialog_->contents()->setFocus();
        QTest::keyClick(dialog_->contents(), Qt::Key_Escape);
        QVERIFY(!dialog_->isVisible());
        // Leaving with Escape stores the folder and the check boxes too; it does not undo them.
        QCOMPARE(App().current.encryption.addFolder, top_ + "/sub");
        QCOMPARE(App().current.encryption.recurseFolder, 1u);
        QCOMPARE(App().current.encryption.applyFilter, 1u);
    }

    void closingLeavesTheWorkingSetAsTheCurrentOne() {
        Open();
        dialog_->tabs()->setCurrentIndex(3);
        Child<QRadioButton>("attribMask")->click();
        Child<QCheckBox>("attribNormal")->click();
        // Clicks on the page do not reach the current filter while the dialog is open; closing it
        // hands them over.
        QCOMPARE(App().currentFilter.attrib.fAll, 1u);
        ClickChild(dialog_.get(), "ok");
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(App().currentFilter.attrib.fAll, 0u);
        // 167 is 0xA7. The click clears the 0x80 bit and leaves 0x27, which is 39.
        QCOMPARE(App().currentFilter.attrib.dwAttrib, 167u & ~0x80u);
    }

    void theSplitBarKeepsBothSidesOpen() {
        Open();
        QSplitter* split = dialog_->splitter();
        // Asks for a tree of width 0, as dragging the bar fully to the left would. The splitter
        // must keep at least 50 pixels for it.
        split->setSizes({0, split->width()});
        QVERIFY(split->sizes().at(0) >= 50);
        QVERIFY(split->handle(1)->isEnabled());
    }

    void theWizardsEntryPointRunsTheDialogModally() {
        App().current.wipe.addFolder = top_ + "/sub";
        App().current.wipe.recurseFolder = 0;
        GuiHost host;
        ModalDriver driver;
        QString caption;
        // RunAddItems returns only when the dialog closes, so all work on the dialog happens in
        // this action, which the driver starts from inside the modal loop. The Escape at its end
        // is what lets the test go on.
        driver.actions.push_back([&](QWidget* w) {
            auto* d = qobject_cast<AddItemsDialog*>(w);
            QVERIFY(d);
            caption = d->windowTitle();
            FolderContentsModel* model = d->contentsModel();
            // Looks the row up by full path; a negative number means it is not listed.
            const int row = model->RowOf(QString::fromStdString(top_ + "/sub/c.txt"));
            QVERIFY(row >= 0);
            d->contents()->selectionModel()->select(model->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect);
            d->contents()->setFocus();
            QTest::keyClick(d->contents(), Qt::Key_S, Qt::ControlModifier);
            // Changed after the file was added, only to see which settings section receives it
            // when the dialog closes.
            d->findChild<QCheckBox*>("recursive")->setChecked(true);
            QTest::keyClick(d->contents(), Qt::Key_Escape);
        });
        QStringList shown;
        RunAddItems(nullptr, host, WizardKind::Wipe, selection_,
                    [&](const FileListItem& item) { shown << QString::fromStdString(item.path); });
        QCOMPARE(caption, QString("Add the item's which you want to wipe"));
        QCOMPARE(shown, QStringList{QString::fromStdString(top_ + "/sub/c.txt")});
        QCOMPARE(Selected(),
                 QStringList{"/sub/c.txt"}); // it stays although the dialog was cancelled
        QCOMPARE(App().current.wipe.recurseFolder, 1u);
        QCOMPARE(App().current.encryption.recurseFolder, 0u); // the wipe section only
    }

    void theDialogFitsTheScreen() {
        Open();
        const QRect screen = dialog_->screen()->availableGeometry();
        // The frame geometry includes the title bar and borders, which must fit on the screen as
        // well.
        QVERIFY2(screen.contains(dialog_->frameGeometry()),
                 qPrintable(QString("%1x%2 on %3x%4")
                                .arg(dialog_->frameGeometry().width())
                                .arg(dialog_->frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // The folders and their contents keep room to work in.
        QVERIFY(dialog_->tree()->height() >= 3 * dialog_->tree()->fontMetrics().height());
        // Each position is converted to the dialog's coordinates, since a child may sit in a
        // nested widget. A control can count as visible and still be cut off at the edge, so both
        // are tested.
        for (const char* name : {"ok", "help", "recursive", "saveAs"}) {
            QWidget* w = Child<QWidget>(name);
            QVERIFY2(w->isVisible() && dialog_->rect().contains(
                                           QRect(w->mapTo(dialog_.get(), QPoint()), w->size())),
                     name);
        }
    }

    void screenshotOfTheDialog() {
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        // Without the variable the test is skipped, so normal runs write no pictures.
        if (folder.isEmpty())
            QSKIP("set VAULTINE_SCREENSHOTS to a folder to keep screenshots");
        for (const char* name : {"Annual report 2024.odt", "Budget.ods", "Contract draft.pdf",
                                 "Holiday photo.jpg", "notes.txt", "Presentation.odp"})
            testing::WriteFile(top_ + "/" + name, std::string(1500, 'x'));
        App().current.encryption.recurseFolder = 1;
        App().current.encryption.applyFilter = 1;
        Open();
        dialog_->SetView(AddItemsDialog::View::Details);
        Mark({"Budget.ods", "notes.txt"});
        dialog_->AddRows(AddChoice::Marked);
        Child<QRadioButton>("nameMatch")->click();
        Child<QLineEdit>("namePattern")->setText("*");
        dialog_->tabs()->tabBar()->setFocus();
        // Leaves time for pending layout, focus and paint events before the picture is taken.
        QTest::qWait(300);
        // The scale becomes part of the file name, so runs at different screen scales do not
        // overwrite each other's pictures.
        const QString scale = QStringLiteral("%1x").arg(dialog_->devicePixelRatioF());
        QVERIFY(dialog_->grab().save(QString("%1/add-items-%2.png").arg(QString(folder), scale)));
        dialog_->tabs()->setCurrentIndex(1);
        Child<QRadioButton>("dateDays")->click();
        Child<QSpinBox>("dateDayCount")->setFocus();
        QTest::qWait(150);
        QVERIFY(
            dialog_->grab().save(QString("%1/add-items-date-%2.png").arg(QString(folder), scale)));
    }

    // "Add" beside "OK" adds the marked rows, enabled as "Marked (CTRL-S)" is; until something
    // was added the status line says how.
    void theAddButtonAddsTheMarkedRowsAndTheStatusLineSaysHow() {
        Open();
        QPushButton* add = dialog_->addButton();
        QLabel* hint = Child<QLabel>("addHint");
        QVERIFY(hint->isVisible());
        QVERIFY(hint->text().contains("CTRL-S"));
        // The hint and the result text take turns in the status line: the result stays hidden
        // until something has been added.
        QVERIFY(!Child<QLabel>("filesText")->isVisible());
        struct Case {
            QStringList marked;
            bool enabled;
        };
        // A marked folder enables the button even though recursion is off and the folder would add
        // nothing.
        for (const Case& c : {Case{{}, false}, Case{{"a.txt"}, true}, Case{{"sub"}, true}}) {
            Mark(c.marked);
            QCOMPARE(add->isEnabled(), c.enabled);
            std::unique_ptr<QMenu> menu = dialog_->MakeContentsMenu();
            QCOMPARE(Find(menu.get(), "Marked (CTRL-S)")->isEnabled(), add->isEnabled());
        }
        // Pressing "OK" with nothing added leaves the hint standing until the dialog closes.
        Mark({"a.txt", "b.dat"});
        add->setFocus();
        // Space presses the focused button, so this also covers its use from the keyboard.
        QTest::keyClick(add, Qt::Key_Space);
        QCOMPARE(Selected(), (QStringList{"/a.txt", "/b.dat"}));
        QCOMPARE(shown_.size(), 2);
        QVERIFY(!hint->isVisible());
        QCOMPARE(Child<QLabel>("filesText")->text(), QString("Completed, 2 file(s) "));
        QVERIFY(dialog_->isVisible()); // "Add" does not close the dialog
        // An empty folder disables it again.
        fs::create_directories(top_ + "/empty");
        dialog_->SelectFolder(QString::fromStdString(top_ + "/empty"));
        // An empty folder has no row to mark, and the marks of the folder before must not linger.
        QVERIFY(!add->isEnabled());
    }

    // Tab walks from "&Recursive" into the folder tree, the contents list, "Add" (when it can
    // add) and "OK"; Shift+Tab walks back.
    void tabReachesTheFolderTreeAndTheContentsList() {
        Open();
        QWidget* recursive = Child<QWidget>("recursive");
        recursive->setFocus();
        // Sends Tab to the widget that has the focus at that moment, so the calls below form a
        // walk through the dialog.
        const auto tab = [](Qt::KeyboardModifiers mods = {}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mods);
        };
        tab();
        QCOMPARE(QApplication::focusWidget(), dialog_->tree());
        tab();
        QCOMPARE(QApplication::focusWidget(), dialog_->contents());
        tab();
        QCOMPARE(Focused(), QString("ok")); // nothing marked: "Add" is skipped
        tab(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), dialog_->contents());
        // Marking a row enables "Add", which puts it into the tab order between the list and "OK".
        Mark({"a.txt"});
        tab();
        QCOMPARE(Focused(), QString("add"));
        tab();
        QCOMPARE(Focused(), QString("ok"));
        tab(Qt::ShiftModifier);
        QCOMPARE(Focused(), QString("add"));
        tab(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), dialog_->contents());
        tab(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), dialog_->tree());
        tab(Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), recursive);
        // In the tree the arrows pick a folder, which the list shows at once.
        dialog_->tree()->setFocus();
        // On a closed folder the Left key moves to its parent. The list may follow a little later,
        // hence the check that waits.
        QTest::keyClick(dialog_->tree(), Qt::Key_Left); // the folder above
        const QString above = QFileInfo(QString::fromStdString(top_)).path();
        QTRY_COMPARE(dialog_->currentFolder(), above);
        // "files" is the last part of top_, so it must be listed in the folder above.
        QVERIFY(Rows(dialog_->contentsModel()).contains("files"));
    }

    // Names are shown whole in the list and details views, up to half the list's width; the
    // tooltip holds the full path.
    void namesHaveTheRoomOfTheLongestName() {
        const std::string longName = "quarterly figures, north.ods";
        testing::WriteFile(top_ + "/" + longName, "x");
        testing::WriteFile(top_ + "/n", "x"); // a short name first does not set the width
        // 184 characters, meant to be wider than half the list. It lies in its own folder so that
        // it does not affect the widths measured first.
        const std::string huge = std::string(180, 'w') + ".txt";
        fs::create_directories(top_ + "/huge");
        testing::WriteFile(top_ + "/huge/" + huge, "x");
        Open();
        FolderContentsModel* model = dialog_->contentsModel();
        for (AddItemsDialog::View view :
             {AddItemsDialog::View::List, AddItemsDialog::View::Details}) {
            dialog_->SetView(view);
            QAbstractItemView* list = dialog_->contents();
            const int row = model->RowOf(QString::fromStdString(top_ + "/" + longName));
            QVERIFY(row >= 0);
            const QModelIndex index = model->index(row, 0);
            const int wanted =
                list->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
            // The details view gives a name the width of its first column; the list view gives it
            // the width of the item.
            const int room = view == AddItemsDialog::View::Details
                                 ? static_cast<QTreeView*>(list)->columnWidth(0)
                                 : list->visualRect(index).width();
            QVERIFY2(room >= wanted + 16,
                     qPrintable(QString("%1 < %2").arg(room).arg(wanted + 16)));
            QCOMPARE(model->data(index, Qt::ToolTipRole).toString(),
                     QString::fromStdString(top_ + "/" + longName));
        }
        // A name longer than half the list gets half the list.
        dialog_->SelectFolder(QString::fromStdString(top_ + "/huge"));
        // The loop above ended with the details view, so the current view is a tree view and the
        // cast holds.
        auto* details = static_cast<QTreeView*>(dialog_->contents());
        // One pixel is allowed for rounding when the width is halved.
        QVERIFY(details->columnWidth(0) <= details->parentWidget()->width() / 2 + 1);
        // The limit of half the list must not push the column below its normal width.
        QVERIFY(details->columnWidth(0) >= FolderContentsModel::kWidths[0]);
    }

  private:
    // Called once per test, after the settings and files it needs are in place. A failed check in
    // here returns only to the test, which then goes on.
    void Open() {
        // Made before the dialog, which is given a reference to it.
        host_ = std::make_unique<GuiHost>();
        dialog_ = std::make_unique<AddItemsDialog>(nullptr, *host_, WizardKind::Encrypt, selection_,
                                                   [this](const FileListItem& item) {
                                                       shown_ << QString::fromStdString(item.path);
                                                       // Runs after the path is in shown_, so a test can
                                                       // react to the number of items reported so far.
                                                       if (onItem_)
                                                           onItem_();
                                                   });
        dialog_->show();
        dialog_->activateWindow();
        // Keyboard focus belongs to the active window, so focus checks and shortcuts would fail
        // before this point.
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }

    // Never returns null, so tests can use the result at once. A wrong name or type stops the
    // whole test program with that name, not just one test.
    template <class W> W* Child(const char* name) {
        W* w = dialog_->findChild<W*>(name);
        if (!w)
            qFatal("no child %s", name);
        return w;
    }

    // An empty string means that nothing has the focus or that the focused widget has no object
    // name.
    QString Focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    // Marks exactly the rows of these names, as a click in the list view does (the first column).
    void Mark(const QStringList& names) {
        FolderContentsModel* model = dialog_->contentsModel();
        QItemSelectionModel* marks = dialog_->contents()->selectionModel();
        // Earlier marks are dropped first, so an empty list of names unmarks everything. Names
        // that are not listed are ignored.
        marks->clearSelection();
        for (int r = 0; r < model->rowCount(); ++r)
            if (names.contains(model->data(model->index(r, 0), Qt::DisplayRole).toString()))
                marks->select(model->index(r, 0),
                              dialog_->contents()->selectionBehavior() ==
                                      QAbstractItemView::SelectRows
                                  ? QItemSelectionModel::Select | QItemSelectionModel::Rows
                                  : QItemSelectionModel::Select);
    }

    // The selection's paths below the test folder, sorted.
    QStringList Selected() const {
        QStringList paths;
        // Expects every path to lie below top_, as only its length is cut off.
        for (const FileListItem& item : selection_)
            paths << QString::fromStdString(item.path.substr(top_.size()));
        paths.sort();
        return paths;
    }

    // Declared first and so destroyed last, after the dialog and the host, if cleanup has not
    // already released it.
    std::unique_ptr<testing::TempDir> home_;
    std::string top_;
    // Belongs to the test and not to the dialog, so added items remain after the dialog is closed
    // or cancelled.
    FileList selection_;
    // The paths reported by the dialog's callback. Comparing the length with selection_ shows that
    // no item was reported twice or left out.
    QStringList shown_;
    // Empty unless a test sets it; it lets a test step in during a running add.
    std::function<void()> onItem_;
    std::unique_ptr<GuiHost> host_;
    std::unique_ptr<AddItemsDialog> dialog_;
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(AddItemsTests)
#include "add_items_tests.moc"
