/*
 * Turns a walk over the ticket index into the paged report of missing tickets, with a matching row
 * for each line. The caller supplies the walk and both outputs, so one routine serves the report
 * on a single count and the one on two. Only tickets that are missing and pass the format's test
 * are printed and added to the totals.
 */
#include "programs/physcnt/missing_report.h"

#include "platform/text.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

using values::Decimal;

constexpr const char* kLineMask = "\\            \\      \\    \\          \\    \\      \\         \\";

struct Totals {
  int64_t tickets = 0;
  int64_t pieces = 0;
  Decimal value;
};

bool Listed(MissingFormat format, const frame::TicketRecordVars& t) {
  return format == MissingFormat::kAllInventory || !text::TrimBlanks(t.location).empty();
}

}  // namespace

const ui::RowCells kMissingColumns = {"department", "ticket",          "location",       "customer",       "pieces",
                                      "amount",     "missing_tickets", "missing_pieces", "missing_dollars"};

const PageLayout kMissingPage{59, "MISSING TICKETS REPORT", "Department       Ticket# Filed   Loctn Filed    Customer   "};
// Takes its heading from kMissingPage, so it must stay below that definition to be initialised
// after it.
const PageLayout kMissingBothPage{59, "MISSING BOTH TIMES", kMissingPage.column_heading};

void PrintMissingTickets(const ReportIdentity& identity, MissingFormat format, const WalkedTickets& next,
                         const Sink& out, const ui::RowSink& rows, const PageLayout& page) {
  const auto row = [&](const ui::RowCells& cells) {
    // The sink may be empty, and calling an empty std::function throws.
    if (rows) rows(cells);
  };
  row(kMissingColumns);
  PagedReport report(page, identity, out);
  report.begin();
  Totals totals;
  const bool fed = report.feed(next, [&](const WalkedTicket& item) {
    const frame::TicketRecordVars* t = item.missing;
    // A counted ticket ends here but has still been a step of the walk, which is what lets it
    // start a page.
    if (t == nullptr || !Listed(format, *t)) return;
    const Decimal value = t->amount_1 + t->amount_4;
    const ui::RowCells fields = {DepartmentText(identity.departments, t->department), t->ticket_number,
                                 text::TrimBlanks(t->location), t->customer_name};
    row({fields[0], fields[1], fields[2], fields[3], std::to_string(t->pieces), ui::AmountText(value), "", "", ""});
    report.line(values::FormatWithMask(kLineMask, {fields.begin(), fields.end()}));
    ++totals.tickets;
    totals.pieces += t->pieces;
    totals.value += value;
  });
  // Without a complete feed there are no totals, since they would cover only part of the tickets.
  if (!fed) return;
  row({ui::kTotalsLabel, "", "", "", "", "", std::to_string(totals.tickets), std::to_string(totals.pieces),
       ui::AmountText(totals.value)});
  report.end({"TOTAL MISSING TICKETS " + values::DecimalText(Decimal(totals.tickets)),
              "TOTAL MISSING PIECES  " + values::DecimalText(Decimal(totals.pieces)),
              values::FormatWithMask("TOTAL MISSING DOLLARS #,###,###.##", {totals.value})});
}

}  // namespace shop::physcnt
