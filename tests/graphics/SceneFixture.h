#pragma once
// A renderer for its frame number and lock, the scene classes the tests count with, and
// the objects a test makes, destroyed after it.
#include <gtest/gtest.h>

#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CRendable.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/scene/KitScene.h"
#include "SceneTestSupport.h"

namespace scenetest {

// A geometry that counts how often it was prepared.
class CountingGeometry : public CGeometry {
public:
    const float* PrepareDraw(CNode* a_pNode) override {
        ++m_iPrepared;
        return CGeometry::PrepareDraw(a_pNode);
    }
    int m_iPrepared = 0;
};

// An attached renderable that counts its updates.
class CountingRendable : public CRendable {
public:
    uint32_t GetCategory() const override { return 13; }
    uint32_t GetClassIndex() const override { return 2041; }
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override { ++m_iUpdates; }
    void Draw(CKTimer*) override {}
    int m_iUpdates = 0;
};

class SceneFixture : public testing::Test {
protected:
    void SetUp() override {
        m_pRenderer = Create<CRenderer>();
        ASSERT_NE(m_pRenderer, nullptr);
        ASSERT_EQ(CRenderer::GetInstance(), m_pRenderer);
        m_pRenderer->SetFrameNumber(1);
    }
    void TearDown() override {
        // Geometries first: their atomics hang on the nodes' frames.
        for (CKBaseObject* p : m_Geometries) delete p;
        for (CKBaseObject* p : m_Objects) delete p;
        DestroyObject(m_pRenderer);
    }

    template <class T>
    T* Make() {
        T* p = new T();
        if constexpr (std::is_base_of_v<CGeometry, T>)
            m_Geometries.push_back(p);
        else
            m_Objects.push_back(p);
        return p;
    }
    // A geometry with an atomic whose local sphere is given.
    template <class T = CGeometry>
    T* MakeGeometry(float a_fX, float a_fY, float a_fZ, float a_fRadius) {
        T* p = Make<T>();
        p->m_pAtomic = KitAtomicCreate();
        float* pf = p->m_pAtomic->m_afBoundingSphere;
        pf[0] = a_fX, pf[1] = a_fY, pf[2] = a_fZ, pf[3] = a_fRadius;
        p->m_pAtomic->m_ui8Private |= 0x1;
        return p;
    }
    // A geometry whose atomic's kit geometry has one material with the given effects type.
    template <class T = CGeometry>
    T* MakeGeometryWithMaterial(int32_t a_i32MatFxType) {
        T* p = MakeGeometry<T>(0, 0, 0, 1);
        KitGeometry* pKitGeometry = KitGeometryCreate(3, 1, 0x00010002, true);
        KitMaterialListReserve(&pKitGeometry->m_Materials, 1);
        KitMaterial* pMaterial = KitMaterialCreate();
        pKitGeometry->m_Materials.m_ppMaterials[0] = pMaterial;
        pKitGeometry->m_Materials.m_i32Count = 1;
        KitMatFx* pEffects = KitMatFxCreate();
        KitMatFxSetType(pEffects, a_i32MatFxType);
        KitMaterialSetMatFx(pMaterial, pEffects);
        KitAtomicSetGeometry(p->m_pAtomic, pKitGeometry);
        KitGeometryDestroy(pKitGeometry);  // the atomic holds it
        return p;
    }
    void AddRenderable(CNode* a_pNode, CGeometry* a_pGeometry) {
        a_pGeometry->m_pNextGeometry = a_pNode->m_pFirstRenderable;
        a_pNode->m_pFirstRenderable = a_pGeometry;
    }
    void NextFrame() { m_pRenderer->SetFrameNumber(static_cast<uint16_t>(m_pRenderer->GetFrameNumber() + 1)); }

    CRenderer* m_pRenderer = nullptr;
    RecordingLists m_Lists;
    TestTimer m_Timer;
    std::vector<CKBaseObject*> m_Geometries;
    std::vector<CKBaseObject*> m_Objects;
};

}  // namespace scenetest
