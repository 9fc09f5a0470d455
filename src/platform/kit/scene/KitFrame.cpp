/*
 * Keeps frames in trees of parent, first child and next sibling links, and recomputes world
 * matrices only when needed. A change marks the frame with subtree bits and its root with
 * hierarchy bits. KitFrameGetLTM brings a single path up to date on request, while
 * KitFrameSyncHierarchy recomputes the dirty subtrees, calls the attached objects and clears the
 * bits. Linking and unlinking rewrite m_pRoot through the whole moved subtree before marking it
 * dirty, because the mark is sent to that root.
 */
#include <cstddef>
#include <new>
#include <vector>

#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/scene/KitScene.h"

namespace {

constexpr uint8_t kRootBits = KIT_FRAME_HIERARCHY_UPDATE | KIT_FRAME_HIERARCHY_OBJECTS;
constexpr uint8_t kSubtreeBits = KIT_FRAME_SUBTREE_UPDATE | KIT_FRAME_SUBTREE_OBJECTS;

// Visits a_pTop and every frame under it, parents before children, without recursion.
template <typename Visit>
void Walk(KitFrame* a_pTop, Visit a_Visit) {
    KitFrame* pFrame = a_pTop;
    while (pFrame) {
        a_Visit(pFrame);
        if (pFrame->m_pChild) {
            pFrame = pFrame->m_pChild;
            continue;
        }
        while (pFrame && pFrame != a_pTop && !pFrame->m_pNext) pFrame = pFrame->m_pParent;
        pFrame = (pFrame && pFrame != a_pTop) ? pFrame->m_pNext : nullptr;
    }
}

// The parent's m_Ltm must already be current, so callers work from the top down.
void ComputeLtm(KitFrame* a_pFrame) {
    if (a_pFrame->m_pParent)
        KitMatrixMultiply(&a_pFrame->m_Ltm, &a_pFrame->m_Modelling, &a_pFrame->m_pParent->m_Ltm);
    else
        a_pFrame->m_Ltm = a_pFrame->m_Modelling;
}

// The owner of a link forgets the frame it hung on.
void ForgetFrame(KitObjectLink* a_pLink) {
    // The callback's address tells which type m_pOwner has; an owner with another callback is left
    // untouched.
    if (a_pLink->m_pfnSync == KitAtomicFrameSync)
        static_cast<KitAtomic*>(a_pLink->m_pOwner)->m_pFrame = nullptr;
    else if (a_pLink->m_pfnSync == KitCameraFrameSync)
        static_cast<KitCamera*>(a_pLink->m_pOwner)->m_pFrame = nullptr;
}

}  // namespace

KitFrame* KitFrameCreate() {
    KitFrame* pFrame = new (std::nothrow) KitFrame;
    if (pFrame) KitLiveObjectMade(EKitLiveKind::Frame);
    return pFrame;
}

void KitFrameRemoveChild(KitFrame* a_pChild) {
    KitFrame* pParent = a_pChild->m_pParent;
    if (!pParent) return;
    // ppLink addresses the pointer that leads to the current frame, so a first child and a later
    // sibling are unlinked the same way.
    for (KitFrame** ppLink = &pParent->m_pChild; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink == a_pChild) {
            *ppLink = a_pChild->m_pNext;
            break;
        }
    }
    a_pChild->m_pParent = nullptr;
    a_pChild->m_pNext = nullptr;
    // Its subtree is a hierarchy of its own now.
    Walk(a_pChild, [a_pChild](KitFrame* f) { f->m_pRoot = a_pChild; });
    a_pChild->m_ui8Private &= ~kRootBits;
    // The world matrix no longer includes the old parent. This has to follow the walk, which makes
    // a_pChild its own root.
    KitFrameUpdateObjects(a_pChild);
}

// a_pParent must not be a_pChild or lie under it, or the links would form a cycle. New children go
// to the front: adding A and then B gives the order B, A.
void KitFrameAddChild(KitFrame* a_pParent, KitFrame* a_pChild) {
    KitFrameRemoveChild(a_pChild);
    a_pChild->m_pParent = a_pParent;
    a_pChild->m_pNext = a_pParent->m_pChild;
    a_pParent->m_pChild = a_pChild;
    KitFrame* pRoot = a_pParent->m_pRoot;
    // A former root's pending bits move to the new root.
    pRoot->m_ui8Private |= a_pChild->m_ui8Private & kRootBits;
    a_pChild->m_ui8Private &= ~kRootBits;
    Walk(a_pChild, [pRoot](KitFrame* f) { f->m_pRoot = pRoot; });
    KitFrameUpdateObjects(a_pChild);
}

void KitFrameDestroyHierarchy(KitFrame* a_pRoot) {
    if (!a_pRoot) return;
    KitFrameRemoveChild(a_pRoot);
    // Walks down without recursion, so that a deep chain cannot exhaust the stack.
    KitFrame* pFrame = a_pRoot;
    // Only childless frames are deleted. With children A and B, A goes first, the parent's
    // m_pChild moves to B, and the loop returns to the parent until no child is left. Unlinking
    // a_pRoot beforehand made its parent null, which ends the loop.
    while (pFrame) {
        if (pFrame->m_pChild) {
            pFrame = pFrame->m_pChild;
            continue;
        }
        KitFrame* pParent = pFrame->m_pParent;
        if (pParent) pParent->m_pChild = pFrame->m_pNext;
        // Attached objects outlive the frame; they are only unlinked and lose their frame pointer.
        while (KitObjectLink* pLink = pFrame->m_Objects.m_pNext) {
            KitFrameDetachObject(pLink);
            ForgetFrame(pLink);
        }
        pFrame->m_Plugins.DestroyAll();
        delete pFrame;
        KitLiveObjectFreed(EKitLiveKind::Frame);
        pFrame = pParent;
    }
}

uint32_t KitFrameCount(const KitFrame* a_pRoot) {
    uint32_t ui32Count = 0;
    Walk(const_cast<KitFrame*>(a_pRoot), [&ui32Count](KitFrame*) { ++ui32Count; });
    return ui32Count;
}

// Only the frame itself is marked. Frames below it inherit the bits in KitFrameSyncHierarchy, or
// find them by the upward search in KitFrameGetLTM.
void KitFrameUpdateObjects(KitFrame* a_pFrame) {
    a_pFrame->m_ui8Private |= kSubtreeBits;
    a_pFrame->m_pRoot->m_ui8Private |= kRootBits;
}

const KitMatrix* KitFrameGetLTM(KitFrame* a_pFrame) {
    if (!(a_pFrame->m_pRoot->m_ui8Private & KIT_FRAME_HIERARCHY_UPDATE)) return &a_pFrame->m_Ltm;
    // Something in the hierarchy moved: recompute the path from the topmost dirty frame
    // above (or at) this one. The bits stay for KitFrameSyncHierarchy, which also reaches
    // the frames beside the path.
    KitFrame* pTop = nullptr;
    for (KitFrame* p = a_pFrame; p; p = p->m_pParent)
        if (p->m_ui8Private & KIT_FRAME_SUBTREE_UPDATE) pTop = p;
    if (!pTop) return &a_pFrame->m_Ltm;
    KitFrame* apPath[64];
    std::vector<KitFrame*> longPath;
    int32_t i32Depth = 0;
    // The first 64 levels stay on the stack and deeper ones go to the vector: level 70 is
    // longPath[6].
    for (KitFrame* p = a_pFrame;; p = p->m_pParent) {
        if (i32Depth < 64)
            apPath[i32Depth] = p;
        else
            longPath.push_back(p);
        ++i32Depth;
        if (p == pTop) break;
    }
    for (int32_t i = i32Depth - 1; i >= 0; --i) ComputeLtm(i < 64 ? apPath[i] : longPath[size_t(i - 64)]);
    return &a_pFrame->m_Ltm;
}

void KitFrameSyncHierarchy(KitFrame* a_pRoot) {
    if (!a_pRoot || !(a_pRoot->m_ui8Private & kRootBits)) return;
    // Depth first with the dirty bits inherited from the parents.
    struct Entry {
        KitFrame* m_pFrame;
        uint8_t m_ui8Inherited;
    };
    std::vector<Entry> stack;
    stack.push_back({a_pRoot, 0});
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        KitFrame* pFrame = entry.m_pFrame;
        uint8_t ui8Dirty = uint8_t(entry.m_ui8Inherited | (pFrame->m_ui8Private & kSubtreeBits));
        // The matrix comes before the callbacks, so that they see the new one, and before the
        // children, which multiply by it.
        if (ui8Dirty & KIT_FRAME_SUBTREE_UPDATE) ComputeLtm(pFrame);
        if (ui8Dirty) KitFrameSyncObjects(pFrame);
        pFrame->m_ui8Private &= ~kSubtreeBits;
        for (KitFrame* pChild = pFrame->m_pChild; pChild; pChild = pChild->m_pNext) stack.push_back({pChild, ui8Dirty});
    }
    a_pRoot->m_ui8Private &= ~kRootBits;
}

void KitFrameSyncObjects(KitFrame* a_pFrame) {
    // The next link is read after the callback, so a callback that detached its own link would end
    // the pass early.
    for (KitObjectLink* pLink = a_pFrame->m_Objects.m_pNext; pLink; pLink = pLink->m_pNext)
        if (pLink->m_pfnSync) pLink->m_pfnSync(pLink->m_pOwner);
}

void KitFrameAttachObject(KitFrame* a_pFrame, KitObjectLink* a_pLink) {
    KitFrameDetachObject(a_pLink);
    // The frame's own link is the list head, so an attached link has a non-null m_pPrev;
    // KitFrameDetachObject takes null to mean detached.
    KitObjectLink* pHead = &a_pFrame->m_Objects;
    a_pLink->m_pNext = pHead->m_pNext;
    a_pLink->m_pPrev = pHead;
    if (pHead->m_pNext) pHead->m_pNext->m_pPrev = a_pLink;
    pHead->m_pNext = a_pLink;
    if (a_pLink->m_pfnSync) a_pLink->m_pfnSync(a_pLink->m_pOwner);
}

void KitFrameDetachObject(KitObjectLink* a_pLink) {
    if (!a_pLink->m_pPrev) return;
    a_pLink->m_pPrev->m_pNext = a_pLink->m_pNext;
    if (a_pLink->m_pNext) a_pLink->m_pNext->m_pPrev = a_pLink->m_pPrev;
    a_pLink->m_pNext = nullptr;
    a_pLink->m_pPrev = nullptr;
}
