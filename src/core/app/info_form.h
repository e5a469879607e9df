#pragma once
// The Info forms (order form, bug and suggestion report): a fixed-layout text made from the
// form's fields, which is printed, saved, copied or mailed as it is.
#include "core/io/failure.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vaultine {

struct FormField {
    std::string label; // without its keyboard marker and colon
    std::string value; // may hold several lines
};

// The heading, a line of "=" under it, then one "label : value" line per field with the labels
// padded to the widest; further lines of a value are indented to the value's column, and an
// empty value leaves the label alone. Line ends are "\n".
std::string ComposeInfoForm(std::string_view heading, const std::vector<FormField>& fields);

// The system the program runs on: "Linux 6.1.0-13-amd64 x86_64 (Debian GNU/Linux 12 (bookworm))",
// from uname and the PRETTY_NAME of /etc/os-release where it is there.
std::string SystemDescription();

// A label as a form shows it: "&Name:" becomes "Name".
std::string FormLabel(std::string_view title);

// Saves `text` as `path`, replacing it only when written whole (2000 for `operation` otherwise).
Status SaveFormText(std::string_view operation, const std::string& path, std::string_view text);

} // namespace vaultine
