// Writes the first corpus of fuzz_Texture into the folder given: valid chunks of every
// kind the target reads, each behind the byte that chooses its reader.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/formats/PluginChunks.h"
#include "writers/formats/TextureChunks.h"

using namespace testdata;

bool WriteSeeds(const std::string& folder) {
    NativeTextureSpec mipmapped;
    mipmapped.m_ui32Format = 0x8200;
    mipmapped.m_ui32D3DFormat = 23;
    mipmapped.m_ui8Depth = 16;
    mipmapped.m_ui16Width = 4;
    mipmapped.m_ui16Height = 2;
    mipmapped.m_ui8Levels = 3;
    // One entry for each of the three levels. At 16 bits a texel, 4x2 takes 16 bytes and 2x1 takes
    // 4; the 1x1 level is given 4 as well.
    mipmapped.m_Levels = {Bytes(16, 0x5A), Bytes(4, 0x33), Bytes(4, 0x11)};
    NativeTextureSpec dxt5 = SolidTexture("dxt5", 0);
    dxt5.m_ui32D3DFormat = 0x35545844;
    dxt5.m_ui32Format = 0x300;
    // A single 16-byte block, which is what DXT5 stores for 4x4 texels.
    dxt5.m_Levels = {Bytes{0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}};
    const float offset[3] = {1, 2, 3}, scale[3] = {0.5f, 0.5f, 0.5f};
    SkinSpec skin;
    skin.m_Indices = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    // One row for each of three vertices, in step with the index rows. Each row adds up to 1 and
    // the unused slots weigh 0, so the bone 0 they name has no effect.
    skin.m_Weights = {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    // Copied once the rows are filled in, so both skins bind the same vertices and differ only in
    // the split data.
    SkinSpec split = skin;
    split.m_ai32Split[1] = 1;
    split.m_ai32Split[2] = 1;
    split.m_SplitData = {0, 1, 2, 0, 3, 0};
    SceneGeometry skinned, splitSkin;
    skinned.m_ExtensionChildren = {SkinChunk(skin)};
    splitSkin.m_ExtensionChildren = {SkinChunk(split)};
    // The older form is made from the same rows, so an atomic that carries both skins describes
    // the same binding twice.
    Bytes oldSkin = OldSkinChunk(2, skin.m_Indices, skin.m_Weights);
    HAnimSpec skeleton;
    skeleton.m_i32Id = 1;
    skeleton.m_Nodes = {{1, 0, 0}, {2, 1, 2}, {3, 2, 1}, {4, 3, 1}};
    HAnimSpec tag;
    tag.m_i32Id = 2;
    // Frames 1 and 2 are siblings under frame 0. The hierarchy seed gives one extension per frame
    // in this order: the skeleton with its nodes, the tag with only an id, and an empty one.
    std::vector<SceneFrame> frames(3);
    frames[1].m_i32Parent = frames[2].m_i32Parent = 0;
    SceneMaterial bumpEnv, dual;
    bumpEnv.m_szTexture = "stone";
    bumpEnv.m_Extension = Extension({MatFxMaterialChunk(3, MatFxSlotBump(0.5f, "", "wall"), MatFxSlotEnv(1, 1, "missing"))});
    // Both materials fill two effect slots; where only the second has an effect, the first is
    // still written, as an empty slot.
    dual.m_Extension = Extension({MatFxMaterialChunk(6, MatFxSlotNone(5), MatFxSlotDual(1, 2, "tex"))});
    struct Seed {
        const char* name;
        uint8_t kind;
        Bytes chunk;
    } seeds[] = {
        {"texture", 0, TextureChunk("STONE", "", 0x1106)},
        {"texture-missing", 0, TextureChunk("nothing", "mask", 0x102)},
        {"dictionary", 1,
         TexDictionaryChunk({SolidTexture("a", 21), SolidTexture("b", 23), SolidTexture("c", 41), SolidTexture("d", 0)})},
        {"dictionary-mips", 1, TexDictionaryChunk({mipmapped, dxt5}, 0)},
        {"image8", 2, ImageChunk({3, 2, 8, 4, Bytes(8, 1), Bytes(1024, 7)})},
        {"image32", 2, ImageChunk({1, 1, 32, 4, Bytes(4, 9), {}})},
        {"anim1", 3, AnimationChunk({{0, {0, 0, 0, 1}, {1, 2, 3}, -1}, {1, {0, 0, 0, 1}, {1, 2, 3}, 0}}, 1.0f)},
        {"anim2", 3, AnimationChunkCompressed({{0, {0, 0, 0, 0x7800}, {0x7800, 0, 0}, -1}}, 1.0f, offset, scale)},
        {"skin", 4, GeometryChunk(skinned)},
        {"skin-split", 4, GeometryChunk(splitSkin)},
        {"skin-old", 5,
         AtomicChunk(0, 0, 5, GeometryChunk(SceneGeometry{}),
                     Extension({oldSkin, MatFxAtomicChunk(1), RightToRenderChunk(0x116, 2)}))},
        {"skin-atomic", 5, AtomicChunk(0, 0, 5, GeometryChunk(skinned), Extension({oldSkin}))},
        {"hierarchy", 6,
         FrameListChunk(frames, {Extension({HAnimChunk(skeleton)}), Extension({HAnimChunk(tag)}), Extension()})},
        {"matfx-bump-env", 7, MaterialChunk(bumpEnv)},
        {"matfx-dual", 7, MaterialChunk(dual)},
    };
    for (const Seed& seed : seeds) {
        // The braces make a vector of one byte holding the kind. Parentheses would make that many
        // zero bytes instead, and none at all for kind 0.
        Bytes bytes{seed.kind};
        bytes.insert(bytes.end(), seed.chunk.begin(), seed.chunk.end());
        if (!WriteFile(folder + "/" + seed.name, bytes)) return false;
    }
    return true;
}
