/*
 * Checks that PrintLineBuilder counts columns for text but not for printer codes, and pads only
 * forward.
 */
#include "ui/print_line.h"

#include <gtest/gtest.h>

namespace shop::ui {
namespace {

TEST(PrintLineBuilder, PlacesTextsAtColumnsAndCodesTakeNone) {
  PrintLineBuilder line;
  // TICKET ends in column 6, so three blanks bring LOC to column 10; one more brings X to 14.
  line.codes("\x1b(s1B").text("TICKET").codes("\x1b(s0B").textAt(10, "LOC").textAt(14, "X");
  EXPECT_EQ(line.bytes(), "\x1b(s1BTICKET\x1b(s0B   LOC X");
  EXPECT_EQ(line.column(), 15);
}

TEST(PrintLineBuilder, AColumnAlreadyPassedAddsNothing) {
  PrintLineBuilder line;
  line.text("ABCDEFGH").at(5).text("I").at(9).text("J");
  EXPECT_EQ(line.bytes(), "ABCDEFGHIJ");
  line.at(0).at(-3);
  EXPECT_EQ(line.bytes(), "ABCDEFGHIJ");
  EXPECT_EQ(PrintLineBuilder().at(1).bytes(), "");
  EXPECT_EQ(PrintLineBuilder().textAt(3, "Z").bytes(), "  Z");
}

}  // namespace
}  // namespace shop::ui
