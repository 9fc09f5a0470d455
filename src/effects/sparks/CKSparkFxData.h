#pragma once
// The look of a spark burst (played by CKSparkNodeFx): how fast, how far bent and slowed,
// how long the sparks live and how often they come, their sizes and colours at birth and
// death, the box they come from and the placement of that box. The play message puts the
// placement at a marker beacon; an explosion writes it for its sparks.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "effects/nodes/CKFxData.h"

struct CMatrix;
struct KitTexture;

class CKSparkFxData : public CKFxData {
    K_DECLARE_CLASS(CKSparkFxData, CKFxData)
public:
    // Spark flag bits.
    static constexpr uint16_t kRandomColours = 0x1;  // each channel drawn between A and B
    static constexpr uint16_t kSingleBurst = 0x2;    // the burst at Start and no other
    static constexpr uint16_t kEndless = 0x4;        // emits until stopped, whatever the duration

    struct SSize {
        float m_fAlong;
        float m_fAcross;
    };

    ~CKSparkFxData() override;
    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKSparkNodeFx.Id()); }
    // The play message with a marker beacon: the placement becomes the beacon's, and a node
    // plays it unreserved. Nothing happens without a beacon; the message is consumed.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the placement, the identity.
    int AfterLoad(int a_iKind) override;
    // Frees the placement and gives the texture back.
    void Release() override;

    float m_fEmitDuration = 0.0f;
    KitTexture* m_pTexture = nullptr;  // one use held
    uint8_t m_ui8Transparency = 0;
    float m_fSpeed = 0.0f, m_fSpeedVariation = 0.0f;
    CVector3 m_vAcceleration{0.0f, 0.0f, 0.0f}, m_vAccelVariation{0.0f, 0.0f, 0.0f};
    float m_fLife = 0.0f, m_fLifeVariation = 0.0f;
    float m_fInterval = 0.0f, m_fIntervalVariation = 0.0f;
    uint8_t m_ui8BurstCount = 0;
    SSize m_vStartSize{0.0f, 0.0f}, m_vStartSizeVariation{0.0f, 0.0f};
    SSize m_vEndSize{0.0f, 0.0f}, m_vEndSizeVariation{0.0f, 0.0f};
    CVector3 m_vDirection{0.0f, 0.0f, 0.0f}, m_vDirectionVariation{0.0f, 0.0f, 0.0f};
    float m_fDrag = 0.0f, m_fDragVariation = 0.0f;
    CVector3 m_vEmitterSize{0.0f, 0.0f, 0.0f};  // along the placement's right, up and at
    CColor m_cStartColourA{255, 255, 255, 255}, m_cStartColourB{255, 255, 255, 255};
    CColor m_cEndColourA{255, 255, 255, 255}, m_cEndColourB{255, 255, 255, 255};
    uint16_t m_ui16SparkFlags = 0;
    CMatrix* m_pPlacement = nullptr;  // owned; made by AfterLoad

protected:
    // Refuses a record cut short or holding a value that is no number, and keeps nothing
    // of it.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;

private:
    void FreePlacement();
};
