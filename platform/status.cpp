/*
 * Words an errno as a message and capitalises texts for display.
 */
#include "platform/status.h"

#include <cstring>

namespace shop::platform {

Status Status::FromErrno(const std::string& what, const std::string& name, int err) {
  return Status(what + " " + name + ": " + std::strerror(err), err);
}

std::string TitleCased(const std::string& text) {
  std::string titled = text;
  bool word_start = true;
  for (char& c : titled) {
    if (word_start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // After the start only a blank begins a word, so "c:tickets" becomes "C:tickets".
    word_start = c == ' ';
  }
  return titled;
}

}  // namespace shop::platform
