// The record modules on arbitrary bytes: the bytes are the ticket, the
// customer or the parameter file (the first byte chooses), and its record 1, and record 2 when the
// bytes reach into it (short records included), is read, written back and
// read again, twice.
// The first write brings a record to the form the module writes; from then
// on a round trip changes nothing: the second write stores the same bytes and
// the reads give the same variables. Integers, amounts, the bytes the
// customer record does not own, and the lock state survive every round.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/customer_record.h"
#include "app/param_record.h"
#include "app/program.h"
#include "app/ticket_record.h"
#include "platform/locks.h"
#include "storage/keyed_access.h"
#include "storage/network.h"

using namespace shop;

namespace {

constexpr int16_t kParamFile = 5;
constexpr size_t kParamLength = 256;
constexpr size_t kCustomerFiller = 242;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The stored bytes of record n, zero-padded to the record length.
std::vector<uint8_t> StoredRecord(platform::MemoryFileSystem& files, const std::string& name, int16_t n,
                                  size_t length) {
  const std::vector<uint8_t>& data = files.bytes(name);
  std::vector<uint8_t> record(length, 0);
  const size_t from = static_cast<size_t>(n - 1) * length;
  for (size_t i = 0; i < length && from + i < data.size(); ++i) record[i] = data[from + i];
  return record;
}

struct Station {
  platform::MemoryFileSystem files;
  platform::MemoryLockTable table;
  platform::MemoryLockService locks{table, 1};
  platform::MemoryLockService other{table, 2};
  Program p;

  explicit Station(const std::string& bytes) {
    p.os.files = &files;
    p.os.locks = &locks;
    files.put("TICKETS.DAT", bytes);
    files.put("CUSTOMER.DAT", bytes);
    files.put("PARAMS.DAT", bytes);
    Check(storage::OpenRandomFile(p, p.records.TicketFileNumber, "C:TICKETS.DAT", app::kTicketRecordSize));
    Check(storage::OpenRandomFile(p, p.records.CustomerFileNumber, "C:CUSTOMER.DAT", app::kCustomerRecordSize));
    Check(storage::OpenRandomFile(p, kParamFile, "C:PARAMS.DAT", kParamLength));
  }

  // After a write no name is logged and another station gets the lock.
  void checkLockFree(const std::string& fcb_name, int16_t record) {
    Check(p.net.logged_records.empty());
    const std::string name = storage::RecordLockName(fcb_name, record).substr(1);
    bool granted = false;
    Check(other.lockSet({name}, false, &granted).ok() && granted);
    Check(other.unlock(name).ok());
  }
};

// Record 1, and record 2 when the bytes reach into it.
int16_t RecordsHeld(size_t size, size_t length) { return size > length ? 2 : 1; }


// A record module as the fuzzer drives it.
struct Module {
  std::string file;
  std::string fcb_name;
  size_t length;
  std::function<bool(Program&, int16_t)> read;
  std::function<platform::Status(Program&, int16_t)> write;
  bool one_lock;  // the lock is on record 0, whatever record is written
};

const Module kTickets{"TICKETS.DAT", "C:TICKETS .DAT", app::kTicketRecordSize, app::ReadTicket,
                      app::WriteTicket, false};
const Module kCustomers{"CUSTOMER.DAT", "C:CUSTOMER.DAT", app::kCustomerRecordSize, app::ReadCustomer,
                        app::WriteCustomer, true};
const Module kParams{"PARAMS.DAT", "C:PARAMS  .DAT", kParamLength,
                     [](Program& p, int16_t n) { return app::ReadParam(p, kParamFile, n); },
                     [](Program& p, int16_t n) { return app::WriteParam(p, kParamFile, n); }, false};

// The binary records of a file that holds none: past its end, record 1 is
// not read.
int16_t BinaryRecordsHeld(Station& s, const Module& m, size_t size) {
  if (size > 0) return RecordsHeld(size, m.length);
  Check(!m.read(s.p, 1));
  return 0;
}

template <class Vars>
struct Rounds {
  std::vector<uint8_t> original;  // record n before the first write
  Vars first;                     // what the first read gave
  std::vector<std::vector<uint8_t>> stored;
  std::vector<Vars> read;
};

// Reads record n, then twice writes it back and reads it again. A write
// that fails ends the rounds and must leave the file as it was.
template <class Vars>
Rounds<Vars> RoundTrips(Station& s, const Module& m, int16_t n, Vars frame::RecordState::*vars) {
  Rounds<Vars> r;
  r.original = StoredRecord(s.files, m.file, n, m.length);
  Check(m.read(s.p, n));
  r.first = s.p.records.*vars;
  for (int round = 0; round < 2; ++round) {
    const std::vector<uint8_t> before = s.files.bytes(m.file);
    const bool written = m.write(s.p, n).ok();
    s.checkLockFree(m.fcb_name, m.one_lock ? 0 : n);
    if (!written) {
      Check(s.files.bytes(m.file) == before);
      break;
    }
    r.stored.push_back(StoredRecord(s.files, m.file, n, m.length));
    Check(m.read(s.p, n));
    r.read.push_back(s.p.records.*vars);
  }
  return r;
}

template <class Vars>
void CheckStable(const Rounds<Vars>& r) {
  Check(r.stored.size() != 1);  // a record written once can be written again
  if (r.stored.size() < 2) return;
  Check(r.stored[0] == r.stored[1]);
  Check(r.read[0] == r.read[1]);
}

bool SameIntegers(const frame::TicketRecordVars& a, const frame::TicketRecordVars& b) {
  for (size_t i = 0; i < a.items.size(); ++i) {
    const frame::TicketItemLine& x = a.items[i];
    const frame::TicketItemLine& y = b.items[i];
    if (x.item_a != y.item_a || x.item_b != y.item_b || x.item_c != y.item_c || x.item_d != y.item_d ||
        x.item_pieces != y.item_pieces || x.item_g != y.item_g) {
      return false;
    }
  }
  return a.record_status == b.record_status && a.department == b.department &&
         a.operator_number == b.operator_number && a.spare_int_2 == b.spare_int_2 && a.spare_int_3 == b.spare_int_3 &&
         a.pieces == b.pieces;
}

// Amounts read from 6 stored digits are written back exactly.
std::vector<values::Decimal> Amounts(const frame::TicketRecordVars& t) {
  std::vector<values::Decimal> amounts = {t.amount_1, t.amount_2, t.amount_3, t.amount_4};
  for (const frame::TicketItemLine& line : t.items) amounts.push_back(line.item_amount);
  return amounts;
}

std::vector<values::Decimal> Amounts(const frame::CustomerRecordVars& c) {
  std::vector<values::Decimal> amounts = {c.cust_amount_1, c.ytd_sales, c.ytd_pieces, c.ptd_sales, c.ptd_pieces};
  amounts.insert(amounts.end(), c.cust_amounts_6_to_15.begin(), c.cust_amounts_6_to_15.end());
  return amounts;
}

void FuzzTickets(Station& s, size_t size) {
  const int16_t held = BinaryRecordsHeld(s, kTickets, size);
  for (int16_t n = 1; n <= held; ++n) {
    const auto tickets = RoundTrips(s, kTickets, n, &frame::RecordState::TicketRecord);
    Check(tickets.stored.size() == 2);
    Check(SameIntegers(tickets.first, tickets.read[0]));
    Check(Amounts(tickets.first) == Amounts(tickets.read[0]));
    CheckStable(tickets);
  }
}

void FuzzCustomers(Station& s, size_t size) {
  const int16_t held = BinaryRecordsHeld(s, kCustomers, size);
  for (int16_t n = 1; n <= held; ++n) {
    const auto customers = RoundTrips(s, kCustomers, n, &frame::RecordState::CustomerRecord);
    Check(customers.stored.size() == 2);
    Check(std::equal(customers.original.begin() + kCustomerFiller, customers.original.end(),
                     customers.stored[0].begin() + kCustomerFiller));
    Check(Amounts(customers.first) == Amounts(customers.read[0]));
    CheckStable(customers);
  }
}

void FuzzParams(Station& s, size_t size) {
  for (int16_t n = 1; n <= RecordsHeld(size, kParams.length); ++n) {
    CheckStable(RoundTrips(s, kParams, n, &frame::RecordState::ParamRecord));
  }
}

}  // namespace

// The first byte picks the module (0 tickets, 1 customers, 2 parameters,
// modulo 3); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Station s(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  static void (*const kModules[])(Station&, size_t) = {FuzzTickets, FuzzCustomers, FuzzParams};
  kModules[data[0] % 3](s, size - 1);
  return 0;
}
