#pragma once
// Results of the date and time helpers, overwritten by every call.
#include <string>

namespace shop::frame {

struct DateState {
  std::string Stamp;          // MMDDYYHHMM, from BuildStamp
  std::string FormattedDate;  // MM/DD/YY, from FormatDate
  std::string FormattedTime;  // " h:mm AM" / "hh:mm PM", from FormatTime
  std::string ClockTime;      // FormattedTime of the last ReadClock
};

}  // namespace shop::frame
