#pragma once
// The look of a double ribbon trail left by something skimming along: how long its edge
// lines are, how far a ribbon's two edges may spread (more toward the tail) and how fast,
// and how the two ribbons are pushed apart toward the tail.
#include <cstdint>

#include "effects/nodes/CKFxData.h"

class CKHedgeHopTrailFxData : public CKFxData {
    K_DECLARE_CLASS(CKHedgeHopTrailFxData, CKFxData)
public:
    // The thirteen 4-byte fields after the common prefix.
    static constexpr uint32_t kFieldBytes = 13 * 4;

    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKHedgeHopTrailNodeFx.Id()); }

    uint32_t m_ui32ReservedA = 0;
    float m_f32StretchSpeed = 0.0f;  // growth per second of an edge gap toward its limit
    float m_f32TrailLength = 0.0f;   // length of each edge line
    float m_f32SpreadStart = 0.0f;   // separation below which the ribbons are pushed apart, at the head
    float m_f32LinkMax = 0.0f;       // edge-gap limit at the oldest point
    float m_f32LinkDecay = 0.0f;     // percent the limit shrinks per point toward the head
    float m_f32FadeSpeed = 0.0f;     // alpha per second (an ended trail is gone at once)
    float m_f32SpreadMax = 0.0f;     // largest separation
    float m_f32SpreadSpeed = 0.0f;   // speed at which close ribbons are pushed apart
    uint32_t m_ui32ReservedB = 0;
    uint32_t m_ui32ReservedC = 0;
    float m_f32SpreadGrowth = 0.0f;  // percent the separation grows per point toward the tail
    float m_f32LinkMin = 0.0f;       // floor of the edge-gap limit

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
