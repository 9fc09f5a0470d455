#pragma once
// A screen blur (played by CKBlurNodeFx): the blur record the post-rendering effect blurs
// with, and optionally a strength curve played over a duration. The data holds the node it
// plays on, so that a second play or 0x1B01 stops it.
#include <cstdint>

#include "effects/nodes/CKFxData.h"
#include "effects/screen/CKFxTimeKeys.h"

class CBlurData;

class CKBlurFxData : public CKFxData {
    K_DECLARE_CLASS(CKBlurFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 780;
    static constexpr uint8_t kAnimated = 0x01;
    static constexpr uint16_t kMsgStop = 0x1B01;
    static constexpr uint16_t kMsgIgnored = 0x1B03;

    ~CKBlurFxData() override { m_lBlurKeys.Free(); }

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Every load forgets the node it held.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Code 0 reaches the blur record.
    int Notify(int a_iCode) override;
    // Releases the blur record and frees the keys; only an explicit release does (the level
    // may have destroyed the record by the time the data is).
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    bool IsAnimated() const { return (m_ui8BlurFlags & kAnimated) != 0; }
    // The strength at a time: between the two keys that enclose it, else the last key's.
    float EvaluateStrength(float a_fTime) const;

    CBlurData* m_pBlurData = nullptr;
    uint8_t m_ui8BlurFlags = 0;
    float m_f32Duration = 0.0f;
    CKFxTimeKeys m_lBlurKeys;
    CKFxNodeInterface* m_pNodeFx = nullptr;

protected:
    // An animated blur without keys is refused: its strength is read from its last key.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
