/*
 * Turns record specs into bytes, loads sky nodes from them and steps those nodes frame by frame.
 * The tank has to exist first, because a node's record names it by its index in
 * m_Resolver.m_Objects. LoadNode leaves its verdict in m_bLoaded and returns the node even when
 * the record was refused. Step keeps the running clock, and Tank and At read back what a node
 * wrote into the tank, so both need m_pGeometry to be set.
 */
#pragma once
// Sky nodes loaded from their records over particle-tank geometries, a camera node at the
// origin looking along +z, and the steps of a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "effects/sky/CCloudsNodeFx.h"
#include "effects/sky/CGlowNodeFx.h"
#include "graphics/CDisplay.h"
#include "effects/scene/CameraSceneFixture.h"
#include "graphics/SceneFixture.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitCamera.h"
#include "writers/effects/SkyRecords.h"

namespace skytest {

class SkyFixture : public effectstest::CameraSceneFixture {
protected:
    SkyFixture() : CameraSceneFixture(11) {}

    // The bytes of a record, and the part after the scene node's record (what Save writes).
    static std::vector<uint8_t> Bytes(const testdata::Record& a_Record) {
        testdata::ByteWriter out;
        a_Record(out);
        return out.bytes;
    }
    // Measured by writing the record once, so the size follows whatever the spec makes the writer
    // emit.
    static size_t NodeRecordSize(const testdata::NodeSpec& a_Node) { return Bytes(testdata::NodeRecord(a_Node)).size(); }

    CParticleGeometry* MakeTank(uint32_t a_ui32Max, uint32_t a_ui32Flags, const std::string& a_Texture = "") {
        CParticleGeometry* pGeometry = Make<CParticleGeometry>();
        EXPECT_TRUE(scenetest::LoadRecord(pGeometry, Bytes(testdata::SkyTankRecord(a_ui32Max, a_ui32Flags, a_Texture)),
                                          &m_Resolver))
            << LastRecordError();
        return pGeometry;
    }
    template <class T>
    T* LoadNode(const std::vector<uint8_t>& a_Bytes, bool a_bAfterLoad = true) {
        T* pNode = Make<T>();
        m_bLoaded = scenetest::LoadRecord(pNode, a_Bytes, &m_Resolver);
        // Runs after a refused record too, so tests can check that such a node gets through it.
        if (a_bAfterLoad) pNode->AfterLoad(0);
        return pNode;
    }
    // A cloud layer over a tank of a_ui32Room particles (table entry 0).
    CCloudsNodeFx* LoadClouds(testdata::CloudsNodeSpec a_Spec, uint32_t a_ui32Room = 1000,
                              uint32_t a_ui32Arrays = testdata::kCloudTankArrays) {
        m_pGeometry = MakeTank(a_ui32Room, a_ui32Arrays);
        m_Resolver.m_Objects = {m_pGeometry};
        a_Spec.node.firstRenderable = 0;
        a_Spec.geometry = 0;
        return LoadNode<CCloudsNodeFx>(Bytes(testdata::CloudsNodeRecord(a_Spec)));
    }
    void Step(CNode* a_pNode, float a_fDt, uint32_t a_ui32State = CKTimer::RUNNING) {
        m_fClock += a_fDt;
        m_Timer.Set(m_fClock, a_fDt, a_ui32State);
        NextFrame();
        a_pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0.0f);
    }
    KitParticleTank* Tank() const { return m_pGeometry->GetParticleTank(); }
    template <class T>
    T At(uint32_t a_ui32Kind, uint32_t a_ui32Index) const {
        // A kind is a single bit whose position is the array's index: 0x20 gives 5. Zero must not
        // be passed, as the result of __builtin_ctz(0) is undefined.
        const uint32_t ui32Bit = __builtin_ctz(a_ui32Kind);
        T v;
        // The stride is sizeof(T), so T must be exactly as large as one element of that array.
        std::memcpy(&v, Tank()->m_apArrays[ui32Bit] + size_t(a_ui32Index) * sizeof(T), sizeof(T));
        return v;
    }

    CParticleGeometry* m_pGeometry = nullptr;
    scenetest::TableResolver m_Resolver;
    bool m_bLoaded = false;
    float m_fClock = 0.0f;
};

// These three mirror elements of the tank's arrays for At; an added member would change the stride
// and shift every index above 0.
struct Vec3 {
    float x, y, z;
};
struct Size2 {
    float w, h;
};
struct Rgba {
    uint8_t r, g, b, a;
};

}  // namespace skytest
