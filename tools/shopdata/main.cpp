// shopdata: creates, checks and dumps the data of a shop directory.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/shopdata/shop_tool.h"

namespace {

using shop::tools::ShopOptions;
using shop::tools::ShopTool;
using shop::tools::ToolError;

constexpr const char* kVersion = "shopdata 1.0.0";

constexpr const char* kUsage =
    "Usage: shopdata COMMAND DIR [OPTIONS]\n"
    "Create, check and dump the data of a shop directory. new and demo make\n"
    "DIR (and its parents) when it does not exist, and refuse a DIR that\n"
    "already holds a shop.\n"
    "\n"
    "Commands:\n"
    "  new DIR [--stations N]      an empty shop: set-up files, parameters,\n"
    "                              operator list, empty ticket and customer files\n"
    "  demo DIR [--tickets N] [--customers M] [--seed S] [--stations N]\n"
    "                              a demo shop with customers and tickets of every age\n"
    "                              (defaults: 200 tickets, 50 customers, seed 1,\n"
    "                              20 stations); dates count back from the DOS\n"
    "                              clock (SHOP_CLOCK)\n"
    "  check DIR                   checks the set-up files, every index and every\n"
    "                              record's keys; exit status 0 only when all is sound\n"
    "  dump DIR tickets|customers  the live records as CSV with a header line\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n";

int Usage(const std::string& problem) {
  std::cerr << "shopdata: " << problem << "\n" << "Try 'shopdata --help'.\n";
  return 2;
}

bool ParseCount(const std::string& text, long low, long high, long* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end && *out >= low && *out <= high;
}

// Reads the options after DIR; false with a message on a bad one.
bool ParseOptions(const std::vector<std::string>& args, size_t from, bool demo, ShopOptions* options,
                  std::string* problem) {
  for (size_t i = from; i < args.size(); i += 2) {
    const std::string& name = args[i];
    long value = 0;
    if (i + 1 >= args.size()) {
      *problem = name + " needs a value";
      return false;
    }
    const std::string& text = args[i + 1];
    if (name == "--stations" && ParseCount(text, 1, 20, &value)) {
      options->stations = static_cast<int>(value);
    } else if (demo && name == "--tickets" && ParseCount(text, 0, 32765, &value)) {
      options->tickets = static_cast<int>(value);
    } else if (demo && name == "--customers" && ParseCount(text, 1, 32765, &value)) {
      options->customers = static_cast<int>(value);
    } else if (demo && name == "--seed" && ParseCount(text, 0, 4294967295L, &value)) {
      options->seed = static_cast<uint32_t>(value);
    } else {
      *problem = "bad option " + name + " " + text;
      return false;
    }
  }
  return true;
}

int Check(ShopTool& tool) {
  std::string summary;
  const std::vector<std::string> problems = shop::tools::CheckShop(tool, summary);
  std::cout << summary;
  for (const std::string& problem : problems) std::cout << "problem: " << problem << "\n";
  if (problems.empty()) {
    std::cout << tool.dir() << ": sound\n";
    return 0;
  }
  std::cout << tool.dir() << ": " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << "\n";
  return 1;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command given");
  const std::string& command = args[0];
  if (command == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << kVersion << "\n";
    return 0;
  }
  if (args.size() < 2) return Usage(command + " needs a shop directory");
  shop::platform::ProcessEnvironment env;
  ShopTool tool(env, args[1]);
  if (command == "new" || command == "demo") {
    ShopOptions options;
    std::string problem;
    if (!ParseOptions(args, 2, command == "demo", &options, &problem)) return Usage(problem);
    if (command == "new") {
      shop::tools::CreateShop(tool, options);
    } else {
      shop::tools::CreateDemoShop(tool, options);
    }
    return 0;
  }
  if (command == "check") return args.size() == 2 ? Check(tool) : Usage("check takes only a directory");
  if (command == "dump") {
    if (args.size() != 3) return Usage("dump takes a directory and tickets or customers");
    std::cout << shop::tools::DumpRecords(tool, args[2]);
    return 0;
  }
  return Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ToolError& e) {
    std::cerr << "shopdata: " << e.message << "\n";
  } catch (const shop::platform::ClockSettingError& e) {
    std::cerr << "shopdata: " << e.what() << "\n";
  } catch (const shop::ProgramExit&) {
    std::cerr << "shopdata: the library ended the run\n";
  }
  return 1;
}
