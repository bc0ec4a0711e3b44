/*
 * Builds the shop that the inactivity report tests run on, by way of the same start-up, index
 * commands and record writers as the program. A test calls startUp() first, because it creates the
 * indexes that addCustomers() and addTickets() then open. Both adders insert a record's keys first
 * and write the record under the number the index returns, then close the file again. All steps
 * share the context p, where each index command leaves its status and record number.
 */
#pragma once
// A small shop in memory for the inactivity report: the set-up files of
// ShopTest, the customer and ticket indexes made by the kit, and records
// written through the record modules.
#include <string>
#include <vector>

#include "app/customer_record.h"
#include "app/startup.h"
#include "app/ticket_record.h"
#include "storage/keyed_access.h"
#include "tests/startup/shop_fixture.h"
#include "values/decimal_text.h"

namespace shop::inactrpt::testing {

// Amounts are text that addCustomers() turns into numbers; paid is a date as MMDDYY, or empty for
// a customer without a payment.
struct ShopCustomer {
  std::string code, last, first, type, paid;
  std::string ytd_sales = "0", ytd_pieces = "0", ptd_sales = "0", ptd_pieces = "0";
};

class InactivityShopTest : public app::testing::ShopTest {
 protected:
  // Today 06/15/88 at 2:05 PM; printer type 1 (station 1).
  InactivityShopTest() { clock.set("06-15-1988", "14:05:00"); }

  // Start-up as the program runs it, then the two empty indexes.
  void startUp() {
    app::RunStartUp(p, app::kInactrptStartUp);
    createIndex("C:CUSTOMER.IDX", 10, 2);
    createIndex("C:TICKETS.IDX", 17, 3);
  }

  // A failed ASSERT returns from this helper only, so the test goes on and the file stays open.
  void addCustomers(const std::vector<ShopCustomer>& customers) {
    app::OpenCustomerFile(p);
    for (const ShopCustomer& s : customers) {
      app::NewCustomer(p);
      frame::CustomerRecordVars& c = p.records.CustomerRecord;
      c.customer_code = s.code;
      c.last_name = s.last;
      c.first_name = s.first;
      c.customer_type = s.type;
      c.last_payment_date = s.paid;
      c.ytd_sales = values::NumericValue(s.ytd_sales);
      c.ytd_pieces = values::NumericValue(s.ytd_pieces);
      c.ptd_sales = values::NumericValue(s.ptd_sales);
      c.ptd_pieces = values::NumericValue(s.ptd_pieces);
      // The keys are taken from the filled record, so the fields must be set before this call.
      storage::IndexKeyCommand(p, "I", p.records.CustomerFileNumber, app::CustomerIndexKeys(c));
      ASSERT_EQ(p.index.IndexStatus, 0) << s.last;
      ASSERT_TRUE(app::WriteCustomer(p, p.index.IndexRecordNumber).ok());
    }
    storage::CloseIndexedFile(p, p.records.CustomerFileNumber);
  }

  // One ticket for each customer code given.
  void addTickets(const std::vector<std::string>& customer_codes) {
    app::OpenTicketFile(p);
    for (const std::string& code : customer_codes) {
      app::ClearTicket(p);
      frame::TicketRecordVars& t = p.records.TicketRecord;
      t.record_status = 1;
      t.customer_code = code;
      // The counter runs on across calls, so a second addTickets() does not repeat ticket numbers.
      t.ticket_number = std::to_string(next_ticket_++);
      t.customer_name = code;
      storage::IndexKeyCommand(p, "I", p.records.TicketFileNumber, app::TicketIndexKeys(p));
      ASSERT_EQ(p.index.IndexStatus, 0) << code;
      ASSERT_TRUE(app::WriteTicket(p, p.index.IndexRecordNumber).ok());
    }
    storage::CloseIndexedFile(p, p.records.TicketFileNumber);
  }

  static std::string goldenPath(const std::string& name) {
    return std::string(SHOP_SOURCE_DIR) + "/tests/inactrpt/golden/" + name;
  }

 private:
  void createIndex(const std::string& node_file, int key_length, int key_count) {
    // For the customers this gives C\C:CUSTOMER.IDX\10\2\A\1: key length 10, two keys, text keys,
    // slot 1.
    p.index.IndexCommandText =
        "C\\" + node_file + "\\" + std::to_string(key_length) + "\\" + std::to_string(key_count) + "\\A\\1";
    storage::ExecuteIndexCommand(p);
    ASSERT_EQ(p.index.IndexStatus, 0) << node_file;
    // K closes slot 1 again, so the next index can be created in the same slot.
    storage::IndexFileCommand(p, "K", 1);
  }

  int next_ticket_ = 1001;
};

}  // namespace shop::inactrpt::testing
