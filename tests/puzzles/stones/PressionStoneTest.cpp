// The pressure stone under real heroes, a recording enemy group and a mechanism: who
// presses it, the order of its lists, its sounds, the plate, the path cells, the forced
// and silent presses, the countdown, its queries and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/objects/CKQueryBinding.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "StoneFixture.h"

namespace stonetest {
namespace {

using Stone = CKHkPressionStone;

// Remembers where it stood each time it was made to burst, and when.
class BurstNode : public CParticlesNodeFx {
public:
    // Looks at the bits passed in, not at the flags that result, so a call setting other bits
    // records nothing, while a repeated burst call records again.
    void SetFlags(uint32_t a_ui32Bits) override {
        CParticlesNodeFx::SetFlags(a_ui32Bits);
        // The position is read at the moment of the burst, so the stone has to move the node
        // first; bursting before moving would record the previous spot.
        if (a_ui32Bits & kBurst) m_Bursts.push_back(GetModellingMatrix()->m_Pos);
    }
    std::vector<CVector3> m_Bursts;
};

class PressionStoneTest : public StoneFixture {
public:
    // Tests that loop over cases call this again on the same fixture object, so the enemy's ground
    // has to be cleared here or one case's weight would carry into the next.
    void SetUp() override {
        StoneFixture::SetUp();
        m_Mechanism.m_pNode = &m_MechanismNode;
        m_Enemy.m_pGround = nullptr;
    }
    // The mechanism leaves its group before the base class releases that group. This also runs in
    // tests that did not register it.
    void TearDown() override {
        m_Meca.UnregisterActive(&m_Mechanism);
        StoneFixture::TearDown();
    }
    // Binds a fresh binding on each call, then evaluates it against the same object. BindQuery
    // returns 0 when it knows the id; a failed bind is reported but does not stop the test, so the
    // evaluation still runs.
    bool Query(CKObject& a_Object, uint32_t a_ui32Query, uint32_t a_ui32Selector = 0) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(a_Object.BindQuery(&binding, 0), 0) << "query " << a_ui32Query;
        return binding.Evaluate(&a_Object, a_ui32Selector);
    }

    Mechanism m_Mechanism;
    CNode m_MechanismNode;
    Enemy m_Enemy;
};

// One way to weigh on the stone and to stop doing so. Since fired lists are not cleared within a
// case, "all" repeats the entries of "pressed" and then adds those fired on leaving.
struct PresserCase {
    const char* name;
    uint32_t options;
    std::function<void(PressionStoneTest&)> press;
    std::function<void(PressionStoneTest&)> leave;
    uint32_t presser;
    std::vector<std::string> pressed;
    std::vector<std::string> all;
};

// Drives the same press and release through a hero, an enemy and a mechanism. The release order is
// part of the expectation: a hero gives "released" before "presser left", a mechanism the reverse,
// and an enemy gives no "presser left".
TEST_F(PressionStoneTest, EachKindOfWeightSinksTheStoneAndItsListsFireInOrder) {
    const PresserCase cases[] = {
        {"hero", Stone::kReweighed | Stone::kHeroesPress,
         [](PressionStoneTest& t) { Stand(t.m_aHeroes[0], &t.m_aTops[0]); },
         [](PressionStoneTest& t) { Stand(t.m_aHeroes[0], &t.m_Floor); }, Stone::PRESSER_HERO,
         {"pressed", "by hero"}, {"pressed", "by hero", "released", "presser left"}},
        {"enemy", Stone::kReweighed | Stone::kEnemiesPress,
         [](PressionStoneTest& t) {
             // Both steps are needed: the enemy has to stand on the top ground and be in the
             // group's awake list, which is where the stone finds it.
             t.m_Enemy.m_pGround = &t.m_aTops[0];
             t.m_Enemies.m_Awake = {&t.m_Enemy};
         },
         [](PressionStoneTest& t) { t.m_Enemy.m_bAlive = false; }, Stone::PRESSER_ENEMY, {"pressed", "by enemy"},
         {"pressed", "by enemy", "released"}},
        {"mechanism", Stone::kReweighed | Stone::kMechanismsPress | Stone::kMechanismOnTop,
         [](PressionStoneTest& t) {
             // With kMechanismOnTop the support ground counts as well as the distance, so the case
             // sets both: the node sits 0.5 above the stone's place, inside the range of 3 set in
             // the loop.
             t.m_Mechanism.m_pGround = &t.m_aTops[0];
             PlaceNode(t.m_MechanismNode, kStoneAt[0], 0.5f, kStoneAt[1]);
             t.m_Meca.RegisterActive(&t.m_Mechanism);
         },
         [](PressionStoneTest& t) {
             // Leaving undoes both conditions: no support ground, and a node 9 units along x,
             // beyond the range of 3.
             t.m_Mechanism.m_pGround = nullptr;
             PlaceNode(t.m_MechanismNode, kStoneAt[0] + 9.0f, 0.5f, kStoneAt[1]);
         },
         Stone::PRESSER_MECHANISM, {"pressed", "by mechanism"}, {"pressed", "by mechanism", "presser left", "released"}},
    };
    for (const PresserCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once before the body, so each case first tears that
        // down and builds a new world. The framework's own TearDown then ends the last case.
        TearDown();
        SetUp();
        testdata::PressionStoneSpec spec = Spec(c.options);
        spec.mechanismRange = 3.0f;
        StartStone(spec);
        c.press(*this);
        // Two frames of 0.05 s bring the plate to its full depth, yet the lists wait for the frame
        // after. This pins the order: plate down first, events next.
        Run(2);
        EXPECT_FLOAT_EQ(PlateHeight(), -0.1f) << "the plate sank at its speed";
        EXPECT_TRUE(Fired(TheStone()).empty()) << "nothing fires before the plate is down";
        Run(1);
        EXPECT_EQ(Fired(TheStone()), c.pressed);
        EXPECT_TRUE(TheStone().IsPressed());
        EXPECT_EQ(TheStone().GetPresser(), c.presser);
        EXPECT_TRUE(Playing(Stone::SOUND_PRESSED));
        // Five more frames with the weight in place show that the lists fire on the change of
        // state, not once per frame.
        Run(5);
        EXPECT_EQ(Fired(TheStone()), c.pressed) << "a stone still weighed on fires nothing more";
        c.leave(*this);
        Run(3);
        EXPECT_EQ(Fired(TheStone()), c.all);
        EXPECT_FLOAT_EQ(PlateHeight(), 0.0f);
        EXPECT_FALSE(TheStone().IsPressed());
        EXPECT_EQ(TheStone().GetPresser(), Stone::PRESSER_NONE);
    }
}

// Checks the two filters apart: hero 0 stands properly but is outside the mask, then hero 1 is in
// the mask but airborne. Hero 1 landing is the control that shows the stone could be pressed all
// along.
TEST_F(PressionStoneTest, AHeroOutsideTheMaskOrInTheAirNeverPressesIt) {
    testdata::PressionStoneSpec spec = Spec(Stone::kReweighed | Stone::kHeroesPress);
    spec.heroMask = 0x2;  // hero 1 only
    StartStone(spec);
    Stand(m_aHeroes[0], &m_aTops[0]);
    Run(5);
    EXPECT_FALSE(TheStone().IsPressed());
    // The contact is set by hand because Stand() clears the airborne bit when given a ground, and
    // this case needs a ground contact and the airborne bit together.
    m_aHeroes[1].m_GroundContact1.m_pGround = &m_aTops[0];
    m_aHeroes[1].SetFlag(CKHkY6Hero::MOTION, 0, true);  // airborne over it
    Run(5);
    EXPECT_FALSE(TheStone().IsPressed());
    Stand(m_aHeroes[1], &m_aTops[0]);
    Run(5);
    EXPECT_TRUE(TheStone().IsPressed());
    EXPECT_EQ(TheStone().GetHero(), &m_aHeroes[1]);
}

// The mechanism keeps the stone down while the hero is away, so "pressed" fires once and neither
// "released" nor "presser left" appears; just the list of the new presser fires at each change.
TEST_F(PressionStoneTest, AHeroThenAMechanismThenAHeroEachFireTheirListOnce) {
    StartStone(Spec(Stone::kReweighed | Stone::kHeroesPress | Stone::kMechanismsPress));
    // Registered before the hero steps on, yet "by hero" comes first: a hero outranks a mechanism
    // when both weigh on the stone. Without kMechanismOnTop the mechanism needs no support ground.
    m_Meca.RegisterActive(&m_Mechanism);
    Stand(m_aHeroes[0], &m_aTops[0]);
    Run(4);
    Stand(m_aHeroes[0], &m_Floor);
    // One frame is enough here because the plate is already down; a change of presser does not
    // wait for any movement.
    Run(1);
    Stand(m_aHeroes[0], &m_aTops[0]);
    Run(3);
    EXPECT_EQ(Fired(TheStone()), (std::vector<std::string>{"pressed", "by hero", "by mechanism", "by hero"}));
}

// A way of letting the stone up, and whether it announces it: the messages fire the release lists,
// while a restart or a switch puts the stone up silently.
struct RiseCase {
    const char* name;
    std::function<void(Stone&)> let;
    bool releasedFires;
};

// Without kReweighed the stone does not rise when the hero steps off, so each case first proves it
// stays down for ten empty frames and then lets it up one way.
TEST_F(PressionStoneTest, WithoutReweighingAPressedStoneStaysDownUntilLetUp) {
    const RiseCase cases[] = {
        {"unforced", [](Stone& s) { s.HandleMessage(Stone::MSG_UNFORCE, nullptr); }, true},
        {"released at once", [](Stone& s) { s.HandleMessage(Stone::MSG_RELEASE_NOW, nullptr); }, true},
        {"restarted", [](Stone& s) { s.Restart(0); }, false},
        {"switched without the pressed option", [](Stone& s) { s.SetOn(true); }, false},
    };
    for (const RiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartStone(Spec(Stone::kHeroesPress));
        Stand(m_aHeroes[0], &m_aTops[0]);
        Run(4);
        Stand(m_aHeroes[0], &m_Floor);
        Run(10);
        EXPECT_TRUE(TheStone().IsPressed()) << "every press forces it down";
        EXPECT_FLOAT_EQ(PlateHeight(), -0.1f);
        EXPECT_EQ(Fired(TheStone()), (std::vector<std::string>{"pressed", "by hero"}));
        c.let(TheStone());
        Run(4);
        EXPECT_FALSE(TheStone().IsPressed());
        EXPECT_FLOAT_EQ(PlateHeight(), 0.0f);
        // Four entries are the two from the press plus two from the release; a silent return
        // leaves the first two.
        EXPECT_EQ(Fired(TheStone()).size(), c.releasedFires ? 4u : 2u);
    }
}

// MSG_PRESS_NOW puts the plate down inside the message call, before any frame runs, and skips the
// press lists and the sound. Rising afterwards is not silent: a reweighed stone still fires
// "released", but no "presser left", as nobody was on it.
TEST_F(PressionStoneTest, PressingAtOnceIsSilent) {
    for (bool bReweighed : {false, true}) {
        SCOPED_TRACE(bReweighed ? "reweighed" : "stays down");
        TearDown();
        SetUp();
        StartStone(Spec(Stone::kHeroesPress | (bReweighed ? Stone::kReweighed : 0u)));
        TheStone().HandleMessage(Stone::MSG_PRESS_NOW, nullptr);
        EXPECT_FLOAT_EQ(PlateHeight(), -0.1f) << "down at once";
        Run(1);
        EXPECT_TRUE(TheStone().IsPressed());
        EXPECT_TRUE(Fired(TheStone()).empty());
        EXPECT_FALSE(Playing(Stone::SOUND_PRESSED));
        Run(4);
        EXPECT_EQ(TheStone().IsPressed(), !bReweighed) << "only a reweighed stone rises when nothing weighs on it";
        EXPECT_EQ(Fired(TheStone()), bReweighed ? std::vector<std::string>{"released"} : std::vector<std::string>{});
        EXPECT_FALSE(Playing(Stone::SOUND_PRESSED));
    }
}

// Unlike MSG_PRESS_NOW, MSG_FORCE sinks the plate over frames and fires "pressed" with its sound.
// No "by" list follows because nothing weighs on the stone, and for the same reason it rises again
// by itself.
TEST_F(PressionStoneTest, AForcedReweighedStoneSinksOnceAndRisesAgain) {
    StartStone(Spec(Stone::kReweighed | Stone::kHeroesPress));
    TheStone().HandleMessage(Stone::MSG_FORCE, nullptr);
    Run(3);
    EXPECT_EQ(Fired(TheStone()), (std::vector<std::string>{"pressed"}));
    EXPECT_TRUE(Playing(Stone::SOUND_PRESSED));
    Run(3);
    EXPECT_FALSE(TheStone().IsPressed());
    EXPECT_EQ(Fired(TheStone()), (std::vector<std::string>{"pressed", "released"}));
}

// The expected state covers both the stone's own cell and a diagonal neighbour.
struct PathCase {
    const char* name;
    uint32_t options;
    bool press;
    bool blocked;
};

TEST_F(PressionStoneTest, ThePathCellsUnderTheStoneAreKeptOrFreedByItsOptions) {
    // The rule behind the table: cells are blocked when kBlocksPath is set and the stone is either
    // up or able to rise again. A stone that stays down frees them for good passage.
    const PathCase cases[] = {
        {"up, blocking", Stone::kBlocksPath | Stone::kReweighed, false, true},
        {"down, reweighed", Stone::kBlocksPath | Stone::kReweighed, true, true},
        {"down, staying down", Stone::kBlocksPath, true, false},
        {"up, not blocking", Stone::kReweighed, false, false},
        {"down, not blocking", Stone::kReweighed, true, false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        testdata::PressionStoneSpec spec = Spec(c.options | Stone::kHeroesPress);
        spec.pathSize = 2.0f;  // a box 1.5 either side: the stone's cell and its neighbours
        StartStone(spec);
        if (c.press) Stand(m_aHeroes[0], &m_aTops[0]);
        Run(5);
        // Stops the test if the stone is not in the intended state, since the path checks below
        // would then say nothing about the options.
        ASSERT_EQ(TheStone().IsPressed(), c.press);
        EXPECT_EQ(Blocked(kStoneAt[0], kStoneAt[1]), c.blocked);
        EXPECT_EQ(Blocked(kStoneAt[0] + 1.0f, kStoneAt[1] - 1.0f), c.blocked);
        // The stone is at x 2.5, so the box ends at 4.0; this point is at 5.5, in the cell from 5
        // to 6.
        EXPECT_FALSE(Blocked(kStoneAt[0] + 3.0f, kStoneAt[1])) << "outside the box";
    }
}

// Hero 1 is used because the fixture makes hero 0 the followed one. With hero 0 on a reweighed
// blocking stone the cells stay blocked, as the path cases show; a held follower is the exception.
TEST_F(PressionStoneTest, AFollowerOnAHoldingStoneIsHeldAndItsCellsFreed) {
    StartStone(Spec(Stone::kReweighed | Stone::kHeroesPress | Stone::kBlocksPath | Stone::kHoldsFollower));
    Stand(m_aHeroes[1], &m_aTops[0]);
    Run(5);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), &TheStone());
    EXPECT_TRUE(TheStone().m_ui32Flags & Stone::kFollowerOn);
    EXPECT_FALSE(Blocked(kStoneAt[0], kStoneAt[1])) << "a follower kept on it stands in free cells";
    // The hold ends inside the message call; no frame is run before the check.
    TheStone().HandleMessage(Stone::MSG_LET_HERO_GO, nullptr);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
}

// Each spot should give one burst, in the order of the record, one step time apart. The animated
// node is left unplaced, so the expected burst positions are simply the spot offsets.
TEST_F(PressionStoneTest, TheCountdownBurstsOverItsSpotsOnePerStepTime) {
    CAnimatedNode animNode;
    BurstNode burst;
    CSGHotSpot spots[3];
    const CVector3 offsets[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.5f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        spots[i].m_pTarget = &animNode;
        spots[i].m_Position = offsets[i];
        // Keys 80 to 84 lie above those the fixture registers, which end at 71, so nothing of the
        // fixture is replaced.
        m_Resolver.m_Objects[80 + i] = &spots[i];
    }
    m_Resolver.m_Objects[83] = &animNode;
    m_Resolver.m_Objects[84] = &burst;
    testdata::PressionStoneSpec spec = Spec(Stone::kReweighed | Stone::kHeroesPress);
    spec.animNode = 83;
    spec.countdownNode = 84;
    spec.spots = {80, 81, 82};
    spec.stepTime = 0.5f;
    StartStone(spec);
    TheStone().HandleMessage(Stone::MSG_START_COUNTDOWN, nullptr);
    std::vector<float> times;
    // Fifty frames of 0.05 s make 2.5 s, enough for three bursts 0.5 s apart and for an unwanted
    // fourth to show up.
    for (int frame = 0; frame < 50; ++frame) {
        const size_t before = burst.m_Bursts.size();
        Run(1);
        // Adds one time per frame however many bursts it held, so finding three times for three
        // bursts proves that no two shared a frame.
        if (burst.m_Bursts.size() != before) times.push_back(m_fNow);
    }
    ASSERT_EQ(burst.m_Bursts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(burst.m_Bursts[size_t(i)].x, offsets[i].x, 1e-5f) << "spot " << i;
        EXPECT_NEAR(burst.m_Bursts[size_t(i)].y, offsets[i].y, 1e-5f) << "spot " << i;
        EXPECT_NEAR(burst.m_Bursts[size_t(i)].z, offsets[i].z, 1e-5f) << "spot " << i;
    }
    ASSERT_EQ(times.size(), 3u);
    // A burst can land only on a frame, so the gap may be off by one step: about 0.45 to 0.55 s
    // passes.
    EXPECT_NEAR(times[1] - times[0], 0.5f, kStep + 1e-4f);
    EXPECT_NEAR(times[2] - times[1], 0.5f, kStep + 1e-4f);
    EXPECT_TRUE(Playing(Stone::SOUND_BURST));
    // The countdown still counts as running after its last spot has burst; here it is the stop
    // message that ends it.
    EXPECT_TRUE(Query(TheStone(), Stone::QUERY_COUNTDOWN));
    TheStone().HandleMessage(Stone::MSG_STOP_COUNTDOWN, nullptr);
    EXPECT_FALSE(Query(TheStone(), Stone::QUERY_COUNTDOWN));
    animNode.Release();
    burst.Release();
}

TEST_F(PressionStoneTest, ItsQueriesAnswerWhatWeighsOnIt) {
    StartStone(Spec(Stone::kReweighed | Stone::kHeroesPress | Stone::kEnemiesPress | Stone::kMechanismsPress));
    EXPECT_FALSE(Query(TheStone(), Stone::QUERY_PRESSED));
    EXPECT_TRUE(Query(TheStone(), Stone::QUERY_HERO_INDEX, 3)) << "the slot count stands for no hero";
    Stand(m_aHeroes[2], &m_aTops[0]);
    Run(4);
    EXPECT_TRUE(Query(TheStone(), Stone::QUERY_PRESSED));
    EXPECT_TRUE(Query(TheStone(), Stone::QUERY_HERO_INDEX, 2));
    EXPECT_FALSE(Query(TheStone(), Stone::QUERY_HERO_INDEX, 0));
    EXPECT_FALSE(Query(TheStone(), Stone::QUERY_ENEMY));
    EXPECT_FALSE(Query(TheStone(), Stone::QUERY_MECHANISM));
    Stand(m_aHeroes[2], &m_Floor);
    // The hero leaves and the enemy arrives between two frames, so a single update has to notice
    // both.
    m_Enemy.m_pGround = &m_aTops[0];
    m_Enemies.m_Awake = {&m_Enemy};
    Run(1);
    EXPECT_TRUE(Query(TheStone(), Stone::QUERY_ENEMY));
    // Shows that the answer came from asking the enemy for its ground, not merely from its being
    // awake.
    EXPECT_GT(m_Enemy.m_iGroundAsks, 0);
    // The enemy stays awake and alive but stands elsewhere, which has to be enough to stop it
    // counting.
    m_Enemy.m_pGround = &m_Floor;
    m_Meca.RegisterActive(&m_Mechanism);
    Run(1);
    EXPECT_FALSE(Query(TheStone(), Stone::QUERY_ENEMY));
    EXPECT_TRUE(Query(TheStone(), Stone::QUERY_MECHANISM)) << "any active mechanism at any distance";
    // Bound directly because the Query helper expects success; an unknown id is refused with 1.
    CKQueryBinding unknown;
    unknown.m_ui32QueryId = 999;
    EXPECT_EQ(TheStone().BindQuery(&unknown, 0), 1);
}

// The numeric fields get values that differ from one another, so two fields read in the wrong
// order would show up.
TEST_F(PressionStoneTest, ItsRecordIsReadFieldByField) {
    testdata::PressionStoneSpec spec = Spec(0x1234u << 3);
    // All three slots are filled to show the difference between storage and accessors: GetGround
    // and GetGroundCount expose just the top ground, while the third is still kept in the array.
    spec.grounds = {REF_TOP, REF_TOP + 1, REF_TOP + 2};
    spec.pressedDepth = -0.25f;
    spec.riseSpeed = 2.0f;
    spec.sinkSpeed = 3.0f;
    spec.pathSize = 1.5f;
    spec.heroMask = 0x5;
    spec.leaderTarget = 2;
    spec.mechanismRange = 4.0f;
    spec.stepTime = 0.75f;
    ASSERT_TRUE(Load(TheStone(), testdata::PressionStoneRecord(spec)));
    EXPECT_EQ(TheStone().m_ui32Flags, 0x1234u << 3);
    EXPECT_EQ(TheStone().GetNode(), &m_aStoneNodes[0]);
    EXPECT_EQ(TheStone().m_pPlateNode, &m_aPlates[0]);
    EXPECT_EQ(TheStone().GetTopGround(), &m_aTops[0]);
    EXPECT_EQ(TheStone().GetGround(0), &m_aTops[0]);
    EXPECT_EQ(TheStone().GetGround(1), nullptr);
    EXPECT_EQ(TheStone().GetGroundCount(), 1);
    EXPECT_EQ(TheStone().m_apGrounds[2], &m_aTops[2]);
    EXPECT_EQ(TheStone().m_pSounds, m_pSounds);
    for (const CKEventList& list : TheStone().m_aEvents) EXPECT_EQ(list.m_ui32Count, 1u);
    EXPECT_FLOAT_EQ(TheStone().m_fPressedDepth, -0.25f);
    EXPECT_FLOAT_EQ(TheStone().m_fRiseSpeed, 2.0f);
    EXPECT_FLOAT_EQ(TheStone().m_fSinkSpeed, 3.0f);
    EXPECT_FLOAT_EQ(TheStone().m_fPathSize, 1.5f);
    EXPECT_EQ(TheStone().m_ui16HeroMask, 0x5);
    EXPECT_EQ(TheStone().m_ui8LeaderTarget, 2);
    EXPECT_FLOAT_EQ(TheStone().m_fMechanismRange, 4.0f);
    EXPECT_FLOAT_EQ(TheStone().m_fStepTime, 0.75f);
    EXPECT_EQ(TheStone().m_ui8SpotCount, 0);
    EXPECT_EQ(TheStone().m_pSpots, nullptr);
}

// Each entry spoils one thing in a record that is otherwise valid, so a refusal can be put down to
// that thing.
struct BadStone {
    const char* name;
    std::function<void(testdata::PressionStoneSpec&)> spoil;
};

// A refused load has to leave the previous contents intact, flags, node and spots included, rather
// than a mix of old and new.
TEST_F(PressionStoneTest, ABadRecordIsRefusedAndTheStoneKeptAsItWas) {
    CAnimatedNode animNode;
    CSGHotSpot spot;
    m_Resolver.m_Objects[80] = &spot;
    m_Resolver.m_Objects[83] = &animNode;
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const BadStone cases[] = {
        {"an event list past the record", [](testdata::PressionStoneSpec& s) { s.events[3].count = 100000; }},
        {"more spots than the record holds", [](testdata::PressionStoneSpec& s) { s.spotCount = 200; }},
        {"a spot that is no hot spot",
         [](testdata::PressionStoneSpec& s) {
             // The animated node is supplied so that the spot itself is the cause: spots without
             // one are refused on their own account. The operand does resolve, but to an object of
             // the wrong class.
             s.animNode = 83;
             s.spots = {REF_OPERAND};
         }},
        {"a spot naming nothing",
         [](testdata::PressionStoneSpec& s) {
             s.animNode = 83;
             s.spots = {testdata::kNoRef};
         }},
        {"spots without an animated part", [](testdata::PressionStoneSpec& s) { s.spots = {80}; }},
        {"a plate that is no node", [](testdata::PressionStoneSpec& s) { s.plateNode = REF_OPERAND; }},
        {"a top ground that is no ground", [](testdata::PressionStoneSpec& s) { s.grounds[0] = REF_OPERAND; }},
        {"a depth that is no number", [fNaN](testdata::PressionStoneSpec& s) { s.pressedDepth = fNaN; }},
        {"a negative sink speed", [](testdata::PressionStoneSpec& s) { s.sinkSpeed = -1.0f; }},
    };
    // The good record carries a spot so that there is an allocated array to preserve when the
    // later load fails.
    testdata::PressionStoneSpec good = Spec(Stone::kHeroesPress);
    good.animNode = 83;
    good.spots = {80};
    for (const BadStone& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(TheStone(), testdata::PressionStoneRecord(good)));
        // Cleared after the good load, so the text checked below can come only from the refusal.
        ClearLastRecordError();
        // Built for stone 1 with another option, so any field leaking from the refused record
        // would show in the flags or the node.
        testdata::PressionStoneSpec bad = Spec(Stone::kEnemiesPress, 1);
        c.spoil(bad);
        EXPECT_FALSE(Load(TheStone(), testdata::PressionStoneRecord(bad)));
        EXPECT_NE(std::string(LastRecordError()).find("pressure stone"), std::string::npos) << LastRecordError();
        EXPECT_EQ(TheStone().m_ui32Flags, Stone::kHeroesPress) << "the hook record is put back";
        EXPECT_EQ(TheStone().GetNode(), &m_aStoneNodes[0]);
        EXPECT_EQ(TheStone().m_ui8SpotCount, 1);
        EXPECT_EQ(TheStone().m_pSpots[0], &spot);
    }
    // Cut anywhere, the record is refused too.
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::PressionStoneRecord(good));
    // Cuts near the start, at the middle and one byte short of the end; the last shows that even
    // the final byte is required.
    for (size_t length : {size_t{10}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
        CKHkPressionStone cut;
        EXPECT_FALSE(scenetest::LoadRecord(&cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)),
                                           &m_Resolver))
            << length;
        // A new stone has no earlier spots to restore, so a failed load must leave no partly built
        // array behind.
        EXPECT_EQ(cut.m_pSpots, nullptr);
        cut.Release();
    }
    animNode.Release();
}

}  // namespace
}  // namespace stonetest
