#pragma once
// What a printer of a given type puts on paper for the bytes it receives:
// the printer language of the type interpreted into pages of character runs
// on a fixed grid (the pitch in force across, 6 lines to the inch down).
//
// Languages by printer type: 1, 2, 8, 9, 10 the common dot-matrix escape
// codes; 7 and 11 HP PCL; 4 and 5 the comma-separated escape codes of type 4;
// 3 and 6 the escape codes of type 6; any other type plain text only. In
// every language CR returns to the left margin, LF goes down a line and FF
// starts a new page, as does a line past the page length (66 lines until a
// code sets another). Bytes 128 to 255 are code page 437 characters. A code
// the language does not have is dropped and named once in unknownCodes().
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shop::print {

inline constexpr int kLinesPerInch = 6;
inline constexpr int kDefaultPageLines = 66;

// Characters in a row, all of one pitch and style.
struct PrintedRun {
  int line = 0;          // from 0 at the top of the page
  double x = 0;          // inches from the left margin to the first character
  double cell = 0.1;     // inches per character (twice the pitch's for double width)
  bool bold = false, underline = false, wide = false;
  std::u32string text;

  double end() const { return x + cell * static_cast<double>(text.size()); }
};

struct PrintedPage {
  int page_lines = kDefaultPageLines;  // the page length in force when the page ended
  std::vector<PrintedRun> runs;
};

// The printer's state while it prints: position, pitch and style.
struct PrintHead {
  int line = 0;
  double x = 0;
  double pitch = 10;      // characters per inch before condensing
  bool condensed = false;
  bool bold = false, underline = false, wide = false;
  int page_lines = kDefaultPageLines;

  double cell() const;
};

enum class PrinterLanguage { kPlain, kDotMatrix, kPcl, kType4, kType6 };

PrinterLanguage LanguageOfPrinterType(int printer_type);

// Takes a job's bytes in pieces of any size (a code may be split between
// two pieces) and hands each finished page to the sink; a page without a
// printed character (a sheet fed empty) is not handed on.
class PrinterInterpreter {
 public:
  using PageSink = std::function<void(const PrintedPage&)>;
  PrinterInterpreter(int printer_type, PageSink sink);

  void feed(std::string_view bytes);
  // The end of the job: the last page, and a code cut short named.
  void finish();

  // The codes dropped, each named once, in the order first met.
  const std::vector<std::string>& unknownCodes() const { return unknown_; }
  const PrintHead& head() const { return head_; }

 private:
  // The bytes the code at the start of rest takes: 0 when more bytes are
  // needed to tell. Applies what the code does.
  size_t takeCode(std::string_view rest);
  size_t takeEscape(std::string_view rest);
  size_t takeDotMatrixEscape(std::string_view rest);
  size_t takePclEscape(std::string_view rest);
  size_t takeType4Escape(std::string_view rest);
  size_t takeType6Escape(std::string_view rest);
  bool takeControl(uint8_t ch);
  void print(char32_t ch);
  void lineFeed();
  void endPage();
  void drop(std::string_view code);

  PrinterLanguage language_;
  PageSink sink_;
  PrintHead head_;
  PrintedPage page_;
  std::string pending_;  // a code not yet complete
  std::vector<std::string> unknown_;
};

// Every page of a whole job, for tests and tools.
struct InterpretedJob {
  std::vector<PrintedPage> pages;
  std::vector<std::string> unknown_codes;
};
InterpretedJob InterpretPrinterJob(std::string_view bytes, int printer_type);

// A code as text: ESC, then its characters; other control bytes as CHR(n).
std::string CodeName(std::string_view code);

}  // namespace shop::print
