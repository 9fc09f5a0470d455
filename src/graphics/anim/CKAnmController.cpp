/*
 * Makes the kit interpolator a controller plays on, restores its record and freezes it on a pose
 * taken from another controller. Load sets the flags and the bone range, and AfterLoad then hands
 * the node's skeleton to BindToHierarchy, which needs both to choose the interpolator. The
 * evaluation stamp links producing a pose to capturing one: GetEvaluated answers only for a pose
 * stamped in the current frame, and CapturePose relies on that.
 */
#include "graphics/anim/CKAnmController.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"

namespace {
constexpr const char* kControllerRecord = "animation controller";
}

void CopyBonePose(KitAnimInterpFrame* a_pOut, const KitAnimInterpFrame* a_pIn) {
    std::memcpy(a_pOut->m_afRotation, a_pIn->m_afRotation, sizeof(a_pOut->m_afRotation));
    std::memcpy(a_pOut->m_afTranslation, a_pIn->m_afTranslation, sizeof(a_pOut->m_afTranslation));
}

CKAnmController::CKAnmController()
    : m_pParent(nullptr), m_ui32Flags(0), m_pInterpolator(nullptr), m_pNode(nullptr), m_afSphere{},
      m_ui16EvalStamp(0), m_ui16StateStamp(0), m_ui8FirstBone(0), m_ui8BoneCount(0), m_fCoverage(0.0f) {}

CKAnmController::~CKAnmController() { DestroyOwnedInterpolator(); }

// A shared interpolator belongs to the hierarchy, so only the pointer is dropped. Clearing the
// pointer makes a second call harmless, as when the destructor follows Release.
void CKAnmController::DestroyOwnedInterpolator() {
    if (m_pInterpolator && !HasFlag(kFlagShared)) KitAnimInterpolatorDestroy(m_pInterpolator);
    m_pInterpolator = nullptr;
}

uint16_t CKAnmController::FrameCounter() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 0;
}

void CKAnmController::Release() {
    DestroyOwnedInterpolator();
    m_pParent = nullptr;
}

int CKAnmController::Notify(int) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKAnmController::Save(CKStream*, int) { return 1; }

int CKAnmController::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        const uint32_t ui32Flags = a_pStream->ReadU32();
        CAnimatedNode* pNode = StreamReadRecordRef<CAnimatedNode>(a_pStream, kControllerRecord, "owner node");
        CKAnmController* pParent =
            StreamReadRecordRef<CKAnmController>(a_pStream, kControllerRecord, "parent controller");
        CBoneMask mask;
        a_pStream->ReadU32s(mask.m_aui32Words, 4);
        const uint8_t ui8First = a_pStream->ReadU8();
        const uint8_t ui8Count = a_pStream->ReadU8();
        // Everything is read into locals first, so a short or refused record leaves the controller
        // as it was.
        if (a_pStream->HasReadError()) return kSceneLoadFailed;
        // The sum is wider than a byte: first 200 and count 100 give 300, not 44. A count of zero
        // can pass here and is turned down by BindToHierarchy.
        if (uint32_t(ui8First) + ui8Count > CBoneMask::kMaxBones)
            return RefuseRecord(a_pStream, kControllerRecord, "bones %u to %u: past the %u a controller drives",
                                ui8First, ui8First + ui8Count - 1, CBoneMask::kMaxBones);
        if (pParent == this) return RefuseRecord(a_pStream, kControllerRecord, "the controller is its own parent");
        // A reload starts again from the record: what the last one made goes.
        DestroyOwnedInterpolator();
        // The flags may change only after the destroy above, which reads kFlagShared to tell
        // whether the old interpolator was owned.
        m_ui32Flags = ui32Flags;
        m_pNode = pNode;
        m_pParent = pParent;
        m_NodeMask = mask;
        m_ui8FirstBone = ui8First;
        m_ui8BoneCount = ui8Count;
    }
    // Zero matches no frame, so no pose or state from before the load passes for this frame's.
    m_ui16EvalStamp = 0;
    m_ui16StateStamp = 0;
    if (a_iKind != 0) DestroyOwnedInterpolator();
    return 1;
}

int CKAnmController::AfterLoad(int) {
    DestroyOwnedInterpolator();
    // A captured pose is held in the interpolator just dropped, so it cannot outlive it.
    SetFlag(kFlagFrozen, false);
    if (!m_pNode) return 1;
    BindToHierarchy(m_pNode->GetHierarchy());
    return 1;
}

void CKAnmController::BindToHierarchy(KitHAnimHierarchy* a_pHierarchy) {
    DestroyOwnedInterpolator();
    KitHAnimHierarchy* pHierarchy = a_pHierarchy;
    if (!pHierarchy || !pHierarchy->m_pInterpolator) {
        ReportRecordFault(kControllerRecord, "its node has no skeleton; it plays nothing");
        return;
    }
    const int32_t i32Bones = pHierarchy->m_i32NodeCount;
    const uint32_t ui32First = m_ui8FirstBone, ui32Count = m_ui8BoneCount;
    // The range must end within the skeleton: 10 bones from bone 20 need at least 30 bones.
    if (i32Bones > int32_t(CBoneMask::kMaxBones) || ui32Count == 0 || int64_t(ui32First + ui32Count) > i32Bones) {
        ReportRecordFault(kControllerRecord, "%u bones from bone %u do not lie in a skeleton of %d; it plays nothing",
                            ui32Count, ui32First, i32Bones);
        return;
    }
    KitAnimInterpolator* pParent = pHierarchy->m_pInterpolator;
    KitAnimInterpolator* pInterpolator = nullptr;
    // Sharing wins whatever the range. Otherwise only a range covering the whole skeleton gets an
    // interpolator of its own, and a part becomes a sub-interpolator of the hierarchy's. With 40
    // bones, 0 to 39 is the whole, while 15 bones from 0 or 10 from 20 are parts.
    if (HasFlag(kFlagShared))
        pInterpolator = pParent;
    else if (ui32First != 0)
        pInterpolator = KitAnimInterpolatorCreateSubInterpolator(pParent, int32_t(ui32First), int32_t(ui32Count),
                                                                 kKeyFrameSize);
    else if (int32_t(ui32Count) == i32Bones)
        pInterpolator = KitAnimInterpolatorCreate(int32_t(ui32Count), kKeyFrameSize);
    else
        pInterpolator = KitAnimInterpolatorCreateSubInterpolator(pParent, 0, int32_t(ui32Count), kKeyFrameSize);
    if (!pInterpolator) {
        ReportRecordFault(kControllerRecord, "no interpolator for bones %u to %u", ui32First,
                            ui32First + ui32Count - 1);
        return;
    }
    // With kFlagShared these calls act on the hierarchy's own interpolator, so callbacks set there
    // earlier are replaced too.
    KitAnimInterpolatorSetKeyFrameCallBacks(pInterpolator, KIT_ANIM_STANDARD);
    KitAnimInterpolatorSetAnimCallBack(pInterpolator, nullptr, 0.0f, nullptr);
    KitAnimInterpolatorSetAnimLoopCallBack(pInterpolator, nullptr, nullptr);
    m_pInterpolator = pInterpolator;
}

KitAnimInterpFrame* CKAnmController::FrameOfBone(uint32_t a_ui32Bone) const {
    if (!m_pInterpolator) return nullptr;
    // Frames are numbered from the interpolator's first bone: with an offset of 20, bone 23 is
    // frame 3.
    return KitAnimInterpolatorGetFrame(m_pInterpolator, int32_t(a_ui32Bone) - m_pInterpolator->m_i32Offset);
}

void CKAnmController::Reset() {
    if (m_pInterpolator) KitAnimInterpolatorSetCurrentAnim(m_pInterpolator, nullptr);
}

CKAnmController* CKAnmController::GetEvaluated() { return IsNow(m_ui16EvalStamp) ? this : nullptr; }

bool CKAnmController::CapturePose(CKAnmController* a_pChain, CBoneMask* a_pMaskOut) {
    CKAnmController* pSource = nullptr;
    uint32_t ui32Steps = 0;
    for (CKAnmController* p = a_pChain; p && !pSource && ui32Steps < kMaxChain; p = p->m_pParent, ++ui32Steps)
        if (p->m_fCoverage >= 0.99f) pSource = p->GetEvaluated();
    if (!pSource) return false;
    m_PoseMask = *pSource->GetPoseMask() & m_NodeMask;
    if (a_pMaskOut) *a_pMaskOut = m_PoseMask;
    // When the source is this controller, the pose already lies in its own interpolator and only
    // the mask, stamp and flag change.
    if (pSource != this) {
        // With all three masks equal, both sides hold the same bones in the same order, so frames
        // are matched by local index.
        if (m_NodeMask == *pSource->GetNodeMask() && m_NodeMask == *pSource->GetPoseMask()) {
            for (uint32_t k = 0; k < m_ui8BoneCount; ++k) {
                KitAnimInterpFrame* pOut =
                    m_pInterpolator ? KitAnimInterpolatorGetFrame(m_pInterpolator, int32_t(k)) : nullptr;
                const KitAnimInterpFrame* pIn = pSource->m_pInterpolator
                                                    ? KitAnimInterpolatorGetFrame(pSource->m_pInterpolator, int32_t(k))
                                                    : nullptr;
                if (pOut && pIn) CopyBonePose(pOut, pIn);
            }
        } else if (m_pInterpolator) {
            // Here k is an absolute bone, so the loop must span the skeleton and not just this
            // range. A sub-interpolator of 10 bones at 20 would count only 0 to 9, so its parent's
            // count is used, and FrameOfBone applies each side's offset.
            const KitAnimInterpolator* pWhole =
                m_pInterpolator->m_pParent ? m_pInterpolator->m_pParent : m_pInterpolator;
            for (int32_t k = 0; k < pWhole->m_i32NodeCount; ++k) {
                if (!m_PoseMask.Has(uint32_t(k))) continue;
                KitAnimInterpFrame* pOut = FrameOfBone(uint32_t(k));
                const KitAnimInterpFrame* pIn = pSource->FrameOfBone(uint32_t(k));
                if (pOut && pIn) CopyBonePose(pOut, pIn);
            }
        }
        // The sphere is kept with the pose because the source may move on. If the source has none,
        // the old values stay.
        if (const float* pfSphere = pSource->GetBoundingSphere()) std::memcpy(m_afSphere, pfSphere, sizeof(m_afSphere));
    }
    // The stamp makes the captured pose count as produced this frame, so GetEvaluated answers for
    // it at once.
    m_ui16EvalStamp = FrameCounter();
    SetFlag(kFlagFrozen, true);
    return true;
}
