/*
 * Builds a small world of effects from records and lets a test step it frame by frame. SetUp
 * enters the objects in a resolver under fixed numbers, Build loads the explosion data, the nodes
 * and at last the service, whose pools name those nodes by the same numbers, and Borrow then
 * reserves an explosion from them. Frame steps the service instead of a single node. SetUp builds
 * no pools, so Build has to come before Borrow; UseCollision is an extra step for tests that need
 * spheres.
 */
#pragma once
// What the explosions and shock waves meet: an effect service whose pools hold two
// explosion nodes, two shock waves over drawn scene nodes and two test nodes, the data they
// play, a particles accessor over a component, a projectile accessor that records its
// launches, a common sector scene for the spheres, and a frame the test steps.
#include <gtest/gtest.h>

#include <vector>

#include "collision/service/CKSrvCollision.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "effects/FxTestClasses.h"
#include "effects/ParticlesFixture.h"
#include "effects/blasts/CKExplosionFxData.h"
#include "effects/blasts/CKExplosionNodeFx.h"
#include "effects/blasts/CKShockWaveFxData.h"
#include "effects/blasts/CKShockWaveNodeFx.h"
#include "effects/interfaces/CKProjectileInterfaces.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGBranch.h"
#include "platform/kit/scene/KitScene.h"
#include "support/core/MapResolver.h"
#include "writers/effects/BlastRecords.h"
#include "support/effects/RecordingProjectiles.h"

namespace blasttest {

constexpr uint8_t kFxIdle = CKFxNodeInterface::kIdle;
constexpr uint8_t kFxOwned = CKFxNodeInterface::kOwned;
constexpr uint8_t kFxActive = CKFxNodeInterface::kActive;

class BlastFixture : public particlestest::ParticlesFixture {
protected:
    // Numbers that records use to name objects. The entries for pairs also take the number after
    // them, 10 and 11 for the explosions, so a third explosion would land on REF_WAVE unless the
    // numbers are moved apart.
    enum Ref : int32_t {
        REF_BLAST = 10,       // two explosion nodes
        REF_WAVE = 12,        // two shock wave nodes
        REF_TEST_NODE = 14,   // two test nodes
        REF_WAVE_SCENE = 16,  // the waves' scene nodes
        REF_TEST_DATA = 20,
        REF_WAVE_DATA,
        REF_PARTICLES,
        REF_PROJECTILES,
    };

    void SetUp() override {
        ParticlesFixture::SetUp();
        // Fixed seeds for both generators make the random draws the same on each run.
        CKRandom15::Seed(5);
        CKVisualRandom::Seed(5);
        ClearLastRecordError();
        // Kept so that TearDown can put it back; the common sector scene is global and would
        // otherwise still point into this fixture in the next test.
        m_pPreviousScene = CKYellowPages::GetCommonSectorScene();
        CKYellowPages::SetCommonSectorScene(&m_Scene);
        for (int i = 0; i < 2; ++i) {
            m_Resolver.m_Objects[REF_BLAST + i] = &m_aBlasts[i];
            m_Resolver.m_Objects[REF_WAVE + i] = &m_aWaves[i];
            m_Resolver.m_Objects[REF_TEST_NODE + i] = &m_aTestNodes[i];
            m_Resolver.m_Objects[REF_WAVE_SCENE + i] = MakeDrawnNode();
        }
        m_Resolver.m_Objects[REF_TEST_DATA] = &m_TestData;
        m_Resolver.m_Objects[REF_WAVE_DATA] = &m_WaveData;
        m_Resolver.m_Objects[REF_PARTICLES] = &m_Particles;
        m_Resolver.m_Objects[REF_PROJECTILES] = &m_Projectiles;
        // Comes last because the record is resolved through the entries made above.
        LoadWaveData({});
    }
    // Playing nodes are ended first, while their data, the service and the scene still exist. The
    // former scene returns only after the service and the collision spheres are gone.
    void TearDown() override {
        for (CKExplosionNodeFx& node : m_aBlasts) {
            if (!node.IsIdle()) node.End();
            node.Release();
        }
        for (CKShockWaveNodeFx& node : m_aWaves) {
            if (!node.IsIdle()) node.End();
            node.Release();
        }
        m_Data.Release();
        m_WaveData.Release();
        m_Service.Release();
        // Null unless the test called UseCollision.
        if (m_pCollision) {
            m_pCollision->Shutdown();
            DestroyObject(m_pCollision);
        }
        CKYellowPages::SetCommonSectorScene(m_pPreviousScene);
        ClearLastRecordError();
        ParticlesFixture::TearDown();
    }

    // A scene node with one geometry, at the origin.
    CNode* MakeDrawnNode() {
        // The node and its geometry are noted in the inherited lists m_Nodes and m_Geometries,
        // since the pointers made here are otherwise kept only by the resolver and the node.
        CNode* pNode = new CNode();
        m_Nodes.push_back(pNode);
        CGeometry* pGeometry = new CGeometry();
        m_Geometries.push_back(pGeometry);
        pGeometry->m_pAtomic = KitAtomicCreate();
        pNode->m_pFirstRenderable = pGeometry;
        return pNode;
    }
    void LoadWaveData(const testdata::ShockWaveDataSpec& a_Spec) {
        // A failed ASSERT leaves only this function, not the test that called it; the same holds
        // for Build and UseCollision. LastRecordError then tells which record was refused.
        ASSERT_TRUE(scenetest::LoadRecord(&m_WaveData, testdata::RecordData(testdata::ShockWaveDataRecord(a_Spec)),
                                          &m_Resolver))
            << LastRecordError();
        m_WaveData.AfterLoad(0);
    }
    // The explosion data, both explosion nodes with the entries, both waves, then the pools.
    void Build(const testdata::ExplosionDataSpec& a_Data, const std::vector<testdata::ExplosionEntrySpec>& a_Entries) {
        ASSERT_TRUE(scenetest::LoadRecord(&m_Data, testdata::RecordData(testdata::ExplosionDataRecord(a_Data)),
                                          &m_Resolver))
            << LastRecordError();
        m_Data.AfterLoad(0);
        // Both explosions get the same entries, so a test need not care which of them the pool
        // hands out.
        for (CKExplosionNodeFx& node : m_aBlasts) {
            testdata::ExplosionNodeSpec spec;
            spec.entries = a_Entries;
            ASSERT_TRUE(scenetest::LoadRecord(&node, testdata::RecordData(testdata::ExplosionNodeRecord(spec)),
                                              &m_Resolver))
                << LastRecordError();
            node.AfterLoad(0);
        }
        // Each wave draws a scene node of its own: 12 goes with 16 and 13 with 17. Sharing one
        // would let two waves write the same matrix.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(scenetest::LoadRecord(&m_aWaves[i],
                                              testdata::RecordData(testdata::ShockWaveNodeRecord(REF_WAVE_SCENE + i)),
                                              &m_Resolver))
                << LastRecordError();
            m_aWaves[i].AfterLoad(0);
        }
        // The service is loaded after the nodes, so its pools take in nodes that have already been
        // through AfterLoad. Each class has two, enough for a pair in play at once.
        testdata::FxServiceSpec pools;
        pools.classes = {{int32_t(CKExplosionNodeFx::kClassId), {{0, {REF_BLAST, REF_BLAST + 1}}}},
                         {int32_t(CKShockWaveNodeFx::kClassId), {{0, {REF_WAVE, REF_WAVE + 1}}}},
                         {int32_t(fxtest::CTestFxNodeA::kClassId), {{0, {REF_TEST_NODE, REF_TEST_NODE + 1}}}}};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, testdata::RecordData(testdata::FxServiceRecord(pools)),
                                          &m_Resolver))
            << LastRecordError();
        m_Service.AfterLoad(0);
    }
    // The collision service with its pool of spheres, for blasts that hurt.
    void UseCollision() {
        m_pCollision = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pCollision, nullptr);
        ASSERT_EQ(m_pCollision->Init(), 1);
    }
    // The first free explosion, reserved for the test and placed.
    CKExplosionNodeFx* Borrow(const CVector3& a_Position) {
        // Null if no node comes back or it is not an explosion, so the caller has to check. The
        // position is set with the same key that reserved the node.
        auto* pNode = dynamic_cast<CKExplosionNodeFx*>(BorrowFxNode(&m_Data, Key(), true));
        if (pNode) pNode->SetPosition(&a_Position, Key());
        return pNode;
    }
    void* Key() { return this; }
    void Frame(float a_fDelta) {
        m_Frame.Set(0.0f, a_fDelta);
        m_Service.Update(&m_Frame);
    }
    // Adds up both test nodes, as either one may have been started.
    int TestStarts() const { return m_aTestNodes[0].m_iStarts + m_aTestNodes[1].m_iStarts; }

    // Declared ahead of the nodes and the service, so it is destroyed after them.
    CSGBranch m_Scene;
    CKObject* m_pPreviousScene = nullptr;
    testdata::MapResolver m_Resolver;
    CKSrvFx m_Service;
    CKSrvCollision* m_pCollision = nullptr;
    CKExplosionNodeFx m_aBlasts[2];
    CKShockWaveNodeFx m_aWaves[2];
    fxtest::CTestFxNodeA m_aTestNodes[2];
    CKExplosionFxData m_Data;
    CKShockWaveFxData m_WaveData;
    // Carries the class of the third pool, so playing this data leads to m_aTestNodes, where
    // TestStarts counts.
    fxtest::CTestFxData m_TestData{fxtest::CTestFxNodeA::kClassId, 0};
    CKSrvFxParticlesAccessor m_Particles;
    testdata::RecordingProjectiles m_Projectiles;
    fxtest::CTestFxTarget m_Instigator;
};

}  // namespace blasttest
