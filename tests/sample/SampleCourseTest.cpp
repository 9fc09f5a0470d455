// The sample level's way out of the arena and the course on it, as the collision service
// answers about them with the level played: the ground under each place lies where it is
// drawn, a body meets the course's blocks and the way's sides and is let through the
// openings, the slope is too steep to stand on, only the ledge's top is grabbable, and a
// body walks from the arena's centre out along the causeway and over the sectors' floors
// and the bridges to the last bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemonstrationFixture.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "sample/content/level/SampleCourse.h"

using namespace testdata;

namespace {

// A hero's body as its locomotion moves it: a cylinder of the wall radius standing a step
// above its feet, so that it walks over what is lower than a step; the ground probe takes
// ground up to a step above the feet.
constexpr float kRadius = 0.35f;
constexpr float kBodyHeight = 1.6f;
constexpr float kStepHeight = 0.4f;
constexpr uint32_t kMasks[2] = {1, 8};
constexpr CKCollisionFilter kFilter{kStepHeight, kStepHeight, kMasks[0], kMasks[1]};
// How far short of a wall a body stops: its radius and the service's gap.
constexpr float kStopShort = kRadius + CKSrvCollision::kWallGap;

class SampleCourseTest : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        // The heroes' leader is the camera's target, which streams the sectors.
        ASSERT_NO_FATAL_FAILURE(Play(false, [](LevelFileWriter& a_Level) { AddSampleHeroes(a_Level); }));
        m_pCollision = CKSrvCollision::Get();
        ASSERT_NE(m_pCollision, nullptr);
        ASSERT_TRUE(BringIn(kSampleArenaSector, {0.0f, 0.0f, 0.0f}));
    }

    // Puts the leader at a_At, which streams the sectors in and out, until sector
    // a_iSector is the current one and active, and the common sector too.
    bool BringIn(int a_iSector, const CVector3& a_At) {
        if (!LeaderNamed() || !PlaceLeader(a_At)) return false;
        for (int i = 0; i < 600; ++i) {
            FrameWithSectors(kStep);
            CKLevel* pLevel = CKYellowPages::GetLevel();
            const CKSector* pCommon = pLevel ? pLevel->GetSector(0) : nullptr;
            const CKSector* pSector = pLevel ? pLevel->GetSector(a_iSector) : nullptr;
            if (pCommon && pCommon->IsActive() && pSector && pSector->IsActive() &&
                pLevel->GetCurrentSector() == a_iSector)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The streamed sector whose box holds the point, or 0.
    static int SectorAt(float a_fX) {
        for (int k = 1; k <= kSampleStreamedSectors; ++k) {
            const BoxSpec box = SampleSectorBox(k);
            if (a_fX >= box.minX && a_fX <= box.maxX) return k;
        }
        return 0;
    }

    CKGroundContact GroundUnder(const CVector3& a_Point) {
        CKGroundContact contact;
        m_pCollision->FindGround(&kFilter, &contact, &a_Point, 1);
        return contact;
    }
    const CKGroundObject* Ground(uint32_t a_ui32Instance) {
        return dynamic_cast<CGround*>(
            m_pLoading->GetObject(class_ids::CGround.m_ui16Category, class_ids::CGround.m_ui16ClassIndex,
                                  a_ui32Instance));
    }
    // Moves the body standing with its feet at a_Feet by a_Delta (horizontal); answers the
    // service's result, with where the feet end in *a_pEnd.
    int Move(const CVector3& a_Feet, const CVector3& a_Delta, CVector3* a_pEnd) {
        const CKRaySegment move{{a_Feet.x, a_Feet.y + kStepHeight, a_Feet.z}, a_Delta};
        CKMoveResult result{};
        const int iResult =
            m_pCollision->MoveCylinder(&move, kRadius, kBodyHeight - kStepHeight, &result, nullptr, kMasks, 1);
        *a_pEnd = {a_Feet.x + a_Delta.x, a_Feet.y, a_Feet.z + a_Delta.z};
        if (iResult != 0) {
            a_pEnd->x += result.m_Correction.x;
            a_pEnd->z += result.m_Correction.z;
        }
        return iResult;
    }

    CKSrvCollision* m_pCollision = nullptr;
};

// The ground of each place of the way out, at the height it is drawn; none beside the way
// nor where a block stands.
TEST_F(SampleCourseTest, TheGroundUnderEachPlaceOfTheWayLiesWhereItIsDrawn) {
    constexpr uint32_t kNone = ~0u;
    const SampleCourseBox& step = kSampleCourseStep;
    const SampleCourseBox& slope = kSampleCourseSlope;
    const SampleCourseBox& ledge = kSampleCourseLedge;
    const float fSlopeAt = slope.maxX - 0.2f;
    const float fSlopeHeight = slope.top * (slope.maxX - fSlopeAt) / (slope.maxX - slope.minX);
    struct Place {
        const char* m_szWhat;
        CVector3 m_Feet;
        uint32_t m_ui32Ground;  // the instance, kNone for no ground
        float m_fHeight;
    } places[] = {
        {"the arena's floor before the doorway", {22.0f, 0.0f, 2.5f}, 0, 0.0f},
        {"the doorway", {24.0f, 0.0f, -2.9f}, kSampleCausewayGround, 0.0f},
        {"the causeway before the step", {step.minX - 0.1f, 0.0f, 3.9f}, kSampleCausewayGround, 0.0f},
        {"the step's top, a step up from the causeway", {step.minX + 0.1f, 0.0f, 0.0f}, kSampleStepGround, step.top},
        {"the step's top from above", {step.maxX - 0.1f, 1.0f, -3.9f}, kSampleStepGround, step.top},
        {"the causeway past the step", {step.maxX + 0.1f, step.top, 0.0f}, kSampleCausewayGround, 0.0f},
        {"the causeway round the wall", {35.0f, 0.0f, 3.0f}, kSampleCausewayGround, 0.0f},
        {"inside the wall", {35.0f, 0.0f, -2.0f}, kNone, 0.0f},
        {"the causeway below the ledge", {44.0f, 0.0f, -0.5f}, kSampleCausewayGround, 0.0f},
        {"the ledge's top", {ledge.minX + 0.1f, ledge.top + 0.5f, ledge.minZ + 0.1f}, kSampleLedgeGround, ledge.top},
        {"the slope's foot", {fSlopeAt, 0.0f, -2.5f}, kSampleSlopeGround, fSlopeHeight},
        {"the causeway's end", {kSampleCausewayEnd - 0.1f, 0.0f, -3.9f}, kSampleCausewayGround, 0.0f},
        {"beside the causeway", {40.0f, 0.0f, kSampleCausewayHalf + 0.5f}, kNone, 0.0f},
        {"the first bridge", {150.0f, 0.0f, 2.9f}, kSampleBridgeGround, 0.0f},
        {"beside the first bridge", {150.0f, 0.0f, kSampleBridgeHalf + 0.5f}, kNone, 0.0f},
        {"the second bridge's far end", {259.9f, 0.0f, -2.9f}, kSampleBridgeGround + 1, 0.0f},
    };
    for (const Place& place : places) {
        const CKGroundContact contact = GroundUnder(place.m_Feet);
        if (place.m_ui32Ground == kNone) {
            EXPECT_FALSE(contact.HasGround()) << place.m_szWhat;
            continue;
        }
        ASSERT_TRUE(contact.HasGround()) << place.m_szWhat;
        EXPECT_EQ(contact.m_pGround, Ground(place.m_ui32Ground)) << place.m_szWhat;
        EXPECT_EQ(contact.m_ui8Sector, 0) << place.m_szWhat << ": the common sector's";
        EXPECT_NEAR(contact.m_Point.y, place.m_fHeight + CGround::kContactLift, 1e-4f) << place.m_szWhat;
    }
}

// The east wall beside its doorway, the doorway's and the way's sides, the sectors' floors
// beside their openings and the course's blocks stop a body walking into them, straight in.
TEST_F(SampleCourseTest, ABodyIsStoppedByTheCoursesBlocksAndTheSidesOfTheWay) {
    const SampleCourseBox& step = kSampleCourseStep;
    const SampleCourseBox& wall = kSampleCourseWall;
    const SampleCourseBox& ledge = kSampleCourseLedge;
    const SampleCourseBox& slope = kSampleCourseSlope;
    const float fWest = kSampleCausewayEnd, fEast = 100.0f + kSampleSectorFloorHalf;
    struct Walk {
        const char* m_szWhat;
        int m_iSector;  // the streamed sector that must be in
        CVector3 m_Feet;
        CVector3 m_Delta;  // along x or z
        float m_fStop;     // where the feet stop along it
    } walks[] = {
        {"the east wall beside the doorway", 1, {20.0f, 0.0f, 10.0f}, {6.0f, 0.0f, 0.0f},
         kSampleArenaInner - kStopShort},
        {"the doorway's side", 1, {24.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, kSampleArenaDoorHalf - kStopShort},
        {"the causeway's north side", 1, {40.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 5.0f}, kSampleCausewayHalf - kStopShort},
        {"the causeway's south side", 1, {52.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -5.0f}, -kSampleCausewayHalf + kStopShort},
        {"the causeway's side by the step's top", 1, {29.5f, step.top, 0.0f}, {0.0f, 0.0f, -5.0f},
         -kSampleCausewayHalf + kStopShort},
        {"the wall, head on", 1, {32.0f, 0.0f, -2.0f}, {5.0f, 0.0f, 0.0f}, wall.minX - kStopShort},
        {"the wall's north face", 1, {35.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -5.0f}, wall.maxZ + kStopShort},
        {"the ledge's face, where one hangs", 1, {44.5f, 0.0f, 2.0f}, {0.0f, 0.0f, -5.0f}, ledge.maxZ + kStopShort},
        {"the ledge's west face", 1, {40.0f, 0.0f, -2.5f}, {5.0f, 0.0f, 0.0f}, ledge.minX - kStopShort},
        {"the slope's side, where it stands high", 1, {slope.minX + 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, -4.0f},
         slope.maxZ + kStopShort},
        {"the first bridge's side", 1, {150.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, kSampleBridgeHalf - kStopShort},
        {"the second bridge's side", 1, {250.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -5.0f}, -kSampleBridgeHalf + kStopShort},
        {"sector 1's west edge beside the causeway", 1, {fWest + 5.0f, 0.0f, 10.0f}, {-8.0f, 0.0f, 0.0f},
         fWest + kStopShort},
        {"sector 1's east edge beside the bridge", 1, {fEast - 5.0f, 0.0f, -10.0f}, {8.0f, 0.0f, 0.0f},
         fEast - kStopShort},
        {"sector 2's west edge beside the bridge", 2, {165.0f, 0.0f, 10.0f}, {-8.0f, 0.0f, 0.0f}, 160.0f + kStopShort},
        {"sector 3's east edge, with no bridge beyond", 3, {335.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f},
         340.0f - kStopShort},
    };
    for (const Walk& walk : walks) {
        if (CKYellowPages::GetLevel()->GetCurrentSector() != walk.m_iSector)
            ASSERT_TRUE(BringIn(walk.m_iSector, {100.0f * float(walk.m_iSector), 0.0f, 0.0f})) << walk.m_szWhat;
        CVector3 end;
        EXPECT_EQ(Move(walk.m_Feet, walk.m_Delta, &end), 2) << walk.m_szWhat;
        const bool bAlongX = walk.m_Delta.x != 0.0f;
        EXPECT_NEAR(bAlongX ? end.x : end.z, walk.m_fStop, 1e-3f) << walk.m_szWhat;
        EXPECT_NEAR(bAlongX ? end.z : end.x, bAlongX ? walk.m_Feet.z : walk.m_Feet.x, 1e-3f)
            << walk.m_szWhat << ": straight in, no slide";
    }
}

// The slope's ground leans 55 degrees toward its foot: steeper than one can stand on,
// unlike the floor and the step's top beside it.
TEST_F(SampleCourseTest, TheSlopeIsTooSteepToStandOn) {
    const SampleCourseBox& slope = kSampleCourseSlope;
    const float fMaxStanding = std::cos(45.0f * 3.14159265f / 180.0f);
    const CVector3 onSlope{(slope.minX + slope.maxX) / 2, slope.top, (slope.minZ + slope.maxZ) / 2};
    const CKGroundContact contact = GroundUnder(onSlope);
    ASSERT_TRUE(contact.HasGround());
    EXPECT_EQ(contact.m_pGround, Ground(kSampleSlopeGround));
    CVector3 normal;
    contact.GetWorldNormal(&normal);
    EXPECT_LT(normal.y, fMaxStanding);
    EXPECT_NEAR(normal.y, std::cos(55.0f * 3.14159265f / 180.0f), 2e-3f);
    EXPECT_GT(normal.x, 0.0f) << "it falls toward its foot, away from the ledge";
    EXPECT_NEAR(normal.z, 0.0f, 1e-5f);
    EXPECT_NEAR(contact.m_Point.y, slope.top / 2 + CGround::kContactLift, 1e-3f) << "half way down";
    for (const CVector3& level : {CVector3{33.0f, 0.0f, 2.0f}, CVector3{29.5f, kSampleCourseStep.top, 0.0f}}) {
        const CKGroundContact flat = GroundUnder(level);
        ASSERT_TRUE(flat.HasGround());
        flat.GetWorldNormal(&normal);
        EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
    }
}

// A hero may grab the ledge's top and no other ground of the common sector.
TEST_F(SampleCourseTest, OnlyTheLedgesTopIsGrabbable) {
    const SampleCourseBox& ledge = kSampleCourseLedge;
    const CKGroundContact top = GroundUnder({(ledge.minX + ledge.maxX) / 2, ledge.top, ledge.maxZ - 0.05f});
    ASSERT_TRUE(top.HasGround());
    ASSERT_EQ(top.m_pGround, Ground(kSampleLedgeGround));
    EXPECT_NE(top.m_pGround->GetSurfaceFlags() & kSampleGrabbableGround, 0);
    for (uint32_t i = 0; i <= kSampleCourseGrounds; ++i) {
        const CKGroundObject* pGround = Ground(i);
        ASSERT_NE(pGround, nullptr) << "ground " << i;
        EXPECT_EQ((pGround->GetSurfaceFlags() & kSampleGrabbableGround) != 0, i == kSampleLedgeGround)
            << "ground " << i;
    }
}

// A body walks in short moves from the arena's centre through the doorway, over the step,
// round the wall and past the ledge, over the first two sectors' floors and the bridges to
// the second bridge, and back the same way, the sectors streaming in as it goes: no wall
// stops it (a floor's edge is met from the floor only: the way back shows the sectors'
// west openings), and there is ground under it all the way, never more than a step up.
TEST_F(SampleCourseTest, ABodyWalksFromTheArenasCentreOverTheWayToTheLastBridgeAndBack) {
    std::vector<CVector3> route = {{0.0f, 0.0f, 0.0f},   {32.0f, 0.0f, 0.0f},  {33.0f, 0.0f, 2.0f},
                                   {37.0f, 0.0f, 2.0f},  {38.0f, 0.0f, 1.5f},  {50.0f, 0.0f, 1.5f},
                                   {51.0f, 0.0f, 0.0f},  {250.0f, 0.0f, 0.0f}};
    route.insert(route.end(), route.rbegin() + 1, route.rend());
    constexpr float kPiece = 0.5f;
    CVector3 feet = route[0];
    float fHighest = 0.0f, fFarthest = 0.0f;
    std::set<int> sectors;
    std::vector<std::string> stops;
    for (size_t leg = 1; leg < route.size() && stops.empty(); ++leg) {
        const CVector3& to = route[leg];
        const float fLength = std::hypot(to.x - feet.x, to.z - feet.z);
        const int iPieces = int(std::ceil(fLength / kPiece));
        const CVector3 piece{(to.x - feet.x) / float(iPieces), 0.0f, (to.z - feet.z) / float(iPieces)};
        for (int i = 0; i < iPieces; ++i) {
            const int iSector = SectorAt(feet.x + piece.x);
            if (iSector > 0 && CKYellowPages::GetLevel()->GetCurrentSector() != iSector)
                ASSERT_TRUE(BringIn(iSector, {feet.x + piece.x, 0.0f, feet.z + piece.z})) << "sector " << iSector;
            const std::string where = "x " + std::to_string(feet.x) + ", z " + std::to_string(feet.z) + " on leg " +
                                      std::to_string(leg);
            CVector3 end;
            if (Move(feet, piece, &end) != 0) {
                stops.push_back("a wall stops the body at " + where);
                break;
            }
            const CKGroundContact contact = GroundUnder(end);
            if (!contact.HasGround() || contact.m_Point.y - feet.y > kStepHeight) {
                stops.push_back("no ground a step or less up past " + where);
                break;
            }
            feet = {end.x, contact.m_Point.y - CGround::kContactLift, end.z};
            fHighest = std::max(fHighest, feet.y);
            fFarthest = std::max(fFarthest, feet.x);
            sectors.insert(contact.m_ui8Sector);
        }
    }
    EXPECT_EQ(stops, std::vector<std::string>{});
    EXPECT_NEAR(fFarthest, 250.0f, 1e-3f);
    EXPECT_NEAR(feet.x, 0.0f, 1e-3f) << "back at the arena's centre";
    EXPECT_NEAR(feet.z, 0.0f, 1e-3f);
    EXPECT_NEAR(feet.y, 0.0f, 1e-4f);
    EXPECT_NEAR(fHighest, kSampleCourseStep.top, 1e-4f) << "up the step and down again";
    EXPECT_EQ(sectors, (std::set<int>{0, 1, 2})) << "the common sector's grounds and the first two sectors' floors";
}

}  // namespace
