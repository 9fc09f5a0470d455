#pragma once
// Key-frame curves: a growable array of keys (time, then a 4-byte value) in ascending
// time order as loaded, evaluated at a time each frame by the level objects that own
// them. Float and colour keys share the layout, the storage and the stream forms.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/memory/CKArray.h"

class CKStream;

struct SCurveKey {
    float m_fTime;
    union {
        float m_fValue;
        CColor m_Colour;
    };
};
static_assert(sizeof(SCurveKey) == 8, "a key is 8 bytes in files and in memory");

class CFloatKeyCurve {
public:
    // Storage grows in steps of this many keys.
    static constexpr uint32_t kCapacityStep = 20;
    // More keys than any curve of the data has; a larger count from a file is bad data.
    static constexpr uint32_t kMaxKeys = 65536;

    // Counted form: 1, the count, then each key's time and value.
    void Write(CKStream* a_pStream) const;
    // Counted form. A present flag of 0 leaves the curve as it was. Answers 0, with the
    // stream marked and the curve unchanged, for a count the stream cannot hold.
    int Read(CKStream* a_pStream);
    // Block form: an unused word, the count, then the keys in one block; for a curve that
    // holds no keys yet. Answers 0 as Read does.
    int ReadRaw(CKStream* a_pStream);

    float Evaluate(float a_fTime) const;

    uint32_t Count() const { return m_Keys.Count(); }
    uint32_t Capacity() const { return m_Keys.Capacity(); }
    const SCurveKey* Keys() const { return m_Keys.Data(); }
    // Room for a_ui32Capacity keys; answers 0 without memory.
    int Reserve(uint32_t a_ui32Capacity) { return m_Keys.Reserve(a_ui32Capacity); }
    int Append(const SCurveKey& a_Key) { return m_Keys.Append(a_Key); }
    void Clear() { m_Keys.m_ui32Count = 0; }

    CKArray<SCurveKey, kCapacityStep> m_Keys;

protected:
    // Whether a count read from the stream fits what remains of it and the key limit.
    static bool CountFits(CKStream* a_pStream, int32_t a_i32Count);
};
