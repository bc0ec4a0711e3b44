#pragma once
// Errors as values: what failed, on which file, and the errno behind it.
//
// One convention in the libraries: a routine that can fail returns its
// error, never leaves it in an out-parameter. It returns a Status carrying
// the file and the host's reason where there is one, or a numeric status
// where its callers compare numbers (the index kit's, the sort's, the
// server's); both are [[nodiscard]]. The program shows the message. Nothing
// is swallowed: a status a caller may drop (a release on close) is cast to
// void where it is dropped.
#include <string>
#include <utility>

namespace shop::platform {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message, int err = 0) { return Status(std::move(message), err); }
  // "<what> <name>: <strerror(err)>"
  static Status FromErrno(const std::string& what, const std::string& name, int err);

  bool ok() const { return !failed_; }
  int err() const { return err_; }
  const std::string& message() const { return message_; }

 private:
  Status(std::string message, int err) : failed_(true), err_(err), message_(std::move(message)) {}
  bool failed_ = false;
  int err_ = 0;
  std::string message_;
};

// The text with each word's first letter in capitals, as the programs'
// messages are written: "Cannot Write C:TICKETS.IDX: No Space Left On Device".
std::string TitleCased(const std::string& text);

}  // namespace shop::platform
