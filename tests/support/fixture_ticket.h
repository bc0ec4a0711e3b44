#pragma once
// A ticket of a test or benchmark shop, and the ticket record it becomes:
// stamps get a drop-in time of 09:30 and a completion time of 16:00, amounts
// are given in cents, the pieces spread over item lines of up to 5,000.
#include <algorithm>
#include <cstdint>
#include <string>

#include "frame/record_state.h"
#include "values/decimal.h"

namespace shop::testing {

struct FixtureTicket {
  int16_t status = 1;
  std::string code;
  std::string ticket;
  std::string name;
  int16_t department = 0;
  std::string dropped;    // MMDDYY
  std::string completed;  // MMDDYY or empty
  std::string location;
  int16_t operator_number = 0;
  int32_t pieces = 0;
  int64_t cents_1 = 0;
  int64_t cents_4 = 0;
};

inline constexpr int32_t kPiecesPerLine = 5000;

// The ticket's fields into a cleared ticket record.
inline void FillTicketRecord(const FixtureTicket& f, frame::TicketRecordVars& t) {
  t.record_status = f.status;
  t.customer_code = f.code;
  t.ticket_number = f.ticket;
  t.customer_name = f.name;
  t.department = f.department;
  t.drop_in_stamp = f.dropped + "0930";
  t.complete_stamp = f.completed.empty() ? "" : f.completed + "1600";
  t.location = f.location;
  t.operator_number = f.operator_number;
  int32_t rest = f.pieces;
  for (size_t i = 0; i < t.items.size() && rest > 0; ++i) {
    t.items[i].item_pieces = static_cast<int16_t>(std::min(rest, kPiecesPerLine));
    rest -= t.items[i].item_pieces;
  }
  t.amount_1 = values::Decimal::FromParts(false, static_cast<uint64_t>(f.cents_1), -2);
  t.amount_4 = values::Decimal::FromParts(false, static_cast<uint64_t>(f.cents_4), -2);
}

}  // namespace shop::testing
