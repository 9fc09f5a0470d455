// The movable character's animation list played on an animated node: what a reset puts
// on the node, how far each frame moves the animation's time for the current speed and
// rate, the cross-fade to a newly requested animation, and the event lists its ends fire.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/level/LevelHookFixtures.h"
#include "gameplay/characters/MovableCharacterFakes.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "graphics/AnimatedNodeFixture.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "writers/gameplay/MovableCharacterRecords.h"
#include "support/core/RecordingTriggers.h"

namespace mcanimtest {

using Hook = CKHkMovableCharacter;
using testdata::MovableCharacterSpec;

// A tenth of a second keeps the frame counts in the tests whole: at rate 2 one frame moves the
// one-second animation by 0.2, so an end falls in every fifth frame.
constexpr float kStep = 0.1f;

// Something for the event lists to name.
class Target : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2046; }
};

// Joins the fixture that builds scene nodes with the services a character looks up. The hook is
// the last member, so it is destroyed before the node pointers, targets and trigger recorder
// declared above it.
class MovableCharacterAnimationTest : public scenetest::AnimatedNodeFixture, protected mctest::CharacterWorld {
protected:
    // The previous trigger service is remembered before the recorder replaces it, since TearDown
    // has to put it back. The fixed seed makes random draws repeat from run to run.
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        CKRandom15::Seed(11);
        InstallWorld();
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_pNode = MakePlayerNode();
        // Idle, walk, run, react and follow: "turn" and "slide" in turn.
        m_pList = Make<CAnimationDictionary>();
        testdata::AnimationDictionarySpec list;
        list.rows = 1;
        list.columns = 5;
        // The handles come out as 0, 1, 0, 1, 0. Idle and walk therefore hold different
        // animations, which lets a test tell them apart by comparing pointers; idle and run share
        // one.
        for (uint32_t i = 0; i < 5; ++i) list.handles.push_back(CAnimationManager::MakeHandle(0, i % 2));
        ASSERT_TRUE(Load(m_pList, testdata::AnimationDictionaryRecord(list)));
        m_pList->AfterLoad(0);
        ASSERT_NE(m_pList->GetAnimation(0u), nullptr);
    }
    void TearDown() override {
        m_Hook.Release();
        RemoveWorld();
        CKYellowPages::SetSrvTrigger(m_pPreviousTriggers);
        AnimatedNodeFixture::TearDown();
    }

    // A 3-bone node that plays through its player: two key-frame sources under a blender.
    CAnimatedNode* MakePlayerNode() {
        // All four objects are created before any record is loaded because the records refer to
        // each other in a ring: the node names the blender, the sources name the node, and the
        // blender names the node and both sources.
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        auto* pA = Make<CKAnmKeyFrameController>();
        auto* pB = Make<CKAnmKeyFrameController>();
        auto* pBlender = Make<CKBlenderController>();
        testdata::AnimatedNodeSpec spec;
        spec.node.flags = CAnimatedNode::MODE_PLAYER << CAnimatedNode::kModeShift;
        spec.skeleton = testdata::ChainSkeletonChunk(3);
        // 7 is binary 111, one bit for each of the three bones in the chain; the controllers below
        // use the same mask and bone count.
        spec.mask = {7, 0, 0, 0};
        spec.controller = Add(pBlender);
        spec.playerBlender = spec.controller;
        EXPECT_TRUE(Load(pNode, testdata::AnimatedNodeRecord(spec))) << LastRecordError();
        testdata::ControllerSpec controller;
        controller.node = Add(pNode);
        controller.boneCount = 3;
        controller.mask = {7, 0, 0, 0};
        for (CKAnmKeyFrameController* p : {pA, pB}) {
            EXPECT_TRUE(Load(p, testdata::KeyFrameControllerRecord(controller)));
            p->AfterLoad(0);
        }
        EXPECT_TRUE(Load(pBlender, testdata::BlenderControllerRecord(controller, Add(pA), Add(pB), 0.0f)));
        pBlender->AfterLoad(0);
        AddRenderable(pNode, MakeGeometry(0, 0, 0, 1));
        // The node finishes its own loading last, after both sources and the blender have been
        // loaded and its geometry added.
        pNode->AfterLoad(0);
        pNode->UpdateTransform(true);
        return pNode;
    }
    // An animated character on the node, with one target in each of its animation lists.
    MovableCharacterSpec Spec(float a_fWalkSpeed, uint32_t a_ui32ExtraBehaviour = 0) {
        MovableCharacterSpec spec;
        spec.hook.node = Add(m_pNode);
        spec.hook.activation = 2;
        // The animated flag is part of every spec made here; a test adds further behaviour through
        // the second argument.
        spec.behaviour = 1 | Hook::kAnimated | a_ui32ExtraBehaviour;
        spec.values[testdata::kMcWalkSpeed] = a_fWalkSpeed;
        spec.animationList = Add(m_pList);
        spec.animationEnded = {Add(&m_EndTarget)};
        spec.walkCycle = {Add(&m_CycleTarget)};
        return spec;
    }
    // The order matters: the record is loaded, its links are completed, the state is reset, and
    // only then is the hook activated with the same value its record carries. A failed load
    // returns from this helper only, so the calling test still runs on.
    void Start(const MovableCharacterSpec& a_Spec) {
        ASSERT_TRUE(Load(&m_Hook, testdata::MovableCharacterRecord(a_Spec))) << LastRecordError();
        m_Hook.AfterLoad(0);
        m_Hook.ResetToInitial();
        m_Hook.ActivateIf(a_Spec.hook.activation);
    }
    // The absolute time carries on between calls, so Run(1) followed by Run(3) gives the same
    // clock as Run(4).
    void Run(int a_iFrames) {
        for (int i = 0; i < a_iFrames; ++i) {
            m_fTime += kStep;
            m_Timer.Set(m_fTime, kStep);
            m_Hook.Update(&m_Timer);
        }
    }
    // Asks the node for its current source each time. After a change of animation this is the time
    // of the new source, not of the one being faded out.
    float Time() const { return m_pNode->GetKeyFrameController()->m_fTime; }
    // Signals are told apart by the address of the event list that fired them, so ends and walk
    // cycles are counted separately.
    size_t Ended() const { return m_Triggers.Count(&m_Hook.m_AnimationEndedEvents); }
    size_t Cycles() const { return m_Triggers.Count(&m_Hook.m_WalkCycleEvents); }

    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
    testdata::RecordingTriggers m_Triggers{64};
    Target m_EndTarget, m_CycleTarget;
    CAnimatedNode* m_pNode = nullptr;
    CAnimationDictionary* m_pList = nullptr;
    float m_fTime = 0.0f;
    Hook m_Hook;
};

TEST_F(MovableCharacterAnimationTest, AResetPutsTheCurrentAnimationOfTheListOnTheNode) {
    struct Case {
        float walkSpeed;
        uint32_t index;  // idle without a walk speed, else walk
    } cases[] = {{0.0f, 0}, {2.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walkSpeed);
        Start(Spec(c.walkSpeed));
        EXPECT_EQ(m_Hook.m_ui8Animation, c.index);
        EXPECT_EQ(m_pNode->GetAnimation(), m_pList->GetAnimation(c.index));
        EXPECT_EQ(Time(), 0.0f) << "from its start";
        EXPECT_EQ(m_pNode->GetPlayer().m_ui32Mode, 0u) << "set, not faded to";
        // The same hook serves both cases, so it is released before the next record is loaded into
        // it.
        m_Hook.Release();
    }
}

TEST_F(MovableCharacterAnimationTest, ARandomStartAtAResetTakesAnyCurrentAnimation) {
    for (float fWalkSpeed : {0.0f, 2.0f}) {
        SCOPED_TRACE(fWalkSpeed);
        // Both walk speeds start from the same seed. The strict lower bound below needs a draw
        // that is not zero.
        CKRandom15::Seed(11);
        Start(Spec(fWalkSpeed, Hook::kRandomAnimStart));
        EXPECT_GT(Time(), 0.0f);
        EXPECT_LT(Time(), 1.0f) << "within the animation";
        m_Hook.Release();
    }
}

TEST_F(MovableCharacterAnimationTest, AStandingCharacterPlaysItsIdleAtItsRateAndFiresEachEnd) {
    MovableCharacterSpec spec = Spec(0.0f);
    spec.animRates = {2.0f, 1.0f, 1.0f, 1.0f};
    Start(spec);
    Run(1);
    EXPECT_NEAR(Time(), 2.0f * kStep, 1e-5f) << "idle at twice its speed";
    // The one-second animation ends in the fifth frame, and again in the tenth.
    Run(3);
    // Four frames at 0.2 make 0.8, still short of the one-second end.
    EXPECT_EQ(Ended(), 0u);
    Run(1);
    EXPECT_EQ(Ended(), 1u);
    Run(5);
    EXPECT_EQ(Ended(), 2u);
    EXPECT_EQ(Cycles(), 0u) << "only the walk has cycles";
    EXPECT_EQ(m_Hook.m_ui8Animation, 0);
    EXPECT_EQ(m_Triggers.m_Signals.back().sender, &m_Hook);
}

TEST_F(MovableCharacterAnimationTest, TheWalkFollowsTheSpeedAndEachOfItsEndsIsACycle) {
    MovableCharacterSpec spec = Spec(2.0f);
    spec.animRates = {1.0f, 0.5f, 1.0f, 1.0f};
    Start(spec);
    int iWalked = 0;
    for (int i = 0; i < 100; ++i) {
        const float fBefore = Time();
        const bool bWalking = m_Hook.m_ui8Animation == 1;
        Run(1);
        // A frame that begins or ends in another animation is skipped, because its time step
        // follows that animation's rate or a fresh start.
        if (!bWalking || m_Hook.m_ui8Animation != 1) continue;
        ++iWalked;
        // Never slower than at 0.8 units a second.
        const float fFactor = std::max(m_Hook.m_Speed.m_fValue, 0.8f) / 2.0f * 0.5f;
        ASSERT_NEAR(Time() - fBefore, kStep * fFactor, 1e-4f) << "frame " << i << " at speed " << m_Hook.m_Speed.m_fValue;
    }
    // Guards against a run in which nearly all frames were skipped and the loop checked next to
    // nothing.
    EXPECT_GT(iWalked, 10);
    EXPECT_GT(Cycles(), 0u);
    EXPECT_LE(Cycles(), Ended()) << "a cycle is an end of the walk";
}

TEST_F(MovableCharacterAnimationTest, ANewlyRequestedAnimationFadesInThenRuns) {
    MovableCharacterSpec spec = Spec(0.0f);
    // The last rate differs from the idle's on purpose: if it were applied, the final frame would
    // move the time by 0.3 instead of 0.1.
    spec.animRates = {1.0f, 1.0f, 1.0f, 3.0f};
    Start(spec);
    CKAnmKeyFrameController* pBefore = m_pNode->GetKeyFrameController();
    // As if it had been reacting: the idle it asks for now is a change.
    m_Hook.m_ui8Animation = 3;
    Run(1);
    EXPECT_EQ(m_Hook.m_ui8Animation, 0);
    EXPECT_NE(m_pNode->GetKeyFrameController(), pBefore) << "the idle plays on the player's other source";
    EXPECT_EQ(m_pNode->GetAnimation(), m_pList->GetAnimation(0u));
    EXPECT_EQ(m_pNode->GetPlayer().m_ui32Mode, CAnimationCrossFade::kWhilePlaying);
    // The full fade time is still left, so the frame that starts the fade uses up none of it.
    EXPECT_NEAR(m_pNode->GetPlayer().m_fRemaining, Hook::kAnimationFade, 1e-6f);
    EXPECT_EQ(Time(), 0.0f) << "the frame of the change starts it";
    Run(1);
    EXPECT_NEAR(Time(), kStep, 1e-5f) << "then it runs at the idle's rate";
    // Replacing an animation before it has run out does not count as an end.
    EXPECT_EQ(Ended(), 0u);
}

}  // namespace mcanimtest
