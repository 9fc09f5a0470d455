#pragma once
// The rhythm of the rings a wading hero leaves: the time between two rings at rest, and the
// speed from which a ring comes every frame; between them the time falls linearly.
#include <cstdint>

#include "effects/nodes/CKFxData.h"

class CKWaterWaveFxData : public CKFxData {
    K_DECLARE_CLASS(CKWaterWaveFxData, CKFxData)
public:
    // Below this speed the hero counts as standing still.
    static constexpr float kRestSpeed = 0.01f;

    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKWaterWaveNodeFx.Id()); }
    // Kind 0: the slope follows the two loaded values (after the base's own work).
    int AfterLoad(int a_iKind) override;

    // The time between rings at that speed: the maximum below kRestSpeed, 0 above the
    // speed limit, else falling linearly from the maximum to 0 at the limit.
    float GetInterval(float a_fSpeed) const;

    float m_f32MaxInterval = 0.0f;
    float m_f32SpeedLimit = 0.0f;
    float m_f32IntervalSlope = 0.0f;  // -(max interval / speed limit)

protected:
    // The maximum interval and the speed limit, which divides: a limit that is not a
    // finite number above 0 refuses the record.
    bool LoadFields(CKStream* a_pStream) override;
    // The same two values, so that a saved record loads back as it was.
    void SaveFields(CKStream* a_pStream) override;
};
