// What the ground does to a hero (bounce pads, hazards, hurt landings), what the hero's node
// shows (catch-up, lean, slide tilt) and how the camera keeps a framed leader in its view.
#include <cmath>
#include <vector>

#include "HeroLocomotionFixture.h"
#include "support/gameplay/FakeCameraService.h"

namespace herotest::locomotion {

using Hero = CKHkY6HeroBase;

// Records the lives the heroes take.
class LivesGame : public HeroGameManager {
public:
    // The most lives are 5 while the hero has 3, so a hazard that takes every life can be told
    // from one that takes the lives left.
    uint8_t GetMaxLives(uint8_t) override { return m_ui8MaxLives; }
    // The loss is written down and the lives are not lowered. One reaction thus cannot change the
    // lives that a later check starts from.
    void LoseLives(uint8_t a_ui8Count, uint8_t a_ui8Hero, bool a_bShow) override {
        m_Lost.push_back({a_ui8Count, a_ui8Hero, a_bShow});
    }
    struct Loss {
        uint8_t count, hero;
        bool show;
        // Lets the tests compare whole lists of losses at once, so an extra loss fails as well as
        // a wrong or missing one.
        bool operator==(const Loss&) const = default;
    };
    uint8_t m_ui8MaxLives = 5;
    std::vector<Loss> m_Lost;
};

class HeroGroundReactionTest : public LocomotionFixture {
protected:
    void SetUp() override {
        LocomotionFixture::SetUp();
        // A fatal failure in the base set-up leaves that function only, not this one. Without the
        // check the lines below would go on with a level that is not ready.
        if (HasFatalFailure()) return;
        m_Game.m_ui8Lives = m_Lives.m_ui8Lives = 3;
        CKYellowPages::SetGameManager(&m_Lives);
    }
    // The leader on a floor whose further value (its strength) is given, the given ground
    // bits set as the frame's ground attributes would.
    void OnGround(float a_fStrength, std::initializer_list<std::pair<Hero::EFlagWord, uint32_t>> a_Bits) {
        // The floor is flat at height 0 and the hero stands just above it. The bits go on after
        // Stand, so nothing Stand does to the hero can take them away again.
        testdata::GroundSpec floor = Floor(-10, -10, 10, 10, 0);
        floor.furtherValue = a_fStrength;
        Add(floor);
        Stand(Leader(), {0.0f, 0.001f, 0.0f});
        for (auto [word, bit] : a_Bits) Leader().SetFlag(word, bit, true);
    }

    LivesGame m_Lives;
};

TEST_F(HeroGroundReactionTest, ABouncePadPushesTheHeroAlongTheGroundNormalByItsStrength) {
    OnGround(7.0f, {{Hero::HOLD, 25}});
    CKHkY6Hero& hero = Leader();
    // Tilted by hand although the floor is flat, which shows that the push follows the hero's
    // stored normal. The strength of 7 gives 7 x 0.8 = 5.6 upward and 7 x 0.6 = 4.2 along z.
    hero.m_GroundNormal = {0.0f, 0.8f, 0.6f};
    hero.UpdateGroundReaction(Step(0.02f));
    EXPECT_FLOAT_EQ(hero.m_PushVelocity.y, 5.6f);
    EXPECT_FLOAT_EQ(hero.m_PushVelocity.z, 4.2f);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 28)) << "the pushed rule takes over";

    // The first call's push and pushed bit are taken away, or they would look like the work of the
    // second call. The pad's bit 25 is left as it was; the air bit is the change under test.
    hero.m_PushVelocity = {0.0f, 0.0f, 0.0f};
    hero.SetFlag(Hero::HOLD, 28, false);
    hero.SetFlag(Hero::MOTION, 0, true);
    hero.UpdateGroundReaction(Step(0.02f));
    EXPECT_EQ(hero.m_PushVelocity.y, 0.0f) << "in the air the pad does nothing";
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 28));
}

// Hazards cost lives as the ground says; the put-back to the last ground is the placement's,
// which a pinned hero (control bit 2) cannot take: then the hazard costs its lives instead.
TEST_F(HeroGroundReactionTest, HazardsCostLivesByTheirKindAndTheLivesLeft) {
    using Loss = LivesGame::Loss;
    // Hold bit 26 is the plain hazard, bit 27 the deep one, whose cost is the floor's strength.
    // With no one to take over, the plain hazard costs the most lives, 5, and not the 3 left.
    struct Case {
        const char* what;
        std::vector<std::pair<Hero::EFlagWord, uint32_t>> bits;
        // For the deep hazard this is compared with the lives: 2 of 3 is simply taken, while 4 of
        // 3 asks for the put-back. A second touch, marked by extra bit 7, asks for the put-back
        // even at a strength of 2. If the hero is pinned then, it loses the 3 lives it has left,
        // not the 2 of the strength.
        float strength;
        uint8_t lives;
        std::vector<Loss> lost;
        bool extra7;
        bool putBack;
    } const aCases[] = {
        {"hazard, another hero may take over", {{Hero::HOLD, 26}}, 0, 3, {}, false, true},
        {"hazard, no one to take over: every life", {{Hero::HOLD, 26}, {Hero::CONTROL, 1}}, 0, 3, {{5, 0, true}},
         false, true},
        {"hazard without lives left", {{Hero::HOLD, 26}, {Hero::CONTROL, 1}}, 0, 0, {}, false, false},
        {"hazard while status bit 14 protects", {{Hero::HOLD, 26}, {Hero::CONTROL, 1}, {Hero::STATUS, 14}}, 0, 3,
         {}, false, false},
        {"deep hazard costing less than the lives", {{Hero::HOLD, 27}}, 2, 3, {{2, 0, true}}, true, false},
        {"deep hazard costing them all, put back", {{Hero::HOLD, 27}}, 4, 3, {}, true, true},
        {"deep hazard costing them all, pinned", {{Hero::HOLD, 27}, {Hero::CONTROL, 2}}, 4, 3, {{4, 0, true}}, true,
         false},
        {"deep hazard again, put back", {{Hero::HOLD, 27}, {Hero::EXTRA, 7}}, 2, 3, {}, true, true},
        {"deep hazard again, pinned", {{Hero::HOLD, 27}, {Hero::EXTRA, 7}, {Hero::CONTROL, 2}}, 2, 3, {{3, 0, true}},
         true, false},
        {"deep hazard while option bit 2 is set", {{Hero::HOLD, 27}, {Hero::OPTION, 2}}, 2, 3, {}, false, false},
    };
    // Away from the standing place on both x and z, so that a put-back shows on either axis.
    const CVector3 lastGround{-2.0f, 0.001f, 1.0f};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.what);
        CKHkY6Hero& hero = ClearedLeader();
        // The floor gets the row's strength but no bits yet. They follow after the place to go
        // back to is set, so the reaction finds the complete state in one call.
        OnGround(c.strength, {});
        hero.m_FallReference = lastGround;
        for (auto [word, bit] : c.bits) hero.SetFlag(word, bit, true);
        m_Lives.m_ui8Lives = c.lives;
        m_Lives.m_Lost.clear();
        hero.UpdateGroundReaction(Step(0.02f));
        EXPECT_EQ(m_Lives.m_Lost, c.lost);
        // The bounce goes with the loss of lives and not with the put-back. In the second row the
        // hero does both: it loses 5 lives, bounces off and is placed on its last ground.
        EXPECT_EQ(hero.TestFlag(Hero::MOTION, 30), !c.lost.empty()) << "bounced off";
        EXPECT_EQ(hero.TestFlag(Hero::EXTRA, 7), c.extra7);
        EXPECT_EQ(hero.TestFlag(Hero::HOLD, 15), c.putBack) << "placed";
        const CVector3 expected = c.putBack ? lastGround : CVector3{0.0f, 0.001f, 0.0f};
        EXPECT_FLOAT_EQ(hero.m_Position.x, expected.x);
        EXPECT_FLOAT_EQ(hero.m_Position.z, expected.z);
    }
}

TEST_F(HeroGroundReactionTest, ALeaderLandingFromHigherThanTheHurtHeightLosesItsLives) {
    struct Case {
        // The first row meets all the conditions and each later row breaks one of them, so a row
        // that fails points at the condition that is no longer checked.
        const char* what;
        float fall;
        bool selfLed, landed, onGround;
        bool hurt;
    } const aCases[] = {
        {"a long fall", 3.5f, true, true, true, true},
        {"a short fall", 2.5f, true, true, true, false},
        {"not landing this frame", 3.5f, true, false, true, false},
        {"a follower", 3.5f, false, true, true, false},
        {"no ground under it", 3.5f, true, true, false, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.what);
        CKHkY6Hero& hero = ClearedLeader();
        // The last row has to find no floor at all, so it relies on ClearedLeader having taken
        // away the floors of the rows before it.
        if (c.onGround) Add(Floor(-10, -10, 10, 10, 0));
        Stand(hero, {0.0f, 0.001f, 0.0f});
        SetTuning(hero, CKHeroTuning::HURT_LANDING_HEIGHT, 3.0f);
        // The fall is measured from the height of this reference down to the hero. With the hurt
        // height at 3, a fall from 3.5 hurts and one from 2.5 does not, though both land in the
        // same frame.
        hero.m_FallReference = {0.0f, c.fall, 0.0f};
        hero.SetFlag(Hero::MOTION, 2, c.landed);
        // A hero that follows its own number, 0 here, leads itself. The number is set back at the
        // end of the row, because the hero is the group's leader for the other rows.
        hero.m_ui8FollowedHero = c.selfLed ? 0 : 1;
        // Any object will do here, and the hero is the one at hand. A hurt landing lets go of the
        // touched object, while the other rows must leave it as it was.
        hero.m_pTouchedObject = &hero;
        m_Lives.m_Lost.clear();
        hero.UpdateGroundReaction(Step(0.02f));
        EXPECT_EQ(m_Lives.m_Lost.size(), c.hurt ? 1u : 0u);
        EXPECT_EQ(hero.TestFlag(Hero::EXTRA, 13), c.hurt);
        EXPECT_EQ(hero.m_pTouchedObject, c.hurt ? nullptr : &hero);
        hero.m_ui8FollowedHero = 0;
    }
}

TEST_F(HeroGroundReactionTest, BouncingOffAHazardReleasesTheHeroFromItsHolder) {
    KindObject holder;
    CKHkY6Hero& hero = Leader();
    // The holder is told by a message and receives exactly one, so it can let go before the hero
    // bounces away. The test clears the pointer itself at the end, since the holder is local and
    // the hero is not.
    hero.m_pHolder = &holder;
    hero.BounceOffHazard(2, 1);
    ASSERT_EQ(holder.m_Received.size(), 1u);
    EXPECT_EQ(holder.m_Received[0].m_ui16Message, 0x940);
    EXPECT_EQ(m_Lives.m_Lost, (std::vector<LivesGame::Loss>{{2, 0, true}}));
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 30));
    hero.m_pHolder = nullptr;
}

// ---------------------------------------------------------------- the node

class HeroNodeTest : public LocomotionFixture {
protected:
    // A reference into the node of hero 0, so each use reads what the latest UpdateNode has
    // written.
    const CMatrix& Node() { return *m_aNodes[0].GetModellingMatrix(); }
};

TEST_F(HeroNodeTest, TheDrawnHeroCatchesUpWithItsPlaceAtTheCatchUpSpeed) {
    CKHkY6Hero& hero = Leader();
    Stand(hero, {1.0f, 0.0f, 0.0f});
    SetTuning(hero, CKHeroTuning::CATCH_UP_SPEED, 10.0f);
    // The node starts this far from the hero's true place: drawn at 1 - 3 = -2 while the hero is
    // already at 1. Hold bit 19 says that the offset is still being worked off.
    hero.m_CatchUpOffset = {-3.0f, 0.0f, 0.0f};
    hero.SetFlag(Hero::HOLD, 19, true);
    // At speed 10 a frame of 0.1 s takes 1 off the offset, so the node is drawn at -1 with 2 left.
    // The next frame could cover 2.5, more than is left, so it ends exactly at 1, clears the
    // offset and drops the bit.
    hero.UpdateNode(Step(0.1f));
    EXPECT_NEAR(Node().m_Pos.x, -1.0f, 1e-4f);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 19));
    hero.UpdateNode(Step(0.25f));
    EXPECT_FLOAT_EQ(Node().m_Pos.x, 1.0f);
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 19));
    EXPECT_EQ(hero.m_CatchUpOffset.x, 0.0f);

    // Hold bit 30 drops the catch-up at once; hold bit 2 (placed by a holder) leaves the node.
    hero.m_CatchUpOffset = {-3.0f, 0.0f, 0.0f};
    hero.SetFlag(Hero::HOLD, 19, true);
    hero.SetFlag(Hero::HOLD, 30, true);
    hero.UpdateNode(Step(0.1f));
    EXPECT_FLOAT_EQ(Node().m_Pos.x, 1.0f);
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 19));
    hero.SetFlag(Hero::HOLD, 2, true);
    // The hero's place moves on to 7 and the node must stay at 1. Writing the hero's place into it
    // would undo the placement the holder has made.
    hero.m_Position = {7.0f, 0.0f, 0.0f};
    hero.UpdateNode(Step(0.1f));
    EXPECT_FLOAT_EQ(Node().m_Pos.x, 1.0f);
}

TEST_F(HeroNodeTest, TheNodeLeansForwardUphillAndIntoTurnsAtTheLeanRates) {
    CKHkY6Hero& hero = Leader();
    Stand(hero, {0.0f, 0.0f, 0.0f});
    SetWord(hero, 82, 20);  // pitch lean rate, degrees per second
    SetWord(hero, 83, 40);  // roll lean rate
    SetByte(hero, 89, 10);  // maximum pitch lean
    SetByte(hero, 90, 30);  // maximum roll lean
    SetTuning(hero, CKHeroTuning::FULL_LEAN_SPEED, 4.0f);
    hero.m_aui8ConfigFlags[8] = 1;
    hero.m_pSpeedClasses[0].m_aui8Lean[1] = 1;  // uphill
    hero.m_i32SlopeClass = 1;
    // Half of the full lean speed, so the roll can reach half of its maximum: 30 x 2 / 4 = 15. The
    // pitch is not scaled in this way and goes up to its full 10.
    hero.m_fSpeed = 2.0f;
    hero.m_WantedDirection = {0.0f, 0.0f, 1.0f};  // a quarter turn to the left of +x
    // A quarter of a second allows 20 x 0.25 = 5 degrees of pitch and 40 x 0.25 = 10 of roll. Both
    // are still short of their aims, so these two values show the rates.
    hero.UpdateNode(Step(0.25f));
    EXPECT_FLOAT_EQ(hero.m_fPitchLean, 5.0f);
    // A turn wider than a quarter turn a frame at half the full speed: the roll heads for
    // half its maximum.
    EXPECT_FLOAT_EQ(hero.m_fRollLean, 10.0f);
    // A whole second would add 20 and 40 degrees, far more than is missing. Both leans stop at
    // their aims of 10 and 15 instead of passing them.
    hero.UpdateNode(Step(1.0f));
    EXPECT_FLOAT_EQ(hero.m_fPitchLean, 10.0f);
    EXPECT_FLOAT_EQ(hero.m_fRollLean, 15.0f);
    // Leaning forward puts the facing below the horizon and the hero's right side up.
    EXPECT_NEAR(Node().m_At.y, -std::sin(10.0f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_GT(Node().m_Right.y, 0.0f);
    // The roll turns about the facing, so it leaves the facing itself alone. With a pitch of 10
    // degrees that is cos 10 along x and -sin 10 in height, whatever the roll is.
    EXPECT_NEAR(Node().m_At.x, std::cos(10.0f * 3.14159265f / 180.0f), 1e-4f);

    // Standing still: back upright.
    hero.m_fSpeed = 0.0f;
    // One second at 20 and 40 degrees per second is more than the 10 and 15 to undo. The leans
    // therefore end at exactly 0 and do not swing over to the other side.
    hero.UpdateNode(Step(1.0f));
    EXPECT_FLOAT_EQ(hero.m_fPitchLean, 0.0f);
    EXPECT_FLOAT_EQ(hero.m_fRollLean, 0.0f);
    EXPECT_FLOAT_EQ(Node().m_Up.y, 1.0f);
}

TEST_F(HeroNodeTest, WhileSlidingTheNodeStandsOnTheSlopeAndTurnsAfterTheSlideAndTheLeanGoesOnFromThere) {
    CKHkY6Hero& hero = Leader();
    Stand(hero, {0.0f, 0.0f, 0.0f});
    // Sets the node to the hero's facing, +x, before the slide begins. The turn that follows
    // starts from there, so its first half can be checked.
    hero.OrientNode();
    SetTuning(hero, CKHeroTuning::CHASE_TURN_RATE, 90.0f);
    const float s = std::sqrt(0.5f);
    hero.m_GroundNormal = {0.0f, s, s};  // falls toward +z
    hero.SetTiltHold(true);
    // The direction to turn to comes from the sum of the slide's recent moves, here +z, and not
    // from the hero's wanted direction.
    hero.m_SlideHistorySum = {0.0f, 0.0f, 10.0f};
    // At 90 degrees per second, half a second makes 45 degrees of the quarter turn, so the facing
    // has a part along both x and z. The up axis does not wait for the turn: it is on the slope's
    // normal in the first frame.
    hero.UpdateNode(Step(0.5f));
    // The chaser moved pi/4 of the way from +x toward +z.
    EXPECT_NEAR(Node().m_Up.z, s, 1e-5f);
    EXPECT_NEAR(Node().m_Up.y, s, 1e-5f);
    EXPECT_GT(Node().m_At.z, 0.0f);
    EXPECT_GT(Node().m_At.x, 0.0f);
    // Two seconds allow 180 degrees with 45 left, and the turn stops at +z. Laid on the 45 degree
    // slope, that is (0, -s, s), straight down it.
    hero.UpdateNode(Step(2.0f));
    EXPECT_NEAR(Node().m_At.x, 0.0f, 1e-5f);
    EXPECT_NEAR(Node().m_At.z, s, 1e-5f);
    EXPECT_NEAR(Node().m_At.y, -s, 1e-5f) << "facing down the slope";

    // Ending the tilt reads the leans back from how the node stands now: 45 degrees forward and no
    // roll. The ordinary lean can then ease back from there, where a start from 0 would make the
    // hero jump upright.
    hero.SetTiltHold(false);
    EXPECT_FALSE(hero.TestFlag(Hero::STATUS, 9));
    EXPECT_NEAR(hero.m_fPitchLean, 45.0f, 1e-3f);
    EXPECT_NEAR(hero.m_fRollLean, 0.0f, 1e-3f);
}

// ---------------------------------------------------------------- the camera's hold

// A view whose right plane is x = 5 and left plane x = -5.
class FramingCamera : public testdata::FakeCameraService {
public:
    bool HasOverrideTarget() override { return m_bOverride; }
    uint32_t ClassifyPoint(float a_fX, float, float, float) override {
        // Bit n stands for plane n, the same numbers GetPlaneDirection takes: 2 for the right and
        // 3 for the left. The directions given there point out of the view, so a move with a
        // positive part along one of them leads outward.
        return (a_fX > 5.0f ? 1u << 2 : 0u) | (a_fX < -5.0f ? 1u << 3 : 0u);
    }
    void GetPlaneDirection(CVector3* a_pOut, uint32_t a_ui32Plane) override {
        *a_pOut = a_ui32Plane == 2 ? CVector3{1, 0, 0} : a_ui32Plane == 3 ? CVector3{-1, 0, 0} : CVector3{0, 0, 0};
    }
    bool m_bOverride = true;
};

class HeroFramingTest : public LocomotionFixture {
protected:
    void SetUp() override {
        LocomotionFixture::SetUp();
        // The camera is a member of this fixture and goes away with it. The service from before is
        // therefore kept and put back in TearDown, ahead of the base class's own clean-up.
        m_pSaved = CKYellowPages::GetSrvCamera();
        CKYellowPages::SetSrvCamera(&m_Camera);
    }
    void TearDown() override {
        CKYellowPages::SetSrvCamera(m_pSaved);
        LocomotionFixture::TearDown();
    }
    FramingCamera m_Camera;
    CKService* m_pSaved = nullptr;
};

TEST_F(HeroFramingTest, AFramedLeaderNeitherStepsOutOfTheViewNorLeavesTheOthersBehind) {
    struct Case {
        const char* what;
        float leaderX, moveX, otherX;
        bool override, othersPinned, autonomous2;
        float moveAfter;
        bool heldBack;
    } const aCases[] = {
        {"inside", 0, 1, 0, true, false, false, 1, false},
        {"stepping out to the right", 4.5f, 1, 0, true, false, false, 0, true},
        {"stepping back in", 5.5f, -1, 0, true, false, false, -1, false},
        {"no second target framed", 4.5f, 1, 0, false, false, false, 1, false},
        {"leaving another hero behind at the left", 0, 1, -6, true, false, false, 0, true},
        {"walking back toward it", 0, -1, -6, true, false, false, -1, false},
        {"the others are pinned", 4.5f, 1, 0, true, true, false, 1, false},
        {"autonomous mode 2", 4.5f, 1, 0, true, false, true, 1, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.what);
        m_Camera.m_bOverride = c.override;
        // The held-back flag lives in the group and not in the hero, so a row that sets it would
        // otherwise pass it on to the next.
        m_Group.m_ui32GroupFlags = 0;
        CKHkY6Hero& leader = Leader();
        leader.m_Position = {c.leaderX, 0, 0};
        // The part along z runs beside the planes and has to come through unchanged in every row.
        // So the hold takes away the part that leads outward and lets the hero slide along the
        // edge of the view.
        leader.m_Displacement = {c.moveX, 0, 0.5f};
        leader.m_FixedDisplacement = {0, 0, 0};
        leader.m_ui8AutonomousMode = c.autonomous2 ? 2 : 0;
        for (int i = 1; i < kHeroes; ++i) {
            m_aHeroes[i].m_Position = {c.otherX, 0, 0};
            m_aHeroes[i].SetFlag(Hero::CONTROL, 2, c.othersPinned);
        }
        leader.AfterMotionRules(Step(0.02f));
        EXPECT_FLOAT_EQ(leader.m_Displacement.x, c.moveAfter);
        EXPECT_FLOAT_EQ(leader.m_Displacement.z, 0.5f);
        EXPECT_EQ((m_Group.m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_HELD_BACK) != 0, c.heldBack);
    }
    // A follower is never held.
    Follower().m_Position = {4.5f, 0, 0};
    // The same place and move that held the leader back, with the framing camera still on and the
    // others not pinned. Being a follower is the difference.
    Follower().m_Displacement = {1, 0, 0};
    Follower().AfterMotionRules(Step(0.02f));
    EXPECT_EQ(Follower().m_Displacement.x, 1.0f);
}

// ---------------------------------------------------------------- small operations

class HeroLocomotionPartsTest : public LocomotionFixture {};

TEST_F(HeroLocomotionPartsTest, TheSlopeClassComesFromTheAngleBetweenTheFacingAndTheGround) {
    CKHkY6Hero& hero = Leader();
    // The limit in degrees between level and sloping ground for the slope class. The row at 5.7
    // degrees stays under it and gets class 0, although its angle is still stored as measured.
    SetByte(hero, 94, 10);  // slope animation angle
    hero.m_aui8ConfigFlags[4] = 1;
    struct Case {
        CVector3 normal;
        float speed;
        int32_t slope;
        float angle;
    } const aCases[] = {
        {{0, 1, 0}, 2, 0, 0},
        {{-0.5f, std::sqrt(0.75f), 0}, 2, 1, 30},   // the ground rises toward +x
        {{0.5f, std::sqrt(0.75f), 0}, 2, 2, -30},   // falls toward +x
        {{-0.1f, std::sqrt(0.99f), 0}, 2, 0, 5.739f},
        {{0.5f, std::sqrt(0.75f), 0}, 0, 0, 0},     // standing
    };
    for (const auto& c : aCases) {
        Stand(hero, {0, 0, 0});
        hero.m_GroundNormal = c.normal;
        hero.m_fSpeed = c.speed;
        // The angle is how far the ground climbs along the facing, +x. The normal (-0.5, 0.87)
        // leans back against the facing, and the arc sine of 0.5 gives +30, class 1; leaning the
        // other way gives -30, class 2. A standing hero gets 0 and class 0 on any slope.
        hero.ClassifySlope();
        EXPECT_EQ(hero.m_i32SlopeClass, c.slope) << c.angle;
        EXPECT_NEAR(hero.m_fSlopeAngle, c.angle, 1e-2f);
    }
}

TEST_F(HeroLocomotionPartsTest, TheProbeGrowsWithAFallAndWithSpeedOnTheGround) {
    CKHkY6Hero& hero = Leader();
    SetTuning(hero, CKHeroTuning::PROBE_GROWTH_SPEED, 5.0f);
    hero.m_fHeight = 1.6f;
    // The first argument is the height gained or lost, the second the speed. Speed 4 is below the
    // growth speed of 5, so the probe keeps the ground radius of 0.4 and the hero's own height.
    hero.UpdateGroundProbe(0.0f, 4.0f);
    EXPECT_FLOAT_EQ(hero.m_fProbeRadius, 0.4f);
    EXPECT_FLOAT_EQ(hero.m_fProbeHeight, 1.6f);
    // The fall of 0.5 is added to both radius and height, 1.6 + 0.5 = 2.1, while the speed widens
    // the radius alone. The probe has to reach ground that the hero would otherwise pass between
    // two frames.
    hero.UpdateGroundProbe(-0.5f, 10.0f);
    EXPECT_FLOAT_EQ(hero.m_fProbeRadius, 0.4f + 0.5f + 0.4f);  // (10 - 5) / 5 x the ground radius
    EXPECT_FLOAT_EQ(hero.m_fProbeHeight, 2.1f);
    hero.SetFlag(Hero::MOTION, 0, true);
    hero.UpdateGroundProbe(0.2f, 10.0f);
    EXPECT_FLOAT_EQ(hero.m_fProbeRadius, 0.4f) << "no growth with speed in the air, none rising";
}

TEST_F(HeroLocomotionPartsTest, StoppingKeepsTheFacingForTheStoredMoveAndProjectionFollowsTheGround) {
    CKHkY6Hero& hero = Leader();
    Stand(hero, {0, 0, 0});
    SetWord(hero, 85, 270);
    hero.m_fSpeed = 3.0f;
    hero.m_fVerticalSpeed = -2.0f;
    // The stored move gets the facing as its wanted direction as well, with no acceleration. A
    // hero that goes on from it stands still and keeps looking the same way.
    hero.StopMotion();
    EXPECT_EQ(hero.m_fSpeed, 0.0f);
    EXPECT_EQ(hero.m_fVerticalSpeed, 0.0f);
    EXPECT_EQ(hero.m_StoredMove.m_FacingDirection.x, 1.0f);
    EXPECT_EQ(hero.m_StoredMove.m_WantedDirection.x, 1.0f);
    EXPECT_EQ(hero.m_StoredMove.m_fTurnRate, 270.0f);
    EXPECT_EQ(hero.m_StoredMove.m_fAcceleration, 0.0f);
    EXPECT_EQ(hero.m_StoredMove.m_ui8GroundProjection, 1);

    CVector3 out;
    // The part along the normal is taken out: (1, 0) becomes (0.64, 0.48), which is 0.8 long.
    // Scaled back to the asked 5 this is (4, 3), so walking uphill does not cost speed.
    CKHkY6Hero::ProjectOnGround({1, 0, 0}, {-0.6f, 0.8f, 0}, 5.0f, &out);
    EXPECT_NEAR(out.x, 4.0f, 1e-5f);
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    // Nothing is left of a direction that runs along the normal, and a vector of length 0 cannot
    // be scaled to 5. The result is no move at all.
    CKHkY6Hero::ProjectOnGround({0, 1, 0}, {0, 1, 0}, 5.0f, &out);
    EXPECT_EQ(out.y, 0.0f) << "straight into the ground: no move";
}

TEST_F(HeroLocomotionPartsTest, TheAirAndLandingBitsGoTogether) {
    CKHkY6Hero& hero = Leader();
    Stand(hero, {0, 0, 0});
    // Set beforehand so that the jump has a landing bit to clear. A hero cannot be in the air and
    // landing at the same time, and each setter keeps the other's bits in step.
    hero.SetFlag(Hero::MOTION, 2, true);
    hero.SetJumpStarted(true);
    EXPECT_TRUE(hero.IsAirborne());
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 1));
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 2));
    hero.m_ui8JumpIndex = 1;
    hero.SetMotionBit9(true);
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 9));
    hero.SetFlag(Hero::EXTRA, 10, true);
    hero.SetLanded(true);
    ExpectLanded(hero);
    hero.SetAirborne(true);
    EXPECT_TRUE(hero.IsAirborne());
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 2));
    // 0 is the number of a real jump, so it cannot stand for having none. Leaving the air has to
    // write kNone, or the hero would seem to be still in its first jump.
    hero.m_ui8JumpIndex = 0;
    hero.SetAirborne(false);
    EXPECT_EQ(hero.m_ui8JumpIndex, Hero::kNone);
    hero.SetFlag(Hero::MOTION, 2, true);
    hero.SetLanded(false);
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 2));
}

TEST_F(HeroLocomotionPartsTest, AHotSpotlessRegroundTakesTheGivenPlaceAndForgetsThePush) {
    CKHkY6Hero& hero = Leader();
    // The direction points mostly upward and is 5.4 long. Its height is dropped and the rest
    // brought to length 1, so (0, 5, -2) becomes a facing of (0, 0, -1).
    const CVector3 position{2.0f, 3.0f, 4.0f}, direction{0.0f, 5.0f, -2.0f};
    hero.m_aPushOuts[0] = {1, 1, 1};
    hero.m_FallReference = {9, 9, 9};
    hero.RegroundFromHotSpot(&position, &direction);
    EXPECT_EQ(hero.m_Position.y, 3.0f);
    EXPECT_EQ(hero.m_Facing.z, -1.0f);
    EXPECT_EQ(hero.m_WantedDirection.z, -1.0f);
    EXPECT_EQ(hero.m_aPushOuts[0].x, 0.0f);
    // Only the height of the fall reference is taken over, and x keeps its 9. A fall is then
    // measured from the new place, so the change of height made by the placement does not count as
    // one.
    EXPECT_EQ(hero.m_FallReference.y, 3.0f);
    EXPECT_EQ(hero.m_FallReference.x, 9.0f);
}

}  // namespace herotest::locomotion
