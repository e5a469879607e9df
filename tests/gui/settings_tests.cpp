// The settings dialogs' frame and pages, driven headless.
#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/config/settings_store.h"
#include "gui/app/main_window.h"
#include "gui/app/program.h"
#include "gui/base/gui_host.h"
#include "gui/settings/log_window.h"
#include "gui/settings/settings_frame.h"
#include "gui/widgets/key_file_key_dialog.h"
#include "gui/widgets/test_vector_dialog.h"
#include "gui_driver.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

class SettingsTests : public QObject {
    Q_OBJECT
  private:
    // Owned here and replaced for each test. The frames take their parent window from it, so it
    // has to outlive them; they are locals of the test, and it is reset only in cleanup().
    std::unique_ptr<ProgramHome> run_;

    // What the store holds now, read as a later start of the program reads it.
    Settings Stored() {
        // LoadSettings overwrites App().current, so the live settings are copied first and put
        // back before returning. Without that, a check of App().current after a call of Stored()
        // would see the stored values instead of the applied ones.
        Settings now = App().current;
        LoadSettings(*run_->program->host, App());
        Settings stored = App().current;
        App().current = now;
        return stored;
    }

  private slots:
    // A failed QVERIFY here makes Qt Test skip the test slot, so the tests can use run_->program
    // without checking it again.
    void init() {
        run_ = std::make_unique<ProgramHome>();
        QVERIFY(run_->program);
    }
    void cleanup() { run_.reset(); }

    // Edits three controls, then follows the values through Apply(): App().current must stay as it
    // was before the call and change with it, while the store keeps the old number of passes.
    void applyClosesAndMakesThePageCurrent() {
        GuiHost host;
        SettingsFrame frame(WipeSettingsFrame(), host, run_->program->window.get());
        frame.show();
        const std::uint32_t before = App().current.wipe.wipePasses;
        auto* passes = frame.findChild<QSpinBox*>("Wipe Passes");
        // Picks a value that surely differs from the present one: 7 becomes 8, anything else
        // becomes 7. Setting an equal value would let the checks below pass without Apply() having
        // done anything.
        passes->setValue(before == 7 ? 8 : 7);
        // click() toggles, so this relies on both boxes starting cleared. They stand for the bits
        // 2 and 4, which together give the mask 6 tested after Apply().
        frame.findChild<QCheckBox*>("Attributes Wipe2")->click();
        frame.findChild<QCheckBox*>("Attributes Wipe4")->click();
        QCOMPARE(App().current.wipe.wipePasses, before); // nothing applied yet
        frame.Apply();
        QVERIFY(!frame.isVisible());
        QCOMPARE(App().current.wipe.wipePasses, std::uint32_t(passes->value()));
        QCOMPARE(App().current.wipe.attributesWipe & 6U, 6U);
        QCOMPARE(Stored().wipe.wipePasses, before); // applied, not stored
    }

    // Changes one value on the first page and one on the third, saving while the third is in view.
    // The first value must then be found in App().current but not in the store.
    void saveStoresOnlyThePageInView() {
        GuiHost host;
        SettingsFrame frame(DecryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        QVERIFY(frame.findChild<QPushButton*>("save")->isEnabled()); // logged in
        frame.findChild<QCheckBox*>("Confirm Cancel")->click();
        // The click changed only the check box, so App().current still holds the old value and the
        // expected one is its opposite. With an old value of 1, confirm is 0: App().current must
        // become 0 when the tab is left, while the store still has 1.
        const std::uint32_t confirm = App().current.decryption.confirmCancel ? 0 : 1;
        // Left by a click on a tab, the options page applies its value; the output page is
        // then saved, so only its values reach the store.
        QTest::mouseClick(frame.tabBar(), Qt::LeftButton, {}, frame.tabBar()->tabRect(2).center());
        QCOMPARE(App().current.decryption.confirmCancel, confirm);
        frame.findChild<QCheckBox*>("Restore Attributes2")->click();
        frame.Save();
        QVERIFY(frame.isVisible());
        const Settings stored = Stored();
        // Compares the store with App().current rather than with a fixed number, so it holds
        // whichever way the click turned the box.
        QCOMPARE(stored.decryption.restoreAttributes, App().current.decryption.restoreAttributes);
        QCOMPARE(stored.decryption.confirmCancel, confirm ? 0U : 1U);
    }

    // Leaves the first page twice with an edited value, once by arrow key and once by mouse. The
    // first way must lose the 9, the second must carry it into App().current.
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
        // The spin box is looked up again after the tab changes instead of keeping a pointer from
        // before, so the check reads the control that the page has now.
        QCOMPARE(frame.findChild<QSpinBox*>("Wipe Passes")->value(), int(before));
        QCOMPARE(App().current.wipe.wipePasses, before);
        frame.findChild<QSpinBox*>("Wipe Passes")->setValue(9);
        QTest::mouseClick(frame.tabBar(), Qt::LeftButton, {}, frame.tabBar()->tabRect(1).center());
        QCOMPARE(App().current.wipe.wipePasses, 9U);
    }

    // Defaults() may fill the controls only. The whole Settings value is compared at the end, so a
    // change to a setting other than the two set here would be noticed as well.
    void defaultsThenCancelChangesNothing() {
        // Set before the frame is built, so that it opens on these values and the snapshot taken
        // next includes them.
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

    // Checks that the wipe options are enabled only while Wipe On Success is checked, and that the
    // number of passes runs from 1 to 10 as a ring.
    void theWipeControlsFollowWipeOnSuccessAndThePassesWrap() {
        GuiHost host;
        SettingsFrame frame(DecryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        auto* wipe = frame.findChild<QCheckBox*>("Wipe On Success");
        auto* passes = frame.findChild<QSpinBox*>("Wipe Passes");
        // Brings the box to a known state through a click, so the test works with either starting
        // value and the dependent controls are updated the way a user would cause it.
        if (wipe->isChecked())
            wipe->click();
        QVERIFY(!passes->isEnabled());
        QVERIFY(!frame.findChild<QCheckBox*>("Attributes Wipe4")->isEnabled());
        wipe->click();
        QVERIFY(passes->isEnabled());
        passes->setValue(10);
        // From 10 one step up gives 1, and one step down from 1 gives 10. A spin box without
        // wrapping would stay at 10 and fail the first comparison.
        passes->stepUp();
        QCOMPARE(passes->value(), 1);
        passes->stepDown();
        QCOMPARE(passes->value(), 10);
    }

    // The login state is cleared before the frame is built, since the button is checked right
    // after construction, without showing the frame.
    void withoutLoginThereIsNoSave() {
        App().loggedIn = false;
        GuiHost host;
        SettingsFrame frame(WipeSettingsFrame(), host, run_->program->window.get());
        QVERIFY(!frame.findChild<QPushButton*>("save")->isEnabled());
        const std::uint32_t before = App().current.wipe.wipePasses;
        frame.findChild<QSpinBox*>("Wipe Passes")->setValue(before == 8 ? 9 : 8);
        // Calling Save() directly goes past the disabled button, so Save() itself has to refuse.
        // The edited value differs from the old one (8, or 9 when it was 8), so a write would show
        // in the store.
        frame.Save(); // the shortcut is ignored too
        QCOMPARE(Stored().wipe.wipePasses, before);
    }

    // Covers the size limit of the log, whose range 50 to 32767 is a ring, and then prints the log
    // to a PDF file.
    void theLogViewerPrintsThisRunsLogAndItsLimitWraps() {
        GuiHost host;
        SettingsFrame frame(LogViewerFrame(), host, run_->program->window.get());
        frame.show();
        auto* limit = frame.findChild<QCheckBox*>("Limit LogFile Size");
        auto* size = frame.findChild<QSpinBox*>("Maximal LogFile Size");
        if (limit->isChecked())
            limit->click();
        QVERIFY(!size->isEnabled()); // cleared, but its value is still applied
        // The range has to wrap even while the spin box is disabled: setValue() and the step calls
        // work on a disabled widget, only user input is blocked.
        size->setValue(32767);
        size->stepUp();
        QCOMPARE(size->value(), 50);
        size->stepDown();
        QCOMPARE(size->value(), 32767);
        size->setValue(120);
        frame.Apply();
        // The size is applied although the limit is off, so a user who turns the limit on later
        // finds the number entered before.
        QCOMPARE(App().current.general.maximalLogFileSize, 120U);
        QCOMPARE(App().current.general.limitLogFileSize, 0U);

        // Printing goes through Qt's printing, here into a PDF, without a display's printer.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = QString::fromStdString(run_->dir / "log.pdf");
        printer.setOutputFileName(pdf);
        QVERIFY(PrintProgramLog(printer));
        QFile printed(pdf);
        // PrintProgramLog() returning true is not taken as enough: the file must open, start with
        // the PDF signature and be larger than 500 bytes, which a bare header would not be.
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");
        QVERIFY(printed.size() > 500);
    }

    // Switches between the two output modes and checks which fields each one enables, and that
    // clearing the executable box in one mode is not undone by going back to the other.
    void theEncryptionOutputPageKeepsItsModesApart() {
        GuiHost host;
        SettingsFrame frame(EncryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        frame.SelectTab(2, false);
        auto* single = frame.findChild<QRadioButton*>("Output Mode1");
        auto* multiple = frame.findChild<QRadioButton*>("Output Mode");
        auto* sfx = frame.findChild<QCheckBox*>("Convert to SFX");
        auto* name = frame.findChild<QLineEdit*>("Archive Name");
        auto* extension = frame.findChild<QLineEdit*>("Extension Name");
        single->click();
        // The box has to be checked at this point, else the later check that choosing multiple
        // files clears it would prove nothing.
        if (!sfx->isChecked())
            sfx->click();
        QVERIFY(name->isEnabled() && !extension->isEnabled());
        multiple->click();
        QVERIFY(!sfx->isChecked()); // multiple files clear the executable box
        QVERIFY(!name->isEnabled() && extension->isEnabled());
        single->click();
        QVERIFY(!sfx->isChecked()); // and it stays cleared
        multiple->click();
        // A typed extension is what Save stores.
        QTest::keyClicks(extension, "x");
        // Read back from the field instead of assuming "x", because the keys are added to whatever
        // extension the field already held.
        const std::string typed = extension->text().toStdString();
        frame.Save();
        QCOMPARE(Stored().encryption.extensionName, typed);
        // Multiple files is mode 0 in the store, the mode chosen last before Save().
        QCOMPARE(Stored().encryption.outputMode, 0U);
        QCOMPARE(App().current.encryption.convertToSfx, 0U);
    }

    // Walks through the cipher types and checks the key length, the number of possible keys and
    // which controls are usable for each choice.
    void theAlgorithmsPageShowsTheKeyOfTheChosenCipher() {
        GuiHost host;
        SettingsFrame frame(EncryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        frame.SelectTab(3, false);
        auto* type = frame.findChild<QComboBox*>("Encryption Type");
        auto* order = frame.findChild<QComboBox*>("Encryption Order");
        auto* vectors = frame.findChild<QPushButton*>("action2972");
        // The number of keys is 2 to the power of 8 times the length in bytes, written with a
        // decimal comma and rounded to twelve places. For 8 bytes that is 2^64 =
        // 18446744073709551616, shown as 1,844674407371 exp+19; 24 bytes give 2^192, about 6,277
        // exp+57. Type 0 has no key, so both figures are 0.
        const struct {
            int type, order;
            const char* length;
            const char* keys;
        } cases[] = {{0, 0, "Key Length: 0 Byte", "Different Keys: 0"},
                     {1, 0, "Key Length: 8 Bytes", "Different Keys: 1,844674407371 exp+19"},
                     {2, 0, "Key Length: 16 Bytes", "Different Keys: 3,402823669209 exp+38"},
                     {2, 1, "Key Length: 24 Bytes", "Different Keys: 6,277101735387 exp+57"},
                     {3, 0, "Key Length: 56 Bytes", "Different Keys: 7,268387242956 exp+134"}};
        for (const auto& c : cases) {
            type->setCurrentIndex(c.type);
            // QComboBox sends activated() only for a choice by the user, not for
            // setCurrentIndex(), so the signal is emitted by hand. Without it, code listening for
            // that signal would not hear of the change.
            emit type->activated(c.type);
            // The order box is enabled for type 2 alone, where it decides between a key of 16 and
            // one of 24 bytes; for the other rows the order in the table is not used.
            if (order->isEnabled()) {
                order->setCurrentIndex(c.order);
                emit order->activated(c.order);
            }
            QCOMPARE(frame.findChild<QLabel*>("keyLength")->text(), QString(c.length));
            QCOMPARE(frame.findChild<QLabel*>("differentKeys")->text(), QString(c.keys));
            QCOMPARE(order->isEnabled(), c.type == 2);
            QCOMPARE(vectors->isEnabled(), c.type != 0);
        }
        QCOMPARE(type->count(), 4); // no cipher that is only read
    }

    // Apply() with two different entries must report the mismatch, keep the frame open and leave
    // the key in App().current as it was. After that the same frame is used to enter a matching
    // pair, save it and apply it.
    void theKeysPageWithDifferentKeysStaysOpen() {
        // These settings are made before the frame is built: they decide which key slot the page
        // edits, kKeyDesEcb, and that the key has to be typed twice.
        App().current.encryption.encryptionType = 1;
        App().current.encryption.encryptionMode = 0;
        App().current.encryption.confirmPassword = 1;
        GuiHost host;
        SettingsFrame frame(EncryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        frame.SelectTab(4, false);
        // Has to exist before the call that brings up a message. It collects the message texts in
        // boxes, in the order they appear, and hands dialogs to the functions queued in actions.
        ModalDriver driver;
        Type(&frame, "key", "abcdefgh");
        Type(&frame, "confirm", "abcdefgX");
        frame.Apply();
        QTRY_COMPARE(driver.boxes, QStringList{"Keys do not match"});
        QVERIFY(frame.isVisible());
        QCOMPARE(App().current.passwords.keys[kKeyDesEcb], std::string());
        // A change of cipher clears both fields.
        auto* mode = frame.findChild<QComboBox*>("mode");
        mode->setCurrentIndex(1);
        emit mode->activated(1);
        QVERIFY(frame.findChild<QLineEdit*>("key")->text().isEmpty());
        // Back to the first mode, so that the key typed next goes to the slot that was checked
        // above and not to the one of the other mode.
        mode->setCurrentIndex(0);
        emit mode->activated(0);
        Type(&frame, "key", "abcdefgh");
        Type(&frame, "confirm", "abcdefgh");
        frame.Save();
        QCOMPARE(driver.boxes.size(), 1);
        // Typed text is kept as hexadecimal digits of its bytes: 'a' is 61 and 'h' is 68, so the
        // eight letters become sixteen digits.
        QCOMPARE(Stored().passwords.keys[kKeyDesEcb], std::string("6162636465666768"));
        frame.Apply();
        QVERIFY(!frame.isVisible());
        QCOMPARE(App().current.passwords.keys[kKeyDesEcb], std::string("6162636465666768"));
    }

    // Encrypts one known block in both DES modes, decrypts the result again, and then checks how a
    // key typed as text looks in hexadecimal view.
    void theTestVectorsMatchThePublishedOnes() {
        // The published DES example: key 133457799BBCDFF1, 0123456789ABCDEF -> 85E813540F0AB405.
        for (std::uint8_t code : {std::uint8_t(1), std::uint8_t(2)}) {
            // The factory returns a plain pointer, owned here. Deleting the dialog at the end of
            // the round also takes it out of the window's children, so the window does not delete
            // it a second time.
            std::unique_ptr<QDialog> dialog(
                MakeTestVectorDialog(run_->program->window.get(), code));
            dialog->show();
            auto* plain = dialog->findChild<QPlainTextEdit*>("plain");
            auto* cipher = dialog->findChild<QPlainTextEdit*>("cipher");
            plain->setPlainText("0123456789ABCDEF");
            Type(dialog.get(), "key", "133457799BBCDFF1");
            Click(dialog.get(), "encrypt");
            const QString out = cipher->toPlainText();
            // The dialog works on a full buffer: 2048 digits are 1024 bytes, or 128 blocks of 8
            // bytes. The 16 digits entered fill the first block and the rest is encrypted as
            // zeros.
            QCOMPARE(out.size(), 2048);
            QCOMPARE(out.left(16), QString("85E813540F0AB405")); // zero IV: CBC starts as ECB
            // Digits 16 to 31 are the second block and 32 to 47 the third. Both encrypt zeros, so
            // they are equal in ECB; CBC mixes the previous cipher block into each one, so there
            // they differ.
            if (code == 1) // ECB: every later block is the same encryption of zeros
                QCOMPARE(out.mid(16, 16), out.mid(32, 16));
            else
                QVERIFY(out.mid(16, 16) != out.mid(32, 16));
            // Emptied first, so that the text compared below must come from the decryption and
            // cannot be left over from the input.
            plain->clear();
            Click(dialog.get(), "decrypt");
            QCOMPARE(plain->toPlainText(), QString("0123456789ABCDEF") + QString(2032, '0'));
        }
        // A short key typed as text shows its missing bytes as '0' digits in hexadecimal view.
        std::unique_ptr<QDialog> dialog(MakeTestVectorDialog(run_->program->window.get(), 8));
        dialog->findChild<QRadioButton*>("keyViewAscii")->click();
        Type(dialog.get(), "key", "ab");
        dialog->findChild<QRadioButton*>("keyViewHex")->click();
        // Two letters give four digits and 108 zeros follow, 112 digits in all, which is a key of
        // 56 bytes.
        QCOMPARE(dialog->findChild<QLineEdit*>("key")->text(), QString("6162") + QString(108, '0'));
    }

    // Stores a cipher key under the present login password, tries a change with a wrong old
    // password, then a right one. Afterwards the stored key must still be readable and the login
    // check must accept the new password only.
    void aPasswordChangeReprotectsAndTheOldPasswordNoLongerLogsIn() {
        // 112 hexadecimal digits stand for 56 bytes. The key is stored before the change, so there
        // is something that has to be protected anew.
        const std::string key(112, 'B');
        QVERIFY(StoreKey(*run_->program->host, key, App().loginKey, 9, App().current.passwords));
        GuiHost host;
        SettingsFrame frame(LoginSettingsFrame(), host, run_->program->window.get());
        frame.show();
        ModalDriver driver;
        Type(&frame, "oldPassword", "wrong");
        Type(&frame, "newPassword", "n3w pass");
        Type(&frame, "confirmation", "n3w pass");
        Click(&frame, "change");
        QTRY_COMPARE(driver.boxes, QStringList{"Wrong Login Key"});
        // The refused change must leave the login key alone; it still matches "secret", the
        // password this program home logs in with.
        QCOMPARE(App().loginKey, LoginKeyFromPassword("secret"));
        // The three fields are filled in again in full, so the second attempt does not depend on
        // what the refused one left in them.
        Type(&frame, "oldPassword", "secret");
        Type(&frame, "newPassword", "n3w pass");
        Type(&frame, "confirmation", "n3w pass");
        Click(&frame, "change");
        QTRY_COMPARE(driver.boxes.size(), 2);
        QCOMPARE(driver.boxes[1], QString("Login key change successfully"));
        QCOMPARE(App().loginKey, LoginKeyFromPassword("n3w pass"));
        QVERIFY(frame.findChild<QLineEdit*>("newPassword")->text().isEmpty());

        // Read from the host's store and not from App(), because a later login is checked against
        // the stored value.
        const std::optional<std::string> check = ReadStoredLoginCheck(*run_->program->host);
        QVERIFY(check);
        QVERIFY(!IsLoginKey(LoginKeyFromPassword("secret"), *check));
        QVERIFY(IsLoginKey(LoginKeyFromPassword("n3w pass"), *check));
        QCOMPARE(Stored().passwords.keys[kKeyBfCbc], key); // opens under the new password
    }

    // Takes one frame through creations that are refused, succeed, are declined, fail and are
    // aborted. After each, the size of the file on disk and the current key file shown in the
    // frame tell whether the outcome was right.
    void aKeyFileIsCreatedWholeOrNotAtAll() {
        GuiHost host;
        SettingsFrame frame(KeyFileSettingsFrame(), host, run_->program->window.get());
        frame.show();
        const QString data = run_->At("data.bin");
        QFile out(data);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(100, 'd'));
        out.close();
        const QString keys = run_->At("new.key");
        Type(&frame, "newFile", keys);
        Type(&frame, "dataFile", data);
        Type(&frame, "generatorKey", "key");
        Type(&frame, "generatorIv", "iv");
        ModalDriver driver;
        // The two values lie just outside the allowed range of 1 to 100000000, one on either side,
        // and lead to different messages.
        for (const char* count : {"0", "100000001"}) {
            Type(&frame, "count", count);
            Click(&frame, "create");
        }
        QTRY_COMPARE(driver.boxes,
                     (QStringList{"You need to give a valid number (1-100000000) of 8 byte keys !",
                                  "Maximal number of 8 byte keys: 100000000"}));
        Type(&frame, "count", "2500");
        {
            Watchdog watch("creating 2500 keys");
            Click(&frame, "create");
        }
        // 2500 keys of 8 bytes are 20000 bytes. This size is the mark for the checks below: a
        // replaced file would have 8000 bytes from 1000 keys.
        QCOMPARE(QFileInfo(keys).size(), 20000);
        QCOMPARE(frame.findChild<QLineEdit*>("current")->text(), keys);
        QCOMPARE(frame.findChild<QLabel*>("keys")->text(), QString("2500"));

        // A name typed over an existing key file is asked about, No by default: Enter keeps it.
        QVERIFY(QFile::remove(data));
        Type(&frame, "count", "1000");
        QString asked;
        // The label texts are gathered into a variable of the test and checked outside: a failing
        // check inside the function would return from the function only, not from the test.
        driver.actions.push_back([&asked](QWidget* question) {
            for (QLabel* l : question->findChildren<QLabel*>())
                asked += l->text();
            QTest::keyClick(question, Qt::Key_Return);
        });
        Click(&frame, "create");
        // An empty queue proves that the question really appeared. If no dialog had opened, the
        // function would still be waiting there.
        QVERIFY(driver.actions.empty());
        QVERIFY2(asked.contains(keys + " exists. Replace it?"), qPrintable(asked));
        QCOMPARE(QFileInfo(keys).size(), 20000);

        // Yes goes on. A data file that is gone: the message, and the key file of before stays
        // whole.
        driver.actions.push_back([](QWidget* question) { Click(question, "yes"); });
        QStringList creationMenu;
        driver.actions.push_back([&creationMenu](QWidget* creation) {
            // The abort button turns into OK once the creation has ended. Waiting for that text
            // keeps the click from aborting a creation that is still running.
            QTRY_COMPARE(creation->findChild<QPushButton*>("abort")->text(), QString("OK"));
            creationMenu = ChooseInContextMenu(creation, QString());
            Click(creation, "abort");
        });
        {
            Watchdog watch("a failed creation");
            Click(&frame, "create");
        }
        QCOMPARE(driver.boxes.size(), 3);
        QVERIFY(driver.boxes[2].contains(data));
        QCOMPARE(QFileInfo(keys).size(), 20000);
        QCOMPARE(creationMenu, (QStringList{"Abort", "About", "Help"}));

        // An abort keeps the whole thousands written so far; the new file is not taken.
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(100, 'd'));
        out.close();
        const QString aborted = run_->At("aborted.key");
        Type(&frame, "newFile", aborted);
        // The largest allowed count, 800000000 bytes of keys, so that the creation is still
        // running when the timer presses Abort.
        Type(&frame, "count", "100000000");
        driver.actions.push_back([](QWidget* creation) {
            // The creation runs inside the dialog's own loop: watch it from a timer there.
            auto* poll = new QTimer(creation);
            QObject::connect(poll, &QTimer::timeout, creation, [creation, poll] {
                auto* button = creation->findChild<QPushButton*>("abort");
                // The same button has two jobs. While keys are being made a click aborts, here
                // once 3000 have been counted; when a later tick finds OK, the creation has ended
                // and the click closes the dialog.
                if (button->text() == "OK") {
                    poll->stop();
                    button->click();
                } else if (creation->findChild<QLabel*>("created")->text().toInt() >= 3000) {
                    button->click();
                }
            });
            poll->start(5);
        });
        {
            Watchdog watch("an aborted creation");
            Click(&frame, "create");
        }
        QCOMPARE(driver.boxes.size(), 3); // no message for an abort
        // At least 3000 keys of 8 bytes had been made when Abort was pressed, hence 24000 bytes;
        // whole thousands of keys mean a multiple of 8000.
        QVERIFY(QFileInfo(aborted).size() >= 24000);
        QCOMPARE(QFileInfo(aborted).size() % 8000, 0);
        QCOMPARE(frame.findChild<QLineEdit*>("current")->text(), keys);

        frame.Apply(); // the key file dialog closes on Apply
        QVERIFY(!frame.isVisible());
        // The key file applied is the one created completely, not the aborted one that was named
        // last.
        QCOMPARE(App().current.general.keyFile, keys.toStdString());
    }

    // Opens the chooser twice on the same file, for keys of 56 and of 8 bytes. The first visit is
    // cancelled and must return nothing, the second types numbers and returns the chosen key.
    void aKeyIsTakenFromAKeyFileByItsNumber() {
        // 100 keys whose bytes count up, so key k of length n starts with byte (k - 1) * n.
        const QString path = run_->At("counting.key");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The byte values start again at 0 after 255. The keys looked at below lie within the
        // first 72 bytes, so they are not touched by that.
        for (int i = 0; i < 800; ++i)
            file.putChar(char(i & 0xFF));
        file.close();
        App().current.general.keyFile = path.toStdString();
        ModalDriver driver;
        QString counts;
        driver.actions.push_back([&counts](QWidget* d) {
            counts = d->findChild<QLabel*>("count")->text();
            Click(d, "ok"); // no number chosen: OK is disabled and does nothing
            // The rejection runs from the dialog's event loop after this function has returned,
            // and with the dialog as context it is dropped should the dialog be gone by then.
            QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->reject(); });
        });
        QVERIFY(!ChooseKeyFileKey(run_->program->window.get(), 9, 56));
        // 800 bytes hold 14 whole keys of 56 bytes; the 16 bytes left over do not count as a key.
        QCOMPARE(counts, QString("14"));
        driver.actions.push_back([](QWidget* d) {
            auto* number = d->findChild<QLineEdit*>("number");
            auto* ok = d->findChild<QPushButton*>("ok");
            QCOMPARE(d->findChild<QLabel*>("count")->text(), QString("100"));
            // Key 3 starts at byte (3 - 1) * 8 = 16, which is 10 in hexadecimal.
            QTest::keyClicks(number, "3");
            QCOMPARE(d->findChild<QPlainTextEdit*>("key")->toPlainText(),
                     QString("1011121314151617"));
            QTest::keyClicks(number, "0"); // 30 is a key too
            QCOMPARE(number->text(), QString("30"));
            QTest::keyClicks(number, "1"); // 301 is not: the chosen number comes back
            QCOMPARE(number->text(), QString("30"));
            number->clear();
            QTest::keyClicks(number, "0"); // 0 clears the choice
            QVERIFY(number->text().isEmpty() && !ok->isEnabled());
            // Key 9 starts at byte 64, hexadecimal 40, the character '@'. Its eight bytes are
            // printable, so the text view that follows can be compared as well.
            QTest::keyClicks(number, "9");
            QVERIFY(ChooseInContextMenu(d, "&Ascii View").contains("C&ompute Hash"));
            QCOMPARE(d->findChild<QPlainTextEdit*>("key")->toPlainText(), QString("@ABCDEFG"));
            ChooseInContextMenu(d, "&Hex View");
            ok->click();
        });
        const std::optional<SecretString> chosen =
            ChooseKeyFileKey(run_->program->window.get(), 1, 8);
        QVERIFY(chosen);
        QCOMPARE(std::string(chosen->view()), std::string("4041424344454647"));
        // Taking a key from the file must not change which key file is set.
        QCOMPARE(App().current.general.keyFile, path.toStdString());
    }

    // Shows the pages of the six settings dialogs one by one and checks that the frame lies within
    // the usable screen area and is not smaller than its layout needs. With VAULTINE_SCREENSHOTS
    // set to a folder, pictures are saved there too.
    void everyPageFitsTheScreenAndShowsWell() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        // names and frames belong together by index, and the loop below runs to a fixed 6. A
        // dialog added here needs an entry in both and a higher bound.
        const char* names[] = {"encryption-settings",
                               "decryption-settings",
                               "wipe-settings",
                               "login-password",
                               "key-file",
                               "log-viewer"};
        const DialogTable* frames[] = {&EncryptionSettingsFrame(), &DecryptionSettingsFrame(),
                                       &WipeSettingsFrame(),       &LoginSettingsFrame(),
                                       &KeyFileSettingsFrame(),    &LogViewerFrame()};
        for (int f = 0; f < 6; ++f) {
            GuiHost host;
            SettingsFrame frame(*frames[f], host, run_->program->window.get());
            frame.show();
            for (int tab = 0; tab < frame.tabBar()->count(); ++tab) {
                frame.SelectTab(tab, false);
                // Gives the page time to be laid out and painted before it is measured: 20 ms on
                // the offscreen platform, 200 ms where a real window system takes part.
                QTest::qWait(QGuiApplication::platformName() == "offscreen" ? 20 : 200);
                const QSize needed = frame.layout()->minimumSize();
                QVERIFY2(room.contains(frame.frameGeometry()) && frame.width() >= needed.width() &&
                             frame.height() >= needed.height(),
                         names[f]);
                // The file name is made of the dialog, the tab index and the pixel ratio, for
                // example wipe-settings-0-1x.png, so runs at different scales do not overwrite one
                // another.
                if (!folder.isEmpty())
                    QVERIFY(frame.grab().save(QString("%1/%2-%3-%4x.png")
                                                  .arg(QString(folder), names[f])
                                                  .arg(tab)
                                                  .arg(frame.devicePixelRatioF())));
            }
        }
        std::unique_ptr<QDialog> vectors(MakeTestVectorDialog(run_->program->window.get(), 9));
        vectors->show();
        QTest::qWait(QGuiApplication::platformName() == "offscreen" ? 20 : 200);
        QVERIFY(room.contains(vectors->frameGeometry()));
        QVERIFY(vectors->width() >= vectors->layout()->minimumSize().width());
        if (!folder.isEmpty())
            QVERIFY(vectors->grab().save(QString("%1/test-vectors-%2x.png")
                                             .arg(QString(folder))
                                             .arg(vectors->devicePixelRatioF())));
    }

    // Reaches the second tab by its shortcut, replaces six text fields, and checks that Save()
    // brings them both to App().current and to the store.
    void theGeneralPageEditsThePortsOwnValues() {
        GuiHost host;
        SettingsFrame frame(LogViewerFrame(), host, run_->program->window.get());
        frame.show();
        frame.activateWindow();
        // A shortcut is only matched in the active window, so Alt+G is sent once the window system
        // has made the frame active.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_G, Qt::AltModifier);
        QCOMPARE(frame.tabBar()->currentIndex(), 1);
        // Ties the object name of a control to its field in GeneralSettings through a member
        // pointer, so the loops can compare control, current value and stored value from one
        // table.
        const struct {
            const char* value;
            std::string GeneralSettings::*field;
            const char* typed;
        } fields[] = {
            {"Mail Program", &GeneralSettings::mailProgram, "/usr/local/bin/msmtp"},
            {"Mail Sender", &GeneralSettings::mailSender, "me@example.org"},
            {"Update Server", &GeneralSettings::updateServer, "https://updates.example.org"},
            {"Home Page", &GeneralSettings::homePage, "https://example.org/"},
            {"Order Address", &GeneralSettings::orderAddress, "buy@example.org"},
            {"Report Address", &GeneralSettings::reportAddress, "bugs@example.org"},
        };
        for (const auto& f : fields) {
            auto* edit = frame.findChild<QLineEdit*>(f.value);
            QVERIFY2(edit, f.value);
            QCOMPARE(edit->text().toStdString(), App().current.general.*f.field);
            // The old text is selected so that the typed keys replace it; otherwise they would be
            // added to it and the comparisons after Save() would fail.
            edit->selectAll();
            QTest::keyClicks(edit, f.typed);
        }
        frame.Save();
        const Settings stored = Stored();
        for (const auto& f : fields) {
            QCOMPARE(App().current.general.*f.field, std::string(f.typed));
            QCOMPARE(stored.general.*f.field, std::string(f.typed));
        }
        frame.Defaults();
        QCOMPARE(frame.findChild<QLineEdit*>("Mail Program")->text(),
                 QString::fromStdString(App().defaults.general.mailProgram));
    }

    // Checks the keys of the tab strip: arrows and Ctrl+Tab go round at both ends, Down enters the
    // page and Up goes to the Apply button.
    void theTabStripsKeysGoRoundAndIntoThePage() {
        GuiHost host;
        SettingsFrame frame(EncryptionSettingsFrame(), host, run_->program->window.get());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.activateWindow();
        QTabBar* tabs = frame.tabBar();
        const int last = tabs->count() - 1;
        // The table uses tab 2 as a start and as a target, so the dialog needs at least three tabs
        // for its rows to make sense.
        QVERIFY(last >= 2);
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            // The index before the key and the one expected after it. Going right from the last
            // tab leads to 0, and going left from 0 leads to the last. Shift with Tab arrives in
            // Qt as Key_Backtab, hence its own rows.
            int from, to;
        } steps[] = {
            {Qt::Key_Right, Qt::NoModifier, 0, 1},
            {Qt::Key_Right, Qt::NoModifier, last, 0},
            {Qt::Key_Tab, Qt::ControlModifier, 1, 2},
            {Qt::Key_Tab, Qt::ControlModifier, last, 0},
            {Qt::Key_Left, Qt::NoModifier, 0, last},
            {Qt::Key_Left, Qt::NoModifier, 2, 1},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, last},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1, 0},
        };
        for (const auto& s : steps) {
            // Sets the starting tab anew for each row, so a row does not depend on where the one
            // before it ended.
            tabs->setCurrentIndex(s.from);
            tabs->setFocus();
            QTest::keyClick(tabs, s.key, s.modifiers);
            QCOMPARE(tabs->currentIndex(), s.to);
        }
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Down);
        QVERIFY(frame.page()->isAncestorOf(QApplication::focusWidget()));
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), frame.findChild<QPushButton*>("apply"));
    }

    // Turns on Wipe Hard Links in the three dialogs in turn and checks that each one sets the
    // field of its own job, in App().current and in the store.
    void eachJobsOptionsPageSetsItsWipeHardLinks() {
        const struct {
            const DialogTable& table;
            // A function and not a copied number: it returns a reference into App().current, so
            // the same entry gives the old value before Save() and the new one after it.
            std::function<std::uint32_t&()> value;
        } cases[] = {
            {EncryptionSettingsFrame(),
             []() -> std::uint32_t& { return App().current.encryption.wipeHardLinks; }},
            {DecryptionSettingsFrame(),
             []() -> std::uint32_t& { return App().current.decryption.wipeHardLinks; }},
            {WipeSettingsFrame(),
             []() -> std::uint32_t& { return App().current.wipe.wipeHardLinks; }},
        };
        for (const auto& c : cases) {
            QCOMPARE(c.value(), 0U); // off unless chosen
            GuiHost host;
            SettingsFrame frame(c.table, host, run_->program->window.get());
            frame.show();
            // In the key jobs the wipe options count when the job wipes on success.
            if (auto* wipeOn = frame.findChild<QCheckBox*>("Wipe On Success"))
                if (!wipeOn->isChecked())
                    wipeOn->click();
            auto* box = frame.findChild<QCheckBox*>("Wipe Hard Links");
            QVERIFY(box);
            QVERIFY(box->isEnabled());
            QVERIFY(!box->isChecked());
            box->click();
            frame.Save();
            QCOMPARE(c.value(), 1U);
        }
        // Read once after the three frames are done, which also shows that a later Save() did not
        // undo what an earlier one had stored.
        const Settings stored = Stored();
        QCOMPARE(stored.encryption.wipeHardLinks, 1U);
        QCOMPARE(stored.decryption.wipeHardLinks, 1U);
        QCOMPARE(stored.wipe.wipeHardLinks, 1U);
    }

    // Runs each settings dialog as the program does and opens the folder chooser of its Add Folder
    // field twice, by the button and by the page's menu. Both must carry the caption of that job.
    void eachSettingsDialogBrowsesItsOwnAddFolder() {
        const struct {
            void (*run)(QWidget*);
            const char* caption;
        } cases[] = {
            {RunEncryptionSettings, "Browse for your default Encryption add folder"},
            {RunDecryptionSettings, "Browse for your default Decryption add folder"},
            {RunWipeSettings, "Browse for your default Wipe add folder"},
        };
        for (const auto& c : cases) {
            // A value that none of the three dialogs stands for, set before and compared after the
            // run, so a dialog that changed it and did not put it back would be noticed.
            App().wizardKind = WizardKind::Mail; // whatever ran before
            ModalDriver driver;
            QString byButton, byMenu;
            QStringList menuEntries;
            // Handles the settings dialog itself. The folder choosers open while this function is
            // still running, so the driver takes the next two entries of the queue in the middle
            // of it.
            driver.actions.push_back([&menuEntries](QWidget* d) {
                auto* frame = As<SettingsFrame>(d);
                QLineEdit* edit = nullptr;
                // The field's tab differs or may move, so the tabs are gone through until the
                // field is found; the loop ends at the first hit and leaves that page in view.
                for (int i = 0; i < frame->tabBar()->count() && !edit; ++i) {
                    frame->SelectTab(i, false);
                    QApplication::processEvents();
                    edit = frame->findChild<QLineEdit*>("Add Folder");
                }
                QVERIFY(edit);
                // The Browse of the field's row.
                QPushButton* browse = nullptr;
                // Several buttons can share the name "browse", so the one whose centre is nearest
                // in height to that of the field is taken. Global coordinates make the heights
                // comparable even between widgets with different parents.
                const int y = edit->mapToGlobal(edit->rect().center()).y();
                for (QPushButton* b : frame->findChildren<QPushButton*>("browse"))
                    if (!browse ||
                        std::abs(b->mapToGlobal(b->rect().center()).y() - y) <
                            std::abs(browse->mapToGlobal(browse->rect().center()).y() - y))
                        browse = b;
                QVERIFY(browse);
                browse->click();
                // The page's menu has the same Browse, named after what it chooses.
                menuEntries = ChooseInContextMenu(frame->page(), "Add Folder");
                frame->reject();
            });
            // The order has to match the function above, which presses the button first and uses
            // the menu second; swapped, the captions would land in the wrong variables.
            for (QString* caption : {&byButton, &byMenu})
                driver.actions.push_back([caption](QWidget* d) {
                    *caption = d->windowTitle();
                    // Closing the chooser picks no folder, and lets the waiting click or menu
                    // choice return to the first function.
                    d->close();
                });
            c.run(run_->program->window.get());
            QVERIFY(driver.actions.empty());
            QCOMPARE(byButton, QString(c.caption));
            QCOMPARE(byMenu, QString(c.caption));
            QVERIFY2(menuEntries.contains("List File"), qPrintable(menuEntries.join('|')));
            QCOMPARE(App().wizardKind, WizardKind::Mail);
        }
    }

    // Passes ShowLogFile() an opener that stands in for the desktop. When it returns true nothing
    // else may happen; when it returns false the program's own viewer has to show the file, find
    // text, follow new lines, wait for a missing file, and report one that cannot be read.
    void theLogOpensInTheDesktopsViewerElseInOurOwn() {
        const QString log = run_->At("shown.log");
        // The file object is closed when the function ends, so the lines are on disk by the time
        // the viewer is asked to read them.
        auto write = [&log](const QByteArray& lines, QIODevice::OpenMode mode) {
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly | mode));
            f.write(lines);
        };
        QByteArray lines;
        for (int i = 0; i < 200; ++i)
            lines += QByteArray("line ") + QByteArray::number(i) + "\r\n";
        lines += "the needle is here\r\n";
        write(lines, QIODevice::Truncate);

        // Where the desktop has a viewer, it shows the file and no window of ours opens.
        QList<QUrl> asked;
        ModalDriver driver;
        ShowLogFile(nullptr, log, [&asked](const QUrl& url) {
            asked << url;
            return true;
        });
        QCOMPARE(asked, QList<QUrl>({QUrl::fromLocalFile(log)}));

        // Else our own: the whole file, its end in view; Ctrl+F and Find Next find a text; lines
        // written to the file meanwhile appear, at the end while it follows the end.
        QString shown, found;
        bool endInView = false, endFollowed = false, grew = false;
        driver.actions.push_back([&](QWidget* d) {
            auto* text = d->findChild<QPlainTextEdit*>("text");
            QVERIFY(text->isReadOnly());
            shown = text->toPlainText();
            QScrollBar* bar = text->verticalScrollBar();
            // A scroll bar with nothing to scroll has value and maximum both at 0, so the maximum
            // must be above 0 for this to mean that the end is in view.
            endInView = bar->maximum() > 0 && bar->value() == bar->maximum();
            d->activateWindow();
            QTest::keyClick(d, Qt::Key_F, Qt::ControlModifier);
            QTRY_COMPARE(QApplication::focusWidget(), d->findChild<QLineEdit*>("find"));
            QTest::keyClicks(QApplication::focusWidget(), "needle");
            // Enter in the field finds, and leaves the window open.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(d->isVisible());
            found = text->textCursor().selectedText() + "@" +
                    QString::number(text->textCursor().blockNumber());
            // Following again, a line written now shows at the end.
            d->findChild<QCheckBox*>("follow")->setChecked(true);
            // The second line has no line end yet. The viewer is expected to stop at "of later"
            // and hold back the unfinished part.
            write("a line of later\r\nhalf a li", QIODevice::Append);
            grew =
                QTest::qWaitFor([text] { return text->toPlainText().endsWith("of later"); }, 5000);
            endFollowed = bar->value() == bar->maximum();
            // Escape closes the viewer, which lets ShowLogFile() return. The captured values are
            // checked after that, outside the function.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ShowLogFile(nullptr, log, [](const QUrl&) { return false; });
        QVERIFY(driver.actions.empty());
        QVERIFY(driver.boxes.isEmpty());
        // The viewer shows plain line feeds and no empty last line, so the carriage returns and
        // the final line feed are taken off the expected text.
        QCOMPARE(shown, QString::fromLatin1(lines).remove('\r').chopped(1));
        QVERIFY(endInView);
        QCOMPARE(found, QString("needle@200"));
        QVERIFY(grew);
        QVERIFY(endFollowed);

        // A log that does not exist yet shows empty, and its lines once it is written.
        const QString later = run_->At("later.log");
        QString before, after;
        driver.actions.push_back([&](QWidget* d) {
            auto* text = d->findChild<QPlainTextEdit*>("text");
            before = text->toPlainText();
            // The viewer is already open on the missing file when it is written, so the text can
            // only arrive by the viewer noticing the new file.
            QFile f(later);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("written at exit\r\n");
            f.close();
            QVERIFY(QTest::qWaitFor([text] { return !text->toPlainText().isEmpty(); }, 5000));
            after = text->toPlainText();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ShowLogFile(nullptr, later, [](const QUrl&) { return false; });
        QVERIFY(driver.actions.empty());
        QVERIFY(driver.boxes.isEmpty());
        QCOMPARE(before, QString());
        QCOMPARE(after, QString("written at exit"));

        // One that cannot be read is said, with its name.
        const QString folder = run_->At("a folder.log");
        // A directory exists under that name but cannot be read as a file, which gives a failure
        // that does not depend on file permissions.
        QVERIFY(QDir().mkpath(folder));
        ShowLogFile(nullptr, folder, [](const QUrl&) { return false; });
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes[0].contains("a folder.log"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SettingsTests)
#include "settings_tests.moc"
