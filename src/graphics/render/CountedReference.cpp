/*
 * Loads a counted reference from its record and forgets the object when the count runs out,
 * without deleting it.
 */
#include "graphics/render/CountedReference.h"

#include "core/io/CKStream.h"

int CountedReference::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    int32_t i32Count = a_pStream->ReadI32();
    // A short read leaves both members as they were.
    if (a_pStream->HasReadError()) return 1;
    m_pObject = pObject;
    m_i32UseCount = i32Count;
    return 1;
}

void CountedReference::Release() {
    if (m_i32UseCount > 0) --m_i32UseCount;
    if (m_i32UseCount <= 0) {
        m_i32UseCount = 0;
        m_pObject = nullptr;
    }
}
