// Stand-in for libFuzzer's main when the compiler has no -fsanitize=fuzzer:
// runs every file of the seed corpus given as argument, then a fixed number of
// deterministic mutations of them, so the sanitizer test build exercises the
// target on every run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> readCorpus(const char* dir) {
  std::vector<Bytes> corpus;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) corpus.emplace_back();
  return corpus;
}

Bytes mutate(Bytes input, std::mt19937& rng) {
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    switch (rng() % 4) {
      case 0:
        if (!input.empty()) input[rng() % input.size()] = static_cast<uint8_t>(rng());
        break;
      case 1:
        input.insert(input.begin() + (input.empty() ? 0 : rng() % input.size()),
                     static_cast<uint8_t>(rng()));
        break;
      case 2:
        if (!input.empty()) input.erase(input.begin() + rng() % input.size());
        break;
      default:
        if (!input.empty()) input.resize(rng() % (input.size() + 1));
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Bytes> corpus = readCorpus(argc > 1 ? argv[1] : ".");
  const char* env = std::getenv("FUZZ_REPLAY_RUNS");
  long runs = env ? std::atol(env) : 20000;
  for (const Bytes& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
  std::mt19937 rng(12345);
  for (long i = 0; i < runs; ++i) {
    Bytes input = mutate(corpus[rng() % corpus.size()], rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("replayed %zu corpus inputs and %ld mutations\n", corpus.size(), runs);
  return 0;
}
