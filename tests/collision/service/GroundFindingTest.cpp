// The ground under points, asked of the collision service over small hand-built levels:
// which ground answers (sector order, cell order, highest bottom first), the window of
// the answer, the inclusive boundaries, the cached contact and its reset when its sector
// goes.
#include <gtest/gtest.h>

#include <string>

#include "CollisionWorld.h"

namespace groundfinding {

using collisionworld::Box;
using collisionworld::CollisionWorld;
using collisionworld::FlatGround;

// Sector 0 spans x and z from 0 to 4; its one cell holds an upper ground at height 0 and
// a lower one at -9.5, both over the whole square.
class GroundFinding : public CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        m_pLower = AddGround(FlatGround(0, 0, 4, -9.5f));
        m_pUpper = AddGround(FlatGround(0, 0, 4, 0));
        m_pCommon = AddSector({{0, -20, 0}, {4, 10, 4}});
        AddCell(m_pCommon, {{0, -20, 0}, {4, 10, 4}}, {m_pLower, m_pUpper});
    }
    CKGroundContact Find(const CVector3& a_Point, const CKCollisionFilter& a_Filter) {
        CKGroundContact contact;
        m_pService->FindGround(&a_Filter, &contact, &a_Point, 1);
        return contact;
    }

    CGround* m_pLower = nullptr;
    CGround* m_pUpper = nullptr;
    CKSector* m_pCommon = nullptr;
};

struct PointCase {
    const char* name;
    CVector3 point;
    float snap, climb;
    int ground;  // 0 none, 1 upper, 2 lower
    int32_t state;
    float distance;
};

class GroundFindingPoints : public GroundFinding, public testing::WithParamInterface<PointCase> {};

TEST_P(GroundFindingPoints, TheFirstGroundThatAnswersWins) {
    const PointCase& c = GetParam();
    BuildLevel();
    const CKGroundContact contact = Find(c.point, Filter(c.snap, c.climb));
    EXPECT_EQ(contact.m_i32State, c.state) << c.name;
    if (c.ground == 0) {
        EXPECT_EQ(contact.m_pGround, nullptr) << c.name;
        return;
    }
    CGround* pExpected = c.ground == 1 ? m_pUpper : m_pLower;
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(pExpected)) << c.name;
    EXPECT_NEAR(contact.m_fDistance, c.distance, 1e-5f) << c.name;
    EXPECT_NEAR(contact.m_Point.y, pExpected->m_Box.m_Min.y + 0.001f, 1e-5f) << c.name;
    EXPECT_EQ(contact.m_Point.x, c.point.x) << c.name;
    EXPECT_EQ(contact.m_Point.z, c.point.z) << c.name;
    EXPECT_EQ(contact.m_ui8Sector, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Window, GroundFindingPoints,
    testing::Values(
        // 0.5 above the upper ground and 10 above the lower: the higher bottom is asked first.
        PointCase{"above_both", {1, 0.5f, 1}, 0.5f, 1, 1, 0, 0.5f},
        PointCase{"below_within_snap", {1, -0.3f, 1}, 0.5f, 1, 1, 1, 0.3f},
        PointCase{"below_within_climb", {1, -0.3f, 1}, 0.2f, 0.5f, 1, 2, 0.3f},
        PointCase{"deeper_falls_to_the_next", {1, -0.3f, 1}, 0.1f, 0.2f, 2, 0, 9.2f},
        PointCase{"under_every_ground", {1, -12, 1}, 0.5f, 1, 0, 3, 0},
        // Sector, cell and ground boxes all end at 0 and 4: the faces belong to them.
        PointCase{"on_the_minimum_faces", {0, 0.5f, 0}, 0.5f, 1, 1, 0, 0.5f},
        PointCase{"on_the_maximum_faces", {4, 0.5f, 4}, 0.5f, 1, 1, 0, 0.5f},
        PointCase{"on_the_sector_top", {2, 10, 1}, 0.5f, 1, 1, 0, 10},
        PointCase{"on_the_sector_bottom", {2, -20, 1}, 0.5f, 30, 1, 2, 20},
        PointCase{"just_past_the_maximum", {4.001f, 0.5f, 1}, 0.5f, 1, 0, 3, 0},
        PointCase{"just_above_the_sector", {1, 10.001f, 1}, 0.5f, 1, 0, 3, 0}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

// Cells are searched in list order: a ground of the first cell answers even when the
// second cell's ground lies nearer under the point.
TEST_F(GroundFinding, CellsAreAskedInListOrder) {
    CGround* pHigh = AddGround(FlatGround(0, 0, 4, 3));
    AddCell(m_pCommon, {{0, -20, 0}, {4, 10, 4}}, {pHigh});
    BuildLevel();
    CKGroundContact contact = Find({1, 5, 1}, Filter(0.5f, 1));
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    EXPECT_NEAR(contact.m_fDistance, 5, 1e-5f);
    // A cell starting more than the climb tolerance above the point is not searched.
    m_Cells[0]->m_Box.m_Min.y = 6;
    contact = Find({1, 5, 1}, Filter(0.5f, 0.9f));
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(pHigh));
    contact = Find({1, 5, 1}, Filter(0.5f, 1));
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(m_pUpper));
}

// The include and exclude masks and the enabled bit leave grounds out; the next one answers.
TEST_F(GroundFinding, MasksAndTheEnabledBitLeaveGroundsOut) {
    m_pUpper->m_ui16CollisionFlags = 0x3;
    m_pLower->m_ui16CollisionFlags = 0x5;
    BuildLevel();
    struct Case {
        uint32_t include, exclude;
        uint16_t upperFlags;
        CGround* expected;
    };
    const Case cases[] = {
        {1, 8, 0x3, m_pUpper},  {2, 8, 0x3, m_pUpper}, {4, 8, 0x3, m_pLower},
        {1, 2, 0x3, m_pLower},  {1, 8, 0x2, m_pLower},  // enabled bit off, still in the cell's list
    };
    for (const Case& c : cases) {
        m_pUpper->m_ui16CollisionFlags = c.upperFlags;
        const CKGroundContact contact = Find({1, 0.5f, 1}, Filter(0.5f, 1, c.include, c.exclude));
        EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(c.expected))
            << c.include << "/" << c.exclude << " flags " << c.upperFlags;
        EXPECT_EQ(contact.m_i32State, 0);
    }
}

// A contact naming the ground is asked on its cached triangle first, with the normal it
// holds; a point off that triangle goes to the full query.
TEST_F(GroundFinding, TheCachedTriangleIsAskedFirst) {
    BuildLevel();
    CKGroundContact contact;
    contact.m_pGround = m_pUpper;
    contact.m_i32Triangle = 0;
    contact.m_Normal = {0.6f, 0.8f, 0};
    contact.m_i32State = 0;
    contact.m_ui8Sector = 0;
    // Over the tilted plane through vertex (4, 0, 0) the surface at x = 1 lies at 2.25.
    const CKCollisionFilter filter = Filter(0.5f, 1);
    CVector3 point{1, 2, 0.5f};
    m_pService->FindGround(&filter, &contact, &point, 1);
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    EXPECT_EQ(contact.m_i32Triangle, 0);
    EXPECT_EQ(contact.m_i32State, 1);
    EXPECT_NEAR(contact.m_fDistance, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(contact.m_Normal.x, 0.6f);

    point = {3, 2, 3};  // over triangle 1
    m_pService->FindGround(&filter, &contact, &point, 1);
    EXPECT_EQ(contact.m_i32Triangle, 1);
    EXPECT_EQ(contact.m_i32State, 0);
    EXPECT_NEAR(contact.m_fDistance, 2, 1e-5f);
    EXPECT_NEAR(contact.m_Normal.y, 1, 1e-6f);
}

// Several points at once, each with its own contact.
TEST_F(GroundFinding, EachPointFillsItsOwnContact) {
    BuildLevel();
    const CVector3 points[3] = {{1, 0.5f, 1}, {1, -1, 1}, {9, 0, 9}};
    CKGroundContact contacts[3];
    const CKCollisionFilter filter = Filter(0.5f, 1);
    m_pService->FindGround(&filter, contacts, points, 3);
    EXPECT_EQ(contacts[0].m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    EXPECT_EQ(contacts[1].m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    EXPECT_EQ(contacts[1].m_i32State, 2);
    EXPECT_EQ(contacts[2].m_i32State, 3);
}

// The streamed sector (1) comes first; when it goes, contacts cached in it are reset.
TEST_F(GroundFinding, AContactCachedInAStreamedSectorIsResetWhenTheSectorGoes) {
    CGround* pStreamed = AddGround(FlatGround(10, 0, 4, 0));
    CGround* pOverlap = AddGround(FlatGround(0, 0, 4, -1));
    CKSector* pSector = AddSector({{0, -20, 0}, {14, 10, 4}});
    AddCell(pSector, {{0, -20, 0}, {14, 10, 4}}, {pStreamed, pOverlap});
    BuildLevel();
    EnterSector(1);

    const CKCollisionFilter filter = Filter(0.5f, 1);
    CVector3 points[2] = {{11, 0.5f, 1}, {1, 0.5f, 1}};
    CKGroundContact contacts[2];
    m_pService->FindGround(&filter, contacts, points, 2);
    EXPECT_EQ(contacts[0].m_pGround, static_cast<CKGroundObject*>(pStreamed));
    EXPECT_EQ(contacts[0].m_ui8Sector, 1);
    // Sector 0 also holds the second point, with a higher ground, but is asked second.
    EXPECT_EQ(contacts[1].m_pGround, static_cast<CKGroundObject*>(pOverlap));
    EXPECT_EQ(contacts[1].m_ui8Sector, 1);

    LeaveSector();
    m_pService->FindGround(&filter, contacts, points, 2);
    EXPECT_EQ(contacts[0].m_pGround, nullptr);
    EXPECT_EQ(contacts[0].m_i32Triangle, -1);
    EXPECT_EQ(contacts[0].m_i32State, 3);
    EXPECT_EQ(contacts[0].m_ui8Sector, 0);
    EXPECT_EQ(contacts[1].m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    EXPECT_EQ(contacts[1].m_ui8Sector, 0);
}

// A sector number past the level's sectors counts as not active.
TEST_F(GroundFinding, AContactNamingNoSectorIsReset) {
    BuildLevel();
    CKGroundContact contact;
    contact.m_pGround = m_pUpper;
    contact.m_i32Triangle = 1;
    contact.m_i32State = 0;
    contact.m_ui8Sector = 9;
    const CKCollisionFilter filter = Filter(0.5f, 1);
    const CVector3 point{20, 0, 20};
    m_pService->FindGround(&filter, &contact, &point, 1);
    EXPECT_EQ(contact.m_pGround, nullptr);
    EXPECT_EQ(contact.m_i32Triangle, -1);
    EXPECT_EQ(contact.m_i32State, 3);
}

// Outside every sector nothing answers; the contact keeps what it had but its state.
TEST_F(GroundFinding, NoSectorHoldingThePointLeavesStateThree) {
    BuildLevel();
    const CKCollisionFilter filter = Filter(0.5f, 1);
    CKGroundContact contact = Find({1, 0.5f, 1}, filter);
    ASSERT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    const CVector3 outside{-1, 0.5f, 1};
    m_pService->FindGround(&filter, &contact, &outside, 1);
    EXPECT_EQ(contact.m_i32State, 3);
    EXPECT_EQ(contact.m_pGround, static_cast<CKGroundObject*>(m_pUpper));
    EXPECT_EQ(contact.m_i32Triangle, 0);
}

}  // namespace groundfinding
