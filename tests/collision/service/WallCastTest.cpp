// The wall casts and moving a cylinder, seen from outside: bodies walking into the
// border edges of real grounds (gathered by the service), and a few hand-laid
// candidates where one wall shows a fault better than a level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/grounds/CKRaySegment.h"
#include "writers/collision/CollisionRecords.h"
#include "WallWorld.h"

using testdata::GroundSpec;
using testdata::HeightWallSpec;

namespace walltest {

constexpr float kNear = 2e-5f;
constexpr uint8_t kFlagBits = CKMoveResult::kFlagHasHeight | CKMoveResult::kFlagCorner | CKMoveResult::kFlagContact;

void ExpectVector(const CVector3& a_Actual, const CVector3& a_Expected, const std::string& a_Name) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, kNear) << a_Name;
    EXPECT_NEAR(a_Actual.y, a_Expected.y, kNear) << a_Name;
    EXPECT_NEAR(a_Actual.z, a_Expected.z, kNear) << a_Name;
}

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& a_Info) {
    return a_Info.param.name;
}

CKMoveResult Blank() {
    CKMoveResult result{};
    result.m_fRoomAbove = result.m_fRoomBelow = result.m_fBaseHeight = -99;
    return result;
}

// The level: a closed room [0, 10] x [0, 10] at height 0 whose four free edges face
// inward; a lintel over z = 10 for x in [20, 30] (a height wall from 3 up to 5); a wall
// hanging from 5 down to 2 over z = 10 for x in [40, 50]; a lone free edge, the fin, from
// (60, 10) to (70, 10) with its end e1 at (70, 10). Every wall faces -z except the room's.
class WallCastTest : public WallWorld {
protected:
    void SetUp() override {
        WallWorld::SetUp();
        if (HasFatalFailure()) return;
        GroundSpec room = Rectangle(0, 0, 10, 10, 0);
        room.freeEdges = {{3, 2}, {2, 1}, {1, 0}, {0, 3}};
        GroundSpec lintel = Rectangle(20, 10, 30, 12, 3);
        lintel.heightWalls = {HeightWallSpec{0, 1, 2, 2}};
        GroundSpec hanging = Rectangle(40, 10, 50, 12, 5);
        hanging.heightWalls = {HeightWallSpec{0, 1, -3, -3}};
        hanging.wallReach = -3;
        GroundSpec fin = Rectangle(60, 10, 70, 12, 0);
        fin.freeEdges = {{0, 1}};
        for (const GroundSpec& spec : {room, lintel, hanging, fin}) ASSERT_NE(AddGround(spec), nullptr);
    }

    int Move(const CVector3& a_Start, const CVector3& a_Delta, float a_fRadius, float a_fHeight,
             CKMoveResult* a_pResult, CKMoveResult* a_pFirst = nullptr, uint8_t a_ui8Gather = 1) {
        const CKRaySegment segment{a_Start, a_Delta};
        return m_pService->MoveCylinder(&segment, a_fRadius, a_fHeight, a_pResult, a_pFirst, nullptr, a_ui8Gather);
    }
};

struct MoveCase {
    const char* name;
    CVector3 start, delta;
    float height;
    int answer;
    CVector3 correction;  // checked unless the answer is 0
    CVector3 normal;
    uint8_t flags;  // bits 0-2
    float roomAbove, roomBelow;  // NAN: not checked
};

class Moves : public WallCastTest, public testing::WithParamInterface<MoveCase> {};

// Every move has radius 0.5: the room's walls stop the centre on the lines 0.5 inside it.
TEST_P(Moves, StopSlideOrPushOut) {
    const MoveCase& c = GetParam();
    CKMoveResult result = Blank();
    result.m_ui8Flags = CKMoveResult::kFlagContact | CKMoveResult::kFlagCorner;
    EXPECT_EQ(Move(c.start, c.delta, 0.5f, c.height, &result), c.answer) << c.name;
    EXPECT_EQ(result.m_ui8Flags & (c.answer ? kFlagBits : CKMoveResult::kFlagContact), c.flags) << c.name;
    if (!c.answer) return;
    ExpectVector(result.m_Correction, c.correction, c.name);
    ExpectVector(result.m_Normal, c.normal, c.name);
    if (!std::isnan(c.roomAbove)) EXPECT_NEAR(result.m_fRoomAbove, c.roomAbove, kNear) << c.name;
    if (!std::isnan(c.roomBelow)) EXPECT_NEAR(result.m_fRoomBelow, c.roomBelow, kNear) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    IntoTheLevel, Moves,
    testing::Values(
        // Stops 0.002 before z = 9.5 and keeps the whole sideways part of the motion (x + 1).
        MoveCase{"angled_into_a_free_edge", {5, 0, 8}, {1, 0, 2}, 2, 2, {0, 0, -0.502f}, {0, 0, -1}, 4, NAN, 0},
        MoveCase{"straight_into_a_free_edge", {5, 0, 8}, {0, 0, 2}, 2, 2, {0, 0, -0.502f}, {0, 0, -1}, 4, NAN, 0},
        MoveCase{"parallel_just_outside_the_radius", {2, 0, 9.4f}, {5, 0, 0}, 2, 0, {}, {}, 0, NAN, NAN},
        MoveCase{"under_a_lintel", {25, 0, 8}, {0, 0, 2}, 2, 0, {}, {}, 0, NAN, NAN},
        MoveCase{"top_into_a_lintel", {25, 1.5f, 8}, {0, 0, 2}, 2, 2, {0, 0, -0.502f}, {0, 0, -1}, 5, 3.5f, -1.5f},
        MoveCase{"top_reaching_a_hanging_wall", {45, 0, 8}, {0, 0, 2}, 2, 2, {0, 0, -0.502f}, {0, 0, -1}, 5, 5, -2},
        MoveCase{"top_short_of_a_hanging_wall", {45, 0, 8}, {0, 0, 2}, 1.9f, 0, {}, {}, 0, NAN, NAN},
        // Starts 0.2 inside the wall: back to the start, pushed 0.202 out.
        MoveCase{"further_into_a_wall_it_overlaps", {5, 0, 9.7f}, {0, 0, 0.5f}, 2, 3, {0, 0, -0.702f}, {0, 0, -1}, 4,
                 NAN, 0},
        // First wall z = 10 at t = 0.5, the slide along it stops 0.002 before x = 9.5.
        MoveCase{"into_an_inside_corner", {8, 0, 8}, {2, 0, 3}, 2, 2, {-0.502f, 0, -1.5018316f}, {-1, 0, 0}, 6, NAN,
                 0},
        // First wall x = 10; the slide would run 0.00014 before meeting z = 10.
        MoveCase{"slide_too_short_after_the_corner", {8, 0, 9.499f}, {2, 0, 0.00115f}, 2, 2,
                 {-0.502f, 0, -0.00028865f}, {-1, 0, 0}, 6, NAN, 0},
        // The wall behind the start is left alone; the far wall of the room stops it.
        MoveCase{"through_a_wall_from_behind", {5, 0, 11}, {0, 0, -12}, 2, 2, {0, 0, 1.502f}, {0, 0, 1}, 4, NAN, 0},
        MoveCase{"upward_in_the_open", {5, 0, 5}, {0, 1, 0}, 2, 0, {}, {}, 0, NAN, NAN},
        MoveCase{"upward_inside_a_wall", {5, 0, 9.7f}, {0, 0.5f, 0}, 2, 3, {0, 0, -0.202f}, {0, 0, -1}, 4, NAN, 0.5f},
        // Inside both walls of the corner: pushed out of the deeper one (0.3 against 0.1).
        MoveCase{"upward_in_a_corner_overlap", {9.6f, 0, 9.8f}, {0, 0.5f, 0}, 2, 3, {0, 0, -0.302f}, {0, 0, -1}, 4, NAN,
                 0.5f},
        // Met the fin's end at t = 0.4 at (70.4, 9.7): the normal runs from the end to the
        // centre, and the slide follows it.
        MoveCase{"round_an_edge_end", {72, 0, 9.7f}, {-4, 0, 0}, 2, 2, {1.5376f, 0, -1.1532f}, {0.8f, 0, -0.6f}, 4,
                 NAN, 0}),
    CaseName<MoveCase>);

TEST_F(WallCastTest, TheFirstContactResultKeepsTheFirstStop) {
    CKMoveResult result = Blank(), first = Blank();
    first.m_ui8Flags = CKMoveResult::kFlagCorner;
    ASSERT_EQ(Move({8, 0, 8}, {2, 0, 3}, 0.5f, 2, &result, &first), 2);
    // 0.002 before the first wall along the motion: back (0.5 + 0.002 / sqrt(13)) x d.
    ExpectVector(first.m_Correction, {-1.0011094f, 0, -1.5016641f}, "first stop");
    ExpectVector(first.m_Normal, {0, 0, -1}, "first normal");
    EXPECT_EQ(first.m_ui8Flags & kFlagBits, CKMoveResult::kFlagContact);
    EXPECT_NEAR(first.m_fBaseHeight, 0, kNear);
    EXPECT_EQ(result.m_ui8Flags & kFlagBits, CKMoveResult::kFlagContact | CKMoveResult::kFlagCorner);

    // A free move clears the first contact's contact bit.
    first.m_ui8Flags = 0xFF;
    EXPECT_EQ(Move({5, 0, 5}, {1, 0, 1}, 0.5f, 2, &result, &first), 0);
    EXPECT_EQ(first.m_ui8Flags & CKMoveResult::kFlagContact, 0);

    // A push out at the start is copied whole.
    first = Blank();
    EXPECT_EQ(Move({5, 0, 9.7f}, {0, 0, 0.5f}, 0.5f, 2, &result, &first), 3);
    ExpectVector(first.m_Correction, result.m_Correction, "copied correction");
    ExpectVector(first.m_Normal, result.m_Normal, "copied normal");
    EXPECT_EQ(first.m_ui8Flags, result.m_ui8Flags);
    EXPECT_EQ(first.m_fRoomBelow, result.m_fRoomBelow);
}

// Without the gather flag a query sees only the walls of the last gather.
TEST_F(WallCastTest, ACastWithoutGatherWorksOnTheLastCandidates) {
    CKMoveResult result = Blank();
    ASSERT_EQ(Move({65, 0, 8}, {0, 0, 2}, 0.5f, 2, &result), 2);
    ExpectVector(result.m_Correction, {0, 0, -0.502f}, "the fin");
    const uint32_t ui32Count = m_pService->GetWallEdgeCount();
    EXPECT_EQ(ui32Count, 1u);
    EXPECT_EQ(Move({5, 0, 8}, {0, 0, 2}, 0.5f, 2, &result, nullptr, 0), 0);
    EXPECT_EQ(m_pService->GetWallEdgeCount(), ui32Count);
    EXPECT_EQ(Move({5, 0, 8}, {0, 0, 2}, 0.5f, 2, &result, nullptr, 1), 2);
}

struct CastCase {
    const char* name;
    bool cylinder;  // radius 0.5, else a ray
    CVector3 start, delta;
    float height;
    uint8_t cull;
    bool hit;
    float t = 0, u = 0;
    CVector3 normal{}, wallOrigin{}, wallDelta{};
    float roomAbove = NAN, roomBelow = NAN;  // NAN: not checked
    uint8_t flags = 0;
};

class Casts : public WallCastTest, public testing::WithParamInterface<CastCase> {};

TEST_P(Casts, FillTheWallHit) {
    const CastCase& c = GetParam();
    const CKRaySegment segment{c.start, c.delta};
    CKWallHit hit{};
    hit.m_fT = -1;
    hit.m_ui8Flags = CKWallHit::kFlagEnd | CKWallHit::kFlagHasHeight;
    const bool bHit = c.cylinder ? m_pService->CylinderCastWalls(&segment, 0.5f, c.height, &hit, c.cull, nullptr, 1)
                                 : m_pService->RayCastWalls(&segment, c.height, &hit, c.cull, nullptr, 1);
    ASSERT_EQ(bHit, c.hit) << c.name;
    if (!c.hit) return;
    EXPECT_NEAR(hit.m_fT, c.t, kNear) << c.name;
    EXPECT_NEAR(hit.m_fU, c.u, kNear) << c.name;
    ExpectVector(hit.m_Normal, c.normal, c.name);
    ExpectVector(hit.m_WallOrigin, c.wallOrigin, c.name);
    ExpectVector(hit.m_WallDelta, c.wallDelta, c.name);
    if (!std::isnan(c.roomAbove)) EXPECT_NEAR(hit.m_fRoomAbove, c.roomAbove, kNear) << c.name;
    if (!std::isnan(c.roomBelow)) EXPECT_NEAR(hit.m_fRoomBelow, c.roomBelow, kNear) << c.name;
    EXPECT_EQ(hit.m_ui8Flags, c.flags) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    IntoTheLevel, Casts,
    testing::Values(
        CastCase{"ray_into_a_free_edge", false, {5, 0.5f, 5}, {0, 0, 10}, 1, 0, true, 0.5f, 0.5f, {0, 0, -1},
                 {0, 0, 10}, {10, 0, 0}, NAN, 0.5f, 0},
        CastCase{"ray_under_a_lintel", false, {25, 0, 5}, {0, 0, 10}, 2, 0, false},
        CastCase{"ray_into_a_lintel", false, {25, 3.5f, 5}, {0, 0, 10}, 1, 0, true, 0.5f, 0.5f, {0, 0, -1},
                 {20, 3, 10}, {10, 0, 0}, 1.5f, 0.5f, CKWallHit::kFlagHasHeight},
        CastCase{"ray_from_behind_culled", false, {5, 0.5f, 15}, {0, 0, -10}, 1, 1, false},
        CastCase{"ray_from_behind", false, {5, 0.5f, 15}, {0, 0, -10}, 1, 0, true, 0.5f, 0.5f, {0, 0, -1},
                 {0, 0, 10}, {10, 0, 0}, NAN, 0.5f, 0},
        CastCase{"ray_standing_still", false, {5, 0.5f, 5}, {0, 0, 0}, 1, 0, false},
        // The face is the edge moved 0.5 toward the side it is met from.
        CastCase{"cylinder_into_a_face", true, {5, 0, 8}, {0, 0, 4}, 2, 0, true, 0.375f, 0.5f, {0, 0, -1},
                 {0, 0, 9.5f}, {10, 0, 0}, NAN, 0, 0},
        // Passing 0.3 from the fin's end: met where the centre comes 0.5 from it, (70.4, 10.3).
        CastCase{"cylinder_past_an_edge_end", true, {72, 0, 10.3f}, {-4, 0, 0}, 2, 0, true, 0.4f, 1, {0.8f, 0, 0.6f},
                 {60, 0, 9.5f}, {10, 0, 0}, NAN, 0, CKWallHit::kFlagEnd},
        CastCase{"cylinder_past_the_other_edge_end", true, {58, 0, 10.3f}, {4, 0, 0}, 2, 0, true, 0.4f, 0,
                 {-0.8f, 0, 0.6f}, {60, 0, 9.5f}, {10, 0, 0}, NAN, 0, CKWallHit::kFlagEnd},
        CastCase{"cylinder_wide_of_an_edge_end", true, {72, 0, 10.6f}, {-4, 0, 0}, 2, 0, false}),
    CaseName<CastCase>);

struct SphereCase {
    const char* name;
    CVector3 start, delta;
    int answer;
    CVector3 correction;
};

class SphereCasts : public WallCastTest, public testing::WithParamInterface<SphereCase> {};

// The point slide meets the edges themselves, faces only, and has no overlap to push
// out of: where a cylinder would be pushed it slides or goes free.
TEST_P(SphereCasts, SlideWithoutPushingOut) {
    const SphereCase& c = GetParam();
    const CKRaySegment segment{c.start, c.delta};
    CKMoveResult result = Blank(), first = Blank();
    result.m_ui8Flags = first.m_ui8Flags = 0xFF;
    EXPECT_EQ(m_pService->SphereCastWalls(&segment, 2, &result, &first, nullptr, 1), c.answer) << c.name;
    EXPECT_EQ(result.m_ui8Flags & CKMoveResult::kFlagContact, c.answer ? CKMoveResult::kFlagContact : 0) << c.name;
    EXPECT_EQ(first.m_ui8Flags & CKMoveResult::kFlagContact, c.answer ? CKMoveResult::kFlagContact : 0) << c.name;
    if (c.answer) ExpectVector(result.m_Correction, c.correction, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    IntoTheLevel, SphereCasts,
    testing::Values(SphereCase{"angled_into_a_free_edge", {5, 0, 8}, {1, 0, 4}, 2, {0, 0, -2.002f}},
                    SphereCase{"from_inside_a_cylinders_overlap", {5, 0, 9.7f}, {0, 0, 0.5f}, 2, {0, 0, -0.202f}},
                    SphereCase{"upward_where_a_cylinder_overlaps", {5, 0, 9.7f}, {0, 0.5f, 0}, 0, {}},
                    SphereCase{"into_the_fin", {65, 0, 8}, {0, 0, 4}, 2, {0, 0, -2.002f}},
                    SphereCase{"through_a_wall_from_behind", {5, 0, 11}, {0, 0, -12}, 2, {0, 0, 1.002f}},
                    SphereCase{"round_an_edge_end", {72, 0, 9.7f}, {-4, 0, 0}, 0, {}}),
    CaseName<SphereCase>);

// One hand-laid wall over z = 10 for x in [0, 10] (e2 at x = 0, e1 at x = 10); a body
// of radius 0.5 crosses it going +z at x, meeting the face at t = 0.5 at height
// y0 + dy / 2, u = x / 10.
struct HeightCase {
    const char* name;
    float baseE2, baseE1;
    bool hasHeight;
    float wallHeight;
    float x, y0, dy, height;
    bool met;
    float roomAbove, roomBelow;  // NAN: not checked
};

class Heights : public WallWorld, public testing::WithParamInterface<HeightCase> {};

TEST_P(Heights, DecideWhetherABodyMeetsAWall) {
    const HeightCase& c = GetParam();
    SetCandidates({SweepEdge(0, 10, 10, 10, 0.5f, c.baseE2, c.baseE1, c.hasHeight, c.wallHeight, c.wallHeight)});
    const CKRaySegment segment{{c.x, c.y0, 7.5f}, {0, c.dy, 4}};
    CKWallHit hit{};
    ASSERT_EQ(m_pService->CylinderCastWalls(&segment, 0.5f, c.height, &hit, 0, nullptr, 0), c.met) << c.name;
    CKMoveResult result = Blank();
    ASSERT_EQ(m_pService->MoveCylinder(&segment, 0.5f, c.height, &result, nullptr, nullptr, 0), c.met ? 2 : 0)
        << c.name;
    if (!c.met) return;
    EXPECT_NEAR(hit.m_fT, 0.5f, kNear) << c.name;
    EXPECT_EQ(hit.m_ui8Flags, c.hasHeight ? CKWallHit::kFlagHasHeight : 0) << c.name;
    EXPECT_EQ(result.m_ui8Flags & CKMoveResult::kFlagHasHeight, c.hasHeight ? 1 : 0) << c.name;
    EXPECT_NEAR(result.m_fBaseHeight, c.y0 + c.dy / 2, kNear) << c.name;
    if (!std::isnan(c.roomAbove)) {
        EXPECT_NEAR(hit.m_fRoomAbove, c.roomAbove, kNear) << c.name;
        EXPECT_NEAR(result.m_fRoomAbove, c.roomAbove, kNear) << c.name;
    }
    EXPECT_NEAR(hit.m_fRoomBelow, c.roomBelow, kNear) << c.name;
    EXPECT_NEAR(result.m_fRoomBelow, c.roomBelow, kNear) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    HandLaid, Heights,
    testing::Values(HeightCase{"free_edge_reached_by_the_top", 1, 1, false, 0, 5, 0, 0, 1, true, NAN, -1},
                    HeightCase{"free_edge_over_the_top", 1, 1, false, 0, 5, 0, 0, 0.99f, false, NAN, NAN},
                    HeightCase{"free_edge_far_below", -5, -5, false, 0, 5, 0, 0, 1, true, NAN, 5},
                    // Base 0 at e2 rising to 4 at e1: 1 at a quarter of the way.
                    HeightCase{"sloped_edge_reached_at_a_quarter", 0, 4, false, 0, 2.5f, 0, 0, 1.01f, true, NAN, -1},
                    HeightCase{"sloped_edge_over_the_top_at_a_quarter", 0, 4, false, 0, 2.5f, 0, 0, 0.99f, false, NAN,
                               NAN},
                    // Below the edge at the start (top -1), reaching it by the contact (top 0).
                    HeightCase{"rising_body_met_at_the_contact_height", -0.5f, -0.5f, false, 0, 5, -2, 2, 1, true, NAN,
                               -0.5f},
                    HeightCase{"wall_bottom_over_the_top", 3, 3, true, 2, 5, 0, 0, 2, false, NAN, NAN},
                    HeightCase{"wall_met_by_the_top", 3, 3, true, 2, 5, 1, 0, 2, true, 4, -2},
                    HeightCase{"wall_top_level_with_the_base", 3, 3, true, 2, 5, 5, 0, 2, true, 0, 2},
                    HeightCase{"wall_top_under_the_base", 3, 3, true, 2, 5, 5.01f, 0, 2, false, NAN, NAN},
                    HeightCase{"hanging_wall_met_by_the_top", 5, 5, true, -3, 5, 0, 0, 2, true, 5, -2},
                    HeightCase{"hanging_wall_over_the_top", 5, 5, true, -3, 5, 0, 0, 1.99f, false, NAN, NAN},
                    HeightCase{"hanging_wall_edge_level_with_the_base", 5, 5, true, -3, 5, 5, 0, 1, true, 0, 3},
                    HeightCase{"hanging_wall_edge_under_the_base", 5, 5, true, -3, 5, 5.01f, 0, 1, false, NAN, NAN}),
    CaseName<HeightCase>);

// Degenerate walls: an edge of no length is met at its point only, and a centre right
// on an edge end has no direction to be pushed in.
TEST_F(WallWorld, AnEdgeOfNoLengthStopsAtItsPoint) {
    SetCandidates({SweepEdge(0, 0, 0, 0, 0.5f, 0, 0)});
    CKMoveResult result = Blank();
    const CKRaySegment through{{-1, 0, 0}, {1, 0, 0}};
    ASSERT_EQ(m_pService->MoveCylinder(&through, 0.5f, 2, &result, nullptr, nullptr, 0), 2);
    ExpectVector(result.m_Correction, {-0.502f, 0, 0}, "through");
    ExpectVector(result.m_Normal, {-1, 0, 0}, "through");

    result = Blank();
    const CKRaySegment upward{{0, 0, 0}, {0, 0.5f, 0}};
    ASSERT_EQ(m_pService->MoveCylinder(&upward, 0.5f, 2, &result, nullptr, nullptr, 0), 3);
    ExpectVector(result.m_Correction, {0, 0, 0}, "on the end");
    ExpectVector(result.m_Normal, {0, 0, 0}, "on the end");

    CKWallHit hit{};
    EXPECT_FALSE(m_pService->RayCastWalls(&through, 2, &hit, 0, nullptr, 0));
    EXPECT_TRUE(m_pService->CylinderCastWalls(&through, 0.5f, 2, &hit, 0, nullptr, 0));
    EXPECT_NEAR(hit.m_fT, 0.5f, kNear);
    EXPECT_EQ(hit.m_ui8Flags, CKWallHit::kFlagEnd);
}

TEST_F(WallWorld, AnEmptyCellGivesAFreeMove) {
    CKMoveResult result = Blank();
    result.m_ui8Flags = CKMoveResult::kFlagContact;
    const CKRaySegment segment{{0, 0, 0}, {1, 0, 1}};
    EXPECT_EQ(m_pService->MoveCylinder(&segment, 0.5f, 2, &result, nullptr, nullptr, 1), 0);
    EXPECT_EQ(result.m_ui8Flags & CKMoveResult::kFlagContact, 0);
    CKWallHit hit{};
    EXPECT_FALSE(m_pService->CylinderCastWalls(&segment, 0.5f, 2, &hit, 0, nullptr, 1));
    EXPECT_FALSE(m_pService->RayCastWalls(&segment, 2, &hit, 0, nullptr, 1));
    // The same move asked by a layer below collision, by its two ends.
    CKSrvCollisionInterface* pInterface = m_pService;
    const CVector3 from{0, 0, 0}, to{1, 0, 1};
    CVector3 correction{9, 9, 9};
    EXPECT_EQ(pInterface->MoveCylinder(&from, &to, 0.5f, 2, &correction), 0);
    ExpectVector(correction, {0, 0, 0}, "free");
}

}  // namespace walltest
