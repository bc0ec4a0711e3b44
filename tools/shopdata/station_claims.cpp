#include "tools/shopdata/station_claims.h"

#include "app/run_program.h"
#include "storage/network.h"

namespace shop::tools {
namespace {

constexpr int kHighestConnection = 255;

// Tries the presence of a connection; true when it was free (and is held now).
bool TakePresence(Program& p, int connection) {
  bool granted = false;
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

StationClaims::~StationClaims() {
  storage::ClearFileSet(p_);
  for (const std::string& name : held_) (void)p_.os.locks->unlock(name);
}

void StationClaims::takeStations() {
  std::vector<int> running;
  for (int connection = 0; connection <= kHighestConnection; ++connection) {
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
  int16_t status = storage::kNetDone;
  for (const std::string& name : names) storage::LogFile(p_, status, name);
  storage::LockFileSet(p_, status, 0);
  if (status != storage::kNetDone) {
    throw ToolError{"another station holds " + names.front() + "; " + what_ + " only while no station runs"};
  }
}

}  // namespace shop::tools
