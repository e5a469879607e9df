/*
 * Builds Failure values from a message number, whose text comes from the string table and is
 * filled in at once, so the value carries its finished message. MakeFailure words its message
 * through FormatFailure, and ReadFailure picks a number and goes through MakeFailure. An abort
 * skips the table and is recognised later by its number alone.
 */
#include "core/io/failure.h"

#include "core/io/last_error.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <vector>

namespace vaultine {

std::string FormatFailure(std::string_view operation, int number,
                          std::initializer_list<text::FormatArg> details) {
    std::string_view format = text::LoadString(number);
    // Only a text that opens with "%s" has a slot for the operation; elsewhere the name would push
    // every detail one placeholder along.
    if (!format.starts_with("%s"))
        return text::FormatText(format, details);
    std::string name = std::string(operation) + "()";
    std::vector<text::FormatArg> args;
    args.reserve(details.size() + 1);
    args.emplace_back(name);
    args.insert(args.end(), details.begin(), details.end());
    return text::FormatText(format, args);
}

Failure MakeFailure(std::string_view operation, LogPolicy policy, int number,
                    std::initializer_list<text::FormatArg> details) {
    return Failure{std::string(operation), number, policy,
                   FormatFailure(operation, number, details)};
}

Failure AbortFailure(std::string_view operation) {
    return Failure{std::string(operation), kUserAbort, LogPolicy::ShowOnly, ""};
}

bool IsUserAbort(const Failure& failure) {
    return failure.number == kUserAbort;
}

// No operation name is added here, so the details fill the placeholders from the first one on.
Failure MakeWarning(int number, std::initializer_list<text::FormatArg> details) {
    return Failure{"", number, LogPolicy::Log, text::FormatText(text::LoadString(number), details),
                   Severity::Warning};
}

Failure ReadFailure(std::string_view operation, unsigned long wanted, long err) {
    if (err == 0)
        return MakeFailure(operation, LogPolicy::Log, text::kErrFileEndsEarly, {wanted});
    return MakeFailure(operation, LogPolicy::Log, text::kErrReadFile, {wanted, err});
}

} // namespace vaultine
