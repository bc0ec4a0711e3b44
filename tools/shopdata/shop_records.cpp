/*
 * Reads either the tickets or the customers of a shop, picking the record module by logical file
 * number. The constructor looks up names and record length, open() must succeed before read(), and
 * read() fills the record held in the program itself. keys(), label() and unused() look at that
 * shared record, so they speak of whichever one was read last.
 */
#include "tools/shopdata/shop_records.h"

#include <sstream>

#include "app/customer_record.h"
#include "app/ticket_record.h"
#include "frame/file_params.h"
#include "platform/text.h"
#include "storage/keyed_access.h"

namespace shop::tools {
namespace {

int16_t LogicalOf(const std::string& which) {
  if (which == "tickets") return app::kTicketLogicalFile;
  if (which == "customers") return app::kCustomerLogicalFile;
  throw ToolError{"the files are tickets and customers, not " + which};
}

std::vector<std::string> SplitKeys(const std::string& keys) {
  std::vector<std::string> parts;
  std::string part;
  // Two separators in a row give an empty key between them, so the keys after it keep their
  // places.
  std::istringstream in(keys);
  while (std::getline(in, part, '\\')) parts.push_back(part);
  return parts;
}

}  // namespace

ShopRecords::ShopRecords(ShopTool& tool, const std::string& which) : ShopRecords(tool, LogicalOf(which)) {}

ShopRecords::ShopRecords(ShopTool& tool, int16_t logical) : tool_(tool), p_(tool.program()), logical_(logical) {
  static_assert(kTicketFile == app::kTicketLogicalFile);
  frame::FileParams(p_, logical_);
  // Copied because the lookup answers in p_.files, which belongs to the whole program and changes
  // with the next lookup.
  data_name_ = p_.files.DataFileName;
  index_name_ = p_.files.IndexFileName;
  map_name_ = p_.files.MapFileName;
  record_length_ = p_.files.RecordLength;
}

ShopRecords::~ShopRecords() {
  if (open_) storage::CloseRandomFile(p_, fileNumber());
}

int16_t ShopRecords::fileNumber() const {
  return tickets() ? p_.records.TicketFileNumber : p_.records.CustomerFileNumber;
}

std::string ShopRecords::open() {
  // wholeRecords() divides by this length, so a zero must stop here.
  if (record_length_ < 1) return data_name_ + ": the file directory gives it no record length";
  if (!tool_.files().exists(data_name_)) return data_name_ + ": missing";
  if (!storage::OpenRandomFile(p_, fileNumber(), data_name_, static_cast<int16_t>(record_length_))) {
    return data_name_ + ": cannot be opened";
  }
  // Set before the size is read, so that the destructor closes the file even when that read fails.
  open_ = true;
  if (!storage::RandomFileAt(p_, fileNumber())->file->size(&size_).ok()) return data_name_ + ": its size cannot be read";
  return {};
}

bool ShopRecords::read(uint32_t r) {
  // Tested on the 32-bit number, before it is narrowed to int16_t.
  if (r < 1 || r > storage::kMaxRecordNumber) return false;
  const auto n = static_cast<int16_t>(r);
  return tickets() ? app::ReadTicket(p_, n) : app::ReadCustomer(p_, n);
}

std::vector<std::string> ShopRecords::keys() const {
  return SplitKeys(tickets() ? app::TicketIndexKeys(p_) : app::CustomerIndexKeys(p_.records.CustomerRecord));
}

std::string ShopRecords::label() const {
  if (tickets()) return "ticket " + text::TrimBlanks(p_.records.TicketRecord.ticket_number);
  return "customer \"" + p_.records.CustomerRecord.customer_code + "\"";
}

bool ShopRecords::unused() const {
  if (tickets()) return p_.records.TicketRecord.record_status == 0;
  return text::TrimBlanks(p_.records.CustomerRecord.customer_code).empty();
}

}  // namespace shop::tools
