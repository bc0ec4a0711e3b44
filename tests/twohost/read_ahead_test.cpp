// Records read in order on a shared file come from a block read ahead; what
// another host writes shows once the reader has taken a lock (or refreshed
// the file), and its own writes at once. Each case reads records 1 and 2 on
// host 2 (the block then holds record 3 as it was), writes record 3 on host
// 1 (another process) under the record's lock, and reads record 3 on host 2 after one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/keyed_access.h"
#include "tests/network/station_fixture.h"
#include "tests/support/host_station.h"
#include "tests/twohost/two_host_fixture.h"

namespace shop::storage {
namespace {

using shop::testing::HostStation;

constexpr int16_t kFile = 1;
constexpr int16_t kLength = 256;
constexpr int kRecords = 40;
constexpr const char* kName = "C:RECORDS.DAT";
constexpr const char* kLockName = "C:RECORDS.DAT#3";

enum class Step { Nothing, LockTaken, Refreshed, OwnWrite };

struct Case {
  const char* name;
  Step step;
  char expected;  // the byte record 3 is read with
};

// Record 3 is 'a' at first, 'b' as host 1 writes it, 'c' as host 2 does.
const Case kCases[] = {
    {"NoLockBetweenReadsTheBlock", Step::Nothing, 'a'},
    {"ALockTakenShowsTheOtherHostsWrite", Step::LockTaken, 'b'},
    {"ARefreshShowsTheOtherHostsWrite", Step::Refreshed, 'b'},
    {"ItsOwnWriteShowsAtOnce", Step::OwnWrite, 'c'},
};

std::vector<uint8_t> Record(char c) { return std::vector<uint8_t>(kLength, static_cast<uint8_t>(c)); }

class ReadAheadTest : public shop::testing::TwoHostTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ReadAheadTest, ARecordReadInOrderIsAsFreshAsTheLastLock) {
  const Case& c = GetParam();
  HostStation writer(dir(0), 1), reader(dir(1), 2);
  ASSERT_TRUE(OpenRandomFile(writer.p, kFile, kName, kLength));
  for (int r = 1; r <= kRecords; ++r) ASSERT_TRUE(WriteRandomRecord(writer.p, kFile, r, Record('a')).ok());
  ASSERT_TRUE(RandomFileAt(writer.p, kFile)->file->writeThrough().ok());

  ASSERT_TRUE(OpenRandomFile(reader.p, kFile, kName, kLength));
  std::vector<uint8_t> bytes;
  for (int r = 1; r <= 2; ++r) {
    ASSERT_TRUE(ReadRandomRecord(reader.p, kFile, r, bytes));
    ASSERT_EQ(bytes, Record('a')) << "record " << r;
  }

  // Host 1's station is a process of its own: its lock is not this one's.
  const std::vector<pid_t> pids = testing::ForkStations(1, [&](int) {
    enterHost(0);
    HostStation other(dir(0), 3);
    bool taken = false;
    if (!OpenRandomFile(other.p, kFile, kName, kLength) || !other.locks.lockSet({kLockName}, true, &taken).ok() || !taken)
      return 2;
    if (!WriteRandomRecord(other.p, kFile, 3, Record('b')).ok() || !RandomFileAt(other.p, kFile)->file->writeThrough().ok())
      return 3;
    return other.locks.unlock(kLockName).ok() ? 0 : 4;
  });
  ASSERT_EQ(testing::FailedChildren(pids), 0);
  bool granted = false;

  switch (c.step) {
    case Step::Nothing: break;
    case Step::LockTaken:
      ASSERT_TRUE(reader.locks.lockSet({kLockName}, true, &granted).ok() && granted);
      ASSERT_TRUE(reader.locks.unlock(kLockName).ok());
      break;
    case Step::Refreshed: ASSERT_TRUE(RandomFileAt(reader.p, kFile)->file->refresh().ok()); break;
    case Step::OwnWrite: ASSERT_TRUE(WriteRandomRecord(reader.p, kFile, 3, Record('c')).ok()); break;
  }
  ASSERT_TRUE(ReadRandomRecord(reader.p, kFile, 3, bytes));
  EXPECT_EQ(bytes, Record(c.expected));
  ASSERT_TRUE(ReadRandomRecord(reader.p, kFile, 4, bytes));
  EXPECT_EQ(bytes, Record('a')) << "the record after it";
  CloseRandomFile(reader.p, kFile);
  CloseRandomFile(writer.p, kFile);
}

INSTANTIATE_TEST_SUITE_P(Steps, ReadAheadTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace shop::storage
