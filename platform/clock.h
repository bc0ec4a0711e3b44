#pragma once
// The DOS clock: date as mm-dd-yyyy, time as hh:mm:ss.
#include <string>

#include "platform/env.h"

namespace shop::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string dosDate() = 0;  // "mm-dd-yyyy"
  virtual std::string dosTime() = 0;  // "hh:mm:ss"
};

// The system clock, or the fixed time given by SHOP_CLOCK
// ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]"), which then stands still.
class SystemClock : public Clock {
 public:
  explicit SystemClock(const Environment& env);
  std::string dosDate() override;
  std::string dosTime() override;

 private:
  bool fixed_ = false;
  std::string date_, time_;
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

}  // namespace shop::platform
