// shopdata new and demo: the set-up files of a shop, its empty indexed files,
// and the demo records.
#include <array>
#include <chrono>
#include <set>

#include "platform/text.h"
#include "app/customer_record.h"
#include "app/param_record.h"
#include "app/record_io.h"
#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "platform/seqtext.h"
#include "storage/keyed_access.h"
#include "tools/shopdata/shop_tool.h"
#include "values/decimal.h"

namespace shop::tools {
namespace {

using platform::SeqTextWriter;
using values::Decimal;

// Builds a new shop in a directory and, for the demo, fills it with made-up customers and tickets.
// CreateShop and CreateDemoShop share WriteSetUp, which writes the set-up files and empty indexed
// files and leaves the file directory until last. The demo then loads that set-up back into the
// program, because opening and writing records works from it. DemoMaker inserts keys in an index,
// learns the record number from it and writes the record there. Customers come before tickets,
// which pick their customers from those made, and one random generator serves all, so the order of
// calls shapes the result.
constexpr int kOperators = 40;

struct DirectoryEntry {
  int number;
  const char* label;
  int record_length;
  const char* file_name;
  int indexed;
};

// The names carry no drive, unlike those in kIndexes, which go straight to the file system and the
// index command. The number is the logical file number, and numbers not listed become blank
// entries in WriteFileDirectory.
constexpr std::array<DirectoryEntry, 4> kDirectory = {{
    {1, "Customers", 248, "CUSTOMER.DAT", 1},
    {2, "Tickets", 256, "TICKETS.DAT", 1},
    {11, "Operators", 40, "OPERATOR.DAT", 0},
    {13, "Parameters", 256, "PARAMS.DAT", 0},
}};

// An index of the shop: its node file, declared key length and key numbers.
struct IndexLayout {
  const char* node_file;
  const char* data_file;
  int key_length;
  // Must agree with the number of keys the record module builds; the shop check reports a
  // difference as a problem.
  int key_count;
};

constexpr std::array<IndexLayout, 2> kIndexes = {{
    {"C:CUSTOMER.IDX", "C:CUSTOMER.DAT", 10, 2},
    {"C:TICKETS.IDX", "C:TICKETS.DAT", 17, 3},
}};

const std::array<const char*, 10> kDepartmentNames = {
    "Shirts", "Dry Clean", "Laundry", "Pressing", "Alteration",
    "Leather", "Household", "Bridal", "Storage", "Repairs"};

// The key tables of a new shop: (table, key text, key name), in table order.
struct KeyEntry {
  int table;
  // Kept as text because leading zeros count: "072" must reach the file as written.
  const char* key;
  const char* name;
};
constexpr int kKeyTables = 10;
// The file stores a count for each table and then one flat list, so the table number itself is
// never written. An entry out of table order would be counted for one table and stand among the
// keys of another.
constexpr std::array<KeyEntry, 15> kKeyEntries = {{
    {1, "27", "ESC"},   {2, "43", "PLUS"},   {4, "9", "TAB"},     {4, "13", "CR"},    {4, "32", "SPCBR"},
    {4, "072", "UP"},   {4, "073", "PGUP"},  {4, "075", "LFT"},   {4, "077", "RHT"},  {4, "080", "DOWN"},
    {4, "081", "PGDN"}, {5, "45", "MINUS"},  {7, "42", "STAR"},   {7, "43", "PLUS"},  {7, "45", "HYPHEN"},
}};

// Always throws, so code after a call to it can rely on the status being good.
void Fail(const std::string& what, const platform::Status& status) {
  throw ToolError{what + ": " + status.message()};
}

void Require(const platform::Status& status) {
  if (!status.ok()) throw ToolError{status.message()};
}

// Replaces whatever the file held. An empty writer gives a file of no bytes, which is how the
// marker and the empty data files are made.
void WriteWholeFile(ShopTool& tool, const std::string& name, const SeqTextWriter& text) {
  std::unique_ptr<platform::File> file;
  platform::Status s = tool.files().open(name, platform::OpenMode::Truncate, &file);
  if (s.ok()) s = file->write(0, text.bytes().data(), text.bytes().size());
  if (!s.ok()) Fail("cannot write " + name, s);
}

void WriteFileDirectory(ShopTool& tool) {
  SeqTextWriter out;
  for (int j = 1; j <= frame::kDirectoryEntries; ++j) {
    // Starts as a blank entry and is replaced if kDirectory lists the number. Number 3 is not
    // listed, so it gets the label "File 3", record length 0 and no file name; FilesOf passes over
    // such entries.
    DirectoryEntry entry{j, "", 0, "", 0};
    for (const DirectoryEntry& e : kDirectory) {
      if (e.number == j) entry = e;
    }
    out.text(*entry.label ? entry.label : "File " + std::to_string(j));
    out.text("C");
    out.text("C");
    out.text("");
    out.number(entry.record_length);
    out.text(entry.file_name);
    out.number(entry.indexed);
    out.endEntry();
  }
  WriteWholeFile(tool, frame::kFileDirectoryFile, out);
}

void WriteTextRecords(ShopTool& tool, const std::string& name, size_t length,
                      const std::vector<SeqTextWriter>& records) {
  std::unique_ptr<platform::File> file;
  platform::Status s = tool.files().open(name, platform::OpenMode::Truncate, &file);
  if (!s.ok()) Fail("cannot write " + name, s);
  platform::TextRecordFile out(*file, length);
  for (size_t i = 0; i < records.size(); ++i) {
    // Record numbers start at 1, so element 0 of the vector becomes record 1.
    s = out.write(static_cast<int64_t>(i + 1), records[i]);
    if (!s.ok()) Fail("cannot write " + name, s);
  }
}

void WriteStationFile(ShopTool& tool, int stations) {
  // Room for the header and the largest number of stations, whatever number is in use. The header
  // is record 1 and station n is record n + 1.
  std::vector<SeqTextWriter> records(frame::kMaxStations + 1);
  records[0].number(stations);
  records[0].text("");
  records[0].text("");
  for (int n = 1; n <= frame::kMaxStations; ++n) {
    records[static_cast<size_t>(n)].number(1);  // printer type 1
    for (int code = 2; code <= frame::kStationCodeFields; ++code) records[static_cast<size_t>(n)].number(0);
  }
  WriteTextRecords(tool, frame::kStationFile, frame::kStationRecordLength, records);
}

void WriteShopIdentity(ShopTool& tool, const std::string& shop_name) {
  SeqTextWriter out;
  // The array's size is the number of fields the physical inventory's reader asks for, and all of
  // them go into a single entry.
  const std::array<std::string, frame::kPhysicalShopIdentityFields> fields = {
      "1", shop_name, "100 Main Street", "", "Springfield", "IL", "62701", "217-555-0100",
      "", "", "", "", "", "", ""};
  for (const std::string& field : fields) out.text(field);
  out.endEntry();
  WriteWholeFile(tool, frame::kShopIdentityFile, out);
}

void WriteKeyTables(ShopTool& tool) {
  SeqTextWriter out;
  out.number(kKeyTables);
  out.endEntry();
  for (int t = 1; t <= kKeyTables; ++t) {
    int count = 0;
    // With the entries above, the counts for tables 1 to 10 are 1, 1, 0, 9, 1, 0, 3, 0, 0, 0,
    // which add up to the 15 entries that follow them.
    for (const KeyEntry& e : kKeyEntries) count += e.table == t ? 1 : 0;
    out.number(count);
  }
  out.endEntry();
  for (const KeyEntry& e : kKeyEntries) {
    out.number(e.key);
    out.text(e.name);
    out.endEntry();
  }
  WriteWholeFile(tool, "KR3.MAS", out);
}

void WriteOperators(ShopTool& tool, const std::vector<std::string>& names) {
  SeqTextWriter out;
  // Writes the full number of entries even with no names; unused places hold an empty name and
  // number 0. Names beyond kOperators are left out.
  for (int i = 0; i < kOperators; ++i) {
    const bool named = static_cast<size_t>(i) < names.size();
    out.text(named ? names[static_cast<size_t>(i)] : "");
    out.number(named ? i + 1 : 0);
    out.endEntry();
  }
  WriteWholeFile(tool, "C:OPERATOR.DAT", out);
}

void WriteParameters(ShopTool& tool) {
  Program& p = tool.program();
  // Empties the file first, so that no records of an earlier attempt remain when it is opened for
  // random access.
  WriteWholeFile(tool, kParamFile, SeqTextWriter{});
  if (!storage::OpenRandomFile(p, kParamFileNumber, kParamFile, kParamRecordLength)) {
    throw ToolError{std::string("cannot open ") + kParamFile};
  }
  for (int16_t n = 1; n <= app::kDepartmentCount; ++n) {
    // A fresh record each time keeps values of one department out of the next. kDepartmentNames
    // must hold at least kDepartmentCount names.
    p.records.ParamRecord = frame::ParamRecordVars{};
    p.records.ParamRecord.department_name = kDepartmentNames[static_cast<size_t>(n - 1)];
    Require(app::WriteParam(p, kParamFileNumber, n));
  }
  storage::CloseRandomFile(p, kParamFileNumber);
}

void CreateIndexes(ShopTool& tool) {
  Program& p = tool.program();
  for (const IndexLayout& index : kIndexes) {
    WriteWholeFile(tool, index.data_file, SeqTextWriter{});
    const std::string error = tool.guarded([&] {
      // For the customer file this gives "C\C:CUSTOMER.IDX\10\2\A\1". Both indexes use the final
      // number 1 in turn, with the K command given on it before the next one is created.
      p.index.IndexCommandText = std::string("C\\") + index.node_file + "\\" + std::to_string(index.key_length) +
                                 "\\" + std::to_string(index.key_count) + "\\A\\1";
      storage::ExecuteIndexCommand(p);
      storage::IndexFileCommand(p, "K", 1);
    });
    if (!error.empty()) throw ToolError{std::string("cannot create ") + index.node_file + ": " + error};
  }
}

// The shop's directory, made when missing; refused when it holds a shop.
void RequireNewShop(ShopTool& tool) {
  const platform::Status made = tool.files().makeDirectory(tool.files().currentDrive());
  if (!made.ok()) throw ToolError{made.message()};
  // The test looks only at the file directory. An attempt that broke off earlier left none, so it
  // can be repeated in the same directory, and the files it left are overwritten.
  if (tool.files().exists(frame::kFileDirectoryFile)) {
    throw ToolError{tool.dir() + " already holds a shop (" + frame::kFileDirectoryFile + ")"};
  }
}

void WriteSetUp(ShopTool& tool, const ShopOptions& options, const std::string& shop_name,
                const std::vector<std::string>& operators) {
  // Tested before anything touches the disk, so a wrong number leaves no directory or files
  // behind.
  if (options.stations < 1 || options.stations > frame::kMaxStations) {
    throw ToolError{"--stations takes a number from 1 to " + std::to_string(frame::kMaxStations)};
  }
  RequireNewShop(tool);
  WriteStationFile(tool, options.stations);
  if (options.stations == 1) WriteWholeFile(tool, frame::kSingleStationMarker, SeqTextWriter{});
  WriteShopIdentity(tool, shop_name);
  WriteKeyTables(tool);
  WriteOperators(tool, operators);
  WriteParameters(tool);
  CreateIndexes(tool);
  WriteFileDirectory(tool);  // last: its presence marks a finished shop
}

}  // namespace

// Only composes text from the options and looks at no file, so it has to be kept in step with
// WriteSetUp. It ends in "; " for the caller to add the data files.
std::string ShopMade(const ShopOptions& options) {
  std::string text = "set-up files Kr1.Mas (file directory), Kr2.Mas (" + std::to_string(options.stations) +
                     (options.stations == 1 ? " station), Kr5.Mas (single-station marker)" : " stations)") +
                     ", KrB1.MAS (shop identity), KR3.MAS (key tables); OPERATOR.DAT (operator list), PARAMS.DAT (" +
                     std::to_string(app::kDepartmentCount) + " departments); ";
  return text;
}

std::string CreateShop(ShopTool& tool, const ShopOptions& options) {
  WriteSetUp(tool, options, "New Shop", {});
  return "an empty shop: " + ShopMade(options) +
         "TICKETS.DAT and CUSTOMER.DAT, empty, with their indexes TICKETS.IDX/.MAP and CUSTOMER.IDX/.MAP";
}

// --- demo records ---------------------------------------------------------

namespace {

// The 24 surnames and 16 first names give 384 different name codes: no two surnames agree in their
// first seven letters, and no two first names in their first three.
const std::array<const char*, 24> kSurnames = {
    "Anderson", "Baker",  "Carter",   "Dawson",  "Ellis",    "Fischer", "Garcia",  "Hughes",
    "Iverson",  "Jensen", "Kowalski", "Lambert", "Martinez", "Nolan",   "Olsen",   "Peterson",
    "Quinn",    "Reyes",  "Sullivan", "Thomas",  "Underwood", "Vasquez", "Walker",  "Young"};
const std::array<const char*, 16> kFirstNames = {"Alice", "Brian", "Carla", "David", "Emma",  "Frank",
                                                 "Grace", "Henry", "Irene", "James", "Karen", "Louis",
                                                 "Maria", "Nathan", "Olga", "Peter"};

// Each make call expects its own record file to be open already. makeCustomers must run before
// makeTickets with a count of at least 1, since a ticket cannot be drawn from an empty list of
// customers.
class DemoMaker {
 public:
  DemoMaker(ShopTool& tool, const ShopOptions& options)
      : tool_(tool), p_(tool.program()), random_(options.seed), today_(Today(tool)) {}

  void makeCustomers(int count);
  // Cash customers without tickets, one in each bracket of the inactivity
  // report; the number made.
  int makeIdleCustomers();
  void makeTickets(int count);
  // The number of tickets deleted.
  int deleteSome();

 private:
  struct Customer {
    std::string code, last, first;
  };

  static std::chrono::sys_days Today(ShopTool& tool);
  // Both ends can come up. The generator's sequence is fixed by the C++ standard but the
  // distribution's is not, so one seed may give different shops with different standard libraries.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  // MMDDYY of the day `age` days before the DOS date.
  std::string dateBefore(int age) const;
  // The bounds are whole cents: cents(150, 2500) gives 1.50 to 25.00.
  Decimal cents(int low, int high) { return Decimal::FromParts(false, static_cast<uint64_t>(pick(low, high)), -2); }
  Customer newCustomer();
  void insert(int16_t file, const std::string& keys, const std::function<platform::Status(int16_t)>& write);
  void ticketAged(int age);
  int age();

  ShopTool& tool_;
  Program& p_;
  // Shared by all the draws, so adding, dropping or moving one changes everything made after it
  // from the same seed.
  std::mt19937 random_;
  // Taken once at the start, so that all ages count back from the same day even if midnight passes
  // meanwhile.
  std::chrono::sys_days today_;
  std::vector<Customer> customers_;
  std::set<std::string> codes_;
  int next_ticket_ = 1001;
};

std::chrono::sys_days DemoMaker::Today(ShopTool& tool) {
  const std::string d = tool.program().os.clock->dosDate();  // mm-dd-yyyy
  using namespace std::chrono;
  // Reads fixed positions: month at 0, day at 3, year at 6. stoi works in base 10 here, so a
  // leading zero does no harm.
  return sys_days{year{std::stoi(d.substr(6, 4))} / month{static_cast<unsigned>(std::stoi(d.substr(0, 2)))} /
                  day{static_cast<unsigned>(std::stoi(d.substr(3, 2)))}};
}

std::string DemoMaker::dateBefore(int age) const {
  const std::chrono::year_month_day ymd{today_ - std::chrono::days{age}};
  // Good for 0 to 99 only: 7 gives "07". Larger values would give a first character that is no
  // digit.
  const auto two = [](unsigned v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
  return two(static_cast<unsigned>(ymd.month())) + two(static_cast<unsigned>(ymd.day())) +
         two(static_cast<unsigned>(static_cast<int>(ymd.year()) % 100));
}

// The telephone codes 555-1000 to 555-9999 and the name codes hold fewer
// than 10,000 customers: past 100 tries a code is taken from 56x-xxxx.
DemoMaker::Customer DemoMaker::newCustomer() {
  Customer c;
  int tries = 0;
  do {
    // The name is drawn again with every try, so that a code made from a name belongs to the name
    // the customer ends up with.
    c.last = kSurnames[static_cast<size_t>(pick(0, kSurnames.size() - 1))];
    c.first = kFirstNames[static_cast<size_t>(pick(0, kFirstNames.size() - 1))];
    // There are 9,000 telephone codes and 384 name codes, 9,384 in all, and random tries seldom
    // hit the last free ones. The range used from the 101st try on has 100,000 codes, enough for
    // the largest number of customers allowed.
    if (++tries > 100) {
      c.code = std::to_string(pick(5600000, 5699999));
    } else if (chance(60)) {
      c.code = "555" + std::to_string(pick(1000, 9999));
    } else {
      // Seven characters of surname and three of first name fill the customer index's key length
      // of 10: Baker, Alice becomes BAKER, two blanks and ALI.
      c.code = frame::LeftJustified(text::UpperCase(c.last), 7) + text::UpperCase(c.first).substr(0, 3);
    }
  } while (!codes_.insert(c.code).second);
  return c;
}

void DemoMaker::insert(int16_t file, const std::string& keys, const std::function<platform::Status(int16_t)>& write) {
  // The index comes first because it chooses the record number, which the write below picks up
  // from IndexRecordNumber. If the insertion fails, no record is written.
  const std::string error = tool_.guarded([&] { storage::IndexKeyCommand(p_, "I", file, keys); });
  if (!error.empty()) throw ToolError{"cannot insert " + keys + ": " + error};
  Require(write(p_.index.IndexRecordNumber));
}

void DemoMaker::makeCustomers(int count) {
  for (int i = 0; i < count; ++i) {
    const Customer c = newCustomer();
    customers_.push_back(c);
    // Sets the new-customer values, so it must come before the fields filled in below.
    app::NewCustomer(p_);
    frame::CustomerRecordVars& r = p_.records.CustomerRecord;
    r.customer_code = c.code;
    r.last_name = c.last;
    r.first_name = c.first;
    r.cust_text_56 = std::to_string(pick(1, 999)) + " Elm Street";
    r.customer_type = chance(25) ? "A" : "C";
    // About 15 in 100 have no payment date. The age is drawn only for the others, so customers do
    // not all use up the same number of draws.
    r.last_payment_date = chance(15) ? "" : dateBefore(pick(0, 150));
    r.ytd_sales = cents(0, 250000);
    r.ytd_pieces = Decimal(pick(0, 300));
    r.ptd_sales = cents(0, 20000);
    r.ptd_pieces = Decimal(pick(0, 30));
    // The keys are built from the record as it stands, so the fields they use must be set before
    // this call.
    insert(p_.records.CustomerFileNumber, app::CustomerIndexKeys(r),
           [&](int16_t n) { return app::WriteCustomer(p_, n); });
  }
}

int DemoMaker::makeIdleCustomers() {
  const std::array<int, 3> ages = {45, 75, 120};  // over 30, 60 and 90 days
  for (size_t i = 0; i < ages.size(); ++i) {
    app::NewCustomer(p_);
    frame::CustomerRecordVars& r = p_.records.CustomerRecord;
    // Age 45 gives 5550045 and age 120 gives 5550120. Random telephone codes start at 5551000, so
    // these cannot clash and need no entry in codes_. They are not added to customers_ either,
    // which keeps tickets away from them.
    r.customer_code = "5550" + std::string(ages[i] < 100 ? "0" : "") + std::to_string(ages[i]);  // 555-0045: below any other
    r.last_name = kSurnames[i * 5];
    r.first_name = kFirstNames[i * 3];
    r.cust_text_56 = std::to_string(100 + ages[i]) + " Oak Lane";
    r.customer_type = "C";
    r.last_payment_date = dateBefore(ages[i]);
    // Fixed amounts instead of draws: 12.50, 25.00 and 37.50 for the three customers.
    r.ytd_sales = Decimal::FromParts(false, static_cast<uint64_t>(1250 * (i + 1)), -2);
    r.ytd_pieces = Decimal(static_cast<int>(i + 2));
    insert(p_.records.CustomerFileNumber, app::CustomerIndexKeys(r),
           [&](int16_t n) { return app::WriteCustomer(p_, n); });
  }
  return static_cast<int>(ages.size());
}

// Ages spread over the report brackets: up to 30, 31-60, 61-90 and over 90 days.
int DemoMaker::age() {
  // The limits are running totals, giving shares of 40, 25, 20 and 15 in 100. A draw of 50 is past
  // 40 but within 65, so the age lies between 31 and 60.
  const int bracket = pick(1, 100);
  if (bracket <= 40) return pick(0, 30);
  if (bracket <= 65) return pick(31, 60);
  if (bracket <= 85) return pick(61, 90);
  return pick(91, 150);
}

void DemoMaker::ticketAged(int days) {
  const Customer& c = customers_[static_cast<size_t>(pick(0, static_cast<int>(customers_.size()) - 1))];
  // Clears what the previous ticket left; the sum in amount_1 and the item lines not used below
  // depend on it.
  app::ClearTicket(p_);
  frame::TicketRecordVars& t = p_.records.TicketRecord;
  t.record_status = 1;
  t.customer_code = c.code;
  t.ticket_number = std::to_string(next_ticket_++);
  t.customer_name = frame::LeftJustified(text::UpperCase(c.last), 7) + text::UpperCase(c.first).substr(0, 3);
  t.department = static_cast<int16_t>(pick(0, 9));
  // The hours 10 to 17 always have two digits, so the stamp keeps its length of ten: six for the
  // date, two for the hour and "30".
  t.drop_in_stamp = dateBefore(days) + std::to_string(pick(10, 17)) + "30";
  // The range matches the numbers WriteOperators gives to the demo's 40 named operators.
  t.operator_number = static_cast<int16_t>(pick(1, kOperators));
  if (chance(65)) {
    // One to four days after the drop-in, but never later than today: 2 days old less 3 would be
    // -1 and becomes 0.
    t.complete_stamp = dateBefore(std::max(0, days - pick(1, 4))) + "1600";
    t.location = chance(70) ? std::to_string(pick(1, 800)) : std::string(1, static_cast<char>('A' + pick(0, 5))) + std::to_string(pick(1, 99));
  }
  const int lines = pick(1, 3);
  for (int i = 0; i < lines; ++i) {
    frame::TicketItemLine& line = t.items[static_cast<size_t>(i)];
    line.item_a = static_cast<int16_t>(pick(1, 60));
    line.item_pieces = static_cast<int16_t>(pick(1, 5));
    line.item_amount = cents(150, 2500);
    t.amount_1 += line.item_amount * Decimal(line.item_pieces);
  }
  // Seven hundredths of amount_1, rounded to cents: 20.00 gives 1.40. It has to follow the loop
  // that completes the sum.
  t.amount_4 = (t.amount_1 * Decimal::FromParts(false, 7, -2)).rounded(2);
  insert(p_.records.TicketFileNumber, app::TicketIndexKeys(p_), [&](int16_t n) { return app::WriteTicket(p_, n); });
}

void DemoMaker::makeTickets(int count) {
  for (int i = 0; i < count; ++i) ticketAged(age());
}

// Deletes every 25th ticket: its index entries removed, its number freed,
// its record marked with status 0.
int DemoMaker::deleteSome() {
  const int16_t tickets = p_.records.TicketFileNumber;
  int deleted = 0;
  // Counts record numbers, not ticket numbers, taking the records to run from 1 in the order made.
  // After 60 tickets next_ticket_ is 1061, so n stays below 61 and records 25 and 50 go.
  for (int n = 25; n < next_ticket_ - 1000; n += 25) {  // an int: 32750 + 25 is past the 16-bit numbers
    const auto r = static_cast<int16_t>(n);
    // Fills the ticket record from which TicketIndexKeys builds the keys to remove, so it must
    // come before the D command.
    if (!app::ReadTicket(p_, r)) throw ToolError{"cannot read ticket record " + std::to_string(r)};
    p_.index.IndexRecordNumber = r;
    const std::string error = tool_.guarded([&] { storage::IndexKeyCommand(p_, "D", tickets, app::TicketIndexKeys(p_)); });
    if (!error.empty()) throw ToolError{"cannot delete ticket record " + std::to_string(r) + ": " + error};
    p_.records.TicketRecord.record_status = 0;
    Require(app::WriteTicket(p_, r));
    ++deleted;
  }
  return deleted;
}

std::vector<std::string> DemoOperators() {
  std::vector<std::string> names;
  for (int i = 0; i < kOperators; ++i) {
    // The two cycles have different lengths, 16 and 26, so no name repeats within 40: number 1 is
    // "Alice A.", number 17 "Alice Q." and number 27 "Karen A.".
    names.push_back(std::string(kFirstNames[static_cast<size_t>(i) % kFirstNames.size()]) + " " +
                    static_cast<char>('A' + i % 26) + ".");
  }
  return names;
}

}  // namespace

std::string CreateDemoShop(ShopTool& tool, const ShopOptions& options) {
  // At least one customer is required even when no tickets are wanted. The limits in the message
  // are written out and do not follow kMaxRecordNumber by themselves.
  if (options.customers < 1 || options.tickets < 0 || options.tickets > storage::kMaxRecordNumber ||
      options.customers > storage::kMaxRecordNumber) {
    throw ToolError{"--customers takes 1 to 32766 and --tickets 0 to 32766"};
  }
  WriteSetUp(tool, options, "Demo Cleaners", DemoOperators());
  Program& p = tool.program();
  // The new-customer values take ShopConfig(4) from the shop identity.
  std::string error = tool.guarded([&] {
    // Reads back the directory that WriteSetUp has just written, so it can only come after that
    // call.
    app::LoadFileDirectory(p);
    app::LoadShopIdentity(p, frame::kShopIdentityFields);
  });
  if (!error.empty()) throw ToolError{error};
  DemoMaker maker(tool, options);
  if (!OpenRecordFile(tool, app::kCustomerLogicalFile, error)) throw ToolError{error};
  maker.makeCustomers(options.customers);
  CloseRecordFile(tool, app::kCustomerLogicalFile);
  if (!OpenRecordFile(tool, app::kTicketLogicalFile, error)) throw ToolError{error};
  maker.makeTickets(options.tickets);
  // Runs while the ticket file is still open, and after all tickets are made, so that a freed
  // number is not taken again by a later one.
  const int deleted = maker.deleteSome();
  CloseRecordFile(tool, app::kTicketLogicalFile);
  // After the tickets, so that the random customers and tickets stay as they were.
  if (!OpenRecordFile(tool, app::kCustomerLogicalFile, error)) throw ToolError{error};
  const int idle = maker.makeIdleCustomers();
  CloseRecordFile(tool, app::kCustomerLogicalFile);
  // The idle customers come on top of the number asked for, while deleted tickets are taken off:
  // 100 tickets lose 4 and are reported as 96.
  return "a demo shop: " + ShopMade(options) + std::to_string(options.customers + idle) + " customers in CUSTOMER.DAT (" +
         std::to_string(idle) + " cash customers without tickets), " +
         std::to_string(options.tickets - deleted) + " tickets in TICKETS.DAT (" + std::to_string(deleted) +
         " more deleted), with their indexes";
}

}  // namespace shop::tools
