// libFuzzer target: the run-length unpacker, the image-resource walk and predicted rows on raw bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/raw_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> problems = fuzz::RunRaw(data, size);
    if (problems.empty()) return 0;
    for (const std::string& problem : problems) std::fprintf(stderr, "raw input: %s\n", problem.c_str());
    std::abort();
}
