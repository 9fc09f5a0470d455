/*
 * Keeps a fixed set of animated skeletons that many spawned nodes share, together with the
 * parameter lists they look up by index. Load builds the instances and AfterLoad gives their
 * controllers the template's animation. NextAnimatedInstance then lends an index, and
 * AnimateInstance poses that instance for a node. The frame stamp in each instance ties this
 * together: the first node of a frame advances and animates it, and later ones reuse the pose and
 * its sphere.
 */
#include "graphics/spawn/CKSpawnPool.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/spawn/CKSpawnPoolParams.h"
#include "graphics/spawn/CSpawnPoolRenderParam.h"
#include "platform/kit/anim/KitHAnim.h"

K_REGISTER_CLASS(CKSpawnPool);

namespace {

constexpr const char* kPoolRecord = "spawn pool";

// Without a renderer this is 0, which AnimateInstance treats as no stamp, so each call then
// animates anew.
uint16_t PoolFrameNumber() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 0;
}

// A counted list of references of kind T, entries may be null. Exactly the count is
// allocated. Answers false (the stream marked) on a refusal.
template <class T>
bool ReadPoolEntryList(CKStream* a_pStream, CKArray<T*>& a_Out, const char* a_szField) {
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kPoolRecord, "short read of the %s count", a_szField);
        return false;
    }
    // The count is read signed so that a negative one is refused by name. A reference takes 4
    // bytes, so 10 entries need 40 in the data.
    if (i32Count < 0 || uint32_t(i32Count) > CKSpawnPool::kMaxEntries || !a_pStream->CheckCount(uint32_t(i32Count), 4)) {
        RefuseRecord(a_pStream, kPoolRecord, "%d %s entries (0 to %u, each named in the data)", i32Count, a_szField,
                     CKSpawnPool::kMaxEntries);
        return false;
    }
    if (i32Count > 0 && !a_Out.Allocate(uint32_t(i32Count))) {
        RefuseRecord(a_pStream, kPoolRecord, "no memory for %d %s entries", i32Count, a_szField);
        return false;
    }
    for (int32_t i = 0; i < i32Count; ++i) {
        T* pEntry = StreamReadRecordRef<T>(a_pStream, kPoolRecord, a_szField);
        if (a_pStream->HasReadError()) return false;
        // Null entries are kept, so the positions still match the indices that GetParams and
        // GetRenderParam take.
        a_Out.Append(pEntry);
    }
    return true;
}

}  // namespace

CKSpawnPool::CKSpawnPool() : m_pTemplate(nullptr), m_ui32Flags(0), m_ui32Cursor(0) {}

CKSpawnPool::~CKSpawnPool() { FreeInstances(); }

// The pool owns the hierarchies but only refers to the controllers, which are left alone. Clearing
// the array fields lets the destructor run this again after Release without freeing twice.
void CKSpawnPool::FreeInstances() {
    for (AnimatedInstance& instance : m_Instances) CAnimatedNode::DestroyHierarchyFrame(instance.m_pHierarchy);
    if (m_Instances.m_pData) MemFree(m_Instances.m_pData);
    m_Instances.m_pData = nullptr;
    m_Instances.m_ui32Count = m_Instances.m_ui32Capacity = 0;
    m_ui32Cursor = 0;
}

void CKSpawnPool::Release() {
    FreeInstances();
    CKObject::Release();
}

// The parameter objects receive every code; the saving manager, the template and the controllers
// are involved only for code 0.
int CKSpawnPool::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (CKSpawnPoolParams* pParams : m_Params)
        if (pParams) pParams->Notify(a_iCode);
    for (CSpawnPoolRenderParam* pRender : m_RenderParams)
        if (pRender) pRender->Notify(a_iCode);
    if (a_iCode == 0) {
        if (m_pTemplate) m_pTemplate->Notify(0);
        for (uint32_t i = 1; i < m_Instances.Count(); ++i)
            if (m_Instances[i].m_pController) m_Instances[i].m_pController->Notify(0);
    }
    return 1;
}

// Everything is read into locals and moved into the members at the end, so a refused record leaves
// the pool as it was.
int CKSpawnPool::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKArray<CKSpawnPoolParams*> params;
    CKArray<CSpawnPoolRenderParam*> renderParams;
    if (!ReadPoolEntryList(a_pStream, params, "shake parameters") ||
        !ReadPoolEntryList(a_pStream, renderParams, "render parameters"))
        return kSceneLoadFailed;
    const uint32_t ui32Flags = a_pStream->ReadU32();
    CKAnmKeyFrameController* pTemplate =
        StreamReadRecordRef<CKAnmKeyFrameController>(a_pStream, kPoolRecord, "template controller");
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPoolRecord, "short read before the instances");
    // Spawn nodes index the instances the pool lends: a pool must have one.
    if (i32Count <= 0 || uint32_t(i32Count) > kMaxAnimatedInstances || !a_pStream->CheckCount(uint32_t(i32Count), 12))
        return RefuseRecord(a_pStream, kPoolRecord, "%d animated instances (1 to %u)", i32Count, kMaxAnimatedInstances);

    CKArray<AnimatedInstance> instances;
    if (!instances.Allocate(uint32_t(i32Count)))
        return RefuseRecord(a_pStream, kPoolRecord, "no memory for %d animated instances", i32Count);
    // Destroys the hierarchies read so far, which the local array's elements do not free by
    // themselves.
    auto fail = [&instances]() {
        for (AnimatedInstance& made : instances) CAnimatedNode::DestroyHierarchyFrame(made.m_pHierarchy);
        return kSceneLoadFailed;
    };
    for (int32_t i = 0; i < i32Count; ++i) {
        AnimatedInstance instance{};
        if (CAnimatedNode::ReadSkeleton(a_pStream, kPoolRecord, &instance.m_pRoot, &instance.m_pHierarchy) != 1)
            return fail();
        // Every node showing the instance is skinned by the one pose, each where it stands.
        if (instance.m_pHierarchy) instance.m_pHierarchy->m_ui32Flags |= KIT_HANIM_LOCAL_SPACE_MATRICES;
        instances.Append(instance);  // owned from here, freed by fail() too
        CKAnmKeyFrameController* pController =
            StreamReadRecordRef<CKAnmKeyFrameController>(a_pStream, kPoolRecord, "controller");
        const float fTime = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) {
            RefuseRecord(a_pStream, kPoolRecord, "short read in animated instance %d", i);
            return fail();
        }
        // Fetched again because Append stored a copy; the local instance is no longer the one the
        // pool will keep.
        AnimatedInstance& stored = instances[instances.Count() - 1];
        stored.m_pController = pController;
        stored.m_fTime = fTime;
    }
    // The old hierarchies have to go before m_Instances takes the new storage, or nothing would
    // point to them any more.
    FreeInstances();
    MoveArrayStorage(m_Params, params);
    MoveArrayStorage(m_RenderParams, renderParams);
    MoveArrayStorage(m_Instances, instances);
    m_ui32Flags = ui32Flags;
    m_pTemplate = pTemplate;
    m_ui32Cursor = 0;
    return 1;
}

int CKSpawnPool::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    // Without a template the animation is null, and the controllers are set to that.
    const KitAnimation* pAnimation = m_pTemplate ? m_pTemplate->m_pAnimation : nullptr;
    for (AnimatedInstance& instance : m_Instances) {
        if (!instance.m_pController) continue;
        // A controller of no node drives the instance's own skeleton.
        if (!instance.m_pController->m_pNode && instance.m_pHierarchy)
            instance.m_pController->BindToHierarchy(instance.m_pHierarchy);
        instance.m_pController->SetAnimation(pAnimation, 0.0f);
    }
    return 1;
}

// Null can mean an index out of range or an entry that was null in the data.
CKSpawnPoolParams* CKSpawnPool::GetParams(int32_t a_i32Entry) const {
    return a_i32Entry >= 0 && uint32_t(a_i32Entry) < m_Params.Count() ? m_Params[uint32_t(a_i32Entry)] : nullptr;
}

CSpawnPoolRenderParam* CKSpawnPool::GetRenderParam(int32_t a_i32Entry) const {
    return a_i32Entry >= 0 && uint32_t(a_i32Entry) < m_RenderParams.Count() ? m_RenderParams[uint32_t(a_i32Entry)]
                                                                              : nullptr;
}

// The pointer leads into the array itself and is valid only until the next Load or Release.
const CKSpawnPool::AnimatedInstance* CKSpawnPool::GetAnimatedInstance(int32_t a_i32Index) const {
    return a_i32Index >= 0 && uint32_t(a_i32Index) < m_Instances.Count() ? &m_Instances[uint32_t(a_i32Index)] : nullptr;
}

// Lends the instances in turn without reserving them: with 3 instances the answers run 0, 1, 2, 0,
// so a fourth spawn shares the first one's pose. The cursor may rest at the count and is wrapped
// on the next call.
int32_t CKSpawnPool::NextAnimatedInstance() {
    if (m_Instances.Count() == 0) return -1;
    if (m_ui32Cursor >= m_Instances.Count()) m_ui32Cursor = 0;
    AnimatedInstance& instance = m_Instances[m_ui32Cursor];
    if (!(m_ui32Flags & kFlagKeepTime)) {
        const float fDuration = instance.m_pController ? instance.m_pController->GetDuration() : 1.0f;
        // Starts at a random point so that spawns do not move in step: a duration of 2.0 and a
        // fraction of 0.25 give 0.5. Nodes already showing this instance jump to the new time too.
        instance.m_fTime = fDuration * CKVisualRandom::NextFraction();
        if (instance.m_pController) instance.m_pController->m_fTime = instance.m_fTime;
    }
    return int32_t(m_ui32Cursor++);
}

bool CKSpawnPool::AnimateInstance(CAnimatedNode* a_pNode, CRenderList** a_ppRenderLists, CKTimer* a_pFrame,
                                  int32_t a_i32Index, float* a_pfOutSphere, KitCamera* a_pCamera, int) {
    if (!a_pNode || a_i32Index < 0 || uint32_t(a_i32Index) >= m_Instances.Count()) return false;
    AnimatedInstance& instance = m_Instances[uint32_t(a_i32Index)];
    // Done before the stamp check, since each node has to be bound to the skeleton even when
    // another has already posed it this frame.
    a_pNode->SetSkeleton(instance.m_pHierarchy, instance.m_pController, false, false);
    const uint16_t ui16Frame = PoolFrameNumber();
    if (instance.m_ui16FrameStamp != 0 && instance.m_ui16FrameStamp == ui16Frame) {
        if (a_pfOutSphere) std::memcpy(a_pfOutSphere, instance.m_afSphere, sizeof(instance.m_afSphere));
        return true;
    }
    if (a_pFrame && a_pFrame->GetState() == CKTimer::RUNNING) {
        // Time advances only while the timer runs, and once per frame however many nodes share the
        // instance. The controller holds its own copy, which has to follow.
        instance.m_fTime += a_pFrame->GetDelta(0);
        if (instance.m_pController) instance.m_pController->m_fTime = instance.m_fTime;
    }
    float afWorld[4];
    a_pNode->Animate(a_ppRenderLists, a_pFrame, instance.m_afSphere, afWorld, a_pCamera);
    // Set after Animate has filled m_afSphere, because a matching stamp makes later calls copy
    // that sphere.
    instance.m_ui16FrameStamp = ui16Frame;
    if (a_pfOutSphere) std::memcpy(a_pfOutSphere, instance.m_afSphere, sizeof(instance.m_afSphere));
    return true;
}
