// The wall gathers of the collision service: long segments and sweeps are gathered in
// pieces, each ground is asked once per gather, switched-off and masked grounds are left
// out, and the candidate list stops at 266 records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollisionWorld.h"
#include "collision/grounds/CKRaySegment.h"

namespace gathertest {

using collisionworld::Box;
using collisionworld::CollisionWorld;
using collisionworld::FlatGround;

// A ground that records the pieces it is asked to gather edges for.
class RecordingGround : public CGround {
public:
    struct Piece {
        CVector3 origin, delta;
        CAxisAlignedBox box;
        float radius;
        bool sweep;
    };
    void GatherSweepEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                          const CAxisAlignedBox* a_pBox, float a_fRadius, uint8_t a_ui8Cull) override {
        m_Pieces.push_back({a_pSegment->m_Origin, a_pSegment->m_Delta, *a_pBox, a_fRadius, true});
        CGround::GatherSweepEdges(a_pEdges, a_pCount, a_pSegment, a_pBox, a_fRadius, a_ui8Cull);
    }
    void GatherSegmentEdges(CKWallEdge* a_pEdges, uint32_t* a_pCount, const CKRaySegment* a_pSegment,
                            const CAxisAlignedBox* a_pBox, uint8_t a_ui8Cull) override {
        m_Pieces.push_back({a_pSegment->m_Origin, a_pSegment->m_Delta, *a_pBox, 0.0f, false});
        CGround::GatherSegmentEdges(a_pEdges, a_pCount, a_pSegment, a_pBox, a_ui8Cull);
    }
    std::vector<Piece> m_Pieces;
};

// One sector 100 wide; a recording ground over it, listed in two cells.
class WallGathers : public CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        m_pGround = AddGround<RecordingGround>(FlatGround(-50, -50, 100, 0));
        m_pCommon = AddSector({{-50, -20, -50}, {50, 20, 50}});
        AddCell(m_pCommon, {{-50, -20, -50}, {50, 20, 50}}, {m_pGround});
        AddCell(m_pCommon, {{-50, -20, -50}, {50, 20, 50}}, {m_pGround});
    }
    RecordingGround* m_pGround = nullptr;
    CKSector* m_pCommon = nullptr;
};

// 70 units go as pieces of 20, 20, 20 and the rest, each starting just short of the
// last one's end, each with its own box; a sweep's pieces keep the radius.
TEST_F(WallGathers, LongSegmentsAndSweepsAreCutIntoPiecesOfTwenty) {
    BuildLevel();
    const CKRaySegment segment{{-35, 1, 0}, {70, 0, 0}};
    for (const float fRadius : {0.0f, 0.5f}) {
        const bool bSweep = fRadius > 0.0f;
        m_pGround->m_Pieces.clear();
        if (bSweep)
            m_pService->GatherWallsOnSweep(&segment, fRadius, 2, 0, nullptr, nullptr, 0);
        else
            m_pService->GatherWallsOnSegment(&segment, 2, 0, nullptr, nullptr, 0);
        const auto& pieces = m_pGround->m_Pieces;
        ASSERT_EQ(pieces.size(), 4u) << "radius " << fRadius;
        const float afLengths[4] = {20, 20, 20, 10};
        float fExpectedOrigin = segment.m_Origin.x;
        for (size_t i = 0; i < 4; ++i) {
            const RecordingGround::Piece& piece = pieces[i];
            SCOPED_TRACE(testing::Message() << "radius " << fRadius << " piece " << i);
            EXPECT_EQ(piece.sweep, bSweep);
            EXPECT_EQ(piece.radius, fRadius);
            EXPECT_NEAR(piece.delta.x, afLengths[i], 1e-3f);
            EXPECT_EQ(piece.delta.y, 0.0f);
            EXPECT_NEAR(piece.origin.x, fExpectedOrigin, 1e-4f);
            EXPECT_NEAR(piece.box.m_Min.x, piece.origin.x - fRadius, 1e-4f);
            EXPECT_NEAR(piece.box.m_Max.x, piece.origin.x + piece.delta.x + fRadius, 1e-4f);
            EXPECT_FLOAT_EQ(piece.box.m_Max.y, 3.0f);
            fExpectedOrigin = piece.origin.x + piece.delta.x * 0.999999f;
        }
        EXPECT_NEAR(pieces[3].origin.x + pieces[3].delta.x, 35.0f, 1e-4f) << "radius " << fRadius;
    }
}

// Listed in two cells of each active sector, the ground is asked once per gather.
TEST_F(WallGathers, EachGroundIsAskedOncePerGather) {
    CKSector* pStreamed = AddSector({{-50, -20, -50}, {50, 20, 50}});
    AddCell(pStreamed, {{-50, -20, -50}, {50, 20, 50}}, {m_pGround});
    BuildLevel();
    EnterSector(1);
    const CKRaySegment segment{{0, 1, 0}, {10, 0, 0}};
    m_pService->GatherWallsOnSegment(&segment, 2, 0, nullptr, nullptr, 0);
    EXPECT_EQ(m_pGround->m_Pieces.size(), 1u);
    m_pService->GatherWallsOnSweep(&segment, 0.5f, 2, 0, nullptr, nullptr, 0);
    EXPECT_EQ(m_pGround->m_Pieces.size(), 2u);
}

// A cylinder moved for a layer below collision gathers its walls along the sweep first.
TEST_F(WallGathers, ACylinderMovedThroughTheServiceInterfaceGathersAlongItsSweep) {
    BuildLevel();
    CKSrvCollisionInterface* pInterface = m_pService;
    const CVector3 from{0, 1, 0}, to{10, 1, 0};
    CVector3 correction{9, 9, 9};
    EXPECT_EQ(pInterface->MoveCylinder(&from, &to, 0.5f, 2, &correction), 0) << "a flat ground has no walls";
    ASSERT_EQ(m_pGround->m_Pieces.size(), 1u);
    EXPECT_TRUE(m_pGround->m_Pieces[0].sweep);
    EXPECT_FLOAT_EQ(m_pGround->m_Pieces[0].radius, 0.5f);
    EXPECT_FLOAT_EQ(m_pGround->m_Pieces[0].delta.x, 10);
    EXPECT_FLOAT_EQ(correction.x, 0);
}

struct SkipCase {
    const char* name;
    uint16_t flags;
    bool masked;
    uint32_t include, exclude;
    bool asked;
};

class SkippedGrounds : public WallGathers, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedGrounds, SwitchedOffOrMaskedGroundsAreNotAsked) {
    const SkipCase& c = GetParam();
    BuildLevel();
    m_pGround->m_ui16CollisionFlags = c.flags;
    const uint32_t aui32Masks[2] = {c.include, c.exclude};
    const CKRaySegment segment{{0, 1, 0}, {10, 0, 0}};
    m_pService->GatherWallsOnSegment(&segment, 2, 0, c.masked ? aui32Masks : nullptr, nullptr, 0);
    m_pService->GatherWallsOnSweep(&segment, 0.5f, 2, 0, c.masked ? aui32Masks : nullptr, nullptr, 0);
    EXPECT_EQ(m_pGround->m_Pieces.size(), c.asked ? 2u : 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Filters, SkippedGrounds,
                         testing::Values(SkipCase{"enabled", 0x1, false, 0, 0, true},
                                         SkipCase{"switched_off", 0x0, false, 0, 0, false},
                                         SkipCase{"switched_off_layer_shared", 0x2, true, 2, 0, false},
                                         SkipCase{"include_shared", 0x3, true, 2, 0, true},
                                         SkipCase{"include_not_shared", 0x3, true, 4, 0, false},
                                         SkipCase{"excluded", 0x3, true, 1, 2, false}),
                         [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// Two grounds of 200 free edges each: the list stops at 266 records, past what a byte
// could count, the last ones from the second ground.
TEST_F(WallGathers, TheCandidateListStopsAt266) {
    testdata::GroundSpec spec = FlatGround(-10, -10, 20, 0);
    spec.freeEdges.assign(200, {0, 1});
    CGround* pFirst = AddGround(spec);
    spec.mesh = collisionworld::Square(-5, -10, 20, 0);
    CGround* pSecond = AddGround(spec);
    AddCell(m_pCommon, {{-50, -20, -50}, {50, 20, 50}}, {pFirst, pSecond});
    BuildLevel();
    const CKRaySegment segment{{0, 1, -10}, {1, 0, 0}};
    m_pService->GatherWallsOnSegment(&segment, 2, 0, nullptr, nullptr, 0);
    EXPECT_EQ(m_pService->GetWallEdgeCount(), 266u);
    const CKWallEdge* pEdges = m_pService->GetWallEdges();
    EXPECT_EQ(pEdges[199].m_fOriginX, -10.0f);
    EXPECT_EQ(pEdges[200].m_fOriginX, -5.0f);
    EXPECT_EQ(pEdges[265].m_fOriginX, -5.0f);
    EXPECT_EQ(pEdges[265].m_fDeltaX, 20.0f);
    // A new gather starts an empty list.
    const CKRaySegment away{{40, 1, 40}, {1, 0, 0}};
    m_pService->GatherWallsOnSegment(&away, 2, 0, nullptr, nullptr, 0);
    EXPECT_EQ(m_pService->GetWallEdgeCount(), 0u);
}

}  // namespace gathertest
