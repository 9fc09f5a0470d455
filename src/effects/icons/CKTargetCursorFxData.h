#pragma once
// The look of a target cursor: how it comes in, pulses while shown, spins and fades out,
// where it sits from the target and how its size follows the camera distance.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKFxData.h"

class CKTargetCursorFxData : public CKFxData {
    K_DECLARE_CLASS(CKTargetCursorFxData, CKFxData)
public:
    // The fields back to back after the common prefix.
    static constexpr uint32_t kFieldBytes = 81;
    // Messages it takes (and does nothing with): the play message and the class's second.
    static constexpr uint16_t kMsgCursorSecond = 0x1B02;

    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKTargetCursorNodeFx.Id()); }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // The size factor at that camera distance: the one factor when both are equal, else the
    // near factor up to the near distance, the far one from the far distance on, linear between.
    float FactorAtDistance(float a_fDistance) const;

    float m_f32AppearTime = 0.0f;
    float m_f32DismissTime = 0.0f;
    uint8_t m_ui8AppearAlphaStart = 0;
    uint8_t m_ui8AppearAlphaEnd = 0;
    uint8_t m_ui8DismissAlphaEnd = 0;
    float m_f32AppearScaleStart = 0.0f;
    float m_f32AppearScaleEnd = 0.0f;
    float m_f32DismissScaleEnd = 0.0f;
    float m_f32AppearSpin = 0.0f;
    float m_f32DismissSpin = 0.0f;
    float m_f32PulseScaleMin = 0.0f;
    float m_f32PulseScaleMax = 0.0f;
    float m_f32PulseScaleSpeed = 0.0f;
    uint8_t m_ui8PulseAlphaMin = 0;
    uint8_t m_ui8PulseAlphaMax = 0;
    float m_f32PulseAlphaSpeed = 0.0f;
    float m_f32IdleSpin = 0.0f;
    CVector3 m_vOffset{0.0f, 0.0f, 0.0f};
    float m_f32NearDistance = 0.0f;
    float m_f32NearFactor = 0.0f;
    float m_f32FarDistance = 0.0f;
    float m_f32FarFactor = 0.0f;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
