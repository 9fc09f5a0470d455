// The sample level's pylons with the game manager, frame by frame: the arc the
// demonstrations keep between their tops and borrow again when it ends, the fire ball that
// follows the marker round them, and the lightning that strikes between them when the
// leading hero walks up to them.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CKRandom15.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "effects/arcs/CKElectricArcNodeFx.h"
#include "effects/arcs/CKFireBallNodeFx.h"
#include "effects/arcs/CKLightningObjectNodeFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "sample/runtime/CKArcDemo.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"
#include "sample/content/level/effects/SamplePylons.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "DemonstrationFixture.h"

using namespace testdata;

namespace {

// The index is not checked against the table; the tests pass 0 for the arc's start and 1 for its
// end.
CVector3 PylonTop(int a_iPylon) {
    return CVector3{kSamplePylonTops[a_iPylon][0], kSamplePylonTops[a_iPylon][1], kSamplePylonTops[a_iPylon][2]};
}

// Equal points give exactly 0, since each difference is 0 before the root, so a test can compare
// the result with 0.0f to ask for an exact match.
float PylonDistance(const CVector3& a, const CVector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

CVector3 PylonsMiddle() {
    const CVector3 a = PylonTop(0), b = PylonTop(1);
    return CVector3{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
}

// For a matrix row this is the scale along that axis: a row of (0, 3, 4) has length 5, whatever
// way it points.
float RowLength(const CVector3& a_Row) { return std::sqrt(a_Row.x * a_Row.x + a_Row.y * a_Row.y + a_Row.z * a_Row.z); }

class SamplePylons : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        // The arcs' lives are drawn at random: the same ones whatever ran before.
        CKRandom15::Seed(7);
        // Both generators are seeded before the level loads, so that draws made while loading
        // start from the same state too.
        CKVisualRandom::Seed(7);
        // A fatal failure inside Play returns from Play alone; the macro makes SetUp stop as well.
        // The screen effects and the pylons are added after the whole level's content.
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            Whole()(a_Level);
            AddSampleScreenFx(a_Level);
            AddSamplePylons(a_Level);
        }));
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
    }
    CKArcDemo& Arcs() { return Demos().GetArcDemo(); }
    // Finds a loaded object by the category and class index T declares and its number within that
    // class. The cast gives null for an object of another type, so callers check the result before
    // using it.
    template <class T>
    static T* Instance(uint32_t a_ui32Index) {
        return dynamic_cast<T*>(CKYellowPages::GetLoadingManager()->GetObject(T::kCategory, T::kClassIndex, a_ui32Index));
    }
};

TEST_F(SamplePylons, TheArcPlaysBetweenThePylonTopsAndIsBorrowedAgainWhenItEnds) {
    Run(0.3f);
    ASSERT_TRUE(Arcs().IsBound());
    auto* pArc = dynamic_cast<CKElectricArcNodeFx*>(Arcs().GetArcNode());
    ASSERT_NE(pArc, nullptr) << "the arc pool's node";
    EXPECT_TRUE(pArc->IsOwnedBy(&Arcs()));
    EXPECT_FALSE(pArc->IsIdle());
    EXPECT_NE(pArc->GetArcData(), nullptr);
    // No tolerance here: the arc must hold the very coordinates of the table, while the matrix
    // below, being computed, is allowed a small error.
    EXPECT_EQ(PylonDistance(pArc->m_vStart, PylonTop(0)), 0.0f);
    EXPECT_EQ(PylonDistance(pArc->m_vEnd, PylonTop(1)), 0.0f);
    auto* pNode = dynamic_cast<CNode*>(pArc->m_pNode);
    ASSERT_NE(pNode, nullptr);
    EXPECT_FALSE(pNode->IsFrozen()) << "shown";
    const CMatrix* pMatrix = pNode->GetModellingMatrix();
    EXPECT_LT(PylonDistance(pMatrix->m_Pos, PylonsMiddle()), 1e-4f) << "half way between the tops";
    // The length of the At row shows the stretch: it must equal the distance between the tops for
    // the arc to reach from one to the other.
    EXPECT_NEAR(RowLength(pMatrix->m_At), PylonDistance(PylonTop(0), PylonTop(1)), 1e-3f) << "stretched to them";
    EXPECT_GT(pArc->m_ui8Alpha, 0) << "faded in";
    EXPECT_GT(pNode->m_pFirstRenderable->m_Colour.a, 0);
    // Its life is 1.4 s, give or take 0.4: over by itself, it is borrowed again at once.
    EXPECT_EQ(Arcs().GetArcsStarted(), 1u);
    // With 0.3 s already played this makes 2.3 s, past the longest life of 1.8 s, so a second arc
    // must have started. Lives near the shortest, 1.0 s, leave room for a third, hence "at least
    // 2".
    Run(2.0f);
    EXPECT_GE(Arcs().GetArcsStarted(), 2u);
    EXPECT_EQ(static_cast<CKElectricArcNodeInterface*>(pArc), Arcs().GetArcNode()) << "the pool's one node";
    // In the frame an arc ends it rests; the next borrows it again.
    if (pArc->IsIdle()) Frame(kStep);
    EXPECT_FALSE(pArc->IsIdle());
    EXPECT_EQ(PylonDistance(pArc->m_vEnd, PylonTop(1)), 0.0f);
}

TEST_F(SamplePylons, TheFireBallFollowsTheMarkerRoundThePylons) {
    Run(0.2f);
    CKFireBallNodeFx* pBall = Arcs().GetBallNode();
    ASSERT_NE(pBall, nullptr);
    CSGLeaf* pMarker = Arcs().GetMarker();
    ASSERT_NE(pMarker, nullptr) << "the marker node found at the orbit's start";
    EXPECT_TRUE(pBall->IsOwnedBy(&Arcs()));
    EXPECT_EQ(pBall->m_pFollowNode, pMarker);
    auto* pBallNode = dynamic_cast<CNode*>(pBall->m_pNode);
    ASSERT_NE(pBallNode, nullptr);
    // Two places of the ball, taken a second apart, to show that it travels and does not just sit
    // on the orbit.
    CVector3 seen[2];
    for (int i = 0; i < 2; ++i) {
        Run(1.0f);
        EXPECT_FALSE(pBall->IsIdle());
        EXPECT_FALSE(pBallNode->IsFrozen());
        const CVector3 ball = pBallNode->GetModellingMatrix()->m_Pos;
        const CVector3 marker = pMarker->GetWorldMatrix()->m_Pos;
        EXPECT_LT(PylonDistance(ball, marker), 1e-3f) << "where the marker is";
        // On the marker's way round the pylons.
        const float fX = (ball.x - CKArcDemo::kOrbitCentre[0]) / CKArcDemo::kOrbitRadii[0];
        // The radii hold x and z alone, so z is index 1 there but index 2 in the centre. Divided
        // by its radius, each offset lies on a unit circle: one full x radius from the centre
        // gives 1 + 0 = 1.
        const float fZ = (ball.z - CKArcDemo::kOrbitCentre[2]) / CKArcDemo::kOrbitRadii[1];
        EXPECT_NEAR(fX * fX + fZ * fZ, 1.0f, 1e-3f);
        seen[i] = ball;
    }
    EXPECT_GT(PylonDistance(seen[0], seen[1]), 1.0f) << "it moves";
    EXPECT_EQ(pBall->m_ui8Alpha, 255) << "faded in";
    EXPECT_EQ(pBallNode->m_pFirstRenderable->m_Colour.a, 255);
}

TEST_F(SamplePylons, TheLightningStrikesBetweenThePylonsWhenTheLeaderWalksUpToThemAndTimeSlows) {
    FrameClock frameClock(&m_Timer);
    ASSERT_TRUE(LeaderNamed());
    // The numbers are the objects' places among their class in the level, so they must follow if
    // scenes or blocs are added before them; the check of the bloc's scene below catches a wrong
    // pair.
    auto* pScene = Instance<CKCinematicScene>(2);
    auto* pBloc = Instance<CKLightningCinematicBloc>(0);
    ASSERT_TRUE(pScene && pBloc);
    ASSERT_EQ(pBloc->m_pScene, pScene);
    CKLightningObjectNodeFx* apBolts[kSampleLightningNodes] = {};
    for (uint32_t i = 0; i < kSampleLightningNodes; ++i) {
        apBolts[i] = Instance<CKLightningObjectNodeFx>(i);
        ASSERT_NE(apBolts[i], nullptr);
        ASSERT_NE(apBolts[i]->GetAnimatedNode(), nullptr);
        EXPECT_TRUE(apBolts[i]->IsFree());
    }
    FrameWithSectors(kStep);
    EXPECT_FALSE(pScene->IsPlaying()) << "nobody near the pylons yet";
    // The zone keeps its x bounds at 0 and 3 and its z bounds at 2 and 5; their averages put the
    // leader in its middle, at height 0. Binding a reference to six floats stops the build if the
    // table changes size.
    const float (&zone)[6] = kSamplePylonZone;
    ASSERT_TRUE(PlaceLeader(CVector3{(zone[0] + zone[3]) / 2.0f, 0.0f, (zone[2] + zone[5]) / 2.0f}));
    // The scene may take some frames to notice the leader; ten are allowed, and the loop ends as
    // soon as it plays.
    for (int i = 0; i < 10 && !pScene->IsPlaying(); ++i) FrameWithSectors(kStep);
    ASSERT_TRUE(pScene->IsPlaying()) << "the leader by the pylons plays the scene";

    int iStrikes = 0;
    bool bBetween = false, bSlowed = false;
    CKFxNodeInterface* pLast = nullptr;
    // The frame limit keeps a scene that does not end from hanging the test; the check after the
    // loop then fails instead.
    for (int i = 0; i < 40 && pScene->IsPlaying(); ++i) {
        FrameWithSectors(kStep);
        // Kept once seen, as the time scale may be back to normal by the last frame.
        bSlowed = bSlowed || frameClock.clock.m_fTimeScale < 1.0f;
        for (CKLightningObjectNodeFx* pBolt : apBolts) {
            if (pBolt->IsIdle()) continue;
            EXPECT_TRUE(pBolt->IsOwnedBy(pBloc->OwnerKey())) << "the bloc's strike";
            // A strike is counted when the active bolt differs from the last one seen, so one bolt
            // lasting several frames counts once: A, A, B, A makes 3.
            if (pBolt != pLast) ++iStrikes, pLast = pBolt;
            CAnimatedNode* pNode = pBolt->GetAnimatedNode();
            const CMatrix* pMatrix = pNode->GetModellingMatrix();
            // Overwritten for each active bolt, so it is checked at once below. It starts false,
            // so the check after the loop also proves that at least one bolt was seen.
            bBetween = !pNode->IsFrozen() && PylonDistance(pBolt->m_vPoint1, PylonTop(0)) < 1e-4f &&
                       PylonDistance(pBolt->m_vPoint2, PylonTop(1)) < 1e-4f &&
                       PylonDistance(pMatrix->m_Pos, PylonsMiddle()) < 1e-3f &&
                       std::fabs(RowLength(pMatrix->m_At) - PylonDistance(PylonTop(0), PylonTop(1))) < 1e-3f;
            EXPECT_TRUE(bBetween) << "from one top to the other";
        }
    }
    EXPECT_TRUE(bBetween);
    EXPECT_TRUE(bSlowed) << "the strike slows time";
    EXPECT_GE(iStrikes, 3) << "struck again and again, " << kSampleStrikeSeconds << " s each, for "
                           << kSampleLightningSeconds << " s";
    EXPECT_FALSE(pScene->IsPlaying()) << "the scene ends after the bloc's time";
    // Once the scene is over, every bolt must be free for another owner and its node frozen, so
    // that no lightning stays on screen.
    for (CKLightningObjectNodeFx* pBolt : apBolts) {
        EXPECT_TRUE(pBolt->IsFree()) << "given back";
        EXPECT_TRUE(pBolt->GetAnimatedNode()->IsFrozen());
    }
}

}  // namespace
