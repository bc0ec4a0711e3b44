/*
 * Wraps a file system and its files so that chosen calls fail or read short. An open, read, write,
 * sync or truncate first goes through State::next, which numbers it and looks for a fault planned
 * for that number; without one the call goes on to the wrapped object. The file system and the
 * files opened through it share one State, so the counts run across all files and a fault planned
 * later reaches files already open.
 */
#include "platform/fault_files.h"

#include <algorithm>
#include <cerrno>

namespace shop::platform {

namespace {

const char* Verb(FileOp op) {
  switch (op) {
    case FileOp::Open: return "cannot open";
    case FileOp::Read: return "cannot read";
    case FileOp::Write: return "cannot write";
    case FileOp::Sync: return "cannot sync";
    case FileOp::Truncate: return "cannot truncate";
  }
  return "cannot use";
}

}  // namespace

struct FaultyFileSystem::State {
  // One planned fault: call number `at` of its kind fails with err, or, when
  // err is 0, a read gives at most keep bytes.
  struct Fault {
    FileOp op;
    uint64_t at;
    int err;
    size_t keep;
  };

  std::array<uint64_t, kFileOps> counts{};
  std::vector<Fault> faults;
  // Like Fault::at, this is an absolute call number, not a distance from now.
  uint64_t full_from_write = 0;  // 0: the disk has room
  uint64_t fired = 0;
  uint64_t changes = 0;
  std::function<void(uint64_t)> before_change;

  void change() {
    // Counted before the hook runs, so the hook sees 1 for the first change. A write that is then
    // made to fail has been counted here too.
    ++changes;
    if (before_change) before_change(changes);
  }

  uint64_t& counter(FileOp op) { return counts[static_cast<size_t>(op)]; }

  // Counts a call and hands back the fault planned for it, if any.
  const Fault* next(FileOp op) {
    const uint64_t n = ++counter(op);
    // When two faults are planned for the same call, the one planned first is taken and the other
    // does not fire.
    auto it = std::find_if(faults.begin(), faults.end(), [&](const Fault& f) { return f.op == op && f.at == n; });
    if (it == faults.end()) return nullptr;
    ++fired;
    // Points into faults, so it holds only until a fault is added or the list is cleared.
    return &*it;
  }

  // The write being judged is already counted: after 3 writes, fillDiskAtWrite(1) stores 4, and
  // the next write makes the count 4 and meets a full disk.
  bool diskFull() const { return full_from_write != 0 && counts[static_cast<size_t>(FileOp::Write)] >= full_from_write; }
};

namespace {

class FaultyFile : public File {
 public:
  using State = FaultyFileSystem::State;
  FaultyFile(std::unique_ptr<File> base, std::shared_ptr<State> state)
      : base_(std::move(base)), state_(std::move(state)) {}

  Status read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    if (const State::Fault* f = state_->next(FileOp::Read)) {
      if (f->err) return fail(FileOp::Read, f->err);
      // A read of 512 bytes with keep 100 asks the base for 100, and got tells the caller so.
      n = std::min(n, f->keep);
    }
    return base_->read(offset, buf, n, got);
  }

  Status write(uint64_t offset, const void* buf, size_t n) override {
    state_->change();
    if (const State::Fault* f = state_->next(FileOp::Write)) return fail(FileOp::Write, f->err);
    if (state_->diskFull()) {
      uint64_t size = 0;
      Status s = base_->size(&size);
      if (!s.ok()) return s;
      // In a file of 1000 bytes, 10 bytes at 990 still go through, while 10 bytes at 991 fail
      // whole, with nothing written.
      if (offset + n > size) {
        ++state_->fired;
        return fail(FileOp::Write, ENOSPC);
      }
    }
    return base_->write(offset, buf, n);
  }

  Status size(uint64_t* out) override { return base_->size(out); }

  Status truncate(uint64_t size) override {
    state_->change();
    if (const State::Fault* f = state_->next(FileOp::Truncate)) return fail(FileOp::Truncate, f->err);
    return base_->truncate(size);
  }

  Status sync() override {
    if (const State::Fault* f = state_->next(FileOp::Sync)) return fail(FileOp::Sync, f->err);
    return base_->sync();
  }

  const std::string& name() const override { return base_->name(); }
  Status identity(FileIdentity* out) override { return base_->identity(out); }

 private:
  Status fail(FileOp op, int err) const { return Status::FromErrno(Verb(op), base_->name(), err); }

  std::unique_ptr<File> base_;
  std::shared_ptr<State> state_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(FileSystem& base) : base_(base), state_(std::make_shared<State>()) {}

Status FaultyFileSystem::open(const std::string& dos_name, OpenMode mode, std::unique_ptr<File>* out) {
  // The fault comes before the base is asked, so a failed open neither creates nor empties a file.
  if (const State::Fault* f = state_->next(FileOp::Open)) return Status::FromErrno(Verb(FileOp::Open), dos_name, f->err);
  std::unique_ptr<File> file;
  Status s = base_.open(dos_name, mode, &file);
  if (!s.ok()) return s;
  *out = std::make_unique<FaultyFile>(std::move(file), state_);
  return Status::Ok();
}

Status FaultyFileSystem::openInFolder(const std::string& folder, const std::string& name, OpenMode mode,
                                      std::unique_ptr<File>* out) {
  if (const State::Fault* f = state_->next(FileOp::Open)) return Status::FromErrno(Verb(FileOp::Open), name, f->err);
  std::unique_ptr<File> file;
  Status s = base_.openInFolder(folder, name, mode, &file);
  if (!s.ok()) return s;
  *out = std::make_unique<FaultyFile>(std::move(file), state_);
  return Status::Ok();
}

Status FaultyFileSystem::moveToFolder(const std::string& dos_name, const std::string& folder, const std::string& name) {
  state_->change();
  return base_.moveToFolder(dos_name, folder, name);
}

Status FaultyFileSystem::remove(const std::string& dos_name) {
  state_->change();
  return base_.remove(dos_name);
}

Status FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  state_->change();
  return base_.rename(from, to);
}

void FaultyFileSystem::beforeEachChange(std::function<void(uint64_t change)> hook) {
  state_->before_change = std::move(hook);
}

uint64_t FaultyFileSystem::count(FileOp op) const { return state_->counts[static_cast<size_t>(op)]; }

void FaultyFileSystem::resetCounts() {
  // Faults hold absolute call numbers, so they must go before the counts start again at 0.
  clearFaults();
  state_->counts.fill(0);
  state_->fired = 0;
}

void FaultyFileSystem::failNth(FileOp op, uint64_t nth, int err) {
  // With 5 writes counted, nth 2 plans the fault for write 7.
  state_->faults.push_back({op, count(op) + nth, err, 0});
}

void FaultyFileSystem::shortReadNth(uint64_t nth, size_t keep) {
  // The err of 0 is what makes read shorten the call instead of failing it.
  state_->faults.push_back({FileOp::Read, count(FileOp::Read) + nth, 0, keep});
}

void FaultyFileSystem::fillDiskAtWrite(uint64_t nth) { state_->full_from_write = count(FileOp::Write) + nth; }

void FaultyFileSystem::clearFaults() {
  state_->faults.clear();
  state_->full_from_write = 0;
}

uint64_t FaultyFileSystem::fired() const { return state_->fired; }

}  // namespace shop::platform
