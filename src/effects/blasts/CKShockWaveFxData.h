#pragma once
// The look of a shock wave: how long it lasts, how fast its texture scrolls, three key
// curves over its life (height, radius, opacity), whether it faces the camera, and how a
// collision sphere grows with it when it hurts. Scripts play it at a marker beacon.
#include <cstdint>

#include "effects/nodes/CKFxData.h"
#include "effects/nodes/CKFxKeyCurve.h"

// Its curves' keys: the time as a share of the duration, and the value there.
class CKShockWaveFxData : public CKFxData {
    K_DECLARE_CLASS(CKShockWaveFxData, CKFxData)
public:
    // Data flag bits.
    static constexpr uint8_t kUseHeightScale = 0x02;
    static constexpr uint8_t kUseRadiusScale = 0x04;
    static constexpr uint8_t kFaceCamera = 0x08;

    ~CKShockWaveFxData() override;
    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKShockWaveNodeFx.Id()); }
    // The play message (a marker beacon): a wave at the beacon, facing its up row.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: both scales neutral, no sphere value.
    int AfterLoad(int a_iKind) override;
    // Frees the three key arrays.
    void Release() override;

    float m_fDuration = 0.0f;
    float m_fUvSpeed = 0.0f;
    CKFxKeyCurve m_HeightKeys;
    CKFxKeyCurve m_RadiusKeys;
    CKFxKeyCurve m_OpacityKeys;  // 0 to 255
    // Nothing in the level sets the height scale: it stays neutral unless code sets it.
    float m_fHeightScale = 1.0f;
    float m_fRadiusScale = 1.0f;
    uint8_t m_ui8DataFlags = 0;
    float m_fMaxRadius = 0.0f;
    float m_fGrowthRate = 0.0f;
    int32_t m_i32SphereValue = 0;

protected:
    // The duration, the scroll speed, the radius, height and opacity curves, the flags, the
    // maximum radius and the growth rate. A duration that is no finite number (the wave
    // would never end), a curve with no key, a negative count or more keys than the record
    // holds refuses the record.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;

private:
    void FreeCurves();
};
