// The resting block's state: the prompts given back when it is left, the countdown of a
// hidden block and the burst it reappears with, and the handler table every state uses.
#include "PushStackFixture.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"

namespace pushstacktest {
namespace {

// Keeps the points it is asked to emit from.
class CountingFx : public CParticlesNodeFx {
public:
    // The base class is not called, so a request is only noted and no particles are made.
    bool AddEmissionPoint(const CVector3* a_pPosition, const CVector3*) override {
        m_Points.push_back(*a_pPosition);
        return true;
    }
    std::vector<CVector3> m_Points;
};

// Covers what happens around the state updates of a block: the prompts dropped when Idle is left,
// the countdown that runs while it is hidden, and the calls made when one state gives way to
// another. Frames of known length or direct state changes drive the block, and its fields and the
// effects are then inspected.
class PushStackStatesTest : public PushStackWorld {
protected:
    enum : int32_t { REF_APPEAR_FX = 110 };
};

// Shows that the prompts are handled by the exit of Idle, and that only a prompt owned by the
// group is stopped.
TEST_F(PushStackStatesTest, LeavingIdleGivesBothPromptsBackToTheGroupAndClearsTheReleaseToggle) {
    Build({BlockSpec(0, 0.5f, 1.5f)});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    CKInputIconNodeFx grab, lift, stranger;
    // Both prompts are made to look as if the group had started them, since ownership decides
    // whether they may be stopped.
    for (CKInputIconNodeFx* pIcon : {&grab, &lift}) {
        pIcon->SetOwner(&m_Group);
        pIcon->SetFxFlags(CKFxNodeInterface::kOwned | CKFxNodeInterface::kActive);
    }
    block.m_pGrabIcon = &grab;
    block.m_pLiftIcon = &lift;
    block.m_ui32StateFlags |= CKHkPushStack::FLAG_RELEASE_TOGGLE;
    block.ChangeState(nullptr, CKHkPushStack::STATE_APPROACH);
    EXPECT_EQ(block.m_pGrabIcon, nullptr);
    EXPECT_EQ(block.m_pLiftIcon, nullptr);
    EXPECT_FALSE(grab.IsOwned()) << "stopped under the group's key";
    EXPECT_FALSE(lift.IsOwned());
    EXPECT_EQ(grab.GetOwner(), nullptr);
    EXPECT_FALSE(block.m_ui32StateFlags & CKHkPushStack::FLAG_RELEASE_TOGGLE);

    // A prompt someone else owns is not stopped, only forgotten.
    stranger.SetOwner(&stranger);
    stranger.SetFxFlags(CKFxNodeInterface::kOwned);
    // The block must be back in Idle first, because leaving Idle is what gives the prompts up.
    block.ChangeState(nullptr, CKHkPushStack::STATE_IDLE);
    block.m_pGrabIcon = &stranger;
    block.ChangeState(nullptr, CKHkPushStack::STATE_HOLD);
    EXPECT_EQ(block.m_pGrabIcon, nullptr);
    EXPECT_TRUE(stranger.IsOwned());
}

TEST_F(PushStackStatesTest, AHiddenBlockCountsDownWithoutCollisionThenReappearsWithABurstHalfwayUp) {
    CountingFx appear;
    // Has to be known to the resolver before the world is built, as the record refers to the
    // effect by this id.
    m_Resolver.m_Objects[REF_APPEAR_FX] = &appear;
    testdata::PushStackSpec spec = BlockSpec(0, 0.5f, 1.5f);
    spec.appearFx = REF_APPEAR_FX;
    // A height other than 1 makes the halfway point distinct: the burst is expected at 1.0, where
    // a block of height 1 would give 0.5.
    spec.height = 2.0f;
    Build({spec});
    RunFrame();
    RunFrame();
    CKHkPushStack& block = m_aBlocks[0];
    block.Hide();
    // Three frames of 0.04 are needed: 0.1 goes to 0.06, then 0.02, then past zero, when the block
    // returns and the time is set to exactly 0.
    block.m_fHiddenTime = 0.1f;
    RunFrame(0.04f);
    EXPECT_TRUE(block.IsHidden());
    EXPECT_FALSE(m_aTops[0]->IsEnabled()) << "nothing stands on it while it is away";
    EXPECT_NEAR(block.m_fHiddenTime, 0.06f, 1e-5f);
    EXPECT_TRUE(appear.m_Points.empty());
    RunFrame(0.04f);
    RunFrame(0.04f);
    EXPECT_FALSE(block.IsHidden());
    EXPECT_TRUE(m_aTops[0]->IsEnabled());
    EXPECT_FLOAT_EQ(block.m_fHiddenTime, 0.0f);
    ASSERT_EQ(appear.m_Points.size(), 1u) << "one burst";
    EXPECT_FLOAT_EQ(appear.m_Points[0].x, 0.5f);
    EXPECT_NEAR(appear.m_Points[0].y, 1.0f, 0.01f) << "half the block's height above its foot";
    EXPECT_FLOAT_EQ(appear.m_Points[0].z, 1.5f);
    // The countdown has ended, so a further frame must not emit again.
    RunFrame(0.04f);
    EXPECT_EQ(appear.m_Points.size(), 1u);

    // Hidden with no countdown, the resting block waits.
    block.Hide();
    // An update of Idle would set this flag, so finding it still clear after the frame proves that
    // none ran.
    block.m_ui32StateFlags &= ~CKHkPushStack::FLAG_SETTLED;
    RunFrame();
    EXPECT_FALSE(block.m_ui32StateFlags & CKHkPushStack::FLAG_SETTLED) << "no state ran";
    EXPECT_TRUE(block.IsHidden());
}

// A block whose states are counted: every entry of the handler table reaches its own
// handler, and each handler starts with the animation step.
class CountedBlock : public CKHkPushStack {
public:
    void PreStateUpdate(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8State) override {
        m_Calls.push_back({a_i32Phase, a_ui8State});
        // The base step still runs, so counting does not change how the states behave.
        CKHkPushStack::PreStateUpdate(a_pFrame, a_i32Phase, a_ui8State);
    }
    std::vector<std::pair<int32_t, uint8_t>> m_Calls;
};

TEST(PushStackStates, EveryStateHandlerRunsThroughItsTableEntryAndStartsWithTheAnimationStep) {
    CountedBlock block;
    block.ResetToInitial();
    for (uint8_t ui8State = 0; ui8State < CKHkPushStack::STATE_COUNT; ++ui8State) {
        // Cleared for each change, so the first and last calls belong to this change alone.
        block.m_Calls.clear();
        const uint8_t ui8Previous = block.GetState();
        // No timer is given, so the handlers must manage their enter and exit phases without one.
        block.ChangeState(nullptr, ui8State);
        EXPECT_EQ(block.GetState(), ui8State);
        ASSERT_FALSE(block.m_Calls.empty());
        EXPECT_EQ(block.m_Calls.back(), (std::pair<int32_t, uint8_t>{CKStateMachine::PHASE_ENTER, ui8State}));
        // The old state must leave before the new one enters, so its exit comes first. There is
        // nothing to leave when the block had no state yet.
        if (ui8Previous != CKStateMachine::kNoState)
            EXPECT_EQ(block.m_Calls.front(), (std::pair<int32_t, uint8_t>{CKStateMachine::PHASE_EXIT, ui8Previous}));
    }
    // Ties the block's own table to the one the state machine runs from: the slide handler must be
    // found in slot 12 of the latter.
    EXPECT_EQ(block.m_apStateHandlers[CKHkPushStack::STATE_SLIDE], block.m_oStateMachine.m_pHandlers[12]);
    block.Release();
}

}  // namespace
}  // namespace pushstacktest
