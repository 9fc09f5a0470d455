// Animated nodes seen from outside: what their record builds (and refuses), the pose a
// frame gives their bones, the children hung on bones and the end of an animation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/AnimatedNodeFixture.h"
#include "graphics/GraphicsErrors.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "formats/KitPlugins.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CSectorAnimation.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CSGLeaf.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitSkin.h"
#include "writers/graphics/AnimationRecords.h"

using namespace scenetest;
using graphicstest::LastReportIsGraphicsError;
using testdata::AnimatedNodeSpec;

namespace animatednodetest {

constexpr float kRoot2 = 0.70710678f;

void ExpectPosition(const CMatrix* a_pMatrix, float a_fX, float a_fY, float a_fZ, const std::string& a_Why) {
    ASSERT_NE(a_pMatrix, nullptr) << a_Why;
    EXPECT_NEAR(a_pMatrix->m_Pos.x, a_fX, 1e-4f) << a_Why;
    EXPECT_NEAR(a_pMatrix->m_Pos.y, a_fY, 1e-4f) << a_Why;
    EXPECT_NEAR(a_pMatrix->m_Pos.z, a_fZ, 1e-4f) << a_Why;
}

class AnimatedNodeTest : public AnimatedNodeFixture {
protected:
    AnimatedNodeSpec NodeSpec(uint32_t a_ui32Bones) {
        AnimatedNodeSpec spec;
        spec.node.matrix = testdata::NodeMatrix::At(10, 0, 0);
        spec.node.flags = CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << 9);
        spec.animation = CAnimationManager::MakeHandle(0, 0);
        spec.skeleton = testdata::ChainSkeletonChunk(a_ui32Bones);
        spec.mask = {(1u << a_ui32Bones) - 1, 0, 0, 0};
        return spec;
    }
    // A node of the 3-bone chain at (10, 0, 0) playing the bank's animation at speed 2
    // through a key-frame controller over all its bones.
    CAnimatedNode* MakeNode(const testdata::Bytes& a_Skeleton = testdata::ChainSkeletonChunk(3)) {
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        m_pController = Make<CKAnmKeyFrameController>();
        AnimatedNodeSpec spec = NodeSpec(3);
        spec.skeleton = a_Skeleton;
        spec.controller = Add(m_pController);
        spec.speed = 2.0f;
        EXPECT_TRUE(Load(pNode, testdata::AnimatedNodeRecord(spec))) << LastRecordError();
        testdata::ControllerSpec controller;
        controller.node = Add(pNode);
        controller.boneCount = 3;
        controller.mask = {7, 0, 0, 0};
        EXPECT_TRUE(Load(m_pController, testdata::KeyFrameControllerRecord(controller)));
        m_pController->AfterLoad(0);
        m_pGeometry = MakeGeometry(0, 0, 0, 1);
        AddRenderable(pNode, m_pGeometry);
        pNode->AfterLoad(0);
        pNode->UpdateTransform(true);
        return pNode;
    }
    CKAnmKeyFrameController* m_pController = nullptr;
    CGeometry* m_pGeometry = nullptr;
};

TEST_F(AnimatedNodeTest, RecordBuildsTheSkeletonAndBindsTheAnimation) {
    CAnimatedNode* pNode = MakeNode();
    KitHAnimHierarchy* pHierarchy = pNode->GetHierarchy();
    ASSERT_NE(pHierarchy, nullptr);
    EXPECT_EQ(pHierarchy->m_i32NodeCount, 3);
    EXPECT_EQ(pNode->GetBoneMatrix(2)->m_ui32Flags, 0x20003u) << "bones start at the identity";
    ASSERT_NE(pNode->m_pSkeletonRoot, nullptr);
    EXPECT_EQ(pNode->m_pSkeletonRoot->m_pParent, pNode->GetFrame()) << "the skeleton hangs under the node";
    EXPECT_EQ(pNode->GetSkeletonMask(), CBoneMask::Range(0, 3));
    EXPECT_EQ(pNode->GetController(), m_pController);
    EXPECT_EQ(pNode->m_fAnimationSpeed, 2.0f);
    EXPECT_EQ(pNode->GetAnimation(), m_pBank->GetAnimation(0));
    EXPECT_EQ(pNode->GetAnimationDuration(), 1.0f);
    EXPECT_EQ(KitSkinAtomicGetHAnimHierarchy(m_pGeometry->GetAtomic()), pHierarchy) << "skins draw with its bones";
    EXPECT_EQ(pNode->GetBoneSubtreeSize(0), 3);
    EXPECT_EQ(pNode->GetBoneSubtreeSize(1), 2);
    EXPECT_EQ(pNode->GetBoneSubtreeSize(2), 1);

    pNode->Release();
    EXPECT_EQ(pNode->GetHierarchy(), nullptr);
    EXPECT_EQ(pNode->m_pSkeletonRoot, nullptr);
    EXPECT_EQ(pNode->GetFrame()->m_pChild, nullptr);
    EXPECT_EQ(pNode->GetBoneSubtreeSize(0), 0);
}

TEST_F(AnimatedNodeTest, FramePosesTheChainInWorldSpaceOnce) {
    CAnimatedNode* pNode = MakeNode();
    // 0.25 s at speed 2: half way, every bone turned 45 degrees and moved 1 along x.
    Frame(pNode, 0.25f);
    EXPECT_FLOAT_EQ(m_pController->m_fTime, 0.5f);
    ExpectPosition(pNode->GetBoneMatrix(0), 11.0f, 0.0f, 0.0f, "bone 0");
    ExpectPosition(pNode->GetBoneMatrix(1), 11.0f + kRoot2, kRoot2, 0.0f, "bone 1");
    ExpectPosition(pNode->GetBoneMatrix(2), 11.0f + kRoot2, 1.0f + kRoot2, 0.0f, "bone 2");
    EXPECT_NEAR(pNode->GetBoneMatrix(2)->m_Right.x, -kRoot2, 1e-4f) << "bone 2 turned 135 degrees in all";
    EXPECT_NEAR(pNode->GetBoneMatrix(2)->m_Right.y, kRoot2, 1e-4f) << "bone 2 turned 135 degrees in all";
    EXPECT_NE(pNode->m_ui16FrameStamp, 0) << "visible: stamped";

    // Asked again in the same frame: the time moves on, the pose does not.
    m_pController->m_fTime = 0.0f;
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    ExpectPosition(pNode->GetBoneMatrix(0), 11.0f, 0.0f, 0.0f, "same frame");

    // The next frame poses again; a held time does not run.
    pNode->m_ui32Flags |= CSGLeaf::kFlagHoldTime;
    m_pController->m_fTime = 1.0f;
    Frame(pNode, 0.25f);
    EXPECT_FLOAT_EQ(m_pController->m_fTime, 1.0f);
    ExpectPosition(pNode->GetBoneMatrix(0), 12.0f, 0.0f, 0.0f, "end of the animation");
}

TEST_F(AnimatedNodeTest, PosingNowFollowsAMoveBeforeTheNextFrameWhichPosesAgain) {
    CAnimatedNode* pNode = MakeNode();
    Frame(pNode, 0.25f);
    // Moved 5 along z by gameplay: the bones lag until posed.
    CMatrix* pMatrix = pNode->GetModellingMatrix();
    pMatrix->m_Pos.z += 5.0f;
    pNode->MarkChanged();
    ExpectPosition(pNode->GetBoneMatrix(0), 11.0f, 0.0f, 0.0f, "not posed yet");
    pNode->PoseNow();
    ExpectPosition(pNode->GetBoneMatrix(1), 11.0f + kRoot2, kRoot2, 5.0f, "posed where it stands now");
    EXPECT_FLOAT_EQ(m_pController->m_fTime, 0.5f) << "the time does not run";
    // The frame still poses, with the time it reached.
    Frame(pNode, 0.25f);
    ExpectPosition(pNode->GetBoneMatrix(0), 12.0f, 0.0f, 5.0f, "the next frame's pose");
}

// A skeleton's first frame raised 7 along z and turned about x: a frame above the bones
// carries them there; a first frame that is the first bone itself (as exporters write a
// root bone) is placed by that bone's key frames alone, its own matrix not applied again.
TEST_F(AnimatedNodeTest, ASkeletonRootCountsOnce) {
    testdata::SceneFrame root;
    root.m_afUp[1] = 0, root.m_afUp[2] = 1;
    root.m_afAt[1] = -1, root.m_afAt[2] = 0;
    root.m_afPos[2] = 7;
    std::vector<testdata::SceneFrame> frames;
    std::vector<testdata::Bytes> extensions;
    testdata::ChainSkeletonFrames(3, -1, &frames, &extensions);
    frames[0] = root;
    const struct {
        const char* what;
        testdata::Bytes skeleton;
        bool carried;
    } cases[] = {{"a root above the bones", testdata::FrameListChunk(frames, extensions), true},
                 {"a root that is the first bone", testdata::RootBoneChainSkeletonChunk(3, root), false}};
    for (const auto& c : cases) {
        CAnimatedNode* pNode = MakeNode(c.skeleton);
        Frame(pNode, 0.25f);
        // Bone 1 stands one unit along bone 0's x, turned 45 degrees about z at (11, 0, 0).
        if (c.carried) {
            ExpectPosition(pNode->GetBoneMatrix(0), 11.0f, 0.0f, 7.0f, c.what);
            ExpectPosition(pNode->GetBoneMatrix(1), 11.0f + kRoot2, 0.0f, 7.0f + kRoot2, c.what);
        } else {
            ExpectPosition(pNode->GetBoneMatrix(0), 11.0f, 0.0f, 0.0f, c.what);
            ExpectPosition(pNode->GetBoneMatrix(1), 11.0f + kRoot2, kRoot2, 0.0f, c.what);
        }
    }
}

TEST_F(AnimatedNodeTest, BoneChildrenFollowTheirBones) {
    CAnimatedNode* pNode = MakeNode();
    CSGLeaf* pA = Make<CSGLeaf>();
    CSGLeaf* pB = Make<CSGLeaf>();
    CSGLeaf* pC = Make<CSGLeaf>();
    pC->GetModellingMatrix()->m_Pos = {0, 0, 5};
    EXPECT_FALSE(pNode->AttachToBone(3, pA)) << "past the skeleton";
    EXPECT_EQ(pA->m_pParent, nullptr);
    ASSERT_TRUE(pNode->AttachToBone(2, pA));
    ASSERT_TRUE(pNode->AttachToBone(1, pB));
    ASSERT_TRUE(pNode->AttachToBone(2, pC));
    // Same bone: next to each other.
    EXPECT_EQ(pNode->m_pFirstBoneChild, pB);
    EXPECT_EQ(pB->m_pNext, pA);
    EXPECT_EQ(pA->m_pNext, pC);
    EXPECT_EQ(pC->m_pParent, pNode);
    EXPECT_EQ(pA->GetFrame()->m_pParent, nullptr) << "bone children stay out of the kit hierarchy";

    Frame(pNode, 0.25f);
    ExpectPosition(pA->GetWorldMatrix(), 11.0f + kRoot2, 1.0f + kRoot2, 0.0f, "child of bone 2");
    ExpectPosition(pB->GetWorldMatrix(), 11.0f + kRoot2, kRoot2, 0.0f, "child of bone 1");
    ExpectPosition(pC->GetWorldMatrix(), 11.0f + kRoot2, 1.0f + kRoot2, 5.0f, "moved child of bone 2");
    EXPECT_NE(pA->m_ui16FrameStamp, 0) << "updated with the node";

    // Removing a bone child takes it off the bone list only.
    pNode->RemoveChild(pA);
    EXPECT_EQ(pA->m_pParent, nullptr);
    EXPECT_EQ(pA->m_ui8BoneIndex, CSGLeaf::kNoBone);
    EXPECT_EQ(pB->m_pNext, pC);
    pNode->RemoveChild(pA);  // not in the list: nothing moves
    EXPECT_EQ(pNode->m_pFirstBoneChild, pB);

    // Hung again on its own bone, on another bone, or from a plain child list: it leaves
    // the list it was in and the lists stay open-ended.
    ASSERT_TRUE(pNode->AttachToBone(1, pB));
    ASSERT_TRUE(pNode->AttachToBone(2, pB));
    CNode* pOther = Make<CNode>();
    pOther->AddChild(pA);
    ASSERT_TRUE(pNode->AttachToBone(1, pA));
    EXPECT_EQ(pOther->m_pFirstChild, nullptr) << "taken off the plain list";
    EXPECT_EQ(pA->GetFrame()->m_pParent, nullptr) << "and off the kit hierarchy";
    std::vector<CSGLeaf*> listed;
    for (CSGLeaf* p = pNode->m_pFirstBoneChild; p && listed.size() < 8; p = p->m_pNext) listed.push_back(p);
    EXPECT_EQ(listed, (std::vector<CSGLeaf*>{pA, pC, pB}));
    EXPECT_EQ(pB->m_ui8BoneIndex, 2);

    // Keeping the world place: the child lands where it was.
    CSGLeaf* pD = Make<CSGLeaf>();
    pD->GetWorldMatrix()->m_Pos = {3, 4, 5};
    ASSERT_TRUE(pNode->AttachToBoneKeepWorld(1, pD));
    pNode->UpdateChildWorldMatrix(pD);
    ExpectPosition(pD->GetWorldMatrix(), 3.0f, 4.0f, 5.0f, "kept in the world");
}

TEST_F(AnimatedNodeTest, AnimationEndsWithinTheGivenTime) {
    CAnimatedNode* pNode = MakeNode();
    struct Case {
        float time, delta;
        bool ending;
    } cases[] = {
        {2.95f, 0.1f, true}, {2.85f, 0.1f, false}, {0.5f, 0.5f, true}, {0.0f, 0.0f, false}, {0.99f, 0.0f, false},
    };
    for (const Case& c : cases) {
        pNode->SetAnimationTime(c.time);
        EXPECT_EQ(pNode->IsAnimationEnding(c.delta), c.ending) << c.time << " + " << c.delta;
    }
    pNode->SetAnimation(nullptr, 0.0f);
    EXPECT_FALSE(pNode->IsAnimationEnding(10.0f)) << "no animation never ends";
    EXPECT_EQ(pNode->GetAnimationDuration(), 1.0f);
}

TEST_F(AnimatedNodeTest, BadRecordsAreRefusedWholly) {
    struct Case {
        const char* name;
        AnimatedNodeSpec spec;
    };
    std::vector<Case> cases;
    {
        AnimatedNodeSpec spec = NodeSpec(3);
        spec.skeleton = testdata::ChainSkeletonChunk(130);
        spec.mask = {0, 0, 0, 0};
        cases.push_back({"more bones than a mask holds", spec});
    }
    {
        AnimatedNodeSpec spec = NodeSpec(3);
        spec.skeleton = testdata::ChainSkeletonChunk(3, 9);
        cases.push_back({"a node count past the hierarchy chunk", spec});
    }
    {
        AnimatedNodeSpec spec = NodeSpec(3);
        spec.mask = {0xF, 0, 0, 0};
        cases.push_back({"a mask past the bones", spec});
    }
    {
        AnimatedNodeSpec spec = NodeSpec(3);
        spec.skeleton = {};
        cases.push_back({"a skeleton count without a frame list", spec});
    }
    {
        AnimatedNodeSpec spec = NodeSpec(3);
        spec.node.flags = CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_PLAYER << 9);
        cases.push_back({"an animation player without a blender", spec});
    }
    for (const Case& c : cases) {
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        ClearLastRecordError();
        EXPECT_FALSE(Load(pNode, testdata::AnimatedNodeRecord(c.spec))) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        EXPECT_EQ(pNode->GetHierarchy(), nullptr) << c.name;
        EXPECT_EQ(pNode->GetFrame()->m_pChild, nullptr) << c.name << ": no skeleton left behind";
    }

    // Bone children of a record whose bones lie past the skeleton are dropped.
    CAnimatedNode* pNode = Make<CAnimatedNode>();
    CSGLeaf* pGood = Make<CSGLeaf>();
    CSGLeaf* pBad = Make<CSGLeaf>();
    pGood->m_ui8BoneIndex = 1;
    pBad->m_ui8BoneIndex = 7;
    pBad->m_pNext = pGood;
    AnimatedNodeSpec spec = NodeSpec(3);
    spec.firstBoneChild = Add(pBad);
    ASSERT_TRUE(Load(pNode, testdata::AnimatedNodeRecord(spec))) << LastRecordError();
    ClearLastRecordError();
    pNode->AfterLoad(0);
    EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed));
    EXPECT_EQ(pNode->m_pFirstBoneChild, pGood);
    EXPECT_EQ(pGood->m_pParent, pNode);
    EXPECT_EQ(pBad->m_pParent, nullptr);
}

}  // namespace animatednodetest
