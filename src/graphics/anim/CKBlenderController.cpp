/*
 * Mixes the poses of two source controllers by a weight and is a controller itself, so blends can
 * be nested into a graph. Load stores the sources, and AfterLoad cuts them if they lead back
 * round. UpdateState settles the flags by asking IncludesA and IncludesB which sources count;
 * Evaluate and GetBoundingSphere ask the same two, so that pose and sphere agree on who takes
 * part. When frozen, those two answer from the stored pose and sphere without evaluating the
 * sources.
 */
#include "graphics/anim/CKBlenderController.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitInterpolator.h"

K_REGISTER_CLASS(CKBlenderController);

namespace {

constexpr const char* kBlenderRecord = "blender controller";

// Whether a_pTarget is reached from a_pFrom through blender sources (too deep counts).
bool Reaches(const CKAnmController* a_pFrom, const CKAnmController* a_pTarget, uint32_t a_ui32Depth) {
    if (!a_pFrom || !a_pFrom->IsKindOf(CKBlenderController::kClassId)) return false;
    // This ends the recursion when the sources loop without passing through the target. The first
    // call has depth 0, so a blender met at depth 33 is too deep.
    if (a_ui32Depth > CKBlenderController::kMaxDepth) return true;
    const CKBlenderController* pBlender = static_cast<const CKBlenderController*>(a_pFrom);
    for (const CKAnmController* pSource : {pBlender->m_pSourceA, pBlender->m_pSourceB})
        if (pSource == a_pTarget || Reaches(pSource, a_pTarget, a_ui32Depth + 1)) return true;
    return false;
}

}  // namespace

CKBlenderController::CKBlenderController()
    : m_pSourceA(nullptr), m_pSourceB(nullptr), m_fWeight(0.0f), m_bNotifying(false) {}

void CKBlenderController::Release() {
    CKAnmController::Release();
    m_pSourceA = m_pSourceB = nullptr;
    m_fWeight = 0.0f;
}

int CKBlenderController::Notify(int a_iCode) {
    CKAnmController::Notify(a_iCode);
    // The base has handled the code by now. A blender reached again through its own sources while
    // still passing a code on stops here, so a loop in the graph can't recurse for ever.
    if (m_bNotifying) return 1;
    m_bNotifying = true;
    if (m_pSourceA) m_pSourceA->Notify(a_iCode);
    if (m_pSourceB) m_pSourceB->Notify(a_iCode);
    m_bNotifying = false;
    return 1;
}

int CKBlenderController::Load(CKStream* a_pStream, int a_iKind) {
    const int iResult = CKAnmController::Load(a_pStream, a_iKind);
    if (iResult != 1 || a_iKind != 0) return iResult;
    // The values are read into locals and checked before the members are touched, so a refused
    // record leaves sources and weight as they were.
    CKAnmController* pA = StreamReadRecordRef<CKAnmController>(a_pStream, kBlenderRecord, "source A");
    CKAnmController* pB = StreamReadRecordRef<CKAnmController>(a_pStream, kBlenderRecord, "source B");
    const float fWeight = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    if (pA == this || pB == this) return RefuseRecord(a_pStream, kBlenderRecord, "the blender is its own source");
    if (!std::isfinite(fWeight)) return RefuseRecord(a_pStream, kBlenderRecord, "the weight is not a number");
    m_pSourceA = pA;
    m_pSourceB = pB;
    m_fWeight = fWeight;
    return 1;
}

int CKBlenderController::AfterLoad(int a_iKind) {
    if (Reaches(this, this, 0)) {
        ReportRecordFault(kBlenderRecord, "its sources lead back to it; they are cut");
        // Both sources go, even if only one of them closes the loop; the other methods accept a
        // blender without sources.
        m_pSourceA = m_pSourceB = nullptr;
    }
    return CKAnmController::AfterLoad(a_iKind);
}

bool CKBlenderController::IncludesA() {
    if (!m_pSourceA) return false;
    m_pSourceA->RefreshState();
    if (m_pSourceB) m_pSourceB->RefreshState();
    const bool bBSecondary = m_pSourceB && m_pSourceB->HasFlag(kFlagSecondary);
    // A counts while its share is noticeable, or at any weight if it is not secondary and B is. At
    // a weight of 1.0 such an A still takes part beside a secondary B, but drops out beside one
    // that is not secondary.
    return m_pSourceA->HasFlag(kFlagActive) &&
           (m_fWeight < 0.99f || (!m_pSourceA->HasFlag(kFlagSecondary) && bBSecondary));
}

bool CKBlenderController::IncludesB() {
    if (!m_pSourceB) return false;
    m_pSourceB->RefreshState();
    if (m_pSourceA) m_pSourceA->RefreshState();
    const bool bASecondary = m_pSourceA && m_pSourceA->HasFlag(kFlagSecondary);
    return m_pSourceB->HasFlag(kFlagActive) &&
           (m_fWeight > 0.01f || (!m_pSourceB->HasFlag(kFlagSecondary) && bASecondary));
}

bool CKBlenderController::UpdateState() {
    const bool bA = m_pSourceA && m_pSourceA->UpdateState();
    const bool bB = m_pSourceB && m_pSourceB->UpdateState();
    const bool bFrozen = HasFlag(kFlagFrozen);
    bool bActive = false, bDrives = false;
    if (bA || bB || bFrozen) {
        const bool bIncA = IncludesA(), bIncB = IncludesB();
        bActive = bFrozen || bIncA || bIncB;
        // A frozen blender drives only if its stored pose covers exactly the node's mask;
        // otherwise one included source that drives is enough.
        bDrives = (bFrozen && m_NodeMask == m_PoseMask) || (bIncA && m_pSourceA->HasFlag(kFlagDrives)) ||
                  (bIncB && m_pSourceB->HasFlag(kFlagDrives));
    }
    SetFlag(kFlagActive, bActive);
    SetFlag(kFlagDrives, bDrives);
    m_ui16StateStamp = FrameCounter();
    return bActive;
}

KitAnimInterpolator* CKBlenderController::Evaluate(CBoneMask* a_pMaskOut, float* a_pfCoverageOut, int a_iMode) {
    if (HasFlag(kFlagFrozen)) {
        if (a_pMaskOut) *a_pMaskOut = m_PoseMask;
        m_fCoverage = 1.0f;
        if (a_pfCoverageOut) *a_pfCoverageOut = 1.0f;
        m_ui16EvalStamp = FrameCounter();
        return m_pInterpolator;
    }
    CBoneMask maskA, maskB;
    float fA = 0.0f, fB = 0.0f;
    KitAnimInterpolator* pA = nullptr;
    KitAnimInterpolator* pB = nullptr;
    const bool bIncA = IncludesA(), bIncB = IncludesB();
    if (bIncA) pA = m_pSourceA->Evaluate(&maskA, &fA, a_iMode);
    if (bIncB) pB = m_pSourceB->Evaluate(&maskB, &fB, a_iMode);
    // In mode 1 the sources are evaluated but no pose is mixed, and neither out parameter is
    // written.
    if (a_iMode == 1) return nullptr;

    const float w = m_fWeight;
    const bool bASecondary = m_pSourceA && m_pSourceA->HasFlag(kFlagSecondary);
    const bool bBSecondary = m_pSourceB && m_pSourceB->HasFlag(kFlagSecondary);
    if (bASecondary != bBSecondary)
        m_fCoverage = bASecondary ? fB : fA;
    else
        m_fCoverage = (1.0f - w) * fA + w * fB;
    if (a_pfCoverageOut) *a_pfCoverageOut = m_fCoverage;
    // The share of B in the mix. With both coverages at 1 it is the weight itself; what A leaves
    // uncovered goes to B, so fA = 0.5, fB = 1 and w = 0.5 give 0.25 + 0.5 = 0.75.
    const float t = (1.0f - fA) * (1.0f - w) + fB * w;

    const CBoneMask skeleton = m_pNode ? m_pNode->GetSkeletonMask() : CBoneMask{};
    // Both poses span the whole skeleton, so their frames line up by index and one source's pose
    // can be handed on without copying.
    if (maskA == skeleton && maskB == skeleton) {
        m_PoseMask = skeleton;
        if (a_pMaskOut) *a_pMaskOut = skeleton;
        if (!pA) return pB;
        if (t > 0.99f) {
            // A was evaluated above but its pose isn't used. Its stamp is cleared because
            // GetEvaluated asks A before B and goes by the stamps.
            m_pSourceA->m_ui16EvalStamp = 0;
            return pB;
        }
        if (!pB) return pA;
        if (t < 0.01f) {
            m_pSourceB->m_ui16EvalStamp = 0;
            return pA;
        }
        if (!m_pInterpolator) return nullptr;
        for (uint32_t k = 0; k < m_ui8BoneCount; ++k) {
            KitAnimInterpFrame* pOut = KitAnimInterpolatorGetFrame(m_pInterpolator, int32_t(k));
            const KitAnimInterpFrame* pFrameA = KitAnimInterpolatorGetFrame(pA, int32_t(k));
            const KitAnimInterpFrame* pFrameB = KitAnimInterpolatorGetFrame(pB, int32_t(k));
            if (pOut && pFrameA && pFrameB) KitAnimInterpFrameBlend(pOut, pFrameA, pFrameB, t);
        }
        m_ui16EvalStamp = FrameCounter();
        return m_pInterpolator;
    }

    // With a single pose nothing needs mixing. The source's own interpolator is passed on and this
    // blender isn't stamped, so GetEvaluated looks to the sources.
    if (!pA || !pB) {
        m_PoseMask = pA ? maskA : maskB;
        if (a_pMaskOut) *a_pMaskOut = m_PoseMask;
        return pA ? pA : pB;
    }
    m_PoseMask = maskA | maskB;
    if (a_pMaskOut) *a_pMaskOut = m_PoseMask;
    if (!m_pInterpolator) return nullptr;
    for (uint32_t k = 0; k < m_ui8BoneCount; ++k) {
        const bool bInA = maskA.Has(k), bInB = maskB.Has(k);
        if (!bInA && !bInB) continue;
        KitAnimInterpFrame* pOut = KitAnimInterpolatorGetFrame(m_pInterpolator, int32_t(k));
        // Sources' frames by absolute bone: each starts at its own first bone.
        const KitAnimInterpFrame* pFrameA =
            bInA ? KitAnimInterpolatorGetFrame(pA, int32_t(k) - pA->m_i32Offset) : nullptr;
        const KitAnimInterpFrame* pFrameB =
            bInB ? KitAnimInterpolatorGetFrame(pB, int32_t(k) - pB->m_i32Offset) : nullptr;
        if (!pOut) continue;
        if (pFrameA && pFrameB) {
            if (t < 0.01f)
                CopyBonePose(pOut, pFrameA);
            else if (t > 0.99f)
                CopyBonePose(pOut, pFrameB);
            else
                KitAnimInterpFrameBlend(pOut, pFrameA, pFrameB, t);
        } else if (pFrameA || pFrameB) {
            CopyBonePose(pOut, pFrameA ? pFrameA : pFrameB);
        }
    }
    m_ui16EvalStamp = FrameCounter();
    return m_pInterpolator;
}

const float* CKBlenderController::GetBoundingSphere() {
    RefreshState();
    if (!HasFlag(kFlagActive)) return nullptr;
    if (HasFlag(kFlagFrozen)) return m_afSphere;
    const float* pA = IncludesA() ? m_pSourceA->GetBoundingSphere() : nullptr;
    const float* pB = IncludesB() ? m_pSourceB->GetBoundingSphere() : nullptr;
    if (!pA && !pB) return nullptr;
    if (!pA || !pB) {
        std::memcpy(m_afSphere, pA ? pA : pB, sizeof(m_afSphere));
        return m_afSphere;
    }
    const float d[3] = {pB[0] - pA[0], pB[1] - pA[1], pB[2] - pA[2]};
    const float fDistSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float e = pA[3] - pB[3];
    float afOut[4];
    // One sphere lies within the other, so the larger is the answer. Equal centres end up here
    // too, which keeps fDist from being 0 in the division below.
    if (e * e >= fDistSq) {
        std::memcpy(afOut, e < 0.0f ? pB : pA, sizeof(afOut));
    } else {
        const float fDist = std::sqrt(fDistSq);
        // The sphere around both has the radius (fDist + rA + rB) / 2, and h is how far its centre
        // moves from A towards B. Radii 2 and 1 at a distance of 5 give e = 1, h = 2 and a radius
        // of 4, spanning -2 to 6 along the line.
        const float h = (fDist - e) * 0.5f;
        for (int i = 0; i < 3; ++i) afOut[i] = pA[i] + d[i] * (h / fDist);
        afOut[3] = h + pA[3];
    }
    std::memcpy(m_afSphere, afOut, sizeof(m_afSphere));
    return m_afSphere;
}

void CKBlenderController::Reset() {
    CKAnmController::Reset();
    if (m_pSourceA) m_pSourceA->Reset();
    if (m_pSourceB) m_pSourceB->Reset();
}

CKAnmController* CKBlenderController::GetEvaluated() {
    if (IsNow(m_ui16EvalStamp)) return this;
    CKAnmController* pFound = m_pSourceA ? m_pSourceA->GetEvaluated() : nullptr;
    if (!pFound && m_pSourceB) pFound = m_pSourceB->GetEvaluated();
    return pFound;
}
