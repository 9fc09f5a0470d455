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
#include <cstdio>
#include <string>

#include "HeadlessLevel.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/CollisionClassIds.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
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
        if (!headless::ParseNumber(argv[i], &afValues[i - 2]))
            return Usage((std::string("not a finite number: ") + argv[i]).c_str());
    const std::string folder = argv[1];
    if (folder.empty()) return Usage("no level folder");
    const bool bDelta = argc == 8;
    const CVector3 point{afValues[0], afValues[1], afValues[2]};
    const CVector3 move{afValues[3], afValues[4], afValues[5]};
    const CVector3 ray = bDelta ? move : CVector3{0.0f, -kRayDown, 0.0f};
    if (bDelta && move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return Usage("dx dy dz is zero");

    std::string why;
    int32_t i32Sector = 0;
    {
        headless::HeadlessLevel game;
        if (game.Open(folder, &why) && game.Play(&point, &i32Sector, &why)) {
            auto* pService = CKSrvCollision::Get();
            if (pService) {
                std::printf("point: %s sector=%d\n", Vector(point).c_str(), int(i32Sector));
                PrintGround(pService, point);
                PrintRay(pService, point, ray);
                PrintMove(pService, point, move);
                std::fflush(stdout);
                return 0;
            }
            why = folder + ": there is no collision service";
        }
    }
    return Refuse(why);
}
