#include "storage/index_kit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "storage/index_file.h"
#include "storage/index_format.h"

namespace shop::storage {

namespace {

constexpr char kDefaultSeparator = '\\';

// What the letter of a command on a slot carries, looked up once per command.
enum LetterTrait : uint8_t {
  kOnSlot = 1,           // a command on an open slot
  kKeyNumberField = 2,   // k before the slot
  kRecordField = 4,      // r before the slot
  kKeyField = 8,         // a positioning command with a key after the slot
  kRecordInTarget = 16,  // the record number is part of the search target
  kWrites = 32,          // writes the index
};

constexpr std::array<uint8_t, 256> MakeLetterTraits() {
  std::array<uint8_t, 256> traits{};
  auto mark = [&](std::string_view letters, uint8_t trait) {
    for (char ch : letters) traits[static_cast<uint8_t>(ch)] |= trait;
  };
  mark("IBQDR12SGFLNPAETUHMJWZ", kOnSlot);
  mark("R12SGFLAE", kKeyNumberField);
  mark("DR12AE", kRecordField);
  mark("SGAE", kKeyField);
  mark("AE", kRecordInTarget);
  mark("IBDR12W", kWrites);
  return traits;
}

constexpr std::array<uint8_t, 256> kLetterTraits = MakeLetterTraits();

bool Has(char letter, LetterTrait trait) { return kLetterTraits[static_cast<uint8_t>(letter)] & trait; }

bool ParseDigits(std::string_view f, size_t max_digits, uint32_t* value) {
  if (f.empty() || f.size() > max_digits) return false;
  uint32_t v = 0;
  for (char ch : f) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<uint32_t>(ch - '0');
  }
  *value = v;
  return true;
}

bool ParseSlot(std::string_view f, int* slot) {
  uint32_t v = 0;
  if (!ParseDigits(f, 2, &v) || v < 1 || v > IndexKit::kSlots) return false;
  *slot = static_cast<int>(v);
  return true;
}

bool ParseKeyNumber(std::string_view f, int* k) {
  uint32_t v = 0;
  if (!ParseDigits(f, 3, &v) || v > 255) return false;
  *k = static_cast<int>(v);
  return true;
}

// Decimal digits after optional blanks, at most the largest signed 32-bit value.
bool ParseRecord(std::string_view f, uint32_t* record) {
  size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i == f.size()) return false;
  uint64_t v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(f[i] - '0');
    if (v > INT32_MAX) return false;
  }
  *record = static_cast<uint32_t>(v);
  return true;
}

// Fills entry with key number k and the key text; the record number is left
// for the caller. Returns the kit status of a bad key.
int BuildKey(const format::Header& h, int k, std::string_view key, uint8_t* entry) {
  std::memset(entry, 0, h.entrySize());
  entry[0] = static_cast<uint8_t>(k);
  if (h.key_type == format::kInteger) {
    uint32_t v = 0;
    if (!ParseDigits(key, 5, &v)) return kIntegerKeyNotNumber;
    entry[1] = static_cast<uint8_t>(v >> 8);
    entry[2] = static_cast<uint8_t>(v);
    return kDone;
  }
  if (key.empty()) return kBadCommand;
  if (key.size() > h.key_field - 1u) return kKeyTooLong;
  std::memcpy(entry + 1, key.data(), key.size());
  return kDone;
}

KitResult Outcome(int status) {
  KitResult r;
  r.status = status;
  return r;
}

bool InKey(IndexFile& index, const Cursor& c, int k) { return c.depth > 0 && index.entryAt(c)[0] == k; }

}  // namespace

std::string KitResult::keyText() const {
  if (integer_key && key.size() >= 2)
    return std::to_string(static_cast<uint8_t>(key[0]) << 8 | static_cast<uint8_t>(key[1]));
  size_t length = std::min(key.size(), static_cast<size_t>(key_length));
  while (length > 0 && key[length - 1] == '\0') --length;
  return key.substr(0, length);
}


// A command split at its separators, with the fields that come before the
// slot already read.
struct KitCommand {
  KitCommand(std::vector<std::string_view>& storage, std::string& key_out) : fields(storage), key(key_out) {
    fields.clear();
  }
  char letter = 0;
  std::vector<std::string_view>& fields;
  std::string& key;  // the entry a positioning command ends on, for the result
  size_t next = 0;
  int slot = 0;
  int key_number = 0;
  uint32_t record = 0;
  bool verify_all = false;  // D with Y
  // B in modes 0 and 4. In modes 1 to 3 the next command rereads the header,
  // which would lose the record number and any new nodes, so B writes it too.
  bool header_in_memory = false;

  bool take(std::string_view* f) {
    if (next >= fields.size()) return false;
    *f = fields[next++];
    return true;
  }
  size_t remaining() const { return fields.size() - next; }
};

namespace {

bool Split(const std::string& text, std::vector<std::string_view>* fields, char* letter) {
  std::string_view rest(text);
  char separator = kDefaultSeparator;
  if (!rest.empty() && static_cast<unsigned char>(rest[0]) < '0') {
    separator = rest[0];
    rest.remove_prefix(1);
  }
  if (rest.empty()) return false;
  *letter = rest[0];
  rest.remove_prefix(1);
  if (rest.empty()) return true;
  if (rest[0] != separator) return false;
  rest.remove_prefix(1);
  for (;;) {
    size_t at = rest.find(separator);
    fields->push_back(rest.substr(0, at));
    if (at == std::string_view::npos) return true;
    rest.remove_prefix(at + 1);
  }
}


// Reads the slot's N keys into entries for record r.
int readKeys(KitCommand& p, const format::Header& h, uint32_t record, std::vector<EntryBytes>* entries) {
  if (p.remaining() != h.key_count) return kWrongKeyCount;
  entries->resize(h.key_count);
  for (int k = 1; k <= h.key_count; ++k) {
    std::string_view f;
    p.take(&f);
    uint8_t* entry = (*entries)[k - 1].data();
    if (int s = BuildKey(h, k, f, entry)) return s;
    format::Put32BE(entry + h.key_field, record);
  }
  return kDone;
}

// The number the next insert takes. A new one past the last number a data
// file can hold is 27: the index has none left to give. (A freed number
// goes back out as it was issued.)
int NextRecord(IndexFile& index, uint32_t* record, bool* from_stack) {
  if (int s = index.nextRecord(record, from_stack)) return s;
  return !*from_stack && *record > kHighestRecordNumber ? kReadError : kDone;
}

KitResult insertRecord(KitCommand& p, IndexFile& index) {
  std::vector<EntryBytes> entries;
  if (int s = readKeys(p, index.header(), 0, &entries)) return Outcome(s);
  uint32_t record = 0;
  bool from_stack = false;
  if (int s = NextRecord(index, &record, &from_stack)) return Outcome(s);
  // The number is taken in the header that goes to disk with the first
  // entry's change, after any nodes the change appends: an insert that stops
  // part way leaves a record short of entries, never entries of a number
  // that the next insert is given again.
  index.takeRecord(record, from_stack);
  std::vector<const uint8_t*> added;
  for (EntryBytes& entry : entries) {
    format::Put32BE(entry.data() + index.header().key_field, record);
    bool was_added = false;
    int s = index.insert(entry.data(), &was_added);
    if (s == kTreeFull || s == kDiskFull) {
      // No entries stay behind and the number goes back: only writes inside
      // the files, which a full disk still takes.
      for (const uint8_t* undo : added)
        if (index.remove(undo)) return Outcome(s);
      index.returnRecord(record, from_stack);
      if (!p.header_in_memory) index.writeChangedHeader();
    }
    if (s) return Outcome(s);
    if (was_added) added.push_back(entry.data());
  }
  if (int s = p.header_in_memory ? kDone : index.writeChangedHeader()) return Outcome(s);
  if (int s = from_stack ? index.trimStack() : kDone) return Outcome(s);
  KitResult r;
  r.record = record;
  return r;
}

KitResult deleteRecord(KitCommand& p, IndexFile& index) {
  std::vector<EntryBytes> entries;
  if (int s = readKeys(p, index.header(), p.record, &entries)) return Outcome(s);
  // A number no insert gave has no record to delete; on the free stack it
  // would make the header unsound, and the index could not be opened again.
  if (p.record == 0 || p.record > index.header().highest) return Outcome(kEntryMissing);
  if (p.verify_all) {
    for (const EntryBytes& entry : entries) {
      bool found = false;
      if (int s = index.contains(entry.data(), &found)) return Outcome(s);
      if (!found) return Outcome(kEntryMissing);
    }
  }
  // The free stack grows first: on a full disk nothing is removed. The
  // header counts the number once its entries are gone.
  if (int s = index.pushStack(p.record)) return Outcome(s);
  for (const EntryBytes& entry : entries) {
    if (int s = index.remove(entry.data())) {
      if (!index.failed()) index.unpushStack();
      return Outcome(s);
    }
  }
  index.countFreed();
  if (int s = index.writeHeader()) return Outcome(s);
  KitResult r;
  r.record = p.record;
  return r;
}

// R replaces, 1 adds, 2 removes one entry of record r under key number k.
KitResult changeEntry(KitCommand& p, IndexFile& index) {
  const format::Header& h = index.header();
  if (p.key_number < 1 || p.key_number > h.key_count) return Outcome(kBadCommand);
  std::string_view f;
  EntryBytes first{};
  EntryBytes second{};
  if (!p.take(&f)) return Outcome(kBadCommand);
  if (int s = BuildKey(h, p.key_number, f, first.data())) return Outcome(s);
  format::Put32BE(first.data() + h.key_field, p.record);
  if (p.letter == 'R') {
    if (!p.take(&f)) return Outcome(kBadCommand);
    if (int s = BuildKey(h, p.key_number, f, second.data())) return Outcome(s);
    format::Put32BE(second.data() + h.key_field, p.record);
    bool found = false;
    if (int s = index.contains(first.data(), &found)) return Outcome(s);
    if (!found) return Outcome(kEntryMissing);
    if (int s = index.checkRoom(second.data())) return Outcome(s);
  }
  bool added = false;
  int s = kDone;
  if (p.letter == '1') {
    s = index.insert(first.data(), &added);
  } else if (p.letter == '2') {
    s = index.remove(first.data());
  } else if (std::memcmp(first.data(), second.data(), h.key_field + 4u) != 0) {
    // The new entry goes in before the old one goes: a stop between leaves both.
    s = index.insert(second.data(), &added);
    if (!s) s = index.remove(first.data());
  }
  if (s) return Outcome(s);
  KitResult r;
  r.record = p.record;
  return r;
}

// I, B, D, R, 1 and 2. Each change to the tree writes its own nodes and the
// tree's part of the header; a command that stops part way leaves the
// changes it finished. After a failed write the index takes no changes.
KitResult changeRecords(KitCommand& p, IndexFile& index) {
  if (int s = index.failed()) return Outcome(s);
  // A header a bulk load kept in memory goes to disk before any other change.
  if (int s = p.header_in_memory ? kDone : index.writeChangedHeader()) return Outcome(s);
  return p.letter == 'I' || p.letter == 'B' ? insertRecord(p, index)
         : p.letter == 'D'                  ? deleteRecord(p, index)
                                            : changeEntry(p, index);
}

// Given c, the first entry at or after the target, picks the entry the
// command ends on and its status; c is moved there.
int settle(char letter, IndexFile& index, int k, const uint8_t* target, size_t len, Cursor* c) {
  const bool after = letter == 'F' || letter == 'A' || letter == 'N';
  if (after && InKey(index, *c, k)) return kDone;
  if ((letter == 'S' || letter == 'G') && InKey(index, *c, k) && std::memcmp(index.entryAt(*c), target, len) == 0)
    return kDone;
  Cursor before = *c;
  if (int s = index.prev(&before)) return s;
  if (InKey(index, before, k)) {
    int status = kDone;
    if (after)
      status = kAboveLast;
    else if (letter == 'S' || letter == 'G')
      status = InKey(index, *c, k) ? kNotFound : kAboveLast;
    *c = before;
    return status;
  }
  if (!after && InKey(index, *c, k)) return kBelowFirst;
  return kNoRecords;
}

KitResult position(KitCommand& p, IndexFile& index) {
  const format::Header& h = index.header();
  IndexFile::Position& pos = index.position;
  const bool walk = p.letter == 'N' || p.letter == 'P';
  EntryBytes target{};
  size_t len = 1;
  int k = p.key_number;
  if (!walk) {
    if (k < 1 || k > h.key_count) return Outcome(kBadCommand);
    target[0] = static_cast<uint8_t>(k);
    std::string_view f;
    if (p.letter == 'G' && h.key_type == format::kInteger) return Outcome(kGenericOnInteger);
    if (Has(p.letter, kKeyField)) {
      if (!p.take(&f)) return Outcome(kBadCommand);
      if (int s = BuildKey(h, k, f, target.data())) return Outcome(s);
      len = p.letter == 'G' ? 1 + f.size() : h.key_field;
    }
    if (Has(p.letter, kRecordInTarget)) {
      format::Put32BE(target.data() + h.key_field, p.record);
      len = h.key_field + 4u;
    }
  }
  if (h.highest == h.free_count) {
    pos.valid = false;
    return Outcome(kNoRecords);
  }
  if (walk) {
    if (!pos.valid) return Outcome(kBadCommand);
    k = pos.entry[0];
    target = pos.entry;
    len = h.key_field + 4u;
  }
  Cursor c;
  int status = kDone;
  if (walk && index.current(pos.cursor)) {
    c = pos.cursor;
    if (p.letter == 'N') status = index.next(&c);
  } else {
    bool strict = p.letter == 'L' || p.letter == 'A' || p.letter == 'N';
    status = index.seek(target.data(), len, strict, &c);
  }
  if (!status && c.depth == 0) status = kReadError;  // no end marker
  if (!status) status = settle(p.letter, index, k, target.data(), len, &c);
  KitResult r = Outcome(status);
  if (status == kDone || status == kNotFound || status == kBelowFirst || status == kAboveLast) {
    const uint8_t* e = index.entryAt(c);
    pos.valid = true;
    pos.cursor = c;
    std::memcpy(pos.entry.data(), e, h.entrySize());
    r.record = format::EntryRecord(e, h.key_field);
    p.key.assign(reinterpret_cast<const char*>(e) + 1, h.entrySize() - 1);
    r.key_length = h.key_field - 1;
    r.integer_key = h.key_type == format::kInteger;
  } else if (status == kNoRecords || status == kReadError) {
    pos.valid = false;
  }
  return r;
}

KitResult onSlot(KitCommand& p, IndexFile& index) {
  const format::Header& h = index.header();
  auto number = [](uint64_t n) {
    KitResult r;
    r.record = static_cast<uint32_t>(n);
    return r;
  };
  switch (p.letter) {
    case 'I':
    case 'B':
    case 'D':
    case 'R':
    case '1':
    case '2':
      return changeRecords(p, index);
    case 'Q': {
      uint32_t record = 0;
      bool from_stack = false;
      if (int s = NextRecord(index, &record, &from_stack)) return Outcome(s);
      return number(record);
    }
    case 'T':
      return number(h.highest);
    case 'U':
      return number(h.free_count);
    case 'H':
      return number(h.key_count);
    case 'M':
      return number(h.key_field - 1u);
    case 'J':
      return number(uint64_t{h.node_count} * format::kNodeSize);
    case 'W':
      return Outcome(index.failed() ? index.failed() : index.writeHeader());
    case 'Z':
      return Outcome(index.reload());
    default:
      return position(p, index);
  }
}

}  // namespace

IndexKit::IndexKit(platform::FileSystem& files, KitNetwork* network) : files_(files), network_(network) {}

IndexKit::~IndexKit() {
  for (int slot = 1; slot <= kSlots; ++slot)
    if (slots_[slot - 1]) (void)settle(slot);
  release();
}

bool IndexKit::hold(const std::vector<int>& slots) {
  release();
  if (!network_) return false;
  bool logged = true;
  for (int slot : slots) {
    if (slot < 1 || slot > kSlots || !slots_[slot - 1]) continue;
    const std::string& name = slots_[slot - 1]->lockName();
    if (held(name)) continue;
    logged = network_->logNamedRecord(name);
    if (!logged) break;
    held_names_.push_back(name);
  }
  const bool taken = logged && holding() && network_->lockRecordSet(lock_mode_ != 3);
  if (!taken) release();
  held_prepared_.fill(0);
  held_commands_ = 0;
  return taken;
}

void IndexKit::release() {
  if (network_)
    for (const std::string& name : held_names_) network_->clearNamedRecord(name);
  held_names_.clear();
}

bool IndexKit::held(const std::string& lock_name) const {
  return std::find(held_names_.begin(), held_names_.end(), lock_name) != held_names_.end();
}

bool IndexKit::slotMapped(int slot) const {
  return slot >= 1 && slot <= kSlots && slots_[slot - 1] && slots_[slot - 1]->mapped();
}

// The index's network lock for the length of the body: in modes 2 and 3 for
// every command, in the others for a command that changes the index, so that
// no change slips past a station that holds the index for a while (shopdata
// reindex). Only mode 3 is refused instead of waiting.
//
// In the other modes a lock that cannot be had at all (a wait that fails: no
// usable lock file) leaves the change as those modes made it before, unlocked.
//
// Under a hold (see hold) the lock is the station's already: the body runs.
template <typename Body>
KitResult IndexKit::locked(const std::string& lock_name, bool changing, const Body& body) {
  const bool every = lock_mode_ == 2 || lock_mode_ == 3;
  if (held(lock_name)) {
    ++held_commands_;
    return body();
  }
  if (!network_ || (!every && !changing)) return body();
  if (!network_->logNamedRecord(lock_name)) return every ? Outcome(kLogFailed) : body();
  KitResult r = Outcome(kLockRefused);
  if (network_->lockRecordSet(lock_mode_ != 3) || !every) r = body();
  network_->clearNamedRecord(lock_name);
  return r;
}

const KitResult& IndexKit::command(const std::string& text) {
  // A positioning command puts its entry in result_.key (KitCommand::key).
  result_.key.clear();
  cause_ = platform::Status::Ok();
  for (auto& slot : slots_)
    if (slot) slot->clearCause();
  const KitResult r = run(text);
  for (auto& slot : slots_)
    if (slot && cause_.ok()) cause_ = slot->cause();
  result_.cause = cause_;
  result_.status = r.status;
  result_.record = r.record;
  result_.key_length = r.key_length;
  result_.integer_key = r.integer_key;
  last_record_ = r.record;
  return result_;
}

KitResult IndexKit::run(const std::string& text) {
  KitCommand p(fields_, result_.key);
  if (!Split(text, &p.fields, &p.letter)) return Outcome(kBadCommand);
  std::string_view f;
  switch (p.letter) {
    case 'Y': {
      uint32_t mode = 0;
      if (!p.take(&f) || !ParseDigits(f, 1, &mode) || mode > 4) return Outcome(kBadCommand);
      lock_mode_ = static_cast<int>(mode);
      return KitResult();
    }
    case 'X': {
      KitResult r;
      r.record = (last_record_ & 0xFFFF0000u) | last_record_ >> 16;
      return r;
    }
    case 'C':
      return create(p);
    case 'O':
      return open(p);
    case 'K':
      return close(p);
  }
  if (!Has(p.letter, kOnSlot)) return Outcome(kBadCommand);
  if (Has(p.letter, kKeyNumberField) && (!p.take(&f) || !ParseKeyNumber(f, &p.key_number)))
    return Outcome(kBadCommand);
  if (Has(p.letter, kRecordField) && (!p.take(&f) || !ParseRecord(f, &p.record))) return Outcome(kBadCommand);
  if (p.letter == 'D') {
    if (!p.take(&f) || (f != "Y" && f != "N")) return Outcome(kBadCommand);
    p.verify_all = f == "Y";
  }
  if (!p.take(&f) || !ParseSlot(f, &p.slot)) return Outcome(kBadCommand);
  IndexFile* index = slots_[p.slot - 1].get();
  if (!index) return Outcome(kSlotNotOpen);
  // A bulk load in an unshared mode holds its node writes back until the
  // next other command on the slot.
  const bool bulk = p.letter == 'B' && (lock_mode_ == 0 || lock_mode_ == 4);
  p.header_in_memory = bulk;
  // A bulk load is one change: its first B takes the lock, the rest follow.
  const bool changing = Has(p.letter, kWrites) && !(bulk && bulk_pending_[p.slot - 1]);
  return locked(index->lockName(), changing, [&] {
    // Z drops what memory holds; every other command keeps it.
    if (int s = bulk ? kDone : p.letter == 'Z' ? index->flush() : settle(p.slot)) return Outcome(s);
    if (int s = prepareHeld(p.slot, changing)) return Outcome(s);
    index->holdWrites(bulk);
    bulk_pending_[p.slot - 1] = bulk_pending_[p.slot - 1] || bulk;
    KitResult r = onSlot(p, *index);
    if (int s = shared() ? index->writeThrough() : kDone; s && r.status == kDone) r = Outcome(s);
    return r;
  });
}

// What a lock mode asks before each command: in modes 1 to 3 another station
// may have changed the index, so the header and nodes are read again, from
// the files now under the index's names (mode 1 opens them for every
// command; modes 2 and 3, under the lock, when they were replaced), past any
// copy a network file system's client kept (a refresh). A refreshed host
// file tells its true size, so neither the server's size update of modes 2
// and 3 nor closing and reopening the map file after an update (all modes
// but 4) is needed here.
int IndexKit::prepare(IndexFile& index, bool changing) {
  if (!shared()) return changing && network_ ? followRebuilt(index) : kDone;
  int s = lock_mode_ == 1 || !network_ ? index.reopen(files_) : index.followReplaced(files_, changing);
  if (!s) s = index.refresh();
  return s ? s : index.reload();
}

// A held index is prepared by the first command of the hold (again by the
// first change when that was a read, which followed the map file alone).
int IndexKit::prepareHeld(int slot, bool changing) {
  IndexFile& index = *slots_[slot - 1];
  const uint8_t need = changing ? 2 : 1;
  const bool in_hold = held(index.lockName());
  if (in_hold && shared() && held_prepared_[slot - 1] >= need) return kDone;
  const int s = prepare(index, changing);
  if (!s && in_hold) held_prepared_[slot - 1] = need;
  return s;
}

// Modes 0 and 4 trust the header and nodes they hold; but when another
// station put new files under the index's names while this one waited for
// the lock (a rebuild), a change goes to the new files, read afresh. Nodes
// still held back go to the old files first: they were changes made before.
int IndexKit::followRebuilt(IndexFile& index) {
  if (index.filesCurrent(files_, true)) return kDone;
  int s = index.flush();
  if (!s) s = index.followReplaced(files_, true);
  if (!s) s = index.refresh();
  return s ? s : index.reload();
}

KitResult IndexKit::create(KitCommand& p) {
  std::string_view f;
  format::IndexNames names;
  uint32_t key_length = 0;
  uint32_t key_count = 0;
  std::string_view type;
  if (!p.take(&f) || !format::ParseIndexNames(f, files_.currentDrive(), &names)) return Outcome(kBadCommand);
  if (!p.take(&f) || !ParseDigits(f, 3, &key_length) || key_length > format::kMaxKeyLength) return Outcome(kBadCommand);
  if (!p.take(&f) || !ParseDigits(f, 3, &key_count) || key_count > format::kMaxKeyCount) return Outcome(kBadCommand);
  if (!p.take(&type) || (type != "A" && type != "I")) return Outcome(kBadCommand);
  if (!p.take(&f) || !ParseSlot(f, &p.slot)) return Outcome(kBadCommand);
  releaseSlot(p.slot);
  char key_type = type[0];
  int key_field = key_type == format::kInteger ? format::kIntegerKeyField : static_cast<int>(key_length) + 1;
  return locked(names.lockName(), true, [&] {
    std::unique_ptr<IndexFile> index;
    format::Header header = format::NewHeader(key_field, static_cast<int>(key_count), key_type);
    if (int s = IndexFile::Create(files_, names, header, &index, &cause_)) return Outcome(s);
    if (network_) {
      network_->setShareable(names.nodeFile());
      network_->setShareable(names.mapFile());
    }
    slots_[p.slot - 1] = std::move(index);
    return KitResult();
  });
}

KitResult IndexKit::open(KitCommand& p) {
  std::string_view f;
  format::IndexNames names;
  if (!p.take(&f) || !format::ParseIndexNames(f, files_.currentDrive(), &names)) return Outcome(kBadCommand);
  if (!p.take(&f) || !ParseSlot(f, &p.slot)) return Outcome(kBadCommand);
  releaseSlot(p.slot);
  return locked(names.lockName(), false, [&] {
    std::unique_ptr<IndexFile> index;
    if (int s = IndexFile::Open(files_, names, &index, &cause_)) return Outcome(s);
    slots_[p.slot - 1] = std::move(index);
    return KitResult();
  });
}

KitResult IndexKit::close(KitCommand& p) {
  std::string_view f;
  if (!p.take(&f) || !ParseSlot(f, &p.slot)) return Outcome(kBadCommand);
  if (!slots_[p.slot - 1]) return Outcome(kSlotNotOpen);
  int status = settle(p.slot);
  if (status) cause_ = slots_[p.slot - 1]->cause();
  releaseSlot(p.slot);
  return Outcome(status);
}

// The nodes and the header a bulk load held back go to disk.
int IndexKit::settle(int slot) {
  IndexFile& index = *slots_[slot - 1];
  int status = index.flush();
  if (!status && bulk_pending_[slot - 1] && !index.failed()) status = index.writeChangedHeader();
  bulk_pending_[slot - 1] = false;
  return status;
}

// Closes the slot's files, if open, and releases both on the network.
void IndexKit::releaseSlot(int slot) {
  held_prepared_[slot - 1] = 0;
  if (slots_[slot - 1]) (void)settle(slot);
  std::unique_ptr<IndexFile> index = std::move(slots_[slot - 1]);
  if (!index || !network_) return;
  network_->clearFile(index->names().nodeFile());
  network_->clearFile(index->names().mapFile());
}

}  // namespace shop::storage
