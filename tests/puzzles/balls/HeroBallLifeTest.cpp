// A hero ball's life: the record and what it refuses, respawning, growing, the fuse, the
// fizz and the breaks, out of play and the messages it takes.
#include <functional>
#include <string>

#include "BallFixture.h"

namespace balltest {
namespace {

// Adds nothing to BallWorld but a suite name of its own. Step advances an eighth of a second
// unless told otherwise, so eight steps make one second. That fraction is exact in binary, which
// lets the tests compare timers after many steps.
class HeroBallLifeTest : public BallWorld {};

TEST_F(HeroBallLifeTest, RespawnsOnItsSpawnPointThenGrowsAndBurnsItsFuse) {
    testdata::BallSpec spec = Spec();
    spec.spawnPoint = {1.0f, 0.0f, 2.0f};
    // The three radii differ, so each phase can be recognised by its size: 0.25 at the spawn, 0.5
    // when grown and 0.375 when the fuse has burnt out.
    spec.spawnRadius = 0.25f;
    spec.fullRadius = 0.5f;
    spec.fuseEndRadius = 0.375f;
    spec.growDuration = 1.0f;
    spec.fuseDuration = 2.0f;
    spec.fuseStartColour = {200, 100, 0, 255};
    spec.fuseEndColour = {0, 0, 200, 255};
    BuildBall(spec);
    CKHkHeroBall& ball = Ball();
    ASSERT_TRUE(ball.IsInPlay());
    EXPECT_FALSE(m_aBallNodes[0].IsFrozen());
    // Raised by the radius it had before the reset.
    CVector3 at;
    ball.GetPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 0.25f);
    EXPECT_TRUE(ball.HasFlag(CKHkHeroBall::FLAG_GROWING));
    EXPECT_TRUE(ball.HasFlag(CKHkHeroBall::FLAG_PLAYABLE));
    EXPECT_TRUE(ball.HasFlag(CKHkHeroBall::FLAG_ON_GROUND));
    EXPECT_FLOAT_EQ(ball.m_fTimer, 1.0f);
    EXPECT_FLOAT_EQ(m_aVolumes[0].m_fBoundingRadius, 0.25f);

    // Half the growth: half way between the radii, still resting on the floor.
    Step(4);
    EXPECT_FLOAT_EQ(ball.GetRadius(), 0.375f);
    ball.GetPosition(&at);
    EXPECT_NEAR(at.y, 0.375f, 0.01f);
    // The growth ends on this eighth step, and the same timer is loaded with the 2 seconds of the
    // fuse, still unburnt.
    Step(4);
    EXPECT_FALSE(ball.HasFlag(CKHkHeroBall::FLAG_GROWING));
    EXPECT_FLOAT_EQ(ball.m_fTimer, 2.0f);
    // The fuse: half burnt, the radius and the aura half way to their ends.
    Step(8);
    EXPECT_FLOAT_EQ(ball.GetRadius(), 0.4375f);
    EXPECT_FLOAT_EQ(m_aVolumes[0].m_fBoundingRadius, 0.4375f);
    EXPECT_TRUE(Fired(ball).empty());
    EXPECT_TRUE(ball.IsInPlay());
    // Without a fizz the ball breaks as the fuse runs out; the fuse's end is told once.
    Step(7);
    EXPECT_TRUE(ball.IsInPlay());
    Step(1);
    EXPECT_FALSE(ball.IsInPlay());
    EXPECT_TRUE(m_aBallNodes[0].IsFrozen());
    EXPECT_EQ(Fired(ball), (std::vector<int>{1}));
    Step(10);
    EXPECT_TRUE(Fired(ball).empty());
}

// expectedTimer is the timer right after the ball is built: the full fuse if the respawn lit it,
// or 0 while it waits for a hero.
struct FuseStartCase {
    const char* name;
    bool byHero;
    float expectedTimer;
};

// A suite of its own, because tests with parameters need the parameter interface in their fixture.
class HeroBallFuseStartTest : public BallWorld, public testing::WithParamInterface<FuseStartCase> {};

TEST_P(HeroBallFuseStartTest, ABallThatDoesNotGrowLightsItsFuseAtOnceOrAtTheFirstTouch) {
    const FuseStartCase& c = GetParam();
    testdata::BallSpec spec = Spec();
    spec.fuseDuration = 1.0f;
    if (c.byHero) spec.hook.flags |= CKHkHeroBall::FLAG_FUSE_BY_HERO;
    BuildBall(spec);
    EXPECT_FALSE(Ball().HasFlag(CKHkHeroBall::FLAG_GROWING));
    EXPECT_FLOAT_EQ(Ball().m_fTimer, c.expectedTimer);
    // Sixteen steps are two seconds, twice the fuse.
    Step(16);
    EXPECT_EQ(Ball().IsInPlay(), c.byHero) << "a fuse lit at the respawn has burnt out by now";
    if (!c.byHero) return;
    // The first touch lights it.
    Face(0, 0.0f, -0.6f, CVector3::ZAxis);
    Step(1);
    ASSERT_TRUE(Ball().IsTouched());
    // The fuse is still whole after the step in which the touch was noticed, so burning starts
    // with the step after.
    EXPECT_FLOAT_EQ(Ball().m_fTimer, 1.0f);
}

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation other than the underscore.
INSTANTIATE_TEST_SUITE_P(Fuses, HeroBallFuseStartTest,
                         testing::Values(FuseStartCase{"at_respawn", false, 1.0f}, FuseStartCase{"by_hero", true, 0.0f}),
                         [](const testing::TestParamInfo<FuseStartCase>& a_Info) { return a_Info.param.name; });

TEST_F(HeroBallLifeTest, AFizzingBallBreaksSilentlyWhenItsFizzEnds) {
    testdata::BallSpec spec = Spec();
    spec.fuseDuration = 1.0f;
    spec.fizzDuration = 1.0f;
    spec.wanderStrength = 0.0f;
    BuildBall(spec);
    CKHkHeroBall& ball = Ball();
    // Eight steps burn the fuse of one second. The ball then goes over to the fizz instead of
    // breaking, and the timer is loaded with the fizz's duration.
    Step(8);
    ASSERT_TRUE(ball.IsInPlay());
    EXPECT_TRUE(ball.HasFlag(CKHkHeroBall::FLAG_FIZZING));
    EXPECT_FLOAT_EQ(ball.m_fTimer, 1.0f);
    // Nobody may pick up a fizzing ball for twice its fizz.
    EXPECT_FLOAT_EQ(ball.m_fPickupLock, 2.0f);
    // List 1 fires here, at the end of the fuse, which is why the break that follows has to be
    // silent.
    EXPECT_EQ(Fired(ball), (std::vector<int>{1}));
    Step(7);
    EXPECT_TRUE(ball.IsInPlay());
    Step(1);
    EXPECT_FALSE(ball.IsInPlay());
    EXPECT_TRUE(Fired(ball).empty()) << "the break after a fizz fires nothing again";
}

TEST_F(HeroBallLifeTest, ABreakThatIsSilentFiresNoEventListAndOneThatIsNotFiresThem) {
    BuildBall(Spec());
    CKHkHeroBall& ball = Ball();
    ball.Break(CVector3::XAxis, true);
    EXPECT_FALSE(ball.IsInPlay());
    EXPECT_TRUE(Fired(ball).empty());
    // The ball must be brought back before the second break. The kicked flag is set after the
    // respawn, so that the reset cannot clear it.
    ASSERT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_RESPAWN, nullptr), 0);
    ASSERT_TRUE(ball.IsInPlay());
    ball.SetFlag(CKHkHeroBall::FLAG_KICKED, true);
    ball.Break(CVector3::XAxis, false);
    EXPECT_EQ(Fired(ball), (std::vector<int>{1, 3})) << "a kicked ball's break is one its heroes handled";
}

TEST_F(HeroBallLifeTest, ABallWithNoGroundBelowBreaksAfterAQuarterOfASecond) {
    testdata::BallSpec spec = Spec();
    spec.spawnPoint = {50.0f, 5.0f, 50.0f};  // beyond the floor
    // Without gravity the ball hangs where it is, so nothing but the missing ground can end its
    // life.
    spec.gravity = 0.0f;
    // A frame of 1/32 second divided by 1/128 gives the four sub-steps. If each added the whole
    // frame to the air time, the ball would break after two or three frames instead of nine.
    spec.maxSubStep = 1.0f / 128.0f;  // four probes a frame count their frame once
    BuildBall(spec);
    CKHkHeroBall& ball = Ball();
    ASSERT_TRUE(ball.IsInPlay());
    const float dt = 1.0f / 32.0f;
    // 8 / 32 is exactly 0.25, and the limit must be passed and not just reached. The ninth frame
    // makes 0.28125 and breaks the ball.
    Step(8, dt);
    EXPECT_TRUE(ball.IsInPlay()) << "0.25 s without ground is not yet more";
    EXPECT_FLOAT_EQ(ball.m_fAirTime, 0.25f);
    Step(1, dt);
    EXPECT_FALSE(ball.IsInPlay());
    EXPECT_EQ(Fired(ball), (std::vector<int>{1}));
    // Brought back over the same gap, it starts its quarter second afresh.
    ASSERT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_RESPAWN, nullptr), 0);
    EXPECT_TRUE(ball.IsInPlay()) << "the air time of its last life does not break it again";
    EXPECT_TRUE(Fired(ball).empty());
    Step(8, dt);
    EXPECT_TRUE(ball.IsInPlay());
    Step(1, dt);
    EXPECT_FALSE(ball.IsInPlay());
}

TEST_F(HeroBallLifeTest, TakenOutOfPlayTheBallLetsGoOfTheHeroAPassFliesTo) {
    BuildBall(Spec());
    CKHkHeroBall& ball = Ball();
    CKHkY6Hero& receiver = m_aHeroes[1];
    // The hold and the two fields set below are what a pass in flight looks like, put together by
    // hand so that no throw is needed.
    ASSERT_TRUE(receiver.BeginHold(&ball, CKHeroInterface::HOLD_CONTEST));
    ball.m_pReceiver = &receiver;
    ball.SetFlag(CKHkHeroBall::FLAG_PASS, true);
    ball.SetOutOfPlay(true);
    EXPECT_EQ(receiver.GetHolder(), nullptr);
    EXPECT_EQ(ball.m_pReceiver, nullptr);
    EXPECT_FALSE(ball.IsInPlay());
    CVector3 at;
    ball.GetPosition(&at);
    EXPECT_FLOAT_EQ(at.y, 0.0f) << "back on its spawn point, without the radius lift";
    // Another holder's hero stays held.
    ASSERT_TRUE(receiver.BeginHold(&m_aBlocks[0], CKHeroInterface::HOLD_CONTEST));
    // The ball still names the hero as its receiver, but a block holds him now. The ball may end a
    // hold only if it is the holder, or it would free a hero from someone else's grip.
    ball.m_pReceiver = &receiver;
    ball.SetOutOfPlay(true);
    EXPECT_EQ(receiver.GetHolder(), &m_aBlocks[0]);
    // This hold was begun by the test, so the test ends it.
    receiver.EndHold();
}

TEST_F(HeroBallLifeTest, MessagesRespawnAnOutOfPlayBallAndRefuseWhatCarriesNoHero) {
    testdata::BallSpec spec = Spec();
    spec.hook.flags = 0;
    BuildBall(spec);
    CKHkHeroBall& ball = Ball();
    ASSERT_FALSE(ball.IsInPlay());
    EXPECT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_RESPAWN, nullptr), 0);
    ASSERT_TRUE(ball.IsInPlay());
    // In play: still consumed, nothing changes.
    ball.SetSpeed(3.0f);
    EXPECT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_RESPAWN, nullptr), 0);
    EXPECT_EQ(ball.GetSpeed(), 3.0f);
    // The end of a hold names a hero; a script's word or another object is refused.
    uint64_t ui64Slot = 7;
    EXPECT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_USE_END, &ui64Slot), 2);
    CKObjectParam notAHero(&m_aBlocks[0]);
    EXPECT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_USE_END, &notAHero), 2);
    CKHkY6Hero& hero = m_aHeroes[1];
    // The ball is the holder and the hero the receiver, so the message has both a hold to end and
    // a pointer to clear.
    ASSERT_TRUE(hero.BeginHold(&ball, CKHeroInterface::HOLD_CONTEST));
    ball.m_pReceiver = &hero;
    CKObjectParam param(&hero);
    EXPECT_EQ(ball.HandleMessage(CKHkHeroBall::MSG_USE_END, &param), 0);
    EXPECT_EQ(hero.GetHolder(), nullptr);
    EXPECT_EQ(ball.m_pReceiver, nullptr);
}

TEST_F(HeroBallLifeTest, RecordsThatWouldLoopForEverOrDivideByZeroAreRefused) {
    struct BadCase {
        const char* name;
        std::function<void(testdata::BallSpec&)> spoil;
        const char* says;
    };
    // Most rows set to zero or below a value the ball cannot work with. Equal target distances
    // leave a range of 0, and a spawn radius of 0.1 asks for growth without giving it any time.
    const BadCase cases[] = {
        {"no sub-step", [](auto& s) { s.maxSubStep = 0.0f; }, "sub-step"},
        {"a negative sub-step", [](auto& s) { s.maxSubStep = -0.02f; }, "sub-step"},
        {"a sub-step that is no number", [](auto& s) { s.maxSubStep = std::nanf(""); }, "finite"},
        {"an empty target range", [](auto& s) { s.targetMaxDistance = s.targetMinDistance; }, "target range"},
        {"no flight time", [](auto& s) { s.flightTimeMaxObject = 0.0f; }, "flight time"},
        {"a negative flight time", [](auto& s) { s.flightTimeMin = -0.5f; }, "flight time"},
        {"no pass time", [](auto& s) { s.passTimeFactor = 0.0f; }, "pass time"},
        {"a growth of no time", [](auto& s) { s.spawnRadius = 0.1f; }, "grows"},
        {"no volume", [](auto& s) { s.volume = testdata::kNoRef; }, "volume"},
        {"cut short", [](auto& s) { s.missingBytes = 3; }, "cut short"},
    };
    Build({});
    m_bBuilt = true;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        CKHkHeroBall ball;
        testdata::BallSpec spec = Spec();
        c.spoil(spec);
        EXPECT_FALSE(scenetest::LoadRecord(&ball, testdata::RecordData(testdata::BallRecord(spec)), &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(ball.GetNode(), nullptr) << "the hook record is given back";
        // The refused ball still goes through load, reset, activation and a frame, and must stay
        // out of play without failing on the parts it lacks.
        ball.AfterLoad(0);
        ball.ResetToInitial();
        ball.ActivateIf(0);
        ball.Update(m_Frame.Step(kDt));
        EXPECT_FALSE(ball.IsInPlay());
        ball.Release();
    }
    // Targets switched off need no range and no flight times.
    testdata::BallSpec spec = Spec();
    // An angle of 0 switches the targets off, so the same zero range and flight times that are
    // refused above are accepted here. The checks must depend on the angle, or such records could
    // no longer load.
    spec.targetAngleH = 0.0f;
    spec.targetMaxDistance = spec.targetMinDistance = 0.0f;
    spec.flightTimeMin = spec.flightTimeMaxHero = spec.flightTimeMaxObject = 0.0f;
    CKHkHeroBall ball;
    EXPECT_TRUE(scenetest::LoadRecord(&ball, testdata::RecordData(testdata::BallRecord(spec)), &m_Resolver))
        << LastRecordError();
    ball.Release();
}

TEST_F(HeroBallLifeTest, TheSeventeenthValueIsReadAndTheTwentyFourthIsThePushLimit) {
    testdata::BallSpec spec = Spec();
    // Each value is different from the others. If the unused one were skipped in reading, the
    // values after it would land one field off and the checks below would find the wrong numbers.
    spec.unused = 77.0f;
    spec.maxPushAccel = 5.0f;
    spec.followRate = 3.0f;
    spec.wallBreakSpeed = 9.0f;
    BuildBall(spec);
    EXPECT_EQ(Ball().m_fMaxPushAccel, 5.0f);
    EXPECT_EQ(Ball().m_fFollowRate, 3.0f);
    EXPECT_EQ(Ball().m_fWallBreakSpeed, 9.0f);
}

}  // namespace
}  // namespace balltest
