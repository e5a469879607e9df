// The wizards' lists and texts: long paths, texts that must show whole on every page.
#include "core/config/app_state.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/base/gui_host.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/item_rows.h"
#include "gui/widgets/page_controls.h"
#include "gui/wizard/add_items_dialog.h"
#include "gui/wizard/contents_viewer.h"
#include "gui/wizard/decrypt_pages.h"
#include "gui/wizard/encrypt_pages.h"
#include "gui/wizard/folder_contents_model.h"
#include "gui/wizard/run_page.h"
#include "gui/wizard/selection_page.h"
#include "gui/wizard/wipe_pages.h"
#include "gui/wizard/wizards.h"
#include "gui_driver.h"
#include "support/containers.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

namespace {

// Whether the window shows only part of the width of `w` (a page wider than its window is cut
// at the edge).
// One scrolled out of view altogether is not cut: the page scrolls to it.
bool Clipped(const QWidget* w) {
    // Only the part that holds the text counts: a box may be wider than its text.
    const QRect shown = w->visibleRegion().boundingRect();
    const int text = std::min(w->width(), w->sizeHint().width());
    return !shown.isEmpty() && (shown.left() > 0 || shown.right() < text - 2);
}

// A text as it is painted: without the '&' that marks the underlined letter.
QString Painted(QString text) {
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The visible texts of `window` that do not fit their widgets, each with the widget's name: a
// label, check box or radio button narrower than its text, a label with wrapped text lower than
// the text, a line edit holding a path that shows neither the whole path nor its end (the file
// name), or shows its end without the whole path in its tooltip.
QStringList CutTexts(QWidget* window) {
    QStringList cut;
    auto name = [](const QWidget* w, const QString& text) {
        return QStringLiteral("%1 \"%2\" (%3)")
            .arg(w->metaObject()->className(), text, w->objectName());
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        if (Qt::mightBeRichText(label->text()))
            continue;
        const QString text = Painted(label->text());
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                cut << name(label, text);
            continue;
        }
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        if (widest > room.width() - 2 * label->margin() || Clipped(label))
            cut << name(label, text);
    }
    for (QAbstractButton* box : window->findChildren<QAbstractButton*>()) {
        if (!box->isVisible() || box->text().isEmpty())
            continue;
        if (!qobject_cast<QCheckBox*>(box) && !qobject_cast<QRadioButton*>(box))
            continue;
        if (box->sizeHint().width() > box->width() + 1 || Clipped(box))
            cut << name(box, Painted(box->text()));
    }
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        const QString text = edit->text();
        if (!edit->isVisible() || !text.contains(QLatin1Char('/')) ||
            edit->echoMode() != QLineEdit::Normal)
            continue;
        const int room =
            edit->width() -
            2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) - 8;
        if (edit->fontMetrics().horizontalAdvance(text) <= room)
            continue;
        const bool showsEnd = edit->cursorPosition() == text.size();
        if (!showsEnd || edit->toolTip() != text)
            cut << name(edit, text);
    }
    return cut;
}

// Opens the context menu of `target`, lets `use` work on it, and closes it.
void WithContextMenu(QWidget* target, const std::function<void(QMenu*)>& use) {
    QTimer::singleShot(0, target, [use] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        use(menu);
        menu->close();
    });
    QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(1, 1),
                           target->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(target, &open);
}

// The entry `entry` of the submenu `submenu` of `menu`, or null.
QAction* Entry(QMenu* menu, const QString& submenu, const QString& entry) {
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == submenu)
            for (QAction* b : a->menu()->actions())
                if (b->text() == entry)
                    return b;
    return nullptr;
}

// Presses Tab in `window` until the control named `name` has the focus; false after a round
// of the window without it.
bool TabTo(QWidget* window, const char* name) {
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->objectName() == name && focus->window() == window)
            return true;
        QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Tab);
    }
    return false;
}

// What the window manager does when a window comes to the front again: it becomes the active
// one, so that its keys reach it.
void Activate(QWidget* window) {
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
}

// A key press on the control that has the focus.
void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    if (!to)
        to = QApplication::activeModalWidget();
    QTest::keyClick(to, key, mods);
}

} // namespace

class WizardListsTests : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<ProgramHome> run_;

    QString At(const char* name) const { return run_->At(name); }

    // A small tree with a long-named folder and a name with a blank.
    QString MakeTree(const char* name) {
        const QString root = At(name);
        QDir().mkpath(root + "/sub/deeper");
        WriteFile((root + "/readme.txt").toStdString(), "first file\n");
        WriteFile((root + "/sub/deeper/space name.txt").toStdString(), std::string(5000, 'c'));
        return root;
    }

  private slots:
    void init() {
        run_ = std::make_unique<ProgramHome>();
        QVERIFY(run_->program);
        // Where a long log file path shows.
        const QString logs = At("a folder with a rather long name/and one more below it");
        QVERIFY(QDir().mkpath(logs));
        App().current.general.logFile = (logs + "/VAULX.LOG").toStdString();
    }
    void cleanup() { run_.reset(); }

    void aPathIsShortenedInItsFolderPart_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("chars");    // the room, in widths of 'x'
        QTest::addColumn<QString>("ends"); // what the text ends with; empty: the path is whole
        QTest::newRow("fits") << "/home/a/readme.txt" << 40 << "";
        QTest::newRow("folder shortened")
            << "/home/a/very/long/folder/name/readme.txt" << 26 << "/readme.txt";
        QTest::newRow("a deeper name kept")
            << "/home/a/very/long/folder/sub/deeper/space name.txt" << 26 << "/space name.txt";
        QTest::newRow("stored name with backslashes")
            << "C:\\Users\\someone\\Documents\\letters\\readme.txt" << 22 << "\\readme.txt";
    }
    void aPathIsShortenedInItsFolderPart() {
        QFETCH(QString, path);
        QFETCH(int, chars);
        QFETCH(QString, ends);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(QString(chars, QLatin1Char('x')));
        const QString text = ElidePath(path, metrics, width);
        QVERIFY2(metrics.horizontalAdvance(text) <= width, qPrintable(text));
        if (ends.isEmpty()) {
            QCOMPARE(text, path);
            return;
        }
        // The start of the folder, an ellipsis, and the file name whole.
        QVERIFY2(text.endsWith(ends), qPrintable(text));
        QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
        QVERIFY2(text.startsWith(path.left(2)), qPrintable(text));
    }

    // A name wider than all the room is shortened itself; nothing is wider than the room.
    void aNameWiderThanTheRoomIsShortenedItself() {
        const QFontMetrics metrics(QApplication::font());
        const QString path = "/home/a/a-very-long-file-name-indeed-it-is.txt";
        for (int chars : {4, 10, 20}) {
            const int width = metrics.horizontalAdvance(QString(chars, QLatin1Char('x')));
            const QString text = ElidePath(path, metrics, width);
            QVERIFY2(metrics.horizontalAdvance(text) <= width, qPrintable(text));
            QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
            QVERIFY2(!text.startsWith("/home"), qPrintable(text)); // the name, not the folder
        }
    }

    // Page 1 of the encryption wizard keeps each file name whole in a narrow Name column, the
    // tooltip holds the whole path, and the columns can be resized.
    void longPathsKeepTheirFileNamesAndShowWholeInTheirTooltips() {
        const QString tree = MakeTree("a folder with a rather long name for the test/Documents");
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            QTreeView* details = page->view()->details();
            QHeaderView* header = details->header();
            for (int c = 0; c < header->count(); ++c)
                QCOMPARE(header->sectionResizeMode(c), QHeaderView::Interactive);
            header->resizeSection(
                0, details->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('x'))));
            QStringList shown;
            for (int row = 0; row < 2; ++row) {
                const QModelIndex index = details->model()->index(row, 0);
                const QString path = details->model()->data(index).toString();
                QCOMPARE(details->model()->data(index, Qt::ToolTipRole).toString(), path);
                shown << page->view()->shownName(row);
                QVERIFY2(shown.last() != path, qPrintable(shown.last())); // it was shortened
                QVERIFY2(shown.last().endsWith(QFileInfo(path).fileName()),
                         qPrintable(shown.last()));
            }
            QVERIFY(shown[0] != shown[1]);
            Click(d, "cancel");
        });
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(driver.actions.empty());
    }

    // The contents viewer over a container of 100,000 entries: its columns, the bar while the
    // container is read, the status line, and a header click sorting, a second one reversing.
    void theContentsViewerListsAHundredThousandEntries() {
        const std::string container = At("many.vaulx").toStdString();
        constexpr int kCount = 100000;
        std::vector<std::pair<std::string, std::string>> entries;
        entries.reserve(kCount);
        for (int i = 0; i < kCount; ++i)
            entries.emplace_back("folder/entry " + std::to_string(i) + ".txt",
                                 std::to_string(i * 7919 % 100003));
        HandContainer(container, entries);
        std::uint64_t bytes = 0;
        for (const auto& e : entries)
            bytes += e.second.size();

        ModalDriver driver;
        QStringList columns, crcAscending, crcDescending;
        QString files, shownBytes, buttonWhileListing;
        std::vector<int> barValues;
        int rows = 0, barAfter = -1;
        driver.actions.push_back([&](QWidget* d) {
            auto* bar = d->findChild<QProgressBar*>("progress");
            QVERIFY(bar);
            auto* button = d->findChild<QPushButton*>("ok");
            auto* view = d->findChild<ItemListView*>("list");
            // The listing runs on this thread: what it shows meanwhile is seen as the bar moves.
            QObject::connect(bar, &QProgressBar::valueChanged, d, [&, button](int v) {
                barValues.push_back(v);
                if (v > 0 && buttonWhileListing.isEmpty())
                    buttonWhileListing = button->text();
            });
            QVERIFY(WaitFor(
                [view, button] { return view->rowCount() == kCount && button->text() == "OK"; },
                60000));
            barAfter = bar->value();
            QTreeView* details = view->details();
            for (int c = 0; c < details->model()->columnCount(); ++c)
                columns << details->model()->headerData(c, Qt::Horizontal).toString();
            rows = view->rowCount();
            const QList<QLabel*> labels = d->findChildren<QLabel*>();
            files = labels.size() > 0 ? labels[0]->text() : QString();
            shownBytes = labels.size() > 1 ? labels[1]->text() : QString();
            // The CRC header: ascending, then descending.
            const int crc = 4;
            auto firstCrcs = [details, crc] {
                QStringList v;
                for (int r = 0; r < 3; ++r)
                    v << details->model()->index(r, crc).data().toString();
                return v;
            };
            details->header()->sectionClicked(crc);
            crcAscending = firstCrcs();
            QCOMPARE(view->sortColumn(), crc);
            QCOMPARE(view->sortOrder(), Qt::AscendingOrder);
            details->header()->sectionClicked(crc);
            crcDescending = firstCrcs();
            QCOMPARE(view->sortOrder(), Qt::DescendingOrder);
            Click(d, "ok");
        });
        ShowContents(run_->program->window.get(), {container});
        QVERIFY(driver.actions.empty());
        QCOMPARE(buttonWhileListing, QString("Cancel"));
        QCOMPARE(columns, (QStringList{"Name", "Modified", "OrgSize", "ArcSize", "CRC",
                                       "Encryption", "Compression"}));
        QCOMPARE(rows, kCount);
        QCOMPARE(files, QString("%1 file(s) ").arg(kCount));
        QCOMPARE(shownBytes, QString("%1 bytes ").arg(bytes));
        // The bar went up while the container was read, and is back at rest after.
        QVERIFY(std::any_of(barValues.begin(), barValues.end(), [](int v) { return v > 0; }));
        QVERIFY(std::is_sorted(barValues.begin(), barValues.end() - 1));
        QCOMPARE(barAfter, 0);
        // The check values compare as numbers, not as text.
        auto number = [](const QString& hex) { return hex.toULongLong(nullptr, 16); };
        QVERIFY(number(crcAscending[0]) <= number(crcAscending[1]));
        QVERIFY(number(crcAscending[1]) <= number(crcAscending[2]));
        QVERIFY(number(crcDescending[0]) >= number(crcDescending[1]));
        QVERIFY(number(crcDescending[0]) > number(crcAscending[2]));
    }

    // The output page's menu chooses "Overwrite Existing Files" and "File Time" as their combo
    // boxes do, the choice in force checked.
    void theEntriesPageMenuChoosesOverwriteAndFileTime() {
        const QString tree = MakeTree("tree");
        const std::string container = At("t.vaulx").toStdString();
        HandContainer(container, {{"a.txt", "a"}, {"b.txt", "bb"}});
        App().current.decryption.modeOverwrite = 0;
        App().current.decryption.restoreFileTime = 0;
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->view()->SelectAll();
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EntriesPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            struct Case {
                QString submenu, entry;
                QComboBox* combo;
                int index;
            };
            const Case cases[] = {
                {"On File Existence", "Overwrite if newer", page->overwriteCombo(), 3},
                {"On File Existence", "Never overwrite", page->overwriteCombo(), 1},
                {"File Time", "Set to current", page->fileTimeCombo(), 1},
                {"File Time", "Retain original", page->fileTimeCombo(), 0}};
            for (const Case& c : cases) {
                bool found = false;
                WithContextMenu(d, [&](QMenu* menu) {
                    if (QAction* entry = Entry(menu, c.submenu, c.entry)) {
                        found = true;
                        entry->trigger();
                    }
                });
                QVERIFY2(found, qPrintable(c.entry));
                QCOMPARE(c.combo->currentIndex(), c.index);
                QStringList checked;
                WithContextMenu(d, [&](QMenu* menu) {
                    for (QAction* a : menu->actions())
                        if (a->menu() && a->text() == c.submenu)
                            for (QAction* b : a->menu()->actions())
                                if (b->isChecked())
                                    checked << b->text();
                });
                QCOMPARE(checked, QStringList{c.entry});
            }
            QCOMPARE(App().current.decryption.modeOverwrite, 1u);
            QCOMPARE(App().current.decryption.restoreFileTime, 0u);
            Click(d, "cancel");
        });
        RunDecryptionWizard(run_->program->window.get(), {QString::fromStdString(container)});
        QVERIFY(driver.actions.empty());
    }

    // The encryption wizard from the main window to the finished container by the keyboard
    // alone: Alt and the underlined letters, Tab, the arrows, typing, Enter and Esc.
    void theKeyboardAloneMakesAContainer() {
        const QString tree = MakeTree("Documents");
        const QString archive = At("keyboard.vaulx");
        // Where "&Add" opens, and recursion off, as a first run might leave them.
        App().current.encryption.addFolder = tree.toStdString();
        App().current.encryption.recurseFolder = 0;
        App().current.encryption.applyFilter = 0;
        ModalDriver driver;
        QStringList steps; // what failed, if anything
        auto step = [&steps](bool ok, const char* what) {
            if (!ok)
                steps << what;
            return ok;
        };
        driver.actions.push_back([&](QWidget* d) {
            Activate(d);
            As<SelectionPage>(d);
            QVERIFY(WaitFor([d] {
                return QApplication::focusWidget() && QApplication::focusWidget()->window() == d;
            }));
            Press(Qt::Key_A, Qt::AltModifier); // "&Add"
        });
        driver.actions.push_back([&](QWidget* d) {
            Activate(d);
            auto* add = As<AddItemsDialog>(d);
            QVERIFY(WaitFor([add] { return add->contentsModel()->rowCount() == 2; }));
            QTest::keyClick(add, Qt::Key_R, Qt::AltModifier); // "&Recursive" on
            QVERIFY(
                WaitFor([add] { return add->findChild<QCheckBox*>("recursive")->isChecked(); }));
            Press(Qt::Key_Tab); // the folder tree
            step(QApplication::focusWidget() == add->tree(), "Tab to the tree");
            Press(Qt::Key_Tab); // the contents list
            step(QApplication::focusWidget() == add->contents(), "Tab to the list");
            Press(Qt::Key_A, Qt::ControlModifier); // every row
            Press(Qt::Key_Tab);
            step(QApplication::focusWidget() == add->addButton(), "Tab to Add");
            Press(Qt::Key_Space); // "Add"
            Press(Qt::Key_Escape);
        });
        driver.actions.push_back([&](QWidget* d) {
            Activate(d);
            auto* page = As<SelectionPage>(d);
            step(WaitFor([page] { return page->view()->rowCount() == 2; }), "two files added");
            Press(Qt::Key_N, Qt::AltModifier); // "&Next >>"
        });
        driver.actions.push_back([&](QWidget* d) {
            Activate(d);
            As<OutputPage>(d);
            QTest::qWait(100);
            Press(Qt::Key_S, Qt::AltModifier); // " &Single Output File: "
            if (d->findChild<QCheckBox*>("sfx")->isChecked())
                Press(Qt::Key_X, Qt::AltModifier); // no self-extracting program
            step(TabTo(d, "name"), "Tab to the name");
            Press(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), archive);
            Press(Qt::Key_N, Qt::AltModifier);
        });
        driver.actions.push_back([&](QWidget* d) {
            Activate(d);
            As<EncryptKeyPage>(d);
            QTest::qWait(100);
            if (d->findChild<QCheckBox*>("confirm")->isChecked())
                Press(Qt::Key_O, Qt::AltModifier); // no confirmation
            step(TabTo(d, "key"), "Tab to the key");
            QTest::keyClicks(QApplication::focusWidget(), "a key of ours");
            Press(Qt::Key_N, Qt::AltModifier); // "Fi&nal >>"
        });
        driver.actions.push_back([&](QWidget* d) {
            Activate(d);
            auto* run = As<RunPage>(d);
            QVERIFY(WaitFor([run] { return run->ended(); }));
            step(run->run().succeeded(), "the job succeeded");
            step(TabTo(d, "abort"), "Tab to the button");
            Press(Qt::Key_Space);
        });
        QTest::keyClick(run_->program->window->tabBar(), Qt::Key_E, Qt::AltModifier);
        QVERIFY2(steps.isEmpty(), qPrintable(steps.join(", ")));
        QVERIFY(driver.actions.empty());
        // The container holds the two files of the tree, the recursion took the deeper one.
        RecordingHost host;
        QStringList names;
        QVERIFY(ForEachArcEntry(host, archive.toStdString(), [&names](const ArcEntry& e) {
            const QString name = QString::fromStdString(e.name);
            names << name.mid(std::max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
        }));
        names.sort();
        QCOMPARE(names, (QStringList{"readme.txt", "space name.txt"}));
    }

    // Every page of the three wizards and the contents viewer shows its texts whole.
    void everyWizardPageShowsItsTextsWhole() {
        const QString tree = MakeTree("tree");
        QStringList cut;
        auto check = [&](QWidget* d) {
            QTest::qWait(QGuiApplication::platformName() == "offscreen" ? 50 : 300);
            for (const QString& c : CutTexts(d))
                cut << d->windowTitle() + ": " + c;
        };
        const QString archive = At("t.vaulx");
        ModalDriver driver;
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            check(d);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<OutputPage>(d);
            page->singleRadio()->click();
            page->sfxBox()->setChecked(false);
            page->nameField()->setText(archive);
            check(d);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EncryptKeyPage>(d);
            check(d);
            page->typeCombo()->setCurrentIndex(3);
            d->findChild<QCheckBox*>("confirm")->setChecked(false);
            page->key()->field()->setText("a key of ours");
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* run = As<RunPage>(d);
            QVERIFY(WaitFor([run] { return run->ended(); }));
            run->abortButton()->click();
        });
        RunEncryptionWizard(run_->program->window.get());
        QVERIFY(QFileInfo::exists(archive));

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 1; }));
            page->view()->SelectAll();
            check(d);
            page->ViewContents();
        });
        driver.actions.push_back([&](QWidget* d) {
            QVERIFY(WaitFor([d] { return d->findChild<QPushButton*>("ok")->text() == "OK"; }));
            check(d);
            Click(d, "ok");
        });
        driver.actions.push_back([&](QWidget* d) { As<SelectionPage>(d)->nextButton()->click(); });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<EntriesPage>(d);
            QVERIFY(WaitFor([page] { return page->nextButton()->isEnabled(); }));
            page->folderField()->setText(At(""));
            check(d);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            check(d);
            Click(d, "cancel");
        });
        RunDecryptionWizard(run_->program->window.get(), {archive});

        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<SelectionPage>(d);
            Drop(page->view(), {tree});
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            check(d);
            page->nextButton()->click();
        });
        driver.actions.push_back([&](QWidget* d) {
            auto* page = As<WipeOptionsPage>(d);
            QVERIFY(WaitFor([page] { return page->view()->rowCount() == 2; }));
            check(d);
            Click(d, "cancel");
        });
        RunWipeWizard(run_->program->window.get());
        QVERIFY(driver.actions.empty());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }
};

QTEST_MAIN(WizardListsTests)
#include "wizard_lists_tests.moc"
