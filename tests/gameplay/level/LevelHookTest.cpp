// The level hooks seen from outside: what a physics object emits from its contacts, when
// a counter display shows and bumps, and when a hero activator fires its lists or claims
// a hero. Recording stand-ins take the place of what they reach above gameplay.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/level/CKHkCounterWithDisplay.h"
#include "gameplay/level/CKHkHeroActivator.h"
#include "gameplay/level/CKHkPxObject.h"
#include "gameplay/level/LevelHookFixtures.h"
#include "writers/gameplay/LevelHookRecords.h"

using testdata::HookSpec;

namespace levelhooktest {

// ---------------------------------------------------------------- physics object

class PxObjectTest : public LevelHookTest {
protected:
    // The reference numbers are positions in the object list passed to Load: 0 is the body, 1 the
    // contact emitter, 2 the point emitter and 3 the zone. They overwrite what the caller's copy
    // of the spec held, so a test chooses modes and thresholds here but not references. A failed
    // ASSERT leaves this helper only; the calling test runs on.
    void LoadPx(testdata::PxObjectSpec a_Spec) {
        a_Spec.body = 0;
        a_Spec.contactEmitter = 1;
        a_Spec.pointEmitter = 2;
        a_Spec.extra = 3;
        ASSERT_TRUE(Load(&m_Px, testdata::PxObjectRecord({}, a_Spec), {&m_Body, &m_Sparks, &m_Dust, &m_Zone}));
    }
    // With no second body, the speed of the contact comes from this body's own motion: a linear
    // velocity of 3 gives an emission size of 1.5 in the test of the full emitter.
    void ContactWithTheWorld(CVector3 a_Local) { m_Body.m_Contacts.push_back({a_Local, nullptr, {0, 0, 0}}); }
    CKHkPxObject m_Px;
    FakeBody m_Body, m_Other;
    FakeEmitter m_Sparks, m_Dust;
};

TEST_F(PxObjectTest, LoadsItsRecordAndRefusesABodyThatIsNotOne) {
    LoadPx({});
    EXPECT_EQ(m_Px.m_pBody, &m_Body);
    EXPECT_EQ(m_Px.m_pContactEmitter, &m_Sparks);
    EXPECT_EQ(m_Px.m_pPointEmitter, &m_Dust);
    EXPECT_EQ(m_Px.m_pExtra, &m_Zone);
    EXPECT_EQ(m_Px.m_aui32Extra[3], 4u);
    EXPECT_EQ(m_Px.m_fPointSizeFactor, 0.25f);
    testdata::PxObjectSpec wrong;
    // The index is valid in the two-entry table below but names an object of another type, so it
    // is the type check that has to refuse the record, and the fresh hook's body pointer must
    // still be null afterwards.
    wrong.body = 1;  // an emitter
    CKHkPxObject px;
    EXPECT_FALSE(Load(&px, testdata::PxObjectRecord({}, wrong), {&m_Body, &m_Sparks}));
    EXPECT_TRUE(RefusedAs("physics object"));
    EXPECT_EQ(px.m_pBody, nullptr);
}

TEST_F(PxObjectTest, BelowASpeedMeasureOfTwoOrInactiveNothingIsEmitted) {
    struct Case {
        CVector3 velocity;
        uint32_t flags;
        size_t points;
    };
    // The measure is the sum of the absolute components, not the length. (1, -0.5, 0.4) sums to
    // 1.9 and stays silent; (1, -1, 0) has a length of only 1.41 but sums to 2 and emits, so
    // exactly 2 is enough. The last case is fast, but its active bit is missing.
    const Case cases[] = {{{1.0f, -0.5f, 0.4f}, CKPhysicsBodyInterface::kActiveBit, 0},
                          {{0.0f, 0.0f, 1.99f}, CKPhysicsBodyInterface::kActiveBit, 0},
                          {{0.0f, -2.0f, 0.0f}, CKPhysicsBodyInterface::kActiveBit, 1},
                          {{1.0f, -1.0f, 0.0f}, CKPhysicsBodyInterface::kActiveBit, 1},
                          {{0.0f, -5.0f, 0.0f}, 0, 0}};
    LoadPx({});
    // One contact and one group point that is not ignored give both emitters one possible point,
    // so a single expected count serves for the two of them.
    ContactWithTheWorld({0, -0.5f, 0});
    m_Body.m_Groups = {{{{0, -0.5f, 0}, false}}};
    for (const Case& c : cases) {
        // The emitters outlive the cases. Their recorded points are cleared so that the sizes
        // below belong to this case alone, and their held counts so that the limit of points plays
        // no part.
        m_Sparks.m_Points.clear();
        m_Sparks.m_ui32Held = 0;
        m_Dust.m_Points.clear();
        m_Dust.m_ui32Held = 0;
        m_Body.m_Linear = c.velocity;
        m_Body.m_ui32Flags = c.flags;
        Tick(&m_Px);
        EXPECT_EQ(m_Sparks.m_Points.size(), c.points) << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z;
        EXPECT_EQ(m_Dust.m_Points.size(), c.points) << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z;
    }
}

TEST_F(PxObjectTest, ContactsEmitAtTheRelativeSpeedOfBothBodiesInTheEmittersFrame) {
    // Own point velocity: (3, 0, 0) + (0, 0, 1) x (0, 1, 0) = (2, 0, 0); the other body's
    // (0, 0, 4): relative (-2, 0, 4), speed sqrt(20).
    m_Body.m_Linear = {3, 0, 0};
    m_Body.m_Angular = {0, 0, 1};
    // The contact is given in the frame of both bodies and is one place in the world: (5, 0, 0) +
    // (0, 1, 0) and (5, 2, 0) + (0, -1, 0) are both (5, 1, 0).
    m_Body.m_Position = {5, 0, 0};
    m_Other.m_Linear = {0, 0, 4};
    m_Other.m_Position = {5, 2, 0};
    m_Body.m_Contacts.push_back({{0, 1, 0}, &m_Other, {0, -1, 0}});
    // Points are handed over relative to the emitter: the world contact (5, 1, 0) less this origin
    // is the (-5, 1, 0) expected below.
    m_Sparks.m_Origin = {10, 0, 0};
    const float fSpeed = std::sqrt(20.0f);
    // The thresholds lie just above and just below the speed of about 4.472. The first pass must
    // add nothing, so the one point counted after the loop comes from the second pass.
    for (float fThreshold : {fSpeed + 0.01f, fSpeed - 0.01f}) {
        testdata::PxObjectSpec spec;
        spec.mode = CKHkPxObject::kContactEmission;
        spec.contactThreshold = fThreshold;
        LoadPx(spec);
        Tick(&m_Px);
    }
    ASSERT_EQ(m_Sparks.m_Points.size(), 1u) << "only above the threshold";
    const FakeEmitter::Point& p = m_Sparks.m_Points[0];
    EXPECT_NEAR(p.point.x, -5.0f, 1e-5f);
    EXPECT_NEAR(p.point.y, 1.0f, 1e-5f);
    // The direction is the other body's velocity less the own one, brought to length 1: (-2, 0, 4)
    // / 4.472 is about (-0.447, 0, 0.894).
    EXPECT_NEAR(p.direction.x, -2.0f / fSpeed, 1e-5f);
    EXPECT_NEAR(p.direction.z, 4.0f / fSpeed, 1e-5f);
    // The size is read as it stood when the point was added: half the speed, about 2.236. The
    // emitter has one size field for its points, so it has to be set before each of them is added.
    EXPECT_NEAR(p.floatWhenAdded, fSpeed * 0.5f, 1e-5f);
    EXPECT_TRUE(m_Sparks.m_ui32Flags & CKParticlesNodeInterface::kFlagPointsChanged);
    EXPECT_TRUE(m_Dust.m_Points.empty()) << "point emission is off in this mode";
}

TEST_F(PxObjectTest, AnEmitterHoldsNoMoreThanSixtyFourPoints) {
    LoadPx({});
    m_Body.m_Linear = {0, -3, 0};
    // The x of a contact is its index, which shows below which of the three was taken.
    for (int i = 0; i < 3; ++i) ContactWithTheWorld({float(i), 0, 0});
    // One place is left. The first contact brings the count to 64 and the other two are dropped
    // without an error.
    m_Sparks.m_ui32Held = 63;
    Tick(&m_Px);
    EXPECT_EQ(m_Sparks.m_ui32Held, 64u);
    ASSERT_EQ(m_Sparks.m_Points.size(), 1u);
    EXPECT_EQ(m_Sparks.m_Points[0].point.x, 0.0f) << "the first contact got the last place";
    EXPECT_FLOAT_EQ(m_Sparks.m_fFloat, 1.5f) << "the size still follows the speed";
}

TEST_F(PxObjectTest, GroupPointsEmitAgainstTheirVelocityScaledByTheirPlaceInTheRing) {
    // Point emission alone is switched on, so the world contact added further down must leave the
    // contact emitter empty.
    testdata::PxObjectSpec spec;
    spec.mode = CKHkPxObject::kPointEmission;
    LoadPx(spec);
    m_Body.m_Linear = {0, 0, 2};
    m_Dust.m_ui32Base = 10;
    // Two groups: the first has one point, the second an ignored point at x = 2 and a live one at
    // x = 3. The group's place, counted from 1, scales the base count of 10: 10 * 1 / 2 = 5 for
    // the first and 10 * 2 / 2 = 10 for the second.
    m_Body.m_Groups = {{{{1, 0, 0}, false}}, {{{2, 0, 0}, true}, {{3, 0, 0}, false}}};
    ContactWithTheWorld({0, 0, 0});
    Tick(&m_Px);
    ASSERT_EQ(m_Dust.m_Points.size(), 2u) << "the ignored point emits nothing";
    EXPECT_EQ(m_Dust.m_Points[0].countWhenAdded, 5u) << "group 1 of 2: half the base count";
    EXPECT_EQ(m_Dust.m_Points[1].countWhenAdded, 10u);
    EXPECT_EQ(m_Dust.m_Points[1].point.x, 3.0f);
    // The body moves along +Z at 2, so the unit direction points along -Z. The size follows the
    // speed through the point size factor of the record: 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(m_Dust.m_Points[1].direction.z, -1.0f);
    EXPECT_FLOAT_EQ(m_Dust.m_Points[0].floatWhenAdded, 0.5f);
    EXPECT_EQ(m_Dust.m_ui32Count, 10u) << "back to the base count";
    EXPECT_TRUE(m_Sparks.m_Points.empty());
}

// ---------------------------------------------------------------- counter display

class CounterDisplayTest : public LevelHookTest {
protected:
    // In the record, reference 0 is the counter and 1 the display, matching the order of the
    // object list. The 7 is the loose byte that the integer test reads back.
    void LoadDisplay(int32_t a_i32Type, CKObject* a_pCounter) {
        ASSERT_TRUE(Load(&m_Hook, testdata::CounterDisplayRecord({}, 0, 1, a_i32Type, 7), {a_pCounter, &m_Fx}));
    }
    CKHkCounterWithDisplay m_Hook;
    testdata::RecordingCounterFx m_Fx;
    FakeTimeCounter m_Time;
    FakeIntegerCounter m_Integer;
};

TEST_F(CounterDisplayTest, AnIntegerCounterBumpsOnlyWhenItsValueChanges) {
    // This is checked before any record is loaded, so the value comes from the constructor.
    EXPECT_EQ(m_Hook.m_ui32Priority, 0xFFFFFFFFu);
    LoadDisplay(CKHkCounterWithDisplay::INTEGER_COUNTER, &m_Integer);
    EXPECT_EQ(m_Hook.m_ui8Byte, 7u);
    m_Integer.m_i32Value = 4;
    // Placement takes the counter's present value as the last one seen. Without that the first
    // tick would find a difference and bump for a value that had not changed.
    m_Hook.PlaceFromState();
    EXPECT_EQ(m_Hook.m_fLastValue, 4.0f);
    // Calls made during placement are dropped, so the empty list below speaks for the two ticks
    // alone.
    m_Fx.m_Calls.clear();
    Tick(&m_Hook);
    Tick(&m_Hook);
    EXPECT_EQ(m_Fx.Value(), 4.0f);
    EXPECT_TRUE(m_Fx.m_Calls.empty());
    // The first tick after the change from 4 to 5 bumps and remembers 5; the second finds them
    // equal. Two ticks therefore leave one bump.
    m_Integer.m_i32Value = 5;
    Tick(&m_Hook);
    Tick(&m_Hook);
    EXPECT_EQ(m_Fx.Value(), 5.0f);
    EXPECT_EQ(m_Fx.m_Calls, (std::vector<std::string>{"Bump"}));
}

TEST_F(CounterDisplayTest, ATimeCounterRunsWhileShown) {
    LoadDisplay(CKHkCounterWithDisplay::TIME_COUNTER, &m_Time);
    // The second show message finds the node already there and must not spawn another. Both return
    // 1, which leaves the message open to other receivers.
    EXPECT_EQ(m_Hook.HandleMessage(CKHkCounterWithDisplay::kShowMessage, nullptr), 1) << "never consumed";
    EXPECT_EQ(m_Hook.HandleMessage(CKHkCounterWithDisplay::kShowMessage, nullptr), 1);
    EXPECT_TRUE(m_Time.m_bRunning);
    EXPECT_EQ(m_Fx.m_Calls, (std::vector<std::string>{"Spawn"})) << "one node";
    m_Time.m_fTime = 12.5f;
    Tick(&m_Hook);
    EXPECT_EQ(m_Fx.Value(), 12.5f);
    // Moving from 12.5 to 13 would bump an integer counter. Here the display just receives the new
    // value.
    m_Time.m_fTime = 13.0f;
    Tick(&m_Hook);
    EXPECT_EQ(m_Fx.m_Calls, (std::vector<std::string>{"Spawn"})) << "a time counter never bumps";
    EXPECT_EQ(m_Hook.HandleMessage(CKHkCounterWithDisplay::kHideMessage, nullptr), 1);
    EXPECT_FALSE(m_Time.m_bRunning);
    EXPECT_FALSE(m_Fx.m_bNode);
    // Hiding has already released the node, so stopping afterwards must not release it a second
    // time.
    m_Hook.StopRunning();
    EXPECT_EQ(m_Fx.m_Calls, (std::vector<std::string>{"Spawn", "Release"})) << "nothing left to release";
}

TEST_F(CounterDisplayTest, ResetSetsTheDisplaysMaximumAndResetsTheCounter) {
    struct Case {
        int32_t type;
        CKObject* counter;
        float maximum, last;
    };
    // The values differ from those the counters are reset to (0 and 2), so the cases can tell that
    // the remembered value is the one read before the reset: 3 against 0, and 6 against 2.
    m_Time.m_fTime = 3.0f;
    m_Integer.m_i32Value = 6;
    m_Integer.m_i32Initial = 2;
    // The type picks the display's maximum: 60 for time, 10 for an integer. The type 5 is neither;
    // it still loads, and gives a maximum and a last value of 0.
    const Case cases[] = {{CKHkCounterWithDisplay::TIME_COUNTER, &m_Time, 60.0f, 3.0f},
                          {CKHkCounterWithDisplay::INTEGER_COUNTER, &m_Integer, 10.0f, 6.0f},
                          {5, &m_Integer, 0.0f, 0.0f}};
    m_Time.m_bRunning = true;
    for (const Case& c : cases) {
        CKHkCounterWithDisplay hook;
        ASSERT_TRUE(Load(&hook, testdata::CounterDisplayRecord({}, 0, 1, c.type), {c.counter, &m_Fx}));
        hook.ResetToInitial();
        EXPECT_EQ(m_Fx.Maximum(), c.maximum) << c.type;
        EXPECT_EQ(hook.m_fLastValue, c.last) << c.type;
    }
    EXPECT_EQ(m_Time.m_fTime, 0.0f);
    EXPECT_FALSE(m_Time.m_bRunning) << "the reset stops it";
    EXPECT_EQ(m_Integer.m_i32Value, 2);
}

TEST_F(CounterDisplayTest, ACounterOfTheWrongTypeOrADisplayThatIsNotOneIsRefused) {
    struct Case {
        int32_t type;
        std::vector<CKObject*> objects;
    };
    // The first two cases swap the counters, so each is a real counter of the wrong type. The
    // third has the right counter but names it as the display too.
    const Case cases[] = {{CKHkCounterWithDisplay::TIME_COUNTER, {&m_Integer, &m_Fx}},
                          {CKHkCounterWithDisplay::INTEGER_COUNTER, {&m_Time, &m_Fx}},
                          {CKHkCounterWithDisplay::INTEGER_COUNTER, {&m_Integer, &m_Integer}}};
    for (const Case& c : cases) {
        // The error text is kept between loads; cleared here, the refusal checked below must come
        // from this case.
        ClearLastRecordError();
        EXPECT_FALSE(Load(&m_Hook, testdata::CounterDisplayRecord({}, 0, 1, c.type), c.objects)) << c.type;
        EXPECT_TRUE(RefusedAs("counter display"));
        EXPECT_EQ(m_Hook.m_pDisplay, nullptr);
    }
}

// ---------------------------------------------------------------- hero activator

class HeroActivatorTest : public LevelHookTest {
protected:
    // The zone and the camera link are tied to entries 0 and 1 of the object list. Loading again
    // over the same hook replaces its flags, which the table of arming cases relies on.
    void LoadActivator(testdata::HeroActivatorSpec a_Spec, uint32_t a_ui32Flags = CKHkHeroActivator::kArmed) {
        a_Spec.zone = 0;
        a_Spec.cameraLink = 1;
        HookSpec hook;
        hook.flags = a_ui32Flags;
        ASSERT_TRUE(Load(&m_Hook, testdata::HeroActivatorRecord(hook, a_Spec), {&m_Zone, &m_Link}));
    }
    // The sign of x alone decides whether the hero stands in the fixture's zone.
    void Place(int a_iSlot, bool a_bInside) { m_Heroes.m_aHeroes[a_iSlot].m_Position.x = a_bInside ? 5.0f : -5.0f; }
    // Became-true, became-false and while-true signals so far.
    std::vector<int> Signals() const {
        return {m_Triggers.Count(&m_Hook.m_BecameTrue), m_Triggers.Count(&m_Hook.m_BecameFalse),
                m_Triggers.Count(&m_Hook.m_WhileTrue)};
    }
    CKHkHeroActivator m_Hook;
    FakeCameraLink m_Link;
};

TEST_F(HeroActivatorTest, TwoHeroesOfTheMaskMustBeInsideAndTheEdgeListsFireOnce) {
    testdata::HeroActivatorSpec spec;
    spec.heroCount = 2;
    // The mask has one bit per hero slot: 0x3 admits heroes 0 and 1, so hero 2 standing inside
    // leaves the count at one.
    spec.heroMask = 0x3;
    LoadActivator(spec);
    EXPECT_EQ(m_Hook.m_aui8Kept[11], 11u);
    Place(0, true);
    Place(2, true);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{0, 0, 0})) << "hero 2 is not in the mask";
    Place(1, true);
    Tick(&m_Hook);
    Tick(&m_Hook);
    Tick(&m_Hook);
    // Three ticks with the condition true give one became-true signal and three while-true
    // signals.
    EXPECT_EQ(Signals(), (std::vector<int>{1, 0, 3}));
    EXPECT_TRUE(m_Hook.m_ui32Flags & CKHkHeroActivator::kConditionState);
    // Heroes 1 and 2 are still inside, but just one of them is in the mask, so the count falls
    // below two. The second tick shows that the became-false list is not fired again.
    Place(0, false);
    Tick(&m_Hook);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(m_Triggers.m_Signals.back().sender, &m_Hook);
}

TEST_F(HeroActivatorTest, AOneShotActivatorFiresItsWhileTrueListOnceAndDisarms) {
    testdata::HeroActivatorSpec spec;
    spec.heroCount = 2;
    LoadActivator(spec, CKHkHeroActivator::kArmed | CKHkHeroActivator::kOneShot);
    Place(0, true);
    Place(1, true);
    // The first tick fires both lists and disarms, and the other three do nothing. Disarming is no
    // change of the condition: the became-false list stays silent.
    for (int i = 0; i < 4; ++i) Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{1, 0, 1}));
    EXPECT_FALSE(m_Hook.m_ui32Flags & CKHkHeroActivator::kArmed);
    // The heroes have not moved, yet the became-true list fires again on the next tick, because
    // arming cleared the remembered condition.
    EXPECT_EQ(m_Hook.HandleMessage(CKHkHeroActivator::kOnMessage, nullptr), 0);
    EXPECT_FALSE(m_Hook.m_ui32Flags & CKHkHeroActivator::kConditionState) << "arming forgets the condition";
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{2, 0, 2}));
}

TEST_F(HeroActivatorTest, CountAtMostZeroWithoutALeaderHoldsWhileNoHeroOfTheMaskIsInside) {
    testdata::HeroActivatorSpec spec;
    // At most zero heroes of mask 0x1 means that hero 0 has to be outside. Hero 1 inside is not
    // counted, so the condition holds from the first tick.
    spec.countRule = CKHkHeroActivator::COUNT_AT_MOST;
    spec.heroCount = 0;
    spec.heroRule = CKHkHeroActivator::NO_LEADER_INSIDE;
    spec.heroMask = 0x1;
    LoadActivator(spec);
    Place(1, true);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{1, 0, 1}));
    Place(0, true);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{1, 1, 1}));
    // Leaving makes the condition true once more, and both the edge and the while-true counts go
    // up by one.
    Place(0, false);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{2, 1, 2}));
}

TEST_F(HeroActivatorTest, ArmingFollowsTheMessagesSwitchAndRestartRules) {
    testdata::HeroActivatorSpec spec;
    spec.heroCount = 0;  // holds whenever it is armed
    struct Case {
        const char* name;
        uint32_t flags;
        void (*act)(CKHkHeroActivator&);
        bool armed;
    };
    // Switching assigns the armed state from the flag of that direction, so an armed hook without
    // the flag is disarmed even by being switched on. Nearly every case starts in the state
    // opposite to the one expected; restart kind 1 without its flag starts unarmed and has to stay
    // so.
    const Case cases[] = {
        {"off message", CKHkHeroActivator::kArmed, [](CKHkHeroActivator& h) { h.HandleMessage(0x997, nullptr); }, false},
        {"on without 0x10", CKHkHeroActivator::kArmed, [](CKHkHeroActivator& h) { h.SetOn(true); }, false},
        {"on with 0x10", CKHkHeroActivator::kArmWhenOn, [](CKHkHeroActivator& h) { h.SetOn(true); }, true},
        {"off with 0x08", CKHkHeroActivator::kArmWhenOff, [](CKHkHeroActivator& h) { h.SetOn(false); }, true},
        {"off without 0x08", CKHkHeroActivator::kArmed | CKHkHeroActivator::kArmWhenOn,
         [](CKHkHeroActivator& h) { h.SetOn(false); }, false},
        {"restart kind 0", 0, [](CKHkHeroActivator& h) { h.Restart(0); }, true},
        {"restart kind 1", 0, [](CKHkHeroActivator& h) { h.Restart(1); }, false},
        {"restart kind 1 with 0x20", CKHkHeroActivator::kArmOnRestart, [](CKHkHeroActivator& h) { h.Restart(1); },
         true}};
    for (const Case& c : cases) {
        LoadActivator(spec, c.flags);
        m_Hook.PlaceFromState();
        // Signals are cleared after loading and placement, so the count belongs to the act and the
        // one tick after it. With a count of zero heroes required, a while-true signal means that
        // the hook is armed.
        m_Triggers.m_Signals.clear();
        c.act(m_Hook);
        Tick(&m_Hook);
        EXPECT_EQ(m_Triggers.Count(&m_Hook.m_WhileTrue), c.armed ? 1 : 0) << c.name;
    }
}

TEST_F(HeroActivatorTest, ClaimModeClaimsTheChosenHerosPlayerFromTheSecondUpdateOn) {
    testdata::HeroActivatorSpec spec;
    spec.heroRule = CKHkHeroActivator::LEADER_INSIDE;
    spec.heroMask = 0x7;
    LoadActivator(spec, CKHkHeroActivator::kArmed | CKHkHeroActivator::kClaimMode);
    // Heroes 0 and 2 both carry the leader mark, but the group names hero 2. The player number 1
    // on hero 2 lets the second claim show whose player was passed on.
    FakeHero &first = m_Heroes.m_aHeroes[0], &second = m_Heroes.m_aHeroes[2];
    first.m_bLeader = second.m_bLeader = true;
    second.m_i32Player = 1;
    m_Heroes.m_pLeader = &second;
    Place(0, true);
    Tick(&m_Hook);
    EXPECT_TRUE(m_Game.m_Claims.empty()) << "not on the first update";
    EXPECT_EQ(Signals(), (std::vector<int>{1, 0, 0})) << "claim mode fires no while-true list";
    Tick(&m_Hook);
    ASSERT_EQ(m_Game.m_Claims.size(), 1u);
    EXPECT_EQ(m_Game.m_Claims[0].parameter, &first) << "the first leader inside";
    EXPECT_EQ(m_Game.m_Claims[0].object, &m_Hook);
    Place(2, true);
    Tick(&m_Hook);
    ASSERT_EQ(m_Game.m_Claims.size(), 2u);
    EXPECT_EQ(m_Game.m_Claims[1].parameter, &second) << "the group's leader when inside";
    EXPECT_EQ(m_Game.m_Claims[1].player, 1);
    // Unsuspending brings back the wait of one update before a claim. The became-true count stays
    // at 1 below, so the edge itself is not repeated.
    m_Hook.Unsuspend();
    Tick(&m_Hook);
    EXPECT_EQ(m_Game.m_Claims.size(), 2u) << "unsuspending starts over";
    // In claim mode the while-true list is fired by the use message and not by the ticks: its
    // count goes from 0 to 1 here.
    EXPECT_EQ(m_Hook.HandleMessage(CKHkHeroActivator::kUseMessage, nullptr), 0);
    EXPECT_EQ(Signals(), (std::vector<int>{1, 0, 1}));
    Tick(&m_Hook);
    EXPECT_EQ(m_Game.m_Claims.size(), 2u) << "a hero starting to use the object starts over too";
}

TEST_F(HeroActivatorTest, TheGroupLeaderRuleAndTheCameraTargetQuery) {
    testdata::HeroActivatorSpec spec;
    spec.heroRule = CKHkHeroActivator::GROUP_LEADER_INSIDE;
    LoadActivator(spec);
    // Hero 0 has the leader mark while the group points to hero 1. The rule goes by the group's
    // pointer, so hero 0 inside is not enough.
    m_Heroes.m_aHeroes[0].m_bLeader = true;
    m_Heroes.m_pLeader = &m_Heroes.m_aHeroes[1];
    m_Heroes.m_aHeroes[1].m_bLeader = true;
    Place(0, true);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{0, 0, 0})) << "a leader, but not the group's";
    Place(1, true);
    Tick(&m_Hook);
    EXPECT_EQ(Signals(), (std::vector<int>{1, 0, 1}));

    TestObject a, b, fallback;
    m_Link.m_pDefault = &fallback;
    // The query carries an empty answer and the selector 1. The hook writes the answer into it:
    // selector 1 gives the second target of the pair, 0 the first.
    CKHkHeroActivator::CameraTargetQuery query{nullptr, 1};
    EXPECT_EQ(m_Hook.HandleMessage(CKHkHeroActivator::kCameraTargetQuery, &query), 0);
    EXPECT_EQ(query.m_pAnswer, &fallback) << "no pair: the default target";
    m_Link.m_pFirst = &a;
    m_Link.m_pSecond = &b;
    m_Hook.HandleMessage(CKHkHeroActivator::kCameraTargetQuery, &query);
    EXPECT_EQ(query.m_pAnswer, &b);
    query.m_i32Selector = 0;
    m_Hook.HandleMessage(CKHkHeroActivator::kCameraTargetQuery, &query);
    EXPECT_EQ(query.m_pAnswer, &a);
    EXPECT_EQ(m_Hook.HandleMessage(0x998, nullptr), 1) << "other messages are not consumed";

    CKHkHeroActivator other;
    testdata::HeroActivatorSpec badLink;
    // Entry 0 is the zone, so the camera link names an object of the wrong type.
    badLink.cameraLink = 0;
    EXPECT_FALSE(Load(&other, testdata::HeroActivatorRecord({}, badLink), {&m_Zone}));
    EXPECT_TRUE(RefusedAs("hero activator"));
}

}  // namespace levelhooktest
