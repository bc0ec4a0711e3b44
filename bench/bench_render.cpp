// The largest report as PDF pages: the aging report "All" on a demo shop of
// 32,766 tickets (shopdata demo, which deletes every 25th: 31,456 on file),
// run in this process on the shop's files, once printing to a file and once
// to SHOP_PRINTER=pdf:DIR, each the whole report (the sort, the records, the
// pages) and the best of BENCH_REPEAT runs (default 3) after one untimed.
// Beside it, the rendering alone: the printer file of the first run drawn as
// PDF pages (what shopprint does) against writing the same bytes to a file.
// Printed: the seconds, the ratio PDF / file, the pages and pages per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "platform/env.h"
#include "platform/printer.h"
#include "print/pdf_sink.h"
#include "programs/agingrpt/report_run.h"
#include "ui/printer.h"
#include "tests/support/host_station.h"

namespace {

using namespace shop;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTickets = 32766;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_render: %s\n", what.c_str());
  std::exit(1);
}

int Repeats() {
  const char* env = std::getenv("BENCH_REPEAT");
  return env ? std::max(1, std::atoi(env)) : 3;
}

// The best time of the runs, after one untimed; prepare runs before each, untimed.
double Best(const std::function<void()>& prepare, const std::function<void()>& run) {
  prepare();
  run();
  double best = 1e9;
  for (int i = 0; i < Repeats(); ++i) {
    prepare();
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void MakeShop(const fs::path& shop) {
  const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  const std::string command = "'" + bin + "/shopdata' demo '" + shop.string() + "' --tickets " +
                              std::to_string(kTickets) + " --customers 3000 > /dev/null";
  if (std::system(command.c_str()) != 0) Fail("failed: " + command);
}

// agingrpt's start-up on the shop's host files, the printer of the setting;
// stations alive at once each have a connection (and station number) of their own.
class Station : shop::testing::HostStation {
 public:
  Station(const fs::path& shop, const std::string& printer_setting, int connection)
      : HostStation(shop.string(), connection) {
    env.set("SHOP_PRINTER", printer_setting);
    clock.set("06-15-2026", "10:30:00");
    printer_ = platform::OpenPrinterDevice(env, print::PdfPageSinks(env));
    p.os.printer = printer_.get();
    p.printer.program_name = "agingrpt";
    p.printer.report_name = "all";
    app::RunStartUp(p, app::kAgingrptStartUp);
  }

  // The report "All" as one print job.
  void printAll() {
    if (!ui::OpenPrintJob(p)) Fail("the printer cannot be opened");
    agingrpt::RunAgingReport(p, agingrpt::AgingChoice::All);
    if (!ui::EndReport(p)) Fail("the report could not be printed");
  }

  using HostStation::p;

 private:
  std::unique_ptr<platform::Printer> printer_;
};

void EmptyDirectory(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_render_XXXXXX";
  if (!mkdtemp(pattern)) Fail("cannot make a temporary directory");
  const fs::path dir = pattern, shop = dir / "shop", pdf_dir = dir / "pdf", captured = dir / "AGING.PRN";
  MakeShop(shop);

  Station to_file(shop, captured.string(), 1);
  const double file_run = Best([&] { fs::remove(captured); }, [&] { to_file.printAll(); });
  Station to_pdf(shop, "pdf:" + pdf_dir.string(), 2);
  const double pdf_run = Best([&] { EmptyDirectory(pdf_dir); }, [&] { to_pdf.printAll(); });

  const int type = ui::PrintJobOf(to_file.p).printer_type;
  const std::string bytes = ReadBytes(captured);
  const fs::path rendered = dir / "AGING.pdf", copied = dir / "COPY.PRN";
  int pages = 0;
  const double render = Best([] {}, [&] {
    std::vector<std::string> unknown;
    const platform::Status s =
        print::RenderPrinterFile(captured.string(), type, print::LetterPaper(), rendered.string(), &unknown, &pages);
    if (!s.ok()) Fail(s.message());
  });
  platform::MapEnvironment copy_env({{"SHOP_PRINTER", copied.string()}});
  platform::HostPrinter copy(copy_env);
  const double write = Best([&] { fs::remove(copied); }, [&] {
    if (!copy.open().ok() || !copy.write(bytes).ok() || !copy.close().ok()) Fail("cannot write " + copied.string());
  });

  std::printf("aging report \"All\", %d tickets made (shopdata demo), printer type %d: %zu bytes, %d pages\n", kTickets,
              type, bytes.size(), pages);
  std::printf("whole report  to a file %7.3f s   to PDF %7.3f s   ratio %5.2f   %6.0f pages/s\n", file_run, pdf_run,
              pdf_run / file_run, pages / pdf_run);
  std::printf("printing alone  bytes to a file %7.4f s   drawn as PDF %7.3f s   ratio %6.1f   %6.0f pages/s\n", write,
              render, render / write, pages / render);
  fs::remove_all(dir);
  return 0;
}
