// The drawing library is loaded when a PDF job starts: without it (or with
// one too old) the job is refused as a printer failure is, with what to
// install, and nothing of the job is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/dynamic_library.h"
#include "platform/printer.h"
#include "print/pdf_sink.h"

namespace shop::print {
namespace {

namespace fs = std::filesystem;

struct PdfLibraryCase {
  const char* what;
  bool file_there;  // the library file is found, with none of its calls
  const char* message;
  int err;
};

TEST(PdfLibrary, AMissingOrOldLibraryRefusesTheJobWithWhatToInstall) {
  const fs::path dir = fs::temp_directory_path() / ("shop_pdf_library_" + std::to_string(::getpid()));
  const PdfLibraryCase cases[] = {
      {"missing", false,
       "PDF printing needs libcairo2 (libcairo.so.2 cannot be loaded): install it with apt-get install libcairo2", ENOENT},
      {"too old", true, "PDF printing needs libcairo2 1.16 or later: libcairo.so.2 has no cairo_create", ENOSYS},
  };
  for (const PdfLibraryCase& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::MapEnvironment env;
    platform::MemoryLibraries libraries;
    if (c.file_there) libraries.files["libcairo.so.2"] = {};
    platform::PdfPrinter printer(dir.string(), PdfPageSinksWith(env, libraries));
    printer.nameJob({"agingrpt", "all", 0, "20260615-140500"});
    for (int job = 1; job <= 2; ++job) {  // each job tries the library again
      const platform::Status s = printer.open();
      EXPECT_EQ(s.message(), c.message) << c.what;
      EXPECT_EQ(s.err(), c.err) << c.what;
      EXPECT_FALSE(printer.isOpen()) << c.what;
      EXPECT_EQ(printer.write("report\r\n").err(), EBADF) << c.what;
      EXPECT_EQ(libraries.loads, job) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(dir)) << c.what;  // no document, no work file
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace shop::print
