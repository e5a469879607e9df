/*
 * Stands in for a user interface: notices are stored, and questions are answered from queues
 * filled by the test beforehand. Each call goes into the common log and also into a list for its
 * kind, so a test can check either the overall order or one sort of message. Yes/no questions meet
 * in YesNo, while the two with other answer types have queues of their own. One mutex covers the
 * calls, but the public fields are bare, so read or change them directly only while no job is
 * running.
 */
#pragma once
// A host for tests: records every call in order and answers questions from a script. Safe to
// call from a job's worker thread.
#include "core/host/host.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vaultine::testing {

class RecordingHost : public Host {
  public:
    struct Box {
        std::string caption;
        std::string text;
    };

    // Every call, as "kind: text", in the order they came.
    std::vector<std::string> calls;
    std::vector<Box> errors;
    std::vector<Box> infos;
    std::vector<std::string> statusLines;
    // For a save-file request this holds the title, while the call log holds the start name.
    std::vector<std::string> questions; // messages or paths of the questions asked

    // Scripted answers; when a queue is empty the default answer is used.
    std::deque<bool> yesNoAnswers;
    // An unscripted yes/no question is declined.
    bool defaultYesNo = false;
    std::deque<OutputExistsAnswer> outputExistsAnswers;
    OutputExistsAnswer defaultOutputExists = OutputExistsAnswer::Cancel;
    std::deque<std::optional<std::string>> saveFileAnswers;
    // When set, the question dialogs write these values into the setting they show.
    std::optional<std::uint32_t> settingAfterQuestion;

    void ShowError(std::string_view caption, std::string_view text) override {
        std::lock_guard g(m_);
        errors.push_back({std::string(caption), std::string(text)});
        calls.push_back("error: " + std::string(text));
    }
    void ShowInfo(std::string_view caption, std::string_view text) override {
        std::lock_guard g(m_);
        infos.push_back({std::string(caption), std::string(text)});
        calls.push_back("info: " + std::string(text));
    }
    void AddStatusLine(std::string_view line) override {
        std::lock_guard g(m_);
        statusLines.emplace_back(line);
        calls.push_back("status: " + std::string(line));
    }
    void ReplaceStatusLine(std::string_view line) override {
        std::lock_guard g(m_);
        // With no line to replace, the text becomes the first line. statusLines thus shows what
        // would be on display, while the call log keeps the replaced texts too.
        if (statusLines.empty())
            statusLines.emplace_back(line);
        else
            statusLines.back() = line;
        calls.push_back("replace: " + std::string(line));
    }
    void SetRunText(RunText which, std::string_view text) override {
        std::lock_guard g(m_);
        // The log shows the numeric value of the enumerator, so a value of 1 is logged as "runtext
        // 1: ...".
        calls.push_back("runtext " + std::to_string(static_cast<int>(which)) + ": " +
                        std::string(text));
    }
    bool AskQuestion(std::string_view caption, std::string_view message) override {
        // Caption and message are joined with " | " in the record; the null pointer means there is
        // no setting to change.
        return YesNo("question", std::string(caption) + " | " + std::string(message), nullptr);
    }
    bool AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) override {
        return YesNo("confirm-cancel", std::string(message), &confirmCancel);
    }
    bool AskAddUnderOtherKey(std::string_view container) override {
        return YesNo("other-key", std::string(container), nullptr);
    }
    bool AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) override {
        return YesNo("replace", q.path, &modeReplace);
    }
    bool AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) override {
        return YesNo("overwrite", q.path, &modeOverwrite);
    }
    bool AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) override {
        return YesNo("wipe", q.path, &confirmWipe);
    }
    OutputExistsAnswer AskOutputExists(const ItemQuestion& q,
                                       std::uint32_t& modeOverwrite) override {
        std::lock_guard g(m_);
        questions.push_back(q.path);
        calls.push_back("output-exists: " + q.path);
        // The setting is written before an answer is picked, so it changes whatever the answer is,
        // Cancel included.
        if (settingAfterQuestion)
            modeOverwrite = *settingAfterQuestion;
        if (outputExistsAnswers.empty())
            return defaultOutputExists;
        OutputExistsAnswer a = outputExistsAnswers.front();
        outputExistsAnswers.pop_front();
        return a;
    }
    std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override {
        std::lock_guard g(m_);
        questions.push_back(request.title);
        calls.push_back("save-file: " + request.startName);
        // An empty queue and a scripted nullopt look the same to the caller: no file name was
        // chosen.
        if (saveFileAnswers.empty())
            return std::nullopt;
        auto a = saveFileAnswers.front();
        saveFileAnswers.pop_front();
        return a;
    }

    // Takes the lock, so unlike errors.size() it can be polled while a job is running.
    std::size_t ErrorCount() const {
        std::lock_guard g(m_);
        return errors.size();
    }

  private:
    // Six kinds of question share one answer queue, used up in the order they are asked. With
    // {true, false}, an overwrite question gets true, a wipe question after it gets false, and a
    // third gets defaultYesNo. The lock is taken here, so callers must not hold it.
    bool YesNo(const char* kind, const std::string& what, std::uint32_t* setting) {
        std::lock_guard g(m_);
        questions.push_back(what);
        calls.push_back(std::string(kind) + ": " + what);
        if (setting && settingAfterQuestion)
            *setting = *settingAfterQuestion;
        if (yesNoAnswers.empty())
            return defaultYesNo;
        bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }

    // Mutable so that the const ErrorCount can lock it. It is not recursive: a method holding it
    // must not call another that locks.
    mutable std::mutex m_;
};

} // namespace vaultine::testing
