/*
 * Wraps one kit frame and edits its modelling matrix in place. Each transform operation changes
 * that matrix and then marks the frame, so that a later transform pass rebuilds the world matrix;
 * an operation that gives up on degenerate input returns without marking. The world matrix is
 * therefore out of date between an edit and the next update. The frame is created with the node
 * and lives until the destructor; Release only takes the child frames off it.
 */
#include "graphics/scene/CSGMovable.h"

#include <cstddef>

#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CSGMovable);

// The kit's matrix and the engine's are one layout, so the frame's matrices are used in place.
static_assert(sizeof(KitMatrix) == sizeof(CMatrix));
// The accessors cast kit matrices straight to CMatrix, so a field that moved in either type would
// be read as another; these checks stop the build instead.
static_assert(offsetof(KitMatrix, m_ui32Flags) == offsetof(CMatrix, m_ui32Flags));
static_assert(offsetof(KitMatrix, m_afUp) == offsetof(CMatrix, m_Up));
static_assert(offsetof(KitMatrix, m_afAt) == offsetof(CMatrix, m_At));
static_assert(offsetof(KitMatrix, m_afPos) == offsetof(CMatrix, m_Pos));

namespace {

constexpr float kLookAtMinDistanceSq = 1e-10f;
// Compared with the squared length of up cross at: for a unit up vector 0.0175 means a sine of
// about 0.132, so directions within about 7.6 degrees of the up axis, either way, are refused.
constexpr float kLookAtMinCrossSq = 0.0175f;

}  // namespace

CSGMovable::CSGMovable() : m_pFrame(KitFrameCreate()) {}

CSGMovable::~CSGMovable() {
    if (!m_pFrame) return;
    // The child frames belong to other nodes: only this frame goes.
    while (m_pFrame->m_pChild) KitFrameRemoveChild(m_pFrame->m_pChild);
    // Taken off the parent before it is destroyed, or the parent's child list would keep a dead
    // frame.
    if (m_pFrame->m_pParent) KitFrameRemoveChild(m_pFrame);
    KitFrameDestroyHierarchy(m_pFrame);
    m_pFrame = nullptr;
}

CMatrix* CSGMovable::GetModellingMatrix() const { return reinterpret_cast<CMatrix*>(&m_pFrame->m_Modelling); }

CMatrix* CSGMovable::GetWorldMatrix() const { return reinterpret_cast<CMatrix*>(&m_pFrame->m_Ltm); }

void CSGMovable::Release() {
    if (!m_pFrame) return;
    while (m_pFrame->m_pChild) KitFrameRemoveChild(m_pFrame->m_pChild);
}

int CSGMovable::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CSGMovable::Save(CKStream* a_pStream, int) {
    // Only the modelling matrix is stored; the world matrix is derived from it and the parents.
    GetModellingMatrix()->Write(a_pStream);
    return 1;
}

int CSGMovable::Load(CKStream* a_pStream, int) {
    GetModellingMatrix()->Read(a_pStream);
    // Sets the frame's own bit alone, which is enough for a leaf's UpdateTransform to recompute
    // the node even when the root's bit is clear.
    m_pFrame->m_ui8Private |= kSubtreeNeedsUpdate;
    return 1;
}

int CSGMovable::AfterLoad(int) { return 1; }

void CSGMovable::UpdateWorldMatrix() {}

void CSGMovable::UpdateChildWorldMatrix(CSGLeaf*) {}

void CSGMovable::MarkChanged() { MarkFrameDirty(m_pFrame); }

// ---------------------------------------------------------------- transform operations

void CSGMovable::LookAt(const CVector3* a_pTarget, const CVector3* a_pUp) {
    CMatrix* pMatrix = GetModellingMatrix();
    CVector3 at;
    Vector3Subtract(&at, a_pTarget, &pMatrix->m_Pos);
    if (Vector3LengthSquared(&at) < kLookAtMinDistanceSq) return;
    Vector3Normalize(&at);
    CVector3 right;
    Vector3Cross(&right, a_pUp, &at);
    if (Vector3LengthSquared(&right) < kLookAtMinCrossSq) return;
    Vector3Normalize(&right);
    CVector3 up;
    // Both inputs are unit length and at right angles, so up needs no normalizing; at (0,0,1) with
    // up (0,1,0) gives right (1,0,0) and up (0,1,0) again.
    Vector3Cross(&up, &at, &right);
    // Below a parent that is not a root the axes are wanted in the parent's space.
    KitFrame* pParent = m_pFrame->m_pParent;
    if (pParent && pParent->m_pParent) {
        const CMatrix* pParentMatrix = reinterpret_cast<const CMatrix*>(&pParent->m_Modelling);
        pParentMatrix->InverseRotateVectors(&right, &right, 1);
        pParentMatrix->InverseRotateVectors(&up, &up, 1);
        pParentMatrix->InverseRotateVectors(&at, &at, 1);
    }
    pMatrix->m_Right = right;
    pMatrix->m_Up = up;
    pMatrix->m_At = at;
    pMatrix->m_ui32Flags = CMatrix::kTypeOrthonormal;
    MarkChanged();
}

void CSGMovable::RotateAroundPoint(const CVector3* a_pPivot, const CVector3* a_pAxis, float a_fDegrees) {
    GetModellingMatrix()->RotateAroundPoint(a_pPivot, a_pAxis, a_fDegrees);
    MarkChanged();
}

void CSGMovable::SetScale(float a_fX, float a_fY, float a_fZ) {
    CMatrix* pMatrix = GetModellingMatrix();
    pMatrix->m_Right = {a_fX, 0.0f, 0.0f};
    pMatrix->m_Up = {0.0f, a_fY, 0.0f};
    pMatrix->m_At = {0.0f, 0.0f, a_fZ};
    // The axes stay at right angles but need not be unit length, so the type is orthogonal, not
    // orthonormal, and the identity flag goes.
    pMatrix->m_ui32Flags = (pMatrix->m_ui32Flags & ~(CMatrix::kFlagIdentity | CMatrix::kTypeMask)) | CMatrix::kTypeOrthogonal;
    MarkChanged();
}

void CSGMovable::SetUniformScale(float a_fScale) { SetScale(a_fScale, a_fScale, a_fScale); }

void CSGMovable::ScaleBy(const CVector3* a_pScale) { ScaleXYZ(a_pScale->x, a_pScale->y, a_pScale->z); }

void CSGMovable::ScaleXYZ(float a_fX, float a_fY, float a_fZ) {
    GetModellingMatrix()->ScaleAxes(a_fX, a_fY, a_fZ);
    MarkChanged();
}

void CSGMovable::SetRotation(const CVector3* a_pAxis, float a_fDegrees) {
    CMatrix* pMatrix = GetModellingMatrix();
    // Set aside and written back after the rotation is built, so the node keeps its place whatever
    // the builder leaves in the position.
    CVector3 pos = pMatrix->m_Pos;
    pMatrix->SetRotationAxisAngle(a_pAxis, a_fDegrees);
    MatrixSetPos(pMatrix, &pos);
    MarkChanged();
}

const CVector3* CSGMovable::Rotate(const CVector3* a_pAxis, float a_fDegrees) {
    CMatrix* pMatrix = GetModellingMatrix();
    pMatrix->RotateKeepPosition(a_pAxis, a_fDegrees);
    MarkChanged();
    // Points into the frame's matrix, so the value follows later edits and is gone once the node
    // is destroyed.
    return &pMatrix->m_Pos;
}

void CSGMovable::SetMatrix(const CMatrix* a_pMatrix) {
    GetModellingMatrix()->Copy(a_pMatrix);
    MarkChanged();
}

void CSGMovable::SetMatrixFromWorld(const CMatrix* a_pMatrix) {
    // A snapshot of the world matrix as last computed: edits made since then are missing unless it
    // has been refreshed first.
    CMatrix world = *GetWorldMatrix();
    GetModellingMatrix()->SetProduct(&world, a_pMatrix);
    MarkChanged();
}

bool CSGMovable::Rebuild(bool (CMatrix::*a_pfnBuild)(const CVector3*, const CVector3*), const CVector3* a_pFixed,
                         const CVector3* a_pReference) {
    // A builder that answers false has left the matrix alone, so the frame is not marked.
    if (!(GetModellingMatrix()->*a_pfnBuild)(a_pFixed, a_pReference)) return false;
    MarkChanged();
    return true;
}

bool CSGMovable::AlignRight(const CVector3* a_pDirection, const CVector3* a_pReference) {
    return Rebuild(&CMatrix::BuildRightFixed, a_pDirection, a_pReference);
}

bool CSGMovable::AlignUp(const CVector3* a_pDirection, const CVector3* a_pReference) {
    return Rebuild(&CMatrix::BuildUpFixedAtFromCross, a_pDirection, a_pReference);
}

bool CSGMovable::AlignUpRight(const CVector3* a_pDirection, const CVector3* a_pReference) {
    return Rebuild(&CMatrix::BuildUpFixedRightFromCross, a_pDirection, a_pReference);
}

bool CSGMovable::AlignAt(const CVector3* a_pDirection, const CVector3* a_pReference) {
    return Rebuild(&CMatrix::BuildAtFixedUpFromCross, a_pDirection, a_pReference);
}

bool CSGMovable::LookAlong(const CVector3* a_pDirection, const CVector3* a_pUpHint) {
    return Rebuild(&CMatrix::BuildAtFixedRightFromCross, a_pDirection, a_pUpHint);
}

void CSGMovable::ResetMatrix() {
    GetModellingMatrix()->SetIdentity();
    MarkChanged();
}
