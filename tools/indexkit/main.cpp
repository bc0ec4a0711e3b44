// indexkit: a command shell for the index kit, for shop staff and support.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"
#include "storage/kit_network.h"

namespace {

constexpr const char* kVersion = "indexkit 1.0.0";

const char kUsage[] =
    "Usage: indexkit                  run index kit commands read from standard input, one a line\n"
    "       indexkit 'COMMAND'        run one command (quote it: the shell eats \\)\n"
    "       indexkit --check PATH     check an index: PATH is its node file (.IDX), a host path\n"
    "                                 from anywhere (/srv/shop/TICKETS.IDX) or a DOS name\n"
    "                                 (C:TICKETS.IDX); the map file (.MAP) lies beside it.\n"
    "                                 Lists every problem; exit status 0 only when it is sound\n"
    "       indexkit --help | --version\n";

// Each doubled backslash prints as one. The text ends with the "Statuses:" heading because
// PrintHelp puts the rows of kStatuses straight after it.
const char kCommands[] =
    "\n"
    "A command is a letter, then its fields, each after a separator: \"\\\", or the first\n"
    "character of the command when it is below \"0\" (\"/S/1/2/AB123\" is \"S\\1\\2\\AB123\").\n"
    "Each command prints one line: status, record number and key, separated by tabs. The\n"
    "key is that of the entry the slot is left on (statuses 0, 12, 13, 15), else empty.\n"
    "\n"
    "Fields:\n"
    "  NAME  the node file's DOS name (C:TICKETS.IDX); the map file is NAME with .MAP\n"
    "  S     a slot, 1 to 20: where an index is open, chosen by O or C\n"
    "  K     a key number, 1 to the index's count of key numbers (not a key text)\n"
    "  R     a record number, 1 to 32766 as the programs use them\n"
    "  KEY   a key text; KEYS: one key text for each key number, in order\n"
    "  LEN   the key length (1 to 120); N the count of key numbers (1 to 254)\n"
    "\n"
    "Commands:\n"
    "  Y\\MODE                  lock mode: 0 nothing shared (the start), 1 reread before each\n"
    "                          command, 2 and 3 also take the index's lock for each command\n"
    "                          (2 waits, 3 refuses: status 144), 4 unshared, writes held back\n"
    "  C\\NAME\\LEN\\N\\A|I\\S     create an index (A: text keys, I: integer keys) open in slot S\n"
    "  O\\NAME\\S                open an index in slot S;  K\\S  close it\n"
    "  I\\S\\KEYS                insert a record: it gets the next free record number, and an\n"
    "                          entry under each key number;  B\\S\\KEYS  the same, for bulk loads\n"
    "  D\\R\\Y|N\\S\\KEYS          delete record R's entries and free its number (Y: each entry\n"
    "                          must be there, else status 6)\n"
    "  R\\K\\R\\S\\OLD\\NEW         replace record R's key OLD under key number K by NEW\n"
    "  1\\K\\R\\S\\KEY  2\\K\\R\\S\\KEY   add, remove one entry of record R under key number K\n"
    "  S\\K\\S\\KEY              search key number K for KEY (12: not there, left on the next)\n"
    "  G\\K\\S\\KEY              the same for the first key that begins with KEY\n"
    "  A\\K\\R\\S\\KEY  E\\K\\R\\S\\KEY  the entry that follows, that precedes the entry\n"
    "                          (KEY, record R), whether or not that entry is there\n"
    "  F\\K\\S  L\\K\\S            the first, the last entry of key number K\n"
    "  N\\S  P\\S                the next, the previous entry of the same key number\n"
    "  Q\\S                     the record number the next insert gets\n"
    "  T\\S  U\\S  H\\S  M\\S  J\\S   the highest record number issued, the count of free record\n"
    "                          numbers, the count of key numbers, the key length, the node\n"
    "                          file's size in bytes (given as the record number)\n"
    "  W\\S  Z\\S                write the header (after B), read it again\n"
    "  X                       the last record number with its high 16 bits as its low ones\n"
    "\n"
    "Statuses:\n";

struct StatusWords {
  int status;
  const char* words;
};

// Used for the help text only; Print gives the bare number. A status added to the storage code
// needs a row here to be explained to users.
constexpr StatusWords kStatuses[] = {
    {shop::storage::kDone, "done"},
    {shop::storage::kIntegerKeyNotNumber, "an integer key that is not a number"},
    {shop::storage::kGenericOnInteger, "G on an index of integer keys"},
    {shop::storage::kEntryMissing, "an entry to delete or replace is not there"},
    {shop::storage::kWrongKeyCount, "not one key for each key number"},
    {shop::storage::kBadCommand, "bad command: unknown letter, missing or bad field"},
    {shop::storage::kTreeFull, "the index is full"},
    {shop::storage::kKeyTooLong, "a key longer than the key length"},
    {shop::storage::kSlotNotOpen, "no index is open in the slot"},
    {shop::storage::kNotFound, "not found: left on the next entry"},
    {shop::storage::kBelowFirst, "before the first entry of the key number: left on the first"},
    {shop::storage::kAboveLast, "after the last entry of the key number: left on the last"},
    {shop::storage::kNoRecords, "the index holds no records"},
    {shop::storage::kCannotOpen, "the index files cannot be opened"},
    {shop::storage::kCannotCreate, "the index files cannot be created"},
    {shop::storage::kDiskFull, "the disk is full"},
    {shop::storage::kWriteError, "a write failed"},
    {shop::storage::kCannotClose, "the files were gone when the index was closed"},
    {shop::storage::kReadError, "a read failed or found a damaged index, or no record number is left"},
    {shop::storage::kLockRefused, "another station holds the index's lock (lock mode 3)"},
    {shop::storage::kLogFailed, "the lock could not be asked for"},
};

// The printf example is escaped twice. The compiler halves the backslashes, so help shows
// O\\C:TICKETS.IDX\\1, and the shell's printf halves them again, so that the kit receives
// O\C:TICKETS.IDX\1.
const char kSettings[] =
    "\n"
    "Settings:\n"
    "  SHOP_DRIVE_x        host directory of DOS drive x (default: the current directory)\n"
    "  SHOP_CURRENT_DRIVE  the current DOS drive letter (default C)\n"
    "  SHOP_LOCKS          the lock file shared by the stations (default SHOP.LCK)\n"
    "  SHOP_CONNECTION     this station's connection number, 0 to 255 (default 0)\n"
    "\n"
    "Examples:\n"
    "  indexkit --check /srv/shop/TICKETS.IDX\n"
    "  printf 'O\\\\C:TICKETS.IDX\\\\1\\nF\\\\1\\\\1\\nN\\\\1\\n' | indexkit\n"
    "      (open the ticket index in slot 1, then its first and second entry of key number 1)\n";

void PrintHelp() {
  std::fputs(kUsage, stdout);
  std::fputs(kCommands, stdout);
  for (const StatusWords& s : kStatuses) std::printf("  %3d  %s\n", s.status, s.words);
  std::fputs(kSettings, stdout);
}

// Writes to standard error, so that standard output carries nothing but results, and returns the
// exit status 2 for main to pass on.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "indexkit: %s\n%sTry 'indexkit --help'.\n", problem.c_str(), kUsage);
  return 2;
}

void Print(const shop::storage::KitResult& r) {
  // Both tabs are printed even when the slot is left on no entry, so a script can split each line
  // into the same three fields.
  std::printf("%d\t%u\t%s\n", r.status, r.record, r.positioned() ? r.keyText().c_str() : "");
}

// A host path is checked where it lies, as drive C there; a DOS name
// through the settings.
int Check(const shop::platform::Environment& env, const std::string& path) {
  // For example, /srv/shop/TICKETS.IDX becomes C:TICKETS.IDX with drive C at /srv/shop. A name
  // without a slash is taken as a DOS name, so a bare TICKETS.IDX is looked up through the user's
  // drive settings and not simply in the current directory.
  const size_t slash = path.rfind('/');
  // Declared at function level, not inside the if, because settings may point to it until the
  // check is over.
  shop::platform::MapEnvironment local;
  const shop::platform::Environment* settings = &env;
  std::string name = path;
  if (slash != std::string::npos) {
    // For a file in the root directory the part before the slash is empty, so "/" has to be given
    // explicitly.
    local.set("SHOP_DRIVE_C", slash == 0 ? "/" : path.substr(0, slash));
    local.set("SHOP_CURRENT_DRIVE", "C");
    settings = &local;
    name = "C:" + path.substr(slash + 1);
  }
  shop::platform::HostFileSystem files(*settings);
  std::vector<std::string> problems = shop::storage::CheckIndex(files, name);
  for (const std::string& p : problems) std::printf("%s: %s\n", path.c_str(), p.c_str());
  if (problems.empty()) std::printf("%s: sound\n", path.c_str());
  // 1 means that problems were found, which a script can tell from the 2 of a wrong command line.
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    PrintHelp();
    return 0;
  }
  if (first == "--version") {
    std::puts(kVersion);
    return 0;
  }
  shop::platform::ProcessEnvironment env;
  // Handled before the count test below, since this option takes a second argument. Like help and
  // version, it returns before the lock service is opened, so it takes no part in locking.
  if (first == "--check") return argc == 3 ? Check(env, argv[2]) : Usage("--check takes one index file");
  if (argc > 2) return Usage("one command at a time; quote it: indexkit 'S\\1\\2\\KEY'");
  // Only a double dash is refused. A single one may begin a command, because "-" sorts below "0"
  // and so can serve as the separator: -S-1-2-AB123 means S\1\2\AB123.
  if (first.rfind("--", 0) == 0) return Usage("unknown option " + first);
  std::unique_ptr<shop::platform::LockService> locks;
  shop::platform::Status s = shop::platform::OpenFileLockService(env, &locks);
  if (!s.ok()) {
    std::fprintf(stderr, "indexkit: %s\n", s.message().c_str());
    return 2;
  }
  shop::platform::HostFileSystem files(env);
  shop::Program program;
  // The program gets plain pointers and owns none of these; locks keeps ownership of the service.
  // The order of declaration matters: env, locks and files come before program, then network, then
  // kit, so each is destroyed only after those built on it.
  program.os.env = &env;
  program.os.files = &files;
  program.os.locks = locks.get();
  shop::storage::StationKitNetwork network(program);
  shop::storage::IndexKit kit(files, &network);
  if (argc == 2) {
    // The exit status is 0 whatever the command's own status, so a caller must read the first
    // field of the line. The kit lives only as long as this process, so a slot opened here is of
    // no use to a later run; commands that build on each other belong on standard input.
    Print(kit.command(argv[1]));
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    // Lines from a DOS text file end in CR LF and getline removes only the LF. The CR would
    // otherwise become part of the last field, for instance of a key text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line is passed on too and gets its own result, which keeps the replies in step with
    // the input lines.
    Print(kit.command(line));
    // Output to a pipe is normally held back in a buffer; without the flush, a program that sends
    // one command and waits for its reply could wait for ever.
    std::fflush(stdout);
  }
  return 0;
}
