/*
 * Registers a text class that loads its base part first and then, for kind 1, an object reference.
 */
#include "core/CKStdText.h"

#include "core/CKClassRegistry.h"
#include "core/CKStream.h"

K_REGISTER_CLASS(CKStdText);

int CKStdText::Load(CKStream* a_pStream, int a_iKind) {
    CKLocText::Load(a_pStream, a_iKind);
    if (a_iKind == 1) StreamReadObjectRef(a_pStream, &m_pObject);
    return 1;
}
