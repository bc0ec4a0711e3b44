// The aging report started from E$KOR in a real terminal: one choice printed
// to a file, one cancelled at the printer prompt, Esc back to E$KOR.
#include "tests/e2e/demo_shop_session.h"

namespace shop::e2e {
namespace {

TEST_F(DemoShopE2e, AgingrptPrintsAChoiceAndReturnsToTheMenu) {
  auto s = startMenu();
  s->sendText("2");
  ASSERT_TRUE(s->waitFor("4   All inventory")) << s->lastCapture();
  EXPECT_EQ(s->row(1), " Inventory Aging                  Demo Cleaners                        06/15/26");
  s->sendText("4");
  ASSERT_TRUE(s->waitFor("Ready Printer With Paper...Press <->")) << s->lastCapture();
  s->sendText("-");
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  ASSERT_TRUE(s->waitFor("4   All inventory")) << s->lastCapture();

  const std::string bytes = printed();
  EXPECT_NE(bytes.find("INVENTORY AGING REPORT - ALL"), std::string::npos);
  EXPECT_NE(bytes.find("AGED TICKETS                  192"), std::string::npos) << bytes.substr(bytes.size() - 600);
  EXPECT_TRUE(sortFilesGone());

  s->sendKeys({"Down", "Enter"});  // over 60, then cancelled
  ASSERT_TRUE(s->waitFor("Ready Printer With Paper...Press <->")) << s->lastCapture();
  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Option")) << s->lastCapture();
  EXPECT_EQ(printed(), bytes);

  s->sendKeys({"Escape"});
  ASSERT_TRUE(s->waitFor("Select Program")) << s->lastCapture();
  s->sendText("0");
  EXPECT_TRUE(s->waitFor("menu ended 0")) << s->lastCapture();
}

}  // namespace
}  // namespace shop::e2e
