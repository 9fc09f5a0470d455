// Ray casts through the collision service over small hand-built levels: the origin's
// cell first, then the nearest hit over the cells the segment crosses, the lists the
// mask names, the collision masks, and the query stamp that lets each query visit an
// object once.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "CollisionWorld.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CKRaySegment.h"

namespace raytest {

using collisionworld::Box;
using collisionworld::CollisionWorld;
using collisionworld::FlatGround;
using collisionworld::Square;

// A ground that counts the ray tests it is asked.
class CountingGround : public CGround {
public:
    bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) override {
        ++m_iCalls;
        return CGround::RayCast(a_pRay, a_pHit, a_ui8Cull);
    }
    int m_iCalls = 0;
};

// Down from y = 10 at (x, z) to y = -10: a ground at height h is met at t = (10 - h) / 20.
CKRaySegment Down(float x, float z) { return CKRaySegment{{x, 10, z}, {0, -20, 0}}; }

class RayCasts : public CollisionWorld {
protected:
    uint8_t Cast(const CKRaySegment& a_Ray, uint32_t a_ui32Lists = 1, const uint32_t* a_pMasks = nullptr) {
        m_Hit.Reset();
        m_Hit.m_ui8Sector = 77;
        return m_pService->RayCast(&a_Ray, &m_Hit, a_ui32Lists, 0, a_pMasks);
    }
    CCollisionHit m_Hit;
};

TEST_F(RayCasts, FromOutsideEveryActiveSectorNothingIsHit) {
    CGround* pGround = AddGround(FlatGround(0, 0, 4, 0));
    CKSector* pCommon = AddSector({{0, -20, 0}, {4, 20, 4}});
    AddCell(pCommon, {{0, -20, 0}, {4, 20, 4}}, {pGround});
    // Sector 1 holds the origin but is not active.
    AddSector({{0, -20, 0}, {40, 40, 4}});
    BuildLevel();
    const CKRaySegment fromOutside{{1, 30, 1}, {0, -40, 0}};
    EXPECT_EQ(Cast(fromOutside), 0);
    EXPECT_EQ(m_Hit.m_fDistance, FLT_MAX);
    EXPECT_EQ(m_Hit.m_pObject, nullptr);
    EXPECT_EQ(m_Hit.m_i32Index, -1);
    EXPECT_EQ(m_Hit.m_ui8Sector, 0);
    const CKRaySegment fromInside{{1, 19, 1}, {0, -38, 0}};
    EXPECT_EQ(Cast(fromInside), 1);
    EXPECT_EQ(m_Hit.m_pObject, pGround);
}

// A hit in the origin's cell ends the query, though a later cell holds a nearer ground.
TEST_F(RayCasts, TheOriginsCellIsTestedFirst) {
    CGround* pNear = AddGround(FlatGround(0, 0, 4, 2));
    CGround* pFar = AddGround(FlatGround(0, 0, 4, 0));
    CKSector* pCommon = AddSector({{0, -20, 0}, {4, 20, 4}});
    AddCell(pCommon, {{0, -20, 0}, {4, 4, 4}}, {pNear});
    AddCell(pCommon, {{0, -20, 0}, {4, 20, 4}}, {pFar});
    BuildLevel();
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(m_Hit.m_pObject, pFar);
    EXPECT_FLOAT_EQ(m_Hit.m_fDistance, 0.5f);
    EXPECT_EQ(m_Hit.m_ui8Sector, 0);
    // From below the near ground's cell top, the near ground's own cell is the origin's.
    EXPECT_EQ(Cast(CKRaySegment{{1, 4, 1}, {0, -8, 0}}), 1);
    EXPECT_EQ(m_Hit.m_pObject, pNear);
}

// Otherwise the nearest hit over all crossed cells wins, whatever the cells' order; the
// hit names the sector of the object that last improved it.
TEST_F(RayCasts, TheNearestHitAcrossCellsAndSectorsWins) {
    CGround* pCommonLeft = AddGround(FlatGround(0, 0, 4, 0));
    CGround* pCommonRight = AddGround(FlatGround(4, 0, 4, 0));
    CGround* pStreamedLeft = AddGround(FlatGround(0, 0, 4, 2));
    CGround* pStreamedRight = AddGround(FlatGround(4, 0, 4, -2));
    CGround* pLowLeft = AddGround(FlatGround(0, 0, 4, -1));
    CKSector* pCommon = AddSector({{0, -20, 0}, {8, 20, 4}});
    AddCell(pCommon, {{0, -20, 0}, {8, 4, 4}}, {pCommonLeft, pCommonRight});
    CKSector* pStreamed = AddSector({{0, -20, 0}, {8, 20, 4}});
    AddCell(pStreamed, {{0, 5, 0}, {8, 20, 4}}, {});
    AddCell(pStreamed, {{0, -20, 0}, {8, 4, 4}}, {pLowLeft, pStreamedRight});
    AddCell(pStreamed, {{0, -20, 0}, {8, 4, 4}}, {pStreamedLeft});
    BuildLevel();
    EnterSector(1);

    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(m_Hit.m_pObject, pStreamedLeft);
    EXPECT_FLOAT_EQ(m_Hit.m_fDistance, 0.4f);
    EXPECT_EQ(m_Hit.m_ui8Sector, 1);
    EXPECT_EQ(Cast(Down(5, 1)), 1);
    EXPECT_EQ(m_Hit.m_pObject, pCommonRight);
    EXPECT_FLOAT_EQ(m_Hit.m_fDistance, 0.5f);
    EXPECT_EQ(m_Hit.m_ui8Sector, 0);
}

struct ListCase {
    const char* name;
    uint32_t lists;
    bool masked;
    uint32_t include, exclude;
    bool groundEnabled;
    int expected;  // -1 nothing, 0 the ground, 1 the second list's mesh, 2 the third list's
};

class RayCastLists : public RayCasts, public testing::WithParamInterface<ListCase> {};

// The ground (height 0, flags 0x3) is in the enabled list; the second list holds a
// switched-off mesh at 2, the third a mesh at 4 with layer bit 4 only. The enabled bit and
// the masks apply to the grounds alone.
TEST_P(RayCastLists, TheMaskNamesTheListsAndTheMasksTheGrounds) {
    const ListCase& c = GetParam();
    CGround* pGround = AddGround(FlatGround(0, 0, 4, 0, 0x3));
    CCollisionMesh* pSecond = AddMesh(Square(0, 0, 4, 2, 0x0));
    CCollisionMesh* pThird = AddMesh(Square(0, 0, 4, 4, 0x10));
    CKSector* pCommon = AddSector({{0, -20, 0}, {4, 20, 4}});
    AddCell(pCommon, {{0, -20, 0}, {4, 20, 4}}, {pGround}, {pSecond}, {pThird});
    BuildLevel();
    uint8_t ui8Off = 0;
    if (!c.groundEnabled) pGround->HandleMessage(CGround::kMessageCollisionFlag, &ui8Off);
    const uint32_t aui32Masks[2] = {c.include, c.exclude};
    const uint8_t ui8Hit = Cast(Down(1, 1), c.lists, c.masked ? aui32Masks : nullptr);
    CCollisionObject* const apObjects[3] = {pGround, pSecond, pThird};
    EXPECT_EQ(ui8Hit, c.expected >= 0 ? 1 : 0) << c.name;
    EXPECT_EQ(m_Hit.m_pObject, c.expected >= 0 ? apObjects[c.expected] : nullptr) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RayCastLists,
    testing::Values(ListCase{"grounds", 1, false, 0, 0, true, 0}, ListCase{"second_list", 2, false, 0, 0, true, 1},
                    ListCase{"third_list", 4, false, 0, 0, true, 2}, ListCase{"all_lists", 7, false, 0, 0, true, 2},
                    ListCase{"grounds_and_second", 3, false, 0, 0, true, 1},
                    ListCase{"no_list", 0, false, 0, 0, true, -1},
                    ListCase{"include_shared", 1, true, 2, 0, true, 0},
                    ListCase{"include_not_shared", 1, true, 4, 0, true, -1},
                    ListCase{"excluded", 1, true, 1, 2, true, -1},
                    ListCase{"masks_leave_the_other_lists", 6, true, 0x100, 0xFFFF, true, 2},
                    ListCase{"ground_switched_off", 1, false, 0, 0, false, -1},
                    ListCase{"ground_switched_off_masked", 1, true, 2, 0, false, -1}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// An object listed in several cells and both sectors is asked once per query.
TEST_F(RayCasts, EachObjectIsAskedOncePerQuery) {
    CountingGround* pShared = AddGround<CountingGround>(FlatGround(0, 0, 4, 0));
    CKSector* pCommon = AddSector({{0, -20, 0}, {4, 20, 4}});
    AddCell(pCommon, {{0, -20, 0}, {4, 20, 4}}, {pShared});
    AddCell(pCommon, {{0, -20, 0}, {4, 4, 4}}, {pShared});
    CKSector* pStreamed = AddSector({{0, -20, 0}, {4, 20, 4}});
    AddCell(pStreamed, {{0, 5, 0}, {4, 20, 4}}, {});
    AddCell(pStreamed, {{0, -20, 0}, {4, 4, 4}}, {pShared});
    BuildLevel();
    EnterSector(1);
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(pShared->m_iCalls, 1);
    EXPECT_EQ(m_Hit.m_ui8Sector, 1);
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(pShared->m_iCalls, 2);
}

// The query that finds the stamp at 0xFFFE starts again at 1 and clears every stamp
// first, the switched-off grounds' too; an object stamped 1 long ago is still tested.
TEST_F(RayCasts, TheStampWrapsAfterFFFEWithEveryStampCleared) {
    CGround* pGround = AddGround(FlatGround(0, 0, 4, 0));
    CGround* pOff = AddGround(FlatGround(0, 0, 4, 1, 0x0));
    CCollisionMesh* pOther = AddMesh(Square(0, 0, 4, -3));
    CKSector* pCommon = AddSector({{0, -20, 0}, {4, 20, 4}});
    AddCell(pCommon, {{0, -20, 0}, {4, 20, 4}}, {pGround, pOff}, {}, {pOther});
    BuildLevel();
    ASSERT_EQ(m_Cells[0]->m_ui16ActiveCount, 1);

    pOff->m_ui16QueryStamp = 7;
    pOther->m_ui16QueryStamp = 9;
    m_pService->m_ui16QueryStamp = 0xFFFC;
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(m_pService->m_ui16QueryStamp, 0xFFFD);
    EXPECT_EQ(pGround->m_ui16QueryStamp, 0xFFFD);
    EXPECT_EQ(pOff->m_ui16QueryStamp, 7);
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(m_pService->m_ui16QueryStamp, 0xFFFE);
    EXPECT_EQ(pOther->m_ui16QueryStamp, 9);

    pGround->m_ui16QueryStamp = 1;
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(m_pService->m_ui16QueryStamp, 1);
    EXPECT_EQ(m_Hit.m_pObject, pGround);
    EXPECT_EQ(pGround->m_ui16QueryStamp, 1);
    EXPECT_EQ(pOff->m_ui16QueryStamp, 0);
    EXPECT_EQ(pOther->m_ui16QueryStamp, 0);
    EXPECT_EQ(Cast(Down(1, 1)), 1);
    EXPECT_EQ(m_pService->m_ui16QueryStamp, 2);
}

}  // namespace raytest
