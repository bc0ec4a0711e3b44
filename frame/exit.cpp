/*
 * Ends a run by throwing ProgramExit, so callers' destructors still run on the way out; only
 * RequireFile can return, when the file exists.
 */
#include "frame/exit.h"

#include "ui/screen.h"
#include "ui/video.h"

namespace shop::frame {

void ExitToMenu(Program& p) {
  ui::ShowMessageBar(p, kStandByMessage);
  platform::Chain* chain = p.os.chain;
  if (chain) {
    if (auto path = chain->find(p.shop.MenuProgram, platform::SearchFirst::CurrentDirectory)) {
      // Comes back only when the menu program could not be started.
      platform::Status started = chain->replace(*path, {p.shop.MenuProgram});
      // A failed start exits with 1, but having no chain or not finding the menu program exits
      // with 0.
      throw ProgramExit{started.ok() ? 0 : 1};
    }
  }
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

}  // namespace shop::frame
