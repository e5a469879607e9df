#include "gui/base/gui_host.h"

#include "core/text/string_ids.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <condition_variable>

namespace vaultine::gui {

struct GuiHost::Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;     // the call has run
    bool released = false; // a teardown let the caller go
};

GuiHost::GuiHost(QWidget* owner) : owner_(owner) {}

bool GuiHost::OnUiThread(std::function<void()> call) {
    if (QThread::currentThread() == thread()) {
        Flush();
        call();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(mutex_);
        if (tearingDown_)
            return false;
        waiting_.push_back(waiter);
    }
    QMetaObject::invokeMethod(
        this,
        [this, waiter, call = std::move(call)] {
            Flush(); // the lines that came before the call are shown before it
            {
                std::lock_guard lock(waiter->mutex);
                if (waiter->released)
                    return; // its caller has gone on with the safe answer
            }
            ++answering_;
            call();
            --answering_;
            std::lock_guard lock(waiter->mutex);
            waiter->done = true;
            waiter->wake.notify_all();
        },
        Qt::QueuedConnection);
    bool done = false;
    {
        std::unique_lock lock(waiter->mutex);
        waiter->wake.wait(lock, [&] { return waiter->done || waiter->released; });
        done = waiter->done;
    }
    std::lock_guard lock(mutex_);
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), waiter));
    return done;
}

template <class Answer>
Answer GuiHost::Ask(Answer safe, std::uint32_t* setting,
                    std::function<Answer(QWidget* owner, std::uint32_t& setting)> dialog) {
    struct State {
        Answer answer;
        std::uint32_t setting;
    };
    auto state = std::make_shared<State>(State{safe, setting ? *setting : 0});
    if (!OnUiThread([this, state, dialog] { state->answer = dialog(owner_, state->setting); }))
        return safe;
    if (setting)
        *setting = state->setting;
    return state->answer;
}

void GuiHost::BeginJobTeardown() {
    std::lock_guard lock(mutex_);
    tearingDown_ = true;
    for (const std::shared_ptr<Waiter>& waiter : waiting_) {
        std::lock_guard hold(waiter->mutex);
        waiter->released = true;
        waiter->wake.notify_all();
    }
}

void GuiHost::EndJobTeardown() {
    std::lock_guard lock(mutex_);
    tearingDown_ = false;
}

void GuiHost::ShowError(std::string_view caption, std::string_view text) {
    OnUiThread([this, caption = Q(caption), text = Q(text)] {
        QMessageBox::critical(owner_, caption, text);
    });
}

void GuiHost::ShowFailure(int number, std::string_view caption, std::string_view text) {
    if (number != text::kErrCrc) {
        ShowError(caption, text);
        return;
    }
    OnUiThread([this, caption = Q(caption), text = Q(text)] {
        if (!offerKeyRetry_) {
            QMessageBox::critical(owner_, caption, text);
            return;
        }
        QMessageBox box(QMessageBox::Critical, caption,
                        text + QStringLiteral("\n\n") + S(text::kStrKeyDoesNotFit), QMessageBox::Ok,
                        owner_);
        QPushButton* retry = box.addButton(S(text::kStrRetryOtherKey), QMessageBox::AcceptRole);
        retry->setObjectName(QStringLiteral("retry"));
        box.setDefaultButton(retry);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        if (box.clickedButton() == retry) {
            offerKeyRetry_ = false; // once: the job ends on the first choice
            emit keyRetryChosen();
        }
    });
}

void GuiHost::ShowInfo(std::string_view caption, std::string_view text) {
    OnUiThread([this, caption = Q(caption), text = Q(text)] {
        QMessageBox::information(owner_, caption, text);
    });
}

void GuiHost::QueueLine(bool replace, std::string_view line) {
    {
        std::lock_guard lock(queueMutex_);
        if (!replace)
            queued_.lines.emplace_back(line);
        else if (!queued_.lines.empty())
            queued_.lines.back() = line;
        else
            queued_.replaceLast = std::string(line);
    }
    Queued();
}

void GuiHost::QueueRunText(int which, std::string_view text) {
    if (which < 0 || which >= kRunTexts)
        return;
    {
        std::lock_guard lock(queueMutex_);
        runTexts_[static_cast<std::size_t>(which)] = std::string(text); // only the latest counts
    }
    Queued();
}

void GuiHost::Queued() {
    if (QThread::currentThread() == thread()) {
        Flush();
        return;
    }
    {
        std::lock_guard lock(queueMutex_);
        if (drainPosted_)
            return;
        drainPosted_ = true;
    }
    // One posted call per batch, whatever the worker adds meanwhile; the timer gathers the lines
    // of the next tenth of a second.
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(kBatchMs, this, &GuiHost::Flush); },
        Qt::QueuedConnection);
}

void GuiHost::Flush() {
    StatusBatch batch;
    std::array<std::optional<std::string>, kRunTexts> texts;
    {
        std::lock_guard lock(queueMutex_);
        std::swap(batch, queued_);
        std::swap(texts, runTexts_);
        drainPosted_ = false;
    }
    if (batch.replaceLast || !batch.lines.empty())
        emit statusLinesArrived(batch);
    for (int i = 0; i < kRunTexts; ++i)
        if (texts[static_cast<std::size_t>(i)])
            emit runTextChanged(i, Q(*texts[static_cast<std::size_t>(i)]));
}

void GuiHost::AddStatusLine(std::string_view line) {
    QueueLine(false, line);
}

void GuiHost::ReplaceStatusLine(std::string_view line) {
    QueueLine(true, line);
}

void GuiHost::SetRunText(RunText which, std::string_view text) {
    QueueRunText(static_cast<int>(which), text);
}

bool GuiHost::AskQuestion(std::string_view caption, std::string_view message) {
    return Ask<bool>(false, nullptr,
                     [caption = Q(caption), message = Q(message)](QWidget* owner, std::uint32_t&) {
                         return gui::AskQuestion(owner, caption, message);
                     });
}

bool GuiHost::AskAddUnderOtherKey(std::string_view container) {
    // No is the default: yes leaves a container that no one key opens.
    return Ask<bool>(
        false, nullptr,
        [question = F(text::kStrKeyDoesNotOpenAsk, {container})](QWidget* owner, std::uint32_t&) {
            return gui::AskQuestion(owner, S(text::kStrProductName), question, false);
        });
}

bool GuiHost::AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) {
    // Torn down, the abort stands: the job is being ended anyway.
    return Ask<bool>(true, &confirmCancel,
                     [message = Q(message)](QWidget* owner, std::uint32_t& setting) {
                         return gui::AskConfirmCancel(owner, message, setting);
                     });
}

bool GuiHost::AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) {
    return Ask<bool>(false, &modeReplace, [q](QWidget* owner, std::uint32_t& setting) {
        return gui::AskReplaceItem(owner, q, setting);
    });
}

bool GuiHost::AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) {
    return Ask<bool>(false, &modeOverwrite, [q](QWidget* owner, std::uint32_t& setting) {
        return gui::AskOverwriteFile(owner, q, setting);
    });
}

bool GuiHost::AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) {
    return Ask<bool>(false, &confirmWipe, [q](QWidget* owner, std::uint32_t& setting) {
        return gui::AskWipeItem(owner, q, setting);
    });
}

OutputExistsAnswer GuiHost::AskOutputExists(const ItemQuestion& q, std::uint32_t& modeOverwrite) {
    return Ask<OutputExistsAnswer>(OutputExistsAnswer::Cancel, &modeOverwrite,
                                   [q](QWidget* owner, std::uint32_t& setting) {
                                       return gui::AskOutputExists(owner, q, setting);
                                   });
}

std::optional<std::string> GuiHost::AskSaveFileName(const SaveFileRequest& request) {
    return Ask<std::optional<std::string>>(
        std::nullopt, nullptr, [request](QWidget* owner, std::uint32_t&) {
            std::optional<std::string> answer;
            // The filter text pairs names and patterns with NUL separators.
            QStringList parts = Q(request.filter).split(QChar(0), Qt::SkipEmptyParts);
            QStringList filters;
            for (int i = 0; i + 1 < parts.size(); i += 2)
                filters << parts[i];
            QFileDialog dialog(owner, Q(request.title), Q(request.startName));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(Q(request.defaultExtension));
            dialog.setNameFilters(filters);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                answer = dialog.selectedFiles().first().toStdString();
            return answer;
        });
}

void GuiHost::ShowListingProgress(std::uint64_t done, std::uint64_t total) {
    if (QThread::currentThread() == thread())
        emit listingProgressed(done, total);
}

void GuiHost::Breathe() {
    if (QThread::currentThread() == thread())
        QApplication::processEvents();
}

} // namespace vaultine::gui
