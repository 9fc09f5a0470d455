/*
 * Keeps a node's children in a singly linked list threaded through the children themselves, and
 * mirrors it in the kit's frame hierarchy. AddChild and RemoveChild change both together, along
 * with the child's parent and bone index. Load reads only the head of the list, so AfterLoad must
 * run before a pass walks it. The update passes then descend through the list from parent to
 * child.
 */
#include "graphics/scene/CSGBranch.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CSGBranch);

CSGBranch::CSGBranch() : m_pFirstChild(nullptr) {}

CSGBranch* CSGBranch::GetCommonSectorScene() {
    // The cast gives null when the registered object is missing or is not a branch.
    return dynamic_cast<CSGBranch*>(CKYellowPages::GetCommonSectorScene());
}

void CSGBranch::Release() {
    m_pFirstChild = nullptr;
    CSGLeaf::Release();
}

int CSGBranch::Save(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Save(a_pStream, a_iKind);
    StreamWriteObjectRef(a_pStream, m_pFirstChild);
    return 1;
}

int CSGBranch::Load(CKStream* a_pStream, int a_iKind) {
    CSGLeaf::Load(a_pStream, a_iKind);
    m_pFirstChild = StreamReadRecordRef<CSGLeaf>(a_pStream, "scene branch", "first child");
    return 1;
}

int CSGBranch::AfterLoad(int a_iKind) {
    CSGLeaf::AfterLoad(a_iKind);
    // The passes walk the child list: it must not loop, and it must hold only nodes that
    // name this one as their parent (which keeps the walk inside the parent tree).
    if (CutListLoop(m_pFirstChild, &CSGLeaf::m_pNext))
        ReportRecordFault("scene branch", "its child list loops; the list is cut where it closes");
    // Removal leaves ppLink where it is, so the child that moves up is checked too: with A, B, C
    // and B naming another parent, the list becomes A, C.
    CSGLeaf** ppLink = &m_pFirstChild;
    while (CSGLeaf* pChild = *ppLink) {
        if (pChild->m_pParent != this) {
            ReportRecordFault("scene branch", "a child in its list names another parent; it is taken off the list");
            *ppLink = pChild->m_pNext;
            continue;
        }
        ppLink = &pChild->m_pNext;
    }
    return 1;
}

void CSGBranch::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen()) return;
    // Stamped whether or not anything is visible, unlike CNode, which stamps only when its collect
    // pass answers 1.
    m_ui16FrameStamp = CurrentFrameNumber();
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}

// Looks at direct children only and stops once a_iMax entries are written; the answer is the
// number of slots filled.
int CSGBranch::CollectMarkedChildren(CSGLeaf** a_ppOut, int a_iMax) {
    int iCount = 0;
    for (CSGLeaf* pChild = m_pFirstChild; pChild && iCount < a_iMax; pChild = pChild->m_pNext)
        if (pChild->m_ui32Flags & kFlagMarked) a_ppOut[iCount++] = pChild;
    return iCount;
}

bool CSGBranch::UpdateTransform(bool a_bForce) {
    // The node goes first, and its answer is the force flag for each child, so a change here
    // reaches children that did not move themselves.
    bool bChanged = CSGLeaf::UpdateTransform(a_bForce);
    bool bAnswer = bChanged;
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext) bAnswer = pChild->UpdateTransform(bChanged);
    return bAnswer;
}

// The old parent must let go before m_pNext is overwritten, since that link still holds its list
// together. The new child becomes the head: adding C to A, B gives C, A, B.
void CSGBranch::AddChild(CSGLeaf* a_pChild) {
    if (!a_pChild || a_pChild == this) return;
    // A node is in one child list at a time.
    if (a_pChild->m_pParent) a_pChild->m_pParent->RemoveChild(a_pChild);
    a_pChild->m_pNext = m_pFirstChild;
    m_pFirstChild = a_pChild;
    KitFrameAddChild(m_pFrame, a_pChild->m_pFrame);
    a_pChild->m_pParent = this;
    a_pChild->m_ui8BoneIndex = kNoBone;
}

void CSGBranch::AddChildKeepWorld(CSGLeaf* a_pChild) {
    if (!a_pChild || a_pChild == this) return;
    // Both world matrices must be current, as one is saved and the other inverted below.
    a_pChild->UpdateWorldMatrix();
    UpdateWorldMatrix();
    // A copy by value, because AddChild moves the child's frame under a new parent.
    CMatrix childWorld = *a_pChild->GetWorldMatrix();
    AddChild(a_pChild);
    CMatrix inverse;
    inverse.SetIdentity();
    inverse.SetInverse(GetWorldMatrix());
    // Puts the saved placement back so the modelling matrix is derived from it. With translations
    // only, a child at x = 12 under a parent at x = 10 ends up with a local x of 2.
    a_pChild->GetWorldMatrix()->Copy(&childWorld);
    a_pChild->SetMatrixFromWorld(&inverse);
}

// The frame, parent and bone index are reset even when the child is not found in this list.
void CSGBranch::RemoveChild(CSGLeaf* a_pChild) {
    if (!a_pChild) return;
    if (a_pChild->m_pFrame->m_pParent) KitFrameRemoveChild(a_pChild->m_pFrame);
    for (CSGLeaf** ppLink = &m_pFirstChild; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink == a_pChild) {
            *ppLink = a_pChild->m_pNext;
            // Cleared so the removed child does not keep pointing at its former siblings.
            a_pChild->m_pNext = nullptr;
            break;
        }
    }
    a_pChild->m_pParent = nullptr;
    a_pChild->m_ui8BoneIndex = kNoBone;
}

// A plain branch has no bones; nodes with a skeleton override this.
const CMatrix* CSGBranch::GetBoneMatrix(uint8_t) { return nullptr; }
