/*
 * Reads one object reference from a record and hands it out only if the object is of the wanted
 * class, otherwise null.
 */
#include "graphics/scene/SceneLoadErrors.h"

#include "core/objects/CKClassRegistry.h"

CKObject* ReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szField) {
    if (!a_pStream->GetReferenceResolver()) {
        // Steps over the unread reference so that the next field starts at the right place.
        a_pStream->Skip(4);
        return nullptr;
    }
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    if (a_pStream->HasReadError()) return nullptr;
    if (pObject && !pObject->IsKindOf(a_ui32ClassId)) {
        RefuseRecord(a_pStream, a_szRecord, "the %s reference names an object of category %u, class %u, not of class %u",
                     a_szField, pObject->GetCategory(), pObject->GetClassIndex(), a_ui32ClassId);
        return nullptr;
    }
    return pObject;
}
