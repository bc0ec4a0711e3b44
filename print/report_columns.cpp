/*
 * Turns widths, dates and customer codes into the start columns, day counts and fixed layouts that
 * report lines are made of. CustomerCodeColumn weighs a code's numeric value to pick one of two
 * masks, and hands the case that is no telephone code to NameCodeColumn. The date arithmetic rests
 * on PartValue, which reads plain digits itself and leaves other text to the general number
 * reader.
 */
#include "print/report_columns.h"

#include <string_view>

#include "frame/dates.h"
#include "values/decimal_text.h"
#include "values/print_mask.h"

namespace shop::print {
namespace {

const values::PrintMask kTelephoneCodeMask("\\ \\_-\\     \\");
const values::PrintMask kNameCodeMask("\\     \\_,\\ \\");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The numeric value of the two characters from first (from 1); two digits,
// or a blank and a digit, are read at once.
int PartValue(const std::string& text, size_t first) {
  const std::string_view part = frame::MidOf(text, first, 2);
  if (part.size() == 2 && (IsDigit(part[0]) || part[0] == ' ') && IsDigit(part[1]))
    return (part[0] == ' ' ? 0 : part[0] - '0') * 10 + (part[1] - '0');
  return values::NumericValue(part).toInt16();
}

// 30 days a month, from the start of the year.
int MonthDays(int month, int day) { return 30 * month + day - 30; }

std::string Last(const std::string& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

}  // namespace

int CentredColumn(int width, size_t length) {
  // Works on twice the column so that the half stays a whole number: width 80 and length 21 give
  // 60, so column 30. Division truncates toward zero, so a negative value is lowered by 1 first:
  // width 10 and length 14 give -3, then -4 / 2 = -2.
  const long twice = static_cast<long>(width) - static_cast<long>(length) + 1;
  return static_cast<int>(twice >= 0 ? twice / 2 : (twice - 1) / 2);
}

int AgeDays(const std::string& today, const std::string& mmddyy) {
  const int years = frame::WindowedYear(PartValue(today, 7)) - frame::WindowedYear(PartValue(mmddyy, 5));
  // 03/15/24 against 011024 is 0 years and 75 - 10 = 65 days; 01/05/24 against 122823 is 365 + 5 -
  // 358 = 12.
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
