/*
 * Checks that the clock stands still at the date and time in SHOP_CLOCK, and follows the local
 * time when that is not set. The setting is read and checked during construction, so each test
 * fills its environment before making the clock.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <regex>

namespace shop::platform {
namespace {

TEST(SystemClock, FixedSettingStandsStill) {
  struct Case {
    const char* setting;
    const char* date;
    const char* time;
  };
  // The year moves from front to back, and a missing time or missing seconds read as zero. The
  // time is asked for twice to show that it does not advance.
  for (const Case& c : {Case{"1996-01-15", "01-15-1996", "00:00:00"},
                        Case{"2000-02-29 13:05", "02-29-2000", "13:05:00"},
                        Case{"1988-12-31 23:59:59", "12-31-1988", "23:59:59"}}) {
    MapEnvironment env;
    env.set("SHOP_CLOCK", c.setting);
    SystemClock clock(env);
    EXPECT_EQ(clock.dosDate(), c.date) << c.setting;
    EXPECT_EQ(clock.dosTime(), c.time) << c.setting;
    EXPECT_EQ(clock.dosTime(), c.time) << c.setting;
  }
}

// 2100 is no leap year, though 2000 above is. 1979 and 2108 lie just outside the years a DOS date
// can hold, 1980 to 2107.
TEST(SystemClock, MalformedSettingIsAnErrorAtConstruction) {
  for (const char* bad : {"", "1996-1-15", "96-01-15", "1996/01/15", "1996-02-30", "2100-02-29", "1979-12-31",
                          "2108-01-01", "1996-13-01", "1996-00-10", "1996-01-15 24:00", "1996-01-15 10:60",
                          "1996-01-15 10:00:60", "1996-01-15T10:00", "1996-01-15 10:00:00x", "1996-01-15 10",
                          "1996-01-15 "}) {
    MapEnvironment env;
    env.set("SHOP_CLOCK", bad);
    try {
      SystemClock clock(env);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const ClockSettingError& e) {
      EXPECT_NE(std::string(e.what()).find("SHOP_CLOCK \"" + std::string(bad) + "\""), std::string::npos);
    }
  }
}

TEST(SystemClock, WithoutSettingGivesTheLocalTimeInDosForm) {
  MapEnvironment env;
  SystemClock clock(env);
  DosDateTime parsed;
  std::string date = clock.dosDate(), time = clock.dosTime();
  ASSERT_TRUE(std::regex_match(date, std::regex(R"(\d\d-\d\d-\d{4})"))) << date;
  ASSERT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d:\d\d)"))) << time;
  // Turns "01-15-1996" back into "1996-01-15", so the setting's own parser checks that the values
  // are a real date and time, which the patterns alone cannot.
  std::string as_setting = date.substr(6) + "-" + date.substr(0, 5) + " " + time;
  EXPECT_TRUE(ParseClockSetting(as_setting, &parsed).ok()) << as_setting;
}

}  // namespace
}  // namespace shop::platform
