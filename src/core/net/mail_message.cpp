/*
 * Builds a complete MIME mail as one string: headers, a text part for the note and one part for
 * each attachment, with the bodies in base64. BuildMailMessage checks the addresses and reads the
 * attachments before it appends anything, then writes headers and parts in their final order. The
 * helpers for header text are told in `used` how many columns of the current line are taken, and
 * fold by it. Time, unique text and host come in through the stamp, so equal input gives equal
 * output.
 */
#include "core/net/mail_message.h"

#include "core/io/fd_io.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <random>
#include <unistd.h>

namespace vaultine {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const auto a = static_cast<unsigned char>(data[i]);
        const auto b = static_cast<unsigned char>(data[i + 1]);
        const auto c = static_cast<unsigned char>(data[i + 2]);
        out += kBase64[a >> 2];
        out += kBase64[((a & 3) << 4) | (b >> 4)];
        out += kBase64[((b & 15) << 2) | (c >> 6)];
        out += kBase64[c & 63];
    }
    // One or two bytes are left over. One gives two characters and "==", so "M" becomes "TQ==";
    // two give three characters and "=", so "Ma" becomes "TWE=".
    if (i < data.size()) {
        const auto a = static_cast<unsigned char>(data[i]);
        const unsigned b = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
        out += kBase64[a >> 2];
        out += kBase64[((a & 3) << 4) | (b >> 4)];
        out += i + 1 < data.size() ? kBase64[(b & 15) << 2] : '=';
        out += '=';
    }
    return out;
}

bool IsPlainPrintable(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

// The length of the longest prefix of `text` of at most `limit` bytes that does not end inside a
// UTF-8 sequence (at least one byte, so malformed text still advances).
std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    // text[n] is the first byte after the cut. If it is a continuation byte the cut falls inside a
    // character, so it moves back: for "aé" (61 C3 A9) and a limit of 2 the result is 1.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n == 0 ? limit : n;
}

// A display name as a quoted string, or as encoded words when it is not plain ASCII.
std::string DisplayName(std::string_view name, std::size_t used) {
    if (!IsPlainPrintable(name))
        return EncodeHeaderText(name, used);
    // The quotes keep a comma in a name such as "Sales, North" from being read as the end of an
    // address; inside them only the quote and the backslash need escaping.
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Characters a RFC 2231 value may carry without percent-encoding.
bool IsAttributeChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // The apostrophe, the percent sign and the asterisk are absent because RFC 2231 gives them a
    // meaning of their own.
    return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The file-name parameter of an attachment: quoted when it is short plain ASCII, else per RFC
// 2231 as UTF-8 with percent-escapes, split into numbered sections of its own lines.
std::string FileNameParameter(std::string_view name) {
    // With 60 characters the line comes to 72 columns, including the blank, the parameter name and
    // the quotes. A quote or backslash sends the name to the encoded form, so nothing is escaped
    // here.
    const bool plain = IsPlainPrintable(name) && name.size() <= 60 &&
                       name.find_first_of("\"\\") == std::string_view::npos;
    if (plain)
        return "\r\n filename=\"" + std::string(name) + "\"";
    // The character set and the empty language stand in the first section only and apply to the
    // joined value.
    std::vector<std::string> sections{"utf-8''"};
    for (unsigned char c : name) {
        char piece[4];
        if (IsAttributeChar(c)) {
            piece[0] = static_cast<char>(c);
            piece[1] = 0;
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            piece[0] = '%';
            piece[1] = hex[c >> 4];
            piece[2] = hex[c & 15];
            piece[3] = 0;
        }
        // A piece is added whole, so a percent escape is never torn apart. The bytes of one
        // character may land in two sections, since a reader joins the sections before decoding
        // them.
        if (sections.back().size() + std::char_traits<char>::length(piece) > 60)
            sections.emplace_back();
        sections.back() += piece;
    }
    std::string out;
    for (std::size_t i = 0; i < sections.size(); ++i)
        out += ";\r\n filename*" + std::to_string(i) + "*=" + sections[i];
    return out.substr(1); // the first parameter's ";" comes from the caller
}

// Day and month names come from fixed tables because mail wants them in English, while strftime
// would follow the locale. The time is UTC to match the "+0000": 0 gives "Thu, 01 Jan 1970
// 00:00:00 +0000".
std::string DateHeader(std::int64_t seconds) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                  tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

// Lists the recipients of one class as a header line. With none of that class the result is empty,
// so the header is left out altogether.
std::string AddressList(const MailMessage& m, RecipientClass kind, std::string_view header) {
    std::string out;
    // The 2 stands for the colon and blank after the header name, so "To" starts its text with 4
    // columns used.
    std::size_t used = header.size() + 2;
    for (const MailRecipient& r : m.recipients) {
        if (r.kind != kind)
            continue;
        if (!out.empty()) {
            // Each further recipient gets a folded line, whose leading blank is the one column
            // used.
            out += ",\r\n ";
            used = 1;
        }
        if (!r.name.empty()) {
            const std::string name = DisplayName(r.name, used);
            out += name + " ";
            const std::size_t lastLine = name.rfind('\n');
            used =
                (lastLine == std::string::npos ? used + name.size() : name.size() - lastLine) + 1;
        }
        out += "<" + r.address + ">";
        used += r.address.size() + 2;
    }
    return out.empty() ? out : std::string(header) + ": " + out + "\r\n";
}

// Keeps the sender's folder names out of the message; a path without a slash is returned whole.
std::string LastComponent(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

MailStamp NewMailStamp() {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string unique;
    for (int i = 0; i < 24; ++i)
        unique += letters[device() % (sizeof letters - 1)];
    // Zero-filled with the last byte held back, so a host name that is cut short still ends in a
    // zero.
    char host[256] = {};
    // The host name is tried as the domain of a made-up address. An empty name, or one with
    // characters an address may not have, is replaced by "localhost" so that the Message-ID stays
    // well formed.
    if (::gethostname(host, sizeof host - 1) != 0 || !IsMailAddress(std::string("a@") + host))
        std::snprintf(host, sizeof host, "localhost");
    return {static_cast<std::int64_t>(std::time(nullptr)), unique, host};
}

// A CR or LF in a header value would end the line early and turn the rest into another header.
// Bytes above 0x7f pass, so UTF-8 names are accepted.
bool HasControlCharacter(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Checks the form only. A domain needs no dot, so "root@localhost" passes, and so do non-ASCII
// bytes.
bool IsMailAddress(std::string_view address) {
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() || address.size() > 254)
        return false;
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f ||
            std::string_view("<>,;:\"()[]\\").find(c) != std::string_view::npos)
            return false;
    }
    // `at` is the first "@", so a second one shows up in the domain. The domain has at least one
    // character by now, which front() and back() rely on.
    const std::string_view domain = address.substr(at + 1);
    if (domain.find('@') != std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    return true;
}

std::string EncodeHeaderText(std::string_view text, std::size_t used) {
    // Plain text too long for the line is encoded as well, since encoded words can be folded at
    // any character.
    if (IsPlainPrintable(text) && used + text.size() <= 76)
        return std::string(text);
    std::string out;
    // "=?UTF-8?B?" and "?=" take 12 characters of a line's 76; three bytes make four of base64.
    while (!text.empty()) {
        // For a subject 9 columns are used, which leaves 55, or 13 groups of four: 39 bytes become
        // 52 characters and the line ends at column 73. The comparison comes first because the
        // unsigned subtraction would wrap on a full line.
        const std::size_t room = used + 12 < 76 ? (76 - used - 12) / 4 * 3 : 3;
        // Each encoded word must decode by itself, so the cut keeps off the middle of a character.
        // Readers drop the folding between two encoded words, so no blank gets into the text.
        const std::size_t n = Utf8Prefix(text, std::max<std::size_t>(room, 3));
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(0, n)) + "?=";
        text.remove_prefix(n);
        used = 1;
    }
    return out;
}

// 57 bytes give exactly the 76 characters MIME allows on a base64 line. As 57 is a multiple of
// three, padding can appear only on the last line.
std::string Base64Lines(std::string_view data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 57)
        out += Base64(data.substr(i, 57)) + "\r\n";
    return out;
}

Result<std::string> BuildMailMessage(std::string_view operation, const MailMessage& m,
                                     const MailStamp& stamp) {
    for (const MailRecipient& r : m.recipients) {
        // Tested before the address so that a line break gets its own message; a name has no other
        // check.
        if (HasControlCharacter(r.name) || HasControlCharacter(r.address))
            return MakeFailure(operation, LogPolicy::Log, text::kStrMailLineBreak,
                               {r.name.empty() ? r.address : r.name});
        if (!IsMailAddress(r.address))
            return MakeFailure(operation, LogPolicy::Log, text::kStrMailBadAddress, {r.address});
    }
    // An empty sender is allowed; the From line and the receipt request are then both left out.
    if (!m.from.empty() && (HasControlCharacter(m.from) || !IsMailAddress(m.from)))
        return MakeFailure(operation, LogPolicy::Log, text::kStrMailBadAddress, {m.from});

    // Every attachment is read before anything is built, so a file that vanished or cannot be
    // read stops the message, not a part of it.
    std::vector<std::string> contents;
    for (const std::string& path : m.attachments) {
        Result<std::string> data = ReadWholeFile(operation, path);
        if (!data)
            return data.failure();
        contents.push_back(std::move(*data));
    }

    // Base64 text has no underscore, so the boundary cannot turn up inside a body.
    const std::string boundary = "=_vaultine_" + stamp.unique;
    std::string out;
    out += "Date: " + DateHeader(stamp.time) + "\r\n";
    if (!m.from.empty())
        out += "From: <" + m.from + ">\r\n";
    // Only these two classes are written. A recipient of any other class has been checked but
    // appears in no header.
    out += AddressList(m, RecipientClass::To, "To");
    out += AddressList(m, RecipientClass::Cc, "Cc");
    // 9 is the length of "Subject: ". The subject is not checked for control characters because
    // one that has any is not plain and goes out as base64.
    if (!m.subject.empty())
        out += "Subject: " + EncodeHeaderText(m.subject, 9) + "\r\n";
    out += "Message-ID: <" + stamp.unique + "@" + stamp.host + ">\r\n";
    if (m.receiptRequested && !m.from.empty())
        out += "Disposition-Notification-To: <" + m.from + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n";
    // Text ahead of the first boundary is shown only by mail programs that do not know MIME.
    out += "\r\nThis is a message in MIME format.\r\n";
    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += Base64Lines(m.note);
    for (std::size_t i = 0; i < contents.size(); ++i) {
        out += "\r\n--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment;" +
               FileNameParameter(LastComponent(m.attachments[i])) + "\r\n\r\n";
        out += Base64Lines(contents[i]);
    }
    // The two hyphens after the boundary mark the end of the last part.
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

} // namespace vaultine
