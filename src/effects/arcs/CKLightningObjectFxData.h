#pragma once
// A lightning bolt (played by CKLightningObjectNodeFx): a modelled, animated bolt shown for
// a while, stretched between two points or hanging from one, optionally tinted. Its owner
// (a cinematic bloc among others) writes the points and the run-time flags here before it
// borrows a node; each node takes its own copy of the flags when it starts, so that two
// nodes playing one data never undo each other's. The data answers no message.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "effects/nodes/CKFxData.h"

class CKLightningObjectFxData : public CKFxData, public CKLightningFxDataInterface {
    K_DECLARE_CLASS(CKLightningObjectFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 6476;
    // Data flags: bit 0 comes from the level; bits 1 to 3 are the owner's.
    static constexpr uint8_t kFlagRandomPhase = 0x01;  // the animation starts at a random time
    static constexpr uint8_t kFlagExplicitEnds = 0x02;  // between points A and B, else hanging from A
    static constexpr uint8_t kFlagSpread = 0x04;        // the ends moved at random along the spread
    static constexpr uint8_t kFlagTinted = 0x08;        // vertex colour while it shows
    static constexpr uint8_t kOwnerFlags = kFlagExplicitEnds | kFlagSpread | kFlagTinted;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }

    void SetStartPoint(const CVector3& a_Point) override { m_vPointA = a_Point; }
    void SetEndPoint(const CVector3& a_Point) override { m_vPointB = a_Point; }
    uint8_t GetLightningFlags() const override { return m_ui8DataFlags; }
    void SetLightningFlags(uint8_t a_ui8Flags) override { m_ui8DataFlags = a_ui8Flags; }

    float m_fAnimSpeed = 1.0f;
    float m_fDuration = 0.0f;
    float m_fWidth = 1.0f;
    float m_fLength = 1.0f;
    CVector3 m_vPointA{0.0f, 0.0f, 0.0f};
    CVector3 m_vPointB{0.0f, 0.0f, 0.0f};
    CVector3 m_vSpread{0.0f, 0.0f, 0.0f};
    CColor m_cColour{255, 255, 255, 255};
    float m_fSpread = 0.0f;
    uint8_t m_ui8DataFlags = 0;

protected:
    // Duration, width, length, the random-phase byte (bit 0; the other bits stay),
    // animation speed, colour. Refuses a record cut short and a value that is no number.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
