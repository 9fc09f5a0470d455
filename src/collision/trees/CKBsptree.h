#pragma once
// The binary-space-partition tree object of a level: a reference to its nodes and the
// values the level data carries with it. Nothing in the collision queries reads them;
// they are kept while the level is loaded.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/objects/CKObject.h"

class CKBsptree : public CKObject {
    K_DECLARE_CLASS(CKBsptree, CKObject)
public:
    CKBsptree();
    // Kind 0: the reference, then the four values.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    CKObject* m_pRoot;
    uint32_t m_ui32Value0;
    uint32_t m_ui32Value1;
    uint32_t m_aui32Unread[3];  // not in the record
    uint32_t m_ui32Value2;
    uint32_t m_ui32Value3;
};
