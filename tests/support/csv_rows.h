#pragma once
// A report's CSV file read back: a row of cells per line, quotes taken off
// ("" inside quotes is one quote); and the printed texts its rows are
// compared with.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace shop::testing {

using CsvTable = std::vector<std::vector<std::string>>;

inline std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

inline CsvTable CsvRows(const std::string& text) {
  CsvTable rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(CsvCells(line));
  }
  return rows;
}

// count characters of a printed line from column from (0 the first), blanks cut.
inline std::string Cut(const std::string& line, size_t from, size_t count) {
  return from >= line.size() ? "" : text::TrimBlanks(line.substr(from, count));
}

// The figure printed after label, without "$" and commas.
inline std::string PrintedFigure(const std::string& bytes, const std::string& label) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(bytes, m, std::regex(label + R"( *\$?([\d,.]+))"))) << label;
  return std::regex_replace(m[1].str(), std::regex(","), "");
}

// A printed MM/DD/YY as YYYY-MM-DD (80 to 99 the 1900s, else the 2000s);
// empty for a blank date or 00/00/00.
inline std::string IsoOfPrinted(const std::string& date) {
  if (date.find_first_not_of(" 0/") == std::string::npos) return "";
  const std::string yy = date.substr(6, 2);
  return (yy >= "80" ? "19" : "20") + yy + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
}

}  // namespace shop::testing
