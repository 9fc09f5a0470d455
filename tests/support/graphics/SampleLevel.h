#pragma once
// The level of the sample data folder: a common sector with a textured arena hung under
// the renderer's first scene root, and three streamed sectors, each with its mesh
// cluster and a scene of its own that the renderer draws while the sector is loaded. The
// sample data tool writes it; the level fuzz target starts from it.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/objects/CKClassIdentity.h"
#include "support/core/EngineRecords.h"
#include "support/core/KwnWriters.h"

namespace testdata {

constexpr int kSampleStreamedSectors = 3;
// The streamed sector the arena belongs to: the level starts there and comes back to it.
constexpr int kSampleArenaSector = 1;
// The level's one animation bank, bank 0 of the animation manager.
enum ESampleAnimation : uint32_t {
    kSampleWalkAnimation,
    kSampleWaveAnimation,
    kSampleSwingAnimation,
    kSampleStandAnimation
};
// The crowd of clones along the +z wall, and the chimes (spawn nodes) along the -x wall,
// whole up to the near distance from the camera, fading out toward the far one.
constexpr uint32_t kSampleSpectators = 10;
constexpr uint32_t kSampleChimes = 6;
constexpr float kSampleChimesNear = 31.0f;
constexpr float kSampleChimesFar = 35.0f;
// The lantern the character carries: the CNode after the arena's pieces, the fountain's
// and the sparks' nodes.
constexpr uint32_t kSampleLanternNode = 20;
// The rail the chimes hang from, at the -x wall.
constexpr float kSampleChimesX = -19.6f;
constexpr float kSampleChimesY = 6.2f;

// The light set of the cast, which covers the whole arena.
constexpr uint32_t kSampleCastLightSet = kSampleLanternNode - 2;

// A streamed sector's floor is the plane y = kSampleSectorFloorY within
// kSampleSectorFloorHalf of its centre (x = 100 k, z = 0): its ground and its drawn floor.
constexpr float kSampleSectorFloorY = 0.0f;
constexpr float kSampleSectorFloorHalf = 40.0f;
// What sector file k draws: a textured floor, then kSampleSectorLandmarks boxes in the
// sector's own colour, each a node with one geometry under the sector's scene root
// (CSGSectorRoot instance k - 1). Their nodes and geometries take instances the level
// leaves free after its own: kSampleSectorPieces of each per sector, sector k's from the
// level's count + (k - 1) kSampleSectorPieces. They are lit by a light set of their own,
// which a lamp over the streamed sectors feeds (the arena's lamps do not reach them).
constexpr uint32_t kSampleSectorLandmarks = 3;
constexpr uint32_t kSampleSectorPieces = 1 + kSampleSectorLandmarks;
constexpr uint32_t kSampleSectorLightSet = kSampleCastLightSet + 2;
// The colour of sector k's landmarks (index k - 1).
constexpr std::array<std::array<uint8_t, 4>, kSampleStreamedSectors> kSampleSectorColours = {{
    {230, 70, 50, 255},   // red
    {90, 150, 255, 255},  // blue
    {240, 200, 60, 255},  // gold
}};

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
// The first instance of a_Class (CNode or CGeometry) that sector file a_iSector fills, in
// a finished level.
uint32_t SampleSectorFirstPiece(const LevelFileWriter& a_Level, const CKClassIdentity& a_Class, int a_iSector);
// Sector file a_iSector (1 to kSampleStreamedSectors) of that level: its scene, and its
// bare mesh cluster or what a_Extra writes in its place.
std::vector<uint8_t> SampleSectorFile(const LevelFileWriter& a_Level, int a_iSector,
                                      const std::function<void(SectorFileWriter&, int)>& a_Extra = {});

}  // namespace testdata
