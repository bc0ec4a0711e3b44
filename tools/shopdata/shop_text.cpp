#include "tools/shopdata/shop_text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"

namespace shop::tools {

std::optional<std::string> Cp437Of(const std::string& utf8, std::string& why) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length != 0 && i + static_cast<size_t>(length) <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", lead);
      why = std::string("the byte ") + hex + " is not UTF-8 text (save the file as UTF-8)";
      return std::nullopt;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (const std::optional<uint8_t> byte = platform::UnicodeToCp437(code)) {
      out += static_cast<char>(*byte);
    } else {
      why = "\"" + utf8.substr(i, static_cast<size_t>(length)) + "\" is a character the shop's files cannot hold";
      return std::nullopt;
    }
    i += static_cast<size_t>(length);
  }
  return out;
}

std::string Utf8Of(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    out += byte < 0x80 ? std::string(1, c) : platform::Cp437ToUtf8(byte);
  }
  return out;
}

std::optional<int> WholeNumberOf(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace shop::tools
