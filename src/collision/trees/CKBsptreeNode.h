#pragma once
// A node of a level's BSP tree: its splitting record, the references that link it into
// the tree, and its list of items. The level data gives them their meaning; nothing in
// the collision queries reads them.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"

// The node's splitting record.
struct CKBspSplit {
    uint64_t m_ui64Value = 0;
    uint32_t m_ui32Value = 0;
    uint8_t m_ui8Byte = 16;
};

class CKBsptreeNode : public CKObject {
    K_DECLARE_CLASS(CKBsptreeNode, CKObject)
public:
    CKBsptreeNode();
    ~CKBsptreeNode() override;
    // Frees the items.
    void Release() override;
    // Kind 0: the splitting record, the two references, the pair, the counted items. A
    // node that names itself, or an item count the stream cannot hold, is refused and the
    // node keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    CKBspSplit m_Split;
    CKObject* m_pFirst;
    CKObject* m_pSecond;
    CKObject* m_apPair[2];
    CKArray<uint32_t> m_Items;

private:
    void Clear();
};
