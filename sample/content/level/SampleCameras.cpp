#include "sample/content/level/SampleCameras.h"

#include <vector>

#include "cameras/CamerasClassIds.h"
#include "cameras/camera/CKCameraBase.h"
#include "cameras/tracks/CKCameraRigidTrack.h"
#include "graphics/render/CBackgroundManager.h"
#include "writers/cameras/BeaconRecords.h"
#include "writers/cameras/CameraRecords.h"
#include "writers/cameras/FollowTrackRecords.h"
#include "writers/cameras/ServiceRecords.h"
#include "writers/cameras/TrackRecords.h"
#include "writers/collision/PathRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/gameplay/MotionRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/graphics/SpawnRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleHeroes.h"

namespace testdata {

namespace {

constexpr uint32_t kCollisions = CKCameraBase::kFlagGroundCollision | CKCameraBase::kFlagWallCollision;
// The rigid track's placement: its offset in world axes.
constexpr uint32_t kWorldPlacement = CKCameraRigidTrack::kModeWorld << CKCameraBase::kPlacementModeShift;

FogDatasSpec Fog(const uint8_t a_aui8Colour[3], float a_fDistance, float a_fDensity) {
    FogDatasSpec fog;
    fog.colour1 = {a_aui8Colour[0], a_aui8Colour[1], a_aui8Colour[2], 255};
    fog.colour2 = fog.colour1;
    fog.value1 = a_fDistance;
    fog.value2 = a_fDensity;
    fog.value3 = 50.0f;
    fog.value4 = 100.0f;
    fog.value5 = a_fDensity * 0.5f;
    return fog;
}

CameraSectorSpec Sector(const float a_afBox[6], int32_t a_i32Camera, uint32_t a_ui32Curve) {
    CameraSectorSpec sector;
    for (int a = 0; a < 3; ++a) {
        sector.boxMax[a] = a_afBox[a];
        sector.boxMin[a] = a_afBox[3 + a];
    }
    sector.cameras = {a_i32Camera};
    sector.entryCurve = a_ui32Curve;
    return sector;
}

}  // namespace

void AddSampleCameras(LevelFileWriter& level, uint32_t a_ui32CrateNode) {
    // The heroes' figures are the last animated nodes AddSampleHeroes added; the first leads.
    const int32_t i32Leader = Ref(class_ids::CAnimatedNode, ClassOf(level, class_ids::CAnimatedNode).B - kSampleHeroCount);
    const int32_t i32Crate = Ref(class_ids::CNode, a_ui32CrateNode);

    AppendCreated(level, class_ids::CKCameraFogDatas,
                  {FogDatasRecord(Fog(kSampleArenaFog, 45.0f, kSampleArenaFogDensity)),
                   FogDatasRecord(Fog(kSampleSectorFog, 20.0f, kSampleSectorFogDensity))});
    const int32_t i32ArenaFog = Ref(class_ids::CKCameraFogDatas, 0), i32SectorFog = Ref(class_ids::CKCameraFogDatas, 1);
    // The renderer fogs its main pass only where the current sector's background entry asks
    // for it: every sector's does. The level has no background nodes, so the manager need
    // not be among the renderer's renderables (they would only show those nodes).
    BackgroundEntrySpec fogInMain;
    fogInMain.flags = CBackgroundEntry::kFogInMain;
    ClassOf(level, class_ids::CBackgroundManager).Existing(1).records = {
        BackgroundManagerRecord(std::vector<BackgroundEntrySpec>(kSampleStreamedSectors + 1, fogInMain))};

    // The classic camera keeps out of walls and above the ground.
    ClassicTrackSpec classic;
    classic.camera.flags = kCollisions;
    classic.camera.fieldOfView = 60.0f;
    classic.camera.farDistance = 160.0f;
    classic.camera.fogDatas = i32ArenaFog;
    AppendCreated(level, class_ids::CKCameraClassicTrack2, {ClassicTrackRecord(classic)});

    // The corridor's rail, and the camera that rides it to and fro looking at the leader.
    const uint32_t ui32Rail = ClassOf(level, class_ids::CKLine).B;
    AppendCreated(level, class_ids::CKLine,
                  {LineRecord(LineThrough({{kSampleCorridorRail[0][0], kSampleCorridorRail[0][1], kSampleCorridorRail[0][2]},
                                           {kSampleCorridorRail[1][0], kSampleCorridorRail[1][1], kSampleCorridorRail[1][2]},
                                           {kSampleCorridorRail[0][0], kSampleCorridorRail[0][1], kSampleCorridorRail[0][2]}}))});
    PathTrackSpec rail;
    rail.camera.fieldOfView = 55.0f;
    rail.camera.farDistance = 120.0f;
    rail.camera.fogDatas = i32SectorFog;
    rail.path = Ref(class_ids::CKLine, ui32Rail);
    rail.speed = 4.0f;
    rail.aimHeight = 1.2f;
    rail.mode = 4;  // aims at the leader, loops
    AppendCreated(level, class_ids::CKCameraPathTrack, {PathTrackRecord(rail)});

    FixTrackSpec doorway;
    doorway.camera.fieldOfView = 50.0f;
    doorway.camera.farDistance = 120.0f;
    doorway.camera.fogDatas = i32SectorFog;
    for (int a = 0; a < 3; ++a) doorway.camera.position[a] = kSampleDoorwayCamera[a];
    doorway.aimHeight = 1.0f;
    AppendCreated(level, class_ids::CKCameraFixTrack, {FixTrackRecord(doorway)});

    // East of the arena the view stays behind the leader looking east, whichever way it
    // runs: the stick's forward is east all along the way.
    RigidTrackSpec wayEast;
    wayEast.camera.flags = kWorldPlacement;
    wayEast.camera.fieldOfView = 60.0f;
    wayEast.camera.farDistance = 160.0f;
    wayEast.camera.fogDatas = i32SectorFog;
    for (int a = 0; a < 3; ++a) wayEast.offset[a] = kSampleWayEastOffset[a];
    wayEast.aimHeight = 1.2f;
    AppendCreated(level, class_ids::CKCameraRigidTrack, {RigidTrackRecord(wayEast)});

    // The sectors in the order they are searched: the two small ones, the way east, then the
    // level's.
    const float afLevel[6] = {400.0f, 60.0f, 60.0f, -60.0f, -20.0f, -60.0f};
    const uint32_t ui32FirstSector = ClassOf(level, class_ids::CKCameraSector).B;
    AppendCreated(level, class_ids::CKCameraSector,
                  {CameraSectorRecord(Sector(kSampleCorridorBox, Ref(class_ids::CKCameraPathTrack, 0), 1)),
                   CameraSectorRecord(Sector(kSampleDoorwayBox, Ref(class_ids::CKCameraFixTrack, 0), 1)),
                   CameraSectorRecord(Sector(kSampleWayEastBox, Ref(class_ids::CKCameraRigidTrack, 0), 1)),
                   CameraSectorRecord(Sector(afLevel, Ref(class_ids::CKCameraClassicTrack2, 0), 1))});

    // The camera quake: a short bob and roll on two sine curves, two of them at once at most.
    const uint32_t ui32FirstCurve = ClassOf(level, class_ids::CKSinCurve2DCpnt).B;
    AppendCreated(level, class_ids::CKSinCurve2DCpnt,
                  {SinCurveRecord(SinCurveSpec(0.6f, 9.0f, 0.05f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}})),
                   SinCurveRecord(SinCurveSpec(0.6f, 7.0f, 1.2f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}}))});
    QuakeChannelSpec bob, roll;
    bob.curve = Ref(class_ids::CKSinCurve2DCpnt, ui32FirstCurve);
    bob.mask = 0x2;  // output 1: along the up axis
    bob.weights = {1, 0, 0, 0};
    roll.curve = Ref(class_ids::CKSinCurve2DCpnt, ui32FirstCurve + 1);
    roll.mask = 0x20;  // output 5: about the view axis, degrees
    roll.weights = {0, 1, 0, 0};
    const uint32_t ui32Quake = ClassOf(level, class_ids::CKQuakeCpnt).B;
    AppendCreated(level, class_ids::CKQuakeCpnt, {QuakeRecord(0.6f, {bob, roll})});
    const int32_t i32QuakeKey = Ref(class_ids::CKQuakeCpnt, ui32Quake);
    const uint32_t ui32FirstUpdater = ClassOf(level, class_ids::CKQuakeCpntUpdater).B;
    AppendCreated(level, class_ids::CKQuakeCpntUpdater, {QuakeUpdaterRecord(i32QuakeKey), QuakeUpdaterRecord(i32QuakeKey)});
    QuakeLauncherSpec launcher;
    launcher.key = i32QuakeKey;
    launcher.source = i32Crate;
    launcher.noAttenuation = 1;
    AppendCreated(level, class_ids::CKQuakeCameraLauncher, {QuakeLauncherRecord(launcher)});
    // The crate's shakes start its quake (SampleCrumbly.h).

    // The crate's beacon: its zone a sphere about the crate; a scene anchor in the graph
    // gives it its update every frame.
    const uint32_t ui32Zone = ClassOf(level, class_ids::CMultiGeometryBasic).B;
    AppendCreated(level, class_ids::CMultiGeometryBasic,
                  {ShapeRecord(SphereShape({kSampleCrateAt[0], kSampleCrateHalf, kSampleCrateAt[1]}, kSampleBeaconRadius))});
    CameraBeaconSpec beacon;
    beacon.hook.node = i32Crate;
    beacon.priority = 1;
    beacon.zone = Ref(class_ids::CMultiGeometryBasic, ui32Zone);
    beacon.delay = kSampleBeaconDelay;
    AppendCreated(level, class_ids::CKCameraBeacon, {CameraBeaconRecord(beacon)});
    const uint32_t ui32Anchor = ClassOf(level, class_ids::CSGAnchor).B;
    NodeSpec anchor;
    anchor.parent = Ref(class_ids::CNode, ClassOf(level, class_ids::CNode).B);  // the holder AddHeldNodes adds
    AppendCreated(level, class_ids::CSGAnchor, {AnchorRecord(anchor, Ref(class_ids::CKCameraBeacon, 0))});
    AddHeldNodes(level, {}, Ref(class_ids::CSGAnchor, ui32Anchor));

    CameraServiceSpec service;
    service.sets = {{Ref(class_ids::CKCameraSector, ui32FirstSector), Ref(class_ids::CKCameraSector, ui32FirstSector + 1),
                     Ref(class_ids::CKCameraSector, ui32FirstSector + 2), Ref(class_ids::CKCameraSector, ui32FirstSector + 3)}};
    service.defaultTarget = i32Leader;
    service.bodyVolume = service.contactVolume = kNoRef;
    // Blends: a speed offset of 12 units a second over the view's own speed, braking and
    // accelerating at 6.
    for (auto& preset : service.blendPresets) preset = {6.0f, 12.0f, 6.0f};
    for (auto& preset : service.fieldOfViewPresets) preset = {40.0f, 30.0f, 40.0f};
    // Profiles: a stiff spring, a thin cylinder a metre above the followed point.
    for (auto& profile : service.collisionProfiles) profile = {30.0f, 0.3f, 1.0f, 0.5f};
    service.quakeRows = {{i32QuakeKey,
                          {Ref(class_ids::CKQuakeCpntUpdater, ui32FirstUpdater),
                           Ref(class_ids::CKQuakeCpntUpdater, ui32FirstUpdater + 1)}}};
    service.maxBlendAngle = 2.0f;
    ClassOf(level, class_ids::CKSrvCamera).Existing(1).records = {CameraServiceRecord(service)};

    // The camera service runs last, after the heroes moved.
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> listed;
    if (!services.records.empty()) listed = ServiceListRefs(services.records[0]);
    listed.push_back(Ref(class_ids::CKSrvCamera, 0));
    services.Existing(1).records = {ServiceListRecord(listed)};
}

}  // namespace testdata
