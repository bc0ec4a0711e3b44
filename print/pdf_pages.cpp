/*
 * Turns printed pages into a PDF by placing runs of characters on paper measured in inches and
 * handing glyphs and strokes to cairo. A job's bytes go through the interpreter, whose finished
 * pages come back to draw(); cairo's output leaves through the caller's function, while drawing or
 * at close(). Glyphs and underlines of a page share one PageGeometry, which keeps them lined up.
 * Nothing may be drawn after close(), which frees the cairo objects.
 */
#include "print/pdf_pages.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "platform/cp437.h"
#include "print/cairo_calls.h"
#include "platform/text.h"

namespace shop::print {
namespace {

using platform::Utf8Of;

constexpr double kPointsPerInch = 72;
constexpr double kLineHeight = 1.0 / kLinesPerInch;
constexpr double kBaselineInLine = 0.78;   // of the line's height, from its top
constexpr double kUnderlineBelow = 0.12;   // of the line's height, under the baseline
constexpr double kUnderlineWidth = 0.5;    // points
constexpr double kAdvancePerEm = 1233.0 / 2048;  // DejaVu Sans Mono's advance width
constexpr const char* kFontFamily = "DejaVu Sans Mono";

// closure is the address of the writer's out_. A false from it becomes a cairo error that stays on
// the surface until close() reads it.
cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
  const auto& out = *static_cast<const PdfPageWriter::Output*>(closure);
  return out(std::string_view(reinterpret_cast<const char*>(data), length)) ? CAIRO_STATUS_SUCCESS
                                                                            : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// The surface, the two faces and the glyph index of each character met.
struct PdfPageWriter::Cairo {
  std::shared_ptr<const CairoCalls> api;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_face_t* faces[2] = {nullptr, nullptr};  // regular, bold
  std::unordered_map<char32_t, unsigned long> glyphs[2];

  ~Cairo() {
    for (cairo_font_face_t* face : faces)
      if (face) api->cairo_font_face_destroy(face);
    if (cr) api->cairo_destroy(cr);
    if (surface) api->cairo_surface_destroy(surface);
  }

  // Asks cairo once for each character and face, then answers from the map. The lookup uses the
  // font now set on cr, so drawRun sets the face first; the index does not depend on size, so one
  // entry serves every pitch. A failed lookup is kept as 0, by convention the missing glyph.
  unsigned long glyphOf(int face, char32_t ch) {
    auto found = glyphs[face].find(ch);
    if (found != glyphs[face].end()) return found->second;
    cairo_glyph_t* list = nullptr;
    int count = 0;
    const std::string utf8 = Utf8Of(ch);
    cairo_scaled_font_t* font = api->cairo_get_scaled_font(cr);
    unsigned long index = 0;
    if (api->cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &list, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
      index = list[0].index;
    api->cairo_glyph_free(list);
    return glyphs[face][ch] = index;
  }
};

Paper LetterPaper() { return {"letter", 8.5, 11}; }

Status PaperSetting(const Environment& env, Paper* paper) {
  const std::string value = text::UpperCase(env.getOr("SHOP_PAPER", ""));
  if (value.empty() || value == "LETTER") {
    *paper = LetterPaper();
  } else if (value == "A4") {
    *paper = {"a4", 210 / 25.4, 297 / 25.4};
  } else {
    return Status::Error("SHOP_PAPER=" + env.getOr("SHOP_PAPER", "") + ": the paper is letter or a4", EINVAL);
  }
  return Status::Ok();
}

PageGeometry GeometryOf(const PrintedPage& page, const Paper& paper) {
  PageGeometry geometry;
  double widest = 0;
  int lines = page.page_lines;
  for (const PrintedRun& run : page.runs) {
    widest = std::max(widest, run.end());
    // A run can lie below page_lines when a code shortened the page after it was printed, so its
    // own line counts too.
    lines = std::max(lines, run.line + 1);
  }
  const double across = paper.width - 2 * kLeftMargin, down = paper.height - 2 * kTopMargin;
  if (widest > across) geometry.x_scale = across / widest;
  if (lines * kLineHeight > down) geometry.line_height = down / lines;
  return geometry;
}

double PaperX(double x, const PageGeometry& geometry) { return kLeftMargin + x * geometry.x_scale; }

double BaselineOf(int line, const PageGeometry& geometry) {
  return kTopMargin + (line + kBaselineInLine) * geometry.line_height;
}

std::vector<Stroke> UnderlineStrokes(const PrintedPage& page, const PageGeometry& geometry) {
  std::vector<Stroke> strokes;
  for (const PrintedRun& run : page.runs) {
    if (!run.underline || run.text.empty()) continue;
    strokes.push_back({PaperX(run.x, geometry), PaperX(run.end(), geometry),
                       BaselineOf(run.line, geometry) + kUnderlineBelow * geometry.line_height});
  }
  return strokes;
}

PdfPageWriter::PdfPageWriter(Output out, std::string name, const Paper& paper)
    : out_(std::move(out)), name_(std::move(name)), paper_(paper), cairo_(std::make_unique<Cairo>()) {}

PdfPageWriter::~PdfPageWriter() { static_cast<void>(close()); }

Status PdfPageWriter::Open(Output out, const std::string& name, const Paper& paper,
                           std::unique_ptr<PdfPageWriter>* writer, platform::LibraryLoader& libraries) {
  std::shared_ptr<const CairoCalls> calls;
  if (Status s = LoadCairo(libraries, &calls); !s.ok()) return s;
  const CairoCalls& api = *calls;
  std::unique_ptr<PdfPageWriter> w(new PdfPageWriter(std::move(out), name, paper));
  Cairo& c = *w->cairo_;
  c.api = std::move(calls);
  // The surface keeps the address of out_, so the writer is already on the heap, where that
  // address holds until the surface is gone.
  c.surface = api.cairo_pdf_surface_create_for_stream(WriteOut, &w->out_, paper.width * kPointsPerInch,
                                                      paper.height * kPointsPerInch);
  c.cr = api.cairo_create(c.surface);
  // cairo_create returns an object in an error state, not null, and takes over an error of its
  // surface, so this test covers both calls.
  if (api.cairo_status(c.cr) != CAIRO_STATUS_SUCCESS)
    return Status::Error("cannot start PDF " + name + ": " + api.cairo_status_to_string(api.cairo_status(c.cr)), EIO);
  api.cairo_pdf_surface_set_metadata(c.surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
  c.faces[0] = api.cairo_toy_font_face_create(kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  c.faces[1] = api.cairo_toy_font_face_create(kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  api.cairo_scale(c.cr, kPointsPerInch, kPointsPerInch);  // user space in inches
  *writer = std::move(w);
  return Status::Ok();
}

void PdfPageWriter::draw(const PrintedPage& page) {
  const CairoCalls& api = *cairo_->api;
  cairo_t* cr = cairo_->cr;
  api.cairo_set_source_rgb(cr, 0, 0, 0);
  const PageGeometry geometry = GeometryOf(page, paper_);
  for (const PrintedRun& run : page.runs) drawRun(run, geometry);
  api.cairo_set_line_width(cr, kUnderlineWidth / kPointsPerInch);
  for (const Stroke& s : UnderlineStrokes(page, geometry)) {
    api.cairo_move_to(cr, s.x0, s.y);
    api.cairo_line_to(cr, s.x1, s.y);
  }
  api.cairo_stroke(cr);
  api.cairo_show_page(cr);
  ++pages_;
}

void PdfPageWriter::drawRun(const PrintedRun& run, const PageGeometry& geometry) {
  const CairoCalls& api = *cairo_->api;
  cairo_t* cr = cairo_->cr;
  const int face = run.bold ? 1 : 0;
  const double cell = run.cell * geometry.x_scale;
  // Width and height scale apart. A pica cell of 0.1 inch gives a font size of 0.1 / 0.602, about
  // 0.166 inch. A wide run halves its cell here, so that only its width doubles; the height
  // follows the line height but not x_scale, so narrowing a page does not lower its letters.
  const double height = (run.wide ? run.cell / 2 : run.cell) / kAdvancePerEm * (geometry.line_height / kLineHeight);
  cairo_matrix_t size;
  api.cairo_matrix_init_scale(&size, cell / kAdvancePerEm, height);
  api.cairo_set_font_face(cr, cairo_->faces[face]);
  api.cairo_set_font_matrix(cr, &size);
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(run.text.size());
  const double baseline = BaselineOf(run.line, geometry);
  const double left = PaperX(run.x, geometry);
  for (size_t i = 0; i < run.text.size(); ++i) {
    if (run.text[i] == U' ') continue;
    // Placed by index from the run's left edge, so the spaces skipped above still leave their gap.
    glyphs.push_back({cairo_->glyphOf(face, run.text[i]), left + cell * static_cast<double>(i), baseline});
  }
  if (!glyphs.empty()) api.cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

// Finishing the surface sends the rest of the document through out_, so the statuses are read
// after it, and before the objects are freed. A second call, such as the destructor's, finds
// cairo_ empty and returns Ok. The destructor ignores the result, so a caller that wants the error
// calls close() itself.
Status PdfPageWriter::close() {
  if (!cairo_) return Status::Ok();
  const std::shared_ptr<const CairoCalls> calls = cairo_->api;  // outlives the surface
  const CairoCalls& api = *calls;
  api.cairo_surface_finish(cairo_->surface);
  cairo_status_t status = api.cairo_status(cairo_->cr);
  if (status == CAIRO_STATUS_SUCCESS) status = api.cairo_surface_status(cairo_->surface);
  cairo_.reset();
  if (status != CAIRO_STATUS_SUCCESS)
    return Status::Error("cannot write PDF " + name_ + ": " + api.cairo_status_to_string(status), EIO);
  return Status::Ok();
}

// The page callback holds this, so the job must stay at one address; Open makes it on the heap.
PdfJob::PdfJob(int printer_type, std::unique_ptr<PdfPageWriter> writer)
    : writer_(std::move(writer)), interpreter_(printer_type, [this](const PrintedPage& page) { writer_->draw(page); }) {}

Status PdfJob::Open(PdfPageWriter::Output out, const std::string& name, const Paper& paper, int printer_type,
                    std::unique_ptr<PdfJob>* job, platform::LibraryLoader& libraries) {
  std::unique_ptr<PdfPageWriter> writer;
  if (Status s = PdfPageWriter::Open(std::move(out), name, paper, &writer, libraries); !s.ok()) return s;
  job->reset(new PdfJob(printer_type, std::move(writer)));
  return Status::Ok();
}

Status PdfJob::finish() {
  // The interpreter may still hold a page, and drawing it needs the writer open.
  interpreter_.finish();
  return writer_->close();
}

}  // namespace shop::print
