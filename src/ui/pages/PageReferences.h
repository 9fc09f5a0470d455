#pragma once
// The object references of the pages' and widgets' records.
#include "core/io/CKStream.h"

// A reference of kind T (another kind marks the stream); without a resolver the stored
// word is passed over and the pointer stays null, since a raw word is no object a page
// could use.
template <class T>
T* ReadPageReference(CKStream* a_pStream) {
    if (!a_pStream->GetReferenceResolver()) {
        a_pStream->Skip(4);
        return nullptr;
    }
    T* p = nullptr;
    StreamReadRef(a_pStream, &p);
    return p;
}
