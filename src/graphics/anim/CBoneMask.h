#pragma once
// The bones of a skeleton a controller drives or a pose holds: bit k of word k / 32 is
// bone k, so a controlled skeleton has at most 128 bones.
#include <cstdint>

struct CBoneMask {
    static constexpr uint32_t kMaxBones = 128;

    uint32_t m_aui32Words[4] = {};

    bool Has(uint32_t a_ui32Bone) const {
        return a_ui32Bone < kMaxBones && (m_aui32Words[a_ui32Bone >> 5] >> (a_ui32Bone & 31)) & 1u;
    }
    void Set(uint32_t a_ui32Bone) {
        if (a_ui32Bone < kMaxBones) m_aui32Words[a_ui32Bone >> 5] |= 1u << (a_ui32Bone & 31);
    }
    // Bones [first, first + count).
    static CBoneMask Range(uint32_t a_ui32First, uint32_t a_ui32Count) {
        CBoneMask mask;
        for (uint32_t k = a_ui32First; k < a_ui32First + a_ui32Count; ++k) mask.Set(k);
        return mask;
    }
    friend bool operator==(const CBoneMask&, const CBoneMask&) = default;
    friend CBoneMask operator|(const CBoneMask& a_A, const CBoneMask& a_B) {
        CBoneMask out;
        for (int i = 0; i < 4; ++i) out.m_aui32Words[i] = a_A.m_aui32Words[i] | a_B.m_aui32Words[i];
        return out;
    }
    friend CBoneMask operator&(const CBoneMask& a_A, const CBoneMask& a_B) {
        CBoneMask out;
        for (int i = 0; i < 4; ++i) out.m_aui32Words[i] = a_A.m_aui32Words[i] & a_B.m_aui32Words[i];
        return out;
    }
};
