#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace shop::platform {
namespace {

TEST(DosNames, PlainNamesParseAndBadOnesAreRefused) {
  auto n = ParseDosName("c:kr1.mas", 'C');
  ASSERT_TRUE(n);
  EXPECT_EQ(n->drive, 'C');
  EXPECT_EQ(n->spelled(), "kr1.mas");
  EXPECT_EQ(ParseDosName("E$KOR", 'D')->drive, 'D');
  EXPECT_EQ(ParseDosName("C:TCUSTOMER.DAT", 'C')->spelled(), "TCUSTOME.DAT");
  for (const char* bad : {"", "..", "../x.dat", "a/b.dat", "a\\b", "x..y", "C:", ".hidden", "a.b.c", "1:x"})
    EXPECT_FALSE(ParseDosName(bad, 'C')) << bad;
}

TEST(HostFiles, CaseInsensitiveLookupOnTheDriveDirectory) {
  auto dir = std::filesystem::temp_directory_path() / "shop_files_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "KrB1.Mas") << "hello";
  MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  HostFileSystem fs(env);
  EXPECT_TRUE(fs.exists("KRB1.MAS"));
  EXPECT_FALSE(fs.exists("../KrB1.Mas"));
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs.open("c:krb1.mas", OpenMode::Read, &f).ok());
  std::vector<uint8_t> all;
  ASSERT_TRUE(f->readAll(&all).ok());
  EXPECT_EQ(std::string(all.begin(), all.end()), "hello");
  ASSERT_TRUE(fs.open("New.Dat", OpenMode::Truncate, &f).ok());
  EXPECT_TRUE(std::filesystem::exists(dir / "New.Dat"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shop::platform
