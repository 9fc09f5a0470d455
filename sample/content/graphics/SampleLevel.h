#pragma once
// The level of the sample data folder: a common sector with a textured arena hung under
// the renderer's first scene root, and three streamed sectors, each with its mesh
// cluster. The sample data tool writes it; the level fuzz target starts from it.
#include <cstdint>
#include <functional>
#include <vector>

#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr int kSampleStreamedSectors = 3;
// The streamed sector the arena belongs to: the level starts there and comes back to it.
constexpr int kSampleArenaSector = 1;
// The level's one animation bank, bank 0 of the animation manager.
enum ESampleAnimation : uint32_t {
    kSampleWalkAnimation,
    kSampleWaveAnimation,
    kSampleSwingAnimation,
    kSampleStandAnimation,
    kSampleCrateRestAnimation,
    kSampleCrateBobAnimation,
    kSampleCrateGiveAnimation,
    kSampleStrikeAnimation,
    // The push-stack rigs' moves, in the order of SampleRigMove.
    kSampleRigRestAnimation,
    kSampleRigPushAnimation,
    kSampleRigPullAnimation,
    kSampleRigSideRightAnimation,
    kSampleRigSideLeftAnimation,
    kSampleRigStrainAnimation,
    kSampleRigLiftAnimation,
    kSampleRigLiftHighAnimation,
    kSampleRigLiftLeftAnimation,
    kSampleRigLiftLeftHighAnimation,
    kSampleRigLiftRightAnimation,
    kSampleRigLiftRightHighAnimation
};
// The crowd of clones along the +z wall, and the chimes (spawn nodes) along the -x wall,
// whole up to the near distance from the camera, fading out toward the far one.
constexpr uint32_t kSampleSpectators = 10;
constexpr uint32_t kSampleChimes = 6;
constexpr float kSampleChimesNear = 31.0f;
constexpr float kSampleChimesFar = 35.0f;
// The lantern the character carries: the CNode after the arena's pieces and the fountain's
// node.
constexpr uint32_t kSampleLanternNode = 20;
// The rail the chimes hang from, at the -x wall.
constexpr float kSampleChimesX = -19.6f;
constexpr float kSampleChimesY = 6.2f;

// The light set of the cast, which covers the whole arena.
constexpr uint32_t kSampleCastLightSet = kSampleLanternNode - 1;

// The identifier of sample level n, in its file's header and in its level record.
Id SampleLevelId(int a_iLevel);
// Fills a fresh writer with the whole level; without a_bScreenEffects the level has none of
// its screen effects (nor their records). a_iLevel gives its identifier. With
// a_bInterface the renderer lists the 2D manager among its renderables (the level then
// carries the interface, AddSampleInterface).
void BuildSampleLevel(LevelFileWriter& a_Level, bool a_bScreenEffects = true, int a_iLevel = 1,
                      bool a_bInterface = false);
// Sector k (1 to 3) lies around x = 100 k, the common sector around the origin.
BoxSpec SampleSectorBox(int a_iSector);
// The arena's east wall is open for |z| <= this: the way out to the streamed sectors.
constexpr float kSampleArenaDoorHalf = 3.0f;
// The common sector reaches east from the arena over the way out to the last gap between
// the streamed sectors, to x = this: its own box and its collision cell's are the arena's
// stretched that far (the zones and detectors keep the arena's, SampleSectorBox(0)).
constexpr float kSampleCommonSectorEast = 260.0f;
BoxSpec SampleCommonSectorBox();
// The level's sectors as BuildSampleLevel writes them, and (when asked) their zones' records.
std::vector<SectorSpec> SampleSectorSpecs(std::vector<Record>* a_pZones);
// Sector file a_iSector (1 to kSampleStreamedSectors) of that level: its bare mesh
// cluster, or what a_Extra writes in its place.
std::vector<uint8_t> SampleSectorFile(const LevelFileWriter& a_Level, int a_iSector,
                                      const std::function<void(SectorFileWriter&, int)>& a_Extra = {});

}  // namespace testdata
