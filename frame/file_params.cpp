/*
 * Turns a directory entry into file names held in the shared FileParamState. TempFileNames first
 * refills that state for its number, then derives its three names from it, so the plain names stay
 * there afterwards.
 */
#include "frame/file_params.h"

#include <algorithm>

#include "values/decimal_text.h"

namespace shop::frame {

namespace {

// Directory entry fields.
constexpr size_t kDataDrive = 1;
constexpr size_t kIndexDrive = 2;
constexpr size_t kRecordLength = 4;
constexpr size_t kFileName = 5;
constexpr size_t kIndexed = 6;

// Keeps the name up to and including its first dot: drive D and CUSTOMER.DAT give D:CUSTOMER.IDX.
std::string IndexName(const std::string& drive, const std::string& file_name, const char* extension) {
  size_t dot = file_name.find('.');
  return drive + ":" + file_name.substr(0, dot == std::string::npos ? 0 : dot + 1) + extension;
}

std::string TempName(const std::string& name) {
  if (name.empty()) return name;
  // The min keeps substr from throwing on a one-character name.
  return name.substr(0, 2) + "T" + name.substr(std::min<size_t>(2, name.size()));
}

}  // namespace

void FileParams(FrameContext& p, int16_t n) {
  FileParamState& r = p.files;
  // Cleared before the range check, so a bad number or an entry without index leaves nothing from
  // the call before.
  r = FileParamState{};
  if (n < kFirstLogicalFile || n > kLastLogicalFile) return;
  const auto& entry = p.shop.FileDirectory[static_cast<size_t>(n)];
  r.RecordLength = std::max<int16_t>(0, values::NumericValue(entry[kRecordLength]).toInt16());
  r.DataFileName = entry[kDataDrive] + ":" + entry[kFileName];
  if (values::NumericValue(entry[kIndexed]) >= values::Decimal(1)) {
    r.KeyField = entry[kIndexed];
    r.IndexFileName = IndexName(entry[kIndexDrive], entry[kFileName], "IDX");
    r.MapFileName = IndexName(entry[kIndexDrive], entry[kFileName], "MAP");
  }
}

void TempFileNames(FrameContext& p, int16_t n, std::string& data, std::string& index, std::string& map) {
  FileParams(p, n);
  data = TempName(p.files.DataFileName);
  index = TempName(p.files.IndexFileName);
  map = TempName(p.files.MapFileName);
}

}  // namespace shop::frame
