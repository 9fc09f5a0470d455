#pragma once
// References from the level hooks' records to objects of the subsystems above gameplay,
// which the hooks know only by the interface those objects offer.
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKObject.h"

namespace levelhooks {

// A reference to an object that offers T, or to none (the field stays null, as it does
// without a resolver). An object without T answers false: the caller refuses the record.
template <class T>
bool ReadUpperRef(CKStream* a_pStream, T** a_ppOut) {
    CKObject* pObject = StreamReadResolvedRef(a_pStream);
    *a_ppOut = dynamic_cast<T*>(pObject);
    return !pObject || *a_ppOut;
}

}  // namespace levelhooks
