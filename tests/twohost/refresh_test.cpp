// What a refresh on one host shows of a change another host has just
// written through: each case first reads the file on host 2 (the client's
// page, attribute and metadata caches then hold it), changes it on host 1,
// and reads it again on host 2 after one refresh, within the caches' time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files.h"
#include "tests/twohost/two_host_fixture.h"

namespace shop::platform {
namespace {

struct Change {
  const char* name;
  size_t before;     // the file's size first
  uint64_t at;       // where host 1 writes, or cuts the file when cut is set
  size_t length;     // bytes written
  bool cut = false;  // truncated at `at` instead
};

const Change kChanges[] = {
    {"RewrittenInPlace", 8192, 1024, 1024},
    {"Grown", 8192, 8192, 4096},
    {"GrownFromEmpty", 0, 0, 1024},
    {"CutShort", 8192, 2048, 0, true},
};

class RefreshTest : public shop::testing::TwoHostTest, public ::testing::WithParamInterface<Change> {
 protected:
  std::unique_ptr<File> open(int host) {
    envs_[host] = std::make_unique<MapEnvironment>(std::map<std::string, std::string>{{"SHOP_DRIVE_C", dir(host)}});
    files_[host] = std::make_unique<HostFileSystem>(*envs_[host]);
    std::unique_ptr<File> file;
    EXPECT_TRUE(files_[host]->open("C:SHARED.DAT", OpenMode::ReadWriteCreate, &file).ok());
    return file;
  }
  std::unique_ptr<MapEnvironment> envs_[2];
  std::unique_ptr<HostFileSystem> files_[2];
};

std::vector<uint8_t> Bytes(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

TEST_P(RefreshTest, TheOtherHostSeesTheChangeAfterOneRefresh) {
  const Change& change = GetParam();
  std::unique_ptr<File> writer = open(0);
  ASSERT_TRUE(writer);
  std::vector<uint8_t> expected = Bytes(change.before, 'a');
  ASSERT_TRUE(writer->write(0, expected.data(), expected.size()).ok());
  ASSERT_TRUE(writer->writeThrough().ok());

  std::unique_ptr<File> reader = open(1);
  ASSERT_TRUE(reader);
  for (int round = 0; round < 3; ++round) {
    std::vector<uint8_t> seen;
    ASSERT_TRUE(reader->refresh().ok());
    ASSERT_TRUE(reader->readAll(&seen).ok());
    ASSERT_EQ(seen, expected) << "before the change, round " << round;

    const uint8_t value = static_cast<uint8_t>('b' + round);
    if (change.cut) {
      ASSERT_TRUE(writer->truncate(change.at).ok());
      expected.resize(change.at);
    } else {
      const std::vector<uint8_t> written = Bytes(change.length, value);
      ASSERT_TRUE(writer->write(change.at + round * change.length, written.data(), written.size()).ok());
      if (expected.size() < change.at + (round + 1) * change.length) expected.resize(change.at + (round + 1) * change.length);
      std::copy(written.begin(), written.end(), expected.begin() + static_cast<long>(change.at + round * change.length));
    }
    ASSERT_TRUE(writer->writeThrough().ok());

    ASSERT_TRUE(reader->refresh().ok());
    uint64_t size = 0;
    ASSERT_TRUE(reader->size(&size).ok());
    EXPECT_EQ(size, expected.size()) << "round " << round;
    ASSERT_TRUE(reader->readAll(&seen).ok());
    EXPECT_EQ(seen, expected) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, RefreshTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace shop::platform
