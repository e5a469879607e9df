/*
 * Shows the installed and the available version, fetches the update news and saves an installation
 * file, all in the GUI thread. Start and Download each set busy_, run a blocking transfer and
 * clear busy_ again. The transfer calls Watch, which processes window events so that the dialog
 * stays alive and Abort can be reached. Abort only sets abortRequested_; Watch hands it to the
 * transfer as false, and the transfer then returns to the method that began it. Refresh derives
 * the state of the buttons from busy_, newsFetched_ and the internet setting, so it must run after
 * each change of these.
 */
#include "gui/net/update_dialog.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/host/report.h"
#include "core/net/download.h"
#include "core/net/update_check.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/about_box.h"
#include "gui/base/dialog.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <ctime>

namespace vaultine::gui {

namespace {

constexpr int kHelpContext = 147;
// The largest installation file taken.
constexpr std::uint64_t kInstallLimit = 1ULL << 30;

QString VersionText(long build, const QString& date) {
    return F(text::kStrVersionInfo,
             {text::LoadString(text::kStrProductName),
              text::FormatString(text::kStrAboutVersion, {kProgramVersion, build}),
              text::FormatString(text::kStrAboutBuildDate, {date.toStdString()})});
}

// Gives local time in the layout of the C function ctime but without its line break: 0 reads "Thu
// Jan  1 00:00:00 1970" where local time is UTC. The day is padded with a space, not a zero.
QString CTimeText(std::uint32_t seconds) {
    const std::time_t t = seconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return QString::fromLatin1(buf);
}

// The news as text: UTF-8 when it is, else Latin-1 (as older servers wrote it).
QString NewsText(const std::string& bytes) {
    // Bytes that are not valid UTF-8 decode to the replacement character, so finding one is the
    // sign to read the bytes again as Latin-1, which has a character for each byte.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

// `name` is only a suggestion the user can change. An empty result means cancelled, and Download
// then starts nothing.
QString ChooseWithDialog(QWidget* owner, const QString& name) {
    QFileDialog dialog(owner, S(text::kStrTitleSaveInstall), name,
                       FileDialogFilter(text::kStrFilterExe));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

TransferOptions Options() {
    TransferOptions o;
    o.agent = VersionLine();
    return o;
}

} // namespace

// One value for the whole run, returned by reference so that a change outlasts the dialog. Zero
// makes Abort stop a transfer without asking.
std::uint32_t& UpdateConfirmCancel() {
    static std::uint32_t confirm = 1;
    return confirm;
}

UpdateDialog::UpdateDialog(QWidget* owner)
    : Dialog(owner, kHelpContext), host_(this), installed_(new QLabel(this)),
      available_(new QLabel(this)), address_(new QLineEdit(this)), news_(new QPlainTextEdit(this)),
      status_(new QLabel(this)), progress_(new QProgressBar(this)),
      start_(new QPushButton(S(text::kStrStartAmp), this)),
      download_(new QPushButton(S(text::kStrDownLoadAmp), this)),
      abort_(new QPushButton(S(text::kStrAbortAmp), this)),
      ok_(new QPushButton(S(text::kStrOk), this)) {
    setObjectName(QStringLiteral("update"));
    setWindowTitle(S(text::kStrUpdateCaption));
    chooseFile = ChooseWithDialog;
    installed_->setObjectName(QStringLiteral("installed"));
    available_->setObjectName(QStringLiteral("available"));
    address_->setObjectName(QStringLiteral("address"));
    news_->setObjectName(QStringLiteral("news"));
    news_->setReadOnly(true);
    news_->setTabChangesFocus(true);
    status_->setObjectName(QStringLiteral("status"));
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    start_->setObjectName(QStringLiteral("start"));
    download_->setObjectName(QStringLiteral("download"));
    abort_->setObjectName(QStringLiteral("abort"));
    ok_->setObjectName(QStringLiteral("ok"));
    // Buttons in a dialog are auto-default unless told otherwise and would take Enter when
    // focused. With this off, Enter goes to Start, also from the address field.
    for (QPushButton* b : {download_, abort_, ok_})
        b->setAutoDefault(false);
    start_->setDefault(true);

    // Titles above their texts, the address beside its label, the progress beside the figures:
    // the dialog stays low enough for small screens at large scales.
    auto* layout = new QVBoxLayout(this);
    auto titled = [this, layout](int title, QWidget* inside) {
        auto* label = new QLabel(S(title), this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setBuddy(inside);
        layout->addWidget(label);
        layout->addWidget(inside);
    };
    titled(text::kStrInstalledVersion, installed_);
    titled(text::kStrVersionAvailable, available_);
    auto* addressRow = new QHBoxLayout;
    auto* addressLabel = new QLabel(S(text::kStrUpdAddressLabel), this);
    addressLabel->setBuddy(address_);
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(address_, 1);
    layout->addLayout(addressRow);
    titled(text::kStrUpdNewsLabel, news_);
    news_->setMinimumHeight(news_->fontMetrics().lineSpacing() * 3);
    layout->setStretchFactor(news_, 1);
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setFrameShadow(QFrame::Sunken);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(status_, 3);
    progressRow->addWidget(progress_, 2);
    layout->addLayout(progressRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(download_);
    buttons->addWidget(abort_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);
    setTabOrder(start_, download_);
    setTabOrder(download_, abort_);
    setTabOrder(abort_, ok_);
    setTabOrder(ok_, address_);
    setTabOrder(address_, news_);

    // Until an update record is known, the program's own version stands in both places.
    const QString own = VersionText(kProgramBuild, BuildDate());
    installed_->setText(own);
    available_->setText(own);
    const UpdateRecord& record = App().update;
    // A record read earlier is shown at once, without a transfer. Download still stays off,
    // because newsFetched_ begins as false in each new dialog and only Start sets it.
    if (record.version != 0) {
        available_->setText(VersionText(record.version, CTimeText(record.date)));
        address_->setText(Q(record.inst));
    }
    connect(start_, &QPushButton::clicked, this, &UpdateDialog::Start);
    connect(download_, &QPushButton::clicked, this, &UpdateDialog::Download);
    connect(abort_, &QPushButton::clicked, this, &UpdateDialog::Abort);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!busy_)
            accept();
    });
    resize(FitToScreen(this, DialogUnitsToPixels(this, 305, 260)));
    CenterWindow(this, owner);
    Refresh();
    start_->setFocus();
}

// The one place that decides which controls are usable. Abort is the exact opposite of OK, so one
// of the two can be pressed at any time; Download also needs news fetched by this dialog.
void UpdateDialog::Refresh() {
    const bool internet = App().internetAvailable;
    start_->setEnabled(internet && !busy_);
    download_->setEnabled(internet && !busy_ && newsFetched_);
    abort_->setEnabled(busy_);
    address_->setEnabled(!busy_);
    ok_->setEnabled(!busy_);
}

void UpdateDialog::SetBusy(bool busy) {
    busy_ = busy;
    // Cleared at both ends of a transfer; a request left over from the last one would stop the
    // next at its first call of Watch.
    abortRequested_ = false;
    Refresh();
    // After Refresh, since a disabled button cannot take the focus and Abort has only just been
    // enabled.
    if (busy)
        abort_->setFocus();
}

// Called by the running transfer; false tells it to stop. A total of 0 means there is nothing to
// measure: bar and figures stay, and only the events are processed.
bool UpdateDialog::Watch(std::uint64_t received, std::uint64_t total, std::uint64_t perSecond) {
    if (total > 0) {
        // Counted in KiB so that the values fit an int. For 10000 bytes the maximum is 9999 / 1024
        // = 9, and 10000 received give 10000 / 1024 = 9, a full bar.
        progress_->setRange(0, static_cast<int>((total - 1) / 1024));
        progress_->setValue(static_cast<int>(received / 1024));
        status_->setText(
            F(text::kStrDownloadProgress, {static_cast<long>(received), static_cast<long>(total),
                                           static_cast<long>(perSecond)}));
    }
    // Lets the click on Abort arrive, with at most about 50 ms spent on waiting events. Anything
    // the user can trigger may run inside this call, which is why Start and Download test busy_
    // first.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !abortRequested_;
}

void UpdateDialog::Start() {
    if (busy_)
        return;
    SetBusy(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateRecord& record = App().update;
    // The callback passes zeros, so reading the index and news leaves the progress bar alone but
    // can still be aborted.
    Result<std::string> news =
        StartUpdate(App().current.general.updateServer, record, Options(),
                    [this](const TransferProgress&) { return Watch(0, 0, 0); });
    QGuiApplication::restoreOverrideCursor();
    SetBusy(false);
    // Looked at apart from the news: the index may have been read although the news failed, and
    // its version and address are then still shown.
    if (record.read()) {
        available_->setText(VersionText(record.version, CTimeText(record.date)));
        address_->setText(Q(record.inst));
    }
    // A failed second try turns Download off again. SetBusy has already refreshed the buttons with
    // the old value, hence the further Refresh at the end.
    newsFetched_ = static_cast<bool>(news);
    if (news)
        news_->setPlainText(NewsText(*news));
    else if (news.failure().number == text::kStrNetIndexRejected)
        // A refused index is not said: "&DownLoad" stays off; the log tells why.
        AddProgramLogLine(host_, news.failure().message);
    else if (!IsUserAbort(news.failure()))
        Report(host_, news.failure());
    Refresh();
}

void UpdateDialog::Download() {
    const QString url = address_->text().trimmed();
    if (busy_ || url.isEmpty())
        return;
    // The part after the last slash is suggested: "files/setup.exe" gives "setup.exe". Without a
    // slash lastIndexOf gives -1, so the text is taken from position 0, whole.
    const QString name = url.mid(url.lastIndexOf('/') + 1);
    const QString target = chooseFile(this, name);
    if (target.isEmpty())
        return;
    SetBusy(true);
    // A range of 0 to 0 would show a moving busy bar; 0 to 1 shows an empty one until Watch knows
    // the total.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    TransferOptions o = Options();
    o.maxBytes = kInstallLimit;
    const Status s = DownloadFile(
        "DownloadInternetFile", url.toStdString(), target.toStdString(), o,
        [this](const TransferProgress& p) { return Watch(p.received, p.total, p.bytesPerSecond); });
    SetBusy(false);
    if (!s) {
        if (!IsUserAbort(s.failure()))
            Report(host_, s.failure());
        progress_->setValue(0);
        return;
    }
    downloaded_ = true;
    // OK can take the focus only because SetBusy(false) has enabled it again.
    ok_->setFocus();
    ShowSaved(target);
}

// The folder is opened only when its button closed the box; if the desktop finds no program for
// it, a warning names the folder.
void UpdateDialog::ShowSaved(const QString& path) {
    QMessageBox box(QMessageBox::Information, S(text::kStrUpdateCaption),
                    F(text::kStrUpdSaved, {path.toStdString()}), QMessageBox::Ok, this);
    QPushButton* show = box.addButton(S(text::kStrUpdShowFolder), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == show &&
        !QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        QMessageBox::warning(
            this, S(text::kStrUpdateCaption),
            F(text::kStrNoViewerFor, {QFileInfo(path).absolutePath().toStdString()}));
}

// Also reached through reject. When idle it must call QDialog::reject by its full name, since the
// plain call would come back here without end.
void UpdateDialog::Abort() {
    if (!busy_) {
        QDialog::reject();
        return;
    }
    // One request is enough: the transfer notices it only when Watch returns, and further clicks
    // until then ask nothing.
    if (abortRequested_)
        return;
    std::uint32_t& confirm = UpdateConfirmCancel();
    abortRequested_ =
        confirm ? host_.AskConfirmCancel(text::LoadString(text::kStrAskAbortRead), confirm) : true;
}

// Closing during a transfer becomes a request to abort, and the window stays open, because Start
// or Download is still running on this object. The user closes it again afterwards.
void UpdateDialog::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        Abort();
        return;
    }
    QDialog::closeEvent(event);
}

// Copies the state of the buttons as it is when the menu opens. During a transfer the menu runs
// inside Watch, so the transfer waits until the menu is closed.
void UpdateDialog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(S(text::kStrStartAmp), this, &UpdateDialog::Start)
        ->setEnabled(start_->isEnabled());
    menu.addAction(S(text::kStrMenuDownload), this, &UpdateDialog::Download)
        ->setEnabled(download_->isEnabled());
    menu.addAction(S(text::kStrAbortAmp), this, &UpdateDialog::Abort)->setEnabled(busy_);
    menu.addAction(S(text::kStrOk), this, &QDialog::accept)->setEnabled(!busy_);
    menu.addSeparator();
    AddAboutAndHelp(menu);
    menu.exec(event->globalPos());
}

void RunUpdateDialog(QWidget* owner) {
    UpdateDialog dialog(owner);
    dialog.exec();
}

} // namespace vaultine::gui
