#pragma once
// References from the level hooks' records to objects of the subsystems above gameplay,
// which the hooks know only by the interface those objects offer.
#include "core/io/CKStream.h"
#include "core/objects/CKObject.h"

namespace levelhooks {

// Without a resolver the word cannot become an object and the field stays null; with
// one, an object that does not offer T answers false (the caller refuses the record).
template <class T>
bool ReadUpperRef(CKStream* a_pStream, T** a_ppOut) {
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    *a_ppOut = nullptr;
    if (!a_pStream->GetReferenceResolver() || !pObject) return true;
    *a_ppOut = dynamic_cast<T*>(pObject);
    return *a_ppOut != nullptr;
}

// A reference kept as an object, of whatever kind.
inline CKObject* ReadAnyRef(CKStream* a_pStream) {
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    return a_pStream->GetReferenceResolver() ? pObject : nullptr;
}

}  // namespace levelhooks
