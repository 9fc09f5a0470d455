/*
 * Reads shader keys and compares them, either exactly or by the looser rules of each stage. The
 * hash picks a table bucket, and a match rule then decides within it, so hash and rules must
 * change together.
 */
#include "graphics/shaders/CShaderKey.h"

#include <initializer_list>

#include "core/io/CKStream.h"

namespace {

// Where each byte of the stream form goes.
constexpr uint8_t kStreamFlagOrder[CShaderKey::kFlagCount] = {0, 1, 2, 4, 3, 6, 5, 9, 10, 7, 8};

// Either equal, or one is type 0 and the other is in the list.
template <int N>
bool TypesCompatible(int32_t a_i32A, int32_t a_i32B, const int32_t (&a_aWithZero)[N]) {
    if (a_i32A == a_i32B) return true;
    // Two different types that are both nonzero never match, even if both are listed: 0 fits 3,
    // but 1 does not.
    if (a_i32A != 0 && a_i32B != 0) return false;
    int32_t i32Other = a_i32A == 0 ? a_i32B : a_i32A;
    for (int32_t i32Type : a_aWithZero)
        if (i32Type == i32Other) return true;
    return false;
}

}  // namespace

bool CShaderKey::Read(CKStream* a_pStream) {
    uint8_t aui8Bytes[kStreamSize];
    // A failed read leaves the key as it was. The type is stored low byte first, and stream flag
    // byte 3 lands in flag 4.
    if (!a_pStream->ReadBytes(aui8Bytes, kStreamSize)) return false;
    m_i32Type = static_cast<int32_t>(aui8Bytes[0] | (aui8Bytes[1] << 8) | (aui8Bytes[2] << 16) |
                                     (static_cast<uint32_t>(aui8Bytes[3]) << 24));
    // Flags are truth values: any byte but 0 is set.
    for (uint32_t i = 0; i < kFlagCount; ++i) m_aui8Flags[kStreamFlagOrder[i]] = aui8Bytes[4 + i] != 0;
    return true;
}

uint32_t CShaderKey::Hash() const {
    uint32_t ui32Hash = static_cast<uint32_t>(m_i32Type);
    // Each test masks the type. With flag 4 set, types 0 and 9 both give 0, so these compatible
    // keys share a bucket.
    if (Flag(0) || Flag(1) || Flag(2)) ui32Hash &= 0x10000000u;
    if (Flag(4)) ui32Hash &= 0x01000000u;
    if (Flag(3)) ui32Hash &= 0x00100000u;
    if (Flag(8)) ui32Hash &= 0x00010000u;
    if (Flag(10)) ui32Hash &= 0x00001000u;
    if (Flag(7)) ui32Hash &= 0x00000100u;
    return ui32Hash;
}

bool CShaderKey::operator==(const CShaderKey& a_Other) const {
    if (m_i32Type != a_Other.m_i32Type) return false;
    for (uint32_t i = 0; i < kFlagCount; ++i)
        if (Flag(i) != a_Other.Flag(i)) return false;
    return true;
}

bool CShaderKey::MatchesVertex(const CShaderKey& a_Stored) const {
    static constexpr int32_t kWithZero[] = {1, 3, 7, 8, 9};
    if (Flag(4) != a_Stored.Flag(4)) return false;
    // The type counts only when flag 4 is set; flags 1, 2, 5, 6 and 9 are never compared here.
    if (Flag(4) && !TypesCompatible(m_i32Type, a_Stored.m_i32Type, kWithZero)) return false;
    for (uint32_t i : {7u, 0u, 3u, 8u, 10u})
        if (Flag(i) != a_Stored.Flag(i)) return false;
    return true;
}

bool CShaderKey::MatchesPixel(const CShaderKey& a_Stored) const {
    static constexpr int32_t kWithZero[] = {1, 3, 4, 5, 6, 9};
    if (Flag(4) != a_Stored.Flag(4)) return false;
    if (Flag(4) && !TypesCompatible(m_i32Type, a_Stored.m_i32Type, kWithZero)) return false;
    for (uint32_t i : {9u, 5u, 0u})
        if (Flag(i) != a_Stored.Flag(i)) return false;
    // Only the probe's type decides whether flag 10 counts.
    if ((m_i32Type == 10 || m_i32Type == 11) && Flag(10) != a_Stored.Flag(10)) return false;
    return true;
}
