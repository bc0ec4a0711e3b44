// Index files replaced or removed under a station's open slot, on host files
// in lock mode 2: the station goes on in the files now under the names, or
// gets 22 when there are none, never a 0 for a change that no file holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "station_fixture.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"
#include "storage/kit_network.h"

namespace shop::storage {
namespace {

using testing::HostStation;
using testing::ShopDirectory;

// One station's kit in lock mode 2 (two in one process: the locks are
// open-file-description locks, which keep them apart).
struct Kit {
  Kit(const ShopDirectory& dir, int connection) : station(dir, connection), network(station.p), kit(station.files, &network) {
    EXPECT_EQ(kit.command("Y\\2").status, kDone);
  }
  const KitResult& operator()(const std::string& text) { return kit.command(text); }
  HostStation station;
  StationKitNetwork network;
  IndexKit kit;
};

TEST(ReplacedIndexTest, AStationGoesOnInTheNewIndexAndGets22WhenItIsGone) {
  ShopDirectory dir;
  Kit first(dir, 1), second(dir, 2);
  ASSERT_EQ(first("C\\C:T.IDX\\10\\1\\A\\1").status, kDone);
  ASSERT_EQ(first("I\\1\\OLD").record, 1u);
  ASSERT_EQ(second("C\\C:T.IDX\\10\\1\\A\\1").status, kDone);
  ASSERT_EQ(second("I\\1\\NEW").record, 1u);
  EXPECT_EQ(first("S\\1\\1\\NEW").status, kDone);
  EXPECT_EQ(first("I\\1\\MINE").record, 2u);
  EXPECT_EQ(second("S\\1\\1\\MINE").record, 2u);
  EXPECT_EQ(CheckIndex(first.station.files, "C:T.IDX"), std::vector<std::string>{});
  std::filesystem::remove(dir.path() + "/T.MAP");
  std::filesystem::remove(dir.path() + "/T.IDX");
  EXPECT_EQ(first("I\\1\\LOST").status, kCannotOpen);
  EXPECT_EQ(first("S\\1\\1\\MINE").status, kCannotOpen);
  ASSERT_EQ(second("C\\C:T.IDX\\10\\1\\A\\1").status, kDone);
  EXPECT_EQ(first("I\\1\\BACK").record, 1u) << "the files back under the names";
}

}  // namespace
}  // namespace shop::storage
