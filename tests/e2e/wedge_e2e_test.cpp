// Counting with a scanner that types like a keyboard, on a real terminal
// (tmux, 80 x 25) over the demo shop: each bin label and ticket label sent
// as one burst, as a scanner types it, gives one line; the discrepancy
// report reads them. Keys typed while the program is stopped are typing
// when it goes on, and a slow scanner's label is still a label.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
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

// The records of a physical file: location, ticket, department code.
std::vector<std::vector<std::string>> PhysicalRecords(const std::filesystem::path& file) {
  const std::string bytes = ReadAll(file);
  std::vector<std::vector<std::string>> records;
  for (size_t at = 0; at + kRecordLength <= bytes.size(); at += kRecordLength) {
    const std::string record = bytes.substr(at, kRecordLength);
    records.push_back(CsvCells(record.substr(0, record.find('\r'))));
  }
  return records;
}

// The process's state letter from /proc ('T' when stopped).
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// The first child process of pid; nullopt when it has none.
std::optional<pid_t> ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  long child = 0;
  if (!(children >> child)) return std::nullopt;
  return static_cast<pid_t>(child);
}

// Keys one at a time, ms apart.
void TypeSlowly(TmuxSession& s, const std::string& keys, int ms) {
  for (char c : keys) {
    s.sendText(std::string(1, c));
    ::usleep(static_cast<useconds_t>(ms) * 1000);
  }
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
  s.sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
  ASSERT_TRUE(s.waitFor("Count Summary")) << s.lastCapture();
  s.sendKeys({"Enter"});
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

namespace shop::e2e {
namespace {

class EntryE2e : public WedgeE2e {
 protected:
  // The program runs under a shell: tmux continues its pane's own process
  // at once when it stops, but not a child of it.
  std::unique_ptr<TmuxSession> startEntry() {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = kClock;
    const std::string run = ShellQuote(BinDir() + "/physcnt") + "; sleep 60";
    auto s = std::make_unique<TmuxSession>("sh -c " + ShellQuote(run), options);
    EXPECT_TRUE(s->started());
    EXPECT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
    s->sendText("11");
    EXPECT_TRUE(s->waitFor("Lines Entered: 0")) << s->lastCapture();
    return s;
  }
};

TEST_F(EntryE2e, KeysTypedWhileTheProgramIsStoppedAreTypedLineForLine) {
  auto s = startEntry();
  const std::optional<pid_t> shell = s->panePid();
  ASSERT_TRUE(shell.has_value());
  const std::optional<pid_t> pid = ChildOf(*shell);
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
  for (int i = 0; i < 100 && ProcessState(*pid) != 'T'; ++i) ::usleep(10000);
  TypeSlowly(*s, "A1\r1234563\rB2\r4567\r5\r", 100);
  ASSERT_EQ(ProcessState(*pid), 'T');  // stopped all the while
  ASSERT_EQ(::kill(*pid, SIGCONT), 0);
  ASSERT_TRUE(s->waitFor("Lines Entered: 2")) << s->lastCapture();
  s->sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
  ASSERT_TRUE(s->waitFor("Count Summary")) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Select Option"));
  const std::vector<std::vector<std::string>> expected = {{"A1", "123456", "2"}, {"B2", "  4567", "4"}};
  EXPECT_EQ(PhysicalRecords(dir_ / "TPhyscal.INV"), expected);
}

TEST_F(EntryE2e, ASlowScannersLabelAndFieldsSentWholeGiveTheLinesMeant) {
  auto s = startEntry();
  s->sendText("417\r");
  TypeSlowly(*s, "0010017H\r", 60);  // a slow scanner at the ticket field
  ASSERT_TRUE(s->waitFor("Lines Entered: 1")) << s->lastCapture();
  for (const std::string field : {"999\r", "888888", "5\r", "122\r"}) {
    s->sendText(field);  // each field whole, 0.15 s apart
    ::usleep(150000);
  }
  ASSERT_TRUE(s->waitFor("Lines Entered: 2")) << s->lastCapture();
  s->sendText("7\r3\r");
  ASSERT_TRUE(s->waitFor("Lines Entered: 3")) << s->lastCapture();
  s->sendKeys({"Escape"});  // the entry ends at its summary; a key leaves it
  ASSERT_TRUE(s->waitFor("Count Summary")) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Select Option"));
  const std::vector<std::vector<std::string>> expected = {
      {"417", "  1001", "7"}, {"999", "888888", "4"}, {"122", "     7", "2"}};
  EXPECT_EQ(PhysicalRecords(dir_ / "TPhyscal.INV"), expected);
}

}  // namespace
}  // namespace shop::e2e
