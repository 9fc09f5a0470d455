// Writes the first corpus of fuzz_Scene into the folder given: valid chunks of every kind
// the target reads, made by the scene chunk writers.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

bool WriteSeeds(const std::string& folder) {
    SceneClump clump;
    clump.m_Frames = {SceneFrame{}, SceneFrame{}, SceneFrame{}};
    // The frames form a chain: frame 1 hangs from frame 0 and frame 2 from frame 1, so the clump
    // is two levels deep below its first frame.
    clump.m_Frames[1].m_i32Parent = 0;
    clump.m_Frames[2].m_i32Parent = 1;
    clump.m_Geometries = {SceneGeometry{}, SceneGeometry{}};
    clump.m_Geometries[1].m_ui32Format = 0x0002000F;  // strips, prelit, two coordinate sets
    clump.m_Geometries[1].m_ui32MorphTargets = 2;
    // Each -1 stands for a material of its own and 0 repeats the first, so the two -1 entries have
    // to match the two materials set next.
    clump.m_Geometries[1].m_MaterialEntries = {-1, 0, -1};
    clump.m_Geometries[1].m_Materials = {SceneMaterial{}, SceneMaterial{}};
    clump.m_Geometries[1].m_Materials[1].m_szTexture = "shinleg";
    clump.m_Geometries[1].m_ExtensionChildren = {BinMeshChunk(1, {{0, {0, 1, 2}}, {2, {2, 1, 0}}})};
    // Each pair is a frame, then a geometry: {2, 1} puts the second geometry on the last frame.
    // The indices here and in the light and camera lists must stay within the three frames and two
    // geometries above.
    clump.m_Atomics = {{0, 0}, {2, 1}};
    clump.m_LightFrames = {1};
    clump.m_CameraFrames = {2};
    SceneMaterial textured;
    textured.m_szTexture = "whiteash";
    textured.m_Extension = Extension({Chunk(0x1F, Words({0x120, 1}))});
    SceneTeamOverride override;
    override.m_aiFields[0] = 3;
    override.m_szTexture = "crowd";
    std::vector<SceneTeamPlayer> players(2);
    players[0].m_Elements = {0, -1};
    struct Seed {
        const char* name;
        Bytes chunk;
    } seeds[] = {
        {"clump", ClumpChunk(clump)},
        {"atomic", AtomicChunk(0, 0, 5, GeometryChunk(SceneGeometry{}))},
        {"geometry", GeometryChunk(clump.m_Geometries[1])},
        {"frame-list", FrameListChunk(clump.m_Frames)},
        {"material-list", MaterialListChunk({-1, 0, -1}, {SceneMaterial{}, textured})},
        {"material", MaterialChunk(textured)},
        {"light", LightChunk(1, 10, 1, 0.5f, 0.25f)},
        {"camera", CameraChunk(0.5f, 500)},
        {"team", Cat({TeamDictionaryChunk({{1, 0x03, 4}, {2, 0x41, 0}}), TeamChunk(2, players, {override})})},
    };
    // The chunks are already built, so only writing can fail; the first failure ends the loop and
    // leaves the later seeds unwritten.
    for (const Seed& seed : seeds)
        if (!WriteFile(folder + "/" + seed.name, seed.chunk)) return false;
    return true;
}
