#pragma once
// A demo shop for the end-to-end tests: the racked tickets that the shop
// data tool's dump lists, and the files a run leaves.
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/csv_rows.h"
#include "tests/support/shell_run.h"

namespace shop::e2e {

using testing::CommandOutput;

// The whole file; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) { return testing::ReadBytes(path); }

// The fields of one CSV line, quotes removed.
using shop::testing::CsvCells;

struct DemoTicket {
  std::string ticket;      // digits, no blanks
  std::string department;  // as typed: the code + 1
  std::string location;    // without blanks
};

// The tickets of a ticket dump that have a location.
inline std::vector<DemoTicket> RackedTickets(const std::string& csv) {
  std::vector<DemoTicket> tickets;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = CsvCells(line);
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    if (f.size() > 12 && !trim(f[12]).empty()) {
      tickets.push_back({trim(f[3]), std::to_string(std::stoi(f[5]) + 1), trim(f[12])});
    }
  }
  return tickets;
}

// Makes a demo shop in a fresh dir, on the clock given; its racked tickets,
// or nullopt when the shop data tool failed.
inline std::optional<std::vector<DemoTicket>> MakeDemoShop(const std::filesystem::path& dir, const std::string& clock) {
  std::filesystem::remove_all(dir);
  const std::string shopdata = ShellQuote(BinDir() + "/shopdata");
  const std::string made = "SHOP_CLOCK=" + ShellQuote(clock) + " " + shopdata + " demo " + ShellQuote(dir.string());
  if (std::system((made + " > /dev/null").c_str()) != 0) return std::nullopt;
  return RackedTickets(CommandOutput(shopdata + " dump " + ShellQuote(dir.string()) + " tickets"));
}

}  // namespace shop::e2e
