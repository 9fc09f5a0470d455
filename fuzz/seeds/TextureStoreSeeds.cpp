// Writes the first corpus of fuzz_TextureStore into the folder given: the store's
// game-data and localised-image records and both forms of texture dictionary, each behind
// the byte that chooses its reader.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/formats/TextureChunks.h"

using namespace testdata;

bool WriteSeeds(const std::string& folder) {
    // The localised seeds use these names again: "sign" as it is and "blank" in capitals, while
    // "nobody" matches no entry here.
    TextureStoreEntrySpec palette, blank, wide;
    palette.m_Name = "sign";
    palette.m_i32Depth = 8;
    palette.m_ui32RasterFormat = 0x2000;
    blank.m_Name = "blank";
    blank.m_ui8CreateRaster = 0;
    // The name has 45 characters, so it does not fit a field of 32.
    wide.m_Name = "Wide_Texture_Named_Past_Thirty_Two_Characters";
    wide.m_i32Width = 64;
    wide.m_ui32RasterFormat = 0x8500;
    ImageSpec grey = SolidImage(4, 4, {128, 128, 128, 255});
    ImageSpec indexed;
    indexed.m_i32Width = 3;
    indexed.m_i32Height = 2;
    indexed.m_i32Depth = 8;
    // Rows are packed without padding: 3 bytes by 2 rows give the 6 pixels below.
    indexed.m_i32Stride = 3;
    indexed.m_Pixels = {0, 1, 2, 2, 1, 0};
    // 256 colours of 4 bytes each, the full range an 8-bit pixel can choose from.
    indexed.m_Palette = Bytes(1024, 0x40);
    TextureListEntrySpec wall, hud;
    wall.m_Name = "wall01";
    wall.m_Image = ImageChunk(grey);
    hud.m_Name = "hud_life";
    hud.m_i32U = 3;
    hud.m_Image = ImageChunk(indexed);
    NativeTextureSpec stone = SolidTexture("stone", 21);

    struct Seed {
        const char* name;
        uint8_t kind;
        Bytes record;
    } seeds[] = {
        {"store-empty", 0, TextureStoreRecord({}, 9 | 2 << 6)},
        {"store-entries", 0, TextureStoreRecord({palette, blank, wide}, 9 | 2 << 6)},
        {"store-no-dictionary", 0, TextureStoreRecord({palette}, -1)},
        {"localised", 1, LocalisedImagesRecord({{"sign", ImageChunk(grey)}, {"BLANK", ImageChunk(indexed)}})},
        {"localised-unknown", 1, LocalisedImagesRecord({{"nobody", ImageChunk(grey)}})},
        {"list", 2, TextureListRecord({wall, hud})},
        {"list-empty", 2, TextureListRecord({})},
        {"kit-dictionary", 2, KitDictionaryRecord(TexDictionaryChunk({stone, SolidTexture("moss", 23)}))},
    };
    bool ok = true;
    for (const Seed& seed : seeds) {
        Bytes input = {seed.kind};
        input.insert(input.end(), seed.record.begin(), seed.record.end());
        // The write stands before ok, so it runs even after an earlier one has failed: the other
        // seeds are still written and the result stays false. With the operands swapped, the first
        // failure would skip the rest.
        ok = WriteFile(folder + "/" + seed.name, input) && ok;
    }
    return ok;
}
