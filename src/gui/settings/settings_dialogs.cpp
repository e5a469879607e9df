// The pages of the settings dialogs and of the log viewer, as tables of their controls and the
// order in which Save stores their values.
#include "core/config/app_state.h"
#include "core/config/settings_schema.h"
#include "core/log/file_log.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/settings/log_window.h"
#include "gui/settings/settings_frame.h"
#include "gui/settings/settings_pages.h"

#include <QFile>
#include <QFontDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <optional>

namespace vaultine::gui {

namespace {

using C = PageControl;

// Picks the variant that WipeOptions and WipeOptionsOrder build. A page must take its controls and
// its order for the same job, because the two functions leave out or spell some value names
// differently from job to job.
enum class Job { Encryption, Decryption, Wipe };

// The options pages of the three jobs, which differ only in their texts and the two boxes of
// the jobs that take a key.
std::vector<PageControl> WipeOptions(Job job) {
    // True for Encryption as well as Decryption; only Wipe gets the other set of texts and the
    // "Wipe SubFolder" spelling.
    const bool afterDecryption = job != Job::Wipe; // the texts of the key jobs' pages
    // The entries are positional: kind, text, name of the value, then the combo's parts, the bit,
    // and the least and greatest number. A 0 in the middle only fills a place that the kind does
    // not use.
    std::vector<PageControl> controls{
        {C::Combo, text::kStrLogLevelLabel, "Logging Level", text::kStrComboLogLevel},
        {C::Combo, text::kStrThreadPriorityLabel, "Thread Level", text::kStrComboThreadLevel},
        {C::Check, text::kStrConfirmCancelBox, "Confirm Cancel"},
    };
    // Stays empty for Job::Wipe. SettingsPage::Refresh skips a control whose enabledBy is empty,
    // so on that page the wipe controls stay enabled.
    std::string_view wipeOn;
    if (job != Job::Wipe) {
        controls.push_back({C::Check, text::kStrConfirmKeyBox, "Confirm Password"});
        controls.push_back(
            {C::Check,
             job == Job::Encryption ? text::kStrWipeAfterEncryption : text::kStrWipeAfterDecryption,
             "Wipe On Success"});
        // The box just added governs the wipe controls of the key jobs: they are greyed while its
        // value is 0. The view points at a string literal, so it stays valid after this function
        // returns.
        wipeOn = "Wipe On Success";
    }
    // The three Bit boxes share the one number "Attributes Wipe", each owning a bit of it:
    // read-only and system files ticked without hidden ones make 1 + 4 = 5. The boxes need
    // different bits, or ticking one would tick another.
    const std::vector<PageControl> wipe{
        {C::Spin, afterDecryption ? text::kStrWipePassesLabel : text::kStrWipePassesColon,
         "Wipe Passes", 0, 0, 1, 10},
        {C::Check, text::kStrZerosOnLastPassBox, "Write Zeros at last Pass"},
        {C::Check, afterDecryption ? text::kStrConfirmEachItemBox : text::kStrConfirmEachItemWiping,
         "Confirm Wipe"},
        // Off: a file with more names than one is left alone, since wiping it would destroy the
        // data under all of them.
        {C::Check, text::kStrWipeHardLinksBox, "Wipe Hard Links"},
        {C::Heading, text::kStrDoNotWipeOut},
        {C::Check, afterDecryption ? text::kStrEmptySubfolderBox : text::kStrEmptySubFolderBox,
         afterDecryption ? "Wipe Subfolder" : "Wipe SubFolder"},
        {C::Bit, afterDecryption ? text::kStrReadOnlyFilesBox : text::kStrReadonlyFilesBox,
         "Attributes Wipe", 0, 1},
        {C::Bit, text::kStrHiddenFilesBox, "Attributes Wipe", 0, 2},
        {C::Bit, text::kStrSystemFilesBox, "Attributes Wipe", 0, 4},
    };
    // Takes each control by value, since the list is const and enabledBy has to be set on the copy
    // that is appended. The heading gets it too, without effect: SettingsPage keeps a null widget
    // for headings and Refresh passes over it.
    for (PageControl c : wipe) {
        c.enabledBy = wipeOn;
        controls.push_back(c);
    }
    return controls;
}

// The order in which Save stores the values of an options page.
std::vector<std::string_view> WipeOptionsOrder(Job job) {
    // These names do more than order the saving. SettingsPage hands the same list to
    // CopySettingValues for Defaults and Apply, so a control added to WipeOptions must be named
    // here as well, or its edits would stay in the page's working copy. "Attributes Wipe" stands
    // once although three boxes edit it.
    if (job == Job::Wipe)
        return {"Logging Level",
                "Thread Level",
                "Confirm Cancel",
                "Wipe Passes",
                "Write Zeros at last Pass",
                "Confirm Wipe",
                "Wipe SubFolder",
                "Attributes Wipe",
                "Wipe Hard Links"};
    // One list serves both key jobs, whose controls have the same value names and differ only in
    // texts. It has the two values that the wipe page lacks, "Confirm Password" and "Wipe On
    // Success".
    return {"Logging Level",   "Thread Level",    "Confirm Cancel",           "Confirm Password",
            "Wipe On Success", "Wipe Passes",     "Write Zeros at last Pass", "Confirm Wipe",
            "Wipe Subfolder",  "Attributes Wipe", "Wipe Hard Links"};
}

// Makes the path edit for "ListFile" with a Browse that opens a file dialog. The caller still has
// to set the title, filter and extension, which differ from job to job.
PageControl ListFileControl(int group) {
    PageControl c{C::Path, group, "ListFile"};
    c.browse = C::ListFile;
    return c;
}

// `group` is the text id of the label. `title` can stay 0 for C::AddFolder, because
// SettingsPage::Browse passes no title to BrowseAddFolder; the temporary, output and log file
// kinds do use it.
PageControl FolderControl(int group, std::string_view value, PageControl::Browse browse,
                          int title = 0) {
    PageControl c{C::Path, group, value};
    c.browse = browse;
    c.browseTitle = title;
    return c;
}

// The table is built once, on the first call, and lives until the program ends. It has to be that
// durable: SettingsFrame keeps a reference to it, and the handlers in SettingsPage keep references
// to its single controls. It holds text ids, not texts; those are looked up when a frame or page
// is built.
const DialogTable& EncryptionSettings() {
    static const DialogTable table = [] {
        DialogTable f{text::kStrEncSettingsCaption, {}};
        // A page is given as tab text, tooltip, help number, settings section, controls and save
        // order. The section matters to every value name on the page, since SettingsPage looks
        // names up within it.
        f.pages.push_back({text::kStrTabEncSettings, text::kStrTipEncSettings, 60,
                           kSectionEncryption, WipeOptions(Job::Encryption),
                           WipeOptionsOrder(Job::Encryption)});
        PageControl list = ListFileControl(text::kStrListFileGroup);
        list.browseTitle = text::kStrTitleSaveEncList;
        list.browseFilter = text::kStrFilterEncList;
        list.extension = "enc";
        // Makes Browse open as a save dialog. The decryption and wipe lists do not set this.
        list.saving = true;
        // The save order here is not the order on the page: the three paths come first and the two
        // check boxes after them. Changing the layout therefore does not call for a change in the
        // order, only a new value does.
        f.pages.push_back(
            {text::kStrTabEncFiles,
             text::kStrTipEncFiles,
             61,
             kSectionEncryption,
             {list,
              {C::Check, text::kStrLoadAutomatically, "Load List"},
              FolderControl(text::kStrAddFolderGroup, "Add Folder", C::AddFolder),
              {C::Check, text::kStrSaveLastBox, "Save last Add Folder"},
              FolderControl(text::kStrTemporaryFolderGroup, "Temporary Folder", C::TempFolder,
                            text::kStrTitleEncTempFolder)},
             {"ListFile", "Add Folder", "Temporary Folder", "Load List", "Save last Add Folder"}});
        // The two radio buttons edit the one number "Output Mode": this one stores 1, and
        // `multiple` stores its own bit, which is left unset. Show ticks the button whose bit
        // equals the number.
        PageControl single{C::Radio, text::kStrSingleOutputFile, "Output Mode"};
        single.bit = 1;
        PageControl name{C::Path, 0, "Archive Name"};
        name.browse = C::OutputFile;
        name.browseTitle = text::kStrTitleSelectVaultine;
        name.browseFilter = text::kStrFilterVaultine;
        // Enabled while "Output Mode" is not 0, so with the single output file chosen. The
        // extension edit below tests the same value the other way round, which leaves one of the
        // two open at a time.
        name.enabledBy = "Output Mode";
        // Browse completes a chosen name that has no point with the text of this value: "backup"
        // with the extension "abc" becomes "backup.abc", while "backup.old" is kept as it is.
        name.extensionFrom = "Extension Name";
        PageControl multiple{C::Radio, text::kStrMultipleOutputFiles, "Output Mode"};
        // Choosing several output files also sets "Convert to SFX" to 0, and with it greys the
        // target combo, which is enabled by that value.
        multiple.clears = "Convert to SFX";
        PageControl extension{C::Path, 0, "Extension Name"};
        extension.enabledBy = "Output Mode";
        extension.enabledWhenClear = true;
        // A self-extracting output carries the extractor of the system its reader runs.
        PageControl target{C::Combo, text::kStrSfxTargetLabel, "SFX Target",
                           text::kStrComboSfxTarget};
        // Greyed controls are still stored and applied: "SFX Target" is in the save order whether
        // or not the box is ticked, so the choice is kept for the next time.
        target.enabledBy = "Convert to SFX";
        f.pages.push_back(
            {text::kStrTabEncOutput,
             text::kStrTipEncOutput,
             62,
             kSectionEncryption,
             {single,
              name,
              multiple,
              extension,
              {C::Check, text::kStrExecutableBox, "Convert to SFX"},
              target,
              {C::Combo, text::kStrOnExistence, "Mode Overwrite", text::kStrComboModeOverwrite},
              {C::Combo, text::kStrOnUpdate, "Mode Replace", text::kStrComboModeReplace}},
             {"Archive Name", "Extension Name", "Output Mode", "Convert to SFX", "Mode Overwrite",
              "Mode Replace", "SFX Target"}});
        // The index in the combo is the stored code, so the entries of the text must keep their
        // order. A `max` of 3 takes the first four parts, codes 0 to 3.
        PageControl type{C::Combo, text::kStrEncryptionAlgorithmLabel, "Encryption Type",
                         text::kStrComboEncryptionType};
        type.max = 3; // "No Encryption" and the three ciphers it writes
        PageControl mode{C::Combo, text::kStrEncryptionModeLabel, "Encryption Mode",
                         text::kStrComboEncryptionMode};
        // Code 0 of "Encryption Type" greys the mode and, further down, the test vectors button.
        // The order and the compression have no such condition.
        mode.enabledBy = "Encryption Type";
        PageControl order{C::Combo, text::kStrEncryptionOrderLabel, "Encryption Order",
                          text::kStrComboEncryptionOrder};
        PageControl vectors{C::Button, text::kStrTestVectors};
        // SettingsPage passes this number to the page's `act`, which is AlgorithmsAction here. The
        // button has no value name, so it takes no part in the save order.
        vectors.action = kTestVectorsAction;
        vectors.enabledBy = "Encryption Type";
        PageTable algorithms{
            text::kStrTabEncAlgorithms,
            text::kStrTipEncAlgorithms,
            63,
            kSectionEncryption,
            {type,
             mode,
             order,
             {C::Combo, text::kStrCompressionLabel, "Compression Type", text::kStrComboCompression},
             vectors},
            {"Encryption Type", "Encryption Mode", "Encryption Order", "Compression Type"}};
        // Both functions have to be set before push_back, which copies the page into the table.
        // With `make` set, SettingsFrame::MakePage calls it in place of building a plain
        // SettingsPage.
        algorithms.act = AlgorithmsAction;
        algorithms.make = MakeAlgorithmsPage;
        f.pages.push_back(algorithms);
        // Neither controls nor value names are listed: what the page shows comes from
        // MakeKeysPage.
        PageTable keys{text::kStrTabEncKeys, text::kStrTipEncKeys, 64, kSectionEncryption, {}, {}};
        keys.make = MakeKeysPage;
        f.pages.push_back(keys);
        return f;
    }();
    return table;
}

const DialogTable& LoginSettings() {
    static const DialogTable table = [] {
        // The controls come from MakeLoginPage, but the four values are still named, so the
        // Defaults, Leave and Save of SettingsPage can copy and store them by name without a
        // control in the table.
        PageTable page{
            text::kStrTabLogin,
            text::kStrTipLogin,
            90,
            kSectionPasswords,
            {},
            {"Needs min Len", "Min Key Len", "Needs special Chars", "Min special Chars"}};
        page.make = MakeLoginPage;
        return DialogTable{text::kStrLoginDialogCaption, {page}};
    }();
    return table;
}

const DialogTable& KeyFileSettings() {
    static const DialogTable table = [] {
        // As with the login page, `make` supplies the controls and the table only names the value
        // to store, here "KeyFile" of the general section.
        PageTable page{text::kStrTabKeyFile, text::kStrTipKeyFile, 100, kSectionGeneral, {},
                       {"KeyFile"}};
        page.make = MakeKeyFilePage;
        return DialogTable{text::kStrKeyFileDialogCaption, {page}};
    }();
    return table;
}

const DialogTable& DecryptionSettings() {
    static const DialogTable table = [] {
        DialogTable f{text::kStrDecSettingsCaption, {}};
        // The same builder as for encryption, with the decryption section: the value names are
        // alike, and the section keeps the two jobs' settings apart.
        f.pages.push_back({text::kStrTabDecSettings, text::kStrTipDecSettings, 70,
                           kSectionDecryption, WipeOptions(Job::Decryption),
                           WipeOptionsOrder(Job::Decryption)});
        PageControl list = ListFileControl(text::kStrListFileGroup);
        list.browseTitle = text::kStrEncryptedListSaveTitle;
        list.browseFilter = text::kStrDecryptionListFilter;
        // The default suffix of the file dialog: a name typed without one, such as "jobs", comes
        // back as "jobs.dec".
        list.extension = "dec";
        // Both "save last" boxes carry the same text and are told apart only by their value, one
        // for each folder above them.
        f.pages.push_back({text::kStrTabDecFiles,
                           text::kStrTipDecFiles,
                           71,
                           kSectionDecryption,
                           {list,
                            {C::Check, text::kStrLoadAutomatically, "Load List"},
                            FolderControl(text::kStrAddFolderGroup, "Add Folder", C::AddFolder),
                            {C::Check, text::kStrSaveLastBox, "Save last Add Folder"},
                            FolderControl(text::kStrOutputFolderGroup, "Output Folder",
                                          C::OutputFolder, text::kStrTitleDecOutputFolder),
                            {C::Check, text::kStrSaveLastBox, "Save last Output Folder"}},
                           {"ListFile", "Load List", "Add Folder", "Save last Add Folder",
                            "Output Folder", "Save last Output Folder"}});
        // Value names are exact keys: this section has "Mode OverWrite", with a capital W, where
        // the encryption page has "Mode Overwrite". The spelling in the control and in the save
        // order has to agree.
        f.pages.push_back(
            {text::kStrTabDecOutput,
             text::kStrTipDecOutput,
             72,
             kSectionDecryption,
             {{C::Combo, text::kStrRestorePathFolder, "Create Folder", text::kStrComboCreateFolder},
              {C::Combo, text::kStrOverwriteExistingFiles, "Mode OverWrite",
               text::kStrComboModeOverWriteDec},
              {C::Combo, text::kStrFileTimeLabel, "Restore FileTime",
               text::kStrComboRestoreFileTime},
              {C::Bit, text::kStrRestoreReadOnlyAttr, "Restore Attributes", 0, 1},
              {C::Bit, text::kStrRestoreHiddenAttr, "Restore Attributes", 0, 2},
              {C::Bit, text::kStrRestoreSystemAttr, "Restore Attributes", 0, 4},
              FolderControl(text::kStrTemporaryFolderGroup, "Temporary Folder", C::TempFolder,
                            text::kStrTitleDecTempFolder)},
             {"Create Folder", "Mode OverWrite", "Restore FileTime", "Restore Attributes",
              "Temporary Folder"}});
        return f;
    }();
    return table;
}

const DialogTable& WipeSettings() {
    static const DialogTable table = [] {
        DialogTable f{text::kStrWipeSettingsCaption, {}};
        // The wipe page has no box that governs the others, so its wipe controls are open from the
        // start.
        f.pages.push_back({text::kStrTabWipeSettings, text::kStrTipWipeSettings, 80, kSectionWipe,
                           WipeOptions(Job::Wipe), WipeOptionsOrder(Job::Wipe)});
        // The list and folder groups use the "default" texts here, but the values keep the names
        // they have in the other dialogs, "ListFile" and "Add Folder", under the wipe section.
        PageControl list = ListFileControl(text::kStrDefaultListFileGroup);
        list.browseTitle = text::kStrTitleSaveWipeList;
        list.browseFilter = text::kStrFilterWipeList;
        list.extension = "wip";
        f.pages.push_back(
            {text::kStrTabWipeFiles,
             text::kStrTipWipeFiles,
             81,
             kSectionWipe,
             {list,
              {C::Check, text::kStrLoadAutomatically, "Load List"},
              FolderControl(text::kStrDefaultAddFolderGroup, "Add Folder", C::AddFolder),
              {C::Check, text::kStrSaveLastBox, "Save last Add Folder"}},
             {"ListFile", "Load List", "Add Folder", "Save last Add Folder"}});
        return f;
    }();
    return table;
}

// The numbers tie a button to its branch in the function below, and they also end up in the
// button's object name, as "action2949". The enumeration and the function share a name: a plain
// LogAction means the function, while the unscoped enumerators can still be used directly.
enum LogAction { kPrintLog = 2949, kViewLog = 2994 };

// Runs when a button of the log page is clicked. `working` is the page's own copy of the settings,
// so View opens the file named in the edit at that moment, applied or not. Any action other than
// kViewLog is taken as printing.
void LogAction(QWidget* page, const Settings& working, int action) {
    if (action == kViewLog) {
        // The log file itself, in the desktop's viewer for its type or in our own.
        ShowLogFile(page, QString::fromStdString(working.general.logFile));
        return;
    }
    if (!App().programLog)
        return; // no log of this run to print
    // The printer is declared before the dialog, which holds a pointer to it and writes the user's
    // choices into it. PrintProgramLog then uses the same object; a cancelled dialog prints
    // nothing.
    QPrinter printer;
    QPrintDialog dialog(&printer, page);
    if (dialog.exec() == QDialog::Accepted)
        PrintProgramLog(printer);
}

const DialogTable& LogViewer() {
    static const DialogTable table = [] {
        DialogTable f{text::kStrLogViewerCaption, {}};
        PageControl file = FolderControl(text::kStrDefaultLogfileGroup, "LogFile", C::LogFile,
                                         text::kStrTitleDefaultLogFile);
        file.browseFilter = text::kStrLogFilesFilter;
        file.extension = "log";
        // The range runs from 50 to 32767, in the unit that the label names. The edit is open only
        // while "Limit LogFile Size" is not 0.
        PageControl size{C::Spin, text::kStrKiloBytes, "Maximal LogFile Size", 0, 0, 50, 32767};
        size.enabledBy = "Limit LogFile Size";
        PageControl print{C::Button, text::kStrPrint};
        print.action = kPrintLog;
        PageControl view{C::Button, text::kStrMenuView};
        view.action = kViewLog;
        PageTable page{
            text::kStrTabLogView,
            text::kStrTipLogView,
            120,
            kSectionGeneral,
            {file, {C::Check, text::kStrLimitLogSize, "Limit LogFile Size"}, size, print, view},
            {"LogFile", "Limit LogFile Size", "Maximal LogFile Size"}};
        // The function, not the enumeration of the same name. It has to be set before the page is
        // copied into the table, or the two buttons would do nothing.
        page.act = LogAction;
        f.pages.push_back(page);
        // The other values of "General" that only this port has: the mail program and sender,
        // the update server, the home page and the forms' addresses.
        f.pages.push_back({text::kStrTabGeneral,
                           text::kStrTabGeneral,
                           120,
                           kSectionGeneral,
                           {{C::Path, text::kStrMailProgramLabel, "Mail Program"},
                            {C::Path, text::kStrMailSenderLabel, "Mail Sender"},
                            {C::Path, text::kStrUpdateServerLabel, "Update Server"},
                            {C::Path, text::kStrHomePageLabel, "Home Page"},
                            {C::Path, text::kStrOrderAddressLabel, "Order Address"},
                            {C::Path, text::kStrReportAddressLabel, "Report Address"}},
                           {"Mail Program", "Mail Sender", "Update Server", "Home Page",
                            "Order Address", "Report Address"}});
        return f;
    }();
    return table;
}

// `kind`: the dialog is that wizard's settings, and is the running wizard while it is open (the
// folder browsers and the list reader go by it); the kind before comes back when it closes.
void Run(const DialogTable& table, QWidget* owner, std::optional<WizardKind> kind = {}) {
    AppState& app = App();
    // Read before the kind is replaced, so that Restore below can put it back. Without a `kind`
    // the same value is written back, which changes nothing.
    const WizardKind before = app.wizardKind;
    if (kind)
        app.wizardKind = *kind;
    // A destructor does the restoring so that it also happens when an exception leaves the dialog.
    // Being declared before the host and the frame it is destroyed after them, so the wizard kind
    // holds until both are gone.
    struct Restore {
        AppState& app;
        WizardKind kind;
        ~Restore() { app.wizardKind = kind; }
    } restore{app, before};
    // The host and the frame need each other: the frame takes the host by reference, so the host
    // is made first and learns its owner only once the frame exists. The frame is destroyed first,
    // and so never outlives the host it refers to.
    GuiHost host;
    SettingsFrame frame(table, host, owner);
    host.setOwner(&frame);
    frame.exec();
}

} // namespace

// Hands out the very table the dialog runs on, not a copy, as do the functions after it.
const DialogTable& EncryptionSettingsFrame() {
    return EncryptionSettings();
}
const DialogTable& DecryptionSettingsFrame() {
    return DecryptionSettings();
}
const DialogTable& LoginSettingsFrame() {
    return LoginSettings();
}
const DialogTable& KeyFileSettingsFrame() {
    return KeyFileSettings();
}
const DialogTable& WipeSettingsFrame() {
    return WipeSettings();
}

const DialogTable& LogViewerFrame() {
    return LogViewer();
}

bool PrintProgramLog(QPrinter& printer) {
    // Without a log of this run there is no working copy to name. The caller learns this, like a
    // file that cannot be opened, from the false result.
    if (!App().programLog)
        return false;
    QFile file(QString::fromStdString(App().programLog->workingName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextDocument text;
    // A fixed-width font keeps columns in the log lines aligned on paper.
    text.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Reads the whole file into memory. It is set as plain text, so that angle brackets in a line
    // are printed and not taken for markup; bytes that are not valid UTF-8 become replacement
    // characters.
    text.setPlainText(QString::fromUtf8(file.readAll()));
    text.print(&printer);
    // True says that the log was read and passed to the printer; QTextDocument::print returns no
    // result of its own.
    return true;
}

// Passes no wizard kind, so App().wizardKind stays what it was while the dialog is open.
void RunLogViewer(QWidget* owner) {
    Run(LogViewer(), owner);
}

void RunEncryptionSettings(QWidget* owner) {
    // The kind matters to the Browse of "Add Folder", which passes App().wizardKind on to
    // BrowseAddFolder.
    Run(EncryptionSettings(), owner, WizardKind::Encrypt);
}

void RunLoginSettings(QWidget* owner) {
    // No kind is given: the login page belongs to none of the three wizards.
    Run(LoginSettings(), owner);
}

void RunKeyFileSettings(QWidget* owner) {
    Run(KeyFileSettings(), owner);
}

void RunDecryptionSettings(QWidget* owner) {
    Run(DecryptionSettings(), owner, WizardKind::Decrypt);
}

void RunWipeSettings(QWidget* owner) {
    // Sets the wipe kind for as long as the dialog runs, so that its folder browser does not go by
    // the wizard the user came from.
    Run(WipeSettings(), owner, WizardKind::Wipe);
}

} // namespace vaultine::gui
