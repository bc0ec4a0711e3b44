// Any mask with any values. Input: the mask, then after each "\n" one value
// (a line starting with '"' is a text, any other a number read by
// NumericValue). With a value for every field, the line is as long as the
// mask less its "_" escapes, unless a number overflowed its field ("%").
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "values/decimal_text.h"
#include "values/print_mask.h"

using namespace shop::values;

namespace {

std::vector<MaskValue> ReadValues(std::string_view rest) {
  std::vector<MaskValue> values;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.empty() && line[0] == '"') {
      values.emplace_back(std::string(line.substr(1)));
    } else {
      values.emplace_back(NumericValue(line));
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return values;
}

std::size_t PrintedLength(std::string_view mask) {
  std::size_t escapes = 0;
  for (std::size_t i = 0; i + 1 < mask.size(); ++i) {
    if (mask[i] == '_') {
      ++escapes;
      ++i;
    }
  }
  return mask.size() - escapes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  const std::string_view mask = input.substr(0, end);
  std::vector<MaskValue> values =
      end == std::string_view::npos ? std::vector<MaskValue>{} : ReadValues(input.substr(end + 1));
  FormatWithMask(mask, values);

  // Enough values for every field: cycle those given, or numbers when none.
  if (values.empty()) values.emplace_back(Decimal(7));
  const std::size_t given = values.size();
  for (std::size_t i = given; i < mask.size(); ++i) values.push_back(values[i % given]);
  const std::string line = FormatWithMask(mask, values);
  const bool overflowed = line.find('%') != std::string::npos;
  if (!overflowed && line.size() != PrintedLength(mask)) std::abort();
  if (line.size() < PrintedLength(mask)) std::abort();
  return 0;
}
