// C over an index that is there already.
#include <unistd.h>

#include <filesystem>

#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

using ::testing::IsEmpty;

// The old index, with one record, is left as it was and still opens.
void ExpectOldIndexKept(platform::FileSystem& files) {
  // A new kit reads the index from the files, so nothing the first kit holds in memory can hide a
  // change.
  IndexKit reader(files, nullptr);
  ASSERT_EQ(reader.command("O\\T.IDX\\1").status, 0);
  EXPECT_EQ(reader.command("S\\1\\1\\OLD").record, 1u);
  EXPECT_THAT(CheckIndex(files, "T.IDX"), IsEmpty());
}

TEST_F(KitTest, CreateRefusesAnIndexWithAReadOnlyFile) {
  for (const char* file : {"T.IDX", "T.MAP"}) {
    SCOPED_TRACE(file);
    // Each pass starts on an empty file system, so the second file is tested without the first
    // one's index.
    fs = platform::MemoryFileSystem();
    ok("C\\T.IDX\\8\\1\\A\\1");
    ok("I\\1\\OLD");
    fs.setReadOnly(file, true);
    EXPECT_EQ(run("C\\T.IDX\\8\\1\\A\\2").status, 23);
    EXPECT_EQ(run("T\\2").status, 11) << "the slot is not open";
    ExpectOldIndexKept(fs);
    fs.setReadOnly(file, false);
    // With the flag cleared the same command succeeds, which shows that the flag alone caused the
    // 23.
    EXPECT_EQ(run("C\\T.IDX\\8\\1\\A\\2").status, 0);
  }
}

// A superuser can open a file for writing whatever its mode, so the refusal has to come from the
// permission bits themselves.
TEST(HostCreate, CreateRefusesAnIndexWithAReadOnlyFileEvenForTheSuperuser) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("shop_create_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  platform::HostFileSystem files(env);
  IndexKit kit(files, nullptr);
  ASSERT_EQ(kit.command("C\\T.IDX\\8\\1\\A\\1").status, 0);
  ASSERT_EQ(kit.command("I\\1\\OLD").status, 0);
  ASSERT_EQ(kit.command("K\\1").status, 0);
  std::filesystem::permissions(dir / "T.MAP", std::filesystem::perms::owner_read);
  EXPECT_EQ(kit.command("C\\T.IDX\\8\\1\\A\\1").status, 23);
  ExpectOldIndexKept(files);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shop::storage::kit_test
