// The mail message and its sending: a stand-in sendmail stores what it receives and Python's email
// package reads the message back.
#include "core/net/mail_message.h"
#include "core/net/mail_transport.h"
#include "core/text/string_ids.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable has to be unsigned: a negative char would shift to a negative index. Byte
    // 0xe9 gives digits[14] and digits[9], so "e9".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A stand-in sendmail: stores its arguments and its standard input beside itself.
std::string StandIn(const TempDir& dir, std::string_view body = "cat > \"$0.message\"\nexit 0\n") {
    const std::string path = dir / "sendmail";
    // $0 is the script's own path, so the files become sendmail.args and sendmail.message in the
    // same folder. The arguments are stored one per line before the body runs, whatever the body
    // does. The file must then be made executable, or it could not be started.
    WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + std::string(body));
    ::chmod(path.c_str(), 0700);
    return path;
}

// The message as Python's email package reads it.
std::multimap<std::string, std::string> Parsed(const std::string& messageFile) {
    // The source folder is a string literal joined at compile time. The single quotes keep spaces
    // in the path together, but the path itself must not contain a single quote.
    const std::string command =
        "python3 " VAULTINE_SOURCE_DIR "/tests/support/parse_mail.py '" + messageFile + "'";
    std::FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    // pclose waits for the script and returns its status, so a message that Python could not
    // process fails here with the output shown.
    EXPECT_EQ(::pclose(p), 0) << out;
    std::multimap<std::string, std::string> fields;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first tab splits the line, so an attachment's value keeps its second tab
        // between file name and hex bytes. A line without a tab becomes a key with an empty value.
        const std::size_t tab = line.find('\t');
        fields.emplace(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return fields;
}

// A constant stamp keeps anything derived from it the same in every run.
MailStamp FixedStamp() {
    return {1765843200, "AbC123", "host.example"};
}

TEST(MailMessage, ReachesTheProgramWholeAndParsesBackWithEveryDetail) {
    TempDir dir;
    const std::string program = StandIn(dir);
    std::string binary;
    // That is 775 bytes. Since 7 and 256 share no factor, each 256 steps produce every byte value
    // once, so line feeds, carriage returns and NULs all have to survive the encoding.
    for (int i = 0; i < 256 * 3 + 7; ++i)
        binary += static_cast<char>(i * 7 % 256);
    // A long file name with non-ASCII characters takes several RFC 2231 sections.
    const std::string longName =
        "Jahresabschluss Übersicht – März «endgültig» mit sehr langem Namen 2026.pdf.vaulx";
    WriteFile(dir / "plain.vaulx", binary);
    WriteFile(dir / longName, "second");
    WriteFile(dir / "empty.vaulx", "");

    MailMessage m;
    m.from = "me@example.org";
    m.recipients = {{RecipientClass::To, "Jörg Meyer", "joerg@example.org"},
                    {RecipientClass::To, "", "plain@example.org"},
                    {RecipientClass::Cc, "Ann \"the\" Boss", "ann@example.org"}};
    m.subject = "Verschlüsselte Dateien für Zoë — bitte prüfen, es sind einige, und der "
                "Betreff ist lang";
    // The note mixes CRLF with a bare line feed on purpose. Both must read back as the same single
    // line break.
    m.note = "This Message was sent using Vaultine\r\n\r\nGrüße\nzwei Zeilen";
    m.receiptRequested = true;
    m.attachments = {dir / "plain.vaulx", dir / longName, dir / "empty.vaulx"};
    Result<std::string> text = BuildMailMessage("OnSend", m, FixedStamp());
    ASSERT_TRUE(text) << text.failure().message;
    // No header line is longer than 78 characters, and every line ends with CRLF.
    const std::string headers = text->substr(0, text->find("\r\n\r\n"));
    // getline leaves the carriage return on each line, so the limit of 79 below means 78
    // characters of text.
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79U) << line;
    EXPECT_EQ(text->find("\n"), text->find("\r\n") + 1);

    ASSERT_TRUE(SendMailMessage("OnSend", program, *text));
    // With -t sendmail takes the recipients from the headers, which is why no address appears
    // among the arguments. With -i a line holding a single dot does not end the message.
    EXPECT_EQ(ReadFile(program + ".args"), "-t\n-i\n");
    EXPECT_EQ(ReadFile(program + ".message"), *text);

    auto fields = Parsed(program + ".message");
    EXPECT_EQ(fields.find("subject")->second, m.subject);
    EXPECT_EQ(fields.find("to")->second, "Jörg Meyer <joerg@example.org>, plain@example.org");
    // Quotation marks inside a name must be escaped and the whole name quoted, or the header would
    // be split in the wrong place.
    EXPECT_EQ(fields.find("cc")->second, "\"Ann \\\"the\\\" Boss\" <ann@example.org>");
    EXPECT_EQ(fields.find("dnt")->second, "<me@example.org>");
    EXPECT_EQ(fields.find("content-type")->second, "multipart/mixed");
    EXPECT_EQ(fields.find("note")->second,
              "This Message was sent using Vaultine\\n\\nGrüße\\nzwei Zeilen");
    std::vector<std::string> attachments;
    // A multimap keeps equal keys in the order they were inserted, so the attachments can be
    // compared as an ordered list. The empty file ends right after its tab.
    for (auto [it, end] = fields.equal_range("attachment"); it != end; ++it)
        attachments.push_back(it->second);
    EXPECT_EQ(attachments,
              (std::vector<std::string>{"plain.vaulx\t" + Hex(binary),
                                        longName + "\t" + Hex("second"), "empty.vaulx\t"}));
}

TEST(MailMessage, WithoutSubjectOrReceiptHasNeitherHeader) {
    TempDir dir;
    MailMessage m;
    m.from = "me@example.org";
    m.recipients = {{RecipientClass::To, "", "a@example.org"}};
    m.note = "n";
    Result<std::string> text = BuildMailMessage("OnSend", m, FixedStamp());
    ASSERT_TRUE(text);
    WriteFile(dir / "m", *text);
    auto fields = Parsed(dir / "m");
    EXPECT_EQ(fields.find("subject")->second, "");
    EXPECT_EQ(fields.find("dnt")->second, "");
    // An empty subject value from the parser would fit a blank header as well as none. Only this
    // search in the raw text tells the two apart.
    EXPECT_EQ(text->find("Subject:"), std::string::npos);
}

// Whatever a name or address holds, it cannot start a header line of its own.
TEST(MailMessage, ARecipientThatCouldAddAHeaderIsRefusedAndNothingIsSent) {
    // A line break could end the header and begin a new one, and other control characters are
    // refused with it. The last name passes its length of 8 (3 + 1 + 4), since a plain literal
    // would stop at the NUL and become a harmless "Nul".
    const MailRecipient bad[] = {
        {RecipientClass::To, "", "a@example.org\r\nBcc: all@example.org"},
        {RecipientClass::To, "Eve\nBcc: all@example.org", "eve@example.org"},
        {RecipientClass::Cc, "", "eve@example.org\nSubject: x"},
        {RecipientClass::To, "Tab\tName", "t@example.org"},
        {RecipientClass::To, std::string("Nul\0Name", 8), "n@example.org"},
    };
    for (const MailRecipient& r : bad) {
        MailMessage m;
        // The first recipient is valid, so the test shows that one bad entry refuses the whole
        // message and is not just skipped.
        m.recipients = {{RecipientClass::To, "", "ok@example.org"}, r};
        Result<std::string> text = BuildMailMessage("OnSend", m, FixedStamp());
        ASSERT_FALSE(text) << r.name << r.address;
        EXPECT_EQ(text.failure().number, text::kStrMailLineBreak);
    }
    MailMessage m;
    m.recipients = {{RecipientClass::To, "", "not an address"}};
    Result<std::string> text = BuildMailMessage("OnSend", m, FixedStamp());
    ASSERT_FALSE(text);
    // A malformed address without control characters has its own number, which lets a caller tell
    // the two refusals apart.
    EXPECT_EQ(text.failure().number, text::kStrMailBadAddress);
}

TEST(MailMessage, AnAttachmentThatVanishedStopsTheMessage) {
    TempDir dir;
    MailMessage m;
    m.recipients = {{RecipientClass::To, "", "a@example.org"}};
    // The file is never created. Attachments are read while the message is built, so the failure
    // comes before any program is started.
    m.attachments = {dir / "gone.vaulx"};
    Result<std::string> text = BuildMailMessage("OnSend", m, FixedStamp());
    ASSERT_FALSE(text);
    EXPECT_EQ(text.failure().number, text::kErrCreateFileRead);
    EXPECT_NE(text.failure().message.find("gone.vaulx"), std::string::npos);
}

TEST(MailAddress, FormIsChecked) {
    // A domain needs no dot, as "a@b" shows, but none of its dot-separated parts may be empty.
    // Brackets, commas and a second @ are refused, so the field takes one bare address and not a
    // list or a display form.
    const std::pair<const char*, bool> cases[] = {
        {"a@b", true},
        {"first.last+tag@mail.example.org", true},
        {"", false},
        {"@example.org", false},
        {"a@", false},
        {"a b@example.org", false},
        {"a@example..org", false},
        {"a@.example.org", false},
        {"a@b@c", false},
        {"<a@b>", false},
        {"a@b,c@d", false},
        {"a@b\n", false},
    };
    for (auto [address, ok] : cases)
        EXPECT_EQ(IsMailAddress(address), ok) << address;
}

TEST(MailTransport, TheProgramsFailureBecomesTheMessage) {
    TempDir dir;
    struct Case {
        std::string body;
        int number;
        std::vector<std::string> parts;
    };
    // The first two bodies drain their input, so the failure comes from the ending alone. Exit
    // code 67 and the text on standard error both reach the message. In the second, $$ is the
    // shell itself, which dies from the signal and returns no exit code.
    const Case cases[] = {
        {"cat >/dev/null\necho 'unknown user x@y' >&2\nexit 67\n",
         text::kErrMapiSendMail,
         {"OnSend() : MAPISendMail() failed with errno 67", "unknown user x@y"}},
        {"cat >/dev/null\nkill -9 $$\n", text::kStrMailSignal, {"signal 9"}},
        // Ends without reading its input: a status 0 must not look like a sent message.
        {"exit 0\n", text::kErrMapiSendMail, {"MAPISendMail() failed"}},
    };
    // 4 << 20 is 4194304 bytes. A small message would fit in the buffer and be accepted even if
    // nobody read it; this one is still being written when the program that reads nothing ends,
    // and the sender has to survive that and report it.
    std::string big(4 << 20, 'x'); // larger than any socket buffer
    for (const Case& c : cases) {
        const std::string program = StandIn(dir, c.body);
        Status s = SendMailMessage("OnSend", program, big);
        ASSERT_FALSE(s) << c.body;
        EXPECT_EQ(s.failure().number, c.number) << c.body;
        for (const std::string& part : c.parts)
            EXPECT_NE(s.failure().message.find(part), std::string::npos) << s.failure().message;
    }
    // A program that cannot be found is kept apart from one that ran and failed.
    Status missing = SendMailMessage("OnSend", dir / "no-such-program", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().number, text::kStrMailNoProgram);
}

TEST(MailTransport, ProgramIsFoundOnThePathOrByItsPath) {
    TempDir dir;
    const std::string program = StandIn(dir);
    EXPECT_EQ(ResolveMailProgram(program), program);
    EXPECT_EQ(ResolveMailProgram(dir / "missing"), "");
    WriteFile(dir / "notexec", "#!/bin/sh\n");
    // The file exists but was not made executable as StandIn does, so it counts as not found.
    EXPECT_EQ(ResolveMailProgram(dir / "notexec"), "");
    const char* old = std::getenv("PATH");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("PATH", ("/nonexistent:" + dir.path().string()).c_str(), 1);
    EXPECT_EQ(ResolveMailProgram("sendmail"), program);
    EXPECT_EQ(FindMailProgram(), program);
    ::setenv("PATH", "/nonexistent", 1);
    // With nothing on the PATH the answer is a fixed path, unlike ResolveMailProgram, which
    // returns an empty string when it finds nothing.
    EXPECT_EQ(FindMailProgram(), "/usr/sbin/sendmail");
    ::setenv("PATH", saved.c_str(), 1);
}

} // namespace
} // namespace vaultine
