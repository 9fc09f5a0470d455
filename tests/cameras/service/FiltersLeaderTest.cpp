// What the filters take from the leader through the game manager: the height spring that
// keeps the followed point on its plane during a jump, and the look direction held after a
// cut while the leader keeps running the same way.
#include "BlendFixture.h"
#include "graphics/scene/CSGMovable.h"

namespace blendtest {
namespace {

class FiltersLeader : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        Service().m_pFollowed = &m_Node;
        Service().m_pCurrentCamera = &m_Current;
        // Critically damped.
        m_Current.m_fStiffness = 100.0f;
        m_Current.m_fDamping = 20.0f;
    }
    CVector3 Apply(const CVector3& a_Point) {
        CVector3 point = a_Point;
        Service().ApplyConstraintPlane(0.02f, point);
        return point;
    }
    CSGMovable m_Node;
};

TEST_F(FiltersLeader, JumpKeepsTheFollowedPointOnItsPlaneAndFollowsSideways) {
    CKSrvCamera& s = Service();
    s.m_RawFollowedPoint = {0, 0, 0};
    // The up axis given either way round.
    s.SetConstraintPlane({0, -1, 0});
    EXPECT_TRUE(Near(s.m_PlaneNormal, {0, 1, 0}));
    EXPECT_TRUE(s.m_ui32Flags & CKSrvCamera::kPlaneValid);
    EXPECT_TRUE(s.m_ui32Flags & CKSrvCamera::kHeightSpring);
    EXPECT_TRUE(Near(Apply({1, 2, 0}), {1, 0, 0}));
    EXPECT_TRUE(Near(Apply({2, 3, 1}), {2, 0, 1}));
}

TEST_F(FiltersLeader, FallBelowThePlaneIsFollowedOnTheSpring) {
    CKSrvCamera& s = Service();
    s.SetConstraintPlane({0, 1, 0});
    // Speed -100 x 0.02 = -2, so 0.04 of the metre in the first frame.
    EXPECT_TRUE(Near(Apply({0, -1, 0}), {0, -0.04f, 0}));
    float fLast = -0.04f;
    for (int i = 0; i < 5; ++i) {
        const float fY = Apply({0, -1, 0}).y;
        EXPECT_LT(fY, fLast);
        EXPECT_GT(fY, -1.0f);
        fLast = fY;
    }
}

TEST_F(FiltersLeader, SpringEndsOnTheRealPointOnceTheJumpIsOver) {
    CKSrvCamera& s = Service();
    s.SetConstraintPlane({0, 1, 0});
    Apply({0, 2, 0});
    // The hero lands a metre lower and the jump ends.
    s.m_ui32Flags &= ~CKSrvCamera::kPlaneValid;
    CVector3 point;
    int iFrames = 0;
    do {
        point = Apply({0, -1, 0});
        ++iFrames;
    } while ((s.m_ui32Flags & CKSrvCamera::kHeightSpring) && iFrames < 1000);
    EXPECT_FALSE(s.m_ui32Flags & CKSrvCamera::kHeightSpring);
    EXPECT_TRUE(Near(point, {0, -1, 0}, 0.0f));
    EXPECT_EQ(s.m_HeightSpring.m_fValue, 0.0f);
    EXPECT_GT(iFrames, 5);
    // Without the plane or the spring the point is left alone.
    EXPECT_TRUE(Near(Apply({0, 5, 0}), {0, 5, 0}, 0.0f));
}

TEST_F(FiltersLeader, LeaderAboveThePlaneRaisesItOnTheSpring) {
    CKSrvCamera& s = Service();
    s.SetConstraintPlane({0, 1, 0});
    m_Game.m_pCameraTarget = &m_Node;
    m_Game.m_LeaderPosition = {0, 0.5f, 0};
    const float fY = Apply({0, 2, 0}).y;
    EXPECT_GT(fY, 0.0f);
    EXPECT_LT(fY, 0.5f);
    // A leader the cameras do not follow is not looked at.
    m_Game.m_pCameraTarget = &m_Current;
    s.EndConstraintPlane(false);
    s.m_ui32Flags &= ~CKSrvCamera::kPlaneValid;
    s.m_RawFollowedPoint = {0, 0, 0};
    s.SetConstraintPlane({0, 1, 0});
    EXPECT_TRUE(Near(Apply({0, 2, 0}), {0, 0, 0}));
}

class FiltersHeldDirection : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        CKSrvCamera& s = Service();
        s.m_pFollowed = &m_Node;
        m_Game.m_pCameraTarget = &m_Node;
        m_Game.m_LeaderDirection = {0, 0, 1};
        // A cut that turns the view by a right angle: held up to a fifth of it.
        SetView(&s.m_Output, {0, 0, 0}, {0, 0, 1});
        SetView(&s.m_Desired, {0, 0, 0}, {1, 0, 0});
        s.m_LastLeaderPosition = {0, 0, 0};
        m_Game.m_LeaderPosition = {0, 0, 0.1f};
    }
    CSGMovable m_Node;
};

TEST_F(FiltersHeldDirection, CutHoldsTheDirectionWithAFifthOfItsTurn) {
    Service().StartHeldDirection();
    EXPECT_EQ(Service().m_ui8Held, 1);
    EXPECT_NEAR(Service().m_fHoldThreshold, 0.2f * 1.5707964f, 1e-5f);
    EXPECT_TRUE(Near(Service().m_HeldLeaderDirection, {0, 0, 1}));
}

TEST_F(FiltersHeldDirection, NotHeldWhenSomethingElseSteersTheView) {
    struct Case {
        const char* name;
        bool holder, otherTarget, noLeader, notAllowed;
        uint8_t held;
    } aCases[] = {
        {"an object holds the camera", true, false, false, false, 0},
        {"the view follows another object", false, true, false, false, 0},
        {"no leader", false, false, true, false, 0},
        {"holding not allowed keeps what was", false, false, false, true, 7},
    };
    for (const Case& c : aCases) {
        CKSrvCamera& s = Service();
        s.m_ui8Held = 7;
        s.m_ui32HolderCount = c.holder ? 1 : 0;
        s.m_apHolders[0] = c.holder ? &m_Current : nullptr;
        m_Game.m_pCameraTarget = c.otherTarget ? static_cast<CKObject*>(&m_Current) : &m_Node;
        m_Game.m_bLeader = !c.noLeader;
        s.m_ui8HoldAllowed = c.notAllowed ? 0 : 1;
        s.StartHeldDirection();
        EXPECT_EQ(s.m_ui8Held, c.held) << c.name;
    }
}

TEST_F(FiltersHeldDirection, HoldEndsWhenTheLeaderStopsOrTurns) {
    struct Case {
        const char* name;
        CVector3 leaderPosition;
        float turn;  // radians from the recorded direction
        bool otherTarget;
        uint8_t held;
    } aCases[] = {
        {"running on the same way", {0, 0, 0.1f}, 0.0f, false, 1},
        {"turning less than the threshold", {0, 0, 0.1f}, 0.3f, false, 1},
        {"turning past the threshold", {0, 0, 0.1f}, 0.32f, false, 0},
        {"standing still", {0, 0, 0}, 0.0f, false, 0},
        {"the view follows another object", {0, 0, 0.1f}, 0.0f, true, 0},
    };
    for (const Case& c : aCases) {
        CKSrvCamera& s = Service();
        m_Game.m_pCameraTarget = &m_Node;
        m_Game.m_LeaderDirection = {0, 0, 1};
        s.StartHeldDirection();
        ASSERT_EQ(s.m_ui8Held, 1) << c.name;
        m_Game.m_LeaderPosition = c.leaderPosition;
        m_Game.m_LeaderDirection = {std::sin(c.turn), 0, std::cos(c.turn)};
        if (c.otherTarget) m_Game.m_pCameraTarget = &m_Current;
        s.CheckHeldDirection();
        EXPECT_EQ(s.m_ui8Held, c.held) << c.name;
    }
}

}  // namespace
}  // namespace blendtest
