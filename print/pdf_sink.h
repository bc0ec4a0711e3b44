#pragma once
// PDF pages as the printer device's page sink, and a captured printer file
// rendered to a PDF file.
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/printer.h"
#include "print/pdf_pages.h"

namespace shop::print {

// The sinks of SHOP_PRINTER=pdf:DIR, on the paper of SHOP_PAPER (a paper
// setting it does not know makes every job fail with the setting named),
// the drawing library loaded through libraries when a job starts.
platform::PageSinkMaker PdfPageSinks(const Environment& env);
platform::PageSinkMaker PdfPageSinksWith(const Environment& env, platform::LibraryLoader& libraries);

// Renders a captured printer file (the bytes a report sent) to a PDF file as
// printer type N prints them; the codes dropped and the page count are told.
// The file is written under a work name and takes its name once whole.
Status RenderPrinterFile(const std::string& input, int printer_type, const Paper& paper, const std::string& output,
                         std::vector<std::string>* unknown_codes, int* pages);

}  // namespace shop::print
