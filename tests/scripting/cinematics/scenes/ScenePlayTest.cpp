// A scene's play and stop: the refusals, the restart of a closing scene, when the end list
// fires for each closing, the heroes' hold and freeze, the camera and the respawn.
#include <gtest/gtest.h>

#include "core/math/CMatrix.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/scenes/CinematicFixture.h"

namespace cinematictest {

using Scene = CKCinematicScene;
using ScenePlayTest = CinematicFixture;

TEST_F(ScenePlayTest, PlayIsRefusedSilentlyByItsSectorAPlayingSceneAndTheOnceRule) {
    struct Case {
        const char* what;
        // Filled by position: transitions, state bits, options, then sector. A fifth value of
        // false, used further down, gives a scene with nothing to run.
        SceneSpec spec;
        int32_t currentSector;
        bool playedBefore;
        bool plays;
    };
    // The disabled bit refuses a play only together with once; alone it changes nothing. Likewise
    // a sector of 0 matches whichever sector is current.
    const Case cases[] = {
        {"sector 4 while 3 is current", {0, 0, 0, 4}, 3, false, false},
        {"sector 4 while 4 is current", {0, 0, 0, 4}, 4, false, true},
        {"sector 0 plays in any sector", {0, 0, 0, 0}, 3, false, true},
        {"once, already played", {0, Scene::kStateOnce | Scene::kStatePlayed}, 0, false, false},
        {"once and disabled", {0, Scene::kStateOnce | Scene::kStateDisabled}, 0, false, false},
        {"disabled without once", {0, Scene::kStateDisabled}, 0, false, true},
        {"once, played and stopped in this level", {0, Scene::kStateOnce}, 0, true, false},
    };
    for (const Case& c : cases) {
        m_Level.SetCurrentSector(c.currentSector);
        Scene* pScene = AddScene(c.spec);
        // Here the played bit comes from a real play and stop. The logs are then emptied, or the
        // start of that first play would be counted as the refused one's.
        if (c.playedBefore) {
            Play(pScene);
            pScene->Stop(true);
            m_Listener.m_Heard.clear();
            m_Signals.m_Signals.clear();
        }
        Play(pScene);
        EXPECT_EQ(pScene->IsPlaying(), c.plays) << c.what;
        EXPECT_EQ(Started(pScene), c.plays ? 1 : 0) << c.what << ": listeners hear only a start";
        EXPECT_EQ(StartFired(pScene), c.plays ? 1 : 0) << c.what;
    }
}

TEST_F(ScenePlayTest, APlayingSceneIsNotStartedAgainButAClosingOneRestarts) {
    Scene* pScene = AddScene({Bands(0, 1)});
    // 0x500 plays the scene, 0x501 stops it and 0x503 asks whether it is playing. A play answers 0
    // whether it is accepted or refused, so the refusal shows only in the count of starts.
    EXPECT_EQ(pScene->HandleMessage(0x500, nullptr), 0);
    EXPECT_EQ(pScene->HandleMessage(0x500, nullptr), 0);
    EXPECT_EQ(Started(pScene), 1) << "playing and not closing: refused";

    EXPECT_EQ(pScene->HandleMessage(0x501, nullptr), 0);
    ASSERT_TRUE(pScene->IsPlaying() && pScene->IsClosing()) << "the bands fade out first";
    EXPECT_EQ(pScene->HandleMessage(0x500, nullptr), 0);
    // The restart is a full start: listeners are told again, the start list fires again and the
    // closing is dropped.
    EXPECT_EQ(Started(pScene), 2);
    EXPECT_EQ(StartFired(pScene), 2);
    EXPECT_TRUE(pScene->IsPlaying());
    EXPECT_FALSE(pScene->IsClosing());
    EXPECT_EQ(pScene->HandleMessage(0x503, nullptr), 1);
}

TEST_F(ScenePlayTest, TheEndListFiresWhenTheClosingBeginsSaveForTheScreenFadeThatWaitsForItsEnd) {
    struct Case {
        const char* what;
        uint8_t transitions;
        bool immediate;
        int firedAtStop;
        bool playingAfterStop;
    };
    // Without bands there is nothing to close, so even a gentle stop ends the scene at once. A
    // closing cut has no time to run, yet the scene still plays until a later frame finishes it.
    const Case cases[] = {
        {"no bands", 0, false, 1, false},
        {"bands, stopped at once", Bands(0, 3), true, 1, false},
        {"closing cut", Bands(0, 0), false, 1, true},
        {"closing fade", Bands(0, 1), false, 1, true},
        {"closing slide", Bands(0, 2), false, 1, true},
        {"closing screen fade", Bands(0, 3), false, 0, true},
    };
    for (const Case& c : cases) {
        Scene* pScene = AddScene({c.transitions});
        Play(pScene);
        for (int i = 0; i < 60; ++i) Frame(1.0f / 30.0f);  // the opening is over
        ASSERT_TRUE(pScene->IsPlaying()) << c.what;
        pScene->Stop(c.immediate);
        // Only the screen fade holds its end list back until the screen is covered; the other
        // closings fire it inside Stop.
        EXPECT_EQ(EndFired(pScene), c.firedAtStop) << c.what;
        EXPECT_EQ(pScene->IsPlaying(), c.playingAfterStop) << c.what;
        EXPECT_EQ(Ended(pScene), c.playingAfterStop ? 0 : 1) << c.what;
        // Bounded at 120 frames, 4 s, so that a closing that never ends fails the check below
        // instead of hanging.
        for (int i = 0; i < 120 && pScene->IsPlaying(); ++i) Frame(1.0f / 30.0f);
        EXPECT_FALSE(pScene->IsPlaying()) << c.what << ": the closing ends";
        EXPECT_EQ(EndFired(pScene), 1) << c.what << ": the end list fires once";
        EXPECT_EQ(Ended(pScene), 1) << c.what;
        EXPECT_EQ(m_Listener.Count(0x501, pScene), 1) << c.what << ": left play once";
        // The bit is set by any play that ends, even though these scenes do not have the once
        // option.
        EXPECT_NE(pScene->m_ui16State & Scene::kStatePlayed, 0) << c.what;
    }
}

TEST_F(ScenePlayTest, AnEmptySceneStopsAtItsFirstRunAndASceneEndNodeStopsIt) {
    Scene* pEmpty = AddScene({0, 0, 0, 0, false});
    Scene* pEnding = AddScene({});
    Play(pEmpty);
    Play(pEnding);
    // Set after Play, so the flag has to be read when the scene runs, not when it starts. Index 1
    // is the node of the second scene added.
    m_Nodes[1]->m_ui32Flags |= CKCinematicNode::kFlagSceneEnd;
    ASSERT_TRUE(pEmpty->IsPlaying() && pEnding->IsPlaying());
    Frame(1.0f / 30.0f);
    EXPECT_FALSE(pEmpty->IsPlaying());
    EXPECT_FALSE(pEnding->IsPlaying());
    EXPECT_EQ(m_Nodes[1]->m_iResets, 1) << "an active node is reset when its scene stops";
    EXPECT_EQ(m_Nodes[1]->m_iUpdates, 0) << "a scene-end node is not updated";
    // Both the list head and the node's own link are cleared, so no trace of this run is left for
    // the next play.
    EXPECT_EQ(pEnding->m_pActiveList, nullptr);
    EXPECT_EQ(m_Nodes[1]->m_pNextActive, nullptr);
}

TEST_F(ScenePlayTest, TheHoldMaskIsSavedByTheFirstHoldingSceneAndRestoredAfterTheLast) {
    Scene* pFirst = AddScene({0, 0, Scene::kOptionHoldHeroes});
    Scene* pSecond = AddScene({0, 0, Scene::kOptionHoldHeroes});
    Scene* pFree = AddScene({});
    // The mask goes from 0x5 to 0x7 at the first hold, which saves the 0x5. It is then set to 0x6
    // by hand, a value unlike both, and stays so while the second scene starts and the first
    // stops. The last stop brings back 0x5.
    m_Game.m_ui32HoldMask = 0x5;
    Play(pFree);
    EXPECT_EQ(m_Game.m_ui32HoldMask, 0x5u) << "a scene without the option holds nobody";
    Play(pFirst);
    EXPECT_EQ(m_Game.m_ui32HoldMask, 0x7u);
    m_Game.m_ui32HoldMask = 0x6;  // changed while held: not what is put back
    Play(pSecond);
    pFirst->Stop(true);
    EXPECT_EQ(m_Game.m_ui32HoldMask, 0x6u) << "the second scene still holds";
    EXPECT_EQ(m_pService->m_ui32HoldingCount, 1u);
    pSecond->Stop(true);
    EXPECT_EQ(m_Game.m_ui32HoldMask, 0x5u);
    EXPECT_EQ(m_pService->m_ui32HoldingCount, 0u);
}

TEST_F(ScenePlayTest, TheInputFreezeIsUndoneOnlyWhenTheSceneSetIt) {
    // The scene remembers whether the freeze was its own. If the input was frozen before the play,
    // the stop has to leave it frozen, since somebody else is relying on it.
    for (bool bFrozenBefore : {false, true}) {
        Scene* pScene = AddScene({0, 0, Scene::kOptionFreezeInput});
        m_Game.m_bFrozen = bFrozenBefore;
        Play(pScene);
        EXPECT_TRUE(m_Game.m_bFrozen);
        pScene->Stop(true);
        EXPECT_EQ(m_Game.m_bFrozen, bFrozenBefore);
    }
}

TEST_F(ScenePlayTest, ASceneThatTakesTheCameraHoldsItAndGivesTheSectorCameraBackWhenItStops) {
    Scene* pScene = AddScene({});
    pScene->m_ui8TakesCamera = 1;
    pScene->m_fCameraBlendTime = 0.75f;
    Thing sectorCamera, target;
    m_Cameras.m_pSectorCamera = &sectorCamera;
    Play(pScene);
    ASSERT_EQ(m_Cameras.m_Holders, std::vector<CKObject*>{pScene});
    pScene->Stop(true);
    EXPECT_TRUE(m_Cameras.m_Holders.empty());
    EXPECT_EQ(m_Game.m_iCameraTargetApplied, 1);
    // The request is made only once the scene has given up its hold and no other holder is left,
    // and only if the sector camera is not already current.
    EXPECT_EQ(m_Cameras.m_Requests, std::vector<CKObject*>{&sectorCamera});
    ASSERT_EQ(m_Cameras.m_Switches.size(), 1u);
    EXPECT_FLOAT_EQ(m_Cameras.m_Switches[0].blendTime, 0.75f);
    EXPECT_TRUE(m_Cameras.m_Switches[0].immediate);

    // The sector camera already current, or another holder left: no request.
    m_Cameras.m_pCurrentCamera = &sectorCamera;
    Play(pScene);
    pScene->Stop(true);
    // The one request is still that of the first play; the list is not emptied between the three
    // runs.
    EXPECT_EQ(m_Cameras.m_Requests.size(), 1u);
    // With no current camera, the other holder is the only thing left that can prevent the
    // request.
    m_Cameras.m_pCurrentCamera = nullptr;
    m_Cameras.AddHolder(&target);
    Play(pScene);
    pScene->Stop(true);
    EXPECT_EQ(m_Cameras.m_Requests.size(), 1u);
    // A stopping scene takes only itself off the holders.
    EXPECT_EQ(m_Cameras.m_Holders, std::vector<CKObject*>{&target});
}

TEST_F(ScenePlayTest, ARespawnReEnablesScenesButKeepsThemPlayedALevelStartClearsBoth) {
    Scene* pScene = AddScene({0, Scene::kStateOnce | Scene::kStateDisabled | Scene::kStatePlayed});
    m_pService->SetClaimInProgress(true);
    // 1 is the respawn and 0 the level start. The respawn clears the disabled bit and the claim
    // but keeps the played bit, so a once scene stays refused until the level starts again.
    m_pService->Restart(1);
    EXPECT_EQ(pScene->m_ui16State & Scene::kStateDisabled, 0);
    EXPECT_NE(pScene->m_ui16State & Scene::kStatePlayed, 0);
    EXPECT_FALSE(m_pService->IsClaimInProgress());
    Play(pScene);
    EXPECT_FALSE(pScene->IsPlaying()) << "once, and played this level";
    m_pService->Restart(0);
    Play(pScene);
    EXPECT_TRUE(pScene->IsPlaying());
}

TEST_F(ScenePlayTest, CommandsOfKindFourDisableAndEnable) {
    Scene* pScene = AddScene({});
    // OnCommand reads its argument as two 32-bit integers, the kind first, so the order of these
    // members matters.
    struct Command {
        int32_t kind, value;
    };
    Command disable{4, 0}, enable{4, 1}, other{1, 0};
    EXPECT_EQ(pScene->OnCommand(&disable), 1);
    EXPECT_NE(pScene->m_ui16State & Scene::kStateDisabled, 0);
    // Another kind answers 0 for not handled and leaves the state alone, even with a value that
    // would mean disable under kind 4.
    EXPECT_EQ(pScene->OnCommand(&other), 0);
    EXPECT_NE(pScene->m_ui16State & Scene::kStateDisabled, 0);
    EXPECT_EQ(pScene->OnCommand(&enable), 1);
    EXPECT_EQ(pScene->m_ui16State & Scene::kStateDisabled, 0);
}

// A hook with a scene node and a shadow, standing for itself or for its owner.
class Actor : public CKHookRoot {
    K_DECLARE_CLASS_WITH(Actor, CKHookRoot, CKClassIdentity::Concrete(12, 2309, "CinematicTestActor"))
public:
    // Answers for the shadow class alone, which is how the scene finds the shadow to store in the
    // actor's data.
    CKObject* GetComponent(uint32_t a_ui32ClassId) override {
        return a_ui32ClassId == CKShadowCpnt::kClassId ? &m_Shadow : nullptr;
    }
    Thing m_Shadow;
};

TEST_F(ScenePlayTest, ActorsAndEntitiesAreSwitchedOnWhilePlayingAndPlacementsPutBack) {
    CNode node;
    Actor marked, unmarked, owned;
    Prop owner, prop;
    marked.m_pNode = &node;
    owned.m_pOwner = &owner;
    // Stop switches actors off without looking at how they were before, so this one ends disabled
    // although the scene never had to enable it.
    unmarked.m_ui32Flags = CKEntity::kEnabledBit;  // on before the scene: switched off at its end
    CKCinematicSceneData aData[3];
    aData[0].m_pActor = &marked;
    // The two options are separate: this actor is switched on at the start and also has its
    // placement saved, while the third one is only switched on.
    aData[0].m_ui8Options = CKCinematicSceneData::kOptionEnableAtStart | CKCinematicSceneData::kOptionKeepPlacement;
    aData[1].m_pActor = &unmarked;
    aData[2].m_pActor = &owned;
    aData[2].m_ui8Options = CKCinematicSceneData::kOptionEnableAtStart;
    CKCinematicSceneData* apData[3] = {&aData[0], &aData[1], &aData[2]};
    CKObject* apEntities[1] = {&prop};
    Scene* pScene = AddScene({});
    pScene->m_ppActors = apData;
    pScene->m_ui32ActorCount = 3;
    pScene->m_ppEntities = apEntities;
    pScene->m_ui32EntityCount = 1;

    // Set before Play, which is when the placement is saved.
    node.GetModellingMatrix()->m_Pos = CVector3{1.0f, 2.0f, 3.0f};
    Play(pScene);
    EXPECT_TRUE(marked.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_EQ(aData[0].m_pShadow, &marked.m_Shadow) << "looked up when switched on";
    EXPECT_TRUE(owner.m_ui32Flags & CKEntity::kEnabledBit) << "the owner stands for its hook";
    // The flag goes to the owner in place of the hook, whose own bit stays clear.
    EXPECT_FALSE(owned.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_TRUE(prop.m_ui32Flags & CKEntity::kEnabledBit);
    ASSERT_NE(aData[0].m_pSavedPlacement, nullptr);

    node.GetModellingMatrix()->m_Pos = CVector3{9.0f, 9.0f, 9.0f};  // moved by the blocs
    pScene->Stop(true);
    EXPECT_FALSE(marked.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_FALSE(unmarked.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_FALSE(owner.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_FALSE(prop.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_EQ(aData[0].m_pSavedPlacement, nullptr);
    EXPECT_FLOAT_EQ(node.GetModellingMatrix()->m_Pos.x, 1.0f) << "the placement is put back";
    EXPECT_FLOAT_EQ(node.GetModellingMatrix()->m_Pos.z, 3.0f);

    // The arrays are locals of this test while the scene stays with the fixture, so they are
    // detached, counts included, before they go out of scope.
    pScene->m_ppActors = nullptr;
    pScene->m_ui32ActorCount = 0;
    pScene->m_ppEntities = nullptr;
    pScene->m_ui32EntityCount = 0;
}

}  // namespace cinematictest
