#pragma once
// The DOS clock: date as mm-dd-yyyy, time as hh:mm:ss.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/env.h"
#include "platform/status.h"

namespace shop::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string dosDate() = 0;  // "mm-dd-yyyy"
  virtual std::string dosTime() = 0;  // "hh:mm:ss"
};

// A DOS date and time, both in their DOS text forms.
struct DosDateTime {
  std::string date;  // "mm-dd-yyyy"
  std::string time;  // "hh:mm:ss"
};

// Reads a SHOP_CLOCK value, "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (a date
// alone is midnight). The year must lie in the DOS range 1980 to 2107 and the
// date and time must exist on the calendar; anything else is an error naming
// the value.
Status ParseClockSetting(const std::string& text, DosDateTime* out);

// Thrown by SystemClock when SHOP_CLOCK is malformed; what() is the message to
// show before the program ends.
class ClockSettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's local time, or the fixed time given by SHOP_CLOCK, which then
// stands still. A malformed SHOP_CLOCK throws ClockSettingError at
// construction, so a program never runs on a silently wrong clock.
class SystemClock : public Clock {
 public:
  explicit SystemClock(const Environment& env);
  std::string dosDate() override;
  std::string dosTime() override;

 private:
  bool fixed_ = false;
  DosDateTime fixed_time_;
};

// A clock that shows what a test sets.
class FixedClock : public Clock {
 public:
  FixedClock(std::string date = "01-15-1996", std::string time = "09:30:00")
      : date_(std::move(date)), time_(std::move(time)) {}
  std::string dosDate() override { return date_; }
  std::string dosTime() override { return time_; }
  void set(std::string date, std::string time) {
    date_ = std::move(date);
    time_ = std::move(time);
  }

 private:
  std::string date_, time_;
};

// Microseconds on the machine's monotonic clock, for bounds on how long
// something runs.
int64_t SteadyMicros();
// Sleeps about that many microseconds.
void SleepMicros(int64_t micros);

}  // namespace shop::platform
