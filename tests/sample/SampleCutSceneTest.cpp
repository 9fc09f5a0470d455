// The sample level's second cut-scene played through on the level the sample data has
// (its navigation, beacons, interface, sounds and effects): a hero entering its zone plays
// it; every bloc of it starts and ends; the wanderer is put on the first beacon, carries
// the lantern and walks home to the second; the picture is shown over the game and taken
// away; the sequence bloc has the scene's sequence said; the
// chimes ring; the camera bloc's camera takes the view; and at the end the heroes, their
// pads, the wanderer and the view are handed back.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "cameras/service/CKSrvCamera.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "devices/sound/CKSound.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "graphics/scene/CNode.h"
#include "scripting/CKScriptTrace.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/blocs/CKAttachObjectsCinematicBloc.h"
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"
#include "scripting/cinematics/blocs/CKDisplayPictureCinematicBloc.h"
#include "scripting/cinematics/blocs/CKGroupBlocCinematicBloc.h"
#include "scripting/cinematics/blocs/CKPathFindingCinematicBloc.h"
#include "scripting/cinematics/blocs/CKSekensorCinematicBloc.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSrvSekensor.h"
#include "sample/content/level/SampleSpeech.h"
#include "DemonstrationFixture.h"

using namespace testdata;

namespace {

// The blocs that began and ended, and where the wanderer stood when the path finding ended.
class CutSceneTrace : public CKScriptTrace {
public:
    // Gathers start and end notices into sets, so a bloc reported twice still counts once. The
    // test later looks up each bloc of the scene in both sets.
    void OnBloc(CKObject* a_pBloc, bool a_bStarted) override {
        (a_bStarted ? m_Started : m_Ended).insert(a_pBloc);
        // The position is read at the very moment the bloc ends, since what the scene does
        // afterwards may move the actor again. Starts are left out, as the actor has not walked
        // yet.
        if (!a_bStarted && dynamic_cast<CKPathFindingCinematicBloc*>(a_pBloc))
            static_cast<CKCinematicBloc*>(a_pBloc)->GetActorPosition(&m_Home);
    }
    std::set<CKObject*> m_Started, m_Ended;
    // Stays at the origin if no path finding bloc ever ends.
    CVector3 m_Home{0.0f, 0.0f, 0.0f};
};

// Walks the overlay scene's entries by index until the object or the first empty entry turns up.
// With no 2D manager or no overlay scene the loop body never runs and the answer is false.
bool InOverlay(CKObject* a_pObject) {
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    CKScene2dInterface* pScene = p2d ? p2d->GetOverlayScene() : nullptr;
    // The cap of 256 entries bounds the walk even if no empty entry comes.
    for (uint32_t i = 0; pScene && i < 256; ++i) {
        CKObject* pAt = pScene->GetAt(i);
        if (!pAt) return false;
        if (pAt == a_pObject) return true;
    }
    return false;
}

}  // namespace

class SampleCutSceneTest : public DemonstrationTest {
protected:
    // The trace is a local of the test body, and a failed ASSERT returns from there early.
    // Clearing the pointer here keeps the teardown from reporting to an object that is gone.
    void TearDown() override {
        CKScriptTrace::Set(nullptr);
        DemonstrationTest::TearDown();
    }
    // Gives the first bloc of type T in the set, or null. The set is ordered by address, so the
    // answer is definite only while the scene has one bloc of that type. It finds nothing before
    // FindBlocs has run.
    template <class T>
    T* Bloc() const {
        for (CKCinematicBloc* pBloc : m_Blocs)
            if (auto* p = dynamic_cast<T*>(pBloc)) return p;
        return nullptr;
    }
    // The scene's blocs: those of its link array and the group's children.
    void FindBlocs(CKCinematicScene* a_pScene) {
        // The cast drops links that are null or not blocs, and the set drops a bloc linked twice.
        for (uint32_t i = 0; i < a_pScene->m_ui32LinkCount; ++i)
            if (auto* pBloc = dynamic_cast<CKCinematicBloc*>(a_pScene->m_ppLinks[i])) m_Blocs.insert(pBloc);
        // The group is itself looked up in m_Blocs, so the links must be gathered first. Only this
        // one group is opened: children of a group inside it would not be found.
        if (auto* pGroup = Bloc<CKGroupBlocCinematicBloc>())
            for (uint32_t i = 0; i < pGroup->m_ui32ChildCount; ++i)
                if (auto* pBloc = dynamic_cast<CKCinematicBloc*>(pGroup->m_ppChildren[i])) m_Blocs.insert(pBloc);
    }

    std::set<CKCinematicBloc*> m_Blocs;
};

TEST_F(SampleCutSceneTest, AHeroInItsZonePlaysEveryBlocThroughAndTheSceneHandsEverythingBack) {
    m_bInterface = true;
    std::string unwritten;
    // The speech banks must be on disk before the level plays; on failure the message carries the
    // text the writer left in the string.
    ASSERT_TRUE(WriteSampleSpeechBanks(m_Data.Path().string(), 1, &unwritten)) << unwritten;
    ASSERT_NO_FATAL_FAILURE(Play(true, Whole()));
    m_pServices->ResetToInitial();
    ASSERT_TRUE(LeaderNamed());
    // Indices count from 0, so 1 is the second cut-scene.
    auto* pScene = dynamic_cast<CKCinematicScene*>(m_pLoading->GetObject(
        CKCinematicScene::kIdentity.m_ui16Category, CKCinematicScene::kIdentity.m_ui16ClassIndex, 1));
    ASSERT_NE(pScene, nullptr);
    FindBlocs(pScene);
    // Every kind of bloc but the lightning, once each.
    EXPECT_EQ(m_Blocs.size(), 16u);
    // As many distinct class indices as blocs means no two share a kind, which is what makes
    // Bloc<T>() unambiguous.
    std::set<uint32_t> kinds;
    for (CKCinematicBloc* pBloc : m_Blocs) kinds.insert(pBloc->GetClassIndex());
    EXPECT_EQ(kinds.size(), m_Blocs.size());
    auto* pCameraBloc = Bloc<CKManageCameraCinematicBloc>();
    auto* pPicture = Bloc<CKDisplayPictureCinematicBloc>();
    auto* pSpeech = Bloc<CKSekensorCinematicBloc>();
    ASSERT_TRUE(pCameraBloc && pCameraBloc->m_pCamera && pPicture && pPicture->m_pPicture && pSpeech);
    uint16_t ui16ActorCount = 0;
    CKCinematicSceneData** ppActors = pScene->GetActors(&ui16ActorCount);
    ASSERT_EQ(ui16ActorCount, 1u);
    auto* pWanderer = dynamic_cast<CKHkMovableCharacter*>(ppActors[0]->m_pActor);
    ASSERT_EQ(pWanderer, CKLevelDemos::GetCharacter(kSampleWanderer));
    auto* pChime = dynamic_cast<CKSound*>(m_pLoading->GetObject(CKSound::kIdentity.m_ui16Category,
                                                                CKSound::kIdentity.m_ui16ClassIndex, kSampleChimeSound));
    ASSERT_NE(pChime, nullptr);
    // The lantern and where the figure carries it.
    CNode* pLantern = dynamic_cast<CNode*>(m_pLoading->GetObject(CNode::kCategory, CNode::kClassIndex, kSampleLanternNode));
    ASSERT_TRUE(pLantern && pLantern->m_pParent);
    // Remembered before the scene starts, because carrying the lantern changes its parent; the end
    // of the test compares against this.
    CSGBranch* const pCarrier = pLantern->m_pParent;
    CKSrvSekensor* pSequences = CKSrvSekensor::GetService();
    CKSekens* pSekens = pSequences ? pSequences->GetSekens(kSampleSceneSekens) : nullptr;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    // The mask from before the scene is the baseline for the handing back, rather than an assumed
    // zero.
    const uint32_t ui32HoldMask = pGame->GetHeroHoldMask();

    CutSceneTrace trace;
    // Set before the leader enters the zone, so that the first blocs' starts are not missed.
    CKScriptTrace::Set(&trace);
    const float (&zone)[6] = kSampleCutSceneZone;
    // The middle of the zone on the ground plane: entries 0 and 3 bound x, 2 and 5 bound z. Bounds
    // of 2 and 6 in x would give 4.
    ASSERT_TRUE(PlaceLeader(CVector3{(zone[0] + zone[3]) / 2.0f, 0.0f, (zone[2] + zone[5]) / 2.0f}));
    for (int i = 0; i < 10 && !pScene->IsPlaying(); ++i) FrameWithSectors(kStep);
    ASSERT_TRUE(pScene->IsPlaying()) << "a hero in the zone plays the scene";
    EXPECT_TRUE(pGame->IsHeroInputFrozen());
    CKSrvCamera* pCameras = CKSrvCamera::GetService();
    // These latch with |= in the loop below, since each state may last only part of the scene and
    // be over when it ends.
    bool bCameraTook = false, bPictureShown = false, bChimeRang = false, bCarried = false, bSpoken = false;
    bool bWandererTaken = false, bAtStart = false;
    const float* pfStart = kSampleSceneBeacons[kSampleSceneStartBeacon];
    // At most sixty seconds of frames, so a scene that never ends fails the assertion below
    // instead of hanging. Rounding keeps a quotient such as 1799.99 from losing a frame.
    for (int i = 0; i < int(std::lround(60.0f / kStep)) && pScene->IsPlaying(); ++i) {
        FrameWithSectors(kStep);
        bCameraTook |= pCameras && pCameras->GetCurrentCamera() == static_cast<CKObject*>(pCameraBloc->m_pCamera);
        // Only full opacity counts; a picture still fading in does not.
        bPictureShown |= InOverlay(pPicture->m_pPicture) && pPicture->m_Colour.a == 255;
        bChimeRang |= pChime->IsPlaying();
        bCarried |= pLantern->m_pParent == pWanderer->m_pNode;
        bSpoken |= pSekens && !pSekens->IsIdle();
        bWandererTaken |= (pWanderer->m_ui32Flags & CKEntity::kEnabledBit) != 0;
        const CVector3 at = pWanderer->GetPosition();
        // Distance on the ground only, height ignored: a beacon's entry 0 is compared with x and
        // entry 1 with z.
        bAtStart |= std::hypot(at.x - pfStart[0], at.z - pfStart[1]) < 0.01f;
    }
    CKScriptTrace::Set(nullptr);
    ASSERT_FALSE(pScene->IsPlaying()) << "the scene ends by itself";

    for (CKCinematicBloc* pBloc : m_Blocs) {
        SCOPED_TRACE(pBloc->GetClassIndex());
        EXPECT_TRUE(trace.m_Started.count(pBloc)) << "started";
        EXPECT_TRUE(trace.m_Ended.count(pBloc)) << "ended";
        EXPECT_FALSE(pBloc->IsActive());
    }
    EXPECT_TRUE(bWandererTaken) << "the lock-unlock bloc took the wanderer over";
    EXPECT_TRUE(bAtStart) << "the teleport put it on the first beacon";
    EXPECT_TRUE(bCarried) << "it carried the lantern";
    EXPECT_EQ(pLantern->m_pParent, pCarrier) << "the lantern is given back";
    const float* pfHome = kSampleSceneBeacons[kSampleSceneHomeBeacon];
    // The walk may stop anywhere within the arrival distance, so that is allowed plus 0.1 of
    // slack.
    EXPECT_LT(std::hypot(trace.m_Home.x - pfHome[0], trace.m_Home.z - pfHome[1]), kSampleSceneArrival + 0.1f)
        << "the path finding ended at the home beacon, (" << trace.m_Home.x << ", " << trace.m_Home.z << ")";
    EXPECT_TRUE(bPictureShown) << "the picture showed in full over the game";
    EXPECT_FALSE(InOverlay(pPicture->m_pPicture)) << "and was taken away";
    // Asserted first so that a missing sequence is told apart from one that stayed silent; the
    // loop above tolerates null.
    ASSERT_NE(pSekens, nullptr);
    EXPECT_TRUE(bSpoken) << "the scene's sequence was said";
    EXPECT_TRUE(bChimeRang);
    EXPECT_FALSE(pChime->IsPlaying()) << "the signal stopped the chimes";
    EXPECT_TRUE(bCameraTook) << "the camera bloc's camera took the view";

    // Handed back: the pads, the heroes' hold, the wanderer and the view.
    EXPECT_FALSE(pGame->IsHeroInputFrozen());
    EXPECT_EQ(pGame->GetHeroHoldMask(), ui32HoldMask);
    EXPECT_EQ(pWanderer->m_ui32Flags & CKEntity::kEnabledBit, 0u);
    ASSERT_NE(pCameras, nullptr);
    EXPECT_FALSE(pCameras->IsHeld());
    // The camera service gets one more frame after the scene before its current camera is
    // compared.
    FrameWithSectors(kStep);
    EXPECT_NE(pCameras->GetCurrentCamera(), static_cast<CKObject*>(pCameraBloc->m_pCamera));
    EXPECT_EQ(pCameras->GetCameraTarget(), CKLevelDemos::GetHeroes()->GetLeaderCamera()) << "the view follows the leader";
}
