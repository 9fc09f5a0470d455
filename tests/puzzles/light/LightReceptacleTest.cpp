// The light receptacle: staying activated, a second ray, no stages, more stages than a
// signed byte counts, and the scripts' refusal of light.
#include <string>

#include "LightFixture.h"

using namespace lighttest;

namespace {

// Plays a receptacle's life under light: a ray finds it, the delay runs, it activates, and then
// the light is blocked, doubled or refused. Set-up loads the shared component, so each test only
// places rays and receptacles and steps frames. Frames are 0.0625 s long, which is exact in
// binary, so the tests can name the very frame in which something happens. Results are read from
// the receptacle's state, its shown nodes and the count of fired lists.
class LightReceptacleTest : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        LoadComponent();
    }
    // Adds a wall across the x axis at the given x, 2 high and 10 wide in z, made of two
    // triangles. The beams along x at height 1 pass through its middle.
    void Block(float a_fX) {
        testdata::GroundSpec spec;
        spec.mesh.vertices = {{a_fX, 0, -5}, {a_fX, 0, 5}, {a_fX, 2, 5}, {a_fX, 2, -5}};
        spec.mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
        ASSERT_NE(m_World.AddGround(spec), nullptr) << LastRecordError();
    }
};

}  // namespace

TEST_F(LightReceptacleTest, StayingActivatedItIgnoresTheRayLeaving) {
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pGoal =
        Receptacle({6, 1, 0}, 2, 1.0f, CKHkLightBase::kTarget | CKHkLightBase::kStaysActivated);
    RunFor(1.25f);
    ASSERT_TRUE(pGoal->IsActivated());
    // The wall stands between the ray at x = 0 and the receptacle at x = 6.
    Block(3.0f);
    RunFor(0.5f);
    EXPECT_EQ(pRay->m_pLitTarget, nullptr);
    EXPECT_TRUE(pGoal->IsActivated());
    EXPECT_EQ(Fired(pGoal->m_OnDeactivated), 0);
    EXPECT_TRUE(Shown(pGoal->m_pLitNode));
    EXPECT_TRUE(Shown(m_Stages[0]));
    EXPECT_TRUE(Shown(m_Stages[1]));
    // Only a placement puts it back.
    pGoal->PlaceFromState();
    // The beam is still blocked, so the receptacle is not lit again after the placement.
    Frame();
    EXPECT_FALSE(pGoal->IsActivated());
    EXPECT_FALSE(Shown(pGoal->m_pLitNode));
}

TEST_F(LightReceptacleTest, ASecondRayOnAnActivatedReceptacleChangesNothing) {
    CKHkLightRay* pFirst = Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pGoal = Receptacle({6, 1, 0}, 0, 0.5f);
    RunFor(0.75f);
    ASSERT_EQ(pGoal->m_pLightingRay, pFirst);
    // This ray comes from z = -6 and meets the same hot spot at a right angle to the first beam.
    CKHkLightRay* pSecond = Ray({6, 1, -6}, {0, 0, 1});
    // Twice the delay, so a second activation would have had time to fire.
    RunFor(1.0f);
    EXPECT_EQ(pSecond->m_pLitTarget, pGoal);
    EXPECT_EQ(pGoal->m_pLightingRay, pFirst);
    EXPECT_EQ(Fired(pGoal->m_OnActivated), 1);
    // The second ray leaving is not the lighting ray leaving.
    pSecond->HandleMessage(CKHkLightBase::MSG_LIGHT_OFF, nullptr);
    Frame();
    EXPECT_TRUE(pGoal->IsActivated());
    EXPECT_EQ(Fired(pGoal->m_OnDeactivated), 0);
    // An arriving message from it is refused.
    pSecond->m_vLightEnd = pGoal->HotSpotPosition();
    EXPECT_EQ(CKHkLightBase::SendContact(pGoal, CKLightContact::ARRIVED, pSecond), 1);
    EXPECT_EQ(pGoal->m_pLightingRay, pFirst);
}

TEST_F(LightReceptacleTest, WithNoStagesItStillActivatesAfterItsDelay) {
    Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pGoal = Receptacle({6, 1, 0}, 0, 1.0f);
    // Sixteen frames. The light arrives during the first, so only 0.9375 s of the delay has
    // passed; the seventeenth frame completes the 1.0 s.
    RunFor(1.0f);
    EXPECT_FALSE(pGoal->IsActivated());
    Frame();
    EXPECT_TRUE(pGoal->IsActivated());
    EXPECT_EQ(Fired(pGoal->m_OnActivated), 1);
}

TEST_F(LightReceptacleTest, MoreThanAHundredAndTwentySevenStagesLightInTurn) {
    Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pGoal = Receptacle({6, 1, 0}, 200, 2.0f);
    Frame();
    ASSERT_EQ(pGoal->m_bLightArriving, 1);
    const float fStart = pGoal->m_fLightStart;
    // With 200 stages over 2.0 s the level is the elapsed time times 100, rounded down: 1.9375 s
    // gives 193.75, so 193. The last two rows lie beyond 127.
    const struct {
        float after;
        int32_t level;
    } cases[] = {{0.5f, 50}, {1.0f, 100}, {1.5f, 150}, {1.9375f, 193}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        while (m_fNow - fStart < c.after) Frame();
        EXPECT_EQ(pGoal->StageLevel(m_fNow), c.level);
        EXPECT_TRUE(Shown(m_Stages[size_t(c.level)]));
        EXPECT_FALSE(Shown(m_Stages[size_t(c.level) + 1]));
        // Stages stay lit once reached, so level 50 means that stages 0 to 50 are shown, 51 in
        // all.
        int iShown = 0;
        for (CNode* pStage : m_Stages) iShown += Shown(pStage);
        EXPECT_EQ(iShown, c.level + 1);
    }
}

TEST_F(LightReceptacleTest, ScriptsMakeItRefuseLightAndAcceptItAgain) {
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pGoal = Receptacle({6, 1, 0}, 0, 0.5f);
    RunFor(0.75f);
    ASSERT_TRUE(pGoal->IsActivated());
    // Sent to the receptacle itself, the message deactivates it at once and fires the list,
    // without a frame in between.
    EXPECT_EQ(pGoal->HandleMessage(CKHkLightBase::MSG_LIGHT_OFF, nullptr), 0);
    EXPECT_FALSE(pGoal->IsActivated());
    EXPECT_EQ(Fired(pGoal->m_OnDeactivated), 1);
    // The ray keeps shining on it, asks again after the delay and is refused, forced and ignored.
    RunFor(2.0f);
    EXPECT_FALSE(pGoal->IsActivated());
    EXPECT_EQ(Fired(pGoal->m_OnActivated), 1);
    // Accepting light again needs no new ray: the one still shining activates it after the delay,
    // which makes the second firing.
    EXPECT_EQ(pGoal->HandleMessage(CKHkLightBase::MSG_LIGHT_ON, nullptr), 0);
    RunFor(1.0f);
    EXPECT_TRUE(pGoal->IsActivated());
    EXPECT_EQ(pGoal->m_pLightingRay, pRay);
    EXPECT_EQ(Fired(pGoal->m_OnActivated), 2);
}
