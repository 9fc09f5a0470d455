#pragma once
// The curves of the blur strength and the time scale: {time, value} keys in order of
// time, read back to back from the record after their 8-bit count.
#include <cstdint>

#include "core/memory/CKArray.h"

class CKStream;

struct CKFxTimeKey {
    float m_f32Time;
    float m_f32Value;
};

class CKFxTimeKeys : public CKArray<CKFxTimeKey> {
public:
    // a_ui32Count keys. Keys past the record, or one earlier than the key before it, refuse
    // the record with the loading error naming a_szRecord and leave the keys as they were.
    bool Read(CKStream* a_pStream, uint32_t a_ui32Count, const char* a_szRecord);
    void Write(CKStream* a_pStream) const;
    void Free();
    // The value between the first two neighbouring keys whose times enclose t (the first
    // included, the second not); false when no such pair exists.
    bool Interpolate(float a_fTime, float* a_pfValue) const;
};
