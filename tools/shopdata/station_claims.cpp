/*
 * Takes the claims that leave a tool alone with a shop's files, and separately lists the stations
 * at work there. Each take method either gets its claim or leaves by a ToolError; what was taken
 * before the error stays taken until the StationClaims object is destroyed. Locks from the lock
 * manager are remembered by name in held_, while record and file claims are kept in the network
 * state of the program p_. The destructor therefore has to clear both kinds.
 */
#include "tools/shopdata/station_claims.h"

#include <algorithm>

#include "app/run_program.h"
#include "frame/setup_parse.h"
#include "storage/network.h"

namespace shop::tools {
namespace {

// Tries the presence of a connection; true when it was free (and is held now).
bool TakePresence(Program& p, int connection) {
  bool granted = false;
  // A busy lock and a failed call are different answers: busy comes back as false, a failed call
  // throws.
  const platform::Status s = p.os.locks->lockSet({app::StationPresenceName(connection)}, false, &granted);
  if (!s.ok()) throw ToolError{s.message()};
  return granted;
}

std::string Listed(const std::vector<int>& connections) {
  std::string text;
  for (int connection : connections) text += (text.empty() ? "" : ", ") + std::to_string(connection);
  return text;
}

}  // namespace

// Also runs when a take method threw, because the object was complete by then. File and record
// sets are cleared before the presences are unlocked, so no station gets its presence back while
// those claims still stand. Unlock results are dropped, as a destructor has nobody to report to.
StationClaims::~StationClaims() {
  storage::ClearFileSet(p_);
  storage::ClearRecordSet(p_);
  for (const std::string& name : held_) (void)p_.os.locks->unlock(name);
}

void StationClaims::takeReindexClaim() {
  bool granted = false;
  const platform::Status s = p_.os.locks->lockSet({storage::kReindexClaim}, false, &granted);
  if (!s.ok()) throw ToolError{s.message()};
  if (!granted) throw ToolError{"another shopdata reindex is running in this shop"};
  // Noted after the grant, so the destructor never unlocks a name that was refused here.
  held_.push_back(storage::kReindexClaim);
}

void StationClaims::takeIndex(const storage::format::IndexNames& names) {
  int16_t status = storage::LogNamedRecord(p_, names.lockName());
  // The set is locked only once the record is logged; a failure of either step ends in the same
  // error.
  if (status == storage::kNetDone) status = storage::LockRecordSet(p_, 1);
  if (status != storage::kNetDone) throw ToolError{"cannot take the lock of " + names.nodeFile()};
}

void StationClaims::takeStations() {
  std::vector<int> running;
  // The loop goes on past a busy connection so that the error can list them all, such as "0, 3".
  // Presences that were free are held from here on, even when the method then throws.
  for (int connection = 0; connection <= app::kHighestConnection; ++connection) {
    if (TakePresence(p_, connection)) {
      held_.push_back(app::StationPresenceName(connection));
    } else {
      running.push_back(connection);
    }
  }
  if (running.empty()) return;
  throw ToolError{"a station is running a program of the suite in this shop (connection " + Listed(running) + "); " +
                  what_ + " only while no station runs"};
}

void StationClaims::takeFiles(const std::vector<std::string>& names) {
  for (const std::string& name : names) (void)storage::LogFile(p_, name);
  // LogFile results are ignored above because this call decides for the whole set. The message
  // quotes the first name, so names must not be empty.
  if (storage::LockFileSet(p_, 0) != storage::kNetDone) {
    throw ToolError{"another station holds " + names.front() + "; " + what_ + " only while no station runs"};
  }
}

std::string StationsRunning(ShopTool& tool) {
  if (!tool.files().exists(frame::kFileDirectoryFile)) {
    throw ToolError{tool.dir() + " holds no shop: " + frame::kFileDirectoryFile + " is missing"};
  }
  // Never made here: a lock file root makes would keep out the group's stations.
  if (tool.lockFileExists()) tool.joinStations();
  // Without a lock file the list is taken as empty and the answer is that no station runs.
  const std::vector<app::StationPresence> running =
      tool.lockFileExists() ? app::RunningStations(tool.program()) : std::vector<app::StationPresence>{};
  if (running.empty()) return tool.dir() + ": no station is running a program of the suite\n";
  std::string text = "connection  user              program    since                holds\n";
  const auto column = [](std::string value, size_t width) {
    // Pads to the width but leaves at least one blank: "7" in 12 becomes 12 characters, a
    // 20-character user in 18 becomes 21.
    value.resize(std::max(width, value.size() + 1), ' ');
    return value;
  };
  for (const app::StationPresence& station : running) {
    text += column(std::to_string(station.connection), 12) + column(station.user, 18) + column(station.program, 11) +
            column(station.since, 21) + station.holding;
    // Drops the padding left when the station holds nothing. It cannot eat into the line before,
    // since the connection number is never blank.
    text.erase(text.find_last_not_of(' ') + 1);
    text += "\n";
  }
  return text;
}

}  // namespace shop::tools
