// collide-probe: loads a game's data folder headless, plays its first level until the
// level's sectors are active, and asks the collision service about one point:
//
//   collide-probe level-folder x y z [dx dy dz]
//
// It prints three lines: the ground found under the point (FindGround: state, ground,
// sector, triangle, contact point, normal, distance); the first hit of a ray from the
// point (RayCast over the grounds: straight down 100 units, or along dx dy dz when given:
// distance, object, triangle, sector and the point hit); and moving a cylinder of radius
// 0.5 and height 1.8 standing on the point by dx dy dz (3 units along x when not given:
// result code, correction, end position, wall normal, rooms, base height and flags), then
// the first contact of that move. A point in a streamed sector's box streams that sector
// in first. Runs on the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 answered, 1 the folder or its data could not be loaded, 2 bad arguments.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "collision/CCollisionHit.h"
#include "collision/CCollisionObject.h"
#include "collision/CKRaySegment.h"
#include "collision/CKSrvCollision.h"
#include "collision/CollisionClassIds.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKThreads.h"
#include "platform/Platform.h"
#include "shell/MainWindow.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
// The level has this long (wall-clock) to load and activate its sectors.
constexpr auto kLoadTime = std::chrono::seconds(20);
constexpr float kRayDown = 100.0f;
constexpr float kDefaultMoveX = 3.0f;
constexpr float kRadius = 0.5f;
constexpr float kHeight = 1.8f;
// What gameplay code usually asks for: layer bit 0 in, bit 3 out.
constexpr uint32_t kMasks[2] = {1, 8};

int Usage(const char* a_szWhy) {
    std::fprintf(stderr, "collide-probe: %s\nusage: collide-probe level-folder x y z [dx dy dz]\n", a_szWhy);
    return kBadArguments;
}

int Refuse(const std::string& a_Why) {
    std::fprintf(stderr, "collide-probe: %s\n", a_Why.c_str());
    return kBadData;
}

// A finite number and nothing else.
bool ParseNumber(const char* a_szText, float* a_pOut) {
    char* pEnd = nullptr;
    const float f = std::strtof(a_szText, &pEnd);
    if (pEnd == a_szText || *pEnd != 0 || !std::isfinite(f)) return false;
    *a_pOut = f;
    return true;
}

std::string Vector(const CVector3& a_V) {
    char szText[96];
    std::snprintf(szText, sizeof(szText), "(%.4f %.4f %.4f)", double(a_V.x), double(a_V.y), double(a_V.z));
    return szText;
}

// The class's name when it is one of the collision classes, else its identity.
std::string ClassOf(const CKObject* a_pObject) {
    if (!a_pObject) return "none";
    for (const CKClassIdentity& identity : kCollisionClassTable)
        if (identity.Is(a_pObject->GetCategory(), a_pObject->GetClassIndex())) return identity.m_szName;
    return std::to_string(a_pObject->GetCategory()) + "/" + std::to_string(a_pObject->GetClassIndex());
}

// Runs frames of the game until a_Ready answers true or the time is up.
template <class Ready>
bool RunUntil(Ready a_Ready) {
    const auto deadline = std::chrono::steady_clock::now() + kLoadTime;
    while (!a_Ready()) {
        if (std::chrono::steady_clock::now() > deadline || !RunGameFrame()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The streamed sector whose box holds the point in x and z, or 0.
int32_t SectorAround(CKLevel* a_pLevel, const CVector3& a_Point) {
    for (int32_t i = 1; i < static_cast<int32_t>(a_pLevel->GetSectorCount()); ++i) {
        const CKSector* pSector = a_pLevel->GetSector(i);
        if (pSector && a_Point.x >= pSector->m_Box.m_Min.x && a_Point.x <= pSector->m_Box.m_Max.x &&
            a_Point.z >= pSector->m_Box.m_Min.z && a_Point.z <= pSector->m_Box.m_Max.z)
            return i;
    }
    return 0;
}

bool SectorActive(CKLevel* a_pLevel, int32_t a_i32Sector) {
    const CKSector* pSector = a_pLevel->GetSector(a_i32Sector);
    return pSector && pSector->IsActive() && (a_i32Sector == 0 || a_pLevel->GetCurrentSector() == a_i32Sector);
}

void PrintGround(CKSrvCollision* a_pService, const CVector3& a_Point) {
    CKCollisionFilter filter{0.5f, 1.0f, kMasks[0], kMasks[1]};
    CKGroundContact contact;
    contact.Reset();
    a_pService->FindGround(&filter, &contact, &a_Point, 1);
    CVector3 point, normal;
    contact.GetWorldPoint(&point);
    contact.GetWorldNormal(&normal);
    const CKObject* pGround = dynamic_cast<const CKObject*>(contact.m_pGround);
    std::printf("ground: state=%d object=%s sector=%u triangle=%d point=%s normal=%s distance=%.4f\n",
                contact.m_i32State, ClassOf(pGround).c_str(), unsigned(contact.m_ui8Sector), contact.m_i32Triangle,
                Vector(point).c_str(), Vector(normal).c_str(), double(contact.m_fDistance));
}

void PrintRay(CKSrvCollision* a_pService, const CVector3& a_Point, const CVector3& a_Delta) {
    CKRaySegment ray{a_Point, a_Delta};
    CCollisionHit hit;
    hit.Reset();
    const bool bHit = a_pService->RayCast(&ray, &hit, CKSrvCollision::kListGrounds, 0, kMasks) != 0;
    if (!bHit || !hit.m_pObject) {
        std::printf("ray: hit=no delta=%s\n", Vector(a_Delta).c_str());
        return;
    }
    const CVector3 at{a_Point.x + hit.m_fDistance * a_Delta.x, a_Point.y + hit.m_fDistance * a_Delta.y,
                      a_Point.z + hit.m_fDistance * a_Delta.z};
    std::printf("ray: hit=yes delta=%s distance=%.4f object=%s triangle=%d sector=%u point=%s\n",
                Vector(a_Delta).c_str(), double(hit.m_fDistance), ClassOf(hit.m_pObject).c_str(), hit.m_i32Index,
                unsigned(hit.m_ui8Sector), Vector(at).c_str());
}

void PrintMove(CKSrvCollision* a_pService, const CVector3& a_Point, const CVector3& a_Delta) {
    CKRaySegment move{a_Point, a_Delta};
    CKMoveResult result{}, first{};
    const int iResult = a_pService->MoveCylinder(&move, kRadius, kHeight, &result, &first, kMasks, 1);
    const CVector3 end{a_Point.x + a_Delta.x + result.m_Correction.x, a_Point.y + a_Delta.y + result.m_Correction.y,
                       a_Point.z + a_Delta.z + result.m_Correction.z};
    std::printf("move: result=%d delta=%s radius=%.2f height=%.2f correction=%s end=%s normal=%s room-above=%.4f "
                "room-below=%.4f base=%.4f flags=0x%x\n",
                iResult, Vector(a_Delta).c_str(), double(kRadius), double(kHeight),
                Vector(iResult == 0 ? CVector3{0, 0, 0} : result.m_Correction).c_str(),
                Vector(iResult == 0 ? CVector3{a_Point.x + a_Delta.x, a_Point.y + a_Delta.y, a_Point.z + a_Delta.z}
                                    : end)
                    .c_str(),
                Vector(result.m_Normal).c_str(), double(result.m_fRoomAbove), double(result.m_fRoomBelow),
                double(result.m_fBaseHeight), unsigned(result.m_ui8Flags));
    if (!(first.m_ui8Flags & CKMoveResult::kFlagContact)) {
        std::printf("first-contact: none\n");
        return;
    }
    std::printf("first-contact: correction=%s normal=%s room-above=%.4f room-below=%.4f base=%.4f flags=0x%x\n",
                Vector(first.m_Correction).c_str(), Vector(first.m_Normal).c_str(), double(first.m_fRoomAbove),
                double(first.m_fRoomBelow), double(first.m_fBaseHeight), unsigned(first.m_ui8Flags));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 8) return Usage("wrong number of arguments");
    float afValues[6] = {0, 0, 0, kDefaultMoveX, 0, 0};
    for (int i = 2; i < argc; ++i)
        if (!ParseNumber(argv[i], &afValues[i - 2]))
            return Usage((std::string("not a finite number: ") + argv[i]).c_str());
    const std::string folder = argv[1];
    if (folder.empty()) return Usage("no level folder");
    if (folder.find('"') != std::string::npos) return Refuse("a folder name with a double quote cannot be taken: " + folder);
    const bool bDelta = argc == 8;
    const CVector3 point{afValues[0], afValues[1], afValues[2]};
    const CVector3 move{afValues[3], afValues[4], afValues[5]};
    const CVector3 ray = bDelta ? move : CVector3{0.0f, -kRayDown, 0.0f};
    if (bDelta && move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return Usage("dx dy dz is zero");

    platform::Platform::UseNull();
    const std::string line = "-Path \"" + folder + "\"";
    CApplicationRecord* pRecord = GetApplicationRecord();
    if (ParseCommandLine(line.c_str()) != 1 || !CheckDataFolder()) return Refuse(GetCommandLineError());
    pRecord->m_i32Width = 320;
    pRecord->m_i32Height = 240;
    pRecord->m_bFullScreen = 0;

    InitEngine();
    // As the focused window's would be: a level import waits for an inactive window.
    SetWindowActive(true);
    int iResult = kBadData;
    std::string failure;
    if (CreateMainWindow(pRecord, 1) != 1) {
        failure = "no window";
    } else if (InitGame() != 1) {
        const CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
        failure = std::string("the game did not start") +
                  (pLoading && *pLoading->GetLastError() ? std::string(": ") + pLoading->GetLastError() : "");
    } else {
        CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
        CKLevel* pLevel = CKYellowPages::GetLevel();
        int32_t i32Sector = 0;
        // The common sector, then the streamed sector around the point, if any; a frame
        // after that steps the collision cells.
        bool bReady = pLoading && pLevel &&
                      RunUntil([&] { return pLoading->IsLevelLoaded() && SectorActive(pLevel, 0); });
        if (bReady && (i32Sector = SectorAround(pLevel, point)) > 0) {
            pLevel->RequestSector(i32Sector, false);
            bReady = RunUntil([&] { return SectorActive(pLevel, i32Sector); });
        }
        bReady = bReady && RunGameFrame();
        auto* pService = dynamic_cast<CKSrvCollision*>(CKYellowPages::GetSrvCollision());
        if (!bReady) {
            failure = std::string("the level did not load") +
                      (pLoading && *pLoading->GetLastError() ? std::string(": ") + pLoading->GetLastError() : "");
        } else if (!pService) {
            failure = "there is no collision service";
        } else {
            std::printf("point: %s sector=%d\n", Vector(point).c_str(), int(i32Sector));
            PrintGround(pService, point);
            PrintRay(pService, point, ray);
            PrintMove(pService, point, move);
            std::fflush(stdout);
            iResult = 0;
        }
    }
    DestroyMainWindow(pRecord);
    ShutdownGame();
    if (iResult != 0) return Refuse(folder + ": " + failure);
    return 0;
}
