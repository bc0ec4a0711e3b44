// A station cut off from the shop while it counts: station A on host 1 holds
// the physical file and counts a line; host 1's link is cut; station B on
// host 2 waits until the server lets A's lock go, gets the file and counts;
// the link comes back. A's next line is refused with the message to check
// the count, B's lines are all kept, and A counts on once it opens the file
// again. run.sh runs it on volumes whose server lets a lost client go within
// seconds, with client.strict-locks off and on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "app/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "programs/physcnt/physcnt.h"
#include "programs/physcnt/physical_file.h"
#include "tests/physcnt/child_station.h"
#include "tests/support/host_station.h"
#include "tests/twohost/two_host_fixture.h"

namespace shop::physcnt {
namespace {

using Clock = std::chrono::steady_clock;
using shop::testing::HostStation;

constexpr const char* kEsc = "\x1b";
constexpr auto kLossBound = std::chrono::seconds(60);  // for the server to let the lost client go
constexpr auto kReturnBound = std::chrono::seconds(60);  // for the client to reach the server again

std::string Line(const PhysicalRecord& r) { return r.location + "|" + r.ticket + "|" + r.department; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class LostLinkTest : public shop::testing::TwoHostTest {
 protected:
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped()) return;
    const char* script = std::getenv("SHOP_TWOHOST_SCRIPT");
    if (!script) GTEST_SKIP() << "two hosts: no script to cut a link with (tests/twohost/run.sh names it)";
    script_ = script;
  }
  void TearDown() override {
    if (cut_) link("mend", 0);
    TwoHostTest::TearDown();
  }

  void link(const char* what, int host) {
    const std::string command = "bash '" + script_ + "' " + what + " " + std::to_string(host + 1);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cut_ = std::string(what) == "cut";
  }
  // Until a file of the shop can be read through the host again.
  void waitForHost(int host) {
    const Clock::time_point start = Clock::now();
    for (;;) {
      std::ifstream in(dir(host) + "/Kr1.Mas", std::ios::binary);
      if (in && in.get() != EOF) return;
      ASSERT_LT(Clock::now() - start, kReturnBound) << "host " << host + 1 << " does not reach the server again";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  // The physical file as the host's mount gives it now (its copy of the
  // file on this machine dropped first, as a station does).
  std::vector<std::string> counted(int host) {
    platform::MapEnvironment env({{"SHOP_DRIVE_C", dir(host)}, {"SHOP_CURRENT_DRIVE", "C"}});
    platform::HostFileSystem files(env);
    std::unique_ptr<platform::File> file;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(files.open(kPhysicalFileName, platform::OpenMode::Read, &file).ok() && file->refresh().ok() &&
                file->readAll(&bytes).ok());
    std::vector<std::string> records;
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (size_t at = 0; at + kPhysicalRecordLength <= all.size(); at += kPhysicalRecordLength)
      records.push_back(Line(DecodePhysicalRecord(all.substr(at, kPhysicalRecordLength))));
    EXPECT_EQ(bytes.size() % kPhysicalRecordLength, 0u) << "through host " << host + 1;
    return records;
  }

  std::string script_;
  bool cut_ = false;
};

// The station on host 2, in this process: opens the physical file, refused
// until the server lets the other station's lock go.
struct StationB {
  explicit StationB(const std::string& dir) : station(dir, 2) {
    app::RunStartUp(station.p, app::kPhyscntStartUp);
    SetUpPhysicals(station.p);
  }
  bool openBy(Clock::time_point deadline) {
    for (;;) {
      station.console.type(kEsc);  // past the message of a refusal
      file.emplace(station.p, state);
      if (file->isOpen()) return true;
      file.reset();
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  HostStation station;
  PhyscntState state;
  std::optional<PhysicalFile> file;
};

TEST_F(LostLinkTest, TheCutOffStationsNextLineIsRefusedAndTheOthersLinesAreKept) {
  const PhysicalRecord a1{"A1", "     5", "2"}, b1{"B1", "    61", "0"}, b2{"B2", "    62", "1"},
      a3{"A3", "     7", "4"};
  shop::physcnt::testing::WriteTwoStationShop(dir(0));
  shop::physcnt::testing::ChildStation a(dir(0), 1, [&] { enterHost(0); });
  a.type("11A1\r5\r3\r");  // add, method 1: one line, the next asked for
  ASSERT_EQ(counted(1), std::vector<std::string>{Line(a1)});

  StationB b(dir(1));
  link("cut", 0);
  const Clock::time_point cut_at = Clock::now();
  ASSERT_TRUE(b.openBy(cut_at + kLossBound)) << "the server kept the cut-off station's lock";
  const double let_go = Since(cut_at);
  ASSERT_TRUE(b.file->append(b1));

  link("mend", 0);
  const Clock::time_point mended_at = Clock::now();
  waitForHost(0);
  const double back = Since(mended_at);
  a.type("A2\r6\r4\r");  // the next line, while B holds the file
  EXPECT_NE(a.bottomLine().find(text::TrimBlanks(kLockLostMessage)), std::string::npos) << a.bottomLine();
  const std::string reason = text::TrimBlanks(a.messageBar());
  a.type(kEsc);  // past the message: the entry ends
  ASSERT_TRUE(b.file->append(b2));
  b.file.reset();  // B leaves

  a.type("11A3\r7\r5\r");  // A counts on
  EXPECT_EQ(a.finish(std::string(kEsc) + kEsc), 0);
  const std::vector<std::string> expected = {Line(a1), Line(b1), Line(b2), Line(a3)};
  for (int host = 0; host < 2; ++host) EXPECT_EQ(counted(host), expected) << "through host " << host + 1;
  std::printf("%s: the server let the cut-off station go after %.1f s; host 1 was back %.1f s after the link; "
              "its next line was refused: %s\n",
              std::getenv("SHOP_TWOHOST_ROUND") ? std::getenv("SHOP_TWOHOST_ROUND") : "two hosts", let_go, back,
              reason.c_str());
}

}  // namespace
}  // namespace shop::physcnt
