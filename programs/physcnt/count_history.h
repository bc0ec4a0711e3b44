#pragma once
// The kept counts: option 5 moves the physical file of a finished count into
// the folder "counts" of the shop directory, named after the station's clock
// ("TPhyscal-YYYYMMDD-HHMM.INV", then "-2", "-3" ... for more counts of the
// same minute), and its figures go as a row of counts/counts.csv:
//
//   date,time,station,lines,counted,missing,missing value,not on file,file
//   2027-01-01,05:30:12,2,23,19,4,37.50,1,TPhyscal-20270101-0530.INV
//
// The row is written first and the file moved after it in one rename, so a
// station killed between the two leaves a row whose file is not in the
// folder: that row stands for no kept count and is left out (the physical
// file is still in its place). A name once in a row is never used again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "values/decimal.h"

namespace shop::physcnt {

inline constexpr const char* kCountsFolder = "counts";
inline constexpr const char* kCountsTable = "counts.csv";
inline constexpr const char* kCountsHeader =
    "date,time,station,lines,counted,missing,missing value,not on file,file";

struct KeptCount {
  std::string date;  // YYYY-MM-DD, the station's clock
  std::string time;  // HH:MM:SS
  int32_t station = 0;
  int32_t lines = 0;
  int32_t counted = 0;
  int32_t missing = 0;
  values::Decimal missing_value;
  int32_t not_on_file = 0;
  std::string file;  // its name in the folder
};

struct KeptCounts {
  std::vector<KeptCount> counts;  // newest first
  // What cannot stand for a kept count, each naming its place and cause: a
  // damaged row, a kept file without a row, anything else in the folder.
  std::vector<std::string> damage;
  // Rows whose file is not in the folder (a keeping cut short), left out.
  std::vector<std::string> left_out;
};

// The kept counts as the folder holds them; a missing folder holds none.
// Never fails: what cannot be read is named in damage.
KeptCounts ReadKeptCounts(platform::FileSystem& files);

// The row of a count, without its line end.
std::string KeptCountRow(const KeptCount& count);

// Whether a name in the folder is a kept physical file's.
bool IsKeptCountName(const std::string& name);

// The name for a count kept at date "mm-dd-yyyy" and time "hh:mm:ss" that no
// file of the folder and no row of the table has: TPhyscal-YYYYMMDD-HHMM.INV
// or, when that is taken, the same with -2, -3 ... before ".INV".
std::string FreeKeptCountName(platform::FileSystem& files, const std::string& dos_date, const std::string& dos_time);

// Adds the count's row at the end of the table (made, with its header,
// when missing), in one write, through to the disk. The folder must exist.
platform::Status AppendKeptCountRow(platform::FileSystem& files, const KeptCount& count);

}  // namespace shop::physcnt
