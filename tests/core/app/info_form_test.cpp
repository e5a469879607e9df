/*
 * Checks the order-form helpers: pairs of label and value laid out as text, dialog labels reduced
 * to plain ones, the system description, and saving the text to a file.
 */
#include "core/app/info_form.h"
#include "core/text/string_ids.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vaultine {
namespace {

TEST(InfoForm, LabelsLineUpAndLongValuesKeepTheirColumn) {
    const std::string text =
        ComposeInfoForm("Vaultine Order Form", {{"Name", "Ann Boss"},
                                                {"E-mail", ""},
                                                {"Comments", "first line\r\nsecond line\n\n"},
                                                {"Licences", "3"}});
    // "Comments" is the longest label with 8 characters, so the colons stand in column 10 and a
    // continued line is indented by 11 blanks. An empty value leaves no blank after its colon, and
    // the line breaks that end a value add no empty lines.
    EXPECT_EQ(text, "Vaultine Order Form\n"
                    "===================\n"
                    "\n"
                    "Name     : Ann Boss\n"
                    "E-mail   :\n"
                    "Comments : first line\n"
                    "           second line\n"
                    "Licences : 3\n");
}

TEST(InfoForm, LabelsLoseTheirMarkerAndColon) {
    EXPECT_EQ(FormLabel("&Name:"), "Name");
    EXPECT_EQ(FormLabel("P&hone: "), "Phone");
    EXPECT_EQ(FormLabel("Fish && Chips"), "Fish & Chips");
    EXPECT_EQ(FormLabel("Program:"), "Program");
}

TEST(InfoForm, SystemDescriptionNamesTheKernel) {
    EXPECT_TRUE(SystemDescription().starts_with("Linux ")) << SystemDescription();
}

TEST(InfoForm, SavingReplacesTheFileOnlyWhenWritten) {
    testing::TempDir dir;
    ASSERT_TRUE(SaveFormText("OnSave", dir / "form.txt", "text\n"));
    std::ifstream in(dir / "form.txt");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "text\n");
    // The folder "missing" does not exist, so creating the file fails.
    Status s2 = SaveFormText("OnSave", dir / "missing/form.txt", "x");
    ASSERT_FALSE(s2);
    EXPECT_EQ(s2.failure().number, text::kErrCreateFileWrite);
}

} // namespace
} // namespace vaultine
