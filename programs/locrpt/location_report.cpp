/*
 * Formats the paired location and ticket listing and keeps its running totals. The caller uses
 * begin once, line for each pair and end once; the bytes go through the pager to the output sink
 * as they are made, and the rows go to the row sink. previous_location_ carries the last left-hand
 * location from one line to the next, so the pairs must arrive already in location order for the
 * repeat marks to make sense.
 */
#include "programs/locrpt/location_report.h"

#include "frame/record_codec.h"
#include "platform/text.h"
#include "ui/print_line.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::locrpt {
namespace {

using values::Decimal;
using values::FormatWithMask;

using ui::kLineEnd;
using ui::kFormFeed;
const std::string kTitle = "LOCATION/TICKET INVENTORY REPORT";
const std::string kFirstHeading =
    "| ----------------------------------- Location Order -------------------------------------"
    "|-------- Ticket Order ---------|";
const std::string kColumnHeadings =
    "Loctn    Department      Ticket#  Customer    Drop In   Oper  Complete  Pieces    Total   "
    "    Ticket#   Customer   Location";
// The first field spans 7 characters, the width mark's result is justified to: a 6-character
// location plus the star. The location in kRightMask has no star and spans 6. Change the widths
// here and in line together.
const values::PrintMask kLeftMask(
    "\\     \\  \\            \\  ######   \\        \\  \\      \\  \\  \\  \\      \\  ####   #####.##   ");
const values::PrintMask kRightMask("|  ######     \\        \\  \\    \\");
const std::string kNoLocation = "*None*";
constexpr int kClosingStarsColumn = 55;

std::string Trimmed(const std::string& text) { return text::TrimBlanks(text); }

}  // namespace

const ui::RowCells kLocationColumns = {"location",     "department",     "ticket",         "customer", "drop_in",
                                       "operator",     "completed",      "pieces",         "total",    "order_ticket",
                                       "order_customer", "order_location", "tickets"};

void LocationReport::row(ui::RowCells cells) const { ui::PutRow(rows_, kLocationColumns, std::move(cells)); }

// on_page is read from head_, not from the parameter, which has been moved from by then; head_
// must therefore stay declared before pager_. The heading callback captures this, so a report must
// not be copied or moved.
LocationReport::LocationReport(ReportHead head, print::ReportSink out, ui::RowSink rows)
    : head_(std::move(head)),
      rows_(std::move(rows)),
      pager_(kLocationPaging, [this](int page) { return heading(page); }, std::move(out), head_.on_page) {}

void LocationReport::begin() {
  row(kLocationColumns);
  pager_.open(head_.codes.page_long + head_.codes.pitch_compressed);
}

std::string LocationReport::heading(int page) const {
  return print::TitleLines(head_, kLineWidth, kTitle, values::DecimalText(Decimal(page))) + kFirstHeading + kLineEnd +
         head_.codes.underline_on + kColumnHeadings + head_.codes.underline_off + kLineEnd;
}

// Stars a location that repeats the line above: "A12", "A12", "B01" print as "A12", "*A12", "B01".
// A blank location gives *None* each time, without a star. The comparison uses the stored text,
// and a page break does not reset it, so the first line of a page can carry a star.
std::string LocationReport::mark(const std::string& location) const {
  if (Trimmed(location).empty()) return kNoLocation;
  return location == previous_location_ ? "*" + location : location;
}

void LocationReport::line(const LocationSide& left, const TicketSide& right) {
  if (rows_)  // the cells only for a CSV device
    row({Trimmed(left.location), left.department, left.ticket_number, left.customer_name,
         ui::IsoDate(left.drop_in_stamp), left.operator_text, ui::IsoDate(left.complete_stamp),
         std::to_string(left.pieces), ui::AmountText(left.value), right.ticket_number, right.customer_name,
         right.location});
  std::string out;
  out.reserve(kLineWidth + kLineEnd.size());
  // This line end makes the empty line above the pair.
  out += kLineEnd;
  out += kLeftMask.format({frame::RightJustified(mark(left.location), 7), left.department,
                                    left.ticket_number, Trimmed(left.customer_name), left.drop_in,
                                    left.operator_text, left.completed, std::to_string(left.pieces), left.value});
  out += kRightMask.format({right.ticket_number, Trimmed(right.customer_name),
                                     frame::RightJustified(right.location, 6)});
  pager_.line(out);
  // Set only after mark has compared against the old value; moved above the format call, it would
  // star every location that is not blank.
  previous_location_ = left.location;
  pieces_ += left.pieces;
  value_ += left.value;
  ++tickets_;
  // The check follows the line, so a report of exactly 27 pairs starts a second page, and the
  // totals come under its heading.
  pager_.breakIfFull();
}

// Totals come from the left side alone. The right side lists tickets in another order, and adding
// it would count them twice.
void LocationReport::end() {
  row(ui::RowOf(kLocationColumns, {{"location", ui::kTotalsLabel},
                                   {"pieces", std::to_string(pieces_)},
                                   {"total", ui::AmountText(value_)},
                                   {"tickets", std::to_string(tickets_)}}));
  std::string out = kLineEnd + std::string(kLineWidth, '=') + kLineEnd + kLineEnd;
  out += FormatWithMask("     Total Tickets:        #,###,###,###", {Decimal(tickets_)}) + kLineEnd;
  out += FormatWithMask("     Total Pieces:         #,###,###,###", {Decimal(pieces_)}) + kLineEnd;
  out += FormatWithMask("     Total Inventory : $$####,###,###.##", {value_}) + kLineEnd;
  out += kLineEnd;
  ui::PrintLineBuilder stars;
  stars.textAt(kClosingStarsColumn, "*  *  *  *  *  *");
  out += stars.bytes() + kLineEnd;
  pager_.close(out + kFormFeed + head_.codes.pitch_normal + kLineEnd);
}

}  // namespace shop::locrpt
