// The twister's frames: its steering, the enemies it catches up to its capacity and lets go
// at the release height, the reserve it sweeps away, and what its start and end set up.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/input/CKInput.h"
#include "devices/input/CKVibrationData.h"
#include "heroes/twister/TwisterFixture.h"

namespace twistertest {

using testdata::FakeEnemy;

class TwisterRunTest : public TwisterFixture {};

TEST_F(TwisterRunTest, TheWhirlwindFollowsTheStickAndThePullOfTheNearestEnemyWithinItsTurnRate) {
    struct Case {
        const char* name;
        CVector3 start;   // the direction Init gives
        CVector3 stick;
        bool enemy;       // one stands 2 m along +x
        CVector3 expected;  // the direction afterwards
    };
    // The turn is 0.2 rad in this frame, far less than the quarter circle from +z to +x. The
    // direction therefore ends at (sin 0.2, 0, cos 0.2), about (0.199, 0, 0.980), and not on the
    // stick or the enemy.
    const float fTurn = 0.2f;  // turn start 2 rad/s for 0.1 s
    const Case cases[] = {
        {"the stick alone, straight on", {1, 0, 0}, {1, 0, 0}, false, {1, 0, 0}},
        {"the stick alone, across", {0, 0, 1}, {1, 0, 0}, false, {std::sin(fTurn), 0, std::cos(fTurn)}},
        {"no stick: the whirlwind keeps its way", {0, 0, 1}, {0, 0, 0}, false, {0, 0, 1}},
        {"no stick: the enemy pulls", {0, 0, 1}, {0, 0, 0}, true, {std::sin(fTurn), 0, std::cos(fTurn)}},
    };
    for (const Case& c : cases) {
        m_Twister.Release();
        m_Enemies.m_Awake.clear();
        FakeEnemy enemy({2.0f, 0.0f, 0.0f});
        enemy.m_bCanBeHit = false;  // pulls, is not caught
        if (c.enemy) AddEnemy(&enemy);
        ASSERT_TRUE(Load(Spec())) << LastRecordError();
        const CVector3 origin{0, 0, 0};
        // Init alone sets the direction, so each case can begin with its own heading.
        m_Twister.Init(&origin, &c.start);
        const CVector3 moved = Frame(0.1f, origin, c.stick);
        // Update returns the movement of the frame and not a new position: 4 m/s for 0.1 s gives
        // 0.4 m along the turned direction.
        const float fStep = 4.0f * 0.1f;  // speed start 4
        EXPECT_NEAR(moved.x, c.expected.x * fStep, 1e-5f) << c.name;
        EXPECT_NEAR(moved.y, c.expected.y * fStep, 1e-5f) << c.name;
        EXPECT_NEAR(moved.z, c.expected.z * fStep, 1e-5f) << c.name;
        EXPECT_EQ(m_Twister.m_pTargetEnemy, c.enemy ? &enemy : nullptr) << c.name;
        // The enemy is local to this pass of the loop, so the group must let go of its pointer
        // before the enemy is destroyed.
        m_Enemies.m_Awake.clear();
    }
}

// Capacity 2: the first two enemies in the group's order fill the records; the third waits
// until the first two rise out at the release height.
TEST_F(TwisterRunTest, EnemiesFillTheCaughtRecordsUpToTheCapacityAndLeaveThemAtTheReleaseHeight) {
    testdata::TwisterSpec spec = Spec();
    spec.capacity = 2;
    spec.catchStart = 2.0f;
    spec.riseStart = 1.0f;
    spec.lowHeight = 0.0f;
    spec.releaseHeight = 1.0f;
    // Distances from the origin against the catch radius of 2: the first four are within it, far
    // at 3 is not.
    FakeEnemy unhittable({0.5f, 0.0f, 0.0f}), first({1.0f, 0.0f, 0.0f}), second({0.0f, 0.0f, 1.0f}),
        third({-1.0f, 0.0f, 0.0f}), far({3.0f, 0.0f, 0.0f});
    unhittable.m_bCanBeHit = false;
    // The order of adding is the order in which the whirlwind takes them. The one that cannot be
    // hit comes first, to show that it uses up no record.
    for (FakeEnemy* pEnemy : {&unhittable, &first, &second, &third, &far}) AddEnemy(pEnemy);
    Begin(spec);
    Frame(0.25f);
    ASSERT_EQ(m_Twister.GetCaughtCount(), 2);
    EXPECT_EQ(m_Twister.m_aCaught[0].m_pEnemy, &first);
    EXPECT_EQ(m_Twister.m_aCaught[1].m_pEnemy, &second);
    EXPECT_EQ(first.m_Calls, (std::vector<std::string>{"AttachHolder", "SetCarried(1)", "ReactToHolder"}));
    EXPECT_EQ(first.m_pHolder, &m_HeroHook) << "hero 0 holds what the whirlwind catches";
    EXPECT_EQ(first.m_PlayedSlots.back(), 42) << "its base animation + 2";
    EXPECT_TRUE(third.m_Calls.empty()) << "no record left";
    EXPECT_TRUE(unhittable.m_Calls.empty());
    EXPECT_TRUE(far.m_Calls.empty()) << "beyond the catch radius";
    EXPECT_FLOAT_EQ(first.NodePosition().y, 0.25f) << "risen for the frame";
    EXPECT_FLOAT_EQ(first.m_fAnimTime, 0.25f);

    // At 1 m/s the height goes from 0.25 to 0.75 and then to exactly 1.0, the release height,
    // where the enemies are still held. The next quarter second brings 1.25 and frees them.
    Frame(0.5f);
    Frame(0.25f);
    EXPECT_TRUE(third.m_Calls.empty()) << "at the release height, not above it";
    Frame(0.25f);
    EXPECT_EQ(first.m_Calls.back(), "BreakHold");
    EXPECT_EQ(second.m_Calls.back(), "BreakHold");
    // The frame that lets them go does not fill the records again; the third enemy is caught only
    // in the next one.
    EXPECT_EQ(m_Twister.GetCaughtCount(), 0);
    // Let go, they are no longer to be hit.
    first.m_bCanBeHit = second.m_bCanBeHit = false;
    Frame(0.25f);
    EXPECT_EQ(m_Twister.m_aCaught[0].m_pEnemy, &third);
    EXPECT_EQ(m_Twister.GetCaughtCount(), 1);
}

// The reserve loses (sweep count / levels) x level at each sweep, the division first.
TEST_F(TwisterRunTest, EachSweepDefeatsAWholeShareOfTheReservePerLevel) {
    struct Case {
        uint32_t sweepCount;
        uint8_t levels, level;
        int32_t defeats;
    };
    // For 10 over 4 levels at level 3 the integer division gives 2, then 2 * 3 = 6, where
    // multiplying first would give 7. For 3 over 4 levels the share is 0, so even the top level
    // defeats nobody.
    for (const Case& c : {Case{10, 4, 3, 6}, Case{10, 4, 1, 2}, Case{10, 4, 4, 8}, Case{3, 4, 4, 0}}) {
        m_Twister.Release();
        m_Enemies.m_KnockedOut.clear();
        testdata::TwisterSpec spec = Spec();
        spec.levels = c.levels;
        spec.windows.assign(c.levels, 1.0f);
        // With no presses needed, a press finds the count full at once, so a few presses of 0.01 s
        // reach the wanted level well within the 1 s windows.
        spec.pressesPerLevel = 0;
        spec.sweepCount = c.sweepCount;
        spec.sweepInterval = 1.0f;
        Begin(spec);
        while (m_Twister.GetLevel() < c.level) Press(true, 0.01f);
        // Four quarters make exactly 1 s, which is not yet past the interval; the fifth frame
        // triggers the sweep. Frame calls Update and not UpdateLevel, so the level holds although
        // 1.25 s is longer than its window.
        for (int i = 0; i < 4; ++i) Frame(0.25f);
        EXPECT_TRUE(m_Enemies.m_KnockedOut.empty()) << "not before the interval has passed";
        Frame(0.25f);
        // A share of zero must make no call at all, so the list is expected to be empty and not to
        // hold a 0.
        const std::vector<int32_t> expected = c.defeats ? std::vector<int32_t>{c.defeats} : std::vector<int32_t>{};
        EXPECT_EQ(m_Enemies.m_KnockedOut, expected) << c.sweepCount << " over " << int(c.levels) << " at "
                                                    << int(c.level);
    }
}

TEST_F(TwisterRunTest, StartAndStopBringAndTakeTheWeatherVibrationAndWhirlwind) {
    CKInput input;
    ASSERT_EQ(input.Init(nullptr), 1);
    // The previous input is kept so that it can be put back at the end; the one made here lives
    // only as long as this test.
    CKInputInterface* pPrevious = CKYellowPages::GetInput();
    CKYellowPages::SetInput(&input);
    CKVibrationData vibration;
    // Appended after the fixture's own objects, so its reference is the last index, REF_COUNT = 9.
    m_Resolver.m_Objects.push_back(&vibration);
    testdata::TwisterSpec spec = Spec();
    spec.vibration = static_cast<int32_t>(m_Resolver.m_Objects.size() - 1);
    spec.weatherPreset = 5;
    FakeEnemy caught({1.0f, 0.0f, 0.0f});
    AddEnemy(&caught);

    ASSERT_TRUE(Load(spec)) << LastRecordError();
    // Time left from before, so that the zero read after Start shows a reset and not just the
    // initial value.
    m_Twister.AddRunningTime(3.0f);
    // Start is called apart from Init here: the weather and the vibration are already checked
    // before Init shows the nodes and launches the quake.
    m_Twister.Start();
    EXPECT_FLOAT_EQ(m_Twister.GetRunningTime(), 0.0f);
    ASSERT_EQ(m_Weather.m_Calls.size(), 1u);
    EXPECT_TRUE(m_Weather.m_Calls[0].push);
    EXPECT_EQ(m_Weather.m_Calls[0].preset, 5);
    EXPECT_FLOAT_EQ(m_Weather.m_Calls[0].blend, 1.05f);
    EXPECT_EQ(m_Weather.m_Calls[0].requester, &m_Twister);
    EXPECT_EQ(input.GetRunningVibrationCount(), 1u);
    EXPECT_EQ(vibration.m_pOwner, &m_Twister);

    m_NodeA.SetFrozen(true);
    const CVector3 origin{0, 0, 0}, ahead{0, 0, 1};
    m_Twister.Init(&origin, &ahead);
    EXPECT_FALSE(m_NodeA.IsFrozen());
    EXPECT_EQ(m_Quake.m_iLaunches, 1);
    for (CNode& decoration : m_aDecorations) EXPECT_EQ(decoration.m_pParent, &m_NodeA);
    EXPECT_EQ(m_Ring.m_pParent, &m_NodeA);
    EXPECT_FLOAT_EQ(m_aDecorations[1].GetModellingMatrix()->m_Pos.y, spec.decorationOffset[1]);
    // The catch gives Stop an enemy to let go.
    Frame(0.1f);
    ASSERT_EQ(m_Twister.GetCaughtCount(), 1);

    m_Twister.Stop();
    EXPECT_TRUE(m_NodeA.IsFrozen());
    EXPECT_TRUE(m_NodeB.IsFrozen());
    EXPECT_TRUE(m_aDecorations[0].IsFrozen());
    EXPECT_EQ(caught.m_Calls.back(), "BreakHold") << "the caught are let go";
    EXPECT_EQ(m_Twister.GetCaughtCount(), 0);
    ASSERT_EQ(m_Weather.m_Calls.size(), 2u);
    EXPECT_FALSE(m_Weather.m_Calls[1].push);
    EXPECT_FLOAT_EQ(m_Weather.m_Calls[1].blend, 0.5f);
    EXPECT_EQ(input.GetRunningVibrationCount(), 0u);

    // Put back before this local input is shut down and destroyed, so that the global pointer does
    // not outlive it.
    CKYellowPages::SetInput(pPrevious);
    input.Shutdown();
}

// Without its whirlwind nodes the move does nothing at all.
TEST_F(TwisterRunTest, WithoutItsNodesTheWhirlwindNeitherMovesNorCatches) {
    testdata::TwisterSpec spec = Spec();
    // One missing node is enough, even with node A present. The record still loads: no reference
    // is accepted, while a reference to an object of the wrong kind is refused.
    spec.nodeB = testdata::kNoRef;
    FakeEnemy enemy({1.0f, 0.0f, 0.0f});
    AddEnemy(&enemy);
    Begin(spec);
    const CVector3 moved = Frame(0.1f, {0, 0, 0}, {1, 0, 0});
    EXPECT_FLOAT_EQ(moved.x, 0.0f);
    EXPECT_FLOAT_EQ(moved.z, 0.0f);
    EXPECT_TRUE(enemy.m_Calls.empty());
    // The launcher is referenced as usual, so the missing launch comes from Init stopping short.
    EXPECT_EQ(m_Quake.m_iLaunches, 0);
}

}  // namespace twistertest
