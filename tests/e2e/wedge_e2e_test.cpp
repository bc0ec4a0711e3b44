// Counting with a scanner that types like a keyboard, on a real terminal
// (tmux, 80 x 25) over the demo shop: each bin label and ticket label sent
// as one burst, as a scanner types it, gives one line; the discrepancy
// report reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/demo_shop.h"
#include "tests/e2e/tmux_session.h"

namespace shop::e2e {
namespace {

constexpr const char* kClock = "1996-01-15 14:05";
constexpr size_t kLabels = 30;
constexpr size_t kRecordLength = 128;

// A bin label holds a bin number, 1 to 9999.
bool IsBinNumber(const std::string& location) {
  return !location.empty() && location.size() <= 4 && location.find_first_not_of("0123456789") == std::string::npos &&
         std::stoi(location) >= 1;
}

// The label of a ticket: its number in 6 digits, its department code, a letter.
std::string TicketLabel(const DemoTicket& t, size_t n) {
  const std::string code = std::to_string(std::stoi(t.department) - 1);
  return std::string(6 - t.ticket.size(), '0') + t.ticket + code + static_cast<char>('A' + n % 26);
}

class WedgeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir_ = std::filesystem::temp_directory_path() / ("wedge_e2e_" + std::to_string(::getpid()));
    const auto racked = MakeDemoShop(dir_, kClock);
    ASSERT_TRUE(racked.has_value());
    std::set<std::string> seen;
    for (const DemoTicket& t : *racked) {
      if (IsBinNumber(t.location) && t.ticket.size() <= 6 && seen.insert(t.ticket).second) binned_.push_back(t);
    }
    ASSERT_GE(binned_.size(), kLabels);
    binned_.resize(kLabels);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::vector<DemoTicket> binned_;  // racked in a numbered bin
};

TEST_F(WedgeE2e, ThirtyLabelsScannedAsBurstsGiveThirtyLinesThatTheDiscrepancyReportReads) {
  TmuxSession::Options options;
  options.working_dir = dir_.string();
  options.env["SHOP_CLOCK"] = kClock;
  options.env["SHOP_PRINTER"] = (dir_ / "report.prn").string();
  TmuxSession s(ShellQuote(BinDir() + "/physcnt"), options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("Select Option")) << s.lastCapture();
  s.sendText("11");
  ASSERT_TRUE(s.waitFor("Lines Entered: 0")) << s.lastCapture();

  for (size_t n = 0; n < binned_.size(); ++n) {
    s.sendText(binned_[n].location + "\r");
    ::usleep(50000);  // the hand goes from the bin to the ticket
    s.sendText(TicketLabel(binned_[n], n) + "\r");
    ::usleep(50000);
  }
  ASSERT_TRUE(s.waitFor("Lines Entered: 30")) << s.lastCapture();
  EXPECT_EQ(s.lastCapture().find("Not Found"), std::string::npos) << s.lastCapture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitFor("Select Option"));

  const std::string file = ReadAll(dir_ / "TPhyscal.INV");
  ASSERT_EQ(file.size(), kLabels * kRecordLength);
  for (size_t n = 0; n < kLabels; ++n) {
    const std::string record = file.substr(n * kRecordLength, kRecordLength);
    const std::vector<std::string> f = CsvCells(record.substr(0, record.find('\r')));
    const DemoTicket& t = binned_[n];
    ASSERT_EQ(f.size(), 3u) << record;
    EXPECT_EQ(f[0], t.location) << n;
    EXPECT_EQ(f[1], std::string(6 - t.ticket.size(), ' ') + t.ticket) << n;
    EXPECT_EQ(f[2], std::to_string(std::stoi(t.department) - 1)) << n;
  }

  s.sendText("3-");
  ASSERT_TRUE(s.waitFor("Select Option"));
  std::string printed;
  for (int i = 0; i < 100 && (printed = ReadAll(dir_ / "report.prn")).find("TOTAL DISCREPANT") == std::string::npos; ++i) {
    ::usleep(50000);
  }
  EXPECT_TRUE(std::regex_search(printed, std::regex("TOTAL FOUND OK +30\r\n"))) << printed.substr(0, 3000);
  EXPECT_TRUE(std::regex_search(printed, std::regex("TOTAL NOT ON FILE +0\r\n"))) << printed.substr(0, 3000);
  EXPECT_TRUE(std::regex_search(printed, std::regex("TOTAL DISCREPANT LOCATIONS +0\r\n"))) << printed.substr(0, 3000);
}

}  // namespace
}  // namespace shop::e2e
