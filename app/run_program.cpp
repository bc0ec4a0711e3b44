/*
 * Frames a program run: opens the machine, claims the station's presence, runs the body and turns
 * the way it ended into an exit code. Presence has two halves that work together: a lock named
 * after the connection, which shows that a station is running, and a record in SHOP.WHO, which
 * tells who it is and what file it holds. The lock decides and the record only informs, so
 * RunningStations tests the locks first and reads a record only for a lock it finds taken.
 */
#include "app/run_program.h"

#include <cstdio>

#include "frame/setup_parse.h"
#include "platform/env.h"
#include "platform/host_machine.h"
#include "platform/seqtext.h"
#include "print/pdf_sink.h"
#include "storage/network.h"

namespace shop::app {
namespace {

bool InShopDirectory(const Program& p) { return p.os.files->exists(frame::kFileDirectoryFile); }

}  // namespace

std::optional<int> AnswerInfoOptions(int argc, char** argv, const char* usage, const char* version) {
  if (argc < 2) return std::nullopt;
  const std::string option = argv[1];
  // The option must stand alone: "--help" followed by another argument falls through to the usage
  // error and status 2.
  if (argc == 2 && (option == "--help" || option == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc == 2 && option == "--version") {
    std::puts(version);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown argument %s\n%s", argv[0], argv[1], usage);
  return 2;
}

std::string StationPresenceName(int connection) { return "SHOP STATION " + std::to_string(connection); }

namespace {

constexpr size_t kPresenceRecordLength = 128;

// Asks for the lock itself, so a second process on the same connection, which was not granted it,
// leaves the first one's record alone.
bool ClaimsPresence(Program& p) {
  return p.os.locks && p.os.locks->holds(StationPresenceName(p.os.locks->connectionNumber()));
}

std::string Now(Program& p) {
  const std::string d = p.os.clock->dosDate();  // mm-dd-yyyy
  // Reorders the date so that the year leads: "03-09-1994" becomes "1994-03-09".
  return d.substr(6, 4) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2) + " " + p.os.clock->dosTime();
}

StationPresence ReadPresence(Program& p, int connection) {
  StationPresence entry{connection, "?", "?", "?", ""};
  std::unique_ptr<platform::File> file;
  if (!p.os.files->exists(kPresenceRecordFile) ||
      !p.os.files->open(kPresenceRecordFile, platform::OpenMode::Read, &file).ok()) {
    return entry;
  }
  platform::TextRecordFile records(*file, kPresenceRecordLength);
  std::optional<platform::SeqTextReader> reader;
  // Records count from 1 and connections from 0, so connection 0 has record 1 and connection 255
  // has record 256.
  if (!records.read(connection + 1, &reader).ok()) return entry;
  std::vector<std::string> fields;
  while (auto field = reader->next()) fields.push_back(*field);
  // The record must repeat its own connection number; a slot never filled or holding something
  // else yields the "?" entry.
  if (fields.size() < 5 || fields[0] != std::to_string(connection)) return entry;
  return {connection, fields[1], fields[2], fields[3], fields[4]};
}

}  // namespace

namespace {

void WritePresenceRecord(Program& p, const std::string& since, const std::string& holding) {
  platform::SeqTextWriter fields;
  fields.number(p.os.locks->connectionNumber());
  // The order is the file format: ReadPresence takes these four back by position as fields 1 to 4.
  for (const std::string& text : {platform::EffectiveUserName(), p.printer.program_name, since, holding}) {
    fields.text(text);
  }
  std::unique_ptr<platform::File> file;
  if (!p.os.files->open(kPresenceRecordFile, platform::OpenMode::ReadWriteCreate, &file).ok()) return;
  (void)platform::TextRecordFile(*file, kPresenceRecordLength).write(p.os.locks->connectionNumber() + 1, fields);
}

// Held until the process ends; a second process on the same connection
// simply finds it taken. While shopdata reindex runs it holds every
// station's: the program is refused, with the reason.
std::string ClaimStationPresence(Program& p, const std::string& program) {
  bool granted = false;
  // Without a lock service, or outside a shop directory, nothing is claimed and the program still
  // starts.
  if (p.os.locks && InShopDirectory(p)) {
    (void)p.os.locks->lockSet({StationPresenceName(p.os.locks->connectionNumber())}, false, &granted);
    if (!granted && storage::ReindexRunning(p))
      return "shopdata reindex is rebuilding the indexes of this shop; start " + program + " again when it has finished";
  }
  if (granted) WritePresenceRecord(p, Now(p), "");
  return {};
}

}  // namespace

// The start of the run is kept from the record written at the claim.
void WritePresence(Program& p, const std::string& holding) {
  if (!ClaimsPresence(p)) return;
  // Read before the record is rewritten, since the rewrite replaces all its fields; "?" means
  // there was no usable record, and the current time stands in.
  const std::string since = ReadPresence(p, p.os.locks->connectionNumber()).since;
  WritePresenceRecord(p, since == "?" ? Now(p) : since, holding);
}

std::vector<StationPresence> RunningStations(Program& p) {
  std::vector<StationPresence> running;
  if (!p.os.locks) return running;
  for (int connection = 0; connection <= kHighestConnection; ++connection) {
    const std::string name = StationPresenceName(connection);
    // Must come before the probe: the unlock below would otherwise give up this process's own
    // presence.
    if (p.os.locks->holds(name)) continue;  // this process
    bool free = false;
    // A failed call does not tell whether anyone holds the name, so the connection is not listed.
    if (!p.os.locks->lockSet({name}, false, &free).ok()) continue;
    // A granted probe means no one is there; it is released at once, or this station would itself
    // seem to be running on that connection.
    if (free) {
      (void)p.os.locks->unlock(name);
    } else {
      running.push_back(ReadPresence(p, connection));
    }
  }
  return running;
}

std::optional<int> StationHolding(Program& p, const std::string& file) {
  for (const StationPresence& station : RunningStations(p)) {
    // Compares the text exactly, so the name must be spelled as it was given to WritePresence.
    if (station.holding == file) return station.connection;
  }
  return std::nullopt;
}

int RunProgram(const RunOptions& options, const std::function<void(Program&)>& body) {
  platform::HostMachine machine;
  if (platform::Status s = machine.open(options.with_terminal, print::PdfPageSinks); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", options.name.c_str(), s.message().c_str());
    return 1;
  }
  Program p;
  p.os = machine.platform();
  p.printer.program_name = options.name;
  // The claim comes before the body, so a refused program never touches the shop's files through
  // it. The terminal is closed first, which lets the reason appear on the shell.
  if (const std::string refused = ClaimStationPresence(p, options.name); !refused.empty()) {
    (void)machine.closeTerminal();
    std::fprintf(stderr, "%s: %s\n", options.name.c_str(), refused.c_str());
    return 1;
  }
  int code = 0;
  bool show_last_screen = false;  // a fatal message stays readable in the shell
  try {
    body(p);
  } catch (const ProgramExit& exit) {
    code = exit.code;
    // Only a non-zero ProgramExit carries a message worth repeating; a body that simply returns
    // leaves code 0.
    show_last_screen = code != 0;
  } catch (const platform::KeyboardGone&) {
    code = 1;  // hung up, or Esc at the size message: no one saw the screen
  }
  // The screen contents are handed over as the terminal closes, so they can be printed on the
  // restored shell below.
  const platform::VideoMemory last = machine.closeTerminal();
  if (show_last_screen && options.with_terminal) std::fputs(platform::ScreenText(last).c_str(), stderr);
  // Explains the likely cause after a failure only; a run that succeeds outside a shop directory
  // says nothing.
  if (code != 0 && !InShopDirectory(p)) {
    std::fprintf(stderr, "%s: this is not a shop directory (no %s); run the program in a shop's directory, or "
                 "make one with: shopdata new DIR\n", options.name.c_str(), frame::kFileDirectoryFile);
  }
  return code;
}

}  // namespace shop::app
