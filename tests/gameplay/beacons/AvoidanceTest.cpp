// The avoidance service: pushes between close agents, shared by their yield factors, only
// between agents whose nodes were updated this frame; the table of agents.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/beacons/CKSrvAvoidance.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"

namespace {

// Places agents on nodes, runs one service update and compares the push and push count left in
// each agent. The renderer supplies the current frame number, 7, and an agent takes part only if
// its node carries that stamp, so SetUp must create the renderer and set the number before any
// update. Agent() builds node and agent together and registers them; the service keeps the agent's
// address, and the order of registration affects some results.
class Avoidance : public testing::Test {
protected:
    void SetUp() override {
        m_pRenderer = static_cast<CRenderer*>(CreateObjectById(CRenderer::kClassId));
        ASSERT_NE(m_pRenderer, nullptr);
        m_pRenderer->SetFrameNumber(7);
        ASSERT_EQ(m_Service.Init(), 1);
        m_Timer.Set(0, 0.1f);
    }
    void TearDown() override { DestroyObject(m_pRenderer); }

    // A registered agent on a node at (x, y, z), stamped with this frame.
    CKAvoidanceAgent* Agent(float a_fX, float a_fY, float a_fZ, float a_fRadius = 1.0f, float a_fYield = 1.0f) {
        // Nodes and agents sit in deques because adding at the end leaves earlier elements where
        // they are; the service and the agents hold pointers to them.
        m_Nodes.emplace_back();
        CNode& node = m_Nodes.back();
        node.GetWorldMatrix()->m_Pos = CVector3{a_fX, a_fY, a_fZ};
        node.m_ui16FrameStamp = 7;
        // Push and count start at 9, so an expected zero must have been written by the update.
        m_Agents.push_back({a_fRadius, a_fYield, &node, {9, 9, 9}, 9});
        EXPECT_EQ(m_Service.Register(&m_Agents.back()), &m_Agents.back());
        return &m_Agents.back();
    }

    static void ExpectPush(const CKAvoidanceAgent* a_pAgent, float a_fX, float a_fY, float a_fZ, int a_iCount,
                           const char* a_szWhat) {
        EXPECT_NEAR(a_pAgent->m_vPush.x, a_fX, 1e-5f) << a_szWhat;
        EXPECT_NEAR(a_pAgent->m_vPush.y, a_fY, 1e-5f) << a_szWhat;
        EXPECT_NEAR(a_pAgent->m_vPush.z, a_fZ, 1e-5f) << a_szWhat;
        EXPECT_EQ(a_pAgent->m_i32PushCount, a_iCount) << a_szWhat;
    }

    CRenderer* m_pRenderer = nullptr;
    CKSrvAvoidance m_Service;
    scenetest::TestTimer m_Timer;
    std::deque<CNode> m_Nodes;
    std::deque<CKAvoidanceAgent> m_Agents;
};

TEST_F(Avoidance, ThePushFallsFromFullAtContactToNothingAtOneAndAHalfTheRadii) {
    struct Case {
        float distance, push;
        int count;
    };
    // With radii of 1 and 1, contact is at 2 and the reach ends at 1.5 * 2 = 3. At 2.5 the push is
    // (3 - 2.5) / (3 - 2) = 0.5; closer than 2 it stays at 1, and at exactly 3 the pair no longer
    // counts.
    for (const Case& c : {Case{2.5f, 0.5f, 1}, Case{1.5f, 1.0f, 1}, Case{2.0f, 1.0f, 1}, Case{3.0f, 0.0f, 0},
                          Case{3.5f, 0.0f, 0}}) {
        // Loading with no stream empties the table, so agents of the previous case do not push
        // these two.
        m_Service.Load(nullptr, 0);
        CKAvoidanceAgent* pA = Agent(0, 0, 0);
        CKAvoidanceAgent* pB = Agent(0, 0, c.distance);
        m_Service.Update(&m_Timer);
        const std::string what = "distance " + std::to_string(c.distance);
        ExpectPush(pA, 0, 0, -c.push, c.count, what.c_str());
        ExpectPush(pB, 0, 0, c.push, c.count, what.c_str());
    }
}

TEST_F(Avoidance, AgentsOnOnePointArePushedApartAlongX) {
    // Two equal positions give no direction to push along, so the order of registration decides:
    // the earlier agent goes to -x, the later to +x.
    CKAvoidanceAgent* pA = Agent(1, 2, 3);
    CKAvoidanceAgent* pB = Agent(1, 2, 3);
    m_Service.Update(&m_Timer);
    ExpectPush(pA, -1, 0, 0, 1, "the earlier agent");
    ExpectPush(pB, 1, 0, 0, 1, "the later agent");
}

TEST_F(Avoidance, TheAgentThatYieldsMoreTakesTheFullPush) {
    struct Case {
        float yieldA, yieldB, shareA, shareB;
    };
    // The lesser share is not mirrored when the agents swap places: with yields 0.5 and 0.25 it is
    // 0.25 for the later agent, but 0.5 for the earlier one. Equal yields give both the full push.
    for (const Case& c : {Case{0.5f, 0.25f, 1.0f, 0.25f}, Case{0.25f, 0.5f, 0.5f, 1.0f}, Case{0.3f, 0.3f, 1.0f, 1.0f}}) {
        m_Service.Load(nullptr, 0);
        CKAvoidanceAgent* pA = Agent(0, 0, 0, 1, c.yieldA);
        // At 1.5 the agents are inside contact distance, where the push is 1, so the expected
        // values are the shares themselves.
        CKAvoidanceAgent* pB = Agent(1.5f, 0, 0, 1, c.yieldB);
        m_Service.Update(&m_Timer);
        ExpectPush(pA, -c.shareA, 0, 0, 1, "A");
        ExpectPush(pB, c.shareB, 0, 0, 1, "B");
    }
}

TEST_F(Avoidance, AStaleNodeNeitherPushesNorIsPushed) {
    CKAvoidanceAgent* pA = Agent(0, 0, 0);
    CKAvoidanceAgent* pStale = Agent(0.5f, 0, 0);
    CKAvoidanceAgent* pB = Agent(0, 0, 1.5f);
    // One frame behind the renderer's 7 is enough to leave the agent out, although it stands only
    // 0.5 from A.
    pStale->m_pNode->m_ui16FrameStamp = 6;
    m_Service.Update(&m_Timer);
    ExpectPush(pStale, 0, 0, 0, 0, "stale");
    ExpectPush(pA, 0, 0, -1, 1, "A, pushed by B only");
    ExpectPush(pB, 0, 0, 1, 1, "B");

    // A plain scene leaf is never stale.
    CSGLeaf leaf;
    leaf.GetWorldMatrix()->m_Pos = CVector3{0.5f, 0, 0};
    leaf.m_ui16FrameStamp = 1;
    // The leaf's stamp of 1 is out of date too, yet the agent now takes part: A at 0.5 and B at
    // about 1.58 are both within 3, hence a count of 2.
    pStale->m_pNode = &leaf;
    m_Service.Update(&m_Timer);
    EXPECT_EQ(pStale->m_i32PushCount, 2);
}

TEST_F(Avoidance, PushesStandWhileTheTimerDoesNotRun) {
    CKAvoidanceAgent* pA = Agent(0, 0, 0);
    Agent(0, 0, 2.5f);
    m_Service.Update(&m_Timer);
    m_Timer.Set(0, 0.1f, CKTimer::PAUSED);
    // At z = 50 the other agent is far out of reach, so a recomputed push would be zero; the old
    // -0.5 shows that the paused update changed nothing.
    pA->m_pNode->GetWorldMatrix()->m_Pos = CVector3{0, 0, 50};
    m_Service.Update(&m_Timer);
    ExpectPush(pA, 0, 0, -0.5f, 1, "the last running frame's push");
}

TEST_F(Avoidance, UnregisteringMovesTheLastAgentIntoTheGapAndTheTableRefusesAFiftyFirst) {
    CKAvoidanceAgent* p0 = Agent(0, 0, 0);
    CKAvoidanceAgent* p1 = Agent(10, 0, 0);
    CKAvoidanceAgent* p2 = Agent(20, 0, 0);
    // Unregister answers the index the agent had, 1 here. The last agent fills that slot, so the
    // order of the table is not kept.
    EXPECT_EQ(m_Service.Unregister(p1), 1u);
    EXPECT_EQ(m_Service.m_ui32AgentCount, 2u);
    EXPECT_EQ(m_Service.m_apAgents[0], p0);
    EXPECT_EQ(m_Service.m_apAgents[1], p2);
    CKAvoidanceAgent stranger;
    EXPECT_EQ(m_Service.Unregister(&stranger), 2u) << "not registered: the count";
    EXPECT_EQ(m_Service.Register(p0), p0) << "a second registration lists it twice";
    EXPECT_EQ(m_Service.m_ui32AgentCount, 3u);

    while (m_Service.m_ui32AgentCount < CKSrvAvoidance::kMaxAgents) m_Service.Register(&stranger);
    // One agent registered over and over filled the table, as duplicates are accepted. Clearing
    // the error now ties the message checked below to the refused registration.
    ClearLastRecordError();
    EXPECT_EQ(m_Service.Register(&stranger), nullptr);
    EXPECT_EQ(m_Service.m_ui32AgentCount, CKSrvAvoidance::kMaxAgents);
    EXPECT_NE(std::string(LastRecordError()), "") << "the refusal is reported";
    m_Service.Load(nullptr, 0);
    EXPECT_EQ(m_Service.m_ui32AgentCount, 0u);
    EXPECT_EQ(m_Service.m_apAgents[0], nullptr);
}

TEST_F(Avoidance, InitRecordsTheServiceInTheDirectory) {
    EXPECT_EQ(CKYellowPages::GetSrvAvoidance(), &m_Service);
}

}  // namespace
