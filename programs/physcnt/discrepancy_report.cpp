#include "programs/physcnt/discrepancy_report.h"

#include "frame/record_codec.h"
#include "platform/text.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::physcnt {
namespace {

using values::Decimal;
using values::NumericValue;

constexpr const char* kLineMask =
    "\\            \\       \\    \\             \\    \\    |  \\         \\    \\    \\     \\         \\";

struct Counts {
  int found_ok = 0;
  int not_on_file = 0;
  int discrepant = 0;
};

std::string LineOf(const ReportIdentity& id, const CountedTicket& item, Counts& counts) {
  const PhysicalRecord& c = item.counted;
  const std::string ticket = frame::RightJustified(c.ticket, 6);
  if (item.filed == nullptr) {
    ++counts.not_on_file;
    const int code = NumericValue(c.department).toInt16();
    return values::FormatWithMask(kLineMask, {DepartmentText(id.departments, code), ticket, c.location, "NOT ON FILE", "", ""});
  }
  const frame::TicketRecordVars& t = *item.filed;
  const bool agree = LocationsAgree(c.location, t.location);
  ++(agree ? counts.found_ok : counts.discrepant);
  return values::FormatWithMask(kLineMask, {DepartmentText(id.departments, t.department), ticket, c.location,
                                            agree ? "OK" : "*DISCREPANT", text::TrimBlanks(t.location), t.customer_name});
}

std::string CountText(int n) { return values::DecimalText(Decimal(n)); }

}  // namespace

const PageLayout kDiscrepancyPage{
    90, "INVENTORY DISCREPANCY REPORT",
    "Department     Physical Ticket#    Physical Loctn |  File Status  Loctn Filed  Customer   "};

bool LocationsAgree(const std::string& counted, const std::string& filed) {
  const Decimal counted_value = NumericValue(counted);
  if (counted_value > Decimal(0)) return counted_value == NumericValue(filed);
  return text::TrimBlanks(counted) == text::TrimBlanks(filed);
}

void PrintDiscrepancyReport(const ReportIdentity& identity, const CountedTickets& next, const Sink& out) {
  PagedReport report(kDiscrepancyPage, identity, out);
  report.begin();
  Counts counts;
  if (!report.feed(next, [&](const CountedTicket& item) { report.line(LineOf(identity, item, counts)); })) return;
  report.end({"TOTAL FOUND OK             " + CountText(counts.found_ok),
              "TOTAL NOT ON FILE          " + CountText(counts.not_on_file),
              "TOTAL DISCREPANT LOCATIONS " + CountText(counts.discrepant)});
}

}  // namespace shop::physcnt
