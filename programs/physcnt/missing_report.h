#pragma once
// The missing-tickets report: the tickets on file, in ticket-index order,
// that were not counted, with the count, pieces and value missing.
#include <cstdint>
#include <functional>

#include "frame/record_state.h"
#include "programs/physcnt/report_page.h"

namespace shop::physcnt {

enum class MissingFormat : int16_t {
  kAllInventory = 1,     // every missing ticket
  kRackedInventory = 2,  // only missing tickets with a location on file
};

// One step of the walk over the ticket index.
struct WalkedTicket {
  const frame::TicketRecordVars* missing = nullptr;  // the ticket when not counted; null when counted
};

using WalkedTickets = std::function<Feed(WalkedTicket& item)>;

extern const PageLayout kMissingPage;

// The report of the walk next gives, as printer bytes to out. Every step
// of the walk may start a page, a counted ticket too.
void PrintMissingTickets(const ReportIdentity& identity, MissingFormat format, const WalkedTickets& next,
                         const Sink& out);

}  // namespace shop::physcnt
