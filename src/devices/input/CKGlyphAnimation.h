#pragma once
// An animated command glyph of the texts: frames naming a command of an action map.
#include <cstdint>

struct CKGlyphAnimationFrame {
    uint32_t m_ui32MapNameHash = 0;
    int32_t m_i32ActionGroup = 0;
    int32_t m_i32Command = 0;
    uint8_t m_bHighlight = 0;   // 1 = the pressed look
    float m_fDuration = 0.0f;   // 0 = the frame stays
};

class CKGlyphAnimation {
public:
    CKGlyphAnimation() = default;
    CKGlyphAnimation(const CKGlyphAnimation&) = delete;
    CKGlyphAnimation& operator=(const CKGlyphAnimation&) = delete;
    ~CKGlyphAnimation() { delete[] m_pFrames; }

    uint32_t m_ui32Key = 0;
    float m_fTime = 0.0f;
    int32_t m_i32FrameIndex = 0;
    CKGlyphAnimationFrame* m_pFrames = nullptr;
    uint32_t m_ui32FrameCapacity = 0;
    uint32_t m_ui32FrameCount = 0;
};
