#pragma once
// Reading rendered PDF pages back with the PDF tools (pdftotext, pdfinfo,
// pdftoppm), and the printed lines a report's bytes hold, for comparing the
// two page by page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "print/pdf_pages.h"
#include "print/print_render.h"
#include "tests/support/font_cache_leaks.h"
#include "tests/support/shell_run.h"
#include "ui/printer_state.h"

namespace shop::testing {

using PageLines = std::vector<std::vector<std::string>>;

inline std::string TempPath(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("shop-pdf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Renders a job's bytes into a PDF file; its unknown codes into unknown.
inline std::string RenderPdf(const std::string& bytes, int printer_type, const std::string& name,
                             std::vector<std::string>* unknown = nullptr,
                             const print::Paper& paper = print::LetterPaper()) {
  const std::string path = TempPath(name + ".pdf");
  std::string document;
  std::unique_ptr<print::PdfJob> job;
  EXPECT_TRUE(print::PdfJob::Open([&](std::string_view b) { return document.append(b), true; }, name, paper,
                                     printer_type, &job)
                  .ok());
  job->feed(bytes);
  EXPECT_TRUE(job->finish().ok());
  if (unknown) *unknown = job->unknownCodes();
  std::ofstream(path, std::ios::binary) << document;
  return path;
}

inline int PdfPageCount(const std::string& path) {
  std::smatch m;
  const std::string info = CommandOutput("pdfinfo '" + path + "'");
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

struct PdfWord {
  int page;
  double x_min, y_min, x_max, y_max;
  std::string text;
};

inline std::string XmlText(std::string text) {
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                           {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, ch] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), ch);
  return text;
}

// The words of pdftotext -bbox, page by page (from 0).
inline std::vector<PdfWord> PdfWords(const std::string& path) {
  std::vector<PdfWord> words;
  std::istringstream in(CommandOutput("pdftotext -bbox '" + path + "' -"));
  const std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">(.*)</word>");
  int page = -1;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line.find("<page ") != std::string::npos) ++page;
    if (std::regex_search(line, m, word))
      words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), XmlText(m[5])});
  }
  return words;
}

inline size_t Utf8Length(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// How each page of a job's bytes is drawn on the paper.
inline std::vector<print::PageGeometry> PageGeometries(const std::string& bytes, int printer_type,
                                                          const print::Paper& paper = print::LetterPaper()) {
  std::vector<print::PageGeometry> geometries;
  for (const print::PrintedPage& page : print::InterpretPrinterJob(bytes, printer_type).pages)
    geometries.push_back(print::GeometryOf(page, paper));
  return geometries;
}

// The pages' lines rebuilt from the words' boxes on each page's grid of the
// pitch and line spacing; a word off the grid by more than a tenth of a cell
// fails the test.
inline PageLines GridLines(const std::string& path, double pitch, const std::vector<print::PageGeometry>& geometry) {
  PageLines pages;
  const auto grid = [&](const PdfWord& w) { return geometry.at(static_cast<size_t>(w.page)); };
  const auto line_of = [&](const PdfWord& w) {
    return static_cast<size_t>(((w.y_min + w.y_max) / 2 - print::kTopMargin * 72) / (grid(w).line_height * 72));
  };
  std::vector<PdfWord> words = PdfWords(path);
  std::sort(words.begin(), words.end(), [&](const PdfWord& a, const PdfWord& b) {
    return std::tuple(a.page, line_of(a), a.x_min) < std::tuple(b.page, line_of(b), b.x_min);
  });
  for (const PdfWord& w : words) {
    if (static_cast<int>(pages.size()) <= w.page) pages.resize(static_cast<size_t>(w.page) + 1);
    const double cell = 72 * grid(w).x_scale / pitch;
    const double column = (w.x_min - print::kLeftMargin * 72) / cell;
    EXPECT_NEAR(column, std::round(column), 0.1) << w.text;
    const size_t line = line_of(w);
    auto& lines = pages[static_cast<size_t>(w.page)];
    if (lines.size() <= line) lines.resize(line + 1);
    std::string& text = lines[line];
    const auto at = static_cast<size_t>(std::lround(column));
    if (Utf8Length(text) < at) text += std::string(at - Utf8Length(text), ' ');
    text += w.text;
  }
  return pages;
}

// The text of pdftotext -layout, page by page, blanks runs cut to one and
// empty lines left out.
inline PageLines LayoutWords(const std::string& path) {
  PageLines pages(1);
  std::istringstream in(CommandOutput("pdftotext -layout '" + path + "' -"));
  for (std::string line; std::getline(in, line, '\n');) {
    for (size_t ff; (ff = line.find('\f')) != std::string::npos; line.erase(0, ff + 1)) pages.emplace_back();
    line = std::regex_replace(line, std::regex(" +"), " ");
    line = std::regex_replace(line, std::regex("^ | $"), "");
    if (!line.empty()) pages.back().push_back(line);
  }
  while (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

inline PageLines CollapsedBlanks(const PageLines& pages) {
  PageLines out;
  for (const auto& page : pages) {
    out.emplace_back();
    for (std::string line : page) {
      line = std::regex_replace(line, std::regex(" +"), " ");
      line = std::regex_replace(line, std::regex("^ | $"), "");
      if (!line.empty()) out.back().push_back(line);
    }
  }
  return out;
}

// The printed lines of a report's bytes: every code of the set taken out,
// pages at form feeds, lines at CR LF, code page 437 as UTF-8, blanks at
// the ends of lines and empty lines at the ends of pages cut, pages with
// nothing printed left out.
inline PageLines PrintedLines(std::string bytes, const ui::PrinterCodeSet& codes) {
  std::vector<std::string> all = {codes.page_short, codes.page_long,   codes.pitch_normal, codes.pitch_compressed,
                                  codes.wide_on,    codes.wide_off,    codes.bold_on,      codes.bold_off,
                                  codes.underline_on, codes.underline_off, codes.pitch_report, codes.pitch_reset};
  std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& code : all)
    if (!code.empty())
      for (size_t at; (at = bytes.find(code)) != std::string::npos;) bytes.erase(at, code.size());
  PageLines pages(1);
  std::string line;
  const auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    pages.back().push_back(line);
    line.clear();
  };
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') end_line();
    if (c == '\f') {
      end_line();
      pages.emplace_back();
    }
    if (c != '\n' && c != '\f') line += platform::Cp437ToUtf8(static_cast<uint8_t>(c));
  }
  end_line();
  PageLines printed;
  for (auto& page : pages) {
    while (!page.empty() && page.back().empty()) page.pop_back();
    if (!page.empty()) printed.push_back(page);
  }
  return printed;
}

// A report's bytes rendered as printer type N prints them hold every
// character of every printed line, page by page (pdftotext -layout).
inline void ExpectPdfHoldsEveryLine(const std::string& bytes, int printer_type, const ui::PrinterCodeSet& codes,
                                    const std::string& name) {
  if (CommandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "the PDF tools are not installed";
  const std::string pdf = RenderPdf(bytes, printer_type, name);
  EXPECT_EQ(LayoutWords(pdf), CollapsedBlanks(PrintedLines(bytes, codes))) << name;
}

// pdftoppm's gray image of one page at dpi.
struct GrayPage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  bool dark(int col, int row) const {
    return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)] < 128;
  }
};

inline GrayPage GrayImage(const std::string& pdf, int page, int dpi) {
  const std::string base = TempPath("ink");
  CommandOutput("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                std::to_string(page) + " -singlefile '" + pdf + "' '" + base + "'");
  std::ifstream in(base + ".pgm", std::ios::binary);
  std::string magic;
  GrayPage image;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// Dark pixels of a row of the page at dpi, from x0 to x1 inches, as a share
// of the span; the darkest of the rows about y.
inline double InkAlong(const std::string& pdf, int page, int dpi, double x0, double x1, double y) {
  const GrayPage image = GrayImage(pdf, page, dpi);
  double best = 0;
  const int centre = static_cast<int>(std::lround(y * dpi));
  for (int row = std::max(0, centre - 1); row <= std::min(image.height - 1, centre + 1); ++row) {
    int dark = 0, span = 0;
    for (int col = static_cast<int>(x0 * dpi) + 1; col < static_cast<int>(x1 * dpi) - 1 && col < image.width;
         ++col, ++span)
      dark += image.dark(col, row);
    if (span > 0) best = std::max(best, static_cast<double>(dark) / span);
  }
  return best;
}

// The least distance, in inches, from any dark pixel of the page to the
// paper's nearest edge; the page's size when nothing is drawn.
inline double InkFromEdges(const std::string& pdf, int page, int dpi) {
  const GrayPage image = GrayImage(pdf, page, dpi);
  int least = std::max(image.width, image.height);
  for (int row = 0; row < image.height; ++row)
    for (int col = 0; col < image.width; ++col)
      if (image.dark(col, row))
        least = std::min({least, col, row, image.width - 1 - col, image.height - 1 - row});
  return static_cast<double>(least) / dpi;
}

}  // namespace shop::testing
