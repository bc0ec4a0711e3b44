#pragma once
// The shop data tool: one program run on a shop directory, with the
// library's record modules, kit and set-up readers doing every read and
// write. Every drive letter not set by SHOP_DRIVE_<x> stands for the
// directory; screens the library shows go to a virtual console, whose text
// the tool reports.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"

namespace shop::tools {

// A failure the tool reports and exits on.
struct ToolError {
  std::string message;
};

class ShopTool {
 public:
  ShopTool(const platform::Environment& process_env, const std::string& dir);

  Program& program() { return p_; }
  platform::FileSystem& files() { return files_; }
  const std::string& dir() const { return dir_; }

  // Runs a library step. An error screen it shows (an index error) becomes
  // the returned text; a program end it causes becomes a ToolError.
  std::string guarded(const std::function<void()>& step);
  // The text the virtual screen shows, row by row, blank rows left out.
  std::string screenText() const;

 private:
  std::string dir_;
  platform::MapEnvironment env_;
  platform::HostFileSystem files_;
  platform::SystemClock clock_;
  platform::VirtualConsole console_;
  Program p_;
};

struct ShopOptions {
  int stations = 20;
  int tickets = 200;
  int customers = 50;
  uint32_t seed = 1;
};

// Writes an empty shop: set-up files, parameter file, operator list, empty
// data files and their indexes. Makes the directory of drive C (the shop
// directory unless SHOP_DRIVE_C says otherwise) with its parents when it is
// missing; refuses a directory that holds Kr1.Mas.
void CreateShop(ShopTool& tool, const ShopOptions& options);
// CreateShop, then demo customers and tickets.
void CreateDemoShop(ShopTool& tool, const ShopOptions& options);
// Every problem found, in words; empty when the shop is sound. Prints a line
// per index checked to out.
std::vector<std::string> CheckShop(ShopTool& tool, std::string& out);
// The live records of "tickets" or "customers" as CSV with a header line.
std::string DumpRecords(ShopTool& tool, const std::string& which);

// Shared by the commands: the records an index has issued and not freed.
struct IssuedRecords {
  uint32_t highest = 0;
  std::vector<bool> live;  // index r: record r is live
  std::vector<std::string> problems;
};
IssuedRecords ReadIssuedRecords(ShopTool& tool, const std::string& map_file);

// Opens the indexed file of logical file `logical` through its record
// module; false (with a message in error) when it cannot be opened.
bool OpenRecordFile(ShopTool& tool, int16_t logical, std::string& error);
void CloseRecordFile(ShopTool& tool, int16_t logical);

}  // namespace shop::tools
