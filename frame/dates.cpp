/*
 * Cuts dates and times out of fixed-position text, formats them for display and sorting, and does
 * calendar arithmetic on six-digit dates. ReadClock and SortableDate both go through BuildStamp,
 * so each call replaces the Stamp shared in FrameContext::dates; FormatTime takes its hour and
 * minute from positions 7 and 9 of such a stamp. AddDays and DayOfWeek leave that state alone: the
 * first walks day by day with NextDay, the second counts days from a fixed start in 1983.
 */
#include "frame/dates.h"

#include <array>
#include <cstdlib>

#include "platform/calendar.h"
#include "values/decimal_text.h"

namespace shop::frame {

std::string_view MidOf(std::string_view text, size_t pos, size_t len) {
  // At pos 0 the unsigned subtraction wraps to the largest size_t, so one comparison rejects both
  // pos 0 and a start past the end, and substr cannot throw.
  return pos - 1 < text.size() ? text.substr(pos - 1, len) : std::string_view();
}

std::string Mid(const std::string& text, size_t pos, size_t len) { return std::string(MidOf(text, pos, len)); }

namespace {

std::string Right(const std::string& text, size_t len) {
  return text.size() <= len ? text : text.substr(text.size() - len);
}

// The numeric value of a text, as a whole number.
int ValueOf(const std::string& text) { return values::NumericValue(text).toInt16(); }

// Needs a value of 0 or more: a negative remainder would give characters below '0', which is why
// AddDays takes absolute values first.
std::string TwoDigits(int value) {
  value %= 100;
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

constexpr int kThirtyDayMonths[] = {4, 6, 9, 11};

bool IsThirtyDayMonth(int month) {
  for (int m : kThirtyDayMonths)
    if (m == month) return true;
  return false;
}

// Two-digit years: 00 is 2000, a leap year like every year divisible by 4.
bool IsLeapTwoDigitYear(int year) { return year % 4 == 0; }

struct Day {
  int month, day, year;
};

// The month is settled first, and a changed month means day 1. 123199 goes to month 13, which
// becomes month 1 of year 00, giving 010100.
Day NextDay(Day d) {
  int month = d.month;
  if (d.day == 30 && IsThirtyDayMonth(month)) ++month;
  if (month == 2 && ((d.day == 29 && IsLeapTwoDigitYear(d.year)) || (d.day == 28 && !IsLeapTwoDigitYear(d.year))))
    month = 3;
  if (d.day == 31 && !IsThirtyDayMonth(month)) ++month;
  if (month == 13) {
    month = 1;
    d.year = (d.year + 1) % 100;
  }
  if (month != d.month) return Day{month, 1, d.year};
  return Day{month, (d.day + 1) % 100, d.year};
}

constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int16_t, 7> kWeekdays = {6, 7, 1, 2, 3, 4, 5};
constexpr int kFirstYear = 1983;  // day 1 is 1 January 1983, a Saturday

// The pivot is 83, not kWindowPivot, so no year falls before kFirstYear and the day numbers in
// DayOfWeek start at 1.
int FourDigitYear(int two_digits) { return two_digits >= 83 ? 1900 + two_digits : 2000 + two_digits; }

// The 29 Februaries from 1 January 1983 up to the day before the date.
int LeapDaysBefore(int year, int month) {
  int count = 0;
  for (int y = kFirstYear; y < year; ++y)
    if (calendar::IsLeapYear(y)) ++count;
  // The date's own year adds its leap day only from March on.
  if (month > 2 && calendar::IsLeapYear(year)) ++count;
  return count;
}

}  // namespace

void BuildStamp(FrameContext& p, const std::string& date, const std::string& time) {
  p.dates.Stamp = Mid(date, 1, 2) + Mid(date, 4, 2) + Right(date, 2) + Mid(time, 1, 2) + Mid(time, 4, 2);
}

void ReadClock(FrameContext& p) {
  BuildStamp(p, p.os.clock->dosDate(), p.os.clock->dosTime());
  FormatTime(p, p.dates.Stamp);
  p.dates.ClockTime = p.dates.FormattedTime;
}

std::string DateText(const std::string& mmddyy) {
  const std::string_view date = IsBlank(MidOf(mmddyy, 1, 6)) ? "000000" : std::string_view(mmddyy);
  std::string text;
  text.reserve(8);
  text.append(MidOf(date, 1, 2)).append(1, '/').append(MidOf(date, 3, 2)).append(1, '/').append(MidOf(date, 5, 2));
  return text;
}

void FormatDate(FrameContext& p, std::string& date) {
  if (IsBlank(MidOf(date, 1, 6))) date = "000000";
  p.dates.FormattedDate = DateText(date);
}

void FormatTime(FrameContext& p, const std::string& stamp) {
  std::string hh = Mid(stamp, 7, 2);
  int hour = ValueOf(hh);
  if (hh >= "13") hour -= 12;
  std::string minutes = stamp.size() > 8 ? std::to_string(ValueOf(Mid(stamp, 9, 2))) : "0";
  if (minutes.size() == 1) minutes = "0" + minutes;
  std::string suffix = hh > "11" ? "PM" : "AM";
  // A one-digit hour needs the leading blank to fill 8 characters; with two digits the text has 9
  // and Right drops the blank.
  p.dates.FormattedTime = Right(" " + std::to_string(hour) + ":" + minutes + " " + suffix, 8);
}

void SortableDate(FrameContext& p, const std::string& date, std::string& result) {
  BuildStamp(p, date, p.os.clock->dosTime());
  std::string mmddyy = Mid(p.dates.Stamp, 1, 6);
  // 03-15-1994 is stamped as 031594 and becomes 940315; the clock time in the stamp plays no part.
  result = Right(mmddyy, 2) + Mid(mmddyy, 1, 4);
}

void AddDays(FrameContext&, int16_t count, std::string& date) {
  date = Mid(date, 1, 6);
  if (count <= 0) return;
  Day d{ValueOf(Mid(date, 1, 2)), ValueOf(Mid(date, 3, 2)), ValueOf(Mid(date, 5, 2))};
  d = {std::abs(d.month) % 100, std::abs(d.day) % 100, std::abs(d.year) % 100};
  for (int16_t i = 0; i < count; ++i) d = NextDay(d);
  date = TwoDigits(d.month) + TwoDigits(d.day) + TwoDigits(d.year);
}

void DayOfWeek(FrameContext&, const std::string& date, int16_t& weekday) {
  int month = ValueOf(Mid(date, 1, 2));
  int day = ValueOf(Mid(date, 3, 2));
  int year = FourDigitYear(std::abs(ValueOf(Mid(date, 5, 2))) % 100);
  if (month < 1 || month > 12 || day < 1 || day > calendar::DaysInMonth(year, month)) {
    weekday = 0;
    return;
  }
  // For 1 March 1984: 365 + 1 + 59 + 1 = 426, remainder 6, so kWeekdays[5] gives 4, Thursday.
  // Remainder 0 stands for the seventh entry.
  int number = 365 * (year - kFirstYear) + LeapDaysBefore(year, month) + kDaysBeforeMonth[month - 1] + day;
  int r = number % 7;
  weekday = kWeekdays[(r == 0 ? 7 : r) - 1];
}

int WindowedYear(int two_digit_year) {
  return two_digit_year >= kWindowPivot ? 1900 + two_digit_year : 2000 + two_digit_year;
}

}  // namespace shop::frame
