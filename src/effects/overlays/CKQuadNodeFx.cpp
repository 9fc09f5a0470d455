/*
 * Draws a textured quad as the one particle of a tank found through the node's scene node.
 * LoadFields refuses unsuitable tanks, AfterLoad prepares the tank empty, and Start sets the
 * picture and raises the particle count to one. Update then rewrites position, size, rotation and
 * colour from the data, and End sets the count back to zero. The tank is looked up afresh at each
 * step, so no pointer to it is kept.
 */
#include "effects/overlays/CKQuadNodeFx.h"

#include <cstring>

#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/overlays/CKQuadFxData.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/KitMatrix.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKQuadNodeFx);

namespace {

constexpr const char* kQuadNodeRecord = "quad node";

// Looks at the first renderable alone: a particle tank further down the node's list is not found,
// and the result is null.
CParticleGeometry* QuadTankGeometry(CKObject* a_pNode) {
    if (!a_pNode || !a_pNode->IsKindOf(CNode::kClassId)) return nullptr;
    CGeometry* pFirst = static_cast<CNode*>(a_pNode)->m_pFirstRenderable;
    return pFirst && pFirst->IsKindOf(CParticleGeometry::kClassId) ? static_cast<CParticleGeometry*>(pFirst) : nullptr;
}

}  // namespace

int CKQuadNodeFx::LoadFields(CKStream* a_pStream, int) {
    // A quad node without a scene node loads without complaint; GetTank then gives null and Start
    // ends the play.
    if (!m_pNode) return 1;
    CParticleGeometry* pGeometry = QuadTankGeometry(m_pNode);
    KitParticleTank* pTank = pGeometry ? pGeometry->GetParticleTank() : nullptr;
    if (!pTank)
        return RefuseRecord(a_pStream, kQuadNodeRecord, "its scene node's first renderable is no particle tank");
    // All four array bits must be present, as Update writes each of those arrays. The mask is
    // 0x27, so a tank with 0x7 lacks rotations and is refused.
    if (pTank->m_ui32MaxCount < 1 || (pTank->m_ui32DataFlags & kTankArrays) != kTankArrays)
        return RefuseRecord(a_pStream, kQuadNodeRecord,
                            "its particle tank has room for %u particles and arrays 0x%x; one quad needs 1 and 0x%x",
                            pTank->m_ui32MaxCount, pTank->m_ui32DataFlags & KIT_PRT_ARRAYS, kTankArrays);
    return 1;
}

int CKQuadNodeFx::Notify(int a_iCode) {
    // Registration happens on every notification, whatever its code.
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

const CKQuadFxData* CKQuadNodeFx::GetQuadData() const { return dynamic_cast<const CKQuadFxData*>(m_pFxData); }

CParticleGeometry* CKQuadNodeFx::GetTankGeometry() const { return QuadTankGeometry(m_pNode); }

KitParticleTank* CKQuadNodeFx::GetTank() const {
    CParticleGeometry* pGeometry = GetTankGeometry();
    return pGeometry ? pGeometry->GetParticleTank() : nullptr;
}

int CKQuadNodeFx::AfterLoad(int a_iKind) {
    CKNodeFx3d::AfterLoad(a_iKind);
    CParticleGeometry* pGeometry = GetTankGeometry();
    KitParticleTank* pTank = GetTank();
    // A tank is reached through its geometry, so past this test pGeometry is not null either.
    if (!pTank) return 1;
    // The particle's position is a world position: the tank draws under no frame.
    KitAtomicSetFrame(pGeometry->GetAtomic(), nullptr);
    // Geometry and material both turn white, so the tint is left to the particle colour that
    // Update copies from the data.
    pGeometry->m_Colour = CColor::White;
    if (KitMaterial* pMaterial = KitParticleTankGetMaterial(pTank))
        std::memset(pMaterial->m_aui8Colour, 255, sizeof(pMaterial->m_aui8Colour));
    pTank->m_ui32Count = 0;
    return 1;
}

void CKQuadNodeFx::Start() {
    CKNodeFx3d::Start();
    const CKQuadFxData* pData = GetQuadData();
    KitParticleTank* pTank = GetTank();
    if (!pData || !pTank) {
        End();
        return;
    }
    if (KitMaterial* pMaterial = KitParticleTankGetMaterial(pTank)) {
        // A replay with the same picture leaves the material and its reference alone. Data without
        // a picture sets null, which clears the picture of an earlier play.
        if (pMaterial->m_pTexture != pData->m_pTexture) {
            if (pData->m_pTexture) KitTextureAddRef(pData->m_pTexture);  // the material keeps its own
            KitMaterialSetTexture(pMaterial, pData->m_pTexture);
        }
    }
    // Texture corners (0,0) and (1,1) spread the whole picture over the particle.
    const float afWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    KitParticleTankSetConstant(pTank, KIT_PRT_CONST_UV2, afWhole);
    pTank->m_ui32Count = 1;
    m_f32Angle = 0.0f;
    // Until told otherwise the quad stands where its scene node does.
    const KitMatrix* pWorld = KitFrameGetLTM(static_cast<CNode*>(m_pNode)->GetFrame());
    m_vPosition = CVector3{pWorld->m_afPos[0], pWorld->m_afPos[1], pWorld->m_afPos[2]};
    Unfreeze();
}

void CKQuadNodeFx::Update(CKTimer* a_pFrame) {
    const CKQuadFxData* pData = GetQuadData();
    CParticleGeometry* pGeometry = GetTankGeometry();
    KitParticleTank* pTank = GetTank();
    // Missing data or a missing tank skips the frame and does not end the play.
    if (!pData || !pTank || !a_pFrame) return;
    auto* pPositions = reinterpret_cast<float*>(KitParticleTankLock(pTank, KIT_PRT_POSITION));
    auto* pSizes = reinterpret_cast<float*>(KitParticleTankLock(pTank, KIT_PRT_SIZE));
    auto* pRotations = reinterpret_cast<float*>(KitParticleTankLock(pTank, KIT_PRT_ROTATION));
    uint8_t* pColours = KitParticleTankLock(pTank, KIT_PRT_COLOUR);
    // Some of the four locks may have succeeded, so the tank is unlocked before leaving.
    if (!pPositions || !pSizes || !pRotations || !pColours) {
        KitParticleTankUnlock(pTank);
        return;
    }
    const float fStep = a_pFrame->GetDelta(0);
    // The direction is a signed factor: with direction -1, speed 2 and a step of 0.5 the angle
    // drops by 1 radian, and direction 0 holds it still.
    m_f32Angle += static_cast<float>(pData->m_i8SpinDirection) * fStep * pData->m_f32SpinSpeed;
    // Nothing in the data points the source anywhere: a quad without one keeps its place.
    if (pData->m_pPositionSource) m_vPosition = *pData->m_pPositionSource;
    pPositions[0] = m_vPosition.x;
    pPositions[1] = m_vPosition.y;
    pPositions[2] = m_vPosition.z;
    float fFactor = 1.0f;
    if (pData->m_bRandomSize) {
        // A new draw is made each update, so the size keeps changing during the play. With jitter
        // 0.2, a draw of 0.75 gives 1 + 0.2 * 0.5 = 1.1. Width and height share the factor, which
        // keeps the quad's proportions.
        const float fDraw = CKVisualRandom::NextFraction();
        fFactor = 1.0f + pData->m_f32SizeJitter * (2.0f * fDraw - 1.0f);
    }
    pSizes[0] = fFactor * pData->m_f32Width;
    pSizes[1] = fFactor * pData->m_f32Height;
    pRotations[0] = m_f32Angle;
    std::memcpy(pColours, &pData->m_col, 4);
    KitParticleTankUnlock(pTank);
    pTank->m_ui32Count = 1;
    // The bounds are refreshed last, once the new position and size are in the tank.
    pGeometry->UpdateBounds();
}

void CKQuadNodeFx::End() {
    CKNodeFx3d::End();
    // Start also calls End when there is no tank, hence the test.
    if (KitParticleTank* pTank = GetTank()) pTank->m_ui32Count = 0;
    Freeze();
}
