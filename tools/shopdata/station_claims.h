#pragma once
// The claims a tool holds while it must be alone with a shop's files:
// every station's presence (so that none is running a program of the suite
// in the shop) and the file-server claims on the files it changes.
#include <string>
#include <vector>

#include "storage/index_format.h"
#include "tools/shopdata/shop_tool.h"

namespace shop::tools {

class StationClaims {
 public:
  // what: the command, for the refusal ("reindex").
  StationClaims(ShopTool& tool, std::string what) : p_(tool.program()), what_(std::move(what)) {}
  ~StationClaims();
  StationClaims(const StationClaims&) = delete;
  StationClaims& operator=(const StationClaims&) = delete;

  // The shop-wide claim a rebuild holds, which programs starting meanwhile
  // honour; a ToolError when another rebuild holds it.
  void takeReindexClaim();
  // A ToolError naming the connections that run a program in the shop.
  void takeStations();
  // A ToolError when another station holds one of the files.
  void takeFiles(const std::vector<std::string>& names);
  // Waits for the index's network lock, which a station's kit holds for one
  // command at a time, and keeps it.
  void takeIndex(const storage::format::IndexNames& names);

 private:
  Program& p_;
  std::string what_;
  std::vector<std::string> held_;
};

// A line for each station running a program in the shop: its connection,
// Unix user, program, since when, and the file it holds for the others.
std::string StationsRunning(ShopTool& tool);

}  // namespace shop::tools
