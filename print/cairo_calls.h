#pragma once
// The cairo calls the PDF pages make, taken from the library when a PDF job
// starts: a program links no drawing library and starts without one.
#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>

#include "platform/dynamic_library.h"
#include "platform/status.h"

namespace shop::print {

// The library file and the package that has it.
inline constexpr const char* kCairoFile = "libcairo.so.2";
inline constexpr const char* kCairoPackage = "libcairo2";

#define SHOP_CAIRO_CALLS(X)                                                                                   \
  X(cairo_create) X(cairo_destroy) X(cairo_status) X(cairo_status_to_string) X(cairo_scale)                   \
  X(cairo_set_source_rgb) X(cairo_set_line_width) X(cairo_move_to) X(cairo_line_to) X(cairo_stroke)           \
  X(cairo_show_page) X(cairo_show_glyphs) X(cairo_set_font_face) X(cairo_set_font_matrix)                     \
  X(cairo_matrix_init_scale) X(cairo_get_scaled_font) X(cairo_scaled_font_text_to_glyphs) X(cairo_glyph_free) \
  X(cairo_toy_font_face_create) X(cairo_font_face_destroy) X(cairo_surface_finish) X(cairo_surface_status)    \
  X(cairo_surface_destroy) X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata)

// Each call under its own name; the library stays loaded while they are held.
struct CairoCalls {
#define SHOP_CAIRO_MEMBER(name) decltype(&::name) name = nullptr;
  SHOP_CAIRO_CALLS(SHOP_CAIRO_MEMBER)
#undef SHOP_CAIRO_MEMBER
  std::unique_ptr<platform::DynamicLibrary> library;
};

// Loads the library through libraries and takes every call; when it is
// missing or lacks a call, an error telling what to install.
platform::Status LoadCairo(platform::LibraryLoader& libraries, std::shared_ptr<const CairoCalls>* out);

}  // namespace shop::print
