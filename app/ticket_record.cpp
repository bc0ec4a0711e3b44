/*
 * Translates between the 256-byte ticket record and the shared TicketRecord, and builds the index
 * keys from the decoded fields. The offset tables drive the full decoder, the encoder and the
 * single-field readers of TicketFields, so a change of layout is made in one place. A read
 * replaces whatever TicketRecord held, and a write encodes it as it stands at that moment. The
 * file number comes from shared state too, so OpenTicketFile has to run before records are read or
 * written.
 */
#include "platform/text.h"
#include "app/ticket_record.h"

#include <array>

#include "frame/file_params.h"
#include "app/record_io.h"
#include "storage/keyed_access.h"
#include "ui/screen.h"
#include "values/decimal_text.h"

namespace shop::app {
namespace {

using T = frame::TicketRecordVars;
using L = frame::TicketItemLine;

// Item line i starts at 96 + 16 * i, so the tenth begins at 240 and ends exactly at the record's
// 256 bytes.
constexpr size_t kItemsOffset = 96;
constexpr size_t kItemLineSize = 16;
constexpr size_t kPiecesAt = 12;  // in an item line
constexpr size_t kTicketWidth = 6;
constexpr size_t kKeyTextWidth = 10;

// The entries stand in the order of TicketText, because TicketFields uses the enum value as the
// index here; moving one without the other makes a field read its neighbour's bytes. kInts and
// kAmounts are tied to TicketNumber and TicketAmount in the same way.
constexpr std::array<frame::TextField<T>, 8> kTexts = {{
    {2, 10, &T::customer_code, frame::TextRead::CustomerCode, frame::TextWrite::Left},
    {12, 6, &T::ticket_number, frame::TextRead::AsStored, frame::TextWrite::Right},
    {18, 10, &T::customer_name, frame::TextRead::AsStored, frame::TextWrite::Left},
    {30, 10, &T::drop_in_stamp, frame::TextRead::AsStored, frame::TextWrite::Left},
    {42, 10, &T::complete_stamp, frame::TextRead::AsStored, frame::TextWrite::Left},
    {54, 10, &T::spare_stamp, frame::TextRead::AsStored, frame::TextWrite::Left},
    {66, 6, &T::location, frame::TextRead::AsStored, frame::TextWrite::Location},
    {72, 8, &T::spare_text, frame::TextRead::AsStored, frame::TextWrite::Left},
}};

constexpr std::array<frame::IntField<T>, 5> kInts = {{
    {0, &T::record_status},
    {28, &T::department},
    {40, &T::operator_number},
    {52, &T::spare_int_2},
    {64, &T::spare_int_3},
}};

constexpr std::array<frame::AmountField<T>, 4> kAmounts = {{
    {80, &T::amount_1},
    {84, &T::amount_2},
    {88, &T::amount_3},
    {92, &T::amount_4},
}};

constexpr std::array<frame::IntField<L>, 6> kLineInts = {{
    {0, &L::item_a},
    {2, &L::item_b},
    {4, &L::item_c},
    {6, &L::item_d},
    {kPiecesAt, &L::item_pieces},
    {14, &L::item_g},
}};

constexpr std::array<frame::AmountField<L>, 1> kLineAmounts = {{{8, &L::item_amount}}};

std::span<const uint8_t> LineBytes(std::span<const uint8_t> record, size_t line) {
  return record.subspan(kItemsOffset + line * kItemLineSize, kItemLineSize);
}
std::span<uint8_t> LineBytes(std::span<uint8_t> record, size_t line) {
  return record.subspan(kItemsOffset + line * kItemLineSize, kItemLineSize);
}

void DecodeTicket(std::span<const uint8_t> bytes, T& t) {
  frame::DecodeFields<T>(bytes, t, kTexts, kInts, kAmounts);
  for (size_t i = 0; i < t.items.size(); ++i) {
    frame::DecodeFields<L>(LineBytes(bytes, i), t.items[i], {}, kLineInts, kLineAmounts);
  }
  // The total has no bytes of its own in the record: it is summed afresh at each decode, and
  // EncodeTicket does not write it.
  t.pieces = TicketFields(bytes).pieces();
}

// Together the tables cover the whole record without a gap, so a new field has to take over the
// bytes of an existing one.
void EncodeTicket(std::span<uint8_t> bytes, const T& t) {
  frame::EncodeFields<T>(bytes, t, kTexts, kInts, kAmounts);
  for (size_t i = 0; i < t.items.size(); ++i) {
    frame::EncodeFields<L>(LineBytes(bytes, i), t.items[i], {}, kLineInts, kLineAmounts);
  }
}

// The decimal text of a number without blanks.
std::string PlainNumber(int16_t value) {
  // The blanks in front of the digits are cut off, as they would shift the positions of whatever
  // follows the number in a key.
  const std::string text = values::DecimalText(values::Decimal(value));
  return text.substr(text.find_first_not_of(' '));
}

}  // namespace

void OpenTicketFile(Program& p) {
  frame::FileParams(p, kTicketLogicalFile);
  storage::OpenIndexedFile(p, p.records.TicketFileNumber);
}

void DecodeTicketRecord(std::span<const uint8_t> bytes, frame::TicketRecordVars& t) { DecodeTicket(bytes, t); }

std::string_view TicketFields::stored(TicketText field) const {
  const frame::TextField<T>& f = kTexts[static_cast<size_t>(field)];
  // The view points into the caller's bytes and must not be used once that buffer is reused or
  // freed.
  return {reinterpret_cast<const char*>(bytes_.data()) + f.offset, f.width};
}

std::string TicketFields::text(TicketText field) const {
  const frame::TextField<T>& f = kTexts[static_cast<size_t>(field)];
  return frame::GetText(bytes_, f.offset, f.width, f.read);
}

int16_t TicketFields::number(TicketNumber field) const {
  return frame::GetInt16(bytes_, kInts[static_cast<size_t>(field)].offset);
}

std::span<const uint8_t, values::kShortBcdSize> TicketFields::storedAmount(TicketAmount field) const {
  return bytes_.subspan(kAmounts[static_cast<size_t>(field)].offset).first<values::kShortBcdSize>();
}

int32_t TicketFields::pieces() const {
  // Ten counts of up to 32767 can reach 327670, more than the 16 bits of a single count hold.
  int32_t sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(frame::kItemLines); ++i) sum += frame::GetInt16(LineBytes(bytes_, i), kPiecesAt);
  return sum;
}

bool ReadTicket(Program& p, int16_t n) {
  const auto decode = [&p](std::span<const uint8_t> bytes) { DecodeTicket(bytes, p.records.TicketRecord); };
  if (ReadDecodedRecord(p, p.records.TicketFileNumber, n, kTicketRecordSize, decode)) return true;
  // A failed read leaves an empty ticket, so the fields of the ticket read before cannot be taken
  // for those of record n.
  ClearTicket(p);
  return false;
}

bool ReadTicketOrShow(Program& p, int16_t n) {
  if (ReadTicket(p, n)) return true;
  ui::ShowErrorWaitEsc(p, UnreadRecordMessage(p, p.records.TicketFileNumber, n, "Ticket"));
  return false;
}

platform::Status WriteTicket(Program& p, int16_t n) {
  const int16_t file = p.records.TicketFileNumber;
  return WriteLockedRecord(p, file, n, n, kTicketRecordSize,
                           [&](std::span<uint8_t> bytes) { EncodeTicket(bytes, p.records.TicketRecord); });
}

// Padding the texts to a fixed width puts the parts of a key at fixed positions: prefix 1, ticket
// "1234" and suffix 3 give key 1 as "1  12343", the ticket at positions 1 to 6 and the suffix at
// 7.
void BuildTicketKeys(Program& p, int16_t mode, int16_t prefix, std::string& customer_code,
                     std::string& ticket_number, std::string& customer_name, int16_t suffix) {
  ticket_number = frame::RightJustified(ticket_number, kTicketWidth);
  customer_code = frame::LeftJustified(text::UpperCase(customer_code), kKeyTextWidth);
  customer_name = frame::LeftJustified(text::UpperCase(customer_name), kKeyTextWidth);
  const std::string lead = PlainNumber(prefix);
  const std::array<std::string, 3> keys = {
      lead + ticket_number + PlainNumber(suffix),
      lead + customer_code + ticket_number,
      lead + customer_name,
  };
  std::string& out = p.records.TicketKeys;
  if (mode == 0) {
    out = keys[0] + "\\" + keys[1] + "\\" + keys[2];
  } else if (mode >= 1 && mode <= 3) {
    // Modes count from 1 and the array from 0, so mode 2 picks keys[1], the customer code key.
    out = keys[static_cast<size_t>(mode - 1)];
  } else {
    out.clear();
  }
}

std::string TicketIndexKeys(Program& p) {
  const frame::TicketRecordVars& t = p.records.TicketRecord;
  // Copies, because BuildTicketKeys rewrites the texts it is given; only TicketKeys changes in the
  // shared state.
  std::string code = t.customer_code;
  std::string ticket = t.ticket_number;
  std::string name = t.customer_name;
  BuildTicketKeys(p, 0, 1, code, ticket, name, t.department);
  return p.records.TicketKeys;
}

void ClearTicket(Program& p) { p.records.TicketRecord = frame::TicketRecordVars{}; }

}  // namespace shop::app
