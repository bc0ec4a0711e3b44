// Random command sequences against an ordered model of the index: every
// status, record number and key must agree, and the checker must find the
// files sound after every batch.
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "tests/indexkit/kit_fixture.h"

namespace shop::storage::kit_test {
namespace {

// The defaults let {} stand for plain success and {6} for a failure with just a status. Both then
// also demand record 0 and an empty key, because expect compares the three fields.
struct Expected {
  Expected(int s = 0, uint32_t r = 0, std::string k = "") : status(s), record(r), key(std::move(k)) {}
  int status;
  uint32_t record;
  std::string key;  // key text without zero fill
};

// The index as ordered entries of K + 4 bytes (key number, text, record).
class Model {
 public:
  Model(int key_field, int key_count, bool integer) : kf_(key_field), n_(key_count), integer_(integer) {}

  // Builds the byte string whose order in the set is the index order; the record number comes
  // last, so equal keys sort by record. With kf_ 9 an entry has 13 bytes and the record starts at
  // byte 9. Text must fit in kf_ - 1 bytes, or it would run into the record number.
  std::string entry(int k, const std::string& text, uint32_t r) const {
    std::string e(kf_ + 4, '\0');
    e[0] = static_cast<char>(k);
    if (integer_) {
      // Integer keys keep 16 bits, high byte first so that byte order is numeric order: 70000
      // becomes 4464, stored as 0x11 0x70.
      uint32_t v = std::stoul(text) % 65536;
      e[1] = static_cast<char>(v >> 8);
      e[2] = static_cast<char>(v);
    } else {
      e.replace(1, text.size(), text);
    }
    for (int i = 0; i < 4; ++i) e[kf_ + i] = static_cast<char>(r >> (24 - 8 * i));
    return e;
  }

  // Takes the number freed last before a new one: after 3 and then 5 are freed, the next inserts
  // get 5, 3 and then highest_ + 1.
  uint32_t insert(const std::vector<std::string>& keys) {
    uint32_t r = free_.empty() ? highest_ + 1 : free_.back();
    if (free_.empty())
      highest_ = r;
    else
      free_.pop_back();
    for (int k = 1; k <= n_; ++k) entries_.insert(entry(k, keys[k - 1], r));
    records_[r] = keys;
    return r;
  }

  // D with Y (all or nothing) or N (one by one until one is missing).
  Expected remove(uint32_t r, const std::vector<std::string>& keys, bool verify_all) {
    if (verify_all)
      for (int k = 1; k <= n_; ++k)
        if (!entries_.count(entry(k, keys[k - 1], r))) return {6};
    // Entries of lower key numbers are already gone when a later one is missing; the record then
    // stays in records_ and its number is not freed.
    for (int k = 1; k <= n_; ++k)
      if (!entries_.erase(entry(k, keys[k - 1], r))) return {6};
    free_.push_back(r);
    records_.erase(r);
    return {0, r};
  }

  // A missing old entry gives 6 before anything changes. The record must be live, since
  // records_[r] would otherwise create an empty key list.
  Expected replace(int k, uint32_t r, const std::string& old_key, const std::string& new_key) {
    if (!entries_.erase(entry(k, old_key, r))) return {6};
    entries_.insert(entry(k, new_key, r));
    records_[r][k - 1] = new_key;
    return {0, r};
  }

  Expected addEntry(int k, uint32_t r, const std::string& key) {
    entries_.insert(entry(k, key, r));
    return {0, r};
  }

  Expected removeEntry(int k, uint32_t r, const std::string& key) {
    return entries_.erase(entry(k, key, r)) ? Expected{0, r} : Expected{6};
  }

  // Positioning: letter, key number, record, key (as the command gives them).
  Expected position(char letter, int k, uint32_t r, const std::string& key) {
    // True when the numbers given out are all free again, or none was given out. It is tested
    // before current_, so N and P without records answer 16, not 8.
    if (highest_ == free_.size()) {
      current_.reset();
      return {16};
    }
    if (letter == 'N' || letter == 'P') {
      if (!current_) return {8};
      k = static_cast<unsigned char>((*current_)[0]);
    }
    // A one-byte string sorts before the longer entries that start with that byte, so lo and hi
    // enclose just the entries of key number k.
    auto lo = entries_.lower_bound(std::string(1, static_cast<char>(k)));
    auto hi = entries_.lower_bound(std::string(1, static_cast<char>(k + 1)));
    if (lo == hi) {
      current_.reset();
      return {16};
    }
    auto last = std::prev(hi);
    // current_ is a copy of the entry, not an iterator, so N and P still find its neighbours after
    // that entry was deleted. F and L do not use t; "0" is a text both key types accept.
    std::string t = letter == 'N' || letter == 'P' ? *current_ : entry(k, letter == 'F' || letter == 'L' ? "0" : key, r);
    switch (letter) {
      case 'F': return at(lo, 0);
      case 'L': return at(last, 0);
      case 'A':
      case 'N': {
        auto it = entries_.upper_bound(t);
        return it != hi ? at(it, 0) : at(last, 15);
      }
      case 'E':
      case 'P': {
        auto it = entries_.lower_bound(t);
        return it != lo ? at(std::prev(it), 0) : at(lo, 13);
      }
      default: {  // S and G
        // S compares the whole zero-filled key, G just the bytes given; neither looks at the
        // record, so the lowest record of equal keys is found. A miss lands on the entry below, or
        // on the first: with keys 10, 20 and 30, searching 15 gives 10 with status 12, 35 gives 30
        // with 15, and 5 gives 10 with 13.
        size_t len = letter == 'G' ? 1 + key.size() : kf_;
        std::string prefix = t.substr(0, len);
        auto it = entries_.lower_bound(prefix);
        if (it != hi && it->compare(0, len, prefix) == 0) return at(it, 0);
        if (it == lo) return at(lo, 13);
        return at(std::prev(it), it == hi ? 15 : 12);
      }
    }
  }

  const std::map<uint32_t, std::vector<std::string>>& records() const { return records_; }
  uint32_t highest() const { return highest_; }
  void forgetPosition() { current_.reset(); }

 private:
  Expected at(std::set<std::string>::iterator it, int status) {
    current_ = *it;
    Expected e{status, 0, ""};
    for (int i = 0; i < 4; ++i) e.record = e.record << 8 | static_cast<uint8_t>((*it)[kf_ + i]);
    if (integer_) {
      // The number is rebuilt from its 16 bits, so 00042 returns as 42 and 99999 as 34463.
      e.key = std::to_string(static_cast<uint8_t>((*it)[1]) << 8 | static_cast<uint8_t>((*it)[2]));
    } else {
      e.key = it->substr(1, kf_ - 1);
      while (!e.key.empty() && e.key.back() == '\0') e.key.pop_back();
    }
    return e;
  }

  int kf_;
  int n_;
  bool integer_;
  std::set<std::string> entries_;
  std::vector<uint32_t> free_;
  uint32_t highest_ = 0;
  // Own keys of the live records; entries made by addEntry are not in here.
  std::map<uint32_t, std::vector<std::string>> records_;
  std::optional<std::string> current_;
};

struct Config {
  int key_length;  // 0 with integer keys
  int key_count;
  bool integer;
  int commands;
};

// Puts the same random commands to the kit and the model and stops at the first difference, since
// the two states no longer match from there on.
class ModelRun {
 public:
  ModelRun(const Config& c, uint32_t seed)
      : c_(c), model_(c.integer ? 3 : c.key_length + 1, c.key_count, c.integer), rng_(seed) {}

  void run(KitTest& t) {
    std::string type = c_.integer ? "I" : "A";
    ASSERT_EQ(t.run("C\\T.IDX\\" + std::to_string(c_.key_length) + "\\" + std::to_string(c_.key_count) + "\\" +
                    type + "\\1")
                  .status,
              0);
    for (int done = 0; done < c_.commands; ++done) {
      step(t);
      // A failed ASSERT returns from expect alone, so the run has to look for the failure itself.
      if (::testing::Test::HasFailure()) return;
      if (done % 250 == 249) endBatch(t);
      if (::testing::Test::HasFailure()) return;
    }
    endBatch(t);
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string randomKey() {
    if (c_.integer) {
      // Three in four values are below 40, which gives many equal keys; the others go up to 99999,
      // beyond 16 bits.
      uint32_t v = pick(4) == 0 ? rng_() % 100000 : rng_() % 40;
      std::string text = std::to_string(v);
      if (text.size() < 5 && pick(3) == 0) text.insert(0, 5 - text.size(), '0');
      return text;
    }
    int longest = pick(8) == 0 ? c_.key_length : std::min(c_.key_length, 4);
    int len = 1 + pick(longest);
    // The literal below is in two parts because \xE9b would be read as one hex escape.
    std::string key;
    // Bytes below blank and above 127 too: entries sort as unsigned bytes.
    for (int i = 0; i < len; ++i) key += "AB\x01\xE9" "b"[pick(5)];
    return key;
  }

  std::vector<std::string> randomKeys() {
    std::vector<std::string> keys;
    for (int k = 0; k < c_.key_count; ++k) keys.push_back(randomKey());
    return keys;
  }

  static std::string join(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& k : keys) text += "\\" + k;
    return text;
  }

  // A live record and its keys; record 0 when there is none.
  std::pair<uint32_t, std::vector<std::string>> liveRecord() {
    const auto& records = model_.records();
    if (records.empty()) return {0, {}};
    // Draws a number and takes the next live one, wrapping to the first: with 2 and 5 live and 6
    // the highest, a 3 gives 5 and a 6 gives 2.
    auto it = records.lower_bound(1 + rng_() % model_.highest());
    if (it == records.end()) it = records.begin();
    return *it;
  }

  void expect(KitTest& t, const std::string& text, const Expected& want) {
    history_ += text + "\n";
    // Keeps about the last 600 characters, cut after a line end so that the history starts with a
    // whole command.
    if (history_.size() > 600) history_.erase(0, history_.find('\n', history_.size() - 600) + 1);
    KitResult got = t.run(text);
    ASSERT_EQ(got.status, want.status) << history_;
    ASSERT_EQ(got.record, want.record) << history_;
    ASSERT_EQ(got.keyText(), want.key) << history_;
  }

  void step(KitTest& t) {
    int k = 1 + pick(c_.key_count);
    std::string ks = std::to_string(k);
    // Below 35 inserts, then deletes to 49, replaces to 57, adds an extra entry to 61 and removes
    // one to 64. A branch that lacks its live record or extra entry falls through, in the end to
    // positioning.
    int choice = pick(100);
    if (choice < 35) {
      bool bulk = pick(4) == 0;
      std::vector<std::string> keys = randomKeys();
      uint32_t r = model_.insert(keys);
      expect(t, std::string(bulk ? "B" : "I") + "\\1" + join(keys), {0, r});
      if (bulk && pick(2)) expect(t, "W\\1", {});
      return;
    }
    auto [r, keys] = liveRecord();
    if (choice < 50 && r) {
      // A wrong key with Y removes nothing. (With N the entries before it
      // would go, which the records of the model do not follow.)
      bool verify_all = pick(2);
      // A wrong key is tried just while there are no extra entries: it could match an extra one of
      // this record, and the delete would then leave the record's own entry behind.
      if (verify_all && extras_.empty() && pick(5) == 0) keys[pick(c_.key_count)] = randomKey();
      std::string text = "D\\" + std::to_string(r) + (verify_all ? "\\Y\\1" : "\\N\\1") + join(keys);
      expect(t, text, model_.remove(r, keys, verify_all));
      return;
    }
    if (choice < 58 && r) {
      // The same limit as for the delete: a random old key that hit an extra entry would replace
      // that one, while records_ would lose the record's own key.
      std::string old_key = extras_.empty() && pick(6) == 0 ? randomKey() : keys[k - 1];
      std::string new_key = randomKey();
      expect(t, "R\\" + ks + "\\" + std::to_string(r) + "\\1\\" + old_key + "\\" + new_key,
             model_.replace(k, r, old_key, new_key));
      return;
    }
    if (choice < 62 && r) {
      std::string key = randomKey();
      expect(t, "1\\" + ks + "\\" + std::to_string(r) + "\\1\\" + key, model_.addEntry(k, r, key));
      extras_.push_back({k, r, key});
      return;
    }
    if (choice < 65 && !extras_.empty()) {
      Extra e = extras_.back();
      extras_.pop_back();
      removeExtra(t, e);
      return;
    }
    position(t, k);
  }

  void position(KitTest& t, int k) {
    const char* letters = c_.integer ? "SFLNPAENN" : "SGFLNPAENN";
    char letter = letters[pick(static_cast<int>(std::strlen(letters)))];
    std::string key = randomKey();
    // Runs from 0 to one past the highest number, so A and E also start from records that do not
    // exist.
    uint32_t r = rng_() % (model_.highest() + 2);
    std::string text(1, letter);
    // Gives texts such as N\1, F\2\1, S\2\1\AB and A\2\7\1\AB.
    if (letter != 'N' && letter != 'P') text += "\\" + std::to_string(k);
    if (letter == 'A' || letter == 'E') text += "\\" + std::to_string(r);
    text += "\\1";
    if (std::strchr("SGAE", letter)) text += "\\" + key;
    expect(t, text, model_.position(letter, k, r, key));
  }

  struct Extra {
    int k;
    uint32_t r;
    std::string key;
  };

  void removeExtra(KitTest& t, const Extra& e) {
    // An extra entry may coincide with the record's own key: then keep it.
    const auto& records = model_.records();
    auto it = records.find(e.r);
    if (it != records.end() && it->second[e.k - 1] == e.key) return;
    expect(t, "2\\" + std::to_string(e.k) + "\\" + std::to_string(e.r) + "\\1\\" + e.key,
           model_.removeEntry(e.k, e.r, e.key));
  }

  // Removes the extra entries first, so that the checker sees one entry per key number for each
  // live record.
  void endBatch(KitTest& t) {
    while (!extras_.empty()) {
      removeExtra(t, extras_.back());
      extras_.pop_back();
    }
    expect(t, "W\\1", {});
    EXPECT_THAT(t.check(), ::testing::IsEmpty());
    const char* modes[] = {"Y\\0", "Y\\1", "Y\\4", "Y\\3"};
    // The model takes no account of the Y setting, so the answers must be the same whichever is
    // drawn.
    expect(t, modes[pick(4)], {});
    if (pick(3) == 0) {
      expect(t, "K\\1", {});
      expect(t, "O\\T.IDX\\1", {});
      model_.forgetPosition();
    }
  }

  Config c_;
  Model model_;
  std::mt19937 rng_;
  std::vector<Extra> extras_;
  std::string history_;  // the last commands, shown on a failure
};

TEST_F(KitTest, AgreesWithAnOrderedModel) {
  const Config configs[] = {
      {1, 1, false, 3000},  {2, 2, false, 3000}, {8, 1, false, 5000},  {8, 3, false, 4000},
      {30, 4, false, 3000}, {120, 1, false, 6000}, {120, 2, false, 4000}, {0, 1, true, 5000},
      {0, 3, true, 3000},
  };
  // Fixed seeds give the same commands on each run, so a failure can be repeated.
  uint32_t seed = 1;
  for (const Config& c : configs) {
    SCOPED_TRACE("key length " + std::to_string(c.key_length) + ", " + std::to_string(c.key_count) + " keys");
    static_cast<void>(fs.remove("C:T.IDX"));  // absent on the first run
    ModelRun(c, seed++).run(*this);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace shop::storage::kit_test
