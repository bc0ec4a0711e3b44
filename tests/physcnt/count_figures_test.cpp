// The figures of a count, kept line by line, against the two reports run
// afterwards on the same physical file: missing tickets and their value
// from the missing-tickets report's totals, lines not on file from the
// discrepancy report's, the tickets counted (and counted twice) from the
// discrepancy report's rows of tickets on file.
#include <gtest/gtest.h>

#include <map>

#include "programs/physcnt/count_figures.h"
#include "programs/physcnt/report_sources.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "tests/support/csv_rows.h"

namespace shop::physcnt {
namespace {

using shop::testing::CsvRows;
using shop::testing::CsvTable;

const std::vector<testing::FileTicket> kTickets = {
    {"1001", 0, "12", "ANDERSOALI", "10.50", "2.25", 2},
    {"1002", 1, "12B", "BAKER  BRI", "4", "0"},
    {"1005", 4, "", "ELLIS  EMM", "3"},
    {"1007", 6, "B4", "GARCIA GRA", "1234.56", "0", 3},
    {"1008", 8, "7", "HUGHES HEN", "10.50", "2.25", 2},
    {"1009", 9, "C3", "IVERSONIRE", "99", "0", 1, 2},  // filed under prefix 2 only
};

// The lines in the order they are stored.
const std::vector<PhysicalRecord> kLines = {
    {"12", "  1001", "0"},         // on file
    {"5", "  9999", "0"},          // not on file
    {"12", "  1001", "0"},         // counted twice
    {"B4", "  1007", "7"},         // not on file: filed under department 6
    {"C3", "  1009", "9"},         // not on file: no prefix-1 key
    {"A1", "  1005", "4"},         // on file
    {"12", "  1001", "0"},         // a third time
    {"7", "  1008", "8"},          // every ticket but 1002 and 1007 counted
};

// The figures the two reports give for the physical file as it is.
struct ReportFigures {
  int32_t counted = 0;
  int32_t missing = 0;
  std::string missing_value;
  int32_t not_on_file = 0;
  int32_t counted_twice = 0;
  friend bool operator==(const ReportFigures&, const ReportFigures&) = default;
};

void PrintTo(const ReportFigures& f, std::ostream* os) {
  *os << "counted " << f.counted << " missing " << f.missing << " $" << f.missing_value << " not on file "
      << f.not_on_file << " twice " << f.counted_twice;
}

ReportFigures FromFigures(const CountFigures& f) {
  EXPECT_EQ(f.on_file, f.counted + f.missing);
  return {f.counted, f.missing, ui::AmountText(f.missing_value), f.not_on_file, f.counted_twice};
}

class CountFiguresTest : public testing::PhyscntTest {
 protected:
  CountFiguresTest() {
    setStations("1", {"8,0,0,0,0,0"});
    startUp();
    p.os.csv = &csv;
    addTickets(kTickets);
  }

  // The last CSV job's rows.
  CsvTable lastRows() const { return csv.jobs.empty() ? CsvTable{} : CsvRows(csv.jobs.back()); }

  ReportFigures reportFigures() {
    ReportFigures r;
    run("41\x1b");
    const CsvTable missing = lastRows();
    EXPECT_FALSE(missing.empty());
    if (missing.empty()) return r;
    r.missing = std::stoi(missing.back()[6]);
    r.missing_value = missing.back()[8];
    run("3-\x1b");
    const CsvTable lines = lastRows();
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return r;
    r.not_on_file = std::stoi(lines.back()[7]);
    std::map<std::string, int> on_file;  // department and ticket: lines
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
      if (lines[i][3] != "NOT ON FILE") ++on_file[lines[i][0] + "/" + lines[i][1]];
    }
    for (const auto& [key, n] : on_file) r.counted_twice += n > 1 ? 1 : 0;
    r.counted = static_cast<int32_t>(on_file.size());
    return r;
  }

  // The figures after each line of kLines, kept from a start on an empty
  // file.
  std::vector<CountFigures> keptFigures() {
    std::vector<CountFigures> kept;
    PhysicalFile file(p, state);
    EXPECT_TRUE(file.isOpen() && OpenTicketIndex(p));
    LiveFigures live;
    EXPECT_TRUE(live.start(p, file, state.NextRecordNumber));
    for (const PhysicalRecord& line : kLines) {
      EXPECT_TRUE(file.append(line));
      live.add(line);
      kept.push_back(live.figures());
    }
    CloseTicketIndex(p);
    return kept;
  }

  platform::MemoryPrinter csv;
};

TEST_F(CountFiguresTest, TheFiguresAfterEachLineAreTheReportsTotalsOfTheFileThen) {
  const std::vector<CountFigures> kept = keptFigures();
  ASSERT_EQ(kept.size(), kLines.size());
  for (size_t n = 1; n <= kLines.size(); ++n) {
    files.put(kPhysicalFileName, "");
    addCounted({kLines.begin(), kLines.begin() + static_cast<long>(n)});
    EXPECT_EQ(FromFigures(kept[n - 1]), reportFigures()) << "after line " << n;
  }
  int32_t lines = 0, on_file = 0;
  for (const PhysicalRecord& line : kLines) lines += line.voided ? 0 : 1;
  for (const testing::FileTicket& t : kTickets) on_file += t.prefix == 1 ? 1 : 0;
  EXPECT_EQ(kept.back().lines, lines);
  EXPECT_EQ(kept.back().on_file, on_file);
}

TEST_F(CountFiguresTest, TheFiguresComputedAtOnceAreThoseKeptLineByLine) {
  const CountFigures last = keptFigures().back();
  PhysicalFile file(p, state);
  ASSERT_TRUE(OpenTicketIndex(p));
  CountFigures computed;
  ASSERT_TRUE(ComputeCountFigures(p, file, state.NextRecordNumber, computed));
  CloseTicketIndex(p);
  EXPECT_EQ(computed, last);
}

}  // namespace
}  // namespace shop::physcnt
