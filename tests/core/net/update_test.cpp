// The update index and the downloads, against a local HTTP server that the test starts.
#include "core/io/last_error.h"
#include "core/net/download.h"
#include "core/net/update_check.h"
#include "core/net/update_index.h"
#include "core/text/string_ids.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vaultine {
namespace {

using testing::HttpServer;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Entries counts its own line, so a complete text announces six. The count is a separate parameter
// so that a test can make it disagree with the lines written.
std::string Index(int entries, const std::string& news, const std::string& inst) {
    return "Entries=" + std::to_string(entries) + "\nLicense=free\nNews=" + news +
           "\nInst=" + inst + "\nVersion=6\nDate=1765843200\n";
}

TEST(UpdateIndex, CountsOnlyWhenEntriesMatchesTheValuesRead) {
    const std::optional<UpdateRecord> six = ParseUpdateIndex(Index(6, "http://h/n", "http://h/i"));
    ASSERT_TRUE(six);
    EXPECT_EQ(*six, (UpdateRecord{"free", "http://h/n", "http://h/i", 6, 1765843200}));
    EXPECT_FALSE(ParseUpdateIndex(Index(5, "http://h/n", "http://h/i")));
    EXPECT_FALSE(ParseUpdateIndex(Index(7, "http://h/n", "http://h/i")));
    // scanf rules: any white space between values, a text ends at white space.
    EXPECT_TRUE(ParseUpdateIndex("Entries=6 License=x\r\n\r\nNews=a Inst=b\tVersion=1 Date=2"));
    // The News text ends at the blank, and the stray "b" stands where Inst= is expected. Three
    // values are read where six are announced.
    EXPECT_FALSE(ParseUpdateIndex("Entries=6\nLicense=x\nNews=a b\nInst=c\nVersion=1\nDate=2"));
    EXPECT_FALSE(ParseUpdateIndex(""));
    // 4294967296 is one more than 32 bits can hold; wrapped, it would pass as version 0.
    EXPECT_FALSE(
        ParseUpdateIndex("Entries=6\nLicense=x\nNews=a\nInst=b\nVersion=4294967296\nDate=2"));
    // Only the first 2048 bytes are read: a value cut there is missing.
    const std::string padded =
        "Entries=6\nLicense=x\nNews=a\nInst=b\nVersion=1" + std::string(2048, ' ') + "\nDate=2";
    // The text before the blanks has 43 bytes, so the 2048 blanks push the Date line past the
    // limit. Five values are read, not six.
    EXPECT_FALSE(ParseUpdateIndex(padded));
    EXPECT_EQ(UpdateIndexUrl("https://www.example.com/"),
              "https://www.example.com/products/vaulx/download/files_u.txt");
}

TEST(Throughput, IsZeroUntilAWholeSecondHasPassed) {
    // Zero or negative seconds give 0 instead of becoming a divisor; 5000 bytes in 2 seconds give
    // 2500.
    EXPECT_EQ(Throughput(5000, 0), 0U);
    EXPECT_EQ(Throughput(5000, -3), 0U);
    EXPECT_EQ(Throughput(5000, 2), 2500U);
}

// Gives each test its own server and two folders: the server hands out root_, and downloads land
// in out_. Tests replace files in root_ while the server runs.
class UpdateServer : public ::testing::Test {
  protected:
    UpdateServer()
        : server_(VAULTINE_SOURCE_DIR "/tests/support/http_server.py", root_.path().string(),
                  root_ / "requests.log") {
        std::filesystem::create_directories(root_.path() / "products/vaulx/download");
        payload_.resize(40 * 1024); // 40 pieces of the slow path: two seconds
        // The shifted term changes every 256 bytes, so no block repeats another: byte 0 is 0, byte
        // 256 is 1. A piece written at the wrong offset therefore spoils the comparison.
        for (std::size_t i = 0; i < payload_.size(); ++i)
            payload_[i] = static_cast<char>((i * 131) ^ (i >> 8));
        WriteFile(root_ / "setup.run", payload_);
        WriteFile(root_ / "news.txt", "Version 1.0.0006 is out.\n");
    }
    void WriteIndex(int entries) {
        WriteFile(root_ / "products/vaulx/download/files_u.txt",
                  Index(entries, server_.Url("/news.txt"), server_.Url("/setup.run")));
    }
    // No files but the one expected in the download folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out_.path()))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Short limits keep the failing cases quick. The stall limit must stay above the pause between
    // pieces of the slow path, about 50 ms for 40 pieces in two seconds.
    TransferOptions Quick() const {
        TransferOptions o;
        o.stallSeconds = 2;
        o.connectSeconds = 5;
        o.attempts = 3;
        return o;
    }

    // root_ must be declared before server_: members are built in this order, and the server's
    // arguments already use root_. Destruction runs in reverse, so the server goes before its
    // folder.
    TempDir root_;
    TempDir out_;
    HttpServer server_;
    std::string payload_;
};

TEST_F(UpdateServer, AnIndexOfSixEntriesIsTakenAndASecondStartFetchesOnlyTheNews) {
    WriteIndex(6);
    UpdateRecord record;
    Result<std::string> news = StartUpdate(server_.Url(), record, Quick());
    ASSERT_TRUE(news) << news.failure().message;
    EXPECT_EQ(*news, "Version 1.0.0006 is out.\n");
    EXPECT_EQ(record.version, 6U);
    EXPECT_EQ(record.inst, server_.Url("/setup.run"));
    // The record is still filled from the first start, which is what spares the second one the
    // index request.
    Result<std::string> again = StartUpdate(server_.Url(), record, Quick());
    ASSERT_TRUE(again);
    const std::string requests = server_.Requests();
    EXPECT_EQ(Count(requests, "files_u.txt"), 1U) << requests;
    EXPECT_EQ(Count(requests, "/news.txt"), 2U) << requests;
}

TEST_F(UpdateServer, AnIndexOfFiveEntriesIsRejectedWithAMessageAndTheRecordStaysEmpty) {
    WriteIndex(5);
    // With the license empty the record must count as not read, although the other four fields are
    // set. Otherwise the index would be skipped and never rejected. The stale fields must be gone
    // afterwards.
    UpdateRecord record{"old", "x", "y", 1, 2};
    record.license.clear();
    Result<std::string> news = StartUpdate(server_.Url(), record, Quick());
    ASSERT_FALSE(news);
    EXPECT_EQ(news.failure().number, text::kStrNetIndexRejected);
    EXPECT_FALSE(record.read());
    EXPECT_EQ(record, UpdateRecord{});
    EXPECT_EQ(Count(server_.Requests(), "/news.txt"), 0U);
}

TEST_F(UpdateServer, BadIndexAndNewsFilesGetTheirMessages) {
    struct Case {
        std::string content; // of the index; empty: none
        std::string path;    // where the server is asked for the index
        int number;
    };
    // An oversized index is reported as too large; it is not cut at the 2048 bytes that the parser
    // reads.
    const Case cases[] = {
        {std::string(3000, 'E'), "", text::kStrNetTooLarge}, // oversized
        {"", "", text::kStrNetHttpStatus},                   // missing: 404
        {"", "/truncated/1000", text::kErrInternetReadFile}, // cut short every time
    };
    for (const Case& c : cases) {
        // The index of the previous case must not survive into a case that expects none. Removing
        // a file that does not exist is no error here.
        std::filesystem::remove(root_.path() / "products/vaulx/download/files_u.txt");
        if (!c.content.empty())
            WriteFile(root_ / "products/vaulx/download/files_u.txt", c.content);
        UpdateRecord record;
        // StartUpdate builds the index path itself, so a case with its own path calls FetchText
        // directly. The record is not involved there and stays unread.
        Result<std::string> news = c.path.empty()
                                       ? StartUpdate(server_.Url(), record, Quick())
                                       : FetchText("GetInternetFile", server_.Url(c.path), Quick());
        ASSERT_FALSE(news) << c.path;
        EXPECT_EQ(news.failure().number, c.number) << news.failure().message;
        EXPECT_FALSE(record.read());
    }
    // A news text over 8192 bytes.
    WriteIndex(6);
    // The index is good this time, so the failure has to come from the second fetch.
    WriteFile(root_ / "news.txt", std::string(9000, 'n'));
    UpdateRecord record;
    Result<std::string> news = StartUpdate(server_.Url(), record, Quick());
    ASSERT_FALSE(news);
    EXPECT_EQ(news.failure().number, text::kStrNetTooLarge);
}

TEST_F(UpdateServer, TheInstallationFileArrivesByteForByteWithProgress) {
    std::vector<TransferProgress> seen;
    const std::string target = out_ / "setup.run";
    Status s = DownloadFile("DownloadInternetFile", server_.Url("/slow/setup.run"), target, Quick(),
                            [&seen](const TransferProgress& p) {
                                seen.push_back(p);
                                return true;
                            });
    ASSERT_TRUE(s) << s.failure().message;
    EXPECT_EQ(ReadFile(target), payload_);
    // Nothing else may remain in the folder, such as a partly written file under another name.
    EXPECT_EQ(Files(), std::vector<std::string>{"setup.run"});
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0111, 0U); // never executable
    ASSERT_FALSE(seen.empty());
    // In the first second the throughput reads 0.
    EXPECT_EQ(seen.front().bytesPerSecond, 0U);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [&](const TransferProgress& p) { return p.total == payload_.size(); }));
}

TEST_F(UpdateServer, AReadCutShortGoesOnWhereItStopped) {
    const std::string target = out_ / "setup.run";
    Status s =
        DownloadFile("DownloadInternetFile", server_.Url("/flaky/setup.run"), target, Quick());
    ASSERT_TRUE(s) << s.failure().message;
    EXPECT_EQ(ReadFile(target), payload_);
    const std::string requests = server_.Requests();
    // The first answer ends after a third of the payload, 40960 / 3 = 13653 bytes. The next
    // request must ask for the rest from that offset instead of starting over.
    EXPECT_NE(requests.find("GET /flaky/setup.run bytes=" + std::to_string(payload_.size() / 3)),
              std::string::npos)
        << requests;
}

TEST_F(UpdateServer, AStopOrAStallLeavesNothingBehind) {
    const std::string target = out_ / "setup.run";
    // An existing target shows that a download replaces the file only once it has succeeded.
    WriteFile(target, "the old file");
    int calls = 0;
    // Returning false stops the transfer. The third call or a later one does so, but not before
    // some bytes have arrived, so the stop hits a download under way.
    Status stopped = DownloadFile(
        "DownloadInternetFile", server_.Url("/slow/setup.run"), target, Quick(),
        [&calls](const TransferProgress& p) { return ++calls < 3 || p.received == 0; });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(IsUserAbort(stopped.failure()));
    EXPECT_EQ(GetLastErrorNumber(), kUserAbort);
    EXPECT_EQ(ReadFile(target), "the old file");
    EXPECT_EQ(Files(), std::vector<std::string>{"setup.run"});

    TransferOptions o = Quick();
    o.stallSeconds = 1;
    Status stalled = DownloadFile("DownloadInternetFile", server_.Url("/stall/5000"), out_ / "new",
                                  o, [](const TransferProgress&) { return true; });
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.failure().number, text::kStrNetStalled);
    EXPECT_NE(stalled.failure().message.find("for 1 seconds"), std::string::npos);
    EXPECT_EQ(Files(), std::vector<std::string>{"setup.run"});
}

TEST_F(UpdateServer, TlsFailuresRedirectsAndOtherSchemesAreRefused) {
    // The server speaks plain HTTP on this port, so a TLS handshake with it cannot succeed.
    const std::string https = "https://127.0.0.1:" + std::to_string(server_.port()) + "/news.txt";
    Result<std::string> tls = FetchText("GetInternetFile", https, Quick());
    ASSERT_FALSE(tls);
    EXPECT_EQ(tls.failure().number, text::kStrNetTlsFailed) << tls.failure().message;

    WriteFile(root_ / "index.txt", "redirected");
    // A chain of 2 is followed to index.txt and one of 9 is refused, so the limit lies between
    // them.
    Result<std::string> two = FetchText("GetInternetFile", server_.Url("/redirect/2"), Quick());
    ASSERT_TRUE(two) << two.failure().message;
    EXPECT_EQ(*two, "redirected");
    Result<std::string> many = FetchText("GetInternetFile", server_.Url("/redirect/9"), Quick());
    ASSERT_FALSE(many);
    EXPECT_EQ(many.failure().number, text::kErrInternetOpenUrl);

    Result<std::string> file = FetchText("GetInternetFile", "file:///etc/passwd", Quick());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.failure().number, text::kStrNetNotHttp);
}

} // namespace
} // namespace vaultine
