/*
 * Checks the date routines against a clock that stands at 03-07-1996 14:09:33, so expected texts
 * can be written out in full. Results are read from p.dates or from an argument the routine
 * changes. Most values are stamps of up to ten digits, month, day, year, hour and minute, as in
 * 0307961409, and the tables include short and empty ones to pin down what cut-off input gives.
 */
#include "frame/dates.h"

#include <gtest/gtest.h>

namespace shop::frame {
namespace {

struct DatesTest : ::testing::Test {
  // Declared before p, which keeps a pointer to it, so it is destroyed after p.
  platform::FixedClock clock{"03-07-1996", "14:09:33"};
  FrameContext p;
  DatesTest() { p.os.clock = &clock; }
};

TEST_F(DatesTest, BuildStampTakesMonthDayYearHourMinute) {
  BuildStamp(p, "03-07-1996", "14:09:33");
  EXPECT_EQ(p.dates.Stamp, "0307961409");
  BuildStamp(p, "3-7", "1");
  // Short input is not refused. The result fits a cut by position: "3-" as the month, nothing as
  // the day, the last two characters "-7" as the year, then "1" as the hour.
  EXPECT_EQ(p.dates.Stamp, "3--71");
}

TEST_F(DatesTest, FormatTimeGivesTheTwelveHourClock) {
  struct Case {
    const char* stamp;
    const char* formatted;
  };
  // The hour is the seventh and eighth digits. Midnight stays 0 and is not turned into 12, noon is
  // 12 PM, and 13 becomes 1 PM. Missing minutes read as 00, and an hour of one digit gets a
  // leading blank.
  for (const Case& c : {Case{"0101960005", " 0:05 AM"}, Case{"0101960905", " 9:05 AM"},
                        Case{"0101961105", "11:05 AM"}, Case{"0101961205", "12:05 PM"},
                        Case{"0101961305", " 1:05 PM"}, Case{"0101962359", "11:59 PM"},
                        Case{"01019613", " 1:00 PM"}, Case{"0101961430", " 2:30 PM"}, Case{"", " 0:00 AM"}}) {
    FormatTime(p, c.stamp);
    EXPECT_EQ(p.dates.FormattedTime, c.formatted) << c.stamp;
  }
}

TEST_F(DatesTest, ReadClockFormatsTheDosTime) {
  ReadClock(p);
  EXPECT_EQ(p.dates.Stamp, "0307961409");
  EXPECT_EQ(p.dates.ClockTime, " 2:09 PM");
}

TEST_F(DatesTest, FormatDateSetsAnEmptyOrBlankDateToZeros) {
  struct Case {
    std::string date, after, formatted;
  };
  for (Case c : {Case{"", "000000", "00/00/00"}, Case{"      ", "000000", "00/00/00"},
                 Case{"   ", "000000", "00/00/00"}, Case{"0229881530", "0229881530", "02/29/88"},
                 Case{"1231", "1231", "12/31/"}}) {
    // FormatDate changes its argument, so it gets a copy: a blank date becomes six zeros, while a
    // stamp with a time keeps all its digits.
    std::string date = c.date;
    FormatDate(p, date);
    EXPECT_EQ(date, c.after) << '"' << c.date << '"';
    EXPECT_EQ(p.dates.FormattedDate, c.formatted) << '"' << c.date << '"';
  }
}

TEST_F(DatesTest, SortableDatePutsTheYearFirst) {
  std::string result;
  SortableDate(p, "12-31-1999", result);
  EXPECT_EQ(result, "991231");
  // Stamp is overwritten on the way, with the given date and the clock's 1409, so a caller cannot
  // count on its earlier value.
  EXPECT_EQ(p.dates.Stamp, "1231991409");
}

TEST_F(DatesTest, AddDaysStepsAcrossMonthsYearsAndLeapDays) {
  struct Case {
    int16_t count;
    std::string date, after;
  };
  // The time digits are dropped even when no day is added, and a negative count leaves the date as
  // it is. 30 days from 121599 are 16 to the end of the year and 14 more, 011400; 366 days from
  // 010196 make exactly one year because 1996 is a leap year.
  for (const Case& c : {Case{1, "123199", "010100"}, Case{1, "022896", "022996"}, Case{1, "022996", "030196"},
                        Case{1, "022800", "022900"}, Case{1, "022900", "030100"}, Case{1, "022897", "030197"},
                        Case{1, "043096", "050196"}, Case{1, "013096", "013196"}, Case{366, "010196", "010197"},
                        Case{30, "1215991200", "011400"}, Case{0, "0229881530", "022988"},
                        Case{-5, "0229881530", "022988"}, Case{1, "", "000100"}}) {
    std::string date = c.date;
    AddDays(p, c.count, date);
    EXPECT_EQ(date, c.after) << c.count << " from " << c.date;
  }
}

TEST_F(DatesTest, DayOfWeekFollowsTheCalendar) {
  struct Case {
    const char* date;
    int16_t weekday;
  };
  // Monday is 1 and Saturday 6. A date that does not exist, such as 022989, month 13 or a text too
  // short, gives 0.
  for (const Case& c : {Case{"010183", 6}, Case{"022988", 1}, Case{"030188", 2}, Case{"010100", 6},
                        Case{"022900", 2}, Case{"123182", 4}, Case{"071596", 1}, Case{"123199", 5},
                        Case{"022989", 0}, Case{"133196", 0}, Case{"000096", 0}, Case{"04", 0}}) {
    // Starts at a value no row expects, so a call that leaves it unset fails also where 0 is
    // wanted.
    int16_t weekday = -1;
    DayOfWeek(p, c.date, weekday);
    EXPECT_EQ(weekday, c.weekday) << c.date;
  }
}

TEST(WindowedYear, EightyToNinetyNineAreNineteenHundredsTheRestTwoThousands) {
  struct Case {
    int two_digits, year;
  };
  // 79 and 80 are the two sides of the change of century.
  for (const Case& c : {Case{80, 1980}, Case{99, 1999}, Case{0, 2000}, Case{5, 2005}, Case{79, 2079}, Case{26, 2026}})
    EXPECT_EQ(WindowedYear(c.two_digits), c.year) << c.two_digits;
}

}  // namespace

}  // namespace shop::frame
