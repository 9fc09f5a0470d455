// The camera service's frame in a level of 200 camera sectors (a 20 x 10 grid, searched in
// row order; the even ones give a classic follow camera, the odd ones the nearer of two fixed
// cameras at their corners) and 50 active camera beacons along the followed node's path. The
// node goes round a closed path that crosses some fifty sectors, so that every frame the
// sectors are searched, the camera changes at each crossing (a blend, or a cut past a turn
// of 2 radians), and the beacons gain and lose the focus as the node passes them. One
// iteration is one frame at 60 Hz: the node moves, the service updates its view
// (UpdateView with a steady frame time), then each beacon's anchor update puts it in the
// service's list of active beacons, as the renderer does after the services
// (Camera/200x50).
//
// The baseline (EmptyFrame/200x50) is the same loop over the same world with the service's
// update skipped: the node moves, the list of active beacons is emptied (what the update
// ends with) and the beacons' anchor updates run, so the difference between the two is the
// service's time alone. A service with no current camera and no sectors would not be as
// close: its update still averages the frame time and reads the target, and it returns
// before emptying the beacons' list, so the beacons' own work would differ between the two.
//
// The cameras keep out of nothing (their wall and ground collision flags are off), so no
// collision service is needed: the line of sight of a blend is then always clear. The
// cameras smooth their position and target (classic) or frame the node (fixed), so the
// filters run too. Before the runs the set-up checks that two rounds of the path allocate
// nothing (the C library's blocks and the engine heap's both counted), from the first frame
// after the level start; each benchmark checks the same over its own iterations. The ratio
// printed is the frame's time over the empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "BenchGameManager.h"
#include "RatioReporter.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/sectors/CKCameraBeacon.h"
#include "cameras/sectors/CKCameraSector.h"
#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraClassicTrack2.h"
#include "cameras/tracks/CKCameraRigidTrack.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"
#include "writers/cameras/BeaconRecords.h"
#include "writers/cameras/FollowTrackRecords.h"
#include "writers/cameras/ServiceRecords.h"
#include "writers/cameras/TrackRecords.h"
#include "writers/graphics/GraphicsRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kColumns = 20, kRows = 10, kSectors = kColumns * kRows;
constexpr uint32_t kBeacons = 50;
constexpr float kCell = 12.0f;
constexpr float kDt = 1.0f / 60.0f;
// One round of the path: about 515 units at some 7 units a second.
constexpr uint32_t kRoundFrames = 4500;
constexpr float kTwoPi = 6.2831853f;

// What the cameras ask of the game manager: the node they follow is the camera target,
// and the leader faces along the path (so the classic camera leads its aim).
class BenchGame : public BenchGameManager {
public:
    const CVector3* GetCameraTargetPosition() override { return &m_Leader; }
    CKObject* GetCameraTarget() override { return m_pTarget; }
    const CVector3* GetLeaderPosition() override { return &m_Leader; }
    bool GetLeaderWantedDirection(CVector3* a_pOut) override {
        *a_pOut = m_Facing;
        return true;
    }

    CKObject* m_pTarget = nullptr;
    CVector3 m_Leader{0.0f, 0.0f, 0.0f};
    CVector3 m_Facing{0.0f, 0.0f, 1.0f};
};

struct World {
    CKYellowPages m_Directory;
    TableResolver m_Resolver;
    StepTimer m_Timer{kDt};
    BenchGame m_Game;
    std::unique_ptr<CKSrvCamera> m_pService;
    std::unique_ptr<CSGLeaf> m_pFollowed;
    CKCameraFogDatas m_aFogs[2];
    std::vector<std::unique_ptr<CKCameraBase>> m_Cameras;
    std::vector<std::unique_ptr<CKCameraSector>> m_Sectors;
    std::vector<std::unique_ptr<CNode>> m_BeaconNodes;
    std::vector<std::unique_ptr<CMultiGeometryBasic>> m_Zones;
    std::vector<std::unique_ptr<CKCameraBeacon>> m_Beacons;
    uint32_t m_ui32Frame = 0;
};
World* g_pWorld = nullptr;

// The path: an ellipse over the grid with a wobble across the rows; its point and unit
// horizontal direction at angle a_f.
CVector3 PathPoint(float a_f) {
    return {120.0f + 105.0f * std::cos(a_f), 0.0f, 60.0f + 46.0f * std::sin(a_f) + 7.0f * std::sin(5.0f * a_f)};
}
CVector3 PathDirection(float a_f) {
    CVector3 d{-105.0f * std::sin(a_f), 0.0f, 46.0f * std::cos(a_f) + 35.0f * std::cos(5.0f * a_f)};
    Vector3Normalize(&d);
    return d;
}

// A node frame at a_Position facing a_At (horizontal), y up.
CMatrix FacingFrame(const CVector3& a_Position, const CVector3& a_At) {
    CMatrix frame;
    frame.SetIdentity();
    frame.m_At = a_At;
    frame.m_Right = {a_At.z, 0.0f, -a_At.x};
    Vector3Cross(&frame.m_Up, &frame.m_At, &frame.m_Right);
    frame.m_Pos = a_Position;
    frame.m_ui32Flags = CMatrix::kTypeOrthonormal;
    return frame;
}

void MoveFollowed() {
    World& w = *g_pWorld;
    const float fAngle = kTwoPi * float(w.m_ui32Frame % kRoundFrames) / float(kRoundFrames);
    ++w.m_ui32Frame;
    const CVector3 point = PathPoint(fAngle);
    w.m_Game.m_Leader = point;
    w.m_Game.m_Facing = PathDirection(fAngle);
    const CMatrix frame = FacingFrame(point, w.m_Game.m_Facing);
    w.m_pFollowed->SetMatrix(&frame);
}

bool Load(CKObject* a_pObject, const Record& a_Record, const char* a_szWhat, std::string* a_pError) {
    if (LoadBytes(a_pObject, a_Record, &g_pWorld->m_Resolver)) return true;
    *a_pError = std::string("the ") + a_szWhat + " record was refused";
    return false;
}

bool Build(std::string* a_pError) {
    g_pWorld = new World;
    World& w = *g_pWorld;
    CKYellowPages::SetInstance(&w.m_Directory);
    CKYellowPages::SetGameManager(&w.m_Game);
    w.m_pService = std::make_unique<CKSrvCamera>();
    w.m_pService->Init();

    // Table: the followed node, the two fog data, the cameras, the sectors, then each
    // beacon's node, zone and hook.
    auto add = [&](CKObject* a_pObject) {
        w.m_Resolver.m_Objects.push_back(a_pObject);
        return int32_t(w.m_Resolver.m_Objects.size() - 1);
    };
    w.m_pFollowed = std::make_unique<CSGLeaf>();
    const int32_t i32Followed = add(w.m_pFollowed.get());
    w.m_Game.m_pTarget = w.m_pFollowed.get();
    // The sample level's two fogs: a cool haze for the follow cameras, a warm one for the
    // fixed ones, so that a change of camera blends the fog too.
    int32_t ai32Fogs[2];
    for (int f = 0; f < 2; ++f) {
        FogDatasSpec fog;
        const std::array<uint8_t, 4> cool{120, 140, 170, 255}, warm{170, 130, 90, 255};
        fog.colour1 = fog.colour2 = f == 0 ? cool : warm;
        fog.value1 = f == 0 ? 45.0f : 20.0f;
        fog.value2 = f == 0 ? 0.012f : 0.03f;
        fog.value3 = 50.0f;
        fog.value5 = fog.value2 * 0.5f;
        ai32Fogs[f] = add(&w.m_aFogs[f]);
        if (!Load(&w.m_aFogs[f], FogDatasRecord(fog), "fog data", a_pError)) return false;
    }
    std::vector<std::vector<int32_t>> sectorCameras(kSectors);
    std::vector<Record> cameraRecords;
    for (uint32_t s = 0; s < kSectors; ++s) {
        const float fX0 = float(s % kColumns) * kCell, fZ0 = float(s / kColumns) * kCell;
        if (s % 2 == 0) {
            ClassicTrackSpec classic;
            classic.camera.flags = CKCameraBase::kFlagPositionSmoothing | CKCameraBase::kFlagTargetSmoothing;
            classic.camera.positionSmoothing = uint8_t(s % 13);
            classic.camera.targetSmoothing = uint8_t((s / 2) % 13);
            classic.camera.fieldOfView = 60.0f;
            classic.camera.farDistance = 160.0f;
            classic.camera.fogDatas = ai32Fogs[0];
            w.m_Cameras.push_back(std::make_unique<CKCameraClassicTrack2>());
            sectorCameras[s].push_back(add(w.m_Cameras.back().get()));
            cameraRecords.push_back(ClassicTrackRecord(classic));
            continue;
        }
        // Two fixed cameras high at opposite corners of the cell; the nearer one shows it.
        for (int c = 0; c < 2; ++c) {
            FixTrackSpec fixed;
            fixed.camera.flags = CKCameraBase::kFlagFraming;
            fixed.camera.framing = uint8_t((s + c) % 10);
            fixed.camera.fieldOfView = 50.0f;
            fixed.camera.farDistance = 120.0f;
            fixed.camera.fogDatas = ai32Fogs[1];
            fixed.camera.position[0] = fX0 + (c == 0 ? 1.0f : kCell - 1.0f);
            fixed.camera.position[1] = 8.0f;
            fixed.camera.position[2] = fZ0 + (c == 0 ? 1.0f : kCell - 1.0f);
            fixed.aimHeight = 1.0f;
            w.m_Cameras.push_back(std::make_unique<CKCameraFixTrack>());
            sectorCameras[s].push_back(add(w.m_Cameras.back().get()));
            cameraRecords.push_back(FixTrackRecord(fixed));
        }
    }
    for (size_t i = 0; i < w.m_Cameras.size(); ++i)
        if (!Load(w.m_Cameras[i].get(), cameraRecords[i], "camera", a_pError)) return false;

    CameraServiceSpec service;
    service.sets.resize(1);
    for (uint32_t s = 0; s < kSectors; ++s) {
        const float fX0 = float(s % kColumns) * kCell, fZ0 = float(s / kColumns) * kCell;
        CameraSectorSpec sector;
        sector.boxMax[0] = fX0 + kCell, sector.boxMax[1] = 30.0f, sector.boxMax[2] = fZ0 + kCell;
        sector.boxMin[0] = fX0, sector.boxMin[1] = -10.0f, sector.boxMin[2] = fZ0;
        sector.cameras = sectorCameras[s];
        sector.distanceRule = sector.cameras.size() > 1 ? 1 : 0;  // the camera nearer the node
        sector.entryCurve = s % 4;                                // linear, cosine, quadratic, square root
        w.m_Sectors.push_back(std::make_unique<CKCameraSector>());
        service.sets[0].push_back(add(w.m_Sectors.back().get()));
        if (!Load(w.m_Sectors.back().get(), CameraSectorRecord(sector), "camera sector", a_pError)) return false;
    }

    // The beacons stand beside the path, every fiftieth of a round, alternately left and
    // right; the node passes within 4 units, through their zones of radius 7. Every other
    // beacon's zone follows its node, the offset then being the zone's centre.
    for (uint32_t b = 0; b < kBeacons; ++b) {
        const float fAngle = kTwoPi * (float(b) + 0.5f) / float(kBeacons);
        const CVector3 along = PathDirection(fAngle);
        const float fSide = b % 2 ? 4.0f : -4.0f;
        CVector3 at = PathPoint(fAngle);
        at.x += along.z * fSide, at.y = 1.5f, at.z -= along.x * fSide;
        w.m_BeaconNodes.push_back(std::make_unique<CNode>());
        const CMatrix frame = FacingFrame(at, CVector3{-along.x, 0.0f, -along.z});
        w.m_BeaconNodes.back()->SetMatrix(&frame);
        w.m_BeaconNodes.back()->UpdateWorldMatrix();
        *w.m_BeaconNodes.back()->GetWorldMatrix() = frame;
        const int32_t i32Node = add(w.m_BeaconNodes.back().get());
        w.m_Zones.push_back(std::make_unique<CMultiGeometryBasic>());
        const int32_t i32Zone = add(w.m_Zones.back().get());
        if (!Load(w.m_Zones.back().get(), ShapeRecord(SphereShape({at.x, at.y, at.z}, 7.0f)), "beacon zone", a_pError))
            return false;
        CameraBeaconSpec beacon;
        beacon.hook.node = i32Node;
        beacon.flags = b % 2 ? 0x3 : 0x1;
        beacon.priority = uint8_t(b % 3);
        beacon.zone = i32Zone;
        beacon.zoneOffset[0] = at.x, beacon.zoneOffset[1] = at.y, beacon.zoneOffset[2] = at.z;
        beacon.framingPreset = uint8_t(b % 10);
        beacon.delay = 0.3f;
        w.m_Beacons.push_back(std::make_unique<CKCameraBeacon>());
        add(w.m_Beacons.back().get());
        if (!Load(w.m_Beacons.back().get(), CameraBeaconRecord(beacon), "camera beacon", a_pError)) return false;
    }

    // The sample level's blend and field-of-view presets; a turn of more than 2 radians
    // cuts instead of blending.
    service.defaultTarget = i32Followed;
    for (auto& preset : service.blendPresets) preset = {6.0f, 12.0f, 6.0f};
    for (auto& preset : service.fieldOfViewPresets) preset = {40.0f, 30.0f, 40.0f};
    service.maxBlendAngle = 2.0f;
    if (!Load(w.m_pService.get(), CameraServiceRecord(service), "camera service", a_pError)) return false;

    // The level start: every object's after-load, then the service's.
    for (auto& pCamera : w.m_Cameras) pCamera->AfterLoad(0);
    for (auto& pSector : w.m_Sectors) pSector->AfterLoad(0);
    for (auto& pBeacon : w.m_Beacons) pBeacon->AfterLoad(0);
    w.m_pService->AfterLoad(0);
    MoveFollowed();
    w.m_pService->AfterLevelLoad();
    if (!w.m_pService->m_pCurrentCamera) return *a_pError = "the level starts without a camera", false;
    return true;
}

void Frame(bool a_bService) {
    World& w = *g_pWorld;
    w.m_Timer.m_afAccumulated[0] += kDt;
    MoveFollowed();
    if (a_bService)
        w.m_pService->UpdateView(kDt);
    else
        w.m_pService->m_ActiveBeacons.clear();
    for (auto& pBeacon : w.m_Beacons) pBeacon->OnAnchorUpdate(&w.m_Timer);
}

void BM_Camera(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(true); });
}
void BM_EmptyFrame(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { Frame(false); });
}
BENCHMARK(BM_Camera)->Name("Camera/200x50");
BENCHMARK(BM_EmptyFrame)->Name("EmptyFrame/200x50");

// What one round of the path did: the work the frame is meant to measure.
struct RoundCounts {
    uint32_t ui32SectorChanges = 0, ui32CameraChanges = 0, ui32BlendFrames = 0, ui32FocusFrames = 0;
    uint32_t ui32FocusChanges = 0, ui32MostActive = 0;
    bool abFocused[kBeacons] = {};
    uint32_t Focused() const {
        uint32_t n = 0;
        for (bool b : abFocused) n += b;
        return n;
    }
};

void CountedRound(RoundCounts* a_pCounts) {
    World& w = *g_pWorld;
    CKSrvCamera& service = *w.m_pService;
    for (uint32_t i = 0; i < kRoundFrames; ++i) {
        const CKCameraSector* pSector = service.m_pCurrentSector;
        const CKCameraBase* pCamera = service.m_pCurrentCamera;
        const CKCameraBeacon* pFocused = service.m_ui8FocusOn ? service.m_pFocusedBeacon : nullptr;
        w.m_Timer.m_afAccumulated[0] += kDt;
        MoveFollowed();
        service.UpdateView(kDt);
        for (auto& pBeacon : w.m_Beacons) pBeacon->OnAnchorUpdate(&w.m_Timer);
        const uint32_t ui32Active = uint32_t(service.m_ActiveBeacons.size());
        if (ui32Active > a_pCounts->ui32MostActive) a_pCounts->ui32MostActive = ui32Active;
        a_pCounts->ui32SectorChanges += service.m_pCurrentSector != pSector;
        a_pCounts->ui32CameraChanges += service.m_pCurrentCamera != pCamera;
        a_pCounts->ui32BlendFrames += (service.m_ui32Flags & CKSrvCamera::kBlending) != 0;
        const CKCameraBeacon* pNow = service.m_ui8FocusOn ? service.m_pFocusedBeacon : nullptr;
        a_pCounts->ui32FocusChanges += pNow != pFocused;
        if (!pNow) continue;
        ++a_pCounts->ui32FocusFrames;
        for (uint32_t b = 0; b < kBeacons; ++b) a_pCounts->abFocused[b] |= w.m_Beacons[b].get() == pNow;
    }
}

bool Check(std::string* a_pError) {
    if (!Build(a_pError)) return false;
    RoundCounts counts[2];
    if (!counted::PassAllocatesNothing(
            [&] {
                CountedRound(&counts[0]);
                CountedRound(&counts[1]);
            },
            a_pError))
        return false;
    const RoundCounts& c = counts[1];
    if (c.ui32SectorChanges == 0 || c.ui32CameraChanges == 0 || c.ui32BlendFrames == 0 || c.ui32FocusFrames == 0)
        return *a_pError = "a round of the path does not change sectors, blend and focus beacons", false;
    if (c.ui32MostActive != kBeacons) return *a_pError = "not every beacon puts itself in the active list", false;
    std::printf("allocations during 2 rounds of %u frames, %u sectors, %u beacons: 0\n", unsigned(kRoundFrames),
                unsigned(kSectors), unsigned(kBeacons));
    std::printf("one round: %u sector changes, %u camera changes, %u frames blending, %u frames with a beacon in focus "
                "(%u focus changes, %u beacons focused)\n",
                unsigned(c.ui32SectorChanges), unsigned(c.ui32CameraChanges), unsigned(c.ui32BlendFrames),
                unsigned(c.ui32FocusFrames), unsigned(c.ui32FocusChanges), unsigned(c.Focused()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!Check(&error)) {
        std::fprintf(stderr, "CameraBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("camera service frame / empty frame", "Camera/200x50", "EmptyFrame/200x50");
    return 0;
}
