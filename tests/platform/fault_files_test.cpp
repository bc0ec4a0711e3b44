/*
 * Checks that faults armed by call number surface as ordinary Status errors and leave stored bytes
 * unharmed. An in-memory file system sits under a fault layer: tests seed and inspect contents
 * through the first, but open and use files through the second, which counts calls by kind and
 * fails the chosen one. Because a fault is picked by its call number, tests arm it either on a
 * fresh fixture or after setting the counts back to zero.
 */
#include "platform/fault_files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace shop::platform {
namespace {

class FaultyFilesTest : public ::testing::Test {
 public:
  // Counts as an Open on the fault layer. An ASSERT needs a void function, so a failed open is
  // only recorded here and the returned pointer may then be null.
  std::unique_ptr<File> openFile(const char* name = "C:A.DAT") {
    std::unique_ptr<File> f;
    EXPECT_TRUE(faulty.open(name, OpenMode::ReadWriteCreate, &f).ok());
    return f;
  }
  MemoryFileSystem memory;
  // Must follow memory: members are built in declaration order, and this one is built from it.
  FaultyFileSystem faulty{memory};
};

TEST_F(FaultyFilesTest, TheNthCallOfEachKindFailsWithItsErrnoAndTheFileName) {
  const struct {
    FileOp op;
    int err;
    const char* message;
  } cases[] = {
      {FileOp::Write, ENOSPC, "cannot write C:A.DAT: No space left on device"},
      {FileOp::Write, EIO, "cannot write C:A.DAT: Input/output error"},
      {FileOp::Read, EIO, "cannot read C:A.DAT: Input/output error"},
      {FileOp::Truncate, EIO, "cannot truncate C:A.DAT: Input/output error"},
      {FileOp::Sync, EIO, "cannot sync C:A.DAT: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    memory.put("C:A.DAT", "abcd");
    std::unique_ptr<File> f = openFile();
    // The five cases share one fixture, so calls of earlier rounds must not shift which call is
    // the second.
    faulty.resetCounts();
    faulty.failNth(c.op, 2, c.err);
    const auto call = [&] {
      char buf[4];
      size_t got = 0;
      switch (c.op) {
        case FileOp::Write: return f->write(0, "wxyz", 4);
        case FileOp::Read: return f->read(0, buf, 4, &got);
        case FileOp::Truncate: return f->truncate(4);
        case FileOp::Sync: return f->sync();
        // An Open case would drop out to the error below and fail the first expectation.
        case FileOp::Open: break;
      }
      return Status::Error("no call");
    };
    EXPECT_TRUE(call().ok());
    const Status failed = call();
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.err(), c.err);
    EXPECT_EQ(failed.message(), c.message);
    EXPECT_TRUE(call().ok()) << "only the nth call fails";
    // The failing call is counted too, giving 3 calls for 1 fault.
    EXPECT_EQ(faulty.count(c.op), 3u);
    EXPECT_EQ(faulty.fired(), 1u);
  }
}

TEST_F(FaultyFilesTest, AnOpenFailsAndTheFileStaysUnopened) {
  faulty.failNth(FileOp::Open, 1, EIO);
  std::unique_ptr<File> f;
  const Status s = faulty.open("C:B.DAT", OpenMode::ReadWriteCreate, &f);
  EXPECT_EQ(s.message(), "cannot open C:B.DAT: Input/output error");
  EXPECT_FALSE(f);
  // The mode would create the file, so its absence shows the fault struck before memory was
  // touched.
  EXPECT_FALSE(memory.exists("C:B.DAT"));
  EXPECT_TRUE(faulty.open("C:B.DAT", OpenMode::ReadWriteCreate, &f).ok());
}

TEST_F(FaultyFilesTest, AShortReadGivesFewerBytesWithoutAnError) {
  memory.put("C:A.DAT", "abcdef");
  std::unique_ptr<File> f = openFile();
  // Read 1 is cut to 2 of the 6 bytes asked for. Only got tells the caller, since the status stays
  // ok.
  faulty.shortReadNth(1, 2);
  char buf[6] = {};
  size_t got = 0;
  ASSERT_TRUE(f->read(0, buf, 6, &got).ok());
  EXPECT_EQ(std::string(buf, got), "ab");
  ASSERT_TRUE(f->read(0, buf, 6, &got).ok());
  EXPECT_EQ(std::string(buf, got), "abcdef");
}

TEST_F(FaultyFilesTest, AFullDiskRefusesGrowthButNotWritesInsideAFile) {
  memory.put("C:A.DAT", "abcd");
  std::unique_ptr<File> f = openFile();
  faulty.fillDiskAtWrite(2);
  EXPECT_TRUE(f->write(4, "e", 1).ok()) << "the disk fills at the second write";
  EXPECT_TRUE(f->write(0, "ABCDE", 5).ok());
  // Write 1 grew the file from 4 to 5 bytes and write 2 stayed within those 5. Three bytes at
  // offset 3 would end at 6, so they are refused whole, not cut to "ABCxy". The second round shows
  // that a full disk stays full, unlike a fault on one call.
  for (int i = 0; i < 2; ++i) {
    const Status s = f->write(3, "xyz", 3);
    EXPECT_EQ(s.err(), ENOSPC);
    EXPECT_EQ(s.message(), "cannot write C:A.DAT: No space left on device");
  }
  const std::vector<uint8_t>& bytes = memory.bytes("C:A.DAT");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABCDE");
  faulty.clearFaults();
  EXPECT_TRUE(f->write(5, "F", 1).ok());
}

TEST_F(FaultyFilesTest, CountsRunOverEveryFileAndResetToZero) {
  std::unique_ptr<File> a = openFile("C:A.DAT");
  std::unique_ptr<File> b = openFile("C:B.DAT");
  ASSERT_TRUE(a->write(0, "1", 1).ok());
  // An append is counted as a Write.
  ASSERT_TRUE(b->append("2", 1).ok());
  EXPECT_EQ(faulty.count(FileOp::Open), 2u);
  EXPECT_EQ(faulty.count(FileOp::Write), 2u);
  faulty.resetCounts();
  EXPECT_EQ(faulty.count(FileOp::Write), 0u);
  faulty.failNth(FileOp::Write, 1, EIO);
  EXPECT_FALSE(b->write(0, "3", 1).ok()) << "a file opened before the reset counts on";
}

}  // namespace
}  // namespace shop::platform
