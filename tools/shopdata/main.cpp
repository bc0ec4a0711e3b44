// shopdata: creates, checks, dumps, imports and reindexes the data of a shop directory.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "tools/shopdata/shop_tool.h"
#include "tools/shopdata/station_claims.h"

namespace {

using shop::tools::Access;
using shop::tools::ShopOptions;
using shop::tools::ShopTool;
using shop::tools::ToolError;

// Printed as it stands by --version, on standard output with status 0.
constexpr const char* kVersion = "shopdata 1.0.0";

// Goes to standard output for --help and to standard error behind a problem line in Usage. The
// figures in it are typed by hand: the ranges are enforced by the Range constants below and the
// defaults come from ShopOptions, so a change there needs a change here too.
constexpr const char* kUsage =
    "Usage: shopdata COMMAND DIR [OPTIONS]\n"
    "Create, check, dump, import, set up, back up and reindex the data of a shop\n"
    "directory, and tell who runs in it. new and demo make DIR (and its parents)\n"
    "when it does not exist, and refuse a DIR that already holds a shop.\n"
    "\n"
    "Commands:\n"
    "  new DIR [--stations N]      an empty shop: set-up files, parameters,\n"
    "                              operator list, empty ticket and customer files;\n"
    "                              --stations 1 makes a single-station shop\n"
    "  demo DIR [--tickets N] [--customers M] [--seed S] [--stations N]\n"
    "                              a demo shop with customers and tickets of every age\n"
    "                              (defaults: 200 tickets, 50 customers, seed 1,\n"
    "                              20 stations); dates count back from the DOS\n"
    "                              clock (SHOP_CLOCK)\n"
    "  check DIR                   checks the set-up files, every index and every\n"
    "                              record's keys, changing no file; exit status 0\n"
    "                              only when all is sound\n"
    "  counts DIR                  the counts of the physical inventory kept in\n"
    "                              DIR/counts, newest first, with their figures; a\n"
    "                              damaged row or kept file is named on standard\n"
    "                              error and the exit status is 1\n"
    "  dump DIR tickets|customers  the live records as CSV with a header line; a\n"
    "                              record the file does not hold whole is named on\n"
    "                              standard error and the exit status is 1\n"
    "  import DIR tickets|customers FILE.csv\n"
    "                              appends the records of a CSV file in the columns\n"
    "                              of dump (any order, missing ones blank; dates\n"
    "                              YYYY-MM-DD, amounts like 0.46); every row is\n"
    "                              checked first, and a bad one is named and nothing\n"
    "                              written; only while no station runs\n"
    "  set DIR KEY=VALUE...         changes the shop's name and address, a station's\n"
    "                              printer type or scanner port, a department's\n"
    "                              name (shopdata set --help lists the keys)\n"
    "  show DIR                    the settings set changes, one KEY=VALUE a line\n"
    "  who DIR                     the stations running a program of the suite in\n"
    "                              the shop: connection, Unix user, program, since\n"
    "                              when, and the file each holds\n"
    "  backup DIR DEST             copies the shop into DEST (not one that holds a\n"
    "                              shop) while stations run, each index with its\n"
    "                              data file under the index's lock, then checks\n"
    "                              the copy; exit status 0 only when it is sound\n"
    "  reindex DIR [tickets|customers]\n"
    "                              rebuilds the index (both when none is named) from\n"
    "                              its data file; only while no station runs\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n";

// Shown only for "set --help" with nothing after it. Run handles that case before it would take
// --help as the name of a shop directory.
constexpr const char* kSetUsage =
    "Usage: shopdata set DIR KEY=VALUE...\n"
    "Every value is checked before a file is written; shopdata show DIR prints\n"
    "the settings in this form.\n"
    "\n"
    "  name, address, address2, city, state, zip, telephone\n"
    "                       the shop's name and address in KrB1.MAS (name and\n"
    "                       address lines up to 30 characters, city 20, state 2,\n"
    "                       zip 10, telephone 14)\n"
    "  station.N.printer    station N's printer type in Kr2.Mas (1 to 14, below)\n"
    "  station.N.scanner    the serial port of station N's label scanner, 1 to 4,\n"
    "                       or 0 for none (keyboard entry only)\n"
    "  department.N         the name of department N (1 to 10, as typed in\n"
    "                       physcnt; code N - 1 in the ticket file), in\n"
    "                       PARAMS.DAT, up to 15 characters\n"
    "\n"
    "Printer types: the control codes the reports send, and the pitches in\n"
    "characters per inch (normal / compressed / report):\n"
    "  1      dot-matrix escape codes, report in elite (ESC M)  10 / 17.1 / 12\n"
    "  2      as 1, the report condensed (CHR 15)               10 / 17.1 / 17.1\n"
    "  3, 6   codes of type 6 (ESC 6, CHR 15), reports condensed 10 / 17.1 / 17.1\n"
    "  4      one-byte pitch codes 29-31, comma-separated ESC   10 / 16.66 / 12\n"
    "  5      as 4, compressed print at the report pitch        10 / 12 / 12\n"
    "  7      PCL laser                                         10 / 16.66 / 12\n"
    "  8, 9   dot-matrix, report in elite (ESC :)               10 / 17.1 / 12\n"
    "  10     as 8, compressed print at the report pitch        10 / 12 / 12\n"
    "  11     PCL laser, the report at the compressed pitch     10 / 16.66 / 16.66\n"
    "  12-14  no control codes: plain text                      10\n";

// Reports a command line that can't be carried out and gives the exit status for it, so callers
// can write "return Usage(...)". Status 2 keeps such mistakes apart from status 1, which means the
// command ran and found damage or failed.
int Usage(const std::string& problem) {
  std::cerr << "shopdata: " << problem << "\n\n" << kUsage;
  return 2;
}

// The limits of one numeric option, both ends included. The option string serves twice:
// ParseOptions matches arguments against it and ParseCount names it in its message.
struct Range {
  const char* option;
  long low, high;
};

// The only one of the four options that new accepts as well as demo.
constexpr Range kStations{"--stations", 1, 20};
constexpr Range kTickets{"--tickets", 0, 32766};
constexpr Range kCustomers{"--customers", 1, 32766};
// The top is the largest value of a uint32_t, so the cast in ParseOptions keeps every seed that
// passes the range check.
constexpr Range kSeed{"--seed", 0, 4294967295L};

// The option's value; false with a message naming its range when it is not
// a number in it.
bool ParseCount(const Range& range, const std::string& text, long* out, std::string* problem) {
  // from_chars takes no leading blank or plus sign and stops at the first character that is no
  // digit, so the parse counts only when it ends at the end of the text. With --stations, "12"
  // passes, "12x" stops at the x, "" gives an error code, and "0" or "21" parses but falls outside
  // 1 to 20.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  if (ec == std::errc() && ptr == end && *out >= range.low && *out <= range.high) return true;
  *problem = std::string(range.option) + " takes a number from " + std::to_string(range.low) + " to " +
             std::to_string(range.high) + ", not \"" + text + "\"";
  return false;
}

// Reads the options after DIR; false with a message on a bad one.
bool ParseOptions(const std::vector<std::string>& args, bool demo, ShopOptions* options, std::string* problem) {
  // args[0] is the command and args[1] the directory, so options start at index 2 and go in pairs
  // of name and value. An option given twice is simply stored twice, and the last value wins.
  // Fields whose option is absent keep the defaults of ShopOptions.
  for (size_t i = 2; i < args.size(); i += 2) {
    const std::string& name = args[i];
    // The ticket, customer and seed options are known only to demo, so "new DIR --tickets 5" is
    // refused as an unknown option and not silently ignored.
    const bool known = name == kStations.option || (demo && (name == kTickets.option || name == kCustomers.option ||
                                                             name == kSeed.option));
    if (!known) {
      *problem = "unknown option " + name + " for " + args[0];
      return false;
    }
    // Must come before args[i + 1] is read: a name at the very end of the line has no value to
    // look at.
    if (i + 1 >= args.size()) {
      *problem = name + " needs a value";
      return false;
    }
    const std::string& text = args[i + 1];
    long value = 0;
    // Every arm is one of the named constants, so range refers to that constant itself and not to
    // a copy. The address comparisons below rely on this; an arm that made a temporary Range would
    // match none of them and the value would be lost. The last arm needs no test, as the known
    // check leaves only --seed.
    const Range& range = name == kStations.option  ? kStations
                         : name == kTickets.option ? kTickets
                         : name == kCustomers.option ? kCustomers
                                                     : kSeed;
    if (!ParseCount(range, text, &value, problem)) return false;
    // The upper limits of these ranges are far below the largest int, so the narrowing casts can't
    // change a value that ParseCount let through.
    if (&range == &kStations) options->stations = static_cast<int>(value);
    if (&range == &kTickets) options->tickets = static_cast<int>(value);
    if (&range == &kCustomers) options->customers = static_cast<int>(value);
    if (&range == &kSeed) options->seed = static_cast<uint32_t>(value);
  }
  return true;
}

// Serves both new and demo. The options are parsed before the ShopTool exists, so a bad option
// ends in the usage text before the directory is opened for writing.
int Create(const std::vector<std::string>& args) {
  const bool demo = args[0] == "demo";
  ShopOptions options;
  std::string problem;
  if (!ParseOptions(args, demo, &options, &problem)) return Usage(problem);
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1], Access::ReadWrite);
  // Both functions are found without a namespace through the type of tool, which is in
  // shop::tools. Neither reports failure by its return value here: the text is printed as what was
  // made, and a ToolError passes up to main.
  const std::string made = demo ? CreateDemoShop(tool, options) : CreateShop(tool, options);
  std::cout << args[1] << ": made " << made << "\n";
  return 0;
}

// The list of problems alone decides the exit status; the summary is printed either way. Problems
// go to standard output as part of the report, unlike the damage lines of Counts and Dump.
int Check(const std::string& dir) {
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, dir, Access::ReadOnly);
  std::string summary;
  const std::vector<std::string> problems = shop::tools::CheckShop(tool, summary);
  std::cout << summary;
  for (const std::string& problem : problems) std::cout << "problem: " << problem << "\n";
  if (problems.empty()) {
    std::cout << dir << ": sound\n";
    return 0;
  }
  std::cout << dir << ": " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << "\n";
  return 1;
}

// Notes and damage both go to standard error, but only damage turns the exit status to 1. A run
// with two notes and no damage still ends with 0.
int Counts(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("counts takes only a directory");
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1], Access::ReadOnly);
  const shop::tools::KeptCountList list = shop::tools::ListKeptCounts(tool);
  std::cout << list.text;
  for (const std::string& note : list.notes) std::cerr << "shopdata: note: " << note << "\n";
  for (const std::string& damage : list.damage) std::cerr << "shopdata: " << damage << "\n";
  return list.damage.empty() ? 0 : 1;
}

// Writes out the records that could be exported even when others were skipped. The CSV has
// standard output to itself, so it can be redirected to a file while the complaints still reach
// the terminal. With 197 exported and 3 skipped, three lines are followed by "197 records
// exported, 3 skipped" and the status is 1.
int Dump(const std::string& dir, const std::string& which) {
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, dir, Access::ReadOnly);
  const shop::tools::DumpResult dump = shop::tools::DumpRecords(tool, which);
  std::cout << dump.csv;
  if (dump.skipped.empty()) return 0;
  for (const std::string& line : dump.skipped) std::cerr << "shopdata: " << line << "\n";
  std::cerr << "shopdata: " << dump.exported << " records exported, " << dump.skipped.size() << " skipped\n";
  return 1;
}

int Import(const std::vector<std::string>& args) {
  if (args.size() != 4) return Usage("import takes a directory, tickets or customers, and a CSV file");
  if (args[2] != "tickets" && args[2] != "customers") return Usage("import takes tickets or customers, not " + args[2]);
  std::string csv;
  // The CSV is read in full before the shop is opened for writing, so an unreadable file ends the
  // command before the shop is touched. The status's message travels to main as a ToolError, which
  // prints it and returns 1.
  if (const shop::platform::Status read = shop::platform::ReadHostFile(args[3], &csv); !read.ok()) {
    throw ToolError{read.message()};
  }
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1], Access::ReadWrite);
  const std::string summary = shop::tools::ImportRecords(
      tool, args[2], args[3], csv, [](const std::string& line) { std::cerr << "shopdata: " << line << "\n"; });
  std::cout << summary << "\n";
  return 0;
}

// Serves both show and set. Run has already made sure that args[1] exists; the checks here cover
// what follows it.
int Settings(const std::vector<std::string>& args) {
  shop::platform::ProcessEnvironment env;
  const bool show = args[0] == "show";
  if (show && args.size() != 2) return Usage("show takes only a directory");
  // Also guards the iterator range below: with at least three arguments, begin() + 2 points at a
  // first KEY=VALUE.
  if (!show && args.size() < 3) return Usage("set takes a directory and at least one KEY=VALUE");
  // The access follows the command, so show gets a read-only tool and can run on the same path as
  // set.
  ShopTool tool(env, args[1], show ? Access::ReadOnly : Access::ReadWrite);
  if (show) {
    std::cout << shop::tools::ShowSettings(tool);
  } else {
    // The braces gather every argument after the directory into one list, so ApplySettings sees
    // all the settings in a single call and not one by one.
    std::cout << args[1] << ": " << shop::tools::ApplySettings(tool, {args.begin() + 2, args.end()}) << "\n";
  }
  return 0;
}

int Who(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("who takes only a directory");
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1], Access::ReadOnly);
  std::cout << shop::tools::StationsRunning(tool);
  return 0;
}

// The shop being copied is opened read-only; the destination is handed over as a plain path. No
// status comes back from BackUpShop, so any failure has to arrive as an exception for the exit
// status to be other than 0.
int Backup(const std::vector<std::string>& args) {
  if (args.size() != 3) return Usage("backup takes a shop directory and the directory to copy it into");
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1], Access::ReadOnly);
  for (const std::string& line : shop::tools::BackUpShop(tool, env, args[2])) std::cout << line << "\n";
  return 0;
}

int Reindex(const std::vector<std::string>& args) {
  if (args.size() > 3) return Usage("reindex takes a directory and at most one of tickets or customers");
  // With no file named, both are rebuilt, tickets first. A name given as the third argument
  // replaces the whole list.
  std::vector<std::string> which = {"tickets", "customers"};
  if (args.size() == 3) {
    if (args[2] != "tickets" && args[2] != "customers") return Usage("reindex takes tickets or customers, not " + args[2]);
    which = {args[2]};
  }
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1], Access::ReadWrite);
  for (const std::string& line : shop::tools::ReindexShop(tool, which)) std::cout << line << "\n";
  return 0;
}

// Picks the command and returns the exit status. The handlers count on its checks: args[0] is a
// known command and args[1] exists whenever one of them is called.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command given");
  const std::string& command = args[0];
  if (command == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << kVersion << "\n";
    return 0;
  }
  // Tested before the argument count, so a mistyped command with no directory is reported as
  // unknown and not as needing one. A new command must be added here and also given its own branch
  // below.
  const bool known = command == "new" || command == "demo" || command == "check" || command == "dump" ||
                     command == "import" || command == "reindex" || command == "set" || command == "show" ||
                     command == "who" || command == "backup" || command == "counts";
  if (!known) return Usage("unknown command \"" + command + "\"");
  if (command == "set" && args.size() == 2 && args[1] == "--help") {
    std::cout << kSetUsage;
    return 0;
  }
  if (args.size() < 2) return Usage(command + " needs a shop directory");
  if (command == "new" || command == "demo") return Create(args);
  if (command == "check") return args.size() == 2 ? Check(args[1]) : Usage("check takes only a directory");
  if (command == "dump") {
    if (args.size() != 3) return Usage("dump takes a directory and tickets or customers");
    if (args[2] != "tickets" && args[2] != "customers") return Usage("dump takes tickets or customers, not " + args[2]);
    return Dump(args[1], args[2]);
  }
  if (command == "import") return Import(args);
  if (command == "set" || command == "show") return Settings(args);
  if (command == "who") return Who(args);
  if (command == "backup") return Backup(args);
  if (command == "counts") return Counts(args);
  // Reached only by reindex, since every other name in the known list has returned by now. A
  // command put in that list without a branch would end up here and rebuild indexes.
  return Reindex(args);
}

}  // namespace

// Turns the exceptions that end a command into a message on standard error and status 1. Output
// already written by the command stays written.
int main(int argc, char** argv) {
  try {
    // Skips the program's name, so args[0] is the command throughout.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ToolError& e) {
    std::string text = e.message;
    // Puts the prefix at the start of each further line of the message: "a\nb" comes out as
    // "shopdata: a" and "shopdata: b". The search goes on behind the newline just handled, and the
    // inserted text holds none, so the loop ends.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) text.insert(at + 1, "shopdata: ");
    std::cerr << "shopdata: " << text << "\n";
  } catch (const shop::platform::ClockSettingError& e) {
    std::cerr << "shopdata: " << e.what() << "\n";
  } catch (const shop::ProgramExit&) {
    std::cerr << "shopdata: the library ended the run\n";
  }
  return 1;
}
