#pragma once
// The shop data tool: one program run on a shop directory, with the
// library's record modules, kit and set-up readers doing every read and
// write. Every drive letter not set by SHOP_DRIVE_<x> stands for the
// directory; screens the library shows go to a virtual console, whose text
// the tool reports.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "values/decimal.h"
#include "tools/shopdata/read_only_files.h"

namespace shop::tools {

// The department names' file, opened as a random file of 256-byte records.
inline constexpr int16_t kParamFileNumber = 5;
inline constexpr int16_t kParamRecordLength = 256;
inline constexpr const char* kParamFile = "C:PARAMS.DAT";

// A failure the tool reports and exits on.
struct ToolError {
  std::string message;
};

// Whether a command may change the shop's files.
enum class Access { ReadOnly, ReadWrite };

class ShopTool {
 public:
  ShopTool(const platform::Environment& process_env, const std::string& dir, Access access);

  Program& program() { return p_; }
  platform::FileSystem& files() { return *files_; }
  // Puts files between the tool and the shop's own (a test's faults).
  void useFiles(platform::FileSystem& files) {
    files_ = &files;
    p_.os.files = &files;
  }
  const std::string& dir() const { return dir_; }
  // The host directory of drive C, where the shop's set-up files lie.
  std::string shopDirectory() const { return host_files_.driveDirectory('C'); }

  // Gives the program the stations' file server (SHOP_LOCKS, by default
  // SHOP.LCK in the shop directory, and SHOP_CONNECTION), so that its
  // locks are seen by every station. The lock file is made on first use.
  void joinStations();
  // Whether the lock file exists: without it no station has run here.
  bool lockFileExists() const;

  // Runs a library step. An error screen it shows (an index error) becomes
  // the returned text; a program end it causes becomes a ToolError.
  std::string guarded(const std::function<void()>& step);
  // The text the virtual screen shows, row by row, blank rows left out.
  std::string screenText() const;

 private:
  std::string dir_;
  platform::MapEnvironment env_;
  platform::HostFileSystem host_files_;
  ReadOnlyFileSystem read_only_files_;
  platform::FileSystem* files_;
  std::unique_ptr<platform::LockService> locks_;
  platform::SystemClock clock_;
  platform::VirtualConsole console_;
  Program p_;
};

struct ShopOptions {
  int stations = 20;
  int tickets = 200;
  int customers = 50;
  uint32_t seed = 1;
};

// Writes an empty shop: set-up files, parameter file, operator list, empty
// data files and their indexes. Makes the directory of drive C (the shop
// directory unless SHOP_DRIVE_C says otherwise) with its parents when it is
// missing; refuses a directory that holds Kr1.Mas. A shop of one station
// gets the single-station marker. What was made, in words.
std::string CreateShop(ShopTool& tool, const ShopOptions& options);
// CreateShop, then demo customers and tickets.
std::string CreateDemoShop(ShopTool& tool, const ShopOptions& options);
// Every problem found, in words; empty when the shop is sound. Prints a line
// per index checked to out.
std::vector<std::string> CheckShop(ShopTool& tool, std::string& out);
// The kept counts of the physical inventory, newest first, as a table with
// a header line; what cannot be read, and rows a keeping cut short left.
struct KeptCountList {
  std::string text;
  std::vector<std::string> damage;
  std::vector<std::string> notes;
};
KeptCountList ListKeptCounts(ShopTool& tool);
// The live records of "tickets" or "customers" as CSV with a header line,
// and a line for each live record skipped because the data file does not
// hold it whole.
struct DumpResult {
  std::string csv;
  size_t exported = 0;
  std::vector<std::string> skipped;
};
DumpResult DumpRecords(ShopTool& tool, const std::string& which);
// A stored date (MMDDYY) or stamp (MMDDYYHHMM) as "YYYY-MM-DD" or
// "YYYY-MM-DD HH:MM", the year windowed; empty for a blank or zero date; the
// stored text when it is no date.
std::string IsoDate(const std::string& stored);
// An amount as a spreadsheet reads it: "0.46", "-0.5", "12.75", "0".
std::string PlainAmount(const values::Decimal& value);

// Appends the records of CSV text (the columns of DumpRecords, in any order,
// missing ones blank) to "tickets" or "customers", their keys to its index;
// refused while a station runs. Every row is checked first: a ToolError
// naming each bad row (source, line, column, reason), and nothing written.
// A row with a "record" number keeps it (the numbers between are left
// free). progress hears a line now and then on a file of over 10,000 rows.
// The summary line.
std::string ImportRecords(ShopTool& tool, const std::string& which, const std::string& source, const std::string& csv,
                          const std::function<void(const std::string&)>& progress);

// The settings an owner changes, one "KEY=VALUE" a line (the form set
// takes): the shop's name and address, each station's printer type and
// scanner port, the department names.
std::string ShowSettings(ShopTool& tool);
// Checks every "KEY=VALUE" and then writes the files they change, each in
// its own form; a ToolError naming a bad one, and nothing written. What was
// written, in words.
std::string ApplySettings(ShopTool& tool, const std::vector<std::string>& assignments);

// Copies the shop into dest (made when missing; refused when it holds a
// shop) while stations run: each indexed file under its index's lock, taken
// again until the copy checks sound. The check's lines.
std::vector<std::string> BackUpShop(ShopTool& tool, const platform::Environment& process_env, const std::string& dest);

// Rebuilds the indexes of "tickets" and "customers" (as listed) from their
// data files; refused while a station runs a program of the suite in the
// shop. A summary line per index.
std::vector<std::string> ReindexShop(ShopTool& tool, const std::vector<std::string>& which);

// Shared by the commands: the records an index has issued and not freed.
struct IssuedRecords {
  uint32_t highest = 0;
  std::vector<bool> live;  // index r: record r is live
  std::vector<uint32_t> free_stack;  // the freed numbers, oldest first
  std::vector<std::string> problems;
};
IssuedRecords ReadIssuedRecords(ShopTool& tool, const std::string& map_file);

// Opens the indexed file of logical file `logical` through its record
// module; false (with a message in error) when it cannot be opened.
bool OpenRecordFile(ShopTool& tool, int16_t logical, std::string& error);
void CloseRecordFile(ShopTool& tool, int16_t logical);

}  // namespace shop::tools
