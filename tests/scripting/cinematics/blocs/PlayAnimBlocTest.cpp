// The play-animation bloc on an animated actor: when each mode ends it, the animation it
// plays and advances, the actor kept on the ground, the shadow placed under it, and the
// records it reads, writes and refuses.
#include <gtest/gtest.h>

#include <limits>

#include "graphics/AnimatedNodeFixture.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "scripting/cinematics/blocs/ActorWorld.h"
#include "scripting/cinematics/blocs/CKPlayAnimCinematicBloc.h"
#include "writers/graphics/GraphicsRecords.h"

namespace actorbloctest {
// Each file's own names: the suite builds its files in batches.
namespace playanim {

using Bloc = CKPlayAnimCinematicBloc;
using testdata::PlayAnimBlocSpec;

// An actor on a 3-bone node that plays through its player (two key-frame sources under a
// blender), with a dictionary of two 1-second animations: "turn" then "slide".
class PlayAnimTest : public scenetest::AnimatedNodeFixture, protected ActorWorld {
protected:
    // The base fixture comes up first, then the world, then the node and the dictionary. The actor
    // record gets the dictionary last, once it is loaded, because blocs look their animation index
    // up through that record.
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        InstallWorld();
        m_pNode = MakePlayerNode();
        m_Actor.m_pNode = m_pNode;
        m_pDictionary = Make<CAnimationDictionary>();
        testdata::AnimationDictionarySpec dictionary;
        dictionary.columns = 2;
        // The order of the handles sets the indices the blocs use. With two entries, 2 is the
        // first index past the end.
        dictionary.handles = {CAnimationManager::MakeHandle(0, kTurn), CAnimationManager::MakeHandle(0, kSlide)};
        ASSERT_TRUE(Load(m_pDictionary, testdata::AnimationDictionaryRecord(dictionary)));
        m_pDictionary->AfterLoad(0);
        m_Record.m_pAnimations = m_pDictionary;
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the world goes before the fixture it was
        // installed on.
        RemoveWorld();
        AnimatedNodeFixture::TearDown();
    }

    // The records name one another: the node names the blender, the blender names its two sources,
    // and the sources name the node. So the four objects are made before the first record is
    // loaded.
    CAnimatedNode* MakePlayerNode() {
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        auto* pA = Make<CKAnmKeyFrameController>();
        auto* pB = Make<CKAnmKeyFrameController>();
        auto* pBlender = Make<CKBlenderController>();
        testdata::AnimatedNodeSpec spec;
        spec.node.flags = CAnimatedNode::MODE_PLAYER << CAnimatedNode::kModeShift;
        spec.skeleton = testdata::ChainSkeletonChunk(3);
        // One bit a bone: 7 is bits 0 to 2, the three bones of the chain.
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
        // AfterLoad runs from the bottom up: the two sources, then the blender over them, then the
        // node that holds the blender.
        pBlender->AfterLoad(0);
        pNode->AfterLoad(0);
        pNode->UpdateTransform(true);
        return pNode;
    }

    Bloc* MakeBloc(PlayAnimBlocSpec a_Spec) {
        Bloc* pBloc = Make<Bloc>();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A failed load
        // is therefore reported but the bloc is still returned.
        EXPECT_TRUE(LoadInto(pBloc, testdata::PlayAnimBlocRecord(a_Spec))) << LastRecordError();
        return pBloc;
    }
    // Mode 0, with no mode bit set, is the timed mode, which ends after spec.duration. The other
    // modes are bits that can be combined.
    static PlayAnimBlocSpec Spec(uint8_t a_ui8Mode, int32_t a_i32Animation = kSlide) {
        PlayAnimBlocSpec spec;
        spec.head = Head();
        spec.mode = a_ui8Mode;
        spec.animation = a_i32Animation;
        return spec;
    }
    float AnimationTime() const { return m_pNode->GetKeyFrameController()->m_fTime; }

    CAnimatedNode* m_pNode = nullptr;
    CAnimationDictionary* m_pDictionary = nullptr;
};

TEST_F(PlayAnimTest, TimedModeEndsOnTheFirstUpdateAtOrAfterItsDuration) {
    struct Case {
        float step;
        int updates;  // the update that finishes it, counted from the first
    };
    // The first update is at 10; 2 seconds later is 12.
    const Case cases[] = {{0.5f, 5}, {0.3f, 8}, {2.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        PlayAnimBlocSpec spec = Spec(0);
        spec.duration = 2.0f;
        Bloc* pBloc = MakeBloc(spec);
        pBloc->Start();
        ASSERT_TRUE(pBloc->IsActive());
        EXPECT_EQ(m_pNode->GetAnimation(), m_pDictionary->GetAnimation(uint32_t(kSlide)));
        // Step moves the clock on before it updates the bloc, so starting one step early puts the
        // first update at 10. The bloc takes its start time from that update, not from Start().
        m_fNow = 10.0f - c.step;
        for (int i = 1; i < c.updates; ++i) {
            Step(pBloc, c.step);
            ASSERT_TRUE(pBloc->IsActive()) << "update " << i;
        }
        EXPECT_FLOAT_EQ(pBloc->m_fStartTime, 10.0f);
        // The controller's time is not wrapped at the animation's length: four frames of 0.5 s
        // read 2.0 on a 1-second animation.
        EXPECT_NEAR(AnimationTime(), c.step * float(c.updates - 1), 1e-4f) << "advanced by every frame until then";
        Step(pBloc, c.step);
        EXPECT_TRUE(Finished(pBloc));
        // The start time goes back to kNotStarted, so a later start times itself afresh.
        EXPECT_FLOAT_EQ(pBloc->m_fStartTime, Bloc::kNotStarted);
        // The scene is shared by the cases, so the next bloc must find its active list empty.
        m_Scene.m_pActiveList = nullptr;
    }
}

TEST_F(PlayAnimTest, ALoopNeverEndsByItselfButTheStopMessageEndsIt) {
    Bloc* pBloc = MakeBloc(Spec(Bloc::kModeLoop));
    pBloc->Start();
    for (int i = 0; i < 50; ++i) Step(pBloc, 0.1f);
    EXPECT_TRUE(pBloc->IsActive());
    EXPECT_NEAR(AnimationTime(), 5.0f, 1e-3f) << "five times round a 1-second animation";
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 0);
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_FLOAT_EQ(pBloc->m_fStartTime, Bloc::kNotStarted);
}

TEST_F(PlayAnimTest, ToTheEndModeFinishesWithinTheFrameTheAnimationEnds) {
    // The loop bit is set as well, to show that the to-the-end bit wins: the bloc ends where a
    // plain loop would go on.
    Bloc* pBloc = MakeBloc(Spec(Bloc::kModeToEnd | Bloc::kModeLoop));
    pBloc->Start();
    // 0.3 s a frame: 0, 0.3, 0.6 go on; at 0.9 the next step passes the end.
    for (int i = 0; i < 3; ++i) {
        Step(pBloc, 0.3f);
        ASSERT_TRUE(pBloc->IsActive()) << i;
    }
    Step(pBloc, 0.3f);
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_NEAR(AnimationTime(), 0.9f, 1e-4f) << "not advanced in the frame it ends";
}

TEST_F(PlayAnimTest, ASegmentEndingPastTheAnimationFinishesWhenTheAnimationEnds) {
    PlayAnimBlocSpec spec = Spec(Bloc::kModeSegment);
    spec.startOffset = 0.25f;
    // The animation lasts 1 s, so Start() has to bring this end down from 5 to 1, or the segment
    // would wait for a time beyond the animation.
    spec.endTime = 5.0f;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_FLOAT_EQ(pBloc->m_fEndTime, 1.0f) << "lowered to the animation's length";
    EXPECT_FLOAT_EQ(AnimationTime(), 0.25f) << "played from the offset";
    // From the offset of 0.25 these two steps reach 0.5 and 0.75. The third would land on 1.0
    // exactly, and reaching the end is enough to finish. Quarters are exact in a float, so the
    // comparison does not hang on rounding.
    Step(pBloc, 0.25f);
    Step(pBloc, 0.25f);
    EXPECT_TRUE(pBloc->IsActive());
    Step(pBloc, 0.25f);
    EXPECT_TRUE(Finished(pBloc)) << "0.75 + 0.25 reaches the end";
}

TEST_F(PlayAnimTest, ASegmentFinishesWhenTheAnimationTimeReachesItsEnd) {
    PlayAnimBlocSpec spec = Spec(Bloc::kModeSegment);
    spec.endTime = 0.5f;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    int iUpdates = 0;
    // The bloc is stepped before the node is evaluated, so it sees the local time left by the
    // round before. The cap of 20 stops the loop if the segment never ends.
    while (pBloc->IsActive() && iUpdates < 20) {
        Step(pBloc, 0.2f);
        ++iUpdates;
        Frame(m_pNode, 0.0f);  // the scene evaluates the node's local time
    }
    // Local time 0, 0.2, 0.4 go on; 0.6 is past 0.5.
    EXPECT_EQ(iUpdates, 4);
    EXPECT_TRUE(Finished(pBloc));
}

TEST_F(PlayAnimTest, ABlendTimeCrossFadesAndNoneCuts) {
    PlayAnimBlocSpec spec = Spec(0);
    spec.duration = 5.0f;
    spec.head.blendTime = 0.4f;
    Bloc* pBloc = MakeBloc(spec);
    // A fade needs something to fade from, so "turn" is put on first, with no blend. The current
    // source is noted before Start(), which switches to the other one.
    m_pNode->SetAnimation(m_pDictionary->GetAnimation(uint32_t(kTurn)), 0.0f);
    const uint32_t ui32Source = m_pNode->GetPlayer().m_ui32Current;
    pBloc->Start();
    // The new animation goes to the other source, which fades in over the blend time.
    EXPECT_EQ(m_pNode->GetAnimation(), m_pDictionary->GetAnimation(uint32_t(kSlide)));
    EXPECT_NE(m_pNode->GetPlayer().m_ui32Current, ui32Source);
    EXPECT_FLOAT_EQ(m_pNode->GetPlayer().m_fFadeTime, 0.4f);
    // Stopped so that only the next bloc drives the node they share.
    pBloc->Stop();

    spec.head.blendTime = 0.0f;
    Bloc* pCut = MakeBloc(spec);
    // The fade above changed the current source, so "turn" is set again and the source read again
    // before the cut is tried.
    m_pNode->SetAnimation(m_pDictionary->GetAnimation(uint32_t(kTurn)), 0.0f);
    const uint32_t ui32CutSource = m_pNode->GetPlayer().m_ui32Current;
    pCut->Start();
    EXPECT_EQ(m_pNode->GetAnimation(), m_pDictionary->GetAnimation(uint32_t(kSlide)));
    EXPECT_EQ(m_pNode->GetPlayer().m_ui32Current, ui32CutSource) << "a cut stays on its source";
    EXPECT_EQ(m_pNode->GetPlayer().m_ui32Mode, CAnimationCrossFade::kIdle);
}

TEST_F(PlayAnimTest, WithoutAnimationOrActorItFinishesAtOnceAndPropagates) {
    struct Case {
        const char* what;
        int32_t animation;
        bool record;
    };
    const Case cases[] = {{"no animation", -1, true}, {"no actor record", kSlide, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The successor is never loaded, so it has no animation of its own and may finish in the
        // same call that starts it. That is why the check below accepts either active or finished.
        auto* pNext = Make<Bloc>();
        pNext->m_pScene = &m_Scene;
        pNext->m_ui32Flags = CKCinematicNode::kFlagUpdated;
        PlayAnimBlocSpec spec = Spec(Bloc::kModeLoop, c.animation);
        if (!c.record) spec.head.actor = testdata::kNoRef;
        // The successors are a range in the scene's link table: from entry 0, one entry, which is
        // pNext.
        spec.head.firstStart = 0;
        spec.head.successorCount = 1;
        Bloc* pBloc = MakeBloc(spec);
        CKCinematicNode* apLinks[] = {pNext};
        m_Scene.m_ppLinks = apLinks;
        m_Scene.m_ui32LinkCount = 1;
        pBloc->Start();
        EXPECT_TRUE(Finished(pBloc));
        EXPECT_TRUE(pNext->IsActive() || Finished(pNext)) << "its successor was started";
        // apLinks lives only for this round of the loop, so the scene must let go of it before the
        // round ends.
        m_Scene.m_ppLinks = nullptr;
        m_Scene.m_ui32LinkCount = 0;
        m_Scene.m_pActiveList = nullptr;
    }
}

TEST_F(PlayAnimTest, KeepOnTheGroundPutsTheActorOnAFixedGroundOnly) {
    // The actor starts 0.2 above the ground at 0.1. A snap changes only its height; x and z stay
    // at 1 and 2.
    m_pNode->GetModellingMatrix()->m_Pos = {1.0f, 0.3f, 2.0f};
    m_Ground.m_fHeight = 0.1f;
    Bloc* pBloc = MakeBloc(Spec(Bloc::kModeLoop | Bloc::kModeKeepOnGround));
    pBloc->Start();
    Step(pBloc, 0.1f);
    ExpectNear(ActorPosition(), {1.0f, 0.1f, 2.0f}, "on the ground");
    ExpectNear(pBloc->m_ActorPosition, {1.0f, 0.1f, 2.0f}, "its position");
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(m_Ground.m_Queries.empty());
    // A reference into the query list, so it is read before the next Step can add to that list.
    const CKCollisionFilter& filter = m_Ground.m_Queries.back().filter;
    EXPECT_FLOAT_EQ(filter.m_fSnapTolerance, 0.5f);
    EXPECT_FLOAT_EQ(filter.m_fClimbTolerance, 1.2f);
    EXPECT_EQ(filter.m_ui32IncludeMask, 1u);
    EXPECT_EQ(filter.m_ui32ExcludeMask, 8u);

    // A moving ground carries the actor itself.
    m_pNode->GetModellingMatrix()->m_Pos = {1.0f, 0.3f, 2.0f};
    // The node was just put back at 0.3, so a snap would show as 0.1.
    m_Ground.m_Object.m_bDynamic = true;
    Step(pBloc, 0.1f);
    ExpectNear(ActorPosition(), {1.0f, 0.3f, 2.0f}, "left on the moving ground");

    // Without the bit the ground is not asked.
    Bloc* pFree = MakeBloc(Spec(Bloc::kModeLoop));
    pFree->Start();
    // Counted after Start() so that only queries made by the step can change it. The ground is
    // still a moving one here and would leave the actor at 0.3 anyway, so the count is what shows
    // that it was not asked.
    const size_t uQueries = m_Ground.Points().size();
    Step(pFree, 0.1f);
    EXPECT_EQ(m_Ground.Points().size(), uQueries);
    ExpectNear(pFree->m_ActorPosition, {1.0f, 0.3f, 2.0f}, "where the node is");
}

TEST_F(PlayAnimTest, TheShadowFollowsTheActorOrTheGround) {
    // The service has to be up before a caster can be registered with it, and the bloc then finds
    // the shadow through the actor record's m_pShadow.
    auto* pShadows = scenetest::Create<CKSrvShadow>();
    ASSERT_NE(pShadows, nullptr);
    pShadows->Init();
    testdata::ShadowServiceSpec service;
    service.shadowNode = Add(Make<CNode>());
    ASSERT_TRUE(Load(pShadows, testdata::ShadowServiceRecord(service))) << LastRecordError();
    CKShadowCpnt component;
    ASSERT_TRUE(Load(&component, testdata::ShadowComponentRecord({})));
    CKShadowCaster caster;
    pShadows->AddCaster(&component, m_pNode, &caster);
    ASSERT_EQ(caster.m_ui8Registered, 1);
    m_Record.m_pShadow = &component;
    m_pNode->GetModellingMatrix()->m_Pos = {1.0f, 0.3f, 2.0f};

    Bloc* pFree = MakeBloc(Spec(Bloc::kModeLoop));
    pFree->Start();
    Step(pFree, 0.1f);
    ExpectNear(caster.m_Position, {1.0f, 0.3f, 2.0f}, "at the actor");
    ExpectNear(caster.m_Normal, {0.0f, 1.0f, 0.0f}, "upright");
    EXPECT_FLOAT_EQ(caster.m_fHeight, 0.2f);
    // Both blocs would place the same caster, so the first is stopped before the grounded one
    // starts.
    pFree->Stop();

    m_Ground.m_fHeight = 0.1f;
    // A tilted normal of length 1 (0.64 + 0.36), so it cannot be mistaken for the upright one used
    // without a ground.
    m_Ground.m_Normal = {0.0f, 0.8f, 0.6f};
    m_Ground.m_Object.m_ui8Flags = CKGroundObject::kFlagNoShadow;
    Bloc* pGrounded = MakeBloc(Spec(Bloc::kModeLoop | Bloc::kModeKeepOnGround));
    pGrounded->Start();
    Step(pGrounded, 0.1f);
    ExpectNear(caster.m_Position, {1.0f, 0.1f, 2.0f}, "on the ground");
    ExpectNear(caster.m_Normal, {0.0f, 0.8f, 0.6f}, "the ground's normal");
    EXPECT_NEAR(caster.m_fHeight, 0.2f, 1e-5f) << "the contact's height value";
    EXPECT_TRUE(caster.m_ui8Flags & CKShadowCaster::kFlagHidden) << "a ground without shadows";
    // The hidden flag follows the ground at each step: once the ground takes shadows again, the
    // next step clears it.
    m_Ground.m_Object.m_ui8Flags = 0;
    Step(pGrounded, 0.1f);
    EXPECT_FALSE(caster.m_ui8Flags & CKShadowCaster::kFlagHidden);
    // No ground: the shadow stays where it was.
    m_Ground.SetGround(false);
    // The actor is moved well away, so a shadow that still followed it would show up at 5, 5.
    m_pNode->GetModellingMatrix()->m_Pos = {5.0f, 0.3f, 5.0f};
    Step(pGrounded, 0.1f);
    ExpectNear(caster.m_Position, {1.0f, 0.1f, 2.0f}, "not moved without ground");

    // The caster and the component are locals, so the caster is taken out of the service while
    // both still exist, and before the service shuts down.
    pShadows->RemoveCaster(&caster, &component);
    pShadows->Shutdown();
    pShadows->Release();
    DestroyObject(pShadows);
}

// ---------------------------------------------------------------- records

TEST_F(PlayAnimTest, SavesWhatItLoads) {
    // The times below all differ from one another, so two fields swapped in loading would fail a
    // check.
    PlayAnimBlocSpec spec = Spec(Bloc::kModeSegment | Bloc::kModeKeepOnGround, kTurn);
    spec.duration = 1.5f;
    spec.startTime = 3.0f;
    spec.startOffset = 0.2f;
    spec.endTime = 0.7f;
    spec.head.blendTime = 0.25f;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::PlayAnimBlocRecord(spec));
    Bloc* pBloc = Make<Bloc>();
    ASSERT_TRUE(scenetest::LoadRecord(pBloc, bytes, &m_Refs)) << LastRecordError();
    EXPECT_EQ(pBloc->m_pActor, &m_Record);
    EXPECT_FLOAT_EQ(pBloc->m_fDuration, 1.5f);
    EXPECT_EQ(pBloc->m_i32Animation, kTurn);
    EXPECT_EQ(pBloc->GetAnimation(0), kTurn);
    EXPECT_FLOAT_EQ(pBloc->m_fStartTime, 3.0f);
    EXPECT_EQ(pBloc->m_ui8Mode, spec.mode);
    EXPECT_FLOAT_EQ(pBloc->m_fStartOffset, 0.2f);
    EXPECT_FLOAT_EQ(pBloc->m_fEndTime, 0.7f);
    EXPECT_EQ(pBloc->m_GroundContact.m_i32State, CKGroundContact::STATE_NO_GROUND);
    // Compared before the bloc is ever started, since a run changes fields that are saved, such as
    // the start time.
    EXPECT_EQ(Saved(pBloc), bytes);
    EXPECT_TRUE(pBloc->IsExclusive());
    EXPECT_TRUE(pBloc->RequiresEnabledActor());
    EXPECT_EQ(pBloc->GetAnimationCount(), 1u);
}

TEST_F(PlayAnimTest, RefusesBadRecordsAndKeepsWhatItHad) {
    struct Case {
        const char* what;
        PlayAnimBlocSpec spec;
        bool cut;
        const char* fault;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The spec is taken by value, so each case changes its own copy of the good one and differs
    // from it in one field only.
    auto with = [](PlayAnimBlocSpec s, auto change) {
        change(s);
        return s;
    };
    const PlayAnimBlocSpec good = Spec(0, kTurn);
    const Case cases[] = {
        {"cut short", good, true, "ends early"},
        {"animation past the dictionary", with(good, [](auto& s) { s.animation = 2; }), false, "animation 2"},
        {"animation below -1", with(good, [](auto& s) { s.animation = -2; }), false, "animation -2"},
        {"duration not a number", with(good, [&](auto& s) { s.duration = kNaN; }), false, "not a number"},
        {"end not a number", with(good, [&](auto& s) { s.endTime = kNaN; }), false, "not a number"},
        {"actor of another class", with(good, [](auto& s) { s.head.actor = kSceneRef; }), false, "no actor record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bloc for each case, so the values checked below are those it was constructed with.
        Bloc bloc;
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::PlayAnimBlocRecord(c.spec));
        // One byte less is enough for the record to count as cut short.
        if (c.cut) bytes.pop_back();
        // The head's faults name the bloc record; the bloc's own, this bloc.
        const bool bHead = c.spec.head.actor == kSceneRef;
        ExpectRefused(&bloc, bytes, bHead ? "cinematic bloc" : "play-animation cinematic bloc", c.fault);
        // Nothing of a refused record may stay behind, not even its good parts: in the "animation
        // 2" case the actor is valid, yet m_pActor must still be null.
        EXPECT_EQ(bloc.m_pActor, nullptr);
        EXPECT_EQ(bloc.m_i32Animation, -1);
        EXPECT_FLOAT_EQ(bloc.m_fDuration, 0.0f);
    }
}

TEST_F(PlayAnimTest, AnAnimationPastTheDictionaryLoadedLaterIsReportedAndNotPlayed) {
    // The actor record's dictionary is not loaded when the bloc is: the index is taken,
    // then checked once everything is loaded.
    m_Record.m_pAnimations = nullptr;
    Bloc* pBloc = MakeBloc(Spec(Bloc::kModeLoop, 5));
    ASSERT_EQ(pBloc->m_i32Animation, 5);
    m_Record.m_pAnimations = m_pDictionary;
    // Cleared so that the text read below can only come from AfterLoad.
    ClearLastRecordError();
    pBloc->AfterLoad(0);
    const std::string text = LastRecordError();
    EXPECT_NE(text.find("play-animation cinematic bloc"), std::string::npos) << text;
    EXPECT_NE(text.find("animation 5"), std::string::npos) << text;
    // Index 5 is past a dictionary of two, so it falls back to -1, the value for no animation.
    // Start() then finishes at once, even though a loop does not end by itself.
    EXPECT_EQ(pBloc->m_i32Animation, -1);
    pBloc->Start();
    EXPECT_TRUE(Finished(pBloc)) << "nothing to play";

    // An index the dictionary has stays.
    Bloc* pGood = MakeBloc(Spec(Bloc::kModeLoop, kSlide));
    // The report about index 5 is still held, so it is cleared before checking that a good index
    // reports nothing.
    ClearLastRecordError();
    pGood->AfterLoad(0);
    EXPECT_STREQ(LastRecordError(), "");
    EXPECT_EQ(pGood->m_i32Animation, kSlide);
}

}  // namespace playanim
}  // namespace actorbloctest
