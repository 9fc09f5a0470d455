#pragma once
// What the bolts and the fire ball need around them: a renderer for the scene nodes, a
// camera service the test aims, meshes of a given size whose vertices the effects write,
// a frame record the test steps and a resolver for their records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/SceneFixture.h"
#include "platform/kit/scene/KitScene.h"
#include "support/core/MapResolver.h"
#include "support/gameplay/FakeCameraService.h"

namespace arctest {

class ArcTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    CKTimer* Step(float a_fSeconds) {
        for (float& f : m_afDelta) f = a_fSeconds;
        return this;
    }
};

// Sentinel every mesh is filled with, so that a test sees what was never written.
constexpr float kUnwritten = -99.0f;

class ArcFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        CKVisualRandom::Seed(11);
        ClearLastRecordError();
        CKYellowPages::SetSrvCamera(&m_Camera);
        m_Camera.m_Direction = CVector3{0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        CKYellowPages::SetSrvCamera(nullptr);
        SceneFixture::TearDown();
    }

    // A geometry whose mesh has a_i32Vertices vertices with positions and one set of texture
    // coordinates (and prelit colours when asked), every value kUnwritten (colours 0).
    CGeometry* MakeMesh(int32_t a_i32Vertices, bool a_bColours = false) {
        CGeometry* pGeometry = MakeGeometry(0.0f, 0.0f, 0.0f, 1.0f);
        KitGeometry* pMesh = KitGeometryCreate(a_i32Vertices, 0, 0x00010006u | (a_bColours ? 0x8u : 0u));
        for (int32_t v = 0; v < 3 * a_i32Vertices; ++v) pMesh->m_pMorphTargets[0].m_pPositions[v] = kUnwritten;
        for (int32_t v = 0; v < 2 * a_i32Vertices; ++v) pMesh->m_apTexCoords[0][v] = kUnwritten;
        if (pMesh->m_pColours)
            for (int32_t v = 0; v < 4 * a_i32Vertices; ++v) pMesh->m_pColours[v] = 0;
        KitAtomicSetGeometry(pGeometry->m_pAtomic, pMesh);
        KitGeometryDestroy(pMesh);  // the atomic holds it
        return pGeometry;
    }
    // A node of type T (a CNode) with the geometries in order.
    template <class T = CNode>
    T* MakeNodeWith(std::initializer_list<CGeometry*> a_Geometries) {
        T* pNode = Make<T>();
        CGeometry** ppLink = &pNode->m_pFirstRenderable;
        for (CGeometry* p : a_Geometries) {
            *ppLink = p;
            ppLink = &p->m_pNextGeometry;
        }
        return pNode;
    }
    static KitGeometry* Mesh(CGeometry* a_pGeometry) { return a_pGeometry->GetRwGeometry(); }
    static CVector3 Vertex(CGeometry* a_pGeometry, int32_t a_i32Vertex) {
        const float* pf = Mesh(a_pGeometry)->m_pMorphTargets[0].m_pPositions + 3 * a_i32Vertex;
        return CVector3{pf[0], pf[1], pf[2]};
    }
    static float U(CGeometry* a_pGeometry, int32_t a_i32Vertex) { return Mesh(a_pGeometry)->m_apTexCoords[0][2 * a_i32Vertex]; }
    static float V(CGeometry* a_pGeometry, int32_t a_i32Vertex) {
        return Mesh(a_pGeometry)->m_apTexCoords[0][2 * a_i32Vertex + 1];
    }

    testdata::FakeCameraService m_Camera;
    testdata::MapResolver m_Resolver;
    ArcTimer m_Frame;
};

}  // namespace arctest
