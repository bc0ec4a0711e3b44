// shopdata counts: the kept counts of the physical inventory, newest first.
#include <cstdio>

#include "platform/text.h"
#include "programs/physcnt/count_history.h"
#include "tools/shopdata/shop_tool.h"
#include "values/print_mask.h"

namespace shop::tools {

// Turns the kept counts into a text table, in the order ReadKeptCounts gives them, with damage and
// notes passed on apart from the table.
KeptCountList ListKeptCounts(ShopTool& tool) {
  const physcnt::KeptCounts kept = physcnt::ReadKeptCounts(tool.files());
  KeptCountList list;
  char line[160];
  // Heading and rows must keep the same column widths. The widths are minimums, and snprintf cuts
  // a line at 159 characters.
  std::snprintf(line, sizeof line, "%-10s %-8s %7s %6s %7s %7s %13s %11s  %s\n", "date", "time", "station", "lines",
                "counted", "missing", "missing value", "not on file", "file");
  list.text = line;
  for (const physcnt::KeptCount& c : kept.counts) {
    const std::string value = text::TrimBlanks(values::FormatWithMask("###,###,###,###.##", {c.missing_value}));
    std::snprintf(line, sizeof line, "%-10s %-8s %7d %6d %7d %7d %13s %11d  %s\n", c.date.c_str(), c.time.c_str(),
                  c.station, c.lines, c.counted, c.missing, value.c_str(), c.not_on_file, c.file.c_str());
    list.text += line;
  }
  list.damage = kept.damage;
  list.notes = kept.left_out;
  return list;
}

}  // namespace shop::tools
