#pragma once
// 128-bit identifier of an object, independent of where it lies in a file.
#include <cstdint>

class CKStream;

class CUniqueId {
public:
    uint32_t m_aui32Words[4];

    void Clear();
    bool IsNull() const;
    bool IsEqual(const CUniqueId& a_Other) const;
    bool IsDifferent(const CUniqueId& a_Other) const;
    const CUniqueId& Copy(const CUniqueId& a_Source);
    // 16 bytes, the four words in order, each little-endian. Answer the stream's result.
    int32_t Write(CKStream* a_pStream) const;
    int32_t Read(CKStream* a_pStream);
    // "0x%x, 0x%x, 0x%x, 0x%x"; fewer than four words clears the identifier.
    bool Parse(const char* a_szText);
    // Microseconds since the clock's timer started, in words 0 and 1.
    int Generate();

    static const CUniqueId Null;
};
