#pragma once
// Date and time helpers. Dates are six digits MMDDYY, stamps ten digits
// MMDDYYHHMM; the DOS clock gives dates as mm-dd-yyyy and times as hh:mm:ss.
// Results go to Program::dates. Short or damaged texts never read outside
// themselves: a missing character counts as absent, a non-digit ends a number.
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/context.h"

namespace shop::frame {

// Characters pos (from 1) to pos + len - 1, as far as the text goes; empty
// from pos 0 or past the end.
std::string Mid(const std::string& text, size_t pos, size_t len = std::string::npos);
// The same characters, in the text itself.
std::string_view MidOf(std::string_view text, size_t pos, size_t len = std::string_view::npos);

// MM/DD/YY of the first six characters of a date MMDDYY; a blank or empty
// date reads as "000000".
std::string DateText(const std::string& mmddyy);

// Stamp = month, day and last two year digits of the DOS date, then hour and
// minute of the DOS time.
void BuildStamp(FrameContext& p, const std::string& date, const std::string& time);

// Reads the DOS clock into Stamp and FormattedTime; ClockTime = FormattedTime.
void ReadClock(FrameContext& p);

// FormattedDate = MM/DD/YY of the first six characters. An empty or blank date
// is first set to "000000" in the caller's variable.
void FormatDate(FrameContext& p, std::string& date);

// FormattedTime = the 12-hour time of the stamp's hour and minutes, 8
// characters right-aligned: "12:05 PM", " 0:05 AM" (hour 00 stays 0). A stamp of
// 8 characters has minutes 00.
void FormatTime(FrameContext& p, const std::string& stamp);

// result = YYMMDD of a DOS date mm-dd-yyyy (through BuildStamp, so Stamp changes).
void SortableDate(FrameContext& p, const std::string& date, std::string& result);

// Steps date (MMDDYY) forward count days; a count of 0 or less only cuts it to
// six characters. Two-digit years divisible by 4 are leap years, 00 (2000)
// included.
void AddDays(FrameContext& p, int16_t count, std::string& date);

// weekday = 1 (Monday) to 7 (Sunday) for a date MMDDYY from 1983 to 2082
// (years 83 to 99 are 1983 to 1999, 00 to 82 are 2000 to 2082); 0 when the
// month or day is not on the calendar.
void DayOfWeek(FrameContext& p, const std::string& date, int16_t& weekday);

// The year window of two-digit years: 80 to 99 are 1980 to 1999, 00 to 79
// are 2000 to 2079. The ages of the reports subtract windowed years.
inline constexpr int kWindowPivot = 80;
inline constexpr int kFirstWindowedYear = 2000;
inline constexpr int kLastWindowedYear = 2079;  // a clock past it reads the files' years wrong
int WindowedYear(int two_digit_year);

}  // namespace shop::frame
