// The lightning bolt as its owner aims it through its data and the player sees it: between
// two points or hanging from one, tinted, moved at random along its spread, its animation
// running at the data's speed, over for the data's duration; and two bolts of one data.
#include <gtest/gtest.h>

#include <cmath>

#include "ArcFixture.h"
#include "core/math/CMatrix.h"
#include "effects/arcs/CKLightningObjectFxData.h"
#include "effects/arcs/CKLightningObjectNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"

namespace arctest {
namespace {

using Bolt = CKLightningObjectFxData;

// The tests steer a bolt through m_pData, which holds the points, flags, colour and speeds, and
// then read the result from the scene node's matrix, the animation controller and the vertex
// colours. Several bolts may share this one data object, so a change to it reaches them all.
class LightningTest : public ArcFixture {
protected:
    void SetUp() override {
        ArcFixture::SetUp();
        m_pData = Make<Bolt>();
        m_pData->m_fDuration = 0.5f;
        m_pData->m_fWidth = 0.4f;
        m_pData->m_fLength = 3.0f;
        m_pData->m_fAnimSpeed = 2.0f;
        m_pData->m_cColour = CColor{40, 80, 255, 200};
        m_Animation.m_fDuration = 1.0f;
        m_pTable = Make<CAnimationDictionary>();
        // A table of one cell whose only entry points at the fixture's own m_Animation, not at a
        // copy, so the table must not be used once the fixture is gone.
        m_pTable->m_ui32Rows = m_pTable->m_ui32Columns = 1;
        m_pTable->m_pui32Handles = new uint32_t[1]{0};
        m_pTable->m_ppAnimations = new const KitAnimation*[1]{&m_Animation};
    }
    struct BoltNode {
        CKLightningObjectNodeFx* fx;
        CAnimatedNode* node;
        CKAnmKeyFrameController* controller;
        CGeometry* geometry;
    };
    // Each call builds a geometry, node, controller and effect of its own; only the animation
    // table is shared. All of them are connected before AfterLoad, which hands the table's
    // animation to the controller and sets up the blending.
    BoltNode MakeBolt() {
        BoltNode b;
        b.geometry = MakeMesh(6, true);
        b.geometry->m_ui32Flags |= CRendable::kTranslucentByData;  // a blended bolt
        b.node = MakeNodeWith<CAnimatedNode>({b.geometry});
        b.controller = Make<CKAnmKeyFrameController>();
        b.node->SetController(b.controller);
        b.fx = Make<CKLightningObjectNodeFx>();
        b.fx->m_pNode = b.node;
        b.fx->m_pAnimation = m_pTable;
        b.fx->AfterLoad(0);
        b.fx->m_ui8Flags = CKFxNodeInterface::kIdle;
        // Frozen here so that a test can see Start thaw it.
        b.node->SetFrozen(true);
        return b;
    }
    // As the cinematic bloc does: the points and the owner's flags into the data, then a
    // node reserved and started.
    void Strike(const BoltNode& a_Bolt, uint8_t a_ui8Flags, const CVector3& a_A, const CVector3& a_B) {
        m_pData->SetStartPoint(a_A);
        m_pData->SetEndPoint(a_B);
        // Only the random phase bit survives from the data's earlier flags, the rest is replaced:
        // a strike with 0 after a tinted one is not tinted.
        m_pData->SetLightningFlags(uint8_t((m_pData->GetLightningFlags() & Bolt::kFlagRandomPhase) | a_ui8Flags));
        a_Bolt.fx->SetFxData(m_pData);
        a_Bolt.fx->SetFxFlags(CKFxNodeInterface::kIdle | CKFxNodeInterface::kOwned);
        a_Bolt.fx->SetOwner(this);
        a_Bolt.fx->Start();
    }
    // Four bytes a vertex in the order red, green, blue, alpha, so vertex 2 begins at byte 8.
    static const uint8_t* Colour(const BoltNode& a_Bolt, int32_t a_i32Vertex) {
        return a_Bolt.geometry->GetRwGeometry()->m_pColours + 4 * a_i32Vertex;
    }

    Bolt* m_pData = nullptr;
    KitAnimation m_Animation;
    CAnimationDictionary* m_pTable = nullptr;
};

TEST_F(LightningTest, AfterLoadTheNodeHoldsItsAnimationAndBlendsItsGeometry) {
    BoltNode b = MakeBolt();
    EXPECT_EQ(b.controller->m_pAnimation, &m_Animation);
    EXPECT_EQ(b.geometry->GetTransparencyMode(), 2u);
    // Without a scene node it forgets the animation and never starts.
    auto* pBare = Make<CKLightningObjectNodeFx>();
    pBare->m_pAnimation = m_pTable;
    pBare->AfterLoad(0);
    EXPECT_EQ(pBare->m_pAnimation, nullptr);
    pBare->m_ui8Flags = CKFxNodeInterface::kIdle;
    pBare->SetFxData(m_pData);
    pBare->Start();
    EXPECT_TRUE(pBare->IsIdle());
    pBare->Update(m_Frame.Step(0.1f));
    EXPECT_TRUE(pBare->IsIdle());
}

TEST_F(LightningTest, ABoltBetweenTwoPointsStretchesToThemFacingTheViewAndEndsAfterItsDuration) {
    BoltNode b = MakeBolt();
    const CVector3 a{-2.0f, 3.0f, 6.0f}, c{2.0f, 3.0f, 6.0f};
    Strike(b, Bolt::kFlagExplicitEnds, a, c);
    EXPECT_FALSE(b.fx->IsIdle());
    EXPECT_FALSE(b.node->IsFrozen());
    EXPECT_FLOAT_EQ(b.controller->m_fTime, 0.0f) << "from the animation's start";
    // A frame of 0.1 s at speed 2 moves the animation by 0.2 s, while the bolt's duration below is
    // counted in unscaled time.
    b.fx->Update(m_Frame.Step(0.1f));
    EXPECT_NEAR(b.controller->m_fTime, 0.2f, 1e-6f) << "at the data's animation speed";
    // The matrix stands halfway between the points, at ((-2 + 2) / 2, 3, 6), and its z row is B -
    // A, which gives the bolt its length of 4 as well as its direction.
    const CMatrix* pMatrix = b.node->GetModellingMatrix();
    EXPECT_NEAR(pMatrix->m_Pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_Pos.y, 3.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_Pos.z, 6.0f, 1e-5f);
    EXPECT_NEAR(pMatrix->m_At.x, 4.0f, 1e-4f) << "z runs from point A to point B, its length theirs";
    EXPECT_NEAR(Length(pMatrix->m_At), 4.0f, 1e-4f);
    EXPECT_NEAR(Length(pMatrix->m_Right), 0.4f, 1e-5f) << "the data's width";
    EXPECT_NEAR(Dot(pMatrix->m_Right, m_Camera.m_Direction), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(b.fx->m_fLength, 4.0f);
    // The owner moves a point: the bolt follows.
    m_pData->SetEndPoint(CVector3{2.0f, 5.0f, 6.0f});
    // The update reads the points from the data again: y goes from 3 to (3 + 5) / 2 = 4.
    b.fx->Update(m_Frame.Step(0.1f));
    EXPECT_NEAR(b.node->GetModellingMatrix()->m_Pos.y, 4.0f, 1e-5f);
    int iFrames = 2;
    // The time runs 0.2, 0.325, 0.45, 0.575, and the update after that ends the bolt. The limit of
    // 50 keeps a bolt that does not end from hanging the test.
    while (!b.fx->IsIdle() && iFrames < 50) {
        b.fx->Update(m_Frame.Step(0.125f));
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 6) << "0.2 s, then three frames to pass 0.5 s, then the one that ends it";
    EXPECT_TRUE(b.node->IsFrozen());
    EXPECT_TRUE(b.fx->IsOwnedBy(this)) << "until its owner gives it back";
}

TEST_F(LightningTest, WithoutExplicitEndsItHangsDownTheScreenFromPointA) {
    m_Camera.m_Direction = CVector3{0.0f, -0.6f, 0.8f};  // looking down a little
    BoltNode b = MakeBolt();
    const CVector3 a{1.0f, 6.0f, 2.0f};
    // Point B lies far off at x = 50, so a bolt that still used it would miss by a wide margin.
    // Without kFlagExplicitEnds the lower end is worked out from A.
    Strike(b, 0, a, CVector3{50.0f, 0.0f, 0.0f});
    b.fx->Update(m_Frame.Step(0.1f));
    // The view's up: level right (1, 0, 0), up = at x right.
    const CVector3 up{0.0f, 0.8f, 0.6f};
    EXPECT_NEAR(b.fx->m_vPoint2.x, a.x - 3.0f * up.x, 1e-5f);
    EXPECT_NEAR(b.fx->m_vPoint2.y, a.y - 3.0f * up.y, 1e-5f);
    EXPECT_NEAR(b.fx->m_vPoint2.z, a.z - 3.0f * up.z, 1e-5f);
    const CMatrix* pMatrix = b.node->GetModellingMatrix();
    EXPECT_NEAR(Length(pMatrix->m_At), 3.0f, 1e-4f) << "the data's length";
    EXPECT_NEAR(pMatrix->m_Pos.y, a.y - 1.5f * up.y, 1e-5f);
    EXPECT_FLOAT_EQ(m_pData->m_fLength, 3.0f);
}

TEST_F(LightningTest, ATintedBoltTakesItsColourWhileItShowsAndGivesItBack) {
    BoltNode b = MakeBolt();
    Strike(b, Bolt::kFlagExplicitEnds | Bolt::kFlagTinted, CVector3{0, 0, 0}, CVector3{1, 0, 0});
    // No update has run yet, so Start by itself must have coloured the vertices.
    for (int32_t v = 0; v < 6; ++v) {
        const uint8_t* pc = Colour(b, v);
        EXPECT_EQ(pc[0], 40);
        EXPECT_EQ(pc[1], 80);
        EXPECT_EQ(pc[2], 255);
        EXPECT_EQ(pc[3], 200);
    }
    // Stop sets the channels back to 255, alpha included; otherwise the tint would stay on the
    // mesh for a later strike that asks for none.
    b.fx->Stop(this);
    for (int32_t v = 0; v < 6; ++v)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Colour(b, v)[i], 255) << v;
    EXPECT_FALSE(b.fx->HasRunFlag(Bolt::kFlagTinted));
    EXPECT_TRUE(b.fx->IsFree());
}

TEST_F(LightningTest, ASpreadMovesEachEndOnceAlongItsDirection) {
    // A direction of length 1 and points at y = 0 let each offset be read straight from the y of
    // its end.
    m_pData->m_vSpread = CVector3{0.0f, 1.0f, 0.0f};
    m_pData->m_fSpread = 2.0f;
    BoltNode b = MakeBolt();
    const CVector3 a{0.0f, 0.0f, 5.0f}, c{4.0f, 0.0f, 5.0f};
    Strike(b, Bolt::kFlagExplicitEnds | Bolt::kFlagSpread, a, c);
    // Read before the first update: the offsets are drawn when the strike starts, one for each
    // end. A single draw for both would shift the bolt without tilting it.
    const float fA = b.fx->m_fOffsetA, fB = b.fx->m_fOffsetB;
    EXPECT_GE(fA, 0.0f);
    EXPECT_LE(fA, 2.0f);
    EXPECT_GE(fB, 0.0f);
    EXPECT_LE(fB, 2.0f);
    EXPECT_NE(fA, fB);
    // Two rounds, since offsets drawn anew on each update would make the ends jump between frames.
    for (int i = 0; i < 2; ++i) {
        b.fx->Update(m_Frame.Step(0.1f));
        EXPECT_FLOAT_EQ(b.fx->m_vPoint1.y, fA) << "kept for the whole strike";
        EXPECT_FLOAT_EQ(b.fx->m_vPoint2.y, fB);
        EXPECT_FLOAT_EQ(b.fx->m_vPoint2.x, 4.0f);
    }
}

TEST_F(LightningTest, ARandomPhaseStartsTheAnimationWithinItsFirstSecond) {
    // Set straight in the data; the mask in Strike keeps this bit while it replaces the others.
    m_pData->m_ui8DataFlags = Bolt::kFlagRandomPhase;
    BoltNode b = MakeBolt();
    float fHigh = 0.0f;
    for (int i = 0; i < 10; ++i) {
        // No update runs here, so the time read is the starting phase itself. One draw might well
        // be 0, hence ten strikes and the highest of them.
        Strike(b, Bolt::kFlagExplicitEnds, CVector3{0, 0, 0}, CVector3{1, 0, 0});
        EXPECT_GE(b.controller->m_fTime, 0.0f);
        EXPECT_LE(b.controller->m_fTime, 1.0f);
        fHigh = std::fmax(fHigh, b.controller->m_fTime);
        b.fx->Stop(this);
    }
    EXPECT_GT(fHigh, 0.0f);
}

// Each node works with run flags of its own. Stop clears them on the node it ends and leaves the
// shared data alone; cleared there, the explicit ends would be lost to the second bolt in the
// middle of its strike.
TEST_F(LightningTest, TwoBoltsOfOneDataKeepTheirOwnFlagsWhenTheOtherEnds) {
    BoltNode first = MakeBolt(), second = MakeBolt();
    const CVector3 a{0.0f, 2.0f, 5.0f}, c{6.0f, 2.0f, 5.0f};
    Strike(first, Bolt::kFlagExplicitEnds | Bolt::kFlagTinted, a, c);
    Strike(second, Bolt::kFlagExplicitEnds | Bolt::kFlagTinted, a, c);
    first.fx->Stop(this);
    EXPECT_FALSE(first.fx->HasRunFlag(Bolt::kFlagExplicitEnds));
    // The data keeps what its owner asked for; the other bolt strikes on between the points.
    EXPECT_EQ(m_pData->GetLightningFlags(), Bolt::kFlagExplicitEnds | Bolt::kFlagTinted);
    second.fx->Update(m_Frame.Step(0.1f));
    EXPECT_TRUE(second.fx->HasRunFlag(Bolt::kFlagExplicitEnds));
    // The middle of 0 and 6 and a length of 6 show that it still spans both points and has not
    // dropped back to hanging 3 long.
    EXPECT_NEAR(second.node->GetModellingMatrix()->m_Pos.x, 3.0f, 1e-5f);
    EXPECT_NEAR(Length(second.node->GetModellingMatrix()->m_At), 6.0f, 1e-4f);
    // Blue is 255 with or without the tint; red, 40 against 255, tells the two apart.
    EXPECT_EQ(Colour(second, 0)[2], 255);
    EXPECT_EQ(Colour(second, 0)[0], 40) << "still tinted";
    // A bolt hanging from the same data keeps the data's length, whatever the other measured.
    BoltNode third = MakeBolt();
    // The bolts before it measured 6 between their points. That length belongs to each node, so
    // this one still finds 3 in the data.
    Strike(third, 0, a, c);
    third.fx->Update(m_Frame.Step(0.1f));
    EXPECT_NEAR(Length(third.node->GetModellingMatrix()->m_At), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(m_pData->m_fLength, 3.0f);
}

}  // namespace
}  // namespace arctest
