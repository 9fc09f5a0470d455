#pragma once
// Animation hierarchy of the kit (plugin 0x11E on frames): a frame may carry a node
// identifier, and the root frame of a skeleton carries the hierarchy: its nodes in depth
// first order, their matrices and an interpolator for the key frames that drive them.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

struct KitAnimation;
struct KitFrame;

constexpr int32_t kKitHAnimNoNode = -1;

// Hierarchy flags.
enum EKitHAnimFlags : uint32_t {
    KIT_HANIM_SUB_HIERARCHY = 0x01,
    KIT_HANIM_NO_MATRICES = 0x02,
};

// Node flags: the depth-first order is told by a stack of parent matrices.
enum EKitHAnimNodeFlags : uint32_t {
    KIT_HANIM_POP_PARENT = 0x01,   // the last node of a branch: the next node's parent is popped
    KIT_HANIM_PUSH_PARENT = 0x02,  // a sibling follows the node's subtree: its parent is pushed
};

struct KitHAnimNode {
    int32_t m_i32Id = kKitHAnimNoNode;
    int32_t m_i32Index = 0;
    uint32_t m_ui32Flags = 0;
    KitFrame* m_pFrame = nullptr;  // bound later, not by the reader
};

// Plays an animation over the nodes: one interpolated frame of m_ui32KeyFrameSize bytes per node.
struct KitHAnimInterpolator {
    int32_t m_i32NodeCount = 0;
    uint32_t m_ui32KeyFrameSize = 0;
    const KitAnimation* m_pCurrent = nullptr;  // not owned
    float m_fTime = 0.0f;
    uint8_t* m_pFrames = nullptr;
};

struct KitHAnimHierarchy {
    uint32_t m_ui32Flags = 0;
    int32_t m_i32NodeCount = 0;
    KitHAnimNode* m_pNodes = nullptr;
    KitMatrix* m_pMatrices = nullptr;  // one per node; none with KIT_HANIM_NO_MATRICES
    KitFrame* m_pParentFrame = nullptr;
    KitHAnimHierarchy* m_pRoot = nullptr;  // itself unless a sub-hierarchy
    KitHAnimInterpolator m_Interpolator;
};

// The key-frame size every registered scheme interpolates with.
constexpr uint32_t kKitHAnimKeyFrameSize = 36;

// Null without memory. The nodes start unset; the root is the hierarchy itself.
KitHAnimHierarchy* KitHAnimHierarchyCreate(int32_t a_i32Nodes, uint32_t a_ui32Flags, uint32_t a_ui32KeyFrameSize);
void KitHAnimHierarchyDestroy(KitHAnimHierarchy* a_pHierarchy);
// The node of that identifier, or -1.
int32_t KitHAnimIdGetIndex(const KitHAnimHierarchy* a_pHierarchy, int32_t a_i32Id);

// A frame's share: its node identifier (-1 when it has none) and the hierarchy it roots.
int32_t KitFrameGetNodeId(const KitFrame* a_pFrame);
bool KitFrameSetNodeId(KitFrame* a_pFrame, int32_t a_i32Id);
KitHAnimHierarchy* KitFrameGetHierarchy(const KitFrame* a_pFrame);
// The frame takes the hierarchy (destroying the one it had; null removes it) and becomes
// its parent frame; false when the frame has no plugin slot left (the hierarchy is destroyed).
bool KitFrameSetHierarchy(KitFrame* a_pFrame, KitHAnimHierarchy* a_pHierarchy);
