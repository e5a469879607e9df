// The mail dialog, the update dialog, the Info forms and the About box's home page, driven as a
// user would: a stand-in mail program stores what it receives, a server on loopback serves the
// update files.
#include "core/config/app_state.h"
#include "core/log/file_log.h"
#include "core/net/address_book.h"
#include "gui/base/about_box.h"
#include "gui/info/info_forms.h"
#include "gui/net/update_dialog.h"
#include "gui/widgets/address_book_dialog.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/mail_dialog.h"
#include "gui_driver.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <sys/stat.h>

using namespace vaultine;
using namespace vaultine::gui;
using namespace vaultine::testing;

namespace {

// The result of open goes unchecked: a file that is missing reads as empty, so a comparison with
// expected contents fails there instead of here.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Python's reading of a stored message: "key\tvalue" lines (tests/support/parse_mail.py).
QMultiMap<QString, QString> Parsed(const QString& message) {
    // The message is read by a separate parser in another language, so a mistake in the program's
    // own encoding cannot cancel itself out in the test.
    QProcess p;
    p.start("python3", {VAULTINE_SOURCE_DIR "/tests/support/parse_mail.py", message});
    p.waitForFinished(30000);
    // A multimap, because a message with two attachments yields two lines with the key
    // "attachment".
    QMultiMap<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        // The piece after the last line feed is empty and carries no field.
        if (line.isEmpty())
            continue;
        // Splits at the first tab only, as a value may hold tabs itself:
        // "attachment\tb.vaulx\t7365636f6e64" gives the key "attachment" and the value
        // "b.vaulx\t7365636f6e64", the name and the contents in hex.
        const qsizetype tab = line.indexOf('\t');
        fields.insert(line.left(tab), line.mid(tab + 1));
    }
    return fields;
}

} // namespace

// Each private slot is one test, run by Qt Test between init() and cleanup() with a program home
// of its own. The tests set up files and settings there, queue their answers to modal windows in a
// ModalDriver before the call that opens them, and then check the boxes it recorded, the stored
// message or the files on disk.
class NetTests : public QObject {
    Q_OBJECT

    std::optional<ProgramHome> home_;

    // Valid between init() and cleanup() only, as home_ is empty outside them. The same goes for
    // Window(), whose pointer stays owned by the program.
    QString At(const char* name) const { return home_->At(name); }
    QWidget* Window() const { return home_->program->window.get(); }

    // A stand-in mail program that stores its arguments and the message beside itself and ends
    // with `status` after writing `said` to its standard error.
    QString StandIn(int status = 0, const QString& said = QString()) {
        // The script derives its output names from $0, so the arguments land in "sendmail.args"
        // and the message in "sendmail.message" in the same folder. Tests find both by appending
        // to the returned path.
        const QString path = At("sendmail");
        // QString::arg fills %1 with `said` and %2 with `status`, while '%s' is no place marker
        // and reaches the shell untouched. `said` becomes a printf format inside single quotes, so
        // it must hold neither a single quote nor a percent sign. The message is stored before the
        // exit, even when the status states a failure.
        Write(path, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.message\"\n"
                            "printf '%1' >&2\nexit %2\n")
                        .arg(said)
                        .arg(status)
                        .toUtf8());
        ::chmod(path.toLocal8Bit().constData(), 0700);
        QFile::remove(path + ".message");
        App().current.general.mailProgram = path.toStdString();
        return path;
    }

  private slots:
    void init() { home_.emplace(); }
    void cleanup() {
        // Several tests compare the whole mail list, so no entry may be carried into the next one.
        // It is emptied while the program home still exists.
        FreeFileList(MailList());
        home_.reset();
    }

    void theMailListKeepsEveryOutputOnceInPathOrder() {
        Write(At("b.vaulx"), "bbb");
        Write(At("a.vaulx"), "a");
        // The second call offers a.vaulx again and a file that was never written. Neither adds an
        // entry: the first is already listed, the second does not exist.
        AddToMailList({At("b.vaulx").toStdString(), At("a.vaulx").toStdString()});
        AddToMailList({At("a.vaulx").toStdString(), At("gone.vaulx").toStdString()});
        QStringList paths;
        for (const FileListItem& item : MailList())
            paths << QString::fromStdString(item.path);
        QCOMPARE(paths, (QStringList{At("b.vaulx"), At("a.vaulx")})); // the list's own order
    }

    void aDroppedFolderBringsItsFilesAsTheWizardsScanThem() {
        StandIn();
        QDir().mkpath(At("drop/sub"));
        QDir().mkpath(At("drop/.hidden"));
        Write(At("drop/a.txt"), "a");
        Write(At("drop/sub/b.txt"), "b");
        Write(At("drop/.hidden/c.txt"), "c");
        Write(At("single.txt"), "d");
        MailDialog d(Window(), MailList());
        d.show();
        // Emitting the signal stands for the drag and drop itself. The slot runs within the emit,
        // so the scan has to be over when the next line asks.
        emit d.attachments()->dropped({At("drop"), At("single.txt")});
        QVERIFY(!d.scanning());
        QStringList paths;
        for (const FileListItem& item : MailList())
            paths << QString::fromStdString(item.path);
        // Sorted because the order in which a folder is scanned is not what this test is about.
        paths.sort();
        // Hidden folders are passed over, as in the wizards.
        QCOMPARE(paths, (QStringList{At("drop/a.txt"), At("drop/sub/b.txt"), At("single.txt")}));
        // The view may take up the new rows a little later than the list, so the count is polled
        // rather than read once.
        QTRY_COMPARE(d.attachments()->rowCount(), 3);

        // Esc while a big folder is taken in stops the drop, not the dialog; the next drop of it
        // brings the rest.
        QDir().mkpath(At("big"));
        // Enough files for the scan to be still running when the key press below is delivered.
        for (int i = 0; i < 300; ++i)
            Write(At("big") + QString("/f%1.txt").arg(i), "x");
        // A timer of 0 ms fires as soon as events are processed. Nothing does so between here and
        // the emit, so the key press arrives while the drop is handling events during its scan.
        QTimer::singleShot(0, &d, [&d] { QTest::keyClick(&d, Qt::Key_Escape); });
        emit d.attachments()->dropped({At("big")});
        QVERIFY(d.isVisible());
        QVERIFY(!d.scanning());
        // 3 entries from the first drop and 300 files here make 303 in full; fewer shows that the
        // scan really stopped early.
        QVERIFY(MailList().size() < 303);
        // Files taken in before the stop are offered again and must not be listed twice, so the
        // total comes to exactly 303.
        emit d.attachments()->dropped({At("big")});
        QCOMPARE(MailList().size(), std::size_t{303});
    }

    void sendingAsksForARecipientThenSendsWithoutSubject() {
        const QString program = StandIn();
        QByteArray binary;
        // 13 is odd, so i * 13 modulo 256 passes through all 256 byte values before it repeats.
        // The 3000 bytes thus include zero bytes, line ends and bytes above 127, which a faulty
        // attachment encoding would damage.
        for (int i = 0; i < 3000; ++i)
            binary += char(i * 13);
        Write(At("Übersicht März.vaulx"), binary);
        Write(At("b.vaulx"), "second");
        AddToMailList({At("Übersicht März.vaulx").toStdString(), At("b.vaulx").toStdString()});
        // Has to exist before a message box comes up, because OnSend() does not return until its
        // box has been answered.
        ModalDriver driver;
        MailDialog d(Window(), MailList());
        d.show();
        QTRY_COMPARE(d.attachments()->rowCount(), 2);

        // No recipient: 2579, nothing sent, the focus in To.
        QVERIFY(!d.OnSend());
        QTRY_COMPARE(driver.boxes,
                     QStringList{"OnSend() : You must enter at least one recipient."});
        QVERIFY(!QFile::exists(program + ".message"));

        // A name that is neither an address nor in the book stays in its field.
        Type(&d, "toField", "joerg@example.org; nobody known");
        // The display name has to survive in the header, so the cc field below is compared with
        // name and address together.
        Type(&d, "ccField", "Ann Boss <ann@example.org>");
        // Shows up in the message as the "dnt" field checked below.
        d.findChild<QCheckBox*>("receipt")->setChecked(true);
        d.findChild<QPlainTextEdit*>("note")->setPlainText("Grüße");
        QVERIFY(d.OnSend());
        QTRY_COMPARE(driver.boxes.size(), 3);
        QCOMPARE(driver.boxes[1], QString("Something failed"));
        QCOMPARE(driver.boxes[2], QString("Message 'No Subject' sent ! Check the Inbox your "
                                          "Profile belongs to for correct delivery !"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // With -t sendmail takes the recipients from the message's headers, so none appear among
        // the arguments. With -i a line holding a single dot does not end the message.
        QCOMPARE(ReadAll(program + ".args"), QByteArray("-t\n-i\n"));
        const auto fields = Parsed(program + ".message");
        // "No Subject" belongs to the box alone; the message itself must not carry it as a
        // subject.
        QCOMPARE(fields.value("subject"), QString());
        QCOMPARE(fields.value("to"), QString("joerg@example.org"));
        QCOMPARE(fields.value("cc"), QString("Ann Boss <ann@example.org>"));
        QVERIFY(!fields.value("dnt").isEmpty());
        // The doubled backslashes match a literal \n in the parser's output, where line breaks in
        // the note are escaped so that the field stays on one line. The program's own line comes
        // first, then an empty line, then the typed text.
        QVERIFY2(fields.value("note").startsWith("This Message was sent using Vaultine, Version: "
                                                 "1.0.0005\\n\\nGrüße"),
                 qPrintable(fields.value("note")));
        // The exact count rules out an extra part. The two checks after it compare each name and
        // all bytes, in whichever order the attachments come.
        QCOMPARE(fields.values("attachment").size(), 2);
        QVERIFY(fields.values("attachment").contains("Übersicht März.vaulx\t" + binary.toHex()));
        QVERIFY(fields.values("attachment").contains("b.vaulx\t" + QByteArray("second").toHex()));
    }

    void aSubjectWithNonAsciiCharactersArrivesAsTyped() {
        const QString program = StandIn();
        Write(At("x.vaulx"), "x");
        AddToMailList({At("x.vaulx").toStdString()});
        ModalDriver driver;
        MailDialog d(Window(), MailList());
        Type(&d, "toField", "a@example.org");
        Type(&d, "subject", "Schlüssel für Zoë — 鍵");
        // The dialog is never shown here; OnSend() works on the fields alone.
        QVERIFY(d.OnSend());
        QTRY_COMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0], QString("Message 'Schlüssel für Zoë — 鍵' sent ! Check the "
                                          "Inbox your Profile belongs to for correct delivery !"));
        // Read back through the parser, since a header with such characters travels encoded and
        // the raw file would not contain the typed text.
        QCOMPARE(Parsed(program + ".message").value("subject"), QString("Schlüssel für Zoë — 鍵"));
    }

    // A name from the address book that carries a line break cannot add a header.
    void aRecipientWithALineBreakIsRefused() {
        const QString program = StandIn();
        Write(QString::fromStdString(AddressBookPath()),
              "BEGIN:VCARD\r\nFN:Eve\\nBcc: all@example.org\r\nEMAIL:eve@example.org\r\n"
              "END:VCARD\r\n");
        Write(At("x.vaulx"), "x");
        AddToMailList({At("x.vaulx").toStdString()});
        ModalDriver driver;
        MailDialog d(Window(), MailList());
        // Only the address is typed. It is found in the book and brings the stored name along,
        // which is what gets the recipient refused.
        Type(&d, "toField", "eve@example.org");
        QVERIFY(!d.OnSend());
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes[0].contains("holds a line break"), qPrintable(driver.boxes[0]));
        QVERIFY(!QFile::exists(program + ".message"));
    }

    void theMailProgramsFailureAndAVanishedAttachmentKeepTheDialogOpen() {
        StandIn(75, "queue is full");
        Write(At("x.vaulx"), "x");
        Write(At("y.vaulx"), "y");
        AddToMailList({At("x.vaulx").toStdString(), At("y.vaulx").toStdString()});
        ModalDriver driver;
        MailDialog d(Window(), MailList());
        d.show();
        Type(&d, "toField", "a@example.org");
        // The exit status and the text from standard error must both reach the user, as the box is
        // the one place that tells why the mail was not taken.
        QVERIFY(!d.OnSend());
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes[0].startsWith("OnSend() : MAPISendMail() failed with errno 75"),
                 qPrintable(driver.boxes[0]));
        QVERIFY(driver.boxes[0].contains("queue is full"));
        QVERIFY(d.isVisible());

        // Replaces the failing script with one that succeeds and removes the message the first had
        // stored. Whatever goes wrong from here on is due to the attachment.
        const QString program = StandIn();
        // Deleted after it was listed, so the loss can be noticed no earlier than on sending. The
        // whole mail is then held back, not just the missing file.
        QFile::remove(At("y.vaulx"));
        QVERIFY(!d.OnSend());
        QTRY_COMPARE(driver.boxes.size(), 2);
        QVERIFY2(driver.boxes[1].contains("y.vaulx"), qPrintable(driver.boxes[1]));
        QVERIFY(!QFile::exists(program + ".message"));
        QVERIFY(d.isVisible());
    }

    void theAddressBookKeepsEntriesAndChoosesRecipients() {
        StandIn();
        ModalDriver driver;
        MailDialog d(Window(), MailList());
        // Queued before OnToCc(), which opens the address book as a modal window and returns after
        // it has closed.
        driver.actions.push_back([](QWidget* w) {
            Type(w, "bookName", "Ann Boss");
            Type(w, "bookAddress", "ann@example.org");
            Click(w, "bookAdd");
            Type(w, "bookName", "Bad");
            Type(w, "bookAddress", "not an address");
            Click(w, "bookAdd"); // refused with a message
            // Clears the rejected entry so that it no longer stands in the fields when OK is
            // clicked.
            Type(w, "bookName", "");
            Type(w, "bookAddress", "");
            auto* book = static_cast<AddressBookDialog*>(w);
            auto* entries = w->findChild<QTreeWidget*>("entries");
            // Index 0 is Ann Boss, the one entry that was accepted.
            entries->topLevelItem(0)->setSelected(true);
            // The book was opened for To, yet the class given here decides: the recipient arrives
            // as Cc and its name in the Cc field.
            book->Choose(RecipientClass::Cc);
            Click(w, "ok");
        });
        d.OnToCc(RecipientClass::To);
        QCOMPARE(d.recipients(),
                 (std::vector<MailRecipient>{{RecipientClass::Cc, "Ann Boss", "ann@example.org"}}));
        QCOMPARE(d.findChild<QLineEdit*>("ccField")->text(), QString("Ann Boss"));
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes[0].contains("'not an address' is not a valid mail address"));
        // Read from the file, not from the dialog, to show that the good entry was saved and the
        // bad one was not.
        Result<AddressBook> book = ReadAddressBook("test", AddressBookPath());
        QVERIFY(book);
        QCOMPARE(book->size(), 1U);
        // The name typed again resolves through the book.
        Type(&d, "toField", "ann boss");
        Type(&d, "ccField", "");
        // Cancel gives up changes made in the book window. The names typed in the mail dialog were
        // resolved all the same, so the recipient is there afterwards.
        driver.actions.push_back([](QWidget* w) { Click(w, "cancel"); });
        d.OnToCc(RecipientClass::To);
        QCOMPARE(d.recipients(),
                 (std::vector<MailRecipient>{{RecipientClass::To, "Ann Boss", "ann@example.org"}}));
        QCOMPARE(d.findChild<QLineEdit*>("toField")->text(), QString("Ann Boss"));
    }

    void updateStartDownloadAndAbortAnsweredNo() {
        TempDir root;
        std::filesystem::create_directories(root.path() / "products/vaulx/download");
        HttpServer server(VAULTINE_SOURCE_DIR "/tests/support/http_server.py", root.path().string(),
                          root / "requests.log");
        QByteArray payload;
        // The 256 byte pattern shifts by one every 512 bytes: byte 0 is 0, byte 512 is 3584 + 1,
        // which is 1 modulo 256. No two of the 80 blocks are alike, so a lost, repeated or swapped
        // block shows in the comparison.
        for (int i = 0; i < 40 * 1024; ++i)
            payload += char(i * 7 + (i >> 9));
        Write(QString::fromStdString(root / "setup.run"), payload);
        Write(QString::fromStdString(root / "news.txt"), "Neu: Version 1.0.0006\n");
        // Entries counts all six lines, its own included. Version=6 is shown to the user as
        // 1.0.0006. The download goes through /slow/ because the timers below need it to be still
        // running after 300 ms.
        Write(QString::fromStdString(root / "products/vaulx/download/files_u.txt"),
              QString("Entries=6\nLicense=free\nNews=%1\nInst=%2\nVersion=6\nDate=1765843200\n")
                  .arg(QString::fromStdString(server.Url("/news.txt")),
                       QString::fromStdString(server.Url("/slow/setup.run")))
                  .toUtf8());
        App().current.general.updateServer = server.Url();
        App().internetAvailable = true;
        ModalDriver driver;
        UpdateDialog d(Window());
        d.show();
        auto* download = d.findChild<QPushButton*>("download");
        // Nothing can be downloaded before an index has named the file.
        QVERIFY(!download->isEnabled());
        Click(&d, "start");
        QVERIFY(driver.boxes.isEmpty());
        QVERIFY(d.newsFetched());
        QVERIFY(download->isEnabled());
        QCOMPARE(d.findChild<QPlainTextEdit*>("news")->toPlainText(),
                 QString("Neu: Version 1.0.0006\n"));
        QVERIFY(d.findChild<QLabel*>("available")->text().contains("Version: 1.0.0006"));
        // A second start must make do with the index it already has. The request log shows this:
        // its name is found at the same place from the front and from the back, so it occurs once.
        Click(&d, "start");
        const std::string requests = server.Requests();
        QCOMPARE(std::count(requests.begin(), requests.end(), '\n'), 3L);
        QVERIFY(requests.find("files_u.txt") == requests.rfind("files_u.txt"));

        // The download: "&Abort" asks, "&No" goes on; the throughput reads 0 at first.
        const QString target = At("setup.run");
        // Stands in for the file dialog. It answers only if the proposed name is the last part of
        // the address in the index; with another name the empty path would leave the target
        // unwritten.
        d.chooseFile = [&target](QWidget*, const QString& name) {
            return name == "setup.run" ? target : QString();
        };
        QString early;
        // Fires inside the click on "download" below, which does not return until the transfer has
        // ended. The status is copied first, since Abort() opens a question and the text moves on.
        // The captured locals outlive the click.
        QTimer::singleShot(300, &d, [&] {
            early = d.findChild<QLabel*>("status")->text();
            d.Abort();
        });
        QString asked;
        // `asked` stays null unless a window with a label came up, so a non-null value afterwards
        // shows that the abort really put its question.
        driver.actions.push_back([&asked](QWidget* w) {
            asked = w->findChild<QLabel*>() ? w->windowTitle() : QString();
            Click(w, "no");
        });
        Click(&d, "download");
        QVERIFY(!asked.isNull());
        QVERIFY2(early.contains("received at 0 Bytes/Sec"), qPrintable(early));
        QVERIFY(d.downloaded());
        // After "no" the file must be complete and equal byte for byte, so the question has not
        // cost the transfer any data.
        QCOMPARE(ReadAll(target), payload);
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes[0].contains("It has not been run"));
        // The file is saved without the right to execute it, in keeping with the box that says it
        // has not been run.
        QVERIFY(!(QFileInfo(target).permissions() & QFileDevice::ExeOwner));

        // Answered "&Yes": nothing is left and nothing is said.
        QFile::remove(target);
        QTimer::singleShot(300, &d, [&d] { d.Abort(); });
        driver.actions.push_back([](QWidget* w) { Click(w, "yes"); });
        Click(&d, "download");
        QVERIFY(!QFile::exists(target));
        // Still the one box from the first download, so the abort added none.
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(!d.busy());

        // An index that states 5 entries is refused without a message, into the log;
        // "&DownLoad" stays off.
        App().update = {};
        Write(QString::fromStdString(root / "products/vaulx/download/files_u.txt"),
              "Entries=5\nLicense=free\nNews=x\nInst=y\nVersion=6\nDate=1\n");
        UpdateDialog again(Window());
        Click(&again, "start");
        QVERIFY(!again.busy());
        // Gives a box that comes up late the time to do so before the count is compared.
        QTest::qWait(100);
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY(!again.findChild<QPushButton*>("download")->isEnabled());
        QVERIFY(!App().update.read());
        const QByteArray log = ReadAll(QString::fromStdString(App().programLog->workingName));
        // The address in the middle is left out of the comparison because it depends on the server
        // of this run.
        QVERIFY2(log.contains("The update index from '") &&
                     log.contains("' is incomplete or unreadable; no update information was "
                                  "taken.\r\n"),
                 log.constData());
    }

    void theReportFormFillsInTheProgramAndSavesPrintsCopiesAndMails() {
        const QString program = StandIn();
        ModalDriver driver;
        InfoFormDialog d(Window(), InfoForm::Report);
        Type(&d, "summary", "Crash on start");
        d.findChild<QPlainTextEdit*>("description")->setPlainText("It stops.\nEvery time.");
        const QString text = d.Text();
        QVERIFY(text.startsWith("Vaultine Bug and Suggestion Report\n"));
        QVERIFY(text.contains("Program     : Vaultine, Version: 1.0.0005\n"));
        QVERIFY(text.contains("Build date  : " + BuildDate() + "\n"));
        QVERIFY(text.contains("System      : Linux "));
        // Further lines are indented by 14 blanks, the width of "Description : " (11 letters and 3
        // more characters), so the text stays in its column.
        QVERIFY(text.contains("Description : It stops.\n              Every time.\n"));
        QCOMPARE(d.findChild<QPlainTextEdit*>("preview")->toPlainText(), text);

        d.chooseFile = [this](QWidget*) { return At("report.txt"); };
        d.Save();
        QCOMPARE(QString::fromUtf8(ReadAll(At("report.txt"))), text);
        // Takes the place of the printer dialog: the output goes to a PDF file, and returning true
        // lets the printing go ahead.
        d.setUpPrinter = [this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(At("report.pdf"));
            return true;
        };
        d.Print();
        QVERIFY(ReadAll(At("report.pdf")).startsWith("%PDF"));
        d.Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        QString to, subject;
        // The recipient and subject are read while the mail dialog is open, as it is gone when
        // Mail() returns.
        driver.actions.push_back([&](QWidget* w) {
            to = w->findChild<QLineEdit*>("toField")->text();
            subject = w->findChild<QLineEdit*>("subject")->text();
            Click(w, "send");
        });
        d.Mail();
        QCOMPARE(to, QString("support@example.com"));
        QCOMPARE(subject, QString("Bug and Suggestion Report"));
        QTRY_COMPARE(driver.boxes.size(), 1);
        const auto fields = Parsed(program + ".message");
        QVERIFY(fields.value("note").contains("Crash on start"));
        // The report travels in the note itself and brings no file along.
        QVERIFY(fields.values("attachment").isEmpty());
    }

    void theOrderFormHasNoFaxAndItsTextFollowsTheFields() {
        InfoFormDialog d(Window(), InfoForm::Order);
        Type(&d, "name", "Ann Boss");
        d.findChild<QSpinBox*>("licences")->setValue(3);
        // Text() is asked anew after the changes and has to reflect the fields as they now stand.
        QVERIFY(d.Text().contains("Name     : Ann Boss\n"));
        QVERIFY(d.Text().contains("Licences : 3\n"));
        for (QPushButton* b : d.findChildren<QPushButton*>())
            QVERIFY(!b->text().contains("fax", Qt::CaseInsensitive));
    }

    void theHomePageSaysWhenItCannotBeOpened() {
        App().current.general.homePage = "ftp://example.com/";
        ModalDriver driver;
        driver.actions.push_back([](QWidget* about) { Click(about, "www"); });
        // The click on "www" leaves the About box open, and ShowAboutBox() does not return before
        // it is closed. The timer closes whichever dialog is modal after 3 seconds; without it the
        // test would hang.
        QTimer::singleShot(3000, [] {
            if (QWidget* about = QApplication::activeModalWidget())
                if (auto* d = qobject_cast<QDialog*>(about))
                    d->accept();
        });
        ShowAboutBox(Window());
        QCOMPARE(driver.boxes, QStringList{"No program is set up to show ftp://example.com/."});
    }

    // Each window lies wholly on the screen with room for its contents (run at doubled scale on a
    // small screen and with large fonts by ctest).
    void everyWindowFitsTheScreen() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // Shows the window and compares its frame, title bar included, with the part of the screen
        // that panels leave free. The size must also reach the layout's minimum, or contents would
        // be cut off.
        auto fits = [&room](QWidget* w) {
            w->show();
            // The frame's size and place are settled after show() has returned, once events have
            // been handled.
            QTest::qWait(20);
            const QRect frame = w->frameGeometry();
            // Without a layout the needed size is -1 by -1, so just the position on the screen
            // counts.
            const QSize needed = w->layout() ? w->layout()->minimumSize() : QSize();
            const bool ok = room.contains(frame) && w->width() >= needed.width() &&
                            w->height() >= needed.height();
            if (!ok)
                qWarning("does not fit: %s %dx%d (needs %dx%d) in %dx%d",
                         qPrintable(w->windowTitle()), frame.width(), frame.height(),
                         needed.width(), needed.height(), room.width(), room.height());
            return ok;
        };
        MailDialog mail(Window(), MailList());
        QVERIFY(fits(&mail));
        AddressBook book;
        GuiHost host;
        AddressBookDialog addresses(&mail, host, book, {}, RecipientClass::To);
        QVERIFY(fits(&addresses));
        UpdateDialog update(Window());
        QVERIFY(fits(&update));
        InfoFormDialog order(Window(), InfoForm::Order);
        QVERIFY(fits(&order));
        InfoFormDialog report(Window(), InfoForm::Report);
        QVERIFY(fits(&report));
    }

    void screenshotsOfTheDialogs() {
        const QByteArray folder = qgetenv("VAULTINE_SCREENSHOTS");
        // QSKIP leaves the test and reports it as skipped, so an ordinary run writes no pictures.
        if (folder.isEmpty())
            QSKIP("set VAULTINE_SCREENSHOTS to a folder to keep screenshots");
        StandIn();
        Write(At("Quarterly report.pdf.vaulx"), QByteArray(123456, 'x'));
        Write(At("Contracts 2026.vaulx"), QByteArray(45678, 'y'));
        AddToMailList({At("Quarterly report.pdf.vaulx").toStdString(),
                       At("Contracts 2026.vaulx").toStdString()});
        // A failed save leaves just this lambda; the test is marked as failed and the remaining
        // pictures are still taken.
        auto shot = [&](QWidget* w, const char* name) {
            w->show();
            QTest::qWait(200);
            // The scale becomes part of the name, such as mail-1x.png and mail-2x.png, so runs at
            // different scales can share a folder.
            const QString scale = QStringLiteral("%1x").arg(w->devicePixelRatioF());
            QVERIFY(w->grab().save(QString("%1/%2-%3.png").arg(QString(folder), name, scale)));
        };
        {
            // Each block destroys its dialogs at its end, so one picture's windows are gone before
            // the next is taken.
            MailDialog d(Window(), MailList());
            Type(&d, "toField", "Ann Boss; joerg@example.org");
            Type(&d, "subject", "The contracts, encrypted");
            d.findChild<QPlainTextEdit*>("note")->setPlainText("The key follows by phone.");
            shot(&d, "mail");
            AddressBook book{{"Ann Boss", "ann@example.org"}, {"Jörg Meyer", "joerg@example.org"}};
            GuiHost host;
            AddressBookDialog a(&d, host, book,
                                {{RecipientClass::To, "Ann Boss", "ann@example.org"}},
                                RecipientClass::To);
            shot(&a, "address-book");
        }
        {
            UpdateDialog d(Window());
            d.findChild<QPlainTextEdit*>("news")->setPlainText(
                "Version 1.0.0006 is out: faster listing of large containers.");
            shot(&d, "update");
        }
        {
            InfoFormDialog d(Window(), InfoForm::Order);
            Type(&d, "name", "Ann Boss");
            Type(&d, "company", "Boss & Partners");
            Type(&d, "email", "ann@example.org");
            shot(&d, "order-form");
        }
        {
            InfoFormDialog d(Window(), InfoForm::Report);
            Type(&d, "summary", "The list view forgets its sort order");
            shot(&d, "report-form");
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(NetTests)
#include "net_tests.moc"
