/*
 * Loads a BSP tree record: the root reference, then four 32-bit values in stream order. The three
 * words the record does not hold keep the zeros of the constructor.
 */
#include "collision/trees/CKBsptree.h"

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKBsptree);

CKBsptree::CKBsptree()
    : m_pRoot(nullptr), m_ui32Value0(0), m_ui32Value1(0), m_aui32Unread{0, 0, 0}, m_ui32Value2(0), m_ui32Value3(0) {}

int CKBsptree::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_pRoot = StreamReadRecordRef<CKObject>(a_pStream, "BSP tree", "root");
    m_ui32Value0 = a_pStream->ReadU32();
    m_ui32Value1 = a_pStream->ReadU32();
    m_ui32Value2 = a_pStream->ReadU32();
    m_ui32Value3 = a_pStream->ReadU32();
    // A tree that is its own root would send a walk from the root back to the tree, so the link is
    // cut.
    if (m_pRoot == this) {
        RefuseCollisionRecord(a_pStream, "BSP tree", "the tree names itself as its root");
        m_pRoot = nullptr;
    }
    return 1;
}
