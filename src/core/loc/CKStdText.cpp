/*
 * Loads the base text, then in pass 1 reads the one object reference that follows it.
 */
#include "core/loc/CKStdText.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKStdText);

int CKStdText::Load(CKStream* a_pStream, int a_iKind) {
    CKLocText::Load(a_pStream, a_iKind);
    if (a_iKind == 1) StreamReadObjectRef(a_pStream, &m_pObject);
    return 1;
}
