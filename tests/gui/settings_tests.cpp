// The settings dialogs' frame and pages, driven headless.
#include "core/config/app_state.h"
#include "core/config/settings_store.h"
#include "gui/app/gui_host.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/settings/settings_frame.h"
#include "gui_driver.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

class SettingsTests : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<ProgramHome> run_;

    // What the store holds now, read as a later start of the program reads it.
    Settings Stored() {
        Settings now = App().current;
        LoadSettings(*run_->program->host, App());
        Settings stored = App().current;
        App().current = now;
        return stored;
    }

  private slots:
    void init() {
        run_ = std::make_unique<ProgramHome>();
        QVERIFY(run_->program);
    }
    void cleanup() { run_.reset(); }

    void applyClosesAndMakesThePageCurrent() {
        GuiHost host;
        SettingsFrame frame(WipeSettingsFrame(), host, run_->program->window.get());
        frame.show();
        const std::uint32_t before = App().current.wipe.wipePasses;
        auto* passes = frame.findChild<QSpinBox*>("Wipe Passes");
        passes->setValue(before == 7 ? 8 : 7);
        frame.findChild<QCheckBox*>("Attributes Wipe2")->click();
        frame.findChild<QCheckBox*>("Attributes Wipe4")->click();
        QCOMPARE(App().current.wipe.wipePasses, before); // nothing applied yet
        frame.Apply();
        QVERIFY(!frame.isVisible());
        QCOMPARE(App().current.wipe.wipePasses, std::uint32_t(passes->value()));
        QCOMPARE(App().current.wipe.attributesWipe & 6U, 6U);
        QCOMPARE(Stored().wipe.wipePasses, before); // applied, not stored
    }

    void saveStoresOnlyThePageInView() {
        GuiHost host;
        SettingsFrame frame(DecryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        QVERIFY(frame.findChild<QPushButton*>("save")->isEnabled()); // logged in
        frame.findChild<QCheckBox*>("Confirm Cancel")->click();
        const std::uint32_t confirm = App().current.decryption.confirmCancel ? 0 : 1;
        // Left by a click on a tab, the options page applies its value; the output page is
        // then saved, so only its values reach the store.
        QTest::mouseClick(frame.tabBar(), Qt::LeftButton, {}, frame.tabBar()->tabRect(2).center());
        QCOMPARE(App().current.decryption.confirmCancel, confirm);
        frame.findChild<QCheckBox*>("Restore Attributes2")->click();
        frame.Save();
        QVERIFY(frame.isVisible());
        const Settings stored = Stored();
        QCOMPARE(stored.decryption.restoreAttributes, App().current.decryption.restoreAttributes);
        QCOMPARE(stored.decryption.confirmCancel, confirm ? 0U : 1U);
    }

    void aKeyboardTabChangeDiscardsAndAMouseClickApplies() {
        GuiHost host;
        SettingsFrame frame(WipeSettingsFrame(), host, run_->program->window.get());
        frame.show();
        const std::uint32_t before = App().current.wipe.wipePasses;
        frame.findChild<QSpinBox*>("Wipe Passes")->setValue(9);
        frame.tabBar()->setFocus();
        QTest::keyClick(frame.tabBar(), Qt::Key_Right);
        QCOMPARE(frame.tabBar()->currentIndex(), 1);
        QTest::keyClick(frame.tabBar(), Qt::Key_Left);
        QCOMPARE(frame.findChild<QSpinBox*>("Wipe Passes")->value(), int(before));
        QCOMPARE(App().current.wipe.wipePasses, before);
        frame.findChild<QSpinBox*>("Wipe Passes")->setValue(9);
        QTest::mouseClick(frame.tabBar(), Qt::LeftButton, {}, frame.tabBar()->tabRect(1).center());
        QCOMPARE(App().current.wipe.wipePasses, 9U);
    }

    void defaultsThenCancelChangesNothing() {
        App().current.wipe.wipePasses = 5;
        App().current.wipe.confirmWipe = 0;
        const Settings before = App().current;
        GuiHost host;
        SettingsFrame frame(WipeSettingsFrame(), host, run_->program->window.get());
        frame.show();
        frame.Defaults();
        QCOMPARE(frame.findChild<QSpinBox*>("Wipe Passes")->value(),
                 int(App().defaults.wipe.wipePasses));
        frame.findChild<QPushButton*>("cancel")->click();
        QVERIFY(!frame.isVisible());
        QVERIFY(App().current == before);
    }

    void theWipeControlsFollowWipeOnSuccessAndThePassesWrap() {
        GuiHost host;
        SettingsFrame frame(DecryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        auto* wipe = frame.findChild<QCheckBox*>("Wipe On Success");
        auto* passes = frame.findChild<QSpinBox*>("Wipe Passes");
        if (wipe->isChecked())
            wipe->click();
        QVERIFY(!passes->isEnabled());
        QVERIFY(!frame.findChild<QCheckBox*>("Attributes Wipe4")->isEnabled());
        wipe->click();
        QVERIFY(passes->isEnabled());
        passes->setValue(10);
        passes->stepUp();
        QCOMPARE(passes->value(), 1);
        passes->stepDown();
        QCOMPARE(passes->value(), 10);
    }

    void withoutLoginThereIsNoSave() {
        App().loggedIn = false;
        GuiHost host;
        SettingsFrame frame(WipeSettingsFrame(), host, run_->program->window.get());
        QVERIFY(!frame.findChild<QPushButton*>("save")->isEnabled());
        const std::uint32_t before = App().current.wipe.wipePasses;
        frame.findChild<QSpinBox*>("Wipe Passes")->setValue(before == 8 ? 9 : 8);
        frame.Save(); // the shortcut is ignored too
        QCOMPARE(Stored().wipe.wipePasses, before);
    }

    void theLogViewerPrintsThisRunsLogAndItsLimitWraps() {
        GuiHost host;
        SettingsFrame frame(LogViewerFrame(), host, run_->program->window.get());
        frame.show();
        auto* limit = frame.findChild<QCheckBox*>("Limit LogFile Size");
        auto* size = frame.findChild<QSpinBox*>("Maximal LogFile Size");
        if (limit->isChecked())
            limit->click();
        QVERIFY(!size->isEnabled()); // cleared, but its value is still applied
        size->setValue(32767);
        size->stepUp();
        QCOMPARE(size->value(), 50);
        size->stepDown();
        QCOMPARE(size->value(), 32767);
        size->setValue(120);
        frame.Apply();
        QCOMPARE(App().current.general.maximalLogFileSize, 120U);
        QCOMPARE(App().current.general.limitLogFileSize, 0U);

        // Printing goes through Qt's printing, here into a PDF, without a display's printer.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = QString::fromStdString(run_->dir / "log.pdf");
        printer.setOutputFileName(pdf);
        QVERIFY(PrintProgramLog(printer));
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");
        QVERIFY(printed.size() > 500);
    }

    void everyPageFitsTheScreenAndShowsWell() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        const char* names[] = {"decryption-settings", "wipe-settings", "log-viewer"};
        const DialogTable* frames[] = {&DecryptionSettingsFrame(), &WipeSettingsFrame(),
                                       &LogViewerFrame()};
        for (int f = 0; f < 3; ++f) {
            GuiHost host;
            SettingsFrame frame(*frames[f], host, run_->program->window.get());
            frame.show();
            for (int tab = 0; tab < frame.tabBar()->count(); ++tab) {
                frame.SelectTab(tab, false);
                QTest::qWait(QGuiApplication::platformName() == "offscreen" ? 20 : 200);
                const QSize needed = frame.layout()->minimumSize();
                QVERIFY2(room.contains(frame.frameGeometry()) && frame.width() >= needed.width() &&
                             frame.height() >= needed.height(),
                         names[f]);
                if (!folder.isEmpty())
                    QVERIFY(frame.grab().save(QString("%1/%2-%3-%4x.png")
                                                  .arg(QString(folder), names[f])
                                                  .arg(tab)
                                                  .arg(frame.devicePixelRatioF())));
            }
        }
    }
};

QTEST_MAIN(SettingsTests)
#include "settings_tests.moc"
