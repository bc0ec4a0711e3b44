/*
 * Turns set-up fields into range-checked numbers and fixed-form text, keeping no state between
 * calls. Both public number parsers answer bad input with nullopt, so callers must test the
 * result. Text fields are trimmed first, but connection digits are taken as they come.
 */
#include "frame/setup_parse.h"

#include "platform/text.h"

namespace shop::frame {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int16_t> WholeNumberField(std::string_view text) {
  std::string trimmed = text::TrimBlanks(text);
  if (trimmed.empty()) return 0;
  size_t pos = (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
  if (pos == trimmed.size()) return std::nullopt;
  long value = 0;
  for (; pos < trimmed.size(); ++pos) {
    char c = trimmed[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested at each digit so that a long run of digits cannot overflow value. 32768 passes here
    // because the sign is applied later: "-32768" is kept, "32768" fails the range test below.
    if (value > 32768) return std::nullopt;
  }
  if (trimmed[0] == '-') value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::optional<int> StationFromConnection(std::string_view hex_digits) {
  if (hex_digits.size() < 2) return std::nullopt;
  int high = HexDigitValue(hex_digits[0]), low = HexDigitValue(hex_digits[1]);
  if (high < 0 || low < 0) return std::nullopt;
  int station = high * 16 + low;
  if (station < 1 || station > kMaxStations) return std::nullopt;
  return station;
}

std::string TwoDigitCode(std::string_view code) {
  std::string padded = "00" + text::TrimBlanks(code);
  // Keeping the last two characters also cuts long codes: "121" gives "21", and a blank one "00".
  return padded.substr(padded.size() - 2);
}

std::string CityLine(std::string_view city, const std::string& state, std::string_view zip) {
  std::string zip_code = text::TrimBlanks(zip);
  if (zip_code.size() > 5) zip_code = zip_code.substr(0, 5) + "-" + zip_code.substr(5);
  return text::TrimBlanks(city) + "  " + state + "    " + zip_code;
}

}  // namespace shop::frame
