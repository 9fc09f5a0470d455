/*
 * Builds the crate stack's clump and its texture dictionary from one small table; both sides use
 * the texture name "crate", which is how the materials find their texture.
 */
#include "sample/content/graphics/SampleModel.h"

#include "writers/graphics/GraphicsRecords.h"

namespace testdata {

namespace {

// The position is the crate's centre and half is half its edge: the first crate spans y 0 to 2, so
// the top one, with half 0.6, rests on it at 2.6.
struct ModelCrate {
    float x, y, z, half;
    std::array<uint8_t, 4> colour;
};
// A big crate on the floor, a smaller one beside it and one on top.
constexpr ModelCrate kCrates[kSampleModelAtomics] = {{0.0f, 1.0f, 0.0f, 1.0f, {255, 220, 160, 255}},
                                                {1.8f, 0.5f, 0.6f, 0.5f, {160, 200, 255, 255}},
                                                {-0.2f, 2.6f, 0.1f, 0.6f, {255, 255, 255, 255}}};

}  // namespace

Bytes SampleModelClump() {
    SceneClump clump;
    clump.m_Frames = {SceneFrame{}};
    clump.m_Geometries.clear();
    clump.m_Atomics.clear();
    for (uint32_t i = 0; i < kSampleModelAtomics; ++i) {
        const ModelCrate& c = kCrates[i];
        SceneFrame frame;
        frame.m_afPos[0] = c.x;
        frame.m_afPos[1] = c.y;
        frame.m_afPos[2] = c.z;
        frame.m_i32Parent = 0;
        clump.m_Frames.push_back(frame);
        clump.m_Geometries.push_back(BoxGeometry(c.half, c.half, c.half, 2.0f * c.half, "crate", c.colour));
        // Frame 0 is the bare parent of the others, so crate i hangs on frame i + 1 but uses
        // geometry i.
        clump.m_Atomics.push_back({static_cast<int32_t>(i + 1), static_cast<int32_t>(i)});
    }
    return ClumpChunk(clump);
}

NativeTextureSpec SampleCrateTexture() {
    return CheckerTexture("crate", 32, {230, 230, 230, 255}, {140, 110, 70, 255});
}

Bytes SampleModelTextures() { return TexDictionaryChunk({SampleCrateTexture()}); }

}  // namespace testdata
