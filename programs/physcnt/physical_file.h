#pragma once
// The physical file: the tickets counted on the racks, one 128-byte text
// record each, appended and never changed, shared by every station of the
// shop and worked with by one station at a time under a whole-file lock
// (the logical record 0 of the file, requested without waiting).
//
// Record n lies at byte (n - 1) x 128 and holds three texts as a text record:
//   "location","ticket","d" CR LF, then blanks to byte 128
// location: up to 6 characters; ticket: right-justified in 6; d: the
// department code "0" to "9". A voided line holds a fourth text, "V":
//   "location","ticket","d","V" CR LF, then blanks to byte 128
// so that a reader of the three texts still reads them as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/status.h"
#include "programs/physcnt/physcnt_state.h"

namespace shop::physcnt {

inline constexpr const char* kPhysicalFileName = "TPhyscal.INV";
// The work index of the missing-tickets report and its record map.
inline constexpr const char* kWorkIndexName = "TPhyscal.IDX";
inline constexpr const char* kWorkMapName = "TPhyscal.MAP";
inline constexpr int16_t kPhysicalFileNumber = 1;
inline constexpr int16_t kPhysicalRecordLength = 128;

inline constexpr const char* kLockedMessage = " * Physical File Locked By Another Station * ";
// The refusal, naming the station that holds the lock when it is known.
std::string LockedMessage(std::optional<int> station);
inline constexpr const char* kNoFileMessage = " * No Physical File Exists For Station * ";
inline constexpr const char* kLockLostMessage = " * Physical File Lock Lost: Check The Count * ";
inline constexpr const char* kNotWrittenMessage = " * Physical File Not Written * ";
inline constexpr const char* kNotKeptMessage = " * Count Not Kept: Physical File Left As It Was * ";
inline constexpr const char* kUnreadMessage = " * Physical File Cannot Be Read * ";

struct PhysicalRecord {
  std::string location;
  std::string ticket;
  std::string department;
  bool voided = false;
  friend bool operator==(const PhysicalRecord&, const PhysicalRecord&) = default;
};

// The 128 bytes of a record; texts longer than their fields (6, 6, 1) are cut.
// A voided record carries the mark "V" as a fourth text.
std::string EncodePhysicalRecord(const PhysicalRecord& record);
// The texts a record's bytes hold, as far as they hold them; never reads
// past the first 128 bytes. A missing field reads as empty.
PhysicalRecord DecodePhysicalRecord(std::string_view bytes);

// The serial port of the station's scanner: the first of the station codes 2
// to 5 (ports 1 to 4) that reads "21"; 0 when none does.
int16_t ScannerPortOf(const std::string& station_codes);

// The physical file of one option, open as file 1 and locked by this station
// from construction until close() or destruction, so the lock never outlives
// the option. A refusal (another station holds the file) shows the lock
// message and waits for Esc; the object is then not open.
//
// The lock is held for minutes, and a server may let it go meanwhile (a
// station cut off from the network past the server's time-out) and give the
// file to another station. So before each write the station makes sure that
// the file is still its own: the server still holds its lock, the file's
// name still names the file it opened, and the file ends where this station
// left it. Then the record goes at the file's end as it is. A file found
// not its own any more is written no more.
class PhysicalFile {
 public:
  PhysicalFile(Program& p, PhyscntState& s);
  ~PhysicalFile();
  PhysicalFile(const PhysicalFile&) = delete;
  PhysicalFile& operator=(const PhysicalFile&) = delete;

  bool isOpen() const { return open_; }
  // No record yet: shows the no-file message with a bell and waits for Esc.
  bool reportEmpty();
  // Record n, 1 <= n < NextRecordNumber. False when it cannot be read.
  bool read(int32_t n, PhysicalRecord& record);
  // Writes the record after the file's last whole record, through to the
  // disk, and sets NextRecordNumber past it. False when the file is not this
  // station's any more (the lock-lost message, asking for the count to be
  // checked) or the write failed (the file let go, then the reason and
  // not_written shown); the failure has been shown, and the option ends.
  bool append(const PhysicalRecord& record, const std::string& not_written = kNotWrittenMessage);
  // Writes record n, 1 <= n < NextRecordNumber, again in its place, in one
  // write of its 128 bytes, once the file is confirmed this station's as
  // for append; false (shown) as for append.
  bool rewrite(int32_t n, const PhysicalRecord& record, const std::string& not_written = kNotWrittenMessage);
  // Whether this user may write the file (a file of another user of the
  // shop's group without the group's write bit is not), asked before any
  // line is taken, so that none is typed or scanned in vain. Shows why not.
  bool refuseUnwritable();
  // Lets go: size brought up to date, file closed, lock and claim released.
  void close();
  // Initialising: closes the file, deletes it when it holds anything and is
  // still this station's, and lets go of it.
  void discard();
  // Keeping: closes the file and, when it is still this station's, moves it
  // into the folder under name (one rename), then lets go of it. False when
  // it is not (shown as for append) or cannot be moved (the reason shown);
  // the file then stays where it is.
  bool moveToFolder(const std::string& folder, const std::string& name);

 private:
  bool openLocked();
  bool reopen();
  bool countRecords();
  void release();
  bool readBlock(int32_t n);
  bool noteEnd();
  bool stillOwn(uint64_t* end);
  bool lose(const std::string& why);
  bool writeRecord(uint64_t at, const PhysicalRecord& record, const std::string& not_written);

  Program& p_;
  PhyscntState& s_;
  bool open_ = false;
  bool lost_ = false;  // found not this station's own: nothing more is written
  // The file as this station opened it and last left it.
  platform::FileIdentity identity_;
  uint64_t end_ = 0;
  // Records are read a block at a time: the block's first record and bytes.
  int32_t block_first_ = 0;
  std::string block_;
};

}  // namespace shop::physcnt
