/*
 * Connects PDF drawing to two users: the printer device, which gets a maker that builds a sink for
 * a job, and a converter that turns a captured printer file into a PDF file. Both drive a PdfJob
 * the same way, opening it, feeding it bytes and finishing it, while the document's bytes leave
 * through a callback. The converter's callback writes to a work file, which gets the output name
 * only when no step has reported an error.
 */
#include "print/pdf_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/work_files.h"

namespace shop::print {
namespace {

class PdfSink : public platform::PageSink {
 public:
  explicit PdfSink(std::unique_ptr<PdfJob> job) : job_(std::move(job)) {}
  void feed(std::string_view bytes) override { job_->feed(bytes); }
  Status finish() override { return job_->finish(); }
  const std::vector<std::string>& unknownCodes() const override { return job_->unknownCodes(); }

 private:
  std::unique_ptr<PdfJob> job_;
};

// Writes all bytes to fd; false once a write failed (its error in *status).
bool WriteOut(int fd, std::string_view bytes, const std::string& name, Status* status) {
  // write may take only a part: if it takes 4 of 10 bytes, done is 4 and the next call sends the
  // other 6. An interrupted call is tried again. A failure stays in *status, so later calls write
  // nothing and return false.
  for (size_t done = 0; status->ok() && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *status = Status::FromErrno("cannot write", name, errno);
    if (n > 0) done += static_cast<size_t>(n);
  }
  return status->ok();
}

}  // namespace

platform::PageSinkMaker PdfPageSinks(const Environment& env) { return PdfPageSinksWith(env, platform::HostLibraries()); }

platform::PageSinkMaker PdfPageSinksWith(const Environment& env, platform::LibraryLoader& libraries) {
  Paper paper;
  // The setting is read once, here, and not for each job. The maker holds libraries by reference,
  // so the loader must outlive it.
  const Status paper_status = PaperSetting(env, &paper);
  return [paper, paper_status, &libraries](std::function<bool(std::string_view)> out, const std::string& name,
                                           int printer_type, std::unique_ptr<platform::PageSink>* sink) {
    if (!paper_status.ok()) return paper_status;
    std::unique_ptr<PdfJob> job;
    if (Status s = PdfJob::Open(std::move(out), name, paper, printer_type, &job, libraries); !s.ok()) return s;
    *sink = std::make_unique<PdfSink>(std::move(job));
    return Status::Ok();
  };
}

Status RenderPrinterFile(const std::string& input, int printer_type, const Paper& paper, const std::string& output,
                         std::vector<std::string>* unknown_codes, int* pages) {
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Status::FromErrno("cannot open", input, errno);
  platform::WorkFile work;
  if (Status s = work.create(output); !s.ok()) {
    ::close(in);
    return s;
  }
  Status write_status;
  // Refers to work and write_status, which are declared before pdf and so outlive it.
  const auto write_out = [&](std::string_view bytes) { return WriteOut(work.fd(), bytes, output, &write_status); };
  std::unique_ptr<PdfJob> pdf;
  Status s = PdfJob::Open(write_out, output, paper, printer_type, &pdf);
  char block[1 << 16];
  for (ssize_t n = 1; s.ok() && n > 0;) {
    n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s = Status::FromErrno("cannot read", input, errno);
    if (n > 0) pdf->feed(std::string_view(block, static_cast<size_t>(n)));
  }
  ::close(in);
  if (pdf) {
    Status drawn = pdf->finish();
    if (s.ok()) s = drawn;
    *unknown_codes = pdf->unknownCodes();
    *pages = pdf->pages();
  }
  if (s.ok()) s = write_status;
  if (s.ok()) s = work.publish(output, true);
  return s;  // a work file not named is removed with it
}

}  // namespace shop::print
