/*
 * Ties skeletons to frames and builds their bone matrices. Node identifiers and hierarchies hang
 * on frames as plugin data; KitHAnimHierarchyAttach matches the two by searching the tree under
 * the parent frame. The matrix updates turn the current interpolator's frames into local matrices
 * and chain them in node order, with a stack standing in for the tree. Both updates share one walk
 * and differ in the root matrix they start from, so the interpolated frames must be up to date
 * before either is called.
 */
#include "platform/kit/anim/KitHAnim.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/KitPluginData.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// The node identifier lives in its own slot so that the hierarchy slot alone tells
// whether a frame roots a skeleton.
constexpr uint32_t kNodeIdSlot = KIT_PLUGIN_HANIM | 0x80000000u;

// Given to the plugin slot along with the data, so that it can free what it holds without knowing
// the type.
void DestroyNodeId(void* a_pData) { delete static_cast<int32_t*>(a_pData); }
void DestroyHierarchy(void* a_pData) { KitHAnimHierarchyDestroy(static_cast<KitHAnimHierarchy*>(a_pData)); }

}  // namespace

// The allocations are checked together at the end: members start null, so Destroy can take a
// half-built hierarchy. Missing matrices count as a failure only when the flags ask for them.
KitHAnimHierarchy* KitHAnimHierarchyCreate(int32_t a_i32Nodes, uint32_t a_ui32Flags, uint32_t a_ui32KeyFrameSize) {
    if (a_i32Nodes <= 0) return nullptr;
    KitHAnimHierarchy* pHierarchy = new (std::nothrow) KitHAnimHierarchy;
    if (!pHierarchy) return nullptr;
    size_t nodes = size_t(a_i32Nodes);
    pHierarchy->m_ui32Flags = a_ui32Flags;
    pHierarchy->m_i32NodeCount = a_i32Nodes;
    pHierarchy->m_pRoot = pHierarchy;
    pHierarchy->m_pNodes = new (std::nothrow) KitHAnimNode[nodes];
    if (!(a_ui32Flags & KIT_HANIM_NO_MATRICES)) pHierarchy->m_pMatrices = new (std::nothrow) KitMatrix[nodes];
    pHierarchy->m_pInterpolator = KitAnimInterpolatorCreate(a_i32Nodes, a_ui32KeyFrameSize);
    pHierarchy->m_pCurrentAnim = pHierarchy->m_pInterpolator;
    pHierarchy->m_ppParentStack = new (std::nothrow) const KitMatrix*[nodes];
    if (!pHierarchy->m_pNodes || !pHierarchy->m_pInterpolator || !pHierarchy->m_ppParentStack ||
        (!(a_ui32Flags & KIT_HANIM_NO_MATRICES) && !pHierarchy->m_pMatrices)) {
        KitHAnimHierarchyDestroy(pHierarchy);
        return nullptr;
    }
    return pHierarchy;
}

// m_pCurrentAnim is not freed: it is either m_pInterpolator, freed here, or one borrowed from a
// caller.
void KitHAnimHierarchyDestroy(KitHAnimHierarchy* a_pHierarchy) {
    if (!a_pHierarchy) return;
    delete[] a_pHierarchy->m_pNodes;
    delete[] a_pHierarchy->m_pMatrices;
    KitAnimInterpolatorDestroy(a_pHierarchy->m_pInterpolator);
    delete[] a_pHierarchy->m_ppParentStack;
    delete a_pHierarchy;
}

// With duplicate identifiers the first node wins.
int32_t KitHAnimIdGetIndex(const KitHAnimHierarchy* a_pHierarchy, int32_t a_i32Id) {
    for (int32_t i = 0; i < a_pHierarchy->m_i32NodeCount; ++i)
        if (a_pHierarchy->m_pNodes[i].m_i32Id == a_i32Id) return i;
    return -1;
}

int32_t KitFrameGetNodeId(const KitFrame* a_pFrame) {
    const int32_t* pId = static_cast<const int32_t*>(a_pFrame->m_Plugins.Get(kNodeIdSlot));
    return pId ? *pId : kKitHAnimNoNode;
}

// kKitHAnimNoNode removes the entry, so a frame without an identifier holds no data. An existing
// entry is overwritten in place, which needs no memory and cannot fail.
bool KitFrameSetNodeId(KitFrame* a_pFrame, int32_t a_i32Id) {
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
    // The slot did not take the integer, so it is still ours to free.
    DestroyNodeId(pId);
    return false;
}

KitHAnimHierarchy* KitFrameGetHierarchy(const KitFrame* a_pFrame) {
    return static_cast<KitHAnimHierarchy*>(a_pFrame->m_Plugins.Get(KIT_PLUGIN_HANIM));
}

// Ownership passes in either case: after false the hierarchy is gone and the caller must not touch
// it.
bool KitFrameSetHierarchy(KitFrame* a_pFrame, KitHAnimHierarchy* a_pHierarchy) {
    if (a_pHierarchy) a_pHierarchy->m_pParentFrame = a_pFrame;
    if (a_pFrame->m_Plugins.Set(KIT_PLUGIN_HANIM, a_pHierarchy, DestroyHierarchy)) return true;
    KitHAnimHierarchyDestroy(a_pHierarchy);
    return false;
}

// Walks the tree without a stack: down to the child first, otherwise up until a frame has a next
// sibling. The climb stops at a_pTop, so its own siblings are never searched. Looking for -1 would
// find the first frame without an identifier.
KitFrame* KitFrameFindNodeId(KitFrame* a_pTop, int32_t a_i32Id) {
    KitFrame* pFrame = a_pTop;
    while (pFrame) {
        if (KitFrameGetNodeId(pFrame) == a_i32Id) return pFrame;
        if (pFrame->m_pChild) {
            pFrame = pFrame->m_pChild;
            continue;
        }
        while (pFrame != a_pTop && !pFrame->m_pNext) pFrame = pFrame->m_pParent;
        if (pFrame == a_pTop) return nullptr;
        pFrame = pFrame->m_pNext;
    }
    return nullptr;
}

namespace {

void Identity(KitMatrix* a_pOut) {
    *a_pOut = KitMatrix{};
    a_pOut->m_ui32Flags = KIT_MATRIX_ORTHONORMAL;
}

// Walks the nodes in depth-first order, so a parent's matrix is finished before its children read
// it. pParent points into the matrix array or at a_pRoot, which must live until the walk ends.
bool UpdateMatrices(KitHAnimHierarchy* a_pHierarchy, const KitMatrix* a_pRoot) {
    const KitAnimInterpolator* pInterp = a_pHierarchy->m_pCurrentAnim;
    if (!a_pHierarchy->m_pMatrices || !pInterp) return false;
    int64_t i64First = 0;
    // Offsets add up along the chain of parents: 2 inside a parent at 3 starts at node 5, and 4
    // nodes then need a hierarchy of at least 9. The sum is 64-bit so that it cannot overflow
    // before the range test.
    for (const KitAnimInterpolator* p = pInterp; p; p = p->m_pParent) i64First += p->m_i32Offset;
    int32_t n = a_pHierarchy->m_i32NodeCount;
    if (i64First < 0 || i64First + pInterp->m_i32NodeCount > n) return false;
    int32_t i32First = int32_t(i64First);
    int32_t i32Depth = 0;
    const KitMatrix* pParent = a_pRoot;
    for (int32_t i = 0; i < n; ++i) {
        KitMatrix& matrix = a_pHierarchy->m_pMatrices[i];
        int32_t i32Frame = i - i32First;
        if (i32Frame >= 0 && i32Frame < pInterp->m_i32NodeCount) {
            KitMatrix local;
            KitHAnimKeyFrameToMatrix(&local, &pInterp->m_pFrames[i32Frame]);
            KitMatrixMultiply(&matrix, &local, pParent);
        } else {
            // With no local transform, the node moves rigidly with its parent.
            matrix = *pParent;
        }
        uint32_t ui32Flags = a_pHierarchy->m_pNodes[i].m_ui32Flags;
        // At most one push per node: the stack has room for all of them.
        if (ui32Flags & KIT_HANIM_PUSH_PARENT) a_pHierarchy->m_ppParentStack[i32Depth++] = pParent;
        // The push must come first: a leaf with a later sibling has both flags and gets its own
        // parent back for that sibling. For a root with two leaves, node 1 pushes and pops matrix
        // 0, which node 2 then uses. A pop from an empty stack falls back to the root matrix.
        if (ui32Flags & KIT_HANIM_POP_PARENT)
            pParent = i32Depth > 0 ? a_pHierarchy->m_ppParentStack[--i32Depth] : a_pRoot;
        else
            pParent = &matrix;
    }
    return true;
}

}  // namespace

bool KitHAnimHierarchyAttach(KitHAnimHierarchy* a_pHierarchy) {
    if (!a_pHierarchy->m_pParentFrame) return false;
    for (int32_t i = 0; i < a_pHierarchy->m_i32NodeCount; ++i) {
        KitHAnimNode& node = a_pHierarchy->m_pNodes[i];
        // Nodes without an identifier are skipped, since the search would otherwise match any
        // frame that has none. The pointers are not refreshed when the tree changes; that takes
        // another attach.
        node.m_pFrame = node.m_i32Id == kKitHAnimNoNode ? nullptr : KitFrameFindNodeId(a_pHierarchy->m_pParentFrame, node.m_i32Id);
    }
    return true;
}

// Identifiers stay, so the hierarchy can be attached again.
void KitHAnimHierarchyDetach(KitHAnimHierarchy* a_pHierarchy) {
    for (int32_t i = 0; i < a_pHierarchy->m_i32NodeCount; ++i) a_pHierarchy->m_pNodes[i].m_pFrame = nullptr;
}

void KitHAnimKeyFrameToMatrix(KitMatrix* a_pOut, const KitAnimInterpFrame* a_pFrame) {
    const float* q = a_pFrame->m_afRotation;
    float fNorm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Dividing by the squared length gives a true rotation for a quaternion that is not of unit
    // length; a zero one gives the identity rotation. A quarter turn about z, (0, 0, 0.707,
    // 0.707), makes right (0,1,0) and up (-1,0,0).
    float s = fNorm > 0.0f ? 2.0f / fNorm : 0.0f;
    float x = q[0], y = q[1], z = q[2], w = q[3];
    float xx = x * x * s, yy = y * y * s, zz = z * z * s;
    float xy = x * y * s, xz = x * z * s, yz = y * z * s;
    float wx = w * x * s, wy = w * y * s, wz = w * z * s;
    // Rows are the images of the axes under the rotation (row vectors).
    a_pOut->m_afRight[0] = 1.0f - yy - zz;
    a_pOut->m_afRight[1] = xy + wz;
    a_pOut->m_afRight[2] = xz - wy;
    a_pOut->m_afUp[0] = xy - wz;
    a_pOut->m_afUp[1] = 1.0f - xx - zz;
    a_pOut->m_afUp[2] = yz + wx;
    a_pOut->m_afAt[0] = xz + wy;
    a_pOut->m_afAt[1] = yz - wx;
    a_pOut->m_afAt[2] = 1.0f - xx - yy;
    for (int i = 0; i < 3; ++i) a_pOut->m_afPos[i] = a_pFrame->m_afTranslation[i];
    a_pOut->m_ui32Flags = std::fabs(fNorm - 1.0f) < 1e-4f ? KIT_MATRIX_ORTHONORMAL : KIT_MATRIX_GENERAL;
    a_pOut->m_ui32Pad1 = a_pOut->m_ui32Pad2 = a_pOut->m_ui32Pad3 = 0;
}

void KitQuatRotate(float a_afQuat[4], const float a_afAxis[3], float a_fDegrees) {
    float fLength = std::sqrt(a_afAxis[0] * a_afAxis[0] + a_afAxis[1] * a_afAxis[1] + a_afAxis[2] * a_afAxis[2]);
    if (!(fLength > 0.0f)) return;
    float fHalf = a_fDegrees * 0.5f * 3.14159265358979f / 180.0f;
    // Dividing by the length here normalises the axis. Axis (0,0,2) and 90 degrees give the
    // quaternion (0, 0, 0.707, 0.707).
    float fSin = std::sin(fHalf) / fLength;
    float r[4] = {a_afAxis[0] * fSin, a_afAxis[1] * fSin, a_afAxis[2] * fSin, std::cos(fHalf)};
    const float* q = a_afQuat;
    // q x r: r acts on a vector first, then q.
    float afOut[4] = {q[3] * r[0] + q[0] * r[3] + q[1] * r[2] - q[2] * r[1],
                      q[3] * r[1] - q[0] * r[2] + q[1] * r[3] + q[2] * r[0],
                      q[3] * r[2] + q[0] * r[1] - q[1] * r[0] + q[2] * r[3],
                      q[3] * r[3] - q[0] * r[0] - q[1] * r[1] - q[2] * r[2]};
    // Copied back only now, because each component of the product reads the old quaternion.
    for (int i = 0; i < 4; ++i) a_afQuat[i] = afOut[i];
}

bool KitHAnimHierarchyUpdateMatrices(KitHAnimHierarchy* a_pHierarchy) {
    KitMatrix root;
    Identity(&root);
    return UpdateMatrices(a_pHierarchy, &root);
}

// The test for kKitHAnimNoNode is needed because a frame without an identifier also answers -1 and
// would pass for an unset first node.
bool KitHAnimFrameIsFirstNode(const KitFrame* a_pFrame, const KitHAnimHierarchy* a_pHierarchy) {
    if (!a_pFrame || a_pHierarchy->m_i32NodeCount <= 0) return false;
    const int32_t i32First = a_pHierarchy->m_pNodes[0].m_i32Id;
    return i32First != kKitHAnimNoNode && KitFrameGetNodeId(a_pFrame) == i32First;
}

bool KitHAnimHierarchyUpdateWorldMatrices(KitHAnimHierarchy* a_pHierarchy) {
    KitMatrix root;
    KitFrame* pBase = a_pHierarchy->m_pParentFrame;
    // Starting from the frame itself would apply the root bone's transform twice. At the top of a
    // tree the parent is null, and the identity is used below.
    if (KitHAnimFrameIsFirstNode(pBase, a_pHierarchy)) pBase = pBase->m_pParent;
    if (pBase && !(a_pHierarchy->m_ui32Flags & KIT_HANIM_LOCAL_SPACE_MATRICES))
        root = *KitFrameGetLTM(pBase);
    else
        Identity(&root);
    return UpdateMatrices(a_pHierarchy, &root);
}
