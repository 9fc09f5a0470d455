/*
 * Reads, sizes and writes the frame plugin's chunk: a node identifier and, on some frames, the
 * hierarchy of nodes below it. HAnimFrameStreamRead takes the 12-byte header and calls
 * ReadHierarchy when there are nodes, which checks the sizes, allocates, decodes the records and
 * has CheckNodes test them as a tree before the frame gets the result. Writing goes the other way,
 * with HAnimFrameStreamSize announcing the bytes that HAnimFrameStreamWrite then produces.
 * KitAttachHAnimPlugin must have run for extension chunks of frames to reach these routines.
 */
#include "formats/anim/HAnimStream.h"

#include <algorithm>
#include <memory>
#include <new>

#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/scene/KitScene.h"

namespace {

constexpr uint32_t kHeaderSize = 12;      // version, node identifier, node count
constexpr uint32_t kHierarchySize = 8;    // flags, key-frame size
constexpr uint32_t kNodeRecordSize = 12;  // identifier, index, flags

// Answers false so that a check can record its error and return in one statement.
bool Refuse(BinStream* a_pStream, const char* a_szWhat, int32_t a_i32Value) {
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_HANIM, "%s (%d)", a_szWhat, a_i32Value);
    return false;
}

// Walks the stack of parent matrices the flags describe: it starts with the frame's own
// parent, a push adds one, a pop takes one. It must not run dry before the last node (a
// second root) nor hold pushes no pop answered at the end; the last node's own pop may
// be missing.
bool CheckNodes(BinStream* a_pStream, const KitHAnimHierarchy* a_pHierarchy) {
    int32_t i32Count = a_pHierarchy->m_i32NodeCount;
    const KitHAnimNode* pNodes = a_pHierarchy->m_pNodes;
    // For flags none, push, pop, pop the depth goes 1, 2, 1, 0 and the nodes pass. Without the
    // final pop it ends at 1, which passes too.
    int64_t i64Depth = 1;
    for (int32_t i = 0; i < i32Count; ++i) {
        // An index must name one of this hierarchy's own nodes, from 0 to the count less one.
        if (pNodes[i].m_i32Index < 0 || pNodes[i].m_i32Index >= i32Count)
            return Refuse(a_pStream, "node index beyond the node count", pNodes[i].m_i32Index);
        // Tested before the node's own flags are applied, so the depth may reach 0 on the last
        // node but can never go below it.
        if (i > 0 && i64Depth == 0) return Refuse(a_pStream, "node after the tree was closed", i);
        // A node may carry both flags, which leaves the depth unchanged.
        if (pNodes[i].m_ui32Flags & KIT_HANIM_PUSH_PARENT) ++i64Depth;
        if (pNodes[i].m_ui32Flags & KIT_HANIM_POP_PARENT) --i64Depth;
    }
    if (i64Depth > 1) return Refuse(a_pStream, "pushes left without a pop", int32_t(i64Depth - 1));
    // The identifiers are sorted in a copy because the order of the nodes themselves describes the
    // tree. Sorting brings equal ones side by side, so one pass over neighbours finds a duplicate.
    std::unique_ptr<int32_t[]> pIds(new (std::nothrow) int32_t[size_t(i32Count)]);
    if (!pIds) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_HANIM, "no memory to check %d nodes", i32Count);
        return false;
    }
    for (int32_t i = 0; i < i32Count; ++i) pIds[i] = pNodes[i].m_i32Id;
    std::sort(pIds.get(), pIds.get() + i32Count);
    const int32_t* pSame = std::adjacent_find(pIds.get(), pIds.get() + i32Count);
    if (pSame != pIds.get() + i32Count) return Refuse(a_pStream, "node identifier used twice", *pSame);
    return true;
}

KitHAnimHierarchy* ReadHierarchy(BinStream* a_pStream, uint32_t a_ui32Size, int32_t a_i32Count) {
    int32_t i32Fields[2] = {0, 0};  // flags, key-frame size
    if (!kitfields::I32(a_pStream, &i32Fields[0], KIT_PLUGIN_HANIM, "hierarchy flags") ||
        !kitfields::I32(a_pStream, &i32Fields[1], KIT_PLUGIN_HANIM, "key-frame size"))
        return nullptr;
    // The chunk size counts the 12 header bytes the caller has already read, so they are part of
    // the need. Three nodes need 12 + 8 + 36 = 56 bytes; the product is 64-bit so that a huge
    // count cannot wrap to a small one.
    uint64_t ui64Need = kHeaderSize + kHierarchySize + uint64_t(a_i32Count) * kNodeRecordSize;
    // Two limits hold here: the need against the chunk's stated size, and the node records alone
    // against what is really left to read. Both come before the allocation, whose size the file's
    // count decides.
    if (ui64Need > a_ui32Size || ui64Need - kHeaderSize - kHierarchySize > BinStreamRemaining(a_pStream)) {
        Refuse(a_pStream, "nodes beyond the chunk", a_i32Count);
        return nullptr;
    }
    // The interpolator holds one frame of this size per node; no scheme needs more.
    if (i32Fields[1] <= 0 || uint32_t(i32Fields[1]) > kKitHAnimKeyFrameSize) {
        Refuse(a_pStream, "key-frame size no scheme has", i32Fields[1]);
        return nullptr;
    }
    KitHAnimHierarchy* pHierarchy = KitHAnimHierarchyCreate(a_i32Count, uint32_t(i32Fields[0]), uint32_t(i32Fields[1]));
    if (!pHierarchy) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_HANIM, "no memory for %d nodes", a_i32Count);
        return nullptr;
    }
    bool bRead = true;
    for (int32_t i = 0; bRead && i < a_i32Count; ++i) {
        uint8_t ab[kNodeRecordSize];
        bRead = kitfields::Bytes(a_pStream, ab, kNodeRecordSize, KIT_PLUGIN_HANIM, "node");
        KitHAnimNode& node = pHierarchy->m_pNodes[i];
        node.m_i32Id = int32_t(kitfields::Le32(ab));
        node.m_i32Index = int32_t(kitfields::Le32(ab + 4));
        node.m_ui32Flags = kitfields::Le32(ab + 8);
    }
    // The tree can be checked only once all nodes are in. Until it is returned the hierarchy
    // belongs to this function, so either failure destroys it.
    if (!bRead || !CheckNodes(a_pStream, pHierarchy)) {
        KitHAnimHierarchyDestroy(pHierarchy);
        return nullptr;
    }
    return pHierarchy;
}

}  // namespace

bool HAnimFrameStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pObject) {
    KitFrame* pFrame = static_cast<KitFrame*>(a_pObject);
    int32_t i32Version = 0, i32Id = 0, i32Count = 0;
    if (!kitfields::I32(a_pStream, &i32Version, KIT_PLUGIN_HANIM, "hierarchy version")) return false;
    if (i32Version != kKitHAnimVersion) return Refuse(a_pStream, "hierarchy version", i32Version);
    if (!kitfields::I32(a_pStream, &i32Id, KIT_PLUGIN_HANIM, "node identifier") ||
        !kitfields::I32(a_pStream, &i32Count, KIT_PLUGIN_HANIM, "node count"))
        return false;
    // A count of 0 or less is a frame with an identifier and no hierarchy. Otherwise the hierarchy
    // is complete and checked before the frame is touched, so bad data leaves the frame as it was.
    KitHAnimHierarchy* pHierarchy = nullptr;
    if (i32Count > 0 && !(pHierarchy = ReadHierarchy(a_pStream, a_ui32Size, i32Count))) return false;
    if (!KitFrameSetNodeId(pFrame, i32Id)) {
        KitHAnimHierarchyDestroy(pHierarchy);
    } else if (!pHierarchy || KitFrameSetHierarchy(pFrame, pHierarchy)) {
        return true;
    }
    BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_HANIM, "no plugin slot left for the node");
    return false;
}

// Must agree with what HAnimFrameStreamWrite puts out, since this number goes into the chunk
// headers. A hierarchy of three nodes gives 12 + 8 + 3 * 12 = 56.
int32_t HAnimFrameStreamSize(const void* a_pObject) {
    const KitFrame* pFrame = static_cast<const KitFrame*>(a_pObject);
    const KitHAnimHierarchy* pHierarchy = KitFrameGetHierarchy(pFrame);
    if (pHierarchy && !(pHierarchy->m_ui32Flags & KIT_HANIM_SUB_HIERARCHY))
        return int32_t(kHeaderSize + kHierarchySize + kNodeRecordSize * uint32_t(pHierarchy->m_i32NodeCount));
    // The condition is the whole of the "or": a sub-hierarchy or an identifier gives the bare
    // 12-byte header. A frame with neither gives 0, and ExtensionChunkWrite then leaves the child
    // out.
    return pHierarchy || KitFrameGetNodeId(pFrame) != kKitHAnimNoNode ? int32_t(kHeaderSize) : 0;
}

bool HAnimFrameStreamWrite(BinStream* a_pStream, uint32_t, const void* a_pObject) {
    const KitFrame* pFrame = static_cast<const KitFrame*>(a_pObject);
    const KitHAnimHierarchy* pHierarchy = KitFrameGetHierarchy(pFrame);
    // A sub-hierarchy is written as a plain tagged frame.
    if (pHierarchy && (pHierarchy->m_ui32Flags & KIT_HANIM_SUB_HIERARCHY)) pHierarchy = nullptr;
    // A node count of 0 tells the reader that no hierarchy fields follow.
    int32_t ai32Header[3] = {kKitHAnimVersion, KitFrameGetNodeId(pFrame), pHierarchy ? pHierarchy->m_i32NodeCount : 0};
    if (!BinStreamWriteInt32s(a_pStream, ai32Header, sizeof(ai32Header))) return false;
    if (!pHierarchy) return true;
    // The key-frame size is kept by the interpolator, not by the hierarchy itself.
    uint32_t aui32Fields[2] = {pHierarchy->m_ui32Flags, pHierarchy->m_pInterpolator->m_ui32KeyFrameSize};
    if (!BinStreamWriteInt32s(a_pStream, aui32Fields, sizeof(aui32Fields))) return false;
    // Identifier, index and flags, in the order ReadHierarchy decodes them, and in node order
    // because the push and pop flags depend on it.
    for (int32_t i = 0; i < pHierarchy->m_i32NodeCount; ++i) {
        const KitHAnimNode& node = pHierarchy->m_pNodes[i];
        int32_t ai32Node[3] = {node.m_i32Id, node.m_i32Index, int32_t(node.m_ui32Flags)};
        if (!BinStreamWriteInt32s(a_pStream, ai32Node, sizeof(ai32Node))) return false;
    }
    return true;
}

// No after-read or rights routine is set, so a frame without this child is left alone when its
// extension is read.
void KitAttachHAnimPlugin() {
    KitPlugin frame;
    frame.m_ui32Id = KIT_PLUGIN_HANIM;
    frame.m_pfnRead = HAnimFrameStreamRead;
    frame.m_pfnSize = HAnimFrameStreamSize;
    frame.m_pfnWrite = HAnimFrameStreamWrite;
    KitPluginAttach(KIT_KIND_FRAME, frame);
}
