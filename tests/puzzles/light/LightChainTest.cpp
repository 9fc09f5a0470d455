// A ray, a fixed mirror and a receptacle in a line: the light settles on the mirror, the
// mirror's ray lights the receptacle's stages and the receptacle fires; blocking the first
// beam takes the light back down the chain. Also which target a ray picks and how it moves
// from one to another.
#include <string>

#include "LightFixture.h"

using namespace lighttest;

namespace {

class LightChain : public LightFixture {
protected:
    // A ray along +x from (0, 1, 0), a mirror at (5, 1, 0) that turns the light to +z, and a
    // receptacle with four stages at (5, 1, 6) that wants the light for 2 s.
    void Build() {
        LoadComponent(2);
        m_pRay = Ray({0, 1, 0}, {1, 0, 0});
        m_Mirror = FixedMirror({5, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f);
        m_pReceptacle = Receptacle({5, 1, 6}, 4, 2.0f);
    }
    // A wall of ground across the first beam at x = 2.5 (a vertical square).
    void BlockFirstBeam() {
        testdata::GroundSpec spec;
        spec.mesh.vertices = {{2.5f, 0, -1}, {2.5f, 0, 1}, {2.5f, 2, 1}, {2.5f, 2, -1}};
        spec.mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
        ASSERT_NE(m_World.AddGround(spec), nullptr) << LastRecordError();
    }
    int LitStages() const {
        int n = 0;
        for (CNode* pStage : m_Stages) n += Shown(pStage);
        return n;
    }

    CKHkLightRay* m_pRay = nullptr;
    Mirror m_Mirror{};
    CKHkLightReceptacle* m_pReceptacle = nullptr;
};

}  // namespace

TEST_F(LightChain, TheLightSettlesOnTheMirrorThenLightsTheStagesAndActivatesTheReceptacle) {
    Build();
    CKHkFixedMirror* pMirror = m_Mirror.m_pMirror;
    CKHkLightRay* pOut = m_Mirror.m_apRays[0];
    Frame();
    EXPECT_EQ(m_pRay->m_pLitTarget, pMirror);
    EXPECT_EQ(pMirror->m_bLightArriving, 1);
    EXPECT_NEAR(m_pRay->m_vLightEnd.x, 5.0f, 1e-4f);
    EXPECT_FALSE(pOut->IsEmitting());

    // The mirror's delay: 0.5 s after the light arrived its own ray goes on.
    RunFor(0.5f - kStep);
    EXPECT_FALSE(pOut->IsEmitting());
    Frame();
    ASSERT_TRUE(pOut->IsEmitting());
    EXPECT_TRUE(pMirror->IsActivated());
    EXPECT_TRUE(pMirror->IsEmitting()) << "a mirror emits while its ray does";
    EXPECT_EQ(pMirror->m_pPrimaryIn, m_pRay);
    EXPECT_EQ(Fired(pMirror->m_OnActivated), 1);

    // In the same frame the mirror places its ray along the reflection, which reaches the receptacle.
    CVector3 origin{}, up{};
    ASSERT_TRUE(pOut->BeamOrigin(&origin, &up));
    EXPECT_NEAR(up.x, 0.0f, 1e-4f);
    EXPECT_NEAR(up.z, 1.0f, 1e-4f);
    EXPECT_EQ(pOut->m_pLitTarget, m_pReceptacle);
    const float fArrived = m_fNow;
    EXPECT_EQ(m_pReceptacle->m_bLightArriving, 1);
    EXPECT_EQ(m_pReceptacle->m_fLightStart, fArrived);

    // Four stages over 2 s: stage i shows i x 0.5 s after the light arrived, with its own tick.
    std::vector<float> shownAt(4, -1.0f), pitches(4, 0.0f);
    for (int f = 0; f < 64 && !m_pReceptacle->IsActivated(); ++f) {
        for (int i = 0; i < 4; ++i)
            if (shownAt[i] < 0 && Shown(m_Stages[i])) {
                shownAt[i] = m_fNow - fArrived;
                pitches[i] = m_pSounds->m_ppSounds[0]->m_fPitch;
            }
        EXPECT_EQ(Fired(m_pReceptacle->m_OnActivated), 0);
        Frame();
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("stage " + std::to_string(i));
        EXPECT_NEAR(shownAt[i], 0.5f * float(i), 1e-4f);
        EXPECT_NEAR(pitches[i], 1.0f + 0.1f * float(i), 1e-5f);
    }
    ASSERT_TRUE(m_pReceptacle->IsActivated());
    EXPECT_NEAR(m_fNow - fArrived, 2.0f, 1e-4f);
    EXPECT_EQ(Fired(m_pReceptacle->m_OnActivated), 1);
    EXPECT_EQ(m_pReceptacle->m_pLightingRay, pOut);
    Frame();
    EXPECT_TRUE(Shown(m_pReceptacle->m_pLitNode));
    EXPECT_EQ(LitStages(), 4);
    EXPECT_TRUE(m_pSounds->m_ppSounds[1]->IsPlaying()) << "the loop while activated";
}

TEST_F(LightChain, BlockingTheFirstBeamTakesTheLightBackDownTheChain) {
    Build();
    RunFor(3.0f);
    ASSERT_TRUE(m_pReceptacle->IsActivated());
    CKHkFixedMirror* pMirror = m_Mirror.m_pMirror;

    BlockFirstBeam();
    Frame();
    EXPECT_NEAR(m_pRay->m_vLightEnd.x, 2.5f, 1e-3f);
    EXPECT_EQ(m_pRay->m_pLitTarget, nullptr);
    EXPECT_FALSE(pMirror->IsActivated());
    EXPECT_FALSE(m_Mirror.m_apRays[0]->IsEmitting());
    EXPECT_EQ(m_Mirror.m_apRays[0]->m_pLitTarget, nullptr);
    EXPECT_EQ(Fired(pMirror->m_OnDeactivated), 1);
    EXPECT_FALSE(m_pReceptacle->IsActivated());
    EXPECT_EQ(m_pReceptacle->m_pLightingRay, nullptr);
    EXPECT_EQ(Fired(m_pReceptacle->m_OnDeactivated), 1);
    Frame();
    EXPECT_FALSE(Shown(m_pReceptacle->m_pLitNode));
    EXPECT_EQ(LitStages(), 0);
    EXPECT_FALSE(m_pSounds->m_ppSounds[1]->IsPlaying());
}

TEST_F(LightChain, LightLeavingBeforeTheDelayDarkensTheStagesAndFiresNothing) {
    Build();
    RunFor(0.5f + 1.25f);
    ASSERT_EQ(m_Mirror.m_apRays[0]->m_pLitTarget, m_pReceptacle);
    EXPECT_GE(LitStages(), 2);
    m_pRay->HandleMessage(CKHkLightBase::MSG_LIGHT_OFF, nullptr);
    Frame();
    EXPECT_EQ(LitStages(), 0);
    EXPECT_EQ(Fired(m_pReceptacle->m_OnActivated), 0);
    EXPECT_EQ(Fired(m_pReceptacle->m_OnDeactivated), 0);
    EXPECT_EQ(Fired(m_pRay->m_OnDeactivated), 1);
}

TEST_F(LightChain, AtEqualDistanceTheEarlierRegisteredTargetWins) {
    LoadComponent();
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    // Both hot spots 4 units away and within reach of the beam, one on each side of it.
    CKHkLightReceptacle* pFirst = Receptacle({4, 1, 0.2f}, 0, 1.0f);
    CKHkLightReceptacle* pSecond = Receptacle({4, 1, -0.2f}, 0, 1.0f);
    Frame();
    EXPECT_EQ(pRay->m_pLitTarget, pFirst);
    EXPECT_EQ(pSecond->m_bLightArriving, 0);
}

TEST_F(LightChain, TheBeamMovesFromOneTargetToAnotherInOneFrame) {
    LoadComponent();
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pNear = Receptacle({4, 1, 0}, 0, 0.5f);
    CKHkLightReceptacle* pFar = Receptacle({8, 1, 0}, 0, 0.5f);
    RunFor(1.0f);
    ASSERT_TRUE(pNear->IsActivated());
    ASSERT_FALSE(pFar->IsActivated());
    // The near target steps off the beam: in the same frame it loses the light and the far one receives it.
    Move(pNear->GetNode(), {4, 1, 3});
    Frame();
    EXPECT_FALSE(pNear->IsActivated());
    EXPECT_EQ(Fired(pNear->m_OnDeactivated), 1);
    EXPECT_EQ(pNear->m_bLightArriving, 0);
    EXPECT_EQ(pRay->m_pLitTarget, pFar);
    EXPECT_EQ(pFar->m_bLightArriving, 1);
    EXPECT_EQ(pFar->m_fLightStart, m_fNow);
}

TEST_F(LightChain, ATargetBehindAGroundIsNotFound) {
    LoadComponent();
    CKHkLightRay* pRay = Ray({0, 1, 0}, {1, 0, 0});
    CKHkLightReceptacle* pBehind = Receptacle({4, 1, 0}, 0, 0.5f);
    testdata::GroundSpec spec;
    spec.mesh.vertices = {{2, 0, -1}, {2, 0, 1}, {2, 2, 1}, {2, 2, -1}};
    spec.mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    ASSERT_NE(m_World.AddGround(spec), nullptr) << LastRecordError();
    Frame();
    EXPECT_EQ(pRay->m_pLitTarget, nullptr);
    EXPECT_EQ(pBehind->m_bLightArriving, 0);
    EXPECT_NEAR(pRay->m_vLightEnd.x, 2.0f, 1e-3f);
}

TEST_F(LightChain, TheBeamsFadeBetweenTheFreeBeamAndTheBeamOnATargetUnlessTheRayDrawsNone) {
    LoadComponent();
    for (uint8_t ui8Flags : {uint8_t(0), CKHkLightBase::kNoBeam}) {
        SCOPED_TRACE(int(ui8Flags));
        testdata::LightRaySpec spec;
        spec.base = Base(Node({0, 1, 10.0f * ui8Flags}, {1, 0, 0}), ui8Flags);
        CNode* pTargetBeam = Node({0, 0, 0});
        spec.targetBeam = Name(pTargetBeam);
        CKHkLightRay* pRay = Start<CKHkLightRay>(testdata::LightRayRecord(spec));
        pRay->SetOn(true);
        const bool bDrawn = ui8Flags == 0;
        RunFor(0.5f);
        EXPECT_FLOAT_EQ(pRay->m_fFreeBeamWeight, bDrawn ? 0.5f : 0.0f);
        EXPECT_EQ(pRay->m_fTargetBeamWeight, 0.0f);
        EXPECT_EQ(Shown(pRay->GetNode()), bDrawn);
        EXPECT_FALSE(Shown(pTargetBeam));
        // A target comes onto the beam: the target beam fades in as the free beam fades out.
        CKHkLightReceptacle* pGoal = Receptacle({6, 1, 10.0f * ui8Flags}, 0, 5.0f);
        RunFor(0.25f);
        EXPECT_EQ(pRay->m_pCandidate, pGoal);
        EXPECT_FLOAT_EQ(pRay->m_fFreeBeamWeight, bDrawn ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(pRay->m_fTargetBeamWeight, bDrawn ? 0.25f : 0.0f);
        EXPECT_EQ(Shown(pTargetBeam), bDrawn);
        // Switched off, both fade out and the shaft is given back.
        pRay->SetOn(false);
        RunFor(1.0f);
        EXPECT_EQ(pRay->m_fFreeBeamWeight, 0.0f);
        EXPECT_EQ(pRay->m_fTargetBeamWeight, 0.0f);
        EXPECT_FALSE(Shown(pRay->GetNode()));
        EXPECT_FALSE(Shown(pTargetBeam));
        pGoal->OnDeactivate();
    }
}
