#pragma once
// Column helpers the reports share: centring, ages in days, the customer
// code column.
#include <cstddef>
#include <string>

namespace shop::print {

// The column (from 1) that centres a text of the given length in width
// columns: (width - length) / 2 + 1/2, rounded down, so an exact half goes up.
int CentredColumn(int width, size_t length);

// Days from a date MMDDYY to today (MM/DD/YY): 365 a year between the two
// windowed four-digit years, 30 days a month. Only meaningful for a real date.
int AgeDays(const std::string& today, const std::string& mmddyy);

// Which part of a customer code decides that it is a telephone code.
enum class TelephoneTest {
  kWholeCode,    // the aging report: the numeric value of the whole code
  kFirstSeven,   // the inactivity report: the value of its first 7 characters
};

// The 11-character code column: a telephone code (its value above 0 by the
// test) as NNN-NNNN and three blanks, any other code as its first 7
// characters, "," and its last 3. The two tests differ only for a code
// whose first seven characters read as 0 and whose later ones as a number
// ("0000000123", "       123"): the aging report has always printed those
// as telephone codes, the inactivity report as name codes; both are kept.
std::string CustomerCodeColumn(const std::string& code, TelephoneTest test);

// 7 characters, "," and the last 3: a name code or a customer name.
std::string NameCodeColumn(const std::string& text);

}  // namespace shop::print
