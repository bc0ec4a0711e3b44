// The location/ticket report started from E$KOR in a real terminal: continue,
// ready the printer, the report printed to a file, where it went, and back
// to E$KOR.
#include "tests/e2e/demo_shop_session.h"

namespace shop::e2e {
namespace {

TEST_F(DemoShopE2e, LocrptPrintsAndReturnsToTheMenu) {
  auto s = startMenu();
  s->sendText("3");
  ASSERT_TRUE(s->waitFor("Press <+> To Continue")) << s->lastCapture();
  EXPECT_EQ(s->row(1), " Location/Ticket Report           Demo Cleaners                        06/15/26");
  EXPECT_EQ(s->row(5), "              ║       Inventory Location/Ticket Report          ║");
  s->sendText("+");
  ASSERT_TRUE(s->waitFor("Ready Printer With Paper...Press <->")) << s->lastCapture();
  s->sendKeys({"Escape"});  // back to the first prompt
  ASSERT_TRUE(s->waitFor("Press <+> To Continue")) << s->lastCapture();
  s->sendText("+");
  ASSERT_TRUE(s->waitFor("Ready Printer With Paper...Press <->")) << s->lastCapture();
  s->sendText("-");
  ASSERT_TRUE(s->waitFor("Press Any Key")) << s->lastCapture();
  EXPECT_NE(s->row(22).find("Printed 8 Pages To "), std::string::npos) << s->lastCapture();
  s->sendText(" ");
  ASSERT_TRUE(s->waitFor("Select Program")) << s->lastCapture();

  const std::string bytes = printed();
  EXPECT_NE(bytes.find("LOCATION/TICKET INVENTORY REPORT"), std::string::npos);
  EXPECT_NE(bytes.find("     Total Tickets:                  192\r\n"), std::string::npos) << bytes.substr(bytes.size() - 600);
  EXPECT_TRUE(sortFilesGone());

  s->sendText("0");
  EXPECT_TRUE(s->waitFor("menu ended 0")) << s->lastCapture();
}

}  // namespace
}  // namespace shop::e2e
