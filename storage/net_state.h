#pragma once
// The network layer's per-program state: the station's logs on the file
// server and the control blocks of the files open by number. The locks
// themselves live in the server (Platform::locks), never copied here.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/status.h"

namespace shop::storage {

struct NetState {
  // Logical-record names logged by LogRecord or LogNamedRecord, in the order
  // logged, each once; a name stays, locked or not, until it is cleared.
  std::vector<std::string> logged_records;
  // Files logged for the file sets, as the server knows them: the drive
  // letter and the 11 name bytes of their control block.
  std::vector<std::string> logged_files;
  // File number -> the FcbName ("C:KR1     .MAS") the file was opened under;
  // the routines that take a file number build their names from it.
  std::map<int16_t, std::string> open_files;
  // Why the last call that set its status to 1 failed on the server (an I/O
  // error or a lost lock; empty for a plain refusal).
  platform::Status last_failure;
};

}  // namespace shop::storage
