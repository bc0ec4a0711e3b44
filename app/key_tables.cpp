/*
 * Reads the tables first and releases the file name last; number is ignored.
 */
#include "app/key_tables.h"

#include "app/setup_files.h"
#include "ui/key_tables.h"

namespace shop::app {

void LoadKeyTables(Program& p, const std::string& file, int16_t /*number*/) {
  ui::ReadKeyTables(p, file);
  ReleaseFile(p, file);
}

}  // namespace shop::app
