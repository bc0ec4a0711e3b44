#pragma once
// The report's source: the customer index walked in key 2 (last name) order
// and, for each cash customer, the ticket index probed for "1" + the
// customer's code. The customer and ticket files must be open.
#include <vector>

#include "app/program.h"
#include "programs/inactrpt/inactivity_report.h"

namespace shop::inactrpt {

struct CashCustomerWalk {
  std::vector<CashCustomer> customers;  // cash customers without a ticket, in index order
  bool complete = true;                 // false: an index or read error (shown) stopped the walk
};

// A customer with a ticket is one whose code, after "1", starts a key 2 of
// the ticket index, so a telephone code that begins another customer's code
// finds that customer's tickets too.
CashCustomerWalk GatherCashCustomers(Program& p);

}  // namespace shop::inactrpt
