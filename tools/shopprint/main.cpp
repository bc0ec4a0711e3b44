// shopprint: renders a captured printer file (the bytes a report sent, such
// as LPT1.PRN) to PDF pages as a printer of the given type prints them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "print/pdf_sink.h"

namespace {

constexpr const char* kUsage =
    "usage: shopprint FILE --type N -o OUT.pdf\n"
    "  Renders the printer file FILE as printer type N (1 to 14, the station's\n"
    "  first station code) prints it, one PDF page a printed page. The paper is\n"
    "  US Letter, or A4 with SHOP_PAPER=a4. Codes the type does not have are\n"
    "  dropped and named on standard error.\n";
constexpr const char* kVersion = "shopprint 1.0";

// A type of -1 means none was given; ParseArguments accepts nothing below 0, so the mark cannot
// clash with a typed value.
struct Arguments {
  std::string input, output;
  int type = -1;
};

// Nothing on success, else the message of what is wrong.
std::string ParseArguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that comes last has no value, matches neither option branch and is refused as an
    // unexpected argument.
    const bool has_value = i + 1 < argc;
    if ((arg == "--type" || arg == "-t") && has_value) {
      const std::string value = argv[++i];
      char* end = nullptr;
      const long type = std::strtol(value.c_str(), &end, 10);
      // The whole value must be a number: "12x" stops at the x and is refused, as are "" and
      // "100". The upper bound also keeps the cast to int exact.
      if (value.empty() || *end != '\0' || type < 0 || type > 99) return "--type " + value + ": not a printer type";
      args.type = static_cast<int>(type);
    } else if (arg == "-o" && has_value) {
      args.output = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && args.input.empty()) {
      // A second file name finds input already set and falls to the refusal below, as does
      // anything else starting with "-".
      args.input = arg;
    } else {
      return "unexpected argument " + arg;
    }
  }
  // Checked after the loop, so the arguments may come in any order; the first one lacking is
  // reported.
  if (args.input.empty()) return "no printer file given";
  if (args.type < 0) return "no printer type given (--type N)";
  if (args.output.empty()) return "no output file given (-o OUT.pdf)";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Honoured only as the sole argument; next to others, "--help" is an unexpected argument.
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::puts(kVersion);
    return 0;
  }
  Arguments args;
  if (std::string error = ParseArguments(argc, argv, args); !error.empty()) {
    std::fprintf(stderr, "shopprint: %s\n%s", error.c_str(), kUsage);
    // Exit code 2 stands for bad arguments or a bad paper setting, 1 for a rendering that failed.
    return 2;
  }
  shop::platform::ProcessEnvironment env;
  shop::print::Paper paper;
  if (shop::platform::Status s = shop::print::PaperSetting(env, &paper); !s.ok()) {
    std::fprintf(stderr, "shopprint: %s\n", s.message().c_str());
    return 2;
  }
  std::vector<std::string> unknown;
  int pages = 0;
  const shop::platform::Status s =
      shop::print::RenderPrinterFile(args.input, args.type, paper, args.output, &unknown, &pages);
  // Printed before the status is looked at, so dropped codes are named even when rendering failed.
  // They do not change the exit code.
  for (const std::string& code : unknown)
    std::fprintf(stderr, "shopprint: printer type %d has no code %s; dropped\n", args.type, code.c_str());
  if (!s.ok()) {
    std::fprintf(stderr, "shopprint: %s\n", s.message().c_str());
    return 1;
  }
  std::printf("%s: %d page%s\n", args.output.c_str(), pages, pages == 1 ? "" : "s");
  return 0;
}
