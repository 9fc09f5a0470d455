#pragma once
// A curve of {time, value} keys evaluated piecewise linearly, as effect data read it: a
// 32-bit key count, then the keys back to back. It owns its key array.
#include <cstdint>

class CKStream;

struct CKFxCurveKey {
    float m_fTime;
    float m_fValue;
};

struct CKFxKeyCurve {
    // Keys a curve may hold: far more than an effect uses, little memory.
    static constexpr int32_t kMaxKeys = 4096;

    // The first key pair that encloses the time (the first included), linear between them;
    // the last key's value when none does. A loaded curve has at least one key; an empty
    // one answers 0.
    float Evaluate(float a_fTime) const;
    void Free();
    // Reads the count and keys into this (empty) curve. A count outside 1 to kMaxKeys or keys
    // past the record refuse it with the loading error naming a_szRecord and the curve
    // a_szName; the curve then stays empty.
    bool Read(CKStream* a_pStream, const char* a_szRecord, const char* a_szName);
    void Write(CKStream* a_pStream) const;

    CKFxCurveKey* m_pKeys = nullptr;
    int32_t m_i32Count = 0;
};
