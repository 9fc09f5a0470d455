/*
 * Culls a scene node's renderables against the camera and queues those that pass into the render
 * lists. Load reads the head of the list and the distance limit; AfterLoad must run next, because
 * it bounds the list and hangs the atomics on the node's frame before a pass walks them. Each
 * frame, Update runs CollectVisible and then goes on to the children. The flag word selects the
 * culling mode, and the frame stamp also records whether a prepare-once node has been prepared.
 */
#include "graphics/scene/CNode.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "graphics/scene/SceneLock.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CNode);

namespace {

// 0 outside, 1 crossing, 2 inside; without a camera everything counts as inside.
int32_t TestSphere(KitCamera* a_pCamera, const float* a_pfSphere) {
    // A renderable that gives no sphere cannot be tested, so it too counts as inside and is drawn.
    if (!a_pCamera || !a_pfSphere) return 2;
    return KitCameraFrustumTestSphere(a_pCamera, a_pfSphere);
}

}  // namespace

CNode::CNode() : m_pFirstRenderable(nullptr), m_fMaxDistanceSq(0.0f) {}

// Calls the leaf's Release directly, past CSGBranch, which is why the child link is cleared here
// as well.
void CNode::Release() {
    m_pFirstRenderable = nullptr;
    m_pFirstChild = nullptr;
    CSGLeaf::Release();
}

int CNode::Save(CKStream*, int) { return 1; }

int CNode::Load(CKStream* a_pStream, int a_iKind) {
    CSGBranch::Load(a_pStream, a_iKind);
    m_pFirstRenderable = StreamReadRecordRef<CGeometry>(a_pStream, "scene node", "first renderable");
    m_fMaxDistanceSq = a_pStream->ReadF32();
    return 1;
}

int CNode::AfterLoad(int a_iKind) {
    CSGBranch::AfterLoad(a_iKind);
    // The collect pass walks the renderable list every frame.
    if (CutListLoop(m_pFirstRenderable, &CGeometry::m_pNextGeometry))
        ReportRecordFault("scene node", "its renderable list loops; the list is cut where it closes");
    // The walk holds the link rather than the node, so it can cut in place: the 4097th renderable
    // takes the count over 4096, and the link leading to it becomes null.
    uint32_t ui32Count = 0;
    for (CGeometry** ppLink = &m_pFirstRenderable; *ppLink; ppLink = &(*ppLink)->m_pNextGeometry) {
        if (++ui32Count > kMaxRenderables) {
            ReportRecordFault("scene node", "more than %u renderables; the list is cut there", kMaxRenderables);
            *ppLink = nullptr;
            break;
        }
    }
    // Held until the method returns, so the atomics change frames under the scene lock.
    SceneLock lock;
    for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
        KitAtomic* pAtomic = pGeometry->GetAtomic();
        if (!pAtomic) continue;
        KitAtomicSetFrame(pAtomic, m_pFrame);
        pAtomic->m_ui8Private |= 0x1;  // world bounds dirty
    }
    return 1;
}

void CNode::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    // A frozen node stops the pass for its whole subtree, not only for its own renderables.
    if (IsFrozen()) return;
    if (CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera) == 1) m_ui16FrameStamp = CurrentFrameNumber();
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}

void CNode::SetInstanceIndex(uint16_t) {}

uint16_t CNode::GetInstanceIndex() { return 0; }

int CNode::CollectVisible(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera) {
    // Needs both distance flags; the limit itself is applied past this point, by the renderable's
    // Update, so an answer of 1 means only that something was handed on.
    const int iDistanceCull = IsDistanceCulled() ? 1 : 0;
    int iAnswer = 0;
    switch (GetCullMode()) {
        case CULL_EVERY_FRAME:
            for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
                // PrepareDraw comes before the test because it supplies the sphere being tested.
                const float* pfSphere = pGeometry->PrepareDraw(this);
                if (TestSphere(a_pCamera, pfSphere) == 0) continue;
                pGeometry->Update(a_ppRenderLists, a_pFrame, a_pCamera, iDistanceCull, m_fMaxDistanceSq);
                iAnswer = 1;
            }
            // Cleared only after the loop, once each renderable has been prepared, including those
            // outside the view.
            m_pFrame->m_ui8Private &= ~kSubtreeObjectsDirty;
            return iAnswer;
        case CULL_PREPARE_ONCE:
            // Zero means not yet prepared. Update may later replace the marker with a frame
            // number, which still counts as prepared as long as it is not zero.
            if (m_ui16FrameStamp == 0) {
                m_ui16FrameStamp = kPreparedStamp;
                for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry)
                    pGeometry->PrepareDraw(this);
                m_pFrame->m_ui8Private &= ~kSubtreeObjectsDirty;
            }
            for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
                if (TestSphere(a_pCamera, pGeometry->GetWorldSphere()) == 0) continue;
                pGeometry->Update(a_ppRenderLists, a_pFrame, a_pCamera, iDistanceCull, m_fMaxDistanceSq);
                iAnswer = 1;
            }
            return iAnswer;
        // No sphere is tested, so the answer depends only on whether the list is empty.
        case CULL_NEVER:
            for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
                pGeometry->PrepareDraw(this);
                pGeometry->Update(a_ppRenderLists, a_pFrame, a_pCamera, iDistanceCull, m_fMaxDistanceSq);
            }
            m_pFrame->m_ui8Private &= ~kSubtreeObjectsDirty;
            return m_pFirstRenderable ? 1 : 0;
        // Mode 3 ends here: nothing is queued and the stamp stays as it was, yet Update still
        // visits the children.
        default:
            return 0;
    }
}

void CNode::GetWorldBoundingSphere(CVector3* a_pOutCentre, float* a_pfOutRadius, const CVector3* a_pCentre,
                                   float a_fRadius) {
    const CMatrix* pWorld = GetWorldMatrix();
    if (pWorld->m_ui32Flags & CMatrix::kFlagIdentity) {
        *a_pOutCentre = *a_pCentre;
        *a_pfOutRadius = a_fRadius;
        return;
    }
    // The copy keeps the input intact when the caller passes the same vector for input and output.
    CVector3 centre = *a_pCentre;
    pWorld->TransformPoints(a_pOutCentre, &centre, 1);
    // With this flag the axes are taken as unit length, so the radius needs no scaling.
    if (pWorld->m_ui32Flags & CMatrix::kTypeNormal) {
        *a_pfOutRadius = a_fRadius;
        return;
    }
    // The longest axis sets the radius, so uneven scaling cannot push the sphere's contents
    // outside it. Squared lengths 1, 4 and 9 give a factor of about 3, and a radius of 2 becomes
    // about 6.
    float fScaleSq = std::max({Vector3LengthSquared(&pWorld->m_Right), Vector3LengthSquared(&pWorld->m_Up),
                               Vector3LengthSquared(&pWorld->m_At)});
    *a_pfOutRadius = a_fRadius * FastSqrt(fScaleSq);
}

// Switching on sets just one of the two bits IsDistanceCulled asks for, and leaves the distance
// alone.
void CNode::SetDistanceCull(bool a_bOn) {
    if (a_bOn) {
        m_ui32Flags |= kFlagDistanceCullB;
        return;
    }
    m_ui32Flags &= ~(kFlagDistanceCullA | kFlagDistanceCullB);
    m_fMaxDistanceSq = 1.0f;
}

void CNode::SetNoCulling(bool a_bOn) {
    // A call that changes nothing returns here, so repeating it does not reset the distance limit
    // again.
    if (((m_ui32Flags & kFlagNoCulling) != 0) == a_bOn) return;
    if (a_bOn) {
        m_ui32Flags |= kFlagNoCulling;
        SetDistanceCull(false);
    } else {
        m_ui32Flags &= ~kFlagNoCulling;
    }
}
