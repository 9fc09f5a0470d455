#pragma once
// The references of the level script's records: a null reference is bad data only when a
// resolver could have named an object.
#include "core/io/CKStream.h"
#include "core/objects/CKObject.h"

// True when a null reference read from the stream names nothing, not an unresolved word.
inline bool ScriptRefIsMissing(CKStream* a_pStream, const CKObject* a_pObject) {
    return !a_pObject && a_pStream->GetReferenceResolver() != nullptr;
}
