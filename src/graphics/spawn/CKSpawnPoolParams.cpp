/*
 * Lends shake matrices by index and moves each one with its quake updater. Load builds the
 * instances, NextInstance hands out their indices in rotation, RestartInstance starts the
 * updaters, and GetInstanceMatrix returns the matrix, going through UpdateInstance when the
 * instance has no result for the current frame number. The flags decide how many instances are
 * active and whether a finished shake starts again. The matrices belong to this object and go in
 * FreeInstances; the updaters are not destroyed here.
 */
#include "graphics/spawn/CKSpawnPoolParams.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/interfaces/CKQuakeUpdaterInterface.h"
#include "graphics/render/CRenderer.h"

K_REGISTER_CLASS(CKSpawnPoolParams);

namespace {

constexpr const char* kParamsRecord = "spawn pool parameters";
// Below this a direction component counts as zero.
constexpr float kParamsTinyComponent = 1.1754944e-38f;

uint16_t ParamsFrameNumber() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 0;
}

void RegisterForSaving(CKObject* a_pObject) {
    if (!a_pObject) return;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(a_pObject);
}

}  // namespace

CKSpawnPoolParams::CKSpawnPoolParams()
    : m_ui32Flags(0), m_pOwner(nullptr), m_ui32ActiveCount(0), m_ui32Cursor(0) {}

CKSpawnPoolParams::~CKSpawnPoolParams() { FreeInstances(); }

// Called by the destructor, Release and Load, so it can meet an object that is already empty.
// Zeroing the counts makes a second call loop over nothing instead of destroying the matrices
// twice.
void CKSpawnPoolParams::FreeInstances() {
    for (Instance& instance : m_Instances) CMatrix::Destroy(instance.m_pMatrix);
    FreeArrayStorage(m_Instances);
    m_Instances.m_ui32Count = 0;
    m_Instances.m_ui32Capacity = 0;
    m_ui32ActiveCount = 0;
    m_ui32Cursor = 0;
}

void CKSpawnPoolParams::Release() {
    FreeInstances();
    CKObject::Release();
}

int CKSpawnPoolParams::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    RegisterForSaving(this);
    RegisterForSaving(m_pOwner);
    for (Instance& instance : m_Instances) RegisterForSaving(instance.m_pUpdaterObject);
    return 1;
}

// Writes the fields in the order Load reads them. Matrices, frame stamps, active count and cursor
// are left out because Load sets them afresh.
int CKSpawnPoolParams::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    StreamWriteObjectRef(a_pStream, m_pOwner);
    a_pStream->WriteU32(m_ui32Flags);
    a_pStream->WriteU32(m_Instances.Count());
    for (Instance& instance : m_Instances) StreamWriteObjectRef(a_pStream, instance.m_pUpdaterObject);
    return 1;
}

int CKSpawnPoolParams::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pOwner = StreamReadKindRef(a_pStream, CKObject::kClassId, kParamsRecord, "owner");
    const uint32_t ui32Flags = a_pStream->ReadU32();
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kParamsRecord, "short read before the instances");
    if (i32Count <= 0 || uint32_t(i32Count) > kMaxInstances || !a_pStream->CheckCount(uint32_t(i32Count), 4))
        return RefuseRecord(a_pStream, kParamsRecord, "%d shake instances (1 to %u, each named in the data)", i32Count,
                            kMaxInstances);
    // The instances are built in a local array, so a refused record leaves the present instances,
    // owner and flags as they were.
    CKArray<Instance> instances;
    if (!instances.Allocate(uint32_t(i32Count)))
        return RefuseRecord(a_pStream, kParamsRecord, "no memory for %d shake instances", i32Count);
    for (int32_t i = 0; i < i32Count; ++i) {
        CKObject* pUpdater = StreamReadKindRef(a_pStream, CKObject::kClassId, kParamsRecord, "quake updater");
        CKQuakeUpdaterInterface* pInterface = dynamic_cast<CKQuakeUpdaterInterface*>(pUpdater);
        // A null reference is accepted and gives an instance with a matrix but no shake; an object
        // that is not a quake updater is refused.
        if (!a_pStream->HasReadError() && pUpdater && !pInterface)
            RefuseRecord(a_pStream, kParamsRecord, "instance %d names an object of category %u, class %u, not a quake updater",
                         i, pUpdater->GetCategory(), pUpdater->GetClassIndex());
        CMatrix* pMatrix = a_pStream->HasReadError() ? nullptr : CMatrix::Create();
        if (!a_pStream->HasReadError() && !pMatrix) RefuseRecord(a_pStream, kParamsRecord, "no memory for a shake matrix");
        // The refusals above do not return by themselves and count on this test. No matrix is
        // created once the stream has an error, so only those of earlier turns need destroying.
        if (a_pStream->HasReadError()) {
            for (Instance& made : instances) CMatrix::Destroy(made.m_pMatrix);
            return kSceneLoadFailed;
        }
        instances.Append(Instance{pMatrix, kNeverComputed, pUpdater, pInterface});
    }
    // Nothing can be refused from here on. The old matrices must go before the new storage takes
    // their place, or their pointers would be lost.
    FreeInstances();
    MoveArrayStorage(m_Instances, instances);
    m_pOwner = pOwner;
    m_ui32Flags = ui32Flags;
    // All instances count as active after a load, even with the shared flag; RestartInstance is
    // what narrows a shared entry to one.
    m_ui32ActiveCount = m_Instances.Count();
    m_ui32Cursor = 0;
    return 1;
}

const CKSpawnPoolParams::Instance* CKSpawnPoolParams::GetInstance(int32_t a_i32Index) const {
    if (a_i32Index < 0 || uint32_t(a_i32Index) >= m_Instances.Count()) return nullptr;
    return &m_Instances[uint32_t(a_i32Index)];
}

bool CKSpawnPoolParams::IsInstanceRunning(int32_t a_i32Index) const {
    const Instance* pInstance = GetInstance(a_i32Index);
    return pInstance && pInstance->m_pUpdater && pInstance->m_pUpdater->IsRunning();
}

int32_t CKSpawnPoolParams::NextInstance() {
    if ((m_ui32Flags & (kFlagLooping | kFlagShared)) == (kFlagLooping | kFlagShared)) return 0;
    // The wrap comes before the index is used, because the active count may have shrunk since the
    // last call. With 3 active the results run 0, 1, 2, 0; with none the result is 0, for which
    // GetInstance returns null.
    if (m_ui32Cursor >= m_ui32ActiveCount) m_ui32Cursor = 0;
    return int32_t(m_ui32Cursor++);
}

void CKSpawnPoolParams::RestartInstance(int32_t a_i32Index) {
    if (m_Instances.Count() == 0) return;
    // The active count is settled before the index is looked at, so that the -1 case below starts
    // just instance 0 of a shared entry.
    if (m_ui32Flags & kFlagShared) {
        m_ui32ActiveCount = 1;
        m_Instances[0].m_pMatrix->SetIdentity();
        if (m_Instances[0].m_pUpdater) m_Instances[0].m_pUpdater->Start();
    } else {
        m_ui32ActiveCount = m_Instances.Count();
    }
    if (a_i32Index == -1) {
        for (uint32_t i = 0; i < m_ui32ActiveCount; ++i)
            if (m_Instances[i].m_pUpdater) m_Instances[i].m_pUpdater->Start();
        return;
    }
    if (a_i32Index < 0 || uint32_t(a_i32Index) >= m_Instances.Count()) return;
    CKQuakeUpdaterInterface* pUpdater = m_Instances[uint32_t(a_i32Index)].m_pUpdater;
    if (!pUpdater) return;
    pUpdater->Start();
    // A looping instance of its own starts somewhere into its shake, so that instances
    // lent one after another do not move in step.
    if ((m_ui32Flags & (kFlagLooping | kFlagShared)) == kFlagLooping) {
        float afOffsets[CKQuakeUpdaterInterface::kOutputCount];
        // The offsets are thrown away; the call only moves the updater forward. A fraction of 0.25
        // and a duration of 2 advance it by 0.5.
        pUpdater->Evaluate(afOffsets, CKVisualRandom::NextFraction() * pUpdater->GetQuakeDuration(), 1.0f);
    }
}

void CKSpawnPoolParams::UpdateInstance(Instance& a_Instance, const CVector3* a_pDirection, bool a_bUseDirection,
                                       CKTimer* a_pTimer) {
    if (!a_pTimer) {
        CKClock* pClock = CKYellowPages::GetClock();
        a_pTimer = pClock ? pClock->GetTimer() : nullptr;
    }
    // With a stopped timer the matrix keeps its last pose and the stamp stays old, so a later call
    // in the same frame tries again.
    if (!a_pTimer || a_pTimer->GetState() != CKTimer::RUNNING) return;
    // Set before the updater is checked, so an instance whose shake has ended rests at the
    // identity rather than at its last offset.
    a_Instance.m_pMatrix->SetIdentity();
    CKQuakeUpdaterInterface* pUpdater = a_Instance.m_pUpdater;
    if (!pUpdater || !pUpdater->IsRunning()) return;
    float afOffsets[CKQuakeUpdaterInterface::kOutputCount];
    pUpdater->Evaluate(afOffsets, a_pTimer->GetDelta(1), 1.0f);
    // Evaluate may have ended the shake. A looping one is started again at once for the next
    // frame, while this frame still uses the offsets just computed.
    if (!pUpdater->IsRunning() && (m_ui32Flags & kFlagLooping)) pUpdater->Start();
    CMatrix base;
    bool bBase = false;
    if (a_bUseDirection && a_pDirection &&
        (std::fabs(a_pDirection->x) >= kParamsTinyComponent || std::fabs(a_pDirection->y) >= kParamsTinyComponent ||
         std::fabs(a_pDirection->z) >= kParamsTinyComponent)) {
        CVector3 direction = *a_pDirection;
        // At unit length, y is the cosine of the angle to the y axis, so the 0.95 limit catches
        // directions within about 18 degrees of it. For example (0, 2, 0.5) becomes about (0,
        // 0.97, 0.24) and is replaced.
        Vector3Normalize(&direction);
        // Straight up or down the cross with the y axis degenerates: the x axis stands in.
        if (std::fabs(direction.y) > 0.95f) direction = CVector3::XAxis;
        base.SetIdentity();
        bBase = base.BuildAtFixedRightFromCross(&direction, &CVector3::YAxis);
    }
    pUpdater->BuildMatrix(afOffsets, a_Instance.m_pMatrix, bBase ? &base : nullptr);
    a_Instance.m_ui16FrameStamp = ParamsFrameNumber();
}

const CMatrix* CKSpawnPoolParams::GetInstanceMatrix(int32_t a_i32Index, const CVector3* a_pDirection,
                                                    bool a_bUseDirection, CKTimer* a_pTimer) {
    if (a_i32Index < 0 || uint32_t(a_i32Index) >= m_Instances.Count()) return nullptr;
    Instance& instance = m_Instances[uint32_t(a_i32Index)];
    // The first caller in a frame decides the direction: once the instance is stamped, later
    // callers get the same matrix whatever direction they pass.
    if (instance.m_ui16FrameStamp != ParamsFrameNumber()) UpdateInstance(instance, a_pDirection, a_bUseDirection, a_pTimer);
    return instance.m_pMatrix;
}

void CKSpawnPoolParams::ResetInstances() {
    for (uint32_t i = 0; i < m_ui32ActiveCount && i < m_Instances.Count(); ++i) {
        // The stamp is left alone, as the identity is the right answer for the rest of this frame
        // too.
        m_Instances[i].m_pMatrix->SetIdentity();
        if (m_Instances[i].m_pUpdater) m_Instances[i].m_pUpdater->Stop();
    }
}
