// The effect service: its record, the pools it lays out, borrowing, and what each engine
// phase does to the nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "effects/FxTestClasses.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGLeaf.h"
#include "support/core/MapResolver.h"
#include "writers/effects/FxServiceRecords.h"

namespace srvfxtest {

using namespace fxtest;
using testdata::FxClassSpec;
using testdata::FxServiceSpec;
using testdata::FxVariantSpec;

using Nodes = std::initializer_list<CTestFxNode*>;
using ConstNodes = std::initializer_list<const CTestFxNode*>;

// The two bits are independent, which gives four states: kIdle alone is free to borrow, neither
// bit is playing without reservation, kOwned alone is playing and reserved, and both together are
// reserved but not playing.
constexpr uint8_t kIdle = CKFxNodeInterface::kIdle;
constexpr uint8_t kOwned = CKFxNodeInterface::kOwned;
constexpr int32_t kClassA = CTestFxNodeA::kClassId;
constexpr int32_t kClassB = CTestFxNodeB::kClassId;
constexpr int32_t kClassGlobal = CTestFxGlobalNode::kClassId;

// Keeps the service and the nodes as members and routes the calls of the named nodes into one log.
// Nothing is loaded in SetUp, so a test can choose its own record.
class SrvFx : public testing::Test {
protected:
    // The bases lie far enough apart for REF_A + i and REF_B + i, with i from 0 to 3, never to
    // meet another reference.
    enum Ref : int32_t { REF_A = 100, REF_B = 200, REF_GLOBAL = 300, REF_LEAF = 400, REF_DATA = 401 };

    void SetUp() override {
        ClearLastRecordError();
        // More nodes can be resolved than Spec() pools: b1 serves as a node outside the record,
        // and a3 as a node of the wrong class for a pool of B.
        for (int i = 0; i < 4; ++i) {
            Name(m_A[i], "a" + std::to_string(i));
            Name(m_B[i], "b" + std::to_string(i));
            m_Resolver.m_Objects[REF_A + i] = &m_A[i];
            m_Resolver.m_Objects[REF_B + i] = &m_B[i];
        }
        Name(m_Global, "global");
        m_Resolver.m_Objects[REF_GLOBAL] = &m_Global;
        m_Resolver.m_Objects[REF_LEAF] = &m_Leaf;
        m_Resolver.m_Objects[REF_DATA] = &m_Data;
    }
    void TearDown() override { ClearLastRecordError(); }

    void Name(CTestFxNode& a_Node, const std::string& a_Name) {
        a_Node.m_szName = a_Name;
        a_Node.m_pLog = &m_Log;
    }
    // Returns the result instead of asserting it, and stops before AfterLoad, so that tests can
    // look at the tables before the nodes are laid out.
    bool Load(const FxServiceSpec& a_Spec) {
        return scenetest::LoadRecord(&m_Service, testdata::RecordData(testdata::FxServiceRecord(a_Spec)), &m_Resolver);
    }
    // a0, a1 play variant 0 of A; a2 variant 5 of A; b0 variant 0 of B; one global node.
    static FxServiceSpec Spec() {
        FxServiceSpec spec;
        // The nesting is class id, then its variants, each a variant number with its node
        // references. Variant numbers need not be consecutive: A has 0 and 5.
        spec.classes = {{kClassA, {{0, {REF_A, REF_A + 1}}, {5, {REF_A + 2}}}}, {kClassB, {{0, {REF_B}}}}};
        spec.globals = {REF_GLOBAL};
        return spec;
    }
    // Brings the service to the state in which nodes can be borrowed. It can be called again on a
    // loaded service; the tables are then replaced and the nodes reset.
    void LoadSpec() {
        ASSERT_TRUE(Load(Spec())) << LastRecordError();
        m_Service.AfterLoad(0);
    }
    void Frame(uint32_t a_ui32State = CKTimer::RUNNING) {
        m_Timer.Set(0.0f, 1.0f / 30.0f, a_ui32State);
        m_Service.Update(&m_Timer);
    }

    CKSrvFx m_Service;
    CTestFxNodeA m_A[4];
    CTestFxNodeB m_B[4];
    CTestFxGlobalNode m_Global;
    CSGLeaf m_Leaf;
    CTestFxData m_Data;
    testdata::MapResolver m_Resolver;
    scenetest::TestTimer m_Timer;
    FxCallLog m_Log;
};

TEST_F(SrvFx, IsTheDirectorysEffectServiceWhileItLives) {
    EXPECT_EQ(CKSrvFx::GetService(), &m_Service);
    EXPECT_EQ(GetSrvFxInterface(), &m_Service);
    {
        CKSrvFx second;
        // A new service enters itself in the directory in place of the one before it.
        EXPECT_EQ(CKSrvFx::GetService(), &second) << "the last made";
    }
    // When the second service goes, the entry becomes null. The first one is still alive but is
    // not put back.
    EXPECT_EQ(CKYellowPages::GetSrvFx(), nullptr);
    EXPECT_EQ(m_Service.GetCategory(), 1u);
    EXPECT_EQ(m_Service.GetClassIndex(), 14u);
    EXPECT_EQ(CKSrvFx::kClassId, 897u);
    EXPECT_FALSE(m_Service.IsOwnedByLevel());
    EXPECT_EQ(m_Service.Init(), 1);
}

TEST_F(SrvFx, TheRecordFillsThePoolTable) {
    ASSERT_TRUE(Load(Spec())) << LastRecordError();
    // The counts are asserted before the arrays are indexed, so a short table ends the test
    // instead of being read past its end.
    ASSERT_EQ(m_Service.m_ui8ClassCount, 2);
    const CKFxClassEntry& a = m_Service.m_pClassEntries[0];
    EXPECT_EQ(a.m_i32ClassId, kClassA);
    ASSERT_EQ(a.m_ui8VariantCount, 2);
    EXPECT_EQ(a.m_pVariants[0].m_ui8Variant, 0);
    ASSERT_EQ(a.m_pVariants[0].m_ui8NodeCount, 2);
    EXPECT_EQ(a.m_pVariants[0].m_ppNodes[0], &m_A[0]);
    EXPECT_EQ(a.m_pVariants[0].m_ppNodes[1], &m_A[1]);
    EXPECT_EQ(a.m_pVariants[1].m_ui8Variant, 5);
    EXPECT_EQ(a.m_pVariants[1].m_ppNodes[0], &m_A[2]);
    EXPECT_EQ(m_Service.m_pClassEntries[1].m_i32ClassId, kClassB);
    ASSERT_EQ(m_Service.m_ui8GlobalCount, 1);
    EXPECT_EQ(m_Service.m_ppGlobalNodes[0], &m_Global);
    EXPECT_EQ(m_Service.m_i32ParticleCpntCount, 0);
    // A count of 0 goes with a null array, not with an allocated empty one.
    EXPECT_EQ(m_Service.m_ppParticleCpnts, nullptr);
    EXPECT_EQ(m_Service.GetNodeCount(), 0u) << "laid out by AfterLoad";
    // For kind 1 the source is not touched, so null can be passed, and the call still reports
    // success.
    EXPECT_EQ(m_Service.Load(nullptr, 1), 1) << "other kinds read nothing";
}

TEST_F(SrvFx, AfterLoadLaysThePoolsOutInOrderAndResetsEveryNode) {
    ASSERT_TRUE(Load(Spec())) << LastRecordError();
    int iOwner = 0;
    for (CTestFxNode* pNode : Nodes{&m_A[0], &m_A[2], &m_B[0], &m_Global}) {
        // The nodes are made to look reserved and active before AfterLoad; otherwise its reset
        // could not be told from the state they already had.
        pNode->m_ui8Flags = kOwned | CKFxNodeInterface::kActive;
        pNode->m_pOwner = &iOwner;
    }
    m_Service.AfterLoad(0);
    ASSERT_EQ(m_Service.GetNodeCount(), 4u);
    const CKFxNodeInterface* expected[] = {&m_A[0], &m_A[1], &m_A[2], &m_B[0]};
    // The flat list follows the record: class entries in order, within them the variants, within
    // those the nodes. Globals are not part of it, hence 4 and not 5.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m_Service.GetNodes()[i], expected[i]) << i;
    for (CTestFxNode* pNode : Nodes{&m_A[0], &m_A[1], &m_A[2], &m_B[0], &m_Global}) {
        SCOPED_TRACE(pNode->m_szName);
        // Masking with both bits and comparing with kIdle demands that idle is set and owned is
        // clear; the other flag bits are not compared.
        EXPECT_EQ(pNode->m_ui8Flags & (kIdle | kOwned), kIdle);
        EXPECT_EQ(pNode->m_pOwner, nullptr);
        EXPECT_EQ(pNode->m_iEnds, 0) << "the load's reset ends nothing";
    }
    // b1 can be resolved but is in no pool, so it lacks even the idle bit that the reset gives.
    EXPECT_EQ(m_B[1].m_ui8Flags, 0) << "a node outside the record is not touched";
    m_Service.AfterLoad(0);
    EXPECT_EQ(m_Service.GetNodeCount(), 4u) << "laid out again, not appended";
}

TEST_F(SrvFx, FindFxNodesFindsAPoolByClassAndVariant) {
    LoadSpec();
    struct Case {
        int32_t classId;
        uint8_t variant;
        uint8_t count;
        const CKFxNodeInterface* first;
    };
    // Three hits, then three misses: a variant A lacks, a variant B lacks, and a class that is
    // present only as a global node and so has no pool.
    const Case cases[] = {
        {kClassA, 0, 2, &m_A[0]}, {kClassA, 5, 1, &m_A[2]}, {kClassB, 0, 1, &m_B[0]},
        {kClassA, 1, 0, nullptr}, {kClassB, 5, 0, nullptr}, {kClassGlobal, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.classId << "/" << int(c.variant));
        // Starts at a value no pool here has, so a miss passes only if the search writes 0 itself.
        uint8_t ui8Count = 99;
        CKFxNodeInterface* const* ppNodes = m_Service.FindFxNodes(c.classId, &ui8Count, c.variant);
        EXPECT_EQ(ui8Count, c.count);
        EXPECT_EQ(ppNodes ? ppNodes[0] : nullptr, c.first);
    }
}

TEST_F(SrvFx, ALaterClassEntryOfTheSameClassIsSearchedForAVariantTheFirstLacks) {
    FxServiceSpec spec;
    // Entries 0 and 2 are both of class A. Variant 1 exists only in the later one, while variant 0
    // exists in both, with a0 in the first and a2 in the second.
    spec.classes = {{kClassA, {{0, {REF_A}}}}, {kClassB, {{0, {REF_B}}}}, {kClassA, {{1, {REF_A + 1}}, {0, {REF_A + 2}}}}};
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    m_Service.AfterLoad(0);
    uint8_t ui8Count = 0;
    // The search must not give up at entry 0, which has the right class but not the variant; it
    // goes on to entry 2 and finds a1.
    CKFxNodeInterface* const* ppNodes = m_Service.FindFxNodes(kClassA, &ui8Count, 1);
    ASSERT_EQ(ui8Count, 1);
    EXPECT_EQ(ppNodes[0], &m_A[1]);
    ppNodes = m_Service.FindFxNodes(kClassA, &ui8Count, 0);
    EXPECT_EQ(ppNodes[0], &m_A[0]) << "the first entry holding the variant wins";

    CTestFxData data(kClassA, 1);
    // Play reaches the same pool from the class and variant in the data.
    EXPECT_EQ(m_Service.Play(&data, &data), &m_A[1]);
}

TEST_F(SrvFx, AnEmptyPoolAnswersNoNodes) {
    FxServiceSpec spec;
    // Two entries have class A and variant 2, the first with no nodes. The search stops at the
    // first match, so a1's neighbour a0 in the second entry is never offered.
    spec.classes = {{kClassA, {{2, {}}}}, {kClassA, {{2, {REF_A}}}}};
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    m_Service.AfterLoad(0);
    uint8_t ui8Count = 9;
    EXPECT_EQ(m_Service.FindFxNodes(kClassA, &ui8Count, 2), nullptr);
    EXPECT_EQ(ui8Count, 0) << "the first entry with the variant answers, even empty";
    CTestFxData data(kClassA, 2);
    EXPECT_EQ(BorrowFxNode(&data, &data, true), nullptr);
}

TEST_F(SrvFx, ASecondBorrowerGetsNothingWhileThePoolsOneNodeIsTaken) {
    LoadSpec();
    int iFirst = 0, iSecond = 0;
    CTestFxData data(kClassB, 0);
    // The second argument is the key, of which only the address counts; passing true reserves the
    // node for that key.
    CKFxNodeInterface* pFirst = BorrowFxNode(&data, &iFirst, true);
    EXPECT_EQ(pFirst, &m_B[0]);
    EXPECT_EQ(m_B[0].m_iStarts, 1);
    EXPECT_TRUE(m_B[0].IsOwnedBy(&iFirst));
    EXPECT_EQ(m_B[0].GetFxData(), &data);
    // b0 is the only node of its pool and is playing, so the second borrower gets null and the
    // node keeps its owner and is not started again.
    EXPECT_EQ(BorrowFxNode(&data, &iSecond, true), nullptr);
    EXPECT_EQ(m_B[0].m_iStarts, 1);
    EXPECT_TRUE(m_B[0].IsOwnedBy(&iFirst)) << "the first keeps it";

    // Once it ended by itself it is still reserved: invisible to borrowers.
    m_B[0].End();
    // End makes the node idle but leaves it owned, and a borrower needs a node that is idle and
    // unowned. Only the Release with the first key opens it again.
    EXPECT_EQ(BorrowFxNode(&data, &iSecond, true), nullptr);
    m_B[0].Release(&iFirst);
    EXPECT_EQ(BorrowFxNode(&data, &iSecond, true), &m_B[0]);
    EXPECT_TRUE(m_B[0].IsOwnedBy(&iSecond));
}

TEST_F(SrvFx, AWrongKeySteersReleasesAndStopsNothing) {
    LoadSpec();
    int iOwner = 0, iOther = 0;
    CTestFxData data(kClassA, 0);
    ASSERT_EQ(BorrowFxNode(&data, &iOwner, true), &m_A[0]);
    // Steering, releasing and stopping all compare the key with the owner first, so three calls
    // with a foreign key leave value, reservation and playback as they were.
    m_A[0].SetValue(3, &iOther);
    m_A[0].Release(&iOther);
    m_A[0].Stop(&iOther);
    EXPECT_EQ(m_A[0].m_ui32Value, 0u);
    EXPECT_EQ(m_A[0].m_iEnds, 0);
    EXPECT_TRUE(m_A[0].IsOwnedBy(&iOwner));
    EXPECT_FALSE(m_A[0].IsIdle());

    m_A[0].SetValue(4, &iOwner);
    EXPECT_EQ(m_A[0].m_ui32Value, 4u);
    // Release gives up the reservation without ending the effect. The node goes on playing until
    // it ends by itself or the service stops it.
    m_A[0].Release(&iOwner);
    EXPECT_FALSE(m_A[0].IsOwned());
    EXPECT_FALSE(m_A[0].IsIdle()) << "released, the effect plays on";
    // Even the former owner's key no longer counts, because Stop acts only on a node that is still
    // reserved.
    m_A[0].Stop(&iOwner);
    EXPECT_EQ(m_A[0].m_iEnds, 0) << "released: the old key cannot stop it";
}

TEST_F(SrvFx, StopOnAReservedNodeThatEndedByItselfEndsItOnceMore) {
    LoadSpec();
    int iOwner = 0;
    CTestFxData data(kClassA, 5);
    // Makes the node end itself inside its first update, so a single frame gives a node that is
    // idle yet still reserved.
    m_A[2].m_iEndAfterUpdates = 1;
    ASSERT_EQ(BorrowFxNode(&data, &iOwner, true), &m_A[2]);
    Frame();
    EXPECT_EQ(m_A[2].m_iEnds, 1);
    EXPECT_EQ(m_A[2].m_ui8Flags & (kIdle | kOwned), kIdle | kOwned) << "reserved and idle";
    m_A[2].Stop(&iOwner);
    // Stop checks the key but not whether the node is idle, so the end count goes from 1 to 2. An
    // end handler has to cope with being run twice for one start.
    EXPECT_EQ(m_A[2].m_iEnds, 2);
    EXPECT_EQ(m_A[2].m_ui8Flags & (kIdle | kOwned), kIdle);
    EXPECT_EQ(m_A[2].m_pOwner, nullptr);
}

TEST_F(SrvFx, PlayBorrowsWithoutReservation) {
    LoadSpec();
    CTestFxData data(kClassA, 0);
    int iKey = 0;
    // The pool of two is searched in order: a0 is idle and taken, then a0 is busy and a1 is taken,
    // then nothing is left and Play returns null without cutting off a playing effect.
    EXPECT_EQ(m_Service.Play(&data, &iKey), &m_A[0]);
    EXPECT_EQ(m_Service.Play(&data, &iKey), &m_A[1]);
    EXPECT_EQ(m_Service.Play(&data, &iKey), nullptr) << "the pool is busy";
    for (CTestFxNode* pNode : Nodes{&m_A[0], &m_A[1]}) {
        EXPECT_EQ(pNode->m_iStarts, 1);
        EXPECT_FALSE(pNode->IsOwned());
        // The key is stored even though the node is not reserved. Ownership is therefore read from
        // the kOwned flag, not from whether m_pOwner is set.
        EXPECT_EQ(pNode->m_pOwner, &iKey);
        EXPECT_EQ(pNode->GetFxData(), &data);
    }
}

TEST_F(SrvFx, AVariantMissingFromTheTablePlaysNothing) {
    LoadSpec();
    CTestFxData data(kClassA, 4);
    EXPECT_EQ(m_Service.Play(&data, &data), nullptr);
    EXPECT_EQ(BorrowFxNode(&data, &data, true), nullptr);
    CTestFxData unknown(kClassGlobal, 0);
    EXPECT_EQ(m_Service.Play(&unknown, &unknown), nullptr) << "a class without pools";
    // Nothing falls back to another variant of the class: no node of A was started, though a0 to
    // a2 were all free.
    for (const CTestFxNode& node : m_A) EXPECT_EQ(node.m_iStarts, 0);
}

TEST_F(SrvFx, AGlobalNodeIsRetargetedNotRestarted) {
    LoadSpec();
    int iFirst = 0, iSecond = 0;
    // The third argument marks the data as meant for a global node. The variants 0 and 7 differ on
    // purpose: a global node is found by class alone.
    CTestFxData first(kClassGlobal, 0, true), second(kClassGlobal, 7, true);
    EXPECT_EQ(m_Service.FindGlobalNode(kClassGlobal), &m_Global);
    EXPECT_EQ(m_Service.FindGlobalNode(kClassA), nullptr);
    uint8_t ui8Count = 0;
    EXPECT_EQ(m_Service.GetGlobalNodes(&ui8Count)[0], &m_Global);
    EXPECT_EQ(ui8Count, 1);

    EXPECT_EQ(m_Service.Play(&first, &iFirst), &m_Global);
    EXPECT_EQ(m_Global.m_iStarts, 1);
    // The second borrower gets the node although it is playing. Key and data are replaced, the
    // start count stays at 1, and the request to reserve is not followed.
    EXPECT_EQ(BorrowFxNode(&second, &iSecond, true), &m_Global);
    EXPECT_EQ(m_Global.m_iStarts, 1) << "already playing";
    EXPECT_EQ(m_Global.m_pOwner, &iSecond);
    EXPECT_EQ(m_Global.GetFxData(), &second);
    EXPECT_FALSE(m_Global.IsOwned()) << "a global node is never reserved by borrowing";

    // Idle but reserved: re-targeted, still not started.
    m_Global.m_ui8Flags = kIdle | kOwned;
    EXPECT_EQ(m_Service.Play(&first, &iFirst), &m_Global);
    EXPECT_EQ(m_Global.m_iStarts, 1);
    EXPECT_EQ(m_Global.m_pOwner, &iFirst);
}

TEST_F(SrvFx, UpdateRunsThePlayingNodesOnceEachInPoolOrderThenTheGlobals) {
    LoadSpec();
    CTestFxData dataB(kClassB, 0), dataA(kClassA, 0), global(kClassGlobal, 0, true);
    // Played in the reverse of the expected order, so the log can match only if Update follows the
    // pool layout and not the order of the Play calls.
    m_Service.Play(&global, &global);
    m_Service.Play(&dataB, &dataB);
    m_Service.Play(&dataA, &dataA);
    // Drops the start entries that Play wrote, leaving the log to the frame alone.
    m_Log.clear();
    Frame();
    EXPECT_EQ(m_Log, (FxCallLog{"a0 update", "b0 update", "global update"}));
}

TEST_F(SrvFx, ANodeThatEndsInItsUpdateIsNotUpdatedAgain) {
    LoadSpec();
    CTestFxData data(kClassA, 0);
    // The node ends itself in its second update; the two frames after that must pass it by, so
    // four frames give two updates.
    m_A[0].m_iEndAfterUpdates = 2;
    m_Service.Play(&data, &data);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(m_A[0].m_iUpdates, 2);
    EXPECT_TRUE(m_A[0].IsIdle());
    // It was not reserved, so ending alone makes it available again.
    EXPECT_EQ(m_Service.Play(&data, &data), &m_A[0]) << "free again";
}

TEST_F(SrvFx, APausedFrameUpdatesNothing) {
    LoadSpec();
    CTestFxData data(kClassA, 0), global(kClassGlobal, 0, true);
    m_Service.Play(&data, &data);
    m_Service.Play(&global, &global);
    for (uint32_t ui32State : {uint32_t(CKTimer::SUSPENDED), uint32_t(CKTimer::STOPPED), uint32_t(CKTimer::PAUSED)}) {
        SCOPED_TRACE(ui32State);
        Frame(ui32State);
        EXPECT_EQ(m_A[0].m_iUpdates, 0);
        EXPECT_EQ(m_Global.m_iUpdates, 0);
    }
    // A null timer is accepted and counts as a frame in which nothing runs.
    m_Service.Update(nullptr);
    EXPECT_EQ(m_A[0].m_iUpdates, 0);
    // The running frame shows that both nodes were still playing, so the zeros above came from the
    // timer state.
    Frame();
    EXPECT_EQ(m_A[0].m_iUpdates, 1);
    EXPECT_EQ(m_Global.m_iUpdates, 1);
}

TEST_F(SrvFx, StopRunningLeavesEveryNodeIdleAndUnreservedAndEndsThePlayingOnesOnce) {
    // Both phases promise the same for the nodes, so one body runs for each through a member
    // function pointer.
    for (void (CKSrvFx::*pPhase)() : {&CKSrvFx::StopRunning, &CKSrvFx::PlaceFromState}) {
        LoadSpec();
        // LoadSpec resets flags and owners but not the test counters, which would otherwise carry
        // the ends of the first round into the second.
        for (CTestFxNode* pNode : Nodes{&m_A[0], &m_A[1], &m_A[2], &m_B[0], &m_Global})
            pNode->m_iEnds = 0;
        int iOwner = 0;
        CTestFxData dataA(kClassA, 0), dataB(kClassB, 0), global(kClassGlobal, 0, true);
        BorrowFxNode(&dataA, &iOwner, true);   // a0 playing and reserved
        BorrowFxNode(&dataA, &iOwner, false);  // a1 playing
        m_A[2].m_ui8Flags = kIdle | kOwned;    // a2 reserved, not started
        m_A[2].m_pOwner = &iOwner;
        m_Service.Play(&global, &global);  // the global node playing; b0 idle

        (m_Service.*pPhase)();
        for (CTestFxNode* pNode : Nodes{&m_A[0], &m_A[1], &m_A[2], &m_B[0], &m_Global}) {
            SCOPED_TRACE(pNode->m_szName);
            // Whatever mix of the two bits a node had before, it is now free to borrow.
            EXPECT_EQ(pNode->m_ui8Flags & (kIdle | kOwned), kIdle);
        }
        EXPECT_EQ(m_A[0].m_iEnds, 1);
        EXPECT_EQ(m_A[1].m_iEnds, 1);
        EXPECT_EQ(m_Global.m_iEnds, 1);
        // Only a node without the idle bit is ended. a2 was reserved and idle, so it loses its
        // reservation without an end call.
        EXPECT_EQ(m_A[2].m_iEnds, 0) << "it was not playing";
        EXPECT_EQ(m_B[0].m_iEnds, 0);
        EXPECT_EQ(m_A[2].m_pOwner, &iOwner) << "the key is left as it was";
    }
}

TEST_F(SrvFx, PausingSuspendsThePlayingAndReservedNodesOnly) {
    LoadSpec();
    int iOwner = 0;
    CTestFxData data(kClassA, 0), global(kClassGlobal, 0, true);
    m_Service.Play(&data, &data);  // a0 playing, unreserved
    // Set by hand to get a node that is reserved but has never been started; it must be paused as
    // well, because a reservation alone is enough.
    m_A[2].m_ui8Flags = kIdle | kOwned;  // reserved and idle
    m_A[2].m_pOwner = &iOwner;
    m_Service.Play(&global, &global);
    m_Service.Suspend();
    m_Service.Unsuspend();
    for (const CTestFxNode* pNode : ConstNodes{&m_A[0], &m_A[2], &m_Global}) {
        SCOPED_TRACE(pNode->m_szName);
        EXPECT_EQ(pNode->m_iSuspends, 1);
        EXPECT_EQ(pNode->m_iUnsuspends, 1);
    }
    // These two are idle and unreserved, the one combination that the service passes over when
    // pausing.
    for (const CTestFxNode* pNode : ConstNodes{&m_A[1], &m_B[0]}) {
        SCOPED_TRACE(pNode->m_szName);
        EXPECT_EQ(pNode->m_iSuspends, 0);
        EXPECT_EQ(pNode->m_iUnsuspends, 0);
    }
}

TEST_F(SrvFx, DeactivationReachesEveryNodeWhateverItsState) {
    LoadSpec();
    CTestFxData data(kClassA, 0);
    m_Service.Play(&data, &data);
    m_Service.DeactivateIf(6);
    // Unlike pausing, deactivation does not look at the flags: a0 is playing and the others are
    // idle, yet each gets the call once, with the sector number passed through.
    for (const CTestFxNode* pNode : ConstNodes{&m_A[0], &m_A[1], &m_A[2], &m_B[0], &m_Global}) {
        SCOPED_TRACE(pNode->m_szName);
        EXPECT_EQ(pNode->m_iDeactivations, 1);
        EXPECT_EQ(pNode->m_iLastSector, 6);
    }
}

TEST_F(SrvFx, Notify0ReachesEveryPooledAndGlobalNode) {
    // AfterLoad is left out on purpose. The flat node list is still empty at this point, so the
    // notification has to reach the pooled nodes through the class table.
    ASSERT_TRUE(Load(Spec())) << LastRecordError();
    EXPECT_EQ(m_Service.Notify(3), 1);
    EXPECT_EQ(m_A[0].m_iNotifies, 0) << "other codes: nothing";
    EXPECT_EQ(m_Service.Notify(0), 1);
    for (const CTestFxNode* pNode : ConstNodes{&m_A[0], &m_A[1], &m_A[2], &m_B[0], &m_Global})
        EXPECT_EQ(pNode->m_iNotifies, 1) << pNode->m_szName;
    EXPECT_EQ(m_B[1].m_iNotifies, 0);
}

TEST_F(SrvFx, TheEmptyRecordLoadsUpdatesAndUnloads) {
    ASSERT_TRUE(Load(FxServiceSpec{})) << LastRecordError();
    m_Service.AfterLoad(0);
    EXPECT_EQ(m_Service.m_pClassEntries, nullptr);
    EXPECT_EQ(m_Service.m_ppNodes, nullptr);
    EXPECT_EQ(m_Service.m_ppGlobalNodes, nullptr);
    EXPECT_EQ(m_Service.m_ppParticleCpnts, nullptr);
    // From here on each phase runs over null arrays and must be stopped by the zero counts.
    Frame();
    m_Service.Suspend();
    m_Service.Unsuspend();
    m_Service.DeactivateIf(1);
    m_Service.ResetToInitial();
    m_Service.StopRunning();
    m_Service.Notify(0);
    // The stale 5 shows that the count is written even when there is nothing to return.
    uint8_t ui8Count = 5;
    EXPECT_EQ(m_Service.FindFxNodes(kClassA, &ui8Count, 0), nullptr);
    EXPECT_EQ(ui8Count, 0);
    EXPECT_EQ(m_Service.GetGlobalNodes(&ui8Count), nullptr);
    EXPECT_EQ(ui8Count, 0);
    CTestFxData global(kClassGlobal, 0, true);
    EXPECT_EQ(m_Service.Play(&global, &global), nullptr);
    m_Service.Release();
    EXPECT_EQ(m_Service.m_ui8ClassCount, 0);
}

TEST_F(SrvFx, ReleaseFreesTheTablesAndALaterLoadStartsAfresh) {
    LoadSpec();
    m_Service.Release();
    EXPECT_EQ(m_Service.m_pClassEntries, nullptr);
    EXPECT_EQ(m_Service.GetNodeCount(), 0u);
    EXPECT_EQ(m_Service.m_ui8GlobalCount, 0);
    CTestFxData data(kClassA, 0);
    // Once the tables are gone no pool is found, and Play answers null just as it does for an
    // unknown class.
    EXPECT_EQ(m_Service.Play(&data, &data), nullptr);
    LoadSpec();
    EXPECT_EQ(m_Service.Play(&data, &data), &m_A[0]);
}

TEST_F(SrvFx, MoreThan255PooledNodesAreLaidOutAndUpdated) {
    // Each pool's 200 nodes fit its 8-bit count, but the two pools together make 400, which an
    // 8-bit total or loop index could not hold.
    constexpr int kPerClass = 200;
    std::vector<std::unique_ptr<CTestFxNodeA>> a;
    std::vector<std::unique_ptr<CTestFxNodeB>> b;
    FxServiceSpec spec;
    spec.classes = {{kClassA, {{0, {}}}}, {kClassB, {{1, {}}}}};
    for (int i = 0; i < kPerClass; ++i) {
        // The nodes are allocated one by one, so the addresses given to the resolver stay valid
        // while the vectors grow.
        a.push_back(std::make_unique<CTestFxNodeA>());
        b.push_back(std::make_unique<CTestFxNodeB>());
        m_Resolver.m_Objects[1000 + i] = a.back().get();
        m_Resolver.m_Objects[2000 + i] = b.back().get();
        spec.classes[0].variants[0].nodes.push_back(1000 + i);
        spec.classes[1].variants[0].nodes.push_back(2000 + i);
    }
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    m_Service.AfterLoad(0);
    ASSERT_EQ(m_Service.GetNodeCount(), 2u * kPerClass);
    for (int i = 0; i < kPerClass; ++i) {
        ASSERT_EQ(m_Service.GetNodes()[i], a[i].get()) << i;
        // The pool of B begins right after the 200 nodes of A, so b[0] is at index 200 and the
        // last node at 399.
        ASSERT_EQ(m_Service.GetNodes()[kPerClass + i], b[i].get()) << i;
    }
    // Every node plays: each is updated once a frame, the last ones too.
    CTestFxData dataA(kClassA, 0), dataB(kClassB, 1);
    for (int i = 0; i < kPerClass; ++i) {
        // Each call finds the earlier nodes busy and takes the next one, so the i-th call returns
        // the i-th node.
        ASSERT_EQ(m_Service.Play(&dataA, &dataA), a[i].get());
        ASSERT_EQ(m_Service.Play(&dataB, &dataB), b[i].get());
    }
    Frame();
    for (int i = 0; i < kPerClass; ++i) {
        EXPECT_EQ(a[i]->m_iUpdates, 1);
        EXPECT_EQ(b[i]->m_iUpdates, 1);
    }
    m_Service.StopRunning();
    // The last node of the second pool sits well beyond index 255, so its end shows that
    // StopRunning covers the full list too.
    EXPECT_EQ(b.back()->m_iEnds, 1);
    EXPECT_TRUE(b.back()->IsIdle());
    // The vectors are destroyed at the end of the test, before the fixture's service. Releasing
    // here keeps the service from holding pointers to nodes that no longer exist.
    m_Service.Release();
}

// ---------------------------------------------------------------- damaged records

TEST_F(SrvFx, ADamagedRecordIsRefusedAndTheTablesStayThoseOfBefore) {
    // One way of spoiling the good record, with a piece of the message it must cause. A spec's
    // count fields can be set apart from its lists, so a record can claim more than it contains.
    struct Case {
        const char* name;
        void (*damage)(FxServiceSpec&);
        const char* error;
        size_t cut = 0;  // bytes dropped from the end
    };
    // The component count is signed when read: 0xFFFFFFFF comes back as -1 and is refused as
    // negative, while 100000 is refused because the record does not hold that many references.
    const Case cases[] = {
        {"class count", [](FxServiceSpec& s) { s.classCount = 250; }, "250 class entries are past the end"},
        {"variant count", [](FxServiceSpec& s) { s.classes[1].variantCount = 200; }, "class entry 1: 200 variant entries"},
        {"node count", [](FxServiceSpec& s) { s.classes[0].variants[1].nodeCount = 90; },
         "class entry 0, variant entry 1: 90 nodes"},
        {"a pooled scene node", [](FxServiceSpec& s) { s.classes[0].variants[0].nodes[1] = REF_LEAF; },
         "pooled node 1 names an object of category"},
        {"a pooled data object", [](FxServiceSpec& s) { s.classes[1].variants[0].nodes[0] = REF_DATA; },
         "pooled node 0 names an object of category 12, class 2524"},
        {"a pooled nothing", [](FxServiceSpec& s) { s.classes[0].variants[0].nodes[0] = testdata::kNoRef; },
         "pooled node 0: the reference names nothing"},
        {"a node of another class", [](FxServiceSpec& s) { s.classes[1].variants[0].nodes[0] = REF_A + 3; },
         "variant entry 0: node 0 is of class"},
        {"a pool under an unknown class", [](FxServiceSpec& s) { s.classes[0].classId = 5; }, "class entry 0 (class 5)"},
        {"negative component count", [](FxServiceSpec& s) { s.particleCpntCount = 0xFFFFFFFF; }, "-1 particle components"},
        {"component count", [](FxServiceSpec& s) { s.particleCpntCount = 100000; }, "100000 particle components"},
        {"a node as particle component", [](FxServiceSpec& s) { s.particleCpnts = {REF_A}; },
         "particle component 0 names an object"},
        {"global count", [](FxServiceSpec& s) { s.globalCount = 3; }, "3 global nodes are past the end"},
        {"a global scene node", [](FxServiceSpec& s) { s.globals = {REF_GLOBAL, REF_LEAF}; },
         "global node 1 names an object that is no effect node"},
        {"a global nothing", [](FxServiceSpec& s) { s.globals = {testdata::kNoRef}; }, "global node 0 names nothing"},
        // The class id, the component count and the global count: 9 bytes at the end.
        {"cut in the last class id", [](FxServiceSpec& s) { s.globals.clear(); }, "class entry 1: the record is cut short",
         6},
        {"cut in a global", [](FxServiceSpec&) {}, "1 global nodes are past the end", 1},
        {"cut before the globals", [](FxServiceSpec& s) { s.globals.clear(); }, "the record is cut short", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good record goes in first, so each refusal has earlier tables that it must leave
        // intact.
        LoadSpec();
        ClearLastRecordError();
        FxServiceSpec spec = Spec();
        c.damage(spec);
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::FxServiceRecord(spec));
        // With no globals, the 9 last bytes are a class id of 4, a component count of 4 and a
        // global count of 1. Cutting 6 leaves 3 bytes of the class id; cutting 1 removes the
        // global count. With the global kept, cutting 1 shortens its reference instead.
        bytes.resize(bytes.size() - c.cut);
        EXPECT_FALSE(scenetest::LoadRecord(&m_Service, bytes, &m_Resolver));
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("K_Err: CKSrvFx record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The earlier tables are whole.
        uint8_t ui8Count = 0;
        // Variant 5 is looked up because it is the second variant of the first class, so a table
        // replaced only in part would show here.
        CKFxNodeInterface* const* ppNodes = m_Service.FindFxNodes(kClassA, &ui8Count, 5);
        ASSERT_EQ(ui8Count, 1);
        EXPECT_EQ(ppNodes[0], &m_A[2]);
        EXPECT_EQ(m_Service.GetNodeCount(), 4u);
        EXPECT_EQ(m_Service.FindGlobalNode(kClassGlobal), &m_Global);
        // Empties the service so that the next case starts from its own load and not from what
        // this one left.
        m_Service.Release();
    }
}

TEST_F(SrvFx, WithoutAResolverNodesCannotBeNamed) {
    std::vector<uint8_t> bytes = testdata::RecordData(testdata::FxServiceRecord(Spec()));
    EXPECT_FALSE(scenetest::LoadRecord(&m_Service, bytes, nullptr));
    EXPECT_NE(std::string(LastRecordError()).find("no reference resolver"), std::string::npos) << LastRecordError();
    // The service was empty before, and the refused load leaves it so: a table is not installed
    // half read.
    EXPECT_EQ(m_Service.m_pClassEntries, nullptr);
    ClearLastRecordError();
    EXPECT_TRUE(scenetest::LoadRecord(&m_Service, testdata::RecordData(testdata::FxServiceRecord(FxServiceSpec{})), nullptr))
        << "a record naming nothing needs none";
}

}  // namespace srvfxtest
