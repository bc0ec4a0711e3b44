/*
 * Moves parameter records between text items and ParamRecord, and builds the department name list
 * from them. Items have no labels, so decoder and encoder must handle them in the same order.
 * ParamRecord is shared working storage that each read overwrites.
 */
#include "app/param_record.h"

#include <optional>

#include "app/record_io.h"
#include "platform/seqtext.h"
#include "storage/keyed_access.h"
#include "values/decimal_text.h"

namespace shop::app {
namespace {

// The next item of a record, empty when it holds no more.
std::string NextItem(platform::SeqTextReader& reader) { return reader.next().value_or(std::string()); }

values::Decimal NextNumber(platform::SeqTextReader& reader) { return values::NumericValue(NextItem(reader)); }

// A short record is no error: once the items run out, the remaining fields get empty text or its
// numeric value.
void DecodeParam(platform::SeqTextReader& in, frame::ParamRecordVars& r) {
  r.param_text_1 = NextItem(in);
  r.department_name = NextItem(in);
  r.param_number_3 = NextNumber(in);
  r.param_text_4 = NextItem(in);
  for (values::Decimal& number : r.param_numbers_5_to_16) number = NextNumber(in);
  r.param_integer_17 = NextNumber(in).toInt16();
  r.param_text_18 = NextItem(in);
  r.param_text_19 = NextItem(in);
  r.param_number_20 = NextNumber(in);
}

void EncodeParam(platform::SeqTextWriter& out, const frame::ParamRecordVars& r) {
  // Decimals go out as text made by DecimalText, yet as number items, not text items.
  const auto number = [&out](const values::Decimal& d) { out.number(values::DecimalText(d)); };
  out.text(r.param_text_1);
  out.text(r.department_name);
  number(r.param_number_3);
  out.text(r.param_text_4);
  for (const values::Decimal& d : r.param_numbers_5_to_16) number(d);
  out.number(r.param_integer_17);
  out.text(r.param_text_18);
  out.text(r.param_text_19);
  number(r.param_number_20);
}

}  // namespace

bool ReadParam(Program& p, int16_t file, int16_t n) {
  // Cleared before any check, so every failure path leaves an empty record.
  p.records.ParamRecord = frame::ParamRecordVars{};
  storage::RandomFile* f = storage::RandomFileAt(p, file);
  if (f == nullptr) return false;
  platform::TextRecordFile records(*f->file, static_cast<size_t>(f->record_length));
  std::optional<platform::SeqTextReader> reader;
  if (!records.read(n, &reader).ok()) return false;
  DecodeParam(*reader, p.records.ParamRecord);
  return true;
}

platform::Status WriteParam(Program& p, int16_t file, int16_t n) {
  platform::SeqTextWriter items;
  EncodeParam(items, p.records.ParamRecord);
  // The record serves as its own lock, so writes to different records do not block each other.
  return WriteUnderRecordLock(p, file, n, n, [&]() {
    // Not null here: WriteUnderRecordLock has already checked that the file is open.
    storage::RandomFile* f = storage::RandomFileAt(p, file);
    platform::TextRecordFile records(*f->file, static_cast<size_t>(f->record_length));
    const platform::Status written = records.write(n, items);
    return written.ok() ? written : RecordWriteError(p, file, n, written.message());
  });
}

void LoadDepartmentNames(Program& p, int16_t file) {
  for (int16_t i = 1; i <= kDepartmentCount; ++i) {
    // The result can be ignored because a failed read leaves an empty name. Afterwards ParamRecord
    // holds record 10, or is empty.
    ReadParam(p, file, i);
    p.records.DepartmentNames[static_cast<size_t>(i)] = p.records.ParamRecord.department_name;
  }
}

std::string DepartmentName(const Program& p, int16_t department) {
  // Code 0 maps to entry 1, loaded from record 1. The sum is an int, so 32767 + 1 does not wrap.
  const int entry = department + 1;
  if (entry < 0 || entry >= frame::kDepartmentNameEntries) return {};
  return p.records.DepartmentNames[static_cast<size_t>(entry)];
}

}  // namespace shop::app
