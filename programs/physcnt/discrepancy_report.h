#pragma once
// The discrepancy report: every counted ticket in physical-file order, on
// file or not, found where the ticket file racks it or not, and the counts.
#include <functional>
#include <string>

#include "frame/record_state.h"
#include "programs/physcnt/physical_file.h"
#include "programs/physcnt/report_page.h"
#include "ui/report_rows.h"

namespace shop::physcnt {

struct CountedTicket {
  PhysicalRecord counted;
  const frame::TicketRecordVars* filed = nullptr;  // the ticket on file; null when not on file
};

using CountedTickets = std::function<Feed(CountedTicket& item)>;

extern const PageLayout kDiscrepancyPage;

// A counted location that starts with a number above 0 agrees with a filed
// location of the same numeric value ("12A" with "12B"); any other agrees
// only with the same text, blanks at both ends aside ("A1" is not "a1").
bool LocationsAgree(const std::string& counted, const std::string& filed);

// The rows' columns: a row per counted ticket, then the totals row with the
// three counts under found_ok, not_on_file and discrepant.
extern const ui::RowCells kDiscrepancyColumns;

// The report of the counted tickets next gives, as printer bytes to out;
// each line's row goes to rows before the line is printed.
void PrintDiscrepancyReport(const ReportIdentity& identity, const CountedTickets& next, const Sink& out,
                            const ui::RowSink& rows = {});

}  // namespace shop::physcnt
