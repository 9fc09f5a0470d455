#pragma once
// A fog box node loaded from its record with a particle-tank geometry, a camera at the
// origin looking along +z (the display's camera node there too), and readers of the tank.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "graphics/CDisplay.h"
#include "effects/scene/CameraSceneFixture.h"
#include "graphics/SceneFixture.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitCamera.h"
#include "writers/effects/FogBoxRecords.h"

namespace fogboxtest {

inline testdata::NodeMatrix BoxAt(float x, float y, float z) { return testdata::NodeMatrix::At(x, y, z); }

class FogBoxFixture : public effectstest::CameraSceneFixture {
protected:
    FogBoxFixture() : CameraSceneFixture(7) {}

    // The record's bytes, its first renderable the table's first object.
    static std::vector<uint8_t> Bytes(testdata::FogBoxSpec a_Spec) {
        a_Spec.node.firstRenderable = 0;
        testdata::ByteWriter out;
        testdata::FogBoxRecord(a_Spec)(out);
        return out.bytes;
    }
    CParticleGeometry* MakeTank(uint32_t a_ui32Max, uint32_t a_ui32Flags = 0x1 | 0x2 | 0x20) {
        CParticleGeometry* pGeometry = Make<CParticleGeometry>();
        testdata::ByteWriter out;
        testdata::FogBoxTankRecord(a_ui32Max, a_ui32Flags)(out);
        EXPECT_TRUE(scenetest::LoadRecord(pGeometry, out.bytes, &m_Resolver)) << LastRecordError();
        return pGeometry;
    }
    // Loads and after-loads a node over a tank of the record's size (or the size given).
    CFogBoxNodeFx* Load(const testdata::FogBoxSpec& a_Spec, uint32_t a_ui32TankSize = 0) {
        const uint32_t ui32Size = a_ui32TankSize ? a_ui32TankSize
                                                 : a_Spec.slots.value_or(uint32_t(a_Spec.boxes.size()) * a_Spec.particles);
        m_pGeometry = MakeTank(ui32Size);
        m_Resolver.m_Objects = {m_pGeometry};
        CFogBoxNodeFx* pNode = Make<CFogBoxNodeFx>();
        m_bLoaded = scenetest::LoadRecord(pNode, Bytes(a_Spec), &m_Resolver);
        pNode->AfterLoad(0);
        return pNode;
    }
    void Step(CFogBoxNodeFx* a_pNode, float a_fDt, uint32_t a_ui32State = CKTimer::RUNNING) {
        m_fClock += a_fDt;
        m_Timer.Set(m_fClock, a_fDt, a_ui32State);
        a_pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0.0f);
    }
    KitParticleTank* Tank() const { return m_pGeometry->GetParticleTank(); }
    CVector3 Position(uint32_t a_ui32Entry) const {
        CVector3 v;
        std::memcpy(&v, Tank()->m_apArrays[0] + size_t(a_ui32Entry) * 12, 12);
        return v;
    }
    const uint8_t* Colour(uint32_t a_ui32Entry) const { return Tank()->m_apArrays[1] + size_t(a_ui32Entry) * 4; }
    float Rotation(uint32_t a_ui32Entry) const {
        float f;
        std::memcpy(&f, Tank()->m_apArrays[5] + size_t(a_ui32Entry) * 4, 4);
        return f;
    }

    CParticleGeometry* m_pGeometry = nullptr;
    scenetest::TableResolver m_Resolver;
    bool m_bLoaded = false;
    float m_fClock = 0.0f;
};

}  // namespace fogboxtest
