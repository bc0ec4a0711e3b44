#pragma once
// The names of the suite's data files by logical file number, from the file
// directory read at start-up (ShopState::FileDirectory). Results go to
// Program::files.
#include <cstdint>
#include <string>

#include "frame/context.h"

namespace shop::frame {

inline constexpr int16_t kFirstLogicalFile = 1;
inline constexpr int16_t kLastLogicalFile = 20;

// Sets DataFileName, IndexFileName, MapFileName, KeyField and RecordLength
// from directory entry n. A number outside 1 to 20 gives empty names and
// record length 0; so does a negative record length.
void FileParams(FrameContext& p, int16_t n);

// FileParams(n), then data, index and map are the three names with "T" after
// the drive and colon ("C:CUSTOMER.DAT" gives "C:TCUSTOMER.DAT"). An empty
// name (a file without index) stays empty.
void TempFileNames(FrameContext& p, int16_t n, std::string& data, std::string& index, std::string& map);

}  // namespace shop::frame
