/*
 * Carries dialogs and status signals to the user-interface thread, so that a job can ask and
 * report from a worker thread. Apart from Breathe, the calls wrap their work in a lambda for
 * OnUiThread, which runs it at once or queues it to this object's thread and blocks until it has
 * run. The lambdas write answers into locals of the waiting caller, so they have to finish before
 * the method returns.
 */
#include "gui/app/gui_host.h"

#include "gui/ui/question_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace vaultine::gui {

namespace {
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
} // namespace

GuiHost::GuiHost(QWidget* owner) : owner_(owner) {}

void GuiHost::OnUiThread(const std::function<void()>& call) {
    // A blocking queued call to the caller's own thread would deadlock, so that case runs
    // directly. thread() decides where the dialogs open, so this object has to live in the
    // user-interface thread.
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void GuiHost::ShowError(std::string_view caption, std::string_view text) {
    OnUiThread([&] { QMessageBox::critical(owner_, Q(caption), Q(text)); });
}

void GuiHost::ShowInfo(std::string_view caption, std::string_view text) {
    OnUiThread([&] { QMessageBox::information(owner_, Q(caption), Q(text)); });
}

void GuiHost::AddStatusLine(std::string_view line) {
    OnUiThread([&] { emit statusLineAdded(Q(line)); });
}

void GuiHost::ReplaceStatusLine(std::string_view line) {
    OnUiThread([&] { emit statusLineReplaced(Q(line)); });
}

void GuiHost::SetRunText(RunText which, std::string_view text) {
    OnUiThread([&] { emit runTextChanged(static_cast<int>(which), Q(text)); });
}

bool GuiHost::AskQuestion(std::string_view caption, std::string_view message) {
    bool answer = false;
    // The gui:: prefix is needed because the member of the same name hides the free function.
    OnUiThread([&] { answer = gui::AskQuestion(owner_, Q(caption), Q(message)); });
    return answer;
}

bool GuiHost::AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) {
    bool answer = false;
    OnUiThread([&] { answer = gui::AskConfirmCancel(owner_, Q(message), confirmCancel); });
    return answer;
}

bool GuiHost::AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) {
    bool answer = false;
    OnUiThread([&] { answer = gui::AskReplaceItem(owner_, q, modeReplace); });
    return answer;
}

bool GuiHost::AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) {
    bool answer = false;
    OnUiThread([&] { answer = gui::AskOverwriteFile(owner_, q, modeOverwrite); });
    return answer;
}

bool GuiHost::AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) {
    bool answer = false;
    OnUiThread([&] { answer = gui::AskWipeItem(owner_, q, confirmWipe); });
    return answer;
}

OutputExistsAnswer GuiHost::AskOutputExists(const ItemQuestion& q, std::uint32_t& modeOverwrite) {
    OutputExistsAnswer answer = OutputExistsAnswer::Cancel;
    OnUiThread([&] { answer = gui::AskOutputExists(owner_, q, modeOverwrite); });
    return answer;
}

std::optional<std::string> GuiHost::AskSaveFileName(const SaveFileRequest& request) {
    std::optional<std::string> answer;
    OnUiThread([&] {
        // The filter text pairs names and patterns with NUL separators.
        QStringList parts = Q(request.filter).split(QChar(0), Qt::SkipEmptyParts);
        QStringList filters;
        // Names sit at even places: "Text", "*.txt", "All", "*.*" adds entries 0 and 2. The i + 1
        // test drops a last name that has no pattern.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i];
        QFileDialog dialog(owner_, Q(request.title), Q(request.startName));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(Q(request.defaultExtension));
        dialog.setNameFilters(filters);
        // Cancelling leaves the optional empty, which tells the caller that no file was chosen.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            answer = dialog.selectedFiles().first().toStdString();
    });
    return answer;
}

void GuiHost::Breathe() {
    // The user-interface events are handled in their own thread, so a call from a worker does
    // nothing.
    if (QThread::currentThread() == thread())
        QApplication::processEvents();
}

} // namespace vaultine::gui
