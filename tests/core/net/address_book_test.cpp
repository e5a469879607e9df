/*
 * Checks the address book and the recipient field that draws on it. The book tests write name and
 * address pairs and read them back, then give card text straight to the parser, both accepted
 * variants and stray text. The field tests resolve typed entries through the book or by the form
 * of an address, then turn the result back into text and resolve that again.
 */
#include "core/net/address_book.h"
#include "core/net/recipient_field.h"
#include "core/text/string_ids.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vaultine {
namespace {

using testing::TempDir;

TEST(AddressBook, WritesAndReadsBackNamesWithSpecialCharacters) {
    TempDir dir;
    // Comma, semicolon, backslash and line break have a meaning of their own in a vCard, so the
    // names survive only if writing escapes them and reading undoes it.
    const AddressBook book = {{"Meyer, Jörg; Sales", "joerg@example.org"},
                              {"Back\\slash", "b@example.org"},
                              {"Two\nLines", "t@example.org"}};
    ASSERT_TRUE(WriteAddressBook("OnToCc", dir / "book.vcf", book));
    Result<AddressBook> read = ReadAddressBook("OnToCc", dir / "book.vcf");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, book);
}

TEST(AddressBook, ReadsWhatOtherProgramsWrite) {
    // A line that starts with a space continues the one before and loses that one space, so "Ann"
    // and "  Boss" give "Ann Boss". Group prefixes, parameters, letter case and bare line feeds
    // are accepted, the first address of a card wins, and TEL is skipped.
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\n  Boss\r\n"
        "item1.EMAIL;type=work:ann@example.org\r\nemail:second@example.org\r\n"
        "TEL:123\r\nEND:VCARD\r\n\r\nbegin:vcard\nfn:Bob\nEMAIL:bob@example.org\n"
        "end:vcard\n";
    Result<AddressBook> book = ParseAddressBook("OnToCc", "book.vcf", text);
    ASSERT_TRUE(book) << book.failure().message;
    EXPECT_EQ(*book, (AddressBook{{"Ann Boss", "ann@example.org"}, {"Bob", "bob@example.org"}}));
}

TEST(AddressBook, TextOutsideACardIsRefusedWithItsLine) {
    Result<AddressBook> book =
        ParseAddressBook("OnToCc", "book.vcf", "BEGIN:VCARD\nFN:A\nEND:VCARD\nstray\n");
    ASSERT_FALSE(book);
    EXPECT_EQ(book.failure().number, text::kStrAddressBookLine);
    EXPECT_NE(book.failure().message.find("line 4"), std::string::npos) << book.failure().message;
}

TEST(AddressBook, AMissingBookIsEmpty) {
    TempDir dir;
    // A file that does not exist is a success with no entries, so callers need no special case
    // before the first save.
    Result<AddressBook> book = ReadAddressBook("OnToCc", dir / "none.vcf");
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->empty());
}

TEST(RecipientField, NamesResolveThroughTheBookAddressesByForm) {
    const AddressBook book = {{"Ann Boss", "ann@example.org"}, {"Bob", "bob@example.org"}};
    ResolvedField f = ResolveRecipientField("  ann boss; x@example.org\n\"Carl C\" "
                                            "<carl@example.org>;;unknown person\r\nbob@example.org",
                                            RecipientClass::Cc, book);
    EXPECT_EQ(f.recipients,
              (std::vector<MailRecipient>{{RecipientClass::Cc, "Ann Boss", "ann@example.org"},
                                          {RecipientClass::Cc, "", "x@example.org"},
                                          {RecipientClass::Cc, "Carl C", "carl@example.org"},
                                          {RecipientClass::Cc, "Bob", "bob@example.org"}}));
    EXPECT_EQ(f.unresolved, std::vector<std::string>{"unknown person"});
    EXPECT_EQ(RecipientFieldText(f.recipients, RecipientClass::Cc, f.unresolved, "; "),
              "Ann Boss; x@example.org; Carl C; Bob; unknown person");
    // What the field shows resolves to the same recipients again.
    ResolvedField again = ResolveRecipientField("Ann Boss; x@example.org; Carl C; Bob",
                                                RecipientClass::Cc, book, f.recipients);
    // "Carl C" is not in the book. He resolves only because the earlier recipients are passed in
    // as known ones.
    EXPECT_EQ(again.recipients, f.recipients);
    EXPECT_TRUE(again.unresolved.empty());
    // A known recipient of the other class does not count.
    EXPECT_EQ(ResolveRecipientField("Carl C", RecipientClass::To, book, f.recipients).unresolved,
              std::vector<std::string>{"Carl C"});
}

} // namespace
} // namespace vaultine
