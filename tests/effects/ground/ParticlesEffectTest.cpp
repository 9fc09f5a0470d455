// The particles-effect node as scripts play it through its data: a timed or burst play
// borrowed from the effect service and ending by itself, an endless play held by the data
// until its stop message or the next play, placed at a marker beacon or hung under an
// object, and its particle node back in the common sector scene when it ends.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/ground/CKParticlesEffectNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "GroundFixture.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGBranch.h"
#include "support/core/MapResolver.h"
#include "writers/effects/FxServiceRecords.h"

namespace groundtest {
namespace {

// Runs two effect nodes, each wrapping one particle node, through an effect service whose pool is
// loaded from a test record. Tests send messages to the shared data with Send, which makes it
// borrow and start a node, then advance the service with Frame to let timed plays run out. Plays
// can also be borrowed directly and started by hand. The common sector scene has to be set before
// a play ends, because ended particles are hung back under it.
class ParticlesEffectTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        CKYellowPages::SetCommonSectorScene(&m_Scene);
        particlestest::EmitterSetup setup;
        setup.life = 1.0f;
        for (int i = 0; i < 2; ++i) {
            m_apParticles[i] = MakeNode(setup, 0);
            // Frozen beforehand, so a test that finds the particles unfrozen knows the play did
            // it.
            m_apParticles[i]->SetFrozen(true);
            m_aNodes[i].m_pParticles = m_apParticles[i];
            m_aNodes[i].AfterLoad(0);
            // The ids 10 and 11 are the ones the service record lists for this class; the resolver
            // turns them into these two nodes while the record loads.
            m_Resolver.m_Objects[10 + i] = &m_aNodes[i];
        }
        // Only the first node's particles get a variation, so a burst on it lasts 1 + 0.5 = 1.5
        // seconds.
        m_apParticles[0]->GetStandard()->m_fParticleLifeVar = 0.5f;
        testdata::FxServiceSpec spec;
        spec.classes = {{int32_t(CKParticlesEffectNodeFx::kClassId), {{0, {10, 11}}}}};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, testdata::RecordData(testdata::FxServiceRecord(spec)), &m_Resolver));
        m_Service.AfterLoad(0);
        m_Data.AfterLoad(0);
        // A beacon a quarter turn about y, at (4, 0.5, -3).
        m_Beacon.m_afFirst[0] = 4.0f, m_Beacon.m_afFirst[1] = 0.5f, m_Beacon.m_afFirst[2] = -3.0f;
        // A unit quaternion holds the sine and cosine of half the angle: 0.7071 for both means 45
        // degrees, hence a turn of 90.
        m_Beacon.m_afSecond[0] = 0.0f, m_Beacon.m_afSecond[1] = 0.70710678f, m_Beacon.m_afSecond[2] = 0.0f,
        m_Beacon.m_afSecond[3] = 0.70710678f;
    }
    // Plays are ended before their nodes are released, since some tests finish with one still
    // running. The particle nodes then leave their parents while m_Scene still exists.
    void TearDown() override {
        for (CKParticlesEffectNodeFx& node : m_aNodes) {
            if (!node.IsIdle()) node.End();
            node.Release();
        }
        for (CParticlesNodeFx* pParticles : m_apParticles)
            if (pParticles->m_pParent) pParticles->m_pParent->RemoveChild(pParticles);
        m_Data.Release();
        m_Service.Release();
        // The registered pointer is global and would otherwise outlive m_Scene, which goes away
        // with the fixture.
        CKYellowPages::SetCommonSectorScene(nullptr);
        GroundFixture::TearDown();
    }
    // The object travels as a script's action sends it.
    int Send(uint16_t a_ui16Message, CKObject* a_pObject) {
        CKObjectParam param(a_pObject);
        return m_Data.HandleMessage(a_ui16Message, &param);
    }
    // Hides the base fixture's Frame, hence the qualified call. Only the service is updated; the
    // emitters are not stepped, so no particle is ever born here.
    void Frame(float a_fDelta) { m_Service.Update(GroundFixture::Frame(a_fDelta)); }

    CSGBranch m_Scene;
    testdata::MapResolver m_Resolver;
    CKSrvFx m_Service;
    CKParticlesEffectNodeFx m_aNodes[2];
    CParticlesNodeFx* m_apParticles[2] = {};
    CKParticlesEffectFxData m_Data;
    CKMarkerBeacon m_Beacon;
};

TEST_F(ParticlesEffectTest, ATimedPlayEmitsAtTheBeaconUnheldAndEndsAfterItsDuration) {
    m_Data.m_ui8DataFlags = CKParticlesEffectFxData::kTimed;
    m_Data.m_fDuration = 0.5f;
    EXPECT_EQ(Send(CKFxData::kMsgPlay, &m_Beacon), 0);
    CKParticlesEffectNodeFx& node = m_aNodes[0];
    EXPECT_FALSE(node.IsIdle());
    EXPECT_FALSE(node.IsOwned()) << "played through the service, not held";
    EXPECT_EQ(m_Data.GetHeldNode(), nullptr);
    CParticlesNodeFx* pParticles = m_apParticles[0];
    EXPECT_FALSE(pParticles->IsFrozen());
    EXPECT_TRUE(pParticles->m_ui32Flags & CParticlesNodeFx::kEmitting);
    EXPECT_FALSE(pParticles->m_ui32Flags & CParticlesNodeFx::kBurst);
    const CMatrix* pPlace = pParticles->GetModellingMatrix();
    EXPECT_FLOAT_EQ(pPlace->m_Pos.x, 4.0f);
    EXPECT_FLOAT_EQ(pPlace->m_Pos.z, -3.0f);
    // The absolute value accepts a turn in either direction; only the quarter angle matters.
    EXPECT_NEAR(std::fabs(pPlace->m_Right.z), 1.0f, 1e-5f) << "turned a quarter about y";
    EXPECT_NEAR(pPlace->m_Up.y, 1.0f, 1e-5f);
    Frame(0.25f);
    EXPECT_FALSE(node.IsIdle());
    // 0.25 + 0.3 = 0.55 seconds, just past the duration of 0.5.
    Frame(0.3f);
    EXPECT_TRUE(node.IsFree());
    EXPECT_EQ(node.GetFxData(), nullptr);
    EXPECT_FALSE(pParticles->m_ui32Flags & CParticlesNodeFx::kEmitting);
    EXPECT_EQ(pParticles->m_pParent, &m_Scene) << "back in the common sector scene";
    EXPECT_TRUE(pParticles->IsFrozen()) << "no particle lives";
    // The beacon's x of 4 is gone: ending also resets the particles' own matrix, so the next play
    // does not inherit the old place.
    EXPECT_FLOAT_EQ(pParticles->GetModellingMatrix()->m_Pos.x, 0.0f);
}

TEST_F(ParticlesEffectTest, ABurstEndsAfterTheParticlesLifeWhateverItsDuration) {
    m_Data.m_ui8DataFlags = CKParticlesEffectFxData::kBurst | CKParticlesEffectFxData::kTimed;
    // Far longer than the burst, so an end near 1.5 seconds can only come from the particles'
    // life.
    m_Data.m_fDuration = 10.0f;
    Send(CKFxData::kMsgPlay, &m_Beacon);
    EXPECT_TRUE(m_apParticles[0]->m_ui32Flags & CParticlesNodeFx::kBurst);
    EXPECT_FLOAT_EQ(m_aNodes[0].m_fTimeLeft, 1.5f) << "life 1 and its variation 0.5";
    // Leaves 0.1 of the 1.5 seconds, which the next frame of 0.2 uses up.
    Frame(1.4f);
    EXPECT_FALSE(m_aNodes[0].IsIdle());
    Frame(0.2f);
    EXPECT_TRUE(m_aNodes[0].IsIdle());
}

TEST_F(ParticlesEffectTest, AnEndlessPlayIsHeldUntilTheStopMessageAndANewPlayStopsTheOldFirst) {
    Send(CKFxData::kMsgPlay, &m_Beacon);
    ASSERT_EQ(m_Data.GetHeldNode(), static_cast<CKFxNodeInterface*>(&m_aNodes[0]));
    EXPECT_TRUE(m_aNodes[0].IsOwnedBy(&m_Data)) << "reserved by its data";
    // Ten seconds in all, with neither the timed nor the burst flag set.
    for (int i = 0; i < 20; ++i) Frame(0.5f);
    EXPECT_FALSE(m_aNodes[0].IsIdle()) << "it never ends by itself";
    // The next play stops the held node first, so the same node is borrowed again.
    m_Beacon.m_afFirst[0] = -6.0f;
    Send(CKFxData::kMsgPlay, &m_Beacon);
    EXPECT_EQ(m_Data.GetHeldNode(), static_cast<CKFxNodeInterface*>(&m_aNodes[0]));
    // Had the new node been borrowed before the old one was stopped, this second node would be in
    // use.
    EXPECT_TRUE(m_aNodes[1].IsFree());
    EXPECT_FLOAT_EQ(m_apParticles[0]->GetModellingMatrix()->m_Pos.x, -6.0f);
    EXPECT_EQ(Send(CKParticlesEffectFxData::kMsgStop, nullptr), 0);
    EXPECT_TRUE(m_aNodes[0].IsFree());
    EXPECT_EQ(m_Data.GetHeldNode(), nullptr);
    // Stopping with nothing held does nothing.
    EXPECT_EQ(Send(CKParticlesEffectFxData::kMsgStop, nullptr), 0);
    EXPECT_TRUE(m_aNodes[0].IsFree());
}

TEST_F(ParticlesEffectTest, APlayOnAnObjectHangsTheParticlesUnderItUntilTheyEnd) {
    CNode* pTarget = MakeDrawnNode();
    m_Data.m_ui8DataFlags = CKParticlesEffectFxData::kHangUnderTarget;
    EXPECT_EQ(Send(CKParticlesEffectFxData::kMsgPlayOn, pTarget), 0);
    EXPECT_EQ(m_Data.m_pTarget, pTarget);
    EXPECT_EQ(m_apParticles[0]->m_pParent, pTarget);
    EXPECT_EQ(m_aNodes[0].m_pParent, pTarget);
    Send(CKParticlesEffectFxData::kMsgStop, nullptr);
    // Only the particle node returns to the scene; the effect node keeps its link to the target.
    EXPECT_EQ(m_apParticles[0]->m_pParent, &m_Scene);
    EXPECT_EQ(m_aNodes[0].m_pParent, pTarget) << "kept until the next start";
}

TEST_F(ParticlesEffectTest, ABorrowerPlacesThePlayOrHangsItUnderANode) {
    // At a point: the node that plays it starts there, unturned.
    const CVector3 at{3.0f, 1.5f, -2.0f};
    m_Data.SetPlayPosition(&at);
    // The test itself is the owner key, so the later Stop has to be given the same pointer.
    // Borrowing alone does not begin the play; Start does.
    CKFxNodeInterface* pNode = BorrowFxNode(&m_Data, this, true);
    ASSERT_EQ(pNode, &m_aNodes[0]);
    pNode->Start();
    const CMatrix* pMatrix = m_apParticles[0]->GetModellingMatrix();
    // Compared exactly, since the point should arrive unchanged by any arithmetic.
    EXPECT_EQ(pMatrix->m_Pos.x, at.x);
    EXPECT_EQ(pMatrix->m_Pos.y, at.y);
    EXPECT_EQ(pMatrix->m_Pos.z, at.z);
    EXPECT_EQ(pMatrix->m_Right.x, 1.0f);
    // Gives the node back, so the second borrow gets the first node again, as the parent check
    // below expects.
    pNode->Stop(this);
    // On a node: it hangs under it.
    CNode* pTarget = MakeDrawnNode();
    m_Data.m_ui8DataFlags = CKParticlesEffectFxData::kHangUnderTarget;
    m_Data.SetPlayTarget(pTarget);
    pNode = BorrowFxNode(&m_Data, this, true);
    ASSERT_NE(pNode, nullptr);
    pNode->Start();
    EXPECT_EQ(m_aNodes[0].m_pParent, pTarget);
    pNode->Stop(this);
}

TEST_F(ParticlesEffectTest, ItTakesItsThreeMessagesAndPlaysNothingWithoutAParameter) {
    EXPECT_EQ(Send(CKFxData::kMsgPlay, nullptr), 0);
    // The message is still taken and returns 0, but an object of another class gives no place to
    // play at.
    EXPECT_EQ(Send(CKFxData::kMsgPlay, &m_Scene), 0) << "no beacon";
    EXPECT_EQ(Send(CKParticlesEffectFxData::kMsgPlayOn, nullptr), 0);
    EXPECT_TRUE(m_aNodes[0].IsFree());
    EXPECT_TRUE(m_aNodes[1].IsFree());
    int32_t i32Parameter = 0;
    // Two ids outside the play, play-on and stop messages: the data answers 1 for them instead of
    // 0.
    for (uint16_t ui16Message : {uint16_t(0x1B03), uint16_t(0x093F)})
        EXPECT_EQ(m_Data.HandleMessage(ui16Message, &i32Parameter), 1) << std::hex << ui16Message;
    // A raw object pointer is no scripted parameter: nothing is read from it.
    EXPECT_EQ(m_Data.HandleMessage(CKFxData::kMsgPlay, &m_Beacon), 0);
    EXPECT_TRUE(m_aNodes[0].IsFree());
}

TEST_F(ParticlesEffectTest, AfterAnEndEveryPlayFollowsItsDatasPlacement) {
    m_Data.m_ui8DataFlags = CKParticlesEffectFxData::kTimed;
    m_Data.m_fDuration = 10.0f;
    Send(CKFxData::kMsgPlay, &m_Beacon);
    m_aNodes[0].Stop(nullptr);  // not its owner: nothing
    EXPECT_FALSE(m_aNodes[0].IsIdle());
    // End takes no owner key, so it works on this unheld play where Stop did not.
    m_aNodes[0].End();
    EXPECT_TRUE(m_aNodes[0].m_bFollowPlacement);
    Send(CKFxData::kMsgPlay, &m_Beacon);
    // A later play of the data moves the node that plays it.
    m_Beacon.m_afFirst[0] = 9.0f;
    Send(CKFxData::kMsgPlay, &m_Beacon);
    Frame(0.1f);
    // Read from the first node, whose ten-second play began at x = 4: one update after the data's
    // later play it stands at 9.
    EXPECT_FLOAT_EQ(m_apParticles[0]->GetModellingMatrix()->m_Pos.x, 9.0f);
}

}  // namespace
}  // namespace groundtest
