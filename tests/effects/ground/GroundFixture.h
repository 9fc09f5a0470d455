#pragma once
// What the particle puffs, trails and water effects need around them: particle nodes over
// real kit emitters and their components, drawn scene nodes whose geometry has room for a
// given number of vertices, a frame record the test steps, and a collision service whose
// ground the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "core/math/CVector3.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "core/objects/CKYellowPages.h"
#include "effects/ParticlesFixture.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"
#include "support/graphics/RecordingCollision.h"

namespace groundtest {

constexpr uint8_t kFxIdle = CKFxNodeInterface::kIdle;
constexpr uint8_t kFxOwned = CKFxNodeInterface::kOwned;
constexpr uint8_t kFxActive = CKFxNodeInterface::kActive;

class GroundFixture : public particlestest::ParticlesFixture {
protected:
    // Ground at y = 0 under every point, named by no ground object.
    GroundFixture() {
        m_Collision.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
        m_Collision.m_pGround = nullptr;
        m_Collision.m_fLift = 0.001f;
    }
    void TearDown() override {
        if (m_bCollisionSet) CKYellowPages::SetSrvCollision(nullptr);
        for (CKParticlesCpnt* pCpnt : m_Cpnts) delete pCpnt;
        ParticlesFixture::TearDown();
    }

    // A scene node with one geometry; with vertices, its kit geometry holds that many.
    CNode* MakeDrawnNode(int32_t a_i32Vertices = 0) {
        CNode* pNode = new CNode();
        m_Nodes.push_back(pNode);
        CGeometry* pGeometry = new CGeometry();
        m_Geometries.push_back(pGeometry);
        pGeometry->m_pAtomic = KitAtomicCreate();
        if (a_i32Vertices > 0) {
            KitGeometry* pMesh = KitGeometryCreate(a_i32Vertices, 1, 0x00010002, true);
            KitAtomicSetGeometry(pGeometry->m_pAtomic, pMesh);
            KitGeometryDestroy(pMesh);  // the atomic holds it
        }
        pNode->m_pFirstRenderable = pGeometry;
        return pNode;
    }
    // A component over the node, with the emitter's settings as its defaults.
    CKParticlesCpnt* MakeCpnt(CParticlesNodeFx* a_pNode) {
        auto* pCpnt = new CKParticlesCpnt();
        m_Cpnts.push_back(pCpnt);
        pCpnt->m_pNode = a_pNode;
        pCpnt->CaptureDefaults();
        return pCpnt;
    }
    void UseCollision() {
        CKYellowPages::SetSrvCollision(&m_Collision);
        m_bCollisionSet = true;
    }
    CKTimer* Frame(float a_fDelta) {
        m_Frame.Set(0.0f, a_fDelta);
        return &m_Frame;
    }

    testdata::RecordingCollision m_Collision;
    bool m_bCollisionSet = false;
    std::vector<CKParticlesCpnt*> m_Cpnts;
};

}  // namespace groundtest
