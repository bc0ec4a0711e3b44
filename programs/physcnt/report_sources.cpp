#include "programs/physcnt/report_sources.h"

#include <algorithm>

#include "app/setup_files.h"
#include "app/ticket_record.h"
#include "frame/file_params.h"
#include "frame/record_codec.h"
#include "platform/text.h"
#include "storage/keyed_access.h"

namespace shop::physcnt {
namespace {

constexpr int16_t kKeyLength = 8;
constexpr int16_t kWalkKeyLength = 17;

// A status the keyed access layer has shown as an error (12 to 16 are the
// ordinary outcomes of searches and walks).
bool IndexFailed(const Program& p) {
  const int16_t s = p.index.IndexStatus;
  return s != 0 && (s < storage::kNotFound || s > storage::kNoRecords);
}

// A key the kit can be sent: its fields are joined by "\".
bool Sendable(const std::string& key) { return key.find('\\') == std::string::npos; }

// Searches key (command "S": the whole key, "G": a key that starts so)
// under key number 1 of the slot; the first 8 characters of the key of the
// entry found, empty when none holds it. failed is set on an index error.
std::string Found(Program& p, const char* command, int16_t slot, const std::string& key, bool& failed) {
  failed = false;
  if (!Sendable(key)) return {};
  p.index.IndexKeyNumber = "1";
  storage::IndexKeyCommand(p, command, slot, key);
  const int16_t status = p.index.IndexStatus;
  failed = IndexFailed(p);
  storage::GetIndexKey(p, 1, kKeyLength);
  if (failed || status != 0) return {};
  return p.index.IndexKeyValue.compare(0, key.size(), key) == 0 ? p.index.IndexKeyValue : std::string();
}

bool Holds(Program& p, int16_t slot, const std::string& key, bool& failed) {
  return Found(p, "S", slot, key, failed) == key;
}

// The ticket of record n; when it cannot be read, the batch is closed before
// the message says why.
bool ReadFiledTicket(Program& p, storage::LockBatch& batch, int16_t n) {
  if (app::ReadTicket(p, n)) return true;
  batch.close();
  return app::ReadTicketOrShow(p, n);
}

}  // namespace

std::string CountedTicketKey(const PhysicalRecord& record) {
  // Ticket 123 with department code 4 gives "1   1234", eight characters, the length in
  // kKeyLength.
  return "1" + frame::RightJustified(record.ticket, 6) + text::TrimBlanks(record.department);
}

bool OpenTicketIndex(Program& p) {
  app::OpenTicketFile(p);
  if (p.index.IndexStatus == 0 && storage::RandomFileAt(p, kTicketSlot) != nullptr) return true;
  storage::CloseRandomFile(p, kTicketSlot);
  frame::FileParams(p, app::kTicketLogicalFile);
  app::ReleaseFile(p, p.files.DataFileName);
  return false;
}

void CloseTicketIndex(Program& p) { storage::CloseIndexedFile(p, kTicketSlot); }

bool TicketOnFile(Program& p, const PhysicalRecord& counted, bool& failed) {
  return Holds(p, kTicketSlot, CountedTicketKey(counted), failed);
}

std::string FiledDepartment(Program& p, const PhysicalRecord& counted, bool& failed) {
  const std::string number = CountedTicketKey(counted).substr(0, kKeyLength - 1);
  const std::string found = Found(p, "G", kTicketSlot, number, failed);
  const bool digit = found.size() == static_cast<size_t>(kKeyLength) && found.back() >= '0' && found.back() <= '9';
  return digit ? found.substr(number.size()) : std::string();
}

Feed CountedTicketSource::next(CountedTicket& item) {
  if (n_ >= records_) return Feed::End;
  batch_.step();
  if (!file_.read(n_++, item.counted)) return Feed::Stop;
  bool failed = false;
  const bool filed = TicketOnFile(p_, item.counted, failed);
  if (failed || (filed && !ReadFiledTicket(p_, batch_, p_.index.IndexRecordNumber))) return Feed::Stop;
  item.filed = filed ? &p_.records.TicketRecord : nullptr;
  return Feed::Item;
}

// A key of at most 8 characters, none of them zero, as 8 bytes in their
// order, zeros after it.
uint64_t PackedKey(const std::string& key) {
  uint64_t packed = 0;
  for (size_t i = 0; i < static_cast<size_t>(kKeyLength); ++i) packed = packed << 8 | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0);
  return packed;
}

bool CountedKeys::read(PhysicalFile& file, int32_t records) {
  keys_.clear();
  PhysicalRecord record;
  for (int32_t n = 1; n < records; ++n) {
    if (!file.read(n, record)) return false;
    std::string key = CountedTicketKey(record).substr(0, kKeyLength);
    if (!Sendable(key)) continue;  // no ticket's key holds a "\"
    std::erase(key, '\0');         // as GetIndexKey reads a key back
    keys_.push_back(PackedKey(key));
  }
  std::sort(keys_.begin(), keys_.end());
  return true;
}

bool CountedKeys::holds(const std::string& key) const {
  return key.size() <= static_cast<size_t>(kKeyLength) && key.find('\0') == std::string::npos &&
         std::binary_search(keys_.begin(), keys_.end(), PackedKey(key));
}

void RemoveWorkIndex(Program& p) {
  for (const char* name : {kWorkIndexName, kWorkMapName}) {
    if (p.os.files->exists(name)) static_cast<void>(p.os.files->remove(name));
  }
}

Feed TicketWalk::next(WalkedTicket& item) {
  batch_.step();
  if (!started_) {
    storage::IndexKeyNumberCommand(p_, "F", "1", std::to_string(kTicketSlot));
    started_ = true;
  } else {
    p_.index.IndexRecordNumber = record_;
    storage::IndexEntryCommand(p_, "A", kTicketSlot, entry_);
  }
  if (IndexFailed(p_)) return Feed::Stop;
  storage::GetIndexKey(p_, 1, kWalkKeyLength);
  entry_ = p_.index.IndexKeyValue;
  if (p_.index.IndexStatus != 0 || entry_.empty() || entry_[0] == '2') return Feed::End;
  record_ = p_.index.IndexRecordNumber;
  storage::GetIndexKey(p_, 1, kKeyLength);
  const bool counted = counted_.holds(p_.index.IndexKeyValue);
  if (!counted && !ReadFiledTicket(p_, batch_, record_)) return Feed::Stop;
  item.missing = counted ? nullptr : &p_.records.TicketRecord;
  return Feed::Item;
}

}  // namespace shop::physcnt
