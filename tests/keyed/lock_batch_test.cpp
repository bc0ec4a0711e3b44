// Batches of a walk's commands under the index's held lock, through the
// keyed access layer and the real kit over in-memory files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/keyed_access.h"
#include "storage/network.h"
#include "tests/ui/ui_fixture.h"

namespace shop::storage {
namespace {

const std::string kLockName = "C:T       IDX";

// Notes the commands run so far at each lock request; asks a hook before
// each key wait.
class CountingLocks : public platform::MemoryLockService {
 public:
  CountingLocks(platform::MemoryLockTable& table, const int& commands) : MemoryLockService(table, 1), commands_(commands) {}
  platform::Status lockSet(const std::vector<std::string>& names, bool wait, bool* granted) override {
    takes.push_back(commands_);
    return MemoryLockService::lockSet(names, wait, granted);
  }
  std::vector<int> takes;

 private:
  const int& commands_;
};

class WatchedConsole : public platform::VirtualConsole {
 public:
  int readKey() override {
    if (before_key) before_key();
    return VirtualConsole::readKey();
  }
  std::function<void()> before_key;
};

// Files that cannot be mapped, as on a network or FUSE file system.
class UnmappedFile : public platform::File {
 public:
  explicit UnmappedFile(std::unique_ptr<platform::File> file) : file_(std::move(file)) {}
  platform::Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    return file_->read(offset, buf, n, got);
  }
  platform::Status write(uint64_t offset, const void* buf, size_t n) override { return file_->write(offset, buf, n); }
  platform::Status size(uint64_t* out) override { return file_->size(out); }
  platform::Status truncate(uint64_t size) override { return file_->truncate(size); }
  platform::Status sync() override { return file_->sync(); }
  const std::string& name() const override { return file_->name(); }
  platform::Status identity(platform::FileIdentity* out) override { return file_->identity(out); }

 private:
  std::unique_ptr<platform::File> file_;
};

class UnmappedFileSystem : public platform::MemoryFileSystem {
 public:
  platform::Status open(const std::string& dos_name, platform::OpenMode mode,
                        std::unique_ptr<platform::File>* out) override {
    platform::Status s = MemoryFileSystem::open(dos_name, mode, out);
    if (s.ok()) *out = std::make_unique<UnmappedFile>(std::move(*out));
    return s;
  }
};

class LockBatchTest : public ui::testing::UiTest {
 protected:
  LockBatchTest() {
    setShopKeyTables();
    p.os.locks = &counting;
    p.os.console = &watched;
    send("C\\C:T.IDX\\8\\1\\A\\1");
    send("Y\\2");
    for (int i = 0; i < kEntries; ++i) send("I\\1\\K" + std::to_string(10000 + i));
    counting.takes.clear();
    sent = 0;
  }
  // Counts the commands that have run.
  void send(const std::string& text) {
    p.index.IndexCommandText = text;
    ExecuteIndexCommand(p);
    ++sent;
  }
  bool held() const { return counting.holds(kLockName); }

  static constexpr int kEntries = 700;
  int sent = 0;
  CountingLocks counting{lock_table, sent};
  WatchedConsole watched;
};

// Every command of the walk runs with the lock held; a batch takes it once
// and runs at most 256 commands (fewer when its 2 ms run out first).
TEST_F(LockBatchTest, AWalkTakesTheLockOnceABatchOfAtMost256Commands) {
  for (int walked : {1, 256, 257, 700}) {
    SCOPED_TRACE(walked);
    counting.takes.clear();
    sent = 0;
    {
      LockBatch batch(p, {1});
      int commands = 0;
      batch.step();
      send("F\\1\\1");
      while (++commands < walked) {
        ASSERT_TRUE(held()) << "after command " << commands;
        batch.step();
        send("N\\1");
        ASSERT_EQ(p.index.IndexStatus, 0);
      }
      EXPECT_TRUE(held());
    }
    EXPECT_FALSE(held());
    EXPECT_TRUE(p.net.logged_records.empty());
    ASSERT_FALSE(counting.takes.empty());
    EXPECT_GE(counting.takes.size(), static_cast<size_t>((walked + 255) / 256));
    counting.takes.push_back(walked);
    for (size_t i = 1; i < counting.takes.size(); ++i)
      EXPECT_LE(counting.takes[i] - counting.takes[i - 1], LockBatch::kBatchCommands) << "batch " << i;
  }
}

// The time bound follows where the index lies: 2 ms where it is read
// through its pages, 50 ms where it cannot be (a network or FUSE file system).
TEST_F(LockBatchTest, TheTimeBoundIsLongerWhereTheIndexIsNotMapped) {
  UnmappedFileSystem unmapped;
  for (const char* name : {"C:T.IDX", "C:T.MAP"}) {
    const std::vector<uint8_t>& bytes = files.bytes(name);
    unmapped.put(name, std::string(bytes.begin(), bytes.end()));
  }
  const struct {
    platform::FileSystem* where;
    int64_t bound;
  } cases[] = {{&files, 2000}, {&unmapped, 50000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    p.index.kit.reset();
    p.index.kit_entry = nullptr;
    p.os.files = c.where;
    send("Y\\2");
    send("O\\C:T.IDX\\1");
    LockBatch batch(p, {1});
    batch.step();
    ASSERT_TRUE(batch.isOpen());
    EXPECT_EQ(batch.timeBound(), c.bound);
  }
}

// A message of the layer (here a key too long for the index) waits for Esc
// with the lock free; the next step takes it again.
TEST_F(LockBatchTest, AnErrorShownClosesTheBatchBeforeItsKeyWait) {
  LockBatch batch(p, {1});
  batch.step();
  send("F\\1\\1");
  ASSERT_TRUE(held());
  std::vector<bool> held_at_key;
  watched.before_key = [&] { held_at_key.push_back(held()); };
  watched.type("\x1b");
  send("S\\1\\1\\KEYTOOLONGFORIT");
  EXPECT_EQ(p.index.IndexStatus, kKeyTooLong);
  EXPECT_EQ(held_at_key, std::vector<bool>{false});
  EXPECT_FALSE(batch.isOpen());
  send("N\\1");
  EXPECT_FALSE(held()) << "a command alone does not open a batch";
  batch.step();
  send("N\\1");
  EXPECT_TRUE(held());
}

}  // namespace
}  // namespace shop::storage
