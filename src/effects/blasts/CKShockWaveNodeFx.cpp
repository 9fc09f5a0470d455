/*
 * Plays a shock wave on the node's scene node. Start clears what the last play left, the owner
 * then sets place, orientation and instigator, and Trigger restarts the clock and arms the
 * collision sphere if there is an instigator. From then on Update scrolls the texture, rebuilds
 * the rows, scales them by the curves, grows the sphere and sets the opacity, until the duration
 * has passed and End makes the node idle. The setters and Trigger ignore a caller that does not
 * own the node.
 */
#include "effects/blasts/CKShockWaveNodeFx.h"

#include <cmath>

#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "effects/arcs/ArcNodeLooks.h"
#include "effects/blasts/BlastSphere.h"
#include "effects/blasts/CKShockWaveFxData.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CSGLeaf.h"

K_REGISTER_CLASS(CKShockWaveNodeFx);

namespace {

// Render flag bits 0-3 and 5 on, bit 4 off: list 15, kept whatever the material.
constexpr uint32_t kShockWaveRenderBitsOn = 0x2F;
constexpr uint32_t kShockWaveRenderBitsOff = 0x10;

const CVector3 kShockWaveUp{0.0f, 1.0f, 0.0f};

// An offset past 1 or -1 comes back by whole steps.
float ShockWaveWrap(float a_fU) {
    // A NaN or infinite offset would survive every later addition, so it starts again at 0.
    if (!std::isfinite(a_fU)) return 0.0f;
    // Whole steps leave the fraction alone, so the texture does not jump: 2.3 loses ceil(1.3) = 2
    // and becomes 0.3, and -2.3 becomes -0.3 below. Exactly 1 or -1 stays.
    if (a_fU > 1.0f) return a_fU - std::ceil(a_fU - 1.0f);
    if (a_fU < -1.0f) return a_fU + std::ceil(-1.0f - a_fU);
    return a_fU;
}

// The camera the display renders with: its right, up and at rows.
void ShockWaveViewRows(CVector3* a_pRight, CVector3* a_pUp, CVector3* a_pAt) {
    if (g_pCameraNode) {
        const CMatrix* pWorld = g_pCameraNode->GetWorldMatrix();
        *a_pRight = pWorld->m_Right;
        *a_pUp = pWorld->m_Up;
        *a_pAt = pWorld->m_At;
        return;
    }
    arc_looks::GetViewRows(a_pRight, a_pUp, a_pAt);
}

}  // namespace

// Null without data and also for data of another class; Update then ends the wave.
const CKShockWaveFxData* CKShockWaveNodeFx::GetWaveData() const {
    return dynamic_cast<const CKShockWaveFxData*>(m_pFxData);
}

CGeometry* CKShockWaveNodeFx::GetWaveGeometry() const { return arc_looks::Renderable(m_pNode, 0); }

int CKShockWaveNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

int CKShockWaveNodeFx::AfterLoad(int a_iKind) {
    if (CGeometry* pGeometry = GetWaveGeometry())
        pGeometry->m_ui32Flags = (pGeometry->m_ui32Flags | kShockWaveRenderBitsOn) & ~kShockWaveRenderBitsOff;
    return CKNodeFx3d::AfterLoad(a_iKind);
}

void CKShockWaveNodeFx::Release() {
    m_pSphere = nullptr;
    m_pInstigator = nullptr;
    CKNodeFx3d::Release();
}

void CKShockWaveNodeFx::GiveSphereBack() {
    blast_sphere::GiveBack(m_pSphere);
    // Cleared so that a later Start or End does not give the same sphere back twice.
    m_pSphere = nullptr;
}

// ---------------------------------------------------------------- steering

void CKShockWaveNodeFx::SetPosition(const CVector3* a_pPosition, void* a_pOwner) {
    CSGLeaf* pLeaf = GetSceneNode();
    if (!IsOwnedBy(a_pOwner) || !a_pPosition || !pLeaf) return;
    MatrixSetPos(pLeaf->GetModellingMatrix(), a_pPosition);
    pLeaf->MarkChanged();
}

void CKShockWaveNodeFx::SetOrientation(const CVector3* a_pNormal, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner) || !a_pNormal) return;
    const CVector3 n = *a_pNormal;
    m_vNormal = n;
    m_fRoll = CKVisualRandom::NextSigned();
    // Straight up has no cross product with the up vector, so no roll axis could be built. The
    // zero normal stored instead makes Orient take its upright branch.
    if (n.x == 0.0f && n.y == 1.0f && n.z == 0.0f) {
        m_vNormal = CVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    CVector3 t, nt;
    // t and nt both lie across the normal, at right angles to each other, and the roll mixes them.
    // For n = (1, 0, 0), t is (0, 0, 1) and nt is (0, -1, 0); a roll of 0.5 gives (0, -0.5, 1)
    // before normalizing. With a unit normal the axis leans at most 45 degrees from t to either
    // side.
    Vector3Cross(&t, &n, &kShockWaveUp);
    Vector3Cross(&nt, &n, &t);
    m_vRollAxis = t;
    Vector3AddScaledInPlace(&m_vRollAxis, &nt, m_fRoll);
    Vector3Normalize(&m_vRollAxis);
}

void CKShockWaveNodeFx::SetInstigator(CKObject* a_pInstigator, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_pInstigator = a_pInstigator;
}

void CKShockWaveNodeFx::SetHitKind(uint8_t a_ui8Kind, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_ui8HitKind = a_ui8Kind;
}

void CKShockWaveNodeFx::SetHitFlags(uint16_t a_ui16Flags, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_ui16HitFlags = a_ui16Flags;
}

void CKShockWaveNodeFx::Trigger(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    // Set even without a scene node: Update still counts the time then, and ends the wave.
    m_ui8Flags |= kActive;
    CSGLeaf* pLeaf = GetSceneNode();
    if (!pLeaf) return;
    m_fElapsed = 0.0f;
    Unfreeze();
    if (m_pInstigator) {
        // SetPosition changes only the modelling matrix, so the world matrix is brought up to date
        // before the sphere takes its place from it.
        pLeaf->UpdateWorldMatrix();
        m_pSphere = blast_sphere::Arm(m_pSphere, pLeaf->GetWorldMatrix()->m_Pos, m_pInstigator, m_ui8HitKind,
                                      m_ui16HitFlags);
        m_fRadius = blast_sphere::kStartRadius;
        if (m_pSphere) {
            const CKShockWaveFxData* pData = GetWaveData();
            m_pSphere->m_i32Value = pData ? pData->m_i32SphereValue : 0;
        }
    }
    CGeometry* pGeometry = GetWaveGeometry();
    CMaterial* pMaterial = pGeometry ? pGeometry->GetMaterial() : nullptr;
    // ScrollTexture adds to this offset each frame, so a new wave would otherwise begin where the
    // last one stopped.
    if (CMatrix* pTransform = pMaterial ? pMaterial->GetUVTransform() : nullptr)
        pTransform->m_Pos = CVector3{0.0f, 0.0f, 0.0f};
    // A fresh roll for a wave that faces the camera, where Orient reads it each frame. The roll
    // axis of a given normal keeps the roll drawn in SetOrientation.
    m_fRoll = CKVisualRandom::NextSigned();
}

// ---------------------------------------------------------------- life

void CKShockWaveNodeFx::Start() {
    // With both bits off the node is reserved but Update returns at once, until Trigger sets
    // kActive.
    m_ui8Flags &= ~(kIdle | kActive);
    m_pInstigator = nullptr;
    // A node is started idle, so it holds no sphere; one left over would never go back.
    GiveSphereBack();
    m_fRadius = 0.01f;
    m_vNormal = CVector3{0.0f, 0.0f, 0.0f};
}

void CKShockWaveNodeFx::End() {
    m_ui8Flags = uint8_t((m_ui8Flags | kIdle) & ~kActive);
    GiveSphereBack();
    m_pInstigator = nullptr;
    m_vNormal = CVector3{0.0f, 0.0f, 0.0f};
    Freeze();
}

void CKShockWaveNodeFx::ScrollTexture(const CKShockWaveFxData& a_Data, float a_fStep) {
    // Written as a negated test so that a NaN speed is turned away too; a negative speed does not
    // scroll either.
    if (!(a_Data.m_fUvSpeed > 0.0f)) return;
    CGeometry* pGeometry = GetWaveGeometry();
    CMaterial* pMaterial = pGeometry ? pGeometry->GetMaterial() : nullptr;
    CMatrix* pTransform = pMaterial ? pMaterial->GetUVTransform() : nullptr;
    if (!pTransform) return;
    pTransform->m_Pos.x = ShockWaveWrap(pTransform->m_Pos.x + a_fStep * a_Data.m_fUvSpeed);
    // With an offset the matrix is no longer the identity, so the flag that says so must go.
    pTransform->m_ui32Flags &= ~CMatrix::kFlagIdentity;
}

void CKShockWaveNodeFx::Orient(const CKShockWaveFxData& a_Data) {
    CSGLeaf* pLeaf = GetSceneNode();
    bool bAligned = false;
    // Facing the camera wins over a normal the owner has set.
    if (a_Data.m_ui8DataFlags & CKShockWaveFxData::kFaceCamera) {
        CVector3 right, up, at;
        ShockWaveViewRows(&right, &up, &at);
        CVector3 facing, reference;
        Vector3Negate(&at, &facing);
        // The roll blends the camera's right and up rows: 0 gives up, 1 gives right, and -1 gives
        // twice up minus right. The two weights are never both 0, so the sum keeps a length to
        // normalize.
        Vector3Scale(&reference, &right, m_fRoll);
        Vector3AddScaledInPlace(&reference, &up, 1.0f - m_fRoll);
        Vector3Normalize(&reference);
        bAligned = pLeaf->AlignUp(&facing, &reference);
    } else if (m_vNormal.x != 0.0f || m_vNormal.y != 0.0f || m_vNormal.z != 0.0f) {
        bAligned = pLeaf->AlignUp(&m_vNormal, &m_vRollAxis);
    }
    // Upright, and also when the rows cannot be built: the scale below must start again
    // from unit rows every frame.
    if (!bAligned) {
        // Resetting the matrix also drops the position, so it is saved and written back.
        const CVector3 position = pLeaf->GetModellingMatrix()->m_Pos;
        pLeaf->ResetMatrix();
        MatrixSetPos(pLeaf->GetModellingMatrix(), &position);
        pLeaf->MarkChanged();
    }
}

void CKShockWaveNodeFx::Update(CKTimer* a_pFrame) {
    if (!(m_ui8Flags & kActive)) return;
    const CKShockWaveFxData* pData = GetWaveData();
    const float fStep = arc_looks::FrameStep(a_pFrame);
    m_fElapsed += fStep;
    // Tested before anything is drawn, so the curves below are not evaluated at or past the end of
    // the life.
    if (!pData || m_fElapsed >= pData->m_fDuration) {
        End();
        return;
    }
    CSGLeaf* pLeaf = GetSceneNode();
    if (!pLeaf) return;
    ScrollTexture(*pData, fStep);
    Orient(*pData);
    // Above 0: the wave ended otherwise.
    const float fT = m_fElapsed / pData->m_fDuration;
    float fRadius = pData->m_RadiusKeys.Evaluate(fT);
    if (pData->m_ui8DataFlags & CKShockWaveFxData::kUseRadiusScale) fRadius *= pData->m_fRadiusScale;
    float fHeight = pData->m_HeightKeys.Evaluate(fT);
    if (pData->m_ui8DataFlags & CKShockWaveFxData::kUseHeightScale) fHeight *= pData->m_fHeightScale;
    // The radius goes to both flat axes and the height to the up axis, which Orient has just
    // pointed along the normal.
    pLeaf->ScaleXYZ(fRadius, fHeight, fRadius);
    if (m_pInstigator && m_pSphere) {
        if (m_fRadius < pData->m_fMaxRadius) {
            // Each step covers a share of what is left, so growth slows near the maximum. From 1
            // toward 5 at rate 2 and a step of 0.1 the radius becomes 1.8, then 2.44. A long step
            // can overshoot: 0.6 would give 5.8, which the next line cuts to 5.
            m_fRadius += (pData->m_fMaxRadius - m_fRadius) * pData->m_fGrowthRate * fStep;
            if (m_fRadius > pData->m_fMaxRadius) m_fRadius = pData->m_fMaxRadius;
        }
        // Orient and the scale changed the modelling matrix in this frame, so the world matrix is
        // updated before it is read.
        pLeaf->UpdateWorldMatrix();
        blast_sphere::Follow(m_pSphere, pLeaf->GetWorldMatrix()->m_Pos, m_fRadius);
    }
    if (CGeometry* pGeometry = GetWaveGeometry()) {
        const uint8_t ui8Opacity = arc_looks::AlphaByte(pData->m_OpacityKeys.Evaluate(fT));
        pGeometry->m_Colour.a = ui8Opacity;
        // Full opacity turns blending off again, so a curve may go in and out of 255 during one
        // life.
        pGeometry->SetTranslucent(ui8Opacity < 255);
    }
}
