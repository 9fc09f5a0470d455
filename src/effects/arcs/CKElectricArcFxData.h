#pragma once
// An electric arc (played by CKElectricArcNodeFx): a jittering ribbon between two points
// with an optional branch, faded in and out over its life. Code borrows its nodes: it
// answers no message. The level potion embeds one in its own record.
#include "core/memory/CKArray.h"
#include "effects/nodes/CKFxData.h"

class CKElectricArcFxData : public CKFxData {
    K_DECLARE_CLASS(CKElectricArcFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 5708;
    // Data flags.
    static constexpr uint8_t kFlagSignedBranch = 0x01;  // branch offsets in -1..1, else 0..1
    static constexpr uint8_t kFlagLifeVaries = 0x02;
    static constexpr uint8_t kFlagJitterCurve = 0x04;   // the offset curve follows the fields
    static constexpr uint8_t kFlagWidthGrows = 0x08;    // the ribbon widens with its length

    struct SKey {
        float m_fTime;
        float m_fValue;
    };

    CKElectricArcFxData() = default;
    ~CKElectricArcFxData() override { Release(); }

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Frees the key table.
    void Release() override;

    // The curve at t (0 at the start, 1 at the end): linear between the two keys that
    // enclose it, else the last key's value; 0 without the curve.
    float CurveAt(float a_fT) const;

    CKArray<SKey> m_aJitterKeys;  // empty without flag bit 2
    float m_fLifeVariation = 0.0f;
    float m_fLife = 0.0f;
    float m_fReshapeInterval = 0.0f;
    float m_fHalfWidth = 0.0f;
    float m_fJitter = 0.0f;
    float m_fBranchLength = 0.0f;
    float m_fBranchWidth = 0.0f;
    float m_fBranchJitter = 0.0f;
    float m_fFadeInSpeed = 0.0f;
    float m_fFadeOutSpeed = 0.0f;
    uint8_t m_ui8Frame = 1;  // counted from 1
    uint8_t m_ui8DataFlags = 0;

protected:
    // Refuses a record cut short, a value that is no number, a texture frame of 0, a fade
    // speed that is negative (or a fade-out speed of 0: the fade-out's start is the life
    // less 255 over it), a key count below 0 or past the record, and a curve without keys.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
