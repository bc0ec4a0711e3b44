// Command texts, one per line, against a small index in memory files; the
// checker then reads whatever the commands left.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  shop::platform::MemoryFileSystem fs;
  shop::storage::IndexKit kit(fs, nullptr);
  for (const char* setup : {"C\\T.IDX\\8\\2\\A\\1", "I\\1\\AAA\\X1", "I\\1\\BBB\\X2", "I\\1\\AB\\X3",
                            "C\\N.IDX\\0\\1\\I\\2", "I\\2\\7", "I\\2\\300"})
    kit.command(setup);
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int commands = 0;
  while (start <= text.size() && commands++ < 2000) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    kit.command(text.substr(start, end - start));
    start = end + 1;
  }
  shop::storage::CheckIndex(fs, "T.IDX");
  shop::storage::CheckIndex(fs, "N.IDX");
  return 0;
}
