#pragma once
// Animation hierarchy of the kit (plugin 0x11E on frames): a frame may carry a node
// identifier, and the root frame of a skeleton carries the hierarchy: its nodes in depth
// first order, their matrices and an interpolator for the key frames that drive them.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

struct KitAnimInterpFrame;
struct KitAnimInterpolator;
struct KitFrame;

constexpr int32_t kKitHAnimNoNode = -1;

// Hierarchy flags.
enum EKitHAnimFlags : uint32_t {
    KIT_HANIM_SUB_HIERARCHY = 0x01,
    KIT_HANIM_NO_MATRICES = 0x02,
    // The bone matrices stay in the hierarchy's own space instead of the world's: a skeleton
    // posed once can then skin atomics standing on different frames, each placed by its frame.
    KIT_HANIM_LOCAL_SPACE_MATRICES = 0x1000,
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

struct KitHAnimHierarchy {
    uint32_t m_ui32Flags = 0;
    int32_t m_i32NodeCount = 0;
    KitHAnimNode* m_pNodes = nullptr;
    KitMatrix* m_pMatrices = nullptr;  // one per node; none with KIT_HANIM_NO_MATRICES
    KitFrame* m_pParentFrame = nullptr;
    KitHAnimHierarchy* m_pRoot = nullptr;  // itself unless a sub-hierarchy
    KitAnimInterpolator* m_pInterpolator = nullptr;  // its own, owned
    // The interpolator the matrices are built from: its own unless a caller puts another in
    // its place for an update (and puts it back).
    KitAnimInterpolator* m_pCurrentAnim = nullptr;
    const KitMatrix** m_ppParentStack = nullptr;  // room for the push/pop walk, one per node
};

// The key-frame size every registered scheme interpolates with.
constexpr uint32_t kKitHAnimKeyFrameSize = 36;

// Null without memory or for a key-frame size no interpolator takes. The nodes start unset;
// the root is the hierarchy itself; its interpolator has one frame per node.
KitHAnimHierarchy* KitHAnimHierarchyCreate(int32_t a_i32Nodes, uint32_t a_ui32Flags, uint32_t a_ui32KeyFrameSize);
void KitHAnimHierarchyDestroy(KitHAnimHierarchy* a_pHierarchy);
// The node of that identifier, or -1.
int32_t KitHAnimIdGetIndex(const KitHAnimHierarchy* a_pHierarchy, int32_t a_i32Id);

// A frame's share: its node identifier (-1 when it has none) and the hierarchy it roots.
int32_t KitFrameGetNodeId(const KitFrame* a_pFrame);
bool KitFrameSetNodeId(KitFrame* a_pFrame, int32_t a_i32Id);
// The frame under a_pTop (itself included) carrying the identifier, depth first; null when none does.
KitFrame* KitFrameFindNodeId(KitFrame* a_pTop, int32_t a_i32Id);
KitHAnimHierarchy* KitFrameGetHierarchy(const KitFrame* a_pFrame);
// The frame takes the hierarchy (destroying the one it had; null removes it) and becomes
// its parent frame; false when the frame has no plugin slot left (the hierarchy is destroyed).
bool KitFrameSetHierarchy(KitFrame* a_pFrame, KitHAnimHierarchy* a_pHierarchy);

// Binds every node to the frame under the parent frame that carries its identifier (null
// when none does); false without a parent frame.
bool KitHAnimHierarchyAttach(KitHAnimHierarchy* a_pHierarchy);
void KitHAnimHierarchyDetach(KitHAnimHierarchy* a_pHierarchy);

// The matrix of an interpolated frame: its rotation, then its translation.
void KitHAnimKeyFrameToMatrix(KitMatrix* a_pOut, const KitAnimInterpFrame* a_pFrame);
// Rotates the quaternion (x, y, z, w) about the axis by a_fDegrees, the new rotation applied
// before the existing one. A zero axis leaves it as it is.
void KitQuatRotate(float a_afQuat[4], const float a_afAxis[3], float a_fDegrees);

// Whether the frame is the hierarchy's first node: it carries that node's identifier, as
// the root bone does when it carries the hierarchy. The node's key frames then stand for
// the frame's own matrix, so its matrices hang from the frame's parent, not the frame.
bool KitHAnimFrameIsFirstNode(const KitFrame* a_pFrame, const KitHAnimHierarchy* a_pHierarchy);
// Builds the matrix array from the current interpolator's frames: node i's matrix is its
// frame's matrix times its parent's, the parent told by the node flags (push keeps the
// parent for a later sibling, pop returns to the last kept one). Matrices are relative to
// the frame the first node hangs from. Nodes outside a sub-interpolator's range take no
// local transform.
// False when there are no matrices or the interpolator reaches past the nodes.
bool KitHAnimHierarchyUpdateMatrices(KitHAnimHierarchy* a_pHierarchy);
// The same in world space: relative to the world matrix of the frame the first node hangs
// from: the hierarchy's frame, or its parent (none at the top of a tree) when the frame is
// the first node.
bool KitHAnimHierarchyUpdateWorldMatrices(KitHAnimHierarchy* a_pHierarchy);
