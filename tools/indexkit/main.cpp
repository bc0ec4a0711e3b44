// indexkit: a command shell for the index kit, for shop staff and support.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "storage/index_check.h"
#include "storage/index_kit.h"
#include "storage/kit_network.h"

namespace {

const char kHelp[] =
    "usage: indexkit                 run index kit commands read from standard input, one per line\n"
    "       indexkit COMMAND         run one command\n"
    "       indexkit --check FILE.IDX\n"
    "                                check an index (FILE.IDX and FILE.MAP) and list every problem;\n"
    "                                exit status 0 only when the index is sound\n"
    "       indexkit --help          show this text\n"
    "\n"
    "Each command prints one line: status, record number and key, separated by tabs. The key is\n"
    "the current entry's key text without its zero fill after a command that left the kit on an\n"
    "entry (statuses 0, 12, 13, 15), empty otherwise. Fields are separated by \"\\\", or by the\n"
    "first character when it is below \"0\" (\"/S/1/2/KEY\").\n"
    "\n"
    "Commands: Y mode; C name\\keylength\\keys\\A|I\\slot; O name\\slot; K slot; I|B slot\\keys...;\n"
    "Q slot; D record\\Y|N\\slot\\keys...; R key\\record\\slot\\old\\new; 1|2 key\\record\\slot\\text;\n"
    "S|G key\\slot\\text; F|L key\\slot; N|P slot; A|E key\\record\\slot\\text; T|U|H|M|J|W|Z slot; X.\n"
    "The kit starts in lock mode 0 (nothing shared); Y\\2 and Y\\3 take the index's network lock\n"
    "for each command, waiting or refusing (status 144).\n"
    "\n"
    "Settings:\n"
    "  SHOP_DRIVE_x        host directory of DOS drive x (default: the current directory)\n"
    "  SHOP_CURRENT_DRIVE  the current DOS drive letter (default C)\n"
    "  SHOP_LOCKS          the lock file shared by the stations (default SHOP.LCK)\n"
    "  SHOP_CONNECTION     this station's connection number, 0 to 255 (default 0)\n";

void Print(const shop::storage::KitResult& r) {
  std::printf("%d\t%u\t%s\n", r.status, r.record, r.positioned() ? r.keyText().c_str() : "");
}

int Check(shop::platform::FileSystem& files, const std::string& name) {
  std::vector<std::string> problems = shop::storage::CheckIndex(files, name);
  for (const std::string& p : problems) std::printf("%s: %s\n", name.c_str(), p.c_str());
  if (problems.empty()) std::printf("%s: sound\n", name.c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  shop::platform::ProcessEnvironment env;
  shop::platform::HostFileSystem files(env);
  if (argc == 3 && !std::strcmp(argv[1], "--check")) return Check(files, argv[2]);
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] == '-')) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  std::unique_ptr<shop::platform::LockService> locks;
  shop::platform::Status s = shop::platform::OpenFileLockService(env, &locks);
  if (!s.ok()) {
    std::fprintf(stderr, "indexkit: %s\n", s.message().c_str());
    return 2;
  }
  shop::Program program;
  program.os.env = &env;
  program.os.files = &files;
  program.os.locks = locks.get();
  shop::storage::StationKitNetwork network(program);
  shop::storage::IndexKit kit(files, &network);
  if (argc == 2) {
    Print(kit.command(argv[1]));
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Print(kit.command(line));
    std::fflush(stdout);
  }
  return 0;
}
