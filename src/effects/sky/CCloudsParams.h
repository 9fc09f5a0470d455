#pragma once
// The look of a cloud layer: one set of thirteen values, read the same way from the cloud
// node's record and from a weather preset, that the layer shows at once or blends towards.
#include <cstdint>

#include "core/math/CColor.h"

class CKStream;

struct CCloudsParams {
    // Cloud slots a layer has.
    static constexpr uint32_t kMaxClouds = 100;
    // Bytes in a record: eight floats, three unsigned integers, two colours.
    static constexpr uint32_t kStreamSize = 52;

    float m_fHeight = 0.0f;        // above the camera
    float m_fHeightSpread = 0.0f;  // centres lie this far above or below the layer
    float m_fBaseSize = 0.0f;
    float m_fSizeSpread = 0.0f;
    float m_fSpreadXZ = 0.0f;  // half extent of one cloud's particles
    float m_fSpreadY = 0.0f;
    float m_fWindSpeed = 0.0f;  // units per second
    float m_fWindAngle = 0.0f;  // radians about the vertical axis
    uint32_t m_ui32CloudCount = 0;
    uint32_t m_ui32ParticlesPerCloud = 0;
    uint32_t m_ui32ParticlesPerCloudVar = 0;
    CColor m_LeaveColour{0, 0, 0, 0};
    CColor m_EnterColour{0, 0, 0, 0};

    // The floats, then the integers, then the two colours.
    void Read(CKStream* a_pStream);
    void Write(CKStream* a_pStream) const;
    // Why the set cannot be shown (a count past the slots, a value that is no number), or
    // null when it can.
    const char* Fault() const;
    // The first eleven values (the colours stay).
    void CopyShapeFrom(const CCloudsParams& a_Other);
};
