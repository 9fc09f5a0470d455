/*
 * Loads one BSP node: a splitting record, four object references and a counted array of 32-bit
 * items. A failed read, a link back to the node itself or a refused item array ends in Clear,
 * which frees the items and nulls the references.
 */
#include "collision/trees/CKBsptreeNode.h"

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKBsptreeNode);

namespace {
constexpr const char* kBspNodeRecord = "BSP node";
}

CKBsptreeNode::CKBsptreeNode() : m_pFirst(nullptr), m_pSecond(nullptr), m_apPair{nullptr, nullptr} {}

CKBsptreeNode::~CKBsptreeNode() { Release(); }

void CKBsptreeNode::Release() { ReleaseRecordArray(m_Items); }

void CKBsptreeNode::Clear() {
    Release();
    m_pFirst = m_pSecond = m_apPair[0] = m_apPair[1] = nullptr;
}

int CKBsptreeNode::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The low word gets its own statement because the operands of | have no fixed evaluation
    // order. Words 1 and 2, in that order, give 0x0000000200000001.
    const uint32_t ui32Low = a_pStream->ReadU32();
    m_Split.m_ui64Value = ui32Low | (static_cast<uint64_t>(a_pStream->ReadU32()) << 32);
    m_Split.m_ui32Value = a_pStream->ReadU32();
    m_Split.m_ui8Byte = a_pStream->ReadU8();
    m_pFirst = StreamReadRecordRef<CKObject>(a_pStream, kBspNodeRecord, "first");
    m_pSecond = StreamReadRecordRef<CKObject>(a_pStream, kBspNodeRecord, "second");
    m_apPair[0] = StreamReadRecordRef<CKObject>(a_pStream, kBspNodeRecord, "pair");
    m_apPair[1] = StreamReadRecordRef<CKObject>(a_pStream, kBspNodeRecord, "pair");
    const uint32_t ui32Count = a_pStream->ReadU32();
    // The count is checked before it is used to size the array.
    if (a_pStream->HasReadError()) return Clear(), 1;
    if (m_pFirst == this || m_pSecond == this || m_apPair[0] == this || m_apPair[1] == this) {
        RefuseCollisionRecord(a_pStream, kBspNodeRecord, "the node names itself as one of its links");
        return Clear(), 1;
    }
    if (!ReadCountedArray(a_pStream, m_Items, ui32Count, kBspNodeRecord, "items")) Clear();
    return 1;
}
