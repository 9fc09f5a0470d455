// The hero's locomotion step by step: the move request's integration in sub-steps and its
// turn before running, the jump chain, the ground probe's answers over real grounds, the
// wall sweep's codes and moving ground.
#include <cmath>

#include "HeroLocomotionFixture.h"
#include "collision/grounds/CDynamicGround.h"
#include "support/gameplay/FakeCameraService.h"

namespace herotest::locomotion {

using Hero = CKHkY6HeroBase;

class HeroMoveTest : public LocomotionFixture {
protected:
    // A straight run along +x on flat ground.
    static CKHeroMoveRequest Run(float a_fTarget, float a_fAcceleration) {
        CKHeroMoveRequest request;
        request.m_FacingDirection = request.m_WantedDirection = {1.0f, 0.0f, 0.0f};
        request.m_fTargetSpeed = a_fTarget;
        request.m_fAcceleration = a_fAcceleration;
        request.m_ui8GroundProjection = 1;
        return request;
    }
};

// Speed rises before it moves the hero in each sub-step of at most 1/45 s: a frame of
// 2/45 s from rest at 45 units/s² goes 1/45 + 2/45, not (2/45)² × 45 × 2.
TEST_F(HeroMoveTest, TheRunIsIntegratedInSubStepsOfAtMostOneFortyFifthOfASecond) {
    struct Case {
        float dt, travel, speed;
    } const aCases[] = {
        {1.0f / 45.0f, 1.0f / 45.0f, 1.0f},
        {2.0f / 45.0f, 3.0f / 45.0f, 2.0f},
        {1.0f / 30.0f, 1.0f / 45.0f + 1.5f / 90.0f, 1.5f},  // 1/45 then 1/90
        {0.1f, 10.0f / 45.0f + 4.5f / 90.0f, 4.5f},          // four of 1/45, one of 1/90
    };
    CKHkY6Hero& hero = Leader();
    for (const Case& c : aCases) {
        Stand(hero, {0.0f, 0.0f, 0.0f});
        CVector3 displacement{0.0f, 0.0f, 0.0f};
        hero.ApplyMoveRequest(Step(c.dt), Run(100.0f, 45.0f), &displacement);
        EXPECT_NEAR(displacement.x, c.travel, 1e-5f) << c.dt;
        EXPECT_NEAR(hero.m_fSpeed, c.speed, 1e-4f) << c.dt;
        EXPECT_EQ(displacement.y, 0.0f);
    }
}

// Run up for a third of a second, jump and fall for a second: whatever the frame rate,
// the hero ends no further from the exact path than a 45 Hz integration does (23 cm up
// and down, 7 cm along, over 7 m and a 4 m drop): no step is longer than 1/45 s.
TEST_F(HeroMoveTest, TheSameMovesEndInTheSamePlaceAtThirtySixtyAndOneHundredFortyFourFramesPerSecond) {
    const auto simulate = [&](int a_iFps) {
        CKHkY6Hero& hero = Leader();
        Stand(hero, {0.0f, 0.0f, 0.0f});
        CVector3 position{0.0f, 0.0f, 0.0f};
        const float fDt = 1.0f / float(a_iFps);
        for (int i = 0; i < a_iFps * 4 / 3; ++i) {
            if (i == a_iFps / 3) {
                hero.SetFlag(Hero::MOTION, 0, true);
                hero.m_fVerticalSpeed = 6.0f;
            }
            CKHeroMoveRequest request = Run(6.0f, 18.0f);
            request.m_fVerticalRate = -20.0f;
            request.m_fVerticalTarget = -30.0f;
            request.m_ui8GroundProjection = hero.IsAirborne() ? 0 : 1;
            CVector3 displacement{0.0f, 0.0f, 0.0f};
            hero.ApplyMoveRequest(Step(fDt), request, &displacement);
            position = {position.x + displacement.x, position.y + displacement.y, position.z + displacement.z};
        }
        return position;
    };
    // 1 m of run-up and 6 m/s for a second; 6 x 1 - 10 x 1 after the jump.
    const CVector3 exact{7.0f, -4.0f, 0.0f};
    const CVector3 at45 = simulate(45);
    EXPECT_NEAR(at45.x, exact.x, 0.07f);
    EXPECT_NEAR(at45.y, exact.y, 0.23f);
    for (int iFps : {30, 60, 144}) {
        const CVector3 p = simulate(iFps);
        EXPECT_LE(std::fabs(p.x - exact.x), std::fabs(at45.x - exact.x) + 1e-3f) << iFps << " fps";
        EXPECT_LE(std::fabs(p.y - exact.y), std::fabs(at45.y - exact.y) + 1e-3f) << iFps << " fps";
        EXPECT_EQ(p.z, 0.0f);
    }
}

// Configuration flag 3: facing a quarter turn or more away from where it wants to go, the
// hero brakes instead of running; nearer, it speeds up faster the straighter it faces.
TEST_F(HeroMoveTest, TheHeroTurnsBeforeItRunsWhenItFacesAQuarterTurnAwayOrMore) {
    struct Case {
        float degrees;     // from the facing (+x) to the wanted direction
        uint8_t flag;      // turn before running
        bool motionBit7;   // the turn is the rule's own (dash, recoil)
        float speed;       // after 0.02 s from 2 units/s, target 10, 50 units/s²
    } const aCases[] = {
        {0.0f, 1, false, 2.0f + 2.0f * 50.0f * 0.02f},           // straight: a = pi, factor 2
        {60.0f, 1, false, 2.0f + 4.0f / 3.0f * 50.0f * 0.02f},   // a = 2/3 pi
        {90.0f, 1, false, 2.0f - 50.0f * 0.02f},                 // a quarter turn: brake
        {180.0f, 1, false, 2.0f - 50.0f * 0.02f},
        {270.0f, 1, false, 2.0f - 50.0f * 0.02f},
        {300.0f, 1, false, 2.0f + 4.0f / 3.0f * 50.0f * 0.02f},  // the other way round
        {180.0f, 0, false, 2.0f + 50.0f * 0.02f},
        {180.0f, 1, true, 2.0f + 50.0f * 0.02f},
    };
    CKHkY6Hero& hero = Leader();
    for (const Case& c : aCases) {
        Stand(hero, {0.0f, 0.0f, 0.0f});
        hero.m_fSpeed = 2.0f;
        hero.m_aui8ConfigFlags[3] = c.flag;
        hero.SetFlag(Hero::MOTION, 7, c.motionBit7);
        CKHeroMoveRequest request = Run(10.0f, 50.0f);
        const float fRadians = c.degrees * 3.14159265f / 180.0f;
        request.m_WantedDirection = {std::cos(fRadians), 0.0f, std::sin(fRadians)};
        CVector3 displacement{0.0f, 0.0f, 0.0f};
        hero.ApplyMoveRequest(Step(0.02f), request, &displacement);
        EXPECT_NEAR(hero.m_fSpeed, c.speed, 1e-4f) << c.degrees << " degrees, flag " << int(c.flag);
    }
}

TEST_F(HeroMoveTest, TheHeadingTurnsTheShortWayAtTheTurnRateAndTheTravelKeepsTheOldFacing) {
    CKHkY6Hero& hero = Leader();
    Stand(hero, {0.0f, 0.0f, 0.0f});
    hero.m_fSpeed = 3.0f;
    CKHeroMoveRequest request = Run(3.0f, 0.0f);
    request.m_WantedDirection = {0.0f, 0.0f, -1.0f};  // heading 3/2 pi: a quarter turn clockwise
    request.m_fTurnRate = 90.0f;
    CVector3 displacement{0.0f, 0.0f, 0.0f};
    hero.ApplyMoveRequest(Step(0.5f), request, &displacement);
    EXPECT_NEAR(hero.m_fHeading, 2.0f * 3.14159265f - 0.25f * 3.14159265f, 1e-4f);
    EXPECT_NEAR(hero.m_Facing.z, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(displacement.x, 1.5f, 1e-4f);
    EXPECT_NEAR(displacement.z, 0.0f, 1e-6f);
}

TEST_F(HeroMoveTest, AFollowerNearItsTargetStopsOnItAlongItsWantedDirection) {
    CKHkY6Hero& hero = Follower();
    Tune(hero);
    Stand(hero, {0.0f, 0.0f, 0.0f});
    SetTuning(hero, CKHeroTuning::FOLLOW_STOP_UNSEEN, 1.0f);
    SetTuning(hero, CKHeroTuning::FOLLOW_STOP_SEEN, 1.0f);
    hero.m_aui8ConfigFlags[1] = 1;  // walking
    hero.m_fSpeed = 5.0f;
    hero.m_fWantedSpeed = 5.0f;
    hero.m_WantedDirection = {0.0f, 0.0f, 1.0f};
    hero.m_FollowTarget = {0.0f, 0.0f, 0.25f};
    hero.m_ui32FollowState = 1u << 1;
    CKHeroMoveRequest request;
    hero.BuildMoveRequest(&request);
    EXPECT_FLOAT_EQ(request.m_fDistanceLimit, 0.25f);
    EXPECT_EQ(request.m_ui8UseWantedDirection, 1);
    EXPECT_EQ(request.m_fTargetSpeed, 5.0f);
    EXPECT_FLOAT_EQ(request.m_fAcceleration, 12.0f);
    EXPECT_EQ(request.m_ui8GroundProjection, 1);
    CVector3 displacement{0.0f, 0.0f, 0.0f};
    hero.ApplyMoveRequest(Step(0.1f), request, &displacement);
    EXPECT_NEAR(displacement.z, 0.25f, 1e-5f);
    EXPECT_NEAR(displacement.x, 0.0f, 1e-6f);

    hero.m_ui32FollowState |= 1u << 7;  // the last leg: no stop short of the goal
    hero.BuildMoveRequest(&request);
    EXPECT_EQ(request.m_fDistanceLimit, 0.0f);
    hero.SetFlag(Hero::STATUS, 26, true);  // just jumped: no wanted move
    hero.BuildMoveRequest(&request);
    EXPECT_EQ(request.m_fTargetSpeed, 0.0f);
    EXPECT_EQ(request.m_WantedDirection.x, hero.m_Facing.x);
}

// ---------------------------------------------------------------- jumps

class HeroJumpTest : public LocomotionFixture {};

TEST_F(HeroJumpTest, JumpsFollowTheChainAndAPressWithinTheLateWindowAfterWalkingOffIsTheFirstJump) {
    Add(Floor(-10, -10, 10, 10, 0));
    CKHkY6Hero& hero = Leader();
    // Story heroes have two jumps: 6 then 4.5 units/s up.
    struct Press {
        const char* what;
        bool forced;
        float after;        // seconds since the previous press
        uint8_t jump;       // jump index afterwards
        float vertical;     // vertical speed afterwards
        bool jumpStarted;   // motion bit 1
    };
    const Press aWalkOff[] = {
        {"walks off the edge", false, 0.0f, 0, 0.0f, false},
        {"presses within the late window", true, 0.1f, 0, 6.0f, true},
        {"presses again: double jump", true, 0.1f, 1, 4.5f, true},
        {"no third jump", true, 0.1f, 1, 4.5f, false},
    };
    const Press aLate[] = {
        {"walks off the edge", false, 0.0f, 0, 0.0f, false},
        {"presses after the late window", true, 0.3f, 1, 4.5f, true},
    };
    const Press aFromGround[] = {
        {"jumps from the ground", true, 0.0f, 0, 6.0f, true},
        {"double jump at once", true, 0.05f, 1, 4.5f, true},
    };
    for (const auto& presses : {std::vector<Press>(std::begin(aWalkOff), std::end(aWalkOff)),
                                std::vector<Press>(std::begin(aLate), std::end(aLate)),
                                std::vector<Press>(std::begin(aFromGround), std::end(aFromGround))}) {
        Stand(hero, {0.0f, 0.001f, 0.0f});
        hero.m_PreviousPosition = {-0.5f, 0.001f, 0.0f};
        for (const Press& press : presses) {
            CKTimer* pFrame = Step(press.after);
            hero.SetFlag(Hero::MOTION, 1, false);
            hero.TryJump(pFrame, press.forced);
            EXPECT_TRUE(hero.IsAirborne()) << press.what;
            EXPECT_EQ(hero.m_ui8JumpIndex, press.jump) << press.what;
            EXPECT_EQ(hero.m_fVerticalSpeed, press.vertical) << press.what;
            EXPECT_EQ(hero.TestFlag(Hero::MOTION, 1), press.jumpStarted) << press.what;
        }
        EXPECT_EQ(hero.m_FallReference.x, -0.5f) << "where the hero left the ground";
    }
}

TEST_F(HeroJumpTest, NoJumpWithoutTheJumpingFlagWhileBlockedOrUnderALowCeiling) {
    Add(Floor(-10, -10, 10, 10, 0));
    CKHkY6Hero& hero = Leader();
    struct Case {
        const char* what;
        void (*set)(CKHkY6Hero&);
    } const aCases[] = {
        {"jumping off", [](CKHkY6Hero& h) { h.m_aui8ConfigFlags[2] = 0; }},
        {"motion bit 9", [](CKHkY6Hero& h) { h.SetFlag(Hero::MOTION, 9, true); }},
        {"motion bit 11", [](CKHkY6Hero& h) { h.SetFlag(Hero::MOTION, 11, true); }},
        {"option bit 1", [](CKHkY6Hero& h) { h.SetFlag(Hero::OPTION, 1, true); }},
        {"a disabled chain", [](CKHkY6Hero& h) { h.m_pJumpChain[0].m_ui8EnabledCopy = h.m_pJumpChain[1].m_ui8EnabledCopy = 0; }},
    };
    for (const Case& c : aCases) {
        Stand(hero, {0.0f, 0.001f, 0.0f});
        c.set(hero);
        hero.TryJump(Step(0.1f), true);
        EXPECT_FALSE(hero.IsAirborne()) << c.what;
        EXPECT_EQ(hero.m_fVerticalSpeed, 0.0f) << c.what;
        Tune(hero);
        hero.m_aui32Flags[Hero::MOTION] = hero.m_aui32Flags[Hero::OPTION] = 0;
        hero.m_pJumpChain[0].m_ui8EnabledCopy = hero.m_pJumpChain[1].m_ui8EnabledCopy = 1;
    }
    // The first record switched off: the chain starts at the second.
    hero.m_pJumpChain[0].m_ui8EnabledCopy = 0;
    Stand(hero, {0.0f, 0.001f, 0.0f});
    hero.TryJump(Step(0.1f), true);
    EXPECT_EQ(hero.m_ui8JumpIndex, 1);
    hero.m_pJumpChain[0].m_ui8EnabledCopy = 1;

    // A ground within the jump probe's height above the leader: seen from above, it is not
    // the ground the hero stands on.
    Add(Floor(-1, -1, 1, 1, 0.8f));
    hero.m_fProbeHeight = 0.5f;  // the low ground is no step for the hero's own probe
    Stand(hero, {0.0f, 0.001f, 0.0f});
    ASSERT_EQ(hero.m_GroundContact1.m_pGround, m_World.m_Grounds[0]);
    hero.TryJump(Step(0.1f), true);
    EXPECT_FALSE(hero.IsAirborne());
    Stand(hero, {3.0f, 0.001f, 0.0f});
    hero.TryJump(Step(0.1f), true);
    EXPECT_TRUE(hero.IsAirborne()) << "beside the low ceiling the jump goes";
}

TEST_F(HeroJumpTest, LandingEndsTheJumpAndTheCameraHearsTheLeaderJumpAndLand) {
    testdata::FakeCameraService camera;
    CKService* pSaved = CKYellowPages::GetSrvCamera();
    CKYellowPages::SetSrvCamera(&camera);
    CKHkY6Hero& hero = Leader();
    Stand(hero, {0.0f, 0.0f, 0.0f});
    camera.m_ui32Flags = 0x3;
    hero.TryJump(Step(0.1f), true);
    hero.SetFlag(Hero::MOTION, 9, true);
    hero.SetFlag(Hero::EXTRA, 10, true);
    hero.Land();
    ExpectLanded(hero);
    EXPECT_EQ(camera.m_ui32Flags, 0x2u) << "the landing releases the camera's height plane";
    hero.SetMotionBit9(true);
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 9)) << "refused on the ground";
    // A follower leaves the camera alone.
    camera.m_ui32Flags = 0x3;
    Follower().SetFlag(Hero::MOTION, 0, true);
    Follower().Land();
    EXPECT_EQ(camera.m_ui32Flags, 0x3u);
    CKYellowPages::SetSrvCamera(pSaved);
}

// ---------------------------------------------------------------- the ground probe

class HeroGroundProbeTest : public LocomotionFixture {};

// A hero that passes through grounds with surface bit 5.
class PassingHero : public CKHkY6Hero {
public:
    uint32_t GetPassThroughFlags() override { return 1u << 5; }
};

// Each case lays its grounds, puts the leader somewhere and settles it on a target.
TEST_F(HeroGroundProbeTest, TheProbeAnswersEachGroundStateAsItsTableSays) {
    // An upper floor (y 2, x below 0) whose border at x = 0 has a face hanging 2 down to
    // the lower floor (y 0, x above 0).
    testdata::GroundSpec upper = Floor(-10, -5, 0, 5, 2);
    upper.heightWalls = {{X1Z0, X1Z1, -2, -2}};
    const testdata::GroundSpec lower = Floor(0, -5, 10, 5, 0);
    testdata::GroundSpec noLanding = Floor(-10, -5, 10, 5, 0);
    noLanding.mesh.extra = 0x08;
    const testdata::GroundSpec west = Floor(-10, -5, 0, 5, 0), east = lower;
    struct Case {
        const char* what;
        std::vector<testdata::GroundSpec> grounds;
        CVector3 from, target;
        bool airborne;
        std::array<uint8_t, 3> config;  // flags 2 (jumping), 16 (ledge grab), 20 (ledge climb)
        CVector3 end;
        bool airborneAfter, landed;
        bool status10, status1;
        float speed;  // from 4
        bool motion10 = false;  // the hero keeps to its ground
    } const aCases[] = {
        {"walks on", {lower}, {1, 0.001f, 0}, {1.2f, 0.001f, 0}, false, {1, 0, 0}, {1.2f, 0.001f, 0}, false, false,
         false, false, 4},
        {"state 0 within the probe radius: down onto the ground", {lower}, {1, 0.3f, 0}, {1.2f, 0.3f, 0}, false,
         {1, 0, 0}, {1.2f, 0.001f, 0}, false, false, false, false, 4},
        {"state 1: up onto a low step", {lower}, {1, 0.001f, 0}, {1.2f, -0.2f, 0}, false, {1, 0, 0},
         {1.2f, 0.001f, 0}, false, false, false, false, 4},
        {"state 1 in the air: lands", {lower}, {1, 0.2f, 0}, {1, -0.1f, 0}, true, {1, 0, 0}, {1, 0.001f, 0}, false,
         true, false, false, 4},
        {"state 1 on a no-landing ground: stays in the air", {noLanding}, {1, 0.2f, 0}, {1, -0.1f, 0}, true,
         {1, 0, 0}, {1, -0.1f, 0}, true, false, false, false, 4},
        {"state 0 in the air: falls on", {lower}, {1, 1.0f, 0}, {1, 0.9f, 0}, true, {1, 0, 0}, {1, 0.9f, 0}, true,
         false, false, false, 4},
        {"edge: walks off", {upper, lower}, {-0.1f, 2.001f, 0}, {0.2f, 2.001f, 0}, false, {1, 0, 0},
         {0.2f, 2.001f, 0}, true, false, false, false, 4},
        {"edge without jumping: stops at it", {upper, lower}, {-0.1f, 2.001f, 0}, {0.2f, 2.001f, 0}, false,
         {0, 0, 0}, {-0.1f, 2.001f, 0}, false, false, false, false, 0},
        {"edge with a ledge to grab: wall step", {upper, lower}, {-0.1f, 2.001f, 0}, {0.2f, 2.001f, 0}, false,
         {1, 1, 0}, {-0.01f, 2.001f, 0}, false, false, true, false, 4},
        {"edge with a deep drop to climb from: wall step", {upper, lower}, {-0.1f, 2.001f, 0}, {0.2f, 2.001f, 0},
         false, {1, 0, 1}, {-0.01f, 2.001f, 0}, false, false, true, true, 0},
        {"state 3: no ground", {lower}, {1, 0.001f, 0}, {30, 0.001f, 0}, false, {1, 0, 0}, {1, 0.001f, 0}, false,
         false, false, false, 0},
        {"motion bit 10: kept off another ground", {west, east}, {-0.1f, 0.001f, 0}, {0.2f, 0.001f, 0}, false,
         {1, 0, 0}, {-0.1f, 0.001f, 0}, false, false, false, false, 0, true},
        {"without motion bit 10: onto the other ground", {west, east}, {-0.1f, 0.001f, 0}, {0.2f, 0.001f, 0}, false,
         {1, 0, 0}, {0.2f, 0.001f, 0}, false, false, false, false, 4},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.what);
        m_World.Close();
        m_World.Open();
        for (const testdata::GroundSpec& spec : c.grounds) Add(spec);
        CKHkY6Hero& hero = Leader();
        Tune(hero);
        hero.m_aui8ConfigFlags[2] = c.config[0];
        hero.m_aui8ConfigFlags[16] = c.config[1];
        hero.m_aui8ConfigFlags[20] = c.config[2];
        hero.m_aui32Flags[Hero::STATUS] = hero.m_aui32Flags[Hero::MOTION] = 0;
        Stand(hero, c.from, c.airborne);
        hero.SetFlag(Hero::MOTION, 10, c.motion10);
        hero.m_fSpeed = 4.0f;
        hero.SettleOnGround(Step(0.05f), c.target);
        EXPECT_NEAR(hero.m_Position.x, c.end.x, 1e-4f);
        EXPECT_NEAR(hero.m_Position.y, c.end.y, 1e-4f);
        EXPECT_NEAR(hero.m_Position.z, c.end.z, 1e-4f);
        EXPECT_EQ(hero.m_PreviousPosition.x, c.from.x);
        EXPECT_EQ(hero.IsAirborne(), c.airborneAfter);
        EXPECT_EQ(hero.TestFlag(Hero::MOTION, 2), c.landed);
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 10), c.status10);
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 1), c.status1);
        EXPECT_EQ(hero.m_fSpeed, c.speed);
        if (c.status10) {
            EXPECT_NEAR(hero.m_WallNormal.x, -1.0f, 1e-5f) << "the recoil pushes back onto the ledge";
        }
    }
}

TEST_F(HeroGroundProbeTest, WalkingOffAnEdgeKeepsTheFirstJumpAndNoLift) {
    testdata::GroundSpec upper = Floor(-10, -5, 0, 5, 2);
    Add(upper);
    Add(Floor(0, -5, 10, 5, 0));
    CKHkY6Hero& hero = Leader();
    Stand(hero, {-0.1f, 2.001f, 0});
    hero.m_fVerticalSpeed = -1.0f;
    hero.SettleOnGround(Step(0.05f), {0.2f, 2.001f, 0});
    EXPECT_TRUE(hero.IsAirborne());
    EXPECT_EQ(hero.m_ui8JumpIndex, 0);
    EXPECT_EQ(hero.m_fVerticalSpeed, 0.0f);
    EXPECT_EQ(hero.m_fJumpStartTime, m_fNow);
    EXPECT_EQ(hero.m_FallReference.x, -0.1f);
    EXPECT_EQ(hero.m_GroundContact1.m_pGround, m_World.m_Grounds[1]) << "the lower floor is under it now";
}

// The reset forgets every ground it knew and looks up the one under the placement, so the
// first frame starts on it.
TEST_F(HeroGroundProbeTest, AHeroPlacedFromItsStateStartsOnTheGroundUnderIt) {
    CGround* pFloor = Add(Floor(-5, -5, 5, 5, 0));
    CGround* pOther = Add(Floor(20, -5, 30, 5, 0));
    ASSERT_TRUE(pFloor && pOther);
    CKHkY6Hero& hero = Leader();
    for (CKGroundContact* pContact : {&hero.m_GroundContact0, &hero.m_GroundContact1, &hero.m_GroundContact2,
                                      &hero.m_aPathGroundContacts[0], &hero.m_aPathGroundContacts[1]}) {
        pContact->m_pGround = pOther;
        pContact->m_i32State = CKGroundContact::STATE_SNAP;
    }
    hero.PlaceFromState();
    ASSERT_EQ(hero.m_Position.x, 0.0f);
    EXPECT_EQ(hero.m_GroundContact1.m_pGround, pFloor);
    EXPECT_EQ(hero.m_GroundContact1.m_i32State, CKGroundContact::STATE_ON_OR_ABOVE);
    EXPECT_EQ(hero.m_GroundContact2.m_pGround, pFloor) << "the previous ground is the same";
    for (const CKGroundContact* pContact :
         {&hero.m_GroundContact0, &hero.m_aPathGroundContacts[0], &hero.m_aPathGroundContacts[1]}) {
        EXPECT_EQ(pContact->m_pGround, nullptr);
        EXPECT_EQ(pContact->m_i32State, CKGroundContact::STATE_NO_GROUND);
    }

    // Placed where nothing is under it: no ground, not the one it knew.
    hero.m_StartPlacement.m_afPosition[0] = 50.0f;
    hero.PlaceFromState();
    EXPECT_EQ(hero.m_GroundContact1.m_pGround, nullptr);
    EXPECT_EQ(hero.m_GroundContact1.m_i32State, CKGroundContact::STATE_NO_GROUND);
    EXPECT_EQ(hero.m_GroundContact2.m_i32State, CKGroundContact::STATE_NO_GROUND);
}

TEST_F(HeroGroundProbeTest, AFastFallOntoAGroundLandsOnItAndAHeadUnderACeilingIsPushedDown) {
    Add(Floor(-10, -5, 10, 5, 0));
    CKHkY6Hero& hero = Leader();
    // Falling 0.6 in one frame onto the floor: the probe point ends inside it.
    Stand(hero, {1.0f, 0.3f, 0.0f}, true);
    hero.m_fVerticalSpeed = -12.0f;
    hero.SettleOnGround(Step(0.05f), {1.0f, -0.5f, 0.0f});
    EXPECT_FALSE(hero.IsAirborne());
    EXPECT_NEAR(hero.m_Position.y, 0.001f, 1e-5f);

    // Jumping up into a ceiling at 2.5: the head stays 0.01 under it, the rise ends.
    Add(Floor(-10, -5, 10, 5, 2.5f));
    Stand(hero, {1.0f, 0.6f, 0.0f}, true);
    hero.m_fVerticalSpeed = 8.0f;
    hero.SettleOnGround(Step(0.05f), {1.0f, 1.0f, 0.0f});
    EXPECT_TRUE(hero.IsAirborne());
    EXPECT_NEAR(hero.m_Position.y + hero.m_fProbeHeight, 2.5f - 0.01f, 1e-4f);
    EXPECT_EQ(hero.m_fVerticalSpeed, 0.0f);
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 9));
}

TEST_F(HeroGroundProbeTest, AHeroFallsThroughAGroundItPassesAndTheGroundIsSwitchedOnAgain) {
    testdata::GroundSpec passable = Floor(-5, -5, 5, 5, 1.0f);
    passable.mesh.secondFlags = 1u << 5;
    CGround* pPassable = Add(passable);
    CGround* pFloor = Add(Floor(-5, -5, 5, 5, 0.0f));
    ASSERT_TRUE(pPassable && pFloor);

    testdata::HeroSpec spec = m_aSpecs[0];
    PassingHero passing;
    ASSERT_TRUE(scenetest::LoadRecord(&passing, testdata::RecordData(testdata::HeroRecord(spec)), &m_Resolver));
    passing.AfterLoad(0);
    passing.PlaceFromState();
    for (CKHkY6Hero* pHero : {static_cast<CKHkY6Hero*>(&passing), &Leader()}) {
        Tune(*pHero);
        Stand(*pHero, {0.0f, 1.1f, 0.0f}, true);
        pHero->SettleOnGround(Step(0.05f), {0.0f, 0.9f, 0.0f});
    }
    EXPECT_TRUE(passing.IsAirborne());
    EXPECT_NEAR(passing.m_Position.y, 0.9f, 1e-5f);
    EXPECT_EQ(passing.m_GroundContact1.m_pGround, pFloor);
    EXPECT_TRUE(pPassable->IsEnabled());
    EXPECT_FALSE(Leader().IsAirborne()) << "a hero without the pass lands on it";
    EXPECT_NEAR(Leader().m_Position.y, 1.001f, 1e-5f);
    passing.Release();
}

// ---------------------------------------------------------------- walls

class HeroWallTest : public LocomotionFixture {};

// A floor whose x = 2 side is a wall met from -x and whose z = 0 side a wall met from +z.
TEST_F(HeroWallTest, TheSweepAnswersFreeSlideAndCornerAndTheSpeedLossComesFromTheNearestWall) {
    testdata::GroundSpec floor = Floor(-5, 0, 2, 5, 0);
    floor.freeEdges = {{X1Z1, X1Z0}, {X1Z0, X0Z0}};
    Add(floor);
    struct Case {
        const char* what;
        CVector3 from, move;
        CVector3 end;
        bool blocked, option16;
        float speed;  // from 4, loss 50 percent
    } const aCases[] = {
        {"free", {0, 0, 2}, {1, 0, 0}, {1, 0, 2}, false, false, 4},
        // Half the move reaches the wall's offset line at 1.65; the hero then slides +z.
        {"slides along one wall", {1.0f, 0, 2}, {1, 0, 0.5f}, {1.648f, 0, 2.5f}, true, true, 2},
        {"stops in the corner", {1.0f, 0, 1}, {1, 0, -1}, {1.648f, 0, 0.352f}, true, true, 2},
        // Starting within the radius of the z = 0 wall, moving along it into the x = 2
        // wall: the sweep ends pushed out of the z = 0 wall, but the hero slid on x = 2.
        {"pushed out at the end of its slide", {1.0f, 0, 0.3f}, {1, 0, 0}, {1.648f, 0, 0.352f}, true, true, 2},
    };
    CKHkY6Hero& hero = Leader();
    hero.m_aui8ConfigFlags[6] = 1;
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.what);
        Stand(hero, c.from);
        hero.m_fSpeed = 4.0f;
        CVector3 displacement = c.move;
        CVector3 target{c.from.x + c.move.x, c.from.y + c.move.y, c.from.z + c.move.z};
        hero.SweepWalls(&displacement, &target, {0.0f, 0.0f, 0.0f}, true);
        EXPECT_NEAR(target.x, c.end.x, 2e-3f);
        EXPECT_NEAR(target.z, c.end.z, 2e-3f);
        EXPECT_NEAR(displacement.x, target.x - c.from.x, 1e-5f);
        EXPECT_NEAR(displacement.z, target.z - c.from.z, 1e-5f);
        EXPECT_EQ(hero.TestFlag(Hero::MOTION, 18), c.blocked);
        EXPECT_EQ(hero.TestFlag(Hero::OPTION, 16), c.option16);
        EXPECT_FLOAT_EQ(hero.m_fSpeed, c.speed);
    }
}

TEST_F(HeroWallTest, AGlancingSlideLosesLessSpeedAndLeavingAWallLosesNone) {
    testdata::GroundSpec floor = Floor(-5, 0, 2, 5, 0);
    floor.freeEdges = {{X1Z1, X1Z0}};
    Add(floor);
    CKHkY6Hero& hero = Leader();
    // Facing 60 degrees off the wall's normal: s = -0.5, speed x (1 - 0.5 x 0.5).
    const CVector3 facing{0.5f, 0.0f, std::sqrt(0.75f)};
    Stand(hero, {1.2f, 0, 2});
    hero.m_Facing = facing;
    hero.m_fSpeed = 4.0f;
    CVector3 move{0.5f, 0.0f, 0.5f * std::sqrt(3.0f)};
    CVector3 target{1.7f, 0.0f, 2.0f + move.z};
    hero.SweepWalls(&move, &target, {0.0f, 0.0f, 0.0f}, true);
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 18));
    EXPECT_TRUE(hero.TestFlag(Hero::OPTION, 16));
    EXPECT_NEAR(hero.m_fSpeed, 3.0f, 1e-5f);
}

// ---------------------------------------------------------------- moving ground

class HeroMovingGroundTest : public LocomotionFixture {
protected:
    void SetUp() override {
        LocomotionFixture::SetUp();
        m_PlatformResolver.m_Objects = {&m_Node};
        testdata::DynamicGroundSpec spec;
        spec.ground = Floor(0, 0, 2, 2, 0);
        spec.link.localBox = {2, 0, 2, 0, 0, 0};
        spec.link.owner = 0;
        ASSERT_TRUE(scenetest::LoadRecord(&m_Platform, testdata::RecordData(testdata::DynamicGroundRecord(spec)),
                                          &m_PlatformResolver));
        MoveNode(5.0f, 1.0f, 5.0f);
    }
    void TearDown() override {
        m_Platform.Release();
        LocomotionFixture::TearDown();
    }
    void MoveNode(float a_fX, float a_fY, float a_fZ) {
        *m_Node.GetWorldMatrix() = scenetest::Translation(a_fX, a_fY, a_fZ);
    }
    // The leader stands on the platform's local point (1, 0, 1), carried.
    void StandOnPlatform() {
        CKHkY6Hero& hero = Leader();
        hero.m_aui8ConfigFlags[7] = 1;
        Stand(hero, {6.0f, 1.001f, 6.0f});
        hero.m_GroundContact1.m_pGround = &m_Platform;
        hero.m_GroundContact1.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
        hero.m_GroundContact1.m_Point = {1.0f, 0.001f, 1.0f};
        hero.m_GroundContact1.m_ui8Sector = 0;
    }

    CNode m_Node;
    scenetest::TableResolver m_PlatformResolver;
    CDynamicGround m_Platform;
};

TEST_F(HeroMovingGroundTest, TheHeroRidesGroundThatMovesAndStaysWhenItJumpsFasterThan150UnitsASecond) {
    struct Case {
        const char* what;
        float dx;      // the platform's move this frame of 1/60 s
        bool carried;
    } const aCases[] = {
        {"2 units/s", 2.0f / 60.0f, true},
        {"149 units/s", 149.0f / 60.0f, true},
        {"151 units/s", 151.0f / 60.0f, false},
        {"teleported", 40.0f, false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.what);
        MoveNode(5.0f, 1.0f, 5.0f);
        StandOnPlatform();
        MoveNode(5.0f + c.dx, 1.0f, 5.0f);
        Leader().FollowMovingGround(Step(1.0f / 60.0f), false);
        EXPECT_NEAR(Leader().m_CarryDisplacement.x, c.carried ? c.dx : 0.0f, 1e-4f);
        EXPECT_EQ(Leader().m_pMovingGround, c.carried ? &m_Platform : nullptr);
    }
    // Without the carry flag the hero is never carried.
    MoveNode(5.0f, 1.0f, 5.0f);
    StandOnPlatform();
    Leader().m_aui8ConfigFlags[7] = 0;
    MoveNode(5.1f, 1.0f, 5.0f);
    Leader().FollowMovingGround(Step(1.0f / 60.0f), false);
    EXPECT_EQ(Leader().m_CarryDisplacement.x, 0.0f);
}

TEST_F(HeroMovingGroundTest, TheHeroTurnsWithTheGroundItRides) {
    StandOnPlatform();
    CKHkY6Hero& hero = Leader();
    hero.m_WantedDirection = {1.0f, 0.0f, 0.0f};
    hero.FollowMovingGround(Step(1.0f / 60.0f), true);  // remembers the ground's heading
    EXPECT_NEAR(hero.m_fHeadingChange, 0.0f, 1e-6f);
    // The platform turns about its origin, which moves the contact far less than 150 units/s.
    CMatrix* pMatrix = m_Node.GetWorldMatrix();
    const float a = 0.1f;  // radians, +x toward +z
    pMatrix->m_At = {std::sin(a), 0.0f, std::cos(a)};
    pMatrix->m_Right = {std::cos(a), 0.0f, -std::sin(a)};
    hero.FollowMovingGround(Step(1.0f / 60.0f), false);
    const float fChange = hero.m_fHeadingChange;
    EXPECT_NEAR(std::fabs(fChange), a, 1e-4f);
    EXPECT_NEAR(hero.m_Facing.x, std::cos(fChange), 1e-4f);
    EXPECT_NEAR(hero.m_WantedDirection.z, std::sin(fChange), 1e-4f) << "the wanted direction turns along";
}

}  // namespace herotest::locomotion
