#pragma once
// An electric arc (played by CKElectricArcNodeFx): a jittering ribbon between two points
// with an optional branch, faded in and out over its life.
#include "core/memory/CKArray.h"
#include "effects/nodes/CKFxData.h"

class CKElectricArcFxData : public CKFxData {
    K_DECLARE_CLASS(CKElectricArcFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 5708;
    // Flag bit 2: the offset curve follows the fields.
    static constexpr uint8_t kFlagJitterCurve = 0x04;

    struct SKey {
        float m_fTime;
        float m_fValue;
    };
    struct SFields {
        float m_fLife;
        float m_fHalfWidth;
        float m_fJitter;
        float m_fReshapeInterval;
        float m_fBranchLength;
        float m_fBranchWidth;
        float m_fBranchJitter;
        float m_fLifeVariation;
        uint8_t m_ui8Frame;
        float m_fFadeInSpeed;
        float m_fFadeOutSpeed;
        uint8_t m_ui8DataFlags;
    };

    CKElectricArcFxData();
    ~CKElectricArcFxData() override { Release(); }

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    void Release() override;

    SFields m_Fields;
    CKArray<SKey> m_aJitterKeys;  // empty without flag bit 2

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
