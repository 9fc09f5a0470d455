/*
 * Implements what the collision volumes share: their record, their position in the world and the
 * world box that encloses them. Load and Save handle the same fields in the same order, and
 * derived volumes add theirs behind. GetWorldBox picks its method by GetShapeType and casts to the
 * matching class, so a class must return the shape type that fits its data.
 */
#include "collision/volumes/CKBoundingVolume.h"

#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKBoundingBox.h"
#include "collision/volumes/CKDynamicAABB.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CMatrix.h"
#include "graphics/scene/CSGBranch.h"

CKBoundingVolume::CKBoundingVolume()
    : m_ui8Flags(0),
      m_ui8Kind(0),
      m_ui16HitFlags(0),
      m_pLink(nullptr),
      m_fBoundingRadius(0.0f),
      m_pOwner(nullptr),
      m_pReportList(nullptr) {}

int CKBoundingVolume::Notify(int) { return 1; }

int CKBoundingVolume::Load(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Load(a_pStream, a_iKind);
    m_ui8Flags = a_pStream->ReadU8();
    m_ui8Kind = a_pStream->ReadU8();
    a_pStream->ReadArray16(&m_ui16HitFlags, 1);
    a_pStream->ReadArray32(&m_fBoundingRadius, 1);
    m_pOwner = StreamReadResolvedRef(a_pStream);
    // The link and the report list are not in the record; they start out null after each load.
    m_pLink = nullptr;
    m_pReportList = nullptr;
    return 1;
}

int CKBoundingVolume::Save(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Save(a_pStream, a_iKind);
    // A pool sphere that is handed out is saved as free and without owner.
    const bool bHandedOut =
        IsProjectile() && (m_ui8Flags & (kFlagPoolSphere | kFlagInUse)) == (kFlagPoolSphere | kFlagInUse);
    // The flag is masked in the written byte alone, so the live sphere stays handed out while it
    // is saved.
    a_pStream->WriteU8(bHandedOut ? static_cast<uint8_t>(m_ui8Flags & ~kFlagInUse) : m_ui8Flags);
    a_pStream->WriteU8(m_ui8Kind);
    a_pStream->WriteU16(m_ui16HitFlags);
    a_pStream->WriteF32(m_fBoundingRadius);
    StreamWriteObjectRef(a_pStream, bHandedOut ? nullptr : m_pOwner);
    return 1;
}

int CKBoundingVolume::AfterLoad(int a_iKind) {
    m_pLink = nullptr;
    return CSGLeaf::AfterLoad(a_iKind);
}

void CKBoundingVolume::WriteVector(CKStream* a_pStream, const CVector3* a_pVector) {
    a_pStream->WriteF32(a_pVector->x);
    a_pStream->WriteF32(a_pVector->y);
    a_pStream->WriteF32(a_pVector->z);
}

// The pointer leads into the world matrix itself; it is no copy of the position.
const CVector3* CKBoundingVolume::GetCentre() const { return &GetWorldMatrix()->m_Pos; }

// Works the position out from the local matrix and the parent's world matrix, without reading the
// volume's own world matrix as GetCentre does. A volume without a parent has its local position as
// its world position.
CVector3 CKBoundingVolume::CurrentWorldPosition() const {
    const CVector3* pLocal = &GetModellingMatrix()->m_Pos;
    if (!m_pParent) return *pLocal;
    CVector3 world;
    m_pParent->GetWorldMatrix()->TransformPoints(&world, pLocal, 1);
    return world;
}

namespace {

// The box grown to take in itself moved by a_pMotion.
void GrowBySweep(CAxisAlignedBox* a_pBox, const CVector3* a_pMotion) {
    // Moving the two extreme corners is enough for an aligned box. A box from 0 to 2 moved by 3
    // adds 5 and 3 and ends up from 0 to 5; a negative motion extends the low side instead.
    CVector3 aCorners[2];
    Vector3Add(&aCorners[0], &a_pBox->m_Max, a_pMotion);
    Vector3Add(&aCorners[1], &a_pBox->m_Min, a_pMotion);
    a_pBox->AddPoints(aCorners, 2);
}

}  // namespace

void CKBoundingVolume::GetWorldBox(CAxisAlignedBox* a_pBox) const {
    const CVector3* pCentre = GetCentre();
    switch (GetShapeType()) {
        case SHAPE_AABB:
            a_pBox->SetFromCenter(pCentre, &static_cast<const CKBoundingBox*>(this)->m_HalfExtents);
            return;
        // The sweep starts at the current centre and runs along the displacement: centre 10, half
        // extent 1 and displacement 4 give 9 to 15.
        case SHAPE_SWEPT_AABB: {
            const CKDynamicAABB* pBox = static_cast<const CKDynamicAABB*>(this);
            a_pBox->SetFromCenter(pCentre, &pBox->m_HalfExtents);
            GrowBySweep(a_pBox, &pBox->m_Displacement);
            return;
        }
        case SHAPE_OBB: {
            const CVector3& half = static_cast<const CKBoundingBox*>(this)->m_HalfExtents;
            // The box is built around the origin because the world matrix brings in both the
            // rotation and the position.
            CAxisAlignedBox local;
            local.m_Max = half;
            local.m_Min = {-half.x, -half.y, -half.z};
            a_pBox->SetTransformed(&local, GetWorldMatrix());
            return;
        }
        case SHAPE_CYLINDER: {
            const CKAACylinder* pCylinder = static_cast<const CKAACylinder*>(this);
            // The radius spans x and z and the half height spans y.
            const CVector3 half = {pCylinder->m_fRadius, pCylinder->m_fHalfHeight, pCylinder->m_fRadius};
            a_pBox->SetFromCenter(pCentre, &half);
            return;
        }
        case SHAPE_SWEPT_SPHERE: {
            // From the stored previous centre to the current one.
            const CKDynamicBoundingSphere* pSphere = static_cast<const CKDynamicBoundingSphere*>(this);
            const CVector3 half = {m_fBoundingRadius, m_fBoundingRadius, m_fBoundingRadius};
            // Without motion tracking the start is the current centre, so the motion is zero and
            // the box is that of a resting sphere. With it, a previous centre at 0, a current one
            // at 4 and radius 1 give -1 to 5.
            const CVector3* pStart = (m_ui8Flags & kFlagTrackMotion) ? &pSphere->m_PreviousCentre : pCentre;
            CVector3 motion;
            Vector3Subtract(&motion, pCentre, pStart);
            a_pBox->SetFromCenter(pStart, &half);
            GrowBySweep(a_pBox, &motion);
            return;
        }
        // The plain sphere lands here, as does any shape without a case of its own; its box is a
        // cube of the bounding radius.
        default: {
            const CVector3 half = {m_fBoundingRadius, m_fBoundingRadius, m_fBoundingRadius};
            a_pBox->SetFromCenter(pCentre, &half);
            return;
        }
    }
}
