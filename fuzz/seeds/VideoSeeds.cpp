// Writes the video fuzzer's first inputs: the small videos the build makes with the ffmpeg
// tool, as they are and cut short, and files of the game that are no videos but that FFmpeg
// would take for some: the sample's texture dictionary, and one an older kit stamped.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMain.h"
#include "writers/platform/ByteWriter.h"
#include "sample/content/graphics/SampleModel.h"
#include "writers/formats/TextureChunks.h"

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
    using namespace testdata;
    const std::string from = std::string(K_FUZZ_VIDEO) + "/";
    const Bytes old =
        TexDictionaryChunk({SampleCrateTexture(), SolidTexture("a", 21), SolidTexture("d", 0)}, 2, kStamp36003);
    return Copy(from + "seed.mkv", folder + "/whole.mkv", 1.0) && Copy(from + "seed.mkv", folder + "/cut.mkv", 0.6) &&
           WriteFile(folder + "/crates.txd", SampleModelTextures()) && WriteFile(folder + "/old.txd", old);
}
