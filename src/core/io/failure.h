#pragma once
// Failures as values. Helpers and parsers hand back what went wrong instead of showing it; the
// job, tool command or window that called them reports it once (app/report.h), which shows the
// message, logs it when its policy says so and sets the last-error number.
#include "core/text/format.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vaultine {

enum class LogPolicy { Log, ShowOnly };

// A fatal failure ends the operation and is shown; a warning is logged and the operation goes on.
enum class Severity { Warning, Fatal };

struct Failure {
    std::string operation; // the name shown as the caption, without "()"
    int number = 0;        // the string-table message
    LogPolicy policy = LogPolicy::ShowOnly;
    std::string message; // the message filled in with the operation's name and the details
    Severity severity = Severity::Fatal;
};

// The message text exactly as it would be shown: the operation's name with "()" fills the first
// placeholder of texts that begin with "%s", the details fill the rest.
std::string FormatFailure(std::string_view operation, int number,
                          std::initializer_list<text::FormatArg> details);

Failure MakeFailure(std::string_view operation, LogPolicy policy, int number,
                    std::initializer_list<text::FormatArg> details = {});

// The failure of an operation stopped at the user's request: number 2581 and no message. It is
// not shown (Report only leaves the number).
Failure AbortFailure(std::string_view operation);
bool IsUserAbort(const Failure& failure);

// A warning: the numbered message with its details, logged as a warning line, never blocking.
Failure MakeWarning(int number, std::initializer_list<text::FormatArg> details = {});

// A read of `wanted` bytes that failed with `err`, or with 0 that met the end of the file first:
// a file cut short is said so, not shown as an error number 0.
Failure ReadFailure(std::string_view operation, unsigned long wanted, long err);

// A value, or the failure that kept it from being made.
template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// The outcome of an operation that hands back nothing but success.
template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }

  private:
    std::optional<Failure> failure_;
};

using Status = Result<void>;

} // namespace vaultine
