/*
 * Reads object references and checks them before a record may use them. Each reader consumes its
 * word first and judges the object afterwards, so a refused kind does not shift later fields.
 */
#include "core/io/CKStreamRefs.h"

#include "core/objects/CKObject.h"

CKObject* StreamReadResolvedRef(CKStream* a_pStream) {
    CKObject* p = nullptr;
    StreamReadObjectRef(a_pStream, &p);
    // A mark set by an earlier read also gives null here.
    return a_pStream->HasReadError() ? nullptr : p;
}

bool StreamObjectIsKindOf(CKObject* a_pObject, uint32_t a_ui32ClassId) {
    return a_pObject && a_pObject->IsKindOf(a_ui32ClassId);
}

bool StreamReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szField,
                       CKObject** a_ppOut, int a_iCode) {
    CKObject* pObject = StreamReadResolvedRef(a_pStream);
    *a_ppOut = nullptr;
    // Null passes as a valid "none"; the output stays null until the kind is known to match.
    if (pObject && !pObject->IsKindOf(a_ui32ClassId)) {
        RefuseRecord(a_pStream, a_iCode, a_szRecord,
                     "the %s reference names an object of category %u, class %u, not of class %u", a_szField,
                     pObject->GetCategory(), pObject->GetClassIndex(), a_ui32ClassId);
        return false;
    }
    *a_ppOut = pObject;
    return true;
}

bool StreamReadRefCount(CKStream* a_pStream, uint32_t* a_pui32Count, uint32_t a_ui32Max) {
    *a_pui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return false;
    if (*a_pui32Count > a_ui32Max) {
        a_pStream->SetReadError();
        return false;
    }
    // Each reference takes 4 bytes: with 40 left, at most 10 pass.
    return a_pStream->CheckCount(*a_pui32Count, 4);
}
