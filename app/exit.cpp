#include "app/exit.h"

#include "ui/screen.h"
#include "ui/video.h"

namespace shop::app {

bool ChainTo(Program& p, const std::string& program, platform::SearchFirst first) {
  platform::Chain* chain = p.os.chain;
  std::optional<std::string> path = chain ? chain->find(program, first) : std::nullopt;
  if (!path) return false;
  // Comes back only when the program could not be started (or from a
  // stand-in, which records the call).
  platform::Status started = chain->replace(*path, {program});
  throw ProgramExit{started.ok() ? 0 : 1};
}

void ExitToMenu(Program& p) {
  ui::ShowMessageBar(p, kStandByMessage);
  ChainTo(p, p.shop.MenuProgram, platform::SearchFirst::CurrentDirectory);
  throw ProgramExit{0};
}

void RequireFile(Program& p, const std::string& name) {
  if (!p.os.files->exists(name)) EndWithMessage(p, "File " + name + " Not Found");
}

void EndWithMessage(Program& p, const std::string& message) {
  ui::ClearToEnd(p, 1, 1);
  ui::PrintAt(p, 10, 10, message);
  throw ProgramExit{1};
}

}  // namespace shop::app
