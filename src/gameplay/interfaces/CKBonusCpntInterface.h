#pragma once
// The bonus component (CKBonusCpnt, world devices) as the bonus pools and hooks read it:
// the values every bonus of a pool shares, and the matrix the pool animates once a frame
// so that all of them spin and bob in step.
#include <cstdint>

#include "core/objects/CKObject.h"

class CKSound;
class CKSoundDictionaryID;
class CKTimer;
struct CMatrix;

class CKBonusCpntInterface {
public:
    // Behaviour flag fields.
    static constexpr uint32_t kFreeMotionMask = 0x3;     // bits 0-1
    static constexpr uint32_t kSpinBit = 0x4;            // bit 2
    static constexpr uint32_t kScaleModeShift = 3;       // bits 3-4
    static constexpr uint32_t kCollectMotionShift = 5;   // bits 5-6
    static constexpr uint32_t kCollectOrientShift = 7;   // bits 7-8
    static constexpr uint32_t kChimeAtPickUpBit = 0x200;  // bit 9
    // Entries of the sound list.
    static constexpr uint32_t kCollectSound = 0;
    static constexpr uint32_t kSpawnSound = 1;

    virtual ~CKBonusCpntInterface() = default;
    // Rebuilds the shared matrix for the frame.
    virtual void UpdateSharedMatrix(CKTimer* a_pFrame) = 0;

    // Scale mode 1: the shared matrix carries the scale.
    bool HasScaleFlag() const { return ((m_ui32Flags >> kScaleModeShift) & 3u) == 1u; }
    // Entry a_ui32Index of the sound list, null when there is none.
    CKSound* GetSound(uint32_t a_ui32Index) const;

    float m_fPickupRadiusSq = 0.0f;
    float m_fLifetime = 0.0f;
    CKSoundDictionaryID* m_pSoundList = nullptr;
    CMatrix* m_pSharedMatrix = nullptr;  // owned by the component
    float m_fSpinRate = 0.0f;            // turns per second
    float m_fHalfHeight = 0.0f;          // rest height, times the scale
    float m_fHeightOffset = 0.0f;        // hover height
    float m_fBobAmplitude = 0.0f;
    float m_fBounceSpeed = 0.0f;
    float m_fBobFrequency = 0.0f;        // cycles per second
    float m_fScale = 1.0f;
    float m_fCollectSpinSpeed = 0.0f;    // turn after collection
    float m_fAttractAcceleration = 0.0f;
    float m_fCollectKickSpeed = 0.0f;
    float m_fSteering = 0.0f;            // homing blend
    float m_fAnimDuration = 0.0f;        // of the rise and of the growth
    uint32_t m_ui32Flags = 0;
};

// The object's bonus component face when it is one (kind CKBonusCpntBase), else null.
CKBonusCpntInterface* AsBonusCpnt(CKObject* a_pObject);
