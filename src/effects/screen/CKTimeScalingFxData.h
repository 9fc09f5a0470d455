#pragma once
// Slow (or fast) motion for a while (played by the global CKTimeScalingNodeFx): a curve of
// time scales over a duration, in real time.
#include <cstdint>

#include "effects/nodes/CKFxData.h"
#include "effects/screen/CKFxTimeKeys.h"

class CKTimeScalingFxData : public CKFxData {
    K_DECLARE_CLASS(CKTimeScalingFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 10188;
    static constexpr uint8_t kEndAtCurveEnd = 0x01;
    // Ends the node when this data plays on it.
    static constexpr uint16_t kMsgEnd = 0x1B01;

    ~CKTimeScalingFxData() override { m_lScaleKeys.Free(); }

    bool IsGlobal() const override { return true; }
    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    void Release() override { m_lScaleKeys.Free(); }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    bool EndsAtCurveEnd() const { return (m_ui8ScaleFlags & kEndAtCurveEnd) != 0; }
    // Between the two keys that enclose the time; 1.0 before the first key, from the last
    // on, and without keys.
    float EvaluateScale(float a_fTime) const;

    uint8_t m_ui8ScaleFlags = 0;
    float m_f32Time = 0.0f;  // the curve's duration in seconds
    CKFxTimeKeys m_lScaleKeys;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
