// The scanner upload on a real terminal (tmux, 80 x 25) over the demo shop,
// a pseudo-terminal standing in for the wand's serial line (SHOP_COM1): the
// transmission written at the pace of 1200 baud 7E2, the scan results shown,
// printed to a file and saved, Esc abandoning a wait, and a second upload of
// the same transmission saved again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/program_alone.h"
#include "tests/support/shell_run.h"

namespace shop::e2e {
namespace {

constexpr const char* kClock = "1996-01-15 14:05";
constexpr size_t kRecordLength = 128;

std::string ReadAll(const std::filesystem::path& path) { return shop::testing::ReadBytes(path); }

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The wand's end of the line: the master side of a pseudo-terminal, set raw
// at 1200 baud, 7 data bits, even parity, 2 stop bits (a pseudo-terminal
// keeps only the speed and stop bits), written a character at a time at
// that pace.
class WandLine {
 public:
  WandLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::ptsname(master_);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARODD)) | CS7 | PARENB | CSTOPB;
    ::cfsetspeed(&t, B1200);
    ::tcsetattr(master_, TCSANOW, &t);
  }
  ~WandLine() {
    if (master_ >= 0) ::close(master_);
  }
  const std::string& slave() const { return slave_; }

  void transmit(const std::string& bytes) const {
    for (char c : bytes) {
      ASSERT_EQ(::write(master_, &c, 1), 1);
      ::usleep(11 * 1000000 / 1200);  // 11 bits a character
    }
  }

 private:
  int master_ = -1;
  std::string slave_;
};

class ScannerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_FALSE(wand_.slave().empty()) << "no pseudo-terminal";
    dir_ = std::filesystem::temp_directory_path() / ("scanner_e2e_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    const std::string shopdata = ShellQuote(BinDir() + "/shopdata");
    ASSERT_EQ(std::system(("SHOP_CLOCK=" + ShellQuote(kClock) + " " + shopdata + " demo " + ShellQuote(dir_.string()) +
                           " > /dev/null")
                              .c_str()),
              0);
    putScannerOnPortOne();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Every station's port 1 gets the code 21, the wand, in its 64-byte record.
  void putScannerOnPortOne() {
    std::string stations = ReadAll(dir_ / "Kr2.Mas");
    const std::string plain = "1,0,0,0,0,0\r\n ", wand = "1,21,0,0,0,0\r\n";
    size_t changed = 0;
    for (size_t at = stations.find(plain); at != std::string::npos; at = stations.find(plain, at + wand.size())) {
      stations.replace(at, plain.size(), wand);
      ++changed;
    }
    ASSERT_GT(changed, 0u);
    WriteAll(dir_ / "Kr2.Mas", stations);
  }

  std::unique_ptr<TmuxSession> start(const std::string& com1) {
    TmuxSession::Options options;
    options.working_dir = dir_.string();
    options.env["SHOP_CLOCK"] = kClock;
    options.env["SHOP_PRINTER"] = (dir_ / "scans.prn").string();
    options.env["SHOP_COM1"] = com1;
    const std::string run =
        ShellQuote(testing::ProgramAlone(BinDir() + "/physcnt")) + "; echo \"physcnt ended $?\"; sleep 60";
    auto session = std::make_unique<TmuxSession>("sh -c " + ShellQuote(run), options);
    EXPECT_TRUE(session->started());
    return session;
  }

  // Main menu 1, method 1, entry method 2: the command card; "+" and the
  // wait for the wand.
  static void startUpload(TmuxSession& s) {
    s.sendText("112");
    ASSERT_TRUE(s.waitFor("Press <+> To Read From Datawell")) << s.lastCapture();
    s.sendText("+");
    ASSERT_TRUE(s.waitFor("Insert Wand to Transmit")) << s.lastCapture();
  }

  // The texts of the physical file's records, up to their line ends.
  std::vector<std::string> counted() const {
    const std::string bytes = ReadAll(dir_ / "TPhyscal.INV");
    std::vector<std::string> records;
    for (size_t at = 0; at + kRecordLength <= bytes.size(); at += kRecordLength) {
      records.push_back(bytes.substr(at, bytes.find("\r\n", at) - at));
    }
    EXPECT_EQ(bytes.size() % kRecordLength, 0u);
    return records;
  }

  WandLine wand_;
  std::filesystem::path dir_;
};

// Type 1: two bin and ticket pairs and one pair whose bin is no number.
const std::string kTransmission = std::string("\x02") + "I0421\r" + "12\r" + "0010013A\r" + "7\r" + "0010025B\r" +
                                  "A1\r" + "0010031C\r" + "\x03";
// Location, ticket, department: the two pairs without error.
const std::vector<std::string> kSaved = {R"("    12","  1001","3")", R"("     7","  1002","5")"};

TEST_F(ScannerE2e, ScansShownPrintedAndSavedThenTheSameSavedAgainInASecondRun) {
  auto s = start(wand_.slave());
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  EXPECT_NE(s->capture().find(" Keyboard Or Scanner Entry"), std::string::npos);

  startUpload(*s);
  wand_.transmit(kTransmission);
  ASSERT_TRUE(s->waitFor("No More Tickets...Press <Enter>")) << s->lastCapture();
  EXPECT_NE(s->row(4).find("   1:     12    001001   "), std::string::npos) << s->lastCapture();
  EXPECT_NE(s->row(5).find("   2:      7    001002   "), std::string::npos) << s->lastCapture();
  EXPECT_NE(s->row(6).find("   3:      0    001003" + std::string(18, ' ') + "Bin?      0"), std::string::npos)
      << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Scan Results Menu")) << s->lastCapture();
  EXPECT_NE(s->row(17).find("Total Scans=  3          Error Scans=  1"), std::string::npos) << s->lastCapture();

  s->sendText("2");
  ASSERT_TRUE(s->waitFor("Ready Printer With Paper...Press <->")) << s->lastCapture();
  s->sendText("-");
  ASSERT_TRUE(s->waitFor("Scan Results Menu")) << s->lastCapture();
  const std::string printed = ReadAll(dir_ / "scans.prn");
  EXPECT_NE(printed.find("SCAN RESULTS          01/15/96\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("  1:     12   001001   "), std::string::npos) << printed;
  EXPECT_NE(printed.find("  3:      0   001003" + std::string(16, ' ') + "Bin?      0"), std::string::npos) << printed;
  EXPECT_NE(printed.find("TOTAL SCANS          3\r\nERROR SCANS IGNORED  1\r\n"), std::string::npos) << printed;

  s->sendText("3");
  ASSERT_TRUE(s->waitFor("Add Physical Tickets")) << s->lastCapture();
  EXPECT_EQ(counted(), kSaved);
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("physcnt ended 0")) << s->lastCapture();

  // A second run. Esc abandons a wait for the wand; the scans saved stay
  // saved. The same transmission saved again is on file twice.
  s = start(wand_.slave());
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  startUpload(*s);
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Press <+> To Read From Datawell")) << s->lastCapture();
  EXPECT_EQ(counted(), kSaved);

  s->sendText("+");
  ASSERT_TRUE(s->waitFor("Insert Wand to Transmit")) << s->lastCapture();
  wand_.transmit(kTransmission);
  ASSERT_TRUE(s->waitFor("No More Tickets...Press <Enter>")) << s->lastCapture();
  s->sendKeys({"Enter"});
  ASSERT_TRUE(s->waitFor("Scan Results Menu")) << s->lastCapture();
  s->sendText("3");
  ASSERT_TRUE(s->waitFor("Add Physical Tickets")) << s->lastCapture();
  std::vector<std::string> twice = kSaved;
  twice.insert(twice.end(), kSaved.begin(), kSaved.end());
  EXPECT_EQ(counted(), twice);

  s->sendKeys({"Escape"});
  EXPECT_TRUE(s->waitFor("physcnt ended 0")) << s->lastCapture();
}

TEST_F(ScannerE2e, AMissingDeviceIsNamedAndTheCommandCardComesBack) {
  auto s = start((dir_ / "ttyNONE").string());
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  s->sendText("112+");
  ASSERT_TRUE(s->waitFor("Datawand Port Not Ready")) << s->lastCapture();
  EXPECT_NE(s->row(22).find("ttyNONE"), std::string::npos) << s->lastCapture();
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Press <+> To Read From Datawell")) << s->lastCapture();
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Add Physical Tickets")) << s->lastCapture();
}

}  // namespace
}  // namespace shop::e2e
