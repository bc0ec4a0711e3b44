#pragma once
// Printed pages drawn as PDF pages, in DejaVu Sans Mono: every character in
// its grid cell, bold in the bold face, double width stretched across, and
// underlining as a stroke under the run.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/env.h"
#include "print/print_render.h"
#include "platform/status.h"

namespace shop::print {

using platform::Environment;
using platform::Status;

struct Paper {
  std::string name;
  double width, height;  // inches
};

// SHOP_PAPER: "a4" (any case) or, by default, US Letter; anything else is an
// error naming the value.
Status PaperSetting(const Environment& env, Paper* paper);
Paper LetterPaper();

// Where the grid sits on the paper: a quarter inch of margin all round.
inline constexpr double kLeftMargin = 0.25;  // inches
inline constexpr double kTopMargin = 0.25;

// How a page's grid is drawn: at the printer's pitch and 6 lines to the inch
// where the page's widest line and its page length fit within the margins;
// otherwise every cell across (or every line down) is narrowed alike until
// they fit, so no line is cut and the text stays on its grid.
struct PageGeometry {
  double x_scale = 1;                         // of the printer's cell width
  double line_height = 1.0 / kLinesPerInch;  // inches
};
PageGeometry GeometryOf(const PrintedPage& page, const Paper& paper);
// A position across the grid (inches at the printer's pitch) on the paper.
double PaperX(double x, const PageGeometry& geometry);

// A stroke under a run, in inches from the paper's top-left corner.
struct Stroke {
  double x0, x1, y;
};
// The underline strokes drawn on a page.
std::vector<Stroke> UnderlineStrokes(const PrintedPage& page, const PageGeometry& geometry);
// The baseline of a line, inches from the top of the paper.
double BaselineOf(int line, const PageGeometry& geometry);

class PdfPageWriter {
 public:
  // The document's bytes go to out, which is false when they could not be
  // written; name is the document's title and names it in messages. The
  // drawing library is loaded through libraries; without it, an error
  // telling what to install.
  using Output = std::function<bool(std::string_view bytes)>;
  static Status Open(Output out, const std::string& name, const Paper& paper, std::unique_ptr<PdfPageWriter>* writer,
                     platform::LibraryLoader& libraries = platform::HostLibraries());
  ~PdfPageWriter();
  PdfPageWriter(const PdfPageWriter&) = delete;
  PdfPageWriter& operator=(const PdfPageWriter&) = delete;

  void draw(const PrintedPage& page);
  int pages() const { return pages_; }
  // Finishes the document; an error when any page or the file failed.
  Status close();

 private:
  struct Cairo;
  PdfPageWriter(Output out, std::string name, const Paper& paper);
  void drawRun(const PrintedRun& run, const PageGeometry& geometry);

  Output out_;
  std::string name_;
  Paper paper_;
  std::unique_ptr<Cairo> cairo_;
  int pages_ = 0;
};

// A job's bytes as printer type N prints them, drawn page by page.
class PdfJob {
 public:
  static Status Open(PdfPageWriter::Output out, const std::string& name, const Paper& paper, int printer_type,
                     std::unique_ptr<PdfJob>* job, platform::LibraryLoader& libraries = platform::HostLibraries());
  void feed(std::string_view bytes) { interpreter_.feed(bytes); }
  // The last page and the end of the document.
  Status finish();
  const std::vector<std::string>& unknownCodes() const { return interpreter_.unknownCodes(); }
  int pages() const { return writer_->pages(); }

 private:
  PdfJob(int printer_type, std::unique_ptr<PdfPageWriter> writer);
  std::unique_ptr<PdfPageWriter> writer_;
  PrinterInterpreter interpreter_;
};

}  // namespace shop::print
