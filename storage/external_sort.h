#pragma once
// The external sort: one call with a command text reads a file of
// fixed-length records, keeps those that pass the conditions, sorts them by
// the keys and writes the record numbers of the kept records, in sorted
// order, to an output file of 2-byte little-endian numbers.
//
// Command text: fields separated by "\" (a first character below "0" is the
// separator instead and is skipped):
//
//   #   FIELD              FORM
//   1   function           "7" (select, sort, write record numbers)
//   2   work tag           one letter or digit, the second character of the work files' names
//   3   temporary drive    "0" (current drive) or a letter
//   4   memory limit       K bytes, 0 = the kit's own limit
//   5   input file         [drive:]name[.ext], name up to 8, ext up to 3
//   6   output file        the same form; replaced
//   7   skip count         0 to 255 records left out at the start
//   8   record length      1 to 32767 bytes
//   9   ask for work disk  "Y" or "N" (there is no disk to change: never asked)
//   10  ask for out disk   "Y" or "N" (likewise)
//   11  work drive         "0" or a letter
//   12  keys               up to 10 of: position (1 to 8192), length (1 to 255),
//                          order "A"/"D", type "A" (bytes) or "I" (16-bit
//                          little-endian integer, length 2); then "0"
//   13  condition mode     "Y" or "N"
//   14  conditions         up to 3 of: "R" (keep when true) or "D" (drop when
//                          true), position, length, type, "L"/"E"/"G", value
//                          (for "I" a signed decimal); then "0"
//
// Record numbers count from 1 in file order, skipped and dropped records
// included; records whose keys are all equal keep their file order. A record
// cut short at the end of the file reads as zero beyond its end.
//
// Inputs that fit the memory limit are sorted in memory; a larger one is
// sorted in runs on the work drive ("U" + tag + "WRKF00.$$$" and
// "...WRKF01.$$$") and merged, so no input size makes the sort fail for want
// of memory. The work files are removed when the sort ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/context.h"

namespace shop::storage {

// Status of ExternalSort and ParseSortCommand. 1 to 14: the command field
// (numbered as above) that does not follow the grammar.
inline constexpr int16_t kSortDone = 0;
inline constexpr int16_t kSortTextAfterEnd = 15;  // fields after the conditions' end
inline constexpr int16_t kSortUnsupported = 16;   // a function, key type or condition mode this kit does not do
inline constexpr int16_t kSortInputMissing = 20;
inline constexpr int16_t kSortInputUnreadable = 21;
inline constexpr int16_t kSortWorkFileFailed = 22;  // a work file cannot be written or read back (disk full)
inline constexpr int16_t kSortOutputFailed = 23;    // the output file cannot be written (disk full)
inline constexpr int16_t kSortOutOfMemory = 24;

inline constexpr size_t kMaxSortKeys = 10;
inline constexpr size_t kMaxSortConditions = 3;

struct SortKey {
  int position = 1;  // 1-based byte position in the record
  int length = 1;
  bool descending = false;
  char type = 'A';  // 'A' bytes, 'I' 16-bit little-endian integer
};

struct SortCondition {
  bool drop = false;  // "D": drop the record when the test holds; "R": keep it only then
  int position = 1;
  int length = 1;
  char type = 'A';
  char comparison = 'E';  // 'L' less, 'E' equal, 'G' greater: record field against value
  std::string text;       // type 'A': the value, blank-padded to length
  int16_t number = 0;     // type 'I'
};

struct SortCommand {
  char work_tag = '1';
  char temp_drive = '0';  // '0': the current drive
  uint32_t memory_limit_k = 0;
  std::string input;
  std::string output;
  int skip = 0;
  int record_length = 1;
  bool ask_work_disk = false;
  bool ask_output_disk = false;
  char work_drive = '0';
  std::vector<SortKey> keys;
  bool condition_mode = false;  // "Y"
  std::vector<SortCondition> conditions;
};

struct SortParse {
  int16_t status = kSortDone;
  SortCommand command;  // as parsed when status is kSortDone
};

// The command text read by the grammar above. A key or condition that does
// not lie inside the record is malformed (field 12 or 14). Function codes
// other than "7", the key types "H", "S" and "D", and condition mode "Y" with
// more than one condition are kSortUnsupported.
SortParse ParseSortCommand(std::string_view text);

// The work tag of a station: its number as one base-36 digit (1 to 9, then A
// for 10 ... K for 20, up to Z for 35); outside 0 to 35 the decimal digits,
// which the sort refuses.
std::string SortWorkTag(int station);

// Runs the command and returns kSortDone or the error number; count: the
// records written, as an unsigned 16-bit number (a count above 32767 reads
// negative; add 65536). On any error count is 0; an error after the command
// is read leaves no output file (a malformed command touches no file).
[[nodiscard]] int16_t ExternalSort(StorageContext& p, const std::string& command, int16_t& count);

}  // namespace shop::storage
