#pragma once
// Particle nodes over real kit emitters, built in memory: an emitter class with the
// properties a test asks for, its atomic on a particle geometry hung on the node, a
// renderer for the frame stamps, render lists that record what was queued and a frame
// record the test drives.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderList.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"

namespace particlestest {

// What the emitter's class holds and its settings.
struct EmitterSetup {
    bool sizes = false;   // property 5
    bool tank = false;    // property 6
    bool points = false;  // the point list
    uint32_t tableEntries = 0;  // the size table's room (with sizes)
    uint32_t seed = 7;
    uint32_t maxCount = 512;
    int32_t perEmission = 4;
    float life = 1.0f;
    float gap = 0.1f;
    float speed = 0.0f;
    std::array<float, 3> direction{0, 1, 0};
    std::array<float, 2> size{0.5f, 0.5f};
};

class ParticlesFixture : public testing::Test {
protected:
    void SetUp() override {
        m_pRenderer = static_cast<CRenderer*>(CreateObjectById(CRenderer::kClassId));
        ASSERT_NE(m_pRenderer, nullptr);
        m_pRenderer->SetFrameNumber(1);
    }
    void TearDown() override {
        // Geometries first: their atomics hang on the nodes' frames.
        for (CKBaseObject* p : m_Geometries) delete p;
        for (CKBaseObject* p : m_Nodes) delete p;
        DestroyObject(m_pRenderer);
    }

    // An emitter with the setup's properties and settings, not yet in any atomic.
    static ParticleEmitter* MakeEmitter(const EmitterSetup& a_Setup) {
        std::vector<uint32_t> ids{PARTICLE_PROP_EMITTER}, sizes{168};
        if (a_Setup.sizes) ids.push_back(PARTICLE_PROP_SIZE), sizes.push_back(sizeof(ParticleSizeProperty));
        if (a_Setup.tank) ids.push_back(PARTICLE_PROP_TANK), sizes.push_back(sizeof(ParticleTankProperty));
        if (a_Setup.points) ids.push_back(PARTICLE_PROP_ADV_POINTS), sizes.push_back(kParticlePointListSize);
        if (a_Setup.tableEntries)
            ids.push_back(PARTICLE_PROP_ADV_SIZES), sizes.push_back(4 + 24 * a_Setup.tableEntries);
        ParticlePropertyTable* pTable = ParticleTableCreate(0x51, uint32_t(ids.size()), ids.data(), sizes.data());
        ParticleClass* pEmitterClass = ParticleClassCreate(PARTICLE_CLASS_EMITTER, 0x51, pTable);
        ParticleClass* pParticleClass = ParticleClassCreate(PARTICLE_CLASS_PARTICLE, 0x52, pTable);
        ParticleTableRelease(pTable);
        ParticleEmitter* pEmitter = ParticleEmitterCreate(pEmitterClass, pParticleClass);
        ParticleStandardEmitter* pStd = ParticleEmitterStandard(pEmitter);
        pStd->m_ui32Seed = a_Setup.seed;
        pStd->m_ui32MaxCount = a_Setup.maxCount;
        pStd->m_i32ParticlesPerEmission = a_Setup.perEmission;
        pStd->m_fParticleLife = a_Setup.life;
        pStd->m_fEmissionGap = a_Setup.gap;
        pStd->m_fInitSpeed = a_Setup.speed;
        for (int a = 0; a < 3; ++a) pStd->m_afInitDirection[a] = a_Setup.direction[a];
        pStd->m_afDefaultSize[0] = a_Setup.size[0];
        pStd->m_afDefaultSize[1] = a_Setup.size[1];
        pStd->m_aui8Colour[0] = pStd->m_aui8Colour[1] = pStd->m_aui8Colour[2] = pStd->m_aui8Colour[3] = 255;
        return pEmitter;
    }

    // A particle geometry whose atomic carries the emitter (the atomic owns it).
    CParticleGeometry* MakeGeometry(ParticleEmitter* a_pEmitter) {
        CParticleGeometry* pGeometry = new CParticleGeometry();
        m_Geometries.push_back(pGeometry);
        pGeometry->m_pAtomic = KitAtomicCreate();
        ParticleEmitterRing* pRing = new ParticleEmitterRing;
        ParticleRingAdd(pRing, a_pEmitter);
        a_pEmitter->m_pAtomic = pGeometry->m_pAtomic;
        pGeometry->m_pAtomic->m_Plugins.Set(kParticlePluginId, pRing, ParticleRingDestroy);
        return pGeometry;
    }

    // The node with its flags and emitter, after-loaded as the level loader would.
    CParticlesNodeFx* MakeNode(const EmitterSetup& a_Setup, uint32_t a_ui32Flags, uint8_t a_ui8PerPoint = 2) {
        CParticlesNodeFx* pNode = new CParticlesNodeFx();
        m_Nodes.push_back(pNode);
        pNode->m_ui32Flags = a_ui32Flags;
        pNode->m_ui8ParticlesPerPoint = pNode->m_ui8BaseParticlesPerPoint = a_ui8PerPoint;
        CParticleGeometry* pGeometry = MakeGeometry(MakeEmitter(a_Setup));
        pNode->m_pFirstRenderable = pGeometry;
        EXPECT_EQ(pNode->AfterLoad(0), 1);
        return pNode;
    }

    // One frame: the node's update, then the next frame stamp.
    void Step(CParticlesNodeFx* a_pNode, float a_fDelta, uint32_t a_ui32State = CKTimer::RUNNING) {
        m_Frame.Set(0.0f, a_fDelta, a_ui32State);
        a_pNode->Update(m_Lists.Get(), &m_Frame, nullptr, 0, 0.0f);
        m_pRenderer->SetFrameNumber(uint16_t(m_pRenderer->GetFrameNumber() + 1));
    }
    size_t Queued() {
        const size_t n = m_Lists.Total();
        m_Lists.Clear();
        return n;
    }
    static float AgeOfFirst(CParticlesNodeFx* a_pNode) { return a_pNode->m_pEmitter->m_pParticles[0].m_fAge; }

    CRenderer* m_pRenderer = nullptr;
    scenetest::RecordingLists m_Lists;
    scenetest::TestTimer m_Frame;
    std::vector<CKBaseObject*> m_Geometries;
    std::vector<CKBaseObject*> m_Nodes;
};

}  // namespace particlestest
