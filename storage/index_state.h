#pragma once
// Keyed index access state: the variables the programs share with the index
// layer, the kit it drives, and the data files open by file number.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "storage/index_kit.h"

namespace shop::storage {

class LockBatch;

// File numbers 1 to 20; index slot n of the kit belongs to data file n.
inline constexpr int16_t kFirstFileNumber = 1;
inline constexpr int16_t kLastFileNumber = 20;

// The kit's one command entry as the index layer drives it: an IndexKit in a
// program run, a scripted stand-in in a test.
using KitCommandEntry = std::function<KitResult(const std::string& text)>;

// A data file open as a random-access file of fixed-length records; record r
// lies at (r - 1) x record_length.
struct RandomFile {
  std::unique_ptr<platform::File> file;  // null: the number is not in use
  int16_t record_length = 0;
  bool isOpen() const { return file != nullptr; }
};

struct IndexState {
  std::string IndexCommandText;  // the command last sent to the kit
  int16_t IndexStatus = 0;       // status of the last command; 0 = done
  int16_t IndexRecordNumber = 0;  // 1 to 32766 after a positioning command
  std::string IndexKeyNumber;    // decimal key number for searches and walks
  std::string IndexKeyValue;     // the key text GetIndexKey read

  // The entry bytes of the kit's current entry after the last command (key
  // text with its zero fill, then the record number), empty when the command
  // left no position: what GetIndexKey reads.
  std::string current_entry;
  // The host's failure behind the last command's status (file and reason).
  platform::Status IndexCause;

  // Where commands go; when unset, the first command starts `kit` over the
  // program's files and routes to it.
  KitCommandEntry kit_entry;
  std::unique_ptr<KitNetwork> kit_network;
  std::unique_ptr<IndexKit> kit;
  // The batch of a report's walk, while one is made (see LockBatch).
  LockBatch* batch = nullptr;

  // Data files by file number (entry 0 unused).
  std::array<RandomFile, kLastFileNumber + 1> DataFiles;
  // Why the last OpenRandomFile could not open its file; Ok after one that could.
  platform::Status open_failure;
};

}  // namespace shop::storage
