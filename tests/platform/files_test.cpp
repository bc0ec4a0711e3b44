/*
 * Checks how DOS file names are found on drives kept as host directories, and what open files,
 * their identities and their mappings report as files change. Names are parsed into a drive and a
 * plain name first, and the drive then picks its directory from the environment. Several checks
 * are written as functions on a FileSystem and run on both the host's files and the in-memory
 * ones, so that the two behave alike. Where they differ, as in telling whether an open file still
 * has a name, each has its own test. The last tests measure how many pages a mapping keeps in
 * memory, and use process-wide figures, so they compare before and after.
 */
#include "platform/files.h"
#include "platform/file_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>


namespace shop::platform {
namespace {

// The second argument is the drive for a name that gives none, so "E$KOR" lands on D: its E is
// part of the name. A drive letter is put in upper case, but the name keeps its spelling. The nine
// letters of "TCUSTOMER" are cut to eight.
TEST(DosNames, PlainNamesParseAndBadOnesAreRefused) {
  auto n = ParseDosName("c:kr1.mas", 'C');
  ASSERT_TRUE(n);
  EXPECT_EQ(n->drive, 'C');
  EXPECT_EQ(n->spelled(), "kr1.mas");
  EXPECT_EQ(ParseDosName("E$KOR", 'D')->drive, 'D');
  EXPECT_EQ(ParseDosName("C:TCUSTOMER.DAT", 'C')->spelled(), "TCUSTOME.DAT");
  // Anything that could reach beyond one directory is refused, as are an empty name, a drive with
  // no name after it, a second dot and a digit for a drive.
  for (const char* bad : {"", "..", "../x.dat", "a/b.dat", "a\\b", "x..y", "C:", ".hidden", "a.b.c", "1:x"})
    EXPECT_FALSE(ParseDosName(bad, 'C')) << bad;
}

TEST(HostFiles, CaseInsensitiveLookupOnTheDriveDirectory) {
  // The process id keeps runs at the same time apart. An earlier run with the same id may have
  // left the directory behind, so it is removed first.
  auto dir = std::filesystem::temp_directory_path() / ("shop_files_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of the statement, so its bytes are in the file
  // before it is opened below.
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
  // Truncate also creates a missing file, under the name as it was spelled, not in upper case.
  ASSERT_TRUE(fs.open("New.Dat", OpenMode::Truncate, &f).ok());
  EXPECT_TRUE(std::filesystem::exists(dir / "New.Dat"));
  std::filesystem::remove_all(dir);
}

// Lays out two drives under one root, with a file below drive C's directory and one above it for
// the tests that try to get out. That makes three directories and four files. Drive E is given no
// directory.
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
  // Gives the file's text, or a text in brackets for a failure, so that a table of cases can
  // expect either with one comparison.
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
    // The current drive is set before the file system is made, and each case makes a new one, so
    // no case depends on an earlier one's drive.
    env.set("SHOP_CURRENT_DRIVE", c.current_drive);
    HostFileSystem fs(env);
    EXPECT_EQ(contentOf(fs, c.name), c.content) << c.current_drive << " " << c.name;
  }
  EXPECT_EQ(HostFileSystem(env).driveDirectory('e'), ".");
}

// Some of these names point to files that do exist, such as "sub/X.DAT", so being refused is not
// just a matter of the file being absent. The mode is one that creates, so a name let through
// would leave an entry for the count below to find.
TEST_F(DriveMapTest, NamesWithAPathOrDotDotAreNotFoundAndNeverCreated) {
  HostFileSystem fs(env);
  for (const char* name : {"../OUT.DAT", "..\\OUT.DAT", "C:../OUT.DAT", "sub/X.DAT", "SUB\\X.DAT", "..", "C:..",
                           "/etc/passwd", "X.DAT/", "."}) {
    EXPECT_FALSE(fs.exists(name)) << name;
    std::unique_ptr<File> f;
    Status s = fs.open(name, OpenMode::ReadWriteCreate, &f);
    EXPECT_FALSE(s.ok()) << name;
    // The caller gets the same error as for a missing file, not one of its own for a bad name.
    EXPECT_EQ(s.err(), ENOENT) << name;
    EXPECT_FALSE(fs.remove(name).ok()) << name;
  }
  EXPECT_EQ(contentOf(fs, "OUT.DAT"), "(not found)");
  // The 7 expected are the fixture's directories c, d and c/sub and its four files.
  size_t entries = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it)
    ++entries;
  EXPECT_EQ(entries, 7u);  // nothing new anywhere
}

// A scratch drive C on the host, removed afterwards.
struct HostDrive {
  // The order of the members matters: env is set up from dir, and fs from env. Tests declare their
  // files and mappings after the HostDrive, so those are closed before the directory is removed.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop_mode_test_" + std::to_string(::getpid()));
  MapEnvironment env;
  HostFileSystem fs{env};
  HostDrive() : env({{"SHOP_DRIVE_C", dir.string()}}) { std::filesystem::create_directories(dir); }
  ~HostDrive() { std::filesystem::remove_all(dir); }
};

// The superuser may write to a file whatever its mode, so trying to open it would prove nothing
// there. The write bit decides alone: a file with owner write but no read is still writable.
TEST(HostFiles, AFileIsWritableByItsModeBitsEvenForTheSuperuser) {
  HostDrive drive;
  std::ofstream(drive.dir / "A.IDX") << "x";
  using std::filesystem::perms;
  const struct {
    perms mode;
    bool writable;
  } cases[] = {{perms::owner_read | perms::owner_write, true},
               {perms::owner_read | perms::group_read | perms::others_read, false},
               {perms::none, false},
               {perms::owner_write, true}};
  for (const auto& c : cases) {
    std::filesystem::permissions(drive.dir / "A.IDX", c.mode);
    EXPECT_EQ(drive.fs.writable("a.idx"), c.writable) << static_cast<int>(c.mode);
  }
  EXPECT_FALSE(drive.fs.writable("B.IDX")) << "a missing file";
}

// The mark belongs to the file and not to its name. It moves with a rename, is replaced when
// another file is renamed over it, and is gone after a removal, so a new file under an old name
// starts out writable.
TEST(MemoryFiles, AReadOnlyMarkGoesWithItsFile) {
  MemoryFileSystem fs;
  fs.put("A.IDX", "x");
  EXPECT_TRUE(fs.writable("c:a.idx"));
  fs.setReadOnly("A.IDX", true);
  EXPECT_FALSE(fs.writable("A.IDX"));
  ASSERT_TRUE(fs.rename("A.IDX", "B.IDX").ok());
  EXPECT_FALSE(fs.writable("B.IDX"));
  EXPECT_FALSE(fs.writable("A.IDX")) << "a missing file";
  fs.put("A.IDX", "y");
  EXPECT_TRUE(fs.writable("A.IDX"));
  ASSERT_TRUE(fs.rename("A.IDX", "B.IDX").ok());
  EXPECT_TRUE(fs.writable("B.IDX")) << "the file renamed over it was writable";
  fs.setReadOnly("B.IDX", true);
  ASSERT_TRUE(fs.remove("B.IDX").ok());
  fs.put("B.IDX", "z");
  EXPECT_TRUE(fs.writable("B.IDX")) << "a new file";
}

// An open file stays the file it is; its name comes to stand for another
// once one is renamed over it, and for none once it is removed.
void ExpectIdentityFollowsTheName(FileSystem& fs) {
  // Both files are kept open throughout, so the one that loses its name can still be asked who it
  // is.
  std::unique_ptr<File> first, second;
  ASSERT_TRUE(fs.open("A.DAT", OpenMode::Truncate, &first).ok());
  ASSERT_TRUE(fs.open("B.DAT", OpenMode::Truncate, &second).ok());
  FileIdentity a, b, named;
  ASSERT_TRUE(first->identity(&a).ok());
  ASSERT_TRUE(second->identity(&b).ok());
  EXPECT_FALSE(a == b);
  ASSERT_TRUE(fs.identity("c:a.dat", &named).ok());
  EXPECT_EQ(named, a);
  ASSERT_TRUE(fs.rename("B.DAT", "A.DAT").ok());
  ASSERT_TRUE(fs.identity("A.DAT", &named).ok());
  EXPECT_EQ(named, b);
  // Asked again after the rename, the first file still answers for itself, although "A.DAT" now
  // leads to the other one. Comparing the two is how a holder of an open file can notice that it
  // was replaced.
  ASSERT_TRUE(first->identity(&a).ok());
  EXPECT_FALSE(named == a);
  ASSERT_TRUE(fs.remove("A.DAT").ok());
  EXPECT_EQ(fs.identity("A.DAT", &named).err(), ENOENT);
}

TEST(HostFiles, IdentityFollowsTheName) {
  HostDrive drive;
  ExpectIdentityFollowsTheName(drive.fs);
}

TEST(MemoryFiles, IdentityFollowsTheName) {
  MemoryFileSystem fs;
  ExpectIdentityFollowsTheName(fs);
}

// Cuts the result to the bytes really read, so a short read shows as a shorter string. A failed
// read gives "(error)", which keeps it apart from an empty read at the end of the file.
std::string ReadMapped(FileMapping& pages, uint64_t offset, size_t n) {
  std::string bytes(n, '\0');
  size_t got = 0;
  if (!pages.read(offset, bytes.data(), n, &got).ok()) return "(error)";
  bytes.resize(got);
  return bytes;
}

// Reads through a mapping are the file's reads: short past the end, and the
// file grown since (past the first address space taken, too) read whole.
void ExpectMappedReadsAreTheFileReads(FileSystem& fs) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.open("M.IDX", OpenMode::Truncate, &file).ok());
  ASSERT_TRUE(file->write(0, "0123456789", 10).ok());
  std::unique_ptr<FileMapping> pages;
  // Mapped while the file holds 10 bytes. The writes further down come after this, so the same
  // mapping has to follow both growth and change.
  ASSERT_TRUE(file->map(&pages).ok());
  EXPECT_EQ(ReadMapped(*pages, 2, 5), "23456");
  // Of the 5 bytes asked for from offset 8, the 2 before the end are given. Starting past the end
  // is no error and gives none.
  EXPECT_EQ(ReadMapped(*pages, 8, 5), "89");
  EXPECT_EQ(ReadMapped(*pages, 20, 4), "");
  // Nine megabytes on, with nothing written in between. The byte just before it reads as zero, and
  // the expected string needs its length spelled out because it starts with that zero byte.
  const uint64_t far = uint64_t{9} << 20;
  ASSERT_TRUE(file->write(far, "end", 3).ok());
  EXPECT_EQ(ReadMapped(*pages, far - 1, 8), std::string("\0end", 4));
  ASSERT_TRUE(file->write(4, "ab", 2).ok());
  EXPECT_EQ(ReadMapped(*pages, 3, 4), "3ab6");
}

TEST(HostFiles, MappedReadsAreTheFileReads) {
  HostDrive drive;
  ExpectMappedReadsAreTheFileReads(drive.fs);
}

TEST(MemoryFiles, MappedReadsAreTheFileReads) {
  MemoryFileSystem fs;
  ExpectMappedReadsAreTheFileReads(fs);
}

// Another process cuts the file below pages already mapped: they read as
// the file's end (on the host, a bus error caught), the rest reads on.
void ExpectAFileCutUnderItsMappingReadsShort(FileSystem& fs) {
  // The file is cut through a second File, so the one that made the mapping is not told of it.
  std::unique_ptr<File> file, cutter;
  ASSERT_TRUE(fs.open("M.IDX", OpenMode::Truncate, &file).ok());
  const std::string pages_of_x(3 * 4096, 'x');
  ASSERT_TRUE(file->write(0, pages_of_x.data(), pages_of_x.size()).ok());
  std::unique_ptr<FileMapping> pages;
  ASSERT_TRUE(file->map(&pages).ok());
  for (int i = 0; i < 8; ++i) ASSERT_EQ(ReadMapped(*pages, 8192 + 4 * i, 4), "xxxx");  // a page read often
  ASSERT_TRUE(fs.open("M.IDX", OpenMode::ReadWrite, &cutter).ok());
  ASSERT_TRUE(cutter->truncate(4096).ok());
  // The third page now lies wholly past the end and gives nothing. The read at 4092 crosses the
  // new end at 4096 and gives the 4 bytes before it.
  EXPECT_EQ(ReadMapped(*pages, 8192, 1024), "");
  EXPECT_EQ(ReadMapped(*pages, 4092, 8), "xxxx");
}

TEST(HostFiles, AFileCutUnderItsMappingReadsShort) {
  HostDrive drive;
  ExpectAFileCutUnderItsMappingReadsShort(drive.fs);
}

TEST(MemoryFiles, AFileCutUnderItsMappingReadsShort) {
  MemoryFileSystem fs;
  ExpectAFileCutUnderItsMappingReadsShort(fs);
}

// EXPECT is used here because GoogleTest's ASSERT macros return without a value and so cannot
// stand in a function that returns one.
FileState::Named NamedOf(File& file) {
  FileState st;
  EXPECT_TRUE(file.state(&st).ok());
  return st.named;
}

// On a local disk an open file knows when its last name went.
TEST(HostFiles, AnOpenFileTellsWhetherANameStillStandsForIt) {
  HostDrive drive;
  using Named = FileState::Named;
  std::unique_ptr<File> first, second;
  ASSERT_TRUE(drive.fs.open("A.DAT", OpenMode::Truncate, &first).ok());
  ASSERT_TRUE(drive.fs.open("B.DAT", OpenMode::Truncate, &second).ok());
  ASSERT_TRUE(second->write(0, "abc", 3).ok());
  std::unique_ptr<FileMapping> pages;
  ASSERT_TRUE(second->map(&pages).ok());
  EXPECT_EQ(NamedOf(*first), Named::Yes);
  ASSERT_TRUE(drive.fs.rename("B.DAT", "A.DAT").ok());
  EXPECT_EQ(NamedOf(*first), Named::No) << "renamed over";
  FileState st;
  ASSERT_TRUE(pages->state(&st).ok());
  EXPECT_EQ(st.named, Named::Yes);
  EXPECT_EQ(st.size, 3u);
  ASSERT_TRUE(drive.fs.remove("A.DAT").ok());
  ASSERT_TRUE(pages->state(&st).ok());
  EXPECT_EQ(st.named, Named::No) << "removed";
}

// Even with its name removed the answer is Unknown, not No, so a caller must handle it as a third
// case and find out by other means, such as comparing identities.
TEST(MemoryFiles, AFileCannotTellWhetherItIsNamed) {
  MemoryFileSystem fs;
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.open("A.DAT", OpenMode::Truncate, &file).ok());
  ASSERT_TRUE(fs.remove("A.DAT").ok());
  EXPECT_EQ(NamedOf(*file), FileState::Named::Unknown);
}

// The file-backed memory of this process, from /proc/self/status.
uint64_t FileBackedResidentBytes() {
  // The line wanted has the form "RssFile:   1234 kB". The label is 8 characters long, and
  // std::stoull skips the spaces and stops at the unit, so 1234 becomes 1234 * 1024 bytes.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssFile:", 0) == 0) return std::stoull(line.substr(8)) * 1024;
  // Marks the test as failed without ending it, as a value still has to be returned.
  ADD_FAILURE() << "no RssFile in /proc/self/status";
  return 0;
}

// The mapping is made while the file is still empty, so the whole 24 MB is growth it has to
// follow.
TEST(HostFiles, AWalkOverAMappedFileKeepsFewOfItsPagesInMemory) {
  HostDrive drive;
  std::unique_ptr<File> file;
  ASSERT_TRUE(drive.fs.open("BIG.IDX", OpenMode::Truncate, &file).ok());
  const std::string megabyte(1 << 20, 'n');
  constexpr uint64_t kSize = uint64_t{24} << 20;
  std::unique_ptr<FileMapping> pages;
  ASSERT_TRUE(file->map(&pages).ok());
  for (uint64_t at = 0; at < kSize; at += megabyte.size())
    ASSERT_TRUE(file->write(at, megabyte.data(), megabyte.size()).ok());
  // Taken after the writing, so that the difference is due to the walk. The walk reads 1,024 bytes
  // at a time, four reads to a page of 4,096, and may add less than 4 MB to the memory in use.
  const uint64_t before = FileBackedResidentBytes();
  char node[1024];
  size_t got = 0;
  for (uint64_t at = 0; at < kSize; at += sizeof node) ASSERT_TRUE(pages->read(at, node, sizeof node, &got).ok());
  EXPECT_LT(FileBackedResidentBytes(), before + (uint64_t{4} << 20)) << "of a walk over 24 MB";
}

// kPlaces is the number of pages that fit under the limit on mapped memory. The tests below size
// their files by it, so they still go past the limit if that is changed.
constexpr uint64_t kPageBytes = 4096, kPlaces = kMappedResidentLimit / kPageBytes;

// A file of the given pages of 'n', mapped.
void MapPages(FileSystem& fs, uint64_t count, std::unique_ptr<File>* file, std::unique_ptr<FileMapping>* pages) {
  // An ASSERT that fails in here leaves this function alone. The calling test goes on, though it
  // is marked as failed.
  ASSERT_TRUE(fs.open("BIG.IDX", OpenMode::Truncate, file).ok());
  const std::string all(count * kPageBytes, 'n');
  ASSERT_TRUE((*file)->write(0, all.data(), all.size()).ok());
  ASSERT_TRUE((*file)->map(pages).ok());
}

// Reads the first 1,024 bytes of a page. Calling it again for the same page reads the same bytes,
// which is how the tests make a page count as read often.
void ReadPage(FileMapping& pages, uint64_t page) {
  char node[1024];
  size_t got = 0;
  ASSERT_TRUE(pages.read(page * kPageBytes, node, sizeof node, &got).ok());
  ASSERT_EQ(got, sizeof node);
}

// Past the limit a new page takes the place of one unread for long: the
// pages read between every step of a long walk stay mapped, the walk's own
// pages take each other's places.
TEST(HostFiles, PagesReadOftenStayMappedWhileAWalkPassesBy) {
  HostDrive drive;
  std::unique_ptr<File> file;
  std::unique_ptr<FileMapping> pages;
  // The walk goes over 16 times as many pages as there are places, so pages have to give way many
  // times over.
  constexpr uint64_t kPages = 16 * kPlaces, kOften = 4;
  MapPages(drive.fs, kPages, &file, &pages);
  const auto read_often = [&] {
    for (uint64_t page = 0; page < kOften; ++page) ReadPage(*pages, page);
  };
  // Reads the four pages often enough to be mapped before the count is taken, so that mapping them
  // is not put down to the walk.
  for (int i = 0; i < 8; ++i) read_often();
  const uint64_t before_walk = PagesMappedSoFar();
  // Starts behind the four pages, so they are read by read_often alone. Four reads of each page
  // make the walk's pages compete for places instead of being read once and passed over.
  for (uint64_t page = kOften; page < kPages; ++page) {
    for (int i = 0; i < 4; ++i) ReadPage(*pages, page);
    read_often();
  }
  const uint64_t after_walk = PagesMappedSoFar();
  // The count runs on for the whole process, so differences are what matter. More pages mapped
  // than there are places means some were let go, without which the check below would prove
  // nothing.
  EXPECT_GT(after_walk - before_walk, kPlaces) << "the walk mapped past the limit";
  read_often();
  // Had one of the four pages been let go, reading it again would have mapped it anew and raised
  // the count.
  EXPECT_EQ(PagesMappedSoFar(), after_walk) << "pages read often were let go";
}

// Searches spread evenly over more pages than there are places, each page
// read often enough to be mapped: the pages mapped stay, the others are
// read by reads (no page mapped again).
TEST(HostFiles, ReadsSpreadOverMorePagesThanPlacesMapEachPageOnce) {
  HostDrive drive;
  std::unique_ptr<File> file;
  std::unique_ptr<FileMapping> pages;
  // With twice as many pages as places, half of them can be mapped at a time. Over 20 rounds of 4
  // reads each page is read 80 times.
  constexpr uint64_t kPages = 2 * kPlaces;
  MapPages(drive.fs, kPages, &file, &pages);
  const uint64_t before = PagesMappedSoFar();
  for (int round = 0; round < 20; ++round)
    for (uint64_t page = 0; page < kPages; ++page)
      for (int i = 0; i < 4; ++i) ReadPage(*pages, page);
  // Exactly kPlaces: the pages that got a place were mapped once and kept it. If pages took each
  // other's places in turn, the count would grow with each round.
  EXPECT_EQ(PagesMappedSoFar() - before, kPlaces);
}

}  // namespace
}  // namespace shop::platform
