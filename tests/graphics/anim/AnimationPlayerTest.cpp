// Animated nodes that play through their animation player: cuts and cross-fades between
// two key-frame sources under a blender, fixed blends, and the player's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/AnimatedNodeFixture.h"
#include "graphics/GraphicsErrors.h"
#include "core/math/CMatrix.h"
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"

using namespace scenetest;
using graphicstest::LastReportIsGraphicsError;
using testdata::AnimatedNodeSpec;

namespace animationplayertest {

// These tests build a node whose one blender serves both as its controller and as its player's,
// then play animations through the node and read back weights, source times and the x of bone 0.
// Control runs from PlayAnimation, PlayBlend or SetAnimation to the two key-frame sources, and
// Frame then shows the result. "turn" moves bone 0 by 2 units a second and "slide" by 4, so with
// the node at x 10 a time of 0.25 in "slide" reads 11. A blender weight of 0 shows source A and 1
// shows source B, which is how a test tells which side is current.
constexpr uint32_t kPlayerFlags = CAnimatedNode::MODE_PLAYER << CAnimatedNode::kModeShift;

class AnimationPlayerTest : public AnimatedNodeFixture {
protected:
    // The base set-up comes first because it fills m_pBank. A null animation here is a fatal
    // failure, so gtest skips the test body instead of running it on null pointers.
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        m_pTurn = m_pBank->GetAnimation(kTurn);
        m_pSlide = m_pBank->GetAnimation(kSlide);
        ASSERT_NE(m_pTurn, nullptr);
        ASSERT_NE(m_pSlide, nullptr);
    }
    // The 3-bone chain at (10, 0, 0), at speed 2, driven by a blender that the player fades.
    AnimatedNodeSpec NodeSpec(CKObject* a_pBlender) {
        // The mask word 7 has bits 0 to 2 set, one for each bone of the three-bone chain, and has
        // to change with the chain's length. The blender needs only to be in the reference table
        // at this point, not loaded, since the record names it by index.
        AnimatedNodeSpec spec;
        spec.node.matrix = testdata::NodeMatrix::At(10, 0, 0);
        spec.node.flags = kPlayerFlags;
        spec.skeleton = testdata::ChainSkeletonChunk(3);
        spec.mask = {7, 0, 0, 0};
        spec.controller = Add(a_pBlender);
        spec.playerBlender = spec.controller;
        spec.speed = 2.0f;
        return spec;
    }
    // Builds the node in the order its references need. The node's record names the blender, which
    // is still empty; the key-frame controllers name the node, so they are read after it; the
    // blender names both controllers, so it is read last. AfterLoad then runs on the sources
    // before the blender and on the node at the end. Each call replaces m_pA, m_pB and m_pBlender,
    // so in a loop they belong to the latest node.
    CAnimatedNode* MakeNode(uint32_t a_ui32ExtraFlags = 0) {
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        m_pA = Make<CKAnmKeyFrameController>();
        m_pB = Make<CKAnmKeyFrameController>();
        m_pBlender = Make<CKBlenderController>();
        AnimatedNodeSpec spec = NodeSpec(m_pBlender);
        spec.node.flags |= a_ui32ExtraFlags;
        // The handle is written only along with the flag: bank 0, animation kSlide. Without it the
        // node starts with no animation and the test sets one itself.
        if (a_ui32ExtraFlags & CAnimatedNode::kFlagStoredAnimation)
            spec.animation = CAnimationManager::MakeHandle(0, kSlide);
        EXPECT_TRUE(Load(pNode, testdata::AnimatedNodeRecord(spec))) << LastRecordError();
        testdata::ControllerSpec controller;
        controller.node = Add(pNode);
        controller.boneCount = 3;
        controller.mask = {7, 0, 0, 0};
        for (CKAnmKeyFrameController* p : {m_pA, m_pB}) {
            EXPECT_TRUE(Load(p, testdata::KeyFrameControllerRecord(controller)));
            p->AfterLoad(0);
        }
        // The weight of 0 makes source A current at the start, which the tests rely on when they
        // expect the first PlayAnimation to land on B.
        EXPECT_TRUE(Load(m_pBlender, testdata::BlenderControllerRecord(controller, Add(m_pA), Add(m_pB), 0.0f)));
        m_pBlender->AfterLoad(0);
        AddRenderable(pNode, MakeGeometry(0, 0, 0, 1));
        pNode->AfterLoad(0);
        pNode->UpdateTransform(true);
        return pNode;
    }
    // Bone 0 only moves along x in both animations: its x tells the mix shown.
    static float RootX(CAnimatedNode* a_pNode) {
        const CMatrix* pBone = a_pNode->GetBoneMatrix(0);
        // With no bone matrix the answer is -1, far from the 10 and more that the tests expect, so
        // it shows up as a failed comparison and not as a crash.
        return pBone ? pBone->m_Pos.x : -1.0f;
    }

    const KitAnimation* m_pTurn = nullptr;
    const KitAnimation* m_pSlide = nullptr;
    CKAnmKeyFrameController* m_pA = nullptr;
    CKAnmKeyFrameController* m_pB = nullptr;
    CKBlenderController* m_pBlender = nullptr;
};

TEST_F(AnimationPlayerTest, RecordGivesThePlayerItsBlenderIdleOnSourceA) {
    CAnimatedNode* pNode = MakeNode(CAnimatedNode::kFlagStoredAnimation);
    CAnimationPlayer& player = pNode->GetPlayer();
    EXPECT_EQ(player.m_pBlender, m_pBlender);
    EXPECT_EQ(player.m_ui32Mode, 0u);
    EXPECT_EQ(player.GetCurrentSource(), m_pA);
    EXPECT_EQ(pNode->GetKeyFrameController(), m_pA);
    EXPECT_EQ(pNode->GetAnimation(), m_pSlide) << "the stored animation goes to the current source";

    // The stored animation's time runs at the node's speed on the current source.
    Frame(pNode, 0.125f);
    // The node's speed is 2, so a frame of 0.125 s moves the time by 0.25 s, where "slide" has x
    // 1.
    EXPECT_FLOAT_EQ(m_pA->m_fTime, 0.25f);
    EXPECT_NEAR(RootX(pNode), 11.0f, 1e-4f);

    // Release is called by the test itself so that the node can still be looked at afterwards.
    pNode->Release();
    EXPECT_EQ(pNode->GetPlayer().m_pBlender, nullptr) << "released nodes forget the blender";
    EXPECT_EQ(pNode->GetHierarchy(), nullptr);
}

TEST_F(AnimationPlayerTest, FadeOfZeroShowsTheNewAnimationAfterOneFrame) {
    for (uint32_t ui32Mode : {1u, 2u}) {
        const std::string why = "mode " + std::to_string(ui32Mode);
        CAnimatedNode* pNode = MakeNode();
        pNode->SetAnimation(m_pSlide, 0.25f);
        // A frame of no length draws the pose without moving the time. Mode 1 needs a pose drawn
        // in the current frame to capture; without one the fade turns into a cut and answers 0
        // instead of the mode.
        Frame(pNode, 0.0f);
        ASSERT_NEAR(RootX(pNode), 11.0f, 1e-4f) << why;

        EXPECT_EQ(pNode->PlayAnimation(m_pTurn, ui32Mode, 0.0f, 0.75f), ui32Mode) << why;
        EXPECT_EQ(pNode->GetKeyFrameController(), m_pB) << why << ": the new animation plays on the other source";
        EXPECT_EQ(pNode->GetAnimation(), m_pTurn) << why;
        Frame(pNode, 0.1f);
        // With a fade time of 0 the first update already ends the fade: weight 1, mode 0 and
        // source A no longer frozen. "turn" at 0.75 s gives x 1.5, hence 11.5 below.
        EXPECT_EQ(m_pBlender->m_fWeight, 1.0f) << why;
        EXPECT_EQ(pNode->GetPlayer().m_ui32Mode, 0u) << why;
        EXPECT_FALSE(m_pA->HasFlag(CKAnmController::kFlagFrozen)) << why;
        EXPECT_NEAR(RootX(pNode), 11.5f, 1e-4f) << why;
    }
}

TEST_F(AnimationPlayerTest, CrossFadeFromAFrozenOrAPlayingPose) {
    // "slide" at 0.25 s (x 1) fades over 0.5 s to "turn" at 0 (x 0), three frames of 0.1 s.
    const struct {
        uint32_t mode;
        bool frozen;
        // In mode 2 the outgoing source runs on by the plain frame time, 3 times 0.1 s, and the
        // node's speed of 2 does not enter. It goes from 0.25 to 0.55 s, where "slide" has x 2.2.
        // In mode 1 it is frozen and stays at x 1.
        float oldMoved;  // how far the outgoing source's time moved in the frames
        float x;        // bone 0: 40 percent of the old pose, 60 of the new
    } cases[] = {
        {1, true, 0.0f, 10.0f + 0.4f * 1.0f},
        {2, false, 0.3f, 10.0f + 0.4f * 2.2f},
    };
    for (const auto& c : cases) {
        const std::string why = "mode " + std::to_string(c.mode);
        CAnimatedNode* pNode = MakeNode();
        pNode->SetAnimation(m_pSlide, 0.25f);
        Frame(pNode, 0.0f);
        ASSERT_EQ(pNode->PlayAnimation(m_pTurn, c.mode, 0.5f, 0.0f), c.mode) << why;
        EXPECT_EQ(m_pA->HasFlag(CKAnmController::kFlagFrozen), c.frozen) << why;
        const float fOldTime = m_pA->m_fTime;
        // Each frame adds 0.1 / 0.5 = 0.2 to the weight.
        for (float fWeight : {0.2f, 0.4f, 0.6f}) {
            Frame(pNode, 0.1f);
            EXPECT_NEAR(m_pBlender->m_fWeight, fWeight, 1e-5f) << why;
        }
        EXPECT_NEAR(m_pA->m_fTime - fOldTime, c.oldMoved, 1e-5f) << why;
        EXPECT_FLOAT_EQ(m_pB->m_fTime, 0.0f) << why << ": the new animation's time is the node's";
        EXPECT_NEAR(RootX(pNode), c.x, 1e-4f) << why;

        // The fade runs out, then ends on the new animation with the old source free.
        Frame(pNode, 0.25f);
        EXPECT_EQ(pNode->GetPlayer().m_ui32Mode, c.mode) << why << ": used up, not yet ended";
        Frame(pNode, 0.1f);
        EXPECT_EQ(pNode->GetPlayer().m_ui32Mode, 0u) << why;
        EXPECT_EQ(m_pBlender->m_fWeight, 1.0f) << why;
        EXPECT_FALSE(m_pA->HasFlag(CKAnmController::kFlagFrozen)) << why;
        EXPECT_NEAR(RootX(pNode), 10.0f, 1e-4f) << why;
    }
}

TEST_F(AnimationPlayerTest, PlayBlendHoldsAFixedMix) {
    CAnimatedNode* pNode = MakeNode();
    pNode->PlayAnimation(m_pTurn, 2, 0.5f, 0.0f);
    // The arguments are the two animations, their start times and the weight of the second. The
    // mix is 0.75 * 1 + 0.25 * 2 = 1.25, so bone 0 stands at 11.25. Two frames are run to show
    // that neither the weight nor the times drift.
    pNode->PlayBlend(m_pTurn, m_pSlide, 0.5f, 0.5f, 0.25f);
    const CAnimationPlayer& player = pNode->GetPlayer();
    EXPECT_EQ(player.m_ui32Mode, 0u) << "a blend stops the fade";
    EXPECT_EQ(player.GetCurrentSource(), m_pA);
    EXPECT_EQ(m_pA->m_pAnimation, m_pTurn);
    EXPECT_EQ(m_pB->m_pAnimation, m_pSlide);
    // 75 percent of "turn" (x 1) and 25 of "slide" (x 2).
    for (int i = 0; i < 2; ++i) {
        Frame(pNode, 0.1f);
        EXPECT_FLOAT_EQ(m_pBlender->m_fWeight, 0.25f) << "frame " << i;
        EXPECT_FLOAT_EQ(m_pA->m_fTime, 0.5f) << "frame " << i;
        EXPECT_FLOAT_EQ(m_pB->m_fTime, 0.5f) << "frame " << i;
        EXPECT_NEAR(RootX(pNode), 11.25f, 1e-4f) << "frame " << i;
    }
    // A new animation asked for over the mix fades from a capture of it.
    EXPECT_EQ(pNode->PlayAnimation(m_pSlide, 2, 0.5f, 0.0f), 1u);
    EXPECT_TRUE(m_pA->HasFlag(CKAnmController::kFlagFrozen));
}

TEST_F(AnimationPlayerTest, SetAnimationCutsAFadeOnTheCurrentSource) {
    CAnimatedNode* pNode = MakeNode();
    pNode->SetAnimation(m_pSlide, 0.25f);
    Frame(pNode, 0.0f);
    pNode->PlayAnimation(m_pTurn, 2, 0.5f, 0.0f);
    // One frame of the fade takes source A from 0.25 to 0.35 s, the time it must still have at the
    // end of the test.
    Frame(pNode, 0.1f);
    ASSERT_EQ(pNode->GetPlayer().m_ui32Mode, 2u);

    // The cut goes to B, the source the fade was heading for, so the weight jumps to 1 and "slide"
    // replaces "turn" there.
    pNode->SetAnimation(m_pSlide, 0.5f);
    EXPECT_EQ(pNode->GetPlayer().m_ui32Mode, 0u);
    EXPECT_EQ(m_pBlender->m_fWeight, 1.0f) << "source B is current";
    EXPECT_EQ(m_pB->m_pAnimation, m_pSlide);
    // The step given is added as it is, without the node's speed: 0.5 + 0.25 = 0.75 s, which is x
    // 3 in "slide" and 13 with the node's own position.
    pNode->AdvanceAnimationTime(0.25f);
    EXPECT_FLOAT_EQ(m_pB->m_fTime, 0.75f);
    Frame(pNode, 0.1f);
    EXPECT_FLOAT_EQ(m_pA->m_fTime, 0.35f) << "no fade: the old source stands";
    EXPECT_NEAR(RootX(pNode), 13.0f, 1e-4f);
}

TEST_F(AnimationPlayerTest, PlayerWithoutBlenderPlaysNothing) {
    CAnimationPlayer player;
    // With no blender attached, Play answers 0, the same value as for a fade that did not start,
    // and Update reports that nothing is running.
    EXPECT_EQ(player.Play(m_pTurn, 2, 0.5f, 0.0f), 0u);
    player.PlayBlend(m_pTurn, m_pSlide, 0.0f, 0.0f, 0.5f);
    EXPECT_FALSE(player.Update(0.1f));
    EXPECT_EQ(player.GetCurrentSource(), nullptr);
}

TEST_F(AnimationPlayerTest, BadPlayerRecordsAreRefusedWholly) {
    CKAnmKeyFrameController* pNotABlender = Make<CKAnmKeyFrameController>();
    CKBlenderController* pBlender = Make<CKBlenderController>();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        // Only the player's reference is spoiled in this case and the next. The node's own
        // controller still names the blender, so the refusal has to come from the player's part of
        // the record.
        AnimatedNodeSpec spec = NodeSpec(pBlender);
        spec.playerBlender = testdata::kNoRef;
        cases.push_back({"a player without a blender", testdata::RecordData(testdata::AnimatedNodeRecord(spec))});
    }
    {
        AnimatedNodeSpec spec = NodeSpec(pBlender);
        spec.playerBlender = Add(pNotABlender);
        cases.push_back(
            {"a player naming a key-frame controller", testdata::RecordData(testdata::AnimatedNodeRecord(spec))});
    }
    {
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::AnimatedNodeRecord(NodeSpec(pBlender)));
        // The two shortened records differ in where they end: 2 bytes less stops inside the last
        // field, the speed, and 6 bytes less stops before it, in the player's part.
        bytes.resize(bytes.size() - 6);
        cases.push_back({"a record ending in the player", bytes});
    }
    {
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::AnimatedNodeRecord(NodeSpec(pBlender)));
        bytes.resize(bytes.size() - 2);
        cases.push_back({"a record ending in the speed", bytes});
    }
    for (const Case& c : cases) {
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        // Cleared for each case, so that a report left by the one before cannot pass for this
        // one's.
        ClearLastRecordError();
        // LoadRecord answers from the stream's read error and ignores what Load returns, so a
        // refusal counts here only if it marks the stream.
        EXPECT_FALSE(LoadRecord(pNode, c.bytes, &m_Resolver, 0)) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        EXPECT_EQ(pNode->GetHierarchy(), nullptr) << c.name;
        EXPECT_EQ(pNode->GetFrame()->m_pChild, nullptr) << c.name << ": no skeleton left behind";
        EXPECT_EQ(pNode->GetPlayer().m_pBlender, nullptr) << c.name;
    }
}

}  // namespace animationplayertest
