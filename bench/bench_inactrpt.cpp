// The inactivity report on a large shop: 10,000 customers and 32,766 tickets.
// The program runs as a process on a pseudo-terminal of 80 x 25, its keys
// typed (over 30 days, the printer readied, Esc), and is timed with its peak
// memory. Beside it: the index commands the report sends times the floor of a
// mode-2 command (bench_index's "floor" column, given as --floor-us), and the
// sqlite3 shell printing the same detail lines from the same records loaded
// in two tables, customers and tickets. The detail lines of both are compared.
//
// Each process is run BENCH_REPEAT times (default 5); the medians are shown.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/customer_record.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "programs/inactrpt/inactrpt.h"
#include "storage/index_kit.h"
#include "storage/keyed_access.h"
#include "storage/kit_network.h"
#include "values/decimal_text.h"
#include "tests/support/host_station.h"
#include "tests/support/program_alone.h"

namespace {

namespace fs = std::filesystem;
using shop::values::Decimal;

// The shop is kept the same in both listings by filling each kit record and its SQLite row in one
// loop pass.
constexpr int kCustomers = 10000;
// Record numbers travel as int16_t here, whose top is 32767, so the ticket count cannot grow much
// without changing that type.
constexpr int kTickets = 32766;
// Days a customer may be inactive before being listed. Both sides take it from here: the
// in-process report as an argument and the SQL as text; the typed report gets its 30 by menu item
// 1.
constexpr int kThreshold = 30;
// The day is written in several places that must move together: here, in kClockSetting, in
// SystemDate, in paymentDate, and in ListingQuery as the year 2026 and day number 75.
constexpr const char* kDosDate = "03-15-2026";
// Handed to the child process in SHOP_CLOCK, so the timed report reckons ages from the same day as
// the SQL, whatever the machine's date.
constexpr const char* kClockSetting = "2026-03-15 10:00";

// Ends with status 1, the same status main returns when the two listings differ; the message on
// stderr tells the cases apart.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_inactrpt: %s\n", what.c_str());
  std::exit(1);
}

void Require(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// The programs shopdata and inactrpt are looked for beside this executable, so the three must sit
// in one directory, while the working directory does not matter.
std::string BinDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

// --- the shop -----------------------------------------------------------------

// A program run on the shop's host files and lock file, without a terminal.
struct HostRun : shop::testing::HostStation {
  // The date goes in twice, through the clock and as SystemDate, before the file directory and
  // shop identity are loaded.
  explicit HostRun(const std::string& dir) : HostStation(dir, 0) {
    clock.set(kDosDate, "10:00:00");
    p.shop.SystemDate = "03/15/26";
    shop::app::LoadFileDirectory(p);
    shop::app::LoadShopIdentity(p, shop::frame::kShopIdentityFields);
  }
};

// The same records in SQLite: two tables, each with the index of its key.
class SqliteShop {
 public:
  // Opens one transaction that stays open until the destructor commits it, so the rows are not
  // there for another process before this object is gone.
  explicit SqliteShop(const std::string& path) {
    Require(sqlite3_open(path.c_str(), &db_) == SQLITE_OK, "cannot open " + path);
    // With no journal and no syncing the load is quick, at the price of crash protection, which a
    // throwaway database does not need.
    exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    // rec holds the record number the kit gave out, so ORDER BY name_key, rec can settle equal
    // names by the same number on both sides.
    exec("CREATE TABLE customers(rec INTEGER PRIMARY KEY, customer_code TEXT, last_name TEXT, first_name TEXT,"
         " customer_type TEXT, last_payment_date TEXT, ytd_sales REAL, ytd_pieces INTEGER, ptd_sales REAL,"
         " ptd_pieces INTEGER, name_key TEXT)");
    exec("CREATE TABLE tickets(rec INTEGER PRIMARY KEY, customer_code TEXT, ticket_number TEXT, code_key TEXT)");
    customer_ = prepare("INSERT INTO customers VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    ticket_ = prepare("INSERT INTO tickets VALUES(?1, ?2, ?3, ?4)");
  }
  // The statements are finalized first, then the indexes are built over the finished tables, which
  // costs less than keeping them up through the inserts. COMMIT comes last, so rows and indexes
  // appear together.
  ~SqliteShop() {
    sqlite3_finalize(customer_);
    sqlite3_finalize(ticket_);
    exec("CREATE INDEX customers_by_name ON customers(name_key, rec)");
    exec("CREATE INDEX tickets_by_customer ON tickets(code_key)");
    exec("COMMIT");
    sqlite3_close(db_);
  }

  // name_key: the customer index's key 2.
  void addCustomer(int16_t rec, const shop::frame::CustomerRecordVars& c, const std::string& name_key) {
    sqlite3_bind_int(customer_, 1, rec);
    // n walks the placeholders: 2 to 6 for the five texts, 7 to 10 for the four numbers, 11 for
    // name_key. Both lists must therefore keep the column order of the table.
    int n = 2;
    for (const std::string* text : {&c.customer_code, &c.last_name, &c.first_name, &c.customer_type,
                                    &c.last_payment_date}) {
      bindText(customer_, n++, *text);
    }
    for (const Decimal* number : {&c.ytd_sales, &c.ytd_pieces, &c.ptd_sales, &c.ptd_pieces}) {
      // Decimals cross over as text: parts 12345 and -2 stand for 123.45, which becomes a double
      // and is rounded back to two places by the query's %10.2f. Whole piece counts turn into
      // integers again through the column's INTEGER affinity.
      sqlite3_bind_double(customer_, n++, std::stod(shop::values::DecimalText(*number)));
    }
    bindText(customer_, n, name_key);
    step(customer_);
  }
  // code_key: the ticket index's key 2.
  void addTicket(int16_t rec, const shop::frame::TicketRecordVars& t, const std::string& code_key) {
    sqlite3_bind_int(ticket_, 1, rec);
    bindText(ticket_, 2, t.customer_code);
    bindText(ticket_, 3, t.ticket_number);
    bindText(ticket_, 4, code_key);
    step(ticket_);
  }

 private:
  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) Fail(std::string(sql) + ": " + error);
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    Require(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK, sqlite3_errmsg(db_));
    return s;
  }
  static void bindText(sqlite3_stmt* s, int n, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the caller's string may
    // change or go away before the step.
    sqlite3_bind_text(s, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // An INSERT yields no row, so SQLITE_DONE is its success. The reset readies the statement for
  // the next record; old bindings survive it, which is harmless because both add methods bind all
  // their parameters again.
  void step(sqlite3_stmt* s) {
    Require(sqlite3_step(s) == SQLITE_DONE, sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *customer_ = nullptr, *ticket_ = nullptr;
};

// Customers and tickets written through the record modules and the kit, and
// the same records into SQLite. Four in ten customers hold the tickets; a
// quarter are account customers; one in ten never paid.
class ShopMaker {
 public:
  ShopMaker(HostRun& run, SqliteShop& sql) : p_(run.p), sql_(sql) {}

  // The order in the loop matters: the keys are built from the filled record, the index insert
  // with those keys yields the record number, and the record and the SQLite row are then stored
  // under that number.
  void addCustomers() {
    shop::app::OpenCustomerFile(p_);
    for (int i = 0; i < kCustomers; ++i) {
      shop::app::NewCustomer(p_);
      shop::frame::CustomerRecordVars& c = p_.records.CustomerRecord;
      c.customer_code = codeOf(i);
      c.last_name = kSurnames[static_cast<size_t>(pick(0, kSurnames.size() - 1))];
      // About one in five has no first name, which exercises the query's branch that prints the
      // surname without a comma.
      c.first_name = pick(0, 4) == 0 ? "" : kFirstNames[static_cast<size_t>(pick(0, kFirstNames.size() - 1))];
      c.customer_type = pick(0, 3) == 0 ? "A" : "C";
      // Ages of 0 to 900 days fall on both sides of the 30-day threshold. The empty text stands
      // for never paid, listed as *None* whatever the threshold.
      c.last_payment_date = pick(0, 9) == 0 ? "" : paymentDate(pick(0, 900));
      c.ytd_sales = Decimal::FromParts(false, static_cast<uint64_t>(pick(0, 999999)), -2);
      c.ytd_pieces = Decimal(pick(0, 999));
      c.ptd_sales = Decimal::FromParts(false, static_cast<uint64_t>(pick(0, 99999)), -2);
      c.ptd_pieces = Decimal(pick(0, 99));
      const std::string keys = shop::app::CustomerIndexKeys(c);
      const int16_t rec = insert(p_.records.CustomerFileNumber, keys);
      Require(shop::app::WriteCustomer(p_, rec).ok(), "cannot write customer " + std::to_string(rec));
      // Key 2 is all that follows the first backslash: from "K1\K2" it takes "K2".
      sql_.addCustomer(rec, c, keys.substr(keys.find('\\') + 1));
    }
    shop::storage::CloseIndexedFile(p_, p_.records.CustomerFileNumber);
  }

  void addTickets() {
    shop::app::OpenTicketFile(p_);
    for (int i = 0; i < kTickets; ++i) {
      shop::app::ClearTicket(p_);
      shop::frame::TicketRecordVars& t = p_.records.TicketRecord;
      t.record_status = 1;
      // Spreads the draw 0 to 3999 over the customers by integer division: 0, 1, 2, 3, 4 become 0,
      // 2, 5, 7, 10, and 3999 becomes 9997. Four of each ten customers can thus get tickets, and
      // the others stay candidates for the report.
      t.customer_code = codeOf(pick(0, kCustomers * 4 / 10 - 1) * 10 / 4);
      t.ticket_number = std::to_string(100000 + i);
      t.customer_name = t.customer_code;
      t.department = static_cast<int16_t>(pick(0, 9));
      const std::string keys = shop::app::TicketIndexKeys(p_);
      const int16_t rec = insert(p_.records.TicketFileNumber, keys);
      Require(shop::app::WriteTicket(p_, rec).ok(), "cannot write ticket " + std::to_string(rec));
      // Key 2 lies between the first and second backslash: in "A\B\C" first is 2, the next
      // backslash is at 3, and one character, "B", is taken.
      const size_t first = keys.find('\\') + 1;
      sql_.addTicket(rec, t, keys.substr(first, keys.find('\\', first) - first));
    }
    shop::storage::CloseIndexedFile(p_, p_.records.TicketFileNumber);
  }

 private:
  static constexpr std::array<const char*, 12> kSurnames = {"Anderson", "Baker",  "Carter",  "Dawson",
                                                            "Ellis",    "Garcia", "Hughes",  "Jensen",
                                                            "Lambert",  "Nolan",  "Sullivan", "Young"};
  static constexpr std::array<const char*, 8> kFirstNames = {"Alice", "Brian", "Carla", "David",
                                                             "Emma",  "Frank", "Grace", "Henry"};

  // Both ends are included. All draws come from one generator, so adding, removing or reordering a
  // call changes the shop from there on.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // Seven telephone digits for most, a 7 + 3 name code for every third.
  static std::string codeOf(int i) {
    // Customer 1 becomes 5500001 and customer 9999 becomes 5509999. A leading number above zero is
    // what the query uses to tell these from name codes.
    if (i % 3 != 0) return std::to_string(5500000 + i);
    std::string code = "NAME";
    // Writes i in base 26, lowest digit first: 3 gives "DAA" and so "NAMEDAAXYZ". Three letters
    // cover 17,576 values, more than kCustomers, so no two customers share a code.
    for (int n = i, k = 0; k < 3; ++k, n /= 26) code += static_cast<char>('A' + n % 26);
    return code + "XYZ";
  }
  // MMDDYY, age days before the DOS date, on the calendar.
  static std::string paymentDate(int age) {
    using namespace std::chrono;
    // Going through sys_days makes month ends and leap years come out right: age 0 gives "031526"
    // and age 15 gives "022826".
    const year_month_day d{sys_days{2026y / March / 15} - days{age}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u%02d", static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
                  static_cast<int>(d.year()) % 100);
    return text;
  }
  // Adds the keys to the index and returns the record number the kit chose for them; the caller
  // must then write the record at that number.
  int16_t insert(int16_t file, const std::string& keys) {
    shop::storage::IndexKeyCommand(p_, "I", file, keys);
    Require(p_.index.IndexStatus == 0, "cannot insert " + keys);
    return p_.index.IndexRecordNumber;
  }

  shop::Program& p_;
  SqliteShop& sql_;
  // The fixed seed gives the same shop on each run with the same standard library, so timings can
  // be compared between runs.
  std::mt19937 random_{14};
};

// shopdata must finish first, since HostRun loads what it created. On return the locals go in
// reverse order, so SQLite's commit has happened before a timed process opens the database.
void MakeShop(const std::string& dir) {
  const std::string make = "'" + BinDir() + "/shopdata' new '" + dir + "' --stations 1 > /dev/null";
  Require(std::system(make.c_str()) == 0, "shopdata new failed");
  HostRun run(dir);
  SqliteShop sql(dir + "/shop.db");
  ShopMaker maker(run, sql);
  maker.addCustomers();
  maker.addTickets();
}

// --- processes ------------------------------------------------------------------

struct ProcessFigures {
  double seconds = 0;
  double cpu_seconds = 0;
  // Taken from ru_maxrss, which Linux counts in KiB.
  long peak_kib = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// wait4 reports the usage of this one child, where getrusage for children would mix in the runs
// before it. The clock is read after the wait, so the process's exit is timed too. A child that
// could not start ends with 127 and fails here.
ProcessFigures Reap(pid_t pid, std::chrono::steady_clock::time_point start) {
  int status = 0;
  rusage usage{};
  Require(::wait4(pid, &status, 0, &usage) == pid, "wait4 failed");
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  Require(WIFEXITED(status) && WEXITSTATUS(status) == 0, "a timed process did not end with status 0");
  return {elapsed.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss};
}

// Reads the terminal side until the text has been seen; false at its end.
bool ReadUntil(int master, const std::string& text) {
  std::string seen;
  char buffer[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    // The ten seconds apply to each wait for output, not to the whole search.
    if (::poll(&fd, 1, 10000) <= 0) return false;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find(text) != std::string::npos) return true;
    // Keeps a tail as long as the text, so a match split over two reads is still found while the
    // buffer stays small.
    if (seen.size() > text.size()) seen.erase(0, seen.size() - text.size());
  }
}

// inactrpt in the shop on a pseudo-terminal: once its menu shows, item 1 and
// "-" at the printer prompt are typed, Esc once the menu is back; the output
// is drained to the end.
ProcessFigures RunReportProcess(const std::string& dir, const std::string& printer_file) {
  // Removed before the clock starts, so the lines compared at the end cannot come from an earlier
  // run.
  fs::remove(printer_file);
  const std::string program = shop::testing::ProgramAlone(BinDir() + "/inactrpt");  // leaving ends it
  winsize size{25, 80, 0, 0};
  int master = -1;
  // Started before the fork, so the times include process creation and program loading; the SQLite
  // side does the same.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  Require(pid >= 0, "forkpty failed");
  if (pid == 0) {
    // The child leaves through _exit, because exit would flush a second copy of the parent's
    // buffered output.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const std::string printer = "SHOP_PRINTER=" + printer_file, clock = std::string("SHOP_CLOCK=") + kClockSetting;
    // This list replaces the whole environment, so the caller's settings do not reach the program.
    // ESCDELAY is the ncurses wait after a lone Esc; at 0 it adds nothing to the measured time.
    const char* env[] = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "ESCDELAY=0", printer.c_str(), clock.c_str(),
                         nullptr};
    const char* argv[] = {"inactrpt", nullptr};
    ::execve(program.c_str(), const_cast<char**>(argv), const_cast<char**>(env));
    ::_exit(127);
  }
  Require(ReadUntil(master, "Select Option"), "inactrpt did not show its menu");
  // Two keys go out in one write; sizeof keys is 3 with the terminator, hence the minus one.
  const char keys[] = "1-";
  Require(::write(master, keys, sizeof keys - 1) == static_cast<ssize_t>(sizeof keys - 1), "cannot type");
  // Keys typed while the report runs are dropped: Esc waits for the menu's note.
  Require(ReadUntil(master, "Printed "), "inactrpt did not come back to its menu");
  Require(::write(master, "\x1b", 1) == 1, "cannot type");
  char buffer[4096];
  // Without this draining the program could block on a full terminal buffer and the wait in Reap
  // would never end. On Linux the read fails once the terminal's other side is closed, which ends
  // the loop.
  while (::read(master, buffer, sizeof buffer) > 0) {
  }
  ::close(master);
  return Reap(pid, start);
}

// The shell reads the query as its standard input and quits at the end of it. Opening and
// truncating the output happens in the child, so it is timed, and each run overwrites the listing
// before it.
ProcessFigures RunSqliteShell(const std::string& dir, const std::string& query, const std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  Require(pid >= 0, "fork failed");
  if (pid == 0) {
    const int in = ::open(query.c_str(), O_RDONLY), to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0 || ::dup2(in, 0) < 0 || ::dup2(to, 1) < 0) ::_exit(127);
    ::execlp("sqlite3", "sqlite3", (dir + "/shop.db").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return Reap(pid, start);
}

// The detail lines of SQLite's listing: the report's age rule and columns.
std::string ListingQuery() {
  // Dates are MMDDYY, so the year starts at character 5. Years from 80 up are taken as 19xx, lower
  // ones as 20xx.
  const std::string year = "CAST(substr(d, 5, 2) AS INTEGER)";
  // Day of the year with all months at 30 days: "031526" gives 90 + 15 - 30 = 75, the constant
  // used for the report day.
  const std::string paid_days = "30 * CAST(substr(d, 1, 2) AS INTEGER) + CAST(substr(d, 3, 2) AS INTEGER) - 30";
  // Age is 365 per year plus the difference of these day numbers: "022826" gives 75 - 58 = 17, not
  // the calendar's 15. An age of 30 is left out, 31 is listed. An empty date casts to 0 and counts
  // as never paid. The ticket test is a prefix search written as a range, with the highest Unicode
  // character as upper end, so tickets_by_customer can serve it.
  return "WITH c AS (SELECT rec, customer_code AS code, last_name, first_name, last_payment_date AS d, ytd_sales,"
         " ytd_pieces, ptd_sales, ptd_pieces, name_key, CAST(last_payment_date AS INTEGER) > 0 AS paid"
         " FROM customers WHERE customer_type <> 'A'),\n"
         "a AS (SELECT *, CASE WHEN paid THEN 365 * (2026 - (CASE WHEN " + year + " >= 80 THEN 1900 ELSE 2000 END + " +
         year + ")) + 75 - (" + paid_days + ") ELSE 0 END AS age FROM c)\n"
         "SELECT CASE WHEN CAST(substr(code, 1, 7) AS INTEGER) > 0 THEN printf('%-3.3s-%-7.7s', code, substr(code, 4))"
         " ELSE printf('%-7.7s,%-3.3s', code, substr(code, -3)) END ||"
         " printf(' %-23.23s %-8.8s %7d %10.2f %8d |%10.2f %8d ',"
         " CASE WHEN first_name = '' THEN last_name ELSE last_name || ',' || first_name END,"
         " CASE WHEN paid THEN substr(d, 1, 2) || '/' || substr(d, 3, 2) || '/' || substr(d, 5, 2) ELSE '*None* ' END,"
         " age, ytd_sales, ytd_pieces, ptd_sales, ptd_pieces)\n"
         "FROM a WHERE (NOT paid OR age > " + std::to_string(kThreshold) + ")"
         " AND NOT EXISTS (SELECT 1 FROM tickets WHERE code_key >= '1' || code"
         " AND code_key < '1' || code || char(1114111))\n"
         "ORDER BY name_key, rec;\n";
}

// --- comparing the listings ---------------------------------------------------------

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // A carriage return at the end is dropped, so CR LF and plain LF line ends compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The report's detail lines: every line below a page's heading, up to the dashes.
std::vector<std::string> DetailLines(const std::vector<std::string>& report) {
  std::vector<std::string> details;
  bool in_page = false;
  for (const std::string& line : report) {
    if (line.find("CUST CODE   CUSTOMER NAME") != std::string::npos) {
      in_page = true;
    } else if (line.find("TIME: ") != std::string::npos) {
      // Shuts the page off again at the next heading's top, so headings between pages do not count
      // as details.
      in_page = false;
    } else if (line.compare(0, 10, std::string(10, '-')) == 0) {
      break;
    } else if (in_page) {
      details.push_back(line);
    }
  }
  return details;
}

// --- the index commands ---------------------------------------------------------

// The report printed in this process, its kit commands counted (the lock-mode
// command Y left out: it sends nothing to an index).
struct InProcessFigures {
  long commands = 0;
  double seconds = 0;
};

// Puts a counting function in front of the kit and passes each command on, so the report runs as
// usual while its commands are tallied. The timing covers the printing alone, not loading the shop
// or opening the printer.
InProcessFigures CountIndexCommands(const std::string& dir) {
  HostRun run(dir);
  shop::storage::StationKitNetwork network(run.p);
  shop::storage::IndexKit kit(run.files, &network);
  InProcessFigures figures;
  run.p.index.kit_entry = [&](const std::string& text) {
    // rfind with position 0 tests just the start of the text, so a "Y\" further on, inside a key,
    // is still counted.
    if (text.rfind("Y\\", 0) != 0) ++figures.commands;
    return kit.command(text);
  };
  Require(run.printer.open().ok(), "cannot open the memory printer");
  const auto start = std::chrono::steady_clock::now();
  shop::inactrpt::PrintInactivityReport(run.p, kThreshold);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  figures.seconds = elapsed.count();
  return figures;
}

// Sorts its own copy. An even count gives the upper middle value: 1, 2, 3, 4 gives 3. The list
// must not be empty, which main ensures with at least one run.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The last argument is never taken as the option, since no value could follow it. 0 means not
// given, and main then prints a hint in place of the floor time.
double FloorArgument(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--floor-us") return std::stod(argv[i + 1]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double floor_us = FloorArgument(argc, argv);
  // Text that is not a number reads as 0 and is raised to 1, as are negative counts.
  const int repeat = std::max(1, std::atoi(getenv("BENCH_REPEAT") ? getenv("BENCH_REPEAT") : "5"));
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
  char pattern[] = "/tmp/bench_inactrpt_XXXXXX";
  Require(::mkdtemp(pattern) != nullptr, "cannot make a temporary directory");
  const std::string dir = pattern, printer_file = dir + "/LPT1.PRN", query = dir + "/listing.sql",
                    listing = dir + "/listing.txt";
  std::printf("making the shop: %d customers, %d tickets ...\n", kCustomers, kTickets);
  MakeShop(dir);
  // The temporary stream closes at the end of this statement, so the query is complete on disk
  // before the shell reads it.
  std::ofstream(query) << ListingQuery();

  std::vector<double> report_s, report_cpu, sql_s, sql_cpu;
  long report_kib = 0, sql_kib = 0;
  // The two programs take turns, so a slow spell of the machine tends to touch both. Times are
  // gathered for a median, memory as the highest of the runs.
  for (int r = 0; r < repeat; ++r) {
    const ProcessFigures report = RunReportProcess(dir, printer_file);
    const ProcessFigures sql = RunSqliteShell(dir, query, listing);
    report_s.push_back(report.seconds);
    report_cpu.push_back(report.cpu_seconds);
    sql_s.push_back(sql.seconds);
    sql_cpu.push_back(sql.cpu_seconds);
    report_kib = std::max(report_kib, report.peak_kib);
    sql_kib = std::max(sql_kib, sql.peak_kib);
  }
  // Both files hold the last run's output.
  const std::vector<std::string> ours = DetailLines(Lines(printer_file)), theirs = Lines(listing);
  const InProcessFigures in_process = CountIndexCommands(dir);

  const double report_median = Median(report_s), sql_median = Median(sql_s);
  std::printf("\nlisting: %zu detail lines printed, %zu from sqlite3: %s\n", ours.size(), theirs.size(),
              ours == theirs ? "identical" : "DIFFERENT");
  const std::string medians = "medians of " + std::to_string(repeat) + " runs";
  std::printf("%-34s %10s %10s %10s\n", medians.c_str(), "wall s", "cpu s", "peak MiB");
  std::printf("%-34s %10.3f %10.3f %10.1f\n", "inactrpt process (whole report)", report_median,
              Median(report_cpu), static_cast<double>(report_kib) / 1024);
  std::printf("%-34s %10.3f %10.3f %10.1f\n", "sqlite3 shell (same listing)", sql_median, Median(sql_cpu),
              static_cast<double>(sql_kib) / 1024);
  std::printf("%-34s %10.3f\n", "report in this process (no terminal)", in_process.seconds);
  std::printf("\nindex commands sent: %ld", in_process.commands);
  if (floor_us > 0) {
    // Microseconds to seconds: 20,000 commands at a floor of 15 us make 0.3 s.
    const double floor_s = static_cast<double>(in_process.commands) * floor_us / 1e6;
    std::printf(" x floor %.2f us = %.3f s; process / floor = %.2f", floor_us, floor_s, report_median / floor_s);
  } else {
    std::printf(" (give --floor-us from bench_index's floor column for the floor time)");
  }
  std::printf("\ninactrpt / sqlite3 = %.2f\n", report_median / sql_median);
  // The goals are printed for the reader and not checked; the exit status depends on the listings
  // alone.
  std::printf("goals: under 0.3 s, under 10 MB, at most 1.0 x the sqlite3 shell\n");
  fs::remove_all(dir);
  return ours == theirs ? 0 : 1;
}
