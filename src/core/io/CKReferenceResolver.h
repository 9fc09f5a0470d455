#pragma once
#include "core/objects/CKBaseObject.h"

class CKStream;

// Turns the object references stored in files into object pointers (the loading
// manager's role for every stream opened for reading).
class CKReferenceResolver : public CKBaseObject {
    K_DECLARE_ABSTRACT_CLASS(CKReferenceResolver, CKBaseObject)
public:
    // Answer the bytes read.
    virtual int32_t ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) = 0;
    virtual int32_t ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) = 0;
    virtual int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) = 0;
    virtual int AnswerOne() { return 1; }
    virtual void ReleaseSelf() { Release(); }
};
