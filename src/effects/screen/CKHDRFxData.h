#pragma once
// A high-dynamic-range look (played by the global CKHDRNodeFx): the glow record to blend
// the picture's glow toward, and the time to take. Played plainly it drives the node's
// default record; played stacked, several owners may each push one and the newest wins.
#include <cstdint>

#include "effects/nodes/CKFxData.h"

class CHDRData;

class CKHDRFxData : public CKFxData {
    K_DECLARE_CLASS(CKHDRFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 3980;
    static constexpr uint8_t kStacked = 0x02;
    // Parameter of each: one 32-bit float (a missing one keeps the time in use).
    // 0x1B01: the default blend heads back to nothing at that intensity rate.
    static constexpr uint16_t kMsgStopDefault = 0x1B01;
    // 0x1B03: played stacked over that blend time; 0x1B04: that stacked request removed.
    static constexpr uint16_t kMsgPlayStacked = 0x1B03;
    static constexpr uint16_t kMsgRemoveStacked = 0x1B04;

    bool IsGlobal() const override { return true; }
    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Kind 0: the time in use becomes the loaded time.
    int AfterLoad(int a_iKind) override;
    // Code 0 reaches the glow record.
    int Notify(int a_iCode) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    bool IsStacked() const { return (m_ui8PlayFlags & kStacked) != 0; }
    // Plays itself on the global node (started when idle), plainly or stacked, over the
    // blend time given.
    void PlayOnGlobalNode(float a_fTime, bool a_bStacked);

    CHDRData* m_pHDRData = nullptr;  // the target: intensity, colour and two values copied as they are
    float m_f32LoadedTime = 0.0f;
    float m_f32Time = 0.0f;
    uint8_t m_ui8PlayFlags = 0;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
