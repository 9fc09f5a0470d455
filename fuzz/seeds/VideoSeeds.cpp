// Writes the video fuzzer's first inputs: the small videos the build makes with the ffmpeg
// tool, as they are and cut short.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMain.h"

namespace {

bool Copy(const std::string& a_From, const std::string& a_To, double a_dShare) {
    std::ifstream in(a_From, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty()) return false;
    bytes.resize(size_t(double(bytes.size()) * a_dShare));
    std::ofstream out(a_To, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    const std::string from = std::string(K_FUZZ_VIDEO) + "/";
    return Copy(from + "seed.mkv", folder + "/whole.mkv", 1.0) && Copy(from + "seed.mkv", folder + "/cut.mkv", 0.6);
}
