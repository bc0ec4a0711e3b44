#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
  auto dir = std::filesystem::temp_directory_path() / ("shop_files_test_" + std::to_string(::getpid()));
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

struct DriveMapTest : ::testing::Test {
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("shop_drive_test_" + std::to_string(::getpid()));
  MapEnvironment env;
  DriveMapTest() {
    std::filesystem::remove_all(root);
    for (const char* d : {"c", "d", "c/sub"}) std::filesystem::create_directories(root / d);
    std::ofstream(root / "c" / "KrB1.Mas") << "on c";
    std::ofstream(root / "d" / "TICKETS.DAT") << "on d";
    std::ofstream(root / "c" / "sub" / "X.DAT") << "below c";
    std::ofstream(root / "OUT.DAT") << "above c";
    env.set("SHOP_DRIVE_C", (root / "c").string());
    env.set("SHOP_DRIVE_D", (root / "d").string());
  }
  ~DriveMapTest() override { std::filesystem::remove_all(root); }
  std::string contentOf(HostFileSystem& fs, const std::string& name) {
    std::unique_ptr<File> f;
    if (!fs.open(name, OpenMode::Read, &f).ok()) return "(not found)";
    std::vector<uint8_t> all;
    if (!f->readAll(&all).ok()) return "(unreadable)";
    return std::string(all.begin(), all.end());
  }
};

TEST_F(DriveMapTest, DriveLettersPickTheirDirectoriesAndNamesMatchInAnyCase) {
  struct Case {
    const char* current_drive;
    const char* name;
    const char* content;
  };
  const Case cases[] = {
      {"C", "KRB1.MAS", "on c"},      {"C", "c:krb1.mas", "on c"},      {"C", "D:tickets.dat", "on d"},
      {"C", "d:Tickets.Dat", "on d"}, {"D", "TICKETS.DAT", "on d"},     {"d", "C:KrB1.Mas", "on c"},
      {"D", "KRB1.MAS", "(not found)"}, {"1", "KRB1.MAS", "on c"},    // a bad current drive is C
      {"C", "E:KRB1.MAS", "(not found)"},                               // E is the current directory
  };
  for (const Case& c : cases) {
    env.set("SHOP_CURRENT_DRIVE", c.current_drive);
    HostFileSystem fs(env);
    EXPECT_EQ(contentOf(fs, c.name), c.content) << c.current_drive << " " << c.name;
  }
  EXPECT_EQ(HostFileSystem(env).driveDirectory('e'), ".");
}

TEST_F(DriveMapTest, NamesWithAPathOrDotDotAreNotFoundAndNeverCreated) {
  HostFileSystem fs(env);
  for (const char* name : {"../OUT.DAT", "..\\OUT.DAT", "C:../OUT.DAT", "sub/X.DAT", "SUB\\X.DAT", "..", "C:..",
                           "/etc/passwd", "X.DAT/", "."}) {
    EXPECT_FALSE(fs.exists(name)) << name;
    std::unique_ptr<File> f;
    Status s = fs.open(name, OpenMode::ReadWriteCreate, &f);
    EXPECT_FALSE(s.ok()) << name;
    EXPECT_EQ(s.err(), ENOENT) << name;
    EXPECT_FALSE(fs.remove(name).ok()) << name;
  }
  EXPECT_EQ(contentOf(fs, "OUT.DAT"), "(not found)");
  size_t entries = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it)
    ++entries;
  EXPECT_EQ(entries, 7u);  // nothing new anywhere
}

}  // namespace
}  // namespace shop::platform
