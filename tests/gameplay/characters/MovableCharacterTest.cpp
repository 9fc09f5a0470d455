// The movable character seen from outside: what it loads and refuses, how it wanders,
// walks its path with stops, flies, flees, reacts, follows the leader and dies, across
// frames at several frame rates; and the stops of a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/bonus/CKBonusConfigTypeStar.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/characters/CKPathStepCpnt.h"
#include "gameplay/characters/MovableCharacterFakes.h"
#include "gameplay/PotionFakes.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "writers/gameplay/BonusServiceRecords.h"
#include "writers/gameplay/MovableCharacterRecords.h"
#include "support/gameplay/RecordingFxData.h"
#include "support/gameplay/RecordingFxNode.h"
#include "support/gameplay/RecordingSekensLauncher.h"

namespace mctest {

using testdata::MovableCharacterRecord;
using testdata::MovableCharacterSpec;
using testdata::PathStepRecord;
using testdata::RecordData;
using Hook = CKHkMovableCharacter;

// A bare hook that can own a contact. The reaction test gives it a node, so the character has a
// position to turn toward.
class ToucherHook : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2045; }
};

// Each value is an index into the resolver's object table, so this order must match the list
// filled in SetUp. A new object needs its entry at the same place in both.
enum Ref : int32_t { kNodeRef, kPathRef, kStepsRef, kVolumeRef, kWatchedRef, kBonusRef, kOtherNodeRef, kSoundsRef, kShadowRef };

class MovableCharacterTest : public testing::Test, protected CharacterWorld {
protected:
    void SetUp() override {
        CKRandom15::Seed(11);
        ClearLastRecordError();
        InstallWorld();
        // The ground service answers path lengths by the path's address; 30 is the length that the
        // turning point and the frame-rate figures rely on.
        m_Collision.m_PathLengths[&m_Path] = 30.0f;
        m_Resolver.m_Objects = {&m_Node,      &m_Path,      &m_Steps,  &m_Volume, &m_Watched,
                                &m_BonusData, &m_OtherNode, &m_Sounds, &m_Shadow};
        // The sound table is filled by hand instead of from a record. Slot i holds m_aSounds[i],
        // so a test can look up a sound with the same SOUND_ index the character uses.
        m_Sounds.m_ppSounds = new CKSound*[Hook::SOUND_COUNT];
        for (uint32_t i = 0; i < Hook::SOUND_COUNT; ++i) m_Sounds.m_ppSounds[i] = &m_aSounds[i];
        m_Sounds.m_ui32Count = Hook::SOUND_COUNT;
        m_Bonus.Init();
    }
    void TearDown() override {
        m_Hook.Release();
        m_Bonus.Shutdown();
        RemoveWorld();
        ClearLastRecordError();
    }

    static MovableCharacterSpec Spec(uint32_t a_ui32Behaviour, uint8_t a_ui8Kind = 0) {
        MovableCharacterSpec spec;
        spec.hook.node = kNodeRef;
        spec.hook.activation = 2;
        spec.behaviour = a_ui32Behaviour;
        spec.movementKind = a_ui8Kind;
        return spec;
    }
    // With a speed of 5 and an acceleration of 10, full speed is reached after 0.5 s and 1.25
    // units. The distances and frame limits in the path tests build on this.
    static MovableCharacterSpec PathSpec(uint32_t a_ui32Behaviour) {
        MovableCharacterSpec spec = Spec(a_ui32Behaviour, 2);
        spec.path = kPathRef;
        spec.values[testdata::kMcWalkSpeed] = 5.0f;
        spec.values[testdata::kMcWalkAccel] = 10.0f;
        return spec;
    }
    // Hands back the result instead of asserting it, so the refusal tests can use the same route
    // as the good records.
    bool Load(Hook* a_pHook, const MovableCharacterSpec& a_Spec) {
        return scenetest::LoadRecord(a_pHook, RecordData(MovableCharacterRecord(a_Spec)), &m_Resolver);
    }
    // Also used to load a new record over a hook that has already run, as the tests that loop over
    // settings do. A failed load leaves only this helper, not the calling test.
    void Start(const MovableCharacterSpec& a_Spec) {
        ASSERT_TRUE(Load(&m_Hook, a_Spec)) << LastRecordError();
        m_Hook.AfterLoad(0);
        m_Hook.ResetToInitial();
        m_Hook.ActivateIf(a_Spec.hook.activation);
    }
    // Time adds up across calls. The timer receives both the absolute time and the step, so a test
    // that restarts its clock has to set m_fTime back itself.
    void Run(int a_iFrames, float a_fDelta = 1.0f / 60.0f) {
        for (int i = 0; i < a_iFrames; ++i) {
            m_fTime += a_fDelta;
            m_Timer.Set(m_fTime, a_fDelta);
            m_Hook.Update(&m_Timer);
        }
    }
    // Frames until the predicate holds (at most a_iLimit); answers whether it did.
    template <class F>
    bool RunUntil(F a_Predicate, int a_iLimit, float a_fDelta = 1.0f / 60.0f) {
        // The predicate is tested before each frame, so a condition that already holds runs no
        // frame at all. A test waiting for a state to come round again must first wait for it to
        // end.
        for (int i = 0; i < a_iLimit; ++i) {
            if (a_Predicate()) return true;
            Run(1, a_fDelta);
        }
        // One last test covers a condition that came true in the final frame allowed.
        return a_Predicate();
    }
    void LoadSteps(std::vector<float> a_Stops) {
        ASSERT_TRUE(scenetest::LoadRecord(&m_Steps, RecordData(PathStepRecord(std::move(a_Stops))), nullptr));
    }
    // Three bonuses over a three-armed star.
    void LoadBonus() {
        ASSERT_TRUE(scenetest::LoadRecord(&m_Star, RecordData(testdata::BonusStarRecord(4.0f, 1.0f, 2.0f, 3, 0.0f)),
                                          nullptr));
        // This record gets a resolver of its own, in which reference 0 is the star; the Ref values
        // do not apply here.
        scenetest::TableResolver resolver;
        resolver.m_Objects = {&m_Star};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Bonus, RecordData(testdata::BonusServiceRecord({0})), &resolver));
        ASSERT_TRUE(scenetest::LoadRecord(&m_BonusData, RecordData(testdata::BonusDataRecord({{{5, 3, 3, 0}}})),
                                          nullptr));
    }
    // Reads the modelling matrix, which the character's steps change. The world matrix can lag
    // behind it, as no transform pass runs in these tests.
    const CVector3& Position() { return m_Node.GetModellingMatrix()->m_Pos; }
    void Place(CNode* a_pNode, CVector3 a_Position) {
        CMatrix m;
        m.SetIdentity();
        m.m_Pos = a_Position;
        a_pNode->SetMatrix(&m);
        // The transform pass is not run here: the world position is set with it.
        a_pNode->GetWorldMatrix()->m_Pos = a_Position;
    }

    testdata::RecordingBonusService m_Bonus;
    scenetest::TableResolver m_Resolver;
    scenetest::TestTimer m_Timer;
    float m_fTime = 0.0f;
    CNode m_Node, m_Watched, m_OtherNode;
    FakePath m_Path;
    FakeVolume m_Volume;
    CKPathStepCpnt m_Steps;
    CKBonusConfigTypeStar m_Star;
    CKBonusData m_BonusData;
    RecordingSound m_aSounds[Hook::SOUND_COUNT];
    CKSoundDictionaryID m_Sounds;
    CKShadowCpnt m_Shadow;
    Hook m_Hook;
};

// ---------------------------------------------------------------- identity and records

TEST(MovableCharacter, IdentitiesAndKinds) {
    struct Case {
        CKObject* object;
        std::vector<uint32_t> kinds;
    };
    // The first number in each list is the full id, category plus 64 times class index: 13314 is 2
    // + 64 * 208, and 1094 is 6 + 64 * 17. The second is the category alone.
    const Case cases[] = {{scenetest::Create<CKHkMovableCharacter>(), {13314, 2, 766, 1022, 12}},
                          {scenetest::Create<CKPathStepCpnt>(), {1094, 6, 12}}};
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr);
        for (uint32_t ui32Kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(ui32Kind)) << c.kinds[0] << " " << ui32Kind;
        EXPECT_TRUE(c.object->IsOwnedByLevel());
        // The object was created for this test and belongs to no level, so it is deleted here.
        delete c.object;
    }
}

TEST(PathStep, CountsTheStopsFromInclusiveToExclusive) {
    CKPathStepCpnt steps;
    EXPECT_EQ(steps.CountStepsInRange(0.0f, 100.0f), 0) << "no stops";
    ASSERT_TRUE(scenetest::LoadRecord(&steps, RecordData(PathStepRecord({1, 2, 5, 7})), nullptr));
    const struct {
        float from, to;
        int32_t expected;
    } cases[] = {{2, 5, 1}, {0, 10, 4}, {7, 8, 1}, {5, 5, 0}, {7.5f, 30, 0}, {1, 2.0001f, 2}};
    for (const auto& c : cases) EXPECT_EQ(steps.CountStepsInRange(c.from, c.to), c.expected) << c.from << ".." << c.to;
}

TEST(PathStep, RefusesBadCountsAndUnorderedStopsKeepingTheOldOnes) {
    CKPathStepCpnt steps;
    // One valid stop at 4 is loaded first, so that a refused record has something it could wrongly
    // overwrite.
    ASSERT_TRUE(scenetest::LoadRecord(&steps, RecordData(PathStepRecord({4})), nullptr));
    const struct {
        testdata::Record record;
        const char* text;
    } cases[] = {{PathStepRecord({1, 2}, -1), "stop count"},
                 {PathStepRecord({1, 2}, 1000), "more than the record"},
                 {PathStepRecord({5, 2}), "ascending"}};
    for (const auto& c : cases) {
        // Cleared for each case, or the text left by the previous refusal could satisfy the search
        // below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&steps, RecordData(c.record), nullptr)) << c.text;
        EXPECT_NE(std::string(LastRecordError()).find(c.text), std::string::npos) << LastRecordError();
        ASSERT_EQ(steps.m_i32Count, 1);
        EXPECT_EQ(steps.m_pfDistances[0], 4.0f);
    }
    ClearLastRecordError();
}

TEST_F(MovableCharacterTest, LoadsTheRecordAndRefusesBadOnesLeavingTheCharacterAsItWas) {
    MovableCharacterSpec good = Spec(Hook::kWalksOnGround | Hook::kWatches);
    good.watched = {kWatchedRef};
    good.volume = kVolumeRef;
    good.values[testdata::kMcRunSpeed] = 7.5f;
    ASSERT_TRUE(Load(&m_Hook, good)) << LastRecordError();
    EXPECT_EQ(m_Hook.m_pNode, &m_Node);
    EXPECT_EQ(m_Hook.m_pVolume, &m_Volume);
    ASSERT_EQ(m_Hook.m_WatchedNodes.Count(), 1u);
    EXPECT_EQ(m_Hook.m_WatchedNodes[0], &m_Watched);
    EXPECT_EQ(m_Hook.m_afValues[Hook::V_RUN_SPEED], 7.5f);
    // The record holds no follower; it comes from the path-finding service, so that service has to
    // be installed before the load.
    EXPECT_NE(m_Hook.m_pFollower, nullptr) << "the path-finding service made its component";

    struct Case {
        const char* text;
        void (*edit)(MovableCharacterSpec&);
    };
    const Case cases[] = {
        {"watched nodes", [](MovableCharacterSpec& s) { s.watchedCount = 4000; }},
        {"not a scene node", [](MovableCharacterSpec& s) { s.watched = {kPathRef}; }},
        {"not a flagged path", [](MovableCharacterSpec& s) { s.path = kNodeRef; }},
        {"not a path step", [](MovableCharacterSpec& s) { s.pathSteps = kPathRef; }},
        {"not a bounding volume", [](MovableCharacterSpec& s) { s.volume = kNodeRef; }},
        {"not bonus data", [](MovableCharacterSpec& s) { s.bonusData = kStepsRef; }},
        {"shadow node", [](MovableCharacterSpec& s) { s.shadowNode = kPathRef; }},
        {"first area corner", [](MovableCharacterSpec& s) { s.corner1 = {30, 0, 0}; }},
        {"minimum wander", [](MovableCharacterSpec& s) { s.values[testdata::kMcMinWander] = 9.0f; }},
        {"minimum idle", [](MovableCharacterSpec& s) { s.values[testdata::kMcMinIdle] = 9.0f; }},
        {"no turn speed", [](MovableCharacterSpec& s) { s.values[testdata::kMcTurnSpeed] = 0.0f; }},
        {"not a finite", [](MovableCharacterSpec& s) { s.values[testdata::kMcRadius] = NAN; }},
        {"negative walk", [](MovableCharacterSpec& s) { s.values[testdata::kMcWalkSpeed] = -1.0f; }},
    };
    for (const Case& c : cases) {
        MovableCharacterSpec bad = good;
        // Each bad record also names another node. If a load stored the node before finding the
        // fault, the node check below would show it.
        bad.hook.node = kOtherNodeRef;
        c.edit(bad);
        ClearLastRecordError();
        EXPECT_FALSE(Load(&m_Hook, bad)) << c.text;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("K_Err"), std::string::npos) << error;
        EXPECT_NE(error.find(c.text), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(m_Hook.m_pNode, &m_Node) << c.text;
        EXPECT_EQ(m_Hook.m_afValues[Hook::V_RUN_SPEED], 7.5f) << c.text;
        EXPECT_EQ(m_Hook.m_WatchedNodes.Count(), 1u) << c.text;
    }
    // A record cut anywhere is refused.
    std::vector<uint8_t> bytes = RecordData(MovableCharacterRecord(good));
    // The cuts fall near the beginning, in the middle and one byte before the end, so the last
    // field is covered by the length check too.
    for (size_t cut : {size_t(30), bytes.size() / 2, bytes.size() - 1}) {
        std::vector<uint8_t> shortRecord(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(scenetest::LoadRecord(&m_Hook, shortRecord, &m_Resolver)) << cut;
    }
    ClearLastRecordError();
}

// ---------------------------------------------------------------- wander and fly

TEST_F(MovableCharacterTest, WandersAndStaysInsideItsArea) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround);
    spec.corner1 = {-4, 0, -4};
    spec.corner2 = {4, 0, 4};
    Start(spec);
    ASSERT_EQ(m_Hook.GetState(), Hook::STATE_WANDER);
    float fTravelled = 0.0f;
    CVector3 previous = Position();
    for (int i = 0; i < 1200; ++i) {
        // The count is taken before the frame, because the recorder keeps the points of all frames
        // so far.
        const size_t uQueries = m_Collision.Points().size();
        Run(1);
        ASSERT_LE(m_Collision.Points().size() - uQueries, 1u) << "one ground query a step at most";
        const CVector3 p = Position();
        ASSERT_TRUE(p.x >= -4.0f && p.x <= 4.0f && p.z >= -4.0f && p.z <= 4.0f) << i << ": " << p.x << "," << p.z;
        EXPECT_FLOAT_EQ(p.y, 0.0f) << "on the ground";
        // Sums the way covered frame by frame instead of comparing start and end, since a wanderer
        // may finish close to where it began. 1200 frames are 20 seconds.
        fTravelled += std::hypot(p.x - previous.x, p.z - previous.z);
        previous = p;
    }
    EXPECT_GT(fTravelled, 10.0f) << "it kept walking";
}

TEST_F(MovableCharacterTest, AWallStopsTheStepAndTurnsItAway) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround, 2);
    spec.values[testdata::kMcStartHeading] = -1.5707964f;  // facing +x
    m_Collision.m_fWallX = 3.0f;
    Start(spec);
    for (int i = 0; i < 600; ++i) {
        Run(1);
        // The position has to stay half a unit short of the wall, at 3 - 0.5 = 2.5, with a little
        // room for rounding.
        ASSERT_LE(Position().x, 3.0f - 0.5f + 1e-4f) << i;
    }
}

TEST_F(MovableCharacterTest, StaysOnWalkableCellsWithoutAPath) {
    // The one flag has two uses: without a path, as here, it keeps the character on walkable
    // cells; with a path it makes the character walk back and forth.
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kStayOnNavOrBackAndForth, 2);
    spec.values[testdata::kMcStartHeading] = -1.5707964f;
    m_PathFinding.m_fBlockedX = 2.0f;
    Start(spec);
    for (int i = 0; i < 600; ++i) {
        Run(1);
        ASSERT_LT(Position().x, 2.0f) << i;
    }
    ASSERT_FALSE(m_PathFinding.m_Cells.empty());
    EXPECT_EQ(m_PathFinding.m_Cells.back().moverFlags, 2u | CKSrvPathFindingInterface::kMoverHonourBlocked);
}

TEST_F(MovableCharacterTest, AFlyingTargetBelowTheAreaIsClampedToItsLowestHeight) {
    // No behaviour bit is set, so the character does not walk on the ground and goes into the fly
    // state.
    MovableCharacterSpec spec = Spec(0);
    spec.corner1 = {-20, 10, -20};
    spec.corner2 = {20, 30, 20};
    spec.start = {0, 15, 0};
    Start(spec);
    EXPECT_FLOAT_EQ(m_Hook.m_AreaMin.y, 10.0f + m_Hook.m_fAreaMargin);
    // A height near 0 lies under the area's floor of 10, so the target is raised to the lowest
    // allowed height, 10 plus the margin, and the character has to descend from 15.
    EXPECT_FLOAT_EQ(m_Hook.m_WanderTarget.y, m_Hook.m_AreaMin.y) << "targets are drawn around height 0";
    Run(1);
    ASSERT_EQ(m_Hook.GetState(), Hook::STATE_FLY);
    Run(240);
    EXPECT_LT(Position().y, 15.0f) << "it flies down toward the target";
    EXPECT_GE(Position().y, m_Hook.m_AreaMin.y - 1e-3f);
}

// ---------------------------------------------------------------- paths

TEST_F(MovableCharacterTest, StopsOnItsPathUntilEachStopIsReleased) {
    LoadSteps({10, 20});
    MovableCharacterSpec spec = PathSpec(Hook::kWalksOnGround | Hook::kRandomStops);
    spec.pathSteps = kStepsRef;
    // With both idle times at zero no timed pause can hold the character. If it still stands after
    // 300 frames, the unreleased stop is what keeps it there.
    spec.values[testdata::kMcMaxIdle] = 0.0f;
    spec.values[testdata::kMcMinIdle] = 0.0f;
    Start(spec);
    EXPECT_EQ(m_Hook.GetState(), Hook::STATE_WANDER) << "every reset enters state 0";
    Run(1);
    ASSERT_EQ(m_Hook.GetState(), Hook::STATE_PATH_WALK);
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetState() == Hook::STATE_IDLE; }, 600));
    // It halts just past the stop. Stops are counted from the start of a range inclusive, so a
    // range beginning at 10.001 no longer contains 10 and the same stop does not catch it twice.
    EXPECT_NEAR(Position().z, 10.001f, 1e-4f);
    Run(300);
    EXPECT_EQ(m_Hook.GetState(), Hook::STATE_IDLE) << "waits for the release";
    EXPECT_NEAR(Position().z, 10.001f, 1e-4f);

    EXPECT_EQ(m_Hook.HandleMessage(Hook::MSG_RELEASE_STOP, nullptr), 0);
    // Needed before waiting for the next idle: right after the message the state can still be
    // idle, and RunUntil would return at once without a frame.
    ASSERT_TRUE(RunUntil([&] { return Position().z > 11.0f; }, 300));
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetState() == Hook::STATE_IDLE; }, 600));
    EXPECT_NEAR(Position().z, 20.001f, 1e-4f) << "a second release is needed at 20";
    Run(120);
    EXPECT_NEAR(Position().z, 20.001f, 1e-4f);
    m_Hook.HandleMessage(Hook::MSG_RELEASE_STOP, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Position().z > 25.0f; }, 300));
    const auto& moves = m_Collision.m_PathMoves;
    EXPECT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const auto& move) { return move.path == &m_Path && move.signal; }))
        << "the walk signals the path's flags";
}

TEST_F(MovableCharacterTest, WalksBackAndForthOnAPathOfThirty) {
    Start(PathSpec(Hook::kWalksOnGround | Hook::kStayOnNavOrBackAndForth));
    // The sign of the stored distance carries the direction and its size the place on the path:
    // 16.25 is on the way out, -16.25 the same point on the way back.
    ASSERT_TRUE(RunUntil([&] { return m_Hook.m_fPathDistance < 0.0f; }, 600));
    EXPECT_FLOAT_EQ(m_Hook.m_fPathDistance, -30.0f) << "the stored distance turns negative at the end";
    EXPECT_FLOAT_EQ(Position().z, 30.0f);
    Run(1);
    EXPECT_LT(Position().z, 30.0f);
    EXPECT_LT(m_Node.GetModellingMatrix()->m_At.z, -0.99f) << "faces back along the path";
    // The way back takes about 6 s at 5 units a second, so 900 frames, or 15 s, leave ample room.
    ASSERT_TRUE(RunUntil([&] { return m_Hook.m_fPathDistance >= 0.0f; }, 900));
    EXPECT_LT(Position().z, 0.2f) << "walked back to the start";
    Run(60);
    EXPECT_GT(m_Hook.m_fPathDistance, 0.5f) << "and forward again";
}

TEST_F(MovableCharacterTest, RestartingThePathPutsItBackAtTheStart) {
    Start(PathSpec(Hook::kWalksOnGround));
    Run(120);
    ASSERT_GT(Position().z, 3.0f);
    m_Hook.HandleMessage(Hook::MSG_RESTART_PATH, nullptr);
    // The message sets the distance back at once, but the node moves only with the next update,
    // which is why a frame is run before the position is checked.
    EXPECT_EQ(m_Hook.m_fPathDistance, 0.0f);
    Run(1);
    // One frame at full speed covers 5 / 60, about 0.083, so 0.2 allows the first step but not a
    // continued walk.
    EXPECT_LT(Position().z, 0.2f);
}

// The same walk at three frame rates ends at the same place.
TEST_F(MovableCharacterTest, TheSameWalkAtThirtySixtyAndOneHundredFortyFourFramesEndsAlike) {
    std::vector<float> ends;
    for (int fps : {30, 60, 144}) {
        // Seed and clock start afresh for each frame rate, which leaves the length of the step as
        // the only difference between the runs.
        CKRandom15::Seed(3);
        m_fTime = 0.0f;
        Start(PathSpec(Hook::kWalksOnGround | Hook::kStayOnNavOrBackAndForth));
        Run(fps * 9, 1.0f / static_cast<float>(fps));
        ends.push_back(m_Hook.m_fPathDistance);
        EXPECT_EQ(m_Hook.GetState(), Hook::STATE_PATH_WALK);
    }
    // 9 s at 5 units/s after a 0.5 s start: 30 forward, then 13.75 back.
    for (float f : ends) EXPECT_NEAR(f, -(30.0f - 13.75f), 0.1f);
    EXPECT_NEAR(ends[0], ends[2], 0.1f);
}

// ---------------------------------------------------------------- flee and react

TEST_F(MovableCharacterTest, FleesFromAWatchedNodeOnlyFromInsideItsArea) {
    // The node straight along +x, or off at an angle whose heading does not come back to
    // the last bit from the facing it gives.
    struct Case {
        CVector3 start;
        CVector3 node;  // from the start
        bool flees;
    } cases[] = {{{0, 0, 0}, {2, 0, 0}, true}, {{0, 0, 0}, {-1.5f, 0, 1.5f}, true}, {{25, 0, 0}, {2, 0, 0}, false}};
    for (const Case& c : cases) {
        MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kWatches);
        spec.watched = {kWatchedRef};
        spec.start = {c.start.x, c.start.y, c.start.z};
        // At this speed a walk covers at most 0.5 units in the 60 frames below, so moving farther
        // than that takes a run.
        spec.values[testdata::kMcWalkSpeed] = 0.5f;
        const CVector3 node = {c.start.x + c.node.x, 0.0f, c.start.z + c.node.z};
        Place(&m_Watched, node);
        Start(spec);
        bool bFled = false;
        for (int i = 0; i < 60; ++i) {
            Run(1);
            // Collected over all frames, since a flight may be over before the last one.
            bFled |= m_Hook.GetState() == Hook::STATE_FLEE;
        }
        EXPECT_EQ(bFled, c.flees) << c.start.x;
        if (!c.flees) continue;
        // Only the straight case has to end up along -x; the slanted one is checked by its
        // distance from the node.
        if (c.node.z == 0.0f) EXPECT_LT(Position().x, c.start.x - 0.5f) << "runs away from the node";
        EXPECT_GT(std::hypot(Position().x - node.x, Position().z - node.z),
                  std::hypot(c.node.x, c.node.z) + 0.5f) << "runs away from the node";
    }
}

TEST_F(MovableCharacterTest, ReactsToATouchFacingTheToucherThenWandersOn) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | (1u << 3) | Hook::kFacesToucher);
    spec.volume = kVolumeRef;
    Start(spec);
    EXPECT_TRUE(m_Collision.InContactPass(&m_Volume)) << "contact reactions keep the volume in the pass";
    ToucherHook toucher;
    toucher.m_pNode = &m_OtherNode;
    Place(&m_OtherNode, {3.0f, 0.0f, 0.0f});
    FakeVolume other;
    // The contact names the toucher as its owner. It is offered for one frame and then cleared, so
    // one touch gives one reaction.
    m_Collision.m_Contacts = {{&other, 0, &toucher}};
    Run(1);
    m_Collision.m_Contacts.clear();
    EXPECT_EQ(m_Hook.GetState(), Hook::STATE_REACT);
    EXPECT_EQ(m_Hook.m_pTouchingHook, &toucher);
    // Starts at -1, the lowest value a unit facing can have along x.
    float fMostToward = -1.0f;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The predicate also samples the facing in each frame. The best value is kept because
            // the character may already have turned away by the time the reaction ends.
            fMostToward = std::max(fMostToward, m_Node.GetModellingMatrix()->m_At.x);
            return m_Hook.GetState() != Hook::STATE_REACT;
        },
        600));
    EXPECT_GT(fMostToward, 0.95f) << "it turned to face the toucher at +x";
    EXPECT_EQ(m_Hook.GetState(), Hook::STATE_WANDER);
    EXPECT_FALSE(m_Hook.m_ui32Run & (Hook::kTouched | Hook::kReactionPending));
    EXPECT_LT(m_Hook.m_WanderTarget.x, Position().x) << "walks on away from the toucher";
}

// ---------------------------------------------------------------- follow the leader

TEST_F(MovableCharacterTest, AnUntimedFollowerWatchesTheLeaderThenTurnsBackHome) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kFollowsLeader, 2);
    // Standing still by default, it can only turn, so the position check at the end would show any
    // unwanted step.
    spec.values[testdata::kMcWalkSpeed] = 0.0f;
    Start(spec);
    const CVector3 home = Position();
    m_Leader.m_Position = {3.0f, 0.0f, 0.0f};  // within the leader distance 4
    Run(1);
    ASSERT_EQ(m_Hook.GetState(), Hook::STATE_FOLLOW);
    EXPECT_EQ(m_Hook.GetFollowState(), Hook::FOLLOW_LOOK);
    Run(120);
    EXPECT_GT(m_Node.GetModellingMatrix()->m_At.x, 0.9f) << "turned to the leader at +x";
    // Following begins within 4 units but still holds at 11 and ends only at 12. The gap between
    // the two limits keeps a leader at the edge from switching the state on and off.
    m_Leader.m_Position = {11.0f, 0.0f, 0.0f};
    Run(30);
    EXPECT_EQ(m_Hook.GetState(), Hook::STATE_FOLLOW) << "still within the release distance";
    m_Leader.m_Position = {12.0f, 0.0f, 0.0f};
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetState() != Hook::STATE_FOLLOW; }, 600));
    EXPECT_NEAR(m_Node.GetModellingMatrix()->m_At.z, 1.0f, 0.02f) << "home facing again";
    EXPECT_NEAR(Position().x, home.x, 1e-4f);
}

TEST_F(MovableCharacterTest, ATimedFollowerChasesTheLeaderThenWalksHome) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kFollowsLeader | Hook::kTimedFollow, 2);
    // The walk speed is zero here as well, yet the chase and the way home do move, so their speed
    // does not come from the walk speed.
    spec.values[testdata::kMcWalkSpeed] = 0.0f;
    Start(spec);
    m_Leader.m_Position = {3.5f, 0.0f, 0.0f};
    Run(1);
    ASSERT_EQ(m_Hook.GetState(), Hook::STATE_FOLLOW);
    EXPECT_EQ(m_Hook.GetFollowState(), Hook::FOLLOW_CHASE);
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetFollowState() == Hook::FOLLOW_LOOK; }, 600));
    // The leader stands at 3.5 and the stop distance is 1.5, which puts the character near x = 2.
    EXPECT_NEAR(Position().x, 3.5f - 1.5f, 0.2f) << "stops within the stop distance";
    // The leader has not moved and is still close, so only the time limit can end the look.
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetFollowState() == Hook::FOLLOW_HOME; }, 600))
        << "gives up after the look time limit";
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetState() != Hook::STATE_FOLLOW; }, 900));
    EXPECT_NEAR(Position().x, 0.0f, 0.11f) << "back home";
    EXPECT_NEAR(Position().z, 0.0f, 0.11f);
}

// ---------------------------------------------------------------- death

TEST_F(MovableCharacterTest, APoolSphereKillsItAndDropsOneBurstOfBonuses) {
    LoadBonus();
    // The second pass loads the same character again and disarms its bonus before the kill; all
    // else is equal, so the missing burst is due to the message alone.
    for (bool bDisarm : {false, true}) {
        m_Bonus.m_Spawns.clear();
        MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kVolumeAlwaysOn);
        spec.volume = kVolumeRef;
        spec.bonusData = kBonusRef;
        Start(spec);
        ASSERT_TRUE(m_Collision.InContactPass(&m_Volume));
        if (bDisarm) m_Hook.HandleMessage(Hook::MSG_DISARM_BONUS, nullptr);
        FakeVolume sphere;
        // The pool sphere comes without an owning hook, so the kill has to depend on the contact
        // flag and not on who touched it.
        m_Collision.m_Contacts = {{&sphere, CKVolumeContact::kOtherIsPoolSphere, nullptr}};
        Run(1);
        m_Collision.m_Contacts.clear();
        EXPECT_TRUE(m_Node.IsFrozen()) << "hidden";
        EXPECT_FALSE(m_Collision.InContactPass(&m_Volume)) << "volume suspended";
        EXPECT_TRUE(m_Bonus.m_Spawns.empty()) << "the burst comes on the next frame";
        // Ten frames are more than the burst needs. A burst repeated in each frame would show up
        // as more than three spawns.
        Run(10);
        EXPECT_EQ(m_Bonus.m_Spawns.size(), bDisarm ? 0u : 3u) << "one burst of the three bonuses";
        EXPECT_TRUE(m_Node.IsFrozen()) << "killing is final";
        // Both passes share the node, and the kill left it frozen.
        m_Node.SetFrozen(false);
    }
}

TEST_F(MovableCharacterTest, FadesOutOverTheFadeDurationAndAnswersItsMessages) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kTargetable);
    Start(spec);
    uint8_t ui8Target = 0;
    EXPECT_EQ(m_Hook.HandleMessage(Hook::MSG_TARGETABLE, nullptr), 0);
    // The answer is written through the argument as a single byte. A return of 0 means the message
    // was handled, and 1, as for the unknown number below, that it was not.
    EXPECT_EQ(m_Hook.HandleMessage(Hook::MSG_TARGET_POINT, &ui8Target), 0);
    EXPECT_EQ(ui8Target, 1);
    EXPECT_EQ(m_Hook.HandleMessage(0x1234, nullptr), 1);
    CKQueryBinding visible;
    visible.m_ui32QueryId = Hook::kVisibilityQuery;
    EXPECT_EQ(m_Hook.BindQuery(&visible, 1), 1) << "only kind 0 binds";
    // The refused call must leave the binding untouched; the same object is then bound properly
    // with kind 0.
    EXPECT_FALSE(visible.IsBound());
    ASSERT_EQ(m_Hook.BindQuery(&visible, 0), 0);
    EXPECT_TRUE(visible.Evaluate(visible.m_pObject, 0));
    CKQueryBinding other;
    other.m_ui32QueryId = 13;
    EXPECT_EQ(m_Hook.BindQuery(&other, 0), 1);
    // 0 asks for a fade out and 1 for a fade in.
    int32_t i32Disappear = 0;
    EXPECT_EQ(m_Hook.HandleMessage(Hook::MSG_FADE, &i32Disappear), 0);
    Run(30);
    // Half of a one-second fade takes 255 down to about 127. The node stays visible until the
    // alpha reaches 0.
    EXPECT_NEAR(m_Hook.m_ui8Alpha, 127, 5);
    EXPECT_FALSE(m_Node.IsFrozen());
    // 30 + 31 frames are one more than a second holds, so rounding in the summed steps cannot
    // leave the fade just short of its end.
    Run(31);
    EXPECT_TRUE(m_Node.IsFrozen()) << "hidden at the end of the fade";
    EXPECT_EQ(m_Hook.m_ui8Alpha, 0);
    EXPECT_FALSE(visible.Evaluate(visible.m_pObject, 0));
    int32_t i32Appear = 1;
    m_Hook.HandleMessage(Hook::MSG_FADE, &i32Appear);
    Run(30);
    // The node has to be shown again at the start of the fade in, or the rising alpha would be
    // invisible.
    EXPECT_FALSE(m_Node.IsFrozen());
    EXPECT_NEAR(m_Hook.m_ui8Alpha, 127, 5) << "fading back in";
    Run(31);
    EXPECT_EQ(m_Hook.m_ui8Alpha, 255);
}

TEST_F(MovableCharacterTest, AWalkSpeedOfZeroNeverMoves) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kAnimated | Hook::kRandomStops);
    spec.values[testdata::kMcWalkSpeed] = 0.0f;
    // Stopping at random is made likely so that an idle turns up within the 900 frames, or 15
    // seconds.
    spec.values[testdata::kMcStopProbability] = 0.5f;
    spec.start = {1.0f, 0.0f, 2.0f};
    Start(spec);
    bool bIdled = false;
    for (int i = 0; i < 900; ++i) {
        Run(1);
        ASSERT_FLOAT_EQ(Position().x, 1.0f);
        ASSERT_FLOAT_EQ(Position().z, 2.0f);
        bIdled |= m_Hook.GetState() == Hook::STATE_IDLE;
    }
    EXPECT_TRUE(bIdled) << "stands and idles";
    EXPECT_EQ(m_Hook.m_ui8RequestedAnimation, 0) << "the idle animation";
}

TEST_F(MovableCharacterTest, ItsScaleKeepsTheSizeConstantWhileItTurns) {
    for (float fScale : {1.0f, 2.0f}) {
        MovableCharacterSpec spec = Spec(Hook::kWalksOnGround);
        spec.values[testdata::kMcScale] = fScale;
        Start(spec);
        for (int i = 0; i < 120; ++i) {
            Run(1);
            const CMatrix& m = *m_Node.GetModellingMatrix();
            // Each axis is measured by itself. A turn that rebuilt the axes at unit length would
            // pass at scale 1 but fail at scale 2.
            for (const CVector3* pRow : {&m.m_Right, &m.m_Up, &m.m_At})
                ASSERT_NEAR(Vector3Length(pRow), fScale, 2e-3f) << fScale << " frame " << i;
        }
    }
}

// ---------------------------------------------------------------- sounds and shadow

TEST_F(MovableCharacterTest, LoopsItsWalkingSoundWhileMovingAndRaisesTheAlarmWhenFleeing) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | Hook::kWatches);
    spec.soundList = kSoundsRef;
    spec.watched = {kWatchedRef};
    // The watched node starts 50 units away, which leaves the first 30 frames to plain walking
    // without an alarm.
    Place(&m_Watched, {0.0f, 0.0f, 50.0f});
    Start(spec);
    Run(30);
    EXPECT_TRUE(m_aSounds[Hook::SOUND_WALK_LOOP].Loops());
    EXPECT_GT(m_aSounds[Hook::SOUND_WALK_LOOP].m_iPlays, 0);
    EXPECT_EQ(m_aSounds[Hook::SOUND_ALARM].m_iPlays, 0);
    // Placed relative to where the character has wandered by now, one unit beside it, so the
    // flight begins within a few frames.
    Place(&m_Watched, {Position().x + 1.0f, 0.0f, Position().z});
    ASSERT_TRUE(RunUntil([&] { return m_Hook.GetState() == Hook::STATE_FLEE; }, 10));
    EXPECT_EQ(m_aSounds[Hook::SOUND_ALARM].m_iPlays, 1);
    EXPECT_TRUE(m_aSounds[Hook::SOUND_RUN_LOOP].Loops());
    EXPECT_GT(m_aSounds[Hook::SOUND_WALK_LOOP].m_iStops, 0) << "the walking loop gives way to the running loop";
    int32_t i32Hide = 0;
    // Earlier changes of state may already have stopped this sound, so the test compares with the
    // count just before hiding.
    const int iStopsBefore = m_aSounds[Hook::SOUND_IDLE_A].m_iStops;
    m_Hook.HandleMessage(Hook::MSG_SHOW, &i32Hide);
    EXPECT_EQ(m_aSounds[Hook::SOUND_IDLE_A].m_iStops, iStopsBefore + 1) << "hiding stops all six sounds";
    EXPECT_TRUE(m_Node.IsFrozen());
}

TEST_F(MovableCharacterTest, TheShadowFadesInAndOutOverItsDuration) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround | (1u << 6));
    spec.shadowNode = kShadowRef;
    spec.values[testdata::kMcShadowFade] = 1.0f;
    // The colour is set before the start, and its alpha of 200 is the full strength the fade works
    // toward: half of the one-second fade gives 100, and a quarter of the fade out gives 150.
    m_Shadow.m_Color = {0, 0, 0, 200};
    Start(spec);
    EXPECT_EQ(m_Hook.GetComponent(Hook::kShadowCpntClassId), &m_Shadow);
    EXPECT_EQ(m_Hook.GetComponent(1234), nullptr);
    m_Hook.HandleMessage(Hook::MSG_SHADOW_IN, nullptr);
    Run(30);
    EXPECT_NEAR(m_Shadow.m_Color.a, 100, 4) << "half way in";
    // Together 70 frames, past the 60 the fade lasts, so the alpha must also stop at 200 instead
    // of rising further.
    Run(40);
    EXPECT_EQ(m_Shadow.m_Color.a, 200);
    m_Hook.HandleMessage(Hook::MSG_SHADOW_OUT, nullptr);
    Run(15);
    EXPECT_NEAR(m_Shadow.m_Color.a, 150, 4) << "a quarter out";
    Run(50);
    EXPECT_EQ(m_Shadow.m_Color.a, 0);
    EXPECT_FALSE(m_Hook.m_ui32Run & Hook::kShadowOn) << "faded out, the shadow is off";
    EXPECT_FLOAT_EQ(m_Hook.m_Shadow.m_Normal.y, 1.0f);
}

// ---------------------------------------------------------------- effects and speech

class MovableCharacterFxTest : public MovableCharacterTest {
protected:
    // The base SetUp runs first because it assigns the resolver's table; objects added earlier
    // would be lost.
    void SetUp() override {
        MovableCharacterTest::SetUp();
        m_pPreviousFx = CKYellowPages::GetSrvFx();
        CKYellowPages::SetSrvFx(&m_Fx);
        m_Fx.Pool(&m_Icon);
        m_Fx.Pool(&m_Blast);
        // Appended in the order of kIconDataRef, kBlastDataRef and kLauncherRef, which continue
        // the numbering after the shadow.
        m_Resolver.m_Objects.insert(m_Resolver.m_Objects.end(), {&m_IconData, &m_BlastData, &m_Launcher});
    }
    void TearDown() override {
        CKYellowPages::SetSrvFx(m_pPreviousFx);
        MovableCharacterTest::TearDown();
    }
    static constexpr int32_t kIconDataRef = kShadowRef + 1, kBlastDataRef = kShadowRef + 2,
                             kLauncherRef = kShadowRef + 3;
    CKService* m_pPreviousFx = nullptr;
    testdata::RecordingFxService m_Fx;
    // Each pooled node shares its number with its data: 7001 for the prompt, 7002 for the
    // explosion.
    testdata::RecordingIconNode m_Icon{7001};
    testdata::RecordingExplosionNode m_Blast{7002};
    testdata::RecordingFxData m_IconData{7001}, m_BlastData{7002};
    testdata::RecordingSekensLauncher m_Launcher;
    potiontest::FakeHero m_Second;
};

TEST_F(MovableCharacterFxTest, ThePromptGoesToTheNearestHeroWithinItsDistanceAndLeavesWithThem) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround, 2);
    spec.values[testdata::kMcWalkSpeed] = 0.0f;
    spec.promptDistance = 5.0f;
    spec.promptData = kIconDataRef;
    spec.start = {2.0f, 0.0f, 0.0f};
    m_Heroes.Add(&m_Second);
    m_Second.m_Position = {50, 0, 0};
    Start(spec);
    Run(1);
    EXPECT_FALSE(m_Icon.IsOwnedBy(&m_Hook)) << "no hero near";
    // Done by hand before a hero comes near, as the world position would otherwise not show the
    // start at x = 2.
    m_Node.GetWorldMatrix()->m_Pos = Position();  // as the transform pass leaves it
    // 6 - 2 = 4 units away, inside the prompt distance of 5, while the second hero is still far
    // off at 50.
    m_Leader.m_Position = {6.0f, 0.0f, 0.0f};
    Run(1);
    EXPECT_TRUE(m_Icon.IsOwnedBy(&m_Hook));
    EXPECT_EQ(m_Icon.m_iStarts, 1);
    // Heroes are numbered in the order they were added: the leader is 0 from InstallWorld, the
    // second hero 1.
    EXPECT_EQ(m_IconData.m_i32Hero, 0);
    EXPECT_FLOAT_EQ(m_Icon.m_Position.x, 2.0f) << "placed at the character";
    // Now 1 unit away against the leader's 4. Both are in range, so the choice rests on distance
    // alone.
    m_Second.m_Position = {3.0f, 0.0f, 0.0f};
    Run(1);
    EXPECT_EQ(m_IconData.m_i32Hero, 1) << "the nearer hero takes it";
    EXPECT_EQ(m_Icon.m_iStarts, 1) << "the same prompt moves over";
    // The level placed again frees every node: the prompt is borrowed anew.
    m_Icon.Reset();
    Run(1);
    EXPECT_TRUE(m_Icon.IsOwnedBy(&m_Hook));
    EXPECT_EQ(m_Icon.m_iStarts, 1) << "started again";
    m_Leader.m_Position = m_Second.m_Position = {40.0f, 0.0f, 0.0f};
    Run(1);
    EXPECT_FALSE(m_Icon.IsOwnedBy(&m_Hook)) << "both left: hidden";
}

TEST_F(MovableCharacterFxTest, AKillExplodesAtTheCharacterAndTheLeaderNearStartsTheSpeechOnce) {
    MovableCharacterSpec spec = Spec(Hook::kWalksOnGround, 2);
    spec.values[testdata::kMcWalkSpeed] = 0.0f;
    spec.explosion = kBlastDataRef;
    spec.volume = kVolumeRef;
    spec.speechLauncher = kLauncherRef;
    spec.speechDistance = 4.0f;
    spec.start = {1.0f, 0.0f, 1.0f};
    Start(spec);
    // The leader still stands 100 units along z, so five frames near nobody must not launch
    // anything.
    Run(5);
    EXPECT_TRUE(m_Launcher.m_Launches.empty());
    // The leader is now about 1.41 units from the character at (1, 1), well inside the speech
    // distance of 4.
    m_Leader.m_Position = {2.0f, 0.0f, 2.0f};
    Run(5);
    // Comparing the whole list also proves that the five frames spent in range launched the speech
    // a single time.
    EXPECT_EQ(m_Launcher.m_Launches, std::vector<int32_t>{0}) << "its sequence 0, launched while it does not play";
    FakeVolume sphere;
    m_Collision.m_Contacts = {{&sphere, CKVolumeContact::kOtherIsPoolSphere, nullptr}};
    Run(1);
    m_Collision.m_Contacts.clear();
    // The explosion comes in the same frame as the contact and at the character's own place,
    // unlike the bonus burst, which waits for the next frame.
    EXPECT_EQ(m_Blast.m_iExplosions, 1);
    EXPECT_FLOAT_EQ(m_Blast.m_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(m_Blast.m_Position.z, 1.0f);
    EXPECT_TRUE(m_Node.IsFrozen());
}

}  // namespace mctest
