// The index kit against SQLite on the same records, side by side in one run:
// 32,766 tickets with three keys (ticket 8 characters, 17-character key,
// customer 11 characters shared by the customer's tickets). Prints a table of
// microseconds per operation and the ratios kit / SQLite and mode 2 / floor.
//
// The floor of a mode-2 command is what such a command cannot do without:
// the network lock taken and let go on the lock file, the map header and one
// node per tree level read, done bare through the same platform seams.
// Beside mode 2 on mapped files (a local disk), "m2 read" is mode 2 on files
// read by reads and named by look-ups, as on a network or FUSE file system.
//
// The machine may be shared: the whole run is repeated BENCH_REPEAT times
// (default 5), each on fresh files, and the table shows the medians of the
// figures and of the ratios.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/file_mapping.h"
#include "platform/fault_files.h"
#include "storage/index_kit.h"
#include "storage/kit_network.h"

namespace {

using shop::storage::IndexKit;
using shop::storage::KitResult;

constexpr int kSingleInserts = 1000;
// The bulk load leaves room for the single inserts (twice, one per lock
// mode) below 32766, where the kit's record numbers stop.
constexpr int kRecords = 32766 - 2 * kSingleInserts;
constexpr int kCustomers = 5461;
constexpr int kSearches = 10000;
constexpr int kAutocommitInserts = 200;  // each one syncs the journal

struct Ticket {
  std::string ticket, location, customer;  // key numbers 1, 2, 3
};

// Numbers run on from first, so two batches share no ticket as long as their ranges don't overlap:
// the bulk load ends at 10098295 and the later batch, with first = 32766, starts at 10098298. The
// generator is advanced, so the order of calls decides the data.
std::vector<Ticket> MakeTickets(std::mt19937& random, int count, int first) {
  std::vector<Ticket> tickets;
  char ticket[16], location[24], customer[16];
  for (int i = 0; i < count; ++i) {
    const int number = first + i;
    const unsigned customer_id = static_cast<unsigned>(random() % kCustomers);
    std::snprintf(ticket, sizeof ticket, "%08d", 10000000 + number * 3);
    std::snprintf(customer, sizeof customer, "1C%09u", customer_id * 37u);
    // The ticket's own number closes the location, which keeps key 2 unique although rack and
    // customer repeat.
    std::snprintf(location, sizeof location, "1R%03u%05u%06d", static_cast<unsigned>(random() % 400),
                  customer_id, number % 1000000);
    tickets.push_back({ticket, location, customer});
  }
  // Shuffled so that both sides insert in random key order, not in the ascending order the loop
  // produces.
  std::shuffle(tickets.begin(), tickets.end(), random);
  return tickets;
}

// Times the body as a whole and divides by count, so count has to match the operations the body
// does; a closing COMMIT inside the body is spread over them.
double MicrosPer(int count, const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / count;
}

// Ends the process at once, so the run's directory stays on disk: only the end of RunOnce removes
// it.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_index: %s\n", what.c_str());
  std::exit(1);
}

// --- the kit ---------------------------------------------------------------

const KitResult& Must(IndexKit& kit, const std::string& command, int expected = shop::storage::kDone) {
  const KitResult& r = kit.command(command);
  if (r.status != expected) Fail("kit command " + command + " gave status " + std::to_string(r.status));
  return r;
}

struct KitSide {
  explicit KitSide(const std::string& dir)
      : env({{"SHOP_DRIVE_C", dir}, {"SHOP_CURRENT_DRIVE", "C"}}),
        files(env),
        locks(dir + "/SHOP.LCK", 1, ""),
        network((program.os.files = &files, program.os.locks = &locks, program)),
        kit(files, &network),
        unmapped(files),
        read_kit(unmapped, &network) {}

  const KitResult& must(const std::string& command, int expected = shop::storage::kDone) {
    return Must(kit, command, expected);
  }

  shop::platform::MapEnvironment env;
  shop::platform::HostFileSystem files;
  shop::platform::FileLockService locks;
  shop::Program program;
  shop::storage::StationKitNetwork network;
  IndexKit kit;
  // Files passed on without their mappings or their own status (a file
  // system that only counts, with no faults set).
  shop::platform::FaultyFileSystem unmapped;
  IndexKit read_kit;
};

// Joins the keys in the order of their key numbers with the backslash that separates command
// fields, so a key must not contain one.
std::string Keys(const Ticket& t) { return t.ticket + "\\" + t.location + "\\" + t.customer; }

// --- SQLite ----------------------------------------------------------------

class SqliteSide {
 public:
  // Needs a path with no database yet, because CREATE TABLE fails if the table exists. The
  // statements are prepared last, since preparing one against a missing table is an error.
  explicit SqliteSide(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("cannot open " + path);
    exec("CREATE TABLE tickets(rec INTEGER PRIMARY KEY, k1 TEXT, k2 TEXT, k3 TEXT)");
    // With rec as second column each index orders equal keys by record and can answer its query
    // without reading the table.
    exec("CREATE INDEX i1 ON tickets(k1, rec)");
    exec("CREATE INDEX i2 ON tickets(k2, rec)");
    exec("CREATE INDEX i3 ON tickets(k3, rec)");
    insert_ = prepare("INSERT INTO tickets VALUES(?1, ?2, ?3, ?4)");
    exact_ = prepare("SELECT rec FROM tickets WHERE k1 = ?1 ORDER BY k1, rec LIMIT 1");
    // Only a lower bound: the row found is the first key at or above the prefix and need not begin
    // with it.
    prefix_ = prepare("SELECT k3, rec FROM tickets WHERE k3 >= ?1 ORDER BY k3, rec LIMIT 1");
    // The pair comparison lets a walk pass through equal keys: after (K, 5) comes (K, 9), and only
    // then (L, 1).
    after_ = prepare("SELECT k2, rec FROM tickets WHERE (k2, rec) > (?1, ?2) ORDER BY k2, rec LIMIT 1");
  }
  // Statements are finalized first because sqlite3_close refuses to close a connection that still
  // has some.
  ~SqliteSide() {
    for (sqlite3_stmt* s : {insert_, exact_, prefix_, after_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) Fail(std::string(sql) + ": " + error);
  }
  // Outside a BEGIN each call is a transaction of its own, which is what the sql auto figure
  // measures.
  void insert(int64_t rec, const Ticket& t) {
    sqlite3_bind_int64(insert_, 1, rec);
    bindText(insert_, 2, t.ticket);
    bindText(insert_, 3, t.location);
    bindText(insert_, 4, t.customer);
    if (sqlite3_step(insert_) != SQLITE_DONE) Fail(sqlite3_errmsg(db_));
    sqlite3_reset(insert_);
  }
  int64_t exact(const std::string& k1) {
    bindText(exact_, 1, k1);
    return row(exact_, nullptr);
  }
  int64_t prefix(const std::string& k3, std::string* key) {
    bindText(prefix_, 1, k3);
    return row(prefix_, key);
  }
  // k2 and *key may be the same string, as in sql_walk: row overwrites it only after the step has
  // run, and the next call binds again before stepping.
  int64_t after(const std::string& k2, int64_t rec, std::string* key) {
    bindText(after_, 1, k2);
    sqlite3_bind_int64(after_, 2, rec);
    return row(after_, key);
  }

 private:
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
    return s;
  }
  // SQLITE_STATIC makes SQLite keep the pointer and take no copy, so text must stay alive and
  // unchanged until the statement has been stepped.
  static void bindText(sqlite3_stmt* s, int n, const std::string& text) {
    sqlite3_bind_text(s, n, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  // The first row's rec (its key, when asked), or 0 for none.
  static int64_t row(sqlite3_stmt* s, std::string* key) {
    int64_t rec = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
      // rec is the last column in each query: column 0 for exact, column 1 behind the key for the
      // other two.
      const int rec_column = sqlite3_column_count(s) - 1;
      rec = sqlite3_column_int64(s, rec_column);
      if (key) key->assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    // The reset comes after the key is copied, since it invalidates the column text; without it
    // the next bind on this statement would be refused.
    sqlite3_reset(s);
    return rec;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr, *exact_ = nullptr, *prefix_ = nullptr, *after_ = nullptr;
};

// --- the floor of a mode-2 command -------------------------------------------

struct Floor {
  Floor(KitSide& side, int levels) : locks(side.locks), height(levels) {
    if (!side.files.open("C:TICKETS.MAP", shop::platform::OpenMode::Read, &map).ok() ||
        !side.files.open("C:TICKETS.IDX", shop::platform::OpenMode::Read, &nodes).ok())
      Fail("cannot open the index files");
  }
  void command(uint64_t node_seed) {
    bool granted = false;
    if (!locks.lockSet({"C:TICKETS IDX"}, true, &granted).ok() || !granted) Fail("floor lock");
    uint8_t header[128], node[1024];
    size_t got = 0;
    if (!map->read(0, header, sizeof header, &got).ok()) Fail("floor header read");
    for (int level = 0; level < height; ++level)
      if (!nodes->read(((node_seed + level * 7919) % 512) * sizeof node, node, sizeof node, &got).ok())
        Fail("floor node read");
    if (!locks.unlock("C:TICKETS IDX").ok()) Fail("floor unlock");
  }
  // The network lock alone, taken and let go.
  void lockPair() {
    bool granted = false;
    if (!locks.lockSet({"C:TICKETS IDX"}, true, &granted).ok() || !granted) Fail("lock pair");
    if (!locks.unlock("C:TICKETS IDX").ok()) Fail("lock pair unlock");
  }
  shop::platform::LockService& locks;
  int height;
  std::unique_ptr<shop::platform::File> map, nodes;
};

// Takes the height from byte 13 of the map header, so it has to be called once the index is
// filled; a short read is fatal.
int TreeHeight(shop::platform::FileSystem& files) {
  std::unique_ptr<shop::platform::File> map;
  uint8_t header[128] = {};
  size_t got = 0;
  if (!files.open("C:TICKETS.MAP", shop::platform::OpenMode::Read, &map).ok() ||
      !map->read(0, header, sizeof header, &got).ok() || got != sizeof header)
    Fail("cannot read the map header");
  return header[13];
}

// --- the run -------------------------------------------------------------------

struct Row {
  const char* what;
  double kit0 = 0, kit2 = 0, kit2_read = 0, sql_txn = 0, sql_auto = 0, floor = 0;
  double pages_mapped = 0;  // pages mapped in the process while measured
  // The ratios m0/txn, m2/auto, m2 read/auto, m2/floor; 0 where a figure is missing.
  std::array<double, 4> ratios() const {
    return {Ratio(kit0, sql_txn), Ratio(kit2, sql_auto), Ratio(kit2_read, sql_auto), Ratio(kit2, floor)};
  }
  static double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }
};

// Takes a copy to sort. The list must not be empty; an even count averages the middle two, so 1,
// 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Row by row, the medians over the repetitions of every figure and ratio.
struct MedianRow {
  Row figures;
  std::array<double, 4> ratios{};
};

std::vector<MedianRow> Medians(const std::vector<std::vector<Row>>& runs) {
  std::vector<MedianRow> medians;
  for (size_t i = 0; i < runs.front().size(); ++i) {
    auto median_of = [&](auto pick) {
      std::vector<double> values;
      for (const std::vector<Row>& run : runs) values.push_back(pick(run[i]));
      return Median(values);
    };
    MedianRow m;
    m.figures.what = runs.front()[i].what;
    m.figures.kit0 = median_of([](const Row& r) { return r.kit0; });
    m.figures.kit2 = median_of([](const Row& r) { return r.kit2; });
    m.figures.kit2_read = median_of([](const Row& r) { return r.kit2_read; });
    m.figures.sql_txn = median_of([](const Row& r) { return r.sql_txn; });
    m.figures.sql_auto = median_of([](const Row& r) { return r.sql_auto; });
    m.figures.floor = median_of([](const Row& r) { return r.floor; });
    m.figures.pages_mapped = median_of([](const Row& r) { return r.pages_mapped; });
    for (size_t k = 0; k < m.ratios.size(); ++k) m.ratios[k] = median_of([k](const Row& r) { return r.ratios()[k]; });
    medians.push_back(m);
  }
  return medians;
}

void PrintRatio(double ratio) {
  if (ratio > 0)
    std::printf(" %8.2f", ratio);
  else
    std::printf(" %8s", "-");
}

void PrintFigure(double micros) {
  if (micros > 0)
    std::printf(" %9.2f", micros);
  else
    std::printf(" %9s", "-");
}

void Print(const std::vector<MedianRow>& rows, int repetitions) {
  std::printf("\nmicroseconds per operation (%d records), medians of %d runs\n\n", kRecords, repetitions);
  std::printf("%-22s %9s %9s %9s %9s %9s %9s | %8s %8s %8s %8s\n", "operation", "kit m0", "kit m2", "m2 read",
              "sql txn", "sql auto", "floor", "m0/txn", "m2/auto", "rd/auto", "m2/floor");
  for (const MedianRow& m : rows) {
    const Row& r = m.figures;
    std::printf("%-22s", r.what);
    for (double figure : {r.kit0, r.kit2, r.kit2_read, r.sql_txn, r.sql_auto, r.floor}) PrintFigure(figure);
    std::printf(" |");
    for (double ratio : m.ratios) PrintRatio(ratio);
    std::printf("\n");
  }
  for (const MedianRow& m : rows)
    if (m.figures.pages_mapped > 0) std::printf("\npages mapped during %s: %.0f\n", m.figures.what, m.figures.pages_mapped);
  std::printf("\ngoals: m0/txn <= 0.5 for searches and walk steps; m2/auto <= 0.75, <= 0.45 for the exact\n"
              "       search; m2/floor <= 1.3; bulk insert m0/txn <= 1.0\n");
}

std::string MakeDirectory() {
  const char* base = std::getenv("BENCH_DIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/bench_index_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real directory name.
  if (!::mkdtemp(pattern.data())) Fail("cannot make a directory under " + pattern);
  return pattern;
}

int Repetitions() {
  const char* text = std::getenv("BENCH_REPEAT");
  // Text that is no number reads as 0 and gives one run, unlike an unset variable, which gives
  // five.
  const int n = text ? std::atoi(text) : 5;
  return n > 0 ? n : 1;
}

// One run of every measurement on fresh files; counts the results that
// differ between kit and SQLite into mismatches.
std::vector<Row> RunOnce(int& mismatches) {
  const std::string dir = MakeDirectory();
  std::mt19937 random(1996);
  const std::vector<Ticket> tickets = MakeTickets(random, kRecords, 0);
  const std::vector<Ticket> more = MakeTickets(random, kSingleInserts * 2 + kAutocommitInserts, kRecords);
  std::vector<Row> rows;

  KitSide kit(dir);
  SqliteSide sql(dir + "/bench.db");
  std::vector<uint32_t> records;

  Row bulk{"bulk insert"};
  kit.must("C\\C:TICKETS.IDX\\17\\3\\A\\1");
  bulk.kit0 = MicrosPer(kRecords, [&] {
    for (const Ticket& t : tickets) records.push_back(kit.must("B\\1\\" + Keys(t)).record);
    kit.must("W\\1");
  });
  bulk.sql_txn = MicrosPer(kRecords, [&] {
    sql.exec("BEGIN");
    for (int i = 0; i < kRecords; ++i) sql.insert(records[i], tickets[i]);
    sql.exec("COMMIT");
  });
  rows.push_back(bulk);

  std::vector<int> probes(kSearches);
  for (int& probe : probes) probe = static_cast<int>(random() % kRecords);

  using KitBody = std::function<void(IndexKit&)>;
  const KitBody kit_exact = [&](IndexKit& on) {
    for (int i : probes)
      if (Must(on, "S\\1\\1\\" + tickets[i].ticket).record != records[i]) ++mismatches;
  };
  const auto sql_exact = [&] {
    for (int i : probes)
      if (sql.exact(tickets[i].ticket) != records[i]) ++mismatches;
  };
  const KitBody kit_prefix = [&](IndexKit& on) {
    for (int i : probes) {
      const KitResult& r = on.command("G\\3\\1\\" + tickets[i].customer.substr(0, 8));
      if (r.status != 0 && r.status != 12) Fail("generic search");
    }
  };
  const auto sql_prefix = [&] {
    std::string key;
    for (int i : probes) sql.prefix(tickets[i].customer.substr(0, 8), &key);
  };
  // The walk builds each command in one reused text, as the SQLite side
  // binds the key it got back.
  std::string command;
  const auto walk_command = [&](const KitResult& r) -> const std::string& {
    command.assign("A\\2\\").append(std::to_string(r.record)).append("\\1\\").append(r.keyText());
    return command;
  };
  const KitBody kit_walk = [&](IndexKit& on) {
    KitResult r = Must(on, "F\\2\\1");
    for (int step = 1; step < kRecords; ++step) r = Must(on, walk_command(r));
    Must(on, walk_command(r), shop::storage::kAboveLast);
  };
  const auto sql_walk = [&] {
    std::string key;
    int64_t rec = sql.after("", 0, &key);
    for (int step = 1; step < kRecords; ++step) rec = sql.after(key, rec, &key);
    if (sql.after(key, rec, &key) != 0) ++mismatches;
  };

  Floor floor(kit, TreeHeight(kit.files));
  const auto in_transaction = [&](const std::function<void()>& body) {
    return [&, body] {
      sql.exec("BEGIN");
      body();
      sql.exec("COMMIT");
    };
  };
  Must(kit.read_kit, "O\\C:TICKETS.IDX\\1");
  Must(kit.read_kit, "Y\\2");
  const auto measure = [&](const char* what, int count, const KitBody& kit_body,
                           const std::function<void()>& sql_body) {
    Row row{what};
    const auto on = [&](IndexKit& k) { return [&] { kit_body(k); }; };
    // Searches and walks change nothing, so each side first runs once untimed:
    // both are then measured warm, not the one whose pages the other evicted.
    kit.must("Y\\0");
    kit_body(kit.kit);
    in_transaction(sql_body)();
    row.kit0 = MicrosPer(count, on(kit.kit));
    kit.must("Y\\2");
    row.kit2 = MicrosPer(count, on(kit.kit));
    row.kit2_read = MicrosPer(count, on(kit.read_kit));
    kit.must("Y\\0");
    row.sql_txn = MicrosPer(count, in_transaction(sql_body));
    row.sql_auto = MicrosPer(count, sql_body);
    row.floor = MicrosPer(count, [&] {
      for (int i = 0; i < count; ++i) floor.command(static_cast<uint64_t>(i));
    });
    return row;
  };
  const uint64_t mapped_before = shop::platform::PagesMappedSoFar();
  rows.push_back(measure("exact search (S)", kSearches, kit_exact, sql_exact));
  rows.back().pages_mapped = static_cast<double>(shop::platform::PagesMappedSoFar() - mapped_before);
  // The bare lock pair beside the autocommit exact search: what no mode-2
  // command can go below.
  Row lock_pair{"lock pair alone"};
  lock_pair.kit2 = MicrosPer(kSearches, [&] {
    for (int i = 0; i < kSearches; ++i) floor.lockPair();
  });
  lock_pair.sql_auto = rows.back().sql_auto;
  rows.push_back(lock_pair);
  rows.push_back(measure("generic search (G)", kSearches, kit_prefix, sql_prefix));
  rows.push_back(measure("walk step (A)", kRecords, kit_walk, sql_walk));

  Row single{"single insert (I)"};
  int next = 0;
  const auto kit_inserts = [&](int count) {
    return [&, count] {
      for (int i = 0; i < count; ++i) kit.must("I\\1\\" + Keys(more[next++]));
    };
  };
  const auto sql_inserts = [&](int count) {
    return [&, count] {
      for (int i = 0; i < count; ++i, ++next) sql.insert(kRecords + 1 + next, more[next]);
    };
  };
  kit.must("Y\\0");
  single.kit0 = MicrosPer(kSingleInserts, kit_inserts(kSingleInserts));
  kit.must("Y\\2");
  single.kit2 = MicrosPer(kSingleInserts, kit_inserts(kSingleInserts));
  next = 0;
  single.sql_txn = MicrosPer(kSingleInserts, in_transaction(sql_inserts(kSingleInserts)));
  next = kSingleInserts * 2;
  single.sql_auto = MicrosPer(kAutocommitInserts, sql_inserts(kAutocommitInserts));
  rows.push_back(single);

  std::filesystem::remove_all(dir);
  return rows;
}

}  // namespace

int main() {
  const int repetitions = Repetitions();
  int mismatches = 0;
  std::vector<std::vector<Row>> runs;
  for (int i = 0; i < repetitions; ++i) runs.push_back(RunOnce(mismatches));
  Print(Medians(runs), repetitions);
  std::printf("\nresults that differ between kit and SQLite: %d\n", mismatches);
  // Only mismatches decide the exit status, not the goals; bench_physcnt stops if it is not zero.
  return mismatches == 0 ? 0 : 1;
}
