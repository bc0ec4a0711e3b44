#pragma once
// The missing-tickets report: the tickets on file, in ticket-index order,
// that were not counted, with the count, pieces and value missing.
#include <cstdint>
#include <functional>
#include <string>

#include "frame/record_state.h"
#include "programs/physcnt/report_page.h"
#include "ui/report_rows.h"

namespace shop::physcnt {

enum class MissingFormat : int16_t {
  kAllInventory = 1,     // every missing ticket
  kRackedInventory = 2,  // only missing tickets with a location on file
};

// One step of the walk over the ticket index.
struct WalkedTicket {
  const frame::TicketRecordVars* missing = nullptr;  // the ticket when not counted; null when counted
  std::string key;  // the entry's first 8 characters of key 1, as GetIndexKey reads them
  int16_t record = 0;    // the ticket's record number
  bool counted = false;  // its key is among the counted ones
};

using WalkedTickets = std::function<Feed(WalkedTicket& item)>;

extern const PageLayout kMissingPage;
// The same report of the tickets missing from a kept count and from the
// count now.
extern const PageLayout kMissingBothPage;

// The rows' columns: a row per missing ticket with its pieces and value,
// then the totals row with the three totals under missing_tickets,
// missing_pieces and missing_dollars.
extern const ui::RowCells kMissingColumns;

// The report of the walk next gives, as printer bytes to out; each line's
// row goes to rows before the line is printed. Every step of the walk may
// start a page, a counted ticket too.
void PrintMissingTickets(const ReportIdentity& identity, MissingFormat format, const WalkedTickets& next,
                         const Sink& out, const ui::RowSink& rows = {}, const PageLayout& page = kMissingPage);

}  // namespace shop::physcnt
