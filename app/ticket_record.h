#pragma once
// The inventory (ticket) record module: the 256-byte record of the ticket
// file (logical file 2), read into and written from Program::records.TicketRecord.
//
//   OFFSET  SIZE  FIELD
//   0       2     record_status      integer
//   2       10    customer_code      text (telephone digits or a 7 + 3 name code)
//   12      6     ticket_number      text, right-justified
//   18      10    customer_name      text
//   28      2     department         integer 0 to 9
//   30      10    drop_in_stamp      text, MMDDYY first
//   40      2     operator_number    integer
//   42      10    complete_stamp     text, MMDDYY first; blank while not complete
//   52      2     spare_int_2        integer
//   54      10    spare_stamp        text
//   64      2     spare_int_3        integer
//   66      6     location           text
//   72      8     spare_text         text
//   80      4x4   amount_1 .. amount_4   4-byte BCD
//   96      10x16 item lines: item_a, item_b, item_c, item_d (integers at
//                 0, 2, 4, 6), item_amount (BCD at 8), item_pieces (12), item_g (14)
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/program.h"
#include "platform/status.h"
#include "values/bcd.h"

namespace shop::app {

inline constexpr int16_t kTicketLogicalFile = 2;
inline constexpr size_t kTicketRecordSize = 256;

// FileParams(2), then OpenIndexedFile(TicketFileNumber).
void OpenTicketFile(Program& p);

// Reads record n into TicketRecord and sums the item pieces into pieces. A
// telephone-number customer_code loses its surrounding blanks. Bytes beyond
// the end of the file read as zero. False, with TicketRecord cleared, when
// the file is not open or n is below 1.
[[nodiscard]] bool ReadTicket(Program& p, int16_t n);
// ReadTicket; when the record cannot be read, shows why (a record past the
// end of the file is named with the file's count) and waits for Esc.
[[nodiscard]] bool ReadTicketOrShow(Program& p, int16_t n);

// A ticket's fields from its record's bytes (at least kTicketRecordSize), as
// ReadTicket decodes them.
void DecodeTicketRecord(std::span<const uint8_t> bytes, frame::TicketRecordVars& t);

// The ticket record's fields, in the record's order.
enum class TicketText { CustomerCode, TicketNumber, CustomerName, DropInStamp, CompleteStamp, SpareStamp, Location, SpareText };
enum class TicketNumber { RecordStatus, Department, OperatorNumber, SpareInt2, SpareInt3 };
enum class TicketAmount { Amount1, Amount2, Amount3, Amount4 };

// A few fields of a ticket's record bytes (at least kTicketRecordSize), each
// read on its own as DecodeTicketRecord reads it, the rest left undecoded.
class TicketFields {
 public:
  explicit TicketFields(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Every byte of the text as stored.
  std::string_view stored(TicketText field) const;
  // The text as DecodeTicketRecord reads it (a telephone code trimmed).
  std::string text(TicketText field) const;
  int16_t number(TicketNumber field) const;
  // The amount's stored bytes; DecodeShortBcd reads them as the full decoder.
  std::span<const uint8_t, values::kShortBcdSize> storedAmount(TicketAmount field) const;
  // The sum of the item lines' pieces.
  int32_t pieces() const;

 private:
  std::span<const uint8_t> bytes_;
};

// Writes TicketRecord as record n under the record's lock: ticket_number
// right-justified, location right-justified when it is a number above 0, the
// other texts left-justified. An error, and nothing written, when the lock
// is not granted (the message names the server's reason); an error too when
// the record cannot be written or its lock released.
platform::Status WriteTicket(Program& p, int16_t n);

// TicketKeys = the keys mode selects: 0 keys 1, 2 and 3 joined by "\", 1 to 3
// that key alone (any other mode: empty). Key 1: prefix + ticket + suffix;
// key 2: prefix + customer code + ticket; key 3: prefix + customer name.
// The texts are normalised in place: ticket right-justified to 6, customer
// code and name upper case and left-justified to 10.
void BuildTicketKeys(Program& p, int16_t mode, int16_t prefix, std::string& customer_code,
                     std::string& ticket_number, std::string& customer_name, int16_t suffix);

// The index keys of TicketRecord as the ticket index holds them: mode 0 with
// prefix 1 and the department as suffix. TicketRecord is left unchanged.
std::string TicketIndexKeys(Program& p);

// Empties every text, zeroes every number and clears the item lines.
void ClearTicket(Program& p);

}  // namespace shop::app
