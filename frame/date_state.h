#pragma once
// Results of the date and time helpers (Stamp, FormattedDate, FormattedTime, ClockTime).
namespace shop::frame {

struct DateState {};

}  // namespace shop::frame
