// The push-stack group: its record and the per-hero tables, the claims of heroes, and the
// marker's cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/runtime/CKTimer.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "support/graphics/TableResolver.h"
#include "writers/puzzles/PushStackGroupRecords.h"

namespace {

using testdata::kNoRef;

// Counts the bursts asked of it.
class CountingMarkerFx : public CParticlesNodeFx {
public:
    // Copies the position, so a recorded point stays readable after the caller's vector is gone.
    // The second vector is ignored, and the answer is true for whatever point comes in.
    bool AddEmissionPoint(const CVector3* a_pPosition, const CVector3*) override {
        m_Points.push_back(*a_pPosition);
        return true;
    }
    std::vector<CVector3> m_Points;
};

// A timer with no clock behind it: GetTime stays at 0, and the frame length is whatever the test
// last gave to Step.
class MarkerTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    // Fills the three delta slots alike, so the frame length is the same whichever of them the
    // group reads. Returning the timer lets a call stand directly as the argument of Update.
    CKTimer* Step(float a_fDelta) {
        m_afDelta[0] = m_afDelta[1] = m_afDelta[2] = a_fDelta;
        return this;
    }
};

// The group is declared after the rigs, spots and marker objects it refers to, so it is destroyed
// before them.
class PushStackGroupTest : public testing::Test {
protected:
    void TearDown() override { m_Group.Release(); }
    // The order of the resolver's list gives the reference numbers a spec uses: 0 to 2 are the
    // rigs, 3 to 5 the hero spots, 6 the marker node and 7 its effect. Reordering the list breaks
    // ThreeHeroes and the wrong-kind case. The resolver lives only for this call.
    bool Load(const testdata::PushStackGroupSpec& a_Spec) {
        testdata::TableResolver resolver;
        resolver.m_Objects = {&m_aRigs[0], &m_aRigs[1], &m_aRigs[2], &m_aSpots[0], &m_aSpots[1], &m_aSpots[2],
                              &m_MarkerNode, &m_MarkerFx};
        return scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::PushStackGroupRecord(a_Spec)),
                                     &resolver);
    }
    // A valid record for three heroes, which the tests then bend one field at a time. Its numbers
    // index the list in Load. Block spots and prompt data are not set here, and tests below rely
    // on their absence.
    testdata::PushStackGroupSpec ThreeHeroes() {
        testdata::PushStackGroupSpec spec;
        spec.rigs = {0, 1, 2};
        spec.heroSpots = {3, 4, 5};
        spec.holdOffsets = {0.1f, 0.2f, 0.3f};
        spec.markerNode = 6;
        spec.markerFx = 7;
        return spec;
    }

    CAnimatedNode m_aRigs[3];
    CSGHotSpot m_aSpots[3];
    CNode m_MarkerNode;
    CountingMarkerFx m_MarkerFx;
    CKGrpPushStack m_Group;
    MarkerTimer m_Timer;
};

TEST_F(PushStackGroupTest, TheRecordKeepsThePerHeroTablesAndTheHoldOffsetsStoredFromTheLastHero) {
    testdata::PushStackGroupSpec spec = ThreeHeroes();
    spec.cellsPerSide = 2;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    ASSERT_EQ(m_Group.AfterLoad(0), 1);
    EXPECT_EQ(m_Group.GetHeroCount(), 3u);
    EXPECT_EQ(m_Group.GetCellsPerSide(), 2);
    EXPECT_TRUE(m_Group.HasEvenSize()) << "an even block size snaps to cell corners";
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_Group.GetRig(i), &m_aRigs[i]);
        EXPECT_EQ(m_Group.GetRigHeroSpot(i), &m_aSpots[i]);
        EXPECT_EQ(m_Group.GetRigBlockSpot(i), nullptr);
    }
    // Written c, b, a: hero 0 holds the last value read.
    EXPECT_FLOAT_EQ(m_Group.GetHoldOffset(0), 0.1f);
    // Heroes 0 and 2 are the ones to check: reading the table in the wrong direction would swap
    // 0.1 and 0.3, while hero 1 would hold 0.2 either way.
    EXPECT_FLOAT_EQ(m_Group.GetHoldOffset(2), 0.3f);
    EXPECT_EQ(m_Group.GetRig(3), nullptr) << "past the table";
    EXPECT_FLOAT_EQ(m_Group.GetHoldOffset(3), 0.0f);

    // The same group is loaded again, so the odd size must replace the even one from the first
    // record.
    spec.cellsPerSide = 1;
    ASSERT_TRUE(Load(spec));
    ASSERT_EQ(m_Group.AfterLoad(0), 1);
    EXPECT_FALSE(m_Group.HasEvenSize());
}

// A good record is loaded first, so that a refused one has something to damage. After each refusal
// the hero count and the first rig must still be those of the good load.
TEST_F(PushStackGroupTest, ARecordThatLiesIsRefusedAndLeavesTheGroupAsItWas) {
    ASSERT_TRUE(Load(ThreeHeroes()));
    struct Case {
        const char* name;
        testdata::PushStackGroupSpec spec;
        bool truncate;
    };
    testdata::PushStackGroupSpec tooMany = ThreeHeroes();
    tooMany.heroCount = 13;
    testdata::PushStackGroupSpec huge = ThreeHeroes();
    huge.heroCount = 0xFFFFFFF0u;
    testdata::PushStackGroupSpec noCells = ThreeHeroes();
    noCells.cellsPerSide = 0;
    testdata::PushStackGroupSpec wrongKind = ThreeHeroes();
    wrongKind.rigs = {6, 1, 2};  // the marker node is no animated node
    const Case cases[] = {{"more heroes than slots", tooMany, false},
                          {"a count the stream cannot hold", huge, false},
                          {"blocks of no cells", noCells, false},
                          {"a rig of the wrong kind", wrongKind, false},
                          {"a short record", ThreeHeroes(), true}};
    for (const Case& c : cases) {
        // Emptied per case, so the message checked below cannot be one left by the case before.
        ClearLastRecordError();
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::PushStackGroupRecord(c.spec));
        // Cut after writing, so the record still promises complete tables while its last six bytes
        // are missing, and reading runs out of data.
        if (c.truncate) bytes.resize(bytes.size() - 6);
        testdata::TableResolver resolver;
        resolver.m_Objects = {&m_aRigs[0], &m_aRigs[1], &m_aRigs[2], &m_aSpots[0], &m_aSpots[1], &m_aSpots[2],
                              &m_MarkerNode, &m_MarkerFx};
        EXPECT_FALSE(scenetest::LoadRecord(&m_Group, bytes, &resolver)) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("push-stack group"), std::string::npos) << c.name;
        EXPECT_EQ(m_Group.GetHeroCount(), 3u) << c.name;
        EXPECT_EQ(m_Group.GetRig(0), &m_aRigs[0]) << c.name;
    }
}

TEST_F(PushStackGroupTest, AHeroIsClaimedByOneBlockAndGivenBackOnlyByIt) {
    ASSERT_TRUE(Load(ThreeHeroes()));
    ASSERT_EQ(m_Group.AfterLoad(0), 1);
    // Made-up addresses with no object behind them. They work because claiming needs no more than
    // storing and comparing the pointer; reading through one would crash the test.
    auto* pA = reinterpret_cast<CKHkPushStack*>(0x10);
    auto* pB = reinterpret_cast<CKHkPushStack*>(0x20);
    EXPECT_TRUE(m_Group.ClaimHero(pA, 1));
    EXPECT_FALSE(m_Group.ClaimHero(pB, 1)) << "taken";
    EXPECT_FALSE(m_Group.UnclaimHero(pB, 1)) << "not B's";
    EXPECT_EQ(m_Group.GetHeldStack(1), pA);
    EXPECT_TRUE(m_Group.UnclaimHero(pA, 1));
    EXPECT_TRUE(m_Group.ClaimHero(pB, 1));
    // Three heroes have the indices 0 to 2, so 3 is the first one out of range, for claiming and
    // for giving back.
    EXPECT_FALSE(m_Group.ClaimHero(pA, 3)) << "no such hero";
    EXPECT_FALSE(m_Group.UnclaimHero(pA, 3));
    // Hero 1 is still claimed by B here, so activation has to drop a claim that its owner did not
    // give back.
    m_Group.OnActivate();
    EXPECT_EQ(m_Group.GetHeldStack(1), nullptr) << "activation frees every hero";
}

// The marker's time runs from -0.5 up to 0.5, the period on either side of 0. Below 0 it shows at
// the start, from 0 on at the target. A new owner begins at 0, and reaching 0.5 wraps to -0.5.
TEST_F(PushStackGroupTest, TheMarkerShowsAtTheTargetFirstAndBurstsAtEachCrossingIntoTheTargetHalf) {
    testdata::PushStackGroupSpec spec = ThreeHeroes();
    spec.markerPeriod = 0.5f;
    spec.markerBob = 0.25f;
    spec.markerLift = 0.5f;
    ASSERT_TRUE(Load(spec));
    ASSERT_EQ(m_Group.AfterLoad(0), 1);
    m_Group.OnActivate();
    auto* pOwner = reinterpret_cast<CKHkPushStack*>(0x10);
    const CVector3 from{1.0f, 0.0f, 2.0f}, to{3.0f, 1.0f, 2.0f};

    m_Group.Update(m_Timer.Step(0.1f));
    EXPECT_TRUE(m_MarkerNode.IsFrozen()) << "hidden while no block sets it";
    // Minus the period is the resting value while no block owns the marker. The first SetMarker
    // below moves it to 0.
    EXPECT_FLOAT_EQ(m_Group.GetMarkerTime(), -0.5f);

    // Frame by frame: where it shows (x of the target 3, of the start 1) and the bursts.
    const struct {
        // The two points differ in x, 3 against 1, so x alone tells which half of the cycle the
        // marker is in.
        float x;
        size_t bursts;
    } frames[] = {{3.0f, 0}, {3.0f, 0}, {3.0f, 0}, {1.0f, 0}, {1.0f, 0},
                  {1.0f, 0}, {1.0f, 0}, {3.0f, 1}, {3.0f, 1}};
    int i = 0;
    for (const auto& f : frames) {
        // Repeated per frame because a request lasts for one Update. The owner stays the same, so
        // the time runs on: 0.125, 0.25, 0.375, then 0.5 wraps to -0.5, and the eighth frame
        // reaches 0 and bursts. The start at 0 is no crossing, hence no burst in the first frames.
        m_Group.SetMarker(pOwner, from, to);
        m_Group.Update(m_Timer.Step(0.125f));
        EXPECT_FALSE(m_MarkerNode.IsFrozen()) << "frame " << i;
        EXPECT_FLOAT_EQ(m_MarkerNode.GetModellingMatrix()->m_Pos.x, f.x) << "frame " << i;
        EXPECT_EQ(m_MarkerFx.m_Points.size(), f.bursts) << "frame " << i;
        ++i;
    }
    // At t = 0.125 in the target half: height 1 + cos(-pi/4) x bob + lift.
    const float c = std::cos(-3.14159265f * 0.125f / 0.5f);
    // With c about 0.7071 the height is 1 + 0.1768 + 0.5 = 1.6768, where 1 is the target's own
    // height.
    EXPECT_NEAR(m_MarkerNode.GetModellingMatrix()->m_Pos.y, 1.0f + c * 0.25f + 0.5f, 1e-4f);

    m_Group.Update(m_Timer.Step(0.1f));
    EXPECT_TRUE(m_MarkerNode.IsFrozen()) << "a frame without SetMarker hides it";
    m_Group.SetMarker(reinterpret_cast<CKHkPushStack*>(0x20), from, to);
    EXPECT_FLOAT_EQ(m_Group.GetMarkerTime(), 0.0f) << "a new owner starts the cycle over";
}

// The record names no prompt data and the fixture installs no effect service, so both requests
// must come back empty.
TEST_F(PushStackGroupTest, NoPromptWithoutItsDataOrAnEffectService) {
    ASSERT_TRUE(Load(ThreeHeroes()));
    EXPECT_EQ(m_Group.TakeGrabIcon(), nullptr);
    EXPECT_EQ(m_Group.TakeLiftIcon(), nullptr);
}

}  // namespace
