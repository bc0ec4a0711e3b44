/*
 * Turns the programs' index requests into command texts, runs them through the kit and leaves the
 * outcome in the shared index state. The command builders go through SendCommand to
 * ExecuteIndexCommand, which clears the last outcome, calls the kit, has CheckIndexStatus show
 * errors and only then stores the record number. A LockBatch registers itself in the same state,
 * so ExecuteIndexCommand can renew its locks between commands. The random-file functions keep the
 * data files in a table indexed by file number, which the paired open and close use beside the
 * index slot.
 */
#include "storage/keyed_access.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/clock.h"
#include "storage/kit_network.h"
#include "storage/network.h"
#include "ui/screen.h"
#include "platform/text.h"

namespace shop::storage {
namespace {

constexpr char kSeparator = '\\';
constexpr int kFatalExitCode = 1;
const std::string kOverflowMessage = " * Index Overflow - Record 32766 Exceeded * ";

// The fields joined by the separator.
std::string CommandText(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += kSeparator;
    text += fields[i];
  }
  return text;
}

// The caller's field list is built before this runs, so a record number taken from
// IndexRecordNumber is already in the text when ExecuteIndexCommand zeroes it.
void SendCommand(StorageContext& p, const std::vector<std::string>& fields) {
  p.index.IndexCommandText = CommandText(fields);
  ExecuteIndexCommand(p);
}

// Throws instead of exiting, so that destructors on the way to the handler run, LockBatch's among
// them.
[[noreturn]] void EndProgram(StorageContext& p, const std::string& message) {
  ui::ShowMessageBar(p, message);
  ui::WaitForEsc(p);
  throw ProgramExit{kFatalExitCode};
}

bool IsFatal(int status) { return status == kCannotCreate || status == kDiskFull; }
// Statuses 12 to 16 answer a search or a walk (not found, before the first, past the last, no
// records), so the caller reads them from IndexStatus and no message is shown.
bool IsOrdinaryOutcome(int status) { return status < 1 || (status >= kNotFound && status <= kNoRecords); }

// Status 11 after "S\1\2\AB" ends in "11:Index Access of UnOpened File * ". Statuses above 27,
// such as 144 and 145, have no text in the table and get the "Code Bad" form.
std::string ErrorMessage(const std::string& command, int status) {
  std::string text = " * Command:" + command.substr(0, 1) + "    " + " " + std::to_string(status);
  if (status > kReadError) return text + ":Index Code Bad* ";
  return text + ":Index " + IndexStatusText(status) + " * ";
}

// Routes commands to the program's own kit, started over its files.
void StartIndexKit(StorageContext& p) {
  p.index.kit_network = std::make_unique<StationKitNetwork>(p);
  p.index.kit = std::make_unique<IndexKit>(*p.os.files, p.index.kit_network.get());
  IndexKit* kit = p.index.kit.get();
  // The entry holds a bare pointer, so it must not be called once the kit is gone.
  p.index.kit_entry = [kit](const std::string& text) { return kit->command(text); };
}

bool ValidFileNumber(int16_t n) { return n >= kFirstFileNumber && n <= kLastFileNumber; }

// Record 3 of a file with 128-byte records starts at 2 x 128 = 256. The caller must have checked
// that r is at least 1, since r - 1 would otherwise turn into a huge unsigned offset.
uint64_t RecordOffset(const RandomFile& f, int32_t r) {
  return static_cast<uint64_t>(r - 1) * static_cast<uint64_t>(f.record_length);
}

// The open file n holding records of at least one byte, r a record number.
RandomFile* UsableRecordFile(StorageContext& p, int16_t n, int32_t r) {
  RandomFile* f = RandomFileAt(p, n);
  if (f == nullptr || f->record_length < 1 || r < 1) return nullptr;
  return f;
}

}  // namespace

std::string IndexStatusText(int status) {
  static const std::map<int, std::string> kTexts = {
      {kIntegerKeyNotNumber, "Wrong Key For Integer File"},
      {kGenericOnInteger, "Generic Integer"},
      {kEntryMissing, "Key Not Found On Delete"},
      {kWrongKeyCount, "Wrong # Primary Keys"},
      {kBadCommand, "Bad Command String"},
      {kTreeFull, "Key Space Full"},
      {kKeyTooLong, "Key Too Large"},
      {kSlotNotOpen, "Access of UnOpened File"},
      {kCannotOpen, "File Not Created on Open"},
      {kCannotCreate, "Out Of Directory Space"},
      {kDiskFull, "Diskette Full"},
      {kWriteError, "Write Error"},
      {kCannotClose, "File Not Present When Closed"},
      {kReadError, "Read Error - End of File"},
  };
  auto it = kTexts.find(status);
  return it == kTexts.end() ? std::string() : it->second;
}

void CheckIndexStatus(StorageContext& p) {
  const int status = p.index.IndexStatus;
  if (IsOrdinaryOutcome(status)) return;
  // The locks go before the message, because the wait for a key can last indefinitely and other
  // stations need the index.
  CloseLockBatch(p);
  // What stood under a file's name (a link, a directory) or the host's reason
  // for a failed command is named, not coded.
  const platform::Status refused = p.os.files ? p.os.files->refusal() : platform::Status::Ok();
  const platform::Status& cause = p.index.IndexCause;
  // The most specific reason wins: the refusal, then the host's failure, then the text for the
  // status number.
  const std::string message = !refused.ok()  ? " * " + refused.message() + " * "
                              : !cause.ok() ? " * " + platform::TitleCased(cause.message()) + " * "
                                            : ErrorMessage(p.index.IndexCommandText, status);
  if (IsFatal(status)) EndProgram(p, message);
  ui::ShowMessageBar(p, message);
  ui::WaitForEsc(p);
}

// Takes no lock yet; that waits for step(). The batch registered before is remembered and put back
// by the destructor, so nested batches must end in reverse order.
LockBatch::LockBatch(StorageContext& p, std::vector<int16_t> slots)
    : p_(p), slots_(slots.begin(), slots.end()), outer_(p.index.batch) {
  p_.index.batch = this;
}

LockBatch::~LockBatch() {
  close();
  p_.index.batch = outer_;
}

void LockBatch::step() {
  if (!open_) open();
}

// With 256 commands run, the 257th finds the batch spent, so the locks are let go, the gap is
// slept and a new hold is asked for before it goes out. If that hold is refused, the command runs
// outside a batch.
void LockBatch::beforeCommand() {
  if (!open_ || !spent()) return;
  close();
  platform::SleepMicros(kGapMicros);
  open();
}

bool LockBatch::spent() const {
  // The kit is not tested for null here: this is reached only while open_ is set, and open() sets
  // it only after a kit has granted the hold.
  return p_.index.kit->heldCommands() >= kBatchCommands || platform::SteadyMicros() - opened_at_ >= limit_micros_;
}

// Without the program's own kit (a stand-in) there is nothing to hold.
void LockBatch::open() {
  IndexKit* kit = p_.index.kit.get();
  if (!kit || !kit->hold(slots_)) return;
  open_ = true;
  // Timed from after the hold is granted, so waiting for the locks does not use up the batch.
  opened_at_ = platform::SteadyMicros();
  const bool local = std::all_of(slots_.begin(), slots_.end(), [&](int slot) { return kit->slotMapped(slot); });
  // A single index not read through its pages gives the whole batch the longer bound.
  limit_micros_ = local ? kBatchMicros : kNetworkBatchMicros;
}

// May be called again after the batch has ended, as the destructor does when an error has already
// closed it.
void LockBatch::close() {
  if (!open_) return;
  open_ = false;
  if (p_.index.kit) p_.index.kit->release();
}

void CloseLockBatch(StorageContext& p) {
  if (p.index.batch) p.index.batch->close();
}

void ExecuteIndexCommand(StorageContext& p) {
  IndexState& s = p.index;
  // Comes before the state is cleared and the kit is called, so that a renewed hold covers this
  // command.
  if (s.batch) s.batch->beforeCommand();
  s.IndexRecordNumber = 0;
  s.IndexStatus = 0;
  s.current_entry.clear();
  s.IndexCause = platform::Status::Ok();
  if (!s.kit_entry) StartIndexKit(p);
  if (p.os.files) p.os.files->clearRefusal();
  const KitResult result = s.kit_entry(s.IndexCommandText);
  s.IndexStatus = static_cast<int16_t>(result.status);
  s.current_entry = result.key;
  s.IndexCause = result.cause;
  CheckIndexStatus(p);
  // Only the low 16 bits count: 65537 is taken as 1, while 32767 passes the mask but exceeds 32766
  // and ends the program. The check also keeps the cast to int16_t from going negative.
  const uint32_t record = result.record & 0xFFFFu;
  if (record > static_cast<uint32_t>(kMaxRecordNumber)) EndProgram(p, kOverflowMessage);
  s.IndexRecordNumber = static_cast<int16_t>(record);
}

void OpenIndexedFile(StorageContext& p, int16_t n) {
  SendCommand(p, {"Y", "2"});
  SendCommand(p, {"O", p.files.IndexFileName, std::to_string(n)});
  if (OpenRandomFile(p, n, p.files.DataFileName, p.files.RecordLength)) return;
  // A data file that cannot be opened (or an entry without record length) is
  // shown like the kit's open failure, and the caller finds it in IndexStatus.
  p.index.IndexStatus = kCannotOpen;
  CheckIndexStatus(p);
}

void CloseIndexedFile(StorageContext& p, int16_t n) {
  IndexFileCommand(p, "K", n);
  RandomFile* data = RandomFileAt(p, n);
  if (data == nullptr) return;
  // Copied because CloseRandomFile destroys the file object that owns the name, and ClearFile
  // needs it afterwards. The size update comes first, while the file is still open.
  const std::string name = data->file->name();
  (void)UpdateFileSize(p, n);
  CloseRandomFile(p, n);
  (void)ClearFile(p, name);
}

void IndexKeyCommand(StorageContext& p, const std::string& letter, int16_t n, const std::string& key) {
  const std::string command = text::UpperCase(letter);
  const std::string slot = std::to_string(n);
  IndexState& s = p.index;
  (void)UpdateFileSize(p, n);
  if (command == "I" || command == "B") return SendCommand(p, {command, slot, key});
  // The record to delete is the one the last command left in IndexRecordNumber, so nothing may
  // send another command between finding the entry and deleting it.
  if (command == "D") return SendCommand(p, {command, std::to_string(s.IndexRecordNumber), "Y", slot, key});
  if ((command == "S" || command == "G") && s.IndexKeyNumber.empty()) s.IndexKeyNumber = "1";
  SendCommand(p, {command, s.IndexKeyNumber, slot, key});
}

void IndexFileCommand(StorageContext& p, const std::string& letter, int16_t n) {
  SendCommand(p, {text::UpperCase(letter), std::to_string(n)});
}

void IndexEntryCommand(StorageContext& p, const std::string& letter, int16_t n, const std::string& key) {
  IndexState& s = p.index;
  if (s.IndexRecordNumber == 0) s.IndexRecordNumber = 1;
  SendCommand(p, {text::UpperCase(letter), s.IndexKeyNumber, std::to_string(s.IndexRecordNumber),
                  std::to_string(n), key});
}

void IndexKeyNumberCommand(StorageContext& p, const std::string& letter, const std::string& key_number,
                           const std::string& argument) {
  p.index.IndexKeyNumber = key_number;
  SendCommand(p, {text::UpperCase(letter), key_number, argument});
}

void ReplaceIndexKey(StorageContext& p, int16_t key_number, int16_t record_number, int16_t n,
                     const std::string& old_key, const std::string& new_key) {
  // The key number stays set afterwards, so later searches and walks use it too.
  p.index.IndexKeyNumber = std::to_string(key_number);
  SendCommand(p, {"R", p.index.IndexKeyNumber, std::to_string(record_number), std::to_string(n), old_key,
                  new_key});
}

void GetIndexKey(StorageContext& p, int16_t first, int16_t count) {
  const std::string& entry = p.index.current_entry;
  std::string value;
  const int from = std::max<int>(first, 1) - 1;
  // The end is counted from first as given, not from the clamped start: first 0 with count 3
  // yields two characters, positions 1 and 2. A range wholly past the entry gives an empty value.
  const int to = std::min<int>(first - 1 + count, static_cast<int>(entry.size()));
  for (int i = from; i < to; ++i) {
    if (entry[static_cast<size_t>(i)] != '\0') value += entry[static_cast<size_t>(i)];
  }
  p.index.IndexKeyValue = value;
}

bool OpenRandomFile(StorageContext& p, int16_t n, const std::string& name, int16_t record_length) {
  if (!ValidFileNumber(n) || record_length < 1) return false;
  RandomFile& f = p.index.DataFiles[static_cast<size_t>(n)];
  // Drops whatever file held this number before opening, so a failed open leaves the number
  // unused.
  f = RandomFile{};
  std::unique_ptr<platform::File> file;
  p.index.open_failure = p.os.files->open(name, platform::OpenMode::ReadWriteCreate, &file);
  // The second try is for a file that can be read but not written. If it fails too, open_failure
  // keeps the reason of the first try.
  if (!p.index.open_failure.ok() && p.os.files->open(name, platform::OpenMode::Read, &file).ok())
    p.index.open_failure = platform::Status::Ok();
  if (!p.index.open_failure.ok()) return false;
  f.file = std::move(file);
  f.record_length = record_length;
  NoteOpenFile(p, n, name);
  return true;
}

void CloseRandomFile(StorageContext& p, int16_t n) {
  if (!ValidFileNumber(n)) return;
  p.index.DataFiles[static_cast<size_t>(n)] = RandomFile{};
  NoteClosedFile(p, n);
}

RandomFile* RandomFileAt(StorageContext& p, int16_t n) {
  if (!ValidFileNumber(n)) return nullptr;
  RandomFile& f = p.index.DataFiles[static_cast<size_t>(n)];
  return f.isOpen() ? &f : nullptr;
}

bool ReadRandomRecord(StorageContext& p, int16_t n, int32_t r, std::vector<uint8_t>& record) {
  RandomFile* f = UsableRecordFile(p, n, r);
  if (f == nullptr) return false;
  // Zeroed first, so that a short read past the end of the file leaves zeros in the rest; the
  // count read is therefore not looked at.
  record.assign(static_cast<size_t>(f->record_length), 0);
  size_t got = 0;
  return f->file->readAhead(RecordOffset(*f, r), record.data(), record.size(), &got).ok();
}

platform::Status WriteRandomRecord(StorageContext& p, int16_t n, int32_t r, const std::vector<uint8_t>& record) {
  RandomFile* f = UsableRecordFile(p, n, r);
  if (f == nullptr) return platform::Status::Error("not an open file and record number");
  // A longer buffer would run into the next record, and a shorter one would leave old bytes at the
  // end of this one.
  if (record.size() != static_cast<size_t>(f->record_length)) return platform::Status::Error("not a whole record");
  return f->file->write(RecordOffset(*f, r), record.data(), record.size());
}

}  // namespace shop::storage
