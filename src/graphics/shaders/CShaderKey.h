#pragma once
// The key of a shader: its type and eleven flags. Look-ups go through the two match rules,
// which compare only what the stage's shader depends on; inserts use full equality.
#include <cstdint>

class CKStream;

class CShaderKey {
public:
    static constexpr uint32_t kFlagCount = 11;
    static constexpr uint32_t kStreamSize = 15;

    CShaderKey() = default;
    explicit CShaderKey(int32_t a_i32Type) : m_i32Type(a_i32Type) {}
    virtual ~CShaderKey() = default;
    CShaderKey(const CShaderKey&) = default;
    CShaderKey& operator=(const CShaderKey&) = default;

    // The 15-byte stream form: the type, then flags 0, 1, 2, 4, 3, 6, 5, 9, 10, 7, 8. False
    // when the stream ends first (the key is then left as it was).
    virtual bool Read(CKStream* a_pStream);

    // Flags 0 to 2, 4, 3, 8, 10 and 7 mask the type down, so keys that carry them share the
    // bucket of their masked type (bucket 0 for every type below 0x100).
    uint32_t Hash() const;
    bool operator==(const CShaderKey& a_Other) const;
    bool MatchesVertex(const CShaderKey& a_Stored) const;
    bool MatchesPixel(const CShaderKey& a_Stored) const;

    bool Flag(uint32_t a_ui32Index) const { return m_aui8Flags[a_ui32Index] != 0; }
    CShaderKey& SetFlag(uint32_t a_ui32Index, bool a_bSet = true) {
        m_aui8Flags[a_ui32Index] = a_bSet ? 1 : 0;
        return *this;
    }

    int32_t m_i32Type = 0;
    uint8_t m_aui8Flags[kFlagCount] = {};
};
