#pragma once
// A spark node as the level makes it: a scene node over a particle tank with matrices and
// colours, a chain of sparks, the node's record over them and a spark data record, all
// read through a resolver; a frame record the test steps, and walkers of the node's lists.
#include <gtest/gtest.h>

#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "effects/sparks/CKSpark.h"
#include "effects/sparks/CKSparkFxData.h"
#include "effects/sparks/CKSparkNodeFx.h"
#include "graphics/SceneFixture.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "writers/effects/FogBoxRecords.h"
#include "writers/effects/SparkRecords.h"

namespace sparktest {

// How many sparks a list holds, walking at most a_uLimit links (so a list that loops shows
// as one past the limit instead of hanging the test).
inline size_t ListLength(const CKSpark* a_pFirst, size_t a_uLimit = 100000) {
    size_t n = 0;
    for (const CKSpark* p = a_pFirst; p && n <= a_uLimit; p = p->m_pNext) ++n;
    return n;
}

struct SparkSetup {
    uint32_t tankRoom = 8;  // particles the tank holds
    uint32_t chain = 8;     // sparks linked in the chain
    int32_t count = 8;      // sparks the node's record says it owns
    testdata::SparkFxDataSpec data;
};

class SparkFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        CKVisualRandom::Seed(7);
        ClearLastRecordError();
    }
    void TearDown() override {
        if (m_pNode && !m_pNode->IsIdle()) m_pNode->End();
        SceneFixture::TearDown();
        ClearLastRecordError();
    }

    // A tank geometry with room for a_ui32Room particles and the arrays given.
    CParticleGeometry* MakeTank(uint32_t a_ui32Room, uint32_t a_ui32Arrays = CKSparkNodeFx::kTankArrays) {
        auto* pTank = Make<CParticleGeometry>();
        testdata::TableResolver resolver;
        const std::vector<uint8_t> bytes = testdata::RecordData(testdata::FogBoxTankRecord(a_ui32Room, a_ui32Arrays));
        EXPECT_TRUE(scenetest::LoadRecord(pTank, bytes, &resolver)) << LastRecordError();
        return pTank;
    }
    // a_uCount sparks, each linked to the next.
    std::vector<CKSpark*> MakeChain(size_t a_uCount) {
        std::vector<CKSpark*> sparks;
        for (size_t i = 0; i < a_uCount; ++i) sparks.push_back(Make<CKSpark>());
        for (size_t i = 0; i + 1 < a_uCount; ++i) sparks[i]->m_pNext = sparks[i + 1];
        return sparks;
    }
    // The objects the node's record names: its scene node first, then its first spark.
    CKSparkNodeFx* LoadNode(CNode* a_pSceneNode, CKSpark* a_pFirst, int32_t a_i32Count) {
        auto* pNode = Make<CKSparkNodeFx>();
        m_Resolver.m_Objects = {a_pSceneNode, a_pFirst};
        EXPECT_TRUE(scenetest::LoadRecord(pNode, testdata::RecordData(testdata::SparkNodeRecord(0, 1, a_i32Count)),
                                          &m_Resolver))
            << LastRecordError();
        pNode->AfterLoad(0);
        return pNode;
    }
    CKSparkFxData* LoadData(const testdata::SparkFxDataSpec& a_Spec) {
        auto* pData = Make<CKSparkFxData>();
        const std::vector<uint8_t> bytes = testdata::RecordData(testdata::SparkFxDataRecord(a_Spec));
        EXPECT_TRUE(scenetest::LoadRecord(pData, bytes, &m_Resolver)) << LastRecordError();
        pData->AfterLoad(0);
        return pData;
    }
    // The whole set, the node given the data but not started.
    void Build(const SparkSetup& a_Setup) {
        m_pTank = MakeTank(a_Setup.tankRoom);
        m_pSceneNode = Make<CNode>();
        m_pSceneNode->m_pFirstRenderable = m_pTank;
        m_Sparks = MakeChain(a_Setup.chain);
        m_pNode = LoadNode(m_pSceneNode, m_Sparks.empty() ? nullptr : m_Sparks[0], a_Setup.count);
        m_pData = LoadData(a_Setup.data);
        m_pNode->SetFxData(m_pData);
        m_pNode->SetFxFlags(CKFxNodeInterface::kIdle);
    }
    void Frame(float a_fDelta) {
        m_Timer.Set(0.0f, a_fDelta);
        m_pNode->Update(&m_Timer);
    }
    KitParticleTank* Tank() const { return m_pTank->GetParticleTank(); }
    size_t Live() const { return ListLength(m_pNode->m_pLive); }
    size_t Free() const { return ListLength(m_pNode->m_pFree); }

    testdata::TableResolver m_Resolver;
    CParticleGeometry* m_pTank = nullptr;
    CNode* m_pSceneNode = nullptr;
    std::vector<CKSpark*> m_Sparks;
    CKSparkNodeFx* m_pNode = nullptr;
    CKSparkFxData* m_pData = nullptr;
};

}  // namespace sparktest
