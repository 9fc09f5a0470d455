/*
 * Takes one collision sphere through a blast: Arm gets or reuses it, sets its hit fields and hangs
 * it in the common sector scene, Follow moves and resizes it on later frames, and GiveBack unhooks
 * it and frees it. These functions keep no state of their own, so the caller holds the pointer
 * between calls and drops it after GiveBack.
 */
#include "effects/blasts/BlastSphere.h"

#include "collision/service/CKSrvCollision.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/math/CMatrix.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CSGBranch.h"

namespace blast_sphere {

namespace {

// The matrix is written in place, so MarkChanged has to follow the write; a sphere without a frame
// is skipped.
void BlastSpherePlace(CKDynBSphereProjectile* a_pSphere, const CVector3& a_Position) {
    if (!a_pSphere->GetFrame()) return;
    MatrixSetPos(a_pSphere->GetModellingMatrix(), &a_Position);
    a_pSphere->MarkChanged();
}

}  // namespace

CKDynBSphereProjectile* Arm(CKDynBSphereProjectile* a_pSphere, const CVector3& a_Position, CKObject* a_pInstigator,
                            uint8_t a_ui8Kind, uint16_t a_ui16HitFlags) {
    CKDynBSphereProjectile* pSphere = a_pSphere;
    if (!pSphere) {
        auto* pCollision = CKSrvCollision::Get();
        pSphere = pCollision ? pCollision->AllocProjectileSphere() : nullptr;
        if (!pSphere) return nullptr;
    }
    pSphere->m_fBoundingRadius = kStartRadius;
    // Wanted: the contact pass tests it, so it hits.
    pSphere->m_ui8Flags |=
        CKBoundingVolume::kFlagPoolSphere | CKBoundingVolume::kFlagSwept | CKBoundingVolume::kFlagWanted;
    pSphere->m_Displacement = CVector3{0.0f, 0.0f, 0.0f};
    // Both centres start at the blast, so the swept sphere has no path left from an earlier use.
    pSphere->m_PreviousCentre = pSphere->m_CurrentCentre = a_Position;
    pSphere->m_pOwner = a_pInstigator;
    pSphere->m_ui8Kind = a_ui8Kind;
    pSphere->m_ui16HitFlags = a_ui16HitFlags;
    BlastSpherePlace(pSphere, a_Position);
    CSGBranch* pScene = CSGBranch::GetCommonSectorScene();
    if (pScene && pSphere->m_pParent != pScene) {
        // Leaves the old group first, so the sphere does not hang under two parents.
        if (pSphere->m_pParent) pSphere->m_pParent->RemoveChild(pSphere);
        pScene->AddChild(pSphere);
    }
    return pSphere;
}

void Follow(CKDynBSphereProjectile* a_pSphere, const CVector3& a_Position, float a_fRadius) {
    a_pSphere->m_fBoundingRadius = a_fRadius > 0.0f ? a_fRadius : 0.001f;
    BlastSpherePlace(a_pSphere, a_Position);
}

void GiveBack(CKDynBSphereProjectile* a_pSphere) {
    if (!a_pSphere) return;
    if (a_pSphere->m_pParent) a_pSphere->m_pParent->RemoveChild(a_pSphere);
    CKSrvCollision::FreeProjectileSphere(a_pSphere);
}

}  // namespace blast_sphere
