// The record writers and the file server's failures: a lock that is not
// granted stops the write; a lock that cannot be released is reported.
#include <cerrno>
#include <functional>

#include "app/customer_record.h"
#include "app/param_record.h"
#include "app/ticket_record.h"
#include "platform/fault_files.h"
#include "storage/keyed_access.h"
#include "tests/case_name.h"
#include "tests/records/records_test_support.h"

namespace shop::app {
namespace {

constexpr int16_t kParamFile = 5;

// One record writer with all that the shared tests need to know about it, so that the same
// failures can be run against tickets, customers and parameters.
struct Writer {
  const char* label;
  std::function<platform::Status(Program&)> write;
  std::string data_file;
  // The drive letter, the file name filled up to eight characters, the extension and four
  // characters for the record. Ticket 3 ends in 0300, while customer 5 ends in 0000, as that file
  // is locked as a whole.
  std::string lock_name;
  std::string record_text;  // how the error names the record written
};

const Writer kTicket{"ticket", [](Program& p) { return WriteTicket(p, 3); }, "TICKETS.DAT", "CTICKETS DAT0300",
                     "record 3 of C:TICKETS.DAT"};
const Writer kCustomer{"customer", [](Program& p) { return WriteCustomer(p, 5); }, "CUSTOMER.DAT",
                       "CCUSTOMERDAT0000", "record 5 of C:CUSTOMER.DAT"};
const Writer kParam{"param", [](Program& p) { return WriteParam(p, kParamFile, 2); }, "PARAMS.DAT",
                    "CPARAMS  DAT0200", "record 2 of C:PARAMS.DAT"};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.label; }

// The two moments at which the server can fail: before anything is written, and after the data is
// already in the file.
enum class Fault { OnLock, OnRelease };

struct FaultCase {
  Writer writer;
  Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.writer.label << (c.fault == Fault::OnLock ? " lock" : " release");
}

// The ticket, customer and parameter files open.
class WritersTest : public testing::RecordsTest {
 protected:
  WritersTest() {
    OpenTicketFile(p);
    OpenCustomerFile(p);
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is recorded and the test goes on.
    EXPECT_TRUE(storage::OpenRandomFile(p, kParamFile, "C:PARAMS.DAT", 256));
    p.records.ParamRecord.department_name = "Shirts";
  }
};

class LockedWriteTest : public WritersTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The next lock call fails; for OnRelease the lock is first held by the
  // other station, which lets go while this one waits, so that the failing
  // call is the release after the write.
  void injectFault(const FaultCase& c) {
    const platform::Status error = platform::Status::Error("SHOP.LCK: lock lost", 5);
    if (c.fault == Fault::OnLock) {
      // The write's first call to the server is the one for its lock, so failing the next call is
      // enough.
      server.failNextCall(error);
      return;
    }
    bool granted = false;
    ASSERT_TRUE(other_station.lockSet({c.writer.lock_name}, false, &granted).ok());
    // The callback runs after injectFault has returned, so it holds copies of the case and the
    // error. Inside it the unlock must come first; the other way round the unlock would use up the
    // failure meant for the release.
    server.onWait([this, c, error] {
      ASSERT_TRUE(other_station.unlock(c.writer.lock_name).ok());
      server.failNextCall(error);
    });
  }
};

// The message has to tell the two outcomes apart. Without the lock the file must stay empty and a
// retry is harmless; after a failed release the record is in the file and the caller must not take
// it for unwritten.
TEST_P(LockedWriteTest, AFailingLockCallIsReportedWithTheServersReason) {
  const FaultCase& c = GetParam();
  injectFault(c);
  const platform::Status s = c.writer.write(p);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find(c.writer.record_text), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("(SHOP.LCK: lock lost)"), std::string::npos) << s.message();
  EXPECT_TRUE(p.net.logged_records.empty());
  if (c.fault == Fault::OnLock) {
    EXPECT_NE(s.message().find("was not granted"), std::string::npos) << s.message();
    EXPECT_TRUE(bytes(c.writer.data_file).empty()) << "written without its lock";
    EXPECT_EQ(server.holder(c.writer.lock_name), 0);
  } else {
    EXPECT_NE(s.message().find("was written, but the lock on record"), std::string::npos) << s.message();
    EXPECT_FALSE(bytes(c.writer.data_file).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, LockedWriteTest,
                         ::testing::Values(FaultCase{kTicket, Fault::OnLock}, FaultCase{kCustomer, Fault::OnLock},
                                           FaultCase{kParam, Fault::OnLock}, FaultCase{kTicket, Fault::OnRelease},
                                           FaultCase{kCustomer, Fault::OnRelease},
                                           FaultCase{kParam, Fault::OnRelease}),
                         test_names::Printed());

struct RefusedCase {
  std::function<platform::Status(Program&)> write;
  std::string shows;
};

TEST_F(WritersTest, NoRecordNumberOrNoOpenFileIsRefusedBeforeAnyLock) {
  // Closing the parameter file sets up the third case; the ticket and customer files stay open, so
  // those two are refused for their record number alone.
  storage::CloseRandomFile(p, kParamFile);
  const std::vector<RefusedCase> cases = {
      {[](Program& q) { return WriteTicket(q, 0); }, "cannot write record 0 of C:TICKETS.DAT: not a record number"},
      {[](Program& q) { return WriteCustomer(q, -4); }, "record -4 of C:CUSTOMER.DAT: not a record number"},
      {[](Program& q) { return WriteParam(q, kParamFile, 1); }, "record 1 of file 5: the file is not open"},
  };
  for (const RefusedCase& c : cases) {
    // Sets a failure as a tripwire: any lock call made by the write would use it up.
    server.failNextCall(platform::Status::Error("no lock call expected"));
    const platform::Status s = c.write(p);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.shows), std::string::npos) << s.message();
    EXPECT_TRUE(p.net.logged_records.empty());
    bool granted = false;
    // The probe must meet the failure still waiting, which proves that the write did not reach the
    // server. It also uses it up, so the next case starts fresh.
    EXPECT_FALSE(station.lockSet({"probe"}, false, &granted).ok()) << "a lock call was made";
  }
}

// The record files on a disk that fails: a write the disk refuses is
// reported with the host's reason, never as done, and its lock is let go.
class FailingDiskTest : public testing::RecordsTest, public ::testing::WithParamInterface<Writer> {
 protected:
  FailingDiskTest() {
    // The failing disk has to be in place before the files are opened, so that they are opened
    // through it. It wraps the fixture's own files, which is why bytes() still shows what arrived.
    p.os.files = &disk;
    OpenTicketFile(p);
    OpenCustomerFile(p);
    EXPECT_TRUE(storage::OpenRandomFile(p, kParamFile, "C:PARAMS.DAT", 256));
  }
  platform::FaultyFileSystem disk{files};
};

TEST_P(FailingDiskTest, AWriteTheDiskRefusesIsAnErrorWithItsReason) {
  struct Failure {
    const char* label;
    std::function<void(platform::FaultyFileSystem&)> inject;
    const char* reason;
  };
  const Writer& w = GetParam();
  // Both failures strike at the first write but with different reasons, which shows that the
  // message passes on the host's error rather than a fixed text.
  const std::vector<Failure> failures = {
      {"full disk", [](platform::FaultyFileSystem& d) { d.fillDiskAtWrite(1); }, "No space left on device"},
      {"I/O error", [](platform::FaultyFileSystem& d) { d.failNth(platform::FileOp::Write, 1, EIO); },
       "Input/output error"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.label);
    // Removes the fault of the previous round, so that the reason found below comes from this one.
    disk.clearFaults();
    f.inject(disk);
    const platform::Status s = w.write(p);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("cannot write " + w.record_text), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(f.reason), std::string::npos) << s.message();
    EXPECT_TRUE(bytes(w.data_file).empty()) << "a refused write left bytes";
    EXPECT_EQ(server.holder(w.lock_name), 0) << "the lock outlived the failed write";
    EXPECT_TRUE(p.net.logged_records.empty());
  }
  disk.clearFaults();
  // The same write now succeeds, so the failed attempts left neither a lock nor a broken state in
  // the open file that would stop a retry.
  EXPECT_TRUE(w.write(p).ok()) << "the disk has room again";
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingDiskTest, ::testing::Values(kTicket, kCustomer, kParam),
                         [](const ::testing::TestParamInfo<Writer>& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace shop::app
