#pragma once
// One indexed file of a shop, the tickets or the customers, read record by
// record through its record module: the names of its three files, its
// whole records, and each record's index keys.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/shopdata/shop_tool.h"

namespace shop::tools {

class ShopRecords {
 public:
  // "tickets" or "customers"; any other name is a ToolError. The file
  // directory must have been loaded.
  ShopRecords(ShopTool& tool, const std::string& which);
  ShopRecords(ShopTool& tool, int16_t logical);
  ~ShopRecords();
  ShopRecords(const ShopRecords&) = delete;
  ShopRecords& operator=(const ShopRecords&) = delete;

  bool tickets() const { return logical_ == kTicketFile; }
  int16_t logical() const { return logical_; }
  int keyCount() const { return tickets() ? 3 : 2; }
  int keyLength() const { return tickets() ? 17 : 10; }
  const std::string& dataName() const { return data_name_; }
  const std::string& indexName() const { return index_name_; }
  const std::string& mapName() const { return map_name_; }

  // Opens the data file; empty, or why it cannot be opened.
  std::string open();
  uint64_t size() const { return size_; }
  int recordLength() const { return record_length_; }
  uint32_t wholeRecords() const { return static_cast<uint32_t>(size_ / static_cast<uint64_t>(record_length_)); }

  // Reads record r into the program's record; false when it cannot be read.
  bool read(uint32_t r);
  // Of the record read last: its index keys, one a key number.
  std::vector<std::string> keys() const;
  // "ticket   1001" or "customer "CODE"".
  std::string label() const;
  // True when the record holds nothing that an index would point at: a
  // ticket of status 0 or a customer without code.
  bool unused() const;

 private:
  static constexpr int16_t kTicketFile = 2;
  int16_t fileNumber() const;

  ShopTool& tool_;
  Program& p_;
  int16_t logical_;
  std::string data_name_, index_name_, map_name_;
  int record_length_ = 0;
  uint64_t size_ = 0;
  bool open_ = false;
};

}  // namespace shop::tools
