/*
 * Opens the ticket and customer files through their own openers and checks what each leaves
 * behind: the commands sent, the random file registered under its number, and the entry in the
 * network's list of open files. One test body serves both, and each case supplies the opener with
 * its expected results.
 */
#include <functional>

#include "app/customer_record.h"
#include "app/ticket_record.h"
#include "storage/keyed_access.h"
#include "tests/case_name.h"
#include "tests/records/records_test_support.h"

namespace shop::app {
namespace {

struct OpenCase {
  const char* name;
  std::function<void(Program&)> open;
  int16_t number;
  std::string open_command;
  std::string data_file;
  // Agrees with the length in the fixture's directory entry: 256 for tickets, 248 for customers.
  int16_t record_length;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenFileTest : public testing::RecordsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFileTest, OpensIndexAndDataFileFromTheFileDirectory) {
  const OpenCase& c = GetParam();
  c.open(p);
  // Comparing the whole list makes an additional or reordered command fail too.
  EXPECT_EQ(sent, (std::vector<std::string>{"Y\\2", c.open_command}));
  const storage::RandomFile* data = storage::RandomFileAt(p, c.number);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->file->name(), c.data_file);
  EXPECT_EQ(data->record_length, c.record_length);
  EXPECT_EQ(p.net.open_files.at(c.number).substr(0, 2), "C:");
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenFileTest,
    ::testing::Values(OpenCase{"Tickets", OpenTicketFile, 2, "O\\C:TICKETS.IDX\\2", "C:TICKETS.DAT", 256},
                      OpenCase{"Customers", OpenCustomerFile, 1, "O\\C:CUSTOMER.IDX\\1", "C:CUSTOMER.DAT", 248}),
    test_names::Printed());

}  // namespace
}  // namespace shop::app
