#pragma once
// A file system that fails on purpose, for tests: it wraps another one and
// counts every call made through it and its files, so that a test can run a
// command once to count its writes, then run it again with each one failing
// in turn. Failures carry the errno and the file name as the host's do
// ("cannot write C:T.IDX: No space left on device").
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace shop::platform {

enum class FileOp { Open, Read, Write, Sync, Truncate };
inline constexpr size_t kFileOps = 5;

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base);

  bool exists(const std::string& dos_name) override { return base_.exists(dos_name); }
  Status open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) override;
  Status remove(const std::string& dos_name) override;
  Status rename(const std::string& from, const std::string& to) override;
  void holdAsWork(const std::string& dos_name) override { base_.holdAsWork(dos_name); }
  Status identity(const std::string& dos_name, FileIdentity* out) override { return base_.identity(dos_name, out); }
  bool writable(const std::string& dos_name) override { return base_.writable(dos_name); }
  Status makeDirectory(char drive) override { return base_.makeDirectory(drive); }
  char currentDrive() const override { return base_.currentDrive(); }
  Status refusal() const override { return base_.refusal(); }
  void clearRefusal() override { base_.clearRefusal(); }
  Status makeFolder(const std::string& folder) override { return base_.makeFolder(folder); }
  Status listFolder(const std::string& folder, std::vector<std::string>* names) override {
    return base_.listFolder(folder, names);
  }
  Status openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                      std::unique_ptr<File>* out) override;
  Status moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name) override;

  // Calls of a kind made since the last resetCounts (failed ones included).
  uint64_t count(FileOp op) const;
  void resetCounts();

  // The nth call of op from now (1: the next one) fails with err.
  void failNth(FileOp op, uint64_t nth, int err);
  // The nth read from now gives at most keep bytes, with no error.
  void shortReadNth(uint64_t nth, size_t keep);
  // From the nth write from now on, every write that would make its file
  // longer fails with ENOSPC, as on a full disk; writes inside a file go on.
  void fillDiskAtWrite(uint64_t nth);
  // Drops every fault not yet fired; the counts stay.
  void clearFaults();
  // How many calls a fault has failed (or cut short) since the last reset.
  uint64_t fired() const;
  // Called before every call that changes the files (a write, a truncate, a
  // rename, a remove) with its number, from 1: a test stops or slows the
  // caller at each step in turn.
  void beforeEachChange(std::function<void(uint64_t change)> hook);

  // Shared with the files opened through it, which may outlive it.
  struct State;

 private:
  FileSystem& base_;
  std::shared_ptr<State> state_;
};

}  // namespace shop::platform
