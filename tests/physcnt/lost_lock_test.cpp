// The physical file's lock held for a whole option: lost meanwhile (the
// server let it go, another station got the file), the station writes
// nothing more and says the count must be checked.
#include <functional>

#include "platform/text.h"
#include "programs/physcnt/physical_file.h"
#include "tests/physcnt/physcnt_fixture.h"

namespace shop::physcnt {
namespace {

constexpr const char* kEsc = "\x1b";

// The ticket is right-justified to six characters, as counted() decodes it from the file, so the
// comparisons match blank for blank.
const PhysicalRecord kOwnLine{"A1", "     5", "2"};
const PhysicalRecord kOthersLine{"B7", "    77", "0"};
const PhysicalRecord kRefusedLine{"A1", "     6", "3"};

// What happens to the file while this station holds it.
enum class Event { kLetGo, kTakenAndCounted, kServerFails, kWrittenWithoutLock, kMadeAnew };

struct Loss {
  const char* name;
  Event event;
  const char* reason;                      // on the message bar
  std::vector<PhysicalRecord> file_after;  // what the file holds after the refused line
};

// Each reason must occur word for word in row 22. The own line is 128 bytes and the other
// station's another 128, hence the 256 in the fourth case. In the last case the own line goes with
// the removed file, so the other station's line alone is left.
const std::vector<Loss> kLosses = {
    {"TheServerLetItGo", Event::kLetGo, "the server let go of this station's lock", {kOwnLine}},
    {"AnotherStationGotTheFileAndCounted", Event::kTakenAndCounted, "the server let go of this station's lock",
     {kOwnLine, kOthersLine}},
    {"TheServerCannotTell", Event::kServerFails, "connection to the server lost", {kOwnLine}},
    {"AnotherStationWroteWithoutTheLock", Event::kWrittenWithoutLock,
     "TPhyscal.INV holds 256 bytes, not the 128 this station left", {kOwnLine, kOthersLine}},
    {"TheFileWasMadeAnew", Event::kMadeAnew, "TPhyscal.INV was deleted or made anew", {kOthersLine}},
};

class LostLockTest : public testing::PhyscntTest {
 protected:
  LostLockTest() { startUp(); }

  // Acts behind the station's back: it changes the lock table or the file's bytes directly, and
  // the open PhysicalFile learns of it at its next operation. A failed ASSERT here leaves this
  // function only, not the calling test.
  void happen(Event event) {
    bool granted = false;
    switch (event) {
      case Event::kLetGo: lock_table.forget(physicalLock()); break;
      case Event::kTakenAndCounted:
        lock_table.forget(physicalLock());
        // An ok status says only that the call went through; granted tells whether the lock was
        // given, so both are needed.
        ASSERT_TRUE(other_station.lockSet({physicalLock()}, false, &granted).ok() && granted);
        // Goes straight into the bytes of the memory file, past any AfterWrites in place, so it is
        // not counted as one of this station's writes.
        addCounted({kOthersLine});
        break;
      case Event::kServerFails: lock_table.failNextCall(platform::Status::Error("connection to the server lost")); break;
      // The lock stays with this station; what changes is the length, from 128 to 256 bytes.
      case Event::kWrittenWithoutLock: addCounted({kOthersLine}); break;
      case Event::kMadeAnew:
        // Removing first matters: the new file is again 128 bytes long, so its size alone could
        // not tell it from the one this station left.
        ASSERT_TRUE(files.remove(kPhysicalFileName).ok());
        addCounted({kOthersLine});
        break;
    }
  }
  bool showsLockLost() const { return row(25).find(text::TrimBlanks(kLockLostMessage)) != std::string::npos; }

  // Station 2 shares the lock table with the station under test, so holder() returns 2 once it has
  // the file.
  platform::MemoryLockService other_station{lock_table, 2};
};

class LostLockCases : public LostLockTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(LostLockCases, TheNextLineIsRefusedAndNothingMoreIsWritten) {
  const Loss& loss = GetParam();
  PhysicalFile file(p, state);
  ASSERT_TRUE(file.isOpen());
  // Written while the lock still holds, which leaves the file at one record, the 128 bytes the
  // later size check compares with.
  ASSERT_TRUE(file.append(kOwnLine));
  happen(loss.event);
  EXPECT_THROW(file.append(kRefusedLine), platform::KeyboardGone);  // the message waits for Esc
  EXPECT_TRUE(showsLockLost()) << row(25);
  EXPECT_NE(row(22).find(loss.reason), std::string::npos) << row(22);
  // No key has been typed, so a second message would throw KeyboardGone here as the first did; a
  // plain false shows there was none.
  EXPECT_FALSE(file.append(kRefusedLine));  // and stays refused, without a word
  EXPECT_EQ(counted(), loss.file_after);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Losses, LostLockCases, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<Loss>& c) { return std::string(c.param.name); });

// The shop's files, with an event run once, right after the physical file's
// nth write: another station's work while this one counts.
class AfterWrites : public platform::FileSystem {
 public:
  AfterWrites(platform::FileSystem& base, int writes, std::function<void()> event)
      : base_(base), writes_left_(writes), event_(std::move(event)) {}
  bool exists(const std::string& name) override { return base_.exists(name); }
  platform::Status open(const std::string& name, platform::OpenMode mode, std::unique_ptr<platform::File>* out) override {
    platform::Status s = base_.open(name, mode, out);
    // Wraps the physical file alone, and only after a successful open; other files come back as
    // the base gives them. Comparing in upper case lets any spelling of the name match.
    if (s.ok() && text::UpperCase(name) == text::UpperCase(kPhysicalFileName))
      *out = std::make_unique<Watched>(std::move(*out), *this);
    return s;
  }
  platform::Status remove(const std::string& name) override { return base_.remove(name); }
  platform::Status rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  platform::Status identity(const std::string& name, platform::FileIdentity* out) override {
    return base_.identity(name, out);
  }
  bool writable(const std::string& name) override { return base_.writable(name); }
  platform::Status makeDirectory(char drive) override { return base_.makeDirectory(drive); }
  char currentDrive() const override { return base_.currentDrive(); }

 private:
  // Refers back to the AfterWrites that opened it for the count and the event, so that object must
  // outlive the file.
  class Watched : public platform::File {
   public:
    Watched(std::unique_ptr<platform::File> file, AfterWrites& files) : file_(std::move(file)), files_(files) {}
    platform::Status read(uint64_t at, void* buf, size_t n, size_t* got) override { return file_->read(at, buf, n, got); }
    platform::Status write(uint64_t at, const void* buf, size_t n) override {
      platform::Status s = file_->write(at, buf, n);
      // The event is emptied before it is called, so it cannot run twice, even if it writes
      // through this file itself. With a count of 1, the first write brings it to 0 and fires;
      // later writes find no event. A failed write counts too, and the event runs before the
      // writer gets its status.
      if (files_.event_ && --files_.writes_left_ == 0) std::exchange(files_.event_, nullptr)();
      return s;
    }
    platform::Status size(uint64_t* out) override { return file_->size(out); }
    platform::Status truncate(uint64_t n) override { return file_->truncate(n); }
    platform::Status sync() override { return file_->sync(); }
    const std::string& name() const override { return file_->name(); }
    platform::Status identity(platform::FileIdentity* out) override { return file_->identity(out); }

   private:
    std::unique_ptr<platform::File> file_;
    AfterWrites& files_;
  };
  platform::FileSystem& base_;
  int writes_left_;
  std::function<void()> event_;
};

TEST_F(LostLockTest, KeyboardEntryEndsWithTheMessageAndTheOtherStationsLineKept) {
  AfterWrites watched(files, 1, [&] { happen(Event::kTakenAndCounted); });
  // Put in place after start-up and before the run, so the first write counted is the first line
  // entered.
  p.os.files = &watched;
  run("11A1\r5\r3\r" "B2\r6\r4\r");  // add, method 1, two lines
  EXPECT_TRUE(showsLockLost()) << row(25);
  // Department 3 as typed is stored as "2", since the record counts departments from 0. B2 is
  // typed after the loss and never reaches the file.
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"A1", "     5", "2"}, kOthersLine}));
  // Leaving the option must not release a lock that now belongs to station 2, yet this station's
  // own log of locks must end empty.
  EXPECT_EQ(lock_table.holder(physicalLock()), 2);
  EXPECT_TRUE(p.net.logged_records.empty());
}

TEST_F(LostLockTest, TheWandsSaveStopsAtTheLossAndSaysSo) {
  setStations("1", {"8,0,21,0,0,0"});  // the scanner on port 2
  // The constructor already ran start-up without a scanner; it has to run again to take in the new
  // station set-up.
  startUp();
  serial.add(2, {platform::Status::Ok(), {"\x02I01\r12\r0012345A\r7\r0000990C\r3\r0000770B\r\x03"}});
  AfterWrites watched(files, 1, [&] { happen(Event::kTakenAndCounted); });
  p.os.files = &watched;
  run("112+\r3");  // add, method 1, the wand, read; past the list, save
  EXPECT_TRUE(showsLockLost()) << row(25);
  // Of the three tickets read, only the first is saved before the loss. Its code 0012345A gives
  // ticket 001234, stored as "  1234", and department digit 5; location 12 is padded to six
  // characters.
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{{"    12", "  1234", "5"}, kOthersLine}));
  EXPECT_EQ(lock_table.holder(physicalLock()), 2);
}

TEST_F(LostLockTest, InitialisingDeletesNothingOnceTheFileIsAnothers) {
  addCounted({kOwnLine});
  // Opened while the lock can still be had; the loss comes between this and discard(), which has
  // to notice it before deleting.
  PhysicalFile file(p, state);
  happen(Event::kTakenAndCounted);
  console.type(kEsc);  // past the message
  file.discard();
  EXPECT_NE(row(22).find("the server let go of this station's lock"), std::string::npos) << row(22);
  EXPECT_EQ(counted(), (std::vector<PhysicalRecord>{kOwnLine, kOthersLine}));
}

}  // namespace
}  // namespace shop::physcnt
