// The aging report on a shop of host files where a link stands under the
// name of the station's sort output: the sort writes nothing through it and
// the operator is told which file it is before the sort's own failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "platform/text.h"
#include "programs/agingrpt/report_run.h"
#include "tests/support/host_station.h"
#include "tests/support/shell_run.h"

namespace shop::agingrpt {
namespace {

namespace fs = std::filesystem;

TEST(PlantedSortOutput, IsNamedAndNothingIsWrittenThroughIt) {
  const fs::path dir = fs::temp_directory_path() / ("aging_planted_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const auto made = testing::RunShell("SHOP_CLOCK=2026-06-15 '" + std::string(SHOP_BIN_DIR) + "/shopdata' demo '" +
                                      (dir / "shop").string() + "' --tickets 20 --customers 3 2>&1");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  std::ofstream(dir / "private") << "private";
  shop::testing::HostStation station((dir / "shop").string(), 1);
  station.clock.set("06-15-2026", "10:30:00");
  app::RunStartUp(station.p, app::kAgingrptStartUp);
  const std::string output = SortedFile(station.p);
  fs::create_symlink(dir / "private", dir / "shop" / output.substr(2));

  EXPECT_THROW(RunAgingReport(station.p, AgingChoice::All), platform::KeyboardGone);  // the message waits for Esc
  EXPECT_EQ(text::TrimBlanks(station.console.video().rowText(22)),
            "* " + output + " is a symbolic link: no shop file is opened through one *");
  EXPECT_EQ(testing::ReadBytes((dir / "private").string()), "private");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace shop::agingrpt
