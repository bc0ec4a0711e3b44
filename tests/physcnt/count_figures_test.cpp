// The figures of a count, kept line by line, against the two reports run
// afterwards on the same physical file: missing tickets and their value
// from the missing-tickets report's totals, lines not on file from the
// discrepancy report's, the tickets counted (and counted twice) from the
// discrepancy report's rows of tickets on file. The same figures in the
// entry page's box and in the summary after Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "programs/physcnt/count_figures.h"
#include "programs/physcnt/report_sources.h"
#include "tests/physcnt/physcnt_fixture.h"
#include "storage/keyed_access.h"
#include "tests/support/csv_rows.h"
#include "values/decimal_text.h"

namespace shop::physcnt {
namespace {

using shop::testing::CsvRows;
using shop::testing::CsvTable;

constexpr const char* kEsc = "\x1b";

const std::vector<testing::FileTicket> kTickets = {
    {"1001", 0, "12", "ANDERSOALI", "10.50", "2.25", 2},
    {"1002", 1, "12B", "BAKER  BRI", "4", "0"},
    {"1005", 4, "", "ELLIS  EMM", "3"},
    {"1007", 6, "B4", "GARCIA GRA", "1234.56", "0", 3},
    {"1008", 8, "7", "HUGHES HEN", "10.50", "2.25", 2},
    {"1009", 9, "C3", "IVERSONIRE", "99", "0", 1, 2},  // filed under prefix 2 only
};

// The lines in the order they are stored; the voided one is stored with its
// mark, as Display leaves a line it voids.
const std::vector<PhysicalRecord> kLines = {
    {"12", "  1001", "0"},         // on file
    {"5", "  9999", "0"},          // not on file
    {"12", "  1001", "0"},         // counted twice
    {"B4", "  1007", "7"},         // not on file: filed under department 6
    {"12B", "  1002", "1", true},  // voided: left out
    {"C3", "  1009", "9"},         // not on file: no prefix-1 key
    {"A1", "  1005", "4"},         // on file
    {"12", "  1001", "0"},         // a third time
    {"7", "  1008", "8"},          // every ticket but 1002 and 1007 counted
};

// The figures the two reports give for the physical file as it is.
struct ReportFigures {
  int32_t counted = 0;
  int32_t missing = 0;
  values::Decimal missing_value;
  int32_t not_on_file = 0;
  int32_t counted_twice = 0;
  friend bool operator==(const ReportFigures&, const ReportFigures&) = default;
};

void PrintTo(const ReportFigures& f, std::ostream* os) {
  *os << "counted " << f.counted << " missing " << f.missing << " $" << values::DecimalText(f.missing_value)
      << " not on file "
      << f.not_on_file << " twice " << f.counted_twice;
}

ReportFigures FromFigures(const CountFigures& f) {
  EXPECT_EQ(f.on_file, f.counted + f.missing);
  return {f.counted, f.missing, f.missing_value, f.not_on_file, f.counted_twice};
}

// A line of keyboard entry, method 1, as typed.
std::string Typed(const PhysicalRecord& line) {
  return text::TrimBlanks(line.location) + "\r" + text::TrimBlanks(line.ticket) + "\r" +
         std::to_string(std::stoi(line.department) + 1) + "\r";
}

// The first n lines that are not voided, as typed.
std::string TypedLines(size_t n) {
  std::string keys;
  for (size_t i = 0, typed = 0; i < kLines.size() && typed < n; ++i) {
    if (kLines[i].voided) continue;
    keys += Typed(kLines[i]);
    ++typed;
  }
  return keys;
}

const PhysicalRecord& VoidedLine() {
  return *std::find_if(kLines.begin(), kLines.end(), [](const auto& l) { return l.voided; });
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
    r.missing_value = values::NumericValue(missing.back()[8]);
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

  // The figures shown from row top on, label and value: a map of label to
  // value, the value's commas taken out.
  std::map<std::string, std::string> shownFigures(int top, int bottom, int left, int right) const {
    std::map<std::string, std::string> shown;
    for (int row = top; row <= bottom; ++row) {
      const std::string line = textAt(row, left, right);
      const size_t gap = line.find("  ");
      std::string value = text::TrimBlanks(line.substr(gap == std::string::npos ? 0 : gap));
      std::erase(value, ',');
      shown[text::TrimBlanks(line.substr(0, gap))] = value;
    }
    return shown;
  }
  // The lines of the physical file that are not voided.
  int32_t liveLines() {
    const std::vector<PhysicalRecord> all = counted();
    return static_cast<int32_t>(std::count_if(all.begin(), all.end(), [](const auto& l) { return !l.voided; }));
  }
  static std::string Text(int32_t n) { return std::to_string(n); }
  static std::string Text(const values::Decimal& d) { return ui::AmountText(d); }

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

// So many tickets missing that the ticket file is read in one pass for
// their value: the figures are still the reports' totals.
TEST_F(CountFiguresTest, AShopOfManyTicketsGivesTheReportsTotals) {
  std::vector<testing::FileTicket> many;
  for (int n = 0; n < 4200; ++n) {
    many.push_back({std::to_string(5000 + n), static_cast<int16_t>(n % 10), "R" + std::to_string(n % 7),
                    "MANY   MAN", std::to_string(n % 97) + "." + std::to_string(10 + n % 90), std::to_string(n % 3)});
  }
  addTickets(many);
  addCounted({{"R1", "  5001", "1"}, {"R1", "  5001", "1"}, {"R2", "  5002", "3"}, {"X", "  9999", "0"}});
  CountFigures figures;
  {
    PhysicalFile file(p, state);
    ASSERT_TRUE(OpenTicketIndex(p));
    ASSERT_TRUE(ComputeCountFigures(p, file, state.NextRecordNumber, figures));
    CloseTicketIndex(p);
  }
  EXPECT_GT(figures.missing, 4096);
  EXPECT_EQ(FromFigures(figures), reportFigures());
}

// An earlier sitting's 14 lines (tickets not on file and a voided line),
// then lines typed from record 15, which opens a page: the box, below the
// legend and beside the word row, holds the figures of the whole file as
// the reports give them afterwards.
TEST_F(CountFiguresTest, TheEntryBoxShowsTheWholeFilesFiguresAfterEachLine) {
  for (size_t n : {size_t{1}, size_t{4}, kLines.size()}) {
    files.put(kPhysicalFileName, "");
    addCountedTickets(13);
    addCounted({VoidedLine()});
    run("11" + TypedLines(n));
    const std::map<std::string, std::string> box = shownFigures(15, 19, 56, 78);
    const ReportFigures r = reportFigures();
    EXPECT_EQ(box, (std::map<std::string, std::string>{{"On File", Text(r.counted + r.missing)},
                                                          {"Counted", Text(r.counted)},
                                                          {"Missing", Text(r.missing)},
                                                          {"Missing $", Text(r.missing_value)},
                                                          {"Not On File", Text(r.not_on_file)}}))
        << n << " lines";
  }
}

TEST_F(CountFiguresTest, TheBoxFitsBelowTheLegendAndBesideTheWordRow) {
  run("11" + Typed(kLines[1]));  // not on file: a word on row 20
  EXPECT_EQ(textAt(13, 55, 66), "10   Repairs");
  EXPECT_NE(row(20).find("Not Found"), std::string::npos);
  for (int r = 14; r <= 20; ++r) {
    EXPECT_NE(charAt(r, 55), ' ') << r;  // the frame
    EXPECT_NE(charAt(r, 79), ' ') << r;
    EXPECT_EQ(textAt(r, 80, 80), " ") << r;
  }
  for (int r = 4; r <= 18; ++r) EXPECT_EQ(textAt(r, 50, 54), "     ") << r;  // between the entry and the box
}

// Esc ends the entry: the file let go, the summary of the sitting and of the
// whole file until a key, then the main menu.
TEST_F(CountFiguresTest, EscShowsTheSummaryUntilAKeyWithoutTheLock) {
  addCountedTickets(3);
  addCounted({VoidedLine()});
  const size_t typed = 5;
  bool locked_while_shown = true;
  console.onPresent([&](const platform::VideoMemory& screen) {
    if (screen.rowText(25).find("Press Any Key") == 0) locked_while_shown = lock_table.holder(physicalLock()) != 0;
  });
  run("11" + TypedLines(typed) + kEsc);
  EXPECT_FALSE(locked_while_shown);
  const std::map<std::string, std::string> summary = shownFigures(7, 14, 19, 61);
  const ReportFigures r = reportFigures();
  EXPECT_EQ(summary, (std::map<std::string, std::string>{{"Lines Entered This Sitting", Text(int32_t{typed})},
                                                         {"Lines In The File", Text(liveLines())},
                                                         {"On File", Text(r.counted + r.missing)},
                                                         {"Counted", Text(r.counted)},
                                                         {"Missing", Text(r.missing)},
                                                         {"Missing $", Text(r.missing_value)},
                                                         {"Not On File", Text(r.not_on_file)},
                                                         {"Counted Twice", Text(r.counted_twice)}}));
  run("11" + TypedLines(1) + kEsc + "x");
  EXPECT_EQ(row(25).find("Select Option"), 0u) << row(25);
}

// A ticket file shorter than its index: the figures' walk has let the
// ticket index go before the message waits, and the entry goes on without
// the box.
TEST_F(CountFiguresTest, AShortTicketFileIsShownWithTheTicketIndexLetGo) {
  const std::string index_lock = "C:TICKETS IDX";
  files.bytes("C:TICKETS.DAT").resize(2 * 256);
  bool shown = false, held_while_shown = true;
  console.onPresent([&](const platform::VideoMemory& screen) {
    if (screen.rowText(25).find("TICKETS.DAT Holds 2 Records") == std::string::npos) return;
    shown = true;
    held_while_shown = lock_table.holder(index_lock) != 0;
  });
  run(std::string("11") + kEsc + Typed(kLines[0]));
  EXPECT_TRUE(shown);
  EXPECT_FALSE(held_while_shown);
  EXPECT_EQ(row(15).substr(55, 7), std::string(7, ' '));  // no box
  EXPECT_EQ(counted().size(), 1u);
}

}  // namespace
}  // namespace shop::physcnt
