#include "programs/inactrpt/cash_customers.h"

#include <string>

#include "app/customer_record.h"
#include "app/record_io.h"
#include "storage/index_kit.h"
#include "storage/keyed_access.h"
#include "ui/screen.h"

namespace shop::inactrpt {
namespace {

// Index slots (and file numbers) of the two files.
constexpr int16_t kCustomerSlot = 1;
constexpr int16_t kTicketSlot = 2;
const std::string kNameKey = "2";
const std::string kCustomerKeyInTickets = "2";
constexpr int16_t kCustomerKeyLength = 10;

// A status that is neither success nor an ordinary end of a search or walk;
// the index layer has shown it already.
bool IndexFailed(int16_t status) {
  return status != storage::kDone && (status < storage::kNotFound || status > storage::kNoRecords);
}

// Only the start of the found key is compared, as many characters as the prefix has; the probe
// leaves its own status in p.index.
bool HasTicket(Program& p, const std::string& customer_code) {
  const std::string prefix = "1" + customer_code;
  p.index.IndexKeyNumber = kCustomerKeyInTickets;
  storage::IndexKeyCommand(p, "G", kTicketSlot, prefix);
  storage::GetIndexKey(p, 1, static_cast<int16_t>(prefix.size()));
  return p.index.IndexKeyValue == prefix;
}

CashCustomer CashCustomerOf(const frame::CustomerRecordVars& c) {
  return {c.customer_code, c.last_name,  c.first_name, c.last_payment_date,
          c.ytd_sales,     c.ytd_pieces, c.ptd_sales,  c.ptd_pieces};
}

bool IsAccountCustomer(const frame::CustomerRecordVars& c) { return c.customer_type == "A"; }

}  // namespace

// Both indexes are held in batches for the walk; a message closes the batch.
CashCustomerWalk GatherCashCustomers(Program& p) {
  CashCustomerWalk walk;
  storage::LockBatch batch(p, {kCustomerSlot, kTicketSlot});
  batch.step();
  storage::IndexKeyNumberCommand(p, "F", kNameKey, std::to_string(kCustomerSlot));
  while (p.index.IndexStatus == storage::kDone) {
    const int16_t record = p.index.IndexRecordNumber;
    if (!app::ReadCustomer(p, record)) {
      batch.close();
      ui::ShowErrorWaitEsc(p, app::UnreadRecordMessage(p, p.records.CustomerFileNumber, record, "Customer"));
      walk.complete = false;
      return walk;
    }
    storage::GetIndexKey(p, 1, kCustomerKeyLength);
    const std::string key = p.index.IndexKeyValue;
    const frame::CustomerRecordVars& c = p.records.CustomerRecord;
    if (!IsAccountCustomer(c)) {
      const bool has_ticket = HasTicket(p, c.customer_code);
      if (IndexFailed(p.index.IndexStatus)) break;
      if (!has_ticket) walk.customers.push_back(CashCustomerOf(c));
    }
    p.index.IndexKeyNumber = kNameKey;
    p.index.IndexRecordNumber = record;
    batch.step();
    storage::IndexEntryCommand(p, "A", kCustomerSlot, key);
  }
  walk.complete = !IndexFailed(p.index.IndexStatus);
  return walk;
}

}  // namespace shop::inactrpt
