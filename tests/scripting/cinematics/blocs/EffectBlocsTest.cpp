// The particle bloc (emitters on for a time, once, or left on) and the lightning bloc (a
// strike between two beacons through the effect service's pooled nodes, once or repeated
// for a time).
#include <gtest/gtest.h>

#include "scripting/cinematics/blocs/BlocsRig.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"

namespace cinematictest {
namespace {

using Particles = CKParticleCinematicBloc;
using Lightning = CKLightningCinematicBloc;
using PN = CKParticlesNodeInterface;

// The state of an emitter's record once switched on. Switching off removes the emit bit and keeps
// the active bit, which is why the two are checked apart from the node's own flag word.
constexpr uint32_t kRecordOn = PN::kEmitterActive | PN::kEmitterEmit;

class ParticleBlocTest : public BlocsRig {
protected:
    // A bloc over both emitters whose start successor is m_pNext.
    Particles* MakeBloc(uint32_t a_ui32Flags, float a_fDuration = 3.0f) {
        // A fresh successor for each bloc, so its start count begins at 0 even when a test builds
        // several blocs in a loop.
        m_pNext = Add<TestBloc>();
        Particles* p = Add<Particles>(0, kNone, 1, a_ui32Flags);
        Link({m_pNext});
        // The array is allocated here and left with the bloc; the emitters in it are fixture
        // members and must not be deleted with it. A test that takes the array away has to
        // delete[] it itself.
        p->m_ppEmitters = new CKObject*[2]{&m_aEmitters[0], &m_aEmitters[1]};
        p->m_ui32EmitterCount = 2;
        p->m_fDuration = a_fDuration;
        return p;
    }
    FakeEmitter m_aEmitters[2];
    TestBloc* m_pNext = nullptr;
};

TEST_F(ParticleBlocTest, TheStartSwitchesTheEmittersByTheBlocsBits) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t word;
        bool runs;
    };
    // The node's word and the bloc's life vary separately. A burst adds its own bit to the
    // emitting bit and ends the bloc at once. Leave-on sets the same word as a plain start but
    // also ends at once, with the emitters still running.
    const Case cases[] = {
        {"runs until stopped", kRuns, PN::kFlagEmitting, true},
        {"one burst", kRuns | Particles::kFlagOneBurst, PN::kFlagEmitting | PN::kFlagBurst, false},
        {"left on", kRuns | Particles::kFlagLeaveOn, PN::kFlagEmitting, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The emitters are shared by the cases, so both words are cleared; otherwise bits from the
        // case before would pass as this one's.
        for (FakeEmitter& e : m_aEmitters) e.m_ui32Flags = e.m_ui32EmitterFlags = 0;
        Particles* pBloc = MakeBloc(c.flags);
        pBloc->Start();
        for (FakeEmitter& e : m_aEmitters) {
            EXPECT_EQ(e.m_ui32Flags, c.word);
            EXPECT_EQ(e.m_ui32EmitterFlags, kRecordOn);
        }
        EXPECT_EQ(pBloc->IsActive(), c.runs);
        EXPECT_EQ(m_pNext->m_iStarts, c.runs ? 0 : 1) << "a bloc that ends at once hands on at once";
    }
}

// The duration runs from the first update, not from Start: Start comes at 10.0 and the clock is
// taken at 10.5. At 13.5 exactly 3.0 s have passed and the bloc goes on; at 14.0 it is 3.5 and the
// bloc ends. Half seconds are exact in floating point, so the comparison at the limit does not
// depend on rounding.
TEST_F(ParticleBlocTest, ATimedBlocStopsItsEmittersOnTheFirstUpdatePastItsDuration) {
    Particles* pBloc = MakeBloc(kRuns | Particles::kFlagTimed, 3.0f);
    m_fNow = 10.0f;
    pBloc->Start();
    Tick(pBloc, 0.5f);  // the first update takes the start time: 10.5
    // The bound sits just under 13.5, so the last pass begins at 13.0 and leaves the clock at
    // 13.5.
    while (m_fNow < 13.49f) {
        Tick(pBloc, 0.5f);
        ASSERT_TRUE(pBloc->IsActive()) << "at " << m_fNow;
    }
    EXPECT_TRUE(m_aEmitters[0].m_ui32Flags & PN::kFlagEmitting) << "exactly three seconds is not past them";
    Tick(pBloc, 0.5f);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_EQ(m_pNext->m_iStarts, 1);
    for (FakeEmitter& e : m_aEmitters) {
        EXPECT_FALSE(e.m_ui32Flags & PN::kFlagEmitting);
        EXPECT_EQ(e.m_ui32EmitterFlags, PN::kEmitterActive) << "emission off; the live particles finish";
    }
    // The start time goes back to its marker, so that a later start takes a new time and does not
    // measure from 10.5.
    EXPECT_FLOAT_EQ(pBloc->m_fStartTime, Particles::kNotStarted);
}

// Runs the four combinations of the leave-on bit with Stop and Reset. Without the bit either call
// clears the emitting bit in the node and the emit bit in the record. With it, Start has already
// ended the bloc, and a later Stop or Reset must still not touch the emitters.
TEST_F(ParticleBlocTest, TheLeaveOnBitKeepsTheEmittersOnThroughStopAndReset) {
    for (bool bLeaveOn : {false, true}) {
        SCOPED_TRACE(bLeaveOn);
        for (bool bReset : {false, true}) {
            for (FakeEmitter& e : m_aEmitters) e.m_ui32Flags = e.m_ui32EmitterFlags = 0;
            Particles* pBloc = MakeBloc(kRuns | (bLeaveOn ? Particles::kFlagLeaveOn : 0u));
            pBloc->Start();
            if (bReset)
                pBloc->Reset();
            else
                pBloc->Stop();
            EXPECT_FALSE(pBloc->IsActive());
            for (FakeEmitter& e : m_aEmitters) {
                EXPECT_EQ((e.m_ui32Flags & PN::kFlagEmitting) != 0, bLeaveOn) << bReset;
                EXPECT_EQ((e.m_ui32EmitterFlags & PN::kEmitterEmit) != 0, bLeaveOn) << bReset;
            }
        }
    }
}

TEST_F(ParticleBlocTest, WithoutEmittersTheBlocEndsAtOnce) {
    Particles* pBloc = MakeBloc(kRuns);
    // MakeBloc's array is freed before the pointer is dropped, and the count goes to 0 with it,
    // since the pointer and the count have to agree.
    delete[] pBloc->m_ppEmitters;
    pBloc->m_ppEmitters = nullptr;
    pBloc->m_ui32EmitterCount = 0;
    pBloc->Start();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_pNext->m_iStarts, 1);
}

TEST_F(ParticleBlocTest, ANotificationReachesOnlyTheEmittersUnderNoNode) {
    CNode parent;
    // Giving the second emitter a parent is the one difference between the two: it is skipped, and
    // the parentless one gets the code.
    m_aEmitters[1].m_pParent = &parent;
    Particles* pBloc = MakeBloc(kRuns);
    pBloc->Notify(0);
    EXPECT_EQ(m_aEmitters[0].m_Notified, std::vector<int>{0});
    EXPECT_TRUE(m_aEmitters[1].m_Notified.empty());
    // The parent is a local, so the emitter, which outlives it, must let go of it first.
    m_aEmitters[1].m_pParent = nullptr;
}

// ---------------------------------------------------------------- lightning

constexpr int32_t kBoltClass = 5708;
// Class and variant together are the key of a node pool. MakeBloc writes the pair into the
// lightning data and Pool files nodes under the same pair, so a strike finds them because both
// sides agree.
constexpr uint8_t kBoltVariant = 2;

class LightningBlocTest : public BlocsRig {
protected:
    void SetUp() override {
        BlocsRig::SetUp();
        // The numbers given to Add are ten times the position the bloc reads: (10, 20, 30) arrives
        // as (1, 2, 3) and (-50, 0, 100) as (-5, 0, 10).
        m_From = m_Beacons.Add(10, 20, 30);
        m_To = m_Beacons.Add(-50, 0, 100);
    }
    Lightning* MakeBloc(uint32_t a_ui32Flags, float a_fDuration = 1.0f) {
        m_pNext = Add<TestBloc>();
        Lightning* p = Add<Lightning>(0, kNone, 1, a_ui32Flags);
        Link({m_pNext});
        // The bloc brings its own data object. It is a TestLightningData because the class
        // override is in place while the bloc is made.
        TestLightningData* pData = Data(p);
        // A fatal assertion needs a function that returns void, so this helper uses EXPECT and
        // then guards the writes with a test of its own.
        EXPECT_NE(pData, nullptr);
        if (pData) {
            pData->m_i32NodeClass = kBoltClass;
            pData->m_ui8Variant = kBoltVariant;
            // 0x84 has bits 7 and 2 set. A start sets bits 0 and 1 and clears bit 2, which gives
            // 0x83, with bit 7 showing that unrelated bits survive.
            pData->m_ui8Flags = 0x84;
        }
        p->m_StartBeacon = m_From;
        p->m_EndBeacon = m_To;
        p->m_fDuration = a_fDuration;
        return p;
    }
    static TestLightningData* Data(Lightning* a_pBloc) {
        return dynamic_cast<TestLightningData*>(a_pBloc->m_pFxObject);
    }
    FakeFxNode* Pool(FakeFxNode* a_pNode) {
        // Nodes join the pool in call order, and the tests rely on the first free one being handed
        // out first.
        m_Fx.m_Pools[{kBoltClass, kBoltVariant}].push_back(a_pNode);
        return a_pNode;
    }
    // Frames of 0.1 s until the bloc ends or the time is up; answers the time it ran.
    float RunOut(Lightning* a_pBloc, float a_fLimit) {
        float t = 0.0f;
        while (a_pBloc->IsActive() && t < a_fLimit) Tick(a_pBloc, 0.1f), t += 0.1f;
        return t;
    }

    // Registered for the length of each test, and restored after the blocs are gone.
    ScopedClassOverride m_DataClass = OverrideClass<TestLightningData>();
    CKBeaconHandle m_From, m_To;
    FakeFxNode m_A{kBoltClass}, m_B{kBoltClass};
    TestBloc* m_pNext = nullptr;
};

TEST_F(LightningBlocTest, AStrikeAimsTheDataAtTheBeaconsAndEndsWithIt) {
    Pool(&m_A);
    Lightning* pBloc = MakeBloc(kRuns);
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    TestLightningData* pData = Data(pBloc);
    EXPECT_FLOAT_EQ(pData->m_Start.x, 1.0f);
    EXPECT_FLOAT_EQ(pData->m_Start.y, 2.0f);
    EXPECT_FLOAT_EQ(pData->m_Start.z, 3.0f);
    EXPECT_FLOAT_EQ(pData->m_End.x, -5.0f);
    EXPECT_FLOAT_EQ(pData->m_End.z, 10.0f);
    EXPECT_EQ(pData->m_ui8Flags, 0x83) << "bits 0 and 1 set, bit 2 cleared, the others kept";
    EXPECT_EQ(pBloc->m_pFxNode, &m_A);
    EXPECT_TRUE(m_A.IsOwnedBy(pBloc->OwnerKey()));
    EXPECT_EQ(m_A.m_pData, pBloc->GetFxData());
    EXPECT_EQ(m_A.m_iStarts, 1);

    // Twenty frames make 2 s, twice the duration of 1 s, so an untimed bloc that looked at its
    // duration would have ended here.
    for (int i = 0; i < 20; ++i) Tick(pBloc, 0.1f);
    EXPECT_TRUE(pBloc->IsActive()) << "once: it waits for the strike whatever the duration";
    // The node's own end leaves it idle but still reserved. The bloc notices on its next update,
    // gives the node back, and only then ends.
    m_A.End();
    Tick(pBloc, 0.1f);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_pNext->m_iStarts, 1);
    EXPECT_TRUE(m_A.IsFree()) << "the node went back to its pool";
    EXPECT_EQ(pBloc->m_pFxNode, nullptr);
}

// The order of the exchange matters: a new node is taken while the spent one is still reserved.
// That is why B follows A although A has just finished, and why A, returned meanwhile, can carry
// the third strike.
TEST_F(LightningBlocTest, ATimedStrikeThatEndsEarlyStrikesAgainWithAnotherNode) {
    Pool(&m_A);
    Pool(&m_B);
    Lightning* pBloc = MakeBloc(kRuns | Lightning::kFlagTimed, 1.0f);
    pBloc->Start();
    ASSERT_EQ(pBloc->m_pFxNode, &m_A);
    Tick(pBloc, 0.1f);
    m_A.End();
    Tick(pBloc, 0.1f);
    EXPECT_EQ(pBloc->m_pFxNode, &m_B);
    EXPECT_EQ(m_B.m_iStarts, 1);
    EXPECT_TRUE(m_A.IsFree()) << "the spent node went back";
    m_B.End();
    Tick(pBloc, 0.1f);
    EXPECT_EQ(pBloc->m_pFxNode, &m_A) << "a third strike";
    EXPECT_EQ(m_A.m_iStarts, 2);
    const float fRest = RunOut(pBloc, 2.0f);
    EXPECT_FALSE(pBloc->IsActive());
    // Three frames of 0.1 s ran before RunOut, hence the 0.3. The margin of 0.15 allows for about
    // one frame either way.
    EXPECT_NEAR(0.3f + fRest, 1.1f, 0.15f) << "it strikes until the duration is over";
    EXPECT_TRUE(m_A.IsFree() && m_B.IsFree()) << "the strike in progress is stopped for the bloc";
    // A carried the first and the third strike, which makes two stops.
    EXPECT_EQ(m_A.m_iStops, 2);
    EXPECT_EQ(m_pNext->m_iStarts, 1);
}

// With a single node in the pool the exchange finds nothing, because the spent node is still
// reserved when the next is looked for. The bloc then ends rather than waiting for it.
TEST_F(LightningBlocTest, ATimedBlocEndsEarlyWhenNoOtherNodeIsFree) {
    Pool(&m_A);
    Lightning* pBloc = MakeBloc(kRuns | Lightning::kFlagTimed, 5.0f);
    pBloc->Start();
    Tick(pBloc, 0.1f);
    m_A.End();
    Tick(pBloc, 0.1f);
    EXPECT_FALSE(pBloc->IsActive()) << "long before its five seconds";
    EXPECT_EQ(m_pNext->m_iStarts, 1);
    EXPECT_TRUE(m_A.IsFree());
}

TEST_F(LightningBlocTest, WithoutAFreeNodeOrABeaconTheBlocEndsAtOnce) {
    struct Case {
        const char* name;
        bool nodeBusy;
        bool beaconKnown;
    };
    const Case cases[] = {{"node taken", true, true}, {"no beacon", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Fx.m_Pools.clear();
        FakeFxNode node{kBoltClass};
        int iOther = 0;
        // Another owner's key holds the node, so the pool has an entry but no free one. The bloc
        // must leave that reservation as it is.
        if (c.nodeBusy) node.Borrow(&iOther);
        Pool(&node);
        Lightning* pBloc = MakeBloc(kRuns | Lightning::kFlagTimed);
        // A handle that was not handed out by the beacon service. The node is free in this case,
        // so it shows that a missing beacon leaves the node without an owner.
        if (!c.beaconKnown) pBloc->m_EndBeacon = CKBeaconHandle{0, 0, 0, 7};
        pBloc->Start();
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_TRUE(Finished(pBloc));
        EXPECT_EQ(m_pNext->m_iStarts, 1);
        EXPECT_EQ(node.m_iStarts, 0);
        EXPECT_EQ(node.m_pOwner, c.nodeBusy ? static_cast<void*>(&iOther) : nullptr);
        // The node is local to the loop body, so its pointer is taken out of the pool before the
        // node goes.
        m_Fx.m_Pools.clear();
    }
}

// Stop and Reset both make the bloc drop its node, but differently: Stop ends the strike and
// returns an idle node, while Reset gives up the reservation and lets the node run on without an
// owner.
TEST_F(LightningBlocTest, AStopEndsTheStrikeAndAResetLetsItPlayOut) {
    Pool(&m_A);
    Lightning* pBloc = MakeBloc(kRuns);
    pBloc->Start();
    pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(m_A.IsFree());
    EXPECT_EQ(m_A.m_iStops, 1);

    // The stop has marked the bloc finished; the bit is cleared by hand so that the second half
    // begins with an unfinished bloc.
    pBloc->m_ui32Flags &= ~CKCinematicNode::kFlagFinished;
    pBloc->Start();
    ASSERT_EQ(pBloc->m_pFxNode, &m_A);
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_FALSE(m_A.IsOwned()) << "no longer reserved";
    EXPECT_FALSE(m_A.IsIdle()) << "the strike plays out";
    EXPECT_EQ(m_A.m_iReleases, 1);
    EXPECT_EQ(pBloc->m_pFxNode, nullptr);
}

// The refusal has to come before a node is borrowed. Otherwise an inactive bloc would keep a
// reservation that no update of its own would return.
TEST_F(LightningBlocTest, ARefusedStartTakesNoNode) {
    Pool(&m_A);
    Lightning* pBloc = MakeBloc(kRuns | CKCinematicNode::kFlagOnce);
    pBloc->m_ui32Flags |= CKCinematicNode::kFlagFinished;
    pBloc->Start();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_A.m_iStarts, 0);
    EXPECT_TRUE(m_A.IsFree());
}

}  // namespace
}  // namespace cinematictest
