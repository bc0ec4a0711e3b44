/*
 * Turns pairs of tickets into printer bytes and, in parallel, into report rows. The caller uses
 * begin once, line for each pair and end last; each returns its bytes for the caller to print.
 * Between calls the object keeps the page number, the line count, the previous location and the
 * running totals, so the order of the calls shapes the output. The totals are built from the left
 * side alone, since the right side lists tickets again in another order.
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
using values::NumericValue;

using ui::kLineEnd;
using ui::kFormFeed;
const std::string kTitle = "LOCATION/TICKET INVENTORY REPORT";
const std::string kFirstHeading =
    "| ----------------------------------- Location Order -------------------------------------"
    "|-------- Ticket Order ---------|";
const std::string kColumnHeadings =
    "Loctn    Department      Ticket#  Customer    Drop In   Oper  Complete  Pieces    Total   "
    "    Ticket#   Customer   Location";
// The location field is 7 characters wide, one more than in the right mask, which leaves room for
// the star mark adds to a 6-character location.
const std::string kLeftMask =
    "\\     \\  \\            \\  ######   \\        \\  \\      \\  \\  \\  \\      \\  ####   #####.##   ";
const std::string kRightMask = "|  ######     \\        \\  \\    \\";
const std::string kNoLocation = "*None*";
// "DATE: MM/DD/YY" takes 14 characters, hence the 14 taken off the line width.
constexpr int kDateColumn = kLineWidth - 14;
constexpr int kClosingStarsColumn = 55;

// The column that centres a text of the given length in the line width, an
// exact half rounded up.
int CentredColumn(size_t length) { return (kLineWidth - static_cast<int>(length) + 1) / 2; }

std::string Trimmed(const std::string& text) { return text::TrimBlanks(text); }

}  // namespace

const ui::RowCells kLocationColumns = {"location",     "department",     "ticket",         "customer", "drop_in",
                                       "operator",     "completed",      "pieces",         "total",    "order_ticket",
                                       "order_customer", "order_location", "tickets"};

void LocationReport::row(ui::RowCells cells) const { ui::PutRow(rows_, kLocationColumns, std::move(cells)); }

std::string LocationReport::begin() {
  row(kLocationColumns);
  return head_.codes.page_long + head_.codes.pitch_compressed + heading();
}

// Advances page_ as a side effect, so it may run only once for each page printed.
std::string LocationReport::heading() {
  ui::PrintLineBuilder first, second;
  first.textAt(CentredColumn(head_.shop_name.size()), head_.shop_name).textAt(kDateColumn, "DATE: " + head_.system_date);
  // The title has 32 characters, so its column is (123 - 32 + 1) / 2 = 46.
  second.textAt(CentredColumn(kTitle.size()), kTitle)
      .textAt(kDateColumn, "PAGE: " + values::DecimalText(Decimal(page_++)));
  return first.bytes() + kLineEnd + second.bytes() + kLineEnd + kFirstHeading + kLineEnd + head_.codes.underline_on +
         kColumnHeadings + head_.codes.underline_off + kLineEnd;
}

// A location equal to the one on the line before gets a star in front. The blank test comes first,
// so several tickets without a location in a row each show *None* and no star.
std::string LocationReport::mark(const std::string& location) const {
  if (Trimmed(location).empty()) return kNoLocation;
  return location == previous_location_ ? "*" + location : location;
}

std::string LocationReport::line(const LocationSide& left, const TicketSide& right) {
  // The row takes the location without star or *None*, and the dates from the stored stamps
  // instead of the printed texts.
  row({Trimmed(left.location), left.department, left.ticket_number, left.customer_name,
       ui::IsoDate(left.drop_in_stamp), left.operator_text, ui::IsoDate(left.complete_stamp),
       std::to_string(left.pieces), ui::AmountText(left.value), right.ticket_number, right.customer_name,
       right.location});
  std::string out = kLineEnd;
  out += FormatWithMask(kLeftMask, {frame::RightJustified(mark(left.location), 7), left.department,
                                    NumericValue(left.ticket_number), Trimmed(left.customer_name), left.drop_in,
                                    left.operator_text, left.completed, Decimal(left.pieces), left.value});
  out += FormatWithMask(kRightMask, {NumericValue(right.ticket_number), Trimmed(right.customer_name),
                                     frame::RightJustified(right.location, 6)});
  out += kLineEnd;
  // Set only after mark has compared against the old value; set earlier, it would put a star on
  // every line that has a location.
  previous_location_ = left.location;
  pieces_ += left.pieces;
  value_ += left.value;
  ++tickets_;
  if (++lines_ % kLinesPerPage == 0) out += kFormFeed + heading();
  return out;
}

// Reads the totals without resetting them, so it belongs after the last line; another report needs
// a new object.
std::string LocationReport::end() const {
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
  return out + kFormFeed + head_.codes.pitch_normal + kLineEnd;
}

}  // namespace shop::locrpt
