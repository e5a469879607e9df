/*
 * Runs one job of a wizard and shows it until the user closes the page. The constructor builds the
 * widgets, creates the JobRun and queues Start, which hands the worker a routine for the job's
 * kind. From then on Tick refreshes the figures and Watch looks for the end of the job, then turns
 * the abort button into OK. Press serves both meanings of that button: it aborts a running job,
 * and otherwise closes the page with its result. When the user asks for another key, the job is
 * stopped first and Watch then closes the page by calling Press.
 */
#include "gui/wizard/run_page.h"

#include "core/config/app_state.h"
#include "core/config/registry_file.h"
#include "core/config/registry_store.h"
#include "core/host/report.h"
#include "core/jobs/decryption.h"
#include "core/jobs/encryption.h"
#include "core/jobs/wipe.h"
#include "core/text/string_ids.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/mail_dialog.h"
#include "gui/wizard/status_lines.h"
#include "gui/wizard/wizard_session.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

struct Kind {
    JobKind job;
    int caption, help;
};

// Any kind other than Decrypt and Wipe is treated as an encryption.
Kind KindOf(WizardKind kind) {
    switch (kind) {
    case WizardKind::Decrypt:
        return {JobKind::Decrypt, text::kStrDw4Caption, 33};
    case WizardKind::Wipe:
        return {JobKind::Wipe, text::kStrWw3Caption, 42};
    default:
        return {JobKind::Encrypt, text::kStrEw4Caption, 23};
    }
}

QLabel* Panel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The texts come and go while the job runs; the window keeps the width it opened with.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

RunPage::RunPage(WizardSession& session, QWidget* owner)
    : Dialog(owner, KindOf(session.kind).help), session_(session), input_(Panel(this, "input")),
      output_(Panel(this, "output")), logLine_(Panel(this, "logLine")),
      algorithm_(Panel(this, "algorithm")), compression_(Panel(this, "compression")),
      bytesDone_(Panel(this, "bytesDone")), elapsed_(Panel(this, "elapsed")),
      throughput_(Panel(this, "throughput")), filesLeft_(Panel(this, "filesLeft")),
      bytesLeft_(Panel(this, "bytesLeft")), lines_(new StatusLines(this)),
      status_(new QListView(this)), progress_(new QProgressBar(this)),
      abort_(new QPushButton(S(text::kStrAbortAmp), this)), second_(new QTimer(this)),
      watch_(new QTimer(this)) {
    const Kind k = KindOf(session.kind);
    Settings& s = App().current;
    setWindowTitle(S(k.caption));
    status_->setObjectName(QStringLiteral("status"));
    status_->setModel(lines_);
    status_->setUniformItemSizes(true);
    status_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    abort_->setObjectName(QStringLiteral("abort"));
    abort_->setDefault(true);

    std::uint32_t level = 0, threadLevel = 1;
    switch (k.job) {
    case JobKind::Encrypt:
        level = s.encryption.loggingLevel;
        threadLevel = s.encryption.threadLevel;
        confirmCancel_ = s.encryption.confirmCancel;
        break;
    case JobKind::Decrypt:
        level = s.decryption.loggingLevel;
        threadLevel = s.decryption.threadLevel;
        confirmCancel_ = s.decryption.confirmCancel;
        break;
    case JobKind::Wipe:
        level = s.wipe.loggingLevel;
        threadLevel = s.wipe.threadLevel;
        confirmCancel_ = s.wipe.confirmCancel;
        break;
    }
    session.host.setOwner(this);
    run_ = std::make_unique<JobRun>(session.host, k.job, level, threadLevel, confirmCancel_,
                                    App().programLog.get());

    auto* grid = new QGridLayout;
    int row = 0;
    // The five long panels take rows 0 to 4 across all three columns; row 5 then holds bytes, time
    // and throughput side by side.
    for (QLabel* l : {input_, output_, logLine_, algorithm_, compression_})
        grid->addWidget(l, row++, 0, 1, 3);
    grid->addWidget(bytesDone_, row, 0);
    grid->addWidget(elapsed_, row, 1);
    grid->addWidget(throughput_, row++, 2);
    // The time keeps room for its text, whose length does not change; the bytes and the
    // throughput share the rest.
    const QString time = Q(ElapsedText(0));
    elapsed_->setMinimumWidth(elapsed_->fontMetrics().horizontalAdvance(time) +
                              2 * elapsed_->frameWidth() + 2 * elapsed_->margin() + 4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(status_, 1);
    auto* bottom = new QHBoxLayout;
    // Their texts do not size them (see Panel): room for the usual figures.
    for (auto [label, units] : {std::pair{filesLeft_, 60}, std::pair{bytesLeft_, 90}}) {
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setFixedWidth(DialogUnitsToPixels(this, units, 0).width());
    }
    bottom->addWidget(filesLeft_);
    bottom->addWidget(bytesLeft_);
    bottom->addWidget(progress_, 1);
    layout->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (k.job == JobKind::Encrypt) {
        mail_ = new QPushButton(S(text::kStrMailAmp), this);
        mail_->setObjectName(QStringLiteral("mail"));
        mail_->setEnabled(false);
        connect(mail_, &QPushButton::clicked, this, [this] { RunMailDialog(this); });
        buttons->addWidget(mail_);
    }
    buttons->addWidget(abort_);
    layout->addLayout(buttons);
    resize(FitToScreen(this, DialogUnitsToPixels(this, 310, 260)));

    connect(abort_, &QPushButton::clicked, this, &RunPage::Press);
    connect(&session.host, &GuiHost::statusLinesArrived, this, &RunPage::AddLines);
    connect(&session.host, &GuiHost::runTextChanged, this, [this](int which, const QString& t) {
        // The order of this array is the meaning of `which`: 0 is the input panel, 4 the files
        // left, 8 the throughput. A number outside 0 to 8 is ignored. Moving an entry sends the
        // host's texts to the wrong panel.
        QLabel* labels[] = {input_,     output_,    algorithm_, compression_, filesLeft_,
                            bytesLeft_, bytesDone_, elapsed_,   throughput_};
        if (which >= 0 && which < static_cast<int>(std::size(labels)))
            labels[which]->setText(t);
    });
    if (k.job == JobKind::Decrypt) {
        session.host.setOfferKeyRetry(true);
        // The page can't close here, since the worker may still be busy. The flag is set and the
        // worker asked to stop; Watch sees the end and calls Press, which returns kRetryKey.
        connect(&session.host, &GuiHost::keyRetryChosen, this, [this] {
            retryKey_ = true;
            run_->context().stop.request_stop();
        });
    }
    connect(second_, &QTimer::timeout, this, &RunPage::Tick);
    connect(watch_, &QTimer::timeout, this, &RunPage::Watch);

    // Encryption: the outputs go to a list that replaces the decryption wizard's list file.
    if (k.job == JobKind::Encrypt && !run_->OpenOutputList(s.decryption.temporaryFolder)) {
        // Nothing has been started, so the page ends with 0. The call is queued because the
        // constructor is still running, and closing a dialog before its event loop runs would not
        // end that loop. Returning here also skips the queued Start.
        QTimer::singleShot(0, this, [this] { done(0); });
        return;
    }
    // A decryption counts what its plan has chosen, not the whole containers that the session's
    // own totals stand for; without a plan the session's totals are used.
    const std::uint64_t total =
        k.job == JobKind::Decrypt && session.plan ? session.plan->totals.bytes : session.bytes;
    const std::uint32_t files =
        k.job == JobKind::Decrypt && session.plan ? session.plan->chosen : session.files;
    scale_ = ProgressScale(total);
    // The bar counts in int while the total has 64 bits, so the total is divided by the scale
    // before the cast.
    progress_->setRange(0, static_cast<int>(total / scale_));
    progress_->setValue(0);
    run_->Open(SummaryLines(k.job, s, files, total));
    const std::string logFile = s.general.logFile;
    logLine_->setText(F(text::kStrLineLogfile, {logFile}));
    // For lines known before the job starts: each goes to its panel and, from logging level 1 on,
    // to the program log as well.
    auto fixed = [&](QLabel* label, const std::string& line) {
        label->setText(Q(line));
        if (level >= 1)
            AddProgramLogLine(session.host, line);
    };
    if (k.job == JobKind::Encrypt) {
        fixed(algorithm_, AlgorithmLine(k.job, s.encryption.encryptionType,
                                        s.encryption.encryptionMode, s.encryption.encryptionOrder));
        fixed(compression_, CompressionLine(s.encryption.compressionType));
    } else if (k.job == JobKind::Decrypt && session.plan && !session.plan->files.empty() &&
               !session.plan->files.back().entries.empty()) {
        // The panels have room for one algorithm and one compression, so the last entry of the
        // last file in the plan stands for all. The tests above guard both calls of back(); with
        // an empty plan the panels stay blank until the host sends texts.
        const EntryHeader& h = session.plan->files.back().entries.back().header;
        fixed(algorithm_,
              AlgorithmLine(k.job, h.encryptionType, h.encryptionMode, h.encryptionOrder));
        fixed(compression_, CompressionLine(h.compressionType));
    } else if (k.job == JobKind::Wipe) {
        fixed(compression_,
              text::FormatString(text::kStrLineWipeZeros,
                                 {s.wipe.writeZerosAtLastPass ? S(text::kStrYes).toStdString()
                                                              : S(text::kStrNo).toStdString()}));
    }
    // Queued, so the job starts from the event loop, after the constructor has returned.
    QTimer::singleShot(0, this, &RunPage::Start);
}

// The order matters: the timers stop first, because Tick and Watch use run_, which is gone after
// the last line. The host outlives the page, so the offer of another key is withdrawn from it
// here.
RunPage::~RunPage() {
    session_.host.setOfferKeyRetry(false);
    second_->stop();
    watch_->stop();
    // Left to the automatic destruction of members, run_ would go after created_, which is
    // declared later, and an encryption still running could write to a vector already destroyed.
    run_.reset(); // waits for a worker that is still running
}

const std::vector<std::string>& RunPage::statusLines() const {
    return lines_->lines();
}

void RunPage::AddLines(const StatusBatch& batch) {
    // Add comes first, as the row count below must include the new lines.
    lines_->Add(batch);
    // The newest line is selected, so the list shows the latest: once a batch, not once a line.
    status_->setCurrentIndex(lines_->index(lines_->rowCount() - 1));
    status_->scrollToBottom();
}

// Fills the job's context and starts the worker. Each routine holds its own copy of the settings
// section, so a change of the settings during the run does not reach the job. The selection and
// the plan are used in place through session_ and must stay as they are until the worker has
// ended. A decryption needs the session's plan to be set, since its routine dereferences it.
void RunPage::Start() {
    Settings& s = App().current;
    JobContext& ctx = run_->context();
    ctx.key = session_.key;
    ctx.iv = session_.iv;
    JobRun::Routine routine;
    switch (run_->kind()) {
    case JobKind::Encrypt:
        // The job adds its outputs to created_; the page reads them in Watch, after Poll has
        // reported the end.
        ctx.createdOutputs = &created_;
        routine = [this, settings = s.encryption](JobContext& c) mutable {
            return EncryptSelection(c, session_.selection, settings);
        };
        break;
    case JobKind::Decrypt:
        routine = [this, settings = s.decryption](JobContext& c) mutable {
            return DecryptContainers(c, *session_.plan, settings);
        };
        break;
    case JobKind::Wipe:
        routine = [this, settings = s.wipe](JobContext& c) mutable {
            return WipeJob(c, session_.selection, settings);
        };
        break;
    }
    // The watch also runs as soon as the worker has ended, so a short job ends on the page without
    // waiting up to a tenth of a second for the timer.
    started_ = run_->Start(std::move(routine), [this] {
        // The queued call brings Watch to the page's own thread, whichever thread reports the end;
        // widgets may be touched there alone.
        QMetaObject::invokeMethod(this, &RunPage::Watch, Qt::QueuedConnection);
    });
    // With no worker there is nothing to time. The page stays open, and as started_ is false the
    // next Press closes it.
    if (!started_)
        return;
    second_->start(1000);
    watch_->start(100);
}

// Shows one set of figures, either a running one from Tick or the last one from Watch. An empty
// throughput leaves the earlier figure standing. The files left are written from the final
// figures; before that the label is left to the host's runTextChanged.
void RunPage::ShowFigures(const JobRun::Figures& f, bool final) {
    elapsed_->setText(Q(f.elapsed));
    bytesLeft_->setText(Q(f.bytesLeft));
    bytesDone_->setText(Q(f.bytesDone));
    if (!f.throughput.empty())
        throughput_->setText(Q(f.throughput));
    if (final)
        filesLeft_->setText(Q(f.filesLeft));
    // QProgressBar ignores a value beyond its maximum, so the progress is capped: 1003 of 1000 is
    // shown as a full bar. The cap is applied in 64 bits, before the cast to int.
    progress_->setValue(static_cast<int>(std::min<std::uint64_t>(f.progress, f.range)));
}

void RunPage::Tick() {
    // The job may have ended while Watch has not yet run; the final figures are then left to
    // Watch.
    if (run_->running())
        ShowFigures(run_->Tick(session_.host.waitingForUser()), false);
}

// Called by the timer and by the worker's end, whichever comes first. Until Poll returns true
// nothing happens. Then both timers stop before the page is switched to its ended state, so no
// later tick overwrites the final figures.
void RunPage::Watch() {
    if (!run_->Poll())
        return;
    watch_->stop();
    second_->stop();
    abort_->setText(S(text::kStrOk));
    ShowFigures(run_->Final(), true);
    // Every output the job completed can be mailed, also when the job failed or was aborted
    // later on; "&Mail" itself is offered after a job that succeeded.
    if (run_->kind() == JobKind::Encrypt)
        AddToMailList(created_);
    // mail_ is null except after an encryption.
    if (run_->succeeded() && mail_)
        mail_->setEnabled(MailAvailable());
    // Comes last because Press closes the page.
    if (retryKey_)
        Press();
}

// The one way out of the page: the button, the menu entry, the window's close box and reject() all
// lead here. While the job runs it asks for an abort and the page stays open, as the end has to
// come through Watch.
void RunPage::Press() {
    if (started_ && run_->running()) {
        run_->Abort();
        return;
    }
    AppState& app = App();
    // Closing an encryption's output list yields its name. The name becomes the list file of the
    // decryption settings, in memory and in the registry, so that the decryption wizard can load
    // what was just encrypted.
    if (run_->kind() == JobKind::Encrypt)
        run_->Close(app.current.decryption.listFile, app.loggedIn,
                    [this](LogKind, const std::string& name) {
                        App().current.decryption.listFile = name;
                        SaveRegValue(session_.host, RegRoot::App, "Decryption", "ListFile",
                                     RegString(name));
                    });
    // The wish for another key outranks the job's own result: 2 for that, else 1 for success and 0
    // for failure or abort.
    done(retryKey_ ? kRetryKey : run_->succeeded() ? 1 : 0);
}

void RunPage::closeEvent(QCloseEvent* event) {
    // The event is refused so that the window does not vanish under a running job; when closing is
    // due, done() in Press does it.
    event->ignore();
    Press();
}

void RunPage::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The entry takes the button's present text, so it reads as abort or OK to match what Press
    // will do.
    menu.addAction(abort_->text(), this, &RunPage::Press);
    AddAboutAndHelp(menu);
    menu.exec(event->globalPos());
}

} // namespace vaultine::gui
