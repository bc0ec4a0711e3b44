#include "print/report_columns.h"

#include "frame/dates.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::print {
namespace {

const values::PrintMask kTelephoneCodeMask("\\ \\_-\\     \\");
const values::PrintMask kNameCodeMask("\\     \\_,\\ \\");

int PartValue(const std::string& text, size_t first) { return values::NumericValue(frame::MidOf(text, first, 2)).toInt16(); }

// 30 days a month, from the start of the year.
int MonthDays(int month, int day) { return 30 * month + day - 30; }

std::string Last(const std::string& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

}  // namespace

int CentredColumn(int width, size_t length) {
  const long twice = static_cast<long>(width) - static_cast<long>(length) + 1;
  return static_cast<int>(twice >= 0 ? twice / 2 : (twice - 1) / 2);
}

int AgeDays(const std::string& today, const std::string& mmddyy) {
  const int years = frame::WindowedYear(PartValue(today, 7)) - frame::WindowedYear(PartValue(mmddyy, 5));
  return 365 * years + MonthDays(PartValue(today, 1), PartValue(today, 4)) -
         MonthDays(PartValue(mmddyy, 1), PartValue(mmddyy, 3));
}

std::string NameCodeColumn(const std::string& text) {
  return kNameCodeMask.format({text.substr(0, 7), Last(text, 3)});
}

std::string CustomerCodeColumn(const std::string& code, TelephoneTest test) {
  const std::string tested = test == TelephoneTest::kWholeCode ? code : frame::Mid(code, 1, 7);
  if (values::NumericValue(tested) > values::Decimal(0)) {
    return kTelephoneCodeMask.format({code.substr(0, 3), frame::Mid(code, 4, 7)});
  }
  return NameCodeColumn(code);
}

}  // namespace shop::print
