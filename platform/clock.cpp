/*
 * Gives the date and time as DOS text, taken either from the system's local time or from a fixed
 * setting. The setting is parsed once, in the SystemClock constructor, where the helpers check the
 * date and then the time before anything is formatted. From then on both getters return the stored
 * texts; without a setting they ask the system afresh on each call. The monotonic counter and the
 * sleep at the end do not depend on the setting.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/calendar.h"

namespace shop::platform {

namespace {

constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

// Reads exactly `count` digits of text starting at pos.
bool ReadDigits(const std::string& text, size_t pos, size_t count, int* out) {
  // Checked before the loop, so text[i] stays inside the string; *out is written only when the
  // whole field is digits.
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  *out = value;
  return true;
}

std::string TwoDigits(int value) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", value % 100);
  return buf;
}

std::string DosDate(int year, int month, int day) {
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + std::to_string(year);
}

std::string DosTime(int hour, int minute, int second) {
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

bool ParseDate(const std::string& text, int* year, int* month, int* day) {
  // The length test must come first, as it keeps the fixed positions 4 and 7 inside the text.
  // Longer text passes here because ParseTime judges what follows.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day))
    return false;
  if (*year < kFirstDosYear || *year > kLastDosYear || *month < 1 || *month > 12) return false;
  // DaysInMonth indexes a table by month - 1, so the month has to be checked first. 2100-02-29
  // fails: 2100 divides by 100 but not by 400, which leaves 28 days.
  return *day >= 1 && *day <= calendar::DaysInMonth(*year, *month);
}

// " HH:MM" or " HH:MM:SS" after the date; nothing after the date is midnight.
bool ParseTime(const std::string& text, int* hour, int* minute, int* second) {
  *hour = *minute = *second = 0;
  if (text.empty()) return true;
  if (text.size() != 6 && text.size() != 9) return false;
  if (text[0] != ' ' || text[3] != ':') return false;
  if (!ReadDigits(text, 1, 2, hour) || !ReadDigits(text, 4, 2, minute)) return false;
  if (text.size() == 9 && (text[6] != ':' || !ReadDigits(text, 7, 2, second))) return false;
  return *hour <= 23 && *minute <= 59 && *second <= 59;
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

}  // namespace

Status ParseClockSetting(const std::string& text, DosDateTime* out) {
  int year, month, day, hour, minute, second;
  std::string after_date = text.size() > 10 ? text.substr(10) : "";
  if (!ParseDate(text, &year, &month, &day) || !ParseTime(after_date, &hour, &minute, &second))
    return Status::Error("SHOP_CLOCK \"" + text +
                         "\" is not a date and time of the form YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS] "
                         "between 1980 and 2107");
  out->date = DosDate(year, month, day);
  out->time = DosTime(hour, minute, second);
  return Status::Ok();
}

SystemClock::SystemClock(const Environment& env) {
  auto setting = env.get("SHOP_CLOCK");
  if (!setting) return;
  Status s = ParseClockSetting(*setting, &fixed_time_);
  if (!s.ok()) throw ClockSettingError(s.message());
  // Set only after a successful parse, so the getters never return half-filled texts.
  fixed_ = true;
}

std::string SystemClock::dosDate() {
  if (fixed_) return fixed_time_.date;
  std::tm t = LocalNow();
  return DosDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string SystemClock::dosTime() {
  if (fixed_) return fixed_time_.time;
  std::tm t = LocalNow();
  return DosTime(t.tm_hour, t.tm_min, t.tm_sec);
}

int64_t SteadyMicros() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void SleepMicros(int64_t micros) {
  timespec t{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000 * 1000)};
  // An interrupted nanosleep stores the time left in t, so the loop sleeps only the remainder.
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace shop::platform
