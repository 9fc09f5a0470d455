/*
 * Links a scene node to its parent and keeps its world matrix in step with its modelling matrix.
 * Load reads the links, and AfterLoad checks them before the frames are joined. Two routes then
 * refresh the world matrix: UpdateTransform serves the top-down pass and takes the parent's matrix
 * as already current, while UpdateWorldMatrix works up through the parents first, so it can be
 * called between passes.
 */
#include "graphics/scene/CSGLeaf.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/scene/SceneLock.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CSGLeaf);

namespace {

// Deepest parent chain a scene may have; a longer one can only be a loop.
constexpr uint32_t kMaxDepth = 4096;

KitFrame* RootOf(KitFrame* a_pFrame) { return a_pFrame->m_pRoot ? a_pFrame->m_pRoot : a_pFrame; }

}  // namespace

CSGLeaf::CSGLeaf()
    : m_pNext(nullptr), m_pParent(nullptr), m_ui32Flags(0), m_ui8BoneIndex(kNoBone), m_ui16FrameStamp(0) {}

// Falls back to 1 without a renderer, because a parent stamp of 0 makes UpdateTransform leave out
// the bone matrix.
uint16_t CSGLeaf::CurrentFrameNumber() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 1;
}

void CSGLeaf::Release() {
    m_ui8BoneIndex = kNoBone;
    m_pParent = nullptr;
    CSGMovable::Release();
}

int CSGLeaf::Notify(int) { return 1; }

int CSGLeaf::Load(CKStream* a_pStream, int a_iKind) {
    CSGMovable::Load(a_pStream, a_iKind);
    m_pParent = StreamReadRecordRef<CSGBranch>(a_pStream, "scene node", "parent");
    m_ui32Flags = a_pStream->ReadU32();
    m_ui8BoneIndex = a_pStream->ReadU8();
    m_pNext = StreamReadRecordRef<CSGLeaf>(a_pStream, "scene node", "next sibling");
    m_ui16FrameStamp = 0;
    if (m_pParent == this || m_pNext == this)
        RefuseRecord(a_pStream, "scene node", "the node names itself as its %s", m_pParent == this ? "parent" : "sibling");
    return 1;
}

bool CSGLeaf::CheckLinks() {
    // A loop further up that misses this node is caught by the count instead: 4096 ancestors pass,
    // the 4097th cuts the link.
    uint32_t ui32Depth = 0;
    for (CSGBranch* p = m_pParent; p; p = p->m_pParent) {
        if (p == this || ++ui32Depth > kMaxDepth) {
            ReportRecordFault("scene node", "its chain of parents loops; the node is taken off its parent");
            m_pParent = nullptr;
            return false;
        }
    }
    return true;
}

int CSGLeaf::AfterLoad(int a_iKind) {
    CSGMovable::AfterLoad(a_iKind);
    CheckLinks();
    // A node on a bone is placed by its animated parent, outside the kit hierarchy.
    if (m_pParent && m_ui8BoneIndex == kNoBone) {
        SceneLock lock;
        KitFrameAddChild(m_pParent->m_pFrame, m_pFrame);
        // These two bits are kept on the root frame, which this one no longer is.
        m_pFrame->m_ui8Private &= ~(kHierarchyNeedsUpdate | kHierarchyObjectsDirty);
    }
    return 1;
}

void CSGLeaf::UpdateWorldMatrix() {
    // A node on a bone is not linked under its parent's frame, so its own root cannot tell that
    // something above has changed; it skips this shortcut.
    if (m_ui8BoneIndex == kNoBone && !(RootOf(m_pFrame)->m_ui8Private & kHierarchyNeedsUpdate)) return;
    if (!m_pParent) {
        GetWorldMatrix()->Copy(GetModellingMatrix());
        return;
    }
    m_pParent->UpdateChildWorldMatrix(this);
}

void CSGLeaf::UpdateChildWorldMatrix(CSGLeaf* a_pChild) {
    UpdateWorldMatrix();
    CMatrix world = *GetWorldMatrix();
    a_pChild->GetWorldMatrix()->SetProduct(a_pChild->GetModellingMatrix(), &world);
}

void CSGLeaf::Update(CRenderList**, CKTimer*, KitCamera*, int, float) {
    if (!IsFrozen()) m_ui16FrameStamp = CurrentFrameNumber();
}

int CSGLeaf::QueryValue() { return 0; }

void CSGLeaf::SetLeafFlag() { m_ui32Flags |= kFlagLeaf; }

int CSGLeaf::CollectMarkedChildren(CSGLeaf**, int) { return 0; }

bool CSGLeaf::UpdateTransform(bool a_bForce) {
    if (!a_bForce && !(RootOf(m_pFrame)->m_ui8Private & kHierarchyNeedsUpdate) &&
        !(m_pFrame->m_ui8Private & kSubtreeNeedsUpdate))
        return false;
    CMatrix* pWorld = GetWorldMatrix();
    const CMatrix* pModelling = GetModellingMatrix();
    if (!m_pParent) {
        pWorld->Copy(pModelling);
    } else {
        CMatrix parentWorld = *m_pParent->GetWorldMatrix();
        const CMatrix* pBone = nullptr;
        if (m_ui8BoneIndex != kNoBone && m_pParent->m_ui16FrameStamp != 0)
            pBone = m_pParent->GetBoneMatrix(m_ui8BoneIndex);
        if (pBone) {
            // Modelling, then bone, then parent: with plain offsets of 1, 2 and 10 along one axis
            // the node ends at 13.
            CMatrix onBone;
            onBone.SetProduct(pModelling, pBone);
            pWorld->SetProduct(&onBone, &parentWorld);
        } else {
            pWorld->SetProduct(pModelling, &parentWorld);
        }
    }
    // On the root this clears the shared bit before the children are visited, so they rely on the
    // true answer being passed down as a_bForce.
    m_pFrame->m_ui8Private &= ~(kHierarchyNeedsUpdate | kSubtreeNeedsUpdate);
    return true;
}

int CSGLeaf::GetSectorIndex() { return m_pParent ? m_pParent->GetSectorIndex() : -2; }
