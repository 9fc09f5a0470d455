// Writes the first corpus of fuzz_ShaderCache into the folder given: caches with both
// sections, with keys that match and are skipped, with a record the device refuses, an
// empty cache and one cut inside a record.
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMain.h"
#include "writers/graphics/ShaderCacheBytes.h"

using namespace testdata;

bool WriteSeeds(const std::string& folder) {
    std::vector<std::vector<uint8_t>> seeds;

    ByteWriter empty;
    empty.U32(0).U32(0);
    seeds.push_back(empty.bytes);

    ByteWriter both;
    both.U32(3);
    WriteShaderRecord(both, {0, {4}}, ShaderTokens(ShaderStage::kVertex, 4));
    WriteShaderRecord(both, {3, {4, 1}}, ShaderTokens(ShaderStage::kVertex, 2));  // matches the first
    WriteShaderRecord(both, {10, {0, 10}}, ShaderTokens(ShaderStage::kVertex, 8));
    both.U32(3);
    WriteShaderRecord(both, {2, {0, 10}}, ShaderTokens(ShaderStage::kPixel, 3));
    WriteShaderRecord(both, {2, {0}}, ShaderTokens(ShaderStage::kPixel, 1));  // matches the first
    WriteShaderRecord(both, {11, {0, 6}}, ShaderTokens(ShaderStage::kVertex, 1));  // refused: wrong stage
    seeds.push_back(both.bytes);

    std::vector<uint8_t> cut(both.bytes.begin(), both.bytes.begin() + 40);
    seeds.push_back(cut);

    for (size_t i = 0; i < seeds.size(); ++i)
        if (!WriteFile(folder + "/seed" + std::to_string(i), seeds[i])) return false;
    return true;
}
