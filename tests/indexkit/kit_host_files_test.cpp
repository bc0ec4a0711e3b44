// The kit on host files in shared mode: index files replaced by another
// station followed by their own status, and mapped files cut short.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

class GrantingNetwork : public KitNetwork {
 public:
  bool logNamedRecord(const std::string&) override { return true; }
  bool lockRecordSet(bool) override { return true; }
  void clearNamedRecord(const std::string&) override {}
  void setShareable(const std::string&) override {}
  void clearFile(const std::string&) override {}
};

// Another file system's files, counting the look-ups of a name.
class LookupCounter : public platform::FileSystem {
 public:
  explicit LookupCounter(platform::FileSystem& base) : base_(base) {}
  bool exists(const std::string& name) override { return base_.exists(name); }
  platform::Status open(const std::string& name, platform::OpenMode mode,
                        std::unique_ptr<platform::File>* out) override {
    return base_.open(name, mode, out);
  }
  platform::Status remove(const std::string& name) override { return base_.remove(name); }
  platform::Status rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  platform::Status identity(const std::string& name, platform::FileIdentity* out) override {
    ++lookups;
    return base_.identity(name, out);
  }
  bool writable(const std::string& name) override { return base_.writable(name); }
  platform::Status makeDirectory(char drive) override { return base_.makeDirectory(drive); }
  char currentDrive() const override { return base_.currentDrive(); }

  int lookups = 0;

 private:
  platform::FileSystem& base_;
};

struct HostShop {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("shop_kit_host_" + std::to_string(::getpid()));
  platform::MapEnvironment env;
  platform::HostFileSystem fs{env};
  HostShop() : env({{"SHOP_DRIVE_C", dir.string()}}) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~HostShop() { std::filesystem::remove_all(dir); }
};

void MakeAnew(IndexKit& other, platform::FileSystem&) { ASSERT_EQ(other.command("C\\T.IDX\\8\\1\\A\\1").status, 0); }

// As a rebuild does: made whole under other names, then renamed over.
void RenameOver(IndexKit& other, platform::FileSystem& fs) {
  ASSERT_EQ(other.command("C\\TNEW.IDX\\8\\1\\A\\1").status, 0);
  ASSERT_TRUE(fs.rename("TNEW.IDX", "T.IDX").ok());
  ASSERT_TRUE(fs.rename("TNEW.MAP", "T.MAP").ok());
}

// On a local disk the replaced files tell by their link count, so no name
// is looked up; a file system whose files cannot tell is asked by name.
TEST(KitHostFiles, AStationFollowsAReplacedIndexByTheOpenFilesOwnStatus) {
  const struct {
    const char* what;
    bool host;
    void (*replace)(IndexKit& other, platform::FileSystem& fs);
  } cases[] = {{"made anew by C", true, MakeAnew},
               {"rebuilt and renamed over", true, RenameOver},
               {"made anew by C on files that cannot tell", false, MakeAnew}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostShop shop;
    platform::MemoryFileSystem memory;
    platform::FileSystem& base = c.host ? static_cast<platform::FileSystem&>(shop.fs) : memory;
    LookupCounter counted(base);
    GrantingNetwork net;
    IndexKit station(counted, &net), other(base, &net);
    ASSERT_EQ(station.command("C\\T.IDX\\8\\1\\A\\1").status, 0);
    for (IndexKit* k : {&station, &other}) ASSERT_EQ(k->command("Y\\2").status, 0);
    ASSERT_EQ(station.command("I\\1\\OLD").record, 1u);
    c.replace(other, base);
    ASSERT_EQ(other.command("I\\1\\NEW").record, 1u);
    counted.lookups = 0;
    EXPECT_EQ(station.command("S\\1\\1\\NEW").status, 0);
    EXPECT_EQ(station.command("I\\1\\MINE").record, 2u);
    EXPECT_EQ(station.command("S\\1\\1\\OLD").status, 15) << "after every key there";
    EXPECT_EQ(other.command("S\\1\\1\\MINE").record, 2u);
    if (c.host)
      EXPECT_EQ(counted.lookups, 0);
    else
      EXPECT_EQ(counted.lookups, 4) << "the map file for each command, the node file for the change";
  }
}

// Another process cuts a file of an index the station reads through its
// mapping: the next command gives the kit's read error, the station lives on
// and reads the index again once it is whole.
TEST(KitHostFiles, AMappedIndexCutShortUnderAReaderGivesAStatus) {
  const struct {
    const char* file;
    uint64_t size;
  } cases[] = {{"T.IDX", 0}, {"T.IDX", 1536}, {"T.MAP", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(c.size));
    HostShop shop;
    GrantingNetwork net;
    IndexKit station(shop.fs, &net);
    ASSERT_EQ(station.command("C\\T.IDX\\8\\1\\A\\1").status, 0);
    ASSERT_EQ(station.command("Y\\2").status, 0);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(station.command("I\\1\\K" + std::to_string(1000 + i)).status, 0);
    const std::filesystem::path cut = shop.dir / c.file;
    const std::filesystem::path kept = shop.dir / "KEPT";
    std::filesystem::copy_file(cut, kept);
    std::filesystem::resize_file(cut, c.size);
    EXPECT_EQ(station.command("S\\1\\1\\K1250").status, 27);
    EXPECT_EQ(station.command("L\\1\\1").status, 27);
    std::filesystem::copy_file(kept, cut, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(station.command("S\\1\\1\\K1250").record, 251u);
  }
}

}  // namespace
}  // namespace shop::storage::kit_test
