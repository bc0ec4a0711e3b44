#pragma once
// Results of FileParams, overwritten by every call.
#include <cstdint>
#include <string>

namespace shop::frame {

struct FileParamState {
  std::string DataFileName;   // drive:NAME.EXT
  std::string IndexFileName;  // index drive:NAME.IDX, empty without index
  std::string MapFileName;    // index drive:NAME.MAP, empty without index
  std::string KeyField;       // the indexed field of the entry, empty without index
  int16_t RecordLength = 0;   // 0 when the entry is not in use
};

}  // namespace shop::frame
