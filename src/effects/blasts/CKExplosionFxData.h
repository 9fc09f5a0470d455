#pragma once
// An explosion as a timed script: how long the blast lasts at least, how its collision
// sphere grows, the sound and the pad vibration at the blast, and the sub-effects that
// fire each at its delay (particle bursts, debris, shock waves, sparks, other effects).
// Scripts play it at a marker beacon or on an object.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "effects/nodes/CKFxData.h"
#include "effects/particles/CKParticlesCpnt.h"

class CKSoundDictionaryID;
class CKVibrationData;
struct CMatrix;

// One sub-effect of an explosion; the fields of its kind apply.
struct CKExplosionSubEffect {
    enum EKind : int32_t {
        KIND_PARTICLES = 0,
        KIND_DEBRIS = 1,
        KIND_SHOCK_WAVE = 2,
        KIND_SPARK = 3,
        KIND_EFFECT = 4,
        KIND_OTHER_EFFECT = 5,
        KIND_COUNT = 6
    };
    // All nine parameter groups of a burst apply.
    static constexpr uint32_t kAllParams = 0x1FF;

    int32_t m_i32Kind = KIND_PARTICLES;
    float m_fDelay = 0.0f;  // seconds after the blast
    CKParticlesParams m_Params;  // particle burst
    // Debris.
    int32_t m_i32Count = 10;
    float m_fSpeed = 5.0f;
    float m_fSpeedVariation = 1.0f;
    CVector3 m_vDirection{0.0f, 1.0f, 0.0f};
    CVector3 m_vDirectionVariation{0.0f, 0.0f, 0.0f};
    // Shock wave (CKShockWaveFxData), sparks (CKSparkFxData) and the other effects: the data
    // to play.
    CKFxData* m_pEffect = nullptr;
};

class CKExplosionFxData : public CKFxData {
    K_DECLARE_CLASS(CKExplosionFxData, CKFxData)
public:
    // Data flag bit: debris directions turn with the explosion.
    static constexpr uint8_t kDebrisRelative = 0x02;
    // The play message's second form: a blast at an object's scene node.
    static constexpr uint16_t kMsgPlayOnObject = 0x1B02;
    // Debris a sub-effect may throw at once: a pool never holds more.
    static constexpr int32_t kMaxDebris = 1024;

    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKExplosionNodeFx.Id()); }
    // Play at a marker beacon (0x1B00) or at an object (0x1B02); answers 0 for both.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Code 0 to the sound list and the vibration; every code to the sub-effects' data.
    int Notify(int a_iCode) override;
    // Frees every sub-effect.
    void Release() override;

    // The first shock wave sub-effect's data carries the value in its sphere; false when
    // there is none.
    bool SetShockWaveValue(int32_t a_i32Value);

    uint32_t GetSubEffectCount() const { return m_aSubEffects.Count(); }
    const CKExplosionSubEffect& GetSubEffect(uint32_t a_ui32Index) const { return m_aSubEffects[a_ui32Index]; }

    float m_fDuration = 0.0f;
    float m_fRadiusMargin = 0.0f;
    float m_fGrowthRate = 0.0f;
    float m_fMaxRadius = 0.0f;
    uint8_t m_ui8DataFlags = 0;
    CKSoundDictionaryID* m_pSoundList = nullptr;
    CKVibrationData* m_pVibration = nullptr;
    CKArray<CKExplosionSubEffect, 10> m_aSubEffects;

protected:
    // The duration, the sphere's margin, growth and maximum, the sound list, the vibration,
    // the flags, then the sub-effects (kind, its fields, delay). A duration or a delay that
    // is no finite number (the blast would never end), a kind outside 0..5, more
    // sub-effects or debris than the record or a pool can hold, or a reference of the wrong
    // kind refuses the record.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;

private:
    // Borrows a node for this data (itself the key), places it at a_Matrix and sets it off.
    void PlayAt(const CMatrix& a_Matrix);
};
