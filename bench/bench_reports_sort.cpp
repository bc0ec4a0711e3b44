// The sorted ticket reports, timed in one run:
//
// 1. The external sort against GNU sort (LC_ALL=C, one thread) on the same
//    records and the location report's keys (location, department, ticket),
//    at 32,766 and at 1,000,000 records of 256 bytes. GNU sort gets each
//    record as a line of 256 bytes with the department as zero-padded digits;
//    the kit reads the binary records. Both write to a file (GNU sort to
//    /dev/null).
// 2. The whole locrpt run and the whole agingrpt "All" run on a shop of
//    32,766 tickets, each a process on a terminal of its own (a pty) with its
//    keys typed when its screen asks for them, with its peak memory (by
//    time(1), which must be installed); beside
//    the sqlite3 shell producing the same sorted listings and totals from the
//    same records already loaded in a table, and beside cat reading the
//    programs' input files once.
//
// Every figure is the best of BENCH_REPEAT runs (default 3), after one run
// untimed, so each side reads from a warm cache.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "bench/pty_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "storage/external_sort.h"
#include "storage/keyed_access.h"
#include "tests/support/fixture_ticket.h"
#include "tests/support/program_alone.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using shop::bench::BestOnPty;
using shop::bench::ProcessFigure;

// The printed lines in ProgramFigures spell this count out as 32766, so a new value here needs the
// same change in their text.
constexpr int kSuiteRecords = 32766;
constexpr int kCoreRecords = 1000000;
// The sort command in SortFigures repeats this length as the literal 256, and the two must stay
// equal for the kit to find the record boundaries.
constexpr int kRecordLength = 256;
// The day is also fixed in DaysBefore, in the clock of WriteShopTickets and in the age formula of
// kAgingSql. All four must move together, or the ages worked out by SQL no longer match those of
// the program.
constexpr const char* kToday = "2026-06-15 10:30";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_reports_sort: %s\n", what.c_str());
  std::exit(1);
}

// Taking the count from the terminal runs gives every timed side the same number of runs, so no
// side has more chances at a good best time.
int Repeats() { return shop::bench::PtyRepeats(); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The best time of the runs, after one untimed.
double Best(const std::function<void()>& run) {
  run();
  double best = 1e9;
  for (int i = 0; i < Repeats(); ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

// Anything but exit status 0 ends the benchmark, so a command that broke off early cannot pass for
// a fast one. Timed commands include the start of the shell itself.
void RunShell(const std::string& command) {
  if (std::system(command.c_str()) != 0) Fail("failed: " + command);
}

// Within single quotes the shell treats every character but the quote itself as plain text. A
// quote therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// --- 1. the sort beside GNU sort ----------------------------------------------

struct SortRecord {
  std::string location;  // 6, right-justified digits or a letter code
  int16_t department;
  std::string ticket;  // 6, right-justified
};

// Padding to six places with blanks makes byte order agree with number order: "     5" sorts
// before "    12". With 800 locations and 10 departments there are 8,000 pairs, about four records
// to a pair at 32,766 records, so the ticket key often has to settle the order.
std::vector<SortRecord> MakeSortRecords(int count, std::mt19937& random) {
  std::vector<SortRecord> records;
  records.reserve(static_cast<size_t>(count));
  char text[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(random() % 800 + 1));
    SortRecord r{text, static_cast<int16_t>(random() % 10), ""};
    std::snprintf(text, sizeof text, "%6d", (i * 7919) % 1000000);
    r.ticket = text;
    records.push_back(r);
  }
  return records;
}

// Each record goes out twice, in the same order, so both sorts do the same work. The two buffers
// are reused and only the key fields change. Each replacement must be exactly as long as the part
// it replaces, or the fields behind it shift and the length is no longer 256.
void WriteSortInputs(const fs::path& dir, const std::vector<SortRecord>& records) {
  std::ofstream binary(dir / "IN.DAT", std::ios::binary), lines(dir / "IN.TXT", std::ios::binary);
  std::string record(kRecordLength, 'x'), line(kRecordLength, 'x');
  char department[8];
  for (const SortRecord& r : records) {
    // The first two bytes hold the number 1, low byte first, in every record.
    record[0] = 1;
    record[1] = 0;
    record.replace(12, 6, r.ticket);
    // The department is a 16-bit integer with its low byte first, as the binary key at position 29
    // of the sort command expects. Offsets here count from 0 and those in the command from 1.
    record[28] = static_cast<char>(r.department & 0xFF);
    record[29] = static_cast<char>(r.department >> 8);
    record.replace(66, 6, r.location);
    binary.write(record.data(), kRecordLength);
    // Five digits fill bytes 7 to 11 of the line, the range of GNU sort's second key: department 7
    // becomes 00007.
    std::snprintf(department, sizeof department, "%05d", r.department);
    line.replace(0, 6, r.location);
    line.replace(6, 5, department);
    line.replace(11, 6, r.ticket);
    // The newline takes the place of the last filler byte, so the line is 256 bytes with its end
    // counted and both inputs are the same size.
    line[kRecordLength - 1] = '\n';
    lines.write(line.data(), kRecordLength);
  }
}

void SortFigures(const fs::path& dir, int count) {
  // Seeding with the count gives the same records on every run of the benchmark, so figures from
  // different runs can be compared.
  std::mt19937 random(static_cast<unsigned>(count));
  WriteSortInputs(dir, MakeSortRecords(count, random));
  // This setting makes the C: names in the sort command refer to the working directory where the
  // inputs were just written.
  shop::platform::MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  shop::platform::HostFileSystem files(env);
  shop::StorageContext p;
  p.os.files = &files;
  // The three keys appear as position and length: 67 and 6 for the location, 29 and 2 for the
  // department, 13 and 6 for the ticket. They are the offsets 66, 28 and 12 of WriteSortInputs
  // plus one, so a field moved there must be moved here too.
  const std::string command = "7\\1\\0\\0\\C:IN.DAT\\C:OUT.DAT\\0\\256\\N\\N\\0\\67\\6\\A\\A\\29\\2\\A\\I\\13\\6\\A\\A\\0"
                              "\\N\\R\\1\\2\\I\\E\\1\\0";
  int16_t written = 0;
  const double kit = Best([&] {
    const int16_t status = shop::storage::ExternalSort(p, command, written);
    if (status != 0) Fail("the sort failed with status " + std::to_string(status));
  });
  // No line contains the separator |, so the whole line is field 1 and the key positions are plain
  // byte columns: 1 to 6, 7 to 11 and 12 to 17. Naming a separator also keeps the leading blanks
  // of a location as part of its key.
  const std::string gnu_command = "LC_ALL=C sort --parallel=1 -t '|' -k1.1,1.6 -k1.7,1.11n -k1.12,1.17 -o /dev/null " +
                                  ShellQuote((dir / "IN.TXT").string());
  const double gnu = Best([&] { RunShell(gnu_command); });
  std::printf("sort %9d records  kit %8.3f s  GNU sort %8.3f s  ratio %.2f (goal <= 0.5)  count %d\n", count, kit, gnu,
              kit / gnu, written);
  // The three files are removed before the next size is written. At 1,000,000 records each input
  // takes 256 MB.
  fs::remove(dir / "IN.DAT");
  fs::remove(dir / "IN.TXT");
  fs::remove(dir / "OUT.DAT");
}

// --- 2. the whole programs ------------------------------------------------------

using ShopTicket = shop::testing::FixtureTicket;

// Real calendar arithmetic back from 15 June 2026, written as month, day and two-digit year: 30
// days before gives 051626. The ages used here stay below 150 days, so the earliest date is 011726
// and no ticket falls in another year.
std::string DaysBefore(int days) {
  using namespace std::chrono;
  const year_month_day d{sys_days{2026y / June / 15} - std::chrono::days{days}};
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%02d", static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
                static_cast<int>(d.year()) % 100);
  return text;
}

std::vector<ShopTicket> MakeShopTickets(std::mt19937& random) {
  std::vector<ShopTicket> tickets;
  char text[16];
  for (int i = 0; i < kSuiteRecords; ++i) {
    // Code and name both come from this number, so tickets of one customer share them. With 3,000
    // customers the aging report gets about eleven tickets to a name, which gives its totals by
    // name real groups to add up.
    const unsigned customer = static_cast<unsigned>(random() % 3000);
    const int age = static_cast<int>(random() % 150);
    ShopTicket t;
    std::snprintf(text, sizeof text, "555%04u", customer);
    t.code = text;
    t.ticket = std::to_string(100000 + i);
    std::snprintf(text, sizeof text, "CUST%03uABC", customer);
    t.name = text;
    t.dropped = DaysBefore(age);
    // About two tickets in three are done, and only those have a completion date and a location.
    // Completion is two days after the drop but never later than today: a ticket dropped 1 day ago
    // gives max(0, -1) = 0, which is today.
    const bool done = random() % 3 != 0;
    t.completed = done ? DaysBefore(std::max(0, age - 2)) : "";
    t.location = done ? std::to_string(random() % 800 + 1) : "";
    t.department = static_cast<int16_t>(random() % 10);
    t.operator_number = static_cast<int16_t>(random() % 40 + 1);
    t.pieces = static_cast<int16_t>(random() % 5 + 1);
    t.cents_1 = static_cast<int64_t>(random() % 9000 + 100);
    // Seven percent in whole cents, rounded down: 1250 gives 87.
    t.cents_4 = t.cents_1 * 7 / 100;
    tickets.push_back(t);
  }
  return tickets;
}

// The tickets through the record module and the index kit, as the suite's
// other programs write them.
void WriteShopTickets(const fs::path& dir, const std::vector<ShopTicket>& tickets) {
  shop::platform::MapEnvironment env({{"SHOP_DRIVE_C", dir.string()}});
  shop::platform::HostFileSystem files(env);
  shop::platform::FixedClock clock("06-15-2026", "10:30:00");
  shop::platform::VirtualConsole console;
  shop::Program p;
  p.os.env = &env;
  p.os.files = &files;
  p.os.clock = &clock;
  p.os.console = &console;
  shop::app::LoadFileDirectory(p);
  shop::app::OpenTicketFile(p);
  for (const ShopTicket& s : tickets) {
    // One record area serves all tickets, so it is cleared first to keep values of the previous
    // ticket out of the next.
    shop::app::ClearTicket(p);
    shop::testing::FillTicketRecord(s, p.records.TicketRecord);
    // The insert has to come before the write, because the record number the ticket is written
    // under is the one the index leaves in IndexRecordNumber.
    shop::storage::IndexKeyCommand(p, "I", 2, shop::app::TicketIndexKeys(p));
    if (p.index.IndexStatus != 0) Fail("cannot insert ticket " + s.ticket);
    if (!shop::app::WriteTicket(p, p.index.IndexRecordNumber).ok()) Fail("cannot write ticket " + s.ticket);
  }
  shop::storage::CloseIndexedFile(p, 2);
}

// Owns one connection from construction to the end of its scope. A failed open or statement ends
// the benchmark, so callers need no checks of their own.
class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("cannot open " + path);
  }
  ~Database() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) Fail(sql + ": " + error);
  }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Loads the same tickets the programs read, outside any timing. The BEGIN that ends the first
// batch puts all rows in one transaction. Without it SQLite would commit every insert by itself,
// which is far slower.
void LoadDatabase(const std::string& path, const std::vector<ShopTicket>& tickets) {
  Database db(path);
  db.exec(
      "CREATE TABLE tickets(rec INTEGER PRIMARY KEY, status INT, code TEXT, ticket TEXT, name TEXT, dept INT, "
      "dropped TEXT, oper INT, completed TEXT, location TEXT, pieces INT, total REAL);"
      "CREATE TABLE departments(dept INT PRIMARY KEY, name TEXT);"
      "CREATE TABLE operators(number INT, name TEXT);"
      "BEGIN;");
  // Departments 0 to 9 and operators 1 to 40 cover the ranges MakeShopTickets draws from. The
  // queries join departments with an inner join, so a ticket whose department had no row here
  // would drop out of the listings.
  for (int d = 0; d < 10; ++d) db.exec("INSERT INTO departments VALUES(" + std::to_string(d) + ", 'Dept" + std::to_string(d) + "');");
  for (int o = 1; o <= 40; ++o) db.exec("INSERT INTO operators VALUES(" + std::to_string(o) + ", 'Oper" + std::to_string(o) + "');");
  sqlite3_stmt* insert = nullptr;
  // Status is the literal 1, so the eleven parameters stand for the other columns: parameter 1 is
  // the record number and parameter 5 the department, though that is the sixth column.
  sqlite3_prepare_v2(db.handle(), "INSERT INTO tickets VALUES(?,1,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
  int rec = 0;
  for (const ShopTicket& t : tickets) {
    sqlite3_bind_int(insert, 1, ++rec);
    const std::vector<const std::string*> texts = {&t.code, &t.ticket, &t.name};
    // SQLITE_STATIC tells SQLite not to copy the text. That holds because the strings belong to
    // the ticket list, which outlives the statement.
    for (int i = 0; i < 3; ++i) sqlite3_bind_text(insert, 2 + i, texts[static_cast<size_t>(i)]->c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 5, t.department);
    sqlite3_bind_text(insert, 6, t.dropped.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 7, t.operator_number);
    sqlite3_bind_text(insert, 8, t.completed.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 9, t.location.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 10, t.pieces);
    // The total is the sum of both amounts in units rather than cents: 1250 and 87 give 13.37.
    sqlite3_bind_double(insert, 11, static_cast<double>(t.cents_1 + t.cents_4) / 100.0);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail(sqlite3_errmsg(db.handle()));
    // A statement that has been stepped must be reset before new values can be bound for the next
    // ticket.
    sqlite3_reset(insert);
  }
  // Must happen before the connection closes at the end of the function, since sqlite3_close
  // refuses while a statement is still open.
  sqlite3_finalize(insert);
  db.exec("COMMIT;");
}

// The listings and totals of both reports as SQL for the sqlite3 shell.
const char* const kLocationSql =
    "SELECT t.location, d.name, t.ticket, t.name, t.dropped, o.name, t.completed, t.pieces, t.total "
    "FROM tickets t JOIN departments d USING(dept) LEFT JOIN operators o ON o.number = t.oper "
    "WHERE t.status = 1 ORDER BY printf('%6s', t.location), t.dept, printf('%6s', t.ticket);\n"
    "SELECT ticket, name, location FROM tickets WHERE status = 1 ORDER BY printf('%6s', ticket);\n"
    "SELECT count(*), sum(pieces), sum(total) FROM tickets WHERE status = 1;\n";

// Age is counted with months of 30 days and years of 365, not by the calendar. For 051626 it is
// 165 - (150 + 16 - 30) = 29, so the ticket is in bucket 0 although 30 real days have passed.
// Two-digit years from 80 on belong to the 1900s. Bucket 2 includes day 90 itself, while 30 and 60
// each open a new bucket. The window sums repeat each name's totals on all its rows.
const char* const kAgingSql =
    "CREATE TEMP VIEW aged AS SELECT *, 365 * (2026 - (CASE WHEN substr(dropped, 5, 2) >= '80' THEN 1900 ELSE 2000 END"
    " + substr(dropped, 5, 2))) + (30 * 6 + 15 - 30) - (30 * substr(dropped, 1, 2) + substr(dropped, 3, 2) - 30) AS age"
    " FROM tickets WHERE status = 1;\n"
    "SELECT a.code, a.name, d.name, a.ticket, a.location, a.pieces, a.total, o.name, a.dropped, a.completed, "
    "CASE WHEN age < 30 THEN 0 WHEN age < 60 THEN 1 WHEN age <= 90 THEN 2 ELSE 3 END AS bucket, age, "
    "count(*) OVER w, sum(a.pieces) OVER w, sum(a.total) OVER w "
    "FROM aged a JOIN departments d USING(dept) LEFT JOIN operators o ON o.number = a.oper "
    "WINDOW w AS (PARTITION BY a.name) ORDER BY a.name, a.dept, printf('%6s', a.ticket);\n"
    "SELECT CASE WHEN age < 30 THEN 0 WHEN age < 60 THEN 1 WHEN age <= 90 THEN 2 ELSE 3 END AS b, "
    "avg(age), sum(total), count(*) FROM aged GROUP BY b;\n"
    "SELECT avg(age), sum(total), count(*), sum(location = ''), sum(location <> '') FROM aged;\n";

void ProgramFigures(const fs::path& dir, const std::string& bin) {
  const fs::path shop = dir / "shop";
  RunShell(ShellQuote(bin + "/shopdata") + " new " + ShellQuote(shop.string()) + " > /dev/null");
  std::mt19937 random(11);
  const std::vector<ShopTicket> tickets = MakeShopTickets(random);
  WriteShopTickets(shop, tickets);
  const std::string db = (dir / "tickets.db").string();
  LoadDatabase(db, tickets);

  // The programs with no menu program beside them: leaving ends them.
  const std::string locrpt = shop::testing::ProgramAlone(bin + "/locrpt");
  const std::string agingrpt = shop::testing::ProgramAlone(bin + "/agingrpt");
  const ProcessFigure loc = BestOnPty(shop, locrpt, {{"Continue", "+"}, {"Paper", "-"}, {"Any Key", " "}}, kToday);
  // Esc at the first prompt leaves without a report. This shows how much of the locrpt figure is
  // only starting up.
  const ProcessFigure start_only = BestOnPty(shop, locrpt, {{"Continue", "\x1b"}}, kToday);
  // The menu prompt is listed twice on purpose: 4 picks the report, and Esc leaves once the menu
  // is back after it.
  const ProcessFigure aging =
      BestOnPty(shop, agingrpt, {{"Select Option", "4"}, {"Paper", "-"}, {"Select Option", "\x1b"}}, kToday);
  const auto sql = [&](const char* text) {
    const fs::path script = dir / "query.sql";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the shell reads it. Both queries use the same script file, one after the other.
    std::ofstream(script) << text;
    return Best([&] { RunShell("sqlite3 " + ShellQuote(db) + " < " + ShellQuote(script.string()) + " > /dev/null"); });
  };
  const double sql_loc = sql(kLocationSql), sql_aging = sql(kAgingSql);
  std::string inputs;
  for (const char* name : {"TICKETS.DAT", "TICKETS.IDX", "TICKETS.MAP", "PARAMS.DAT", "OPERATOR.DAT", "Kr1.Mas",
                           "Kr2.Mas", "KrB1.MAS", "KR3.MAS"})
    inputs += " " + ShellQuote((shop / name).string());
  // If any of the listed files is absent, cat returns an error and RunShell ends the benchmark.
  const double read_once = Best([&] { RunShell("cat" + inputs + " > /dev/null"); });

  std::printf("locrpt   32766 tickets  %6.3f s  peak %6.1f MB  sqlite3 shell %6.3f s  ratio %.2f (goal <= 0.5)"
              "  read once %6.3f s\n",
              loc.seconds, loc.peak_kb / 1024.0, sql_loc, loc.seconds / sql_loc, read_once);
  std::printf("agingrpt 32766 tickets  %6.3f s  peak %6.1f MB  sqlite3 shell %6.3f s  ratio %.2f (goal <= 0.4)"
              "  read once %6.3f s\n",
              aging.seconds, aging.peak_kb / 1024.0, sql_aging, aging.seconds / sql_aging, read_once);
  std::printf("locrpt started and left at once: %6.3f s  peak %6.1f MB\n", start_only.seconds, start_only.peak_kb / 1024.0);
  std::printf("goals: each program under 0.25 s and 10 MB\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The programs to be timed are looked for in the directory of this one, taken from argv[0]. It
  // must therefore hold a path, relative or absolute, and not a bare name found through PATH.
  const std::string bin = fs::absolute(argv[0]).parent_path().string();
  // mkdtemp writes the chosen name over the six X characters, so this must be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/bench_reports_XXXXXX";
  if (!mkdtemp(pattern)) Fail("cannot make a temporary directory");
  const fs::path dir = pattern;
  SortFigures(dir, kSuiteRecords);
  // The option counts only as the first argument. It skips the run of 1,000,000 records and leaves
  // the others as they are.
  if (argc < 2 || std::string(argv[1]) != "--no-core") SortFigures(dir, kCoreRecords);
  ProgramFigures(dir, bin);
  // Reached only when all went well. After a failure the directory stays, because Fail exits
  // first.
  fs::remove_all(dir);
  return 0;
}
