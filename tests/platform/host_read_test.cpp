// Reads of host files at offsets: whole ranges, ranges cut by the end of the
// file, and empty ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace shop::platform {
namespace {

TEST(HostFileRead, GivesTheBytesThereAndStopsAtTheEnd) {
  const auto dir = std::filesystem::temp_directory_path() / ("shop_read_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "TEN.DAT") << "0123456789";
  MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  HostFileSystem fs(env);
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs.open("TEN.DAT", OpenMode::Read, &f).ok());

  struct Case {
    uint64_t offset;
    size_t n;
    std::string expected;
  };
  const Case cases[] = {
      {0, 10, "0123456789"},  // the whole file
      {3, 4, "3456"},         // inside
      {7, 8, "789"},          // cut by the end
      {10, 4, ""},            // at the end
      {25, 4, ""},            // past the end
      {5, 0, ""},             // nothing asked
  };
  for (const Case& c : cases) {
    char buf[16];
    size_t got = 99;
    ASSERT_TRUE(f->read(c.offset, buf, c.n, &got).ok()) << c.offset;
    EXPECT_EQ(std::string(buf, got), c.expected) << "offset " << c.offset << ", " << c.n << " bytes";
  }
  f.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shop::platform
