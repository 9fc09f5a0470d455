#pragma once
// The look of a button prompt: the font whose glyphs picture the player's controls and
// the command whose control it shows (or a fixed picture), its size by camera distance,
// and where it hangs from its owner.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKFxData.h"

struct KitTexture;

class CKInputIconFxData : public CKFxData {
    K_DECLARE_CLASS(CKInputIconFxData, CKFxData)
public:
    // The bytes after the common prefix, without the texture name.
    static constexpr uint32_t kFieldBytes = 4 + 4 + 8 + 8 + 4 + 4 + 4 + 12;

    ~CKInputIconFxData() override;
    // Gives the picture's reference back.
    void Release() override;

    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKInputIconNodeFx.Id()); }
    void SetHeroIndex(int32_t a_i32Hero) override { m_i32Player = a_i32Hero; }

    const float* GetNearSize() const { return m_vNearSize; }
    const float* GetFarSize() const { return m_vFarSize; }
    const CVector3* GetOffset() const { return &m_vOffset; }
    // The size at that camera distance: the near size up to the near distance, the far
    // size from the far distance on, linear between.
    void SizeAtDistance(float a_fDistance, float a_afOut[2]) const;

    int32_t m_i32FontIndex = -1;
    int32_t m_i32CommandKey = -1;
    int32_t m_i32Player = 0;
    float m_vNearSize[2] = {1.0f, 1.0f};
    float m_vFarSize[2] = {1.0f, 1.0f};
    float m_f32NearDistance = 10.0f;
    float m_f32FarDistance = 40.0f;
    float m_f32PushToCamera = 0.0f;
    uint8_t m_bScreenMode = 0;
    uint8_t m_bAltRenderA = 0;
    uint8_t m_bAltRenderB = 0;
    uint8_t m_bProjected = 0;
    CVector3 m_vOffset{0.0f, 0.0f, 0.0f};
    KitTexture* m_pTexture = nullptr;  // one reference held

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
