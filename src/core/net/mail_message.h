#pragma once
// The mail message the program sends: an RFC 5322 message in MIME form (multipart/mixed) with the
// note as UTF-8 text and every attachment in base64 under its RFC 2231 file name. Header texts
// that are not plain ASCII go out as RFC 2047 encoded words; a recipient that could break a header
// line is refused, so nothing the user types can add a header of its own.
#include "core/io/failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

enum class RecipientClass { To, Cc };

struct MailRecipient {
    RecipientClass kind = RecipientClass::To;
    std::string name;    // display name; may be empty
    std::string address; // local@domain
    bool operator==(const MailRecipient&) const = default;
};

struct MailMessage {
    std::string from; // the sender's address; also where a receipt goes
    std::vector<MailRecipient> recipients;
    std::string subject; // empty: no subject
    std::string note;    // UTF-8 text
    bool receiptRequested = false;
    std::vector<std::string> attachments; // paths; the last component names each
};

// What makes two builds of the same message differ: the date, the message identifier and the
// boundary. Tests fix them; the sender draws them.
struct MailStamp {
    std::int64_t time = 0; // seconds since 1970
    std::string unique;    // letters and digits, used in the boundary and the Message-ID
    std::string host;      // the Message-ID's right side
};
MailStamp NewMailStamp();

// Whether `address` has the form local@domain: no blanks, controls or the characters that end an
// address in a header ("<>,;:\"()[]\\"), one "@" with text on both sides, a dot-free or dotted
// domain without empty labels.
bool IsMailAddress(std::string_view address);

// Whether `text` holds a line break, NUL or another control character.
bool HasControlCharacter(std::string_view text);

// Builds the message text with CRLF line ends. Fails (for `operation`) when a recipient's name or
// address holds a control character or the address is not an address (7756, 7759), or an
// attachment cannot be read (2014, 2007).
Result<std::string> BuildMailMessage(std::string_view operation, const MailMessage& message,
                                     const MailStamp& stamp);

// RFC 2047 "B" encoded words for a header text that is not plain printable ASCII, folded so that
// no line passes 76 characters; plain text is returned as it is. `used` is the length of the
// header line before the text.
std::string EncodeHeaderText(std::string_view text, std::size_t used);

// Base64 of `data`, in lines of 76 characters, each ended by CRLF.
std::string Base64Lines(std::string_view data);

} // namespace vaultine
