// Hanging from ledges, against a real collision service: walls with a grabbable top that a
// falling hero catches, shimmies along, turns round and climbs; and the ledge values a
// level may give.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "collision/service/WallWorld.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "HeroAnimationTable.h"
#include "HeroFixture.h"
#include "HeroLookingCamera.h"
#include "HeroPadSource.h"
#include "support/graphics/GraphicsServices.h"
#include "support/graphics/RecordingCollision.h"

namespace herotest::ledge {

using testdata::GroundSpec;
using testdata::HeightWallSpec;

constexpr float kTop = 2.0f;
// Below the lowest hang, so that a hanging hero has ground under it but never reaches it.
constexpr float kFloor = -1.0f;
constexpr float kWallRadius = 0.35f;  // the story hero's tuning value 11
constexpr float kReach = 0.3f;
constexpr float kHangHeight = 1.5f;
constexpr float kShimmySpeed = 2.0f;
constexpr float kNear = 0.01f;
constexpr uint16_t kGrabbable = 1u << 5;
constexpr float kDt = 1.0f / 30.0f;

// A top at the ledge height over the rectangle, with walls hanging from the listed edges
// down to the floor; grabbable unless told otherwise.
GroundSpec Block(float x0, float z0, float x1, float z1, std::vector<std::array<uint16_t, 2>> a_Walls,
                 bool a_bGrabbable = true) {
    GroundSpec spec = walltest::Rectangle(x0, z0, x1, z1, kTop);
    for (const auto& edge : a_Walls)
        spec.heightWalls.push_back(HeightWallSpec{edge[0], edge[1], kFloor - kTop, kFloor - kTop});
    spec.wallReach = kFloor - kTop;
    spec.mesh.secondFlags = a_bGrabbable ? kGrabbable : 0;
    return spec;
}

// Block A: x in [-5, 5], z in [0, 4]; its front face (z = 0) faces -z, its right end face
// (x = 5) faces +x: an outer corner. Block B: x in [-9, -5], z in [-4, 4]; its face x = -5
// faces +x and meets A's front: an inner corner. Block C at x in [20, 30] has its wall at
// z = 0 turned toward its own top, block D at x in [40, 50] a top that is not grabbable.
// They stand on a floor, as every level has ground under its ledges: over no ground at all
// the hero's ground probe refuses every move, and a hero held so lets go.
class LedgeTest : public HeroFixture {
protected:
    static constexpr int32_t kTableRef = 60, kBankRef = 61;
    void SetUp() override {
        HeroFixture::SetUp();
        m_World.Open();
        if (HasFatalFailure()) return;
        m_pSavedCollision = CKYellowPages::GetSrvCollision();
        CKYellowPages::SetSrvCollision(m_World.m_pService);
        m_pSavedCamera = CKYellowPages::GetSrvCamera();
        CKYellowPages::SetSrvCamera(&m_Camera);
        m_pPad = std::make_unique<PadScope>(&m_Pad);
        ASSERT_NE(m_World.AddGround(walltest::Rectangle(-50, -50, 100, 50, kFloor)), nullptr);
        for (const GroundSpec& spec : {Block(-5, 0, 5, 4, {{0, 1}, {1, 2}}), Block(-9, -4, -5, 4, {{1, 2}}),
                                       Block(20, 0, 30, 4, {{1, 0}}), Block(40, 0, 50, 4, {{0, 1}}, false)})
            ASSERT_NE(m_World.AddGround(spec), nullptr);
        ASSERT_NO_FATAL_FAILURE(m_Animations.Install(m_Resolver, kTableRef, kBankRef));
        testdata::HeroSpec& spec = m_aSpecs[0];
        spec.animationTable = kTableRef;
        spec.config[16] = spec.config[17] = spec.config[18] = spec.config[19] = 1;
        const float afLedge[14] = {kReach, kHangHeight, kShimmySpeed, 1.0f, 3.0f, 4.0f, 10.0f,
                                   -1.0f,  1.0f,        0.2f,         0.0f, 0.3f, 0.2f, 0.5f};
        for (int i = 1; i <= 14; ++i) spec.Tuning(CKHkY6Hero::LedgeTuningValue(i)) = afLedge[i - 1];
        spec.Tuning(61) = 0.0f;  // no retry delay unless a test sets one
        // The stick's speed classes from magnitudes 0, 40, 80, ...: a still stick asks for none.
        for (size_t i = 0; i < spec.speedClasses.size(); ++i) spec.speedClasses[i].minStick = uint8_t(40 * i);
    }
    void TearDown() override {
        m_pPad.reset();
        CKYellowPages::SetSrvCamera(m_pSavedCamera);
        CKYellowPages::SetSrvCollision(m_pSavedCollision);
        m_World.Close();
        HeroFixture::TearDown();
        m_Animations.Remove();
    }

    HeroAnimationTable m_Animations;

    // The leader falls at (x, y, z) facing +z, this frame's fall 0.2.
    void Fall(float x, float y, float z, const CVector3& a_Facing = {0.0f, 0.0f, 1.0f}) {
        CKHkY6Hero& hero = Leader();
        hero.m_Position = {x, y, z};
        hero.m_Facing = a_Facing;
        hero.m_fHeading = a_Facing.GetAngleAroundY();
        hero.SetFlag(CKHkY6HeroBase::MOTION, 0, true);
        hero.m_fVerticalSpeed = -6.0f;
        hero.m_Displacement = {0.0f, -0.2f, 0.0f};
        hero.m_FrameDisplacement = hero.m_Displacement;
    }
    // One frame of the leader alone.
    void Step() {
        m_fNow += kDt;
        m_Frame.At(m_fNow);
        Leader().Update(&m_Frame);
    }
    // The leader's channel 0 plays its animation to within half a frame of its end, or
    // plays none.
    void AnimationEndsNextFrame(bool a_bEnds) {
        CKHkY6Hero& hero = Leader();
        if (!a_bEnds) return hero.PlayChannelAnimation(0, -3, 0.0f, 0.0f);
        if (!hero.IsAnimationPlaying()) hero.PlayAnimationIndex(1, 0.0f, 0.0f);
        CKAnmKeyFrameController* pController = hero.GetChannelController(0);
        ASSERT_NE(pController, nullptr);
        pController->m_fTime = hero.GetAnimationDuration() - 0.5f * kDt;
    }
    // Caught from a fall in front of block A at x, then settled to hanging.
    void HangOnA(float x) {
        StartLevel();
        Fall(x, 0.4f, -0.4f);
        Step();
        ASSERT_EQ(Leader().m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING);
        Step();
        ASSERT_EQ(Leader().m_ui8LedgeState, CKHkY6Hero::LEDGE_HANGING);
    }
    // Block E: a top too narrow to stand on (z in [0, 0.32]) whose front wall hangs to the
    // floor. The leader hangs from it and jumps: with no room on top it lets go.
    void JumpOnNarrowTop() {
        ASSERT_NE(m_World.AddGround(Block(60, 0, 70, 0.32f, {{0, 1}})), nullptr);
        StartLevel();
        Fall(65.0f, 0.4f, -0.4f);
        Step();
        Step();
        ASSERT_EQ(Leader().m_ui8LedgeState, CKHkY6Hero::LEDGE_HANGING);
        Hold(CKHkY6Hero::INPUT_JUMP, true);
        Step();
        ASSERT_EQ(Leader().m_ui8LedgeState, CKHkY6Hero::LEDGE_LETTING_GO);
        EXPECT_FLOAT_EQ(Leader().m_fDropStart, m_fNow);
    }
    // The stick pushed along the world direction, full stick for a unit one: the camera
    // looks along +z, so the stick's right is +x and its forward +z.
    void Stick(const CVector3& a_Direction) {
        const auto press = [&](uint8_t a_ui8Input, float a_f) {
            m_Pad.Set(m_Group.GetActionIndex(a_ui8Input), uint8_t(std::lround(std::clamp(a_f, 0.0f, 1.0f) * 255.0f)));
        };
        press(CKHkY6Hero::INPUT_RIGHT, a_Direction.x);
        press(CKHkY6Hero::INPUT_LEFT, -a_Direction.x);
        press(CKHkY6Hero::INPUT_FORWARD, a_Direction.z);
        press(CKHkY6Hero::INPUT_BACKWARD, -a_Direction.z);
    }
    // The camera's control direction turned 12 degrees from +z toward +x.
    static CVector3 Turned12Degrees() {
        const float fAngle = 12.0f * 3.14159265f / 180.0f;
        return {std::sin(fAngle), 0.0f, std::cos(fAngle)};
    }
    // The button held or released on the pad: the jump, or the extra button that lets go.
    void Hold(uint8_t a_ui8Input, bool a_bDown) { m_Pad.Set(m_Group.GetActionIndex(a_ui8Input), a_bDown ? 255 : 0); }

    walltest::GroundLevel m_World;
    LookingCamera m_Camera;
    PadSource m_Pad;
    std::unique_ptr<PadScope> m_pPad;
    CKService* m_pSavedCollision = nullptr;
    CKService* m_pSavedCamera = nullptr;
    float m_fNow = 1.0f;
};

// The graphics manager on the null platform, so that the ledge reads the stick against the
// screen: its display's main camera stands at the origin looking along +z.
class Screen {
public:
    void Start() {
        testdata::OpenNullWindow(&m_Record, "LedgeScreen", 640, 480);
        ASSERT_TRUE(m_Graphics.StartGraphic(&m_Record));
    }
    ~Screen() {
        m_Graphics.Stop();
        if (m_Record.m_pWindow) platform::NullPlatform::Get().window.Destroy(m_Record.m_pWindow);
    }

private:
    CApplicationRecord m_Record;
    testdata::GraphicsServices m_Graphics;
};

void ExpectNear(const CVector3& a_Actual, const CVector3& a_Expected, const std::string& a_What) {
    EXPECT_NEAR(a_Actual.x, a_Expected.x, kNear) << a_What;
    EXPECT_NEAR(a_Actual.y, a_Expected.y, kNear) << a_What;
    EXPECT_NEAR(a_Actual.z, a_Expected.z, kNear) << a_What;
}

// The hang point in front of A's face: the body against the wall, the feet the hang height
// below the top (whose contact point lies 0.001 above it).
constexpr float kHangZ = -kWallRadius - 0.002f;
constexpr float kHangY = kTop + 0.001f - kHangHeight;

TEST_F(LedgeTest, AFallingHeroCatchesTheTopOfTheWallAndHangsFromIt) {
    StartLevel();
    CKHkY6Hero& hero = Leader();
    Fall(1.0f, 0.4f, -0.4f);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 22));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 30));
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 27)) << "no wall sweep while hanging";
    EXPECT_EQ(hero.m_fSpeed, 0.0f);
    EXPECT_EQ(hero.m_fVerticalSpeed, 0.0f);
    ExpectNear(hero.m_LedgePoint, {1.0f, kTop + 0.001f, kHangZ + kReach + kWallRadius}, "ledge point");
    ExpectNear(hero.m_LedgeDirection, {0.0f, 0.0f, 1.0f}, "toward the wall");
    ExpectNear(hero.m_Position, {1.0f, kHangY, kHangZ}, "hanging");
    EXPECT_EQ(m_Camera.m_ui32Flags & (1u << 18), 1u << 18);
    // The grab's move is done after one frame: the hero hangs.
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_HANGING);
    ExpectNear(hero.m_Position, {1.0f, kHangY, kHangZ}, "still hanging");
}

struct NoCatchCase {
    const char* name;
    std::function<void(testdata::HeroSpec&)> spec;
    CVector3 at;
    float verticalSpeed;
    CVector3 facing = {0.0f, 0.0f, 1.0f};
};

class NoCatch : public LedgeTest, public testing::WithParamInterface<NoCatchCase> {};

TEST_P(NoCatch, TheHeroFallsOn) {
    const NoCatchCase& c = GetParam();
    if (c.spec) c.spec(m_aSpecs[0]);
    StartLevel();
    Fall(c.at.x, c.at.y, c.at.z, c.facing);
    Leader().m_fVerticalSpeed = c.verticalSpeed;
    Step();
    EXPECT_EQ(Leader().m_ui8LedgeState, CKHkY6Hero::LEDGE_NONE);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::OPTION, 22));
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 30));
}

INSTANTIATE_TEST_SUITE_P(
    LedgeTest, NoCatch,
    testing::Values(
        NoCatchCase{"without_configuration_flag_16", [](testdata::HeroSpec& s) { s.config[16] = 0; },
                    {1.0f, 0.4f, -0.4f}, -6.0f},
        NoCatchCase{"wall_facing_away", nullptr, {25.0f, 0.4f, -0.4f}, -6.0f},
        NoCatchCase{"top_not_grabbable", nullptr, {45.0f, 0.4f, -0.4f}, -6.0f},
        NoCatchCase{"still_rising", nullptr, {1.0f, 0.4f, -0.4f}, 1.0f},
        NoCatchCase{"top_out_of_this_frames_fall", nullptr, {1.0f, 0.1f, -0.4f}, -6.0f},
        NoCatchCase{"wall_beyond_reach", nullptr, {1.0f, 0.4f, -1.2f}, -6.0f},
        // Brushing the wall while falling along it: the wall is beside the hero, not ahead.
        NoCatchCase{"wall_alongside", nullptr, {1.0f, 0.4f, -0.34f}, -6.0f, {1.0f, 0.0f, 0.0f}}),
    [](const testing::TestParamInfo<NoCatchCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(LedgeTest, TheGraceTimeLetsAnUnmarkedTopCountUntilItRunsOut) {
    m_aSpecs[0].Tuning(CKHkY6Hero::LedgeTuningValue(CKHkY6Hero::LEDGE_GRACE_TIME)) = 0.1f;
    StartLevel();
    CKHkY6Hero& hero = Leader();
    Fall(45.0f, 0.4f, -0.4f);
    Step();
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING) << "caught without the mark";
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::STATUS, 18));
    const float fCaught = m_fNow;
    while (m_fNow < fCaught + 0.09f) {
        Step();
        ASSERT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 22)) << "within the grace time";
    }
    Step();
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_NONE) << "the mark is required once the grace is over";
}

struct RetryCase {
    const char* name;
    uint8_t state;
    uint8_t expected;
};

class RetryDelay : public LedgeTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(RetryDelay, LetsGoUnlessClimbing) {
    m_aSpecs[0].Tuning(61) = 0.5f;
    ASSERT_NO_FATAL_FAILURE(HangOnA(1.0f));
    CKHkY6Hero& hero = Leader();
    EXPECT_NE(hero.m_fLedgeTimer, CKHkY6HeroBase::kUnsetTime);
    hero.m_ui8LedgeState = GetParam().state;
    while (m_fNow < 1.45f) Step();
    EXPECT_EQ(hero.m_ui8LedgeState, GetParam().state) << "within the delay";
    while (m_fNow < 1.6f) Step();
    EXPECT_EQ(hero.m_ui8LedgeState, GetParam().expected);
    EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::OPTION, 22), GetParam().expected != 0);
}

INSTANTIATE_TEST_SUITE_P(LedgeTest, RetryDelay,
                         testing::Values(RetryCase{"hanging", CKHkY6Hero::LEDGE_HANGING, CKHkY6Hero::LEDGE_NONE},
                                         RetryCase{"climbing", CKHkY6Hero::LEDGE_CLIMBING,
                                                   CKHkY6Hero::LEDGE_CLIMBING}),
                         [](const testing::TestParamInfo<RetryCase>& a_Info) { return std::string(a_Info.param.name); });

TEST_F(LedgeTest, AfterLettingGoNoGrabInTheNextFrameNorWithinTheGrabDelay) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(1.0f));
    CKHkY6Hero& hero = Leader();
    Hold(CKHkY6Hero::INPUT_EXTRA, true);  // let go
    Step();
    Hold(CKHkY6Hero::INPUT_EXTRA, false);
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_NONE);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 22));
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 30));
    EXPECT_EQ(m_Camera.m_ui32Flags & (1u << 18), 0u);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 25)) << "held still";
    const float fLetGo = hero.m_fLedgeTime;
    EXPECT_FLOAT_EQ(fLetGo, m_fNow);
    // Falling again past the same top: caught only once the grab delay has passed.
    while (hero.m_ui8LedgeState == CKHkY6Hero::LEDGE_NONE && m_fNow < fLetGo + 1.0f) {
        Fall(1.0f, 0.4f, -0.4f);
        Step();
    }
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING);
    EXPECT_GE(m_fNow, fLetGo + 0.5f - 1e-4f);
    EXPECT_LT(m_fNow, fLetGo + 0.5f + kDt + 1e-4f);
}

TEST_F(LedgeTest, JumpingWithTheStickBackLeavesTheLedgeAwayFromTheWall) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(1.0f));
    CKHkY6Hero& hero = Leader();
    Stick({0.0f, 0.0f, -1.0f});
    Hold(CKHkY6Hero::INPUT_JUMP, true);
    Step();
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 27));
    ExpectNear(hero.m_StoredMove.m_WantedDirection, {0.0f, 0.0f, -1.0f}, "away from the wall");
    EXPECT_EQ(hero.m_StoredMove.m_ui8GroundProjection, 0);
    EXPECT_FLOAT_EQ(hero.m_StoredMove.m_fAcceleration, 10.0f);
    EXPECT_FLOAT_EQ(hero.m_fSpeed, 3.0f);
    EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, 4.0f);
    Hold(CKHkY6Hero::INPUT_JUMP, false);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_NONE);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::STATUS, 25)) << "a jump-off is not held still";
}

TEST_F(LedgeTest, JumpingWithoutTheStickClimbsOntoTheTop) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(1.0f));
    CKHkY6Hero& hero = Leader();
    Hold(CKHkY6Hero::INPUT_JUMP, true);
    Step();
    Hold(CKHkY6Hero::INPUT_JUMP, false);
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_CLIMBING);
    ExpectNear(hero.m_Position, {1.0f, kTop + 0.001f, kWallRadius - 0.002f}, "on the top, a wall radius in");
    AnimationEndsNextFrame(true);
    Step();
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 22));
    EXPECT_FALSE(hero.IsAirborne());
    AnimationEndsNextFrame(false);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_NONE);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::MOTION, 2)) << "landed on the top";
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::STATUS, 25)) << "a climb is not held still";
}

TEST_F(LedgeTest, WithoutRoomOnTopTheJumpLetsGoAndAJumpLaterCatchesTheLedgeBelow) {
    // A second top one unit lower, under the narrow one and behind it: the lower ledge.
    GroundSpec lower = walltest::Rectangle(60, 0, 70, 4, kTop - 1.0f);
    lower.mesh.secondFlags = kGrabbable;
    ASSERT_NE(m_World.AddGround(lower), nullptr);
    ASSERT_NO_FATAL_FAILURE(JumpOnNarrowTop());
    CKHkY6Hero& hero = Leader();
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_LETTING_GO) << "too early for the lower ledge";
    while (m_fNow < hero.m_fDropStart + 0.25f) Step();
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_LOWER_CATCH);
    Hold(CKHkY6Hero::INPUT_JUMP, false);
    AnimationEndsNextFrame(true);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING);
    EXPECT_NEAR(hero.m_LedgePoint.y, kTop - 1.0f + 0.001f, kNear);
    ExpectNear(hero.m_Position, {65.0f, kHangY - 1.0f, kHangZ}, "hanging from the lower ledge");
}

TEST_F(LedgeTest, LettingGoWithoutTheJumpCatchesTheSameLedgeAgainAfterTheDropDuration) {
    ASSERT_NO_FATAL_FAILURE(JumpOnNarrowTop());
    CKHkY6Hero& hero = Leader();
    Hold(CKHkY6Hero::INPUT_JUMP, false);
    while (m_fNow < hero.m_fDropStart + 0.95f) Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_LETTING_GO);
    Step();
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING);
}

TEST_F(LedgeTest, TheStickAlongTheWallShimmiesTheHeroAlongTheLedge) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(0.0f));
    CKHkY6Hero& hero = Leader();
    Stick({1.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_SHIMMYING);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_NEAR(hero.m_LedgePoint.x, 5 * kDt * kShimmySpeed, kNear);
    ExpectNear(hero.m_Position, {hero.m_LedgePoint.x, kHangY, kHangZ}, "hanging where the ledge point is");
    Stick({0.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_HANGING);
}

TEST_F(LedgeTest, AJumpWhileShimmyingLeapsAlongTheLedgeAndTheShimmyGoesOnAfterIt) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(0.0f));
    CKHkY6Hero& hero = Leader();
    Stick({1.0f, 0.0f, 0.0f});
    Step();
    while (m_fNow < hero.m_fShimmyStart + 0.35f) Step();  // past the shimmy window
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_SHIMMYING);
    Hold(CKHkY6Hero::INPUT_JUMP, true);
    Step();
    Hold(CKHkY6Hero::INPUT_JUMP, false);
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_LEAP_ALONG) << "the wall goes on beyond the leap";
    EXPECT_FLOAT_EQ(hero.m_fLeapStart, m_fNow);
    EXPECT_FLOAT_EQ(hero.m_fLeapDistance, 1.0f);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::OPTION, 27));
    AnimationEndsNextFrame(true);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_SHIMMYING) << "a full leap with the side still held";
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::STATUS, 24));
}

TEST_F(LedgeTest, AJumpWithTheStickBackSoonAfterAShimmyStartsJumpsOff) {
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Start());
    ASSERT_NO_FATAL_FAILURE(HangOnA(0.0f));
    CKHkY6Hero& hero = Leader();
    Stick({1.0f, 0.0f, 0.0f});
    Step();
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_SHIMMYING);
    // A diagonal past both thresholds, the stick being against the view: the screen, along
    // +z, shows it 0.8 toward the side, and the camera's control direction, turned 12
    // degrees from the screen's, puts it 0.75 away from the wall. The side input, further
    // past its own, keeps the shimmy, and the back input still jumps off.
    m_Camera.m_Forward = Turned12Degrees();
    Stick({0.8f, 0.0f, -0.6f});
    Hold(CKHkY6Hero::INPUT_JUMP, true);
    Step();
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 27));
    ExpectNear(hero.m_StoredMove.m_FacingDirection, {0.0f, 0.0f, -1.0f}, "away from the wall");
}

TEST_F(LedgeTest, ABackInputFurtherPastItsThresholdThanTheSideWinsAndJumpsOff) {
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Start());
    ASSERT_NO_FATAL_FAILURE(HangOnA(0.0f));
    CKHkY6Hero& hero = Leader();
    // 0.75 toward the side on the screen, 0.80 away from the wall in the world.
    m_Camera.m_Forward = Turned12Degrees();
    Stick({0.75f, 0.0f, -0.66f});
    Hold(CKHkY6Hero::INPUT_JUMP, true);
    Step();
    EXPECT_NE(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_SHIMMYING);
    EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::OPTION, 27));
}

TEST_F(LedgeTest, AtTheEndOfTheWallTheHeroTurnsRoundTheOuterCorner) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(4.0f));
    CKHkY6Hero& hero = Leader();
    Stick({1.0f, 0.0f, 0.0f});
    int iFrames = 0;
    while (hero.m_ui8LedgeState != CKHkY6Hero::LEDGE_OUTER_CORNER && iFrames++ < 60) Step();
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_OUTER_CORNER);
    EXPECT_LE(hero.m_LedgePoint.x, 5.0f) << "stopped before the end";
    Step();
    AnimationEndsNextFrame(true);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_SHIMMYING) << "the stick still holds the side";
    ExpectNear(hero.m_LedgeDirection, {-1.0f, 0.0f, 0.0f}, "toward the end face");
    EXPECT_NEAR(hero.m_Position.x, 5.0f + kWallRadius + 0.002f, kNear);
    EXPECT_NEAR(hero.m_Position.y, kHangY, kNear);
    ExpectNear(hero.m_Facing, {-1.0f, 0.0f, 0.0f}, "facing the end face");
}

TEST_F(LedgeTest, AWallAcrossTheLedgeTurnsTheHeroRoundTheInnerCorner) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(-4.0f));
    CKHkY6Hero& hero = Leader();
    Stick({-1.0f, 0.0f, 0.0f});
    int iFrames = 0;
    while (hero.m_ui8LedgeState != CKHkY6Hero::LEDGE_INNER_CORNER && iFrames++ < 60) Step();
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_INNER_CORNER);
    EXPECT_GE(hero.m_Position.x, -5.0f + kWallRadius) << "stopped at the wall across";
    Step();
    AnimationEndsNextFrame(true);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_HANGING);
    ExpectNear(hero.m_LedgeDirection, {-1.0f, 0.0f, 0.0f}, "toward the wall across");
    EXPECT_NEAR(hero.m_Position.x, -5.0f + kWallRadius + 0.002f, kNear);
    EXPECT_GT(hero.m_LedgePoint.x, -9.0f);
    EXPECT_LT(hero.m_LedgePoint.x, -5.0f) << "the ledge is on the other block's top";
}

TEST_F(LedgeTest, AHeroAtAWallStepCatchesTheEdgeItStandsOnAndHangsFromIt) {
    StartLevel();
    CKHkY6Hero& hero = Leader();
    // Stopped at A's front edge, facing out; the wall normal points out of the face.
    hero.m_Position = {1.0f, kTop + 0.001f, -0.01f};
    hero.m_Facing = {0.0f, 0.0f, -1.0f};
    hero.m_fHeading = hero.m_Facing.GetAngleAroundY();
    hero.m_WallNormal = {0.0f, 0.0f, -1.0f};
    hero.SetFlag(CKHkY6HeroBase::STATUS, 10, true);
    Step();
    ASSERT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_WALL_STEP);
    ExpectNear(hero.m_LedgeDirection, {0.0f, 0.0f, 1.0f}, "toward the wall from outside");
    ExpectNear(hero.m_Position, {1.0f, kTop + 0.001f, hero.m_LedgePoint.z - kReach}, "at the edge");
    AnimationEndsNextFrame(true);
    Step();
    EXPECT_EQ(hero.m_ui8LedgeState, CKHkY6Hero::LEDGE_GRABBING);
    ExpectNear(hero.m_Position, {1.0f, kHangY, kHangZ}, "hanging below the edge");
}

// A ground that moves: the ledge point rides its matrix and the ledge turns with it.
class MovingTop : public KindObject, public testdata::FakeGround {
public:
    MovingTop() {
        m_bMoving = true;
        m_Matrix.m_Pos = {10.0f, 0.0f, 0.0f};
        m_ui16Surface = kGrabbable;
    }
};

TEST_F(LedgeTest, ALedgeOnAMovingGroundCarriesTheLedgeAndTurnsIt) {
    StartLevel();
    CKHkY6Hero& hero = Leader();
    MovingTop top;
    CKGroundContact contact;
    contact.m_pGround = &top;
    contact.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    contact.m_Point = {0.0f, 2.0f, 1.0f};  // local to the moving ground
    hero.SetLedge({10.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, &contact);
    EXPECT_EQ(hero.m_pLedgeGround, &top);
    // A quarter turn of the ground (its +z axis becomes -x) and a move.
    top.m_Matrix.m_Right = {0.0f, 0.0f, 1.0f};
    top.m_Matrix.m_At = {-1.0f, 0.0f, 0.0f};
    top.m_Matrix.m_Pos = {12.0f, 0.5f, 3.0f};
    hero.FollowLedgeGround();
    ExpectNear(hero.m_LedgePoint, {11.0f, 2.5f, 3.0f}, "carried by the ground");
    ExpectNear(hero.m_LedgeDirection, {-1.0f, 0.0f, 0.0f}, "turned with the ground");
    // No further turn, no further change.
    hero.FollowLedgeGround();
    ExpectNear(hero.m_LedgeDirection, {-1.0f, 0.0f, 0.0f}, "turned once");
    // A fixed ground is not followed.
    CKGroundContact fixed;
    fixed.m_i32State = CKGroundContact::STATE_SNAP;
    hero.RememberLedgeGround(fixed);
    EXPECT_EQ(hero.m_pLedgeGround, nullptr);
}

TEST_F(LedgeTest, ASideLeapNeedsConfigurationFlag18AndLandsOnTheLedgeOrLeavesIt) {
    ASSERT_NO_FATAL_FAILURE(HangOnA(0.0f));
    CKHkY6Hero& hero = Leader();
    const CVector3 D{0.0f, 0.0f, 1.0f}, S{-1.0f, 0.0f, 0.0f}, zero{0.0f, 0.0f, 0.0f};
    hero.m_aui8ConfigFlags[18] = 0;
    EXPECT_EQ(hero.CheckSideLeap(&m_Frame, hero.m_LedgePoint, D, S, zero, 0, true), CKHkY6Hero::LEDGE_HANGING);
    hero.m_aui8ConfigFlags[18] = 1;
    // Toward +x: wall along the whole leap.
    EXPECT_EQ(hero.CheckSideLeap(&m_Frame, hero.m_LedgePoint, D, S, zero, 0, true), CKHkY6Hero::LEDGE_LEAP_ALONG);
    EXPECT_FLOAT_EQ(hero.m_fLeapDistance, 1.0f);
    // Near the end of A the leap lands beyond the wall: off the ledge.
    CVector3 nearEnd = hero.m_LedgePoint;
    nearEnd.x = 4.5f;
    EXPECT_EQ(hero.CheckSideLeap(&m_Frame, nearEnd, D, S, zero, 0, false), CKHkY6Hero::LEDGE_LEAP_OFF);
    // Toward the wall across: the leap is cut short by it.
    CVector3 nearWall = hero.m_LedgePoint;
    nearWall.x = -4.2f;
    EXPECT_EQ(hero.CheckSideLeap(&m_Frame, nearWall, D, S, zero, 1, false), CKHkY6Hero::LEDGE_LEAP_ALONG);
    EXPECT_LT(hero.m_fLeapDistance, 0.6f);
    EXPECT_GT(hero.m_fLeapDistance, 0.3f);
}

TEST_F(LedgeTest, TheLedgeValuesAreReadFromTheirPlacesInTheTuningBlock) {
    StartLevel();
    const CKHkY6Hero& hero = Leader();
    EXPECT_FLOAT_EQ(hero.LedgeValue(CKHkY6Hero::LEDGE_REACH), kReach);
    EXPECT_FLOAT_EQ(hero.m_Tuning.Float(45), kReach);
    EXPECT_FLOAT_EQ(hero.LedgeValue(CKHkY6Hero::LEDGE_DROP_DURATION), 1.0f);
    EXPECT_FLOAT_EQ(hero.m_Tuning.Float(53), 1.0f);
    EXPECT_FLOAT_EQ(hero.LedgeValue(CKHkY6Hero::LEDGE_GRAB_DELAY), 0.5f);
    EXPECT_FLOAT_EQ(hero.m_Tuning.Float(60), 0.5f);
    EXPECT_EQ(CKHkY6Hero::LedgeTuningValue(11), 57);
    EXPECT_EQ(CKHkY6Hero::LedgeAnimationBase(), 73);
}

struct TuningCase {
    const char* name;
    int value;  // tuning value number
    float f;
    bool refused;
};

class LedgeTuning : public testing::TestWithParam<TuningCase> {};

TEST_P(LedgeTuning, BadLedgeValuesAreRefused) {
    CKHeroTuning tuning{};
    for (float& f : tuning.m_afFloats) f = 0.5f;
    const TuningCase& c = GetParam();
    tuning.m_afFloats[CKHeroTuning::FloatIndex(c.value)] = c.f;
    EXPECT_EQ(CKHkY6Hero::CheckLedgeTuning(tuning) != nullptr, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    LedgeTest, LedgeTuning,
    testing::Values(TuningCase{"all_good", 45, 0.3f, false}, TuningCase{"reach_nan", 45, NAN, true},
                    TuningCase{"hang_height_negative", 46, -1.0f, true},
                    TuningCase{"shimmy_speed_infinite", 47, INFINITY, true},
                    TuningCase{"jump_vertical_speed_negative", 50, -2.0f, false},
                    TuningCase{"lower_depth_negative", 52, -1.0f, false},
                    TuningCase{"grace_time_negative", 57, -0.1f, true},
                    TuningCase{"grab_delay_nan", 60, NAN, true}, TuningCase{"wall_radius_negative", 11, -0.3f, true},
                    TuningCase{"retry_delay_negative", 61, -1.0f, true},
                    TuningCase{"unrelated_value_ignored", 55, NAN, false}),
    [](const testing::TestParamInfo<TuningCase>& a_Info) { return std::string(a_Info.param.name); });

}  // namespace herotest::ledge
