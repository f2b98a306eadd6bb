// Runs inputs of the fuzz target (tests/fuzz/fuzz_requests.cpp, compiled
// here without libFuzzer) through its steps and checks, as the fuzzer runs
// them: the reproducers in tests/fuzz/crashes, each a CTest test of its own,
// so that every finding ever made keeps failing the native suite if its
// fault comes back, and a check corrected since keeps what it now allows.
//   fuzz_replay FILE...   exit status 0 when every input keeps the checks;
//                         a broken check aborts with the step and its calls
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "fuzz_replay: name the inputs to replay\n");
    return 2;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", argv[i]);
      return 2;
    }
    const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    std::printf("%s: %zu bytes, every check held\n", argv[i], input.size());
  }
  return 0;
}
