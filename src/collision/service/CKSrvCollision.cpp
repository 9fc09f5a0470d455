/*
 * Runs the collision service's lifetime, its pool of projectile spheres, the switches that put
 * volumes in or out of the contact pass, and the calls that take plain objects. Init prepares the
 * pair tests, the pass pointers, the spheres and the wall buffer; Shutdown returns the spheres,
 * and the destructor releases the rest. The used spheres fill the front of the slot array, so
 * allocation takes the slot just behind them, while freeing only clears a bit and leaves the slot
 * for CompactSphereSlots. Switching a volume likewise changes only flag bits and raises a service
 * flag, and the pair lists follow at the next running Update. The calls on plain objects check the
 * class first, then forward to the typed ones.
 */
#include "collision/service/CKSrvCollision.h"

#include <cstring>
#include <utility>

#include "collision/service/CCollisionQuery.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/paths/CKFlaggedPath.h"
#include "graphics/scene/CSGBranch.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKSrvCollision);

// The directory holds a plain CKService, so the class is checked before the downcast; another kind
// of service gives null, just as an empty directory does.
CKSrvCollision* CKSrvCollision::Get() {
    CKService* pService = CKYellowPages::GetSrvCollision();
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvCollision*>(pService) : nullptr;
}

// The pending list starts at the sentinel instead of null. A queued listener therefore has a
// non-null m_pNextPending even when it is the last one, and that is how RunPairTests tells queued
// from unqueued.
CKSrvCollision::CKSrvCollision()
    : m_ui32ServiceFlags(0),
      m_ui16QueryStamp(0),
      m_pWallEdges(nullptr),
      m_ui32WallEdgeCount(0),
      m_apSpheres{},
      m_aSphereSlots{},
      m_ui8UsedSphereSlots(0),
      m_pGroups(nullptr),
      m_ui16GroupCount(0),
      m_ui8SlotsWithReports(0),
      m_ui16GroupsWithReports(0),
      m_pActive(nullptr),
      m_pInactive(nullptr),
      m_pPending(&m_Sentinel),
      m_pPairs(nullptr),
      m_pListeners(nullptr),
      m_Sentinel{nullptr, nullptr, nullptr},
      m_ui16PairCount(0),
      m_ui16ListenerCount(0),
      m_ppActiveOrder(nullptr),
      m_ppInactiveOrder(nullptr),
      m_aContacts{},
      m_ui16TouchedCount(0),
      m_apTouched{},
      m_apfnPairTests{},
      m_pOwnEdges(nullptr) {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvCollision(this);
}

CKSrvCollision::~CKSrvCollision() {
    ReleasePass();
    // The global pointers are cleared only while they still refer to this object's contact array,
    // so a service that has since set its own keeps them.
    if (g_pCollisionContacts == m_aContacts) {
        g_pCollisionContacts = nullptr;
        g_pCollisionSphereSlots = nullptr;
        g_pCollisionGroups = nullptr;
    }
    DestroySpheres();
    // Only the service's own buffer is freed here. m_pWallEdges is merely a view of it or of the
    // scratch buffer, which belongs to the game loop.
    MemFree(m_pOwnEdges);
    if (CKYellowPages::GetSrvCollision() == this) CKYellowPages::SetSrvCollision(nullptr);
}

// Can run again on the same object: existing spheres and an existing own buffer are kept, and
// after a Shutdown the pool is created anew. The old pass data is released before the pass
// pointers are set.
int CKSrvCollision::Init() {
    FillPairTestTable(m_apfnPairTests);
    m_ui16QueryStamp = 0;
    m_ui32ServiceFlags = 0;
    m_ui32WallEdgeCount = 0;
    ReleasePass();
    SetPassPointers();
    if (!m_apSpheres[0]) CreateSpheres();
    // The wall candidates live in the game loop's scratch buffer; without a game loop (a
    // tool, a test) the service keeps a buffer of the same size.
    m_pWallEdges = static_cast<CKWallEdge*>(GetScratchBuffer());
    if (!m_pWallEdges) {
        if (!m_pOwnEdges) m_pOwnEdges = static_cast<CKWallEdge*>(MemAlloc(kScratchBufferSize));
        m_pWallEdges = m_pOwnEdges;
    }
    return 1;
}

// Without a registry, or when it creates nothing, the pool stays empty: every slot keeps a null
// volume and AllocProjectileSphere answers null.
void CKSrvCollision::CreateSpheres() {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    if (!pRegistry) return;
    uint16_t ui16Size = 0;
    CKBaseObject* pFirst = pRegistry->CreateObjects(CKDynBSphereProjectile::kCategory,
                                                    CKDynBSphereProjectile::kClassIndex, kSphereCount, &ui16Size);
    if (!pFirst) return;
    // The registry's array keeps the objects back to back, element size apart.
    uint8_t* pBytes = reinterpret_cast<uint8_t*>(pFirst);
    for (uint32_t i = 0; i < kSphereCount; ++i) {
        // The step must be the registry's element size in bytes, because indexing a CKBaseObject
        // pointer would step by the size of the base class. With an element size of 256, sphere 3
        // starts at byte 768.
        m_apSpheres[i] = static_cast<CKDynBSphereProjectile*>(reinterpret_cast<CKBaseObject*>(pBytes + i * ui16Size));
        m_aSphereSlots[i] = CKCollisionSphereSlot{nullptr, m_apSpheres[i]};
    }
    m_ui8UsedSphereSlots = 0;
}

// The first pointer tells whether the pool exists, which makes a second call, such as the
// destructor's after Shutdown, do nothing. Each sphere is released while its memory is still
// there; then the array goes back as a whole through its first element.
void CKSrvCollision::DestroySpheres() {
    if (!m_apSpheres[0]) return;
    for (CKDynBSphereProjectile* pSphere : m_apSpheres) pSphere->Release();
    if (CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry()) pRegistry->DestroyObjects(m_apSpheres[0]);
    for (uint32_t i = 0; i < kSphereCount; ++i) {
        m_apSpheres[i] = nullptr;
        m_aSphereSlots[i] = CKCollisionSphereSlot{nullptr, nullptr};
    }
    m_ui8UsedSphereSlots = 0;
}

int CKSrvCollision::Shutdown() {
    DestroySpheres();
    return 1;
}

int CKSrvCollision::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (CKDynBSphereProjectile* pSphere : m_apSpheres)
        if (pSphere) pSphere->Notify(0);
    return 1;
}

// The instance number must equal the sphere count, and the caller's array needs room for that many
// pointers. They come in creation order, which slot swaps don't alter, and are null when the pool
// is empty, though the answer is still true.
bool CKSrvCollision::FindObject(uint32_t a_ui32Category, uint32_t a_ui32Index, uint32_t a_ui32Instance,
                                CKObject** a_ppOut) {
    if (a_ui32Category != CKDynBSphereProjectile::kCategory || a_ui32Index != CKDynBSphereProjectile::kClassIndex ||
        a_ui32Instance != kSphereCount || !a_ppOut)
        return false;
    for (uint32_t i = 0; i < kSphereCount; ++i) a_ppOut[i] = m_apSpheres[i];
    return true;
}

// Spheres their users freed leave the used slots: their owner is cleared, their reports
// dropped, and the last used slot takes their place.
void CKSrvCollision::CompactSphereSlots() {
    // Going from the back means that whatever the swap brings into slot i has already been looked
    // at. With 4 used slots and spheres 1 and 3 freed, slot 3 swaps with itself and leaves 3 used;
    // then slot 1 takes slot 2's sphere and 2 remain used.
    for (uint32_t i = m_ui8UsedSphereSlots; i-- > 0;) {
        CKCollisionSphereSlot& slot = m_aSphereSlots[i];
        if (!slot.m_pVolume || (slot.m_pVolume->m_ui8Flags & CKBoundingVolume::kFlagInUse)) continue;
        slot.m_pVolume->m_pOwner = nullptr;
        slot.m_pReports = nullptr;
        std::swap(slot, m_aSphereSlots[m_ui8UsedSphereSlots - 1]);
        --m_ui8UsedSphereSlots;
    }
}

// A sphere freed since the last compaction still holds its slot, so this can answer null although
// some spheres are marked free.
CKDynBSphereProjectile* CKSrvCollision::AllocProjectileSphere() {
    if (m_ui8UsedSphereSlots >= kSphereCount) return nullptr;
    CKDynBSphereProjectile* pSphere = m_aSphereSlots[m_ui8UsedSphereSlots].m_pVolume;
    if (!pSphere) return nullptr;
    // The wanted bit is cleared, so the group tests pass over the new sphere until ActivateVolume
    // sets it.
    pSphere->m_ui8Flags = static_cast<uint8_t>(
        (pSphere->m_ui8Flags | CKBoundingVolume::kFlagInUse | CKBoundingVolume::kFlagPoolSphere |
         CKBoundingVolume::kFlagTrackMotion | CKBoundingVolume::kFlagSwept) &
        ~CKBoundingVolume::kFlagWanted);
    pSphere->m_Displacement = {0.0f, 0.0f, 0.0f};
    // Both centres start at the present place with no displacement, so no motion from the sphere's
    // previous use carries over.
    pSphere->m_CurrentCentre = *pSphere->GetCentre();
    pSphere->m_PreviousCentre = pSphere->m_CurrentCentre;
    pSphere->m_ui8Kind = 0;
    pSphere->m_ui16HitFlags = 0;
    ++m_ui8UsedSphereSlots;
    return pSphere;
}

void CKSrvCollision::FreeProjectileSphere(CKDynBSphereProjectile* a_pSphere) {
    if (a_pSphere && (a_pSphere->m_ui8Flags & CKBoundingVolume::kFlagInUse))
        a_pSphere->m_ui8Flags = static_cast<uint8_t>(a_pSphere->m_ui8Flags & ~CKBoundingVolume::kFlagInUse);
}

// Two bits are set because two tests read them: the pair lists go by kFlagInWorld, the group tests
// by kFlagWanted. The service flag is raised only when the volume really comes in, so repeated
// calls cause no list revision.
void CKSrvCollision::ActivateVolume(CKBoundingVolume* a_pVolume) {
    if (!(a_pVolume->m_ui8Flags & CKBoundingVolume::kFlagInWorld)) m_ui32ServiceFlags |= kVolumesAdded;
    a_pVolume->m_ui8Flags |= CKBoundingVolume::kFlagInWorld | CKBoundingVolume::kFlagWanted;
}

void CKSrvCollision::DeactivateVolume(CKBoundingVolume* a_pVolume) {
    if (a_pVolume->m_ui8Flags & CKBoundingVolume::kFlagInWorld) m_ui32ServiceFlags |= kVolumesRemoved;
    a_pVolume->m_ui8Flags =
        static_cast<uint8_t>(a_pVolume->m_ui8Flags & ~(CKBoundingVolume::kFlagInWorld | CKBoundingVolume::kFlagWanted));
}

// Sets only the in-world bit and leaves the wanted bit as it was, so the volume's pairs can return
// without changing whether the group tests look at it.
void CKSrvCollision::ResumeVolume(CKBoundingVolume* a_pVolume) {
    if (!(a_pVolume->m_ui8Flags & CKBoundingVolume::kFlagInWorld)) m_ui32ServiceFlags |= kVolumesAdded;
    a_pVolume->m_ui8Flags |= CKBoundingVolume::kFlagInWorld;
}

// The counterpart of ResumeVolume: the volume's pairs leave at the next revision, while its wanted
// bit survives.
void CKSrvCollision::SuspendVolume(CKBoundingVolume* a_pVolume) {
    if (a_pVolume->m_ui8Flags & CKBoundingVolume::kFlagInWorld) m_ui32ServiceFlags |= kVolumesRemoved;
    a_pVolume->m_ui8Flags = static_cast<uint8_t>(a_pVolume->m_ui8Flags & ~CKBoundingVolume::kFlagInWorld);
}

// ---- calls from below collision ----------------------------------------------------

namespace {
CKBoundingVolume* AsVolume(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CKBoundingVolume::kClassId)
               ? static_cast<CKBoundingVolume*>(a_pObject)
               : nullptr;
}
}  // namespace

void CKSrvCollision::ResumeVolume(CKObject* a_pVolume) {
    if (CKBoundingVolume* pVolume = AsVolume(a_pVolume)) ResumeVolume(pVolume);
}

void CKSrvCollision::SuspendVolume(CKObject* a_pVolume) {
    if (CKBoundingVolume* pVolume = AsVolume(a_pVolume)) SuspendVolume(pVolume);
}

// Reads the volume's own report list, newest contact first, so it finds something only for a
// volume that collects its reports. Reports without another volume take no place in the output,
// and those beyond the maximum are left out.
uint32_t CKSrvCollision::GetVolumeContacts(CKObject* a_pVolume, CKVolumeContact* a_pOut, uint32_t a_ui32Max) {
    CKBoundingVolume* pVolume = AsVolume(a_pVolume);
    if (!pVolume) return 0;
    uint32_t ui32Count = 0;
    for (auto* pReport = static_cast<CCollisionQuery*>(pVolume->m_pReportList); pReport && ui32Count < a_ui32Max;
         pReport = pReport->GetNext()) {
        // The volume may be either side of a report, so the side that isn't this volume is chosen.
        CKBoundingVolume* pOther = pReport->GetVolume() == pVolume ? pReport->GetOtherVolume() : pReport->GetVolume();
        if (!pOther) continue;
        a_pOut[ui32Count++] = {pOther, pOther->m_ui8Flags, pOther->m_pOwner};
    }
    return ui32Count;
}

int CKSrvCollision::MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float a_fHeight,
                                 CVector3* a_pCorrection) {
    CKRaySegment segment;
    segment.m_Origin = *a_pFrom;
    segment.m_Delta = {a_pTo->x - a_pFrom->x, a_pTo->y - a_pFrom->y, a_pTo->z - a_pFrom->z};
    CKMoveResult result = {};
    // The body ends at the target plus the correction: a move from x = 0 to x = 5 with a
    // correction of -2 ends at x = 3.
    const int iResult = MoveCylinder(&segment, a_fRadius, a_fHeight, &result, nullptr, nullptr, 1);
    *a_pCorrection = iResult ? result.m_Correction : CVector3{0.0f, 0.0f, 0.0f};
    return iResult;
}

float CKSrvCollision::GetPathLength(CKObject* a_pPath) {
    return a_pPath && a_pPath->IsKindOf(CKFlaggedPath::kClassId) ? static_cast<CKFlaggedPath*>(a_pPath)->GetLength()
                                                                 : 0.0f;
}

bool CKSrvCollision::MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition,
                                CVector3* a_pTangent) {
    if (!a_pPath || !a_pPath->IsKindOf(CKFlaggedPath::kClassId)) return false;
    auto* pPath = static_cast<CKFlaggedPath*>(a_pPath);
    if (a_bSignal)
        pPath->MoveTo(a_pPosition, a_fDistance, a_pTangent, nullptr);
    else
        pPath->JumpTo(a_pPosition, a_fDistance, a_pTangent, nullptr);
    return true;
}

// A null node means the common sector's scene. If the target is no branch the volume stays where
// it is; otherwise it leaves its old parent before joining the new one.
void CKSrvCollision::AttachVolume(CKObject* a_pVolume, CKObject* a_pNode) {
    CKBoundingVolume* pVolume = AsVolume(a_pVolume);
    CKObject* pTarget = a_pNode ? a_pNode : CKYellowPages::GetCommonSectorScene();
    auto* pBranch = dynamic_cast<CSGBranch*>(pTarget);
    if (!pVolume || !pBranch || pVolume->m_pParent == pBranch) return;
    if (pVolume->m_pParent) pVolume->m_pParent->RemoveChild(pVolume);
    pBranch->AddChild(pVolume);
}

void CKSrvCollision::ActivateVolume(CKObject* a_pVolume) {
    if (CKBoundingVolume* pVolume = AsVolume(a_pVolume)) ActivateVolume(pVolume);
}

void CKSrvCollision::DeactivateVolume(CKObject* a_pVolume) {
    if (CKBoundingVolume* pVolume = AsVolume(a_pVolume)) DeactivateVolume(pVolume);
}

// The centre is in world space, so with a parent it is brought into the parent's space for the
// local matrix. The radius is stored whatever the volume's shape.
void CKSrvCollision::PlaceVolume(CKObject* a_pVolume, const CVector3* a_pCentre, float a_fRadius) {
    CKBoundingVolume* pVolume = AsVolume(a_pVolume);
    if (!pVolume) return;
    CMatrix* pLocal = pVolume->GetModellingMatrix();
    if (pVolume->m_pParent)
        pVolume->m_pParent->GetWorldMatrix()->InverseTransformPoints(&pLocal->m_Pos, a_pCentre, 1);
    else
        pLocal->m_Pos = *a_pCentre;
    // Queries before the next transform pass see the new place too.
    pVolume->GetWorldMatrix()->m_Pos = *a_pCentre;
    pVolume->MarkChanged();
    pVolume->m_fBoundingRadius = a_fRadius;
}

// Answers for axis-aligned boxes and spheres only; any other shape counts as not containing the
// point.
bool CKSrvCollision::VolumeContains(CKObject* a_pVolume, const CVector3* a_pPoint) {
    CKBoundingVolume* pVolume = AsVolume(a_pVolume);
    if (!pVolume) return false;
    switch (pVolume->GetShapeType()) {
        case CKBoundingVolume::SHAPE_AABB: {
            CAxisAlignedBox box;
            pVolume->GetWorldBox(&box);
            return box.ContainsPoint(a_pPoint);
        }
        case CKBoundingVolume::SHAPE_SPHERE: {
            const float fRadius = pVolume->m_fBoundingRadius;
            return a_pPoint->IsWithinDistanceSq(pVolume->GetCentre(), fRadius, fRadius * fRadius);
        }
        default:
            return false;
    }
}
