// The network layer's routines over an in-memory file server shared by two
// stations.
#include "storage/network.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "station_fixture.h"
#include "storage/kit_network.h"

namespace shop::storage {
namespace {

// One station with its own clock, console and environment, on files and a lock table that it
// shares. The program keeps pointers to the members beside it, so a station must stay where it was
// built. The program is declared last and so is destroyed before the devices it points to.
struct Station {
  // The number is what the lock table reports as a name's holder; the connection is what the
  // station number text is made from.
  Station(platform::MemoryFileSystem& files, platform::MemoryLockTable& table, int number, int connection)
      : locks(table, number, connection) {
    testing::WireStation(p, env, files, clock, console, locks);
  }
  platform::MapEnvironment env;
  platform::FixedClock clock;
  platform::VirtualConsole console;
  platform::MemoryLockService locks;
  Program p;
};

class NetworkTest : public ::testing::Test {
 protected:
  // Both stations have the same file open as number 2, under names written differently. The lock
  // tests rely on both spellings leading to the same lock names.
  NetworkTest() {
    files.put("KR1.MAS", "x");
    NoteOpenFile(a.p, 2, "KR1.MAS");
    NoteOpenFile(b.p, 2, "c:kr1.mas");
  }
  // Declared before the stations, which are built on references to these two.
  platform::MemoryFileSystem files;
  platform::MemoryLockTable table;
  Station a{files, table, 1, 5};
  Station b{files, table, 2, 26};
};

TEST_F(NetworkTest, NormalizeFcbNameGivesTheFixedForm) {
  struct Case {
    const char* name;
    char drive;
    // Drive, colon, name padded or cut to eight, dot, extension padded or cut to three, all in
    // upper case. ABCDEFGHIJ.KLMN thus loses IJ and N.
    const char* normal;
  } cases[] = {
      {"c:kr1.mas", 'C', "C:KR1     .MAS"},
      {"KR1", 'D', "D:KR1     .   "},
      {"C:ABCDEFGHIJ.KLMN", 'C', "C:ABCDEFGH.KLM"},
      {"  AB  ", 'C', "C:AB      .   "},
      {"tphyscal.idx", 'E', "E:TPHYSCAL.IDX"},
  };
  for (const Case& c : cases) {
    // Only a name without a drive of its own takes this one, as KR1 does with D.
    files.setCurrentDrive(c.drive);
    std::string name = c.name;
    NormalizeFcbName(a.p, name);
    EXPECT_EQ(name, c.normal) << c.name;
  }
}

TEST_F(NetworkTest, NormalizeFcbNameEndsTheProgramOnABadName) {
  struct Case {
    const char* name;
    // Blanks around the name go before its length is judged, so "  X " fails as one character,
    // while the two of AB pass in the test above. C:.MAS is long enough and fails later, so its
    // message shows the padded form.
    const char* message;
  } cases[] = {
      {"X", "Bad Length FCB Passed In >X"},
      {"  X ", "Bad Length FCB Passed In >X"},
      {"", "Bad Length FCB Passed In >"},
      {"C:.MAS", "Illegal FCB Passed In >C:        .MAS"},
  };
  for (const Case& c : cases) {
    a.console.video().setChar(12, 40, 'Z');
    std::string name = c.name;
    EXPECT_THROW(NormalizeFcbName(a.p, name), ProgramExit) << c.name;
    EXPECT_EQ(a.console.video().rowText(1).substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(a.console.video().charAt(12, 40), ' ') << "screen cleared";
    EXPECT_EQ(name, c.name) << "caller's text untouched";
  }
}

TEST_F(NetworkTest, FcbImageIsAnUnopenedControlBlockWithUnderscoresAsBlanks) {
  const FcbImageBytes image = FcbImage(a.p, "a:tp_y.i_x");
  FcbImageBytes expected{};
  // The drive byte counts from A as 1, which is why the last check expects 3 for drive C. What is
  // not set here stays zero.
  expected[0] = 1;
  // Eight bytes of name and three of extension, padded with blanks and without the dot.
  const std::string name_bytes = "TP Y    I X";
  std::copy(name_bytes.begin(), name_bytes.end(), expected.begin() + 1);
  EXPECT_EQ(image, expected);
  EXPECT_EQ(FcbImage(a.p, "KR1.MAS")[0], 3);
}

TEST_F(NetworkTest, RecordLockNameCountsDriveNameAndRecordBytes) {
  struct Case {
    int16_t record;
    const char* name;
  } cases[] = {
      {1, "CKR1     MAS0100"}, {300, "CKR1     MAS2C01"}, {0, "CKR1     MAS0000"}, {-1, "CKR1     MASFFFF"},
  };
  // The leading byte is the length of the rest: 1 for the drive, 8, 3 and 4 hex digits make 16, or
  // hex 10. The record number is written low byte first, so 300, hex 012C, becomes 2C01.
  for (const Case& c : cases) EXPECT_EQ(RecordLockName("C:KR1     .MAS", c.record), std::string("\x10") + c.name);
}

TEST_F(NetworkTest, StationNumberIsTheConnectionInHex) {
  struct Case {
    int connection;
    const char* text;
  } cases[] = {{0, "00"}, {5, "05"}, {10, "0A"}, {26, "1A"}, {255, "FF"}};
  for (const Case& c : cases) EXPECT_EQ(StationNumberText(c.connection), c.text);

  // Only the first two characters are replaced and the rest is kept; a shorter text grows to two.
  std::string station = "99xyz";
  GetStationNumber(b.p, station);
  EXPECT_EQ(station, "1Axyz");
  std::string short_text;
  GetStationNumber(a.p, short_text);
  EXPECT_EQ(short_text, "05");
  a.p.os.locks = nullptr;
  GetStationNumber(a.p, station);
  EXPECT_EQ(station, "00xyz") << "no network: no connection number";
}

TEST_F(NetworkTest, AttributeByteTakesAllButUpperCaseNAsOn) {
  struct Case {
    // The four places stand for hex 80, 04, 02 and 01. A place past the end of the text counts as
    // on, so "NN" gives 02 + 01 = 03.
    const char* flags;
    int byte;
  } cases[] = {{"SNNN", 0x80}, {"NNNN", 0x00}, {"NNNY", 0x01}, {"nNNN", 0x80}, {"NYYN", 0x06}, {"NN", 0x03}};
  for (const Case& c : cases) EXPECT_EQ(AttributeByte(c.flags), c.byte) << c.flags;
}

TEST_F(NetworkTest, ServerDateTimeIsTwoDigitsEachAndTheWeekday) {
  EXPECT_EQ(ServerDateTimeText({91, 3, 7, 14, 5, 9, 4}), "9103071405094");
  // A value too long for its place keeps its last digits: year 123 gives 23 and weekday 12 gives
  // 2.
  EXPECT_EQ(ServerDateTimeText({123, 1, 2, 3, 4, 5, 12}), "2301020304052") << "digits only";
  struct Case {
    const char* date;
    const char* time;
    // Two digits each for year, month, day, hour, minute and second, then the weekday counted from
    // Sunday as 0; March 7, 1991 was a Thursday, hence the 4 at the end.
    const char* text;
  } cases[] = {
      {"03-07-1991", "14:05:09", "9103071405094"},
      {"02-29-2000", "00:00:00", "0002290000002"},
      {"12-31-2079", "23:59:59", "7912312359590"},
  };
  for (const Case& c : cases) {
    a.clock.set(c.date, c.time);
    // Fourteen dots for thirteen digits: the one left over shows that nothing past the stamp is
    // written.
    std::string stamp = "..............";
    GetServerDateTime(a.p, stamp);
    EXPECT_EQ(stamp, std::string(c.text) + ".") << c.date;
  }
}

TEST_F(NetworkTest, RecordLockIsRefusedAtOnceWhileAnotherStationHoldsIt) {
  int16_t status = 9;
  // Logging only notes the name in the station's log; LockRecordSet then asks for all the names
  // noted.
  status = LogRecord(a.p, 2, 300);
  EXPECT_EQ(status, kNetDone);
  status = LockRecordSet(a.p, 0);
  EXPECT_EQ(status, kNetDone);
  // The table knows the name without its length byte, and holder gives the station's number, or 0
  // when nobody has it.
  EXPECT_EQ(table.holder("CKR1     MAS2C01"), 1);

  status = LogRecord(b.p, 2, 300);
  status = LockRecordSet(b.p, 0);
  EXPECT_EQ(status, kNetFailed);
  // A refusal and a server fault both return kNetFailed; last_failure is what tells them apart.
  EXPECT_TRUE(b.p.net.last_failure.ok()) << "a refusal is no failure";

  status = ClearRecord(a.p, 2, 300);
  EXPECT_EQ(status, kNetDone);
  EXPECT_TRUE(a.p.net.logged_records.empty());
  status = LockRecordSet(b.p, 0);
  EXPECT_EQ(status, kNetDone) << "the refused name stayed in the log";
  EXPECT_EQ(table.holder("CKR1     MAS2C01"), 2);
}

TEST_F(NetworkTest, LockRecordSetTakesAllLoggedNamesOrNone) {
  int16_t status = 0;
  status = LogNamedRecord(a.p, "HELD");
  status = LockRecordSet(a.p, 0);
  // FREE is logged ahead of HELD and nobody has it, so a request that kept what it could get would
  // leave it locked.
  status = LogNamedRecord(b.p, "FREE");
  status = LogNamedRecord(b.p, "HELD");
  status = LockRecordSet(b.p, 0);
  EXPECT_EQ(status, kNetFailed);
  EXPECT_EQ(table.holder("FREE"), 0);

  // A name the station keeps locked is part of its next request.
  status = LogNamedRecord(a.p, "C:KR1     IDX");
  status = LockRecordSet(a.p, 0);
  EXPECT_EQ(status, kNetDone);
  EXPECT_EQ(table.holder("HELD"), 1);
  EXPECT_EQ(table.holder("C:KR1     IDX"), 1);

  ClearRecordSet(a.p);
  EXPECT_TRUE(a.p.net.logged_records.empty());
  EXPECT_EQ(table.holder("HELD"), 0);
  EXPECT_EQ(table.holder("C:KR1     IDX"), 0);
}

TEST_F(NetworkTest, WaitingLockGetsTheNamesOnceTheOtherStationLetsGo) {
  int16_t status = 0;
  status = LogRecord(a.p, 2, 0);
  status = LockRecordSet(a.p, 1);
  bool waited = false;
  // Both stations run in one thread, so the hook is where the first can let go while the second is
  // inside its waiting call. The status it sets is overwritten when that call returns.
  table.onWait([&] {
    waited = true;
    status = ClearRecord(a.p, 2, 0);
  });
  status = LogRecord(b.p, 2, 0);
  status = LockRecordSet(b.p, 1);
  EXPECT_TRUE(waited);
  EXPECT_EQ(status, kNetDone);
  EXPECT_EQ(table.holder("CKR1     MAS0000"), 2);
}

TEST_F(NetworkTest, StatusWords) {
  struct Case {
    const char* what;
    std::function<int16_t(Program&)> call;
    int16_t status;
  } cases[] = {
      {"log a record of a file not open", [](Program& p) { return LogRecord(p, 7, 1); }, kNetFailed},
      {"clear a record of a file not open", [](Program& p) { return ClearRecord(p, 7, 1); }, kNetFailed},
      {"clear a record never logged", [](Program& p) { return ClearRecord(p, 2, 1); }, kNetDone},
      {"lock an empty log", [](Program& p) { return LockRecordSet(p, 0); }, kNetDone},
      {"lock mode 2", [](Program& p) { return LockRecordSet(p, 2); }, kNetFailed},
      {"log an empty name", [](Program& p) { return LogNamedRecord(p, ""); }, kNetFailed},
      {"log a 255-character name", [](Program& p) { return LogNamedRecord(p, std::string(255, 'N')); },
       kNetDone},
      {"log a 256-character name", [](Program& p) { return LogNamedRecord(p, std::string(256, 'N')); },
       kNetFailed},
      {"size of an open file", [](Program& p) { return UpdateFileSize(p, 2); }, kNetDone},
      {"size of a file not open", [](Program& p) { return UpdateFileSize(p, 3); }, kServerFailure},
      {"mark a file shareable", [](Program& p) { return SetFileAttributes(p, "SNNN", "kr1.mas"); },
       kNetDone},
      {"attributes of a missing file", [](Program& p) { return SetFileAttributes(p, "SNNN", "KR9.MAS"); },
       kNetFailed},
      {"make a file read-only", [](Program& p) { return SetFileAttributes(p, "NNNY", "KR1.MAS"); },
       kNetFailed},
      {"clear a file", [](Program& p) { return ClearFile(p, "KR1.MAS"); }, kNetDone},
      {"print capture", [](Program& p) { return ControlPrintCapture(p, 3); }, kNetDone},
  };
  // The rows run in order on one station, so each meets what the earlier ones left. The empty log
  // must be locked before the rows that log names.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(a.p), c.status) << c.what;
  }
}

TEST_F(NetworkTest, ServerFailureIsStatusOneAndKeepsItsReason) {
  int16_t status = 0;
  status = LogNamedRecord(a.p, "NAME");
  // Only the next call fails. The name stays in the log, so the second LockRecordSet below gets it
  // without logging it again.
  table.failNextCall(platform::Status::FromErrno("cannot lock", "SHOP.LCK", EIO));
  status = LockRecordSet(a.p, 1);
  EXPECT_EQ(status, kNetFailed);
  EXPECT_EQ(a.p.net.last_failure.err(), EIO);
  EXPECT_EQ(table.holder("NAME"), 0);

  status = LockRecordSet(a.p, 1);
  // A different error number from the first, so the last check cannot pass on a reason left over
  // from the failed lock.
  table.failNextCall(platform::Status::FromErrno("cannot unlock", "SHOP.LCK", ENOLCK));
  status = ClearNamedRecord(a.p, "NAME");
  EXPECT_EQ(status, kNetFailed) << "a lost unlock is reported";
  EXPECT_EQ(a.p.net.last_failure.err(), ENOLCK);
}

TEST_F(NetworkTest, ClearFileDropsTheStationsClaimsOnThatFileOnly) {
  files.put("KR2.MAS", "x");
  NoteOpenFile(a.p, 3, "KR2.MAS");
  int16_t status = 0;
  // Two records of the file to be cleared, one of another file, and a claim on the whole file.
  // Records and files have separate logs, so each needs its own lock call.
  status = LogRecord(a.p, 2, 1);
  status = LogRecord(a.p, 2, 2);
  status = LogRecord(a.p, 3, 1);
  status = LogFile(a.p, "KR1.MAS");
  status = LockRecordSet(a.p, 0);
  status = LockFileSet(a.p, 0);

  // Spelled differently from the name that was logged, and still the same file.
  status = ClearFile(a.p, "c:kr1.mas");
  EXPECT_EQ(status, kNetDone);
  EXPECT_EQ(a.p.net.logged_records, std::vector<std::string>{"CKR2     MAS0100"});
  EXPECT_TRUE(a.p.net.logged_files.empty());
  EXPECT_EQ(table.holder("CKR1     MAS0100"), 0);
  EXPECT_EQ(table.holder("CKR2     MAS0100"), 1);
  status = LogFile(b.p, "KR1.MAS");
  status = LockFileSet(b.p, 0);
  EXPECT_EQ(status, kNetDone) << "the file's lock went with the claim";
}

TEST_F(NetworkTest, FileSetIsLockedAllOrNoneAndClearedWhole) {
  int16_t status = 0;
  status = LogFile(a.p, "KR1.MAS");
  status = LockFileSet(a.p, 0);
  EXPECT_EQ(status, kNetDone);
  status = LogFile(b.p, "KR1.MAS");
  status = LockFileSet(b.p, 0);
  EXPECT_EQ(status, kNetFailed);
  status = LogRecord(b.p, 2, 0);
  status = LockRecordSet(b.p, 0);
  EXPECT_EQ(status, kNetDone) << "file locks and record names do not meet";

  ClearFileSet(a.p);
  EXPECT_TRUE(a.p.net.logged_files.empty());
  // The refused name is still in the second station's log, so asking again is enough.
  status = LockFileSet(b.p, 0);
  EXPECT_EQ(status, kNetDone);
}

TEST_F(NetworkTest, KitNetworkLocksTheIndexNameForTheStation) {
  // The adapter turns status words into true and false, so a refused lock and a name that is too
  // long both come back as false.
  StationKitNetwork kit_a(a.p), kit_b(b.p);
  ASSERT_TRUE(kit_a.logNamedRecord("C:TPHYSCALIDX"));
  ASSERT_TRUE(kit_a.lockRecordSet(false));
  ASSERT_TRUE(kit_b.logNamedRecord("C:TPHYSCALIDX"));
  EXPECT_FALSE(kit_b.lockRecordSet(false));
  kit_a.clearNamedRecord("C:TPHYSCALIDX");
  EXPECT_TRUE(a.p.net.logged_records.empty());
  EXPECT_TRUE(kit_b.lockRecordSet(false));
  EXPECT_FALSE(kit_a.logNamedRecord(std::string(256, 'X')));
}

}  // namespace
}  // namespace shop::storage
