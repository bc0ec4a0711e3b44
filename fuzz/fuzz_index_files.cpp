// Damaged index files: the input is a map file (its length in the first two
// bytes) and a node file; the kit opens them and runs a series of commands,
// then the checker reads them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t map_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  shop::platform::MemoryFileSystem fs;
  fs.bytes("C:T.MAP").assign(data + 2, data + 2 + map_size);
  fs.bytes("C:T.IDX").assign(data + 2 + map_size, data + size);
  shop::storage::CheckIndex(fs, "T.IDX");
  shop::storage::IndexKit kit(fs, nullptr);
  if (kit.command("O\\T.IDX\\1").status != 0) return 0;
  int key_count = map_size > 12 ? data[2 + 12] : 0;
  std::string keys;
  for (int k = 0; k < key_count; ++k) keys += "\\Q" + std::to_string(k);
  const std::string commands[] = {
      "F\\1\\1", "N\\1", "N\\1", "N\\1", "L\\1\\1", "P\\1", "P\\1", "S\\1\\1\\M", "G\\1\\1\\A",
      "A\\1\\5\\1\\M", "E\\1\\5\\1\\M", "Q\\1", "I\\1" + keys, "B\\1" + keys, "I\\1" + keys,
      "D\\1\\Y\\1" + keys, "D\\2\\N\\1" + keys, "R\\1\\3\\1\\Q0\\Z", "1\\1\\4\\1\\Q0", "2\\1\\4\\1\\Q0",
      "Y\\1", "F\\1\\1", "N\\1", "I\\1" + keys, "W\\1", "Z\\1", "L\\1\\1", "P\\1", "J\\1", "K\\1"};
  for (const std::string& c : commands) kit.command(c);
  shop::storage::CheckIndex(fs, "T.IDX");
  return 0;
}
