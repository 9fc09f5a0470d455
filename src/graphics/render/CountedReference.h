#pragma once
// An object reference with a use count, loaded from a record: the screen-effect object
// that the materials of kinds 7 and 8 share. The count is taken as stored; each release
// lowers it and the last one drops the reference.
#include <cstdint>

class CKObject;
class CKStream;

class CountedReference {
public:
    // Kind 0: the reference, then a signed 32-bit use count. Answers 1.
    int Load(CKStream* a_pStream, int a_iKind);
    void Release();

    CKObject* m_pObject = nullptr;
    int32_t m_i32UseCount = 0;
};
