#pragma once
// The physical inventory's benchmarks on a demo shop: the shop made by
// shopdata in a folder of the temporary directory, and one station on it
// (tests/support/host_station.h), started up and set up for physcnt.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "programs/physcnt/physcnt.h"
#include "tests/support/host_station.h"

namespace shop::bench {

using Clock = std::chrono::steady_clock;

inline double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The folder under the temporary directory holding the demo shop, made
// again for each run and removed at the end; made() false when shopdata
// failed (said on stderr).
class DemoShopDir {
 public:
  DemoShopDir(const std::string& name, int tickets)
      : dir_((std::filesystem::temp_directory_path() / name).string()) {
    std::filesystem::remove_all(dir_);
    const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const std::string make =
        bin + "/shopdata demo " + dir_ + " --tickets " + std::to_string(tickets) + " --stations 1 > /dev/null";
    made_ = std::system(make.c_str()) == 0;
    if (!made_) std::fprintf(stderr, "%s: shopdata demo failed\n", name.c_str());
  }
  ~DemoShopDir() { std::filesystem::remove_all(dir_); }
  DemoShopDir(const DemoShopDir&) = delete;
  DemoShopDir& operator=(const DemoShopDir&) = delete;
  const std::string& path() const { return dir_; }
  bool made() const { return made_; }

 private:
  std::string dir_;
  bool made_ = false;
};

// The station of a single-station shop in dir, started up for physcnt.
struct PhyscntStation : shop::testing::HostStation {
  explicit PhyscntStation(const std::string& dir) : HostStation(dir, 0) {
    app::RunStartUp(p, app::kPhyscntStartUp);
    physcnt::SetUpPhysicals(p);
  }
};

}  // namespace shop::bench
