/*
 * Holds the spawn pools and spawn points of the loaded data and keeps the points' movement up to
 * date. Load reads four lists and replaces the members only when all of them are complete. Each
 * Update then compares every spawn point's world position with the one stored before, which gives
 * its direction. Restart and reset calls pass through the pools to the shake parameters of their
 * entries.
 */
#include "graphics/spawn/CSpawnManager.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/spawn/CKSpawnPool.h"
#include "graphics/spawn/CKSpawnPoolParams.h"

K_REGISTER_CLASS(CSpawnManager);

namespace {

constexpr const char* kManagerRecord = "spawn manager";
constexpr uint32_t kManagerListStep = 2;

// A 32-bit count and that many references of kind a_ui32ClassId (entries may be null).
template <class T, uint32_t D>
bool ReadManagerList(CKStream* a_pStream, CKArray<T*, D>& a_Out, uint32_t a_ui32ClassId, const char* a_szField) {
    // Shared by the four lists of Load. On false the output may be partly filled, so the caller
    // must drop it.
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kManagerRecord, "short read of the %s count", a_szField);
        return false;
    }
    if (i32Count < 0 || uint32_t(i32Count) > CSpawnManager::kMaxListEntries ||
        !a_pStream->CheckCount(uint32_t(i32Count), 4)) {
        RefuseRecord(a_pStream, kManagerRecord, "%d %s entries (0 to %u, each named in the data)", i32Count, a_szField,
                     CSpawnManager::kMaxListEntries);
        return false;
    }
    // An empty list still gets room for two entries, so no allocation of size zero is asked for.
    if (!a_Out.Allocate(i32Count > 0 ? uint32_t(i32Count) : kManagerListStep)) {
        RefuseRecord(a_pStream, kManagerRecord, "no memory for %d %s entries", i32Count, a_szField);
        return false;
    }
    for (int32_t i = 0; i < i32Count; ++i) {
        CKObject* pEntry = StreamReadKindRef(a_pStream, a_ui32ClassId, kManagerRecord, a_szField);
        if (a_pStream->HasReadError()) return false;
        // The cast itself checks nothing: a_ui32ClassId must be the class id of T, as the kind
        // asked of StreamReadKindRef is what backs it.
        a_Out.Append(static_cast<T*>(pEntry));
    }
    return true;
}

// The flag word of an entry of the further lists, or null for an object without one.
const uint32_t* FlagWordOf(const CKObject* a_pEntry) {
    if (!a_pEntry) return nullptr;
    if (a_pEntry->IsKindOf(CSGLeaf::kClassId)) return &static_cast<const CSGLeaf*>(a_pEntry)->m_ui32Flags;
    if (a_pEntry->IsKindOf(CRendable::kClassId)) return &static_cast<const CRendable*>(a_pEntry)->m_ui32Flags;
    return nullptr;
}

}  // namespace

CSpawnManager::CSpawnManager() = default;

CSpawnManager::~CSpawnManager() = default;

// Null without a renderer, without a manager in it, or when the object it holds is of another
// class.
CSpawnManager* CSpawnManager::GetCurrent() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    CKObject* pObject = pRenderer ? pRenderer->GetSpawnManager() : nullptr;
    return pObject && pObject->IsKindOf(kClassId) ? static_cast<CSpawnManager*>(pObject) : nullptr;
}

void CSpawnManager::Init() {
    m_SpawnPoints.Reserve(kManagerListStep);
    m_FirstList.Reserve(kManagerListStep);
    m_SecondList.Reserve(kManagerListStep);
}

void CSpawnManager::Shutdown() {
    FreeArrayStorage(m_SpawnPoints);
    m_SpawnPoints.m_ui32Count = m_SpawnPoints.m_ui32Capacity = 0;
}

// The sector number is used directly as the entry index in each pool. Pools with no entry there
// give null and are passed over, and entries without the looping flag are left as they are.
void CSpawnManager::RestartLoopingInstances(int32_t a_i32Sector) {
    for (CKSpawnPool* pPool : m_Pools) {
        CKSpawnPoolParams* pParams = pPool ? pPool->GetParams(a_i32Sector) : nullptr;
        if (pParams && (pParams->m_ui32Flags & CKSpawnPoolParams::kFlagLooping)) pParams->RestartInstance(-1);
    }
}

void CSpawnManager::ResetInstances() {
    for (CKSpawnPool* pPool : m_Pools) {
        if (!pPool) continue;
        for (CKSpawnPoolParams* pParams : pPool->m_Params)
            if (pParams) pParams->ResetInstances();
    }
}

void CSpawnManager::UpdateSpawnPoints() {
    const bool bFirst = (m_ui32Flags & kFlagFirstUpdate) != 0;
    for (SpawnPoint& point : m_SpawnPoints) {
        if (!point.m_pObject) continue;
        // Copied before anything is stored, since the old position is still needed for the
        // difference. A point that went from (1, 0, 0) to (4, 0, 4) moved by (3, 0, 4) and gets
        // the direction (0.6, 0, 0.8); the distance covered is not kept.
        const CVector3 position = point.m_pObject->GetWorldMatrix()->m_Pos;
        if (bFirst) {
            point.m_Direction = CVector3::Zero;
        } else {
            CVector3 direction{position.x - point.m_Position.x, position.y - point.m_Position.y,
                               position.z - point.m_Position.z};
            // A point that did not move has length zero and cannot be normalised, so its direction
            // stays (0, 0, 0).
            if (Vector3LengthSquared(&direction) != 0.0f) Vector3Normalize(&direction);
            point.m_Direction = direction;
        }
        point.m_Position = position;
    }
}

void CSpawnManager::Release() {
    m_pLightSet = nullptr;
    FreePtrArray(m_Pools);
    m_Pools.m_ui32Capacity = 0;
    // These three lists lose only their counts; their storage and capacity stay.
    m_SpawnPoints.m_ui32Count = 0;
    m_FirstList.m_ui32Count = 0;
    m_SecondList.m_ui32Count = 0;
}

int CSpawnManager::Notify(int) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CSpawnManager::Load(CKStream* a_pStream, int a_iKind) {
    // The base record comes first in the stream. For kinds other than 0, or when the base fails,
    // its result is the answer and no list is read.
    const int iBase = CRendable::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_iKind != 0) return iBase;
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    CKArray<CKSpawnPool*> pools;
    CKArray<CKObject*, 2> first, second;
    if (!ReadManagerList(a_pStream, pools, CKSpawnPool::kClassId, "pool") ||
        !ReadManagerList(a_pStream, first, CKObject::kClassId, "first list") ||
        !ReadManagerList(a_pStream, second, CKObject::kClassId, "second list"))
        return kSceneLoadFailed;
    CKArray<CSGMovable*, 2> objects;
    if (!ReadManagerList(a_pStream, objects, CSGMovable::kClassId, "spawn point"))
        return kSceneLoadFailed;
    CKArray<SpawnPoint, 2> points;
    if (!points.Allocate(objects.Count() > 0 ? objects.Count() : kManagerListStep))
        return RefuseRecord(a_pStream, kManagerRecord, "no memory for %u spawn points", objects.Count());
    // The zero positions are placeholders until the first update, which is why the flag set below
    // is needed.
    for (CSGMovable* pObject : objects) points.Append(SpawnPoint{pObject, CVector3::Zero, CVector3::Zero});
    // The last step that can fail is behind, so the four lists change together or not at all.
    MoveArrayStorage(m_Pools, pools);
    MoveArrayStorage(m_FirstList, first);
    MoveArrayStorage(m_SecondList, second);
    MoveArrayStorage(m_SpawnPoints, points);
    m_ui32Flags |= kFlagFirstUpdate;
    return 1;
}

void CSpawnManager::PreUpdate(CKTimer*) {
    m_ui32VisitedEntries = 0;
    for (const CKObject* pEntry : m_FirstList) {
        // Null entries and objects without a flag word both give null here and are not counted.
        const uint32_t* pFlags = FlagWordOf(pEntry);
        if (pFlags && (*pFlags & kEntryVisited)) ++m_ui32VisitedEntries;
    }
}

void CSpawnManager::Update(CRenderList**, CKTimer*, KitCamera*, int, float) {
    UpdateSpawnPoints();
    // Cleared only after UpdateSpawnPoints has read it. Cleared earlier, the first update would
    // take the way from the origin to each object as a movement.
    m_ui32Flags &= ~kFlagFirstUpdate;
}

// Without a renderer the manager counts as enabled.
bool CSpawnManager::IsEnabled() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    return !pRenderer || !(pRenderer->GetFlags() & CRenderer::kFlagSkip3d);
}
