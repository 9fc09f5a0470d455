// The sample level's movable characters with the game manager, frame by frame: the
// wanderer keeps inside its area, the path walker halts at each stop until the level's
// script releases it, the pacer walks its line there and back, and the fleers run from
// the camera target when it comes close; each is the sample's animated figure, walking
// while it moves and standing while it is still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/math/CKRandom15.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/render/CSkinGeometry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitSkin.h"
#include "platform/kit/scene/KitScene.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/DemonstrationFixture.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleCollision.h"

using namespace testdata;

namespace {

class SampleCharacters : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;
    // Far from the fleers: the target waits here unless a test brings it close.
    const CVector3 kAway{-20.0f, 0.0f, -20.0f};

    void SetUp() override {
        DemonstrationTest::SetUp();
        CKRandom15::Seed(7);
        // With the level's script, which releases the path walker from its stops.
        ASSERT_NO_FATAL_FAILURE(Play(true, Scripted()));
        // This fixture's game loop holds no service manager: the level's start reaches the
        // services (the life service's bundles start running) from here.
        m_pServices->ResetToInitial();
        PlaceLeader(kAway);
        FrameWithSectors(kDt);
        ASSERT_NE(Character(kSampleCharacterCount - 1), nullptr);
        ASSERT_EQ(Character(kSampleCharacterCount), nullptr);
        ASSERT_GT(Demos().GetWatchedNodeCount(), 0u) << "the node the fleers watch";
    }
    CKHkMovableCharacter* Character(uint32_t a_ui32Index) { return CKLevelDemos::GetCharacter(a_ui32Index); }
    // Steps until a_Done answers true; false when a_fSeconds ran out first.
    template <class Fn>
    bool RunUntil(float a_fSeconds, Fn a_Done) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            FrameWithSectors(kDt);
            if (a_Done()) return true;
        }
        return false;
    }
};

TEST_F(SampleCharacters, EachIsTheAnimatedFigureWithItsOwnSkeletonAndTheStandAndWalk) {
    auto* pAnimations = CAnimationManager::Get();
    ASSERT_NE(pAnimations, nullptr);
    const KitAnimation* pWalk = pAnimations->Resolve(CAnimationManager::MakeHandle(0, kSampleWalkAnimation));
    const KitAnimation* pStand = pAnimations->Resolve(CAnimationManager::MakeHandle(0, kSampleStandAnimation));
    ASSERT_TRUE(pWalk && pStand);
    // The level's own animated character, which the game manager walks round its circle.
    auto* pFigure = dynamic_cast<CAnimatedNode*>(m_pLoading->GetObject(11, 21, 0));
    ASSERT_NE(pFigure, nullptr);
    auto* pFigureSkin = dynamic_cast<CSkinGeometry*>(pFigure->m_pFirstRenderable);
    ASSERT_TRUE(pFigureSkin && pFigureSkin->m_pAtomic && pFigureSkin->m_pAtomic->m_pGeometry);
    const KitGeometry* pFigureGeometry = pFigureSkin->m_pAtomic->m_pGeometry;
    std::vector<const KitHAnimHierarchy*> skeletons;
    for (uint32_t c = 0; c < kSampleCharacterCount; ++c) {
        SCOPED_TRACE(c);
        CKHkMovableCharacter* pCharacter = Character(c);
        auto* pNode = dynamic_cast<CAnimatedNode*>(pCharacter->m_pNode);
        ASSERT_NE(pNode, nullptr) << "an animated node";
        EXPECT_EQ(pNode->GetMode(), uint32_t(CAnimatedNode::MODE_PLAYER));
        ASSERT_NE(pNode->GetHierarchy(), nullptr);
        EXPECT_EQ(pNode->GetBoneCount(), int32_t(kSampleCharacterBones));
        EXPECT_NE(pNode->GetHierarchy(), pFigure->GetHierarchy());
        for (const KitHAnimHierarchy* pOther : skeletons) EXPECT_NE(pNode->GetHierarchy(), pOther) << "a skeleton of its own";
        skeletons.push_back(pNode->GetHierarchy());
        auto* pSkin = dynamic_cast<CSkinGeometry*>(pNode->m_pFirstRenderable);
        ASSERT_TRUE(pSkin && pSkin->m_pAtomic && pSkin->m_pAtomic->m_pGeometry) << "the figure's skinned model";
        EXPECT_EQ(KitSkinAtomicGetHAnimHierarchy(pSkin->m_pAtomic), pNode->GetHierarchy()) << "skinned to its skeleton";
        const KitGeometry* pGeometry = pSkin->m_pAtomic->m_pGeometry;
        EXPECT_EQ(pGeometry->m_i32Vertices, pFigureGeometry->m_i32Vertices);
        EXPECT_EQ(pGeometry->m_i32Triangles, pFigureGeometry->m_i32Triangles);
        EXPECT_TRUE(pCharacter->m_ui32Behaviour & CKHkMovableCharacter::kAnimated);
        auto* pList = dynamic_cast<CAnimationDictionary*>(pCharacter->m_pAnimationList);
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->GetAnimation(CKHkMovableCharacter::ANIM_IDLE), pStand);
        EXPECT_EQ(pList->GetAnimation(CKHkMovableCharacter::ANIM_WALK), pWalk);
        EXPECT_EQ(pList->GetAnimation(CKHkMovableCharacter::ANIM_RUN), pWalk) << "running is walking faster";
    }
}

TEST_F(SampleCharacters, TheyWalkWhileTheyMoveAndStandWhileTheyAreStill) {
    auto* pAnimations = CAnimationManager::Get();
    ASSERT_NE(pAnimations, nullptr);
    const KitAnimation* pWalk = pAnimations->Resolve(CAnimationManager::MakeHandle(0, kSampleWalkAnimation));
    const KitAnimation* pStand = pAnimations->Resolve(CAnimationManager::MakeHandle(0, kSampleStandAnimation));
    // Frame by frame, for each character: whether it moved, fled, and what played.
    struct Seen {
        bool bMoving, bFleeing, bAdvanced;
        const KitAnimation* pPlaying;
        uint8_t ui8Animation;  // the character's own index: walking, running, standing
    };
    std::vector<Seen> seen[kSampleCharacterCount];
    CVector3 last[kSampleCharacterCount];
    float afTime[kSampleCharacterCount] = {};
    for (uint32_t c = 0; c < kSampleCharacterCount; ++c) last[c] = Character(c)->GetPosition();
    // Now and then the target comes close to the fleers for a while.
    const CVector3 fleerSide{Character(kSampleFirstFleer)->GetPosition().x - 1.5f, 0.0f,
                             Character(kSampleFirstFleer)->GetPosition().z + 1.5f};
    for (int iFrame = 0; iFrame < int(40.0f / kDt); ++iFrame) {
        if (iFrame % 200 == 100) PlaceLeader(fleerSide);
        if (iFrame % 200 == 140) PlaceLeader(kAway);
        FrameWithSectors(kDt);
        for (uint32_t c = 0; c < kSampleCharacterCount; ++c) {
            CKHkMovableCharacter* pCharacter = Character(c);
            auto* pNode = static_cast<CAnimatedNode*>(pCharacter->m_pNode);
            const CVector3 p = pCharacter->GetPosition();
            const float fTime = pNode->GetKeyFrameController() ? pNode->GetKeyFrameController()->m_fTime : 0.0f;
            seen[c].push_back({std::hypot(p.x - last[c].x, p.z - last[c].z) > 1e-4f,
                               pCharacter->GetState() == CKHkMovableCharacter::STATE_FLEE, fTime > afTime[c],
                               pNode->GetAnimation(), pCharacter->m_ui8Animation});
            last[c] = p;
            afTime[c] = fTime;
        }
    }
    // Its animation runs on, the walk while it moves or flees (fleeing, it may turn on the
    // spot), the stand while it is still; within a quarter of a second of its starting or
    // stopping it may still play the other (a walker slows down at a stop it has reached),
    // and a new animation starts from its beginning.
    const int iGrace = int(0.25f / kDt);
    int iWrong = 0;
    for (uint32_t c = 0; c < kSampleCharacterCount; ++c) {
        uint32_t ui32Walking = 0, ui32Standing = 0;
        const std::vector<Seen>& frames = seen[c];
        for (int f = 1; f < int(frames.size()); ++f) {
            bool bChanging = false;
            for (int g = std::max(1, f - iGrace); g <= std::min(int(frames.size()) - 1, f + iGrace); ++g)
                bChanging |= frames[size_t(g)].bMoving != frames[size_t(g) - 1].bMoving ||
                             frames[size_t(g)].ui8Animation != frames[size_t(g) - 1].ui8Animation;
            const Seen& frame = frames[size_t(f)];
            const bool bWalks = frame.bMoving || frame.bFleeing;
            // Still in a walking or running state (turning on the spot, or stopping after a
            // flight) it may walk in place: the animation follows the state.
            const bool bWalkState = frame.ui8Animation == CKHkMovableCharacter::ANIM_WALK ||
                                    frame.ui8Animation == CKHkMovableCharacter::ANIM_RUN;
            const bool bWalksInPlace = !bWalks && bWalkState && frame.pPlaying == pWalk;
            if (frame.bAdvanced && frame.pPlaying == (bWalks ? pWalk : pStand)) {
                ++(bWalks ? ui32Walking : ui32Standing);
            } else if (!(frame.bAdvanced && bWalksInPlace) && !bChanging && ++iWrong <= 5) {
                ADD_FAILURE() << "character " << c << " at " << float(f) * kDt << " s: "
                              << (frame.bMoving ? "moving" : "still") << (frame.bFleeing ? ", fleeing" : "")
                              << ", playing "
                              << (frame.pPlaying == pWalk ? "the walk" : frame.pPlaying == pStand ? "the stand" : "another")
                              << (frame.bAdvanced ? "" : " without its time running");
            }
        }
        EXPECT_GT(ui32Walking, 100u) << "character " << c << " walks";
        if (c == kSamplePathWalker) EXPECT_GT(ui32Standing, 40u) << "it stands at its stops";
        if (c == kSampleWanderer) EXPECT_GT(ui32Standing, 0u) << "it stops now and then";
    }
    EXPECT_EQ(iWrong, 0);
}

TEST_F(SampleCharacters, TheWalkKeepsPaceWithTheStrideAndRunsFasterWhenFleeing) {
    // Walking at full speed the walk's time runs as far as the stride carries it.
    CKHkMovableCharacter* pPacer = Character(kSamplePacer);
    auto* pNode = static_cast<CAnimatedNode*>(pPacer->m_pNode);
    RunUntil(3.0f, [] { return false; });
    const float fTime = pNode->GetKeyFrameController()->m_fTime;
    const float fX = pPacer->GetPosition().x;
    RunUntil(1.0f, [] { return false; });
    const float fWalked = std::fabs(pPacer->GetPosition().x - fX);
    ASSERT_GT(fWalked, 1.0f);
    const float fWalkRate = pNode->GetKeyFrameController()->m_fTime - fTime;
    EXPECT_NEAR(fWalkRate, fWalked / kSampleStride * kSampleWalkSeconds, 0.1f);

    // Fleeing, the walk plays faster.
    CKHkMovableCharacter* pFleer = Character(kSampleFirstFleer);
    auto* pFleerNode = static_cast<CAnimatedNode*>(pFleer->m_pNode);
    const CVector3 p0 = pFleer->GetPosition();
    PlaceLeader({p0.x - 1.5f, 0.0f, p0.z + 1.5f});
    ASSERT_TRUE(RunUntil(0.5f, [&] { return pFleer->GetState() == CKHkMovableCharacter::STATE_FLEE; }));
    // Its fastest frame: it may have been standing when the target came, and cornered it
    // slows down. Frame by frame, so that the loop's wrapping back to its start is counted.
    const CKAnmKeyFrameController* pController = pFleerNode->GetKeyFrameController();
    float fFastest = 0.0f, fLast = pController->m_fTime;
    for (int i = 0; i < int(1.0f / kDt); ++i) {
        RunUntil(kDt, [] { return false; });
        float fStep = pController->m_fTime - fLast;
        if (fStep < 0.0f) fStep += pController->GetDuration();
        fFastest = std::max(fFastest, fStep / kDt);
        fLast = pController->m_fTime;
        ASSERT_EQ(pFleer->GetState(), CKHkMovableCharacter::STATE_FLEE);
        ASSERT_EQ(pFleer->m_ui8Animation, CKHkMovableCharacter::ANIM_RUN);
    }
    EXPECT_GT(fFastest, 1.5f * fWalkRate);
}

TEST_F(SampleCharacters, TheWandererWalksAboutInsideItsArea) {
    CKHkMovableCharacter* pWanderer = Character(kSampleWanderer);
    float fTravelled = 0.0f, fMinX = 1e9f, fMaxX = -1e9f, fMinZ = 1e9f, fMaxZ = -1e9f;
    CVector3 last = pWanderer->GetPosition();
    RunUntil(40.0f, [&] {
        const CVector3 p = pWanderer->GetPosition();
        fTravelled += std::hypot(p.x - last.x, p.z - last.z);
        last = p;
        fMinX = std::min(fMinX, p.x), fMaxX = std::max(fMaxX, p.x);
        fMinZ = std::min(fMinZ, p.z), fMaxZ = std::max(fMaxZ, p.z);
        EXPECT_NEAR(p.y, 0.0f, 0.01f) << "on the arena floor";
        return false;
    });
    EXPECT_GE(fMinX, kSampleWanderArea[0]);
    EXPECT_LE(fMaxX, kSampleWanderArea[2]);
    EXPECT_GE(fMinZ, kSampleWanderArea[1]);
    EXPECT_LE(fMaxZ, kSampleWanderArea[3]);
    EXPECT_GT(fTravelled, 20.0f) << "it wanders rather than stands";
    EXPECT_GT(fMaxX - fMinX, 3.0f);
    EXPECT_GT(fMaxZ - fMinZ, 3.0f);
}

// The pacer's x when it crosses its gate, either way.
bool Crossed(float a_fBefore, float a_fAfter) {
    return (a_fBefore < kSamplePacerGate[0]) != (a_fAfter < kSamplePacerGate[0]);
}

TEST_F(SampleCharacters, ThePathWalkerHaltsAtEachStopUntilThePacerCrossesItsGate) {
    CKHkMovableCharacter* pWalker = Character(kSamplePathWalker);
    CKHkMovableCharacter* pPacer = Character(kSamplePacer);
    for (uint32_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(RunUntil(40.0f, [&] { return pWalker->GetState() == CKHkMovableCharacter::STATE_IDLE; }))
            << "it never halted";
        EXPECT_EQ(pWalker->m_ui8StopsReached, s + 1);
        EXPECT_NEAR(pWalker->m_fPathDistance, kSampleLapStops[s], 0.01f) << "at the stop";
        // It waits there, still, until the pacer crosses its gate; then it walks on.
        const CVector3 halted = pWalker->GetPosition();
        float fPacer = pPacer->GetPosition().x;
        bool bCrossed = false;
        ASSERT_TRUE(RunUntil(12.0f, [&] {
            const float fNow = pPacer->GetPosition().x;
            const bool bWalking = pWalker->GetState() == CKHkMovableCharacter::STATE_PATH_WALK;
            if (!bWalking) {
                EXPECT_FALSE(bCrossed && pWalker->m_ui8StopsReleased <= s) << "crossed without a release";
                EXPECT_EQ(pWalker->GetPosition().x, halted.x);
                EXPECT_EQ(pWalker->GetPosition().z, halted.z);
            }
            bCrossed = bCrossed || Crossed(fPacer, fNow);
            fPacer = fNow;
            return bWalking;
        })) << "it was never released";
        EXPECT_TRUE(bCrossed) << "released without the pacer crossing";
        EXPECT_EQ(pWalker->m_ui8StopsReleased, s + 1);
        RunUntil(1.0f, [] { return false; });
        EXPECT_GT(pWalker->m_fPathDistance, kSampleLapStops[s] + 0.5f) << "it walks on";
    }
    // Through the gate at the end of its lap its stops count again from the start.
    ASSERT_TRUE(RunUntil(30.0f, [&] { return pWalker->m_ui8StopsReached == 0; }));
    EXPECT_LT(pWalker->m_fPathDistance, kSampleLapStops[0]);
    ASSERT_TRUE(RunUntil(20.0f, [&] { return pWalker->m_ui8StopsReached == 1; }));
    EXPECT_NEAR(pWalker->m_fPathDistance, kSampleLapStops[0], 0.05f) << "the first stop again";
}

TEST_F(SampleCharacters, ThePacerWalksItsLineThereAndBack) {
    CKHkMovableCharacter* pPacer = Character(kSamplePacer);
    // x runs from one end of its line to the other and back, twice.
    int iTurns = 0;
    bool bOut = true;
    float fPrevious = pPacer->GetPosition().x;
    RunUntil(40.0f, [&] {
        const CVector3 p = pPacer->GetPosition();
        EXPECT_NEAR(p.z, kSamplePaceZ, 1e-3f) << "on its line";
        EXPECT_GE(p.x, kSamplePaceX[0] - 1e-3f);
        EXPECT_LE(p.x, kSamplePaceX[1] + 1e-3f);
        if (bOut && p.x < fPrevious) {
            EXPECT_GT(fPrevious, kSamplePaceX[1] - 0.2f) << "turned at the far end";
            bOut = false;
            ++iTurns;
        } else if (!bOut && p.x > fPrevious) {
            EXPECT_LT(fPrevious, kSamplePaceX[0] + 0.2f) << "turned at the near end";
            bOut = true;
            ++iTurns;
        }
        fPrevious = p.x;
        return iTurns >= 4;
    });
    EXPECT_GE(iTurns, 4);
}

TEST_F(SampleCharacters, TheFleersRunFromTheCameraTargetWhenItComesClose) {
    RunUntil(1.0f, [] { return false; });
    for (uint32_t c = kSampleFirstFleer; c <= kSampleSecondFleer; ++c)
        EXPECT_NE(Character(c)->GetState(), CKHkMovableCharacter::STATE_FLEE) << "the target is far";
    CKHkMovableCharacter* pFleer = Character(kSampleFirstFleer);
    const CVector3 p0 = pFleer->GetPosition();
    // The target comes to the fleer's side nearer the arena's centre.
    const CVector3 target{p0.x - 1.5f, 0.0f, p0.z + 1.5f};
    PlaceLeader(target);
    ASSERT_TRUE(RunUntil(0.5f, [&] { return pFleer->GetState() == CKHkMovableCharacter::STATE_FLEE; }));
    const float fStart = std::hypot(p0.x - target.x, p0.z - target.z);
    float fFarthest = fStart;
    RunUntil(1.5f, [&] {
        const CVector3 p = pFleer->GetPosition();
        fFarthest = std::max(fFarthest, std::hypot(p.x - target.x, p.z - target.z));
        EXPECT_GE(p.x, kSampleFleeArea[0]);
        EXPECT_LE(p.x, kSampleFleeArea[2]);
        EXPECT_GE(p.z, kSampleFleeArea[1]);
        EXPECT_LE(p.z, kSampleFleeArea[3]);
        return false;
    });
    EXPECT_GT(fFarthest, fStart + 2.0f) << "it ran away from the target";
    // Taken away again, the target leaves them to wander.
    PlaceLeader(kAway);
    EXPECT_TRUE(RunUntil(5.0f, [&] { return pFleer->GetState() != CKHkMovableCharacter::STATE_FLEE; }));
}

}  // namespace

namespace {

// The path walker shows the effects' button prompt over itself while a hero is near.
TEST_F(SampleCharacters, APromptHangsOverThePathWalkerWhileTheLeaderIsNear) {
    CKHkMovableCharacter* pWalker = Character(kSamplePathWalker);
    ASSERT_NE(pWalker, nullptr);
    EXPECT_EQ(pWalker->m_pPromptNode, nullptr) << "no hero near";
    // The leader comes beside it, a little inside the prompt's distance.
    const CVector3 at = pWalker->GetPosition();
    PlaceLeader(CVector3{at.x + 0.8f * kSamplePromptDistance, 0.0f, at.z});
    ASSERT_TRUE(RunUntil(1.0f, [&] { return pWalker->m_pPromptNode != nullptr; })) << "no prompt";
    auto* pPrompt = dynamic_cast<CKInputIconNodeFx*>(pWalker->m_pPromptNode);
    ASSERT_NE(pPrompt, nullptr) << "a node of the effects' prompt pool";
    EXPECT_TRUE(pPrompt->IsOwnedBy(pWalker));
    FrameWithSectors(kDt);
    ASSERT_NE(pPrompt->GetQuad(), nullptr);
    EXPECT_FALSE(pPrompt->GetQuad()->IsFrozen()) << "shown";
    const CVector3 walker = pWalker->GetPosition();
    const CVector3 place = pPrompt->GetQuad()->GetModellingMatrix()->m_Pos;
    EXPECT_NEAR(place.x, walker.x, 0.5f) << "over the walker";
    EXPECT_NEAR(place.z, walker.z, 0.5f);
    EXPECT_GT(place.y, walker.y + 1.5f) << "above its head";
    // The leader walks off: the prompt is given back and ends.
    PlaceLeader(kAway);
    FrameWithSectors(kDt);
    EXPECT_EQ(pWalker->m_pPromptNode, nullptr);
    EXPECT_FALSE(pPrompt->IsOwned());
}

}  // namespace
