/*
 * Creates and destroys animation hierarchies and attaches them, or plain node identifiers, to
 * frames through the frames' plugin slots. Each slot is set together with a destroy callback, so
 * what a frame has accepted is freed through the slot. A hierarchy is built whole or not at all,
 * and handing it to a frame gives up ownership even on failure.
 */
#include "platform/kit/KitHAnim.h"

#include <cstddef>
#include <new>

#include "platform/kit/KitPluginData.h"
#include "platform/kit/KitScene.h"

namespace {

// The node identifier lives in its own slot so that the hierarchy slot alone tells
// whether a frame roots a skeleton.
constexpr uint32_t kNodeIdSlot = KIT_PLUGIN_HANIM | 0x80000000u;

void DestroyNodeId(void* a_pData) { delete static_cast<int32_t*>(a_pData); }
void DestroyHierarchy(void* a_pData) { KitHAnimHierarchyDestroy(static_cast<KitHAnimHierarchy*>(a_pData)); }

}  // namespace

KitHAnimHierarchy* KitHAnimHierarchyCreate(int32_t a_i32Nodes, uint32_t a_ui32Flags, uint32_t a_ui32KeyFrameSize) {
    if (a_i32Nodes <= 0) return nullptr;
    KitHAnimHierarchy* pHierarchy = new (std::nothrow) KitHAnimHierarchy;
    if (!pHierarchy) return nullptr;
    size_t nodes = size_t(a_i32Nodes);
    pHierarchy->m_ui32Flags = a_ui32Flags;
    pHierarchy->m_i32NodeCount = a_i32Nodes;
    pHierarchy->m_pRoot = pHierarchy;
    pHierarchy->m_pNodes = new (std::nothrow) KitHAnimNode[nodes];
    // Without matrices the pointer stays null, which the check below accepts only when the flag
    // asked for it.
    if (!(a_ui32Flags & KIT_HANIM_NO_MATRICES)) pHierarchy->m_pMatrices = new (std::nothrow) KitMatrix[nodes];
    KitHAnimInterpolator& interpolator = pHierarchy->m_Interpolator;
    interpolator.m_i32NodeCount = a_i32Nodes;
    interpolator.m_ui32KeyFrameSize = a_ui32KeyFrameSize;
    // The extra byte keeps the array from being empty when the key-frame size is 0; 20 nodes of 36
    // bytes take 721. The trailing parentheses zero the frames.
    interpolator.m_pFrames = new (std::nothrow) uint8_t[nodes * a_ui32KeyFrameSize + 1]();
    if (!pHierarchy->m_pNodes || !interpolator.m_pFrames ||
        (!(a_ui32Flags & KIT_HANIM_NO_MATRICES) && !pHierarchy->m_pMatrices)) {
        // Destroying a half-built hierarchy works because its pointers start null and delete[]
        // ignores null.
        KitHAnimHierarchyDestroy(pHierarchy);
        return nullptr;
    }
    return pHierarchy;
}

void KitHAnimHierarchyDestroy(KitHAnimHierarchy* a_pHierarchy) {
    if (!a_pHierarchy) return;
    delete[] a_pHierarchy->m_pNodes;
    delete[] a_pHierarchy->m_pMatrices;
    delete[] a_pHierarchy->m_Interpolator.m_pFrames;
    delete a_pHierarchy;
}

// Linear search; with duplicate identifiers the lowest index wins.
int32_t KitHAnimIdGetIndex(const KitHAnimHierarchy* a_pHierarchy, int32_t a_i32Id) {
    for (int32_t i = 0; i < a_pHierarchy->m_i32NodeCount; ++i)
        if (a_pHierarchy->m_pNodes[i].m_i32Id == a_i32Id) return i;
    return -1;
}

int32_t KitFrameGetNodeId(const KitFrame* a_pFrame) {
    const int32_t* pId = static_cast<const int32_t*>(a_pFrame->m_Plugins.Get(kNodeIdSlot));
    return pId ? *pId : kKitHAnimNoNode;
}

bool KitFrameSetNodeId(KitFrame* a_pFrame, int32_t a_i32Id) {
    // The value for no node is never stored: it empties the slot, so a missing slot and that value
    // read the same.
    if (a_i32Id == kKitHAnimNoNode) {
        a_pFrame->m_Plugins.Remove(kNodeIdSlot);
        return true;
    }
    if (int32_t* pId = static_cast<int32_t*>(a_pFrame->m_Plugins.Get(kNodeIdSlot))) {
        *pId = a_i32Id;
        return true;
    }
    int32_t* pId = new (std::nothrow) int32_t(a_i32Id);
    if (!pId) return false;
    if (a_pFrame->m_Plugins.Set(kNodeIdSlot, pId, DestroyNodeId)) return true;
    // A refused slot has not taken the identifier, so it is freed here.
    DestroyNodeId(pId);
    return false;
}

KitHAnimHierarchy* KitFrameGetHierarchy(const KitFrame* a_pFrame) {
    return static_cast<KitHAnimHierarchy*>(a_pFrame->m_Plugins.Get(KIT_PLUGIN_HANIM));
}

bool KitFrameSetHierarchy(KitFrame* a_pFrame, KitHAnimHierarchy* a_pHierarchy) {
    // Set before the hand-over, since the hierarchy is gone if the slot is refused.
    if (a_pHierarchy) a_pHierarchy->m_pParentFrame = a_pFrame;
    if (a_pFrame->m_Plugins.Set(KIT_PLUGIN_HANIM, a_pHierarchy, DestroyHierarchy)) return true;
    KitHAnimHierarchyDestroy(a_pHierarchy);
    return false;
}
