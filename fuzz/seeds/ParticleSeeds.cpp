// Writes the particle fuzzer's first inputs: atomics' plugin data made by the writers.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

// Builds each emitter variant by copying a filled one and changing a few fields, so a copy must
// come after its source is complete.
bool WriteSeeds(const std::string& folder) {

    EmitterSpec standard;
    standard.m_EmitterTable.m_Properties = {{1, 168}, {2, 64}, {3, 64}, {8, 116}, {5, 32}, {4, 16}, {6, 52}};
    // The blocks follow the order of the table's entries, so reordering one list means reordering
    // the other.
    standard.m_Properties = Cat({EmitterPropertyBytes(3, 1, 0xFF8040FF), Bytes(64, 2), Bytes(64, 3), MatrixChunk(1, 2),
                                 Bytes(52, 8), Bytes(32, 5), Bytes(16, 4), Bytes(20, 6)});
    EmitterSpec advanced;
    // A listed size can span several pieces of the data below: 84 covers a 4-byte word and 80
    // bytes, 52 a word and 48.
    advanced.m_EmitterTable.m_Properties = {{4, 16},        {0x1000001, 16}, {0x1000002, 84}, {0x1000005, 52},
                                            {0x1000006, 68}, {0x1000007, 20}, {0x1000008, 12}};
    advanced.m_Properties = Cat({Bytes(16, 4), Bytes(16, 1), Words({2}), Bytes(80, 2), Words({2}), Bytes(48, 5),
                                 Words({2, 1, 1, 1}), Bytes(24, 6), Words({1}), Bytes(24, 7), Bytes(20, 7), Bytes(12, 8)});
    EmitterSpec bare = advanced;
    bare.m_ui32Embedded = 0;
    EmitterSpec old = standard;
    old.m_Properties = Cat({EmitterPropertyBytes(2, 1, 0x10203040), Bytes(64, 2), Bytes(64, 3), MatrixChunk(),
                            Bytes(52, 8), Bytes(32, 5), Bytes(16, 4), Bytes(20, 6)});
    // Index 0 is property 1, whose size drops from 168 to 164 to go with the version 2 bytes
    // above.
    old.m_EmitterTable.m_Properties[0].second = 164;

    // The first failed write skips the rest and makes the result false.
    bool bOk = WriteFile(folder + "/standard", ParticlePluginData(3, {standard, standard})) &&
               WriteFile(folder + "/advanced", ParticlePluginData(3, {advanced, bare})) &&
               WriteFile(folder + "/version2", ParticlePluginData(2, {old}));
    return bOk;
}
