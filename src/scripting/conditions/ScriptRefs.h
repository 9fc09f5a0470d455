#pragma once
// Reading the references of the level script's records: a word is an object only through
// the stream's resolver, and a null reference is bad data only when a resolver could have
// named an object.
#include "core/io/CKStream.h"
#include "core/objects/CKObject.h"

inline CKObject* ReadScriptRef(CKStream* a_pStream) {
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    return a_pStream->GetReferenceResolver() ? pObject : nullptr;
}

// True when a null reference read from the stream names nothing, not an unresolved word.
inline bool ScriptRefIsMissing(CKStream* a_pStream, const CKObject* a_pObject) {
    return !a_pObject && a_pStream->GetReferenceResolver() != nullptr;
}
